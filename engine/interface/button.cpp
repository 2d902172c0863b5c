/*
 * Builds interface controls from file records, draws and animates them, and lets callers work on
 * them by id. The constructor reads the record and takes the frame range from the interface's
 * anim; Track then steps currentFrame and asks for a redraw, and Draw paints that frame and notes
 * it in lastDrawnFrame. Erasing relies on that note to find the area to repaint with the hotspots
 * beneath. The functions by id look the control up on each call, and those that change its frame
 * set redrawCount. Dragging keeps its last mouse position in file-level variables between calls.
 */
#include "engine/interface/button.h"

#include "engine/core/app.h"
#include "engine/core/input.h"
#include "engine/core/soundroute.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/gkifile.h"
#include "engine/interface/interface.h"
#include "pf/constants.h"
#include "pf/window.h"

int32_t GKDefaultEventSounds[4] = {};

namespace {

// Where GKDragInterface last saw the mouse.
int32_t dragX = 0;
int32_t dragY = 0;

// The anim rectangle of a frame placed at the control; false without one.
bool PlacedFrameRect(const GKIButton* b, int32_t frame, GKRect& out) {
  // Adds the control's position and image offset to the frame's own position: a frame at 5 in a
  // control with x 100 and imageDx -20 lands at 85. On false, out is left untouched, which
  // GKGetButtonImageRect relies on.
  GKAnim* anim = b->GetAnim();
  if (!anim || b->sequenceId == 0) return false;
  GKRect r;
  if (!anim->GetFrameRect(frame, r)) return false;
  out = GKRect(GKWrapAdd(r.x, GKWrapAdd(b->x, b->imageDx)), GKWrapAdd(r.y, GKWrapAdd(b->y, b->imageDy)), r.w, r.h);
  return true;
}

}  // namespace

// ---- GKIButton -----------------------------------------------------------------------

GKIButton::GKIButton(GKInterface* owner, int32_t type, GKIRecordReader* record) : interface(owner) {
  kind = type;
  flags = GK_HOT_FROM_FILE;
  redrawCount = 1;
  if (!record) return;
  GKIRecordReader& r = *record;
  // The reads below follow the order of the record, since each one moves the reader on. A field
  // read out of turn, or with the wrong width for the version, would shift all that come after it.
  const int32_t v = GKInterfaceFileVersion;
  id = v >= GK_GKI_ID_WORD32 ? r.U32() : r.U16();
  flags = r.U32() | GK_HOT_FROM_FILE;
  cursorId = r.I16();
  x = r.I16();
  y = r.I16();
  w = r.U16();
  h = r.U16();
  if (v >= GK_GKI_TAB_ORDER) tabOrder = r.U16();
  if (v >= GK_GKI_SKIPPED_WORD && v < GK_GKI_CHUNKED_RECORDS) r.Skip(2);
  sequenceId = r.U16();
  if (v >= GK_GKI_IMAGE_OFFSET) {
    imageDx = r.I16();
    imageDy = r.I16();
  } else {
    // Older records hold no offset. Negating the position cancels it when drawing: x 120 gives
    // imageDx -120, so Draw passes 0 and the frame appears at the anim's own place.
    imageDx = -x;
    imageDy = -y;
  }
  if (v >= GK_GKI_CHUNKED_RECORDS) state = r.I16();
  if (v >= GK_GKI_EVENT_SOUNDS)
    for (int32_t& s : eventSounds) s = r.I16();
  // Needs sequenceId from the record, and must come before the next line, which uses the frame
  // range it sets.
  DeriveSequence();
  // A nonzero state starts on the last frame of the sequence: firstFrame 10 with 4 frames gives
  // 13, while state 0 gives 10. The frameCount test keeps an empty sequence from starting one
  // frame too early.
  currentFrame = firstFrame + (state != 0 && frameCount > 0 ? frameCount - 1 : 0);
}

GKIButton::~GKIButton() = default;

GKAnim* GKIButton::GetAnim() const { return interface ? interface->GetAnim() : nullptr; }

// The range is a cached copy, so this has to run again whenever sequenceId changes. Without an
// anim both values become 0 and Track no longer steps.
void GKIButton::DeriveSequence() {
  GKAnim* anim = GetAnim();
  firstFrame = anim ? anim->GetSequenceStart(sequenceId) : 0;
  frameCount = anim ? anim->GetSequenceLength(sequenceId) : 0;
}

