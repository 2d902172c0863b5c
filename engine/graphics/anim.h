// GKAnim: a named, shared animation. Each frame is a short program of 16-bit
// operation words that draws cells of bitmap tables, rectangles and lines and
// starts or stops sounds; sequences name runs of frames. Frames draw into the
// current target through virtual operations that a derived class may change.
//
// ".gka": a chunked file with "ANM:" and "TAG:". ANM: holds, little-endian:
// 'G' 'K', s16 version (at most 1005), s16 index count (frame-map entries, 0
// for none), s16 frame records, s16 sequence count, operation bytes (u16
// before version 1005, u32 from it), u16 width, u16 height, 6 reserved bytes
// after version 1001; the frame map (u16 each); the frame records (s16 x, y,
// w, h, u16 first operation word, 2 reserved bytes after version 1001; the
// first words only grow, so a smaller one carries 65536 words); the sequences
// (u16 start frame, u16 id); the operation words. TAG: is a keyed string
// table: tag id -> bitmap-table file, relative to the animation's folder.
//
// Operations (words, operation word included):
//   0 (1) end of the frame      1 (1) end of all operations
//   2 (6) tag, cell, x, y, mirror: draw a cell (mirror bits 1 x, 2 y)
//   3 (7) x, y, w, h, outline, fill: rectangle, filled with fill & 0x7FFF
//         when fill bit 15 is set
//   4 (6) x1, y1, x2, y2, colour: line
//   5 (2) id: play a sound      6 (2) id: stop a sound
//   7 (6) key, x, y, w, h: reference rectangle, not drawn
//   8 (4) id, priority, flags: play a sound
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/resource.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/geometry.h"

class GKBitmapTable;
struct GKAnimContents;  // what a file holds, checked (anim.cpp)

// The frame number that stands for every frame where an operation takes it.
constexpr int32_t GK_ALL_FRAMES = 7777;
constexpr int32_t GK_ANIM_VERSION = 1005;

enum GKAnimOp : uint16_t {
  GK_OP_END_FRAME = 0,
  GK_OP_END_ALL = 1,
  GK_OP_DRAW = 2,
  GK_OP_RECT = 3,
  GK_OP_LINE = 4,
  GK_OP_SOUND = 5,
  GK_OP_STOP_SOUND = 6,
  GK_OP_REFERENCE = 7,
  GK_OP_SOUND_WITH = 8,
};

struct GKAnimFrame {
  int16_t x = 0;
  int16_t y = 0;
  int16_t w = 0;
  int16_t h = 0;
  uint32_t firstWord = 0;  // into the operation words
};

struct GKAnimSequence {
  uint16_t start = 0;
  uint16_t id = 0;  // 0 ends the list
};

class GKAnim : public GKResource {
 public:
  GKAnim();
  ~GKAnim() override;

  // The listed animation of that name with one more use, else the file read
  // into object (or a new GKAnim) and its bitmap tables loaded. Null for a
  // missing or damaged file (GKLastError 2); object is then left as it was.
  static GKAnim* Load(const char* name, GKAnim* object = nullptr);
  // One use less; the last removes the tables and deletes the animation.
  bool Remove() override;

  // Public frame n with the animation's origin at x, y (flags 1 mirror x,
  // 2 mirror y). False for n outside 0..frame count - 1 or a scale field of 0.
  bool DrawFrame(int32_t n, int32_t x, int32_t y, uint32_t flags);

  // The id of the sequence starting at frame n, 0 for none, -1 when n is not
  // a frame.
  int32_t GetSequenceAtFrame(int32_t n) const;
  // Of the index-th sequence; false when there is none.
  bool GetSequenceInfo(int32_t index, int32_t* id, int32_t* start) const;
  // Start frame of the sequence, 0 when absent; -1 gives the frame count.
  int32_t GetSequenceStart(int32_t id) const;
  // Frames up to the next sequence's start (the next larger start frame), or
  // to the frame count for the last; 0 when absent; -1 gives the frame count.
  int32_t GetSequenceLength(int32_t id) const;
  // Frame n's rectangle; for GK_ALL_FRAMES the union of (0, 0, width,
  // height) and every frame's. False when n is out of range. (Here, as the
  // frame lookups below: parts ask for it many times a frame.)
  bool GetFrameRect(int32_t n, GKRect& rect) const {
    if (n == GK_ALL_FRAMES) return GetAllFramesRect(rect);
    const GKAnimFrame* f = GetFrame(n);
    if (!f) return false;
    rect = GKRect(f->x, f->y, f->w, f->h);
    return true;
  }
  // Reads the cells frame n draws and preloads its sounds (GK_ALL_FRAMES:
  // every cell of every table); UnloadFrame the reverse.
  void LoadFrame(int32_t n);
  void UnloadFrame(int32_t n);
  // AddLock (delta) on the table of each draw of frame n (GK_ALL_FRAMES: once
  // on every table).
  void LockFrame(int32_t delta, int32_t n);
  // 8 x the largest bytes per pixel of the tables, at least 8.
  int32_t GetBitDepth();
  // The first reference rectangle of frame n (GK_ALL_FRAMES: of all frames
  // in order) whose key matches (0: any), placed in the frame.
  bool GetReferenceRect(int32_t n, int32_t key, GKRect& rect) const;
  void SetSize(int32_t width, int32_t height);

