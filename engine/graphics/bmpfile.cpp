// ".bmp" pictures as one-cell bitmap tables, and the ".bmp" writer.
//
// Read: an optional 14-byte file header ("BM"), a 40-byte info header (or a
// larger one, whose extra fields are skipped) or the 12-byte core header, an
// optional colour table (blue, green, red and a reserved byte; 3-byte entries
// with the core header), rows bottom first (top first for a negative height),
// each padded to 4 bytes. 8-, 16- (taken as 555) and 24-bit pictures; 24-bit
// ones become 16-bit 555 cells.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/core/chunkfile.h"
#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "engine/core/paths.h"
#include "engine/core/strings.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/bitmaptable_io.h"
#include "engine/graphics/palette.h"

using namespace gk_table;

namespace {

constexpr uint16_t kBitmapMagic = 19778;  // "BM"
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kFileHeaderSize = 14;
constexpr int32_t kPixelsPerMetre = 4740;

}  // namespace

// header: make the table's one cell and its palette; otherwise only read the
// pixels again into the existing cell, which must keep its size.
bool GKBitmapTable::ReadBMP(GKBFile& file, bool header) {
  auto refuse = [] {
    GKLastError = GK_ERR_FILE;
    return false;
  };
  if (file.Seek(0, 0) != 0) return refuse();
  uint8_t fileHeader[kFileHeaderSize];
  const bool hasFileHeader =
      file.Read(fileHeader, kFileHeaderSize) == static_cast<int32_t>(kFileHeaderSize) && ReadU16(fileHeader) == kBitmapMagic;
  if (!hasFileHeader && file.Seek(0, 0) != 0) return refuse();
  const int32_t headerAt = file.Tell();

  uint8_t info[kInfoHeaderSize] = {};
  const int32_t got = file.Read(info, kInfoHeaderSize);
  if (got < 4) return refuse();
  const uint32_t headerSize = ReadU32(info);
  int64_t width, height;
  uint32_t planes, bitCount, colorsUsed = 0;
  bool core = false;
  if (headerSize == kCoreHeaderSize) {
    core = true;
    width = ReadU16(info + 4);
    height = ReadU16(info + 6);
    planes = ReadU16(info + 8);
    bitCount = ReadU16(info + 10);
  } else if (headerSize >= kInfoHeaderSize && got == static_cast<int32_t>(kInfoHeaderSize)) {
    width = static_cast<int32_t>(ReadU32(info + 4));
    height = static_cast<int32_t>(ReadU32(info + 8));
    planes = ReadU16(info + 12);
    bitCount = ReadU16(info + 14);
    colorsUsed = ReadU32(info + 32);
  } else {
    return refuse();
  }
  // The colour table follows the header, whatever its size.
  const int64_t tableAt = static_cast<int64_t>(headerAt) + headerSize;
  if (tableAt > file.GetSize() || file.Seek(static_cast<int32_t>(tableAt), 0) != tableAt) return refuse();

  const bool from24 = bitCount == 24;
  if (from24) bitCount = 16;
  if (planes != 1 || (bitCount != 8 && bitCount != 16)) return refuse();
  const bool topDown = height < 0;
  if (topDown) height = -height;
  const int32_t bpp = static_cast<int32_t>(bitCount / 8);
  if (width <= 0 || height <= 0 || !CellSizeFits(static_cast<int32_t>(width), static_cast<int32_t>(height), bpp))
    return refuse();
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  const int32_t stride = StrideOf(w, bpp);
  const int32_t fileStride = from24 ? StrideOf(w, 3) : stride;

  // Colour table: the colours-used count, or 256 for an 8-bit picture that
  // gives none. At most 256 are taken; the rest are stepped over.
  uint64_t entries = colorsUsed;
  if (entries == 0 && bitCount == 8 && !from24) entries = 256;
  const uint32_t entryBytes = core ? 3 : 4;
  if (entries * entryBytes > static_cast<uint64_t>(BytesLeft(file))) return refuse();
  const bool wantPalette = bpp == 1 && !(loadFlags_ & GK_TABLE_NO_PALETTE);

  if (header) {
    bytesPerPixel_ = bpp;
    version_ = 0;
    if (!MakeCells(1)) return false;
    if (wantPalette) {
      palette_ = new (std::nothrow) GKPalette();
      if (!palette_) {
        GKLastError = GK_ERR_NO_MEMORY;
        return false;
      }
    }
  } else if (cells_[0].width != w || cells_[0].height != h || bytesPerPixel_ != bpp) {
    return refuse();  // the file changed under the table
  }
  if (header && palette_) {
    const uint32_t taken = entries < 256 ? static_cast<uint32_t>(entries) : 256;
    std::vector<uint8_t> table(static_cast<size_t>(taken) * entryBytes);
    if (!ReadExactly(file, table.data(), static_cast<int32_t>(table.size()))) return refuse();
    for (uint32_t i = 0; i < taken; ++i) {
      GKPaletteEntry* e = palette_->GetEntry(static_cast<int32_t>(i));
      e->blue = table[i * entryBytes];
      e->green = table[i * entryBytes + 1];
      e->red = table[i * entryBytes + 2];
      e->flags = 0;
    }
    palette_->BuildRemapTable();
    entries -= taken;
  }
  if (entries && file.Seek(static_cast<int32_t>(entries * entryBytes), 1) < 0) return refuse();

  // Pixels directly after the colour table, or where the file header says
  // when that lies further on and leaves room for them (headers with colour
  // masks).
  const int64_t imageBytes = static_cast<int64_t>(fileStride) * h;
  if (hasFileHeader) {
    const int64_t offset = ReadU32(fileHeader + 10);
    if (offset > file.Tell() && offset + imageBytes <= file.GetSize()) file.Seek(static_cast<int32_t>(offset), 0);
  }
  if (imageBytes > BytesLeft(file)) return refuse();

  const size_t cellBytes = static_cast<size_t>(stride) * static_cast<size_t>(h);
  uint8_t* pixels = static_cast<uint8_t*>(GKAlloc(cellBytes, GK_ALLOC_ZERO));
  if (!pixels) {
    if (header) cells_[0] = GKBitmap();
    GKLastError = GK_ERR_NO_MEMORY;
    return false;
  }
  bool ok = true;
  if (from24) {
    std::vector<uint8_t> row(static_cast<size_t>(fileStride));
    for (int32_t y = 0; ok && y < h; ++y) {
      ok = ReadExactly(file, row.data(), fileStride);
      uint8_t* out = pixels + static_cast<size_t>(y) * stride;
      for (int32_t x = 0; ok && x < w; ++x) {
        const uint8_t* bgr = &row[static_cast<size_t>(3 * x)];
        PutU16(out + 2 * x, (bgr[0] >> 3) | (bgr[1] >> 3) << 5 | (bgr[2] >> 3) << 10);
      }
    }
  } else {
    ok = ReadExactly(file, pixels, static_cast<int32_t>(cellBytes));
  }
  if (!ok) {
    GKFree(pixels);
    return refuse();
  }
  if (!topDown) GKFlipRows(pixels, w * bpp, h, stride);

  GKBitmap& cell = cells_[0];
  GKFree(cell.bits);
  SetCellPixels(cell, w, h, bpp, stride, pixels, palette_);
  if (header) count_ = 1;
  GKLastError = GK_ERR_NONE;
  return true;
}

