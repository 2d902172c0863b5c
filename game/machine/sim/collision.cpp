#include "game/machine/sim/collision.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/machine/model/fixed.h"
#include "game/machine/model/partlist.h"
#include "game/machine/model/parttype.h"

namespace {

// The box of a part's outline vertices, relative to its position.
struct VertexBox {
  int64_t minX, minY, maxX, maxY;
};

// The working values of one detection.
struct Detection {
  Part* m;
  Part* previous;  // the contact before this detection
  int32_t previousAngle;
  int32_t previousQuadrant;
  int32_t dx, dy;
  int32_t motionAngle;
  int32_t left, top, right, bottom;  // swept box
  bool found;
  // The boxes of m's vertices and of the last other outline, made at their
  // first box test: detection moves m but writes no outline, so a box holds
  // for the detection's length, and parts of one shape share it.
  bool mBoxKnown;
  VertexBox mBox;
  const OutlineVertex* lastOutline;
  int32_t lastCount;
  VertexBox lastBox;
};

bool Steep(int32_t a) { return (a >= 0x2001 && a <= 0x5FFF) || (a >= 0xA001 && a <= 0xDFFF); }

bool ContinuesContact(const Detection& d, int32_t angle) {
  const int32_t a = angle & 0xFFFF;
  if (!d.previous || Steep(a)) return false;
  const int32_t prev = d.previousAngle & 0xFFFF;
  if (a == prev) return true;
  if (EdgeQuadrant(a) != d.previousQuadrant) return false;
  auto inRange = [](int32_t v) { return v >= 0 && v <= 0x4000; };
  int32_t e = AsS16(a + 0x2000), f = AsS16(prev + 0x2000);
  if (!inRange(e) || !inRange(f)) {
    e = AsS16(a + 0xA000);
    f = AsS16(prev + 0xA000);
    if (!inRange(e) || !inRange(f)) return false;
  }
  return e == 0x2000 || f == 0x2000 || (e < 0x2000 && f < 0x2000) || (e > 0x2000 && f > 0x2000);
}

void ComputeMotion(Detection& d) {
  const Part* m = d.m;
  d.dx = Sub(m->x, m->prevX);
  d.dy = Sub(m->y, m->prevY);
  d.left = m->x < m->prevX ? m->x : m->prevX;
  d.top = m->y < m->prevY ? m->y : m->prevY;
  d.right = Add(Add(m->x, m->width), Abs(d.dx));
  d.bottom = Add(Add(m->y, m->height), Abs(d.dy));
}

void ComputeMotionAngle(Detection& d) {
  const Part* m = d.m;
  d.motionAngle = Atan2Angle(Sub(m->prevX, m->x), Sub(m->y, m->prevY)) & 0xFFFF;
}

bool BoxesOverlap(const Detection& d, const Part* o) {
  const int32_t ol = o->x, ot = o->y, orr = Add(o->x, o->width), ob = Add(o->y, o->height);
  return ol < d.right && d.left < orr && ot < d.bottom && d.top < ob;
}

void BackToPrevious(Part* m) {
  m->x = m->prevX;
  m->y = m->prevY;
}

void SetContactKind(Part* m, const Part* o) {
  m->flags &= ~(PF_SURFACE_CONTACT | PF_PART_CONTACT);
  m->extFlags &= ~PX_REVERSE_CONTACT;
  if ((m->extFlags & PX_SOLID) || (o->extFlags & PX_SOLID) || (o->flags & PF_STATIC_CLASS))
    m->flags |= PF_SURFACE_CONTACT;
  else
    m->flags |= PF_PART_CONTACT;
}

void ContactEnds(const Segment& edge, int32_t c, Part* m) {
  if (Between(c, edge.x1, edge.x2)) {
    m->contactEndA = 1;
    m->contactEndB = 1;
  } else if (edge.x1 < edge.x2) {
    if (c < edge.x1)
      m->contactEndB = 1;
    else
      m->contactEndA = 1;
  } else {
    if (c < edge.x2)
      m->contactEndA = 1;
    else
      m->contactEndB = 1;
  }
}

// y of the line through the shifted edge at x = atX, or false for a vertical edge.
bool EdgeHeightAt(const Segment& shifted, int32_t qx, int32_t qy, int32_t atX, int32_t& y) {
  const int32_t ex = Sub(shifted.x2, shifted.x1), ey = Sub(shifted.y2, shifted.y1);
  if (ex == 0) return false;
  y = Div(Sub(Sub(Mul(ey, qx), Mul(ex, qy)), Mul(ey, atX)), Neg(ex));
  return true;
}

VertexBox BoxOfVertices(const Part* p) {
  VertexBox b{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (int32_t i = 0; i < p->vertexCount; ++i) {
    const OutlineVertex& v = p->outline[i];
    b.minX = std::min<int64_t>(b.minX, v.x);
    b.maxX = std::max<int64_t>(b.maxX, v.x);
    b.minY = std::min<int64_t>(b.minY, v.y);
    b.maxY = std::max<int64_t>(b.maxY, v.y);
  }
  return b;
}

// The 16-bit circular range of values v for which Between(v, a, b) holds.
struct Arc {
  uint32_t start, length;
};
inline Arc ArcOf(int32_t a, int32_t b) {
  if (b < a) return Arc{static_cast<uint32_t>(b) & 0xFFFFu, (static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) & 0xFFFFu};
  return Arc{static_cast<uint32_t>(a) & 0xFFFFu, (static_cast<uint32_t>(b) - static_cast<uint32_t>(a)) & 0xFFFFu};
}
// Two arcs of a circle meet exactly when the start of one lies on the other.
inline bool ArcsMeet(Arc p, Arc q) {
  return ((q.start - p.start) & 0xFFFFu) <= p.length || ((p.start - q.start) & 0xFFFFu) <= q.length;
}
// SegmentRangesMeet, inlined in the corner tests.
inline bool RangesMeet(const Segment& s1, const Segment& s2) {
  return ArcsMeet(ArcOf(s1.x1, s1.x2), ArcOf(s2.x1, s2.x2)) && ArcsMeet(ArcOf(s1.y1, s1.y2), ArcOf(s2.y1, s2.y2));
}

// Off (tests): no edge or outline is passed, every corner is tried.
bool gPassEdges = true;

// Values in playfield pixels this close to 0: ranges compared relative to
// any edge start among them stay well inside the 16-bit range the ranges wrap
// in, where the wrapping ranges are the plain ones.
constexpr int64_t kPlainPixels = 8000;

// The corners' sweeps in playfield pixels: the corners' box at (px, py),
// widened by the move. plain: its values and the other part's are plain, and
// the edges beside it may be passed.
struct Hull {
  int64_t x0, y0, x1, y1;
  bool plain;
};
Hull HullOf(int64_t px, int64_t py, const VertexBox& b, int32_t dx, int32_t dy) {
  Hull h{px + b.minX + std::min(dx, 0), py + b.minY + std::min(dy, 0), px + b.maxX + std::max(dx, 0),
         py + b.maxY + std::max(dy, 0), false};
  h.plain = h.x0 >= -kPlainPixels && h.y0 >= -kPlainPixels && h.x1 <= kPlainPixels && h.y1 <= kPlainPixels;
  return h;
}
bool PlainAt(int64_t px, int64_t py, const VertexBox& b) {
  return px + b.minX >= -kPlainPixels && py + b.minY >= -kPlainPixels && px + b.maxX <= kPlainPixels &&
         py + b.maxY <= kPlainPixels;
}

// Whether every sweep lies beside the edge from (sx, sy) to (ex, ey), taken
// one pixel longer at both ends (the lengthened edge lies inside that), in x
// or in y: SegmentRangesMeet would refuse each corner, and the edge can be
// passed whole. Only for plain values (the caller checks the edge's part).
inline bool Beside(const Hull& h, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
  return h.plain && (h.x1 < static_cast<int64_t>(std::min(sx, ex)) - 1 ||
                     static_cast<int64_t>(std::max(sx, ex)) + 1 < h.x0 ||
                     h.y1 < static_cast<int64_t>(std::min(sy, ey)) - 1 ||
                     static_cast<int64_t>(std::max(sy, ey)) + 1 < h.y0);
}

// Whether the sweeps lie beside the whole outline of vertex box b at (px, py),
// which holds every edge: Beside holds for each edge, and all can be passed.
// Plain values only: then each edge's ends are px, py plus a vertex, unwrapped.
inline bool WhollyBeside(const Hull& h, int64_t px, int64_t py, const VertexBox& b) {
  return h.plain &&
         (h.x1 < px + b.minX - 1 || px + b.maxX + 1 < h.x0 || h.y1 < py + b.minY - 1 || py + b.maxY + 1 < h.y0);
}

// M's corners against O's edges.
void CornerTest(Detection& d, Part* o, const VertexBox& mBox, const VertexBox& oBox) {
  Part* m = d.m;
  const int32_t no = o->vertexCount, nm = m->vertexCount;
  if (no <= 0 || nm <= 0) return;
  const bool oPlain = PlainAt(o->x, o->y, oBox);
  auto hullOfM = [&] {
    Hull h = HullOf(m->prevX, m->prevY, mBox, d.dx, d.dy);
    h.plain = h.plain && oPlain && gPassEdges;
    return h;
  };
  Hull hull = hullOfM();
  if (WhollyBeside(hull, o->x, o->y, oBox)) return;
  for (int32_t i = 1; i <= no; ++i) {
    const OutlineVertex& v0 = o->outline[i - 1];
    const OutlineVertex& v1 = o->outline[i < no ? i : 0];
    const int32_t sx = Add(o->x, v0.x), sy = Add(o->y, v0.y);
    const int32_t ex = Add(o->x, v1.x), ey = Add(o->y, v1.y);
    const int32_t e = v0.angle & 0xFFFF;
    if (AsS16(d.motionAngle - e + 0x4000) <= 0) continue;
    if (Beside(hull, sx, sy, ex, ey)) continue;
    Segment edge{0, 0, Sub(ex, sx), Sub(ey, sy)};
    ExtendSegment(edge);
    // The angles of the edges into and out of each corner, relative to the
    // edge's: the one out of corner j is the one into corner j + 1.
    int32_t pr = (m->outline[0].angle - e + 0x8000) & 0xFFFF;
    for (int32_t j = 1; j <= nm; ++j) {
      const OutlineVertex& vj = m->outline[j < nm ? j : 0];
      const int32_t cr = (vj.angle - e + 0x8000) & 0xFFFF;
      const bool candidate = pr <= 0x8000 && (cr == 0 || cr >= 0x8000);
      pr = cr;
      if (!candidate) continue;
      if (d.dx == 0 && d.dy == 0) continue;
      Segment sweep;
      sweep.x1 = Sub(Add(m->prevX, vj.x), sx);
      sweep.y1 = Sub(Add(m->prevY, vj.y), sy);
      sweep.x2 = Add(sweep.x1, d.dx);
      sweep.y2 = Add(sweep.y1, d.dy);
      Point p;
      if (!RangesMeet(sweep, edge) || !SegmentsIntersect(sweep, edge, p) || (p.x == edge.x2 && p.y == edge.y2))
        continue;
      const int32_t q = EdgeQuadrant(e);
      int32_t qx, qy;
      EdgePush(q, qx, qy);
      const Segment shifted{qx, qy, Add(edge.x2, qx), Add(edge.y2, qy)};
      if (ContinuesContact(d, e)) {
        int32_t y;
        if (EdgeHeightAt(shifted, qx, qy, sweep.x2, y))
          m->y = Add(m->y, Sub(y, sweep.y2));
        else
          BackToPrevious(m);
      } else {
        Point p2;
        if (SegmentsIntersect(sweep, shifted, p2)) {
          m->x = Add(m->x, Sub(p2.x, sweep.x2));
          m->y = Add(m->y, Sub(p2.y, sweep.y2));
        } else {
          BackToPrevious(m);
        }
      }
      UpdateDrawPosition(m);
      ComputeMotion(d);
      hull = hullOfM();
      SetContactKind(m, o);
      m->contact = o;
      m->contactAngle = AsS16(e);
      m->contactEdge = i - 1;
      m->contactEndA = 0;
      m->contactEndB = 0;
      ContactEnds(shifted, Sub(Add(m->x, m->width / 2), sx), m);
      d.found = true;
    }
  }
}

// The last vertex of a one-vertex part's shape, whose edge ends at vertex 0:
// only for an outline of its type's table, which holds the whole shape.
int32_t OneVertexInto(const Part* o) {
  const PartType* t = GetPartType(o->type);
  if (!t || t->vertsPerShape <= 1 || !t->outlineTable) return 0;
  for (int32_t i = 0; i < t->outlineShapes * t->outlineSets; ++i)
    if (t->outlineTable[i] == o->outline) return t->vertsPerShape - 1;
  return 0;
}

// O's corners against M's edges.
void ReverseTest(Detection& d, Part* o, const VertexBox& mBox, const VertexBox& oBox) {
  Part* m = d.m;
  const int32_t no = o->vertexCount, nm = m->vertexCount;
  if (no <= 0 || nm <= 0) return;
  auto hullOfO = [&] {
    Hull h = HullOf(o->x, o->y, oBox, d.dx, d.dy);
    h.plain = h.plain && gPassEdges && PlainAt(m->x, m->y, mBox);
    return h;
  };
  Hull hull = hullOfO();
  if (WhollyBeside(hull, m->x, m->y, mBox)) return;
  for (int32_t i = 1; i <= nm; ++i) {
    const OutlineVertex& v0 = m->outline[i - 1];
    const OutlineVertex& v1 = m->outline[i < nm ? i : 0];
    const int32_t sx = Add(m->x, v0.x), sy = Add(m->y, v0.y);
    const int32_t ex = Add(m->x, v1.x), ey = Add(m->y, v1.y);
    const int32_t oa = v0.angle & 0xFFFF;
    const int32_t t = (oa - 0x8000) & 0xFFFF;
    if (((d.motionAngle - oa - 0x4001) & 0xFFFF) >= 0x7FFF) continue;
    if (Beside(hull, sx, sy, ex, ey)) continue;
    const int32_t centre = Sub(Add(m->x, m->width / 2), sx);
    Segment edge{0, 0, Sub(ex, sx), Sub(ey, sy)};
    ExtendSegment(edge);
    // A part whose only colliding point is its first vertex (the toggle
    // switch's lever tip) keeps the edge into it from its whole shape. The
    // edge out of corner j is the one into corner j + 1.
    int32_t pr = (o->outline[no == 1 ? OneVertexInto(o) : 0].angle - oa) & 0xFFFF;
    for (int32_t j = 1; j <= no; ++j) {
      const OutlineVertex& vj = o->outline[j < no ? j : 0];
      const int32_t cr = (vj.angle - oa) & 0xFFFF;
      const bool candidate = ((pr & 0x8000) || pr == 0) && cr <= 0x8000;
      pr = cr;
      if (!candidate) continue;
      if (d.dx == 0 && d.dy == 0) continue;
      const int32_t cx = Sub(Add(o->x, vj.x), sx), cy = Sub(Add(o->y, vj.y), sy);
      const Segment sweep{Add(cx, d.dx), Add(cy, d.dy), cx, cy};
      Point p;
      if (!RangesMeet(sweep, edge) || !SegmentsIntersect(sweep, edge, p) || (p.x == edge.x2 && p.y == edge.y2))
        continue;
      int32_t qx, qy;
      EdgePush(EdgeQuadrant(t), qx, qy);
      qx = Neg(qx);
      qy = Neg(qy);
      const Segment shifted{qx, qy, Add(edge.x2, qx), Add(edge.y2, qy)};
      if (ContinuesContact(d, t)) {
        int32_t y;
        if (EdgeHeightAt(shifted, qx, qy, cx, y))
          m->y = Add(m->y, Sub(cy, y));
        else
          BackToPrevious(m);
      } else {
        Point p2;
        if (SegmentsIntersect(sweep, shifted, p2)) {
          m->x = Add(m->x, Sub(cx, p2.x));
          m->y = Add(m->y, Sub(cy, p2.y));
        } else {
          BackToPrevious(m);
        }
      }
      UpdateDrawPosition(m);
      ComputeMotion(d);
      hull = hullOfO();
      SetContactKind(m, o);
      m->extFlags |= PX_REVERSE_CONTACT;
      m->contact = o;
      m->contactAngle = AsS16(t);
      m->contactEdge = j - 1;
      m->contactEndA = 0;
      m->contactEndB = 0;
      const bool towardsSmallerX = edge.x2 < edge.x1;
      const bool leftOfCentre = p.x < centre;
      if (towardsSmallerX == leftOfCentre)
        m->contactEndA = 1;
      else
        m->contactEndB = 1;
      d.found = true;
    }
  }
}

// boxTested: the scan has found the boxes overlapping.
void TestPart(Detection& d, Part* o, bool boxTested) {
  if (!boxTested && !BoxesOverlap(d, o)) return;
  if (o->vertexCount <= 0 || d.m->vertexCount <= 0) return;
  const bool before = d.found;
  d.found = false;
  if (!d.mBoxKnown) {
    d.mBox = BoxOfVertices(d.m);
    d.mBoxKnown = true;
  }
  const VertexBox& mBox = d.mBox;
  if (o->outline == d.m->outline && o->vertexCount == d.m->vertexCount) {
    d.lastOutline = o->outline;
    d.lastCount = o->vertexCount;
    d.lastBox = mBox;
  } else if (o->outline != d.lastOutline || o->vertexCount != d.lastCount) {
    d.lastOutline = o->outline;
    d.lastCount = o->vertexCount;
    d.lastBox = BoxOfVertices(o);
  }
  const VertexBox oBox = d.lastBox;
  CornerTest(d, o, mBox, oBox);
  if (d.found) ComputeMotionAngle(d);
  const bool corner = d.found;
  d.found = false;
  if (BoxesOverlap(d, o)) {
    ReverseTest(d, o, mBox, oBox);
    if (d.found) ComputeMotionAngle(d);
  }
  d.found = before || corner || d.found;
}

// The playfield's parts in list order, kept from call to call: the static
// parts, then the moving parts, then a null. Walked from an array, the parts'
// boxes load side by side rather than one link after another. It holds while
// the lists' links are those it was made from: every write of a link changes
// their generation.
struct PartOrder {
  std::vector<Part*> parts;
  uint64_t generation = 0;
  bool stale = true;
};
PartOrder gOrder;

void RebuildPartOrder(PartOrder& o) {
  o.parts.clear();
  for (Part* p = StaticPartList.next; p; p = p->next) o.parts.push_back(p);
  for (Part* p = MovingPartList.next; p; p = p->next) o.parts.push_back(p);
  o.parts.push_back(nullptr);
  o.generation = PartLinksGeneration();
  o.stale = false;
}

// Visits the playfield's parts in walk order. A visit changes no link.
template <typename Visit>
void ForEachPlayfieldPart(Visit visit) {
  PartOrder& o = gOrder;
  if (o.stale || o.generation != PartLinksGeneration()) RebuildPartOrder(o);
  // Four at a time: most visits end at the first comparison, and the walk's
  // own steps would cost as much.
  Part* const* a = o.parts.data();
  Part* const* const end = a + (o.parts.size() - 1);
  for (; end - a >= 4; a += 4) {
    visit(a[0]);
    visit(a[1]);
    visit(a[2]);
    visit(a[3]);
  }
  for (; a != end; ++a) visit(*a);
}

}  // namespace

bool SegmentRangesMeet(const Segment& s1, const Segment& s2) { return RangesMeet(s1, s2); }

bool AllowedOverlapPair(int32_t a, int32_t b) {
  auto group = [](int32_t t) { return t == 12 || t == 42 || t == 52; };
  if (group(a) && group(b)) return !(a == 12 && b == 12) && !(a == 52 && b == 52);
  if ((a == 54 && (b == 54 || b == 58)) || (b == 54 && a == 58)) return true;
  return false;
}

bool IsRider(const Part* lift, const Part* part) {
  if (!lift || (lift->type != 17 && lift->type != 108)) return false;
  int32_t guard = kPartPoolSize * 4;
  for (const Part* p = lift->queryNext; p && guard-- > 0; p = p->queryNext)
    if (p == part) return true;
  return false;
}

void PassEdgesBesideSweeps(bool on) { gPassEdges = on; }

void ForgetCollisionOrder() {
  gOrder.parts.clear();
  gOrder.stale = true;
}

int32_t DetectCollisions(Part* m) {
  if (!m || !m->outline) return 0;
  Detection d{};
  d.m = m;
  d.previous = m->contact;
  if (d.previous) {
    d.previousAngle = m->contactAngle & 0xFFFF;
    d.previousQuadrant = EdgeQuadrant(d.previousAngle);
  }
  m->contactEndA = 0;
  m->contactEndB = 0;
  ComputeMotion(d);
  if (d.dx == 0 && d.dy == 0) return 0;
  ComputeMotionAngle(d);
  Part* p = d.previous;
  if (p && !IsRider(m, p) && p->outline && !(p->extFlags & PX_OUT_OF_PLAY) && !(p->roleFlags & PR_DELAYED))
    TestPart(d, p, false);
  // The static parts, then the moving ones. The swept box goes first: it
  // rejects most pairs, and the other tests only choose, never change. It is
  // kept in locals, read again after a test (which may move m).
  int32_t left = d.left, top = d.top, right = d.right, bottom = d.bottom;
  ForEachPlayfieldPart([&](Part* o) {
    // Across first: the parts lie side by side along the playfield, so most
    // miss there; each axis without a branch.
    const int32_t ol = o->x;
    if (!((ol < right) & (left < Add(ol, o->width)))) return;
    const int32_t ot = o->y;
    if (!((ot < bottom) & (top < Add(ot, o->height))) || o == m || o == p) return;
    if (!o->outline || (o->extFlags & PX_OUT_OF_PLAY) || (o->roleFlags & PR_DELAYED)) return;
    if (AllowedOverlapPair(m->type, o->type) || IsRider(m, o)) return;
    TestPart(d, o, true);
    left = d.left, top = d.top, right = d.right, bottom = d.bottom;
  });
  if (!d.found) {
    m->contact = nullptr;
    return 0;
  }
  if (ContinuesContact(d, m->contactAngle)) m->flags |= PF_RESTING;
  return 1;
}
