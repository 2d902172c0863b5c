// Base types of the platform layer: handles, geometry in the layer's edge
// form, the game's code page at the host boundary, a re-entrant lock, debug output.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace pf {

// Handles are non-zero 32-bit ids, never reused during a run; 0 is none.
// (A headless Reset starts a fresh run: ids start again from their base.)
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

// Code page 1252 <-> UTF-8, for every call that reaches the host. The tables are
// the layer's own. Every byte 0-255 round-trips: the five bytes 1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value. FromUtf8 replaces each character without a 1252 byte, and each byte of
// a malformed UTF-8 sequence, by `unrepresentable`; with '\0' such characters are
// dropped instead (what WM_CHAR needs).
std::string ToUtf8(std::string_view cp1252);
std::string FromUtf8(std::string_view utf8, char unrepresentable = '?');
// Strict form: false (and `out` unspecified) when any character has no 1252 byte.
bool FromUtf8Strict(std::string_view utf8, std::string& out);
// The well-formed UTF-8 character at s[i] (i < s.size()): its length in bytes,
// and its code point in `codePoint`; 0 for an overlong, surrogate, cut-short or
// otherwise malformed sequence.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& codePoint);
// Appends the UTF-8 form of a code point below 0x10000.
void AppendUtf8(std::string& out, uint32_t codePoint);

// Case mapping of code page 1252 (ASCII, the accented Latin letters, Š/š, Œ/œ,
// Ž/ž, Ÿ/ÿ), as the host compares names; other bytes map to themselves.
unsigned char ToUpper1252(unsigned char c);
unsigned char ToLower1252(unsigned char c);
// Equality ignoring case under that mapping.
bool EqualNoCase1252(std::string_view a, std::string_view b);

// Re-entrant, like the critical sections the engine's sound and volume code
// expect (the sound refill takes it again while holding it). Thread-safe.
class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void Enter() { m_.lock(); }
  void Leave() { m_.unlock(); }
  bool TryEnter() { return m_.try_lock(); }

 private:
  std::recursive_mutex m_;
};

// OutputDebugString. SDL and host back ends: written to stderr when the
// environment variable GEARKIT_DEBUG is set. Headless: appended to
// pf::headless::Log(Channel::Debug).
void DebugOutput(const char* text);

}  // namespace pf