// The casts copy only the rectangle part. The list link prev is not copied, so this object keeps
// its own place in the list. A field added to the control has to be added here too.
void GKIButton::CopyButtonFields(const GKIButton& other) {
  static_cast<GKRect&>(*this) = static_cast<const GKRect&>(other);
  id = other.id;
  kind = other.kind;
  group = other.group;
  cursorId = other.cursorId;
  flags = other.flags;
  redrawCount = other.redrawCount;
  tabOrder = other.tabOrder;
  buffer = other.buffer;
  drawCallback = other.drawCallback;
  trackCallback = other.trackCallback;
  notifyCallback = other.notifyCallback;
  keyFocusCallback = other.keyFocusCallback;
  interface = other.interface;
  sequenceId = other.sequenceId;
  firstFrame = other.firstFrame;
  frameCount = other.frameCount;
  lastDrawnFrame = other.lastDrawnFrame;
  currentFrame = other.currentFrame;
  imageDx = other.imageDx;
  imageDy = other.imageDy;
  state = other.state;
  for (int32_t i = 0; i < 4; ++i) eventSounds[i] = other.eventSounds[i];
}

void GKIButton::Draw() {
  if (flags & GK_HOT_HIDDEN) return;
  GKAnim* anim = GetAnim();
  // With an anim, a lastDrawnFrame of -1 means there is no image to remove, so the repaint is
  // skipped. Without an anim no frame is ever noted, so the erase is always done. The reset to -1
  // keeps a second erase from repainting again before the next draw.
  if (flags & GK_HOT_ERASE) {
    if (!(anim && lastDrawnFrame == -1)) GKEraseButton(id);
    lastDrawnFrame = -1;
  }
  if (!buffer || !anim) return;
  // A disabled control is drawn with GK_TRANSLUCENT set, any other with it clear. The value
  // returned here decides at the end how the flag is left on the buffer.
  const uint32_t translucent =
      (flags & GK_HOT_DISABLED) ? buffer->SetFlags(GK_TRANSLUCENT) : buffer->ClearFlags(GK_TRANSLUCENT);
  // Frame 0 with sequence 0 means no image. A nonzero frame without a sequence is still drawn,
  // because GKSetButtonFirstFrame can leave sequenceId at 0.
  if (currentFrame != 0 || sequenceId != 0) {
    GKBuffer* previous = GKSetCurrentBuffer(buffer);
    anim->DrawFrame(currentFrame, GKWrapAdd(x, imageDx), GKWrapAdd(y, imageDy), 0);
    GKSetCurrentBuffer(previous);
    lastDrawnFrame = currentFrame;
  }
  if (translucent) buffer->SetFlags(GK_TRANSLUCENT); else buffer->ClearFlags(GK_TRANSLUCENT);
}

uint32_t GKIButton::Track(uint32_t trackState) {
  uint32_t result = trackState;
  if ((trackState & GK_TRACK_OVER) && (GKInput.buttons[0] & (GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE)))
    result |= GK_TRACK_CONSUMED | GK_TRACK_NOTIFY;
  if (frameCount > 1) {
    // Loops within the sequence: firstFrame 10 with 3 frames runs 10, 11, 12, 10.
    currentFrame = currentFrame + 1 < firstFrame + frameCount ? currentFrame + 1 : firstFrame;
    ++redrawCount;
  }
  return result;
}

uint32_t GKIButton::Notify(uint32_t result) {
  // When a window is found, its answer to the message replaces result, so the handler has the last
  // word on what the caller gets.
  pf::Wnd window = buffer ? buffer->GetWindow() : 0;
  if (!window) window = GKMainWindow;
  if (!window) return result;
  return static_cast<uint32_t>(pf::SendMessage(window, pf::GKWM_NOTIFY, id, static_cast<intptr_t>(result)));
}

void GKIButton::Move(int32_t dx, int32_t dy, bool withImage) {
  x = GKWrapAdd(x, dx);
  y = GKWrapAdd(y, dy);
  // Taking the move off the offset keeps the sum of position and offset the same: x 50 and imageDx
  // 0 moved by 10 become 60 and -10, and the image is still drawn at 50.
  if (!withImage) {
    imageDx = GKWrapSub(imageDx, dx);
    imageDy = GKWrapSub(imageDy, dy);
  }
}

