#include "game/machine/draw/redraw.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/memory.h"
#include "engine/graphics/buffer.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/program_loop.h"
#include "game/machine/draw/drawhooks.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/files/filehooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/goals.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/rope.h"
#include "game/machine/sim/tension.h"

EraseRect* FreeEraseRects = nullptr;
EraseRect* PendingEraseRects = nullptr;
EraseRect* DrawnEraseRects = nullptr;
bool EraseRectAdded = false;
uint32_t PlayfieldFrameCounter = 0;
int32_t LastResolvedColour = 20;

namespace {

// The blocks the nodes came from, kept only so that tests can start afresh.
std::vector<EraseRect*> gBlocks;

// Steps of a walk along a rope: never more than the pool holds.
constexpr int32_t kRopeWalkLimit = kPartPoolSize;

// The stand-in playfield region.
struct StandIn {
  GKBuffer* buffer = nullptr;
  GKRect rect;
  std::vector<GKRect> clips;
};
// Made on first use: the hooks' defaults are installed during start-up.
StandIn& Region() {
  static StandIn region;
  return region;
}

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

uint32_t Measure(const EraseRect& r) {
  return static_cast<uint32_t>(Mul(Sub(r.x2, r.x1) / 8, Sub(r.y2, r.y1)));
}

void Release(EraseRect* node) {
  node->next = FreeEraseRects;
  FreeEraseRects = node;
}

void ReleaseList(EraseRect*& list) {
  while (EraseRect* n = list) {
    list = n->next;
    Release(n);
  }
}

// The pending list's boxes side by side, one lane per kind, each oldest first
// (the list's reverse), so that the merge walk of every queued rectangle and
// the redraw marks read small blocks of edges instead of following the
// nodes; a merge only ever joins nodes of one kind, and the walk passes the
// others unchanged. Only this file changes the pending list, and it keeps the
// lanes in step; the head is checked all the same, and lanes that do not
// match are made again from the list. A merged box keeps its place without
// its node, its edges turned inside out so that no bounded area meets it,
// until the lane is made again.
constexpr int32_t kPlainCoord = 1 << 14;
bool Plain(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return x1 >= -kPlainCoord && y1 >= -kPlainCoord && x2 <= kPlainCoord && y2 <= kPlainCoord;
}

// Eight places of a lane: their edges in 16 bits (only read while every box
// of the lane lies in the plain range) and the box around all that were
// placed there, which only grows until the lane is made again. Neighbouring
// places hold rectangles queued one after the other, mostly near each other,
// so a block's box passes most blocks whole.
constexpr int32_t kBlock = 8;
struct LaneBlock {
  int16_t x1[kBlock], y1[kBlock], x2[kBlock], y2[kBlock];
  int16_t l, t, r, b;
};
// Exact for the plain range; beyond it the lane is wide and its blocks unread.
int16_t Short(int32_t v) { return static_cast<int16_t>(v); }
LaneBlock EmptyBlock() {
  LaneBlock k;
  for (int32_t j = 0; j < kBlock; ++j) {
    k.x1[j] = k.y1[j] = INT16_MAX;
    k.x2[j] = k.y2[j] = INT16_MIN;
  }
  k.l = k.t = INT16_MAX;
  k.r = k.b = INT16_MIN;
  return k;
}

struct PendingLane {
  int32_t kind = 0;
  std::vector<LaneBlock> blocks;
  std::vector<EraseRect*> node;  // by place; null: merged away
  bool wide = false;  // holds a box beyond the plain range (see ReachOf)

