// Cursor files (the ".cur" form) and the built-in set of program cursors.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pf/input.h"
#include "platform/core/state.h"

namespace pf {
namespace {

constexpr int32_t kMaxCursorSide = 256;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// Reads the first picture of the file into top-down ARGB pixels. The sizes are checked against the
// file before the pixels are read, so a refused file leaves out empty. The picture is a bitmap
// header, a palette up to 8 bits per pixel, the colour rows and then a 1-bit transparency mask.
bool DecodeCursorFile(const uint8_t* data, size_t size, CursorImage& out) {
  out = CursorImage{};
  // Six bytes of file header and one 16-byte directory entry.
  if (!data || size < 6 + 16) return false;
  // Type 2 marks a cursor; an icon has type 1 and keeps other values where the hot spot is read.
  if (U16(data) != 0 || U16(data + 2) != 2 || U16(data + 4) == 0) return false;
  const uint8_t* entry = data + 6;
  const uint32_t hotX = U16(entry + 4), hotY = U16(entry + 6);
  const uint32_t bytes = U32(entry + 8), offset = U32(entry + 12);
  // offset is tested first, so size - offset cannot wrap; adding offset and bytes could overflow
  // 32 bits.
  if (offset > size || bytes > size - offset || bytes < 40) return false;
  const uint8_t* img = data + offset;
  const uint32_t headerSize = U32(img);
  if (headerSize < 40 || headerSize > bytes) return false;
  const int32_t width = static_cast<int32_t>(U32(img + 4));
  // The stored height counts the colour rows and the mask rows together: 64 for a cursor 32 high.
  // An odd value is therefore refused.
  const int32_t doubled = static_cast<int32_t>(U32(img + 8));
  const uint16_t bpp = U16(img + 14);
  const uint32_t compression = U32(img + 16);
  uint32_t colorsUsed = U32(img + 32);
  if (compression != 0) return false;  // compressed entries are not read
  if (width <= 0 || width > kMaxCursorSide || doubled <= 0 || (doubled & 1) || doubled / 2 > kMaxCursorSide)
    return false;
  const int32_t height = doubled / 2;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  size_t pos = headerSize;
  uint32_t palette[256] = {};
  if (bpp <= 8) {
    const uint32_t maxColors = 1u << bpp;
    // 0 means the full palette for the depth, 16 colours at 4 bits.
    if (colorsUsed == 0 || colorsUsed > maxColors) colorsUsed = maxColors;
    // headerSize was held to bytes, so this difference cannot wrap. Palette entries beyond
    // colorsUsed stay black, so a pixel index past them is harmless.
    if (size_t{colorsUsed} * 4 > bytes - pos) return false;
    for (uint32_t i = 0; i < colorsUsed; ++i) {
      const uint8_t* q = img + pos + 4 * i;
      palette[i] = (uint32_t{q[2]} << 16) | (uint32_t{q[1]} << 8) | q[0];
    }
    pos += size_t{colorsUsed} * 4;
  }
  // Rows are padded to 4 bytes. A width of 33 at 1 bit gives (33 + 31) / 32 * 4 = 8 bytes; a width
  // of 32 at 4 bits gives 16, with 4 for its mask row.
  const size_t xorStride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  const size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  const size_t xorBytes = xorStride * static_cast<size_t>(height);
  const size_t andBytes = andStride * static_cast<size_t>(height);
  if (xorBytes > bytes - pos) return false;
  const uint8_t* xorBits = img + pos;
  pos += xorBytes;
  const bool haveMask = andBytes <= bytes - pos;
  // Without a mask only a 32-bit picture can still tell which pixels are transparent.
  if (!haveMask && bpp != 32) return false;
  const uint8_t* andBits = haveMask ? img + pos : nullptr;

  out.width = width;
  out.height = height;
  // A hot spot outside the picture is moved to its last column or row.
  out.hotX = static_cast<int32_t>(std::min<uint32_t>(hotX, static_cast<uint32_t>(width - 1)));
  out.hotY = static_cast<int32_t>(std::min<uint32_t>(hotY, static_cast<uint32_t>(height - 1)));
  out.pixels.assign(static_cast<size_t>(width) * height, 0);
  bool anyAlpha = false;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = xorBits + xorStride * static_cast<size_t>(height - 1 - y);  // bottom row first
    for (int32_t x = 0; x < width; ++x) {
      uint32_t argb = 0;
      switch (bpp) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        case 1: argb = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        // Two pixels to a byte, the even x in the high half.
        case 4: argb = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
        case 8: argb = palette[row[x]]; break;
        case 24: argb = (uint32_t{row[3 * x + 2]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x]; break;
        case 32:
          argb = U32(row + 4 * x);
          if (argb >> 24) anyAlpha = true;
          break;
      }
      out.pixels[static_cast<size_t>(y) * width + x] = argb;
    }
  }
  // A second pass, because whether a 32-bit picture uses its alpha is known only after its last
  // pixel.
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* mask = andBits ? andBits + andStride * static_cast<size_t>(height - 1 - y) : nullptr;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t& p = out.pixels[static_cast<size_t>(y) * width + x];
      // One pixel with alpha makes the picture's own alpha count and the mask is ignored. If alpha
      // is 0 throughout, the picture would be invisible, so the mask decides as for the other
      // depths.
      if (bpp == 32 && anyAlpha) continue;
      const bool transparent = mask && ((mask[x >> 3] >> (7 - (x & 7))) & 1);
      p = transparent ? 0 : (p & 0xFFFFFFu) | 0xFF000000u;
    }
  }
  return true;
}

