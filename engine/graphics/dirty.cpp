#include "engine/graphics/dirty.h"

#include <algorithm>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "engine/graphics/buffer.h"

namespace {

constexpr uint32_t kBlockStart = 2;  // pool node flag: first node of a block
constexpr int64_t kMergeSlack = 20;

struct Pool {
  GKDirtyRect* free = nullptr;
  int32_t size = 0;
  int32_t freeCount = 0;
  std::vector<GKDirtyRect*> blocks;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

GKDirtyRect* TakeNode(int32_t grow) {
  Pool& pool = ThePool();
  if (!pool.free) GKDirty::Init(grow);
  GKDirtyRect* node = pool.free;
  if (!node) return nullptr;
  pool.free = node->next;
  --pool.freeCount;
  *node = GKDirtyRect{};
  return node;
}

void GiveNode(GKDirtyRect* node) {
  Pool& pool = ThePool();
  node->next = pool.free;
  node->flags = 0;
  pool.free = node;
  ++pool.freeCount;
}

// Rectangles of a list have right > left and bottom > top: their areas are
// exact in 64 bits unsigned across the whole 32-bit range, and the merge test
// adds two of them in 128 bits, so that no size overflows.
uint64_t AreaOf(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return static_cast<uint64_t>(static_cast<int64_t>(right) - left) *
         static_cast<uint64_t>(static_cast<int64_t>(bottom) - top);
}

bool CheapUnion(uint64_t a, uint64_t b, uint64_t united) {
  return static_cast<unsigned __int128>(a) + b + static_cast<uint64_t>(kMergeSlack) >= united;
}

uint32_t AreaField(const GKDirtyRect& r) { return static_cast<uint32_t>(AreaOf(r.left, r.top, r.right, r.bottom)); }

// Trims n against an existing rectangle e where n sticks out of it on one side
// only; n lying inside e, or around it, is left as it is.
void Trim(GKDirtyRect& n, const GKDirtyRect& e) {
  if (e.top <= n.top && n.bottom <= e.bottom) {
    if (e.left <= n.left && n.left < e.right && e.right < n.right)
      n.left = e.right;
    else if (n.left < e.left && e.left < n.right && n.right <= e.right)
      n.right = e.left;
  }
  if (e.left <= n.left && n.right <= e.right) {
    if (e.top <= n.top && n.top < e.bottom && e.bottom < n.bottom)
      n.top = e.bottom;
    else if (n.top < e.top && e.top < n.bottom && n.bottom <= e.bottom)
      n.bottom = e.top;
  }
}

// Lists this long get a spatial index.
constexpr int32_t kIndexFrom = 16;
// A merge needs the two rectangles within 20 pixels of each other (a wider gap
// alone costs more than 20 pixels), a trim needs them to overlap: an add only
// visits rectangles that meet the new one grown by this much on every side.
constexpr int64_t kReach = kMergeSlack + 1;
// Closer still for a list that only merges, where the new rectangle n only
// grows during its walk: a gap of g pixels beside n costs at least g times n's
// height (the union is at least that tall, and at least as wide as both plus
// the gap), so a rectangle 20 / height + 1 or more pixels to the left or right
// of n never merges with it; likewise above and below with n's width.
int64_t MergeReach(int64_t side) {
  static constexpr int8_t kNear[] = {21, 21, 11, 7, 6, 5, 4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  static_assert(kNear[7] == kMergeSlack / 7 + 1 && kNear[20] == kMergeSlack / 20 + 1);
  return side <= kMergeSlack ? kNear[side] : 1;
}

uint64_t g_stamp = 0;

}  // namespace

// Strips of 16 pixels across and down the first 2048 x 2048 pixels (the
// buffers' own area; edges beyond it fall in the strips at its borders). Each
// rectangle of the list holds a slot: its edges and stamp side by side in one
// small array, and one bit in every column strip and every row strip it
// covers. A query ORs the bits of its column strips and of its row strips; the
// slots set in both cover a cell the query covers, and those that meet the
// query are kept, each once. What an add does to each rectangle it meets is
// the same test as the whole-list walk.
struct GKDirtyIndex {
  static constexpr int kStripShift = 4;
  static constexpr int64_t kStrips = 128;  // per axis
  struct Slot {
    int32_t left, top, right, bottom;
    uint64_t stamp;
    GKDirtyRect* node;  // null: free
  };
  struct Met {
    uint64_t stamp;
    GKDirtyRect* node;
  };
  struct Span {
    int64_t x0, x1, y0, y1;
  };
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  size_t words = 0;            // bit words per strip
  std::vector<uint64_t> cols;  // kStrips strips of `words`, then the rows likewise
  std::vector<Met> found;  // the first `count`: the last gather's
  size_t count = 0;
  int64_t boxL = 0, boxT = 0, boxR = 0, boxB = 0;  // of the last gather
  // A walk gathers this much around the reach, so that a merge that grows
  // the new rectangle a little finds no more to gather.
  static constexpr int64_t kMargin = 4;

