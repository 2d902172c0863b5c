/*
 * Light beams between machine parts: types 91, 92, 93 and 95 send them, 94 turns them, and 95, 96
 * and 148 react when hit. TraceBeam lays out the path against the static parts when an emitter's
 * shape is set. UpdateBeam later tests that stored path against the parts in play, cuts it at the
 * first obstacle, marks what was hit and heats fuse points along it. The receivers' ticks use up
 * those marks and clear them, so the beam must arrive again for every tick. The path's length and
 * cut point live in the emitter's counter, value, velX and velY, which drawing and erasing read.
 */
#include "game/machine/behaviours/beams.h"

#include "engine/core/memory.h"
#include "engine/graphics/buffer.h"
#include "game/machine/behaviours/partsounds.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"

namespace {

// Longest reach of one segment. Directions are 0 = +x, 1 = +y, 2 = -x and 3 = -y, so adding 1 and
// masking with 3 makes a quarter turn.
constexpr int32_t kStep = 592;
const int32_t kStepVector[4][2] = {{kStep, 0}, {0, kStep}, {-kStep, 0}, {0, -kStep}};
// Start of the beam relative to the part, by direction: an emitter at (100, 200) facing 0 starts
// at (151, 226) and, if nothing is in the way, ends at (743, 226).
const int32_t kEmitterStart[4][2] = {{51, 26}, {26, 51}, {-1, 26}, {26, -1}};
const int32_t kMixerStart[4][2] = {{39, 20}, {19, 39}, {1, 20}, {19, -1}};
// New direction by incoming direction and mirror state; 4 absorbs.
const int32_t kRedirect[4][4] = {{4, 4, 1, 3}, {0, 4, 4, 2}, {3, 1, 4, 4}, {4, 0, 2, 4}};
// Indexed by the colour bits of BeamColourBits (4 red, 2 green, 1 blue): red and blue together are
// 5, 0xFF00FF.
const int32_t kMixColour[8] = {0x000000, 0x0000FF, 0x00FF00, 0x00E8C0, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
// Same index, giving the code that a type 96 part compares with its state modulo 7. Index 0 gives
// 7, which no remainder equals, so a mixer without colour matches nothing.
const int32_t kMixCode[8] = {7, 3, 2, 6, 1, 4, 5, 0};

int32_t Clamp4(int32_t v) { return v < 0 ? 0 : v > 3 ? 3 : v; }

// Types the trace passes through (the per-step test still stops at them).
bool TracePasses(int32_t type) {
  switch (type) {
    case 1: case 3: case 15: case 16: case 37: case 48: case 55: case 60: case 73: case 77: case 83: case 85:
    case 125: case 139:
      return true;
    default:
      return false;
  }
}

bool InPlay(const Part* p) { return !(p->extFlags & PX_OUT_OF_PLAY); }

// ---- Mixer frames: 8 sequence starts per direction ------------------------------------------

struct MixerFrames {
  int32_t s[33];  // s[8 j + k] = s_k(j); s[32] the end of direction 3
};
// s[0] stays 0 and each later entry is found from the one before it, so the table has to be filled
// in rising order.
MixerFrames Frames95() {
  MixerFrames f{};
  for (int32_t i = 1; i <= 32; ++i) f.s[i] = NextSequenceStart(95, f.s[i - 1]);
  return f;
}
int32_t MixerDirection(const Part* p, const MixerFrames& f) {
  for (int32_t j = 3; j > 0; --j)
    if (p->state >= f.s[8 * j]) return j;
  return 0;
}

// The emitters' loops: A = S(9), B = S(4), C = S(3), D = S(2), E = count.
struct EmitterLoops {
  // Direction d plays the frames from start[d] up to, but not including, start[d + 1]; the frame
  // count closes the last loop.
  int32_t start[5];
};
EmitterLoops Loops(int32_t type) {
  return {{GetPartSequenceStart(type, 9), GetPartSequenceStart(type, 4), GetPartSequenceStart(type, 3),
           GetPartSequenceStart(type, 2), FrameCount(type)}};
}

// The segment count and cut point are parameters because UpdateBeam has already overwritten the
// part's own fields when it erases the previous beam.
void MarkBeamForRedraw(const Part* e, int32_t segments, int32_t cutX, int32_t cutY) {
  const BeamPoints* bp = BeamPath(e);
  if (!bp) return;
  if (segments > kBeamSegments) segments = kBeamSegments;
  for (int32_t k = 1; k <= segments; ++k) {
    int32_t x2 = bp->points[k][0], y2 = bp->points[k][1];
    if (k == segments && cutX != kBeamNotCut) {
      x2 = cutX;
      y2 = cutY;
    }
    AddDirtySegment(bp->points[k - 1][0], bp->points[k - 1][1], x2, y2, 1);
  }
}

// ---- Shapes and set-up -------------------------------------------------------------------------

// Types 92 and 93 use the outline of type 91 (shape by direction) unless
// they have one of their own. The part keeps its own copy of the shape, so
// that no record points into another type's table.
void UseRedOutline(Part* p, int32_t dir) {
  const PartType* red = GetPartType(91);
  const OutlineVertex* shape = GetOutlineShape(91, 0, dir);
  if (!shape) shape = GetOutlineShape(91, 0, 0);
  const int32_t n = shape ? red->vertsPerShape : 0;
  // A buffer for a different vertex count is dropped; one of the right size is reused, so turning
  // the part does not allocate again.
  if (p->outline && p->vertexCount != n) {
    GKFree(p->outline);
    p->outline = nullptr;
  }
  p->vertexCount = n;
  if (n <= 0) return;
  if (!p->outline) p->outline = static_cast<OutlineVertex*>(GKAlloc(sizeof(OutlineVertex) * n, GK_ALLOC_ZERO));
  // Without memory the part keeps no vertices, and BeamHitsPart then reports no hit on it.
  if (!p->outline) {
    p->vertexCount = 0;
    return;
  }
  for (int32_t i = 0; i < n; ++i) p->outline[i] = shape[i];
  ComputeEdgeAngles(p);
}

void EmitterSetShape(Part* p) {
  if (!p) return;
  const int32_t dir = BeamDirection(p);
  if (p->type == 91 || p->type == 95 || GetPartType(p->type)->outlineTable) {
    if (!SetOutlineIndex(p, dir)) SetOutlineIndex(p, 0);
  } else {
    UseRedOutline(p, dir);
  }
  // The path depends on the direction just applied, so it is traced again here; a path kept from
  // the old direction would leave the wrong side of the part.
  TraceBeam(p);
}

// After a file read the set-up runs again: the record is made only when
// missing.
int32_t EmitterSetup(Part* p) { return !p || EnsureExtraRecord(p) ? 1 : 0; }

// The four mirror states form a ring, 0, 1, 2, 3 and back to 0; a state outside it also restarts
// at 0.
void MirrorFlip(Part* p, int32_t how) {
  FlipOrientation(p, how, [](int32_t state) { return state >= 3 || state < 0 ? 0 : state + 1; });
}

// With 15 the direction turns (also from a running frame); startState follows.
void EmitterFlip(Part* p, int32_t how) {
  if (!p) return;
  // The new state is a rest frame, 0 to 3, whose number is the direction itself; 3 turns to 0.
  if (how == 15) p->state = (BeamDirection(p) + 1) & 3;
  FlipOrientation(p, 0, nullptr);
}

void MixerFlip(Part* p, int32_t how) {
  if (!p) return;
  if (how == 15) {
    const MixerFrames f = Frames95();
    // A mixer's state is not its direction number: it goes to the first frame of the next
    // direction's block, s[8] after direction 0 and s[0] after direction 3.
    p->state = f.s[8 * ((MixerDirection(p, f) + 1) & 3)];
  }
  FlipOrientation(p, 0, nullptr);
}

// ---- Ticks --------------------------------------------------------------------------------------

// Off: the beam drawn last is erased once and the frame goes back.
void SwitchedOff(Part* p) {
  if (p->prevState == p->prevState2) return;
  // These fields still describe the last beam, because UpdateBeam leaves a part with mode 0
  // untouched.
  MarkBeamForRedraw(p, p->value, p->velX, p->velY);
  p->state = p->startState;
  StateChanged(p);
}

void EmitterTick(Part* p) {
  if (!p->mode) {
    SwitchedOff(p);
    return;
  }
  PlayPartSound(p, 91);
  const EmitterLoops l = Loops(p->type);
  const int32_t dir = BeamDirection(p);
  const int32_t first = l.start[dir], end = l.start[dir + 1];
  if (end <= first) return;  // damaged animation: no loop to play
  if (AnimationOptionSet()) {
    // A rest frame jumps to the start of the loop and a running one advances and wraps. The state
    // must stay inside its own loop, since BeamDirection reads the direction back from it.
    if (p->state < 4 || p->state < first || p->state >= end)
      p->state = first;
    else if (++p->state >= end)
      p->state = first;
  } else {
    // Without the option two frames alternate: for a loop of 10 to 19, 19 goes to 14 and back to
    // 19. In a loop shorter than six frames the lower one is raised to the first.
    p->state = p->state == end - 1 ? end - 6 : end - 1;
    if (p->state < first) p->state = first;
    MarkPartDirty(p, 1);
  }
  StateChanged(p);
}

void MixerTick(Part* p) {
  // Deliver gathers colour bits in beltRadius between ticks. They become the mode here and are
  // cleared, so a colour whose beam stops arriving drops out at the next tick.
  p->mode = p->beltRadius & 7;
  p->beltRadius = 0;
  if (!p->mode) {
    SwitchedOff(p);
    return;
  }
  PlayPartSound(p, 91);
  const MixerFrames f = Frames95();
  const int32_t j = MixerDirection(p, f);
  // For direction 3, s[8] is the closing entry s[32] of the table, so mode 3 has an end there too.
  const int32_t* s = &f.s[8 * j];
  int32_t first = 0, end = 0;
  // The sequences are not in the order of the colour bits: mode 4 in direction 1 plays from s[10]
  // up to s[11].
  switch (p->mode) {
    case 1: first = s[4], end = s[5]; break;
    case 2: first = s[3], end = s[4]; break;
    case 3: first = s[7], end = s[8]; break;
    case 4: first = s[2], end = s[3]; break;
    case 5: first = s[5], end = s[6]; break;
    case 6: first = s[6], end = s[7]; break;
    default: first = s[1], end = s[2]; break;
  }
  if (end <= first) return;
  if (AnimationOptionSet()) {
    if (p->state < first || p->state >= end)
      p->state = first;
    else if (++p->state >= end)
      p->state = first;
  } else {
    p->state = p->state == end - 1 ? end - 4 : end - 1;
    if (p->state < first) p->state = first;
    MarkPartDirty(p, 1);
  }
  StateChanged(p);
}

void MirrorSetShape(Part* p) {
  if (p) SetOutlineIndex(p, Clamp4(p->state));
}

void ColourReceiverSetShape(Part* p) {
  if (!p) return;
  SetOutlineIndex(p, 0);
  // The code is kept and the link offsets are rebuilt, so repeated calls do not add up: state 9
  // has code 2 and becomes 23 with both links set. The second modulo brings negative states into 0
  // to 6.
  const int32_t code = ((p->state % 7) + 7) % 7;
  p->state = code + (p->links[4] ? 7 : 0) + (p->links[5] ? 14 : 0);
  UpdateDrawPosition(p);
}

void ColourReceiverTick(Part* p) {
  p->extFlags |= PX_TICKED;
  // Linked parts get the mode before it is cleared, so they follow both the hit and its absence.
  for (Part* q : {p->links[4], p->links[5]})
    if (q) q->mode = p->mode;
  p->mode = 0;
}

void ReceiverSetShape(Part* p) {
  if (!p) return;
  SetOutlineIndex(p, 0);
  p->mode = 0;
}

void ReceiverTick(Part* p) {
  const int32_t s3 = GetPartSequenceStart(148, 3), s4 = GetPartSequenceStart(148, 4),
                s5 = GetPartSequenceStart(148, 5), count = FrameCount(148);
  if (p->mode) {
    // Lit from rest, the state runs up to s4 - 1 and then loops from s3. Lit during the unlit loop
    // s4 to s5 - 1, it jumps to s5 and loops from there to the last frame.
    if (p->state < s4 || p->state >= s5)
      p->state = Add(p->state, 1);
    else
      p->state = s5;
    if (p->state == s4) p->state = s3;
    if (p->state >= count) p->state = s5;
  } else if (p->state != 0) {
    // Unlit, a part that has left state 0 enters the loop s4 to s5 - 1 and stays there; this tick
    // does not return it to 0.
    if (p->state < s4 || p->state >= s5)
      p->state = s4;
    else if (++p->state >= s5)
      p->state = s4;
  }
  StateChanged(p);
  p->mode = 0;
}

// ---- Drawing ------------------------------------------------------------------------------------

void EmitterDraw(Part* p, int32_t layer) {
  DrawPartDefault(p, layer);
  const BeamPoints* bp = BeamPath(p);
  if (!p->mode || !bp) return;
  int32_t colour;
  switch (p->type) {
    case 91: colour = 0xFF0000; break;
    case 92: colour = 0x00FF00; break;
    case 93: colour = 0x0000FF; break;
    default: colour = kMixColour[p->mode & 7]; break;
  }
  GKBuffer* b = GKGetCurrentBuffer();
  if (!b) return;
  b->SetColor(0x1000000 + colour);
  // TraceBeam sets value to 0, so a newly traced beam is not drawn until UpdateBeam has run.
  const int32_t n = p->value < 0 ? 0 : p->value > kBeamSegments ? kBeamSegments : p->value;
  for (int32_t k = 1; k <= n; ++k) {
    int32_t x2 = bp->points[k][0], y2 = bp->points[k][1];
    if (k == n && p->velX != kBeamNotCut) {
      x2 = p->velX;
      y2 = p->velY;
    }
    b->DrawLine(GKLine(Sub(bp->points[k - 1][0], PlayfieldScrollX), Sub(bp->points[k - 1][1], PlayfieldScrollY),
                       Sub(x2, PlayfieldScrollX), Sub(y2, PlayfieldScrollY)));
  }
}

// ---- The per-step beam --------------------------------------------------------------------------

// Reaching the hit part: true when it moved or changed frame (the drawn beam
// is then erased).
bool Deliver(const Part* e, Part* hit, int32_t edge) {
  switch (hit->type) {
    case 95:
      // Only edge 0 takes light in. The bits are combined with OR, so several beams mix and two of
      // the same colour count once.
      if (edge == 0) hit->beltRadius |= BeamColourBits(e);
      return false;
    case 96:
      if (((hit->state % 7) + 7) % 7 == BeamReceiverCode(e)) hit->mode = 1;
      return false;
    case 148: hit->mode = 1; return false;
    case 4: hit->mode = 1; break;
    default: break;
  }
  return hit->x != hit->prevX || hit->y != hit->prevY || hit->state != hit->prevState;
}

// A fuse point counts when it lies within the segment's length and at most 4 to either side: on a
// beam along y = 50, a point at y = 54 is heated and one at y = 55 is not. Each beam that reaches
// it adds 1 to the counter.
void Heat(const Part* e, const Point& a, const Point& b) {
  const int32_t x1 = a.x < b.x ? a.x : b.x, x2 = a.x < b.x ? b.x : a.x;
  const int32_t y1 = a.y < b.y ? a.y : b.y, y2 = a.y < b.y ? b.y : a.y;
  const bool lying = a.y == b.y;
  for (Part* q = FirstPart(kPlayfieldMask); q; q = NextPart(q, kMovingMask)) {
    if (q == e || !(q->roleFlags & PR_FUSE_POINT) || q->mode != 0 || !InPlay(q)) continue;
    const int32_t fx = Add(q->x, q->fusePoint[0]), fy = Add(q->y, q->fusePoint[1]);
    const bool on = lying ? (fx >= x1 && fx <= x2 && Abs(Sub(fy, a.y)) <= 4)
                          : (fy >= y1 && fy <= y2 && Abs(Sub(fx, a.x)) <= 4);
    if (on) q->counter = Add(q->counter, 1);
  }
}

}  // namespace

// Shortens `end` to the contact point and sets `edge`; both stay unchanged without a hit. A caller
// that tests many parts with the same `end` is therefore left with the nearest one.
bool BeamHitsPart(const Part* part, const Point& start, Point& end, int32_t& edge) {
  if (!part || !part->outline || part->vertexCount <= 0) return false;
  const int32_t minX = start.x < end.x ? start.x : end.x, maxX = start.x < end.x ? end.x : start.x;
  const int32_t minY = start.y < end.y ? start.y : end.y, maxY = start.y < end.y ? end.y : start.y;
  if (maxX < part->x || minX > Add(part->x, part->width) || maxY < part->y || minY > Add(part->y, part->height))
    return false;
  const bool receiver = part->type == 95 || part->type == 96 || part->type == 148;
  bool found = false;
  const int32_t n = part->vertexCount;
  for (int32_t i = 0; i < n; ++i) {
    const OutlineVertex& a = part->outline[i];
    const OutlineVertex& b = part->outline[i + 1 < n ? i + 1 : 0];
    const Segment side{Add(part->x, a.x), Add(part->y, a.y), Add(part->x, b.x), Add(part->y, b.y)};
    Point p{};
    if (!SegmentsIntersect(Segment{start.x, start.y, end.x, end.y}, side, p)) continue;
    const bool atStart = p.x == start.x && p.y == start.y, atEnd = p.x == end.x && p.y == end.y;
    // Contact at the start is ignored so that a beam leaving a mirror does not hit it again.
    // Contact at the end counts only for receivers: the traced path already stops on their edge,
    // while a mirror or wall there must not cut the beam.
    if (atStart || (!receiver && atEnd)) continue;
    end = p;
    edge = i;
    found = true;
  }
  return found;
}

int32_t BeamDirection(const Part* p) {
  if (!p) return 0;
  if (p->type == 95) return MixerDirection(p, Frames95());
  if (p->state >= 0 && p->state < 4) return p->state;
  const EmitterLoops l = Loops(p->type);
  for (int32_t j = 3; j > 0; --j)
    if (l.start[j] > 3 && p->state >= l.start[j]) return j;
  return 0;
}

void TraceBeam(Part* e) {
  BeamPoints* bp = BeamPath(e);
  if (!bp) return;
  int32_t dir = BeamDirection(e);
  const int32_t(*offset)[2] = e->type == 95 ? kMixerStart : kEmitterStart;
  Point from{Add(e->x, offset[dir][0]), Add(e->y, offset[dir][1])};
  bp->points[0][0] = from.x;
  bp->points[0][1] = from.y;
  int32_t n = 1;
  for (;;) {
    Point end{Add(from.x, kStepVector[dir][0]), Add(from.y, kStepVector[dir][1])};
    Part* hit = nullptr;
    int32_t hitEdge = -1;
    for (Part* q = FirstPart(kStaticMask); q; q = NextPart(q, 0)) {
      if (q == e || TracePasses(q->type)) continue;
      int32_t edge = -1;
      if (BeamHitsPart(q, from, end, edge)) {
        hit = q;
        hitEdge = edge;
      }
    }
    bp->points[n][0] = end.x;
    bp->points[n][1] = end.y;
    // The segment limit also ends a beam that circles between mirrors and keeps the writes within
    // the point array.
    if (!hit || hit->type != 94 || n >= kBeamSegments) break;
    const int32_t next = kRedirect[dir][Clamp4(hit->state)];
    // Only edge 0 of a mirror reflects. There a beam going +x (0) leaves a mirror in state 2 in
    // direction 1, while states 0 and 1 absorb it.
    if (next == 4 || hitEdge != 0) break;
    dir = next;
    from = end;
    ++n;
  }
  // counter keeps the full traced length; value and velX are the part actually reached, which
  // UpdateBeam sets anew.
  e->counter = n;
  e->value = 0;
  e->velX = kBeamNotCut;
}

void UpdateBeam(Part* e) {
  BeamPoints* bp = BeamPath(e);
  if (!e || !e->mode || !bp) return;
  // Saved before the fields change, as they are needed to erase the beam drawn last.
  const int32_t oldValue = e->value, oldX = e->velX, oldY = e->velY;
  const int32_t n = e->counter < 0 ? 0 : e->counter > kBeamSegments ? kBeamSegments : e->counter;
  e->value = n;
  e->velX = kBeamNotCut;
  for (int32_t k = 1; k <= n; ++k) {
    const Point from{bp->points[k - 1][0], bp->points[k - 1][1]};
    Point end{bp->points[k][0], bp->points[k][1]};
    Part* hit = nullptr;
    int32_t hitEdge = -1;
    for (Part* q = FirstPart(kPlayfieldMask); q; q = NextPart(q, kMovingMask)) {
      if (q == e || !InPlay(q)) continue;
      int32_t edge = -1;
      if (BeamHitsPart(q, from, end, edge)) {
        hit = q;
        hitEdge = edge;
      }
    }
    // Segments are tested outward from the emitter, so the first one with a hit holds the cut and
    // the rest of the path is dropped.
    if (!hit) continue;
    e->value = k;
    e->velX = end.x;
    e->velY = end.y;
    if (Deliver(e, hit, hitEdge)) MarkBeamForRedraw(e, oldValue, oldX, oldY);
    break;
  }
  // Heating waits until the cut is known, so fuse points behind the obstacle stay cold.
  for (int32_t k = 1; k <= e->value; ++k) {
    Point to{bp->points[k][0], bp->points[k][1]};
    if (k == e->value && e->velX != kBeamNotCut) to = Point{e->velX, e->velY};
    Heat(e, Point{bp->points[k - 1][0], bp->points[k - 1][1]}, to);
  }
}

int32_t BeamColourBits(const Part* e) {
  switch (e ? e->type : -1) {
    case 91: return 4;
    case 92: return 2;
    case 93: return 1;
    case 95: return e->mode & 7;
    default: return 0;
  }
}

// Single colours agree with kMixCode: type 91 gives 1, as does a mixer with mode 4. The -1 for
// other types matches no receiver.
int32_t BeamReceiverCode(const Part* e) {
  switch (e ? e->type : -1) {
    case 91: return 1;
    case 92: return 2;
    case 93: return 3;
    case 95: return kMixCode[e->mode & 7];
    default: return -1;
  }
}

void InstallBeamBehaviours() {
  for (int32_t type : {91, 92, 93, 95}) {
    PartType* t = GetPartType(type);
    t->Setup = EmitterSetup;
    t->SetShape = EmitterSetShape;
    t->Draw = EmitterDraw;
    t->Tick = type == 95 ? MixerTick : EmitterTick;
    t->Flip = type == 95 ? MixerFlip : EmitterFlip;
  }
  PartType* t = GetPartType(94);
  t->SetShape = MirrorSetShape;
  t->Flip = MirrorFlip;
  // Mirrors act only through their state, which TraceBeam reads, so they have nothing to do in a
  // tick.
  t->Tick = [](Part*) {};
  t = GetPartType(96);
  t->SetShape = ColourReceiverSetShape;
  t->Tick = ColourReceiverTick;
  t = GetPartType(148);
  t->SetShape = ReceiverSetShape;
  t->Tick = ReceiverTick;
}
