/*
 * Edits the machine's gravity, air and background colour in a dialog. RunEnvironment copies the
 * values into s, the callbacks change only that copy, and after the dialog the result is written
 * back to Machine. The colour buttons step s.choice, and TrackColour notices the change and has
 * the preview redrawn. The sliders keep their own positions, which are read into s when OK is
 * pressed.
 */
#include "game/screens/environment.h"

#include <cmath>

#include "engine/core/hotspot.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "engine/interface/button.h"
#include "engine/interface/scrollbar.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/machine/behaviours/programmable.h"
#include "game/machine/draw/drawhooks.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/sim/physics.h"
#include "game/screens/screen_pattern.h"

namespace {

struct State {
  bool volumeOpen = false;
  // firstChoice stays as it was at opening, to tell at the end whether another colour was chosen.
  int32_t gravity = 0, air = 0, choice = 0, firstChoice = 0;
  int32_t shown = -1;  // the choice the preview last showed
};
State s;

bool MayChangeForces() { return GameMode == 1 || GameMode == 6; }

void SetSlider(uint32_t id, int32_t max, int32_t position) {
  GKIScrollBar* bar = FindScrollBar(id);
  if (!bar) return;
  bar->SetRange(0, max);
  bar->SetPosition(static_cast<float>(position));
  GKSetHotspotRedraw(1, id, bar->group);
}

// Rounds to the nearest whole number, so 127.6 gives 128; if the scroll bar is not found the
// fallback keeps the old value.
int32_t SliderPosition(uint32_t id, int32_t fallback) {
  GKIScrollBar* bar = FindScrollBar(id);
  return bar ? static_cast<int32_t>(std::lround(bar->GetPosition())) : fallback;
}

void DrawColour(GKHotspot* h) {
  if (!h->buffer || (h->flags & GK_HOT_HIDDEN)) return;
  h->buffer->FillRect(GKRect(h->x, h->y, h->w, h->h), GetBackgroundColor(s.choice));
}

// Drawn again once the dialog is up, so that no frame drawn with the dialog
// covers it.
uint32_t TrackColour(GKHotspot* h, uint32_t state) {
  if (s.shown != s.choice) {
    s.shown = s.choice;
    GKSetHotspotRedraw(1, h->id, h->group);
  }
  return state;
}

void EnvironmentInit(ProgInterface*, const char*) {
  GKSetDrawCallback(ENV_COLOUR_ID, DrawColour);
  GKSetTrackCallback(ENV_COLOUR_ID, TrackColour);
  GKSetHotspotFlags(GK_HOT_TRACK_ALWAYS, ENV_COLOUR_ID, 0);
  // No choice is -1, so the first track call always asks for a redraw.
  s.shown = -1;
  s.gravity = Machine.gravity;
  s.air = Machine.air;
  s.choice = s.firstChoice = FindBackgroundChoice(Machine.background, &GKSystemPalette);
  SetSlider(ENV_GRAVITY_ID, ENV_MAX_GRAVITY, s.gravity);
  SetSlider(ENV_AIR_ID, ENV_MAX_AIR, s.air);
  // In this mode the colour buttons stay on frame 2 and are not tracked; the logic callback
  // ignores them as well.
  if (GameMode == 2) {
    for (uint32_t id : {ENV_PREVIOUS_COLOUR_ID, ENV_NEXT_COLOUR_ID}) {
      GKSetButtonFrame(id, 2);
      GKSetHotspotFlags(GK_HOT_NO_TRACK, id, 0);
      GKClearHotspotFlags(GK_HOT_TRACK_ALWAYS | GK_HOT_RELEASE_ME, id, 0);
      GKSetHotspotRedraw(1, id, 0);
    }
  }
}

// Wraps at both ends: one back from 0 gives the last choice, one on from the last gives 0. In the
// modes where forces may change, the machine is marked modified at once, even if the player later
// steps back to the first colour.
void StepColour(int32_t by) {
  s.choice += by;
  if (s.choice < 0) s.choice = kColourChoices - 1;
  if (s.choice >= kColourChoices) s.choice = 0;
  if (MayChangeForces()) MachineModified = 1;
}

uint32_t EnvironmentProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case ENV_OK_ID:
      s.gravity = SliderPosition(ENV_GRAVITY_ID, s.gravity);
      s.air = SliderPosition(ENV_AIR_ID, s.air);
      SetDialogResult(static_cast<int32_t>(ENV_OK_ID));
      break;
    case ENV_HELP_ID:
      ShowHelp(23);
      break;
    case ENV_PREVIOUS_COLOUR_ID:
    case ENV_NEXT_COLOUR_ID:
      if (GameMode != 2) StepColour(id == ENV_NEXT_COLOUR_ID ? 1 : -1);
      break;
    case ENV_GRAVITY_ID:
    case ENV_AIR_ID:
      if (!MayChangeForces()) {
        // Let go of the thumb first, or the drag would move it on again.
        if (GKCapturedHotspot && GKCapturedHotspot->id == id) GKCapturedHotspot = nullptr;
        // s still holds the machine's own values here, because only OK reads the sliders into it.
        SetSlider(id, id == ENV_GRAVITY_ID ? ENV_MAX_GRAVITY : ENV_MAX_AIR,
                  id == ENV_GRAVITY_ID ? s.gravity : s.air);
        AskGameText(3, 16, 0, 0);
      }
      break;
    default:
      break;
  }
  return flags;
}

}  // namespace

void RunEnvironment() {
  OpenScreenVolume(s.volumeOpen, "Environment.gkv");
  // Filled before the dialog as well as in its init, so if the init does not run, the writes below
  // put back the machine's own values.
  s.gravity = Machine.gravity;
  s.air = Machine.air;
  s.choice = s.firstChoice = FindBackgroundChoice(Machine.background, &GKSystemPalette);
  RunModalDialog("Environment.gki", EnvironmentProcessLogic, EnvironmentInit, nullptr);
  const bool colourChanged = s.choice != s.firstChoice;
  // Must be compared before the assignments below, which make both sides equal.
  if (s.gravity != Machine.gravity || s.air != Machine.air || colourChanged) MachineModified = 1;
  Machine.gravity = s.gravity;
  Machine.air = s.air;
  // Comes after the new gravity and air are stored, so that it does not work from the old ones.
  ComputeTypeGravity();
  if (colourChanged) {
    Machine.background = static_cast<uint32_t>(GetBackgroundColor(s.choice));
    // Without a playfield buffer there is nothing to redraw.
    if (gDrawHooks.playfieldBuffer()) InvalidatePlayfield(1);
  }
}

int32_t EnvironmentColourChoice() { return s.choice; }

void ResetEnvironment() { s = State{}; }