void GKIButton::Resize(int32_t dw, int32_t dh, bool) {
  w = GKWrapAdd(w, dw);
  h = GKWrapAdd(h, dh);
}

bool GKIButton::GetFrameRect(int32_t frame, GKRect* rect) {
  GKAnim* anim = GetAnim();
  if (!anim) return false;
  return anim->GetFrameRect(firstFrame + frame, rect ? *rect : static_cast<GKRect&>(*this));
}

void GKIButton::Enable(bool) {}

int32_t GKIButton::GetPropertyPage(int32_t) { return 0; }

// Writes the fields in the order in which the constructor reads them for the newest layout. Signed
// values keep their low 16 bits: -5 goes out as 65531 and I16 reads it back as -5.
bool GKIButton::Save(GKFile* file) {
  GKIRecordWriter out(file);
  out.U32(id).U32(flags);
  out.U16(static_cast<uint32_t>(cursorId)).U16(static_cast<uint32_t>(x)).U16(static_cast<uint32_t>(y));
  out.U16(static_cast<uint32_t>(w)).U16(static_cast<uint32_t>(h)).U16(static_cast<uint32_t>(tabOrder));
  out.U16(static_cast<uint32_t>(sequenceId)).U16(static_cast<uint32_t>(imageDx)).U16(static_cast<uint32_t>(imageDy));
  out.U16(static_cast<uint32_t>(state));
  for (int32_t s : eventSounds) out.U16(static_cast<uint32_t>(s));
  return out.Ok();
}

int32_t GKIButton::GetEventSound(int32_t event) {
  if (event < 0 || event > 3) return 0;
  // 0 passes the question to the next level, while -1 ends the search. With an interface default
  // of 12, a control holding 0 gets 12 and a control holding -1 stays silent.
  int32_t sound = eventSounds[event];
  if (sound == 0 && interface) sound = interface->GetDefaultSound(event);
  if (sound == 0) sound = GKDefaultEventSounds[event];
  return sound == -1 ? 0 : sound;
}

void GKIButton::PlayEventSound(int32_t event) {
  if (const int32_t sound = GetEventSound(event)) GKPlaySound(sound, 0, 0, 0, -1, 0);
}

GKIUserButton::~GKIUserButton() = default;

// ---- By id ----------------------------------------------------------------------------------

GKIButton* GKFindButton(uint32_t id) {
  // Id 0 never names a control. The flag and the cast together keep out hotspots that are not
  // interface controls, even when they share the id space.
  GKHotspot* h = GKFindHotspot(id, 0);
  if (!h || id == 0 || !(h->flags & GK_HOT_FROM_FILE)) return nullptr;
  return dynamic_cast<GKIButton*>(h);
}

void GKEraseButton(uint32_t id) {
  GKIButton* b = GKFindButton(id);
  if (b && b->buffer) GKEraseButtonInGroup(id, b->group);
}

void GKEraseButtonInGroup(uint32_t id, uint32_t group) {
  GKIButton* b = GKFindButton(id);
  if (!b) return;
  GKRect rect = *b;
  // The last drawn frame is what is on screen, and currentFrame may have moved on since: with 4
  // drawn and 5 current, the area of frame 4 is repainted. Without a placed image the hotspot's
  // own rectangle is used.
  if (!PlacedFrameRect(b, b->lastDrawnFrame != -1 ? b->lastDrawnFrame : b->currentFrame, rect))
    rect = static_cast<const GKRect&>(*b);
  GKRedrawBehindButton(id, rect, group);
}

