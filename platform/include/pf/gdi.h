// Graphics device calls of the layer: device contexts, DIB sections, blits,
// brushes, palettes, and the compositor behind window DCs.
//
// Every top-level window has one 32-bit pixel store (its client area). A window
// DC (GetDC, BeginPaint) draws into that store at the window's place, clipped to
// its client area minus what covers it: its higher siblings and those of each of
// its ancestors, and its visible children when it has WS_CLIPCHILDREN; inside
// BeginPaint also to the update area. Blits convert to the store: 8-bit through
// the DIB's colour table, 16-bit by its bit masks, 24- and 32-bit directly. What
// was drawn is presented at the next wait of the pump (GetMessage's block,
// IdleUntil): once per frame, the changed area of each top-level window (16-bit
// blits may go straight into the frame the back end shows, the store taking
// those pixels back when it is read: pf/sdl.h SetDirectFrames). The SDL
// back end scales the store to the OS window (integer factors when it fits, with
// bars around; pf/sdl.h) and to the real screen in full screen; the headless back
// end keeps it for pf::headless::Snapshot.
//
// The desktop is true colour: it has no system palette (GetSystemPaletteEntries
// gives zeros, the palette size is 0 unless a headless desktop says otherwise);
// the stock default palette holds the layer's 20 static colours in its first 20
// entries; SelectPalette and RealizePalette succeed and change nothing; three
// fixed UI colours.
#pragma once

#include <cstdint>
#include <vector>

#include "pf/base.h"
#include "pf/window.h"

