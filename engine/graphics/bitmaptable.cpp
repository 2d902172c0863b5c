/*
 * Loads, holds, edits and writes tables of bitmap cells, which are either plain pixel rows or
 * run-list sprite records. Load shares a listed table or makes a new one, and a request that finds
 * a count of 0 has the file's header read by trying several readers in turn. Cells come in with
 * the header or one by one through their file offsets, and a cell whose bits are null counts as
 * not loaded. The table owns the cells' pixels, the palette, the offsets and the REL: block, and
 * frees them together. Tables can also be built in memory, and the writers fill in the cell
 * offsets last, once the positions are known.
 */
#include "engine/graphics/bitmaptable.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/chunkfile.h"
#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"
#include "engine/graphics/bitmaptable_io.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/sprite.h"

namespace {

// Only stored and handed back here: Load works from its own flags argument and does not consult
// this value.
int32_t gDefaultFlags = 0;
// Shared by all tables. While it is null, writing goes on without reports and cannot be stopped.
GKProgressHandler gProgress = nullptr;

}  // namespace

// ---- Shared helpers (bitmaptable_io.h) ----------------------------------------

namespace gk_table {

// A short read counts as failure, and a request for 0 bytes succeeds without touching the file.
bool ReadExactly(GKFile& file, void* buffer, int32_t bytes) { return bytes == 0 || file.Read(buffer, bytes) == bytes; }

int32_t BytesLeft(GKFile& file) {
  const int32_t size = file.GetSize(), at = file.Tell();
  // A failed Tell or a position past the end gives 0, so the size checks built on this refuse
  // instead of working with a negative number.
  return at < 0 || size < at ? 0 : size - at;
}

// An upper bound, not a measurement: the size passes if the remaining bytes, each expanded as far
// as a block allows, could produce it. It is asked before allocating, and the 64-bit arithmetic
// keeps the product from overflowing.
bool CouldHold(GKFile& file, uint64_t rawBytes) {
  return rawBytes <= static_cast<uint64_t>(BytesLeft(file)) * kMaxBlockExpansion + kBlockSlack;
}

// GKBitmap keeps width, height and stride in int16_t, so all three must stay within 32767. At 2
// bytes per pixel a width of 16384 already needs 32768 bytes a row and is refused.
bool CellSizeFits(int32_t width, int32_t height, int32_t bytesPerPixel) {
  if (width < 0 || height < 0 || width > 32767 || height > 32767) return false;
  return StrideOf(width, bytesPerPixel) <= 32767;
}

// True means go on. The handler stops the work by setting reply to 1 in the structure it is given.
bool Report(int32_t total, int32_t current) {
  if (!gProgress) return true;
  GKProgress progress;
  progress.total = total;
  progress.current = current;
  gProgress(progress);
  return progress.reply != 1;
}

// The cell takes over pixels, but its former bits are not freed here, so the caller must have
// dealt with them. The remap pointer leads into the palette and is good only while that palette
// lives. Flags of 0 mean that 16-bit pixels are taken as 555.
void SetCellPixels(GKBitmap& cell, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                   uint8_t* pixels, GKPalette* palette) {
  cell.width = static_cast<int16_t>(width);
  cell.height = static_cast<int16_t>(height);
  cell.bytesPerPixel = static_cast<int16_t>(bytesPerPixel);
  cell.stride = static_cast<int16_t>(stride);
  cell.bits = pixels;
  cell.remap = bytesPerPixel == 1 && palette ? palette->GetRemapTable() : nullptr;
  cell.flags = 0;
}

// Returns the cell's own pixels when there is nothing to convert, otherwise a pointer into scratch
// that holds until scratch is next changed. The cell itself is not altered.
const uint8_t* CellBytesAs555(const GKBitmap& cell, std::vector<uint8_t>& scratch) {
  const size_t bytes = static_cast<size_t>(cell.height) * static_cast<size_t>(cell.stride);
  if (cell.bytesPerPixel != 2 || !(cell.flags & GK_BITMAP_565) || !cell.bits) return cell.bits;
  scratch.assign(cell.bits, cell.bits + bytes);
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const uint16_t p = static_cast<uint16_t>(scratch[i] | scratch[i + 1] << 8);
    const uint16_t q = GK565To555(p);
    scratch[i] = static_cast<uint8_t>(q);
    scratch[i + 1] = static_cast<uint8_t>(q >> 8);
  }
  return scratch.data();
}

}  // namespace gk_table

using namespace gk_table;

// The former handler is returned so that a caller can put it back when done.
GKProgressHandler GKSetProgressHandler(GKProgressHandler handler) {
  const GKProgressHandler previous = gProgress;
  gProgress = handler;
  return previous;
}

// Swaps rows in place from the outside inwards. With 5 rows, 0 trades with 4 and 1 with 3, and the
// middle row stays. Only rowBytes bytes of a row move, so padding up to the stride is left as it
// was.
void GKFlipRows(uint8_t* pixels, int32_t rowBytes, int32_t rows, int32_t stride) {
  if (!pixels || rowBytes <= 0) return;
  for (int32_t i = 0; i < rows / 2; ++i) {
    uint8_t* a = pixels + static_cast<intptr_t>(i) * stride;
    uint8_t* b = pixels + static_cast<intptr_t>(rows - 1 - i) * stride;
    for (int32_t k = 0; k < rowBytes; ++k) {
      const uint8_t t = a[k];
      a[k] = b[k];
      b[k] = t;
    }
  }
}

// ---- Life ---------------------------------------------------------------------

GKBitmapTable::GKBitmapTable() {
  // Entry i maps to i, so applying the map before a real one is set leaves pixels unchanged.
  for (int i = 0; i < 256; ++i) indexMap_[i] = static_cast<uint8_t>(i);
}

GKBitmapTable::~GKBitmapTable() {
  FreeAll();
  // FreeAll leaves the name alone, because a table whose reader failed still needs it to open the
  // file again. It is therefore freed here.
  GKFree(fileName_);
}

