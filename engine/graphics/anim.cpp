/*
 * Loads an animation from a chunk file, keeps it in one shared object per name, and draws single
 * frames into the current buffer. Load parses the file into a GKAnimContents, loads the bitmap
 * tables it names, then moves the result into the object with Adopt. A frame number is turned into
 * a record, and the record points into one block of 16-bit operations that is walked up to an end
 * mark. Drawing, loading, unloading, locking and the reference query repeat that walk, relying on
 * the bounds checked while parsing. The drawing and sound steps go through small hook methods that
 * forward to the buffer and the sound functions.
 */
#include "engine/graphics/anim.h"

#include <algorithm>
#include <new>
#include <string>

#include "engine/core/chunkfile.h"
#include "engine/core/format.h"
#include "engine/core/keyedtable.h"
#include "engine/core/paths.h"
#include "engine/core/soundroute.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/bitmaptable_io.h"
#include "engine/graphics/buffer.h"

using gk_table::BytesLeft;
using gk_table::ReadExactly;
using gk_table::ReadU16;
using gk_table::ReadU32;

// What parsing gathers before an object is touched, so a bad file leaves the caller's object as it
// was. The tables are indexed by tag, and hold one use each until Adopt takes them over.
struct GKAnimContents {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t> frameMap;
  std::vector<GKAnimFrame> frames;
  std::vector<GKAnimSequence> sequences;
  std::vector<uint16_t> ops;
  std::vector<GKBitmapTable*> tables;
};

