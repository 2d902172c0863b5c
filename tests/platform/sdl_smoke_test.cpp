// The SDL back end on SDL_VIDEODRIVER=offscreen (no display): a bare window is
// created hidden, shown, titled in UTF-8, focused (by the layer: the driver has no
// window manager), minimised and restored, pumped and destroyed; a picture drawn
// through a window DC is presented and read back; SDL input events arrive as the
// same messages the headless script gives.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

#include "pf/clipboard.h"
#include "pf/gdi.h"
#include "pf/headless.h"
#include "pf/input.h"
#include "pf/process.h"
#include "pf/sdl.h"
#include "pf/time.h"
#include "pf/window.h"
#include "platform/core/state.h"
#include "tests/support/platform/sdl_readback.h"

namespace {

// Proc appends to it and Seen searches it. It lives at file level because a window procedure has
// no other way here to hand results to the test. Clearing it just before a call ties what is found
// afterwards to that call.
std::vector<uint32_t> g_messages;
// Records the message first and then passes it on unchanged, so the window keeps its default
// behaviour while being watched.
intptr_t Proc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  g_messages.push_back(m);
  return pf::DefWindowProc(w, m, wp, lp);
}

// There is no TranslateMessage here, so key presses are not turned into characters. That is enough
// for the window tests; the input tests use Drain instead.
void Pump() {
  pf::Msg m;
  while (pf::PeekMessage(m, 0, true)) pf::DispatchMessage(m);
}

bool Seen(uint32_t message) {
  for (uint32_t m : g_messages)
    if (m == message) return true;
  return false;
}

TEST(SdlSmoke, BareWindowOnTheOffscreenDriver) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // SDL reads the driver names from the environment when its subsystems start, so both variables
  // have to be set before this call.
  ASSERT_TRUE(pf::sdl::Install());
  EXPECT_STREQ(pf::BackendName(), "sdl");
  EXPECT_NE(pf::TimeMs(), 0u);

  pf::WndClass c;
  c.proc = Proc;
  c.name = "Blimbles";
  ASSERT_TRUE(pf::RegisterClass(c));
  // The title is in code page 1252, where 0xE9 is e acute. The literal is split after it because a
  // hex escape swallows every hex digit that follows, and the c of "cution" is one.
  pf::Wnd w = pf::CreateWindowEx(0, "Blimbles", "Le Zuvezo - Ex\xE9" "cution",
                                 pf::WS_CAPTION | pf::WS_SYSMENU | pf::WS_THICKFRAME, 40, 30, 800, 600, 0, 0,
                                 nullptr);
  ASSERT_NE(w, 0u);
  // OsWindowOf gives the SDL window id. The pointer belongs to SDL and is good only until
  // DestroyWindow below.
  SDL_Window* win = SDL_GetWindowFromID(pf::core::OsWindowOf(w));
  ASSERT_NE(win, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(win) & SDL_WINDOW_HIDDEN);  // created hidden
  // The single byte 0xE9 becomes U+00E9, which UTF-8 writes as the two bytes C3 A9.
  EXPECT_STREQ(SDL_GetWindowTitle(win), "Le Zuvezo - Ex\xC3\xA9" "cution");
  int ww = 0, wh = 0;
  SDL_GetWindowSize(win, &ww, &wh);
  EXPECT_EQ(ww, 800);
  EXPECT_EQ(wh, 600);

  pf::ShowWindow(w, pf::SW_SHOWNORMAL);
  EXPECT_TRUE(SDL_GetWindowFlags(win) & SDL_WINDOW_SHOWN);
  Pump();
  EXPECT_EQ(pf::GetActiveWindow(), w);
  EXPECT_TRUE(Seen(pf::WM_ACTIVATEAPP));

  pf::ShowWindow(w, pf::SW_MINIMIZE);  // the offscreen driver keeps the window as it is
  // The iconic state is checked before pumping, so ShowWindow itself must have set it. The active
  // window is checked only after the queue has been handled.
  EXPECT_TRUE(pf::IsIconic(w));
  Pump();
  EXPECT_EQ(pf::GetActiveWindow(), 0u);
  pf::ShowWindow(w, pf::SW_RESTORE);
  Pump();
  EXPECT_FALSE(pf::IsIconic(w));
  EXPECT_EQ(pf::GetActiveWindow(), w);

  EXPECT_TRUE(pf::SetWindowText(w, "Pr\xE9" "f"));
  EXPECT_STREQ(SDL_GetWindowTitle(win), "Pr\xC3\xA9" "f");

  uint32_t deadline = pf::TimeMs() + 20;
  // IdleUntil may come back early for a message, so the clock is tested again each round. Pumping
  // first matters: a message left in the queue would end each wait at once and make this a busy
  // loop.
  while (!pf::TimeReached(pf::TimeMs(), deadline)) {
    Pump();
    pf::IdleUntil(deadline);
  }
  // The subtraction is unsigned, so this catches both errors: a clock still short of the deadline
  // would wrap to a huge value and fail too.
  EXPECT_LE(pf::TimeMs() - deadline, 100u);  // loose: a loaded CI machine

  g_messages.clear();
  EXPECT_TRUE(pf::DestroyWindow(w));
  EXPECT_TRUE(Seen(pf::WM_DESTROY));
  // Asked with the handle of the destroyed window: whatever id comes back, no live SDL window may
  // stand behind it.
  EXPECT_EQ(SDL_GetWindowFromID(pf::core::OsWindowOf(w)), nullptr);
  pf::InstallHostBackend();  // shuts SDL down
}

