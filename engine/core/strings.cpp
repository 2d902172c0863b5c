/*
 * Implements the null-safe string helpers on plain byte loops. The four compares share one
 * template that differs by a folding function, and bytes are widened as unsigned so that accented
 * letters sort after ASCII. The writable search forms call the const ones.
 */
#include "engine/core/strings.h"

#include <cstring>

namespace {

using Byte = unsigned char;

inline Byte At(const char* p) { return static_cast<Byte>(*p); }

// Shared body of the four compares; fold maps each byte before comparing.
template <typename Fold>
int Compare(const char* a, const char* b, size_t n, Fold fold) {
  // Settles null before anything is read, even for n = 0: null against a text gives -1, the
  // reverse 1, two nulls 0.
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  for (; n > 0; --n, ++a, ++b) {
    // With unsigned bytes 0xE9 against 'z' gives 233 - 122 = 111; as signed chars the order would
    // turn round.
    int ca = fold(At(a)), cb = fold(At(b));
    if (ca != cb) return ca - cb;
    // Both texts end here, so reading on would leave them.
    if (ca == 0) break;
  }
  return 0;
}

inline int Same(Byte c) { return c; }
inline int Lower(Byte c) { return GKLowerByte(c); }

}  // namespace

size_t GKStrLen(const char* text) { return text ? std::strlen(text) : 0; }

char* GKStrCopy(char* dst, const char* src) {
  if (!dst) return nullptr;
  if (!src) {
    *dst = 0;
    return dst;
  }
  while ((*dst = *src++) != 0) ++dst;
  return dst;
}

// With max 3, "abcd" writes "abc" without a NUL and returns dst + 3; "ab" writes its NUL and
// returns dst + 2.
char* GKStrCopyN(char* dst, const char* src, size_t max) {
  if (!dst || !src) return dst;
  size_t i = 0;
  for (; i < max && src[i]; ++i) dst[i] = src[i];
  if (i < max) dst[i] = 0;
  return dst + i;
}

char* GKStrCat(char* dst, const char* src) {
  if (!dst || !src) return nullptr;
  return GKStrCopy(dst + std::strlen(dst), src);
}

int GKStrCmp(const char* a, const char* b) { return Compare(a, b, SIZE_MAX, Same); }
int GKStrNCmp(const char* a, const char* b, size_t n) { return Compare(a, b, n, Same); }
int GKStrICmp(const char* a, const char* b) { return Compare(a, b, SIZE_MAX, Lower); }
int GKStrNICmp(const char* a, const char* b, size_t n) { return Compare(a, b, n, Lower); }

const char* GKStrChr(const char* text, int c) {
  if (!text) return nullptr;
  const Byte want = static_cast<Byte>(c);
  for (;; ++text) {
    // Compared before the end test, so that c = 0 can match the ending NUL.
    if (At(text) == want) return text;
    if (!*text) return nullptr;
  }
}

const char* GKStrIChr(const char* text, int c) {
  if (!text) return nullptr;
  const Byte want = GKLowerByte(static_cast<Byte>(c));
  for (;; ++text) {
    if (GKLowerByte(At(text)) == want) return text;
    if (!*text) return nullptr;
  }
}

const char* GKStrRChr(const char* text, int c) {
  if (!text) return nullptr;
  const Byte want = static_cast<Byte>(c);
  const char* found = nullptr;
  for (;; ++text) {
    if (At(text) == want) found = text;
    if (!*text) return found;
  }
}

char* GKStrChr(char* text, int c) { return const_cast<char*>(GKStrChr(static_cast<const char*>(text), c)); }
char* GKStrIChr(char* text, int c) { return const_cast<char*>(GKStrIChr(static_cast<const char*>(text), c)); }
char* GKStrRChr(char* text, int c) { return const_cast<char*>(GKStrRChr(static_cast<const char*>(text), c)); }

// The blank-skipping loop tests for the NUL first, because 0 is itself below 0x21 and would be
// skipped.
int32_t GKAtoi(const char* text) {
  if (!text) return 0;
  // The signed view of a byte: 0x80..0xFF are negative and count as blanks.
  while (*text && static_cast<signed char>(*text) < 0x21) ++text;
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - '0');
  // Unsigned arithmetic makes overflow wrap in a defined way: "4294967297" gives 1, and "-5"
  // becomes 0xFFFFFFFB, which reads as -5.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}
