/*
 * Keeps a list of text rows, each with its own copy of the text, and draws them through a text
 * control that the list may own or only borrow. Items enter through InsertItem, directly or from
 * AddItem and the text-wrapping methods, which sets the item count, asks for a full redraw and
 * gives an empty list its first top row. Selection is stored in two places: one index in the base
 * list, and a bit per item when the list allows several. Drawing and wrapping both borrow the same
 * text control, so they save its text, rectangle and flags first and put them back before
 * returning. TakeOver moves items and font out of another list, which it then deletes.
 */
#include "engine/interface/stringlistbox.h"

#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/paths.h"
#include "engine/core/strings.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/font.h"
#include "engine/graphics/textcontrol.h"
#include "engine/graphics/textlayout.h"
#include "engine/interface/controlrecords.h"
#include "engine/interface/gkifile.h"

namespace {

// Taken from the right end of a column's width when separators are on. A column of 100 leaves 92
// for text and 8 for the gap, with the line drawn in the middle of the gap.
constexpr int32_t kSeparatorGap = 8;
constexpr int32_t kLongestLine = 1023;  // characters of one wrapped line kept as an item
// The bits an item's look depends on; changed, redraw and list-changed are
// markers of the redraw itself.
constexpr uint32_t kLookBits = ~static_cast<uint32_t>(GK_ITEM_CHANGED | GK_ITEM_REDRAW | GK_ITEM_LIST_CHANGED);

// Element hook of the item array. A newly created element owns nothing to free yet, so only the
// other call releases the text; clearing the pointer keeps a second call from freeing it again.
void FreeItemText(GKIStringItem* item, bool created) {
  if (created) return;
  GKFree(item->text);
  item->text = nullptr;
}

// The array passes untyped element pointers. The texts are compared without a null check, which
// holds because items are filled through CopyText, which turns null into an empty string.
int AscendingText(const void* a, const void* b) {
  return GKStrICmp(static_cast<const GKIStringItem*>(a)->text, static_cast<const GKIStringItem*>(b)->text);
}

int DescendingText(const void* a, const void* b) { return -AscendingText(a, b); }

// Needs no terminator in the source, so a piece of a longer text can be copied. The caller owns
// the result; null means the allocation failed.
char* CopyText(const char* text, size_t length) {
  char* copy = static_cast<char*>(GKAlloc(length + 1, 0));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* CopyText(const char* text) { return CopyText(text ? text : "", text ? std::strlen(text) : 0); }

// Returns a pointer into path, not a copy. A path without any of the separators gives back path
// itself, which GKControlFont::Set uses to see that there is no folder part to drop.
const char* FilePart(const char* path) {
  const char* part = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
  return part;
}

// Compares only the tail, ignoring case, so "A.GKF" matches ".gkf". The length test comes first
// because the tail's start would otherwise lie before the string.
bool HasExtension(const char* path, const char* extension) {
  const size_t n = std::strlen(path), e = std::strlen(extension);
  return n >= e && GKStrICmp(path + n - e, extension) == 0;
}

}  // namespace

// ---- GKControlFont -----------------------------------------------------------------------

void GKControlFont::Release() {
  // The font and table are fetched before the control can be deleted and removed only after it is
  // gone or no longer points at them.
  GKFont* font = nullptr;
  GKBitmapTable* table = nullptr;
  if (auto* fc = dynamic_cast<GKFontTextControl*>(control); fc && (kind & GK_FONT_KIND_FONT)) {
    font = fc->GetFont();
    // A borrowed control lives on after this call, so it must not keep a pointer to a font that is
    // about to be removed. An owned one is deleted below and needs no such step.
    if (!(kind & GK_FONT_KIND_OWNED)) fc->SetFont(nullptr);
  }
  if (auto* bc = dynamic_cast<GKBitmapTextControl*>(control); bc && (kind & GK_FONT_KIND_TABLE)) {
    table = bc->GetTable();
    if (!(kind & GK_FONT_KIND_OWNED)) bc->SetTable(nullptr);
  }
  if (kind & GK_FONT_KIND_OWNED) delete control;
  control = nullptr;
  kind = 0;
  if (font) font->Remove();
  if (table) table->Remove();
}

void GKControlFont::Set(GKTextControl* given, const char* fontFile) {
  // Whatever was held goes first, which also resets kind to 0, so the bits added below describe
  // only the new control and its resource.
  Release();
  const bool named = fontFile && *fontFile;
  // A given control stays the caller's: the owned bit is not set. A caller that wants to hand it
  // over sets that bit afterwards, as the list's constructor does.
  if (given) {
    control = given;
  } else if (named && HasExtension(fontFile, ".gkf")) {
    control = new GKFontTextControl();
    kind |= GK_FONT_KIND_OWNED;
  } else if (named && HasExtension(fontFile, ".gkb")) {
    control = new GKBitmapTextControl(nullptr, nullptr, 7);
    kind |= GK_FONT_KIND_OWNED;
  }
  // Reached without a control when none was given and the name is empty or has neither extension;
  // the object then stays empty.
  if (!control) return;
  if (!(control->GetFlags() & 0x38)) control->SetFlags(control->GetFlags() | 8);
  if (!named) return;
  if (auto* fc = dynamic_cast<GKFontTextControl*>(control)) {
    GKFont* font = GKFont::Load(fontFile);
    // The second attempt is made only when there is a folder part to drop: "fonts\a.gkf" is tried
    // again as "a.gkf", while a plain "a.gkf" is tried once.
    if (!font && FilePart(fontFile) != fontFile) font = GKFont::Load(FilePart(fontFile));
    if (font) {
      fc->SetFont(font);
      // Set only after a successful load, so Release removes just the fonts obtained here and
      // leaves alone one that a given control already had.
      kind |= GK_FONT_KIND_FONT;
    }
  } else if (auto* bc = dynamic_cast<GKBitmapTextControl*>(control)) {
    const int32_t flags = GKBitmapTable::GetDefaultFlags();
    GKBitmapTable* table = GKBitmapTable::Load(fontFile, flags);
    if (!table && FilePart(fontFile) != fontFile) table = GKBitmapTable::Load(FilePart(fontFile), flags);
    if (table) {
      bc->SetTable(table);
      kind |= GK_FONT_KIND_TABLE;
    }
  }
}

uint32_t GKControlFont::RecordKind() const {
  // A borrowed control is recorded as 0, and ForRecordKind makes no control for 0, so a list
  // loaded from that record starts without one.
  if (!(kind & GK_FONT_KIND_OWNED) || !control) return 0;
  if (dynamic_cast<GKBitmapTextControl*>(control)) return GK_FONT_KIND_GKB;
  if (dynamic_cast<GKFontTextControl*>(control)) return GK_FONT_KIND_GKF;
  return 0;
}

const char* GKControlFont::RecordPath() const {
  const char* name = nullptr;
  // Only a font loaded by Set is named; one that a borrowed control brought along has no font bit
  // in kind and gives an empty path.
  if (auto* fc = dynamic_cast<GKFontTextControl*>(control); fc && (kind & GK_FONT_KIND_FONT) && fc->GetFont())
    name = fc->GetFont()->GetName();
  if (auto* bc = dynamic_cast<GKBitmapTextControl*>(control); bc && (kind & GK_FONT_KIND_TABLE) && bc->GetTable())
    name = bc->GetTable()->GetName();
  if (!name) return "";
  const char* relative = GKMakeRelativePath(nullptr, name);
  return relative ? relative : "";
}

void GKControlFont::TakeFrom(GKControlFont& other) {
  Release();
  control = other.control;
  kind = other.kind;
  // Both sides would release the same control and font if other kept them.
  other.control = nullptr;
  other.kind = 0;
}

GKTextControl* GKControlFont::ForRecordKind(uint32_t fontKind) {
  // Higher bits of the record's value are ignored. The control returned belongs to the caller and
  // has no font or table yet.
  const uint32_t kind = fontKind & 7;
  if (kind == GK_FONT_KIND_GKF) return new GKFontTextControl();
  if (kind == GK_FONT_KIND_GKB) return new GKBitmapTextControl(nullptr, nullptr, 7);
  return nullptr;
}

// ---- GKIStringListBox ------------------------------------------------------------------------

GKIStringListBox::GKIStringListBox(GKInterface* owner, int32_t type, GKIRecordReader* record)
    : GKIListBox(owner, type, record) {
  // The hook must be in place before the first item is added or removed, since it is what frees
  // the item texts.
  items_.SetElementHook(&FreeItemText);
  InitDefaults();
  // Without a readable record the list keeps the defaults set just above, and no text control.
  if (!record || record->Failed()) return;
  GKStringListRecord r;
  if (!GKReadStringListPart(*record, r)) return;
  for (int32_t i = 0; i < 5; ++i)
    pairs_[i] = GKColourPair{static_cast<GKColor>(r.pairs[i].text), static_cast<GKColor>(r.pairs[i].background)};
  if (GKTextControl* control = GKControlFont::ForRecordKind(r.fontKind)) {
    SetFont(control, r.fontName.c_str());
    // SetFont treats the control as borrowed, but it was made here for this list. Without this bit
    // Release would never delete it.
    font_.kind |= GK_FONT_KIND_OWNED;
    // Comes after SetFont, which may add a default flag, so that the recorded flags are the ones
    // that stay.
    control->SetFlags(static_cast<int32_t>(r.textFlags));
  }
}

GKIStringListBox::~GKIStringListBox() { font_.Release(); }

void GKIStringListBox::InitDefaults() {
  font_.Release();
  items_.Clear();
  pairs_[GK_PAIR_NORMAL] = {0x1000000, GK_COLOR_NONE};
  pairs_[GK_PAIR_SELECTED] = {0x10000A4, GK_COLOR_NONE};
  pairs_[GK_PAIR_CURSOR] = {0x1A4A4A4, GK_COLOR_NONE};
  pairs_[GK_PAIR_SELECTED_CURSOR] = {0x10000FF, GK_COLOR_NONE};
  // An unset hot pair makes DrawItem ignore the hot bit, so a row under the mouse keeps its
  // normal, cursor or selected colours until a hot colour is given.
  pairs_[GK_PAIR_HOT] = {GK_COLOR_NONE, GK_COLOR_NONE};
  style_ |= GK_LIST_WHOLE_ROWS;
}

int32_t GKIStringListBox::GetPropertyPage(int32_t) { return 0; }

bool GKIStringListBox::Save(GKFile* file) {
  // The button's part has to come first in the file; the list and string parts follow it in one
  // record.
  if (!SaveButton(file)) return false;
  GKStringListRecord r;
  r.list = ListRecord();
  r.fontKind = font_.RecordKind();
  for (int32_t i = 0; i < 5; ++i)
    r.pairs[i] = GKColourPairRecord{static_cast<uint32_t>(pairs_[i].text), static_cast<uint32_t>(pairs_[i].background)};
  r.textFlags = font_.control ? static_cast<uint32_t>(font_.control->GetFlags()) : 0;
  r.fontName = font_.RecordPath();
  GKIRecordWriter out(file);
  GKWriteControlRecord(out, r);
  return out.Ok();
}

void GKIStringListBox::SetFont(GKTextControl* control, const char* fontFile) {
  font_.Set(control, fontFile);
  // Rows without a height of their own may take it from the font, so a new font can move rows as
  // well as change their look.
  RedrawFully();
}

GKIStringItem& GKIStringListBox::GetItem(int32_t index) { return items_[index]; }

void GKIStringListBox::Reset() {
  GKIListBox::Reset();
  items_.Clear();
}

// ---- Items -------------------------------------------------------------------------------------

int32_t GKIStringListBox::AddItem(const char* text, int32_t data) {
  int32_t index = items_.GetSize();
  // Only a sorted list with an order searches for a place; otherwise the item goes to the end. The
  // search relies on the items already being in that order.
  if ((style_ & GK_LIST_SORTED) && sortOrder_ != 0 && index > 0) {
    // The first item not before the text in the list's order.
    const int32_t sign = sortOrder_ < 0 ? -1 : 1;
    int32_t lo = 0, hi = index;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      // Adding "grape" to apple, fig, pear: mid 1 is fig, which is before it, so lo becomes 2; mid
      // 2 is pear, so hi becomes 2 and the item goes in at 2. An equal text stops the search from
      // moving right, so the new item lands before its equals.
      if (sign * GKStrICmp(items_[mid].text, text ? text : "") < 0) lo = mid + 1; else hi = mid;
    }
    index = lo;
  }
  return InsertItem(index, text, data);
}

