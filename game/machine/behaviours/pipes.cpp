/*
 * Takes a moving part in at a pipe mouth, follows the connected pieces in one call and sets the
 * part down at the far outlet. The contact handlers turn the struck edge into a travel direction,
 * and Enter passes it to SendIntoPipe. That walk asks GetPipeConnection for each outlet and
 * NextPiece for the pipe whose inlet lies on that point, then ExitPipe sets place and speed.
 * Outline edge numbers, shape sizes and connection points describe the same mouths in different
 * forms, so they have to change together.
 */
#include "game/machine/behaviours/pipes.h"

#include <algorithm>

#include "game/machine/behaviours/creatures.h"
#include "game/machine/behaviours/shared.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/edit/edithandles.h"

namespace {

// Read it through JunctionTurn, which calls Fill first; JunctionTick takes v[1] directly, but
// after that call.
FrameConstants<2> gJunction;  // S(21), the frame count

// First state with a sideways outlet: below it a junction lets out up or down, from it on left or
// right.
int32_t JunctionTurn() {
  gJunction.Fill([](int32_t* v) {
    v[0] = GetPartSequenceStart(88, 21);
    v[1] = GetPartSequenceStart(88, -1);
  });
  return gJunction.v[0];
}

bool IsPipe(int32_t type) { return type == 57 || type == 97 || type == 98 || type == 88; }

// Inlet, outlet and leaving direction of an elbow per state and direction.
struct ElbowRow {
  int32_t state, d, inX, inY, outX, outY, leaves;
};
// Each state has two rows, one the reverse of the other with inlet and outlet swapped. In state 0
// a part moving right enters at (0, 0) and leaves downwards at (32, 64); one moving up enters at
// (32, 64) and leaves to the left at (0, 0).
constexpr ElbowRow kElbow[] = {
    {0, 0, 0, 0, 32, 64, 2},  {0, 3, 32, 64, 0, 0, 1}, {1, 1, 64, 0, 0, 64, 2}, {1, 3, 0, 64, 64, 0, 0},
    {2, 0, 0, 32, 32, 0, 3},  {2, 2, 32, 0, 0, 32, 1}, {3, 1, 64, 32, 0, 0, 3}, {3, 2, 0, 0, 64, 32, 0},
};

}  // namespace

int32_t JunctionExitDirection(const Part* j) {
  if (!j) return PIPE_DOWN;
  if (j->state >= JunctionTurn()) return (j->extFlags & PX_MIRROR_H) ? PIPE_LEFT : PIPE_RIGHT;
  return (j->extFlags & PX_MIRROR_V) ? PIPE_UP : PIPE_DOWN;
}

// On false c keeps its old contents, so callers must test the result first. Points are relative to
// the piece and mark agreed joints, not the middle of the opening.
bool GetPipeConnection(const Part* p, int32_t d, PipeConnection& c) {
  if (!p) return false;
  switch (p->type) {
    case 57:
      for (const ElbowRow& r : kElbow)
        if (r.state == p->state && r.d == d) {
          c = PipeConnection{r.inX, r.inY, r.outX, r.outY, r.leaves};
          return true;
        }
      return false;
    case 97:
    case 88: {
      const int32_t w = p->shapeWidth, h = p->shapeHeight;
      // The longer side gives the axis, and a square piece counts as vertical. A horizontal pipe
      // 96 wide takes a part moving right at (0, 0) and lets it out at (96, 0); up and down are
      // refused.
      if (h < w) {
        if (d == PIPE_RIGHT) c = PipeConnection{0, 0, w, 0, PIPE_RIGHT};
        else if (d == PIPE_LEFT) c = PipeConnection{w, 0, 0, 0, PIPE_LEFT};
        else return false;
      } else {
        if (d == PIPE_DOWN) c = PipeConnection{0, 0, 0, h, PIPE_DOWN};
        else if (d == PIPE_UP) c = PipeConnection{0, h, 0, 0, PIPE_UP};
        else return false;
      }
      return true;
    }
    case 98:
      // A cross does not turn a part: the direction in is the direction out, along one of two
      // lanes 80 long and offset by 16.
      switch (d) {
        case PIPE_RIGHT: c = PipeConnection{0, 16, 80, 16, PIPE_RIGHT}; return true;
        case PIPE_LEFT: c = PipeConnection{80, 16, 0, 16, PIPE_LEFT}; return true;
        case PIPE_DOWN: c = PipeConnection{16, 0, 16, 80, PIPE_DOWN}; return true;
        case PIPE_UP: c = PipeConnection{16, 80, 16, 0, PIPE_UP}; return true;
        default: return false;
      }
    default: return false;
  }
}

