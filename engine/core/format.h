// Temporary formatted texts, the soft assertion, the diagnostic sink and the
// engine's last-error code.
#pragma once

#include <cstdint>

// printf into a heap text kept in a ring of the 32 newest; valid until 32
// further calls. Callers use it at once and never release it. A null format
// gives the empty text; out of memory gives null. Texts of any length are
// formatted whole.
char* GKFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Releases every text of the ring (tests; also run at exit).
void GKResetFormatRing();

// Diagnostics are silent unless a hook is installed (debugging, tests). The
// hook receives each GKTrace text and the message of each failed GKCheck.
using GKTraceHook = void (*)(const char* text);
// Returns the previous hook; null turns the output off again.
GKTraceHook GKSetTraceHook(GKTraceHook hook);

// printf-style sink: the class and operation on the first line, the
// explanation on the next. Does nothing without a hook.
void GKTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Hands a failed check's message to the hook; used by GKCheck.
void GKCheckFailed(const char* format, ...);

// The soft assertion: returns the failure flag unchanged; callers test it to
// skip what the check guards. Inline so that a passing check costs a test.
template <typename... Args>
inline bool GKCheck(bool failed, const char* format, const Args&... args) {
  if (failed) GKCheckFailed(format, args...);
  return failed;
}

// The engine's last-error code: set by failing calls, never cleared by itself.
extern int32_t GKLastError;

enum : int32_t {
  GK_ERR_NONE = 0,
  GK_ERR_NO_NAME = 1,              // a bitmap table without a file name
  GK_ERR_FILE = 2,                 // file missing, or in a wrong format or version
  GK_ERR_WRITE = 4,                // tested by the controls' save operations
  GK_ERR_NO_STRING_SLOT = 5,
  GK_ERR_STRING_ID_USED = 6,
  GK_ERR_NO_MEMORY = 8,
  GK_ERR_BITMAP_INDEX = 10,
  GK_ERR_BUTTON_TYPE = 11,
  GK_ERR_INTERFACE_TOO_NEW = 12,
  GK_ERR_SOUND_RANGE_TAKEN = 13,
  GK_ERR_SOUND_UNAVAILABLE = 14,
  GK_ERR_NO_SOUND_DEVICE = 15,
};