void GKRedrawBehindButton(uint32_t id, const GKRect& area, uint32_t group) {
  GKIButton* b = GKFindButton(id);
  if (!b || !b->buffer) return;
  GKBuffer* buffer = b->buffer;
  const GKRect clip = buffer->ClipRect();
  // Cut to the clip; right and bottom as 64-bit so that no edge wraps.
  const int64_t left = area.x > clip.x ? area.x : clip.x;
  const int64_t top = area.y > clip.y ? area.y : clip.y;
  int64_t right = static_cast<int64_t>(area.x) + area.w;
  int64_t bottom = static_cast<int64_t>(area.y) + area.h;
  const int64_t clipRight = static_cast<int64_t>(clip.x) + clip.w;
  const int64_t clipBottom = static_cast<int64_t>(clip.y) + clip.h;
  if (right > clipRight) right = clipRight;
  if (bottom > clipBottom) bottom = clipBottom;
  // Returning here comes before the clip and the current buffer are changed, so there is nothing
  // to put back.
  if (right - left <= 0 || bottom - top <= 0) return;
  GKRect rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
              static_cast<int32_t>(bottom - top));
  const uint32_t ownGroup = b->group;
  buffer->SetClipRect(rect);
  GKBuffer* previous = GKSetCurrentBuffer(buffer);

  // Bottom up to the control; a draw may take hotspots out of the list.
  GKHotspotIteration walk;
  for (GKHotspot* h = GKLastHotspot(); h && h != b;) {
    // With the control in group 3 and group given as 5, hotspots of groups 3 and 5 are repainted;
    // 0 lets every group through.
    const bool groupMatches = group == 0 || h->group == ownGroup || h->group == group;
    const int64_t hl = h->x, ht = h->y;
    const int64_t hr = hl + h->w, hb = ht + h->h;
    if (groupMatches && h->buffer == buffer && hl < right && hr >= left && ht < bottom && hb >= top) {
      // Marks the place in the list before the draw. If the draw changes the list, h may no longer
      // be valid, so the walk goes on from the cursor instead of h->prev.
      walk.At(h);
      if (h->drawCallback) h->drawCallback(h); else h->Draw();
      // The loop ends on reaching b, so it must stop once b has left the list. The pointer is only
      // compared here, not followed.
      if (GKFindHotspot(id, 0) != b) break;  // the control itself went
      if (walk.changed) {
        h = walk.cursor;
        continue;
      }
    }
    h = h->prev;
  }
  // Both ways out of the loop come through here, so the caller's clip and current buffer return
  // even when the control has gone.
  GKRect back = clip;
  buffer->SetClipRect(back);
  GKSetCurrentBuffer(previous);
}

bool GKGetButtonImageRect(uint32_t id, GKRect* rect) {
  GKHotspot* h = GKFindHotspot(id, 0);
  // Filled from any hotspot with the id, so rect can be set even though the function then returns
  // false for lack of a control or an interface.
  if (rect && h) *rect = *h;
  GKIButton* b = GKFindButton(id);
  if (!b || !b->interface) return false;
  // The result can be ignored: without an image, rect keeps the hotspot rectangle set above.
  if (rect) PlacedFrameRect(b, b->currentFrame, *rect);
  return true;
}

int32_t GKGetButtonEventSound(uint32_t id, int32_t event) {
  GKIButton* b = GKFindButton(id);
  return b ? b->GetEventSound(event) : 0;
}

GKAnim* GKGetButtonAnim(uint32_t id) {
  GKIButton* b = GKFindButton(id);
  return b ? b->GetAnim() : nullptr;
}

int32_t GKGetButtonSequence(uint32_t id) {
  GKIButton* b = GKFindButton(id);
  return b ? b->sequenceId : 0;
}

int32_t GKGetButtonFirstFrame(uint32_t id) {
  GKIButton* b = GKFindButton(id);
  return b ? b->firstFrame : 0;
}

int32_t GKGetButtonAbsoluteFrame(uint32_t id) {
  GKIButton* b = GKFindButton(id);
  return b ? b->currentFrame : 0;
}

int32_t GKGetButtonFrame(uint32_t id) {
  GKIButton* b = GKFindButton(id);
  return b ? b->currentFrame - b->firstFrame : 0;
}

int32_t GKSetButtonSequence(uint32_t id, int32_t sequence) {
  GKIButton* b = GKFindButton(id);
  if (!b || !b->GetAnim()) return 0;
  const int32_t old = b->sequenceId;
  // Setting the same sequence again changes nothing, so a running animation is not thrown back to
  // its first frame. The returned 0 can mean either no control or an old sequence of 0.
  if (sequence != old) {
    b->sequenceId = sequence;
    b->DeriveSequence();
    b->currentFrame = b->firstFrame;
    b->redrawCount = 1;
  }
  return old;
}

