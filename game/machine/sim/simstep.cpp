/*
 * Advances the machine by one step and keeps the drive queue and lift riders that the step depends
 * on. SimulationStep ticks the static parts, applies gravity, moves the ordinary parts and then
 * the lifts with their riders, and finally resolves contacts, updates beams and marks redraws.
 * MoveAndCollide leaves contacts on the parts and ResolveContact answers them later, so every move
 * must be finished first. Flags such as PF_MOVED and PF_CONTACT_DONE keep the recursive calls from
 * handling a part twice, and are cleared at the start of each movement phase.
 */
#include "game/machine/sim/simstep.h"

#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/collision.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/simhooks.h"
#include "game/machine/sim/tension.h"

namespace {

struct DriveEntry {
  DriveEntry* next;
  Part* driven;
  int32_t momentum;
};

// The fixed pool: a request never allocates.
DriveEntry gEntries[kDriveQueueSize];
DriveEntry* gFreeEntries = nullptr;
DriveEntry* gQueue = nullptr;
bool gPoolMade = false;

// Safe to call repeatedly: only the first call builds the list. It links from the last entry down,
// so entry 0 is handed out first.
void MakePool() {
  if (gPoolMade) return;
  gFreeEntries = nullptr;
  for (int32_t i = kDriveQueueSize - 1; i >= 0; --i) {
    gEntries[i] = DriveEntry{gFreeEntries, nullptr, 0};
    gFreeEntries = &gEntries[i];
  }
  gQueue = nullptr;
  gPoolMade = true;
}

// Sets no flag itself; the passes in SimulationStep skip a part only if PX_TICKED has been set on
// it elsewhere.
void Tick(Part* p) {
  const PartType* t = GetPartType(p->type);
  if (t && t->Tick) t->Tick(p);
}

bool Skipped(const Part* p) { return (p->extFlags & PX_OUT_OF_PLAY) || (p->roleFlags & PR_DELAYED); }

}  // namespace

// The callers here only compare the result with zero, so 3 and 4 have the same effect in this
// step.
int32_t TicksAfterMove(const Part* part) {
  if (!part) return 0;
  switch (part->type) {
    case 0:
    case 9:
    case 68: return 4;
    case 28:
    case 44: return 3;
    case 87: return part->state >= 5 && part->state <= 20 ? 3 : 0;
    default: return 0;
  }
}

// ---- Drive queue ---------------------------------------------------------------------

int32_t QueueDriveRequest(Part* driver, Part* driven) {
  if (!driver || !driven) return 0;
  MakePool();
  const int32_t m = driver->momentum;
  // A stronger request for an already queued part is accepted as a second entry, ahead of the
  // weaker one.
  for (const DriveEntry* e = gQueue; e; e = e->next)
    if (e->driven == driven && e->momentum >= m) return 0;
  // A 21st request in one step finds no entry and is refused.
  DriveEntry* entry = gFreeEntries;
  if (!entry) return 0;
  gFreeEntries = entry->next;
  entry->driven = driven;
  // The momentum is copied, so the order holds even if the driver changes later.
  entry->momentum = m;
  if (!gQueue || gQueue->momentum < m) {
    entry->next = gQueue;
    gQueue = entry;
    return 1;
  }
  DriveEntry* after = gQueue;
  // The queue runs from strongest to weakest, and the new entry goes behind the last stronger one,
  // or behind the head when that is equal. Adding 7 to 9, 7, 3 gives 9, new 7, old 7, 3.
  for (DriveEntry* e = gQueue->next; e; e = e->next)
    if (e->momentum > m) after = e;
  entry->next = after->next;
  after->next = entry;
  return 1;
}

void RecycleDriveQueue() {
  MakePool();
  while (DriveEntry* e = gQueue) {
    gQueue = e->next;
    e->driven = nullptr;
    e->next = gFreeEntries;
    gFreeEntries = e;
  }
}

int32_t DriveQueueLength() {
  int32_t n = 0;
  for (const DriveEntry* e = gQueue; e; e = e->next) ++n;
  return n;
}

// An index below zero or past the end returns null and leaves momentum unwritten.
Part* DriveQueueAt(int32_t i, int32_t* momentum) {
  for (const DriveEntry* e = gQueue; e; e = e->next, --i) {
    if (i == 0) {
      if (momentum) *momentum = e->momentum;
      return e->driven;
    }
  }
  return nullptr;
}

// ---- Lifts ------------------------------------------------------------------------------

