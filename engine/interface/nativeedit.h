// GKIWinEditButton (button type 4): a native edit window (the layer's "Edit"
// class) over an interface control. The engine draws the control's image and
// background; the window does the typing, and its text is copied into a buffer
// the caller gives at every change. The engine's window and dialog procedures
// hand their WM_COMMAND and WM_CTLCOLOREDIT messages to HandleParentMessage,
// which turns the window's notifications into the control protocol (track,
// notify, GKWM_NOTIFY) and colours it. The window is subclassed so that Tab,
// Enter and Escape reach the engine's keyboard handling instead.
//
// Record after the BTN record, without the 1000 mark: before version 2000 18
// unused bytes; then u16 style (2000 to 2002) or u32 style, u32 text colour,
// u32 background colour (0: the window's own).
#pragma once

#include <cstdint>

#include "engine/graphics/color.h"
#include "engine/interface/button.h"
#include "pf/base.h"

// Track state that destroys the window.
constexpr uint32_t GK_TRACK_DESTROY = 8;
// The window property that keeps the edit window's own procedure.
constexpr const char* GK_EDIT_PROC_PROPERTY = "GearkitDefaultEditProc";

class GKIWinEditButton : public GKIButton {
 public:
  GKIWinEditButton(GKInterface* owner, int32_t type, GKIRecordReader* record);
  ~GKIWinEditButton() override;

  void Draw() override;
  uint32_t Track(uint32_t state) override;
  void Move(int32_t dx, int32_t dy, bool withImage) override;
  void Resize(int32_t dw, int32_t dh, bool flag) override;
  void Enable(bool on) override;
  int32_t GetPropertyPage(int32_t page) override;
  bool Save(GKFile* file) override;

  // Nothing when the window exists or there is no text buffer.
  void CreateEditWindow();
  pf::Wnd GetWindow() const { return window_; }
  // The caller's buffer of size bytes (the window takes size - 1 characters).
  void SetBuffer(char* buffer, int32_t size);
  char* GetBuffer() const { return text_; }
  int32_t GetBufferSize() const { return size_; }
  void SetColours(GKColor text, GKColor background);
  GKColor GetTextColour() const { return textColour_; }
  GKColor GetBackgroundColour() const { return backgroundColour_; }
  uint32_t SetStyle(uint32_t style);
  uint32_t GetStyle() const { return style_; }

  // For the engine's window and dialog procedures: a brush for
  // WM_CTLCOLOREDIT, else 0.
  static intptr_t HandleParentMessage(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  static intptr_t EditWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);

 private:
  // Places the window over the control, its text line centred down it.
  void Place();
  void MakeOnce();

  pf::Wnd window_ = 0;
  char* text_ = nullptr;
  uint32_t style_ = 0;
  int32_t size_ = 0;
  GKColor textColour_ = 0;
  GKColor backgroundColour_ = 0;
};

// By id; each does nothing (0, null) unless the id names a native edit control.
bool GKSetWinEditBuffer(uint32_t id, char* buffer, int32_t size);
// The caller's buffer, else the window's text (in a buffer the next call
// overwrites), else null.
const char* GKGetWinEditText(uint32_t id);
bool GKSetWinEditColours(uint32_t id, GKColor text, GKColor background);
uint32_t GKSetWinEditStyle(uint32_t id, uint32_t style);
bool GKSetWinEditFont(uint32_t id, pf::Gdi font);
// 0 for null; "0x" (either case) and hexadecimal digits, else decimal.
int32_t GKParseNumber(const char* text);

// Tests: the shared brush and text buffer as at program start.
void GKResetWinEdits();