  int32_t Size() const { return static_cast<int32_t>(node.size()); }
  void Push(EraseRect* n) {
    const int32_t i = Size();
    if (i % kBlock == 0) blocks.push_back(EmptyBlock());
    LaneBlock& k = blocks.back();
    const int32_t j = i % kBlock;
    k.x1[j] = Short(n->x1);
    k.y1[j] = Short(n->y1);
    k.x2[j] = Short(n->x2);
    k.y2[j] = Short(n->y2);
    k.l = std::min(k.l, k.x1[j]);
    k.t = std::min(k.t, k.y1[j]);
    k.r = std::max(k.r, k.x2[j]);
    k.b = std::max(k.b, k.y2[j]);
    node.push_back(n);
    wide = wide || !Plain(n->x1, n->y1, n->x2, n->y2);
  }
  void Remove(int32_t i) {
    node[static_cast<size_t>(i)] = nullptr;
    LaneBlock& k = blocks[static_cast<size_t>(i / kBlock)];
    const int32_t j = i % kBlock;
    k.x1[j] = k.y1[j] = INT16_MAX;
    k.x2[j] = k.y2[j] = INT16_MIN;
  }
  void Clear() {
    blocks.clear();
    node.clear();
    wide = false;
  }
};
std::vector<PendingLane> gLanes;
EraseRect* gLanesHead = nullptr;  // the list's head the lanes were made for

PendingLane& Lane(int32_t kind) {
  for (PendingLane& l : gLanes)
    if (l.kind == kind) return l;
  gLanes.emplace_back();
  gLanes.back().kind = kind;
  return gLanes.back();
}

// Kinds 1 and 2 queue each rectangle twice, first as their twin 65 or 66:
// while the lanes of a kind and its twin hold the same boxes in the same
// places, the kind's walk merges where its twin's just did, so it repeats
// that walk's merges instead of walking again. Any other change to either
// lane ends the likeness until the lanes are made again and compared.
bool gTwinned[2] = {true, true};  // kinds 1 and 2 alike their twins
uint32_t gLaneBuilds = 0;
struct TwinWalk {
  bool expected = false;  // the next walk is the twin's of the caller
  bool edgesKnown = false;  // its clip edges, from the regions' own sums
  GKRect edges;
  bool valid = false;     // the twin's walk of the caller's rectangle
  bool twinned = false;   // the lanes were alike before it
  uint32_t builds = 0;
  int32_t size = 0;      // of the twin's lane before it
  int32_t in[4] = {};    // the clipped box it started from
  int32_t out[4] = {};   // and the box it pushed
  uint32_t measure = 0;
  std::vector<int32_t> merged;  // the positions merged, in turn
};
TwinWalk gTwinWalk;

int32_t TwinPair(int32_t kind) {
  if (kind == 1 || kind == 65) return 0;
  if (kind == 2 || kind == 66) return 1;
  return -1;
}

bool SameBoxes(const PendingLane& a, const PendingLane& b) {
  if (a.Size() != b.Size() || a.wide != b.wide) return false;
  for (size_t i = 0; i < a.node.size(); ++i) {
    const EraseRect* p = a.node[i];
    const EraseRect* q = b.node[i];
    if (!p || !q) {
      if (p != q) return false;
      continue;
    }
    if (p->x1 != q->x1 || p->y1 != q->y1 || p->x2 != q->x2 || p->y2 != q->y2 || p->measure != q->measure) return false;
  }
  return true;
}

void ClearLanes() {
  for (PendingLane& l : gLanes) l.Clear();
  gLanesHead = nullptr;
  gTwinned[0] = gTwinned[1] = true;
  ++gLaneBuilds;
}

// Also sets every node's prev.
void SyncLanes(bool force = false) {
  if (!force && gLanesHead == PendingEraseRects) return;
  ClearLanes();
  static std::vector<EraseRect*> order;
  order.clear();
  EraseRect* before = nullptr;
  for (EraseRect* n = PendingEraseRects; n; n = n->next) {
    n->prev = before;
    before = n;
    order.push_back(n);
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) Lane((*it)->kind).Push(*it);
  for (int32_t k = 1; k <= 2; ++k) gTwinned[k - 1] = SameBoxes(Lane(k), Lane(k + 64));
  gLanesHead = PendingEraseRects;
}

// An area given by its edges l, t, r, b: a box meets it unless it lies wholly
// beyond one of them (x1 > r, x2 < l, y1 > b or y2 < t).
struct Reach {
  int32_t l, t, r, b;
};

// The lane places from hi down to lo whose boxes meet the area, highest
// first: visit(i) for each until it returns true, which gives i; -1 when none
// does. While the lane lies in the plain range the blocks are read: a block
// whose box misses the area is passed whole, the others eight places at a
// time where the machine has the vector compares; an edge of the area beyond
// the 16-bit range, cut to it, passes or stops the same boxes there.
template <typename Visit>
int32_t ScanDown(const PendingLane& lane, const Reach& a, int32_t hi, int32_t lo, Visit visit) {
  if (hi < lo) return -1;
  if (lane.wide) {
    for (int32_t i = hi; i >= lo; --i) {
      const EraseRect* n = lane.node[static_cast<size_t>(i)];
      if (!n || n->x1 > a.r || n->x2 < a.l || n->y1 > a.b || n->y2 < a.t) continue;
      if (visit(i)) return i;
    }
    return -1;
  }
  auto cut = [](int32_t v) { return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); };
  const int16_t l = cut(a.l), t = cut(a.t), r = cut(a.r), b = cut(a.b);
#if defined(__SSE2__)
  const __m128i vl = _mm_set1_epi16(l), vt = _mm_set1_epi16(t), vr = _mm_set1_epi16(r), vb = _mm_set1_epi16(b);
  auto load = [](const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
#endif
  for (int32_t bi = hi / kBlock; bi >= lo / kBlock; --bi) {
    const LaneBlock& k = lane.blocks[static_cast<size_t>(bi)];
    if (k.l > r || k.r < l || k.t > b || k.b < t) continue;
    const int32_t base = bi * kBlock;
#if defined(__SSE2__)
    const __m128i beyond = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi16(load(k.x1), vr), _mm_cmpgt_epi16(vl, load(k.x2))),
                                        _mm_or_si128(_mm_cmpgt_epi16(load(k.y1), vb), _mm_cmpgt_epi16(vt, load(k.y2))));
    // Two mask bits per place.
    uint32_t meet = ~static_cast<uint32_t>(_mm_movemask_epi8(beyond)) & 0xFFFFu;
#else
    uint32_t meet = 0;
    for (int32_t j = 0; j < kBlock; ++j)
      if (!(k.x1[j] > r || k.x2[j] < l || k.y1[j] > b || k.y2[j] < t)) meet |= 3u << (2 * j);
#endif
    if (base + kBlock - 1 > hi) meet &= (1u << (2 * (hi - base + 1))) - 1;
    if (base < lo) meet &= ~((1u << (2 * (lo - base))) - 1);
    while (meet) {
      const int32_t j = (31 - __builtin_clz(meet)) >> 1;
      if (visit(base + j)) return base + j;
      meet &= ~(3u << (2 * j));
    }
  }
  return -1;
}