namespace {

// The next piece: the first static pipe (not `from`) whose inlet for d is at
// (x, y).
Part* NextPiece(const Part* from, int32_t d, int32_t x, int32_t y) {
  for (Part* p = StaticPartList.next; p; p = p->next) {
    if (p == from || !IsPipe(p->type) || (p->extFlags & PX_OUT_OF_PLAY)) continue;
    PipeConnection c;
    // The joint must match exactly, so a pipe one pixel off ends the chain. A straight pipe 96
    // wide at (100, 50) has its right outlet at (196, 50), which meets a state 0 elbow standing at
    // (196, 50).
    if (GetPipeConnection(p, d, c) && Add(p->x, c.inX) == x && Add(p->y, c.inY) == y) return p;
  }
  return nullptr;
}

}  // namespace

int32_t SendIntoPipe(Part* part, Part* pipe, int32_t d) {
  if (!part || !pipe) return 0;
  // Refused before anything is changed, so the mover keeps its place and speed.
  if ((part->extFlags & PX_NO_REST_PRESS) && part->ropes[0]) return 0;
  bool junction = false, elbow = false;
  int32_t switches = 0, travel = 0;
  if (pipe->type == 88) {
    junction = true;
    const int32_t out = JunctionExitDirection(pipe);
    // A junction forces its outlet direction on the part. JunctionContact already passes that
    // direction, so from there this adds no switch.
    if (out != d) {
      ++switches;
      d = out;
    }
  }
  Part* piece = pipe;
  int32_t outX = 0, outY = 0;
  int32_t pieces = 0;
  for (;;) {
    if (++pieces > kPipeWalkLimit) {
      // A ring of pipes never ends: the part is lost in it.
      LeavePlay(part);
      return 1;
    }
    if (piece->type == 57) elbow = true;
    // Each piece adds its width plus height over 16: a 96 by 38 pipe gives 134 / 16 = 8, and two
    // of them 16.
    travel = Add(travel, Div(Add(piece->shapeWidth, piece->shapeHeight), 16));
    PipeConnection c;
    // A junction found by the walk may have changed d to a direction its own shape does not carry;
    // the outlet of the piece before it then stands as the exit point.
    if (!GetPipeConnection(piece, d, c)) break;
    d = c.leaves;
    outX = Add(piece->x, c.outX);
    outY = Add(piece->y, c.outY);
    Part* next = NextPiece(piece, d, outX, outY);
    if (!next) break;
    if (next->type == 88) {
      junction = true;
      const int32_t out = JunctionExitDirection(next);
      if (out != d) {
        ++switches;
        d = out;
        // A second forced change of direction ends the walk, and the test below takes the part out
        // of play. This catches a part sent back and forth between opposed junctions.
        if (switches > 1) break;
      }
    }
    piece = next;
  }
  // Must come before ExitPipe, while the part still has its old position.
  InvalidatePart(part, 3);
  // One elbow anywhere in the chain limits the part to 37 pixels each way, so 37 passes and 38 is
  // lost. Straight pieces alone set no limit. The result is still 1, as the pipe did take the
  // part.
  if ((elbow && (part->width > 37 || part->height > 37)) || switches > 1) {
    LeavePlay(part);
    return 1;
  }
  // The part is placed at the exit at once; the delay lies in this counter together with the flag.
  part->counter = travel;
  part->roleFlags |= PR_DELAYED;
  ExitPipe(piece, part, d, outX, outY, junction, elbow);
  return 1;
}

