/*
 * Runs a scroll bar built from four image parts (two arrows, track and thumb) and keeps it in step
 * with a buddy control that scrolls. Track takes wheel and mouse input, lets TrackPart decide
 * which part acts, turns that into a SetPosition call and ends with SyncWithBuddy, so the buddy
 * follows in the same pass. Position changes go through SetPosition, which clamps them, updates
 * the arrows and asks for a redraw. Draw lends the base button's image fields to one part after
 * another. The repeat timer and the grab coordinates are shared by the bars, while the pressed
 * part is kept per bar.
 */
#include "engine/interface/scrollbar.h"

#include "engine/core/input.h"
#include "engine/core/timer.h"
#include "engine/graphics/anim.h"
#include "engine/interface/controlrecords.h"
#include "engine/interface/focus.h"
#include "engine/interface/gkifile.h"
#include "engine/interface/interface.h"

namespace {

constexpr uint32_t kFirstRepeatMs = 500;

// Shared by every scroll bar: only the one holding the mouse moves them.
GKCountDownTimer repeatTimer(kFirstRepeatMs);
// Both values are set in Track when the thumb is pressed and read while the drag goes on.
int32_t pressCoord = 0;  // along the bar, where the thumb was pressed
int32_t grabOffset = 0;  // press coordinate minus the thumb offset

// The timer is replaced rather than just restarted because the first delay and the later repeat
// interval differ.
void RestartRepeat(uint32_t ms) {
  repeatTimer = GKCountDownTimer(ms);
  repeatTimer.Restart();
}

// A double click counts as a fresh press, so quick clicking on an arrow loses no steps.
constexpr int32_t kWentDown = GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE;
constexpr int32_t kAnyBit = GK_BUTTON_DOWN | GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE | GK_BUTTON_HELD;

}  // namespace

// ---- GKIScrollBarBuddy ----------------------------------------------------------------

GKIScrollBarBuddy::~GKIScrollBarBuddy() {
  // Bar and buddy point at each other without owning each other. Each destructor clears the other
  // side's pointer, so either one may be deleted first.
  if (scrollBar) scrollBar->buddy_ = nullptr;
}

void GKIScrollBarBuddy::UpdateScrollBar() {
  if (scrollBar) scrollBar->SyncWithBuddy();
}

// Copies the sync memory and the room taken, but not the scrollBar link: a bar has one buddy, and
// AttachBuddy alone joins the two.
void GKIScrollBarBuddy::CopyBarFields(const GKIScrollBarBuddy& other) {
  lastPosition = other.lastPosition;
  lastMaximum = other.lastMaximum;
  barHidden = other.barHidden;
  roomW = other.roomW;
  roomH = other.roomH;
}

// A negative change shrinks the rectangle and remembers the amount; otherwise the remembered
// amount is given back, whatever dw and dh say. With width 200, dw -16 leaves 184 and roomW 16; a
// later call with dw 16 restores 200. A second growth adds nothing, as the room is then 0.
void GKIScrollBarBuddy::ApplyBarRoom(GKRect& rect, int32_t dw, int32_t dh) {
  if (dw < 0 || dh < 0) {
    roomW = -dw;
    roomH = -dh;
    rect.w = GKWrapAdd(rect.w, dw);
    rect.h = GKWrapAdd(rect.h, dh);
  } else {
    rect.w = GKWrapAdd(rect.w, roomW);
    rect.h = GKWrapAdd(rect.h, roomH);
    roomW = roomH = 0;
  }
}

// Writes the size the control has without a bar beside it, so the room taken does not shrink it
// again with every save and load. The size is widened only for the call and put back even when
// saving fails. The qualified call writes just the plain button part and does not enter an
// overriding Save.
bool GKIScrollBarBuddy::SaveDesignedButton(GKIButton& control, GKFile* file) {
  const int32_t w0 = control.w, h0 = control.h;
  control.w = GKWrapAdd(control.w, roomW);
  control.h = GKWrapAdd(control.h, roomH);
  const bool saved = control.GKIButton::Save(file);
  control.w = w0;
  control.h = h0;
  return saved;
}

// ---- GKIScrollBar -----------------------------------------------------------------------

