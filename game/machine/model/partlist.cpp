/*
 * Keeps the machine's parts in three doubly linked lists that hang from static heads and are
 * sorted as parts go in. A part changes list by UnlinkPart followed by InsertPartSorted, and both
 * raise the generation that the collision scan compares before it reuses its copied order.
 * FirstPart and NextPart join the lists into one walk, which the save of previous values and the
 * rewind use. FreeAllParts gives back every listed part and the rewind gives back spawned ones, so
 * pointers to those must not be kept across the calls.
 */
#include "game/machine/model/partlist.h"

#include "engine/core/settings.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/sim/rope.h"
#include "game/machine/sim/tension.h"
#include "pf/time.h"

// InsertPartSorted tells the lists apart by the addresses of these heads; a copy of a head would
// get no list bit.
PartList StaticPartList;
PartList MovingPartList;
PartList BinPartList;
bool HolidayFlags[4];

namespace {

uint64_t gLinksGeneration = 0;

// Uses the type's weight, not the part's own, which ResetPartsToStart has to restore. An unknown
// type counts as 0.
int32_t TypeWeight(int32_t type) {
  const PartType* t = GetPartType(type);
  return t ? t->weight : 0;
}

// Whether the new part n goes before the element e of a playfield list.
bool GoesBefore(const Part* n, const Part* e, int32_t atEnd) {
  // Scenery stays behind all other parts. With atEnd 0 a new one goes in front of the scenery
  // already there; otherwise it passes everything.
  const bool nScenery = n->roleFlags & PR_SCENERY, eScenery = e->roleFlags & PR_SCENERY;
  if (nScenery) return atEnd == 0 && eScenery;
  if (eScenery) return true;
  // Lighter types come first: a new part of weight 5 passes one of 3 and stops before one of 8.
  const int32_t we = TypeWeight(e->type), wn = TypeWeight(n->type);
  if (we != wn) return we > wn;
  // At equal weight the larger startY leads, except between two parts of type 11, where the
  // smaller does. At equal startY the larger startX leads, and a full tie puts the new part after
  // the old.
  if (n->type == 11 && e->type == 11)
    return n->startY < e->startY || (n->startY == e->startY && e->startX < n->startX);
  return e->startY < n->startY || (e->startY == n->startY && e->startX < n->startX);
}

// Compares addresses only and reads nothing through part.
bool InList(const PartList& list, const Part* part) {
  for (const Part* p = list.next; p; p = p->next)
    if (p == part) return true;
  return false;
}

}  // namespace

uint64_t PartLinksGeneration() { return gLinksGeneration; }
void NotePartLinksChanged() { ++gLinksGeneration; }

// The heads are nodes too, so the first part needs no special case. The list bits in flags stay
// set until the next insert.
void UnlinkPart(Part* part) {
  if (!part) return;
  NotePartLinksChanged();
  if (part->prev) part->prev->next = part->next;
  if (part->next) part->next->prev = part->prev;
  part->next = nullptr;
  part->prev = nullptr;
}

// The part must be unlinked first: its links are overwritten here, and old neighbours would go on
// pointing to it.
void InsertPartSorted(Part* part, PartList* list, int32_t atEnd) {
  if (!part || !list) return;
  NotePartLinksChanged();
  PartNode* before = list;  // the node the part goes after
  for (Part* e = list->next; e; e = e->next) {
    bool goesBefore;
    // The bin's hook answers with one of the two types, and the walk stops where that is the new
    // part's.
    if (list == &BinPartList)
      goesBefore = gModelHooks.compareBinOrder(e->type, part->type) == part->type;
    else
      goesBefore = GoesBefore(part, e, atEnd);
    if (goesBefore) break;
    before = e;
  }
  part->next = before->next;
  part->prev = before;
  if (before->next) before->next->prev = part;
  before->next = part;
  part->flags &= ~PF_LIST_BITS;
  if (list == &StaticPartList)
    part->flags |= PF_IN_STATIC;
  else if (list == &MovingPartList)
    part->flags |= PF_IN_MOVING;
  else if (list == &BinPartList)
    part->flags |= PF_IN_BIN;
}

// Order is worked out only on insertion, so a listed part whose start position or PF_STATIC_CLASS
// changes keeps its old place until this runs.
void ReinsertPart(Part* part) {
  if (!part) return;
  UnlinkPart(part);
  InsertPartSorted(part, (part->flags & PF_STATIC_CLASS) ? &StaticPartList : &MovingPartList, 0);
}