int32_t GKIStringListBox::InsertItem(int32_t index, const char* text, int32_t data) {
  // An index equal to the count is valid and appends.
  if (index < 0 || index > items_.GetSize()) return -1;
  char* copy = CopyText(text);
  if (!copy) return -1;
  if (!items_.Insert(index, GKIStringItem{0, copy, data, 0})) {
    // The array did not take the item, so the copy still belongs to this method.
    GKFree(copy);
    return -1;
  }
  itemCount_ = items_.GetSize();
  // Selected, cursor, hot and anchor stay where they were: the screens that fill
  // their lists set them again after the items are in.
  RedrawFully();
  // A top row of -1 marks an empty list, as RemoveItem leaves it; the first item makes row 0 the
  // top.
  if (top_ == -1) top_ = 0;
  return index;
}

bool GKIStringListBox::RemoveItem(int32_t index) {
  if (!ValidIndex(index)) return false;
  items_.Remove(index);
  itemCount_ = items_.GetSize();
  RedrawFully();
  // Keeps the last page filled. With 10 items, 4 visible rows and top 6, a removal leaves 9, which
  // is less than 10, so top becomes 5.
  if (itemCount_ < top_ + visibleRows_) {
    top_ = itemCount_ - visibleRows_ > 0 ? itemCount_ - visibleRows_ : 0;
    // Removing the last item gives top 0 with a count of 0, and this step turns it into -1, which
    // InsertItem looks for.
    if (top_ >= itemCount_) --top_;
  }
  // In a list with one selection the index is pulled back to the last item, or to -1 when none is
  // left.
  if (!(style_ & GK_LIST_MULTI) && selected_ >= itemCount_) selected_ = itemCount_ - 1;
  return true;
}