// Puts the table back to the state before a header was read, except for the name and the load
// flags. The cells' pixels are found through count_, so it must match the cells_ array whenever a
// cell holds pixels. A kept file is closed too, which is why callers that want to retain it take
// it out of file_ first.
void GKBitmapTable::FreeAll() {
  delete file_;
  file_ = nullptr;
  if (cells_) {
    for (int32_t i = 0; i < count_; ++i) GKFree(cells_[i].bits);
    GKFree(cells_);
  }
  cells_ = nullptr;
  count_ = 0;
  delete palette_;
  palette_ = nullptr;
  GKFree(offsets_);
  offsets_ = nullptr;
  offsetsAt_ = -1;
  GKFree(rel_);
  rel_ = nullptr;
  for (int i = 0; i < 256; ++i) indexMap_[i] = static_cast<uint8_t>(i);
  hasIndexMap_ = false;
  reader_ = 0;
  version_ = 0;
  packed_ = false;
  bytesPerPixel_ = 0;
}

GKBitmapTable* GKBitmapTable::Load(const char* name, int32_t flags) {
  if (!name || !*name) return nullptr;
  // For a table that is already listed, the flags argument has no effect: the shared table keeps
  // the flags it was first loaded with. A resource of another type under this name fails the cast,
  // and a new table is made.
  if (GKBitmapTable* shared = dynamic_cast<GKBitmapTable*>(GKFindResource(name))) {
    shared->AddUse(1);
    return shared;
  }
  GKBitmapTable* table = new (std::nothrow) GKBitmapTable;
  if (!table) {
    GKLastError = GK_ERR_NO_MEMORY;
    return nullptr;
  }
  table->SetName(name);
  const size_t length = GKStrLen(name);
  table->fileName_ = static_cast<char*>(GKAlloc(length + 1, 0));
  if (!table->fileName_) {
    GKLastError = GK_ERR_NO_MEMORY;
    // Remove rather than a plain delete, so that the base class gives up its use of the object
    // first.
    table->Remove();
    return nullptr;
  }
  std::memcpy(table->fileName_, name, length + 1);
  table->loadFlags_ = flags;
  // Both flags are needed to hold the file open for the table's life. Otherwise OpenFile opens it
  // anew for each read.
  if ((flags & GK_TABLE_LAZY) && (flags & GK_TABLE_KEEP_FILE)) {
    table->file_ = new (std::nothrow) GKBFile(name, "rb");
    if (!table->file_ || !table->file_->IsOpen()) {
      if (table->file_) GKLastError = GK_ERR_FILE;
      table->Remove();
      return nullptr;
    }
  }
  if (flags & GK_TABLE_READ_HEADER) {
    // GetBitmap returns null for -2 whether or not the header was read, so the count is what tells
    // success.
    table->GetBitmap(-2);
    if (table->count_ == 0) {
      table->Remove();
      return nullptr;
    }
  }
  // The outcome is not checked: the table is returned even if some cells could not be read, and
  // GetBitmap tries those again when asked for them.
  if (flags & GK_TABLE_READ_ALL) table->GetBitmap(-1);
  return table;
}

// Once this returns true the object has deleted itself and the pointer must not be used again. It
// also means that a table must be created with new.
bool GKBitmapTable::Remove() {
  if (!GKResource::Remove()) return false;
  delete this;
  return true;
}

// ---- Cells --------------------------------------------------------------------

GKBitmap* GKBitmapTable::GetBitmap(int32_t n) {
  // A loaded cell is returned at once, without file access and without touching GKLastError.
  if (n >= 0 && n < count_ && cells_[n].bits) return &cells_[n];
  if (count_ == 0) {
    if (!fileName_) {
      GKLastError = GK_ERR_NO_NAME;
      return nullptr;
    }
    // A request for all cells overrides the lazy flag, so that they are read in one pass along
    // with the header. After a failure the count is still 0, and the next call tries the file
    // again.
    if (!ReadHeader((loadFlags_ & GK_TABLE_LAZY) && n != -1)) return nullptr;
  }
  if (n == -1) {
    ReadAllCells();
    return nullptr;
  }
  if (n == -2) return nullptr;  // the header only
  if (n < 0) {
    GKLastError = GK_ERR_BITMAP_INDEX;
    return nullptr;
  }
  // An index past the end gives null without setting an error, unlike a negative one.
  if (n >= count_) return nullptr;
  if (!cells_[n].bits && !ReadCell(n)) return nullptr;
  // A cell without pixels (0 x 0) counts as missing: callers skip it.
  return cells_[n].bits ? &cells_[n] : nullptr;
}

// May read the file: a count of 0 is taken as a header not read yet. Without the lazy flag this
// brings in the cells as well.
int32_t GKBitmapTable::GetCount() {
  if (count_ == 0 && fileName_) GetBitmap(-2);
  return count_;
}

// Does not read anything, so the cell may have null bits while its width and height are already
// known from the header.
const GKBitmap* GKBitmapTable::PeekCell(int32_t n) const {
  return n >= 0 && n < count_ ? &cells_[n] : nullptr;
}

// With lazy set the readers stop after the header and offsets; otherwise they read the cells in
// the same pass. The reader that succeeds is remembered in reader_, because ReadCell must later
// use the same format.
bool GKBitmapTable::ReadHeader(bool lazy) {
  // The readers in order; the first that sets a count wins. Running out of
  // memory ends the search: the next reader would not fare better.
  for (int32_t reader = GK_TABLE_READER_GKB; reader <= GK_TABLE_READER_BMP; ++reader) {
    // Cleared per attempt, so that the error tested below belongs to this reader and not to the
    // one before.
    GKLastError = GK_ERR_NONE;
    bool ok;
    if (reader == GK_TABLE_READER_GKB)
      ok = WithFile(&GKBitmapTable::ReadGKBFrom, lazy);
    else if (reader == GK_TABLE_READER_PACKED)
      ok = WithFile(&GKBitmapTable::ReadPackedFrom, lazy);
    else
      ok = WithFile(&GKBitmapTable::ReadBMP, true);  // a picture is read whole
    // A reader that refuses the file part way leaves nothing that counts.
    if (ok && count_ > 0) {
      reader_ = reader;
      return true;
    }
    // Held across FreeHeader, so that the loop tests, and the caller sees, the reader's own error.
    const int32_t error = GKLastError;
    FreeHeader();
    GKLastError = error;
    if (error == GK_ERR_NO_MEMORY) break;
  }
  return false;
}