  // Clamping both keeps every overlap: intervals that meet still meet.
  static int64_t StripOf(int64_t v) { return std::clamp<int64_t>(v >> kStripShift, 0, kStrips - 1); }
  static Span SpanOf(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    return Span{StripOf(left), StripOf(right - 1), StripOf(top), StripOf(bottom - 1)};
  }
  uint64_t* Col(int64_t x) { return cols.data() + static_cast<size_t>(x) * words; }
  uint64_t* Row(int64_t y) { return cols.data() + static_cast<size_t>(kStrips + y) * words; }
  template <typename F>
  void ForStrips(const Slot& sl, F f) {
    const Span sp = SpanOf(sl.left, sl.top, sl.right, sl.bottom);
    for (int64_t x = sp.x0; x <= sp.x1; ++x) f(Col(x));
    for (int64_t y = sp.y0; y <= sp.y1; ++y) f(Row(y));
  }
  void SetBits(uint32_t s) {
    ForStrips(slots[s], [&](uint64_t* strip) { strip[s >> 6] |= uint64_t{1} << (s & 63); });
  }
  void Grow() {
    words = words ? words * 2 : 2;
    cols.assign(2 * kStrips * words, 0);
    for (uint32_t s = 0; s < slots.size(); ++s)
      if (slots[s].node) SetBits(s);
  }
  void Insert(GKDirtyRect* node) {
    if (freeSlots.empty()) {
      if (slots.size() == words * 64) Grow();
      freeSlots.push_back(static_cast<uint32_t>(slots.size()));
      slots.push_back(Slot{});
      found.resize(slots.size());
    }
    const uint32_t s = freeSlots.back();
    freeSlots.pop_back();
    slots[s] = Slot{node->left, node->top, node->right, node->bottom, node->stamp, node};
    node->slot = s;
    SetBits(s);
  }
  // node took edges holding its old ones: only the strips it newly covers
  // take its bit.
  void Widen(const GKDirtyRect* node) {
    const uint32_t s = node->slot;
    Slot& sl = slots[s];
    const Span was = SpanOf(sl.left, sl.top, sl.right, sl.bottom);
    sl.left = node->left, sl.top = node->top, sl.right = node->right, sl.bottom = node->bottom;
    sl.stamp = node->stamp;
    const Span now = SpanOf(sl.left, sl.top, sl.right, sl.bottom);
    const uint64_t bit = uint64_t{1} << (s & 63);
    for (int64_t x = now.x0; x <= now.x1; ++x)
      if (x < was.x0 || x > was.x1) Col(x)[s >> 6] |= bit;
    for (int64_t y = now.y0; y <= now.y1; ++y)
      if (y < was.y0 || y > was.y1) Row(y)[s >> 6] |= bit;
  }
  void Remove(const GKDirtyRect* node) {
    const uint32_t s = node->slot;
    ForStrips(slots[s], [&](uint64_t* strip) { strip[s >> 6] &= ~(uint64_t{1} << (s & 63)); });
    slots[s].node = nullptr;
    freeSlots.push_back(s);
  }
  void Reset() {
    for (const Slot& sl : slots)
      if (sl.node) ForStrips(sl, [&](uint64_t* strip) { std::fill_n(strip, words, 0); });
    slots.clear();
    freeSlots.clear();
    count = 0;
  }
  // How far from n a rectangle can meet it: kReach (mergeOnly: MergeReach).
  static void Reach(const GKDirtyRect& n, bool mergeOnly, int64_t& rx, int64_t& ry) {
    rx = mergeOnly ? MergeReach(static_cast<int64_t>(n.bottom) - n.top) : kReach;
    ry = mergeOnly ? MergeReach(static_cast<int64_t>(n.right) - n.left) : kReach;
  }
  // The rectangles that may meet n, and some more around, newest first.
  void Gather(const GKDirtyRect& n, bool mergeOnly) {
    int64_t rx, ry;
    Reach(n, mergeOnly, rx, ry);
    GatherIn(n.left - rx - kMargin, n.top - ry - kMargin, n.right + rx + kMargin, n.bottom + ry + kMargin);
  }
  // The last gather holds every rectangle that may meet n.
  bool Covers(const GKDirtyRect& n, bool mergeOnly) const {
    int64_t rx, ry;
    Reach(n, mergeOnly, rx, ry);
    return Covers(n.left - rx, n.top - ry, n.right + rx, n.bottom + ry);
  }
  bool Covers(int64_t l, int64_t t, int64_t r, int64_t b) const {
    return boxL <= l && boxT <= t && r <= boxR && b <= boxB;
  }
  // The rectangles that meet the box (l, t) to (r, b), newest first.
  void GatherIn(int64_t l, int64_t t, int64_t r, int64_t b) {
    boxL = l, boxT = t, boxR = r, boxB = b;
    const Span sp = SpanOf(l, t, r, b);
    const size_t used = (slots.size() + 63) / 64;  // the words that hold slots in use
    Met* out = found.data();
    size_t k = 0;
    auto take = [&](uint64_t m, size_t w) {
      for (; m; m &= m - 1) {
        const Slot& e = slots[w * 64 + static_cast<size_t>(__builtin_ctzll(m))];
        if ((e.left < r) & (l < e.right) & (e.top < b) & (t < e.bottom)) out[k++] = Met{e.stamp, e.node};
      }
    };
    // Two words at a time: strips have an even number of words, and those
    // past the slots are clear.
    for (size_t w = 0; w < used; w += 2) {
      uint64_t across0 = 0, across1 = 0, down0 = 0, down1 = 0;
      for (int64_t x = sp.x0; x <= sp.x1; ++x) {
        const uint64_t* c = Col(x) + w;
        across0 |= c[0];
        across1 |= c[1];
      }
      for (int64_t y = sp.y0; y <= sp.y1; ++y) {
        const uint64_t* c = Row(y) + w;
        down0 |= c[0];
        down1 |= c[1];
      }
      take(across0 & down0, w);
      take(across1 & down1, w + 1);
    }
    // Few as a rule: an insertion sort by falling stamp.
    for (size_t i = 1; i < k; ++i) {
      const Met e = out[i];
      size_t j = i;
      for (; j > 0 && out[j - 1].stamp < e.stamp; --j) out[j] = out[j - 1];
      out[j] = e;
    }
    count = k;
  }
};

int32_t GKDirty::Init(int32_t count) {
  Pool& pool = ThePool();
  if (count < 0) return 0;
  if (count == 0) return pool.size;
  auto* block = static_cast<GKDirtyRect*>(GKAlloc(sizeof(GKDirtyRect) * static_cast<size_t>(count), GK_ALLOC_ZERO));
  if (!block) {
    GKTrace("GKDirty::Init()\nUnable to allocate %d dirty rectangles.", count);
    return 0;
  }
  pool.blocks.push_back(block);
  for (int32_t i = count - 1; i >= 0; --i) GiveNode(&block[i]);
  block[0].flags = kBlockStart;
  pool.size += count;
  return pool.size;
}

bool GKDirty::Reset() {
  Pool& pool = ThePool();
  if (pool.freeCount != pool.size) {
    GKTrace("GKDirty::Reset()\nUnable to free the unused dirty rectangles.  There are still %d rectangles in use.",
            pool.size - pool.freeCount);
    return false;
  }
  for (GKDirtyRect* block : pool.blocks) GKFree(block);
  pool.blocks.clear();
  pool.free = nullptr;
  pool.size = pool.freeCount = 0;
  return true;
}

int32_t GKDirty::PoolSize() { return ThePool().size; }
int32_t GKDirty::PoolFree() { return ThePool().freeCount; }

GKDirty::GKDirty(uint32_t flags) : flags_(flags | GK_DIRTY_HEAD) {}

GKDirty::~GKDirty() {
  Clear();
  delete index_;
}

// Forgets the index without touching the rectangles (they may have moved to
// another list); it is built again once the list is long.
void GKDirty::DropIndex() {
  gathered_ = false;
  if (!indexed_) return;
  index_->Reset();
  indexed_ = false;
}

void GKDirty::Unlink(GKDirtyRect* node) {
  gathered_ = false;
  (node->prev ? node->prev->next : first_) = node->next;
  if (node->next) node->next->prev = node->prev;
  --count_;
}

void GKDirty::Link(GKDirtyRect* node) {
  gathered_ = false;
  if (!first_) {
    left_ = node->left;
    top_ = node->top;
    right_ = node->right;
    bottom_ = node->bottom;
  } else {
    left_ = std::min(left_, node->left);
    top_ = std::min(top_, node->top);
    right_ = std::max(right_, node->right);
    bottom_ = std::max(bottom_, node->bottom);
  }
  node->next = first_;
  node->prev = nullptr;
  if (first_) first_->prev = node;
  first_ = node;
  node->stamp = ++g_stamp;
  ++count_;
  area_ += node->area;
  if (indexed_)
    index_->Insert(node);
  else if (count_ >= kIndexFrom)
    BuildIndex();
}

// The newest rectangle takes the given edges (holding its old ones) and stamp.
void GKDirty::GrowNewest(int32_t left, int32_t top, int32_t right, int32_t bottom, uint64_t stamp) {
  GKDirtyRect* f = first_;
  gathered_ = false;
  area_ -= f->area;
  f->left = left;
  f->top = top;
  f->right = right;
  f->bottom = bottom;
  f->area = AreaField(*f);
  area_ += f->area;
  left_ = std::min(left_, f->left);
  top_ = std::min(top_, f->top);
  right_ = std::max(right_, f->right);
  bottom_ = std::max(bottom_, f->bottom);
  f->stamp = stamp;
  if (indexed_) index_->Widen(f);
}

void GKDirty::Add(int32_t x, int32_t y, int32_t w, int32_t h, const GKRect* clip) {
  if (flags_ & GK_DIRTY_OFF) return;
  GKRect r(x, y, w, h);
  if (clip) r.Intersect(*clip);
  if (r.IsEmpty()) return;
  const bool mergeOnly = (flags_ & (GK_DIRTY_TRIM | GK_DIRTY_MERGE)) == GK_DIRTY_MERGE;
  // Inside the newest rectangle of a list where no two merge: the walk would
  // merge it into that one and find nothing else, which leaves the list as it is.
  if (mergeOnly && settled_ && first_ && ThePool().free && first_->left <= r.x && first_->top <= r.y &&
      r.Right() <= first_->right && r.Bottom() <= first_->bottom)
    return;
  GKDirtyRect* n = TakeNode(GK_DIRTY_GROW_ADD);
  if (!n) {
    // No node to be had: widen the newest rectangle instead of losing the area.
    if (GKDirtyRect* f = first_) {
      GrowNewest(std::min(f->left, r.x), std::min(f->top, r.y), std::max(f->right, r.Right()),
                 std::max(f->bottom, r.Bottom()), f->stamp);
      settled_ = false;
    }
    return;
  }
  n->left = r.x;
  n->top = r.y;
  n->right = r.Right();
  n->bottom = r.Bottom();
  n->area = AreaField(*n);
  // Merging alone keeps a list where no two rectangles merge; trimming or
  // plain adds may not.
  if (!mergeOnly) settled_ = false;
  const bool walks = (flags_ & (GK_DIRTY_TRIM | GK_DIRTY_MERGE)) != 0, viaIndex = walks && indexed_;
  if (walks && !Walk(n)) return;
  Link(n);
  gathered_ = viaIndex;
}

namespace {

enum class Meet { None, Emptied, Merge, Invalid };

// What the walk does with n and an existing rectangle e: trim n (0x10), then
// test the merge (0x8).
[[gnu::always_inline]] inline Meet MeetRect(uint32_t flags, GKDirtyRect& n, const GKDirtyRect& e) {
  if (flags & GK_DIRTY_TRIM) {
    Trim(n, e);
    if (n.right <= n.left || n.bottom <= n.top) return Meet::Emptied;
    n.area = AreaField(n);
  }
  if (flags & GK_DIRTY_MERGE) {
    const int32_t ul = std::min(n.left, e.left), ut = std::min(n.top, e.top);
    const int32_t ur = std::max(n.right, e.right), ub = std::max(n.bottom, e.bottom);
    if (CheapUnion(AreaOf(n.left, n.top, n.right, n.bottom), AreaOf(e.left, e.top, e.right, e.bottom),
                   AreaOf(ul, ut, ur, ub))) {
      if (ur <= ul || ub <= ut) return Meet::Invalid;
      n.left = ul;
      n.top = ut;
      n.right = ur;
      n.bottom = ub;
      n.area = AreaField(n);
      return Meet::Merge;
    }
  }
  return Meet::None;
}

}  // namespace

bool GKDirty::Walk(GKDirtyRect* n) {
  auto refuse = [&](Meet m) {
    if (m == Meet::Invalid) GKTrace("GKDirty::Add()\nInternal error, created an invalid dirty rectangle!");
    GiveNode(n);
    return false;
  };
  // Rectangles beyond the reach of n are passed unchanged, without the test.
  const bool mergeOnly = (flags_ & (GK_DIRTY_TRIM | GK_DIRTY_MERGE)) == GK_DIRTY_MERGE;
  int64_t rx, ry;
  GKDirtyIndex::Reach(*n, mergeOnly, rx, ry);
  auto meet = [&](const GKDirtyRect& e) {
    if (e.left >= n->right + rx || n->left - rx >= e.right || e.top >= n->bottom + ry || n->top - ry >= e.bottom)
      return Meet::None;
    const Meet m = MeetRect(flags_, *n, e);
    if (m == Meet::Merge) GKDirtyIndex::Reach(*n, mergeOnly, rx, ry);
    return m;
  };
  if (!indexed_) {
    // Walk the list; after a merge the walk goes round again until it has
    // seen every remaining rectangle once without merging.
    int32_t remaining = Count();
    int32_t sinceMerge = 0;
    bool merged = false;
    GKDirtyRect* e = first_;
    for (;;) {
      if (merged && sinceMerge >= remaining) break;
      if (!e) {
        if (!merged) break;
        e = first_;
        if (!e) break;
      }
      const Meet m = meet(*e);
      if (m == Meet::Emptied || m == Meet::Invalid) return refuse(m);
      if (m == Meet::Merge) {
        GKDirtyRect* after = e->next;
        Unlink(e);
        area_ -= e->area;
        GiveNode(e);
        --remaining;
        merged = true;
        sinceMerge = 0;
        e = after;
        continue;
      }
      ++sinceMerge;
      e = e->next;
    }
    return true;
  }
  // The same walk over the rectangles that can meet n (the others it would
  // pass unchanged), in list order: newest first, that is by falling stamp.
  // After a merge it goes on past the merged rectangle to the end, then from
  // the front until it is back where that merge was.
  const std::vector<GKDirtyIndex::Met>& met = index_->found;
  const size_t& found = index_->count;
  index_->Gather(*n, mergeOnly);
  bool merged = false, wrapped = false;
  uint64_t lastMerge = 0, before = UINT64_MAX;  // the next visit has a stamp below `before`
  size_t i = 0;
  for (;;) {
    while (i < found && met[i].stamp >= before) ++i;
    if (i == found) {
      if (!merged || wrapped) break;
      wrapped = true;
      before = UINT64_MAX;
      i = 0;
      continue;
    }
    GKDirtyRect* e = met[i].node;
    if (!e) {  // merged already
      ++i;
      continue;
    }
    if (wrapped && met[i].stamp < lastMerge) break;
    const Meet m = meet(*e);
    if (m == Meet::Emptied || m == Meet::Invalid) return refuse(m);
    if (m == Meet::Merge) {
      lastMerge = before = met[i].stamp;
      merged = true;
      wrapped = false;
      index_->Remove(e);
      Unlink(e);
      area_ -= e->area;
      GiveNode(e);
      // The rest still holds every rectangle that can meet the grown n, or
      // it is gathered again.
      if (index_->Covers(*n, mergeOnly)) {
        index_->found[i++].node = nullptr;
      } else {
        index_->Gather(*n, mergeOnly);
        i = 0;
      }
      continue;
    }
    before = met[i].stamp;
    ++i;
  }
  return true;
}

void GKDirty::AddLine(const GKLine& line, const GKRect* clip) { AddLineAt(line, clip, 0); }

namespace {

// The box of a line: its end points' box widened by a pixel on both sides
// across the line.
GKRect LineBox(const GKLine& line) {
  const int32_t minX = std::min(line.x1, line.x2), maxX = std::max(line.x1, line.x2);
  const int32_t minY = std::min(line.y1, line.y2), maxY = std::max(line.y1, line.y2);
  int32_t x = minX, y = minY;
  int32_t w = GKWrapAdd(GKWrapSub(maxX, minX), 1), h = GKWrapAdd(GKWrapSub(maxY, minY), 1);
  if (w < h) {
    x = GKWrapSub(x, 1);
    w = GKWrapAdd(w, 2);
  } else {
    y = GKWrapSub(y, 1);
    h = GKWrapAdd(h, 2);
  }
  return GKRect(x, y, w, h);
}

// Lines whose boxes are longer than this both ways are split.
bool SplitsLine(const GKRect& box) { return box.w > 16 && box.h > 16; }

// The box AddLine adds for a line that it does not split; false for a line it
// splits.
bool UnsplitLineBox(const GKLine& line, GKRect& box) {
  box = LineBox(line);
  return !SplitsLine(box);
}

bool Inside(const GKRect& r, int64_t l, int64_t t, int64_t rr, int64_t b) {
  return l <= r.x && t <= r.y && r.Right() <= rr && r.Bottom() <= b;
}

bool Merges(int64_t l, int64_t t, int64_t r, int64_t b, const GKDirtyRect& e) {
  return CheapUnion(
      AreaOf(static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(b)),
      AreaOf(e.left, e.top, e.right, e.bottom),
      AreaOf(static_cast<int32_t>(std::min<int64_t>(l, e.left)), static_cast<int32_t>(std::min<int64_t>(t, e.top)),
             static_cast<int32_t>(std::max<int64_t>(r, e.right)), static_cast<int32_t>(std::max<int64_t>(b, e.bottom))));
}

}  // namespace

void GKDirty::AddLines(const GKLine* lines, int32_t count, const GKRect* clip) {
  if (flags_ & GK_DIRTY_OFF) return;
  constexpr int32_t kMost = 8;
  GKRect boxes[kMost];
  bool whole = count <= kMost;
  for (int32_t i = 0; whole && i < count; ++i) whole = UnsplitLineBox(lines[i], boxes[i]);
  if (whole && AddAtOnce(boxes, count, clip)) return;
  for (int32_t i = 0; i < count; ++i) AddLine(lines[i], clip);
}

// The boxes added one by one to a list that only merges, where each lies
// inside the newest rectangle or merges with it, and no rectangle on the way
// merges with any other of the list: then the newest rectangle only grows to
// take them in. false (nothing done) in every other case.
bool GKDirty::AddAtOnce(const GKRect* boxes, int32_t count, const GKRect* clip) {
  if ((flags_ & (GK_DIRTY_TRIM | GK_DIRTY_MERGE)) != GK_DIRTY_MERGE || !settled_ || !first_ || !ThePool().free)
    return false;
  constexpr int32_t kMost = 8;
  if (count > kMost) return false;
  struct Box {
    int64_t l, t, r, b;
  };
  Box steps[kMost];
  int32_t n = 0;
  Box cur{first_->left, first_->top, first_->right, first_->bottom};
  for (int32_t i = 0; i < count; ++i) {
    GKRect r = boxes[i];
    if (clip) r.Intersect(*clip);
    if (r.IsEmpty() || Inside(r, cur.l, cur.t, cur.r, cur.b)) continue;
    GKDirtyRect e;
    e.left = r.x, e.top = r.y, e.right = r.Right(), e.bottom = r.Bottom();
    if (!Merges(cur.l, cur.t, cur.r, cur.b, e)) return false;
    cur = Box{std::min<int64_t>(cur.l, e.left), std::min<int64_t>(cur.t, e.top), std::max<int64_t>(cur.r, e.right),
              std::max<int64_t>(cur.b, e.bottom)};
    steps[n++] = cur;
  }
  if (n == 0) return true;
  // No step may merge with a rectangle after the newest. Each step holds the
  // first, so reaches no further from the last than the first reaches.
  const Box& s0 = steps[0];
  const int64_t rx = MergeReach(s0.b - s0.t), ry = MergeReach(s0.r - s0.l);
  auto mergesAny = [&](const GKDirtyRect& e) {
    // Beyond that reach of the last step, e is beyond the reach of every one.
    if (e.left >= cur.r + rx || cur.l - rx >= e.right || e.top >= cur.b + ry || cur.t - ry >= e.bottom) return false;
    for (int32_t k = 0; k < n; ++k)
      if (Merges(steps[k].l, steps[k].t, steps[k].r, steps[k].b, e)) return true;
    return false;
  };
  if (indexed_) {
    // The last walk's rectangles serve while the list is as it left it.
    if (!gathered_ || !index_->Covers(cur.l - rx, cur.t - ry, cur.r + rx, cur.b + ry))
      index_->GatherIn(cur.l - rx, cur.t - ry, cur.r + rx, cur.b + ry);
    for (size_t i = 0; i < index_->count; ++i) {
      const GKDirtyRect* e = index_->found[i].node;
      if (e && e != first_ && mergesAny(*e)) return false;
    }
  } else {
    for (const GKDirtyRect* e = first_->next; e; e = e->next)
      if (mergesAny(*e)) return false;
  }
  GrowNewest(static_cast<int32_t>(cur.l), static_cast<int32_t>(cur.t), static_cast<int32_t>(cur.r),
             static_cast<int32_t>(cur.b), ++g_stamp);
  return true;
}

void GKDirty::AddLineAt(const GKLine& line, const GKRect* clip, int32_t depth) {
  if (flags_ & GK_DIRTY_OFF) return;
  const GKRect box = LineBox(line);
  if (SplitsLine(box) && depth < 2) {
    const int32_t dx = GKWrapSub(line.x2, line.x1), dy = GKWrapSub(line.y2, line.y1);
    const GKPoint m(GKWrapAdd(line.x1, dx / 2), GKWrapAdd(line.y1, dy / 2));
    AddLineAt(GKLine(line.x1, line.y1, m.x, m.y), clip, depth + 1);
    AddLineAt(GKLine(m.x, m.y, line.x2, line.y2), clip, depth + 1);
    AddLineAt(GKLine(GKWrapSub(m.x, GKWrapSub(m.x, line.x1) / 4), GKWrapSub(m.y, GKWrapSub(m.y, line.y1) / 4),
                     GKWrapAdd(m.x, GKWrapSub(line.x2, m.x) / 4), GKWrapAdd(m.y, GKWrapSub(line.y2, m.y) / 4)),
              clip, depth + 1);
    return;
  }
  Add(box.x, box.y, box.w, box.h, clip);
}

void GKDirty::CopyFrom(const GKDirty& other, int32_t grow) {
  GKDirtyRect* last = nullptr;
  for (const GKDirtyRect* r = other.first_; r; r = r->next) {
    GKDirtyRect* n = TakeNode(grow);
    if (!n) break;
    *n = *r;  // the stamp too: the copy keeps the order
    n->next = nullptr;
    n->prev = last;
    (last ? last->next : first_) = n;
    last = n;
    ++count_;
  }
  area_ = other.area_;
  left_ = other.left_;
  top_ = other.top_;
  right_ = other.right_;
  bottom_ = other.bottom_;
  settled_ = other.settled_ && count_ == other.count_;
  BuildIndex();
}

void GKDirty::BuildIndex() {
  DropIndex();
  if (count_ < kIndexFrom) return;
  if (!index_) index_ = new GKDirtyIndex;
  indexed_ = true;
  for (GKDirtyRect* r = first_; r; r = r->next) index_->Insert(r);
}

void GKDirty::AddList(const GKDirty& other, const GKRect* clip) {
  if (&other == this || (flags_ & GK_DIRTY_OFF) || !other.first_) return;
  if (!first_) {
    CopyFrom(other, GK_DIRTY_GROW_COPY);
    return;
  }
  for (const GKDirtyRect* r = other.first_; r; r = r->next)
    Add(r->left, r->top, r->right - r->left, r->bottom - r->top, clip);
}

void GKDirty::Flush(GKBuffer* buffer) {
  if (!first_) return;
  if (!buffer) buffer = GKGetCurrentBuffer();
  const bool outline = (flags_ & GK_DIRTY_OUTLINE) != 0;
  uint32_t filled = 0;
  GKRect clip;
  GKDirty* own = buffer->GetDirtyList();
  uint32_t ownFlags = 0;
  if (outline) {
    filled = buffer->ClearFlags(GK_FILLED);
    buffer->GetClipRect(clip);
    buffer->SetClipRectXYWH(0, 0, buffer->GetWidth(), buffer->GetHeight());
    if (own) {
      ownFlags = own->flags_;
      own->flags_ = (ownFlags & 0x1C) | 0x21;
    }
  }
  buffer->Prepare(1);
  for (const GKDirtyRect* r = first_; r; r = r->next) {
    const GKRect rect = r->ToRect();
    if (outline) buffer->DrawRect(rect);
    buffer->Show(rect);
  }
  buffer->Finish(1);
  if (outline) {
    buffer->SetFlags(filled);
    buffer->SetClipRect(clip);
    if (own) own->flags_ = (ownFlags & 0x3C) | 1;
  }
}

void GKDirty::Clear() {
  gathered_ = false;
  if (indexed_) {
    index_->Reset();
    indexed_ = false;
  }
  settled_ = true;
  while (GKDirtyRect* r = first_) {
    first_ = r->next;
    GiveNode(r);
  }
  count_ = 0;
  area_ = 0;
  left_ = top_ = right_ = bottom_ = 0;
}

GKDirty* GKDirty::Clone() const {
  auto* list = new GKDirty(GK_DIRTY_BUFFER_LIST);
  list->CopyFrom(*this, GK_DIRTY_GROW_COPY);
  return list;
}

void GKDirty::MoveTo(GKDirty* other) {
  if (!other || other == this) return;
  if (other->first_) {
    other->AddList(*this, nullptr);
    Clear();
    return;
  }
  other->first_ = first_;
  other->settled_ = settled_;
  DropIndex();
  other->count_ = count_;
  other->area_ = area_;
  other->left_ = left_;
  other->top_ = top_;
  other->right_ = right_;
  other->bottom_ = bottom_;
  other->BuildIndex();
  first_ = nullptr;
  count_ = 0;
  area_ = 0;
  left_ = top_ = right_ = bottom_ = 0;
  settled_ = true;
}
