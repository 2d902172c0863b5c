/*
 * Works out which handles a part offers as a bit mask, and turns the pointer position into an edit
 * action using that mask. Building the mask may flip the part itself for a moment to see whether
 * it would fit, after which the record is restored, so the part must not be read elsewhere
 * meanwhile. The hit test builds the mask anew at each call and checks the zones in a fixed order:
 * the first match wins and the body comes last.
 */
#include "game/machine/edit/edithandles.h"

#include <cstring>

#include "game/machine/model/modelhooks.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/edit/picking.h"
#include "game/machine/edit/placement.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/sim/rope.h"

namespace {

// A flip-15 cycle visits four orientations; a type whose cycle never comes
// back still ends.
constexpr int32_t kMaxOrientations = 8;

bool IsConnector(const Part* p) { return p->type == 8 || IsRopeType(p->type); }

// The part may overlap no other, and its belt, if it has one, must still be valid.
bool MayStandHere(const Part* part) {
  return !OverlapsOtherPart(part) && (!part->belt || BeltIsValid(part->belt));
}

// The flip handles, found by trying the flips on the part itself; the record
// is put back exactly as it was.
uint32_t TrialFlips(Part* part) {
  const bool mayH = part->flags & PF_MAY_FLIP_H, mayV = part->flags & PF_MAY_FLIP_V;
  if (!mayH && !mayV) return 0;
  const bool carrying = EditAction == 9;
  // While a part is carried its flags alone decide: it need not fit where it is now, as
  // DragSelectedPart checks the place before putting it down.
  if (carrying) return (mayH ? HANDLE_FLIP_H : 0) | (mayV ? HANDLE_FLIP_V : 0);
  const PartType* t = GetPartType(part->type);
  if (!t || !t->Flip) return 0;
  // The record byte for byte, to put back after the trials.
  Part saved;
  std::memcpy(static_cast<void*>(&saved), part, sizeof(Part));
  const bool trial = TrialFlip;
  TrialFlip = true;
  uint32_t bits = 0;
  if (mayH && mayV) {
    for (int32_t i = 0; i < kMaxOrientations; ++i) {
      t->Flip(part, 15);
      part->startExtFlags = part->extFlags;
      // Back at the first orientation with none fitting, so no handle is offered. In a cycle of
      // four, three turns are tested and the fourth ends the loop.
      if (part->state == saved.state && part->extFlags == saved.extFlags) break;
      if (MayStandHere(part)) {
        bits = HANDLE_FLIP_H | HANDLE_FLIP_V;
        break;
      }
    }
    part->state = saved.state;
    part->extFlags = saved.extFlags;
    part->startExtFlags = saved.startExtFlags;
    t->Flip(part, 0);
  } else {
    // Here a single mirror flip is tried, and the same flip again undoes it.
    const int32_t how = mayH ? 1 : 2;
    t->Flip(part, how);
    part->startExtFlags = part->extFlags;
    if (MayStandHere(part)) bits = mayH ? HANDLE_FLIP_H : HANDLE_FLIP_V;
    t->Flip(part, how);
  }
  TrialFlip = trial;
  // Whatever the flips touched in the record goes back.
  std::memcpy(static_cast<void*>(part), &saved, sizeof(Part));
  return bits;
}

}  // namespace

uint32_t GetEditHandles(Part* part) {
  if (!part) return 0;
  const bool editing = GameMode == 1 || GameMode == 6;
  const bool scenery = part->roleFlags & PR_SCENERY, fixed = part->roleFlags & PR_FIXED;
  uint32_t h = 0;
  if (editing && !scenery) h = fixed ? HANDLE_UNFIX : HANDLE_FIX;
  if (scenery)
    h |= HANDLE_SCENERY_LAST | HANDLE_SCENERY_FIRST;
  else if (!(gModelHooks.profileOptions() & 0x10))
    h |= HANDLE_INFO;
  // A fixed part cannot be moved, resized or flipped; it keeps only the handles gathered so far.
  if (fixed) return h;
  if (IsConnector(part)) return h | HANDLE_BODY | HANDLE_TO_BIN;
  h |= HANDLE_BODY | HANDLE_TO_BIN;
  if (part->extFlags & PX_SIZE_X) h |= HANDLE_SIZE_X;
  if (part->extFlags & PX_SIZE_Y) h |= HANDLE_SIZE_Y;
  h |= TrialFlips(part);
  // The right side's middle is taken by the resize handle when the width can change, so the
  // settings handle then goes to the lower left.
  if (part->roleFlags & PR_PROGRAMMABLE) h |= (h & HANDLE_SIZE_X) ? HANDLE_PROGRAM_LEFT : HANDLE_PROGRAM_RIGHT;
  if (editing && (part->roleFlags & PR_GOAL_PART)) h |= HANDLE_GOAL;
  return h;
}