GKIScrollBar::GKIScrollBar(GKInterface* owner, int32_t type, GKIRecordReader* record)
    : GKIButton(owner, type, record) {
  flags |= GK_HOT_TRACK_ALWAYS | GK_HOT_HOLDS_MOUSE;
  GKScrollBarRecord r;
  // These defaults hold for a bar made in code; a record overwrites them.
  r.style = GK_SCROLL_DEFAULT_STYLE;
  r.repeatRate = 4;
  r.lineStep = 1;
  if (record) GKReadScrollBarRecord(*record, r);
  style_ = r.style;
  buddyId_ = r.buddy;
  repeatRate_ = r.repeatRate;
  lineStep_ = r.lineStep;
  // This must come after style_ is set, because a part's offset and length are measured along the
  // bar's direction.
  for (int32_t part = 0; part < 4; ++part) SetPartSequence(part, static_cast<int32_t>(r.partSequences[part]));
}

GKIScrollBar::~GKIScrollBar() {
  if (buddy_) buddy_->scrollBar = nullptr;
}

int32_t GKIScrollBar::GetPropertyPage(int32_t) { return 0; }

// The button's own data goes first, then the scroll bar record. Range, position and page size are
// not stored; a buddy supplies them again at the first sync.
bool GKIScrollBar::Save(GKFile* file) {
  if (!GKIButton::Save(file)) return false;
  GKScrollBarRecord r;
  r.style = style_;
  r.buddy = buddyId_;
  r.repeatRate = static_cast<int16_t>(repeatRate_);
  r.lineStep = static_cast<int16_t>(lineStep_);
  for (int32_t part = 0; part < 4; ++part) r.partSequences[part] = static_cast<uint32_t>(parts_[part].sequence);
  GKIRecordWriter out(file);
  GKWriteControlRecord(out, r);
  return out.Ok();
}

// True only with a non-zero sequence, at least one frame and a loaded animation. Draw and
// GetFrameRect rely on this when they use the animation without a null test of their own.
bool GKIScrollBar::HasImage(int32_t part) const {
  const Part& p = parts_[part];
  return p.sequence != 0 && p.count > 0 && GetAnim();
}

// With the collapse style, a bar that has nothing to scroll hides itself and takes no input.
bool GKIScrollBar::IsCollapsed() const { return (style_ & GK_SCROLL_COLLAPSE) && min_ == max_; }

// ---- Range and position ------------------------------------------------------------------

void GKIScrollBar::SetRange(int32_t min, int32_t max) {
  const bool wasCollapsed = IsCollapsed();
  double share = position_;
  // The position keeps its share of the range: 25 in 0..100 becomes 50 in 0..200. An empty old
  // range would divide by zero, so there the position itself serves as the share and SetPosition
  // clamps the product. The subtraction is done in double because the int32 difference could
  // overflow.
  if (max_ != min_) share = position_ / (static_cast<double>(max_) - min_);
  min_ = min;
  max_ = max;
  SetPosition(static_cast<float>((static_cast<double>(max) - min) * share));
  const bool collapsed = IsCollapsed();
  if (collapsed != wasCollapsed) {
    redrawCount = 1;
    // Going hidden needs the old image wiped from the screen; coming back needs only a redraw.
    erasePending_ = collapsed ? 1 : 0;
  }
}

void GKIScrollBar::GetRange(int32_t* min, int32_t* max) const {
  if (min) *min = min_;
  if (max) *max = max_;
}

void GKIScrollBar::UpdateArrows() {
  if (!(style_ & GK_SCROLL_COLLAPSE)) return;
  // Rebuilds the two arrow bits and leaves the thumb and track bits alone. At the minimum the back
  // arrow goes inactive, at the maximum the forward arrow, and an inactive part is neither tracked
  // nor drawn.
  uint32_t active = activeParts_ & ~3u;
  if (position_ > static_cast<float>(min_)) active |= 1u << GK_SCROLL_BACK;
  if (position_ < static_cast<float>(max_)) active |= 1u << GK_SCROLL_FORWARD;
  if (active != activeParts_) {
    activeParts_ = active;
    erasePending_ = 1;
  }
}

// Returns the position before the call. The upper clamp comes last, so it wins should max lie
// below min.
float GKIScrollBar::SetPosition(float position) {
  const float old = position_;
  if (!(position >= static_cast<float>(min_))) position = static_cast<float>(min_);  // NaN too
  if (position > static_cast<float>(max_)) position = static_cast<float>(max_);
  position_ = position;
  UpdateArrows();
  if (position_ != old) redrawCount = 1;
  return old;
}

void GKIScrollBar::ScrollBy(float delta) { SetPosition(position_ + delta); }

int32_t GKIScrollBar::SetPageSize(int32_t size) {
  const int32_t old = pageSize_;
  pageSize_ = size;
  return old;
}

int32_t GKIScrollBar::SetRepeatRate(int32_t rate) {
  const int32_t old = repeatRate_;
  repeatRate_ = rate;
  return old;
}