int32_t GKIStringListBox::AddWrappedText(const char* text, int32_t data) {
  const int32_t added = InsertWrappedText(items_.GetSize(), text, data);
  // The lines are sorted as separate items, so those of one paragraph need not stay together. The
  // value -2 asks Sort for the list's own order.
  if (added > 0 && (style_ & GK_LIST_SORTED) && sortOrder_ != 0) Sort(-2);
  return added;
}

int32_t GKIStringListBox::InsertWrappedText(int32_t index, const char* text, int32_t data) {
  GKTextControl* tc = font_.control;
  if (!tc || index < 0 || index > items_.GetSize()) return -1;
  if (!text) text = "";
  // The list's own text control does the wrapping, so what is changed here is put back at the end,
  // on failure too. The height is made huge so that only the width limits the layout.
  const char* savedText = tc->GetText();
  const GKRect savedRect = tc->Rect();
  const int32_t savedFlags = tc->GetFlags();
  const int32_t savedFirst = tc->GetFirstLine();
  tc->SetRect(GKRect(x, y, w, INT32_MAX / 4));
  tc->SetFlags(savedFlags | GK_TEXT_MULTILINE);
  tc->SetFirstLine(0);
  int32_t added = 0;
  const char* rest = text;
  // The layout keeps at most GK_TEXT_MAX_LINES lines: a longer text is laid
  // out again from where the last layout stopped.
  while (true) {
    tc->SetText(rest);
    GKTextLayout layout;
    if (!layout.Layout(tc, true)) break;
    const char* const* starts = GKTextLineStarts();
    const char* next = nullptr;
    int32_t lines = 0;
    while (lines < GK_TEXT_LINE_TABLE && starts[lines]) ++lines;
    bool ended = true;
    for (int32_t i = 0; i < lines && i < layout.lineCount; ++i) {
      const char* start = starts[i];
      // The line at this index was started but not laid out in full. It is not added now; its
      // start becomes the beginning of the next round, so no text is lost or added twice.
      if (i == GK_TEXT_MAX_LINES) {
        next = start;  // the line the layout left open
        ended = false;
        break;
      }
      // A line runs to the start of the next one, or to the end of the text for the last. Spaces
      // and line-break characters at its end are then trimmed, so a blank line becomes an empty
      // item.
      const char* end = i + 1 < lines && starts[i + 1] ? starts[i + 1] : start + std::strlen(start);
      while (end > start && static_cast<uint8_t>(end[-1]) <= ' ') --end;
      size_t length = static_cast<size_t>(end - start);
      if (length > kLongestLine) length = kLongestLine;
      char* copy = CopyText(start, length);
      // Leaves ended true, so the outer loop stops as well. The lines added so far stay and are
      // counted in the result.
      if (!copy) break;
      if (InsertItem(index + added, copy, data) < 0) {
        GKFree(copy);
        break;
      }
      // InsertItem made its own copy, so this one is freed on success too.
      GKFree(copy);
      ++added;
    }
    // A restart at the same place would make no progress and loop forever.
    if (ended || !next || next == rest) break;
    rest = next;
  }
  tc->SetText(savedText);
  tc->SetRect(savedRect);
  tc->SetFlags(savedFlags);
  tc->SetFirstLine(savedFirst);
  GKResetTextLayoutCache();
  return added;
}

