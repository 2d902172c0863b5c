#include "game/machine/files/filehooks.h"

#include "game/machine/draw/redraw.h"
#include "game/machine/files/machinefile.h"

FileHooks gFileHooks;

namespace {

void NoAfterLoad(const char*, int32_t) {}

HintBlock gKeptHints;
void KeepHints(const HintBlock& block) { gKeptHints = block; }
void GiveKeptHints(HintBlock& block) { block = gKeptHints; }
void ClearKeptHints() { ClearHintBlock(gKeptHints); }

// The defaults are in place before any code runs.
struct InstallDefaults {
  InstallDefaults() { ResetFileHooks(); }
} gInstallDefaults;

}  // namespace

void ResetFileHooks() {
  gFileHooks.resetPlayfield = ResetPlayfield;
  gFileHooks.afterMachineLoad = NoAfterLoad;
  gFileHooks.hintsRead = KeepHints;
  gFileHooks.hintsForWrite = GiveKeptHints;
  gFileHooks.clearHints = ClearKeptHints;
}