int32_t GKIScrollBar::SetLineStep(int32_t step) {
  const int32_t old = lineStep_;
  lineStep_ = step;
  return old;
}

uint32_t GKIScrollBar::SetWheelStep(uint32_t step) {
  const uint32_t old = wheelStep_;
  wheelStep_ = step;
  return old;
}

uint32_t GKIScrollBar::SetScrollStyle(uint32_t style) {
  const uint32_t old = style_;
  style_ = style;
  // Offsets and lengths run along the bar, so a change of direction makes them stale; setting each
  // part's sequence again measures them anew.
  if ((old ^ style) & GK_SCROLL_HORIZONTAL)
    for (int32_t part = 0; part < 4; ++part) SetPartSequence(part, parts_[part].sequence);
  // UpdateArrows leaves the bits alone without the collapse style, so an arrow switched off
  // earlier has to be switched on here.
  if (!(style & GK_SCROLL_COLLAPSE)) activeParts_ |= 3u;
  UpdateArrows();
  if (old != style) redrawCount = 1;
  return old;
}

uint32_t GKIScrollBar::ModifyScrollStyle(uint32_t bits, int32_t mode) {
  if (mode == 1) return SetScrollStyle(style_ | bits);
  if (mode == 0) return SetScrollStyle(style_ & ~bits);
  if (mode == -1) return SetScrollStyle(style_ ^ bits);
  return style_;
}

// ---- Parts ----------------------------------------------------------------------------------

int32_t GKIScrollBar::GetPartSequence(int32_t part) const {
  return part < 0 || part > 3 ? -1 : parts_[part].sequence;
}

// Returns the old sequence, or -1 for a part outside 0..3. Giving a part the sequence it already
// has is useful too: it reloads the frames and measurements.
int32_t GKIScrollBar::SetPartSequence(int32_t part, int32_t sequence) {
  if (part < 0 || part > 3) return -1;
  Part& p = parts_[part];
  const int32_t old = p.sequence;
  if (pressedPart_ == part && sequence != old) pressedPart_ = -1;  // a new image starts unpressed
  p.sequence = sequence;
  p.first = p.count = p.current = p.offset = p.length = 0;
  if (GKAnim* anim = GetAnim(); anim && sequence != 0) {
    p.first = anim->GetSequenceStart(sequence);
    p.count = anim->GetSequenceLength(sequence);
    if (p.count < 0) p.count = 0;
    p.current = p.first;
    GKRect r;
    if (p.count > 0 && anim->GetFrameRect(p.first, r)) {
      p.offset = Vertical() ? GKWrapAdd(imageDy, r.y) : GKWrapAdd(imageDx, r.x);
      p.length = Vertical() ? r.h : r.w;
    }
  }
  // The track also stands in the base button's image fields, so code that sees only a GKIButton
  // finds a valid image there.
  if (part == GK_SCROLL_TRACK) {
    sequenceId = sequence;
    firstFrame = p.first;
    frameCount = p.count;
    currentFrame = p.first;
  }
  if (!HasImage(GK_SCROLL_TRACK)) {
    // Without a track image the track is what the arrows leave of the bar.
    Part& track = parts_[GK_SCROLL_TRACK];
    // Done on every call, whichever part changed, since a new arrow image alters the room left. A
    // bar 200 long with two arrows of 16 gets a track at offset 16 with length 168.
    const int32_t back = HasImage(GK_SCROLL_BACK) ? parts_[GK_SCROLL_BACK].length : 0;
    const int32_t forward = HasImage(GK_SCROLL_FORWARD) ? parts_[GK_SCROLL_FORWARD].length : 0;
    track.offset = back;
    track.length = GKWrapSub(GKWrapSub(BarLength(), back), forward);
  }
  redrawCount = 1;
  return old;
}

// Overrides the measured track. The values last until SetPartSequence sets the track again or,
// with no track image, sets any part.
void GKIScrollBar::SetTrackRange(int32_t start, int32_t length) {
  parts_[GK_SCROLL_TRACK].offset = start;
  parts_[GK_SCROLL_TRACK].length = length;
  redrawCount = 1;
}

int32_t GKIScrollBar::GetThumbTravel() const {
  return GKWrapSub(parts_[GK_SCROLL_TRACK].length, parts_[GK_SCROLL_THUMB].length);
}