namespace {

// Operation words are stored unsigned; coordinates need the sign back, so 0xFFFF reads as -1.
inline int32_t S16(uint16_t w) { return static_cast<int16_t>(w); }

// Whether the operations from word `first` end with 0 or 1 inside the block,
// every one known and whole.
bool OperationsEndInside(const std::vector<uint16_t>& ops, uint32_t first) {
  size_t i = first;
  while (i < ops.size()) {
    const uint16_t op = ops[i];
    if (op == GK_OP_END_FRAME || op == GK_OP_END_ALL) return true;
    const int32_t words = GKAnimOperationWords(op);
    // A word count of 0 marks an unknown operation, which would leave the walk standing still. The
    // second test makes sure the operands lie inside the block, so later code can read them by
    // index.
    if (words == 0 || i + static_cast<size_t>(words) > ops.size()) return false;
    i += static_cast<size_t>(words);
  }
  return false;
}

// Files before version 1002 stored the draw mirror bits the other way round:
// 1 and 2 swap (0 and 3 read alike). The walk runs in file order up to
// operation 1 and stops at anything it does not know.
void FixOldMirrors(std::vector<uint16_t>& ops) {
  size_t i = 0;
  while (i < ops.size() && ops[i] != GK_OP_END_ALL) {
    const int32_t words = GKAnimOperationWords(ops[i]);
    if (words == 0 || i + static_cast<size_t>(words) > ops.size()) return;
    if (ops[i] == GK_OP_DRAW) {
      uint16_t& mirror = ops[i + 5];
      // Flipping both low bits swaps the two: 1 ^ 3 is 2, and 2 ^ 3 is 1.
      if (mirror != 0 && mirror != 3) mirror ^= 3;
    }
    i += static_cast<size_t>(words);
  }
}

bool ReadWords(GKFile& file, std::vector<uint16_t>& out, size_t count) {
  // The count comes from the file, so it is held against the bytes left before memory is taken for
  // it.
  if (count * 2 > static_cast<size_t>(BytesLeft(file))) return false;
  std::vector<uint8_t> raw(count * 2);
  if (!ReadExactly(file, raw.data(), static_cast<int32_t>(raw.size()))) return false;
  out.resize(count);
  for (size_t i = 0; i < count; ++i) out[i] = ReadU16(&raw[2 * i]);
  return true;
}

// The ANM: chunk, checked throughout so that drawing can trust it.
bool ParseAnimation(GKBFile& file, GKAnimContents& p) {
  if (!file.FindChunk("ANM:", 1)) return false;
  uint8_t head[10];
  if (!ReadExactly(file, head, 10) || head[0] != 'G' || head[1] != 'K') return false;
  // The four header words are read as signed, so a value of 0x8000 or more turns negative; the
  // counts are refused below in that case.
  const int32_t version = S16(ReadU16(head + 2));
  const int32_t indexCount = S16(ReadU16(head + 4));
  const int32_t records = S16(ReadU16(head + 6));
  const int32_t sequences = S16(ReadU16(head + 8));
  if (version > GK_ANIM_VERSION) return false;
  if (indexCount < 0 || records < 0 || sequences < 0) return false;
  uint8_t more[8];
  // From version 1005 the operation size takes four bytes instead of two, which moves width and
  // height two bytes further on.
  const bool wide = version >= 1005;
  if (!ReadExactly(file, more, wide ? 8 : 6)) return false;
  const uint32_t opBytes = wide ? ReadU32(more) : ReadU16(more);
  p.width = ReadU16(more + (wide ? 4 : 2));
  p.height = ReadU16(more + (wide ? 6 : 4));
  const bool extended = version > 1001;
  // These six bytes are stepped over, not used. They overwrite the same array, so the size, width
  // and height must be taken before this read.
  if (extended && !ReadExactly(file, more, 6)) return false;

  if (!ReadWords(file, p.frameMap, static_cast<size_t>(indexCount))) return false;
  // The longer records carry two more bytes at the end; the loop reads the first ten, and the
  // record size serves as the stride.
  const size_t recordBytes = extended ? 12 : 10;
  if (static_cast<size_t>(records) * recordBytes > static_cast<size_t>(BytesLeft(file))) return false;
  std::vector<uint8_t> raw(static_cast<size_t>(records) * recordBytes);
  if (!ReadExactly(file, raw.data(), static_cast<int32_t>(raw.size()))) return false;
  p.frames.resize(static_cast<size_t>(records));
  // First words only grow; a smaller one has passed 65536 words.
  uint32_t carry = 0, previous = 0;
  for (int32_t i = 0; i < records; ++i) {
    const uint8_t* r = &raw[static_cast<size_t>(i) * recordBytes];
    GKAnimFrame& f = p.frames[static_cast<size_t>(i)];
    f.x = static_cast<int16_t>(ReadU16(r));
    f.y = static_cast<int16_t>(ReadU16(r + 2));
    f.w = static_cast<int16_t>(ReadU16(r + 4));
    f.h = static_cast<int16_t>(ReadU16(r + 6));
    uint32_t word = ReadU16(r + 8) + carry;
    // With a previous first word of 65530 and a stored 10, 10 is smaller, so the carry becomes
    // 65536 and the word 65546. A stored 20 after that gives 65556 directly.
    if (word < previous) {
      carry += 65536;
      word += 65536;
    }
    previous = word;
    f.firstWord = word;
  }
  std::vector<uint16_t> seq;
  if (!ReadWords(file, seq, 2 * static_cast<size_t>(sequences))) return false;
  // One entry more than the file has: it is never filled in and closes the list, since the
  // searches stop at id 0. Adopt subtracts it from the count again.
  p.sequences.resize(static_cast<size_t>(sequences) + 1);
  for (int32_t i = 0; i < sequences; ++i) {
    p.sequences[static_cast<size_t>(i)].start = seq[2 * static_cast<size_t>(i)];
    p.sequences[static_cast<size_t>(i)].id = seq[2 * static_cast<size_t>(i) + 1];
  }
  if (opBytes > static_cast<uint32_t>(BytesLeft(file))) return false;
  // The size is in bytes and halves rounding down: 7 bytes give 3 words, and the odd byte is left
  // unread.
  if (!ReadWords(file, p.ops, opBytes / 2)) return false;

  // Everything drawing will index: map entries name records, records start
  // inside the operations, and each record's operations end inside them.
  for (uint16_t m : p.frameMap)
    if (m >= records) return false;
  for (const GKAnimFrame& f : p.frames)
    if (f.firstWord >= p.ops.size() || !OperationsEndInside(p.ops, f.firstWord)) return false;
  // This comes after the checks and changes mirror operands alone, so the operation lengths just
  // checked still hold.
  if (version < 1002) FixOldMirrors(p.ops);
  return true;
}

// Loads the tables TAG: names, in the animation's folder. Ids are counted up
// from 1 until every entry was met.
void LoadTables(GKBFile& file, const char* name, std::vector<GKBitmapTable*>& tables) {
  // The name table is a shared one, so it is emptied before use and again at the end; otherwise
  // names from another animation could mix with these.
  GKStringTableClear(GK_TABLE_ANIM_BITMAPS);
  const int32_t count = GKStringTableLoad(GK_TABLE_ANIM_BITMAPS, &file, "TAG:");
  const char* folderPart = GKGetFolder(name);
  const std::string folder = folderPart ? folderPart : "";
  int32_t found = 0, highest = 0;
  // Ids may have gaps, so the loop counts the entries it meets rather than trusting the count as
  // the highest id. For ids 1, 2 and 5 it stops at 5, with three found.
  for (uint32_t id = 1; found < count && id <= 65535; ++id) {
    if (!GKStringTableGet(GK_TABLE_ANIM_BITMAPS, id)) continue;
    ++found;
    highest = static_cast<int32_t>(id);
  }
  // Sized so that the id itself is the index: a highest id of 5 gives six entries. Entry 0 and the
  // gaps stay null, which is why users of the list test each pointer.
  tables.assign(count > 0 ? static_cast<size_t>(highest) + 1 : 0, nullptr);
  for (int32_t id = 1; id <= highest; ++id) {
    const char* file_name = GKStringTableGet(GK_TABLE_ANIM_BITMAPS, static_cast<uint32_t>(id));
    if (!file_name) continue;
    const std::string path = folder + file_name;
    tables[static_cast<size_t>(id)] = GKBitmapTable::Load(path.c_str(), GKBitmapTable::GetDefaultFlags());
  }
  GKStringTableClear(GK_TABLE_ANIM_BITMAPS);
}

// Puts back a colour taken from GetColor. A 16-bit pixel value between 1 and
// 255 would read as a palette index, so it goes back as a tagged 15-bit
// value, whose low 16 bits are the pixel.
void RestoreColor(GKBuffer* buffer, uint32_t pixel) {
  if (buffer->GetBytesPerPixel() == 2 && pixel >= 1 && pixel <= 255)
    buffer->SetColor(static_cast<GKColor>(GK_COLOR_TAG15 | pixel));
  else
    buffer->SetColor(static_cast<GKColor>(pixel));
}

}  // namespace