void GKBitmapTable::FreeHeader() {
  // A failed reader leaves nothing behind; the kept file stays.
  GKBFile* kept = file_;
  // Taken out of the member because FreeAll deletes whatever file_ points to.
  file_ = nullptr;
  const int32_t flags = loadFlags_;
  FreeAll();
  file_ = kept;
  loadFlags_ = flags;
}

// Failures are passed over: one bad cell does not keep the later ones from being read, and it
// stays without bits for another try.
void GKBitmapTable::ReadAllCells() {
  for (int32_t i = 0; i < count_; ++i)
    if (!cells_[i].bits) ReadCell(i);
}

// Sizes and offsets remain, so a later GetBitmap can read the cell again from the file. A table
// built in memory without a file name has nowhere to read from, and its pixels are gone for good.
// Pointers to the freed pixels become invalid.
void GKBitmapTable::UnloadBitmap(int32_t n) {
  if (n == -1) {
    for (int32_t i = 0; i < count_; ++i) {
      GKFree(cells_[i].bits);
      cells_[i].bits = nullptr;
    }
  } else if (n >= 0 && n < count_) {
    GKFree(cells_[n].bits);
    cells_[n].bits = nullptr;
  }
}

// Overwrites cells_ without freeing it, so FreeAll must have run before. Setting count_ is left to
// the caller.
bool GKBitmapTable::MakeCells(int32_t count) {
  cells_ = static_cast<GKBitmap*>(GKAlloc(sizeof(GKBitmap) * static_cast<size_t>(count), GK_ALLOC_ZERO));
  if (!cells_) {
    GKLastError = GK_ERR_NO_MEMORY;
    return false;
  }
  // Constructs real GKBitmap objects in the raw memory, giving the fields their default values.
  for (int32_t i = 0; i < count; ++i) new (&cells_[i]) GKBitmap;
  return true;
}

// Must run again when palette_ is created or replaced, because the cells hold plain pointers to
// its remap table.
void GKBitmapTable::AttachPalette() {
  uint16_t* remap = bytesPerPixel_ == 1 && palette_ ? palette_->GetRemapTable() : nullptr;
  for (int32_t i = 0; i < count_; ++i) cells_[i].remap = remap;
}

// Runs one reader on the kept file or on a file opened just for it, and closes only the latter.
// The meaning of arg is up to the reader: lazy for the two table formats.
bool GKBitmapTable::WithFile(bool (GKBitmapTable::*read)(GKBFile&, bool), bool arg) {
  bool owned;
  GKBFile* file = OpenFile(owned);
  if (!file) return false;
  const bool ok = (this->*read)(*file, arg);
  if (owned) delete file;
  return ok;
}

// Sets owned when the caller has to delete the file. A kept file stands wherever the last read
// left it, so readers must seek before they read.
GKBFile* GKBitmapTable::OpenFile(bool& owned) {
  owned = false;
  if (file_ && file_->IsOpen()) return file_;
  if (!fileName_) return nullptr;
  GKBFile* file = new (std::nothrow) GKBFile(fileName_, "rb");
  if (!file) {
    GKLastError = GK_ERR_NO_MEMORY;
    return nullptr;
  }
  if (!file->IsOpen()) {
    delete file;
    GKLastError = GK_ERR_FILE;
    return nullptr;
  }
  owned = true;
  return file;
}

bool GKBitmapTable::ReadCell(int32_t n) {
  if (n < 0 || n >= count_) {
    GKLastError = GK_ERR_BITMAP_INDEX;
    return false;
  }
  if (cells_[n].bits) return true;
  // A picture has no table of cell offsets, so its reader is run over the file again instead of
  // seeking to a cell.
  if (reader_ == GK_TABLE_READER_BMP) return WithFile(&GKBitmapTable::ReadBMP, false);
  bool owned;
  GKBFile* file = OpenFile(owned);
  if (!file) return false;
  bool ok = false;
  // -1 stands for no usable offset. The value comes from the offsets in memory or, when those were
  // not kept, from the 4-byte entry in the file: with offsets starting at byte 18, entry 3 is read
  // at 18 + 12 = 30. Values above 0x7FFFFFFF do not fit the signed position that Seek takes and
  // are refused.
  int32_t offset = -1;
  if (offsets_) {
    offset = offsets_[n] <= 0x7FFFFFFFu ? static_cast<int32_t>(offsets_[n]) : -1;
  } else if (offsetsAt_ >= 0 && file->Seek(offsetsAt_ + 4 * n, 0) == offsetsAt_ + 4 * n) {
    uint8_t b[4];
    if (ReadExactly(*file, b, 4)) {
      const uint32_t v = ReadU32(b);
      offset = v <= 0x7FFFFFFFu ? static_cast<int32_t>(v) : -1;
    }
  }
  if (offset < 0 || file->Seek(offset, 0) != offset) {
    GKLastError = GK_ERR_FILE;
  } else if (reader_ == GK_TABLE_READER_PACKED) {
    ok = ReadPackedCell(*file, n);
  } else {
    // Tables below version 1001 store their blocks in the older form, and ReadBlock has to be
    // told.
    ok = ReadCellRecord(*file, n, version_ < GK_GKB_VERSION);
  }
  if (owned) delete file;
  return ok;
}