// Distance of the thumb from the start of the track, 0 when there is no range or no travel. With
// range 0..10, travel 100 and position 3.6, the smooth style gives 36; otherwise the position is
// first rounded to 4 and the thumb sits at 40.
int32_t GKIScrollBar::GetThumbOffset() const {
  const int32_t travel = GetThumbTravel();
  if (max_ <= min_ || travel <= 0) return 0;
  const double range = static_cast<double>(max_) - min_;
  if (style_ & GK_SCROLL_SMOOTH) return static_cast<int32_t>((position_ - min_) * travel / range);
  const int64_t whole = static_cast<int64_t>(static_cast<double>(position_) - min_ + 0.5);
  return static_cast<int32_t>(whole * travel / static_cast<int64_t>(range));
}

// Uses the part's first frame, so the hit area stays the same while pressed and hover frames show.
// Fails for a part without an image.
bool GKIScrollBar::PartRect(int32_t part, GKRect& out) const {
  GKAnim* anim = GetAnim();
  if (!anim || !HasImage(part)) return false;
  const Part& p = parts_[part];
  GKRect r;
  if (!anim->GetFrameRect(p.first, r)) return false;
  out = GKRect(GKWrapAdd(GKWrapAdd(x, imageDx), r.x), GKWrapAdd(GKWrapAdd(y, imageDy), r.y), r.w, r.h);
  if (part == GK_SCROLL_THUMB) {
    // The thumb image has its own place in the animation, so only the difference is added. With
    // the track at 16, a thumb offset of 30 and the image at 20, the shift is 26.
    const int32_t shift = GKWrapSub(GKWrapAdd(GetThumbOffset(), parts_[GK_SCROLL_TRACK].offset), p.offset);
    if (Vertical()) out.y = GKWrapAdd(out.y, shift); else out.x = GKWrapAdd(out.x, shift);
  }
  return true;
}

// Steps one part's press, hover and repeat and returns true when it should scroll now. A press
// acts at once, then plays the remaining frames, then waits for the timer. While another part is
// pressed this one is ignored, so sliding off an arrow with the button held does not set off its
// neighbour.
bool GKIScrollBar::TrackPart(int32_t part) {
  if (part < 0 || part > 3) return false;
  if (IsCollapsed()) {
    pressedPart_ = -1;
    return false;
  }
  if (!(activeParts_ & (1u << part))) {
    if (pressedPart_ == part) pressedPart_ = -1;
    return false;
  }
  if (!HasImage(part) || (pressedPart_ >= 0 && pressedPart_ != part) || buffer != GKInput.buffer) return false;
  GKRect r;
  if (!PartRect(part, r)) return false;
  Part& p = parts_[part];
  const int32_t left = GKInput.buttons[0];
  const bool over = r.Holds(GKInput.mouseX, GKInput.mouseY);
  // A thumb drag goes on off the thumb.
  bool acts = part == GK_SCROLL_THUMB && (left & kAnyBit) && (over || pressedPart_ == part);
  const int32_t before = p.current;
  const int32_t last = p.first + p.count - 1;
  if (!over) {
    p.current = p.first;
    // Leaving the part with the button held keeps the press, so coming back resumes it. Letting go
    // outside ends it without the release sound.
    if (pressedPart_ == part && !(left & GK_BUTTON_DOWN)) pressedPart_ = -1;
  } else if (pressedPart_ == part) {
    if (p.current < last) {
      ++p.current;
      // The delay starts over with each frame step, so repeating begins only after the press
      // frames have run out.
      repeatTimer.Restart();
    } else if (!(left & GK_BUTTON_DOWN)) {
      p.current = p.first;
      pressedPart_ = -1;
      releasedPart_ = part;
      PlayEventSound(GK_EVENT_RELEASE);
    } else if (repeatRate_ > 0 && repeatTimer.GetTime(-1) == 0) {
      // A rate of 4 gives 250 ms between repeats. The test for a positive rate also keeps this
      // division from dividing by zero.
      RestartRepeat(1000u / static_cast<uint32_t>(repeatRate_));
      PlayEventSound(GK_EVENT_PRESS);
      if (part == GK_SCROLL_BACK || part == GK_SCROLL_FORWARD) acts = true;
    }
  } else if (!(left & kAnyBit)) {
    if (p.count > 1) p.current = p.first + 1;
    // The part released last stays silent when its hover frame returns, so a click is not followed
    // by a hover sound.
    if (p.current != before && releasedPart_ != part) PlayEventSound(GK_EVENT_HOVER);
  }
  // The test on pressedPart_ keeps a part that is already pressed from being pressed again by the
  // same event.
  if (over && (left & kWentDown) && pressedPart_ != part) {
    pressedPart_ = part;
    RestartRepeat(kFirstRepeatMs);
    PlayEventSound(GK_EVENT_PRESS);
    acts = true;
  }
  if (p.current != before) redrawCount = 1;
  return acts;
}

// ---- Buddy ---------------------------------------------------------------------------------