// How far from n a box of its kind can lie and still merge. With W = x2 - x1
// and H = y2 - y1 a box measures (W / 8) x H. A box g pixels beside n makes
// the union at least Wn + Wb + g wide and Hn high, so it measures at least the
// two plus (g / 8) x Hn: past 8 x (20 / Hn + 1) pixels across it never
// merges. A box g rows above or below costs at least (Wn / 8) x g more: past
// 20 / (Wn / 8) + 1 rows it never merges. A box one row high or under 8 pixels
// wide reaches without limit, and so does one outside the range where these
// products stay well inside 32 bits.
Reach ReachOf(const EraseRect& n, const PendingLane& lane) {
  const int32_t h = n.y2 - n.y1, q = (n.x2 - n.x1) / 8;
  if (h <= 0 || q <= 0 || lane.wide || !Plain(n.x1, n.y1, n.x2, n.y2))
    return Reach{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  const int32_t rx = 8 * (20 / h + 1), ry = 20 / q + 1;
  return Reach{n.x1 - rx, n.y1 - ry, n.x2 + rx, n.y2 + ry};
}

// The lane position the walk merges n with next: the walk goes from start
// down to the oldest, then from the newest down to start + 1, passing merged
// positions, and merges where the union costs at most 20 measure units more
// than the two; -1 when a whole round merges nothing. Only boxes within n's
// reach are measured.
int32_t FirstMerge(const PendingLane& lane, const EraseRect& n, int32_t start) {
  const int32_t size = lane.Size();
  if (size == 0) return -1;
  if (start < 0 || start >= size) start = size - 1;
  const Reach near = ReachOf(n, lane);
  auto merges = [&](int32_t i) {
    const EraseRect* b = lane.node[static_cast<size_t>(i)];
    if (!b) return false;
    const uint32_t um = static_cast<uint32_t>(
        Mul(Sub(Max(n.x2, b->x2), Min(n.x1, b->x1)) / 8, Sub(Max(n.y2, b->y2), Min(n.y1, b->y1))));
    return b->measure + n.measure + 20u >= um;
  };
  const int32_t at = ScanDown(lane, near, start, 0, merges);
  return at >= 0 ? at : ScanDown(lane, near, size - 1, start + 1, merges);
}

// Takes a node out of the pending list, by its prev where that still holds.
void Unlink(EraseRect* gone) {
  EraseRect* before = gone->prev;
  if (before ? before->next != gone : PendingEraseRects != gone) {
    before = nullptr;
    for (EraseRect* q = PendingEraseRects; q && q != gone; q = q->next) before = q;
  }
  (before ? before->next : PendingEraseRects) = gone->next;
  if (gone->next) gone->next->prev = before;
}

// The edges (right and bottom exclusive) that AddDirtyRect's push of the
// region's clip gives, worked out without the push and pop for the two
// regions this program has: the push clips to the meet of the buffer's clip
// and the region, which the buffer takes as it is when the clip lay inside
// it, and the pop puts the clip back. False for other hooks and for a clip
// or a meet the buffer would correct or refuse.
bool KnownPushedClipEdges(GKRect& edges) {
  GKBuffer* buffer;
  const GKRect* region;
  if (gDrawHooks.pushPlayfieldClip == StandInPushClip && gDrawHooks.popPlayfieldClip == StandInPopClip &&
      gDrawHooks.playfieldBuffer == StandInPlayfieldBuffer) {
    StandIn& stand = Region();
    buffer = stand.buffer;
    region = &stand.rect;
  } else if (gDrawHooks.pushPlayfieldClip == PlayfieldRegion::PushClip &&
             gDrawHooks.popPlayfieldClip == PlayfieldRegion::PopClip &&
             gDrawHooks.playfieldBuffer == PlayfieldRegion::Buffer) {
    buffer = PlayfieldRegion::Buffer();
    region = &PlayfieldRegion::Rect();
  } else {
    return false;
  }
  if (!buffer || buffer->IsNull()) return false;
  GKRect old;
  buffer->GetClipRect(old);
  // The edges follow from the buffer's size, its clip and the region alone:
  // the last answer while they stay.
  static struct {
    bool known = false;
    int32_t width = 0, height = 0;
    GKRect clip, region, edges;
  } last;
  const int32_t width = buffer->GetWidth(), height = buffer->GetHeight();
  if (last.known && width == last.width && height == last.height && old == last.clip && *region == last.region) {
    edges = last.edges;
    return true;
  }
  if (old.x < 0 || old.y < 0 || old.w < 0 || old.h < 0 || old.w > width - old.x || old.h > height - old.y)
    return false;
  const int64_t rr = int64_t{region->x} + region->w, rb = int64_t{region->y} + region->h;
  if (rr > INT32_MAX || rr < INT32_MIN || rb > INT32_MAX || rb < INT32_MIN) return false;
  const int32_t l = Max(old.x, region->x), t = Max(old.y, region->y);
  const int32_t r = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(old.x + old.w, rr), l));
  const int32_t b = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(old.y + old.h, rb), t));
  // A region wholly beyond the buffer's right or bottom: the clip is refused.
  if (r > width || b > height) return false;
  edges = GKRect(l, t, r, b);
  last.known = true;
  last.width = width;
  last.height = height;
  last.clip = old;
  last.region = *region;
  last.edges = edges;
  return true;
}

bool IsPulley(const Part* p) { return p && p->type == 7; }