// Shared start for the later tests. It returns void because ASSERT_TRUE can only be used in such a
// function.
void InstallOffscreen() {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(pf::sdl::Install());
}

TEST(SdlSmoke, APictureIsPresentedAndReadBack) {
  InstallOffscreen();
  pf::WndClass c;
  c.proc = Proc;
  c.name = "Blimbles";
  ASSERT_TRUE(pf::RegisterClass(c));
  pf::Wnd w = pf::CreateWindowEx(0, "Blimbles", "Image", pf::WS_VISIBLE, 0, 0, 64, 48, 0, 0, nullptr);
  ASSERT_NE(w, 0u);
  Pump();
  // Red left half, a 16-bit green square on the right.
  pf::Dc dc = pf::gdi::GetDC(w);
  pf::Gdi red = pf::gdi::CreateSolidBrush(pf::gdi::Rgb(255, 0, 0));
  pf::gdi::FillRect(dc, {0, 0, 32, 48}, red);
  pf::gdi::BitmapInfo info;
  // The negative height makes row 0 the top row. A row is 8 pixels of 2 bytes, 16 in all and
  // already a multiple of 4, so there is no padding and the 64 pixels can be filled as one run.
  info.width = 8, info.height = -8, info.bits = 16;
  void* bits = nullptr;
  pf::Dc mem = pf::gdi::CreateCompatibleDC(0);
  pf::Gdi bm = pf::gdi::CreateDIBSection(mem, info, &bits);
  ASSERT_NE(bm, 0u);
  // BitBlt reads from whatever bitmap is selected into the source DC, so this has to come before
  // the copy.
  pf::gdi::SelectObject(mem, bm);
  auto* px = static_cast<uint16_t*>(bits);
  // Bits 5 to 9 are all set, green 31 of 31, which must widen to 255 and read back as 0x00FF00.
  for (int i = 0; i < 64; ++i) px[i] = 0x03E0;  // 555 green
  pf::gdi::BitBlt(dc, 40, 20, 8, 8, mem, 0, 0, pf::gdi::Rop::SrcCopy);
  pf::gdi::ReleaseDC(w, dc);
  pf::IdleUntil(pf::TimeMs() + 5);  // presents
  SDL_Window* win = SDL_GetWindowFromID(pf::core::OsWindowOf(w));
  ASSERT_NE(win, nullptr);
  std::vector<uint32_t> read;
  ASSERT_TRUE(sdl_fixture::ReadShownPixels(win, 64, 48, read)) << SDL_GetError();
  // Pixels are indexed as y * 64 + x and the mask drops the top byte. (5, 10) lies in the red
  // half, (44, 24) in the square covering 40 to 47 by 20 to 27, and (60, 5) where nothing was
  // drawn.
  EXPECT_EQ(read[10 * 64 + 5] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(read[24 * 64 + 44] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(read[5 * 64 + 60] & 0xFFFFFF, 0u);
  // The DC goes before the bitmap, since GDI does not allow deleting a bitmap that is still
  // selected into a DC.
  pf::gdi::DeleteDC(mem);
  pf::gdi::DeleteObject(bm);
  pf::gdi::DeleteObject(red);
  pf::InstallHostBackend();
}

// ---- SDL events and the headless script give the same messages --------------------------------
struct Input {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  // Compares the parameters as well as the message, so a wrong key code, position or flag bit also
  // makes the two runs differ.
  bool operator==(const Input& o) const { return message == o.message && wParam == o.wParam && lParam == o.lParam; }
};
// Lets gtest print readable entries when the lists differ; the stream is set back to decimal
// afterwards.
std::ostream& operator<<(std::ostream& os, const Input& i) {
  return os << "{0x" << std::hex << i.message << ", 0x" << i.wParam << ", 0x" << i.lParam << std::dec << "}";
}
std::vector<Input> g_input;
// Keeps the keyboard and mouse ranges, both ends included. Other messages, such as painting and
// activation, stay out of the comparison.
intptr_t InputProc(pf::Wnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if ((m >= pf::WM_KEYDOWN && m <= pf::WM_SYSCHAR) || (m >= pf::WM_MOUSEFIRST && m <= pf::WM_MOUSEWHEEL))
    g_input.push_back({m, wp, lp});
  return pf::DefWindowProc(w, m, wp, lp);
}

// Both runs build their window here so that they start alike. CS_DBLCLKS is needed for the
// double-click message, and the queue is emptied before the record is cleared so that creation
// leaves nothing in it.
pf::Wnd InputWindow() {
  pf::WndClass c;
  c.proc = InputProc;
  c.name = "Blimbles";
  c.style = pf::CS_DBLCLKS;
  EXPECT_TRUE(pf::RegisterClass(c));
  pf::Wnd w = pf::CreateWindowEx(0, "Blimbles", "Input", pf::WS_VISIBLE, 0, 0, 320, 200, 0, 0, nullptr);
  pf::Msg m;
  while (pf::PeekMessage(m, 0, true)) {
    pf::TranslateMessage(m);
    pf::DispatchMessage(m);
  }
  g_input.clear();
  return w;
}

// TranslateMessage comes before dispatch because it produces the character messages. The swap
// hands over the record and leaves g_input empty for the next run.
std::vector<Input> Drain() {
  pf::Msg m;
  while (pf::PeekMessage(m, 0, true)) {
    pf::TranslateMessage(m);
    pf::DispatchMessage(m);
  }
  std::vector<Input> out;
  out.swap(g_input);
  return out;
}

TEST(SdlSmoke, SdlEventsArriveAsTheHeadlessScriptsMessages) {
  // The headless script.
  pf::headless::Reset();
  pf::Wnd hw = InputWindow();
  pf::headless::MouseMove(hw, 30, 40);
  pf::headless::Click();
  pf::headless::Click();
  pf::headless::Wheel(1);
  pf::headless::Key(pf::VK_LCONTROL, true);
  pf::headless::Type('A');
  pf::headless::Key(pf::VK_LCONTROL, false);
  pf::headless::Type('2', "\xE9");  // the French number row's e acute
  pf::headless::Key(pf::VK_LMENU, true);
  pf::headless::Type(pf::VK_RETURN);
  pf::headless::Key(pf::VK_LMENU, false);
  // The script has to be drained while the headless back end is still installed, before the SDL
  // one replaces it.
  std::vector<Input> scripted = Drain();

  // The same through SDL events.
  InstallOffscreen();
  pf::Wnd sw = InputWindow();
  const Uint32 id = pf::core::OsWindowOf(sw);
  // SDL_PushEvent copies the event into its queue, so e can be reused at once. It returns 1 when
  // the event was added, 0 when a filter dropped it.
  auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
  SDL_Event e;
  // SDL_Event is a union that is reused for each push; clearing it keeps fields of the previous
  // event from showing through.
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = id, e.motion.x = 30, e.motion.y = 40;
  push(e);
  // Two full clicks at one spot. The clicks field stays 0, so the double click cannot come from
  // SDL's own count.
  for (int i = 0; i < 2; ++i)
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      std::memset(&e, 0, sizeof e);
      e.type = type;
      e.button.windowID = id, e.button.button = SDL_BUTTON_LEFT, e.button.x = 30, e.button.y = 40;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      push(e);
    }
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = id, e.wheel.y = 1, e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  push(e);
  // The scancode is the key's physical place, sym what the layout puts there, and mod the
  // modifiers after the event: Ctrl going down carries KMOD_LCTRL, Ctrl going up carries 0.
  auto key = [&](Uint32 type, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod) {
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.key.windowID = id;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc, e.key.keysym.sym = sym, e.key.keysym.mod = mod;
    push(e);
  };
  // The string is UTF-8 and, with its terminator, must fit the fixed array inside the SDL event.
  auto text = [&](const char* utf8) {
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id;
    std::strcpy(e.text.text, utf8);
    push(e);
  };
  key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
  key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL);  // AZERTY: the A key sits where Q is
  key(SDL_KEYUP, SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL);
  key(SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0);
  // To match the script this must arrive as the key '2', which only the scancode tells, whereas
  // the A above is told by its keycode.
  key(SDL_KEYDOWN, SDL_SCANCODE_2, 0xE9, 0);  // its keycode is the e acute itself
  text("\xC3\xA9");
  key(SDL_KEYUP, SDL_SCANCODE_2, 0xE9, 0);
  key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
  key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  key(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, 0);
  std::vector<Input> fromSdl = Drain();
  pf::InstallHostBackend();

  EXPECT_EQ(fromSdl, scripted);
  // Two empty lists would also compare equal, so the length is checked; it also guards the index
  // below. Entry 0 is the move, 1 and 2 the first click, 3 the second press.
  ASSERT_GE(scripted.size(), 14u);
  EXPECT_EQ(scripted[3].message, pf::WM_LBUTTONDBLCLK);  // the pair of clicks (no time passed)
  bool sawChar = false, sawSys = false;
  for (const Input& i : scripted) {
    sawChar |= i.message == pf::WM_CHAR && i.wParam == 0xE9;
    sawSys |= i.message == pf::WM_SYSKEYDOWN && i.wParam == pf::VK_RETURN;
  }
  EXPECT_TRUE(sawChar);
  EXPECT_TRUE(sawSys);
}

}  // namespace