// ---- ".gkb" -------------------------------------------------------------------

bool GKBitmapTable::ReadCellRecord(GKFile& file, int32_t n, bool oldForm) {
  GKBitmap& cell = cells_[n];
  uint8_t size[4];
  if (!ReadExactly(file, size, 4)) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  // The sizes are signed 16-bit values: 0xFFFF reads as -1, which CellSizeFits refuses.
  const int32_t width = static_cast<int16_t>(ReadU16(size)), height = static_cast<int16_t>(ReadU16(size + 2));
  if (!CellSizeFits(width, height, bytesPerPixel_)) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  const int32_t stride = StrideOf(width, bytesPerPixel_);
  const int32_t rowBytes = width * bytesPerPixel_;
  const size_t bytes = static_cast<size_t>(height) * static_cast<size_t>(stride);
  if (bytes == 0) {
    // Nothing to hold; the empty block is still stepped over.
    uint8_t none;
    void* out = &none;
    file.ReadBlock(&out, 1, oldForm);
    // The sizes are recorded but bits stays null, so the read succeeds while GetBitmap still
    // reports the cell as missing.
    cell.width = static_cast<int16_t>(width);
    cell.height = static_cast<int16_t>(height);
    cell.bytesPerPixel = static_cast<int16_t>(bytesPerPixel_);
    cell.stride = static_cast<int16_t>(stride);
    return true;
  }
  // The pixels must be able to come from what is left of the file, so a
  // few hostile bytes cannot ask for a gigabyte.
  if (!CouldHold(file, static_cast<uint64_t>(height) * static_cast<uint64_t>(rowBytes))) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  // Zero-filled: rows a short block does not deliver stay blank.
  uint8_t* pixels = static_cast<uint8_t*>(GKAlloc(bytes, GK_ALLOC_ZERO));
  if (!pixels) {
    cell = GKBitmap();
    GKLastError = GK_ERR_NO_MEMORY;
    return false;
  }
  void* out = pixels;
  const int32_t got = file.ReadBlock(&out, static_cast<int32_t>(bytes), oldForm);
  if (got <= 0) {
    GKFree(pixels);
    GKLastError = GK_ERR_FILE;
    return false;
  }
  // A block shorter than the padded size is taken to hold rows packed end to end.
  if (stride > rowBytes && static_cast<size_t>(got) < bytes) {
    // Rows stored without padding: spread them to the stride, last row first.
    for (int32_t y = height - 1; y >= 0; --y) {
      // With 5-byte rows, a stride of 8 and 3 rows, row 2 moves from byte 10 to 16, then row 1
      // from 5 to 8. Going top down, row 1 would land on bytes 8 to 12 and destroy the start of
      // row 2. Source and target can overlap within one row too, hence memmove.
      std::memmove(pixels + static_cast<size_t>(y) * stride, pixels + static_cast<size_t>(y) * rowBytes,
                   static_cast<size_t>(rowBytes));
      // The gap still holds bytes of rows that were stored there before the move, so it is
      // cleared.
      std::memset(pixels + static_cast<size_t>(y) * stride + rowBytes, 0, static_cast<size_t>(stride - rowBytes));
    }
  }
  SetCellPixels(cell, width, height, bytesPerPixel_, stride, pixels, palette_);
  // The map changes the pixels as they are read. Cells that were in memory before the flag was set
  // keep their old indices.
  if ((loadFlags_ & GK_TABLE_APPLY_MAP) && bytesPerPixel_ == 1) ApplyIndexMap(&cell, indexMap_);
  return true;
}

bool GKBitmapTable::ReadTableHeader(GKBFile& file, int32_t count, bool readOffsets) {
  if (!MakeCells(count)) return false;
  // Set as soon as the cells exist, so that FreeAll can walk them if a later step fails.
  count_ = count;
  for (int32_t i = 0; i < count; ++i) cells_[i].bytesPerPixel = static_cast<int16_t>(bytesPerPixel_);
  // Remembered even when the offsets are loaded, since ReadCell falls back on this position when
  // offsets_ is null.
  offsetsAt_ = file.Tell();
  if (readOffsets && !(loadFlags_ & GK_TABLE_NO_OFFSETS)) {
    // Running out of memory here is not fatal: offsets_ stays null, the entries are stepped over
    // below, and ReadCell fetches them from the file one at a time.
    offsets_ = static_cast<uint32_t*>(GKAlloc(sizeof(uint32_t) * static_cast<size_t>(count), 0));
  }
  // The count comes from a 16-bit word, so this is at most 4 x 65535 = 262140 and cannot overflow.
  const int32_t bytes = 4 * count;
  if (BytesLeft(file) < bytes) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  if (offsets_) {
    std::vector<uint8_t> raw(static_cast<size_t>(bytes));
    if (!ReadExactly(file, raw.data(), bytes)) {
      GKLastError = GK_ERR_FILE;
      return false;
    }
    for (int32_t i = 0; i < count; ++i) offsets_[i] = ReadU32(&raw[static_cast<size_t>(4 * i)]);
  } else if (file.Seek(bytes, 1) != offsetsAt_ + bytes) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  return true;
}