namespace core {
namespace {

// A 32 x 32 canvas: shapes are filled white, then everything next to the filled
// pixels becomes a black outline.
struct Canvas {
  static constexpr int N = 32;
  uint8_t fill[N][N] = {};
  // Even-odd test at pixel centres: a pixel is inside when a ray to its right crosses the outline
  // an odd number of times.
  void Poly(std::initializer_list<std::pair<float, float>> pts) {
    std::vector<std::pair<float, float>> v(pts);
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        bool in = false;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
          // An edge counts when its ends lie on different sides of the row, so the heights differ
          // and the division below is not by 0. A corner shared by two edges is not counted twice.
          if ((v[i].second > py) != (v[j].second > py) &&
              px < (v[j].first - v[i].first) * (py - v[i].second) / (v[j].second - v[i].second) + v[i].first)
            in = !in;
        }
        if (in) fill[y][x] = 1;
      }
  }
  // x1 and y1 are exclusive, and the box is clipped to the canvas: Box(9, 5, 12, 14) fills columns
  // 9 to 11.
  void Box(int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y < std::min(N, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(N, x1); ++x) fill[y][x] = 1;
  }
  void Disc(float cx, float cy, float r, bool ring = false) {
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
        // A ring keeps the outer two pixels: radius 6 fills distances from 4 to 6.
        if (d <= r && (!ring || d >= r - 2.0f)) fill[y][x] = 1;
      }
  }
  // The outline lies outside the filled shape and is lost where the shape touches the canvas edge.
  void Image(CursorImage& out, int hx, int hy) const {
    out.width = out.height = N;
    out.hotX = hx, out.hotY = hy;
    out.pixels.assign(N * N, 0);
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        if (fill[y][x]) {
          out.pixels[y * N + x] = 0xFFFFFFFFu;
          continue;
        }
        bool edge = false;
        // Diagonal neighbours count too, so the outline has no gaps at corners.
        for (int dy = -1; dy <= 1 && !edge; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < N && ny < N && fill[ny][nx]) {
              edge = true;
              break;
            }
          }
        if (edge) out.pixels[y * N + x] = 0xFF000000u;
      }
  }
};

// The tip is at (1, 1), the default hot spot of BuiltInCursor, which leaves a row and a column
// free for the outline.
void Arrow(Canvas& c) { c.Poly({{1, 1}, {1, 18}, {5, 14}, {8, 21}, {11, 20}, {8, 13}, {13, 13}}); }

}  // namespace

// The layer's own pictures for the program's cursors 1 to 10, used until the
// program gives its images: arrow, four hands of a carried part, a pointing hand,
// the two resize handles, a cross for drawing a zone, and the help arrow.
bool BuiltInCursor(uint32_t number, CursorImage& out) {
  Canvas c;
  int hx = 1, hy = 1;
  switch (number) {
    case 1: Arrow(c); break;                                         // off the playfield
    case 2: c.Box(9, 12, 23, 26), c.Box(9, 5, 12, 14), c.Box(13, 3, 16, 14), c.Box(17, 4, 20, 14),
            c.Box(21, 7, 24, 16), hx = 16, hy = 14; break;          // open hand
    case 3: c.Box(9, 10, 24, 25), c.Box(9, 8, 24, 12), hx = 16, hy = 16; break;  // closed hand
    case 4: c.Box(9, 12, 23, 26), c.Box(13, 3, 16, 14), c.Box(17, 4, 20, 14), c.Box(3, 5, 8, 7),
            c.Box(4, 4, 6, 9), hx = 16, hy = 14; break;             // hand with a mark
    case 5: c.Box(12, 1, 16, 16), c.Box(8, 12, 24, 28), hx = 13, hy = 1; break;  // pointing hand
    case 6: c.Poly({{16, 1}, {22, 8}, {18, 8}, {18, 14}, {24, 14}, {24, 10}, {31, 16}, {24, 22}, {24, 18}, {18, 18},
                    {18, 24}, {22, 24}, {16, 31}, {10, 24}, {14, 24}, {14, 18}, {8, 18}, {8, 22}, {1, 16}, {8, 10},
                    {8, 14}, {14, 14}, {14, 8}, {10, 8}});
            hx = hy = 16; break;                                     // move
    case 7: c.Poly({{1, 16}, {8, 9}, {8, 14}, {24, 14}, {24, 9}, {31, 16}, {24, 23}, {24, 18}, {8, 18}, {8, 23}});
            hx = hy = 16; break;                                     // resize left-right
    case 8: c.Poly({{16, 1}, {23, 8}, {18, 8}, {18, 24}, {23, 24}, {16, 31}, {9, 24}, {14, 24}, {14, 8}, {9, 8}});
            hx = hy = 16; break;                                     // resize up-down
    case 9: c.Box(15, 2, 17, 30), c.Box(2, 15, 30, 17), hx = hy = 16; break;  // cross
    case 10: Arrow(c), c.Disc(23, 10, 6, true), c.Box(22, 18, 25, 21); break;  // help
    // Leaves out untouched for a number with no picture.
    default: return false;
  }
  c.Image(out, hx, hy);
  return true;
}

}  // namespace core
}  // namespace pf
