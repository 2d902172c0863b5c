#include "game/machine/files/filehooks.h"

#include "game/machine/draw/drawhooks.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/files/machinefile.h"

FileHooks gFileHooks;

namespace {

// Of what follows a load, the wall joints are built here; music and the
// solved indicator come with the screens that install the whole call.
void JointsAfterLoad(const char*, int32_t) { gDrawHooks.updateJointCaps(nullptr); }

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
  gFileHooks.afterMachineLoad = JointsAfterLoad;
  gFileHooks.hintsRead = KeepHints;
  gFileHooks.hintsForWrite = GiveKeptHints;
  gFileHooks.clearHints = ClearKeptHints;
}