void CollectRiders(Part* lift) {
  if (!lift) return;
  lift->queryNext = nullptr;
  for (Part* p = MovingPartList.next; p; p = p->next) {
    // Lifts are not excluded as riders of another lift, but type 11 and parts out of play or
    // delayed are.
    if (p == lift || p->type == 11 || Skipped(p)) continue;
    int32_t half = p->shapeWidth / 2, h = p->shapeHeight;
    if (p->type == 36) {
      half = 42;
      h = 61;
    } else if (p->type == 70) {
      half = 47;
      h = 74;
    }
    const int32_t foot = Add(p->prevX, half);
    // Positions are those of the previous frame, and both limits are exclusive. With the lift at
    // 100, a part 20 wide at 100 has its middle at 110, inside 105 to 131, and may ride.
    if (!(foot > Add(lift->prevX, 4) && foot < Add(lift->prevX, 32))) continue;
    const int32_t bottom = Add(p->prevY, h);
    const bool standing = p->contact == lift && p->velY > 0;
    // Accepts a part whose bottom lies within the lift's height even without contact. For a lift
    // at 200 with height 60, bottoms from 221 to 263 qualify.
    const bool level = Add(lift->prevY, 20) < bottom && Sub(bottom, 4) < Add(lift->prevY, lift->shapeHeight);
    if (!standing && !level) continue;
    p->queryNext = lift->queryNext;
    lift->queryNext = p;
    p->roleFlags |= PR_RIDING;
    p->velX = lift->velX;
    p->velY = lift->velY;
    p->value = Add(lift->y, 20);
  }
}

void MoveRiders(Part* lift) {
  if (!IsLift(lift)) return;
  const int32_t dx = Sub(lift->x, lift->prevX), dy = Sub(lift->y, lift->prevY);
  if (dx == 0 && dy == 0) return;
  // Bounds the walk by the pool size, so a chain that loops back on itself cannot hang the step.
  int32_t guard = kPartPoolSize;
  for (Part* p = lift->queryNext; p && guard-- > 0; p = p->queryNext) {
    p->x = Add(p->x, dx);
    p->y = Add(p->y, dy);
    UpdateDrawPosition(p);
    // Rebuilds the fixed-point position at 512 units per pixel, so x = 100 gives 51200. Left
    // stale, it would disagree with the pixels just moved.
    p->subX = Shl(p->x, 9);
    p->subY = Shl(p->y, 9);
  }
}

void AddRiderWeights(Part* lift) {
  if (!IsLift(lift)) return;
  constexpr int32_t kCap = 32000;
  auto add = [](int32_t w, int32_t more) {
    // Summed in 64 bits before the cap, so large weights cannot wrap: 31900 plus 500 becomes
    // 32000.
    const int64_t sum = static_cast<int64_t>(w) + more;
    return sum > kCap ? kCap : static_cast<int32_t>(sum);
  };
  int32_t guard = kPartPoolSize;
  for (Part* p = lift->queryNext; p && guard-- > 0; p = p->queryNext) lift->weight = add(lift->weight, p->weight);
  if (lift->type == 108) lift->weight = add(lift->weight, lift->counter / 2);
}

// ---- Moves and contacts ------------------------------------------------------------------

void MoveAndCollide(Part* p) {
  if (!p) return;
  // Set before anything else, so two parts touching each other cannot recurse for ever: the
  // partner finds this one already moved.
  p->flags |= PF_MOVED;
  if (Skipped(p)) return;
  // Type 62 has already ticked in SimulationStep. The tick precedes the snapshot below, so a
  // repeated move does not tick the part again.
  if (p->type != 62 && TicksAfterMove(p) == 0) Tick(p);
  const int32_t subX = p->subX, subY = p->subY;
  const uint32_t flags = p->flags, role = p->roleFlags;
  Part* contact = p->contact;
  const uint8_t endA = p->contactEndA, endB = p->contactEndB;
  const int16_t angle = p->contactAngle;
  const int32_t edge = p->contactEdge;
  IntegrateMotion(p);
  p->flags &= ~PF_CONTACT_BITS;
  const int32_t found = DetectCollisions(p);
  Part* o = p->contact;
  // Applies only to a moving-list partner that has yet to move and is no lift, since lifts move in
  // a later pass. The saved flags include PF_MOVED, so restoring them keeps the recursion guard.
  if (found && o && (o->flags & PF_IN_MOVING) && !(o->flags & PF_MOVED) && !IsLift(o)) {
    // The other part moves first; this one then moves again from where it stood.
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
    MoveAndCollide(o);
    IntegrateMotion(p);
    p->flags &= ~PF_CONTACT_BITS;
    DetectCollisions(p);
  }
  if (p->ropes[0]) {
    const int32_t pulled = ApplyRopeTension(p);
    Part* kept = nullptr;
    uint8_t keptA = 0, keptB = 0;
    // Without a pull the contact is set aside while collisions are tested again, and put back if
    // nothing new is found. After a pull the old contact bits no longer fit the position and are
    // cleared.
    if (!pulled) {
      kept = p->contact;
      keptA = p->contactEndA;
      keptB = p->contactEndB;
      p->contact = nullptr;
    } else {
      p->flags &= ~PF_CONTACT_BITS;
    }
    const int32_t again = DetectCollisions(p);
    if (kept && !pulled && !again) {
      p->contact = kept;
      p->contactEndA = keptA;
      p->contactEndB = keptB;
    }
  }
}

