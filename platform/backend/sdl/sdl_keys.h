// The key table of the SDL back end: SDL keys to the layer's virtual keys.
#pragma once

#include <SDL.h>

namespace pf::sdl {

// The virtual key of an SDL key (side-specific for Shift, Ctrl, Alt); 0 for keys the
// layer has no code for. Letters follow the layout (by keycode), the number row
// and punctuation keys their place (by scancode), the keypad Num Lock.
// altGr: the key is the AltGr of a layout that has one.
int VirtualKey(const SDL_Keysym& key, bool& altGr);
// Whether the host keyboard holds the virtual key down now.
bool HostKeyDown(int vk);

}  // namespace pf::sdl
