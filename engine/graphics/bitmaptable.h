// GKBitmapTable: a named, shared list of bitmaps (cells) of one depth, read from
// a ".gkb" table, its packed form (run-list sprites) or a single ".bmp"
// picture. A table can keep its file and read cells on first use. The engine
// also writes all three forms (bmpfile.cpp has the ".bmp" side).
//
// ".gkb" version 1001, chunks in this order (PAL:, MAP:, REL: optional):
//   INF: u16 version, u16 count, u16 bits per pixel (8 or 16),
//        u32 offsets[count] (file positions of the cell records in BMP:),
//        then per cell i16 width, i16 height
//   PAL: 256 x (red, green, blue, flags)     MAP: 256 bytes
//   REL: count x 8 bytes, kept and written back unchanged
//   BMP: per cell i16 width, i16 height, one compressed block of
//        height x stride bytes (stride = width x bytes per pixel rounded up
//        to 4), rows top first
// Version 1000: one BMP: chunk with u16 version, u16 count, u32 offsets, then
// the 8-bit cell records; an optional REL: after it.
// Packed, version 1100: CPL: {u16 version, u16 count, u16 bits per pixel,
// u32 offsets}, optional REL:, CPA: per cell u32 size and one compressed block
// holding the cell's run-list sprite record (sprite.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/resource.h"
#include "engine/graphics/bitmap.h"

class GKBFile;
class GKFile;
class GKPalette;

// Load flags.
constexpr int32_t GK_TABLE_LAZY = 0x1;          // header first, cells on demand
constexpr int32_t GK_TABLE_READ_ALL = 0x2;      // every cell while loading
constexpr int32_t GK_TABLE_APPLY_MAP = 0x4;     // index map applied to cells as read
constexpr int32_t GK_TABLE_NO_PALETTE = 0x8;    // no palette object for 8-bit tables
constexpr int32_t GK_TABLE_IGNORE_MAP = 0x10;   // skip a MAP: chunk
constexpr int32_t GK_TABLE_NO_OFFSETS = 0x20;   // lazy reads look offsets up in the file
constexpr int32_t GK_TABLE_READ_REL = 0x40;     // keep the REL: chunk
constexpr int32_t GK_TABLE_READ_HEADER = 0x80;  // header while loading; no cells: refused
constexpr int32_t GK_TABLE_KEEP_FILE = 0x100;   // keep the file open (with GK_TABLE_LAZY)

// Which reader read the header.
constexpr int32_t GK_TABLE_READER_GKB = 1;
constexpr int32_t GK_TABLE_READER_PACKED = 2;
constexpr int32_t GK_TABLE_READER_BMP = 3;

constexpr int32_t GK_GKB_VERSION = 1001;
constexpr int32_t GK_GKB_VERSION_OLD = 1000;
constexpr int32_t GK_PACKED_VERSION = 1100;
constexpr size_t GK_TABLE_REL_BYTES = 8;  // per cell

// Writers report progress before each cell and once at the end. The handler
// stands in for the progress message to the main window: it may set reply
// to 1 to stop the writer, which then deletes its file and returns 0. Without
// a handler nothing is reported and nothing stops.
struct GKProgress {
  int32_t reserved0 = 0;
  int32_t reserved1 = 0;
  int32_t total = 0;
  int32_t current = 0;
  int32_t reply = 0;
};
using GKProgressHandler = void (*)(GKProgress& progress);
// Returns the previous handler.
GKProgressHandler GKSetProgressHandler(GKProgressHandler handler);

// Swaps row i with row rows - 1 - i for i below rows / 2 (rowBytes each).
void GKFlipRows(uint8_t* pixels, int32_t rowBytes, int32_t rows, int32_t stride);

class GKBitmapTable : public GKResource {
 public:
  GKBitmapTable();
  ~GKBitmapTable() override;

  // The listed table of that name with one more use, else a new one with the
  // load flags: with GK_TABLE_LAZY and GK_TABLE_KEEP_FILE its file is opened
  // and kept; with GK_TABLE_READ_HEADER the header is read and a table
  // without cells refused; with GK_TABLE_READ_ALL every cell is read. Null on
  // refusal.
  static GKBitmapTable* Load(const char* name, int32_t flags);
  // One use less; the last frees everything and deletes the table.
  bool Remove() override;

  // Cell n, read when needed (the header first). -1 reads every cell and -2
  // only the header, both giving null; other negative n and n >= count give
  // null (GKLastError 10 for negative n). Null also when the file fails and
  // for a cell without pixels (0 x 0).
  GKBitmap* GetBitmap(int32_t n);
  GKBitmap* operator[](int32_t n) { return GetBitmap(n); }
  // The count, reading the header first when needed.
  int32_t GetCount();
  // Frees the pixels of cell n (-1: of every cell); the records stay and the
  // cells are read again when next asked for.
  void UnloadBitmap(int32_t n);

