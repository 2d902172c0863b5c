// Null-safe string helpers. Texts are NUL-terminated single-byte strings
// (Windows-1252); bytes compare as unsigned. Copy and append return the end of
// the result so that calls chain.
#pragma once

#include <cstddef>
#include <cstdint>

// Length; 0 for null.
size_t GKStrLen(const char* text);

// Copies src with its NUL and returns the NUL now ending dst. A null src empties
// dst and returns dst; a null dst returns null.
char* GKStrCopy(char* dst, const char* src);
// Copies at most max characters; the NUL is written only when fewer than max
// were copied. Returns the position after the last character copied, or dst
// when either pointer is null.
char* GKStrCopyN(char* dst, const char* src, size_t max);
// Appends src and returns the new ending NUL; null when either is null.
char* GKStrCat(char* dst, const char* src);

// Negative, 0 or positive as the difference of the first differing bytes.
// Null sorts before any text; two nulls are equal. The counted forms give 0 for
// n = 0 when both texts are given. The I forms lower-case A-Z first.
int GKStrCmp(const char* a, const char* b);
int GKStrNCmp(const char* a, const char* b, size_t n);
int GKStrICmp(const char* a, const char* b);
int GKStrNICmp(const char* a, const char* b, size_t n);

// The character's first (last) occurrence, or null. A null text gives null;
// c = 0 finds the ending NUL.
const char* GKStrChr(const char* text, int c);
char* GKStrChr(char* text, int c);
const char* GKStrIChr(const char* text, int c);
char* GKStrIChr(char* text, int c);
const char* GKStrRChr(const char* text, int c);
char* GKStrRChr(char* text, int c);

// Skips leading bytes whose signed value is below 0x21 (blanks, control bytes
// and every byte from 0x80), one optional '-', then decimal digits. No '+'.
// Null gives 0; values beyond 32 bits wrap.
int32_t GKAtoi(const char* text);

// Lower and upper case of the C locale (A-Z only), shared with the path helpers.
inline unsigned char GKLowerByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
inline unsigned char GKUpperByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}
