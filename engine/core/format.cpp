/*
 * Formats printf-style texts for two uses: heap texts that GKFormat hands out and keeps in a ring,
 * and diagnostic texts that go to an installed hook. GKFormat appends the newest text and frees
 * the oldest once the ring is full, so a returned pointer has a limited life. Both paths take
 * texts of any length, by measuring first and formatting again where needed.
 */
#include "engine/core/format.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/array.h"
#include "engine/core/memory.h"

int32_t GKLastError = 0;

namespace {

constexpr int32_t kRingSize = 32;
constexpr size_t kStackBuffer = 4096;

GKTraceHook traceHook = nullptr;

void ReleaseRing();

// The array object lives for the whole process so that a GKFormat from a late
// destructor still finds it; its texts are released at exit.
GKArray<char*>& Ring() {
  static GKArray<char*>* ring = [] {
    auto* r = new GKArray<char*>(5);
    std::atexit(ReleaseRing);
    return r;
  }();
  return *ring;
}

void ReleaseRing() {
  GKArray<char*>& ring = Ring();
  for (int32_t i = 0; i < ring.GetSize(); ++i) GKFree(ring[i]);
  ring.Clear();
}

// A heap copy of the formatted text, whatever its length.
char* FormatToHeap(const char* format, va_list args) {
  char buffer[kStackBuffer];
  va_list again;
  // The first vsnprintf uses up args; a text too long for the stack buffer needs a second, unused
  // list.
  va_copy(again, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  char* text = nullptr;
  // A formatting error yields the empty text, not null.
  if (n < 0) {
    text = static_cast<char*>(GKAlloc(1, GK_ALLOC_ZERO));
  } else if (static_cast<size_t>(n) < sizeof buffer) {
    text = static_cast<char*>(GKAlloc(static_cast<size_t>(n) + 1, 0));
    if (text) std::memcpy(text, buffer, static_cast<size_t>(n) + 1);
  } else {
    text = static_cast<char*>(GKAlloc(static_cast<size_t>(n) + 1, 0));
    if (text) std::vsnprintf(text, static_cast<size_t>(n) + 1, format, again);
  }
  va_end(again);
  return text;
}

std::string FormatToString(const char* format, va_list args) {
  if (!format) return {};
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  std::string text;
  if (n > 0) {
    text.resize(static_cast<size_t>(n));
    // The extra byte is the string's own terminator, which vsnprintf overwrites with another NUL.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

// Without a hook nothing is formatted.
void SendTrace(const char* format, va_list args) {
  // The text is a temporary that ends with this statement, so a hook must copy what it wants to
  // keep.
  if (traceHook) traceHook(FormatToString(format, args).c_str());
}

}  // namespace

char* GKFormat(const char* format, ...) {
  char* text;
  if (!format) {
    text = static_cast<char*>(GKAlloc(1, GK_ALLOC_ZERO));
  } else {
    va_list args;
    va_start(args, format);
    // Formatted before the oldest text is freed, so an argument may itself be a text from the
    // ring, even the oldest one.
    text = FormatToHeap(format, args);
    va_end(args);
  }
  GKArray<char*>& ring = Ring();
  if (ring.GetSize() >= kRingSize) {
    GKFree(ring[0]);
    ring.Remove(0);
  }
  ring.Append(text);
  return text;
}

void GKResetFormatRing() { ReleaseRing(); }

GKTraceHook GKSetTraceHook(GKTraceHook hook) {
  GKTraceHook previous = traceHook;
  traceHook = hook;
  return previous;
}

void GKTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  SendTrace(format, args);
  va_end(args);
}

void GKCheckFailed(const char* format, ...) {
  va_list args;
  va_start(args, format);
  SendTrace(format, args);
  va_end(args);
}
