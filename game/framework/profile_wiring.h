// Joins the profile and the machine both ways. Header only: the framework's
// library does not link the machine's (the machine links the framework), so
// start-up and the tests, which link both, include this and call it.
#pragma once

#include "game/framework/profile.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/machinehooks.h"

inline void InstallProfileMachineHooks() {
  gProfileHooks.setSolvedIndicator = PlayfieldRegion::SetSolvedIndicator;
  gProfileHooks.loadMachine = [](const char* path, int32_t mode) { LoadMachine(path, mode); };
  gProfileHooks.gameMode = [] { return GameMode; };
  gRunHooks.currentLevel = [] { return CurrentLevel; };
  gModelHooks.profileOptions = [] { return ProfileOptions; };
}