// The spans of a rope: (q, p) pairs from end A through the pulleys. Stops at
// a missing part and after as many steps as the pool has parts, so a damaged
// chain can neither crash nor hang a walk.
template <typename Visit>
void ForEachSpan(const RopeRecord* r, Visit visit) {
  if (!r || !r->endA) return;
  Part* q = r->endA;
  Part* p = q->links[r->slotA == 1 ? 1 : 0];
  if (!p) p = r->endB;
  for (int32_t i = 0; p && i < kRopeWalkLimit; ++i) {
    const bool last = !IsPulley(p);
    if (!visit(q, p, i == 0, last)) return;
    if (last) return;
    q = p;
    p = p->links[0];
  }
}

// The point a span leaves q by and reaches p at (now or one frame ago).
RopePoint SpanStart(const Part* q, const RopeRecord* r, bool previous) {
  if (IsPulley(q) && q->ropes[0]) return previous ? q->ropes[0]->prevTie[1] : q->ropes[0]->tie[1];
  return previous ? r->prevTie[0] : r->tie[0];
}
RopePoint SpanEnd(const Part* p, const RopeRecord* r, bool previous) {
  if (IsPulley(p) && p->ropes[0]) return previous ? p->ropes[0]->prevTie[0] : p->ropes[0]->tie[0];
  return previous ? r->prevTie[1] : r->tie[1];
}

void TieBoxes(const RopeRecord* r) {
  for (const RopePoint& t : r->prevTie) AddDirtyBox(Sub(t.x, 8), Sub(t.y, 8), 16, 16, 1);
}

// The first pending node of kind 1 that the box (inclusive) touches.
bool TouchesPending(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  SyncLanes();
  const PendingLane& lane = Lane(1);
  return ScanDown(lane, Reach{x1, y1, x2, y2}, lane.Size() - 1, 0,
                  [&lane](int32_t i) { return lane.node[static_cast<size_t>(i)] != nullptr; }) >= 0;
}

bool CapsTouchPending(Part* p) {
  for (const EraseRect* n = PendingEraseRects; n; n = n->next)
    if (n->kind == 1 && gDrawHooks.jointCapsTouch(p, n->x1, n->y1, n->x2, n->y2)) return true;
  return false;
}

void MarkBelt(Part* p) {
  BeltRecord* b = p->belt;
  if (!b || !BeltIsValid(b)) return;
  if (EditAction == 9 && SelectedPart && (b->wheelA == SelectedPart || b->wheelB == SelectedPart) &&
      !gDrawHooks.playfieldContainsMouse())
    return;
  const RopePoint& a = b->run[0];
  const RopePoint& e = b->run[1];
  const int32_t x1 = Min(a.x, e.x), y1 = Min(a.y, e.y);
  const int32_t x2 = a.x > e.x ? b->run[2].x : b->run[3].x;
  const int32_t y2 = a.y > e.y ? b->run[2].y : b->run[3].y;
  const int32_t sx = PlayfieldScrollX, sy = PlayfieldScrollY;
  if (TouchesPending(Sub(x1, sx), Sub(y1, sy), Sub(x2, sx), Sub(y2, sy))) MarkPartDirty(p, 65);
}

}  // namespace

// ---- Pool --------------------------------------------------------------------------------

bool InitEraseRects(int32_t count) {
  if (FreeEraseRects || count <= 0) return FreeEraseRects != nullptr;
  auto* block = static_cast<EraseRect*>(GKAlloc(sizeof(EraseRect) * static_cast<size_t>(count), GK_ALLOC_ZERO));
  if (!block) {
    GKTrace("init_er_rect() could not allocate buffer");
    gModelHooks.fatalOutOfMemory();
    return false;
  }
  gBlocks.push_back(block);
  for (int32_t i = count - 1; i >= 0; --i) Release(&block[i]);
  return true;
}

void ReleaseEraseRects() {
  FreeEraseRects = PendingEraseRects = DrawnEraseRects = nullptr;
  ClearLanes();
  for (EraseRect* b : gBlocks) GKFree(b);
  gBlocks.clear();
  EraseRectAdded = false;
  PlayfieldFrameCounter = 0;
  LastResolvedColour = 20;
}

// ---- Queueing ------------------------------------------------------------------------------

