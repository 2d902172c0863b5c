/*
 * Draws the marching frame round a part and the edit handles outside it, and plays the hovered
 * handle's animation. DrawPartSelection goes from the cross to the frame, the handles and the
 * joint caps, and ends by queueing the drawn area for redraw. The animation frames are kept per
 * handle kind between calls, and the hovered one moves on with each DrawEditHandles call, so its
 * speed depends on how often handles are drawn.
 */
#include "game/machine/edit/selectionframe.h"

#include "engine/graphics/anim.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "game/machine/draw/drawhooks.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/edit/picking.h"
#include "game/machine/model/modelhooks.h"

GKAnim* HandlesAnim = nullptr;
GKBitmapTable* HandlesTable = nullptr;
const int32_t HandleSequenceTable[kHandleKinds] = {25, 24, 23, 22, 20, 14, 13, 2, 16, 18, 21, 26, 27};
int32_t HoveredHandle = kNoHandle;
GKPoint FixHandlePosition;

namespace {

// Set once the start frames have been read, which waits for the first handle drawing with
// HandlesAnim loaded.
bool gStartFramesTaken = false;
int32_t gStartFrame[kHandleKinds];
int32_t gCurrentFrame[kHandleKinds];
int32_t gPreviousHovered = kNoHandle;

bool IsKind(int32_t kind) { return kind >= 0 && kind < kHandleKinds; }

void ClipToRegion(GKBuffer* buffer) {
  GKRect r = PlayfieldRect();
  buffer->SetClipRect(r);
}

void Line(GKBuffer* buffer, int32_t x1, int32_t y1, int32_t x2, int32_t y2) { buffer->DrawLine(GKLine(x1, y1, x2, y2)); }

// The hovered handle loops its sequence; a handle left goes back to its start.
void AdvanceHover() {
  const int32_t hovered = HoveredHandle;
  if (hovered != gPreviousHovered) {
    if (IsKind(gPreviousHovered)) gCurrentFrame[gPreviousHovered] = gStartFrame[gPreviousHovered];
    if (IsKind(hovered)) gCurrentFrame[hovered] = gStartFrame[hovered];
    gPreviousHovered = hovered;
  }
  if (!IsKind(hovered)) return;
  const int32_t next = gCurrentFrame[hovered] + 1;
  // A nonzero answer for the next frame sends the loop back to its start. With a start of 40 and a
  // nonzero answer first at 43, a newly hovered handle shows 41, 42, 40, 41.
  gCurrentFrame[hovered] = HandlesAnim->GetSequenceAtFrame(next) != 0 ? gStartFrame[hovered] : next;
}

}  // namespace

void DrawSelectionFrame(const GKRect& rect, int32_t style) {
  GKBuffer* buffer = GKGetCurrentBuffer();
  GKRect f = rect;
  if (f.w < 0) {
    f.x += f.w;
    f.w = -f.w;
  }
  if (f.h < 0) {
    f.y += f.h;
    f.h = -f.h;
  }
  // Tiles start up to four pixels before the frame and may run past its end; this clip cuts them
  // off.
  GKRect clip = f;
  clip.Intersect(PlayfieldRect());
  if (clip.IsEmpty()) {
    ClipToRegion(buffer);
    return;
  }
  buffer->SetClipRect(clip);
  const int32_t p = PlayfieldFrameCounter & 3;
  GKBitmap* across = HandlesTable ? HandlesTable->GetBitmap(style) : nullptr;
  // For styles 0 to 2 the tiles of the level edges are bitmaps 0 to 2 and those of the upright
  // edges 3 to 5.
  GKBitmap* down = HandlesTable ? HandlesTable->GetBitmap(style + 3) : nullptr;
  // These are the last column and row; tiles put one before them have two pixels of room inside
  // the clip. The 64-bit sums keep the loops from overflowing near the int32_t limits.
  const int64_t right = static_cast<int64_t>(f.x) + f.w - 1, bottom = static_cast<int64_t>(f.y) + f.h - 1;
  // A missing or empty tile would never advance: that edge is not drawn.
  if (down && down->width > 0 && down->height > 0) {
    // As p goes from 0 to 3 the left edge's tiles start at -4 to -1 and the right edge's at 0 to
    // -3. The dashes so run down the left, right along the bottom, up the right and left along the
    // top: one direction round the frame.
    for (int64_t ty = static_cast<int64_t>(f.y) + p - 4; ty < bottom; ty += down->height)
      buffer->Draw(down, f.x, static_cast<int32_t>(ty), 0);
    for (int64_t ty = static_cast<int64_t>(f.y) - p; ty < bottom; ty += down->height)
      buffer->Draw(down, static_cast<int32_t>(right - 1), static_cast<int32_t>(ty), 0);
  }
  if (across && across->width > 0 && across->height > 0) {
    for (int64_t tx = static_cast<int64_t>(f.x) - p; tx < right; tx += across->width)
      buffer->Draw(across, static_cast<int32_t>(tx), f.y, 0);
    for (int64_t tx = static_cast<int64_t>(f.x) + p - 4; tx < right; tx += across->width)
      buffer->Draw(across, static_cast<int32_t>(tx), static_cast<int32_t>(bottom - 1), 0);
  }
  ClipToRegion(buffer);
}

