// Code page 1252 <-> UTF-8, with the layer's own table of 0x80-0x9F.
#include <array>
#include <cstdint>
#include <string>

#include "pf/base.h"

namespace pf {
namespace {

// Unicode of the bytes 0x80-0x9F; the five bytes 1252 leaves open keep the C1
// control of the same value, so every byte round-trips.
constexpr std::array<uint16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Outside 0x80-0x9F a 1252 byte equals its Unicode value; 0x80 itself becomes 0x20AC, the euro
// sign.
uint32_t CodePoint(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : b; }

// The 1252 byte of a code point, or -1.
int ByteOf(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  // The table index gives the byte back: 0x20AC is found at 0, so the result is 0x80.
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

// Decodes one UTF-8 character at s[i]; returns its length (>= 1) and sets cp, or
// returns the length of a malformed sequence (1) with ok = false.
size_t Decode(std::string_view s, size_t i, uint32_t& cp, bool& ok) {
  auto b = static_cast<unsigned char>(s[i]);
  ok = true;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t len;
  // The smallest code point that needs this length, used below to refuse overlong forms.
  uint32_t min;
  if ((b & 0xE0) == 0xC0) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    // A continuation byte or 0xF8-0xFF cannot start a character.
    ok = false;
    return 1;
  }
  // Checked before the loop, so a character cut off by the end of the string is not read past it.
  if (i + len > s.size()) {
    ok = false;
    return 1;
  }
  for (size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ok = false;
      // Length 1, not k: the caller tries again at the next byte, so a good character after a
      // broken lead byte is not swallowed.
      return 1;
    }
    // Six bits per byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
  }
  // C0 80 would decode to 0, below its minimum 0x80. Surrogates and values past 0x10FFFF are not
  // characters either.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ok = false;
    return 1;
  }
  return len;
}

}  // namespace

// Returns 0 for a malformed sequence, so the caller must step on by itself or loop forever. The
// index must lie inside s.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& codePoint) {
  bool ok = false;
  const size_t n = Decode(s, i, codePoint, ok);
  return ok ? n : 0;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Three bytes reach up to 0xFFFF; the largest value ToUtf8 passes is 0x2122.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string ToUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size() + in.size() / 4);
  for (char c : in) AppendUtf8(out, CodePoint(static_cast<unsigned char>(c)));
  return out;
}

// A valid character outside 1252 gives one substitute, but a malformed sequence gives one for each
// byte that fails: a lone E2 82 gives two. With '\0' as the substitute they are dropped.
std::string FromUtf8(std::string_view in, char unrepresentable) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    uint32_t cp = 0;
    bool ok = false;
    i += Decode(in, i, cp, ok);
    int b = ok ? ByteOf(cp) : -1;
    if (b >= 0)
      out += static_cast<char>(b);
    else if (unrepresentable != '\0')
      out += unrepresentable;
  }
  return out;
}

// On failure out keeps the part converted so far.
bool FromUtf8Strict(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size();) {
    uint32_t cp = 0;
    bool ok = false;
    i += Decode(in, i, cp, ok);
    int b = ok ? ByteOf(cp) : -1;
    if (b < 0) return false;
    out += static_cast<char>(b);
  }
  return true;
}

unsigned char ToUpper1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // The accented letters lie 32 apart like the ASCII ones; 0xF7 is the division sign and has no
  // capital. 0xDF, the sharp s, lies below the range and stays.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;  // š Š
    case 0x9C: return 0x8C;  // œ Œ
    case 0x9E: return 0x8E;  // ž Ž
    case 0xFF: return 0x9F;  // ÿ Ÿ
    default: return c;
  }
}

unsigned char ToLower1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // 0xD7 is the multiplication sign, the counterpart of the gap in ToUpper1252.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

// One byte is one character here, so different lengths cannot match.
bool EqualNoCase1252(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ToUpper1252(static_cast<unsigned char>(a[i])) != ToUpper1252(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace pf
