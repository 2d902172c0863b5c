/*
 * Plays the intro as a set of button animations stepped by IntroTrack, and the attract screen that
 * can alternate with it. IntroInit sets the starting state and hooks IntroTrack to the full-screen
 * control; the bits of IntroState then say which controls move on each call. When the animation
 * ends or input arrives, the callback returns GK_TRACK_NOTIFY, and IntroProcessLogic stops the
 * sounds and goes on to the attract screen or the main menu. The attract screen works the same way
 * through AttractTrack and returns to RunIntro.
 */
#include "game/screens/intro.h"

#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/settings.h"
#include "engine/core/soundroute.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/interface/button.h"
#include "game/framework/screens.h"
#include "game/framework/sound_manager.h"
#include "game/screens/mainmenu.h"
#include "game/screens/screen_pattern.h"
#include "pf/time.h"

// Several bits can be set at once. The start value 5 is 0x4 (opening of 35004) plus 0x1 (opening
// of 35003). These lead to 0x8 and 0x80, and to 0x2, which loop until 0x20 runs the slow steps of
// 35002. That hands over to 0x100, and its end starts 0x800 and the rotation of 0x40, 0x200 and
// 0x400.
uint32_t IntroState = 5;
int32_t IntroRollCounter = 0;
int32_t IntroLoopCounter = 0;
int32_t IntroJump = 0;

namespace {

bool introVolumeOpen = false;
bool attractVolumeOpen = false;
bool countdownMade = false;
uint32_t countdownStart = 0;
bool attractFinished = false;
uint32_t attractTimer = 0;

enum class AtEnd { Wrap, Stay, Rebase, Report };

// One frame on; true when that reached the control's end (the new frame
// starts another sequence or lies past the last). Wrap goes back to the first
// frame, Stay keeps the last, Rebase makes the new frame the first, Report
// leaves the new frame for the caller.
bool Advance(uint32_t id, AtEnd how) {
  GKIButton* b = GKFindButton(id);
  GKAnim* anim = b ? b->GetAnim() : nullptr;
  if (!anim) return false;
  // If sequences start at frames 0 and 12, a control on frame 11 has next = 12 and reports its
  // end, while one on frame 5 just moves to 6.
  const int32_t next = b->currentFrame + 1;
  const bool end = anim->GetSequenceAtFrame(next) != 0;
  if (!end) {
    b->currentFrame = next;
  } else if (how == AtEnd::Wrap) {
    b->currentFrame = b->firstFrame;
  } else if (how == AtEnd::Rebase && next < anim->GetFrameCount()) {
    // The control's range moves along with the frame, so a later Wrap returns to the start of this
    // sequence and not to the start of the animation. Past the last frame nothing changes, but the
    // end is still reported.
    b->currentFrame = next;
    b->firstFrame = next;
    b->frameCount = anim->GetSequenceLength(anim->GetSequenceAtFrame(next));
  } else if (how == AtEnd::Stay) {
    b->firstFrame = b->currentFrame;
    b->frameCount = 1;
  }
  GKSetHotspotRedraw(1, id, 0);
  return end;
}

void Redraw(uint32_t id) { GKSetHotspotRedraw(1, id, 0); }

void EndIntro() {
  IntroRollCounter = IntroLoopCounter = IntroJump = 0;
}

uint32_t AttractTrack(GKHotspot* h, uint32_t flags) {
  auto* b = dynamic_cast<GKIButton*>(h);
  const bool input = (GKInput.buttons[0] & (GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE)) || GKInput.character != 0 ||
                     GKInput.virtualKey != 0;
  if (!attractFinished && b) {
    // Runs once through the control's frames, then holds the last one until sound 3400 has
    // stopped. Only then does the 1250 ms wait begin; input cuts it all short.
    if (b->currentFrame + 1 < b->firstFrame + b->frameCount) {
      ++b->currentFrame;
      GKSetHotspotRedraw(1, h->id, 0);
    } else if (!GKIsSoundPlaying(3400)) {
      attractTimer = pf::TimeMs();
      attractFinished = true;
    }
  }
  if ((attractFinished && pf::TimeMs() - attractTimer > 1250) || input) return flags | GK_TRACK_NOTIFY;
  return flags & ~GK_TRACK_NOTIFY;
}

void AttractionsInit(ProgInterface*, const char*) {
  GKSetTrackCallback(ATTRACT_SCREEN, AttractTrack);
  GKSetHotspotFlags(GK_HOT_TRACK_ALWAYS, ATTRACT_SCREEN, 0);
}

uint32_t AttractionsProcessLogic(uint32_t id, uint32_t flags) {
  if (id == ATTRACT_SCREEN) RunIntro();
  return flags;
}

void IntroInit(ProgInterface* screen, const char*) {
  // The order matters: tracking is switched off for the whole group first, then allowed again for
  // the one control that drives the intro.
  GKSetHotspotFlags(GK_HOT_NO_TRACK, 0, screen->GetGroup());
  GKClearHotspotFlags(GK_HOT_NO_TRACK, INTRO_SCREEN, 0);
  GKSetHotspotFlags(GK_HOT_TRACK_ALWAYS | GK_HOT_RELEASE_ME, INTRO_SCREEN, 0);
  GKSetTrackCallback(INTRO_SCREEN, IntroTrack);
  IntroState = 5;
  IntroRollCounter = IntroLoopCounter = IntroJump = 0;
  countdownMade = false;
}

}  // namespace