void DrawEditHandles(uint32_t bits, GKRect& rect) {
  GKBuffer* buffer = GKGetCurrentBuffer();
  GKAnim* anim = HandlesAnim;
  if (anim) {
    if (!gStartFramesTaken) {
      for (int32_t k = 0; k < kHandleKinds; ++k)
        gStartFrame[k] = gCurrentFrame[k] = anim->GetSequenceStart(HandleSequenceTable[k]);
      gStartFramesTaken = true;
    }
    AdvanceHover();
  }
  ClipToRegion(buffer);
  // Copied before rect grows at the end, so that the handles are placed against the bare frame.
  const int32_t x = rect.x, y = rect.y, w = rect.w, h = rect.h;
  const int32_t S = kHandleSize;
  const int32_t mx = x + (w - S) / 2, my = y + (h - S) / 2;
  bool left = false, top = false, right = false, bottom = false;
  auto draw = [&](int32_t kind, int32_t hx, int32_t hy) {
    if (anim) anim->DrawFrame(gCurrentFrame[kind], hx, hy, 0);
  };
  if (bits & HANDLE_TO_BIN) {
    draw(7, x - S, y - S);
    left = top = true;
  }
  if (bits & HANDLE_SCENERY_LAST) {
    draw(11, x + w, y - S);
    right = top = true;
  }
  if (bits & HANDLE_SCENERY_FIRST) {
    draw(12, x + w, y + h);
    right = bottom = true;
  }
  if (bits & HANDLE_SIZE_X) {
    draw(0, x - S, my);
    draw(1, x + w, my);
    left = right = true;
  }
  if (bits & HANDLE_SIZE_Y) {
    draw(2, mx, y - S);
    draw(3, mx, y + h);
    top = bottom = true;
  }
  if (bits & (HANDLE_FLIP_H | HANDLE_FLIP_V)) {
    draw(4, x - S, y + h);
    left = bottom = true;
  }
  if (bits & HANDLE_INFO) {
    draw(9, x + w, y + h);
    right = bottom = true;
  }
  if (bits & HANDLE_GOAL) {
    draw(10, mx, y - S);
    top = true;
  }
  if (bits & HANDLE_PROGRAM_RIGHT) {
    draw(8, x + w, my);
    right = true;
  }
  if (bits & HANDLE_PROGRAM_LEFT) {
    draw(8, x - 20, y + h - 8);
    left = bottom = true;
  }
  if (bits & (HANDLE_FIX | HANDLE_UNFIX)) {
    int32_t fx, fy;
    FixHandlePlace(bits, rect, fx, fy);
    draw((bits & HANDLE_UNFIX) ? 6 : 5, fx, fy);
    FixHandlePosition = GKPoint(fx, fy);
    if (fx >= x + w)
      right = true;
    else
      left = true;
    if (fy < y)
      top = true;
    else
      bottom = true;
  }
  // Each side grows once however many handles stand there; left and top also move the origin. With
  // x 100, w 50 and handles left and right, x becomes 64 and w 122.
  if (left) {
    rect.x -= S;
    rect.w += S;
  }
  if (top) {
    rect.y -= S;
    rect.h += S;
  }
  if (right) rect.w += S;
  if (bottom) rect.h += S;
}

void DrawPartSelection(Part* part, int32_t style, bool handles) {
  if (!part) return;
  GKBuffer* buffer = GKGetCurrentBuffer();
  GKRect r;
  GetPartScreenRect(part, r);
  if (style == 2) {
    const int32_t x = r.x, y = r.y, w = r.w, h = r.h;
    buffer->SetColor(ResolveColorIndex(20));
    Line(buffer, x, y + 1, x + w - 1, y + h - 1);
    Line(buffer, x, y + h - 1, x + w - 1, y + 1);
    buffer->SetColor(ResolveColorIndex(12));
    Line(buffer, x, y, x + w - 1, y + h - 2);
    Line(buffer, x, y + h - 2, x + w - 1, y);
  }
  DrawSelectionFrame(r, style);
  // DrawEditHandles widens r, so the AddDirtyRect at the end covers the handles too.
  if (handles && EditAction != EDIT_CARRY && !(EditAction & EDIT_DRAGGING)) DrawEditHandles(GetEditHandles(part), r);
  if (part->roleFlags & PR_WALL_PIECE) gDrawHooks.drawJointCaps(part);
  AddDirtyRect(r, 2);
}

int32_t HandleFrame(int32_t kind) { return IsKind(kind) ? gCurrentFrame[kind] : -1; }

// The start frames are read again at the next DrawEditHandles with HandlesAnim set.
void ResetSelectionFrame() {
  gStartFramesTaken = false;
  for (int32_t k = 0; k < kHandleKinds; ++k) gStartFrame[k] = gCurrentFrame[k] = 0;
  gPreviousHovered = kNoHandle;
  HoveredHandle = kNoHandle;
  FixHandlePosition = GKPoint();
}