bool GKBitmapTable::ReadGKBFrom(GKBFile& file, bool lazy) {
  file.Seek(0, 0);
  // Two layouts are accepted: an INF: header with the cells in a separate BMP: chunk, or a lone
  // BMP: that holds header, offsets and cells in a row.
  const bool info = file.FindChunk("INF:", 1);
  if (!info && !file.FindChunk("BMP:", 1)) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  uint8_t head[6];
  // The older header has no word for bits per pixel, so only 4 bytes are read and 8 bits are
  // assumed.
  if (!ReadExactly(file, head, info ? 6 : 4)) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  const int32_t version = ReadU16(head);
  // INF: comes with version 1001, a lone BMP: with 1000; others (later
  // versions, the value 20041, anything below 1000) are not ours.
  if (version != (info ? GK_GKB_VERSION : GK_GKB_VERSION_OLD)) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  const int32_t count = ReadU16(head + 2);
  const int32_t bits = info ? ReadU16(head + 4) : 8;
  // A count of 0 must be refused, because elsewhere in the class it means that no header has been
  // read.
  if (count == 0 || (bits != 8 && bits != 16)) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  version_ = version;
  bytesPerPixel_ = bits / 8;
  if (bytesPerPixel_ == 1 && !(loadFlags_ & GK_TABLE_NO_PALETTE)) {
    palette_ = new (std::nothrow) GKPalette();
    if (!palette_) {
      GKLastError = GK_ERR_NO_MEMORY;
      return false;
    }
  }
  if (!ReadTableHeader(file, count, true)) return false;

  if (info) {
    // Widths and heights, so that a lazy table knows its cells' sizes.
    std::vector<uint8_t> sizes(static_cast<size_t>(4 * count));
    if (!ReadExactly(file, sizes.data(), 4 * count)) {
      GKLastError = GK_ERR_FILE;
      return false;
    }
    for (int32_t i = 0; i < count; ++i) {
      const int32_t w = static_cast<int16_t>(ReadU16(&sizes[static_cast<size_t>(4 * i)]));
      const int32_t h = static_cast<int16_t>(ReadU16(&sizes[static_cast<size_t>(4 * i + 2)]));
      if (!CellSizeFits(w, h, bytesPerPixel_)) {
        GKLastError = GK_ERR_FILE;
        return false;
      }
      cells_[i].width = static_cast<int16_t>(w);
      cells_[i].height = static_cast<int16_t>(h);
      cells_[i].stride = static_cast<int16_t>(StrideOf(w, bytesPerPixel_));
    }
    if (palette_ && file.FindChunk("PAL:", 0)) {
      uint8_t entries[1024];
      if (file.GetChunkLength() < 1024 || !ReadExactly(file, entries, 1024)) {
        GKLastError = GK_ERR_FILE;
        return false;
      }
      for (int32_t i = 0; i < 256; ++i) {
        GKPaletteEntry* e = palette_->GetEntry(i);
        e->red = entries[4 * i];
        e->green = entries[4 * i + 1];
        e->blue = entries[4 * i + 2];
        e->flags = entries[4 * i + 3];
      }
      // The entries were written directly, so the remap table derived from them has to be built
      // again.
      palette_->BuildRemapTable();
    }
    // Without this chunk, or when told to ignore it, the map stays the identity set by the
    // constructor or FreeAll.
    if (!(loadFlags_ & GK_TABLE_IGNORE_MAP) && file.FindChunk("MAP:", 0)) {
      if (file.GetChunkLength() < 256 || !ReadExactly(file, indexMap_, 256)) {
        GKLastError = GK_ERR_FILE;
        return false;
      }
      hasIndexMap_ = true;
    }
    if ((loadFlags_ & GK_TABLE_READ_REL) && file.FindChunk("REL:", 0) && !ReadRel(file)) return false;
  }
  AttachPalette();

  if (!lazy) {
    // The cells lie one after another, so after this they are read in sequence without using the
    // offsets. In the older layout the file already stands at the first cell, right behind the
    // offsets.
    if (info && !file.FindChunk("BMP:", 0)) {
      GKLastError = GK_ERR_FILE;
      return false;
    }
    // A damaged cell does not make the table unusable: the header still counts as read, and
    // GetBitmap can try the cell again through its offset. GKLastError is cleared only when all
    // cells came in, and running out of memory ends the loop early.
    bool all = true;
    for (int32_t i = 0; i < count_; ++i) {
      if (!ReadCellRecord(file, i, version_ < GK_GKB_VERSION)) {
        all = false;
        if (GKLastError == GK_ERR_NO_MEMORY) break;
      }
    }
    // In the older layout this search waits until the cells are read, because FindChunk moves the
    // position that reading them in sequence depends on.
    if (!info && (loadFlags_ & GK_TABLE_READ_REL) && file.FindChunk("REL:", 0) && !ReadRel(file)) return false;
    if (all) GKLastError = GK_ERR_NONE;
  } else {
    if (!info && (loadFlags_ & GK_TABLE_READ_REL) && file.FindChunk("REL:", 0) && !ReadRel(file)) return false;
    GKLastError = GK_ERR_NONE;
  }
  return true;
}

// Needs count_ to be set, as the block has a fixed number of bytes per cell. A longer chunk is
// accepted and its remainder ignored, while a shorter one makes the caller refuse the whole table.
bool GKBitmapTable::ReadRel(GKBFile& file) {
  const size_t bytes = GK_TABLE_REL_BYTES * static_cast<size_t>(count_);
  if (static_cast<size_t>(file.GetChunkLength()) < bytes) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  rel_ = static_cast<uint8_t*>(GKAlloc(bytes, 0));
  if (!rel_) {
    GKLastError = GK_ERR_NO_MEMORY;
    return false;
  }
  if (!ReadExactly(file, rel_, static_cast<int32_t>(bytes))) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  return true;
}

// ---- Packed -------------------------------------------------------------------