// Text on the clipboard crosses to the host in UTF-8 and comes back in code page 1252.
TEST(SdlSmoke, ClipboardTextGoesThroughTheHost) {
  InstallOffscreen();
  ASSERT_TRUE(pf::clip::Open(0));
  ASSERT_TRUE(pf::clip::Empty());
  ASSERT_TRUE(pf::clip::SetData(pf::clip::TextFormat, {'c', 'a', 'f', 0xE9}));
  ASSERT_TRUE(pf::clip::Close());
  char* host = SDL_GetClipboardText();
  ASSERT_NE(host, nullptr);
  EXPECT_STREQ(host, "caf\xC3\xA9");
  // SDL_GetClipboardText returns an allocated copy that the caller must release with SDL_free.
  SDL_free(host);

  // Set behind the layer's back, so the read below must fetch it from the host and not return the
  // earlier text. U+00FC is C3 BC in UTF-8 and 0xFC in code page 1252.
  ASSERT_EQ(SDL_SetClipboardText("\xC3\xBC" "ber"), 0);
  std::vector<uint8_t> text;
  ASSERT_TRUE(pf::clip::Open(0));
  ASSERT_TRUE(pf::clip::GetData(pf::clip::TextFormat, text));
  pf::clip::Close();
  EXPECT_EQ(text, (std::vector<uint8_t>{0xFC, 'b', 'e', 'r'}));

  // A headless layer after SDL keeps its clipboard to itself.
  pf::headless::Reset();
  EXPECT_FALSE(pf::clip::HasFormat(pf::clip::TextFormat));
  pf::InstallHostBackend();
}
