// Machine files from outside (players exchange them): any bytes load into a
// clean machine or are refused, the pool stays whole, what loaded runs a few
// frames, saves, and reads back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "game/machine/edit/hintmarkers.h"
#include "game/machine/model/goals.h"
#include "game/machine/machinehooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/fuzz/fuzz_require.h"
#include "tests/support/machine/machine_driver.h"

namespace {

using fuzz::Require;

void RequirePoolWhole() { Require(FreePartCount() + machine_fixture::PartsInLists() == kPartPoolSize); }

// Hint markers: every text ends within its slot, the used slots come first and
// each has its hotspot.
void RequireHintsSound() {
  int32_t used = 0;
  for (int32_t i = 0; i < kHintMarkers; ++i) {
    const HintMarker& m = HintMarkerTable::markers[i];
    Require(memchr(m.text, 0, sizeof(m.text)) != nullptr);
    if (m.text[0]) {
      Require(i == used);
      Require(m.hotspot.IsRegistered());
      ++used;
    } else {
      Require(!m.hotspot.IsRegistered());
    }
  }
  Require(used == HintMarkerTable::count);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pf::headless::Reset();
  ResetMachineHooks();
  ResetPartTypeTable();
  InitPartPool(kPartPoolSize);
  // A few types with weights and physics, so a loaded machine can move.
  for (int32_t t : {0, 11, 103}) {
    PartTypeTable[t]->density = 66;
    PartTypeTable[t]->weight = 100;
    PartTypeTable[t]->elasticity = 64;
    PartTypeTable[t]->friction = 32;
  }
  ResetMachineSettings();
  InstallHintMarkerHooks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!pf::fs::ReplaceFileContents("C:\\fuzz.lev", bytes)) return 0;
  // Puzzle mode walks pulley chains and sends parts to the bin; free build
  // keeps everything placed.
  const int32_t mode = (size & 1) ? 0 : 1;
  LoadMachine("C:\\fuzz.lev", mode);
  RequirePoolWhole();
  RequireHintsSound();
  const bool loaded = MachineFileMagic == kMachineMagic && FirstPart(kPlayfieldMask | kBinMask) != nullptr;
  machine_fixture::StepMachine(3);
  TestGoals();
  ResetPartsToStart();
  RequirePoolWhole();
  if (loaded) {
    Require(SaveMachine("C:\\fuzz2.lev") == 1);
    // What we wrote reads back.
    gFileHooks.resetPlayfield();
    Require(ReadMachineFile("C:\\fuzz2.lev"));
    RequirePoolWhole();
    RequireHintsSound();
  }
  gFileHooks.resetPlayfield();
  RequirePoolWhole();
  Require(FreePartCount() == kPartPoolSize);
  return 0;
}