bool GKBitmapTable::ReadPackedCell(GKFile& file, int32_t n) {
  GKBitmap& cell = cells_[n];
  uint8_t sizeBytes[4];
  if (!ReadExactly(file, sizeBytes, 4)) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  const uint32_t size = ReadU32(sizeBytes);
  // The stated size must cover a sprite header, fit the signed length that ReadBlock takes, and be
  // within reach of the bytes left in the file, all before memory is asked for.
  if (size < GK_SPRITE_HEADER_BYTES || size > 0x7FFFFFFFu || !CouldHold(file, size)) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  uint8_t* record = static_cast<uint8_t*>(GKAlloc(size, GK_ALLOC_ZERO));
  if (!record) {
    cell = GKBitmap();
    GKLastError = GK_ERR_NO_MEMORY;
    return false;
  }
  void* out = record;
  const int32_t got = file.ReadBlock(&out, static_cast<int32_t>(size), false);
  // Drawing walks the runs without checks: a record is taken only whole and
  // well-formed.
  if (got <= 0 || !GKCheckRunListSprite(record, static_cast<size_t>(got))) {
    GKFree(record);
    GKLastError = GK_ERR_FILE;
    return false;
  }
  // The block may deliver fewer bytes than stated. The record's own size field is set to the real
  // length, because WritePacked relies on it later.
  PutU32(record + GK_SPRITE_SIZE_AT, static_cast<uint32_t>(got));
  GKRunListSprite header;
  GKRunListSprite::ReadHeader(record, static_cast<size_t>(got), header);
  cell.width = static_cast<int16_t>(header.width);
  cell.height = static_cast<int16_t>(header.height);
  cell.bytesPerPixel = static_cast<int16_t>(bytesPerPixel_);
  cell.stride = static_cast<int16_t>(StrideOf(header.width, bytesPerPixel_));
  cell.bits = record;
  cell.remap = nullptr;
  // The kind goes into the low flag bits, so PackedKind is non-zero and ApplyIndexMap leaves the
  // record alone: bits points to a run list here, not to rows of pixels.
  cell.flags = static_cast<uint16_t>(header.kind);
  return true;
}

bool GKBitmapTable::ReadPackedFrom(GKBFile& file, bool lazy) {
  file.Seek(0, 0);
  // As with the plain format there are two layouts: CPL: with header and offsets followed by a
  // CPA: chunk of cells, or a CPA: alone that holds everything.
  const bool list = file.FindChunk("CPL:", 1);
  if (!list && !file.FindChunk("CPA:", 1)) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  uint8_t head[6];
  if (!ReadExactly(file, head, 6) || ReadU16(head) != GK_PACKED_VERSION) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  const int32_t count = ReadU16(head + 2);
  const int32_t bits = ReadU16(head + 4);
  if (count == 0 || (bits != 8 && bits != 16)) {
    GKLastError = GK_ERR_FILE;
    return false;
  }
  version_ = GK_PACKED_VERSION;
  bytesPerPixel_ = bits / 8;
  packed_ = true;
  if (!ReadTableHeader(file, count, true)) return false;
  if (list && (loadFlags_ & GK_TABLE_READ_REL) && file.FindChunk("REL:", 0) && !ReadRel(file)) return false;
  if (!lazy) {
    if (list && !file.FindChunk("CPA:", 0)) {
      GKLastError = GK_ERR_FILE;
      return false;
    }
    // As in ReadGKBFrom, a cell that fails leaves the table accepted and the error standing.
    bool all = true;
    for (int32_t i = 0; i < count_; ++i) {
      if (!ReadPackedCell(file, i)) {
        all = false;
        if (GKLastError == GK_ERR_NO_MEMORY) break;
      }
    }
    if (all) GKLastError = GK_ERR_NONE;
  } else {
    GKLastError = GK_ERR_NONE;
  }
  return true;
}

// ---- Palette and index map ------------------------------------------------------

void GKBitmapTable::SetPalette(const GKPalette* palette) {
  // The pixel size is 0 until a header is read or Create is called, so a palette set before that
  // is ignored.
  if (!palette || bytesPerPixel_ != 1) return;
  if (!palette_) {
    palette_ = new (std::nothrow) GKPalette();
    if (!palette_) return;
  }
  // The entries are copied, so the caller keeps its own palette and may free it afterwards.
  palette_->CopyFrom(*palette);
  AttachPalette();
}

// Finds, for each index of the table's own palette, the closest colour in the given one. Only the
// map is filled in: pixels in memory stay as they are until ApplyIndexMap runs on them, and the
// table's palette does not change.
void GKBitmapTable::BuildIndexMap(const GKPalette* palette, bool all) {
  if (!palette || !palette_ || bytesPerPixel_ != 1) return;
  for (int32_t i = 0; i < 256; ++i) {
    const GKPaletteEntry* e = palette_->GetEntry(i);
    indexMap_[i] = static_cast<uint8_t>(all ? palette->FindNearestColor(*e, 0, 256) : palette->FindNearestColor(*e, 10, 246));
  }
  hasIndexMap_ = true;
}

// Works in place, so a second call maps the results again: if the map sends 5 to 9 and 9 to 12, a
// pixel of 5 becomes 9 and then 12. Padding bytes are not touched.
void GKBitmapTable::ApplyIndexMap(GKBitmap* bitmap, const uint8_t* map) {
  if (!bitmap || !map || !bitmap->bits || bitmap->bytesPerPixel != 1 || bitmap->PackedKind()) return;
  for (int32_t y = 0; y < bitmap->height; ++y) {
    uint8_t* row = bitmap->bits + static_cast<intptr_t>(y) * bitmap->stride;
    for (int32_t x = 0; x < bitmap->width; ++x) row[x] = map[row[x]];
  }
}

// Only GK_TABLE_APPLY_MAP can be switched on after loading. The return value still tells which of
// the requested bits were set before.
int32_t GKBitmapTable::SetLoadFlags(int32_t bits) {
  const int32_t before = loadFlags_ & bits;
  loadFlags_ |= bits & GK_TABLE_APPLY_MAP;
  return before;
}

int32_t GKBitmapTable::ClearLoadFlags(int32_t bits) {
  const int32_t before = loadFlags_ & bits;
  loadFlags_ &= ~(bits & GK_TABLE_APPLY_MAP);
  return before;
}

int32_t GKBitmapTable::SetDefaultFlags(int32_t flags) {
  const int32_t previous = gDefaultFlags;
  gDefaultFlags = flags;
  return previous;
}

int32_t GKBitmapTable::GetDefaultFlags() { return gDefaultFlags; }
void GKBitmapTable::ResetDefaultFlags() { gDefaultFlags = 0; }

