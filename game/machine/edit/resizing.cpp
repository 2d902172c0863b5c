// Resizing the selected part by dragging one of its side handles on the
// 16-pixel grid, within the type's limits and never into another part.
#include "engine/core/input.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/edit/editing.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/model/partlist.h"
#include "game/machine/edit/picking.h"
#include "game/machine/edit/placement.h"

namespace {

// The part's box when the current resize step began.
int32_t gResizeX, gResizeY, gResizeW, gResizeH;

// Rounded down to a multiple of 16, and the remainder that goes with it, for
// negative values too.
int32_t Floor16(int32_t v) { return v & ~15; }
int32_t Mod16(int32_t v) { return v & 15; }

void TrialShape(Part* p) {
  const PartType* t = GetPartType(p->type);
  if (!t) return;
  t->OnResize(p);
  UpdateDrawPosition(p);
  t->SetShape(p);
}

// Moves the low edge (left or top) of one axis to `edge`, keeping the high
// edge, then backs off in steps of 16 while the part overlaps another.
bool MoveLowEdge(Part* part, int32_t& pos, int32_t& size, int32_t edge, int32_t min, int32_t max, int32_t keptPos,
                 int32_t keptSize) {
  int32_t n = edge;
  int32_t ns = pos + size - n;
  if (ns > max) {
    n += ns - max;
    ns = max;
  }
  if (ns < min) {
    n -= min - ns;
    ns = min;
  }
  if (n == pos) return false;
  const int32_t old = pos;
  pos = n;
  size = ns;
  TrialShape(part);
  while (OverlapsOtherPart(part)) {
    pos += 16;
    size -= 16;
    if (size < min) {
      pos = keptPos;
      size = keptSize;
      TrialShape(part);
      break;
    }
    TrialShape(part);
  }
  return pos != old;
}

// Sets the size of one axis (the right or bottom edge moves), then shrinks
// in steps of 16 while the part overlaps another.
bool SetHighEdge(Part* part, int32_t& size, int32_t wanted, int32_t min, int32_t max, int32_t keptSize) {
  int32_t ns = wanted;
  if (ns < min) ns = min;
  if (ns > max) ns = max;
  if (ns == size) return false;
  const int32_t old = size;
  size = ns;
  TrialShape(part);
  while (OverlapsOtherPart(part)) {
    size -= 16;
    if (size < min) {
      size = keptSize;
      TrialShape(part);
      break;
    }
    TrialShape(part);
  }
  return size != old;
}

}  // namespace

bool ResizeFromLeft(Part* part) {
  const PartType* t = part ? GetPartType(part->type) : nullptr;
  if (!t) return false;
  int32_t px, py;
  GetPointer(px, py);
  const int32_t edge = Floor16(Add(Add(px, PlayfieldScrollX), 10)) + Mod16(part->x);
  if (!MoveLowEdge(part, part->x, part->width, edge, t->minWidth, t->maxWidth, gResizeX, gResizeW)) return false;
  part->startX = part->x;
  return true;
}

bool ResizeFromRight(Part* part) {
  const PartType* t = part ? GetPartType(part->type) : nullptr;
  if (!t) return false;
  int32_t px, py;
  GetPointer(px, py);
  const int32_t wanted = Floor16(Add(px, PlayfieldScrollX)) - part->x - Mod16(part->x);
  return SetHighEdge(part, part->width, wanted, t->minWidth, t->maxWidth, gResizeW);
}

bool ResizeFromTop(Part* part) {
  const PartType* t = part ? GetPartType(part->type) : nullptr;
  if (!t) return false;
  int32_t px, py;
  GetPointer(px, py);
  const int32_t edge = Floor16(Add(py, PlayfieldScrollY)) + Mod16(part->y);
  if (!MoveLowEdge(part, part->y, part->height, edge, t->minHeight, t->maxHeight, gResizeY, gResizeH)) return false;
  part->startY = part->y;
  return true;
}

bool ResizeFromBottom(Part* part) {
  const PartType* t = part ? GetPartType(part->type) : nullptr;
  if (!t) return false;
  int32_t px, py;
  GetPointer(px, py);
  const int32_t wanted = Floor16(Add(py, PlayfieldScrollY)) - part->y - Mod16(part->y);
  return SetHighEdge(part, part->height, wanted, t->minHeight, t->maxHeight, gResizeH);
}

void HandleResizeDrag() {
  Part* part = SelectedPart;
  if (!part) return;
  gResizeX = part->x;
  gResizeY = part->y;
  gResizeW = part->width;
  gResizeH = part->height;
  if (!(EditAction & EDIT_DRAGGING)) {
    if (GKInput.buttons[0] & GK_BUTTON_PRESSED) {
      EditAction |= EDIT_DRAGGING;
      RememberChangedPart();
    }
    return;
  }
  bool changed = false;
  switch (EditAction & ~EDIT_DRAGGING) {
    case EDIT_RESIZE_LEFT: changed = ResizeFromLeft(part); break;
    case EDIT_RESIZE_RIGHT: changed = ResizeFromRight(part); break;
    case EDIT_RESIZE_TOP: changed = ResizeFromTop(part); break;
    case EDIT_RESIZE_BOTTOM: changed = ResizeFromBottom(part); break;
    default: break;
  }
  if (changed) {
    const PartType* t = GetPartType(part->type);
    t->OnResize(part);
    UpdateDrawPosition(part);
    InvalidateConnectors(part, 3);
    InvalidatePart(part, 3);
    MarkPartDirty(part, 2);
  }
  if (!(GKInput.buttons[0] & GK_BUTTON_DOWN)) {
    EditAction = EDIT_NONE;
    SelectedPart = nullptr;
  }
}
