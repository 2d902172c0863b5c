#include "game/machine/draw/drawhooks.h"

#include "game/machine/behaviours/walls.h"
#include "game/machine/draw/redraw.h"

DrawHooks gDrawHooks;

namespace {

void Nothing() {}
void UpdateAllOrOneJointCaps(Part* part) { UpdateJointCaps(part); }
GKBitmap* NoIcon(int32_t) { return nullptr; }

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
  gDrawHooks.updateJointCaps = UpdateAllOrOneJointCaps;
  gDrawHooks.drawJointCaps = DrawJointCaps;
  gDrawHooks.jointCapsTouch = HitTestJointCaps;
}
