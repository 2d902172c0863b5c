// GKIListBox (button type 8): the list control without item storage. It keeps
// the item count, the first visible item, the selected, cursor (pointer or
// keyboard) and hot (pressed) items, a Shift anchor and extent, columns the
// user can resize by dragging their separators, and the drawing pass that asks
// the derived class to draw each visible row; it is a scroll bar's buddy. The
// item operations answer as an empty list here; GKIStringListBox
// (stringlistbox.h) stores text items.
//
// Drawing follows the redraw count the hotspot pass leaves: 777 (set by
// InvalidateItem) becomes 776 at the pass, which draws only the changed rows;
// 775 draws nothing and ends the partial redraw; any other count draws fully.
//
// Record after the BTN record: u32 1000, u32 style, u32 item height, u32 sort
// order, i16 column count, per column u32 width and u32 flags. Save writes the
// rectangle as designed (with the room given to a scroll bar).
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/interface/button.h"
#include "engine/interface/controlrecords.h"
#include "engine/interface/scrollbar.h"

struct GKIListColumn {
  int32_t width = 0;
  uint32_t flags = 0;
};

// Column flags.
constexpr uint32_t GK_COLUMN_FIXED = 0x1;
constexpr uint32_t GK_COLUMN_NO_SEPARATOR = 0x2;
constexpr uint32_t GK_COLUMN_DEFAULTED = 0x8;  // set for flags -1
constexpr uint32_t GK_COLUMN_CENTRE = 0x10;
constexpr uint32_t GK_COLUMN_RIGHT = 0x20;

// List styles.
constexpr uint32_t GK_LIST_MULTI = 0x1;
constexpr uint32_t GK_LIST_NOTIFY = 0x2;
constexpr uint32_t GK_LIST_SORTED = 0x4;
constexpr uint32_t GK_LIST_WHOLE_ROWS = 0x10;  // no partly visible last row
constexpr uint32_t GK_LIST_SIZE_COLUMNS = 0x20;
constexpr uint32_t GK_LIST_SEPARATORS = 0x40;

// Item state bits.
constexpr int32_t GK_ITEM_CURSOR = 0x1;
constexpr int32_t GK_ITEM_HOT = 0x2;
constexpr int32_t GK_ITEM_SELECTED = 0x4;
constexpr int32_t GK_ITEM_DISABLED = 0x8;
constexpr int32_t GK_ITEM_CHANGED = 0x10;
constexpr int32_t GK_ITEM_REDRAW = 0x20;
constexpr int32_t GK_ITEM_LIST_CHANGED = 0x40;  // as a draw flag: draw the row's background

// Redraw counts of the partial redraw.
constexpr int32_t GK_LIST_REDRAW_ROWS = 777;
constexpr int32_t GK_LIST_DRAW_ROWS = 776;
constexpr int32_t GK_LIST_REDRAW_DONE = 775;

// DrawItem's index for the background and for a column separator.
constexpr int32_t GK_LIST_BACKGROUND = -1;
constexpr int32_t GK_LIST_SEPARATOR = -2;

class GKIListBox : public GKIButton, public GKIScrollBarBuddy {
 public:
  GKIListBox(GKInterface* owner, int32_t type, GKIRecordReader* record);
  ~GKIListBox() override;

  void Draw() override;
  uint32_t Track(uint32_t state) override;
  int32_t KeyFocus(int32_t mode) override;
  int32_t GetPropertyPage(int32_t page) override;
  bool Save(GKFile* file) override;

  // Buddy: the top item is the position.
  int32_t ScrollTo(int32_t position) override;
  int32_t GetScrollPos() override;
  int32_t GetScrollMax() override;
  int32_t GetPageSize() override;
  void ResizeForBar(int32_t dw, int32_t dh) override;

  // ---- Item operations (an empty list here) ----------------------------------------
  virtual void Reset();
  virtual int32_t AddItem(const char* text, int32_t data);
  virtual int32_t InsertItem(int32_t index, const char* text, int32_t data);
  virtual bool RemoveItem(int32_t index);
  // From start + 1 (0 when start is negative or the last), wrapping once;
  // ignoring case. -1 when none.
  virtual int32_t FindPrefix(const char* text, int32_t start);
  virtual int32_t HitTest(int32_t px, int32_t py);
  virtual int32_t FindExact(const char* text, int32_t start);
  virtual int32_t SetItemData(int32_t index, int32_t data);
  virtual int32_t GetItemData(int32_t index);
  virtual int32_t SetItemHeight(int32_t index, int32_t height);
  virtual int32_t GetItemHeight(int32_t index);
  virtual bool GetItemRect(int32_t index, GKRect* rect);
  virtual int32_t SetItemState(int32_t index, int32_t state);
  virtual int32_t GetItemState(int32_t index);
  // mode 1 sets, 0 clears, -1 toggles.
  virtual int32_t ModifyItemState(int32_t index, int32_t bits, int32_t mode);
  virtual bool SetItemText(int32_t index, const char* text);
  virtual const char* GetItemText(int32_t index);
  // Marks the row changed; an idle list then redraws only its changed rows.
  virtual void InvalidateItem(int32_t index);
  virtual void SelectPrefix(const char* text, int32_t start, int32_t mode);
  // mode 1 selects, 0 deselects, -1 toggles; returns whether it was selected.
  virtual bool SelectItem(int32_t index, int32_t mode);
  virtual bool IsSelected(int32_t index);
  virtual uint32_t SetStyle(uint32_t style);
  virtual uint32_t GetStyle();
  virtual uint32_t ModifyStyle(uint32_t bits, int32_t mode);
  virtual void SetCursorShape();
  // order 1 ascending, -1 descending, -2 the list's own order.
  virtual bool Sort(int32_t order);
  // index GK_LIST_BACKGROUND, GK_LIST_SEPARATOR or a row; flags: the draw
  // flags with the row's state.
  virtual bool DrawItem(int32_t index, int32_t px, int32_t py, int32_t flags);

