// The SDL back end on SDL_VIDEODRIVER=offscreen: mouse, key and text events
// pushed into SDL's queue reach the input state with the same latched values
// as the same actions scripted on the headless back end.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pf/sdl.h"
#include "tests/engine/core/shell_fixture.h"

namespace {

// One scripted action, with fields whose meaning depends on the kind. For a button, a is 0 for
// left and 1 for right, so {Act::Down} alone presses the left one.
struct Act {
  enum Kind { Move, Down, Up, KeyDown, KeyUp, Text, Wheel } kind;
  int a = 0, b = 0;       // x, y / virtual key / notches
  const char* text = "";  // typed text
};
using Script = std::vector<std::vector<Act>>;  // the actions of each frame

// What the input state shows after one frame. The defaulted comparison covers every field, so a
// difference in any one of them fails the frame.
struct Latched {
  bool overView;
  int32_t x, y, left, right, key, character, modifiers, wheel, clicked;
  bool operator==(const Latched&) const = default;
};

// Lets a failed comparison print readable values instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Latched& l) {
  return os << (l.overView ? "view " : "none ") << l.x << "," << l.y << " L" << l.left << " R" << l.right << " key "
            << l.key << " char " << l.character << " mod " << l.modifiers << " wheel " << l.wheel << " clicked "
            << l.clicked;
}

// The main window of 640 x 480 with the 400 x 300 view at (100, 50).
class Scene {
 public:
  // Must run after the back end has been reset or installed, because the instance and both windows
  // come from whichever one is active.
  void Open() {
    GKShowCommand = pf::SW_SHOWNORMAL;
    GKInstance = pf::GetInstance();
    main = GKWindow::CreateParent("Main", nullptr, 0, 0, 0, 640, 480);
    child = GKWindow::CreateChild("View", nullptr, pf::WS_VISIBLE, 100, 50, 400, 300);
    view = std::make_unique<GKWinBuffer>(child, 16, true);
  }
  void Close() {
    // The buffer was made on the child window, so it goes before the shared clean-up.
    view.reset();
    ShellTest::Clean();
  }
  Latched Read() const {
    // overView is true when the input state points to this scene's own buffer; over another part
    // of the main window it is false.
    return Latched{GKInput.buffer == view.get(), GKInput.mouseX, GKInput.mouseY, GKInput.buttons[0], GKInput.buttons[1],
                   GKInput.virtualKey, GKInput.character, GKInput.modifiers, GKInput.wheel, GKInput.clicked};
  }
  pf::Wnd main = 0, child = 0;
  std::unique_ptr<GKWinBuffer> view;
};

// Plays the script through the headless calls and returns one latched state per frame, which
// serves as the reference for the SDL run.
std::vector<Latched> RunHeadless(const Script& script) {
  Scene s;
  ShellTest::Clean();
  pf::headless::Reset();
  s.Open();
  pf::headless::Activate(true);
  ShellTest::Pump();
  std::vector<Latched> out;
  int mx = 0, my = 0;
  for (const auto& frame : script) {
    for (const Act& a : frame) {
      switch (a.kind) {
        case Act::Move: pf::headless::MouseMove(s.main, mx = a.a, my = a.b); break;
        case Act::Down: pf::headless::MouseButton(a.a ? pf::headless::Button::Right : pf::headless::Button::Left, true); break;
        case Act::Up: pf::headless::MouseButton(a.a ? pf::headless::Button::Right : pf::headless::Button::Left, false); break;
        case Act::KeyDown: pf::headless::Key(a.a, true); break;
        case Act::KeyUp: pf::headless::Key(a.a, false); break;
        case Act::Text: pf::headless::Text(a.text); break;
        case Act::Wheel: pf::headless::Wheel(a.a); break;
      }
    }
    // Runs after all the actions of the row, so a press and its release in one row fall between
    // the same two latches.
    ShellTest::Frame();
    out.push_back(s.Read());
  }
  s.Close();
  return out;
}