void ExitPipe(Part* last, Part* part, int32_t d, int32_t outX, int32_t outY, bool junction, bool elbow) {
  if (!last || !part) return;
  int32_t a;
  // Speeds have nine fraction bits, so 8192 is 16 pixels. Without a junction the speed is a
  // quarter of both components together: 4096 and -2048 give 6144 / 4 = 1536.
  if (part->type == 20)
    a = 0x3000;
  else if (junction)
    a = 8192;
  else
    a = Div(Add(Abs(part->velX), Abs(part->velY)), 4);
  // A chain of just straight pipes and crosses leaves the velocity untouched, and a is not used.
  if (junction || elbow) {
    switch (d) {
      case PIPE_RIGHT: part->velX = a; part->velY = 0; break;
      case PIPE_LEFT: part->velX = Neg(a); part->velY = 0; break;
      case PIPE_DOWN: part->velX = 0; part->velY = a; break;
      default: part->velX = 0; part->velY = Neg(a); break;
    }
    // An elbow moves the part to another line, so the crosswise coordinate is set too. Sideways,
    // the bottom edge lands at outY + 37: with outY 200 and height 20, y is 217.
    if (elbow) {
      if (d == PIPE_RIGHT || d == PIPE_LEFT)
        part->y = Add(Sub(outY, part->height), 37);
      else
        part->x = Add(outX, 1);
    }
  }
  const int32_t mouth = last->type == 57 ? 30 : last->type == 98 ? 16 : 32;
  const int32_t along = (d == PIPE_RIGHT || d == PIPE_LEFT) ? part->width : part->height;
  // The part starts inside the mouth by its own length or the mouth depth, whichever is less.
  // Leaving right at outX 196 with a mouth of 32, a part 20 wide gets x 176 and one 50 wide gets x
  // 164, with 18 pixels showing.
  const int32_t m = along < mouth ? along : mouth;
  switch (d) {
    case PIPE_RIGHT: part->x = Sub(outX, m); break;
    case PIPE_LEFT: part->x = Sub(Add(outX, m), part->width); break;
    case PIPE_DOWN: part->y = Sub(outY, m); break;
    default: part->y = Sub(Add(outY, m), part->height); break;
  }
  // The previous position is set to the new one, or the jump through the pipe would count as
  // movement in code that compares the two.
  part->prevX = part->x;
  part->prevY = part->y;
  UpdateDrawPosition(part);
  part->prevDrawX = part->drawX;
  part->prevDrawY = part->drawY;
  // The fine position must agree with the new pixel position, which it holds times 512.
  part->subX = Shl(part->x, 9);
  part->subY = Shl(part->y, 9);
  // Walkers (54, 109) and rockets (70) have pipe-exit rules of their own.
  if (part->type == 54 || part->type == 109) CreatureLeavesPipe(part, d);
}

