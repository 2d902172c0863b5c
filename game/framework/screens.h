// The screen manager: one full-view screen at a time (an interface file loaded
// as a ProgInterface over the main buffer), and modal dialogs run over the
// current picture in a nested frame loop until their click handler sets a
// result. Every control of a screen or dialog reports its clicks to one
// ScreenClickCallback, which also receives (-1, 0) when the screen or dialog
// closes.
//
// Where this differs from the plain reading of the dialog rules (kept here so
// callers see it):
// - The dialog loop drops the result a nested dialog left only while nobody has
//   set one since: a handler that runs a nested dialog and then sets its own
//   result keeps it (the plain depth rule dropped it, and the dialog stayed).
// - RunModalDialog flushes the latched input when it returns, so the Escape
//   that ended an inner dialog does not also end the dialog beneath it.
// - A screen copy that cannot be made (out of memory) is a dialog that cannot
//   be shown: RunModalDialog returns at once.
// - GoToScreen does not delete the screen it replaces: its controls leave the
//   hotspot list at once (the pass walks on without them) and its group number
//   goes to the next screen, but the objects live until DeleteRetiredScreens,
//   which the main loop calls between frames. A control whose callback changes
//   the screen may thus go on using itself until it returns.
// - A run from inside a hotspot pass lets the mouse holder go (Track 2) and
//   redraws; the pass's walk keeps its place by itself.
#pragma once

#include <cstdint>

#include "engine/interface/interface.h"

class GKBuffer;
class GKHotspot;
class ProgramLoop;

using ScreenClickCallback = uint32_t (*)(uint32_t id, uint32_t flags);
class ProgInterface;
using ScreenInitCallback = void (*)(ProgInterface* screen, const char* name);

class ProgInterface : public GKInterface {
 public:
  ProgInterface() = default;
  ~ProgInterface() override;

  // Types 0-6 and 8-13; any other (7 among them) is refused with GKLastError 11.
  GKIButton* CreateButton(int32_t type, GKIRecordReader* record) override;
  int32_t Reserved1(int32_t) override { return 0; }
  int32_t Reserved2(int32_t) override { return 0; }
  // flags bit 0: a window buffer of its own (else the main buffer); the click
  // callback becomes every control's notify callback.
  virtual void Setup(uint32_t flags, ScreenClickCallback click);
  // The topmost control flagged default (16) takes the focus, with activation.
  void FocusFirstControl();

  int32_t ownBuffer = 0;
};

class GameScreen {
 public:
  explicit GameScreen(const char* name = nullptr);
  virtual ~GameScreen() = default;
};

constexpr int32_t DIALOG_NO_RESULT = 0x36bbbe6d;
// The background control every dialog gets.
constexpr uint32_t DIALOG_BACKGROUND_ID = 100;

extern int32_t DialogResult;
extern int32_t DialogDepth;
// The current screen (owned by the manager), or null.
extern ProgInterface* CurrentScreen;

void GoToScreen(const char* name, ScreenClickCallback click, ScreenInitCallback init, ProgramLoop* loop);
// "Generic." (any case) runs the message dialog built in code.
void RunModalDialog(const char* name, ScreenClickCallback click, ScreenInitCallback init, ProgramLoop* loop);
// DIALOG_NO_RESULT does not end the dialog.
void SetDialogResult(int32_t result);
void StoreDialogResult(int32_t result);
// The dialog loop's step when a nested dialog has ended: DialogResult becomes
// result only while it still holds the nested dialog's result.
void DropNestedDialogResult(int32_t result);
// flags bit 0 own window buffer (implies bit 1); bit 1 goes to GKInterface::Load.
ProgInterface* LoadProgInterface(const char* name, uint32_t flags, ScreenClickCallback click);
void DeleteProgInterface(ProgInterface* screen);
// Out of the hotspot list now, deleted by the next DeleteRetiredScreens.
void RetireProgInterface(ProgInterface* screen);
// Between frames only (never from inside a pass or a nested loop).
void DeleteRetiredScreens();
int32_t RetiredScreenCount();
// The current screen's file name without folder and extension ("" for none).
const char* CurrentScreenFile();
void RedrawProgInterface(int32_t count, uint32_t id);
void HandleInterfaceKeys();
// -1 pushes a copy of the main buffer (false when it cannot be made); 0 puts the
// top copy back and pops it; anything else puts it back and keeps it.
bool SaveOrRestoreScreen(int32_t op);
int32_t SavedScreenCount();
uint32_t DragModalDialog(GKHotspot* control, uint32_t state);
bool BringControlWindowToTop(uint32_t id);
// "MainMenu.gki" -> "MainMenu.pal" (folder dropped, extension replaced or added).
const char* ScreenPaletteName(const char* gkiName);

// What the manager calls in modules built elsewhere (the professor's voice).
struct ScreenHooks {
  void (*stopVoice)();
};
extern ScreenHooks gScreenHooks;

// Tests: no screen, no dialog, no saved screens, default hooks.
void ResetScreens();