int32_t GKSetButtonFirstFrame(uint32_t id, int32_t frame) {
  GKIButton* b = GKFindButton(id);
  GKAnim* anim = b ? b->GetAnim() : nullptr;
  if (!anim) return 0;
  const int32_t old = b->firstFrame;
  if (frame != old) {
    b->firstFrame = frame;
    // A frame at which no sequence starts leaves sequenceId at 0.
    const int32_t sequence = anim->GetSequenceAtFrame(frame);
    b->sequenceId = sequence > 0 ? sequence : 0;
    int32_t count = 1;
    // Counts on to the next frame that has a sequence of its own, or to the end of the anim. With
    // sequences at frames 7 and 10, setting 7 counts 8 and 9 and stops at 10, giving 3.
    for (int32_t f = frame + 1; f > frame && f < anim->GetFrameCount() && anim->GetSequenceAtFrame(f) == 0; ++f)
      ++count;
    b->frameCount = count;
    b->currentFrame = frame;
    b->redrawCount = 1;
  }
  return old;
}

int32_t GKSetButtonAbsoluteFrame(uint32_t id, int32_t frame) {
  GKIButton* b = GKFindButton(id);
  if (!b || !b->GetAnim()) return 0;
  const int32_t old = b->currentFrame;
  if (frame != old) {
    // The frame is not held to the sequence. With frames 10 to 13, setting 50 shows 50 until the
    // next Track, which goes back to 10.
    b->currentFrame = frame;
    b->redrawCount = 1;
  }
  return old;
}

int32_t GKSetButtonFrame(uint32_t id, int32_t index) {
  GKIButton* b = GKFindButton(id);
  if (!b || !b->GetAnim()) return 0;
  const int32_t old = b->currentFrame - b->firstFrame;
  // The index counts from the first frame: firstFrame 20 and index 2 select frame 22.
  const int32_t frame = GKWrapAdd(b->firstFrame, index);
  if (frame != b->currentFrame) {
    b->currentFrame = frame;
    b->redrawCount = 1;
  }
  return old;
}

GKHotspot* GKSetTrackCallback(uint32_t id, GKTrackCallback callback) {
  GKHotspot* h = id ? GKFindHotspot(id, 0) : nullptr;
  if (h) h->trackCallback = callback;
  return h;
}

GKHotspot* GKSetDrawCallback(uint32_t id, GKDrawCallback callback) {
  GKHotspot* h = id ? GKFindHotspot(id, 0) : nullptr;
  // In GKRedrawBehindButton a callback takes the place of the hotspot's Draw; setting null brings
  // Draw back.
  if (h) h->drawCallback = callback;
  return h;
}

uint32_t GKDragInterface(GKHotspot* hotspot, uint32_t state) {
  if (!hotspot) return 0;
  const int32_t left = GKInput.buttons[0];
  const int32_t right = GKInput.buttons[1];
  // A drag starts only with a press of either button over the hotspot. From then on the capture
  // marks the drag as running, so it continues when the mouse leaves the hotspot, and other
  // hotspots get 0.
  if (!GKCapturedHotspot) {
    const int32_t pressed = GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE;
    if (!(state & GK_TRACK_OVER) || !((left | right) & pressed)) return 0;
    GKGetMousePos(hotspot->buffer, &dragX, &dragY);
    GKCapturedHotspot = hotspot;
  } else if (GKCapturedHotspot != hotspot) {
    return 0;
  }
  // With both buttons up the drag is over: the capture is freed and the release is reported for
  // notification.
  if (!((left | right) & GK_BUTTON_DOWN)) {
    GKCapturedHotspot = nullptr;
    return GK_TRACK_NOTIFY;
  }
  if (!((left | right) & GK_BUTTON_HELD)) return GK_TRACK_CONSUMED;
  int32_t mx = 0, my = 0;
  GKGetMousePos(hotspot->buffer, &mx, &my);
  if (mx != dragX || my != dragY) {
    GKInterface* owner = nullptr;
    if (GKIButton* b = dynamic_cast<GKIButton*>(hotspot)) owner = b->interface;
    // Erasing comes before the move because it works out the area from the control's present
    // position; afterwards the old image's place would be lost.
    GKEraseButton(hotspot->id);
    if (owner) {
      owner->MoveBy(GKWrapSub(mx, dragX), GKWrapSub(my, dragY));
      GKSetHotspotRedraw(1, 0, owner->GetGroup());
    }
    // The next call measures from here, so each move is only the latest step: from 100 to 108
    // moves by 8, then on to 110 by 2.
    dragX = mx;
    dragY = my;
  }
  return GK_TRACK_CONSUMED;
}

void GKResetButtons() {
  for (int32_t& s : GKDefaultEventSounds) s = 0;
  dragX = dragY = 0;
}