int32_t GKIStringListBox::SetItemData(int32_t index, int32_t data) {
  if (!ValidIndex(index)) return -1;
  const int32_t old = items_[index].data;
  items_[index].data = data;
  return old;
}

int32_t GKIStringListBox::GetItemData(int32_t index) { return ValidIndex(index) ? items_[index].data : -1; }

int32_t GKIStringListBox::SetItemHeight(int32_t index, int32_t height) {
  // Index -1 addresses the list's common row height, kept by the base class; other invalid indices
  // change nothing and return 0.
  if (!ValidIndex(index)) return index == -1 ? GKIListBox::SetItemHeight(index, height) : 0;
  if (items_[index].height != height) {
    items_[index].height = height;
    RedrawFully();
  }
  return 1;
}

int32_t GKIStringListBox::GetItemHeight(int32_t index) {
  // The item's own height comes first, then the list's, and only when both are 0 is the text
  // measured. An empty text is measured as a space so that its row still gets a height.
  if (ValidIndex(index) && items_[index].height != 0) return items_[index].height;
  if (itemHeight_ == 0 && font_.control) {
    const char* text = ValidIndex(index) ? items_[index].text : nullptr;
    return font_.control->GetTextHeight(text && *text ? text : " ", -1);
  }
  return itemHeight_;
}