  // 8-bit tables: the palette's entries copied into the table's own (made
  // when missing).
  void SetPalette(const GKPalette* palette);
  // 8-bit tables with a palette: the index map that takes each of the
  // table's colours to the nearest of palette's entries 0-255 (all) or 10-255.
  void BuildIndexMap(const GKPalette* palette, bool all);
  // Every pixel p of a 1-byte bitmap becomes map[p].
  static void ApplyIndexMap(GKBitmap* bitmap, const uint8_t* map);

  // Only GK_TABLE_APPLY_MAP can change this way; both return the argument's
  // bits that were set before.
  int32_t SetLoadFlags(int32_t bits);
  int32_t ClearLoadFlags(int32_t bits);
  // Flags for the tables that animations name; returns the previous.
  static int32_t SetDefaultFlags(int32_t flags);
  static int32_t GetDefaultFlags();

  // Writers: the number of cells (files) written, 0 on failure or when
  // stopped. method is the compression method of the blocks (0 or 3).
  // Lazy tables read their cells first; 565 cells are written as 555 (the
  // files carry no format). A packed table is written only by WritePacked.
  int32_t WriteGKB(const char* name, int32_t method);
  int32_t WritePacked(const char* name, int32_t method);
  // One ".bmp" per cell; more than one cell numbers the files
  // (name without extension + "%d", "%02d" or "%03d" + extension).
  int32_t WriteBMP(const char* name);

  // State.
  int32_t GetBytesPerPixel() const { return bytesPerPixel_; }
  int32_t GetLoadFlags() const { return loadFlags_; }
  int32_t GetReader() const { return reader_; }
  int32_t GetVersion() const { return version_; }
  bool HeaderRead() const { return count_ > 0; }
  GKPalette* GetPalette() const { return palette_; }
  // The index map (identity until a MAP: chunk or BuildIndexMap), and
  // whether the table has one of its own.
  const uint8_t* GetIndexMap() const { return indexMap_; }
  bool HasIndexMap() const { return hasIndexMap_; }
  // count x 8 bytes, or null.
  const uint8_t* GetRelBlock() const { return rel_; }
  // Cell n's record without reading anything (null outside 0..count-1).
  const GKBitmap* PeekCell(int32_t n) const;
  static void ResetDefaultFlags();

  // Building a table in memory (tests, the data-set builder). Create makes
  // count empty cells of one depth (8-bit tables get a palette); SetCell
  // copies a cell's pixels (height x stride bytes, stride rounded up to 4)
  // or, for a packed table, a run-list sprite record that GKCheckRunListSprite
  // accepts. False on bad arguments.
  bool Create(int32_t count, int32_t bytesPerPixel, bool packed);
  bool SetCell(int32_t n, int32_t width, int32_t height, const void* data, size_t bytes, uint16_t flags = 0);
  void SetIndexMap(const uint8_t map[256]);
  void SetRelBlock(const uint8_t* rel);

 private:
  bool ReadHeader(bool lazy);
  void FreeAll();
  void FreeHeader();  // after a failed reader; the kept file stays
  void AttachPalette();
  bool MakeCells(int32_t count);
  GKBFile* OpenFile(bool& owned);
  // read(file, arg) on the kept file, or on one opened for the call alone.
  bool WithFile(bool (GKBitmapTable::*read)(GKBFile&, bool), bool arg);
  bool ReadCell(int32_t n);
  void ReadAllCells();
  bool ReadyToWrite();

  // Readers: ".gkb" and packed (bitmaptable.cpp), ".bmp" (bmpfile.cpp).
  bool ReadGKBFrom(GKBFile& file, bool lazy);
  bool ReadPackedFrom(GKBFile& file, bool lazy);
  bool ReadTableHeader(GKBFile& file, int32_t count, bool readOffsets);
  bool ReadRel(GKBFile& file);
  bool ReadCellRecord(GKFile& file, int32_t n, bool oldForm);
  bool ReadPackedCell(GKFile& file, int32_t n);
  bool ReadBMP(GKBFile& file, bool header);

  GKBFile* file_ = nullptr;
  int32_t count_ = 0;
  int32_t bytesPerPixel_ = 0;
  int32_t loadFlags_ = 0;
  int32_t reader_ = 0;
  GKBitmap* cells_ = nullptr;
  GKPalette* palette_ = nullptr;
  uint8_t indexMap_[256];
  bool hasIndexMap_ = false;
  uint32_t* offsets_ = nullptr;
  int32_t offsetsAt_ = -1;  // file position of the offsets table
  uint8_t* rel_ = nullptr;
  int32_t version_ = 0;
  bool packed_ = false;
  char* fileName_ = nullptr;  // as given to Load: opens through the volumes too
};
