// Lists of changed rectangles of a buffer. Drawing adds the areas it touches;
// once a frame the buffer shows them and empties the list. Lists can trim new
// rectangles against old ones, merge those that cost little, split the boxes
// of long slanted lines and outline what they show. All lists take their
// nodes from one shared pool.
#pragma once

#include <cstdint>

#include "engine/graphics/geometry.h"

class GKBuffer;
struct GKDirtyIndex;

// List flags.
constexpr uint32_t GK_DIRTY_HEAD = 0x1;
constexpr uint32_t GK_DIRTY_OUTLINE = 0x4;  // outline each rectangle when flushing
constexpr uint32_t GK_DIRTY_MERGE = 0x8;    // merge when the union costs at most 20 pixels more
constexpr uint32_t GK_DIRTY_TRIM = 0x10;    // trim new rectangles against existing ones
constexpr uint32_t GK_DIRTY_OFF = 0x20;     // adding does nothing
constexpr uint32_t GK_DIRTY_BUFFER_LIST = GK_DIRTY_HEAD | GK_DIRTY_MERGE;

// Pool growth steps.
constexpr int32_t GK_DIRTY_GROW_ADD = 1170;
constexpr int32_t GK_DIRTY_GROW_COPY = 585;

// A rectangle of a list (edges: left and top inclusive, right and bottom
// exclusive).
struct GKDirtyRect {
  GKDirtyRect* next = nullptr;
  uint32_t area = 0;
  uint32_t flags = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  // Kept for the list's spatial index: the previous rectangle, the add's
  // number (lists hold their rectangles newest first, so in falling numbers)
  // and the rectangle's slot in the index.
  GKDirtyRect* prev = nullptr;
  uint64_t stamp = 0;
  uint32_t slot = 0;
  GKRect ToRect() const { return GKRect(left, top, right - left, bottom - top); }
};

class GKDirty {
 public:
  explicit GKDirty(uint32_t flags = GK_DIRTY_BUFFER_LIST);
  GKDirty(const GKDirty&) = delete;
  GKDirty& operator=(const GKDirty&) = delete;
  // Gives the rectangles back to the pool.
  ~GKDirty();

  // Grows the pool by count zeroed nodes in one block; returns the pool size
  // (0 for a negative count or when out of memory).
  static int32_t Init(int32_t count);
  // Frees the pool when no node is in use; false (and a report) otherwise.
  static bool Reset();
  static int32_t PoolSize();
  static int32_t PoolFree();

  // clip null: no cut.
  void Add(int32_t x, int32_t y, int32_t w, int32_t h, const GKRect* clip);
  void AddRect(const GKRect& rect, const GKRect* clip) { Add(rect.x, rect.y, rect.w, rect.h, clip); }
  // The box of a line, long slanted lines split in up to nine boxes.
  void AddLine(const GKLine& line, const GKRect* clip);
  // AddLine of each line in turn (the sides of an outlined box): where the
  // boxes only grow the newest rectangle one after the other, it grows at once.
  void AddLines(const GKLine* lines, int32_t count, const GKRect* clip);
  // Every rectangle of other; an empty list takes them over as they are.
  void AddList(const GKDirty& other, const GKRect* clip);
  // Shows every rectangle on buffer (null: the current target), in list order;
  // the list is kept.
  void Flush(GKBuffer* buffer);
  void Clear();
  // A new list (flags 9) with copies of the rectangles, bounding box and area.
  GKDirty* Clone() const;
  // Hands every rectangle to other, then this list is empty.
  void MoveTo(GKDirty* other);

  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags | GK_DIRTY_HEAD; }
  const GKDirtyRect* First() const { return first_; }
  int32_t Count() const { return count_; }
  uint32_t GetArea() const { return area_; }
  // Bounding box as x, y, w, h (all 0 when empty).
  GKRect GetBounds() const { return GKRect(left_, top_, right_ - left_, bottom_ - top_); }
  bool IsEmpty() const { return first_ == nullptr; }

 private:
  void Link(GKDirtyRect* node);
  void Unlink(GKDirtyRect* node);
  // The trim and merge walk of Add over the rectangles that can touch n; false
  // when n was given back.
  bool Walk(GKDirtyRect* n);
  void DropIndex();
  void BuildIndex();
  void AddLineAt(const GKLine& line, const GKRect* clip, int32_t depth);
  bool AddAtOnce(const GKRect* boxes, int32_t count, const GKRect* clip);
  void GrowNewest(int32_t left, int32_t top, int32_t right, int32_t bottom, uint64_t stamp);
  void CopyFrom(const GKDirty& other, int32_t grow);

  GKDirtyRect* first_ = nullptr;
  int32_t count_ = 0;
  uint32_t area_ = 0;
  uint32_t flags_ = GK_DIRTY_BUFFER_LIST;
  int32_t left_ = 0;
  int32_t top_ = 0;
  int32_t right_ = 0;
  int32_t bottom_ = 0;
  // Cells of the rectangles, built once a list grows long (see dirty.cpp).
  GKDirtyIndex* index_ = nullptr;
  bool indexed_ = false;
  // The index's last gather holds every rectangle of the list that meets its
  // box, but for the newest maybe (the list is as the last walk left it).
  bool gathered_ = false;
  // No two rectangles of the list pass the merge test (every add since the
  // list was empty merged only).
  bool settled_ = true;
};