int32_t GKIStringListBox::SetItemState(int32_t index, int32_t newState) {
  if (!ValidIndex(index)) return index == -1 ? GKIListBox::SetItemState(index, newState) : -1;
  const uint32_t oldStored = items_[index].state;
  // Cursor and hot belong to the list, which tracks them by index, so they are not stored in the
  // item. Selected is stored only when several items may be selected.
  uint32_t keep = static_cast<uint32_t>(newState) & ~static_cast<uint32_t>(GK_ITEM_CURSOR | GK_ITEM_HOT);
  if (!(style_ & GK_LIST_MULTI)) keep &= ~static_cast<uint32_t>(GK_ITEM_SELECTED);
  // A change of what the row looks like marks it for the next redraw.
  if ((keep ^ oldStored) & kLookBits) keep |= GK_ITEM_CHANGED;
  items_[index].state = keep;
  // The flag stops a nested call, reached while the row is being invalidated, from invalidating
  // again.
  if ((keep & GK_ITEM_CHANGED) && redrawCount == 0 && !(flags & GK_HOT_DRAW_ALWAYS) && !invalidating_) {
    invalidating_ = true;
    InvalidateItem(index);
    invalidating_ = false;
  }
  // In a multi-selection list the item keeps its own selection: the list's
  // one selected index only follows SelectItem.
  const int32_t toBase = (style_ & GK_LIST_MULTI) ? newState & ~GK_ITEM_SELECTED : newState;
  const int32_t base = GKIListBox::SetItemState(index, toBase);
  return static_cast<int32_t>(oldStored) | base;
}

