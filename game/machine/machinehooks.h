// Every hook table of the machine, for the program's wiring and the tests.
#pragma once

#include "game/machine/draw/drawhooks.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/files/filehooks.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/sim/runhooks.h"
#include "game/machine/sim/simhooks.h"

// Every machine hook table back to its defaults (the editor's own calls
// installed, the playfield stand-in cleared) and the shared game state
// (RunState, GameMode, EditAction, ...) back to start-up.
void ResetMachineHooks();
