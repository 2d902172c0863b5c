/*
 * Drives the game frame by frame, reaching sound, input, hotspots and drawing through the
 * ProgramLoopHooks table. RunFrame calls four virtual steps in a fixed order, so a derived loop
 * changes a step without changing the sequence. SelectProgramLoop decides which loop is current,
 * and the dialog loop hands its end of frame to that one. The frame cap, overlay and last dialog
 * depth are file-wide state shared by the loops, while a pending palette belongs to a single loop
 * and waits there for its EndFrame.
 */
#include "game/framework/program_loop.h"

#include "engine/core/app.h"
#include "engine/core/format.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "game/framework/loop_hooks.h"
#include "pf/time.h"

ProgramLoop ScreenProgramLoop;
PuzzleGameLoop PuzzleProgramLoop;
RunGameLoop RunProgramLoop;
DialogProgramLoop DialogLoop;

ProgramLoop* CurrentProgramLoop = nullptr;
int32_t FrameRateOverride = 0;

namespace {

constexpr int32_t kKeyEnter = 13;
constexpr int32_t kCharBackQuote = 96;
constexpr int32_t kModAlt = 2;

constexpr int32_t kOverlaySize = 64;
constexpr uint32_t kDarkGrey = 0x1404040;
constexpr uint32_t kWhite = 0x1FFFFFF;

int32_t loopType = 0;
bool frameCap = true;
int32_t lastDialogDepth = -1;

// The frame-rate overlay.
struct Overlay {
  int32_t fps = -1;          // setting "FPS", read on first use
  int32_t showPartNum = -1;  // setting "ShowPartNum", read on first use
  bool created = false;
  GKTimer frameTimer{0xFFFFFFFFu, 1};
  int32_t x = 0, y = 0;
};
Overlay overlay;

// Advances the shared generator by 0 to 15 steps depending on the clock, so the numbers drawn
// later vary with the timing of frames.
void RandomSkip() { GKDefaultRandom.Skip(pf::TimeMs() % 16); }

// Outlined text: dark grey around, white on top.
void DrawOutlined(const char* text, int32_t x, int32_t y) {
  LoopHooks& h = ProgramLoopHooks;
  // The four grey copies sit one pixel diagonally from the white text at (x + 3, y + 3). White
  // must come last or the grey would cover it.
  h.drawOverlayText(text, x + 2, y + 2, kDarkGrey);
  h.drawOverlayText(text, x + 4, y + 2, kDarkGrey);
  h.drawOverlayText(text, x + 4, y + 4, kDarkGrey);
  h.drawOverlayText(text, x + 2, y + 4, kDarkGrey);
  h.drawOverlayText(text, x + 3, y + 3, kWhite);
}

// Draws the overlay over the finished picture, keeping what it covers.
void DrawOverlay() {
  LoopHooks& h = ProgramLoopHooks;
  uint32_t frameMs = overlay.frameTimer.GetTime(1);
  if (!overlay.created) {
    h.createOverlay("Generic.gkf", kOverlaySize, kOverlaySize, 16);
    overlay.created = true;
  }
  // Worked out again each frame, so the overlay stays at the right edge if the buffer width
  // changes: a width of 640 gives x = 576. EndFrame restores from these same stored coordinates.
  overlay.x = h.mainBufferWidth() - kOverlaySize;
  overlay.y = 8;
  h.saveOverlay(overlay.x, overlay.y, kOverlaySize, kOverlaySize);
  DrawOutlined(FrameRateText(frameMs), overlay.x, overlay.y);

  int32_t type = 0;
  if (h.selectedPartType(type)) {
    if (overlay.showPartNum < 0) overlay.showPartNum = h.getSettingInt("ShowPartNum", 0);
    if (overlay.showPartNum != 0) {
      const char* text = GKFormat("#%d", type);
      h.drawOverlayText(text, overlay.x + 5, overlay.y + 26, kDarkGrey);
      h.drawOverlayText(text, overlay.x + 3, overlay.y + 24, kWhite);
    }
  }
}

void ResetPuzzleView() {
  LoopHooks& h = ProgramLoopHooks;
  h.keepEditAction();
  h.clearMachineModified();
  h.alignPlayfieldOrigin();
  h.updateHintMarkerHotspots();
  h.invalidatePlayfield(1);
}

}  // namespace

// Integer division cuts off rather than rounds: 16 ms gives 1000 / 16 = 62 and 625 % 10 = 5, so
// "62.5". A time of 0 counts as 1 ms and gives "1000.0", which avoids dividing by zero.
const char* FrameRateText(uint32_t frameMs) {
  const uint32_t f = frameMs < 1 ? 1 : frameMs;
  return GKFormat("%d.%d", static_cast<int>(1000 / f), static_cast<int>((10000 / f) % 10));
}

void ProgramLoop::BeginFrame(int32_t fps) {
  LoopHooks& h = ProgramLoopHooks;
  if (FrameRateOverride != 0) fps = FrameRateOverride;

  // The character of the frame that has just ended.
  GKLatchedKeys keys = h.latchedKeys();
  if (keys.character == kCharBackQuote && keys.modifiers == 0 && h.getSettingInt("FrameRateCap", 1) == 0)
    frameCap = !frameCap;
  // Comes after the override, so switching the cap off wins even over a non-zero
  // FrameRateOverride.
  if (!frameCap) fps = 0;

  // 60 frames per second gives -16, the division dropping the fraction. A rate of 0 must skip the
  // division, and rates above 1000 also end up as 0.
  const int32_t slice = fps != 0 ? -1000 / fps : 0;
  if (!GKPumpMessages(slice, true)) h.confirmQuit();
  h.latchInput();
  h.setCursor(0, 0);  // lowest bid: controls and the playfield may outbid it

  // Read again because latchInput has just replaced the keys; the earlier copy still holds the
  // previous frame's.
  keys = h.latchedKeys();
  if (keys.key == kKeyEnter && keys.modifiers == kModAlt) h.setAppFullScreen(-1);
  h.clipMainBuffer();
}