// SDL 2 numbers its windows but offers no list of them, so low ids are tried until the title
// matches. Null means no such window among ids 1 to 255.
SDL_Window* OsWindowOf(const char* title) {
  for (Uint32 id = 1; id < 256; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w && std::strcmp(SDL_GetWindowTitle(w), title) == 0) return w;
  }
  return nullptr;
}

// Covers the keys the script uses. SDL's letter keycodes are the lower-case characters, so 'B'
// becomes SDLK_a + 1; any other key gives SDLK_UNKNOWN and needs a line here before a script can
// use it.
SDL_Keycode KeycodeOf(int vk) {
  if (vk >= 'A' && vk <= 'Z') return SDLK_a + (vk - 'A');
  if (vk == pf::VK_RETURN) return SDLK_RETURN;
  if (vk == pf::VK_LSHIFT) return SDLK_LSHIFT;
  return SDLK_UNKNOWN;
}
// Letter scancodes run on from A without gaps, so the offset is the same as for keycodes; both
// functions must know the same keys.
SDL_Scancode ScancodeOf(int vk) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (vk - 'A'));
  if (vk == pf::VK_RETURN) return SDL_SCANCODE_RETURN;
  if (vk == pf::VK_LSHIFT) return SDL_SCANCODE_LSHIFT;
  return SDL_SCANCODE_UNKNOWN;
}

// Plays the same script as SDL events. An empty result means that the back end or its window did
// not come up; the caller notices it by the differing size.
std::vector<Latched> RunSdl(const Script& script) {
  Scene s;
  ShellTest::Clean();
  if (!pf::sdl::Install()) return {};
  s.Open();
  ShellTest::Pump();
  SDL_Window* os = OsWindowOf("Main");
  if (!os) return {};
  // Each event carries this id, because SDL events say by window id which window they are meant
  // for.
  const Uint32 windowId = SDL_GetWindowID(os);
  std::vector<Latched> out;
  // A pushed event carries its own position, button mask and modifiers, so the loop keeps the
  // state that a real mouse and keyboard would have between events.
  int mx = 0, my = 0;
  Uint32 buttons = 0;
  SDL_Keymod mods = KMOD_NONE;
  for (const auto& frame : script) {
    for (const Act& a : frame) {
      // Zeroed for each action, so fields not set below are 0, including the end of the text
      // buffer.
      SDL_Event e{};
      switch (a.kind) {
        case Act::Move:
          e.type = SDL_MOUSEMOTION;
          e.motion.windowID = windowId;
          e.motion.x = mx = a.a;
          e.motion.y = my = a.b;
          e.motion.state = buttons;
          break;
        case Act::Down:
        case Act::Up: {
          const Uint8 button = a.a ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
          e.type = a.kind == Act::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
          e.button.windowID = windowId;
          e.button.button = button;
          e.button.state = a.kind == Act::Down ? SDL_PRESSED : SDL_RELEASED;
          e.button.clicks = 1;
          e.button.x = mx;
          e.button.y = my;
          // The mask holds one bit for each button, 1 for left and 4 for right, and the next
          // motion event reports it.
          if (a.kind == Act::Down) buttons |= SDL_BUTTON(button);
          else buttons &= ~SDL_BUTTON(button);
          break;
        }
        case Act::KeyDown:
        case Act::KeyUp:
          e.type = a.kind == Act::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
          e.key.windowID = windowId;
          e.key.state = a.kind == Act::KeyDown ? SDL_PRESSED : SDL_RELEASED;
          e.key.keysym.sym = KeycodeOf(a.a);
          e.key.keysym.scancode = ScancodeOf(a.a);
          // Updated before it is stored, so the press of Shift already carries the modifier, the
          // 'B' after it does too, and the release of Shift carries none.
          if (a.a == pf::VK_LSHIFT) mods = a.kind == Act::KeyDown ? KMOD_LSHIFT : KMOD_NONE;
          e.key.keysym.mod = static_cast<Uint16>(mods);
          break;
        case Act::Text:
          // The single byte E9 of the script becomes the two bytes C3 A9. Copying at most size - 1
          // bytes into the zeroed buffer keeps the text terminated.
          e.type = SDL_TEXTINPUT;
          e.text.windowID = windowId;
          // SDL's text is UTF-8; the script's is the game's code page.
          std::strncpy(e.text.text, pf::ToUtf8(a.text).c_str(), sizeof e.text.text - 1);
          break;
        case Act::Wheel:
          e.type = SDL_MOUSEWHEEL;
          e.wheel.windowID = windowId;
          e.wheel.y = a.a;
          e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
          break;
      }
      // SDL copies the event into its queue, so the local one can be reused; nothing is handled
      // until the frame below runs.
      SDL_PushEvent(&e);
    }
    ShellTest::Frame();
    out.push_back(s.Read());
  }
  s.Close();
  return out;
}