void AddDirtyRect(const GKRect& rect, int32_t kind) {
  if (!PlayfieldBuffer() || kind <= 0) return;
  if (!FreeEraseRects) InitEraseRects(50);
  if (!FreeEraseRects) return;
  bool twinEdges = false;  // the twin's clip edges, worked out just now
  if (kind == 1 || kind == 2) {
    gTwinWalk.valid = gTwinWalk.edgesKnown = false;
    gTwinWalk.expected = true;
    AddDirtyRect(rect, kind + 64);
    twinEdges = gTwinWalk.edgesKnown;
  }
  const bool twin = gTwinWalk.expected && kind > 64;
  gTwinWalk.expected = gTwinWalk.edgesKnown = false;
  int32_t x = rect.x, y = rect.y, w = rect.w, h = rect.h;
  if (w < 0) {
    x = Add(x, w);
    w = Neg(w);
  }
  if (h < 0) {
    y = Add(y, h);
    h = Neg(h);
  }
  // The twin may have taken the last free node: the pool grows again rather
  // than leave this area unerased.
  if (!FreeEraseRects) InitEraseRects(50);
  EraseRect* n = FreeEraseRects;
  if (!n) return;
  FreeEraseRects = n->next;
  n->next = nullptr;
  n->kind = kind;
  n->x1 = x;
  n->y1 = y;
  n->x2 = Sub(Add(x, w), 1);
  n->y2 = Sub(Add(y, h), 1);
  // Clipped to what the region's pushed clip allows.
  GKRect edges;
  if (twinEdges) {
    edges = gTwinWalk.edges;
  } else if (KnownPushedClipEdges(edges)) {
    if (twin) {
      gTwinWalk.edges = edges;
      gTwinWalk.edgesKnown = true;
    }
  } else {
    GKBuffer* buffer = PlayfieldBuffer();
    gDrawHooks.pushPlayfieldClip(true);
    buffer->GetClipEdges(edges);
    gDrawHooks.popPlayfieldClip();
  }
  n->x1 = Max(n->x1, edges.x);
  n->y1 = Max(n->y1, edges.y);
  n->x2 = Min(n->x2, edges.w - 1);
  n->y2 = Min(n->y2, edges.h - 1);
  if (n->x2 < n->x1 || n->y2 < n->y1) {
    Release(n);
    return;
  }
  EraseRectAdded = true;
  n->measure = Measure(*n);
  // Merge with any node of the kind where the union costs little more, until
  // a whole round of the list finds nothing more. The walk reads the kind's
  // lane newest first; from a merge it goes on with the next older box.
  SyncLanes();
  PendingLane& lane = Lane(kind);
  const int32_t pair = TwinPair(kind);
  TwinWalk& t = gTwinWalk;
  const int32_t in[4] = {n->x1, n->y1, n->x2, n->y2};
  auto drop = [&lane](int32_t at) {
    EraseRect* gone = lane.node[static_cast<size_t>(at)];
    Unlink(gone);
    lane.Remove(at);
    Release(gone);
  };
  if (pair >= 0 && kind <= 64 && t.valid && t.twinned && t.builds == gLaneBuilds && t.size == lane.Size() &&
      std::equal(in, in + 4, t.in)) {
    // The twin's lane was this one's before its walk: the same merges.
    for (int32_t at : t.merged) drop(at);
    n->x1 = t.out[0];
    n->y1 = t.out[1];
    n->x2 = t.out[2];
    n->y2 = t.out[3];
    n->measure = t.measure;
    gTwinned[pair] = true;
  } else {
    if (twin) {
      t.twinned = gTwinned[pair];
      t.builds = gLaneBuilds;
      t.size = lane.Size();
      std::copy(in, in + 4, t.in);
      t.merged.clear();
    }
    if (pair >= 0) gTwinned[pair] = false;
    for (int32_t start = lane.Size() - 1;;) {
      const int32_t at = FirstMerge(lane, *n, start);
      if (at < 0) break;
      const EraseRect* b = lane.node[static_cast<size_t>(at)];
      n->x1 = Min(n->x1, b->x1);
      n->y1 = Min(n->y1, b->y1);
      n->x2 = Max(n->x2, b->x2);
      n->y2 = Max(n->y2, b->y2);
      n->measure = Measure(*n);
      drop(at);
      if (twin) t.merged.push_back(at);
      start = at - 1;
    }
    if (twin) {
      t.out[0] = n->x1;
      t.out[1] = n->y1;
      t.out[2] = n->x2;
      t.out[3] = n->y2;
      t.measure = n->measure;
      t.valid = true;
    }
  }
  n->prev = nullptr;
  n->next = PendingEraseRects;
  if (PendingEraseRects) PendingEraseRects->prev = n;
  PendingEraseRects = n;
  lane.Push(n);
  gLanesHead = n;
}

void AddDirtyBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t kind) {
  AddDirtyRect(GKRect(Sub(x, PlayfieldScrollX), Sub(y, PlayfieldScrollY), w, h), kind);
}

namespace {
int32_t gSegmentDepth = 0;
}

void AddDirtySegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t kind) {
  const int32_t xmin = Min(x1, x2), ymin = Min(y1, y2);
  const int32_t dx = Sub(Max(x1, x2), xmin), dy = Sub(Max(y1, y2), ymin);
  const bool steep = dx < dy;
  int32_t bx, by, bw, bh;
  if (steep) {
    bx = Sub(xmin, 1);
    by = ymin;
    bw = Add(dx, 3);
    bh = Add(dy, 1);
  } else {
    bx = xmin;
    by = Sub(ymin, 1);
    bw = Add(dx, 1);
    bh = Add(dy, 3);
  }
  if (bw > 16 && bh > 16 && gSegmentDepth < 2) {
    ++gSegmentDepth;
    const int32_t mx = Add(Sub(x2, x1) / 2, x1), my = Add(Sub(y2, y1) / 2, y1);
    AddDirtySegment(x1, y1, mx, my, kind);
    AddDirtySegment(mx, my, x2, y2, kind);
    AddDirtySegment(Add(Sub(x1, mx) / 4, mx), Add(Sub(y1, my) / 4, my), Add(Sub(x2, mx) / 4, mx),
                    Add(Sub(y2, my) / 4, my), kind);
    --gSegmentDepth;
    return;
  }
  AddDirtyBox(bx, by, bw, bh, kind);
}

