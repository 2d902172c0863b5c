// The game's message box: a question or a notice with up to two answer
// buttons, drawn from the generic bitmap tables and fonts, built in code and
// run by RunModalDialog under the reserved name "Generic.".
//
// Where this differs from the plain reading of the dialog rules (kept here so
// callers see it):
// - Escape in a dialog without buttons gives -1, like a click on its panel (the
//   no-result value is positive and read as a yes by callers testing > 0).
// - Ids below 1000 in MessageDialogByIds name line id - 1 of the game text
//   file as loaded by GameText (the second load of the same file never gets
//   ids of its own).
// - Both the space the buttons need and their real width use the label width
//   plus 75 (at least 129), so long labels never overrun the panel.
#pragma once

#include <cstdint>

#include "engine/interface/pushbutton.h"

class GKBitmapTable;
class GKFont;
class ProgInterface;

constexpr uint32_t MESSAGE_PANEL_ID = 999998;
constexpr uint32_t MESSAGE_FIRST_ID = 999999;
constexpr uint32_t MESSAGE_SECOND_ID = 1000000;
constexpr uint32_t MESSAGE_HOTKEY_ID = 1000001;

class GenericTextButton : public GKIPushButton {
 public:
  GenericTextButton(GKInterface* owner, int32_t kind);
  void Draw() override;
  uint32_t Track(uint32_t state) override;
  // Its look is drawn from the state, not from animation frames.
  void SelectFrame(bool) override {}
  // The button rectangle less the label margins of its kind.
  GKRect LabelArea() const;

  int32_t buttonKind = 0;  // 0 plain, 1 first, 2 second
  const char* label = nullptr;
};

// 1 first button, 0 second, -1 a click on the panel of a dialog without
// buttons, Escape there, or the dialog cannot be shown (null text, one already
// showing, generic resources missing).
int32_t MessageDialog(const char* text, const char* first, const char* second);
int32_t MessageDialogByIds(int32_t textId, int32_t firstId, int32_t secondId);
bool LoadGenericResources();
// Whether a message dialog can be shown now (resources there, none showing).
bool CanShowMessageDialog();
ProgInterface* BuildMessageDialog();
uint32_t MessageDialogClick(uint32_t id, uint32_t flags);
uint32_t MessageDialogHotkeys(GKHotspot* control, uint32_t state);
void DrawMessageDialogBody(GKHotspot* panel);

// The text of the dialog being shown, null when none is.
const char* MessageDialogText();
// The laid-out text box of the dialog being built or shown.
void MessageDialogTextSize(int32_t* w, int32_t* h);

// Tests: resources released, nothing showing.
// The text of the message on screen, null when none is shown (tests, traces).
const char* ShownMessageText();
void ResetMessageDialog();