// ---- Building in memory ---------------------------------------------------------

bool GKBitmapTable::Create(int32_t count, int32_t bytesPerPixel, bool packed) {
  // The files store the count in 16 bits, hence the upper limit. Refused arguments leave the
  // present contents alone, but past this check they are freed.
  if (count <= 0 || count > 65535 || (bytesPerPixel != 1 && bytesPerPixel != 2)) return false;
  const int32_t flags = loadFlags_;
  GKBFile* kept = file_;
  file_ = nullptr;
  FreeAll();
  file_ = kept;
  loadFlags_ = flags;
  bytesPerPixel_ = bytesPerPixel;
  if (!MakeCells(count)) return false;
  count_ = count;
  packed_ = packed;
  // Reader and version are set as if the table had come from a file of the matching format.
  reader_ = packed ? GK_TABLE_READER_PACKED : GK_TABLE_READER_GKB;
  version_ = packed ? GK_PACKED_VERSION : GK_GKB_VERSION;
  if (bytesPerPixel == 1 && !packed) palette_ = new (std::nothrow) GKPalette();
  for (int32_t i = 0; i < count; ++i) cells_[i].bytesPerPixel = static_cast<int16_t>(bytesPerPixel);
  AttachPalette();
  return true;
}

bool GKBitmapTable::SetCell(int32_t n, int32_t width, int32_t height, const void* data, size_t bytes,
                            uint16_t flags) {
  // Null data is allowed with 0 bytes, which is how a plain cell is made empty.
  if (n < 0 || n >= count_ || (!data && bytes)) return false;
  GKBitmap& cell = cells_[n];
  if (packed_) {
    const uint8_t* record = static_cast<const uint8_t*>(data);
    // For a packed table the size and kind come from the record, and the width, height and flags
    // arguments are ignored.
    if (!GKCheckRunListSprite(record, bytes)) return false;
    uint8_t* copy = static_cast<uint8_t*>(GKAlloc(bytes, 0));
    if (!copy) return false;
    std::memcpy(copy, record, bytes);
    PutU32(copy + GK_SPRITE_SIZE_AT, static_cast<uint32_t>(bytes));
    GKRunListSprite header;
    GKRunListSprite::ReadHeader(copy, bytes, header);
    // The old record is freed only after the copy is made, so a failure leaves the cell as it was,
    // and data may even point into the cell's present contents.
    GKFree(cell.bits);
    cell.width = static_cast<int16_t>(header.width);
    cell.height = static_cast<int16_t>(header.height);
    cell.stride = static_cast<int16_t>(StrideOf(header.width, 1));
    cell.bits = copy;
    cell.flags = static_cast<uint16_t>(header.kind);
    return true;
  }
  if (!CellSizeFits(width, height, bytesPerPixel_)) return false;
  const int32_t stride = StrideOf(width, bytesPerPixel_);
  const size_t need = static_cast<size_t>(height) * static_cast<size_t>(stride);
  // The rows in data must already be padded to the stride that StrideOf gives. Bytes beyond the
  // last row are ignored.
  if (bytes < need) return false;
  uint8_t* copy = nullptr;
  if (need) {
    copy = static_cast<uint8_t*>(GKAlloc(need, 0));
    if (!copy) return false;
    std::memcpy(copy, data, need);
  }
  GKFree(cell.bits);
  cell.width = static_cast<int16_t>(width);
  cell.height = static_cast<int16_t>(height);
  cell.stride = static_cast<int16_t>(stride);
  cell.bits = copy;
  // The packed bits are masked off, so plain pixels cannot be marked as a run-list record.
  cell.flags = static_cast<uint16_t>(flags & GK_BITMAP_565);
  cell.remap = bytesPerPixel_ == 1 && palette_ ? palette_->GetRemapTable() : nullptr;
  return true;
}

void GKBitmapTable::SetIndexMap(const uint8_t map[256]) {
  if (!map) return;
  std::memcpy(indexMap_, map, 256);
  hasIndexMap_ = true;
}

// Replaces the block with a copy, or just drops it for null. The caller must supply
// GK_TABLE_REL_BYTES for every cell, and Create discards the block, so this has to be called after
// it.
void GKBitmapTable::SetRelBlock(const uint8_t* rel) {
  GKFree(rel_);
  rel_ = nullptr;
  if (!rel || count_ <= 0) return;
  const size_t bytes = GK_TABLE_REL_BYTES * static_cast<size_t>(count_);
  rel_ = static_cast<uint8_t*>(GKAlloc(bytes, 0));
  if (rel_) std::memcpy(rel_, rel, bytes);
}

// ---- Writers ----------------------------------------------------------------------

bool GKBitmapTable::ReadyToWrite() {
  if (GetCount() == 0) return false;
  // A table with a file name first fetches the cells it lacks. One built in memory is judged by
  // what it holds.
  if (fileName_) GetBitmap(-1);
  for (int32_t i = 0; i < count_; ++i) {
    const GKBitmap& c = cells_[i];
    // A cell we do not have (a packed cell always has its record).
    if (!c.bits && (packed_ || static_cast<int32_t>(c.height) * c.stride > 0)) return false;
  }
  return true;
}

