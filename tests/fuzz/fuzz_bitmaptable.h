// Bitmap-table reading over arbitrary bytes, shared by the ".gkb", packed and
// ".bmp" targets (each has its own corpus; every file goes through the
// readers in their order, as a load does). The bytes are loaded under several
// load flags; every cell that reads is walked byte by byte and drawn, so a
// cell whose record lies about its size shows as a read outside its block. A
// table whose cells all read is written again in its own form and read back
// to the same cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/keyedtable.h"
#include "engine/core/resource.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "pf/headless.h"
#include "tests/fuzz/fuzz_require.h"

namespace fuzz_table {

using fuzz::Require;

inline bool Save(const char* winPath, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(pf::headless::HostPath(winPath).c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Bytes a cell holds: height x stride pixels, or a sprite record as long as
// its size field (the loader sets it to the record's length).
inline size_t CellBytes(const GKBitmap& c) {
  if (!c.bits) return 0;
  if (c.PackedKind())
    return static_cast<size_t>(c.bits[0]) | static_cast<size_t>(c.bits[1]) << 8 |
           static_cast<size_t>(c.bits[2]) << 16 | static_cast<size_t>(c.bits[3]) << 24;
  return static_cast<size_t>(c.height) * static_cast<size_t>(c.stride);
}

// Every byte of a cell is read.
inline uint32_t Touch(const GKBitmap& c) {
  uint32_t sum = 0;
  const size_t bytes = CellBytes(c);
  for (size_t i = 0; i < bytes; ++i) sum += c.bits[i];
  if (c.remap) sum += c.remap[255];
  return sum;
}

// The first and last cells (a lazy table without its file opens the file for
// each one, which long tables would make slow).
inline void DrawAll(GKBitmapTable& t, GKBuffer& b8, GKBuffer& b16) {
  const int32_t count = t.GetCount();
  for (int32_t i = 0; i < count; i = (i == 31 && count > 64) ? count - 32 : i + 1) {
    GKBitmap* c = t.GetBitmap(i);
    if (!c) continue;
    static volatile uint32_t sink;
    sink = Touch(*c);
    for (uint32_t flags = 0; flags < 4; ++flags) {
      b16.Draw(c, -3, -2, flags);
      b16.Draw(c, 5, 4, flags);
      b8.Draw(c, 1, 1, flags);
    }
    b16.DrawScaled(c, -4, 3, 17, 9, 0);
  }
}

inline bool SameCells(GKBitmapTable& a, GKBitmapTable& b) {
  if (a.GetCount() != b.GetCount()) return false;
  for (int32_t i = 0; i < a.GetCount(); ++i) {
    const GKBitmap* x = a.PeekCell(i);
    const GKBitmap* y = b.PeekCell(i);
    if (!x || !y || x->width != y->width || x->height != y->height) return false;
    if (!x->bits != !y->bits) return false;
    if (!x->bits) continue;
    if (x->PackedKind()) {
      const size_t bytes = CellBytes(*x);
      if (bytes != CellBytes(*y) || std::memcmp(x->bits, y->bits, bytes) != 0) return false;
      continue;
    }
    // Row padding carries nothing (a ".bmp" keeps it in place while its rows turn).
    const size_t row = static_cast<size_t>(x->width) * static_cast<size_t>(x->bytesPerPixel);
    for (int32_t r = 0; r < x->height; ++r)
      if (std::memcmp(x->bits + r * x->stride, y->bits + r * y->stride, row) != 0) return false;
  }
  return true;
}

inline void Init() {
  pf::headless::Reset();
  GKSetTraceHook(nullptr);
}

inline int Run(const uint8_t* data, size_t size) {
  const char* name = "C:\\fuzz.gkb";
  if (!Save(name, data, size)) return 0;
  GKBuffer b8(24, 16, 8, true);
  GKBuffer b16(24, 16, 16, true);
  b16.SetFlags(GK_DIRTY_TRACKING);
  const int32_t flagSets[] = {0, GK_TABLE_LAZY | GK_TABLE_KEEP_FILE, GK_TABLE_LAZY | GK_TABLE_NO_OFFSETS,
                              GK_TABLE_READ_REL | GK_TABLE_NO_PALETTE | GK_TABLE_APPLY_MAP, GK_TABLE_READ_HEADER,
                              GK_TABLE_LAZY | GK_TABLE_READ_ALL | GK_TABLE_IGNORE_MAP};
  for (int32_t flags : flagSets) {
    GKBitmapTable* t = GKBitmapTable::Load(name, flags);
    if (!t) continue;
    t->GetBitmap(-2);
    t->GetBitmap(-3);
    t->GetBitmap(t->GetCount());
    DrawAll(*t, b8, b16);
    t->UnloadBitmap(-1);
    if (t->GetCount() <= 64) t->GetBitmap(-1);
    // Written again when every cell read (a packed cell always has a record).
    const bool packed = t->GetReader() == GK_TABLE_READER_PACKED;
    bool all = t->GetCount() > 0 && t->GetCount() <= 64;
    for (int32_t i = 0; all && i < t->GetCount(); ++i) {
      const GKBitmap* c = t->PeekCell(i);
      all = c->bits || (!packed && c->height * c->width == 0);
    }
    if (all && flags == 0) {
      const char* again = "C:\\again.gkb";
      const int32_t written = t->GetReader() == GK_TABLE_READER_PACKED ? t->WritePacked(again, 3)
                            : t->GetReader() == GK_TABLE_READER_BMP    ? t->WriteBMP(again)
                                                                       : t->WriteGKB(again, 3);
      Require(written == t->GetCount());
      GKBitmapTable* back = GKBitmapTable::Load(again, GK_TABLE_READ_ALL);
      Require(back && SameCells(*t, *back));
      back->Remove();
    }
    Require(t->Remove());
  }
  GKResetResources();
  GKStringTableFreeAll();
  GKResetCurrentBuffer();
  return 0;
}

}  // namespace fuzz_table