// ---- Life -----------------------------------------------------------------------

GKAnim::GKAnim() = default;

GKAnim::~GKAnim() { RemoveTables(); }

// Gives back the one use held on each table. The list is emptied as well, so a second call, as
// from the destructor, releases nothing twice.
void GKAnim::RemoveTables() {
  for (GKBitmapTable* t : tables_)
    if (t) t->Remove();
  tables_.clear();
  tableCount_ = 0;
}

// Takes over the parsed contents by moving them, which leaves the source without tables to
// release. Tables from an earlier load go first, and the scale returns to 1:1.
void GKAnim::Adopt(GKAnimContents& p) {
  RemoveTables();
  width_ = p.width;
  height_ = p.height;
  frameMap_ = std::move(p.frameMap);
  frames_ = std::move(p.frames);
  sequences_ = std::move(p.sequences);
  sequenceCount_ = static_cast<int32_t>(sequences_.size()) - 1;
  ops_ = std::move(p.ops);
  tables_ = std::move(p.tables);
  tableCount_ = static_cast<int32_t>(tables_.size());
  // Without a map, frame numbers are record numbers; with one, several frames may share a record,
  // so the map's length counts.
  frameCount_ = frameMap_.empty() ? static_cast<int32_t>(frames_.size()) : static_cast<int32_t>(frameMap_.size());
  xScaleDen_ = xScaleNum_ = yScaleDen_ = yScaleNum_ = 1;
}

