// The per-frame loops: pace and pump, latch the input, let the world react,
// draw the controls, show the result. Three loops take turns as the current one
// (screens and menus, puzzle editing, a running machine); the modal-dialog
// manager runs the fourth frame by frame.
#pragma once

#include <cstdint>

class GKPalette;

class ProgramLoop {
 public:
  ProgramLoop() = default;
  ProgramLoop(const ProgramLoop&) = delete;
  ProgramLoop& operator=(const ProgramLoop&) = delete;
  virtual ~ProgramLoop() = default;

  // Paces the frame through the pump (fps 0: no pacing), latches the input.
  virtual void BeginFrame(int32_t fps);
  virtual void Update();
  virtual void Draw();
  // Overlay, pending palette, present, apply the frame's cursor.
  virtual void EndFrame();

  // The four steps on this loop, in order; returns 1.
  int32_t RunFrame(int32_t fps);
  // Applied by the next EndFrame; null cancels a pending palette.
  void SetPalette(const GKPalette* palette);

  // Tests: no palette pending, no copy kept.
  void ResetPalette() {
    palettePending_ = 0;
    palette_ = nullptr;
  }

 protected:
  int32_t palettePending_ = 0;
  GKPalette* palette_ = nullptr;  // the loop's own copy, made on the first SetPalette
};

// Loop type 1: a puzzle or machine being edited. Its Update, Draw and
// EndFrame are the machine's run control's (through the loop hooks; until
// it installs them the loop runs as the base).
class PuzzleGameLoop : public ProgramLoop {
 public:
  void Update() override;
  void Draw() override;
  void EndFrame() override;
};

// Loop type 2: a running machine (same note as PuzzleGameLoop).
class RunGameLoop : public PuzzleGameLoop {
 public:
  void Update() override;
  void Draw() override;
  void EndFrame() override;
};

// The loop of modal dialogs.
class DialogProgramLoop : public ProgramLoop {
 public:
  // Only the dialog's group and those above it get the mouse; a result set by a
  // nested dialog that has just ended is dropped. No caption update.
  void Update() override;
  // The current loop's end of frame, so a dialog over the playfield still
  // presents the playfield.
  void EndFrame() override;
};

// The four loops (they live for the whole run).
extern ProgramLoop ScreenProgramLoop;
extern PuzzleGameLoop PuzzleProgramLoop;
extern RunGameLoop RunProgramLoop;
extern DialogProgramLoop DialogLoop;

// One of the first three; null until the first SelectProgramLoop.
extern ProgramLoop* CurrentProgramLoop;
// When non-zero, replaces every frame rate given to BeginFrame.
extern int32_t FrameRateOverride;

// "No result" of a modal dialog.
constexpr int32_t kNoDialogResult = 0x36bbbe6d;

// 0 screens, 1 puzzle editing (resets the puzzle view), 2 machine running; any
// other value is stored as the type and leaves the current loop as it is.
// Returns the previous type.
int32_t SelectProgramLoop(int32_t type);
int32_t GetProgramLoopType();

// The overlay's text for a frame time in ms: frames per second with one decimal.
const char* FrameRateText(uint32_t frameMs);

// Tests: every loop state as at program start (current loop, type, override,
// frame cap, dialog depth seen, overlay state, pending palettes).
void ResetProgramLoops();