int32_t GKIStringListBox::GetItemState(int32_t index) {
  // Index -1 is allowed and gives the base list's state alone. The list's own change marks are
  // masked out, so such a mark in the result comes from the item.
  if (index < -1 || index >= items_.GetSize()) return -1;
  int32_t state = GKIListBox::GetItemState(index) & ~(GK_ITEM_CHANGED | GK_ITEM_LIST_CHANGED);
  if (index >= 0) state |= static_cast<int32_t>(items_[index].state);
  return state;
}

bool GKIStringListBox::SetItemText(int32_t index, const char* text) {
  if (!ValidIndex(index)) return false;
  // The copy is made before the old text is freed: a failed allocation leaves the item as it was,
  // and text may point into the item's present text.
  char* copy = CopyText(text);
  if (!copy) return false;
  GKFree(items_[index].text);
  items_[index].text = copy;
  InvalidateItem(index);
  return true;
}

const char* GKIStringListBox::GetItemText(int32_t index) { return ValidIndex(index) ? items_[index].text : nullptr; }

void GKIStringListBox::SelectPrefix(const char* text, int32_t start, int32_t mode) {
  // A search result that is not a valid index is ignored by SelectItem, so the selection then
  // stays as it is.
  SelectItem(FindPrefix(text, start), mode);
}

bool GKIStringListBox::SelectItem(int32_t index, int32_t mode) {
  if (!ValidIndex(index)) return false;
  const bool was = (items_[index].state & GK_ITEM_SELECTED) || selected_ == index;
  // Mode -1 toggles, 1 selects and 0 deselects; other values keep the present state. The method
  // returns the state from before the call.
  const bool now = mode == -1 ? !was : mode == 1 ? true : mode == 0 ? false : was;
  GKIListBox::SelectItem(index, now ? 1 : 0);
  if (style_ & GK_LIST_MULTI) {
    // The base call tracks just one index, so with multiple selection the item's bit is what
    // remembers the others. The row is invalidated only if that bit really changes.
    const uint32_t s = items_[index].state;
    const uint32_t ns = now ? s | GK_ITEM_SELECTED : s & ~static_cast<uint32_t>(GK_ITEM_SELECTED);
    if (ns != s) {
      items_[index].state = ns | GK_ITEM_CHANGED;
      InvalidateItem(index);
    }
  } else if (now != was) {
    items_[index].state |= GK_ITEM_CHANGED;
  }
  return was;
}

bool GKIStringListBox::IsSelected(int32_t index) {
  return ValidIndex(index) && (selected_ == index || (items_[index].state & GK_ITEM_SELECTED));
}

bool GKIStringListBox::Sort(int32_t order) {
  if (order == -2) order = sortOrder_;
  // A list whose own order is 0 also ends here when called with -2, and nothing is moved.
  if (order != 1 && order != -1) return false;
  // Selected, cursor and top are indices, not items: they stay where they were.
  items_.SetCompare(order == 1 ? &AscendingText : &DescendingText);
  items_.Sort();
  RedrawFully();
  return true;
}

// ---- Drawing -------------------------------------------------------------------------------------