  // ---- Selection ---------------------------------------------------------------------
  bool SelectRange(int32_t from, int32_t to, int32_t mode);
  bool SelectAnchorRange(int32_t mode);
  void SetAnchor(int32_t index) { anchor_ = index; }
  int32_t GetAnchor() const { return anchor_; }
  void SetExtent(int32_t index) { extent_ = index; }
  int32_t GetExtent() const { return extent_; }
  int32_t GetSelectedItem() const { return selected_; }
  bool HasSelection() const { return selected_ >= 0; }
  // The selected item (one entry) or nothing; returns the count.
  int32_t GetSelection(int32_t* out);

  // ---- Columns -------------------------------------------------------------------------
  // A shared empty column outside the array.
  const GKIListColumn& GetColumn(int32_t index) const;
  // Grows the array to index + 1; flags -1 means GK_COLUMN_DEFAULTED. Returns
  // the old width, -1 for a negative index.
  int32_t SetColumn(int32_t index, int32_t width, uint32_t flags);
  void SetColumns(const GKArray<GKIListColumn>& columns);
  const GKArray<GKIListColumn>& GetColumns() const { return columns_; }
  int32_t GetColumnCount() const { return columns_.GetSize(); }
  void SetColumnCount(int32_t n);

  // ---- Counters and view -----------------------------------------------------------------
  int32_t SetItemCount(int32_t n);
  int32_t GetItemCount() const { return itemCount_; }
  int32_t SetVisibleRows(int32_t n);
  int32_t GetVisibleRows() const { return visibleRows_; }
  int32_t GetDrawnRows() const { return drawnRows_; }
  int32_t SetSortOrder(int32_t order);
  int32_t GetSortOrder() const { return sortOrder_; }
  int32_t SetTopItem(int32_t index);
  int32_t GetTopItem() const { return top_; }
  // movePointer: the pointer goes to the row's centre.
  int32_t SetCursorItem(int32_t index, bool movePointer);
  int32_t GetCursorItem() const { return cursor_; }
  int32_t SetHotItem(int32_t index);
  int32_t GetHotItem() const { return hot_; }
  int32_t SetScrollX(int32_t pixels);
  int32_t GetScrollX() const { return scrollX_; }
  // The next draw repaints the background and every row.
  void RedrawFully();

  // Takes the place of the list box with that id (hotspot, button, buddy,
  // columns and list state); that one leaves the list and is deleted. False
  // when there is none or the add fails.
  bool TakeOver(uint32_t id);
  void CopyState(const GKIListBox& other);

 protected:
  // Every list field to its start value, then Reset.
  void ClearState();
  // The BTN record with the rectangle as designed; the list-box extension.
  bool SaveButton(GKFile* file);
  GKListBoxRecord ListRecord() const;
  bool RowVisible(int32_t index) const { return index >= 0 && index >= top_ && index < top_ + visibleRows_; }

  GKArray<GKIListColumn> columns_{5};
  uint32_t style_ = 0;
  int32_t sortOrder_ = 0;
  int32_t itemCount_ = 0;
  int32_t visibleRows_ = 0;
  int32_t drawnRows_ = 0;
  int32_t top_ = -1;
  int32_t previousTop_ = -1;
  int32_t selected_ = -1;
  int32_t previousSelected_ = -1;
  int32_t cursor_ = -1;
  int32_t previousCursor_ = -1;
  int32_t hot_ = -1;
  int32_t previousHot_ = -1;
  int32_t anchor_ = -1;
  int32_t extent_ = -1;
  int32_t scrollX_ = 0;
  bool fullRedraw_ = true;
  bool drawnSinceTrack_ = false;
  int32_t itemHeight_ = 0;
};

// The list box (or string list box) with that id, or null.
GKIListBox* GKFindListBox(uint32_t id);
// -1 (false) when there is no list box.
int32_t GKGetListTopItem(uint32_t id);
int32_t GKSetListTopItem(uint32_t id, int32_t index);
int32_t GKGetListScrollX(uint32_t id);
int32_t GKSetListScrollX(uint32_t id, int32_t pixels);
// Top + n; returns the old top.
int32_t GKScrollList(uint32_t id, int32_t n);
bool GKGetListInfo(uint32_t id, int32_t* count, int32_t* visible, int32_t* top);
// Arrow, page, Home and End keys: 1 handled, 0 not, -1 no list box or no items.
int32_t GKListKey(uint32_t id, int32_t key);

// Tests: the shared column drag as at program start.
void GKResetListBoxes();