void FixHandlePlace(uint32_t bits, const GKRect& rect, int32_t& x, int32_t& y) {
  const int32_t right = rect.x + rect.w;
  x = right;
  y = rect.y - kHandleSize;
  if (!(bits & HANDLE_UNFIX)) return;
  // Near the right edge the unfix handle moves to the left side: in an area 640 wide, from a right
  // edge of 622 on.
  if (right + PlayfieldScrollX >= PlayfieldRect().w - 18) x = rect.x - 18;
  // Near the top, with rect.y plus scroll below 18, it goes to the lower left corner instead.
  if (rect.y - kHandleSize + PlayfieldScrollY < -18) {
    x = rect.x - 18;
    y = rect.y + rect.h - 18;
  }
}

int32_t HitTestEditHandles(Part* part) {
  if (!part) return EDIT_NOTHING;
  const uint32_t h = GetEditHandles(part);
  GKRect r;
  GetPartScreenRect(part, r);
  const int32_t x = r.x, y = r.y, R = r.x + r.w, B = r.y + r.h;
  const int32_t cx = x + r.w / 2, cy = y + r.h / 2;
  int32_t px, py;
  GetPointer(px, py);
  constexpr int32_t S = kHandleSize;
  // Strips of 36 pixels just outside the rectangle: for x = 100 the left column is 64 to 99.
  // Corner handles need a column and a row together.
  const bool leftColumn = x - S <= px && px < x, topRow = y - S <= py && py < y;
  const bool belowRow = B < py && py < B + S;
  if (h & (HANDLE_FIX | HANDLE_UNFIX)) {
    // Placed by the drawing's rule for this part, so a handle drawn for
    // another part earlier can never be hit.
    int32_t fx, fy;
    FixHandlePlace(h, r, fx, fy);
    if (fx < px && px < fx + S && fy <= py && py < fy + S) return EDIT_TOGGLE_FIX;
  }
  if ((h & HANDLE_TO_BIN) && leftColumn && topRow) return EDIT_TO_BIN;
  if ((h & HANDLE_SCENERY_LAST) && R <= px && px < R + S && topRow) return EDIT_SCENERY_LAST;
  if ((h & HANDLE_SCENERY_FIRST) && R <= px && px < R + S && B <= py && py < B + S) return EDIT_SCENERY_FIRST;
  if (h & HANDLE_SIZE_X) {
    const bool rows = cy - 9 <= py && py < cy + 9;
    if (leftColumn && rows) return EDIT_RESIZE_LEFT;
    if (R < px && px < R + S && rows) return EDIT_RESIZE_RIGHT;
  }
  if (h & HANDLE_SIZE_Y) {
    const bool columns = cx - 9 <= px && px < cx + 9;
    if (topRow && columns) return EDIT_RESIZE_TOP;
    if (belowRow && columns) return EDIT_RESIZE_BOTTOM;
  }
  // One corner serves all flips; the part's flags tell which action it means, and both together
  // mean rotate.
  if ((h & (HANDLE_FLIP_H | HANDLE_FLIP_V)) && leftColumn && belowRow) {
    const bool mayH = part->flags & PF_MAY_FLIP_H, mayV = part->flags & PF_MAY_FLIP_V;
    if (mayH && !mayV) return EDIT_FLIP_H;
    if (mayV && !mayH) return EDIT_FLIP_V;
    return EDIT_ROTATE;
  }
  if ((h & HANDLE_INFO) && R < px && px < R + 41 && B < py && py < B + 41) return EDIT_INFO;
  if ((h & HANDLE_GOAL) && topRow && cx - 18 <= px && px < cx + 18) return EDIT_GOAL;
  if ((h & HANDLE_PROGRAM_RIGHT) && R < px && px < R + S && cy - 18 <= py && py < cy + 18) return EDIT_PROGRAM;
  if ((h & HANDLE_PROGRAM_LEFT) && leftColumn && belowRow) return EDIT_PROGRAM;
  if ((h & HANDLE_BODY) && x <= px && px < R && y <= py && py < B) {
    // With another part on top under the pointer, this one can be picked up only inside its
    // outline, and scenery not at all. Belts and ropes are exempt.
    const bool behind = HoverTopPart && HoverTopPart != part && !IsConnector(part) &&
                        ((part->roleFlags & PR_SCENERY) || !PointInOutline(nullptr, part));
    return behind ? EDIT_NOTHING : EDIT_PICK_UP;
  }
  return EDIT_NOTHING;
}