TEST(SdlInput, PushedEventsLatchAsTheHeadlessScript) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Each row is one frame, and its index is the one used in the checks below. Positions are in the
  // main window: (150, 80) less the view's corner (100, 50) gives (50, 30), while (20, 20) lies
  // off the view.
  const Script script = {
      {{Act::Move, 150, 80}},                                  // over the view at (50, 30)
      {{Act::Down}},                                           // press
      {},                                                      // held
      {{Act::Up}, {Act::Move, 160, 90}},                       // released, moved
      {{Act::Down}, {Act::Up}},                                // a click between two latches
      {{Act::Down}},                                           // a double click
      {{Act::Up}},
      {{Act::Move, 20, 20}, {Act::Down, 1}, {Act::Up, 1}},     // a right click off the view
      {{Act::KeyDown, 'A'}, {Act::Text, 0, 0, "a"}},           // key-down then its character
      {{Act::KeyUp, 'A'}},
      {{Act::Text, 0, 0, "\xE9"}},                             // a character alone (1252)
      {{Act::KeyDown, pf::VK_RETURN}, {Act::KeyUp, pf::VK_RETURN}},
      {{Act::KeyDown, pf::VK_LSHIFT}, {Act::KeyDown, 'B'}, {Act::Text, 0, 0, "B"}},
      {{Act::KeyUp, 'B'}, {Act::KeyUp, pf::VK_LSHIFT}},
      {{Act::Move, 150, 80}, {Act::Wheel, 2}},
  };
  const std::vector<Latched> headless = RunHeadless(script);
  const std::vector<Latched> sdl = RunSdl(script);
  // Has to stop the test here, since the loop below indexes both lists by the headless size.
  ASSERT_EQ(sdl.size(), headless.size()) << "the SDL back end did not start";
  for (size_t i = 0; i < headless.size(); ++i) EXPECT_EQ(sdl[i], headless[i]) << "frame " << i;
  // The headless run itself is what the input rules say.
  EXPECT_EQ(headless[0], (Latched{true, 50, 30, 0, 0, 0, 0, 0, 0, 0}));
  // The button value tells more than up or down: 3 for a fresh press, 9 while held, 2 for a click
  // that began and ended within one frame, 5 for the press that makes a double click.
  EXPECT_EQ(headless[1].left, 3);
  EXPECT_EQ(headless[2].left, 9);
  EXPECT_EQ(headless[4].left, 2);
  EXPECT_EQ(headless[5].left, 5);
  // The right click is latched even though the pointer is off the view.
  EXPECT_EQ(headless[7].right, 2);
  EXPECT_FALSE(headless[7].overView);
  EXPECT_EQ(headless[8].key, 'A');
  EXPECT_EQ(headless[8].character, 'a');
  EXPECT_EQ(headless[10].character, 0xE9);
  // The script sends no text for Return, so the character 13 comes from the key press itself.
  EXPECT_EQ(headless[11].character, 13);
  EXPECT_EQ(headless[12].modifiers, GK_MOD_SHIFT);
  EXPECT_EQ(headless[14].wheel, 2);
}

}  // namespace