bool GKIStringListBox::DrawItem(int32_t index, int32_t px, int32_t py, int32_t drawFlags) {
  GKBuffer* b = buffer;
  if (!b) return false;
  // Negative-style special indices are handled before the text control is needed, so the
  // background and separators can be drawn in a list without a font.
  if (index == GK_LIST_BACKGROUND) {
    if (pairs_[GK_PAIR_NORMAL].background == GK_COLOR_NONE) GKRedrawBehindButton(id, *this, 0);
    else b->FillRect(*this, pairs_[GK_PAIR_NORMAL].background);
    return true;
  }
  if (index == GK_LIST_SEPARATOR) {
    if (pairs_[GK_PAIR_NORMAL].text == GK_COLOR_NONE) return true;
    const uint32_t previous = b->SetColor(pairs_[GK_PAIR_NORMAL].text);
    b->DrawLine(GKLine(px, py, px, GKWrapSub(GKWrapAdd(y, h), 1)));
    b->RestoreColor(previous);
    return true;
  }
  GKTextControl* tc = font_.control;
  if (!tc || !ValidIndex(index)) return false;
  // The background covers the list's full width from x, while the text below starts at px, which
  // may differ.
  const GKRect row(x, py, w, GetItemHeight(index));

  int32_t bits = drawFlags & 7;
  // A state whose pair has no text colour is dropped before the choice. With the cursor pair
  // unset, a row that is both selected and under the cursor is drawn as selected.
  if (pairs_[GK_PAIR_HOT].text == GK_COLOR_NONE) bits &= ~GK_ITEM_HOT;
  if (pairs_[GK_PAIR_CURSOR].text == GK_COLOR_NONE) bits &= ~GK_ITEM_CURSOR;
  if (pairs_[GK_PAIR_SELECTED].text == GK_COLOR_NONE) bits &= ~GK_ITEM_SELECTED;
  int32_t pair = GK_PAIR_NORMAL;
  // Hot wins over the other states; the remaining tests compare exact combinations.
  if (bits & GK_ITEM_HOT) pair = GK_PAIR_HOT;
  else if (bits == GK_ITEM_CURSOR) pair = GK_PAIR_CURSOR;
  else if (bits == GK_ITEM_SELECTED) pair = GK_PAIR_SELECTED;
  else if (bits == (GK_ITEM_SELECTED | GK_ITEM_CURSOR)) pair = GK_PAIR_SELECTED_CURSOR;
  const GKColourPair colours = pairs_[pair];

  // The background is repainted only on this mark. Without it the text is drawn over what is
  // already in the buffer.
  if (drawFlags & GK_ITEM_LIST_CHANGED) {
    if (colours.background == GK_COLOR_NONE) GKRedrawBehindButton(id, row, 0);
    else b->FillRect(row, colours.background);
  }
  if (colours.text == GK_COLOR_NONE) return true;

  GKBuffer* previousTarget = GKSetCurrentBuffer(b);
  const uint32_t previousColour = b->SetColor(colours.text);
  const char* savedText = tc->GetText();
  const GKRect savedRect = tc->Rect();
  const int32_t savedFlags = tc->GetFlags();
  const char* text = items_[index].text;
  tc->SetText(text);
  tc->SetRect(GKRect(px, py, w, row.h));
  // Single-line drawing: a text that contains line breaks must not spread into the rows below.
  tc->SetFlags((savedFlags | GK_TEXT_SLACK) & ~GK_TEXT_MULTILINE);
  const int32_t columnCount = columns_.GetSize();
  if (columnCount == 0) {
    tc->Draw();
  } else {
    const GKRect clip = b->ClipRect();
    const bool separators = (style_ & GK_LIST_SEPARATORS) != 0;
    // Draws fn clipped to [left, right) across and to the clip down.
    auto clipped = [&](int64_t left, int64_t right, int64_t top, int64_t bottom, auto fn) {
      // Edges are computed in 64 bits so that large column widths or positions cannot overflow
      // before being cut to the clip. An empty overlap draws nothing, and the old clip is restored
      // after each piece.
      const int64_t l = left > clip.x ? left : clip.x;
      const int64_t r = right < static_cast<int64_t>(clip.x) + clip.w ? right : static_cast<int64_t>(clip.x) + clip.w;
      const int64_t t = top > clip.y ? top : clip.y;
      const int64_t bt = bottom < static_cast<int64_t>(clip.y) + clip.h ? bottom : static_cast<int64_t>(clip.y) + clip.h;
      if (r <= l || bt <= t) return;
      b->SetClipRectXYWH(static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r - l),
                         static_cast<int32_t>(bt - t));
      fn();
      b->SetClipRectXYWH(clip.x, clip.y, clip.w, clip.h);
    };
    const char* piece = text;
    int64_t start = px;
    for (int32_t c = 0; c < columnCount && piece; ++c) {
      const char* tab = std::strchr(piece, '\t');
      const int32_t length = static_cast<int32_t>(tab ? tab - piece : static_cast<ptrdiff_t>(std::strlen(piece)));
      const GKIListColumn& column = columns_[c];
      // For a column of 100 at start 0 with separators, text gets 0 to 92, the strip is 92 to 100,
      // the line stands at 96 and the next column starts at 100.
      const int64_t width = static_cast<int64_t>(column.width) - (separators ? kSeparatorGap : 0);
      int64_t end = start + width;
      if (width > 0 && length > 0) {
        const int32_t used = tc->GetTextWidth(piece, length, true);
        int64_t at = start;
        // With a width of 92 and a text 40 wide, centring starts it 26 in and right alignment 52
        // in. A text wider than its column starts left of it and is cut by the clip.
        if (column.flags & GK_COLUMN_CENTRE) at = start + (width - used) / 2;
        else if (column.flags & GK_COLUMN_RIGHT) at = end - used;
        clipped(start, end, clip.y, static_cast<int64_t>(clip.y) + clip.h,
                [&] { tc->DrawString(piece, static_cast<int32_t>(at), py, length); });
      }
      if (separators) {
        end += kSeparatorGap;
        // A column that hides its separator still gives up the gap, so the columns after it do not
        // shift.
        if (!(column.flags & GK_COLUMN_NO_SEPARATOR))
          clipped(end - kSeparatorGap, end, py, static_cast<int64_t>(py) + row.h,
                  [&] { DrawItem(GK_LIST_SEPARATOR, static_cast<int32_t>(end - kSeparatorGap / 2), py, 0); });
      }
      start = end;
      // The text after the tab goes to the next column. Without another tab the loop ends, and
      // text beyond the last column is not drawn.
      piece = tab ? tab + 1 : nullptr;
    }
  }
  tc->SetText(savedText);
  tc->SetRect(savedRect);
  tc->SetFlags(savedFlags);
  b->RestoreColor(previousColour);
  GKSetCurrentBuffer(previousTarget);
  return true;
}