int32_t GKIScrollBar::SetBuddy(uint32_t newId) {
  const int32_t old = static_cast<int32_t>(buddyId_);
  if (newId == 0) {
    AttachBuddy(nullptr);
    buddyId_ = 0;
    return old;
  }
  GKHotspot* h = GKFindHotspot(newId, 0);
  auto* b = h ? dynamic_cast<GKIScrollBarBuddy*>(h) : nullptr;
  if (!b) return -1;
  buddyId_ = newId;
  AttachBuddy(b);
  return old;
}

// Keeps the pairing one to one: the bar's former buddy and the new buddy's former bar both lose
// their links before the new ones stand. Returns whether the bar is hidden after the sync.
bool GKIScrollBar::AttachBuddy(GKIScrollBarBuddy* b) {
  if (buddy_ && buddy_ != b) buddy_->scrollBar = nullptr;
  buddy_ = b;
  if (b) {
    if (b->scrollBar && b->scrollBar != this) b->scrollBar->buddy_ = nullptr;
    b->scrollBar = this;
    // Set before the sync so that only a change in visibility from here on resizes the buddy.
    b->barHidden = IsCollapsed() ? 1 : 0;
    SyncWithBuddy();
  }
  return IsCollapsed();
}

// Decides which side moved by comparing the buddy's values with those seen last. If they differ,
// the buddy wins and the bar takes its range and position; if not, a moved bar scrolls the buddy.
void GKIScrollBar::SyncWithBuddy() {
  static bool syncing = false;  // a buddy's answer may ask for another sync
  if (!buddy_ || syncing) return;
  syncing = true;
  GKIScrollBarBuddy* b = buddy_;
  const int32_t position = b->GetScrollPos();
  const int32_t maximum = b->GetScrollMax();
  const int32_t page = b->GetPageSize();
  if (position == b->lastPosition && maximum == b->lastMaximum && page == pageSize_) {
    // Only the bar can have moved: the buddy follows it.
    if (static_cast<int32_t>(position_) != b->lastPosition) b->ScrollTo(static_cast<int32_t>(position_));
  } else {
    SetRange(0, maximum);
    SetPosition(static_cast<float>(position));
    b->lastMaximum = maximum;
  }
  pageSize_ = page;
  // Stores the bar's position, not the buddy's answer. If the bar asks for 30 and the buddy stops
  // at 28, the next sync sees 28 against 30 and sets the bar to 28.
  b->lastPosition = static_cast<int32_t>(position_);
  if ((style_ & GK_SCROLL_GIVE_ROOM) && b->barHidden != (IsCollapsed() ? 1 : 0)) {
    const bool collapsed = IsCollapsed();
    b->barHidden = collapsed ? 1 : 0;
    // A bar that hides gives its thickness to the buddy, and one that shows takes it back: width
    // for a vertical bar, height for a horizontal one.
    const int32_t sign = collapsed ? 1 : -1;
    if (Vertical()) b->ResizeForBar(sign * w, 0); else b->ResizeForBar(0, sign * h);
  }
  syncing = false;
}

// ---- Track, draw, keys ---------------------------------------------------------------------------

