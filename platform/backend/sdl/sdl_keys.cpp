// The key table of the SDL back end.
#include "platform/backend/sdl/sdl_keys.h"

#include "pf/constants.h"

namespace pf::sdl {
namespace {

// A pair read both ways: VirtualKey searches by scancode and takes the first match, so a scancode
// should appear once. HostKeyDown searches by vk, which may repeat, as VK_RETURN does for Return
// and keypad Enter.
struct Entry {
  SDL_Scancode scancode;
  int vk;
};

// Keys known by their place on the board (letters and digits aside).
constexpr Entry kByPlace[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},       {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},      {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},         {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},     {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},  {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5},     {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},    {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},     {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},         {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},   {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_HOME, VK_HOME},           {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_DELETE, VK_DELETE},       {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},       {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_LEFT, VK_LEFT},           {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, VK_UP},               {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},   {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},     {SDL_SCANCODE_LCTRL, VK_LCONTROL},
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT},       {SDL_SCANCODE_LALT, VK_LMENU},
    {SDL_SCANCODE_LGUI, VK_LWIN},           {SDL_SCANCODE_RCTRL, VK_RCONTROL},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT},       {SDL_SCANCODE_RALT, VK_RMENU},
    {SDL_SCANCODE_RGUI, VK_RWIN},           {SDL_SCANCODE_APPLICATION, VK_APPS},
};

// The keypad with Num Lock on (digits) and off (navigation).
struct Pad {
  SDL_Scancode scancode;
  int on, off;
};
constexpr Pad kPad[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, VK_INSERT}, {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN},   {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT},   {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT},  {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP},     {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
};

}  // namespace

// Turns a key event into a virtual-key code, or 0 when nothing matches. The tests run from layout
// to place: the typed letter wins, then the scancode decides. altGr is written on every path, so
// the caller need not initialise it.
int VirtualKey(const SDL_Keysym& key, bool& altGr) {
  altGr = false;
  const SDL_Scancode sc = key.scancode;
  // The right Alt is also in kByPlace, but it has to be caught here because the table lookup could
  // not set altGr.
  if (sc == SDL_SCANCODE_RALT) {
    // A layout with AltGr reports the right Alt as the level-3 shift.
    altGr = key.sym == SDLK_MODE;
    return VK_RMENU;
  }
  // Letters follow the layout, so this must precede the scancode tests. On a French AZERTY board
  // the key at the Q place has the symbol SDLK_a and gives 'A', where its place would give 'Q'.
  if (key.sym >= SDLK_a && key.sym <= SDLK_z) return 'A' + (key.sym - SDLK_a);
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    // A letter's place typing no Latin letter here: a non-Latin layout keeps the
    // place's letter, punctuation takes its own code.
    switch (key.sym) {
      case SDLK_COMMA: return VK_OEM_COMMA;
      case SDLK_PERIOD: return VK_OEM_PERIOD;
      case SDLK_SEMICOLON: return VK_OEM_1;
      case SDLK_SLASH: return VK_OEM_2;
      case SDLK_MINUS: return VK_OEM_MINUS;
      case SDLK_QUOTE: return VK_OEM_7;
      default: return 'A' + (sc - SDL_SCANCODE_A);
    }
  }
  // SDL numbers the digit places 1 to 9 and then 0, so zero needs its own test. SDL_SCANCODE_5
  // gives '1' + 4, which is '5'.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return '0';
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  // Ctrl with Pause is Break, which Windows reports as VK_CANCEL.
  if (sc == SDL_SCANCODE_PAUSE) return (key.mod & KMOD_CTRL) ? VK_CANCEL : VK_PAUSE;
  const bool numLock = (key.mod & KMOD_NUM) != 0;
  // Num Lock is read from the event's own modifiers: keypad 7 gives VK_NUMPAD0 + 7 with it on and
  // VK_HOME with it off.
  for (const Pad& p : kPad)
    if (p.scancode == sc) return numLock ? p.on : p.off;
  for (const Entry& e : kByPlace)
    if (e.scancode == sc) return e.vk;
  return 0;
}

// Roughly the reverse of VirtualKey, asked of SDL's current keyboard state instead of an event.
// That state advances only as SDL's events are pumped.
bool HostKeyDown(int vk) {
  int n = 0;
  const Uint8* state = SDL_GetKeyboardState(&n);
  if (!state) return false;
  // The bound check keeps a scancode past the end of SDL's array from being read; it counts as up.
  auto down = [&](SDL_Scancode sc) { return sc < n && state[sc]; };
  switch (vk) {
    // The codes without a side accept either key; VK_LSHIFT and the other sided codes are found in
    // kByPlace below.
    case VK_SHIFT: return down(SDL_SCANCODE_LSHIFT) || down(SDL_SCANCODE_RSHIFT);
    case VK_CONTROL: return down(SDL_SCANCODE_LCTRL) || down(SDL_SCANCODE_RCTRL);
    case VK_MENU: return down(SDL_SCANCODE_LALT) || down(SDL_SCANCODE_RALT);
    default: break;
  }
  // The layout is asked where the letter sits, so on AZERTY 'A' tests the Q place.
  if (vk >= 'A' && vk <= 'Z') return down(SDL_GetScancodeFromKey(SDLK_a + (vk - 'A')));
  if (vk >= '1' && vk <= '9') return down(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (vk - '1')));
  if (vk == '0') return down(SDL_SCANCODE_0);
  if (vk >= VK_F1 && vk < VK_F1 + 12) return down(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (vk - VK_F1)));
  // An entry whose key is up does not end the search: with only keypad Enter held, VK_RETURN fails
  // on Return and matches further down.
  for (const Entry& e : kByPlace)
    if (e.vk == vk && down(e.scancode)) return true;
  // Either code of a pad key matches whatever Num Lock says, so a held keypad 7 answers for both
  // its digit and VK_HOME.
  for (const Pad& p : kPad)
    if ((p.on == vk || p.off == vk) && down(p.scancode)) return true;
  return false;
}

}  // namespace pf::sdl
