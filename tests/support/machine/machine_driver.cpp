/*
 * Places parts, ropes and belts directly into the machine's lists and steps the simulation over
 * them. Each placing function creates a part, fills in its current, previous and start values so
 * that they agree, and then puts it into a list. TieRope and HookBelt need the parts they join to
 * exist already. StepMachine advances the global lists, and DescribeMachine and PartsInLists read
 * them back for comparison.
 */
#include "tests/support/machine/machine_driver.h"

#include <initializer_list>
#include <sstream>

#include "engine/core/memory.h"
#include "game/machine/machinehooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/simstep.h"

namespace machine_fixture {

namespace {

void Shape(Part* p) {
  const PartType* t = GetPartType(p->type);
  if (t && t->SetShape) t->SetShape(p);
}

// Gives a part one position and state in its current, previous and start fields, so that it seems
// not to have moved. Sub-positions are in 1/512 of a pixel: x = 100 gives subX 51200. The previous
// draw and shape values are copied last because UpdateDrawPosition and the type's SetShape may
// change the current ones.
void SetStart(Part* p, int32_t x, int32_t y, int32_t state) {
  p->startX = p->x = p->prevX = x;
  p->startY = p->y = p->prevY = y;
  p->subX = x * 512;
  p->subY = y * 512;
  p->state = p->prevState = p->prevState2 = p->startState = state;
  UpdateDrawPosition(p);
  Shape(p);
  const PartType* t = GetPartType(p->type);
  if (t && t->vertsPerShape == 4 && !t->outlineTable) SetBoxOutline(p);
  p->prevDrawX = p->drawX;
  p->prevDrawY = p->drawY;
  p->prevShapeWidth = p->shapeWidth;
  p->prevShapeHeight = p->shapeHeight;
  p->startExtFlags = p->extFlags;
}

// Returns the record in rope slot 0, making a zeroed one owned by the part if there is none; null
// when the allocation fails.
RopeRecord* EnsureRopeRecord(Part* p) {
  if (!p->ropes[0]) {
    p->ropes[0] = static_cast<RopeRecord*>(GKAlloc(sizeof(RopeRecord), GK_ALLOC_ZERO));
    if (p->ropes[0]) p->ropes[0]->owner = p;
  }
  return p->ropes[0];
}

// An end part links through the slot its rope is tied to, a pulley through 0. The same pointer
// goes two places higher as well, so slot 1 fills links[1] and links[3].
void LinkForward(Part* from, int32_t fromSlot, bool fromIsEnd, Part* to) {
  const int32_t l = fromIsEnd ? fromSlot : 0;
  from->links[l] = from->links[l + 2] = to;
}

}  // namespace

void SetBoxOutline(Part* p) {
  if (!p || p->vertexCount != 4 || !EnsureOwnOutline(p)) return;
  const int32_t w = p->width, h = p->height;
  // Corners are inclusive: a 32 x 32 part gets (31, 31) as its far corner.
  const int32_t pts[4][2] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
  for (int32_t i = 0; i < 4; ++i) p->outline[i] = OutlineVertex{pts[i][0], pts[i][1], 0};
  ComputeEdgeAngles(p);
}

Part* PlacePart(int32_t type, int32_t x, int32_t y, int32_t w, int32_t h, int32_t state) {
  Part* p = CreatePart(type);
  if (!p) return nullptr;
  // A negative size keeps the one CreatePart gave. The size must be set before SetStart, which may
  // build the outline from it.
  if (w >= 0) p->width = w;
  if (h >= 0) p->height = h;
  SetStart(p, x, y, state);
  ReinsertPart(p);
  return p;
}

Part* PlaceMovingPart(int32_t type, int32_t x, int32_t y, int32_t w, int32_t h) {
  Part* p = CreatePart(type);
  if (!p) return nullptr;
  if (w >= 0) p->width = w;
  if (h >= 0) p->height = h;
  SetStart(p, x, y, 0);
  // The class bit is cleared before the insertion, so the part's flags agree with the list it goes
  // into.
  p->flags &= ~PF_STATIC_CLASS;
  InsertPartSorted(p, &MovingPartList, 0);
  return p;
}

// Links a chain from a over the pulleys to b, in both directions. With one pulley q, a's
// links[slotA] is q, q's links[1] is a and links[0] is b, and b's links[slotB] is q. The ends keep
// the rope's record in their tied slot, while a pulley keeps its own in ropes[0] and the passing
// rope in ropes[1]. Both ends must be non-null.
Part* TieRope(Part* a, int32_t slotA, const std::vector<Part*>& pulleys, Part* b, int32_t slotB) {
  Part* rope = CreatePart(10);
  if (!rope) return nullptr;
  RopeRecord* r = EnsureRopeRecord(rope);
  if (!r) return nullptr;
  r->endA = r->startEndA = a;
  r->endB = r->startEndB = b;
  r->slotA = r->startSlotA = static_cast<int8_t>(slotA);
  r->slotB = r->startSlotB = static_cast<int8_t>(slotB);
  Part* prev = a;
  for (Part* q : pulleys) {
    EnsureRopeRecord(q);
    LinkForward(prev, slotA, prev == a, q);
    q->links[1] = q->links[3] = prev;
    q->ropes[1] = r;
    prev = q;
  }
  LinkForward(prev, slotA, prev == a, b);
  b->links[slotB] = b->links[slotB + 2] = prev;
  a->ropes[slotA] = r;
  b->ropes[slotB] = r;
  // Done in a second pass, once every pulley has its neighbours on both sides.
  for (Part* q : pulleys) OrientPulley(q);
  rope->startX = rope->startY = -1;
  ReinsertPart(rope);
  UpdateRopePoints(r);
  rope->prevValue = rope->value;
  rope->prevCounter = rope->counter;
  return rope;
}

Part* HookBelt(Part* wheelA, Part* wheelB) {
  Part* belt = CreatePart(8);
  if (!belt) return nullptr;
  if (!belt->belt) belt->belt = static_cast<BeltRecord*>(GKAlloc(sizeof(BeltRecord), GK_ALLOC_ZERO));
  BeltRecord* r = belt->belt;
  r->beltPart = belt;
  r->wheelA = wheelA;
  r->wheelB = wheelB;
  for (Part* w : {wheelA, wheelB}) {
    w->belt = r;
    // Set in the current and the start flags alike, so that the start values describe a wheel with
    // its belt on.
    w->extFlags |= PX_BELT_ON;
    w->startExtFlags |= PX_BELT_ON;
  }
  ComputeBeltGeometry(r);
  ReinsertPart(belt);
  return belt;
}

void StepMachine(int32_t frames) {
  // The caller's run state is put back at the end, so stepping does not leave the machine marked
  // as running.
  const int32_t runState = RunState;
  RunState = RUN_RUNNING;
  for (int32_t f = 0; f < frames; ++f) {
    SimulationStep();
    SavePreviousState();
    // The drawing clears the redraw marks once it has drawn.
    for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) p->redrawLevel = 0;
  }
  RunState = runState;
}