int32_t GKBitmapTable::WriteBMP(const char* name) {
  // A packed table's cells are sprite records, not rows of pixels.
  if (!name || !*name || packed_ || !ReadyToWrite()) return 0;
  const char* extension = GKGetExtension(name);
  const std::string base(name, static_cast<size_t>(extension - name));
  const char* suffix = *extension ? extension : ".bmp";
  const char* numbering = count_ < 10 ? "%d%s" : count_ < 100 ? "%02d%s" : "%03d%s";

  std::vector<uint8_t> scratch;
  for (int32_t i = 0; i < count_; ++i) {
    std::string path = name;
    if (count_ > 1) {
      char number[32];
      std::snprintf(number, sizeof number, numbering, i, suffix);
      path = base + number;
    }
    const GKBitmap& c = cells_[i];
    const uint32_t bits = static_cast<uint32_t>(8 * c.bytesPerPixel);
    const uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + (c.bytesPerPixel == 1 ? 1024 : 0);
    const uint32_t imageBytes = static_cast<uint32_t>(c.stride) * static_cast<uint32_t>(c.height);

    GKFile file;
    if (!file.Open(path.c_str(), "wb")) return 0;
    bool ok = file.WriteWord(kBitmapMagic) && file.WriteLong(static_cast<int32_t>(pixelOffset + imageBytes)) &&
              file.WriteWord(0) && file.WriteWord(0) && file.WriteLong(static_cast<int32_t>(pixelOffset));
    ok = ok && file.WriteLong(kInfoHeaderSize) && file.WriteLong(c.width) && file.WriteLong(c.height) &&
         file.WriteWord(1) && file.WriteWord(static_cast<uint16_t>(bits)) && file.WriteLong(0) &&
         file.WriteLong(static_cast<int32_t>(imageBytes)) && file.WriteLong(kPixelsPerMetre) &&
         file.WriteLong(kPixelsPerMetre) && file.WriteLong(0) && file.WriteLong(0);
    if (c.bytesPerPixel == 1) {
      for (int32_t k = 0; ok && k < 256; ++k) {
        const GKPaletteEntry* e = palette_ ? palette_->GetEntry(k) : nullptr;
        ok = file.WriteByte(e ? e->blue : 0) && file.WriteByte(e ? e->green : 0) && file.WriteByte(e ? e->red : 0) &&
             file.WriteByte(0);
      }
    }
    const uint8_t* data = CellBytesAs555(c, scratch);
    for (int32_t y = c.height - 1; ok && y >= 0; --y)
      ok = file.Write(data + static_cast<size_t>(y) * c.stride, c.stride) == c.stride;
    // A failed file leaves the old one of its name whole (a save, file.h).
    if (!file.FinishSave(ok)) return 0;
  }
  return count_;
}