void MovePartToBin(Part* part) {
  if (!part) return;
  // During edit actions 7 and 8 on a stopped machine the belt and ropes stay attached; otherwise
  // they come off before the part changes list.
  const bool carryingConnector = (EditAction == 7 || EditAction == 8) && RunState == RUN_STOPPED;
  if (!carryingConnector) {
    if (part->belt && part->type != 8 && part->belt->beltPart) UnhookBelt(part->belt->beltPart);
    if (!OwnsRopeRecord(part->type)) {
      for (int32_t s = 0; s < 2; ++s) {
        RopeRecord* r = part->ropes[s];
        if (r && r->owner && r->owner != part) DetachRope(r->owner, 1);
      }
    }
  }
  part->flags &= ~PF_LOCKED;
  part->roleFlags &= ~PR_FIXED;
  UnlinkPart(part);
  InsertPartSorted(part, &BinPartList, 0);
}

// Empty lists are skipped, so null means that every list in the mask is empty.
Part* FirstPart(uint32_t mask) {
  if ((mask & kStaticMask) && StaticPartList.next) return StaticPartList.next;
  if ((mask & kMovingMask) && MovingPartList.next) return MovingPartList.next;
  if ((mask & kBinMask) && BinPartList.next) return BinPartList.next;
  return nullptr;
}

Part* NextPart(const Part* part, uint32_t mask) {
  if (!part) return nullptr;
  // The mask counts only at a list's end. Hence kMovingMask is enough to continue a playfield
  // walk: static leads on to moving, and moving ends it.
  if (part->next) return part->next;
  if (part->flags & PF_IN_STATIC) {
    // On into the moving list (and past an empty one into the bin); a bin-only
    // mask ends the walk here.
    if (!(mask & kMovingMask)) return nullptr;
    return FirstPart(mask & (kMovingMask | kBinMask));
  }
  if ((part->flags & PF_IN_MOVING) && (mask & kBinMask)) return BinPartList.next;
  return nullptr;
}

void FreeBinParts() {
  NotePartLinksChanged();
  FreePartChain(BinPartList.next);
  BinPartList.next = nullptr;
}

void FreeAllParts() {
  // A carried part is in no list; free it too, or the pool would lose it.
  Part* carried = SelectedPart;
  // A selected part that is also listed goes back with its chain; freeing it again below would
  // return the record twice.
  if (carried && (InList(BinPartList, carried) || InList(StaticPartList, carried) ||
                  InList(MovingPartList, carried)))
    carried = nullptr;
  NotePartLinksChanged();
  FreeBinParts();
  FreePartChain(StaticPartList.next);
  StaticPartList.next = nullptr;
  FreePartChain(MovingPartList.next);
  MovingPartList.next = nullptr;
  if (carried && IsPoolRecord(carried)) FreePart(carried);
  SelectedPart = nullptr;
}

void MarkPartDirty(Part* part, int32_t level) {
  if (!part || TrialFlip) return;
  const uint8_t lv = static_cast<uint8_t>(level);
  if (part->type != 49) part->redrawLevel = lv;
  if (part->type == 7) {
    if (part->ropes[1] && part->ropes[1]->owner) part->ropes[1]->owner->redrawLevel = lv;
  } else if (part->belt) {
    BeltRecord* b = part->belt;
    // On a stopped machine the belt's geometry is worked out anew and an invalid belt gets no
    // mark; otherwise the belt part is simply marked.
    if (RunState == RUN_STOPPED) {
      ComputeBeltGeometry(b);
      if (b->beltPart && BeltIsValid(b)) b->beltPart->redrawLevel = lv;
    } else if (b->beltPart) {
      b->beltPart->redrawLevel = lv;
    }
  }
  for (int32_t s = 0; s < 2; ++s) {
    RopeRecord* r = part->ropes[s];
    if (!r || !r->owner) continue;
    // While running, a rope already marked is passed over, so one tied to two changed parts is
    // updated once: the first sets level 1, and 1 & 0x3F is non-zero for the second.
    if (RunState == RUN_RUNNING && (r->owner->redrawLevel & 0x3F) != 0) continue;
    r->owner->redrawLevel = lv;
    UpdateRopePoints(r);
  }
}

void RedrawChangedPart(Part* part) {
  if (!part) return;
  MarkPartDirty(part, 1);
  InvalidateConnectors(part, 1);
  if (part->type != 49) InvalidatePart(part, 1);
}

