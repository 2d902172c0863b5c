// GKIStringListBox (button type 9): the list box that holds text items. Each
// item owns a copy of its text and carries user data, state bits and an
// optional row height. Rows are drawn through a text control (a ".gkf" font or
// a ".gkb" bitmap font) in one of five colour pairs chosen by the row's state;
// a text is cut at tabs into the list's columns. Sorting ignores case.
//
// Record after the list-box record: u32 1000, u32 font kind (3 ".gkf", 5
// ".gkb"), five colour pairs (u32 text, u32 background: normal, selected,
// cursor, selected and cursor, hot), u32 text-control flags, the font file name.
//
// Indices follow their items: an insert, a removal or a sort keeps the
// selected, cursor, hot and anchor indices on the items they were on.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/graphics/color.h"
#include "engine/interface/listbox.h"

class GKTextControl;

struct GKIStringItem {
  uint32_t state;  // GK_ITEM_* bits the item keeps (selected only in a multi-selection list)
  char* text;      // owned
  int32_t data;
  int32_t height;  // 0: the list's
};

// A text colour of -1 leaves the pair unset; a background of -1 draws what
// lies behind instead of a fill.
struct GKColourPair {
  GKColor text;
  GKColor background;
};

// Colour pairs.
constexpr int32_t GK_PAIR_NORMAL = 0;
constexpr int32_t GK_PAIR_SELECTED = 1;
constexpr int32_t GK_PAIR_CURSOR = 2;
constexpr int32_t GK_PAIR_SELECTED_CURSOR = 3;
constexpr int32_t GK_PAIR_HOT = 4;

// Font kinds: bits 0-2 of the record's value; bit 0 also marks a text
// control the box owns, bit 1 a GKFont and bit 2 a bitmap table it holds.
constexpr uint32_t GK_FONT_KIND_OWNED = 0x1;
constexpr uint32_t GK_FONT_KIND_FONT = 0x2;
constexpr uint32_t GK_FONT_KIND_TABLE = 0x4;
constexpr uint32_t GK_FONT_KIND_GKF = 3;
constexpr uint32_t GK_FONT_KIND_GKB = 5;

// The text control and font resource that list and edit boxes share the
// rules of: made from a font file's extension, its font loaded by the full
// path and else by the file-name part.
struct GKControlFont {
  GKTextControl* control = nullptr;
  uint32_t kind = 0;

  // Releases what it holds; takes control when given, else makes one for the
  // file (".gkf" or ".gkb"; owned). A control without any of the flags 0x38
  // gets 8.
  void Set(GKTextControl* given, const char* fontFile);
  void Release();
  // The kind written to a record: 3 or 5 for an owned control, else 0.
  uint32_t RecordKind() const;
  // The font's or table's path relative to the current folder, "" for none.
  const char* RecordPath() const;
  // Takes other's control and resources; other is left empty.
  void TakeFrom(GKControlFont& other);
  // A new control for a record's font kind (bits 0-2: 3 or 5), else null.
  static GKTextControl* ForRecordKind(uint32_t fontKind);
};

class GKIStringListBox : public GKIListBox {
 public:
  GKIStringListBox(GKInterface* owner, int32_t type, GKIRecordReader* record);
  ~GKIStringListBox() override;

  int32_t GetPropertyPage(int32_t page) override;
  bool Save(GKFile* file) override;
  void Reset() override;
  int32_t AddItem(const char* text, int32_t data) override;
  int32_t InsertItem(int32_t index, const char* text, int32_t data) override;
  bool RemoveItem(int32_t index) override;
  int32_t SetItemData(int32_t index, int32_t data) override;
  int32_t GetItemData(int32_t index) override;
  int32_t SetItemHeight(int32_t index, int32_t height) override;
  int32_t GetItemHeight(int32_t index) override;
  int32_t SetItemState(int32_t index, int32_t state) override;
  int32_t GetItemState(int32_t index) override;
  bool SetItemText(int32_t index, const char* text) override;
  const char* GetItemText(int32_t index) override;
  void SelectPrefix(const char* text, int32_t start, int32_t mode) override;
  bool SelectItem(int32_t index, int32_t mode) override;
  bool IsSelected(int32_t index) override;
  bool Sort(int32_t order) override;
  bool DrawItem(int32_t index, int32_t px, int32_t py, int32_t flags) override;

  // The caller passes a valid index.
  virtual GKIStringItem& GetItem(int32_t index);
  virtual void SetFont(GKTextControl* control, const char* fontFile);

  // Lays the text out over the list's width and adds each line as an item
  // with that data (then sorts a sorted list). Returns the items added.
  int32_t AddWrappedText(const char* text, int32_t data);
  // -1 without a text control or for an index outside 0 .. count.
  int32_t InsertWrappedText(int32_t index, const char* text, int32_t data);

  GKColourPair& Pair(int32_t i) { return pairs_[i < 0 || i > 4 ? 0 : i]; }
  GKTextControl* GetTextControl() const { return font_.control; }
  GKTextControl** TextControlSlot() { return &font_.control; }
  uint32_t GetFontKind() const { return font_.kind; }
  const GKArray<GKIStringItem>& Items() const { return items_; }

  // Takes the place of the string list box with that id: its list state,
  // items (handed over, not copied), colour pairs and text control; that one
  // leaves the list and is deleted. False when there is none or the add fails.
  bool TakeOver(uint32_t id);

 private:
  void InitDefaults();
  bool ValidIndex(int32_t index) const { return index >= 0 && index < items_.GetSize(); }

  GKArray<GKIStringItem> items_{5};
  GKColourPair pairs_[5] = {};
  GKControlFont font_;
  bool invalidating_ = false;
};

// The interface control with that id when it is a string list box.
GKIStringListBox* GKFindStringListBox(uint32_t id);
