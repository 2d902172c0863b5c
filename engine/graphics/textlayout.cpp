// Word wrap into the program-wide table of line starts, and the remembered
// layout. The remembered layout is keyed on the text's contents as well as
// its address: a text rewritten in place (a counter printed into a fixed
// buffer, a reused format slot) must not be drawn with the old line starts,
// which may point past its new end.
#include "engine/graphics/textlayout.h"

#include <algorithm>
#include <iterator>
#include <typeindex>
#include <typeinfo>

#include "engine/graphics/textcontrol.h"

namespace {

const char* g_starts[GK_TEXT_LINE_TABLE] = {};

struct Remembered {
  bool valid = false;
  int32_t w = 0, h = 0, flags = 0, firstLine = 0;
  const char* text = nullptr;
  size_t length = 0;
  uint64_t hash = 0;
  std::type_index cls = typeid(void);
  uintptr_t measure = 0;
  GKTextLayout result;
};
Remembered g_last;

uint64_t Hash(const char* text, size_t& length) {
  uint64_t h = 0xCBF29CE484222325ull;
  size_t n = 0;
  for (; text[n]; ++n) h = (h ^ static_cast<uint8_t>(text[n])) * 0x100000001B3ull;
  length = n;
  return h;
}

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

const char* const* GKTextLineStarts() { return g_starts; }

void GKResetTextLayoutCache() {
  g_last = Remembered{};
  std::fill(std::begin(g_starts), std::end(g_starts), nullptr);
}

bool GKTextLayout::Layout(GKTextControl* c, bool force) {
  widest = height = lineCount = 0;
  if (!c || !c->GetText()) return false;
  const char* text = c->GetText();
  size_t length = 0;
  const uint64_t hash = Hash(text, length);
  const std::type_index cls = typeid(*c);
  const int32_t flags = c->GetFlags();
  if (!force && g_last.valid && g_last.w == c->w && g_last.h == c->h && g_last.flags == flags &&
      g_last.firstLine == c->GetFirstLine() && g_last.text == text && g_last.length == length && g_last.hash == hash &&
      g_last.cls == cls && g_last.measure == c->MeasureKey() && g_starts[0] == text) {
    *this = g_last.result;
    return true;
  }

  const int64_t lineH = c->GetTextHeight(" ", 1);
  const int64_t spaceW = c->GetTextWidth(" ", 1, true);
  const int64_t limit = static_cast<int64_t>(c->h) + ((flags & GK_TEXT_SLACK) ? lineH : 0);
  const int64_t width = c->w;
  const char* lineStart = text;
  int64_t lineW = 0, lineHt = lineH, y = 0, wide = 0;
  int32_t n = 0;
  int32_t skip = c->GetFirstLine();
  const char* p = text;
  bool stopped = false;  // the walk stopped before the text's end: the open line does not count
  bool done = false;     // the walk reached the text's end

  while (n < GK_TEXT_MAX_LINES && !done && !stopped) {
    const char* before = p;
    int32_t ww = 0, wh = 0;
    int32_t len = std::max(0, c->MeasureWord(p, &ww, &wh, true));
    if (y + lineHt > limit || y + wh > limit) {
      stopped = true;
      break;
    }
    int64_t fit = ww;
    // A word that does not fit is broken after its first character, which
    // counts as 1 pixel wide here; the first word of the text is kept whole.
    if ((flags & GK_TEXT_BREAK_WORDS) && len >= 2 && lineW + ww > width && p != text) {
      len = 1;
      fit = 1;
    }
    if ((lineW != 0 || y != 0) && lineW + fit > width) {
      const bool skipped = skip > 0;
      if (skipped) {
        --skip;
      } else {
        g_starts[n++] = lineStart;
        y += lineHt;
      }
      // The new line starts at the word; when the walk stops here it stays
      // open, and its start ends the last counted line.
      lineStart = p;
      lineHt = lineH;
      lineW = 0;
      if (!skipped && (!(flags & GK_TEXT_MULTILINE) || y + lineH > limit || y + wh > limit)) {
        stopped = true;
        break;
      }
    }
    lineHt = std::max<int64_t>(lineHt, wh);
    p += len;
    lineW = c->GetTextWidth(lineStart, static_cast<int32_t>(p - lineStart), true);
    wide = std::max(wide, lineW);
    // Blanks and control characters after the word.
    while (*p && static_cast<uint8_t>(*p) <= ' ' && y + lineHt <= limit) {
      if (*p == '\n') {
        if (skip > 0) {
          --skip;
        } else {
          if (n >= GK_TEXT_MAX_LINES) break;
          g_starts[n++] = lineStart;
          y += lineHt;
        }
        ++p;
        lineStart = p;
        lineW = 0;
        lineHt = lineH;
        if (!(flags & GK_TEXT_MULTILINE)) {
          stopped = true;  // a single line ends at its line break
          break;
        }
      } else {
        if (*p == ' ') lineW += spaceW;
        ++p;
      }
    }
    if (stopped) break;
    if (!*p) done = true;
    if (!done && p == before) {
      // Nothing taken: the line is full, or a measure takes no characters (it must not spin).
      stopped = true;
      break;
    }
  }

  if (done && length > 0 && text[length - 1] != '\n') y += lineHt;
  g_starts[n] = lineStart;
  g_starts[n + 1] = nullptr;
  lineCount = stopped ? n : n + 1;
  widest = Clamp32(wide);
  height = Clamp32(y ? y : lineH);

  g_last.valid = true;
  g_last.w = c->w;
  g_last.h = c->h;
  g_last.flags = flags;
  g_last.firstLine = c->GetFirstLine();
  g_last.text = text;
  g_last.length = length;
  g_last.hash = hash;
  g_last.cls = cls;
  g_last.measure = c->MeasureKey();  // after measuring: a font control may have taken its font now
  g_last.result = *this;
  return true;
}
