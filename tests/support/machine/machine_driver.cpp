#include "tests/support/machine/machine_driver.h"

#include <initializer_list>
#include <sstream>

#include "engine/core/memory.h"
#include "game/machine/collision.h"
#include "game/machine/hooks.h"
#include "game/machine/machinefile.h"
#include "game/machine/partlist.h"
#include "game/machine/physics.h"
#include "game/machine/tension.h"

namespace machine_fixture {

namespace {

void Shape(Part* p) {
  const PartType* t = GetPartType(p->type);
  if (t && t->SetShape) t->SetShape(p);
}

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

RopeRecord* EnsureRopeRecord(Part* p) {
  if (!p->ropes[0]) {
    p->ropes[0] = static_cast<RopeRecord*>(GKAlloc(sizeof(RopeRecord), GK_ALLOC_ZERO));
    if (p->ropes[0]) p->ropes[0]->owner = p;
  }
  return p->ropes[0];
}

void LinkForward(Part* from, int32_t fromSlot, bool fromIsEnd, Part* to) {
  const int32_t l = fromIsEnd ? fromSlot : 0;
  from->links[l] = from->links[l + 2] = to;
}

}  // namespace

void SetBoxOutline(Part* p) {
  if (!p || p->vertexCount != 4 || !EnsureOwnOutline(p)) return;
  const int32_t w = p->width, h = p->height;
  const int32_t pts[4][2] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
  for (int32_t i = 0; i < 4; ++i) p->outline[i] = OutlineVertex{pts[i][0], pts[i][1], 0};
  ComputeEdgeAngles(p);
}

Part* PlacePart(int32_t type, int32_t x, int32_t y, int32_t w, int32_t h, int32_t state) {
  Part* p = CreatePart(type);
  if (!p) return nullptr;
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
  p->flags &= ~PF_STATIC_CLASS;
  InsertPartSorted(p, &MovingPartList, 0);
  return p;
}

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
    w->extFlags |= PX_BELT_ON;
    w->startExtFlags |= PX_BELT_ON;
  }
  ComputeBeltGeometry(r);
  ReinsertPart(belt);
  return belt;
}

void MovePart(Part* p) {
  p->flags |= PF_MOVED;
  if ((p->extFlags & PX_OUT_OF_PLAY) || (p->roleFlags & PR_DELAYED)) return;
  const int32_t subX = p->subX, subY = p->subY;
  const uint32_t flags = p->flags, role = p->roleFlags;
  Part* contact = p->contact;
  const uint8_t endA = p->contactEndA, endB = p->contactEndB;
  const int16_t angle = p->contactAngle;
  const int32_t edge = p->contactEdge;
  IntegrateMotion(p);
  p->flags &= ~PF_CONTACT_BITS;
  DetectCollisions(p);
  Part* o = p->contact;
  if (o && (o->flags & PF_IN_MOVING) && !(o->flags & PF_MOVED) && o->type != 17 && o->type != 108) {
    p->subX = subX;
    p->subY = subY;
    p->flags = flags;
    p->roleFlags = role;
    p->contact = contact;
    p->contactEndA = endA;
    p->contactEndB = endB;
    p->contactAngle = angle;
    p->contactEdge = edge;
    p->x = p->prevX;
    p->y = p->prevY;
    p->drawX = p->prevDrawX;
    p->drawY = p->prevDrawY;
    MovePart(o);
    IntegrateMotion(p);
    p->flags &= ~PF_CONTACT_BITS;
    DetectCollisions(p);
  }
  if (p->ropes[0]) {
    const int32_t pulled = ApplyRopeTension(p);
    Part* kept = nullptr;
    uint8_t keptA = 0, keptB = 0;
    if (!pulled) {
      kept = p->contact;
      keptA = p->contactEndA;
      keptB = p->contactEndB;
      p->contact = nullptr;
    } else {
      p->flags &= ~PF_CONTACT_BITS;
    }
    const int32_t found = DetectCollisions(p);
    if (kept && !pulled && !found) {
      p->contact = kept;
      p->contactEndA = keptA;
      p->contactEndB = keptB;
    }
  }
}

void ResolvePartContact(Part* p) {
  p->flags |= PF_CONTACT_DONE;
  if ((p->flags & PF_PART_CONTACT) && p->contact && !(p->contact->flags & PF_CONTACT_DONE))
    ResolvePartContact(p->contact);
  if (p->roleFlags & PR_DELAYED) {
    if (--p->counter <= 0) p->roleFlags &= ~PR_DELAYED;
    return;
  }
  if (p->extFlags & PX_OUT_OF_PLAY) return;
  Part* q = p->contact;
  if (!q) return;
  const PartType* t = GetPartType(q->type);
  if (p->flags & PF_SURFACE_CONTACT) {
    if (t->OnContact(p)) {
      if (p->flags & PF_RESTING)
        SlideOnSurface(p);
      else
        BounceOffSurface(p);
    }
  } else if (p->flags & PF_PART_CONTACT) {
    if (t->OnContact(p)) CollideParts(p);
  }
}

void StepMachine(int32_t frames) {
  const int32_t runState = RunState;
  RunState = RUN_RUNNING;
  for (int32_t f = 0; f < frames; ++f) {
    for (Part* p = MovingPartList.next; p; p = p->next) {
      if (!(p->extFlags & PX_OUT_OF_PLAY) && !(p->roleFlags & PR_DELAYED)) ApplyGravity(p);
      p->flags &= ~(PF_CONTACT_DONE | PF_MOVED);
      p->roleFlags &= ~PR_RIDING;
    }
    for (Part* p = MovingPartList.next; p; p = p->next)
      if (!(p->flags & PF_MOVED)) MovePart(p);
    for (Part* p = MovingPartList.next; p; p = p->next)
      if (!(p->flags & PF_CONTACT_DONE)) ResolvePartContact(p);
    for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
      if ((p->extFlags & PX_OUT_OF_PLAY) || (p->roleFlags & (PR_SCENERY | PR_DELAYED))) continue;
      if (p->x != p->prevX || p->y != p->prevY || p->state != p->prevState) RedrawChangedPart(p);
    }
    SavePreviousState();
    // The drawing clears the redraw marks once it has drawn.
    for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) p->redrawLevel = 0;
  }
  RunState = runState;
}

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

}  // namespace machine_fixture