uint32_t GKIScrollBar::Track(uint32_t trackState) {
  // The id may be known before the buddy exists, as after loading a record, so the link is tried
  // again on each pass until it succeeds.
  if (buddyId_ && !buddy_) SetBuddy(buddyId_);
  // Draw leaves -1 once it has erased; a positive value is an erase still to be done.
  if (erasePending_ == -1) erasePending_ = 0;
  // A hidden bar still reads its buddy, or it could never show again.
  if (IsCollapsed()) SyncWithBuddy();
  // A hidden bar must let go of the mouse and the pressed part, or other controls would stay
  // locked out.
  if (IsCollapsed()) {
    flags &= ~GK_HOT_FOCUSABLE;
    if (GKCapturedHotspot == this) GKCapturedHotspot = nullptr;
    pressedPart_ = -1;
    return 0;
  }
  flags |= GK_HOT_FOCUSABLE;

  if (trackState & GK_TRACK_GIVEN) {
    // On gaining the focus the pointer goes to the centre of the first part in this order that is
    // active and has an image.
    for (int32_t part : {GK_SCROLL_FORWARD, GK_SCROLL_BACK, GK_SCROLL_THUMB, GK_SCROLL_TRACK}) {
      GKRect r;
      if (!(activeParts_ & (1u << part)) || !PartRect(part, r)) continue;
      GKMovePointerToHotspot(id, GKWrapSub(GKWrapAdd(r.x, r.w / 2), x), GKWrapSub(GKWrapAdd(r.y, r.h / 2), y));
      break;
    }
    return 0;
  }
  if (trackState & GK_TRACK_LOST) {
    if (GKCapturedHotspot == this) GKCapturedHotspot = nullptr;
    pressedPart_ = -1;
    return 0;
  }

  uint32_t result = 0;
  if (GKInput.wheel != 0 && wheelStep_ != 0 && (trackState & GK_TRACK_OVER)) {
    int64_t step = wheelStep_;
    // With the tag in the upper half, the lower half is a signed percentage of the page: 50 with a
    // page of 200 makes a step of 100. The 64-bit product cannot overflow. A positive wheel value
    // scrolls towards the minimum.
    if ((wheelStep_ >> 16) == GK_WHEEL_PERCENT_TAG)
      step = static_cast<int64_t>(static_cast<int16_t>(wheelStep_ & 0xFFFF)) * pageSize_ / 100;
    if (step != 0) {
      ScrollBy(static_cast<float>(-static_cast<int64_t>(GKInput.wheel) * step));
      result |= GK_TRACK_NOTIFY;
    }
  }

  const int32_t pressedFirst = pressedPart_;
  int32_t acted = -1;
  // The pressed part goes first so that it keeps the mouse; its second place in the list is
  // skipped below. The thumb comes before the track because it lies on top of it. The loop ends at
  // the first part that acts.
  const int32_t order[5] = {pressedFirst, GK_SCROLL_BACK, GK_SCROLL_FORWARD, GK_SCROLL_THUMB, GK_SCROLL_TRACK};
  for (int32_t i = 0; i < 5 && acted < 0; ++i) {
    const int32_t part = order[i];
    if (part < 0 || (i > 0 && part == pressedFirst)) continue;
    if (TrackPart(part)) acted = part;
  }
  int32_t mx = 0, my = 0;
  GKGetMousePos(buffer, &mx, &my);
  const bool pressed = (GKInput.buttons[0] & kWentDown) != 0;
  const double range = static_cast<double>(max_) - min_;
  const int32_t travel = GetThumbTravel();
  switch (acted) {
    case GK_SCROLL_BACK:
      ScrollBy(static_cast<float>(-lineStep_));
      break;
    case GK_SCROLL_FORWARD:
      ScrollBy(static_cast<float>(lineStep_));
      break;
    case GK_SCROLL_THUMB: {
      const int32_t coord = Along(mx, my);
      if (pressed) {
        pressCoord = coord;
        // Keeps the grabbed point of the thumb under the pointer. Pressed at 130 with thumb offset
        // 30, this is 100; at 150 the thumb offset becomes 50, which for travel 100 and range
        // 0..10 is position 5.
        grabOffset = GKWrapSub(coord, GetThumbOffset());
      }
      if (range != 0 && travel > 0) {
        // With the snap-back style, a pointer off the control counts as being at the press point,
        // so the bar returns to where the drag began, yet the drag goes on.
        const int32_t at = ((style_ & GK_SCROLL_SNAP_BACK) && !(trackState & GK_TRACK_OVER)) ? pressCoord : coord;
        SetPosition(static_cast<float>((static_cast<double>(at) - grabOffset) * range / travel + min_));
      }
      Part& thumb = parts_[GK_SCROLL_THUMB];
      // TrackPart resets the frame once the pointer is off the thumb, so the pressed look is put
      // back here for the length of the drag.
      if (thumb.current != thumb.first + thumb.count - 1) {
        thumb.current = thumb.first + thumb.count - 1;
        redrawCount = 1;
      }
      break;
    }
    case GK_SCROLL_TRACK: {
      const int64_t along = static_cast<int64_t>(Along(mx, my)) - Along(x, y);
      const Part& track = parts_[GK_SCROLL_TRACK];
      if (pageSize_ != 0) {
        // A press before the start of the thumb pages back, any other pages forward.
        const bool before = along < static_cast<int64_t>(GetThumbOffset()) + track.offset;
        ScrollBy(static_cast<float>(before ? -pageSize_ : pageSize_));
      } else if (pressed && range != 0 && travel > 0) {
        // A jump to the pointer; a thumb as long as the track leaves nothing to jump over.
        const double from = static_cast<double>(along) - track.offset - parts_[GK_SCROLL_THUMB].length / 2;
        // Centres the thumb on the pointer. At 116 along the bar, with track offset 16 and a thumb
        // of 20, from is 90; with travel 100 and range 0..10 that is position 9. Results beyond
        // the ends are clamped.
        SetPosition(static_cast<float>(from * range / travel + min_));
      }
      break;
    }
    default:
      break;
  }
  if (acted >= 0) result |= GK_TRACK_NOTIFY;

  if (pressedPart_ >= 0) {
    // While a part is pressed the bar captures the mouse, which lets a drag continue off the
    // control.
    GKCapturedHotspot = this;
    result |= GK_TRACK_CONSUMED;
  } else if (GKCapturedHotspot == this) {
    GKCapturedHotspot = nullptr;
  }
  if (trackState & GK_TRACK_OVER) {
    result |= GK_TRACK_CONSUMED;
    if (GKCapturedHotspot != this) flags |= GK_HOT_HOLDS_MOUSE;
  }
  SyncWithBuddy();
  return result;
}