namespace {

// Gives 0 when the pipe took the mover and 1 when it did not; a negative d stands for an edge that
// is no mouth.
int32_t Enter(Part* mover, int32_t d) {
  if (d < 0 || (mover->extFlags & PX_REVERSE_CONTACT)) return 1;
  return SendIntoPipe(mover, mover->contact, d) ? 0 : 1;
}

int32_t ElbowContact(Part* mover) {
  const Part* p = mover ? mover->contact : nullptr;
  // The state indexes the two tables below, so values outside 0 to 3 must stop here.
  if (!p || p->state < 0 || p->state > 3) return 1;
  static constexpr int32_t kEdge0[4] = {0, 3, 2, 1};
  static constexpr int32_t kEdge7[4] = {3, 1, 0, 2};
  const int32_t e = mover->contactEdge;
  // For each state the tables name the same two directions as its rows in kElbow; a direction
  // missing there would have no connection. State 2 has down at edge 0 and right at edge 7.
  return Enter(mover, e == 0 ? kEdge0[p->state] : e == 7 ? kEdge7[p->state] : -1);
}

int32_t StraightContact(Part* mover) {
  const Part* p = mover ? mover->contact : nullptr;
  if (!p) return 1;
  const bool horizontal = p->shapeHeight < p->shapeWidth;
  const int32_t e = mover->contactEdge;
  int32_t d = -1;
  // StraightShape puts edge 0 at the left or top mouth and edge 4 at the right or bottom one, so
  // travel points inwards.
  if (e == 0) d = horizontal ? PIPE_RIGHT : PIPE_DOWN;
  if (e == 4) d = horizontal ? PIPE_LEFT : PIPE_UP;
  return Enter(mover, d);
}

int32_t CrossContact(Part* mover) {
  if (!mover || !mover->contact) return 1;
  switch (mover->contactEdge) {
    case 0: return Enter(mover, PIPE_DOWN);
    case 5: return Enter(mover, PIPE_LEFT);
    case 10: return Enter(mover, PIPE_UP);
    case 14: return Enter(mover, PIPE_RIGHT);
    default: return 1;
  }
}

int32_t JunctionContact(Part* mover) {
  if (!mover || !mover->contact) return 1;
  const int32_t e = mover->contactEdge;
  // Both mouth edges give the outlet direction, so the end that was struck does not matter.
  return Enter(mover, (e == 0 || e == 4) ? JunctionExitDirection(mover->contact) : -1);
}

void ElbowShape(Part* p) {
  if (p) SetOutlineIndex(p, p->state);
}

void ElbowFlip(Part* p, int32_t how) { FlipOrientation(p, how, NextQuarterTurn); }

// The eight vertices of a straight pipe for its size; edges 0 and 4 are
// the mouths, 32 pixels inside the ends.
void StraightShape(Part* p) {
  if (!p) return;
  p->vertexCount = 8;
  OutlineVertex* v = EnsureOwnOutline(p);
  if (!v) return;
  const int32_t w = p->shapeWidth, h = p->shapeHeight;
  int32_t pts[8][2];
  if (h < w) {
    const int32_t q[8][2] = {{32, 37}, {32, 0}, {0, 0}, {w - 1, 0}, {w - 33, 0}, {w - 33, 37}, {w - 1, 37}, {0, 37}};
    std::copy(&q[0][0], &q[0][0] + 16, &pts[0][0]);
  } else {
    const int32_t q[8][2] = {{0, 32}, {37, 32}, {37, 0}, {37, h - 1}, {37, h - 33}, {0, h - 33}, {0, h - 1}, {0, 0}};
    std::copy(&q[0][0], &q[0][0] + 16, &pts[0][0]);
  }
  for (int32_t i = 0; i < 8; ++i) v[i] = OutlineVertex{pts[i][0], pts[i][1], 0};
  // Angles depend on the finished vertices, so this comes last.
  ComputeEdgeAngles(p);
}

// Shorter than 33 pixels the mouths would cross (w - 33 < 0): the length is
// kept at 48 or more.
constexpr int32_t kShortestPipe = 48;

void StraightResize(Part* p) {
  if (!p) return;
  // Dragging the top or bottom handle makes the pipe vertical; any other action makes it
  // horizontal. The length is rounded down to a multiple of 16, so 100 becomes 96. The minimum of
  // 48 also keeps the length above the thickness of 38, which the h < w tests rely on to tell the
  // axis.
  if (EditAction == (EDIT_DRAGGING | EDIT_RESIZE_TOP) || EditAction == (EDIT_DRAGGING | EDIT_RESIZE_BOTTOM)) {
    p->width = 38;
    p->height &= ~15;
    if (p->height < kShortestPipe) p->height = kShortestPipe;
  } else {
    p->width &= ~15;
    if (p->width < kShortestPipe) p->width = kShortestPipe;
    p->height = 38;
  }
  // StraightShape reads the shape size, so it has to be copied first.
  p->shapeWidth = p->width;
  p->shapeHeight = p->height;
  StraightShape(p);
}

void CrossShape(Part* p) {
  if (p) SetOutlineIndex(p, 0);
}

void JunctionShape(Part* p) {
  if (p) SetOutlineIndex(p, p->state >= JunctionTurn() ? 1 : 0);
}

// A quarter turn of the outlet: down, left, up, right, down again.
void JunctionFlip(Part* p, int32_t how) {
  if (!p) return;
  if (how == 15) {
    const int32_t turn = JunctionTurn();
    if (p->state < turn) {
      p->state = turn;
      // The flag of the old axis picks the side on the new one, so it is read before it is
      // cleared. From down, with no flags, PX_MIRROR_H is set for left; from up, PX_MIRROR_V
      // leaves it clear for right.
      if (!(p->extFlags & PX_MIRROR_V))
        p->extFlags |= PX_MIRROR_H;
      else
        p->extFlags &= ~PX_MIRROR_H;
      p->extFlags &= ~PX_MIRROR_V;
    } else {
      p->state = 0;
      if (p->extFlags & PX_MIRROR_H)
        p->extFlags |= PX_MIRROR_V;
      else
        p->extFlags &= ~PX_MIRROR_V;
      p->extFlags &= ~PX_MIRROR_H;
    }
  }
  FlipOrientation(p, 0, nullptr);
}

void JunctionTick(Part* p) {
  if (!AnimationOptionSet()) return;
  const int32_t turn = JunctionTurn(), count = gJunction.v[1];
  // Each outlet axis loops over its own frames, so animation does not turn the outlet. The first
  // frame is shown once: with turn 4 and count 8 the states run 0, 1, 2, 3, 1 or 4, 5, 6, 7, 5.
  if (p->state < turn) {
    p->state = Add(p->state, 1);
    if (p->state >= turn) p->state = 1;
  } else {
    p->state = Add(p->state, 1);
    if (p->state >= count) p->state = Add(turn, 1);
  }
  StateChanged(p);
}

}  // namespace

void InstallPipeBehaviours() {
  // Emptied so that the frame numbers are fetched again after an install.
  gJunction = {};
  PartType* t = GetPartType(57);
  t->OnContact = ElbowContact;
  t->SetShape = ElbowShape;
  t->Flip = ElbowFlip;
  t = GetPartType(97);
  t->OnContact = StraightContact;
  t->SetShape = StraightShape;
  t->OnResize = StraightResize;
  t = GetPartType(98);
  t->OnContact = CrossContact;
  t->SetShape = CrossShape;
  t = GetPartType(88);
  t->OnContact = JunctionContact;
  t->SetShape = JunctionShape;
  t->Flip = JunctionFlip;
  t->Tick = JunctionTick;
}
