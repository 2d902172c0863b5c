// Run-list sprites: a packed bitmap's picture as lists of horizontal runs, some
// fully covered and some with an alpha per pixel, blended onto 16-bit buffers.
// GKBuffer::DrawRunListSprite (buffer.h) draws them; this header has the
// record and the span routines that blend one run into a row.
#pragma once

#include <cstddef>
#include <cstdint>

// The record a packed bitmap's bits point to, little-endian:
//   0 u32 size (the loader sets it to the block's size)
//   4, 8 reserved
//  12 i32 width, 16 i32 height
//  20 reserved
//  24 i32 kind (3 colour sprite, 2 shadow sprite)
//  28 u32 opaque list offset, 32 u32 alpha list offset (from the record's start)
// A run list is a u32 run count, then runs {u16 row, u16 first, u16 last}
// each followed by its pixel data:
//   colour sprite: opaque u16 555 colour; alpha u16 555 colour + u8 alpha
//   shadow sprite: opaque nothing; alpha u8 alpha (colour: the buffer's
//   sprite colour)
constexpr uint32_t GK_SPRITE_HEADER_BYTES = 36;
constexpr uint32_t GK_SPRITE_RUN_HEADER_BYTES = 6;
constexpr int32_t GK_SPRITE_KIND_SHADOW = 2;
constexpr int32_t GK_SPRITE_KIND_COLOR = 3;

// Offsets of the header fields.
constexpr uint32_t GK_SPRITE_SIZE_AT = 0;
constexpr uint32_t GK_SPRITE_WIDTH_AT = 12;
constexpr uint32_t GK_SPRITE_HEIGHT_AT = 16;
constexpr uint32_t GK_SPRITE_KIND_AT = 24;
constexpr uint32_t GK_SPRITE_OPAQUE_AT = 28;
constexpr uint32_t GK_SPRITE_ALPHA_AT = 32;

// The header fields of a record, read field by field.
struct GKRunListSprite {
  uint32_t size = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t kind = 0;
  uint32_t opaqueList = 0;
  uint32_t alphaList = 0;

  // False when fewer than GK_SPRITE_HEADER_BYTES bytes are given.
  static bool ReadHeader(const uint8_t* record, size_t bytes, GKRunListSprite& header);
  // Bytes of pixel data per pixel of a run in the opaque (alpha false) or the
  // alpha list of a sprite of this kind; -1 for kinds that draw nothing.
  static int32_t DataBytes(int32_t kind, bool alpha);
};

// Checks a record read from a file before anything draws it: the header
// fits, width and height are 1..32767, the kind marks a packed bitmap (its
// low two bits are not 0), and for colour and shadow sprites both lists and
// every run with its pixel data lie inside the bytes, with row < height and
// first <= last < width. Drawing trusts a record that passed.
bool GKCheckRunListSprite(const uint8_t* record, size_t bytes);

// Span routines: dst is the first destination pixel; with mirror non-zero the
// destination moves one pixel left after each pixel instead of right; the
// source always moves forward.
// source: count u16 555 colours.
using GKColorRunSpan = void (*)(const uint8_t* source, uint16_t* dst, int32_t count, float translucency,
                                int32_t mirror);
// source: count 3-byte {u16 555 colour, u8 alpha}.
using GKColorAlphaRunSpan = void (*)(const uint8_t* source, uint16_t* dst, int32_t count, float translucency,
                                     int32_t mirror);
// red, green, blue: the sprite colour, 0..255 each.
using GKSolidRunSpan = void (*)(uint16_t* dst, int32_t count, int32_t red, int32_t green, int32_t blue,
                                float translucency, int32_t mirror);
// source: count alpha bytes.
using GKSolidAlphaRunSpan = void (*)(const uint8_t* source, uint16_t* dst, int32_t red, int32_t green, int32_t blue,
                                     int32_t count, float translucency, int32_t mirror);

struct GKBlendSpanSet {
  GKColorRunSpan colorRun = nullptr;
  GKColorAlphaRunSpan colorAlphaRun = nullptr;
  GKSolidRunSpan solidRun = nullptr;
  GKSolidAlphaRunSpan solidAlphaRun = nullptr;
};

// The four program-wide slots; they keep the last set chosen.
extern GKBlendSpanSet GKBlendSpans;

// Fill the slots with the set for the format (555 or 565) and the mode
// (GK_ADDITIVE, else GK_LIGHTEN, else normal) of the draw-mode flags. Any
// other format leaves the slots as they were.
void SelectBlendSpans(uint32_t drawFlags, int32_t format);

// The set of one format and mode without touching the slots (benchmarks,
// tests); mode 0 normal, GK_ADDITIVE or GK_LIGHTEN. Null routines for a
// format other than 555 and 565.
GKBlendSpanSet GKGetBlendSpanSet(uint32_t drawFlags, int32_t format);
// The same blends one pixel at a time, as first written: the reference the
// routines above (eight pixels at a time in normal mode) are tested and
// measured against.
GKBlendSpanSet GKGetPixelBlendSpanSet(uint32_t drawFlags, int32_t format);