namespace pf::gdi {

// Red, green, blue, flags.
struct PaletteEntry {
  uint8_t red = 0, green = 0, blue = 0, flags = 0;
};
constexpr uint8_t PcNoCollapse = 4;  // palette entry flag

// A host palette record: version, count, entries.
struct LogPalette {
  uint16_t version = 0x300;
  uint16_t count = 0;
  PaletteEntry entries[256];
};

// 0x00BBGGRR.
using ColorRef = uint32_t;
constexpr ColorRef Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}
constexpr uint8_t RedOf(ColorRef c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GreenOf(ColorRef c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t BlueOf(ColorRef c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

enum class SysColor : uint8_t { ThreeDLight, BtnHighlight, BtnShadow };
enum class DeviceCap : uint8_t { BitsPixel, HorzRes, VertRes, SizePalette };
enum class Stock : uint8_t { DefaultPalette, GrayBrush, LtGrayBrush, DkGrayBrush, BlackBrush, WhiteBrush, NullBrush };

// A colour-table entry of a DIB: blue, green, red, 0.
struct RgbQuad {
  uint8_t blue = 0, green = 0, red = 0, reserved = 0;
};

constexpr uint32_t BiRgb = 0;        // 8-bit indices, 16-bit 555, 24-bit BGR, 32-bit BGRX
constexpr uint32_t BiBitfields = 3;  // 16- or 32-bit with the masks given

// What CreateDIBSection is given (the header, its masks and its colour table).
struct BitmapInfo {
  int32_t width = 0;
  int32_t height = 0;   // negative: rows top first; positive: bottom row first
  uint16_t planes = 1;
  uint16_t bits = 0;    // 8, 16, 24 or 32
  uint32_t compression = BiRgb;
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue with BiBitfields
  uint32_t colorsUsed = 0;        // 8-bit: entries given in colors (0: 256)
  RgbQuad colors[256] = {};
};

// Raster operations of BitBlt, StretchBlt and PatBlt.
enum class Rop : uint8_t { SrcCopy, Blackness, Whiteness, PatCopy };

// Entries first..first+count-1 of the screen's system palette (any dc stands
// for the screen). Returns the number written: zeros on the true-colour desktop.
uint32_t GetSystemPaletteEntries(Dc dc, uint32_t first, uint32_t count, PaletteEntry* out);
// A stock object handle; non-zero. Brushes: gray 128, light gray 192, dark gray 64.
Gdi GetStockObject(Stock object);
// Entries of a palette object (the stock default palette: 256 entries, the
// static colours in 0-19, zero beyond). Returns the number written; 0 for an
// unknown handle.
uint32_t GetPaletteEntries(Gdi palette, uint32_t first, uint32_t count, PaletteEntry* out);
ColorRef GetSysColor(SysColor color);
// The desktop's: bits per pixel (32; 16 in the virtual display mode; headless:
// the Desktop's), its size (the display mode's while one is set), palette size 0
// (headless: the Desktop's). Any DC, or 0, stands for the screen.
int GetDeviceCaps(Dc dc, DeviceCap cap);

// Palette objects: the entries are kept (GetPaletteEntries reads them back); on
// the true-colour desktop selecting and realising change nothing.
Gdi CreatePalette(const LogPalette& palette);
// Returns the DC's previous palette (the stock default palette at first).
Gdi SelectPalette(Dc dc, Gdi palette, bool background);
uint32_t RealizePalette(Dc dc);  // entries mapped: 0
bool UpdateColors(Dc dc);        // nothing to do: true

// ---- Device contexts --------------------------------------------------------------------
// A memory DC (the argument is ignored: every memory DC is compatible with the
// screen). It starts with a 1 x 1 stock bitmap, the white brush and the stock palette.
Dc CreateCompatibleDC(Dc dc);
// Memory DCs only (a window DC goes back with ReleaseDC). Objects selected into it
// stay alive.
bool DeleteDC(Dc dc);
// A DC drawing into the window's client area (see above); GetDC(0) is a screen DC
// that answers GetDeviceCaps and ignores drawing. 0 for a bad window.
Dc GetDC(Wnd wnd);
int ReleaseDC(Wnd wnd, Dc dc);  // 1 when released

// A DIB section: pixels the program writes directly (*bits) and blits from a
// memory DC. Stride = width x bits / 8 rounded up to 4 bytes; the pixels start
// zeroed. 8-bit: colour table from info.colors (colorsUsed entries, the rest black).
// 16-bit: BiRgb means 555, BiBitfields takes the masks (each contiguous, none
// overlapping). 24-bit: BiRgb. 32-bit: BiRgb (0x00RRGGBB) or BiBitfields. 0 (and
// *bits null) for anything else, for sizes of 0 or above 16384, or without memory.
Gdi CreateDIBSection(Dc dc, const BitmapInfo& info, void** bits);
// Into a memory DC: a bitmap (one DC at a time; 0 when it is selected elsewhere) or
// a brush; into a window DC: a brush. Returns the previous object of that kind, 0
// on failure.
Gdi SelectObject(Dc dc, Gdi object);
// False for a bitmap still selected into a DC (select the previous one back first)
// and for unknown handles; stock objects stay (true).
bool DeleteObject(Gdi object);
// The colour table of the 8-bit DIB selected into a memory DC: entries written /
// read; 0 when the DC holds no 8-bit DIB.
uint32_t SetDIBColorTable(Dc dc, uint32_t first, uint32_t count, const RgbQuad* colors);
uint32_t GetDIBColorTable(Dc dc, uint32_t first, uint32_t count, RgbQuad* colors);

// ---- Drawing -------------------------------------------------------------------------------
// From the bitmap selected into a memory DC (or a surface DC, pf/display.h) to a
// window DC or a memory DC. The source rectangle is cut to the source bitmap and
// the destination to the DC's clip (memory DC: its bitmap). Into a window DC every
// format converts to the store; between DIBs the pixel value is copied when the
// formats are the same, else converted through RGB (a true-colour source into an
// 8-bit DIB: false). Blackness / Whiteness ignore the source. False for bad DCs, a
// source without a bitmap or a window DC as source.
bool BitBlt(Dc dst, int32_t x, int32_t y, int32_t w, int32_t h, Dc src, int32_t sx, int32_t sy, Rop rop);
// Nearest pixel: destination pixel i of w takes source pixel sx + (2i + 1) x sw / 2w
// (likewise for rows). Sizes must be positive (no mirroring).
bool StretchBlt(Dc dst, int32_t x, int32_t y, int32_t w, int32_t h, Dc src, int32_t sx, int32_t sy, int32_t sw,
                int32_t sh, Rop rop);
// Blackness, Whiteness, PatCopy (the selected brush).
bool PatBlt(Dc dc, int32_t x, int32_t y, int32_t w, int32_t h, Rop rop);
// The rectangle (right and bottom excluded) in the brush's colour; the null brush
// draws nothing.
bool FillRect(Dc dc, const Rect& rect, Gdi brush);
Gdi CreateSolidBrush(ColorRef color);

// ---- Regions (CreatePolygonRgn, SetWindowRgn) -------------------------------------
// The polygon filled with the non-zero winding rule (winding) or even-odd,
// pixel centres inside; 0 for fewer than 3 points. Freed by DeleteObject.
Gdi CreatePolygonRegion(const Point* points, int count, bool winding);
// The region's rows as rectangles, top down (empty: 0 or not a region).
std::vector<Rect> RegionRects(Gdi region);
bool PointInRegion(Gdi region, int32_t x, int32_t y);
// The window takes the region (window coordinates) and frees the one it had;
// 0 takes it back to a rectangle. A top-level window's OS window is shaped
// (SDL on X11: the shape extension; elsewhere it stays rectangular).
// Returns 1, 0 for a bad window.
int SetWindowRegion(Wnd wnd, Gdi region, bool redraw);
// The window's region (still its own), 0 none.
Gdi GetWindowRegion(Wnd wnd);

}  // namespace pf::gdi