// Writes one line for each part. Pointers go out as file indices instead of addresses, so
// descriptions of two separately built machines can be compared as text.
std::string DescribeMachine() {
  std::ostringstream out;
  auto idx = [](const Part* p) { return PartFileIndex(p); };
  for (const Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    out << idx(p) << ": type " << p->type << " flags " << p->flags << " ext " << p->extFlags << " role "
        << p->roleFlags << " state " << p->state << "/" << p->prevState << "/" << p->prevState2 << " mode " << p->mode
        << " pos " << p->x << "," << p->y << " sub " << p->subX << "," << p->subY << " prev " << p->prevX << ","
        << p->prevY << " draw " << p->drawX << "," << p->drawY << " vel " << p->velX << "," << p->velY << " weight "
        << p->weight << " size " << p->width << "x" << p->height << " shape " << p->shapeWidth << "x"
        << p->shapeHeight << " start " << p->startX << "," << p->startY << "," << p->startState << ","
        << p->startMode << "," << p->startExtFlags << " value " << p->value << " counter " << p->counter
        << " links";
    for (const Part* l : p->links) out << " " << idx(l);
    for (int32_t s = 0; s < 2; ++s) {
      const RopeRecord* r = p->ropes[s];
      if (!r) {
        out << " rope-";
        continue;
      }
      out << " rope(" << idx(r->owner) << " " << idx(r->endA) << ":" << int(r->slotA) << " " << idx(r->endB) << ":"
          << int(r->slotB) << ")";
    }
    if (p->belt)
      out << " belt(" << idx(p->belt->beltPart) << " " << idx(p->belt->wheelA) << " " << idx(p->belt->wheelB) << ")";
    out << " tie " << int(p->tiePoints[0][0]) << "," << int(p->tiePoints[0][1]) << " " << int(p->tiePoints[1][0])
        << "," << int(p->tiePoints[1][1]) << " contact " << idx(p->contact) << "\n";
  }
  return out.str();
}

int32_t PartsInLists() {
  int32_t n = 0;
  // Counting starts at each head's next, so the heads themselves are left out.
  for (const PartList* l : {&StaticPartList, &MovingPartList, &BinPartList})
    for (const Part* p = l->next; p; p = p->next) ++n;
  return n;
}

}  // namespace machine_fixture