void ProgramLoop::Update() {
  LoopHooks& h = ProgramLoopHooks;
  h.updateCaption(0);
  h.updateVoiceQueue();
  h.updateGameSound();
  h.serviceSounds();
  h.updateLoopingSounds();
  h.handleInterfaceKeys();
  h.processHotspots(0);
  h.updateToolTips();
  RandomSkip();
}

void ProgramLoop::Draw() {
  LoopHooks& h = ProgramLoopHooks;
  h.clipMainBuffer();
  h.prepareMainBuffer(0);
  h.drawHotspots(0, 0);
  h.finishMainBuffer(0);
}

void ProgramLoop::EndFrame() {
  LoopHooks& h = ProgramLoopHooks;
  if (overlay.fps < 0) overlay.fps = h.getSettingInt("FPS", 0);
  // Kept in a local so that the save inside DrawOverlay and the restore after presenting are
  // either both done or both skipped.
  const bool withOverlay = overlay.fps != 0;
  if (withOverlay) DrawOverlay();

  if (palettePending_) {
    if (palette_) h.realizePalette(*palette_, 0);
    palettePending_ = 0;
  }
  h.presentBuffers();
  h.setCursor(-1, -1);  // the request that won during the frame
  // The next frame draws over the picture as it was without the overlay.
  if (withOverlay) h.restoreOverlay(overlay.x, overlay.y, kOverlaySize, kOverlaySize);
}

int32_t ProgramLoop::RunFrame(int32_t fps) {
  BeginFrame(fps);
  Update();
  Draw();
  EndFrame();
  return 1;
}

void ProgramLoop::SetPalette(const GKPalette* palette) {
  LoopHooks& h = ProgramLoopHooks;
  // Null clears only the pending mark; the loop's copy stays and is passed to copyPalette again
  // next time.
  palettePending_ = palette != nullptr;
  if (!palette) return;
  palette_ = h.copyPalette(palette_, *palette);
  // The system palette's contents change at once, while realizePalette waits for this loop's
  // EndFrame.
  if (GKPalette* system = h.systemPalette()) h.copyPalette(system, *palette);
}

void PuzzleGameLoop::Update() { ProgramLoopHooks.puzzleUpdate(*this); }
void PuzzleGameLoop::Draw() { ProgramLoopHooks.puzzleDraw(*this); }
void PuzzleGameLoop::EndFrame() { ProgramLoopHooks.puzzleEndFrame(*this); }
void RunGameLoop::Update() { ProgramLoopHooks.runUpdate(*this); }
void RunGameLoop::Draw() { ProgramLoopHooks.runDraw(*this); }
void RunGameLoop::EndFrame() { ProgramLoopHooks.runEndFrame(*this); }

void DialogProgramLoop::Update() {
  LoopHooks& h = ProgramLoopHooks;
  h.updateGameSound();
  h.updateVoiceQueue();
  h.serviceSounds();
  h.updateLoopingSounds();
  h.handleInterfaceKeys();
  h.processHotspots(h.lastInterfaceGroup());
  h.updateToolTips();
  RandomSkip();
  // A depth below the last one seen: a nested dialog has just ended, and the
  // result it set is not this dialog's.
  const int32_t depth = h.dialogDepth();
  if (depth < lastDialogDepth) h.storeDialogResult(kNoDialogResult);
  // Stored every frame, so a result is dropped once per fall: going from depth 2 to 1 drops it,
  // and the next frame compares 1 with 1 and leaves a new result alone.
  lastDialogDepth = depth;
}

void DialogProgramLoop::EndFrame() {
  // The test against this prevents endless recursion if the dialog loop is itself current. When
  // the call is passed on, the pending palette applied is the current loop's, not this one's.
  if (CurrentProgramLoop && CurrentProgramLoop != this)
    CurrentProgramLoop->EndFrame();
  else
    ProgramLoop::EndFrame();
}

int32_t SelectProgramLoop(int32_t type) {
  const int32_t previous = loopType;
  loopType = type;
  switch (type) {
    case 0: CurrentProgramLoop = &ScreenProgramLoop; break;
    case 1:
      CurrentProgramLoop = &PuzzleProgramLoop;
      // Selecting type 1 again while it is already active repeats this reset.
      ResetPuzzleView();
      break;
    case 2: CurrentProgramLoop = &RunProgramLoop; break;
    default: break;
  }
  return previous;
}

int32_t GetProgramLoopType() { return loopType; }

void ResetProgramLoops() {
  CurrentProgramLoop = nullptr;
  FrameRateOverride = 0;
  loopType = 0;
  frameCap = true;
  lastDialogDepth = -1;
  // Also returns the cached settings to -1, so "FPS" and "ShowPartNum" are read afresh and the
  // overlay is created again on next use.
  overlay = Overlay{};
  ScreenProgramLoop.ResetPalette();
  PuzzleProgramLoop.ResetPalette();
  RunProgramLoop.ResetPalette();
  DialogLoop.ResetPalette();
}