void AddDirtyCurve(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t kind, int32_t sag) {
  if (sag <= 4) {
    AddDirtySegment(x1, y1, x2, y2, kind);
    return;
  }
  const int32_t cx = Asr(Add(x1, x2), 1), cy = Add(Asr(Add(y1, y2), 1), sag);
  int32_t X = Shl(x1, 8), Y = Shl(y1, 8);
  int32_t px = x1, py = y1;
  const int32_t ax = Sub(Add(x1, x2), Shl(cx, 1)), ay = Sub(Add(y1, y2), Shl(cy, 1));
  const int32_t bx = Shl(Sub(cx, x1), 5), by = Shl(Sub(cy, y1), 5);
  for (int32_t i = 0; i <= 16; ++i) {
    const int32_t qx = Asr(X, 8), qy = Asr(Y, 8);
    if (qx != px || qy != py) {
      AddDirtySegment(px, py, qx, qy, kind);
      px = qx;
      py = qy;
    }
    X = Add(X, Add(Mul(2 * i + 1, ax), bx));
    Y = Add(Y, Add(Mul(2 * i + 1, ay), by));
  }
}

// ---- Parts, belts, ropes -----------------------------------------------------------------------

void InvalidatePartAreas(Part* part, int32_t flags) {
  if (!part || TrialFlip) return;
  if (part->type == 8) {
    InvalidateBelt(part, flags);
    return;
  }
  if (IsRopeType(part->type)) {
    InvalidateRopePart(part, flags);
    return;
  }
  const bool wide = part->type == 54;
  auto queue = [wide](int32_t x, int32_t y, int32_t w, int32_t h) {
    if (wide) {
      x = Sub(x, 8);
      y = Sub(y, 2);
      w = Add(w, 16);
      h = Add(h, 4);
    }
    AddDirtyBox(x, y, w, h, 1);
  };
  if (flags == 0) queue(part->drawRect.x, part->drawRect.y, part->drawRect.w, part->drawRect.h);
  if (flags & 3) queue(part->prevDrawX, part->prevDrawY, part->prevShapeWidth, part->prevShapeHeight);
  if (flags & 4) queue(part->drawX, part->drawY, part->shapeWidth, part->shapeHeight);
}

void InvalidateConnectorAreas(Part* part, int32_t flags) {
  if (!part || TrialFlip || part->type == 8 || IsRopeType(part->type)) return;
  if (part->type == 7) {
    if (part->ropes[1]) InvalidateRopePart(part->ropes[1]->owner, flags);
    return;
  }
  if (RunState != RUN_RUNNING && part->belt) InvalidateBelt(part->belt->beltPart, flags);
  for (RopeRecord* r : part->ropes)
    if (r) InvalidateRopePart(r->owner, flags);
}

void InvalidateRopeRecord(RopeRecord* record, int32_t flags) {
  if (record) InvalidateRopePart(record->owner, flags);
}

void InvalidateBelt(Part* belt, int32_t flags) {
  if (!belt || !belt->belt || TrialFlip || !(flags & 3)) return;
  const RopePoint* r = belt->belt->prevRun;
  AddDirtySegment(r[0].x, r[0].y, r[1].x, r[1].y, 1);
  AddDirtySegment(r[2].x, r[2].y, r[3].x, r[3].y, 1);
}

void InvalidateRopePart(Part* rope, int32_t flags) {
  if (!rope || TrialFlip || !(flags & 3)) return;
  RopeRecord* r = rope->ropes[0];
  if (!r || !r->endA) return;
  if (RunState != RUN_RUNNING) {
    ForEachSpan(r, [r](Part* q, Part* p, bool, bool) {
      const RopePoint a = SpanStart(q, r, true), b = SpanEnd(p, r, true);
      AddDirtyCurve(a.x, a.y, b.x, b.y, 1, RopeSlack(q, r, 1));
      return true;
    });
    TieBoxes(r);
    return;
  }
  // Running: only the spans at the ends move (pulleys stay put).
  bool overPulleys = false;
  ForEachSpan(r, [r, &overPulleys](Part* q, Part* p, bool first, bool last) {
    if (first) {
      const RopePoint b = SpanEnd(p, r, true);
      AddDirtyCurve(r->prevTie[0].x, r->prevTie[0].y, b.x, b.y, 1, RopeSlack(r->endA, r, 1));
      TieBoxes(r);
    }
    if (!first) overPulleys = true;
    if (last && overPulleys && r->endB) {
      const RopePoint a = SpanStart(q, r, true);
      AddDirtyCurve(a.x, a.y, r->prevTie[1].x, r->prevTie[1].y, 1, RopeSlack(q, r, 1));
      TieBoxes(r);
    }
    return true;
  });
}

void InvalidatePlayfield(int32_t flags) {
  ClipToPlayfield();
  GKBuffer* b = PlayfieldBuffer();
  if (!b) return;
  const GKRect all(0, 0, b->GetWidth(), b->GetHeight());
  if (flags & 1) AddDirtyRect(all, 1);
  if (flags & 2) AddDirtyRect(all, 2);
}

// ---- Redraw marks ------------------------------------------------------------------------------