GKAnim* GKAnim::Load(const char* name, GKAnim* object) {
  if (!name || !*name) return nullptr;
  // An animation already loaded under this name is returned with one more use, and the object
  // passed in is then left unfilled. Callers must go on with the returned pointer. A resource of
  // another type under the name does not count as a match.
  if (GKAnim* shared = dynamic_cast<GKAnim*>(GKFindResource(name))) {
    shared->AddUse(1);
    return shared;
  }
  GKBFile file(name, "rb");
  if (!file.IsOpen()) {
    GKLastError = GK_ERR_FILE;
    return nullptr;
  }
  GKAnimContents parsed;
  if (!ParseAnimation(file, parsed)) {
    GKLastError = GK_ERR_FILE;
    return nullptr;
  }
  // From here the parsed contents hold table uses, so a failure below has to release them by hand.
  LoadTables(file, name, parsed.tables);
  GKAnim* anim = object ? object : new (std::nothrow) GKAnim;
  if (!anim) {
    for (GKBitmapTable* t : parsed.tables)
      if (t) t->Remove();
    GKLastError = GK_ERR_NO_MEMORY;
    return nullptr;
  }
  anim->Adopt(parsed);
  anim->SetName(name);
  return anim;
}

// Deletes the object once the base class reports true, so the pointer must not be used after that.
// An object handed to Load must therefore come from new.
bool GKAnim::Remove() {
  if (!GKResource::Remove()) return false;
  delete this;
  return true;
}

// ---- Frames -----------------------------------------------------------------------

GKBitmapTable* GKAnim::GetTable(int32_t tag) const {
  // Tags in the operations are not checked while parsing, so an unknown one ends here as null and
  // the callers skip it.
  return tag >= 0 && tag < tableCount_ ? tables_[static_cast<size_t>(tag)] : nullptr;
}

// Hands the visitor each operation with a pointer to its first word: w[0] is the code, the
// operands start at w[1]. A record out of range visits nothing, so callers can pass the result of
// RecordOf unchecked. The visitor cannot stop the walk.
template <typename Visit>
void GKAnim::ForEachOperation(int32_t record, Visit visit) const {
  if (record < 0 || record >= static_cast<int32_t>(frames_.size())) return;
  size_t i = frames_[static_cast<size_t>(record)].firstWord;
  while (i < ops_.size()) {
    const uint16_t op = ops_[i];
    if (op == GK_OP_END_FRAME || op == GK_OP_END_ALL) return;
    const int32_t words = GKAnimOperationWords(op);
    if (words == 0 || i + static_cast<size_t>(words) > ops_.size()) return;
    visit(op, &ops_[i]);
    i += static_cast<size_t>(words);
  }
}

bool GKAnim::DrawFrame(int32_t n, int32_t x, int32_t y, uint32_t flags) {
  const int32_t record = RecordOf(n);
  if (record < 0) return false;
  // A zero in either part of a scale draws nothing and reports failure.
  if (!xScaleDen_ || !xScaleNum_ || !yScaleDen_ || !yScaleNum_) return false;
  const GKAnimFrame& f = frames_[static_cast<size_t>(record)];
  // Mirroring moves the frame's box within the whole animation: with width 100, a box 30 wide at
  // 10 goes to 100 - 30 - 10 = 60. It is done in unscaled units, so scaling has to follow.
  int32_t fx = (flags & GK_DRAW_MIRROR_X) ? width_ - f.w - f.x : f.x;
  int32_t fy = (flags & GK_DRAW_MIRROR_Y) ? height_ - f.h - f.y : f.y;
  fx = ScaleX(fx);
  fy = ScaleY(fy);
  RunOperations(f, GKWrapAdd(x, fx), GKWrapAdd(y, fy), flags);
  return true;
}