// ---- Take-over ----------------------------------------------------------------------------------

bool GKIStringListBox::TakeOver(uint32_t otherId) {
  GKIStringListBox* old = GKFindStringListBox(otherId);
  // This list must not be in the interface yet, since it is added at the end; taking over itself
  // would delete the object in use.
  if (!old || old == this || IsRegistered()) return false;
  CopyButtonFields(*old);
  CopyState(*old);
  CopyBarFields(*old);
  // The items with their texts, hook and sort function change hands: the old
  // list is left without any, so each text is freed once.
  items_ = std::move(old->items_);
  for (int32_t i = 0; i < 5; ++i) pairs_[i] = old->pairs_[i];
  // Moves ownership along with the control, so deleting the old list does not release the font now
  // used here.
  font_.TakeFrom(old->font_);
  // The bar is linked to this list before the old one is deleted, so it is not left without a
  // buddy in between.
  if (GKIScrollBar* bar = old->scrollBar) bar->AttachBuddy(this);
  GKRemoveHotspot(otherId, 0);
  delete old;
  // The old list is gone by now, so a false result here does not mean that it is still in place,
  // and pointers to it are invalid either way.
  return GKAddHotspot(this) == 1;
}

// The cast gives null both for an unknown id and for a control of another type, so callers need
// only one test.
GKIStringListBox* GKFindStringListBox(uint32_t id) { return dynamic_cast<GKIStringListBox*>(GKFindButton(id)); }