void MarkRopeUnderEraseRects(Part* rope) {
  if (!rope) return;
  RopeRecord* r = rope->ropes[0];
  if (!r || !r->endA) return;
  auto tie = [](const Part* p, int32_t slot) {
    const int32_t s = slot == 1 ? 1 : 0;
    return RopePoint{Add(p->drawX, p->tiePoints[s][0]), Add(p->drawY, p->tiePoints[s][1])};
  };
  bool marked = false;
  ForEachSpan(r, [&](Part* q, Part* p, bool first, bool last) {
    const RopePoint a = first ? tie(r->endA, r->slotA) : tie(q, 1);
    const RopePoint b = last ? (r->endB == p ? tie(p, r->slotB) : tie(p, 0)) : tie(p, 0);
    int32_t sag = 0;
    if (first)
      sag = RopeSlack(r->endA, r, 3);
    else if (last)
      sag = RopeSlack(q, r, 3);
    int32_t x1 = Sub(Min(a.x, b.x), PlayfieldScrollX), x2 = Sub(Max(a.x, b.x), PlayfieldScrollX);
    int32_t y1 = Sub(Min(a.y, b.y), PlayfieldScrollY), y2 = Sub(Max(a.y, b.y), PlayfieldScrollY);
    if (sag > 0) y2 = Add(y2, sag / 2);
    if (Sub(x2, x1) < Sub(y2, y1)) {
      x1 = Sub(x1, 1);
      x2 = Add(x2, 1);
    } else {
      y1 = Sub(y1, 1);
      y2 = Add(y2, 1);
    }
    if (TouchesPending(x1, y1, x2, y2)) {
      marked = true;
      return false;
    }
    return true;
  });
  if (marked) MarkPartDirty(rope, 1);
}

void MarkPartsUnderEraseRects() {
  EraseRectAdded = false;
  const int32_t sx = PlayfieldScrollX, sy = PlayfieldScrollY;
  for (Part* p = FirstPart(kPlayfieldMask); p;) {
    if (p->redrawLevel == 64) p->redrawLevel = 0;
    const bool skip = p->redrawLevel != 0 || (p->extFlags & PX_OUT_OF_PLAY) || (p->roleFlags & PR_DELAYED) ||
                      p->type == 49;
    if (!skip) {
      if (IsRopeType(p->type)) {
        MarkRopeUnderEraseRects(p);
      } else if (p->type == 8) {
        MarkBelt(p);
      } else {
        const int32_t x1 = Sub(p->drawX, sx), y1 = Sub(p->drawY, sy);
        const int32_t x2 = Add(x1, p->shapeWidth), y2 = Add(y1, p->shapeHeight);
        bool hit = TouchesPending(x1, y1, x2, y2);
        if (!hit && (p->roleFlags & PR_WALL_PIECE) && (p->value != 0 || p->counter != 0)) hit = CapsTouchPending(p);
        if (hit) MarkPartDirty(p, 65);
      }
    }
    if (EraseRectAdded) {
      EraseRectAdded = false;
      p = FirstPart(kPlayfieldMask);
      continue;
    }
    p = NextPart(p, kMovingMask);
  }
}

void MarkMoversOverFrontParts() {
  if (RunState != RUN_RUNNING) return;
  auto front = [](int32_t t) {
    return t == 11 || t == 17 || t == 57 || t == 71 || t == 88 || t == 97 || t == 98 || t == 108;
  };
  auto visit = [&](Part* f) {
    if (!front(f->type)) return;
    const int32_t fx2 = Add(f->drawX, f->shapeWidth), fy2 = Add(f->drawY, f->shapeHeight);
    for (Part* m = MovingPartList.next; m; m = m->next) {
      if (m == f || (m->extFlags & PX_OUT_OF_PLAY) || (m->roleFlags & PR_DELAYED)) continue;
      const int32_t mx2 = Add(m->drawX, m->shapeWidth), my2 = Add(m->drawY, m->shapeHeight);
      if (m->drawX < fx2 && mx2 > f->drawX && m->drawY < fy2 && my2 > f->drawY) InvalidatePart(m, 4);
    }
  };
  for (Part* f = MovingPartList.next; f; f = f->next) visit(f);
  for (Part* f = StaticPartList.next; f; f = f->next) visit(f);
}

// ---- Erasing and the frame's redraw ------------------------------------------------------------

void EraseExpiredRects() {
  GKBuffer* b = PlayfieldBuffer();
  if (!b) return;
  b->SetColor(ResolveColorIndex(static_cast<int32_t>(Machine.background)));
  const uint32_t wasFilled = b->SetFlags(GK_FILLED);
  GKRect clip;
  b->GetClipEdges(clip);
  EraseRect* prev = nullptr;
  for (EraseRect* n = PendingEraseRects; n;) {
    EraseRect* next = n->next;
    n->kind -= 1;
    if (n->kind == 0 || n->kind == 64) {
      if (n->kind == 0 && n->x1 < clip.w && n->x2 >= clip.x && n->y1 < clip.h && n->y2 >= clip.y)
        b->DrawRect(GKRect(n->x1, n->y1, n->x2 - n->x1 + 1, n->y2 - n->y1 + 1));
      if (prev)
        prev->next = next;
      else
        PendingEraseRects = next;
      n->next = DrawnEraseRects;
      DrawnEraseRects = n;
    } else {
      prev = n;
    }
    n = next;
  }
  if (!wasFilled) b->ClearFlags(GK_FILLED);
  SyncLanes(true);
}

void RedrawHotspotsInErasedRects() {
  GKBuffer* b = PlayfieldBuffer();
  if (!b) return;
  GKRect saved;
  b->GetClipRect(saved);
  for (const EraseRect* n = DrawnEraseRects; n; n = n->next) {
    if (n->kind != 0) continue;
    const int32_t x1 = n->x1 < 0 ? 0 : n->x1;
    b->SetClipRectXYWH(x1, n->y1, n->x2 - x1 + 1, n->y2 - n->y1 + 1);
    // Bottom up, as the controls paint; a callback may remove hotspots.
    GKHotspotIteration it;
    for (GKHotspot* h = GKLastHotspot(); h;) {
      it.At(h);
      if (h->buffer == b && h->drawCallback && h->x <= n->x2 && h->x + h->w - 1 >= n->x1 && h->y <= n->y2 &&
          h->y + h->h - 1 >= n->y1)
        h->drawCallback(h);
      h = it.changed ? it.cursor : h->prev;
    }
  }
  b->SetClipRect(saved);
}

