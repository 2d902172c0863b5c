/*
 * Loads the part types, their sounds and their setup in small steps while a dialog shows a walking
 * figure and a bar. StepTrack, the figure's track callback, does one step per call and lets
 * Progress move the picture; once all steps are done it notifies, and the dialog closes. The step
 * counter is shared with RunLoadingParts, which finishes whatever the dialog left undone.
 */
#include "game/screens/loadingparts.h"

#include "engine/core/hotspot.h"
#include "engine/core/random.h"
#include "engine/core/soundroute.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/button.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/machine/model/parttype.h"
#include "game/screens/screen_pattern.h"

namespace {

constexpr uint32_t kBackground = 9000, kBar = 9001, kFigure = 9002, kBlinkA = 9003, kBlinkB = 9004, kBlinkC = 9005;
constexpr int32_t kWalkSound = 3931;

bool done = false;
bool volumeOpen = false;
int32_t step = 0;
int32_t lastFigureFrame = -1;
bool startsTaken = false;
int32_t figureStartX = 0, barStartDx = 0;

// Steps run through all types once per pass, so every type is loaded before the first sound or
// Setup. With n types, step n + 2 loads sound 3002.
void DoStep(int32_t s) {
  const int32_t type = s % kPartTypeCount;
  switch (s / kPartTypeCount) {
    case 0:
      FreePartType(type);
      LoadPartType(type);
      break;
    case 1:
      GKLoadSound(3000 + type);
      break;
    case 2:
      if (PartType* t = GetPartType(type); t && t->Setup) t->Setup(nullptr);
      break;
    default:
      break;
  }
}

void Progress() {
  GKIButton* bar = GKFindButton(kBar);
  GKIButton* figure = GKFindButton(kFigure);
  if (!figure || figure->frameCount <= 0) return;
  const int32_t width = bar ? bar->w : 400;
  const int32_t cx = width * step / LOADING_STEPS;
  // The figure goes through 80 frames per 115 pixels. At cx = 200 that is 139, and with 16 frames
  // d is 11. The check of frameCount above keeps this from dividing by zero.
  const int32_t d = (cx * 80 / 115) % figure->frameCount;
  if (d == lastFigureFrame) return;
  // The starting positions are taken once, before the first move, because both are changed below.
  if (!startsTaken) {
    startsTaken = true;
    figureStartX = figure->x;
    barStartDx = bar ? bar->imageDx : 0;
  }
  lastFigureFrame = d;
  GKEraseButton(kFigure);
  // Move takes a distance, so the current x is subtracted from the target.
  figure->Move(figureStartX + cx - figure->x, 0, true);
  figure->currentFrame = figure->firstFrame + d;
  if (bar) bar->imageDx = barStartDx + cx;
  GKSetHotspotRedraw(1, kFigure, 0);
  GKSetHotspotRedraw(1, kBar, 0);
}

uint32_t StepTrack(GKHotspot*, uint32_t) {
  GKPlaySound(kWalkSound, 0, 7, 0, 75);
  if (step >= LOADING_STEPS) return GK_TRACK_NOTIFY;
  DoStep(step);
  ++step;
  Progress();
  if (GKDefaultRandom.Value(100) < 20 && GKFindButton(kBar)) ToggleControl(kBlinkA);
  if (GKDefaultRandom.Value(100) < 20) {
    ToggleControl(kBlinkC);
    ToggleControl(kBlinkB);
  }
  return 0;
}

// The bar shows only inside its own rectangle.
void ClippedDraw(GKHotspot* h) {
  GKBuffer* b = h->buffer;
  if (!b) return;
  GKRect old;
  // The former clip is put back afterwards, so that later drawing into this buffer is not limited
  // to the bar.
  b->GetClipRect(old);
  b->SetClipRectXYWH(h->x, h->y, h->w, h->h);
  h->Draw();
  b->SetClipRectXYWH(old.x, old.y, old.w, old.h);
}

void LoadingPartsInit(ProgInterface*, const char*) {
  GKSetTrackCallback(kFigure, StepTrack);
  GKSetHotspotFlags(GK_HOT_TRACK_ALWAYS, kFigure, 0);
  GKSetDrawCallback(kBar, ClippedDraw);
  GKSetHotspotFlags(GK_HOT_TRACK_ALWAYS, kBackground, 0);
}

uint32_t LoadingPartsProcessLogic(uint32_t id, uint32_t flags) {
  if (id == kFigure) SetDialogResult(static_cast<int32_t>(kFigure));
  return flags;
}

}  // namespace

void RunLoadingParts() {
  if (done) return;
  done = true;
  OpenScreenVolume(volumeOpen, "LoadingParts.gkv");
  // Each tracked call does a single step, so the frame rate limits how fast loading can go; the
  // override is lifted after the dialog.
  FrameRateOverride = 1000;
  RunModalDialog("LoadingParts.gki", LoadingPartsProcessLogic, LoadingPartsInit, nullptr);
  FrameRateOverride = 0;
  GKStopSound(kWalkSound);
  // Without its dialog (no interface) the loading is still done.
  while (step < LOADING_STEPS) DoStep(step++);
}

int32_t LoadingStep() { return step; }

void ResetLoadingParts() {
  done = false;
  volumeOpen = false;
  step = 0;
  lastFigureFrame = -1;
  startsTaken = false;
  figureStartX = barStartDx = 0;
}
