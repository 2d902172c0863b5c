/*
 * Runs a list control that knows its rows only by index and leaves their text and painting to
 * overrides. Each Track call saves the current top, cursor, hot and selected indices as the
 * previous ones, handles a column drag, then lets the pointer change them through setters that
 * mark rows for redraw. Draw paints what changed and counts the rows that fit, and that count
 * feeds scrolling, paging and the pointer placement of KeyFocus until the next Draw. The drag
 * state is shared by the list boxes and belongs to the one in GKCapturedHotspot.
 */
#include "engine/interface/listbox.h"

#include <cstring>
#include <utility>

#include "engine/core/input.h"
#include "engine/core/strings.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/controlrecords.h"
#include "engine/interface/focus.h"
#include "engine/interface/gkifile.h"
#include "engine/interface/interface.h"
#include "pf/input.h"

namespace {

// The column drag, shared by every list box: only the one holding the mouse
// drags.
int32_t draggedColumn = -1;
// Pointer x at the press; the first move away from it decides which of several separators at the
// same place is dragged.
int32_t pressX = 0;
bool havePressX = false;  // cleared once the pointer moved from the press
// Distance from the separator to the pointer at the press, kept during the drag so that the
// separator does not jump to the pointer.
int32_t grabOffset = 0;

// GetColumn returns a reference, so an index out of range needs an object that outlives the call.
const GKIListColumn kNoColumn{};

// A double click counts as a press, so the second click of a quick pair still selects a row or
// starts a drag.
constexpr int32_t kWentDown = GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE;
constexpr int32_t kAnyBit = GK_BUTTON_DOWN | GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE | GK_BUTTON_HELD;
constexpr int32_t kKeyPreviousRow = 10;  // the key the list treats as Up besides Up itself

// Coordinates are summed in 64 bits and saturated here, so extreme widths or positions end at the
// limit instead of overflowing.
int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

GKIListBox::GKIListBox(GKInterface* owner, int32_t type, GKIRecordReader* record) : GKIButton(owner, type, record) {
  // Comes before the record is read, so a missing or unreadable record leaves an empty list with
  // defined values.
  ClearState();
  if (!record) return;
  GKListBoxRecord r;
  if (!GKReadListBoxRecord(*record, r)) return;
  style_ = r.style;
  itemHeight_ = static_cast<int32_t>(r.itemHeight);
  sortOrder_ = static_cast<int32_t>(r.sortOrder);
  for (const GKListColumnRecord& c : r.columns)
    columns_.Append(GKIListColumn{static_cast<int32_t>(c.width), c.flags});
}

GKIListBox::~GKIListBox() {
  // Only the list that holds the mouse owns the drag; destroying another one must not end it.
  if (GKCapturedHotspot == this) draggedColumn = -1;
}

void GKIListBox::ClearState() {
  style_ = 0;
  sortOrder_ = 0;
  scrollX_ = 0;
  itemHeight_ = 0;
  drawnSinceTrack_ = false;
  // Qualified because the constructor comes through here, when a derived part does not exist yet;
  // called this way, an override of Reset is not run from ClearState either.
  GKIListBox::Reset();
  flags |= GK_HOT_TRACK_ALWAYS;
}

// Forgets the rows but keeps style, sort order, row height, horizontal scroll and columns. -1
// means no such row in all the index fields.
void GKIListBox::Reset() {
  itemCount_ = visibleRows_ = drawnRows_ = 0;
  top_ = previousTop_ = selected_ = previousSelected_ = -1;
  cursor_ = previousCursor_ = hot_ = previousHot_ = anchor_ = extent_ = -1;
  RedrawFully();
}

void GKIListBox::RedrawFully() {
  // The flag backs up the count: should the count have become 777 or 776 by the time of the draw,
  // Draw still paints everything.
  fullRedraw_ = true;
  redrawCount = 1;
}

int32_t GKIListBox::GetPropertyPage(int32_t) { return 0; }

bool GKIListBox::SaveButton(GKFile* file) { return SaveDesignedButton(*this, file); }

GKListBoxRecord GKIListBox::ListRecord() const {
  GKListBoxRecord r;
  r.style = style_;
  r.itemHeight = static_cast<uint32_t>(itemHeight_);
  r.sortOrder = static_cast<uint32_t>(sortOrder_);
  for (int32_t i = 0; i < columns_.GetSize(); ++i)
    r.columns.push_back(GKListColumnRecord{static_cast<uint32_t>(columns_[i].width), columns_[i].flags});
  return r;
}

bool GKIListBox::Save(GKFile* file) {
  // The button part has to come first, since the constructor lets the base class read its part
  // before the list record.
  if (!SaveButton(file)) return false;
  GKIRecordWriter out(file);
  GKWriteControlRecord(out, ListRecord());
  return out.Ok();
}

// ---- Buddy ---------------------------------------------------------------------------------

int32_t GKIListBox::ScrollTo(int32_t position) {
  SetTopItem(position);
  // The position after clamping, which may differ from the one asked for; -1 for an empty list.
  return top_;
}

// A list without a top item has top -1, which a scroll bar gets as 0.
int32_t GKIListBox::GetScrollPos() { return top_ > 0 ? top_ : 0; }

// Never below 0: a list that fits has nothing to scroll.
int32_t GKIListBox::GetScrollMax() { return itemCount_ > visibleRows_ ? itemCount_ - visibleRows_ : 0; }

int32_t GKIListBox::GetPageSize() { return visibleRows_; }

void GKIListBox::ResizeForBar(int32_t dw, int32_t dh) {
  ApplyBarRoom(*this, dw, dh);
  RedrawFully();
}

// ---- Items (an empty list) -----------------------------------------------------------------

int32_t GKIListBox::AddItem(const char*, int32_t) { return -1; }
int32_t GKIListBox::InsertItem(int32_t, const char*, int32_t) { return -1; }
bool GKIListBox::RemoveItem(int32_t) { return false; }
int32_t GKIListBox::SetItemData(int32_t, int32_t) { return -1; }
int32_t GKIListBox::GetItemData(int32_t) { return -1; }
bool GKIListBox::SetItemText(int32_t, const char*) { return false; }
const char* GKIListBox::GetItemText(int32_t) { return nullptr; }
bool GKIListBox::Sort(int32_t) { return false; }
bool GKIListBox::DrawItem(int32_t, int32_t, int32_t, int32_t) { return false; }

int32_t GKIListBox::FindPrefix(const char* text, int32_t start) {
  if (itemCount_ <= 0 || !text) return -1;
  const size_t length = std::strlen(text);
  // With 5 items, start 2 tests 3, 4, 0, 1, 2, so repeated searches from the last match step
  // through the matches. Start 4, the last item, begins at 0.
  const int32_t from = (start < 0 || start >= itemCount_ - 1) ? 0 : start + 1;
  // The start item itself is tested last.
  for (int32_t k = 0; k < itemCount_; ++k) {
    const int32_t i = (from + k) % itemCount_;
    const char* item = GetItemText(i);
    if (item && GKStrNICmp(item, text, length) == 0) return i;
  }
  return -1;
}

int32_t GKIListBox::FindExact(const char* text, int32_t start) {
  if (itemCount_ <= 0 || !text) return -1;
  const int32_t from = (start < 0 || start >= itemCount_ - 1) ? 0 : start + 1;
  for (int32_t k = 0; k < itemCount_; ++k) {
    const int32_t i = (from + k) % itemCount_;
    const char* item = GetItemText(i);
    if (item && GKStrICmp(item, text) == 0) return i;
  }
  return -1;
}

// Walks down from the top item. With y 100, height 20 and top 3, py 119 gives row 3 and py 120 row
// 4. Rows of height 0 or less take no room and cannot be hit, while a row cut at the bottom can.
int32_t GKIListBox::HitTest(int32_t px, int32_t py) {
  if (!Holds(px, py) || top_ < 0) return -1;
  int64_t yy = y;
  const int64_t bottom = static_cast<int64_t>(y) + h;
  for (int32_t i = top_; i < itemCount_ && yy < bottom; ++i) {
    const int32_t rowH = GetItemHeight(i);
    if (rowH > 0 && py < yy + rowH) return i;
    if (rowH > 0) yy += rowH;
  }
  return -1;
}

// The index is ignored here: one height serves all rows.
int32_t GKIListBox::SetItemHeight(int32_t, int32_t height) {
  const int32_t old = itemHeight_;
  itemHeight_ = height;
  if (old != height) RedrawFully();
  return old;
}

int32_t GKIListBox::GetItemHeight(int32_t) { return itemHeight_; }

bool GKIListBox::GetItemRect(int32_t index, GKRect* rect) {
  if (!rect || index < 0 || index >= itemCount_) return false;
  // The rectangle is not limited to the visible part. With y 100, top 5 and height 20, row 7
  // starts at 140 and row 3 at 60, above the list.
  int64_t yy = y;
  const int32_t top = top_ < 0 ? 0 : top_;
  if (index >= top) {
    for (int32_t i = top; i < index; ++i) yy += GetItemHeight(i);
  } else {
    for (int32_t i = index; i < top; ++i) yy -= GetItemHeight(i);
  }
  *rect = GKRect(x, Clamp32(yy), w, GetItemHeight(index));
  return true;
}

int32_t GKIListBox::GetItemState(int32_t index) {
  if (index < 0 || index >= itemCount_) return 0;
  int32_t state = 0;
  if (index == selected_) state |= GK_ITEM_SELECTED;
  if (index == cursor_) state |= GK_ITEM_CURSOR;
  if (index == hot_) state |= GK_ITEM_HOT;
  // The changed bits are not kept per row: a difference in any of the three indices marks every
  // row, and lasts until Track copies the current values to the previous ones.
  if (selected_ != previousSelected_ || cursor_ != previousCursor_ || hot_ != previousHot_)
    state |= GK_ITEM_CHANGED | GK_ITEM_LIST_CHANGED;
  return state;
}

// Only set bits act; a clear bit takes nothing away, so deselecting goes through SelectItem.
// InvalidateItem comes back here with the bits the row already has, and the recursion ends because
// each setter finds its index in place and does nothing.
int32_t GKIListBox::SetItemState(int32_t index, int32_t state) {
  const int32_t old = GetItemState(index);
  if (state & GK_ITEM_HOT) SetHotItem(index);
  if (state & GK_ITEM_CURSOR) SetCursorItem(index, false);
  if ((state & GK_ITEM_SELECTED) && selected_ != index) SelectItem(index, 1);
  return old;
}

int32_t GKIListBox::ModifyItemState(int32_t index, int32_t bits, int32_t mode) {
  const int32_t old = GetItemState(index);
  if (mode == 1) SetItemState(index, old | bits);
  else if (mode == 0) SetItemState(index, old & ~bits);
  else if (mode == -1) SetItemState(index, old ^ bits);
  return old;
}

void GKIListBox::InvalidateItem(int32_t index) {
  if (index < 0 || index >= itemCount_) return;
  ModifyItemState(index, GK_ITEM_CHANGED, 1);
  // Raised only from idle (0) or from a partial draw under way (776), so a pending full redraw
  // with count 1 is not cut down to a partial one.
  if ((redrawCount == 0 || redrawCount == GK_LIST_DRAW_ROWS) && !(flags & GK_HOT_DRAW_ALWAYS))
    redrawCount = GK_LIST_REDRAW_ROWS;
}

void GKIListBox::SelectPrefix(const char* text, int32_t start, int32_t mode) {
  // No match gives -1, which SelectItem refuses, so the old selection stays.
  SelectItem(FindPrefix(text, start), mode);
}

bool GKIListBox::SelectItem(int32_t index, int32_t mode) {
  if (index < 0 || index >= itemCount_) return false;
  const bool was = index == selected_;
  // Any other mode changes nothing and only reports whether the row was selected.
  const bool now = mode == 1 ? true : mode == 0 ? false : mode == -1 ? !was : was;
  if (now != was) {
    const int32_t previous = selected_;
    // One index holds the selection, so selecting 5 while 3 is selected drops 3, and both rows are
    // invalidated. Deselecting 5 while 3 is selected does nothing. The field is set before
    // InvalidateItem, which reads the new state.
    selected_ = now ? index : -1;
    InvalidateItem(index);
    if (previous != index) InvalidateItem(previous);
  }
  return was;
}

bool GKIListBox::IsSelected(int32_t index) { return index >= 0 && index == selected_; }

bool GKIListBox::SelectRange(int32_t from, int32_t to, int32_t mode) {
  // One negative end is clamped to row 0, but two of them mean no range. With 10 items, 12 to 4
  // becomes 4 to 9. In this class each selected row replaces the one before, so 9 remains
  // selected.
  if (itemCount_ <= 0 || (from < 0 && to < 0)) return false;
  auto clamp = [&](int32_t i) { return i < 0 ? 0 : i >= itemCount_ ? itemCount_ - 1 : i; };
  from = clamp(from);
  to = clamp(to);
  if (from > to) std::swap(from, to);
  for (int32_t i = from; i <= to; ++i) SelectItem(i, mode);
  return true;
}

bool GKIListBox::SelectAnchorRange(int32_t mode) {
  // Anchor and extent are not clamped: either one unset or past the end refuses the whole range.
  if (anchor_ < 0 || extent_ < 0 || anchor_ >= itemCount_ || extent_ >= itemCount_) return false;
  return SelectRange(anchor_, extent_, mode);
}

int32_t GKIListBox::GetSelection(int32_t* out) {
  if (selected_ < 0) return 0;
  if (out) out[0] = selected_;
  return 1;
}

uint32_t GKIListBox::SetStyle(uint32_t style) {
  const uint32_t old = style_;
  if ((old & GK_LIST_MULTI) && !(style & GK_LIST_MULTI)) {
    // Deselected while still multi-selection, then the one selection again.
    const int32_t keep = selected_;
    // The selected index had to be saved first, since this loop clears it. If it was -1, the
    // SelectItem below refuses it and nothing is selected.
    SelectRange(0, itemCount_ - 1, 0);
    style_ = style;
    SelectItem(keep, 1);
  }
  style_ = style;
  // Sorts only when the style is newly set; setting it again on a sorted list does not sort again.
  if (!(old & GK_LIST_SORTED) && (style & GK_LIST_SORTED)) Sort(-2);
  return old;
}

uint32_t GKIListBox::GetStyle() { return style_; }

uint32_t GKIListBox::ModifyStyle(uint32_t bits, int32_t mode) {
  if (mode == 1) return SetStyle(style_ | bits);
  if (mode == 0) return SetStyle(style_ & ~bits);
  if (mode == -1) return SetStyle(style_ ^ bits);
  return style_;
}

void GKIListBox::SetCursorShape() {
  GKSetCursorIcon(pf::LoadCursor(0, pf::IDC_SIZEWE), static_cast<int32_t>(group));
}

// ---- Columns --------------------------------------------------------------------------------

const GKIListColumn& GKIListBox::GetColumn(int32_t index) const {
  return index >= 0 && index < columns_.GetSize() ? columns_[index] : kNoColumn;
}

int32_t GKIListBox::SetColumn(int32_t index, int32_t width, uint32_t columnFlags) {
  if (index < 0) return -1;
  if (columns_.GetSize() <= index) columns_.SetSize(index + 1);
  if (columns_.GetSize() <= index) return -1;  // no memory
  GKIListColumn& c = columns_[index];
  const int32_t old = c.width;
  c.width = width;
  c.flags = columnFlags == 0xFFFFFFFFu ? GK_COLUMN_DEFAULTED : columnFlags;
  RedrawFully();
  return old;
}

void GKIListBox::SetColumns(const GKArray<GKIListColumn>& columns) {
  columns_ = columns;
  // Changed widths move the separators and the contents of rows, which a redraw of changed rows
  // alone would not cover.
  RedrawFully();
}

void GKIListBox::SetColumnCount(int32_t n) {
  columns_.SetSize(n < 0 ? 0 : n);
  RedrawFully();
}

// ---- Counters and view --------------------------------------------------------------------------

int32_t GKIListBox::SetItemCount(int32_t n) {
  const int32_t old = itemCount_;
  // Changes the count alone: no redraw is requested, and the top, cursor and selected indices keep
  // their values even when they now lie past the end.
  itemCount_ = n;
  return old;
}

int32_t GKIListBox::SetVisibleRows(int32_t n) {
  const int32_t old = visibleRows_;
  // Holds only until the next Draw that paints, which replaces it with its own count.
  visibleRows_ = n;
  return old;
}

int32_t GKIListBox::SetSortOrder(int32_t order) {
  const int32_t old = sortOrder_;
  // -2 is not stored, it only asks for the current order; Sort takes the same value to mean that
  // stored order.
  if (order == -2) return old;
  sortOrder_ = order;
  if (style_ & GK_LIST_SORTED) Sort(-2);
  return old;
}

int32_t GKIListBox::SetTopItem(int32_t index) {
  const int32_t old = top_;
  // Clamped to the last item, not to GetScrollMax: with 10 items, 12 gives 9, which puts the last
  // row at the top. An empty list gives -1, and while the top is -1 HitTest finds no row and Draw
  // paints none.
  int32_t top = itemCount_ <= 0 ? -1 : index < 0 ? 0 : index >= itemCount_ ? itemCount_ - 1 : index;
  if (top != old) {
    top_ = top;
    RedrawFully();
  }
  return old;
}

int32_t GKIListBox::SetCursorItem(int32_t index, bool movePointer) {
  const int32_t old = cursor_;
  // -1 is accepted and takes the cursor away. The early return for the same index is also what
  // ends the recursion through InvalidateItem.
  if (index == old || index < -1 || index >= itemCount_) return old;
  cursor_ = index;
  GKRect row;
  // The offset is measured from the top of the list: a row at 140 with height 20 in a list at 100
  // gives 50.
  if (movePointer && index >= 0 && GetItemRect(index, &row))
    GKMovePointerToHotspot(id, GK_HOTSPOT_CENTRE, GKWrapAdd(GKWrapSub(row.y, y), row.h / 2));
  InvalidateItem(index);
  InvalidateItem(old);
  return old;
}

int32_t GKIListBox::SetHotItem(int32_t index) {
  const int32_t old = hot_;
  if (index == old || index < -1 || index >= itemCount_) return old;
  hot_ = index;
  InvalidateItem(index);
  InvalidateItem(old);
  return old;
}

int32_t GKIListBox::SetScrollX(int32_t pixels) {
  const int32_t old = scrollX_;
  if (pixels != old) {
    scrollX_ = pixels;
    RedrawFully();
  }
  return old;
}

// ---- Take-over ------------------------------------------------------------------------------------

void GKIListBox::CopyState(const GKIListBox& other) {
  // Plain assignments instead of the setters, so nothing is clamped, sorted or invalidated on the
  // way, and changes still pending against the previous values carry over.
  columns_ = other.columns_;
  style_ = other.style_;
  sortOrder_ = other.sortOrder_;
  itemCount_ = other.itemCount_;
  visibleRows_ = other.visibleRows_;
  drawnRows_ = other.drawnRows_;
  top_ = other.top_;
  previousTop_ = other.previousTop_;
  selected_ = other.selected_;
  previousSelected_ = other.previousSelected_;
  cursor_ = other.cursor_;
  previousCursor_ = other.previousCursor_;
  hot_ = other.hot_;
  previousHot_ = other.previousHot_;
  anchor_ = other.anchor_;
  extent_ = other.extent_;
  scrollX_ = other.scrollX_;
  fullRedraw_ = other.fullRedraw_;
  drawnSinceTrack_ = other.drawnSinceTrack_;
  itemHeight_ = other.itemHeight_;
}

bool GKIListBox::TakeOver(uint32_t otherId) {
  GKIListBox* old = GKFindListBox(otherId);
  // This box must not be registered yet, and the old one must have been created with new, as it is
  // deleted below.
  if (!old || old == this || IsRegistered()) return false;
  CopyButtonFields(*old);
  CopyState(*old);
  CopyBarFields(*old);
  // The bar gets its new buddy while the old one still exists, so it is not left pointing at a
  // deleted list.
  if (GKIScrollBar* bar = old->scrollBar) bar->AttachBuddy(this);
  GKRemoveHotspot(otherId, 0);
  delete old;
  // If the add fails the old box is already gone, so false does not mean that nothing happened.
  return GKAddHotspot(this) == 1;
}

// ---- Track and draw -------------------------------------------------------------------------------

uint32_t GKIListBox::Track(uint32_t trackState) {
  // An empty list cannot take the focus; this is decided anew at every pass because the count may
  // have changed.
  if (itemCount_ > 0) flags |= GK_HOT_FOCUSABLE; else flags &= ~GK_HOT_FOCUSABLE;
  // Taken before anything below moves: the sounds at the end and the changed bits both compare
  // against these values. A change made between two passes, such as by a key, is therefore
  // absorbed here and plays no sound.
  previousCursor_ = cursor_;
  previousSelected_ = selected_;
  previousHot_ = hot_;
  previousTop_ = top_;
  drawnSinceTrack_ = false;
  // Clears last pass's marks in an override that stores these bits per row. In this class the bits
  // are computed, so nothing changes.
  for (int32_t i = 0; i < itemCount_; ++i) ModifyItemState(i, GK_ITEM_REDRAW | GK_ITEM_LIST_CHANGED, 0);

  const int32_t left = GKInput.buttons[0];
  int32_t mx = 0, my = 0;
  GKGetMousePos(buffer, &mx, &my);
  uint32_t result = 0;

  // Column sizing by the separators.
  const int32_t columnCount = columns_.GetSize();
  if ((style_ & GK_LIST_SIZE_COLUMNS) && columnCount > 0) {
    bool sizing = false;
    if (GKCapturedHotspot == this && draggedColumn >= 0) {
      // The column count may have shrunk during the drag, so the index is checked again before it
      // is used.
      if ((trackState & GK_TRACK_LOST) || !(left & GK_BUTTON_DOWN) || draggedColumn >= columnCount) {
        draggedColumn = -1;
        GKCapturedHotspot = nullptr;
      } else {
        sizing = true;
        result |= GK_TRACK_CONSUMED;
        // Columns of width 0 put several separators at one place, and the press picked the first.
        // With widths 50, 0, 0, 30, a first move to the right switches to column 2 and opens it,
        // while a move to the left narrows column 0.
        if (havePressX && mx > pressX)
          while (draggedColumn + 1 < columnCount && columns_[draggedColumn + 1].width == 0) ++draggedColumn;
        if (mx != pressX) havePressX = false;
        int64_t before = 0;
        for (int32_t c = 0; c < draggedColumn; ++c) before += columns_[c].width;
        const int64_t origin = static_cast<int64_t>(x) - scrollX_;
        // The 4 undoes the shift of the separators, which sit 4 pixels left of their column's end.
        // With x 100, no scroll and width 50, the separator is at 146; a press at 147 gives offset
        // 1 and width 147 - 100 - 1 + 4 = 50, so pressing alone changes nothing.
        int64_t width = static_cast<int64_t>(mx) - origin - grabOffset + 4;
        const int64_t right = static_cast<int64_t>(x) + w;
        // Past the right border the distance counts twice, so a column can grow beyond what the
        // pointer could reach inside the list.
        if (mx > right) width += mx - right;
        width -= before;
        if (width < 0) width = 0;
        GKIListColumn& column = columns_[draggedColumn];
        if (width != column.width) {
          if (draggedColumn + 1 < columnCount) {
            // The next column gives what this one takes, down to nothing.
            GKIListColumn& next = columns_[draggedColumn + 1];
            // From widths 50 and 30, a drag to 60 leaves 20. A drag to 100 would leave -20, which
            // is taken back from the width: 80 and 0, the same sum. The last column has no
            // neighbour and changes freely.
            int64_t nextWidth = static_cast<int64_t>(next.width) - (width - column.width);
            if (nextWidth < 0) {
              width += nextWidth;
              nextWidth = 0;
            }
            next.width = Clamp32(nextWidth);
          }
          column.width = Clamp32(width);
          RedrawFully();
        }
      }
    } else if (trackState & GK_TRACK_OVER) {
      int64_t edge = static_cast<int64_t>(x) - scrollX_ - 4;
      const int64_t right = static_cast<int64_t>(x) + w;
      for (int32_t c = 0; c < columnCount; ++c) {
        edge += columns_[c].width;
        if (columns_[c].flags & GK_COLUMN_FIXED) continue;
        bool outside = false;
        bool hit = Abs(mx - edge) <= 2;
        // A separator scrolled out of view can be grabbed at the border on its side. The pointer
        // is then not near the true edge, so no offset is kept and the separator comes to the
        // pointer.
        if (!hit && edge >= right && Abs(mx - right) <= 2) hit = outside = true;
        if (!hit && edge < x && Abs(static_cast<int64_t>(mx) - x) <= 2) hit = outside = true;
        if (!hit) continue;
        sizing = true;
        // Without a new press, or while something holds the mouse, being near a separator only
        // changes the cursor shape.
        if (!GKCapturedHotspot && (left & kWentDown)) {
          draggedColumn = c;
          pressX = mx;
          havePressX = true;
          grabOffset = outside ? 0 : Clamp32(mx - edge);
          GKCapturedHotspot = this;
          result |= GK_TRACK_CONSUMED;
        }
        break;
      }
    }
    if (sizing) {
      SetCursorShape();
      // Takes the pointer away from the rows, so that sizing a column does not move the cursor or
      // select the row beneath.
      trackState &= ~GK_TRACK_OVER;
    }
  }

  const bool over = (trackState & GK_TRACK_OVER) != 0;
  if (over) {
    result |= GK_TRACK_CONSUMED;
    if (left & kWentDown) result |= GK_TRACK_NOTIFY;
  }
  if (itemCount_ > 0 && over) {
    int32_t row = HitTest(mx, my);
    GKRect rowRect;
    if (row >= 0 && (style_ & GK_LIST_WHOLE_ROWS) && GetItemRect(row, &rowRect) &&
        static_cast<int64_t>(rowRect.y) + rowRect.h > static_cast<int64_t>(y) + h)
      row = -1;  // a row cut at the bottom is not shown
    if (row >= 0) {
      // Over a disabled row the cursor and hot rows stay where they were.
      if (!(GetItemState(row) & GK_ITEM_DISABLED)) {
        SetCursorItem(row, false);
        if (left & kWentDown) {
          // A plain click selects one row and sets the anchor, Ctrl toggles a row and moves the
          // anchor to it, and Shift selects from the anchor. The anchor stays on a Shift click:
          // from anchor 2, a click on 5 gives 2 to 5 and a second one on 1 gives 1 to 2.
          if (style_ & GK_LIST_MULTI) {
            const bool ctrl = (GKInput.modifiers & GK_MOD_CTRL) != 0;
            const bool shift = (GKInput.modifiers & GK_MOD_SHIFT) != 0;
            if (!ctrl && !shift) {
              SelectRange(0, itemCount_ - 1, 0);
              SelectItem(row, 1);
              anchor_ = row;
            } else if (ctrl && !shift) {
              SelectItem(row, -1);
              anchor_ = row;
            } else if (shift && !ctrl) {
              SelectRange(0, itemCount_ - 1, 0);
              extent_ = row;
              SelectAnchorRange(1);
            } else {
              extent_ = row;
              // With Ctrl and Shift the range takes on the anchor's state, and rows outside the
              // range are left as they are.
              SelectAnchorRange(IsSelected(anchor_) ? 1 : 0);
            }
          } else {
            SelectItem(row, 1);
          }
        }
        // Hot only while the button is active over the anchor row: dragging off that row clears
        // it, coming back sets it again.
        SetHotItem((left & kAnyBit) && row == anchor_ ? row : -1);
      }
    } else {
      SetCursorItem(-1, false);
      SetHotItem(-1);
    }
  }

  if (cursor_ != previousCursor_ && cursor_ >= 0) PlayEventSound(GK_EVENT_HOVER);
  if (selected_ != previousSelected_ && selected_ >= 0) {
    PlayEventSound(GK_EVENT_PRESS);
    if (style_ & GK_LIST_NOTIFY) result |= GK_TRACK_NOTIFY;
  }
  if (cursor_ >= 0) flags |= GK_HOT_HOLDS_MOUSE;
  // During column sizing the list consumes the pointer but over is false, so the bar is told the
  // pointer is out.
  if (scrollBar && (result & GK_TRACK_CONSUMED) && scrollBar->IsRegistered())
    GKTrackHotspot(scrollBar->id, over ? GK_TRACK_OVER : GK_TRACK_OUT);
  return result;
}

void GKIListBox::Draw() {
  if (flags & GK_HOT_HIDDEN) return;
  const int32_t code = redrawCount;
  if (code == GK_LIST_REDRAW_DONE) {
    redrawCount = 0;
    fullRedraw_ = false;
    return;
  }
  // A partial draw needs count 776 or 777, no pending full redraw and no full paint since the last
  // Track.
  const bool full = (code != GK_LIST_DRAW_ROWS && code != GK_LIST_REDRAW_ROWS) || fullRedraw_ || drawnSinceTrack_;
  if (full) {
    GKIButton::Draw();
    DrawItem(GK_LIST_BACKGROUND, x, y, 0);
    if (style_ & GK_LIST_SEPARATORS) {
      // The same positions Track tests, so a separator is grabbed where it is drawn: x 100, scroll
      // 10 and widths 50 and 30 give 136 and 166.
      int64_t edge = static_cast<int64_t>(x) - scrollX_ - 4;
      for (int32_t c = 0; c < columns_.GetSize(); ++c) {
        edge += columns_[c].width;
        if (edge >= x && edge < static_cast<int64_t>(x) + w && !(columns_[c].flags & GK_COLUMN_NO_SEPARATOR))
          DrawItem(GK_LIST_SEPARATOR, static_cast<int32_t>(edge), y, 0);
      }
    }
    drawnSinceTrack_ = true;
  }
  int32_t counted = 0;
  if (itemCount_ > 0 && top_ >= 0 && buffer) {
    const GKRect saved = buffer->ClipRect();
    GKRect clip = *this;
    clip.Intersect(saved);
    if (clip.w > 0 && clip.h > 0 && buffer->SetClipRect(clip)) {
      // A partial draw has not repainted the background, so each row is told to draw its own. A
      // full draw asks for that only when the hotspot does not have GK_HOT_ERASE.
      const int32_t rowFlags = full ? ((flags & GK_HOT_ERASE) ? GK_ITEM_CHANGED : GK_ITEM_CHANGED | GK_ITEM_LIST_CHANGED)
                                    : GK_ITEM_LIST_CHANGED;
      const int64_t bottom = static_cast<int64_t>(y) + h;
      const int32_t rowX = GKWrapSub(x, scrollX_);
      int64_t yy = y;
      for (int32_t i = top_; i < itemCount_ && yy < bottom; ++i) {
        const int32_t rowH = GetItemHeight(i);
        const bool whole = yy + rowH <= bottom;
        if (whole || !(style_ & GK_LIST_WHOLE_ROWS)) {
          int32_t state = GetItemState(i);
          if (state < 0) state = 0;
          // Either bit implies both, so DrawItem may test just one of them.
          if (state & (GK_ITEM_CHANGED | GK_ITEM_REDRAW)) state |= GK_ITEM_CHANGED | GK_ITEM_REDRAW;
          if (full || (state & (GK_ITEM_CHANGED | GK_ITEM_REDRAW | GK_ITEM_LIST_CHANGED)))
            DrawItem(i, rowX, static_cast<int32_t>(yy), rowFlags | state);
          // Writes the state back without the changed bit for overrides that store it; the redraw
          // bit stays until the next Track clears it.
          SetItemState(i, state & ~GK_ITEM_CHANGED);
        }
        if (whole) ++counted;
        if (rowH > 0) yy += rowH;
      }
      // Gives back the clip found on entry, so later drawing in this buffer is not cut to the
      // list.
      GKRect back = saved;
      buffer->SetClipRect(back);
    }
  }
  // Only rows that fit whole count: with h 50 and height 20 this is 2, though a third row may be
  // drawn cut. With 10 items GetScrollMax is then 8.
  drawnRows_ = counted;
  visibleRows_ = drawnRows_;
  fullRedraw_ = false;
}

int32_t GKIListBox::KeyFocus(int32_t mode) {
  if (mode == 4) {
    if (itemCount_ <= 0) return 0;
    // The pointer goes to the cursor row if it is in view, else to the selected row if that is,
    // else to the top row. With no usable row, the centre of the hotspot is used.
    int32_t row = RowVisible(cursor_) ? cursor_ : RowVisible(selected_) ? selected_ : top_;
    GKRect r;
    const int32_t py = GetItemRect(row, &r) ? GKWrapAdd(GKWrapSub(r.y, y), r.h / 2) : GK_HOTSPOT_CENTRE;
    GKMovePointerToHotspot(id, GKWrapSub(w, 16), py);
    return 1;
  }
  if (GKCapturedHotspot && GKCapturedHotspot != this) return 0;
  const int32_t key = GKInput.virtualKey;
  // Passed on for others to handle. GKListKey does know Tab and the second Up key, but only a
  // direct caller reaches them there.
  if (key == GK_KEY_TAB || key == kKeyPreviousRow || key == GK_KEY_LEFT || key == GK_KEY_RIGHT) return 0;
  if (GKListKey(id, key) == 1 && !(style_ & GK_LIST_MULTI)) {
    // The pointer moves along with the selection, because the next Track puts the cursor on
    // whatever row lies under the pointer.
    SetCursorItem(selected_, false);
    KeyFocus(4);
  }
  // Also for keys the list has no use for: in GKDispatchKey a non-zero answer ends the offer, so a
  // focused list lets no other key through.
  return -1;
}

// ---- By id -----------------------------------------------------------------------------------------

GKIListBox* GKFindListBox(uint32_t id) { return dynamic_cast<GKIListBox*>(GKFindButton(id)); }

// -1 can also come from an existing list that has no top item.
int32_t GKGetListTopItem(uint32_t id) {
  GKIListBox* l = GKFindListBox(id);
  return l ? l->GetTopItem() : -1;
}

int32_t GKSetListTopItem(uint32_t id, int32_t index) {
  GKIListBox* l = GKFindListBox(id);
  return l ? l->SetTopItem(index) : -1;
}

int32_t GKGetListScrollX(uint32_t id) {
  GKIListBox* l = GKFindListBox(id);
  return l ? l->GetScrollX() : -1;
}

int32_t GKSetListScrollX(uint32_t id, int32_t pixels) {
  GKIListBox* l = GKFindListBox(id);
  return l ? l->SetScrollX(pixels) : -1;
}

int32_t GKScrollList(uint32_t id, int32_t n) {
  GKIListBox* l = GKFindListBox(id);
  // SetTopItem limits the sum to the list, so a step past either end stops at the first or last
  // item.
  return l ? l->SetTopItem(GKWrapAdd(l->GetTopItem(), n)) : -1;
}

bool GKGetListInfo(uint32_t id, int32_t* count, int32_t* visible, int32_t* top) {
  GKIListBox* l = GKFindListBox(id);
  // The outputs are left untouched when there is no such list; any of the pointers may be null.
  if (!l) return false;
  if (count) *count = l->GetItemCount();
  if (visible) *visible = l->GetVisibleRows();
  if (top) *top = l->GetTopItem();
  return true;
}

int32_t GKListKey(uint32_t id, int32_t key) {
  GKIListBox* l = GKFindListBox(id);
  if (!l || l->GetItemCount() <= 0) return -1;
  const bool multi = (l->GetStyle() & GK_LIST_MULTI) != 0;
  const int32_t count = l->GetItemCount();
  const int32_t visible = l->GetVisibleRows();
  const int32_t top = l->GetTopItem() < 0 ? 0 : l->GetTopItem();
  // A multi-selection list moves its cursor and leaves the selection alone. No current row counts
  // as row 0, so Down then goes to row 1.
  int32_t current = multi ? l->GetCursorItem() : l->GetSelectedItem();
  if (current < 0) current = 0;
  int64_t target;
  switch (key) {
    case GK_KEY_TAB:
    case GK_KEY_DOWN:
      target = static_cast<int64_t>(current) + 1;
      break;
    case kKeyPreviousRow:
    case GK_KEY_UP:
      target = static_cast<int64_t>(current) - 1;
      break;
    case GK_KEY_PAGE_UP:
      // Paging goes to the edge of the view first, then by a page. With top 10 and 5 visible rows,
      // Page Up from 12 gives 10 and from 10 gives 5; Page Down from 12 gives 14 and from 14 gives
      // 19.
      target = current <= top ? static_cast<int64_t>(current) - visible : top;
      break;
    case GK_KEY_PAGE_DOWN: {
      const int64_t lastVisible = static_cast<int64_t>(top) + visible - 1;
      target = current >= lastVisible ? static_cast<int64_t>(current) + visible : lastVisible;
      break;
    }
    case GK_KEY_END:
      target = count - 1;
      break;
    case GK_KEY_HOME:
      target = 0;
      break;
    default:
      return 0;
  }
  if (target < 0) target = 0;
  if (target > count - 1) target = count - 1;
  const int32_t t = static_cast<int32_t>(target);
  if (multi) l->SetCursorItem(t, false); else l->SelectItem(t, 1);
  // Scrolls just far enough: target 19 with 5 visible rows makes 15 the top, so the target is the
  // last row shown. The result is 1 even when the row was already at the end and nothing moved.
  if (t >= top + visible) l->SetTopItem(t - visible + 1);
  else if (t < top) l->SetTopItem(t);
  return 1;
}

void GKResetListBoxes() {
  // GKCapturedHotspot is not touched; without a dragged column, Track no longer treats a capture
  // as a column drag.
  draggedColumn = -1;
  pressX = 0;
  havePressX = false;
  grabOffset = 0;
}