namespace {

void SaveOne(Part* p) {
  p->prevX = p->x;
  p->prevY = p->y;
  p->prevDrawX = p->drawX;
  p->prevDrawY = p->drawY;
  p->prevShapeWidth = p->shapeWidth;
  p->prevShapeHeight = p->shapeHeight;
  // The older state must be copied first: 3, 4 with a current state of 5 becomes 4, 5.
  p->prevState2 = p->prevState;
  p->prevState = p->state;
  p->prevValue = p->value;
  p->prevCounter = p->counter;
  if (p->type == 8 && p->belt && RunState == RUN_STOPPED)
    for (int32_t i = 0; i < 4; ++i) p->belt->prevRun[i] = p->belt->run[i];
  if (OwnsRopeRecord(p->type) && p->ropes[0]) {
    p->ropes[0]->prevPullCounter = p->ropes[0]->pullCounter;
    for (int32_t i = 0; i < 2; ++i) p->ropes[0]->prevTie[i] = p->ropes[0]->tie[i];
  }
}

}  // namespace

void SavePreviousState() {
  // The selected part may be in no list, so it is saved by itself and skipped in the walk. Saving
  // it twice would make prevState2 equal to prevState.
  if (SelectedPart) SaveOne(SelectedPart);
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask))
    if (p != SelectedPart) SaveOne(p);
}

void ResetPartsToStart() {
  for (Part* p = FirstPart(kPlayfieldMask); p;) {
    // Read before the part can be freed, which loses its links.
    Part* next = NextPart(p, kMovingMask);
    if (p->flags & PF_SPAWNED) {
      UnlinkPart(p);
      FreePart(p);
      p = next;
      continue;
    }
    p->flags &= ~PF_CONTACT_BITS;
    p->extFlags = p->startExtFlags;
    p->roleFlags &= ~(PR_DELAYED | PR_RIDING);
    p->x = p->prevX = p->startX;
    p->y = p->prevY = p->startY;
    // One pixel is 512 sub-units, so x = 100 gives 51200.
    p->subX = Shl(p->x, 9);
    p->subY = Shl(p->y, 9);
    p->state = p->prevState = p->prevState2 = p->startState;
    // A wall an explosion cut down gets its placed length back.
    if (p->placedWidth || p->placedHeight) {
      p->width = p->placedWidth;
      p->height = p->placedHeight;
      p->placedWidth = p->placedHeight = 0;
    }
    // Needs the restored position, state and size, and must come before the copies of the draw
    // values.
    UpdateDrawPosition(p);
    p->prevDrawX = p->drawX;
    p->prevDrawY = p->drawY;
    p->prevShapeWidth = p->shapeWidth;
    p->prevShapeHeight = p->shapeHeight;
    if (p->type != 87) {
      const PartType* t = GetPartType(p->type);
      p->weight = t ? t->weight : 0;
    }
    p->contact = nullptr;
    p->mode = p->startMode;
    p->velX = p->velY = 0;
    if (p->type != 27 && p->type != 127 && p->type != 136) p->value = 0;
    p->prevValue = p->value;
    p->counter = p->prevCounter = 0;
    if (p->type != 14 && p->type != 86) {
      p->links[0] = p->links[2];
      p->links[1] = p->links[3];
    }
    const PartType* t = GetPartType(p->type);
    if (t && t->SetShape) t->SetShape(p);
    // Read back after SetShape, so a state chosen by that slot is what the next rewind starts
    // from.
    p->startState = p->state;
    p = next;
  }
  // Belts and ropes join several parts, so they wait until each part is back in place and the
  // spawned ones are gone.
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    if (p->type == 8) RelinkBelt(p);
    if (IsRopeType(p->type)) RethreadRope(p);
  }
}

// The date is read only here; the flags then hold until the next call, even past midnight.
void CheckHolidays() {
  for (bool& f : HolidayFlags) f = false;
  if (GKGetSettingInt(nullptr, "Holidays", 0) != 0) {
    for (bool& f : HolidayFlags) f = true;
    return;
  }
  const pf::LocalTime now = pf::GetLocalTime();
  HolidayFlags[0] = now.month == 2 && now.day == 14;
  HolidayFlags[1] = now.month == 3 && now.day == 17;
  HolidayFlags[2] = now.month == 10 && now.day == 31;
  HolidayFlags[3] = now.month == 12 && now.day == 25;
}