void GKIScrollBar::Draw() {
  if (flags & GK_HOT_HIDDEN) return;
  GKAnim* anim = GetAnim();
  if ((erasePending_ > 0 || (flags & GK_HOT_ERASE)) && HasImage(GK_SCROLL_THUMB)) {
    // The track image may reach beyond the control's rectangle, so the area to restore covers
    // both.
    GKRect area = *this;
    GKRect track;
    if (HasImage(GK_SCROLL_TRACK) && anim->GetFrameRect(parts_[GK_SCROLL_TRACK].current, track)) {
      track.x = GKWrapAdd(track.x, GKWrapAdd(x, imageDx));
      track.y = GKWrapAdd(track.y, GKWrapAdd(y, imageDy));
      area.Union(track);
    }
    GKRedrawBehindButton(id, area, 0);
    erasePending_ = -1;
  }
  if (IsCollapsed() || (activeParts_ & 0xF) == 0) return;

  // The base Draw works on these fields, so they are swapped for every part and must all be
  // restored afterwards; tracking and hit tests read the same image offsets.
  const int32_t savedSequence = sequenceId, savedFrame = currentFrame;
  const int32_t savedDx = imageDx, savedDy = imageDy;
  const uint32_t savedFlags = flags;
  const bool eraseParts = erasePending_ > 0 && !HasImage(GK_SCROLL_THUMB);
  // Drawing order matters: the thumb comes last so that it lies over the track.
  for (int32_t part : {GK_SCROLL_TRACK, GK_SCROLL_BACK, GK_SCROLL_FORWARD, GK_SCROLL_THUMB}) {
    Part& p = parts_[part];
    if (!HasImage(part)) {
      p.lastDrawn = -1;
      continue;
    }
    sequenceId = p.sequence;
    currentFrame = p.current;
    // Each part remembers its own last drawn frame, as the single base field cannot serve four
    // images.
    lastDrawnFrame = p.lastDrawn;
    imageDx = savedDx;
    imageDy = savedDy;
    if (part == GK_SCROLL_THUMB) {
      const int32_t shift = GKWrapSub(GKWrapAdd(GetThumbOffset(), parts_[GK_SCROLL_TRACK].offset), p.offset);
      if (Vertical()) imageDy = GKWrapAdd(imageDy, shift); else imageDx = GKWrapAdd(imageDx, shift);
    }
    if (eraseParts && p.lastDrawn != -1) GKEraseButton(id);
    if (activeParts_ & (1u << part)) {
      flags = savedFlags & ~GK_HOT_ERASE;
      GKIButton::Draw();
      p.lastDrawn = lastDrawnFrame;
      flags = savedFlags;
    }
  }
  sequenceId = savedSequence;
  currentFrame = savedFrame;
  imageDx = savedDx;
  imageDy = savedDy;
  flags = savedFlags;
  lastDrawnFrame = parts_[GK_SCROLL_TRACK].lastDrawn;
}

// Returns 1 after passing on the focus, -1 when the key was used, else 0. A key that matches an
// arrow also moves the pointer onto that arrow, unless it is already there. Keys are ignored while
// another hotspot holds the mouse.
int32_t GKIScrollBar::KeyFocus(int32_t mode) {
  if (mode == 4) {
    GKTrackHotspot(id, GK_TRACK_GIVEN);
    return 1;
  }
  if (IsCollapsed() || (GKCapturedHotspot && GKCapturedHotspot != this)) return 0;
  const int32_t key = GKInput.virtualKey;
  int32_t handled = 0;
  if (key >= GK_KEY_PAGE_UP && key <= GK_KEY_HOME) handled = GKScrollBarKey(id, key, GKInput.modifiers);
  int32_t part = -1;
  if (Vertical()) {
    if (key == GK_KEY_PAGE_UP || key == GK_KEY_HOME || key == GK_KEY_UP) part = GK_SCROLL_BACK;
    if (key == GK_KEY_PAGE_DOWN || key == GK_KEY_END || key == GK_KEY_DOWN) part = GK_SCROLL_FORWARD;
  } else {
    if (key == GK_KEY_LEFT) part = GK_SCROLL_BACK;
    if (key == GK_KEY_RIGHT) part = GK_SCROLL_FORWARD;
  }
  GKRect r;
  if (part >= 0 && (activeParts_ & (1u << part)) && PartRect(part, r) &&
      !(GKInput.buffer == buffer && r.Holds(GKInput.mouseX, GKInput.mouseY))) {
    GKMovePointerToHotspot(id, GKWrapSub(GKWrapAdd(r.x, r.w / 2), x), GKWrapSub(GKWrapAdd(r.y, r.h / 2), y));
    return -1;
  }
  return handled == 1 ? -1 : 0;
}

