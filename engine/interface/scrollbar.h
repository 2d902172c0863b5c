// GKIScrollBar (button type 10): a scroll bar drawn from four anim sequences
// (back arrow, forward arrow, thumb, track). It keeps a floating-point position
// in an integer range, pages by a page size, steps by a line step, repeats
// while an arrow is held, scrolls with the wheel, answers the page and arrow
// keys, and keeps in step with a buddy control (GKIScrollBarBuddy: the list
// and edit boxes), with which it exchanges position, maximum and page size
// every frame and to which it gives or takes back room when it collapses.
//
// Record after the BTN record: u32 1000, u32 style, u32 buddy id, i16 repeat
// rate, i16 line step, 4 x u32 part sequences (back, forward, thumb, track).
#pragma once

#include <cstdint>

#include "engine/interface/button.h"

class GKIScrollBar;

// Style bits.
constexpr uint32_t GK_SCROLL_SMOOTH = 0x02;      // the thumb follows the unrounded position
constexpr uint32_t GK_SCROLL_HORIZONTAL = 0x04;
constexpr uint32_t GK_SCROLL_SNAP_BACK = 0x08;   // a thumb dragged off the bar goes back
constexpr uint32_t GK_SCROLL_COLLAPSE = 0x10;    // an empty range hides the bar
constexpr uint32_t GK_SCROLL_GIVE_ROOM = 0x20;   // the buddy takes the bar's room while it is hidden
constexpr uint32_t GK_SCROLL_DEFAULT_STYLE = GK_SCROLL_SMOOTH | GK_SCROLL_SNAP_BACK;

// Parts.
constexpr int32_t GK_SCROLL_BACK = 0;
constexpr int32_t GK_SCROLL_FORWARD = 1;
constexpr int32_t GK_SCROLL_THUMB = 2;
constexpr int32_t GK_SCROLL_TRACK = 3;

// A wheel step whose high word is this gives a percentage of the page in its
// low word (signed).
constexpr uint32_t GK_WHEEL_PERCENT_TAG = 0x1234;
constexpr uint32_t GK_WHEEL_DEFAULT_STEP = 0x12340019;  // 25 % of a page

// Key codes of the page keys.
constexpr int32_t GK_KEY_PAGE_UP = 33;
constexpr int32_t GK_KEY_PAGE_DOWN = 34;
constexpr int32_t GK_KEY_END = 35;
constexpr int32_t GK_KEY_HOME = 36;

// What a scroll bar scrolls. The buddy's destructor detaches its bar, which
// finds the control again by id on its next track.
class GKIScrollBarBuddy {
 public:
  GKIScrollBarBuddy() = default;
  GKIScrollBarBuddy(const GKIScrollBarBuddy&) = delete;
  GKIScrollBarBuddy& operator=(const GKIScrollBarBuddy&) = delete;
  virtual ~GKIScrollBarBuddy();

  // Returns the position reached.
  virtual int32_t ScrollTo(int32_t position) = 0;
  virtual int32_t GetScrollPos() = 0;
  virtual int32_t GetScrollMax() = 0;
  virtual int32_t GetPageSize() { return 0; }
  // Negative: the bar is shown and takes that much; positive: it hid.
  virtual void ResizeForBar(int32_t, int32_t) {}

  // The attached bar reads the buddy again.
  void UpdateScrollBar();
  // From a control taken over: what its bar left with it.
  void CopyBarFields(const GKIScrollBarBuddy& other);
  // ResizeForBar's bookkeeping: the control's rectangle gives the bar its
  // room (dw or dh negative) or takes it back.
  void ApplyBarRoom(GKRect& rect, int32_t dw, int32_t dh);
  // The control's button record with the rectangle as designed, the bar's
  // room included.
  bool SaveDesignedButton(GKIButton& control, GKFile* file);

  GKIScrollBar* scrollBar = nullptr;
  int32_t lastPosition = 0;
  int32_t lastMaximum = 0;
  int32_t barHidden = 0;
  int32_t roomW = 0;  // what was given to the bar
  int32_t roomH = 0;
};

class GKIScrollBar : public GKIButton {
 public:
  struct Part {
    int32_t sequence = 0;   // 0: no image
    int32_t first = 0;
    int32_t current = 0;
    int32_t count = 0;
    int32_t lastDrawn = -1;
    int32_t offset = 0;     // along the bar, from the control's position
    int32_t length = 0;
  };

