// Text and run-time fonts of the layer: fonts made from a description, their
// outline metrics, glyph bitmaps in the two formats the engine packs into its
// own fonts, text extents, and text drawn through a device context (the
// fallback text path of buffers without an engine font).
//
// Codes are the game's code page (1252): code c means the character that byte
// c stands for there, whatever charset the caller names. Control codes (0-31,
// 127 and the five bytes 1252 leaves open) have no ink and no advance; any
// other character the face lacks draws the face's missing-glyph box.
//
// Two font engines sit behind the same calls, chosen by back end: headless
// uses a built-in bitmap face (6 x 13 cell, drawn for the layer, the same on
// every machine, scaled by whole factors for larger heights); SDL and host use
// FreeType with fontconfig (DejaVu Sans when the face asked for is not
// installed) and fall back on the built-in face when FreeType cannot open a
// face. A test may pick an engine with SelectFontEngine. Every call is for the
// game thread.
//
// The glyph calls take the font itself: selecting it into a screen DC first
// would add nothing. Font handles are Gdi handles of their own range; they go
// with DeleteFont.
#pragma once

#include <cstdint>
#include <string>

#include "pf/base.h"
#include "pf/gdi.h"

namespace pf::gdi {

// CreateFont's weight: at 600 and above the face is bold.
constexpr int FwNormal = 400;
constexpr int FwBold = 700;

// What GetGlyphOutline returns on failure.
constexpr uint32_t GdiError = 0xFFFFFFFFu;

struct OutlineMetrics {
  int32_t ascent = 0;       // pixels above the baseline
  int32_t descent = 0;      // pixels below it
  int32_t height = 0;       // ascent + descent: the text height
  int32_t averageWidth = 0;
  int32_t maxWidth = 0;     // largest advance
  std::string faceName;     // the face actually used, code page 1252
};

// Mono: 1 bit per pixel, each row padded to a 32-bit boundary, bytes in
// reading order, the leftmost pixel in the top bit of the row's first byte.
// Gray64: 1 byte per pixel of levels 0 (none) to 64 (full), each row padded
// to 4 bytes.
enum class GlyphFormat : uint8_t { Mono, Gray64 };

struct GlyphMetrics {
  uint32_t blackBoxX = 0;  // ink width (1 for a glyph without ink)
  uint32_t blackBoxY = 0;  // ink height (1 for a glyph without ink)
  Point origin;            // left of the ink from the pen; top of the ink above the baseline
  int16_t cellIncX = 0;    // advance
  int16_t cellIncY = 0;
};

// height > 0: the cell height (ascent + descent); < 0: the character height
// (the em); 0: a default size. width, escapement, orientation, precision and
// quality are accepted and ignored, like charset (codes are always 1252).
// Italic slants the glyphs, underline draws a line under TextOut's text. 0 when
// no face can be made.
Gdi CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic,
               bool underline, bool strikeOut, int charset, int outPrecision, int clipPrecision,
               int quality, int pitchAndFamily, const char* face);
// False for a handle that is not a live font.
bool DeleteFont(Gdi font);
bool IsFont(Gdi font);

// Font 0 is the default font (bold sans, 16-pixel cell; the built-in face on
// headless). False for a handle that is not a font.
bool GetOutlineTextMetrics(Gdi font, OutlineMetrics& out);
// The glyph of code 0-255. With bufferSize 0 or no buffer: the size of its
// data (0 for a glyph without ink, whose black box is then 1 x 1); otherwise
// the data are written and their size returned. GdiError for a code above
// 255, a handle that is not a font, or a buffer smaller than the data.
uint32_t GetGlyphOutline(Gdi font, uint32_t code, GlyphFormat format, GlyphMetrics& metrics,
                         uint32_t bufferSize, void* buffer);
// cx = the sum of the advances of the first count characters (count cut to
// the text's length; negative: the whole text), cy = the text height.
bool GetFontTextExtent(Gdi font, const char* text, int count, Size& out);

// ---- Text through a device context --------------------------------------------------------
// Each DC has a font (0 at first: the default font), a text colour (black at
// first) and a background mode. Only transparent text is drawn: the mode is
// kept for the caller and the cells are never filled.
enum class BkMode : uint8_t { Transparent = 1, Opaque = 2 };
// Returns the previous font (0 when it was the default).
Gdi SelectFont(Dc dc, Gdi font);
ColorRef SetTextColor(Dc dc, ColorRef color);  // returns the previous
BkMode SetBkMode(Dc dc, BkMode mode);          // returns the previous (Opaque at first)
ColorRef SetBkColor(Dc dc, ColorRef color);    // kept; returns the previous (white at first)
// The extent in the DC's font.
bool GetTextExtentPoint(Dc dc, const char* text, int count, Size& out);
// Draws count characters (negative: the whole text; cut to its length) with
// the cell's top-left corner at x, y, in the DC's text colour: the glyphs'
// pixels without grey levels, as period text output drew, plus the underline
// of an underlined font. The pixels go through FillRect, so they are clipped
// and converted as every other drawing into that DC. False for a bad DC.
bool TextOut(Dc dc, int x, int y, const char* text, int count);

// ---- Engines -------------------------------------------------------------------------------
enum class FontEngine : uint8_t { ByBackend, BuiltIn, FreeType };
// For the fonts made from now on; ByBackend again at each layer reset.
void SelectFontEngine(FontEngine engine);
// Whether the layer was built with FreeType and fontconfig.
bool FreeTypeAvailable();
// The engine a font was made by (BuiltIn for an unknown handle).
FontEngine FontEngineOf(Gdi font);

}  // namespace pf::gdi