void GKAnim::RunOperations(const GKAnimFrame& frame, int32_t ox, int32_t oy, uint32_t flags) {
  GKBuffer* buffer = GKGetCurrentBuffer();
  // Without a current buffer nothing runs, the sound operations included, though DrawFrame still
  // returns true. The drawing hooks use the current buffer without testing it and depend on this
  // check.
  if (!buffer) return;
  const bool mirrorX = flags & GK_DRAW_MIRROR_X, mirrorY = flags & GK_DRAW_MIRROR_Y;
  const bool scaled = xScaleNum_ != xScaleDen_ || yScaleNum_ != yScaleDen_;
  // The walk of ForEachOperation written out (the frame is one of ours).
  for (size_t i = frame.firstWord; i < ops_.size();) {
    const uint16_t op = ops_[i];
    if (op == GK_OP_END_FRAME || op == GK_OP_END_ALL) return;
    const int32_t words = GKAnimOperationWords(op);
    if (words == 0 || i + static_cast<size_t>(words) > ops_.size()) return;
    const uint16_t* w = &ops_[i];
    // Advanced before the switch, so a break out of any case goes on with the next operation.
    i += static_cast<size_t>(words);
    switch (op) {
      case GK_OP_DRAW: {
        GKBitmapTable* table = GetTable(w[1]);
        GKBitmap* cell = table ? table->GetBitmap(w[2]) : nullptr;
        if (!cell) break;
        const int32_t x = S16(w[3]), y = S16(w[4]);
        // The second half of mirroring, inside the frame's own box: in a frame 50 wide, a cell 20
        // wide at 5 moves to 25. The cell's own image is turned by the draw flags.
        const int32_t bx = mirrorX ? frame.w - x - cell->width : x;
        const int32_t by = mirrorY ? frame.h - cell->height - y : y;
        // Exclusive or, so that a cell stored mirrored comes out unmirrored when the whole frame
        // is mirrored the same way.
        const uint32_t drawFlags = flags ^ w[5];
        if (!scaled)
          DrawBitmap(cell, GKWrapAdd(ox, bx), GKWrapAdd(oy, by), drawFlags);
        else
          DrawBitmapScaled(cell, GKWrapAdd(ox, ScaleX(bx)), GKWrapAdd(oy, ScaleY(by)), ScaleX(cell->width), ScaleY(cell->height),
                           drawFlags);
        break;
      }
      case GK_OP_RECT: {
        const int32_t x = S16(w[1]), y = S16(w[2]), rw = S16(w[3]), rh = S16(w[4]);
        const GKColor outline = w[5];
        // The top bit says whether to fill and the low 15 bits give the fill colour: 0x8005 fills
        // with colour 5.
        const bool filled = (w[6] & 0x8000) != 0;
        const GKColor fill = w[6] & 0x7FFF;
        // Fill mode and colour belong to the buffer, not to the animation, so both are saved here
        // and put back after drawing.
        const bool wasFilled = (buffer->GetFlags() & GK_FILLED) != 0;
        const uint32_t colour = buffer->GetColor();
        if (filled) {
          buffer->SetFlags(GK_FILLED);
          buffer->SetColor(fill);
        } else {
          buffer->ClearFlags(GK_FILLED);
          buffer->SetColor(outline);
        }
        const int32_t rx = mirrorX ? frame.w - x - rw : x;
        const int32_t ry = mirrorY ? frame.h - y - rh : y;
        const GKRect rect(GKWrapAdd(ox, ScaleX(rx)), GKWrapAdd(oy, ScaleY(ry)), ScaleX(rw), ScaleY(rh));
        DrawRect(rect);
        // A filled rectangle is drawn in one colour, so a different outline needs a second,
        // unfilled pass. It has to come second, or the fill would cover it.
        if (filled && outline != fill) {
          buffer->ClearFlags(GK_FILLED);
          buffer->SetColor(outline);
          DrawRect(rect);
        }
        if (wasFilled)
          buffer->SetFlags(GK_FILLED);
        else if (buffer->GetFlags() & GK_FILLED)
          buffer->ClearFlags(GK_FILLED);
        RestoreColor(buffer, colour);
        break;
      }
      case GK_OP_LINE: {
        int32_t x1 = S16(w[1]), y1 = S16(w[2]), x2 = S16(w[3]), y2 = S16(w[4]);
        const uint32_t colour = buffer->GetColor();
        buffer->SetColor(w[5]);
        if (mirrorX) {
          x1 = frame.w - x1;
          x2 = frame.w - x2;
        }
        if (mirrorY) {
          y1 = frame.h - y1;
          y2 = frame.h - y2;
        }
        DrawLine(GKLine(GKWrapAdd(ox, ScaleX(x1)), GKWrapAdd(oy, ScaleY(y1)), GKWrapAdd(ox, ScaleX(x2)),
                        GKWrapAdd(oy, ScaleY(y2))));
        RestoreColor(buffer, colour);
        break;
      }
      case GK_OP_SOUND:
        // Plays with fixed settings: priority 1 and no flags. The longer sound operation below
        // takes both from its operands.
        PlaySound(w[1], 1, 0, 0, -1, 0);
        break;
      case GK_OP_STOP_SOUND:
        StopSound(w[1]);
        break;
      case GK_OP_SOUND_WITH:
        PlaySound(w[1], w[2], w[3], 0, -1, 0);
        break;
      default:
        break;  // 7: a reference rectangle, not drawn
    }
  }
}