  GKIScrollBar(GKInterface* owner, int32_t type, GKIRecordReader* record);
  ~GKIScrollBar() override;

  void Draw() override;
  uint32_t Track(uint32_t state) override;
  int32_t KeyFocus(int32_t mode) override;
  void Resize(int32_t dw, int32_t dh, bool flag) override;
  bool GetFrameRect(int32_t frame, GKRect* rect) override;
  int32_t GetPropertyPage(int32_t page) override;
  bool Save(GKFile* file) override;

  // The position keeps its share of the range (scaled from 0).
  void SetRange(int32_t min, int32_t max);
  void GetRange(int32_t* min, int32_t* max) const;
  // Clamped to the range; returns the old position.
  float SetPosition(float position);
  float GetPosition() const { return position_; }
  void ScrollBy(float delta);
  int32_t SetPageSize(int32_t size);
  int32_t GetPageSize() const { return pageSize_; }
  int32_t SetRepeatRate(int32_t rate);
  int32_t SetLineStep(int32_t step);
  int32_t GetLineStep() const { return lineStep_; }
  uint32_t SetScrollStyle(uint32_t style);
  // mode 1 sets, 0 clears, -1 toggles.
  uint32_t ModifyScrollStyle(uint32_t bits, int32_t mode);
  uint32_t GetScrollStyle() const { return style_; }
  uint32_t SetWheelStep(uint32_t step);

  // -1 outside 0..3.
  int32_t GetPartSequence(int32_t part) const;
  int32_t SetPartSequence(int32_t part, int32_t sequence);
  const Part& GetPart(int32_t part) const { return parts_[part & 3]; }
  void SetTrackRange(int32_t start, int32_t length);
  int32_t GetThumbTravel() const;
  int32_t GetThumbOffset() const;
  // Bit per part that is shown and reacts.
  uint32_t GetActiveParts() const { return activeParts_; }
  int32_t GetPressedPart() const { return pressedPart_; }

  // -1 when id names no buddy; 0 detaches. Returns the old buddy id.
  int32_t SetBuddy(uint32_t id);
  // Links both ways (null detaches); returns whether the bar is collapsed.
  bool AttachBuddy(GKIScrollBarBuddy* buddy);
  uint32_t GetBuddyId() const { return buddyId_; }
  GKIScrollBarBuddy* GetBuddy() const { return buddy_; }
  // Empty range with the collapse style.
  bool IsCollapsed() const;
  // Position, maximum and page size exchanged with the buddy.
  void SyncWithBuddy();
  int32_t GetErasePending() const { return erasePending_; }

  // True when the part acts this frame.
  bool TrackPart(int32_t part);

 private:
  friend class GKIScrollBarBuddy;
  bool Vertical() const { return !(style_ & GK_SCROLL_HORIZONTAL); }
  bool HasImage(int32_t part) const;
  bool PartRect(int32_t part, GKRect& out) const;
  void UpdateArrows();
  int32_t Along(int32_t x, int32_t y) const { return Vertical() ? y : x; }
  int32_t BarLength() const { return Vertical() ? h : w; }

  uint32_t buddyId_ = 0;
  GKIScrollBarBuddy* buddy_ = nullptr;
  float position_ = 0;
  int32_t reserved_ = 0;
  int32_t min_ = 0;
  int32_t max_ = 0;
  int32_t pageSize_ = 0;
  uint32_t style_ = GK_SCROLL_DEFAULT_STYLE;
  int32_t repeatRate_ = 4;
  int32_t lineStep_ = 1;
  int32_t pressedPart_ = -1;
  int32_t releasedPart_ = -1;
  uint32_t activeParts_ = 0xFFFFFFFF;
  int32_t erasePending_ = 0;
  Part parts_[4];
  uint32_t wheelStep_ = GK_WHEEL_DEFAULT_STEP;
};

// The interface control with that id when it is a scroll bar.
GKIScrollBar* FindScrollBar(uint32_t id);
// Page, end and arrow keys for a bar: 1 handled, 0 not, -1 no such bar.
int32_t GKScrollBarKey(uint32_t id, int32_t key, int32_t modifiers);

// Tests: the shared repeat timer and thumb drag as at program start.
void GKResetScrollBars();