namespace {

// A table file's first chunk opens with version, count and bits per pixel,
// then room for the cell offsets, filled in at the end (offsetsAt).
bool BeginTable(GKBFile& file, const char* tag, uint16_t version, int32_t count, int32_t bytesPerPixel,
                int32_t& offsetsAt) {
  // The chunk is left open on purpose, since WriteGKB adds the cell sizes to it. The caller ends
  // it.
  bool ok = file.BeginChunk(tag) && file.WriteWord(version) && file.WriteWord(static_cast<uint16_t>(count)) &&
            file.WriteWord(static_cast<uint16_t>(8 * bytesPerPixel));
  // The placeholders begin here, after the three header words, and FinishTable comes back to this
  // position.
  offsetsAt = file.Tell();
  for (int32_t i = 0; ok && i < count; ++i) ok = file.WriteLong(0);
  return ok;
}

// The optional REL: chunk, as it was read.
bool WriteRelChunk(GKBFile& file, const uint8_t* rel, int32_t count) {
  // Having no block is not a failure: the chunk is simply left out.
  if (!rel) return true;
  const int32_t bytes = static_cast<int32_t>(GK_TABLE_REL_BYTES) * count;
  return file.BeginChunk("REL:") && file.Write(rel, bytes) == bytes && file.EndChunk();
}

// The cells chunk and the end: progress before each cell and once after,
// the offsets filled in, and no new file left behind on failure. writeCell(i)
// writes cell i where the file stands. The number of cells, or 0.
template <typename WriteCell>
int32_t FinishTable(GKBFile& file, const char* name, bool ok, const char* tag, int32_t count, int32_t offsetsAt,
                    WriteCell writeCell) {
  std::vector<uint32_t> offsets(static_cast<size_t>(count), 0);
  bool stopped = false;
  ok = ok && file.BeginChunk(tag);
  for (int32_t i = 0; ok && i < count; ++i) {
    if (!Report(count, i)) {
      stopped = true;
      break;
    }
    // An absolute position in the file, pointing at the start of the cell's record, which is where
    // ReadCell seeks to.
    offsets[static_cast<size_t>(i)] = static_cast<uint32_t>(file.Tell());
    ok = writeCell(i);
  }
  // Even this last report can stop the write, and the result is then dropped like any other
  // failure.
  if (ok && !stopped && !Report(count, count)) stopped = true;
  ok = ok && !stopped && file.EndChunk();
  // Goes back only after the cells chunk is ended. The real offsets have the same width as the
  // zeros they replace, so nothing after them moves.
  ok = ok && file.Seek(offsetsAt, 0) == offsetsAt;
  for (int32_t i = 0; ok && i < count; ++i) ok = file.WriteLong(static_cast<int32_t>(offsets[static_cast<size_t>(i)]));
  // A stopped or failed write drops the temporary file: the old file under the
  // name stays whole where a truncating open would have lost it.
  return file.FinishSave(ok) ? count : 0;
}

}  // namespace

// Returns the number of cells written or 0. Chunks go out as INF:, PAL:, MAP:, REL: and BMP:, with
// the optional ones left out when the table lacks them, and the newer version is written even if
// the table was read from the older layout.
int32_t GKBitmapTable::WriteGKB(const char* name, int32_t method) {
  if (!name || packed_ || !ReadyToWrite()) return 0;
  GKBFile file;
  if (!file.Open(name, "wb")) return 0;
  int32_t offsetsAt;
  bool ok = BeginTable(file, "INF:", GK_GKB_VERSION, count_, bytesPerPixel_, offsetsAt);
  // These sizes let a lazy reader know the cells' dimensions without reading their pixels. They
  // belong to INF:, which is still open.
  for (int32_t i = 0; ok && i < count_; ++i) ok = file.WriteShort(cells_[i].width) && file.WriteShort(cells_[i].height);
  ok = ok && file.EndChunk();
  if (ok && palette_) {
    ok = file.BeginChunk("PAL:");
    for (int32_t i = 0; ok && i < 256; ++i) {
      const GKPaletteEntry* e = palette_->GetEntry(i);
      ok = file.WriteByte(e->red) && file.WriteByte(e->green) && file.WriteByte(e->blue) && file.WriteByte(e->flags);
    }
    ok = ok && file.EndChunk();
  }
  if (ok && hasIndexMap_) ok = file.BeginChunk("MAP:") && file.Write(indexMap_, 256) == 256 && file.EndChunk();
  ok = ok && WriteRelChunk(file, rel_, count_);
  // One buffer serves all cells, as the converted pixels are written out before the next cell is
  // converted.
  std::vector<uint8_t> scratch;
  return FinishTable(file, name, ok, "BMP:", count_, offsetsAt, [&](int32_t i) {
    const GKBitmap& c = cells_[i];
    bool written = file.WriteShort(c.width) && file.WriteShort(c.height);
    const int32_t bytes = static_cast<int32_t>(c.height) * c.stride;
    // The file has no mark for 565, and cells read back get flags of 0, so 16-bit pixels must be
    // stored as 555.
    const uint8_t* data = CellBytesAs555(c, scratch);
    // An empty cell still gets an empty block, because ReadCellRecord steps over one there. Its
    // result is not tested, while a cell with pixels needs a positive one.
    if (written)
      written = bytes > 0 ? file.WriteBlock(data, bytes, method) > 0 : (file.WriteBlock(data, 0, method), true);
    return written;
  });
}

int32_t GKBitmapTable::WritePacked(const char* name, int32_t method) {
  if (!name || !packed_ || !ReadyToWrite()) return 0;
  GKBFile file;
  if (!file.Open(name, "wb")) return 0;
  int32_t offsetsAt;
  bool ok = BeginTable(file, "CPL:", GK_PACKED_VERSION, count_, bytesPerPixel_, offsetsAt);
  // Nothing follows the offsets in this chunk: packed cells carry their sizes in their own
  // records.
  ok = ok && file.EndChunk();
  ok = ok && WriteRelChunk(file, rel_, count_);
  return FinishTable(file, name, ok, "CPA:", count_, offsetsAt, [&](int32_t i) {
    const GKBitmap& c = cells_[i];
    // Taken from the record itself, where ReadPackedCell and SetCell put the true length. A cell
    // without a record gives 0, which fails the test below and so the whole write.
    const uint32_t size = c.bits ? ReadU32(c.bits + GK_SPRITE_SIZE_AT) : 0;
    return size >= GK_SPRITE_HEADER_BYTES && file.WriteLong(static_cast<int32_t>(size)) &&
           file.WriteBlock(c.bits, static_cast<int32_t>(size), method) > 0;
  });
}
