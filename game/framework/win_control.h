// WinControl: the game's frame window, the 800 x 600 view inside it and the
// main buffer the view shows, windowed or in full screen (the layer's virtual
// display mode: the picture scaled to the screen). It places both windows by a
// display mode, keeps their placement in the settings section "WinInfo",
// presents the dirty rectangles of every window buffer at the end of a frame,
// and its window procedures turn the close box into the quit question and
// pause the sound while the program is in the background.
//
// Where this differs from the plain reading of the window rules (kept here so
// callers see it):
// - A display below 8 bits per pixel ends the start with exit code 1 (a start
//   that was refused), not 0.
// - The layer's windows have no menus, so the menu greying of flag 8 does
//   nothing; the caption reveal follows the layer's caption height (0 under
//   SDL, where the desktop draws the caption: it never triggers there).
// - OpenFileDialog uses the host's file dialog through the layer (no centring
//   hook: the desktop places it), and refuses an answer that is not a plain
//   path to a file (the layer's rule): that is a cancel.
#pragma once

#include <cstdint>

#include "engine/graphics/geometry.h"
#include "pf/base.h"

class GKBuffer;
class GKWinBuffer;
class GKWinDDBuffer;

class WinControl {
 public:
  static WinControl& Instance();

  int Create(int32_t depth);
  void SetTitle(const char* title);
  int32_t SetFlags(int32_t flags);
  uint32_t SetFreeChildStyle(uint32_t style);
  uint32_t SetFixedChildStyle(uint32_t style);
  void SetMode(int32_t mode);
  void SetChildSize(int32_t width, int32_t height);
  bool SetBufferDepth(int32_t bits);
  void SetAppFullScreen(int32_t on);
  bool IsAppFullScreen() const { return appFullscreen_ != 0; }
  void UpdateCaption(int32_t hide);
  // The frame's or the view's rectangle (frame: screen; view: the frame's
  // client area); with null, the window is moved there.
  void PlaceWindow(pf::Wnd window, GKRect* out);
  bool SetWallpaper(const char* file, int32_t cell);
  void PresentBuffers();
  pf::Wnd GetViewWindow() const { return view_; }
  pf::Wnd GetFrameWindow() const { return frame_; }
  GKWinDDBuffer* GetMainBuffer() const { return buffer_; }
  void SetClosing(int32_t closing) { closing_ = closing; }
  bool IsClosing() const { return closing_ != 0; }
  int32_t GetMode() const { return mode_; }
  bool IsMainFullScreen() const { return mainFullScreen_ != 0; }
  // The view rectangle as "WinInfo" keeps it.
  GKRect GetViewRect() const { return viewRect_; }

  intptr_t ParentWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  intptr_t ChildWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);

  // Writes the "WinInfo" keys (the frame's destruction does it).
  void WriteWinInfo() const;
  // Tests: as constructed; windows and buffer forgotten (the back end's reset
  // drops them).
  void Reset();

 private:
  void MeasureDisplay();
  void ApplyStyle();
  bool ScreenTooSmall() const { return screenW_ < bufferW_ || screenH_ < bufferH_; }

  pf::Wnd view_ = 0;
  pf::Wnd frame_ = 0;
  GKRect viewRect_{0, 0, 800, 600};
  int32_t caption_ = 0;
  int32_t mainFullScreen_ = 1;
  int32_t childFullscreen_ = 0;
  int32_t depth_ = 8;
  int32_t bufferW_ = 800, bufferH_ = 600;
  int32_t closing_ = 0;
  GKWinBuffer* wallpaper_ = nullptr;
  int32_t flags_ = 15;
  int32_t mode_ = 0;
  int32_t placing_ = 0;
  uint32_t freeStyle_ = 0xCD0000;
  uint32_t fixedStyle_ = 0;
  int32_t fixedW_ = 800, fixedH_ = 600;
  int32_t defaultW_ = 800, defaultH_ = 600;
  GKWinDDBuffer* buffer_ = nullptr;
  int32_t appFullscreen_ = 0;
  int32_t switching_ = 0;
  int32_t displayBits_ = 32, screenW_ = 1024, screenH_ = 768;
  char title_[256] = {};
  bool quitTaken_ = false;
  bool minimised_ = false;
  uint32_t captionTimer_ = 0;
};

// The open (flags bit 0 set) or save dialog for home-made machines: filter
// "*.pim", starting with HomeMachineFile in `folder`. On success HomeMachineFile
// becomes the chosen file's name and HomeMachineFolder its folder, and the full
// path is returned (valid until the next call); null when cancelled.
constexpr int32_t FILE_DIALOG_OPEN = 1;
const char* OpenFileDialog(const char* title, const char* folder, int32_t flags);

intptr_t ParentWindowProcThunk(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t ChildWindowProcThunk(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// What the window manager calls in modules built elsewhere.
struct WinControlHooks {
  // The quit question's messages and the full-screen refusals (MessageDialog).
  int32_t (*messageDialog)(const char* text, const char* first, const char* second);
  void (*invalidatePlayfield)(int32_t all);
  // A start refused (display below 8 bits): frees the sound devices, ends the
  // process with this code.
  void (*refuseStart)(int code);
};
extern WinControlHooks gWinControlHooks;
void ResetWinControlHooks();