  int32_t GetFrameCount() const { return frameCount_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetSequenceCount() const { return sequenceCount_; }
  int32_t GetTableCount() const { return tableCount_; }
  // The table of a tag id, or null.
  GKBitmapTable* GetTable(int32_t tag) const;
  // The frame record of public frame n, or null.
  const GKAnimFrame* GetFrame(int32_t n) const {
    const int32_t r = RecordOf(n);
    return r < 0 ? nullptr : &frames_[static_cast<size_t>(r)];
  }
  const uint16_t* GetOperations() const { return ops_.data(); }
  uint32_t GetOperationWords() const { return static_cast<uint32_t>(ops_.size()); }

 protected:
  // How the frame's operations reach the buffer and the sound devices.
  virtual void DrawBitmap(GKBitmap* bitmap, int32_t x, int32_t y, uint32_t flags);
  virtual void DrawBitmapScaled(GKBitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags);
  virtual void DrawRect(const GKRect& rect);
  virtual void DrawLine(const GKLine& line);
  virtual int32_t PlaySound(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume,
                            int32_t frequency);
  virtual void StopSound(int32_t id);

  // Drawing is scaled by numerator / denominator (1 after loading).
  int32_t xScaleDen_ = 1;
  int32_t xScaleNum_ = 1;
  int32_t yScaleDen_ = 1;
  int32_t yScaleNum_ = 1;

 private:
  void Adopt(GKAnimContents& contents);
  void RemoveTables();
  // The frame record of public frame n, -1 outside.
  int32_t RecordOf(int32_t n) const {
    if (n < 0 || n >= frameCount_) return -1;
    return frameMap_.empty() ? n : frameMap_[static_cast<size_t>(n)];
  }
  bool GetAllFramesRect(GKRect& rect) const;
  void RunOperations(const GKAnimFrame& frame, int32_t ox, int32_t oy, uint32_t flags);
  int32_t ScaleX(int32_t v) const {
    return xScaleNum_ == xScaleDen_ ? v : static_cast<int32_t>(static_cast<int64_t>(v) * xScaleNum_ / xScaleDen_);
  }
  int32_t ScaleY(int32_t v) const {
    return yScaleNum_ == yScaleDen_ ? v : static_cast<int32_t>(static_cast<int64_t>(v) * yScaleNum_ / yScaleDen_);
  }
  // Calls visit(op, words) for each operation of record r up to its end.
  template <typename Visit>
  void ForEachOperation(int32_t record, Visit visit) const;

  std::vector<uint16_t> ops_;
  std::vector<uint16_t> frameMap_;  // empty: public frame n is record n
  std::vector<GKAnimFrame> frames_;
  std::vector<GKAnimSequence> sequences_;  // the file's records and the ending one
  int32_t sequenceCount_ = 0;
  int32_t frameCount_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t tableCount_ = 0;
  std::vector<GKBitmapTable*> tables_;
};

// Operation lengths in words (0 for an unknown operation).
inline int32_t GKAnimOperationWords(uint16_t op) {
  switch (op) {
    case GK_OP_END_FRAME:
    case GK_OP_END_ALL:
      return 1;
    case GK_OP_DRAW:
    case GK_OP_LINE:
    case GK_OP_REFERENCE:
      return 6;
    case GK_OP_RECT:
      return 7;
    case GK_OP_SOUND:
    case GK_OP_STOP_SOUND:
      return 2;
    case GK_OP_SOUND_WITH:
      return 4;
    default:
      return 0;
  }
}