// ---- Hooks ------------------------------------------------------------------------

void GKAnim::DrawBitmap(GKBitmap* bitmap, int32_t x, int32_t y, uint32_t flags) {
  GKGetCurrentBuffer()->Draw(bitmap, x, y, flags);
}

void GKAnim::DrawBitmapScaled(GKBitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) {
  GKGetCurrentBuffer()->DrawScaled(bitmap, x, y, w, h, flags);
}

void GKAnim::DrawRect(const GKRect& rect) { GKGetCurrentBuffer()->DrawRect(rect); }

void GKAnim::DrawLine(const GKLine& line) { GKGetCurrentBuffer()->DrawLine(line); }

int32_t GKAnim::PlaySound(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume,
                          int32_t frequency) {
  return GKPlaySound(id, priority, flags, pan, volume, frequency);
}

void GKAnim::StopSound(int32_t id) { GKStopSound(id); }

// ---- Queries ----------------------------------------------------------------------

int32_t GKAnim::GetSequenceAtFrame(int32_t n) const {
  // Returns -1 for a frame out of range and 0 when no sequence starts exactly here; a frame in the
  // middle of a sequence also gives 0.
  if (n < 0 || n >= frameCount_) return -1;
  for (const GKAnimSequence& s : sequences_) {
    if (s.id == 0) break;
    if (s.start == n) return s.id;
  }
  return 0;
}

// Either output may be null, and neither is written when the result is false.
bool GKAnim::GetSequenceInfo(int32_t index, int32_t* id, int32_t* start) const {
  if (index < 0 || index >= sequenceCount_ || sequences_[static_cast<size_t>(index)].id == 0) return false;
  for (int32_t i = 0; i < index; ++i)
    if (sequences_[static_cast<size_t>(i)].id == 0) return false;  // past the list's end
  if (id) *id = sequences_[static_cast<size_t>(index)].id;
  if (start) *start = sequences_[static_cast<size_t>(index)].start;
  return true;
}

int32_t GKAnim::GetSequenceStart(int32_t id) const {
  // The id -1 stands for the end, one past the last frame. An unknown id gives 0 below, which
  // looks the same as a sequence starting at frame 0.
  if (id == -1) return frameCount_;
  for (const GKAnimSequence& s : sequences_) {
    if (s.id == 0) break;
    if (s.id == id) return s.start;
  }
  return 0;
}

int32_t GKAnim::GetSequenceLength(int32_t id) const {
  if (id == -1) return frameCount_;
  const GKAnimSequence* found = nullptr;
  for (const GKAnimSequence& s : sequences_) {
    if (s.id == 0) break;
    if (s.id == id) {
      found = &s;
      break;
    }
  }
  if (!found) return 0;
  // The next sequence is the one starting next after this one, whatever
  // order the file lists them in.
  int32_t end = frameCount_;
  // With starts 0, 10 and 4 in 20 frames, the sequence at 4 ends at 10 and is 6 long, and the one
  // at 10 runs to the end. Sequences sharing a start get the same length.
  for (const GKAnimSequence& s : sequences_) {
    if (s.id == 0) break;
    if (s.start > found->start && s.start < end) end = s.start;
  }
  // A start beyond the last frame would give a negative length; it becomes 0.
  return std::max(0, end - found->start);
}

