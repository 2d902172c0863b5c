// Palettes: 256 colours for 8-bit pictures with a 16-bit remap table in the
// display's format, read from and written to RIFF palette files (".pal").
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/graphics/bitmap.h"
#include "engine/graphics/color.h"
#include "pf/gdi.h"

// Size of a written ".pal" file.
constexpr size_t GK_PALETTE_FILE_SIZE = 1048;

class GKPalette {
 public:
  // All zero with a remap table; with a file name, Read; with sys,
  // SetSystemColors.
  explicit GKPalette(const char* file = nullptr, bool sys = false);
  // count entries copied to first..first+count-1 (cut to the 256), then the
  // remap table built.
  GKPalette(const GKPaletteEntry* entries, int32_t first, int32_t count);
  // The 256 entries of other; the copy has no remap table.
  GKPalette(const GKPalette& other);
  GKPalette& operator=(const GKPalette&) = delete;
  ~GKPalette() = default;

  // The 256 entries, then the remap table rebuilt.
  void CopyFrom(const GKPalette& other);
  // Entry n (0..255); null outside.
  GKPaletteEntry* GetEntry(int32_t n);
  const GKPaletteEntry* GetEntry(int32_t n) const;
  const GKPaletteEntry* Entries() const { return entries_; }

  // Reads a ".pal" file. False when it cannot be opened; false with
  // GKLastError 2 and a report when it is not a palette file; the entries are
  // then unchanged.
  bool Read(const char* file);
  // The same from bytes already in memory (name for the report).
  bool ReadFromMemory(const uint8_t* data, size_t size, const char* name);
  // Writes the 1048-byte form with 256 entries; true when opened, written and
  // closed without error.
  bool Write(const char* file) const;
  // The written form into out (GK_PALETTE_FILE_SIZE bytes).
  void WriteToMemory(uint8_t out[GK_PALETTE_FILE_SIZE]) const;

  // Entry i = the pixel of entry i in GKDisplayPixelFormat, entry 256 the
  // format. Nothing without a remap table.
  void BuildRemapTable();
  // u16[257], or null in a copy.
  uint16_t* GetRemapTable() { return remap_; }
  const uint16_t* GetRemapTable() const { return remap_; }

  // Nearest of the entries first..first+count-1 by weighted distance; the lowest
  // index wins among equals; 0 for count 0 or less.
  int32_t FindNearestColor(const GKPaletteEntry& rgb, int32_t first, int32_t count) const;
  // Red, green and blue of all 256 equal.
  bool Equals(const GKPalette& other) const;
  // Entries 0-9 and 246-255 from the host's static colours and three UI colours.
  void SetSystemColors();
  // A new host palette record (version 0x300, 256 entries, the system colours
  // applied, entries 10-245 PC_NOCOLLAPSE and nudged off the system entries).
  // Released with GKFree; null when out of memory.
  pf::gdi::LogPalette* CreateLogPalette() const;

 private:
  GKPaletteEntry entries_[256] = {};
  uint16_t remapArea_[GK_REMAP_SIZE] = {};
  uint16_t* remap_ = nullptr;
};

// The display's 16-bit format, 555 at start; remap tables are built in it.
extern int32_t GKDisplayPixelFormat;

// The display's palette: empty at start (no file, no system colours).
extern GKPalette GKSystemPalette;

// Tests: GKSystemPalette empty again and GKDisplayPixelFormat 555.
void GKResetPalettes();
