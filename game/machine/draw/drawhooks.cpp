#include "game/machine/draw/drawhooks.h"

#include "game/machine/draw/redraw.h"

DrawHooks gDrawHooks;

namespace {

void Nothing() {}
void NothingFor(Part*) {}
GKBitmap* NoIcon(int32_t) { return nullptr; }
bool NoCapTouch(Part*, int32_t, int32_t, int32_t, int32_t) { return false; }

// The defaults are in place before any code runs.
struct InstallDefaults {
  InstallDefaults() { ResetDrawHooks(); }
} gInstallDefaults;

}  // namespace

void ResetDrawHooks() {
  gDrawHooks.playfieldBuffer = StandInPlayfieldBuffer;
  gDrawHooks.playfieldRect = StandInPlayfieldRect;
  gDrawHooks.pushPlayfieldClip = StandInPushClip;
  gDrawHooks.popPlayfieldClip = StandInPopClip;
  gDrawHooks.playfieldContainsMouse = StandInContainsMouse;
  gDrawHooks.partIcon = NoIcon;
  gDrawHooks.drawHintSelection = Nothing;
  gDrawHooks.updateJointCaps = NothingFor;
  gDrawHooks.drawJointCaps = NothingFor;
  gDrawHooks.jointCapsTouch = NoCapTouch;
}