void ResolveContact(Part* p) {
  if (!p) return;
  // Marked before the partner is visited, which ends the recursion when two parts are each other's
  // contact.
  p->flags |= PF_CONTACT_DONE;
  if ((p->flags & PF_PART_CONTACT) && p->contact && !(p->contact->flags & PF_CONTACT_DONE)) ResolveContact(p->contact);
  if (p->roleFlags & PR_DELAYED) {
    // A delayed part only counts down here. Starting at 3 it is released on the third step, and
    // takes part again from the next one.
    p->counter = Sub(p->counter, 1);
    if (p->counter <= 0) p->roleFlags &= ~PR_DELAYED;
    return;
  }
  if (!(p->extFlags & PX_OUT_OF_PLAY)) {
    const bool touching = p->flags & (PF_SURFACE_CONTACT | PF_PART_CONTACT);
    if (touching && (p->type == 33 || p->type == 54 || p->type == 59 || p->type == 109)) {
      const PartType* own = GetPartType(p->type);
      if (own && own->OnContact) own->OnContact(p);
    }
    Part* q = p->contact;
    // The partner's type decides the response: its OnContact receives this part, and only a
    // non-zero answer lets the slide, bounce or collision follow.
    const PartType* t = q ? GetPartType(q->type) : nullptr;
    if (t && t->OnContact) {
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
  }
  if (!(p->roleFlags & PR_DELAYED) && TicksAfterMove(p) != 0) Tick(p);
}

// ---- The step ------------------------------------------------------------------------------

void SimulationStep() {
  MakePool();
  for (Part* p = StaticPartList.next; p; p = p->next) p->extFlags &= ~(PX_TICKED | PX_STEP_BIT1 | PX_STEP_BIT2);

  for (DriveEntry* e = gQueue; e; e = e->next)
    if (e->driven && !(e->driven->extFlags & PX_TICKED)) Tick(e->driven);
  // Emptied before the list passes, so requests made by their ticks survive until the next step.
  RecycleDriveQueue();

  for (Part* p = StaticPartList.next; p; p = p->next)
    if ((p->extFlags & PX_TICK_FIRST) && !(p->extFlags & (PX_OUT_OF_PLAY | PX_TICKED))) Tick(p);
  for (Part* p = StaticPartList.next; p; p = p->next)
    if ((p->type == 14 || p->type == 86) && !(p->extFlags & (PX_OUT_OF_PLAY | PX_TICKED))) Tick(p);
  for (Part* p = StaticPartList.next; p; p = p->next)
    if (!(p->extFlags & (PX_TICK_FIRST | PX_OUT_OF_PLAY | PX_TICKED))) Tick(p);
  for (Part* p = MovingPartList.next; p; p = p->next)
    if (p->type == 62) Tick(p);

  // Gravity reaches every eligible part before any moves, because one move can pull another part's
  // move forward.
  for (Part* p = MovingPartList.next; p; p = p->next) {
    if (!Skipped(p)) ApplyGravity(p);
    p->flags &= ~(PF_CONTACT_DONE | PF_MOVED);
    p->roleFlags &= ~PR_RIDING;
  }
  // A part that another moved first this step has had its move.
  for (Part* p = MovingPartList.next; p; p = p->next)
    if (!IsLift(p) && !Skipped(p) && !(p->flags & PF_MOVED)) MoveAndCollide(p);

  for (Part* p = MovingPartList.next; p; p = p->next) {
    if (!IsLift(p) || Skipped(p)) continue;
    const PartType* t = GetPartType(p->type);
    // Starts from the type's own weight, or rider weights would pile up step after step.
    p->weight = t ? t->weight : 0;
    CollectRiders(p);
    AddRiderWeights(p);
  }
  for (Part* p = MovingPartList.next; p; p = p->next) {
    if (!IsLift(p) || Skipped(p)) continue;
    // Riders are collected again right before each use, because queryNext is one shared link that
    // other queries and other lifts also overwrite.
    CollectRiders(p);
    MoveAndCollide(p);
  }
  for (Part* p = MovingPartList.next; p; p = p->next) {
    if (!IsLift(p) || Skipped(p)) continue;
    CollectRiders(p);
    MoveRiders(p);
  }

  for (Part* p = MovingPartList.next; p; p = p->next)
    if (!(p->flags & PF_CONTACT_DONE)) ResolveContact(p);

  for (Part* p = StaticPartList.next; p; p = p->next)
    if (p->type == 91 || p->type == 92 || p->type == 93 || p->type == 95) gSimHooks.updateBeam(p);

  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    if ((p->extFlags & PX_OUT_OF_PLAY) || (p->roleFlags & (PR_SCENERY | PR_DELAYED))) continue;
    if (p->x != p->prevX || p->y != p->prevY || p->state != p->prevState) RedrawChangedPart(p);
  }
}