void GKIScrollBar::Resize(int32_t dw, int32_t dh, bool flag) {
  GKIButton::Resize(dw, dh, flag);
  // A track without an image is what the arrows leave of the bar, so it takes the whole change in
  // length. A track with an image keeps its measured size.
  if (!HasImage(GK_SCROLL_TRACK)) {
    Part& track = parts_[GK_SCROLL_TRACK];
    track.length = GKWrapAdd(track.length, Vertical() ? dh : dw);
  }
}

// The bounds are the union of the arrows and track; the thumb is left out because it moves. With a
// null rect the result becomes the control's own rectangle.
bool GKIScrollBar::GetFrameRect(int32_t frame, GKRect* rect) {
  GKAnim* anim = GetAnim();
  GKRect bounds;
  bool any = false;
  for (int32_t part : {GK_SCROLL_BACK, GK_SCROLL_FORWARD, GK_SCROLL_TRACK}) {
    GKRect r;
    if (!HasImage(part) || !anim->GetFrameRect(parts_[part].first, r)) continue;
    if (any) bounds.Union(r); else bounds = r;
    any = true;
  }
  if (!any && HasImage(GK_SCROLL_THUMB) && anim->GetFrameRect(parts_[GK_SCROLL_THUMB].first, bounds)) {
    // The thumb alone: its frame along the whole bar, the image at the control.
    if (Vertical()) bounds.h = h; else bounds.w = w;
    // Cancels the frame's own position, so the thumb image starts at the control's corner. This
    // changes the bar even when the caller only asks for the rectangle.
    imageDx = -bounds.x;
    imageDy = -bounds.y;
    any = true;
  }
  if (!any) return GKIButton::GetFrameRect(frame, rect);
  if (rect) *rect = bounds; else static_cast<GKRect&>(*this) = bounds;
  return true;
}

// ---- By id -------------------------------------------------------------------------------------

GKIScrollBar* FindScrollBar(uint32_t id) { return dynamic_cast<GKIScrollBar*>(GKFindButton(id)); }

// Returns 1 when the key scrolled the bar, 0 when it does not suit the bar's direction or is
// unknown, and -1 when the id names no scroll bar. Home and End work in both directions.
int32_t GKScrollBarKey(uint32_t id, int32_t key, int32_t) {
  GKIScrollBar* bar = FindScrollBar(id);
  if (!bar) return -1;
  const bool vertical = !(bar->GetScrollStyle() & GK_SCROLL_HORIZONTAL);
  const float page = static_cast<float>(bar->GetPageSize());
  const float line = static_cast<float>(bar->GetLineStep());
  int32_t min = 0, max = 0;
  bar->GetRange(&min, &max);
  switch (key) {
    case GK_KEY_PAGE_UP:
      if (!vertical) return 0;
      bar->ScrollBy(-page);
      return 1;
    case GK_KEY_PAGE_DOWN:
      if (!vertical) return 0;
      bar->ScrollBy(page);
      return 1;
    case GK_KEY_END:
      bar->SetPosition(static_cast<float>(max));
      return 1;
    case GK_KEY_HOME:
      bar->SetPosition(static_cast<float>(min));
      return 1;
    case GK_KEY_UP:
    case GK_KEY_DOWN:
      if (!vertical) return 0;
      bar->ScrollBy(key == GK_KEY_UP ? -line : line);
      return 1;
    case GK_KEY_LEFT:
    case GK_KEY_RIGHT:
      if (vertical) return 0;
      bar->ScrollBy(key == GK_KEY_LEFT ? -line : line);
      return 1;
    default:
      return 0;
  }
}

// Resets only the state shared between bars; pressed parts and positions belong to each bar and
// stay.
void GKResetScrollBars() {
  repeatTimer = GKCountDownTimer(kFirstRepeatMs);
  pressCoord = 0;
  grabOffset = 0;
}