uint32_t IntroTrack(GKHotspot*, uint32_t) {
  const bool input = GKInput.buttons[0] != 0 || GKInput.buttons[1] != 0 || GKInput.character != 0;
  if (input) {
    EndIntro();
    return GK_TRACK_NOTIFY;
  }
  uint32_t& s = IntroState;
  // One of 35008, 35006 and 35007 advances per call, in that rotation, so each moves at a third of
  // the rate of 35005. The else chain keeps a bit set here from acting before the next call.
  if (s & 0x400) {
    Advance(35007, AtEnd::Wrap);
    s = (s & ~0x400u) | 0x40u;
  } else if (s & 0x40) {
    Advance(35008, AtEnd::Wrap);
    s = (s & ~0x40u) | 0x200u;
  } else if (s & 0x200) {
    Advance(35006, AtEnd::Wrap);
    s = (s & ~0x200u) | 0x400u;
  }
  if (s & 0x800) {
    if (Advance(35005, AtEnd::Wrap)) {
      // The test comes before the decrement: starting from 30, the 31st time 35005 wraps ends the
      // intro.
      if (IntroRollCounter-- == 0) {
        EndIntro();
        return GK_TRACK_NOTIFY;
      }
    }
  }
  if (s & 0x20) {
    GKIButton* b = GKFindButton(35002);
    if (!countdownMade) {
      countdownMade = true;
      countdownStart = pf::TimeMs();
    }
    // 35002 leaves its first frame at once, and after that moves at most every 200 ms.
    const bool due = pf::TimeMs() - countdownStart >= 200;
    if (b && (b->currentFrame == b->firstFrame || due)) {
      countdownStart = pf::TimeMs();
      if (Advance(35002, AtEnd::Stay)) {
        // Clears 0x20, 0x80 and 0x2 and sets 0x100. The blocks for these bits stand below, so the
        // change already counts in this call. The toggle relies on the three old bits being set.
        s ^= 0x1A2;
        IntroJump = 1;
        IntroRollCounter = 30;
      }
    } else if (!b) {
      s ^= 0x1A2;
      IntroJump = 1;
      IntroRollCounter = 30;
    }
  }
  if (s & 0x2) {
    Advance(35003, AtEnd::Wrap);
  }
  if (s & 0x80) {
    Advance(35001, AtEnd::Wrap);
    Redraw(35002);
  }
  if (s & 0x100) {
    GKIButton* b = GKFindButton(35003);
    GKAnim* anim = b ? b->GetAnim() : nullptr;
    if (IntroJump && anim) {
      IntroJump = 0;
      // Looks for the next sequence start: from frame 5 with a sequence at 12, f stops at 12, the
      // range starts there and the control shows 13.
      int32_t f = b->currentFrame + 1;
      while (f < anim->GetFrameCount() && anim->GetSequenceAtFrame(f) == 0) ++f;
      if (f + 1 < anim->GetFrameCount()) {
        const int32_t seq = anim->GetSequenceAtFrame(f);
        b->firstFrame = f;
        b->frameCount = anim->GetSequenceLength(seq);
        b->currentFrame = f + 1;
      }
      Redraw(35003);
    } else if (!anim || Advance(35003, AtEnd::Stay)) {
      s ^= 0x950;
      GKEraseButton(35004);
      HideControl(35004);
      GKEraseButton(35003);
      HideControl(35003);
      for (uint32_t id : {35008u, 35006u, 35005u, 35007u}) ShowControl(id);
      GKSetButtonFrame(INTRO_SCREEN, 1);
    }
  }
  if (s & 0x8) {
    if (Advance(35004, AtEnd::Report)) {
      if (IntroRollCounter != 0) {
        // On into the sequence that follows.
        Advance(35004, AtEnd::Rebase);
        // Swaps 0x8 for 0x10. Report left the frame alone, so the second Advance sees the same end
        // and steps over it.
        s ^= 0x18;
      } else {
        if (GKIButton* b = GKFindButton(35004)) b->currentFrame = b->firstFrame;
        // IntroLoopCounter starts at 4, so the fifth pass that ends here sets 0x20.
        if (IntroLoopCounter-- == 0) s |= 0x20;
      }
    }
  }
  if (s & 0x10) Advance(35004, AtEnd::Stay);
  if (s & 0x4) {
    if (Advance(35004, AtEnd::Rebase)) {
      s ^= 0x8C;
      IntroLoopCounter = 4;
    }
  }
  if (s & 0x1) {
    const bool end = Advance(35003, AtEnd::Rebase);
    Redraw(35004);
    if (end || !GKFindButton(35003)) s ^= 0x3;
  }
  return 0;
}

uint32_t IntroProcessLogic(uint32_t id, uint32_t flags) {
  if (id != INTRO_SCREEN) return flags;
  GKStopSound(999);
  GKStopSound(3000);
  if (GKGetSettingInt(GKGetProgramSection(), "ReplayIntro", 0) != 0)
    ShowAttractions();
  else
    ShowMainMenu();
  return flags;
}

void RunIntro() {
  OpenScreenVolume(introVolumeOpen, "Intro.gkv");
  const int32_t flags = GKBitmapTable::SetDefaultFlags(385);
  GoToScreen("Intro.gki", IntroProcessLogic, IntroInit, nullptr);
  GKBitmapTable::SetDefaultFlags(flags);
  const int32_t music = GameSound.GetMusicVolume();
  // Scales inversely to the music volume: 100 gives 65 and 50 gives 130. Zero is handled apart
  // because it would divide by zero.
  GKPlaySound(1000, 0, 2, 0, music == 0 ? 65 : 6500 / music);
}

void ShowAttractions() {
  attractFinished = false;
  OpenScreenVolume(attractVolumeOpen, "Attractions.gkv");
  GoToScreen("Attractions.gki", AttractionsProcessLogic, AttractionsInit, nullptr);
}

void ResetIntro() {
  IntroState = 5;
  IntroRollCounter = IntroLoopCounter = IntroJump = 0;
  introVolumeOpen = attractVolumeOpen = false;
  countdownMade = false;
  attractFinished = false;
}