bool GKAnim::GetAllFramesRect(GKRect& rect) const {
  // Starting from the nominal size keeps the result from being smaller than it. Scale is not
  // applied, and records that no map entry names count too.
  rect = GKRect(0, 0, width_, height_);
  for (const GKAnimFrame& f : frames_) rect.Union(GKRect(f.x, f.y, f.w, f.h));
  return true;
}

void GKAnim::LoadFrame(int32_t n) {
  // The whole-animation case goes straight to the tables and leaves sounds alone; a single frame
  // loads its sounds as well.
  if (n == GK_ALL_FRAMES) {
    for (GKBitmapTable* t : tables_)
      if (t) t->GetBitmap(-1);
    return;
  }
  ForEachOperation(RecordOf(n), [&](uint16_t op, const uint16_t* w) {
    if (op == GK_OP_DRAW) {
      if (GKBitmapTable* t = GetTable(w[1])) t->GetBitmap(w[2]);
    } else if (op == GK_OP_SOUND || op == GK_OP_SOUND_WITH) {
      GKLoadSound(w[1]);
    }
  });
}

// Mirrors LoadFrame. It does not look whether another frame uses the same cell or sound.
void GKAnim::UnloadFrame(int32_t n) {
  if (n == GK_ALL_FRAMES) {
    for (GKBitmapTable* t : tables_)
      if (t) t->UnloadBitmap(-1);
    return;
  }
  ForEachOperation(RecordOf(n), [&](uint16_t op, const uint16_t* w) {
    if (op == GK_OP_DRAW) {
      if (GKBitmapTable* t = GetTable(w[1])) t->UnloadBitmap(w[2]);
    } else if (op == GK_OP_SOUND || op == GK_OP_SOUND_WITH) {
      GKUnloadSound(w[1]);
    }
  });
}

// Locks count per table, not per cell, and once per draw operation: a frame drawing twice from one
// table adds delta twice. Undo a lock with the same n and the negated delta, or the counts will
// not balance.
void GKAnim::LockFrame(int32_t delta, int32_t n) {
  if (n == GK_ALL_FRAMES) {
    for (GKBitmapTable* t : tables_)
      if (t) t->AddLock(delta);
    return;
  }
  ForEachOperation(RecordOf(n), [&](uint16_t op, const uint16_t* w) {
    if (op == GK_OP_DRAW)
      if (GKBitmapTable* t = GetTable(w[1])) t->AddLock(delta);
  });
}

// The deepest table decides: 2 bytes per pixel give 16. Empty tables are passed over, and with
// none left the result is 8.
int32_t GKAnim::GetBitDepth() {
  int32_t bytes = 1;
  for (GKBitmapTable* t : tables_)
    if (t && t->GetCount() > 0) bytes = std::max(bytes, t->GetBytesPerPixel());
  return 8 * bytes;
}

// Finds the first reference rectangle with the key, or with any key when it is 0. The rectangle is
// left unwritten when none is found.
bool GKAnim::GetReferenceRect(int32_t n, int32_t key, GKRect& rect) const {
  const int32_t first = n == GK_ALL_FRAMES ? 0 : n;
  const int32_t last = n == GK_ALL_FRAMES ? frameCount_ - 1 : n;
  for (int32_t i = first; i <= last; ++i) {
    const int32_t record = RecordOf(i);
    if (record < 0) return false;
    const GKAnimFrame& f = frames_[static_cast<size_t>(record)];
    bool found = false;
    ForEachOperation(record, [&](uint16_t op, const uint16_t* w) {
      // The found test keeps the first match, since the walk goes on over the rest of the record.
      if (found || op != GK_OP_REFERENCE || (key != 0 && w[1] != key)) return;
      // Stored relative to the frame, returned relative to the animation: a frame at 10 with a
      // stored 5 gives 15, with no scale or mirroring.
      rect = GKRect(f.x + S16(w[2]), f.y + S16(w[3]), S16(w[4]), S16(w[5]));
      found = true;
    });
    if (found) return true;
  }
  return false;
}

// Changes the size that mirroring and GetAllFramesRect work from; frames and scale stay as they
// are.
void GKAnim::SetSize(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
}