void ReleaseDrawnRects() { ReleaseList(DrawnEraseRects); }

void ReleasePendingRects() {
  ReleaseList(PendingEraseRects);
  ClearLanes();
}

void RedrawPlayfield() {
  GKBuffer* b = PlayfieldBuffer();
  if (!b) return;
  GKBuffer* previous = GKSetCurrentBuffer(b);
  Part* selected = SelectedPart;
  if (GameMode != 7) MarkPartsUnderEraseRects();
  EraseExpiredRects();
  gDrawHooks.pushPlayfieldClip(true);
  if (GameMode != 7) DrawMachine(false);
  RedrawHotspotsInErasedRects();
  ++PlayfieldFrameCounter;
  if (SelectedPart && SelectionStyle != -1) {
    gEditingHooks.drawPartSelection(SelectedPart, SelectionStyle, true);
    Part* partner = SelectedPart->links[1];
    if ((SelectedPart->type == 22 || SelectedPart->type == 55) && partner)
      gEditingHooks.drawPartSelection(partner, 0, false);
  } else {
    gDrawHooks.drawHintSelection();
  }
  if (ConnectLineColour != -1) {
    b->SetColor(ResolveColorIndex(ConnectLineColour));
    DrawRopeSpan(Sub(ConnectLineStart[0], PlayfieldScrollX), Sub(ConnectLineStart[1], PlayfieldScrollY),
                 Sub(ConnectLineEnd[0], PlayfieldScrollX), Sub(ConnectLineEnd[1], PlayfieldScrollY), 0);
    AddDirtySegment(ConnectLineStart[0], ConnectLineStart[1], ConnectLineEnd[0], ConnectLineEnd[1], 1);
  }
  gDrawHooks.popPlayfieldClip();
  ReleaseDrawnRects();
  SelectedPart = selected;
  GKSetCurrentBuffer(previous);
}

// ---- The playfield target ------------------------------------------------------------------------

void ClipToPlayfield() { gDrawHooks.pushPlayfieldClip(false); }

GKBuffer* PlayfieldBuffer() { return gDrawHooks.playfieldBuffer(); }

GKRect PlayfieldRect() {
  GKRect r;
  gDrawHooks.playfieldRect(r);
  return r;
}

void SetPlayfieldTarget(GKBuffer* buffer, const GKRect& rect) {
  Region().buffer = buffer;
  Region().rect = rect;
  Region().clips.clear();
}

GKBuffer* StandInPlayfieldBuffer() { return Region().buffer; }

void StandInPlayfieldRect(GKRect& rect) { rect = Region().rect; }

void StandInPushClip(bool push) {
  GKBuffer* b = Region().buffer;
  if (!b) return;
  const GKRect& r = Region().rect;
  if (!push) {
    b->SetClipRectXYWH(r.x, r.y, r.w, r.h);
    return;
  }
  GKRect old;
  b->GetClipRect(old);
  Region().clips.push_back(old);
  const int32_t x1 = Max(old.x, r.x), y1 = Max(old.y, r.y);
  const int32_t x2 = Min(old.x + old.w, r.x + r.w), y2 = Min(old.y + old.h, r.y + r.h);
  b->SetClipRectXYWH(x1, y1, Max(x2 - x1, 0), Max(y2 - y1, 0));
}

void StandInPopClip() {
  GKBuffer* b = Region().buffer;
  if (!b || Region().clips.empty()) return;
  GKRect r = Region().clips.back();
  Region().clips.pop_back();
  b->SetClipRect(r);
}

bool StandInContainsMouse() {
  const GKRect& r = Region().rect;
  return Region().buffer && GKInput.buffer == Region().buffer && GKInput.mouseX >= r.x && GKInput.mouseX < r.x + r.w &&
         GKInput.mouseY >= r.y && GKInput.mouseY < r.y + r.h;
}

// ---- Colours, input, reset -------------------------------------------------------------------------

int32_t ResolveColorIndex(int32_t n) {
  int32_t c;
  if (n == kLastResolvedColour)
    c = LastResolvedColour;
  else if (n == 0)
    c = 20;
  else if (n < 0)
    c = Neg(n);
  else if (n <= 15)
    c = n + 15;
  else
    c = n;
  if (c >= 0 && c < 256) LastResolvedColour = c;
  return c;
}

void WaitForInputRelease() {
  ProgramLoop* loop = CurrentProgramLoop;
  if (!loop) return;
  do {
    loop->BeginFrame(20);
  } while (GKInput.buttons[0] != 0 || GKInput.buttons[1] != 0 || GKInput.virtualKey != 0 || GKInput.character != 0);
}

void ResetPlayfield() {
  const GKRect r = PlayfieldRect();
  PlayfieldScrollX = Neg(r.x);
  PlayfieldScrollY = Neg(r.y);
  ClearGoals();
  FreeAllParts();
  gFileHooks.clearHints();
  ProgramLoopHooks.clearMachineModified();
  ResetMachineSettings();
  ClearMachineTexts();
  RunState = RUN_STOPPED;
}
