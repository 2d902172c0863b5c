// Base types of the platform layer: handles, geometry in the layer's edge form,
// the game's code page at the host boundary, a re-entrant lock, debug output.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace pf {

// Handles are non-zero 32-bit ids, never reused during a run; 0 is none.
using Wnd = uint32_t;
using Dc = uint32_t;
using Gdi = uint32_t;
using Module = uint32_t;
using Instance = uint32_t;
using HKey = uint32_t;
using Cursor = uint32_t;
using TimerId = uint32_t;

struct Point {
  int32_t x = 0, y = 0;
};
struct Size {
  int32_t cx = 0, cy = 0;
};
// Edge form (left, top, right, bottom), unlike the engine's x, y, w, h.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Code page 1252 <-> UTF-8, for every call that reaches the host.
std::string ToUtf8(std::string_view cp1252);
std::string FromUtf8(std::string_view utf8, char unrepresentable = '?');

// Re-entrant, like the critical sections the engine's sound and volume code expect.
class CriticalSection {
 public:
  void Enter() { m_.lock(); }
  void Leave() { m_.unlock(); }
  bool TryEnter() { return m_.try_lock(); }

 private:
  std::recursive_mutex m_;
};

void DebugOutput(const char* text);

}  // namespace pf
