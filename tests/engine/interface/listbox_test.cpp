#include "engine/interface/listbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/chunkfile.h"
#include "engine/interface/gkifile.h"
#include "engine/interface/stringlistbox.h"
#include "pf/headless.h"
#include "tests/engine/interface/controls_env.h"

namespace {

using gk_tools::GkiColourPair;
using gk_tools::GkiControl;

constexpr int32_t kThird = 3900, kHover = 3910, kPress = 3911, kRelease = 3912;
constexpr uint32_t kList = 9, kBar = 10;
// Pair colours: palette indices, text then background.
constexpr uint32_t kNormalText = 1, kNormalFill = 2, kSelectedText = 3, kSelectedFill = 4, kCursorText = 5,
                   kCursorFill = 6, kBothText = 7, kBothFill = 8;

// A string list at (100, 100), 200 x 55: rows 10 high, so five whole rows.
GkiControl List(uint32_t style, const std::vector<gk_tools::GkiColumn>& columns = {}, uint32_t sortOrder = 0,
                int16_t w = 200, int16_t h = 55) {
  GkiControl c =
      interface_fixture::SizedControl(9, kList, 100, 100, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 1, 0);
  const GkiColourPair pairs[5] = {{kNormalText, kNormalFill},
                                  {kSelectedText, kSelectedFill},
                                  {kCursorText, kCursorFill},
                                  {kBothText, kBothFill},
                                  {0xFFFFFFFF, 0xFFFFFFFF}};
  c.extension = gk_tools::GkiStringListExtension(gk_tools::GkiListExtension(style, 10, sortOrder, columns), 0, pairs,
                                                 0, "");
  return c;
}

// A vertical bar right of the list, at (300, 100), 10 x 55, that scrolls it.
GkiControl Bar(uint32_t style) {
  GkiControl c = interface_fixture::SizedControl(10, kBar, 300, 100, 10, 55, 0, 0);
  const uint32_t parts[4] = {0, 0, 0, 0};
  c.extension = gk_tools::GkiScrollBarExtension(style, kList, 4, 1, parts);
  return c;
}

class ListBoxTest : public ControlsTest {
 protected:
  GKIStringListBox* Make(std::vector<GkiControl> controls, const std::vector<std::string>& items = {}) {
    if (!ControlsTest::Make(interface_fixture::RectAnim({{1, 1, 4, 4}}), std::move(controls),
                            {kThird, kHover, kPress, kRelease}))
      return nullptr;
    GKIStringListBox* list = GKFindStringListBox(kList);
    if (!list) return nullptr;
    list->SetFont(&cells, nullptr);
    for (const std::string& item : items) list->AddItem(item.c_str(), 0);
    Record(list->group);
    MoveTo(600, 400);
    Frame();
    return list;
  }
  // The y of row r's middle when the list shows from its top item.
  static int32_t Row(int32_t r) { return 100 + 10 * r + 5; }
  std::vector<int32_t> Selected(GKIStringListBox* list) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list->GetItemCount(); ++i)
      if (list->IsSelected(i)) out.push_back(i);
    return out;
  }
  std::vector<std::string> Texts(GKIStringListBox* list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i));
    return out;
  }
  // What the last frames drew, as the texts of the rows.
  std::vector<std::string> Drawn() {
    std::vector<std::string> out;
    for (const CellText::Drawn& d : cells.drawn) out.push_back(d.text);
    cells.drawn.clear();
    return out;
  }
  void ClickRow(int32_t r, bool ctrl = false, bool shift = false) {
    MoveTo(150, Row(r));
    Frame();
    if (ctrl) pf::headless::Key(pf::VK_LCONTROL, true);
    if (shift) pf::headless::Key(pf::VK_LSHIFT, true);
    Click();
    Frame();
    if (ctrl) pf::headless::Key(pf::VK_LCONTROL, false);
    if (shift) pf::headless::Key(pf::VK_LSHIFT, false);
  }

  CellText cells;
};

const std::vector<std::string> kEight = {"a", "b", "c", "d", "e", "f", "g", "h"};

TEST_F(ListBoxTest, AClickSelectsARowAndTheCursorFollowsThePointer) {
  GKIStringListBox* list = Make({List(0)}, kEight);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->flags & GK_HOT_FOCUSABLE);
  EXPECT_EQ(list->GetVisibleRows(), 5);  // the sixth row would be cut
  Played().clear();
  MoveTo(150, Row(1));
  Frame();
  EXPECT_EQ(list->GetCursorItem(), 1);
  EXPECT_EQ(Played(), (std::vector<int32_t>{kHover}));
  ClickRow(2);
  EXPECT_EQ(list->GetSelectedItem(), 2);
  EXPECT_EQ(Selected(list), (std::vector<int32_t>{2}));
  EXPECT_EQ(Played(), (std::vector<int32_t>{kHover, kHover, kPress}));
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{kList}));
  // The row cut at the bottom takes no click.
  MoveTo(150, 152);
  Frame();
  Click();
  Frame();
  EXPECT_EQ(list->GetSelectedItem(), 2);
  EXPECT_EQ(list->GetCursorItem(), -1);
  // Rows are drawn in the pair of their state.
  MoveTo(150, Row(0));
  Frame();
  EXPECT_EQ(screen->GetPixel(101, Row(2) - 3), Pixel(kSelectedText));
  EXPECT_EQ(screen->GetPixel(190, Row(2)), Pixel(kSelectedFill));
  EXPECT_EQ(screen->GetPixel(190, Row(0)), Pixel(kCursorFill));
  EXPECT_EQ(screen->GetPixel(190, Row(3)), Pixel(kNormalFill));
  EXPECT_EQ(screen->GetPixel(101, Row(3) - 3), Pixel(kNormalText));
  EXPECT_EQ(screen->GetPixel(190, 153), Pixel(kNormalFill));  // the background, no row
}

TEST_F(ListBoxTest, MultipleSelectionFollowsControlAndShift) {
  GKIStringListBox* list = Make({List(GK_LIST_MULTI)}, kEight);
  ASSERT_NE(list, nullptr);
  ClickRow(0);
  ClickRow(3, true);
  EXPECT_EQ(Selected(list), (std::vector<int32_t>{0, 3}));
  ClickRow(4);  // a plain click replaces the selection
  EXPECT_EQ(Selected(list), (std::vector<int32_t>{4}));
  EXPECT_EQ(list->GetAnchor(), 4);
  ClickRow(1, false, true);  // Shift: anchor to here
  EXPECT_EQ(Selected(list), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(list->GetAnchor(), 4);
  ClickRow(2, true);  // Ctrl toggles and moves the anchor
  EXPECT_EQ(Selected(list), (std::vector<int32_t>{1, 3, 4}));
  ClickRow(0, true, true);  // Ctrl+Shift: the range takes the anchor's state
  EXPECT_EQ(Selected(list), (std::vector<int32_t>{3, 4}));
  // Leaving multiple selection keeps one item selected.
  list->ModifyStyle(GK_LIST_MULTI, 0);
  EXPECT_EQ(Selected(list).size(), 1u);
}

TEST_F(ListBoxTest, SortedInsertsAndSortsLeaveTheIndicesWhereTheyWere) {
  GKIStringListBox* list = Make({List(GK_LIST_SORTED, {}, 1)});
  ASSERT_NE(list, nullptr);
  for (const char* t : {"b", "A", "c"}) list->AddItem(t, 0);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "b", "c"}));
  list->SelectItem(1, 1);  // "b"
  list->SetCursorItem(2, false);
  // The indices are not adjusted to the items: the screens set them again once
  // their lists are filled.
  EXPECT_EQ(list->AddItem("a0", 7), 1);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "a0", "b", "c"}));
  EXPECT_EQ(list->GetSelectedItem(), 1);
  EXPECT_EQ(list->GetCursorItem(), 2);
  EXPECT_EQ(list->GetItemData(1), 7);
  ASSERT_TRUE(list->Sort(-1));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"c", "b", "a0", "A"}));
  EXPECT_EQ(list->GetSelectedItem(), 1);
  EXPECT_EQ(list->GetCursorItem(), 2);
  EXPECT_TRUE(list->RemoveItem(0));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"b", "a0", "A"}));
  EXPECT_EQ(list->GetSelectedItem(), 1);
  EXPECT_EQ(list->GetCursorItem(), 2);
  EXPECT_FALSE(list->Sort(5));
  EXPECT_FALSE(list->RemoveItem(3));

  // Inserts: at the count appends, beyond it is refused.
  list->Reset();
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(list->InsertItem(0, "x", 0), 0);
  EXPECT_EQ(list->InsertItem(1, "y", 0), 1);
  EXPECT_EQ(list->InsertItem(3, "z", 0), -1);
  EXPECT_EQ(list->InsertItem(2, nullptr, 0), 2);
  EXPECT_STREQ(list->GetItemText(2), "");
  // Removing the selected last item selects the new last one.
  list->SelectItem(2, 1);
  list->RemoveItem(2);
  EXPECT_EQ(list->GetSelectedItem(), 1);
}

TEST_F(ListBoxTest, AChangedRowAloneIsDrawnAgainAndThenTheRedrawEnds) {
  GKIStringListBox* list = Make({List(0)}, kEight);
  ASSERT_NE(list, nullptr);
  Frame();
  Drawn();
  Frame();
  EXPECT_TRUE(Drawn().empty());  // nothing changed
  list->SelectItem(3, 1);
  EXPECT_EQ(list->redrawCount, GK_LIST_REDRAW_ROWS);
  Frame();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"d"}));
  EXPECT_EQ(list->redrawCount, GK_LIST_DRAW_ROWS);
  Frame();
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(list->redrawCount, 0);
  // A new selection draws the row it left and the row it took.
  list->SelectItem(1, 1);
  Frame();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"b", "d"}));
  EXPECT_EQ(screen->GetPixel(190, Row(3)), Pixel(kNormalFill));
  EXPECT_EQ(screen->GetPixel(190, Row(1)), Pixel(kSelectedFill));
  // A full redraw draws every whole row.
  list->RedrawFully();
  Frame();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// A list whose rows report changed and hot bits, to see the flags DrawItem gets.
class FlagList : public GKIListBox {
 public:
  FlagList() : GKIListBox(nullptr, GK_BUTTON_LIST, nullptr) {}
  int32_t GetItemState(int32_t index) override { return GKIListBox::GetItemState(index) | 0x30; }
  bool DrawItem(int32_t index, int32_t, int32_t, int32_t f) override {
    if (index >= 0) rows.push_back(f);
    return true;
  }
  std::vector<int32_t> rows;
};

TEST_F(ListBoxTest, RowFlagsAndTheRowStateCombineBitByBit) {
  FlagList list;
  list.id = 77;
  static_cast<GKRect&>(list) = GKRect(100, 300, 100, 20);
  list.buffer = screen.get();
  list.SetItemHeight(-1, 10);
  list.SetItemCount(2);
  list.SetTopItem(0);
  list.redrawCount = 0;
  list.Draw();
  // 0x50 for a full draw with 0x30 from the row: both bits kept, nothing carried.
  EXPECT_EQ(list.rows, (std::vector<int32_t>{0x70, 0x70}));
  list.rows.clear();
  list.flags |= GK_HOT_ERASE;
  list.redrawCount = 0;
  list.Draw();
  EXPECT_EQ(list.rows, (std::vector<int32_t>{0x30, 0x30}));
}

TEST_F(ListBoxTest, TheWheelKeysAndABarScrollTheList) {
  std::vector<std::string> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back("item" + std::to_string(i));
  GKIStringListBox* list = Make({List(0), Bar(GK_SCROLL_DEFAULT_STYLE)}, twenty);
  ASSERT_NE(list, nullptr);
  Frame();
  GKIScrollBar* bar = FindScrollBar(kBar);
  ASSERT_NE(bar, nullptr);
  int32_t max = 0;
  bar->GetRange(nullptr, &max);
  EXPECT_EQ(max, 15);
  EXPECT_EQ(bar->GetPageSize(), 5);
  // The wheel over the list moves the bar, which moves the list.
  MoveTo(150, Row(2));
  Frame();
  pf::headless::Wheel(-4);  // 4 x 25 % of 5 rows: 4 rows down
  Frame();
  Frame();
  EXPECT_EQ(list->GetTopItem(), 4);
  // Keys: a selection below the view brings the view along.
  struct Case {
    int32_t key, selectedBefore, selected, top;
  };
  const Case cases[] = {
      {GK_KEY_HOME, 9, 0, 0},       {GK_KEY_END, 0, 19, 15},      {GK_KEY_UP, 19, 18, 15},
      {GK_KEY_DOWN, 19, 19, 15},    {GK_KEY_PAGE_UP, 18, 15, 15}, {GK_KEY_PAGE_UP, 15, 10, 10},
      {GK_KEY_PAGE_DOWN, 10, 14, 10}, {GK_KEY_PAGE_DOWN, 14, 19, 15},
  };
  for (const Case& c : cases) {
    list->SelectItem(c.selectedBefore, 1);
    if (c.key == GK_KEY_HOME) list->SetTopItem(9);
    EXPECT_EQ(GKListKey(kList, c.key), 1);
    EXPECT_EQ(list->GetSelectedItem(), c.selected) << "key " << c.key;
    EXPECT_EQ(list->GetTopItem(), c.top) << "key " << c.key;
  }
  EXPECT_EQ(GKListKey(kList, 'A'), 0);
  EXPECT_EQ(GKListKey(999, GK_KEY_DOWN), -1);
  Frame();
  bar->GetRange(nullptr, &max);
  EXPECT_EQ(bar->GetPosition(), 15.0f);
}

TEST_F(ListBoxTest, TheFocusedListTakesThePointerAndKeepsItsKeys) {
  GKIStringListBox* list = Make({List(0)}, kEight);
  ASSERT_NE(list, nullptr);
  list->SelectItem(2, 1);
  GKSetFocusHotspot(kList, true);
  EXPECT_EQ(GKInput.mouseX, 100 + 200 - 16);
  EXPECT_EQ(GKInput.mouseY, Row(2));
  Frame();
  Stroke(pf::VK_DOWN);
  EXPECT_EQ(list->GetSelectedItem(), 3);
  EXPECT_EQ(GKGetFocusHotspot(), kList);
  EXPECT_EQ(GKInput.mouseY, Row(3));  // the pointer went along
  // Tab is left to navigation; any other key stays with the list.
  GKInput.virtualKey = GK_KEY_TAB;
  EXPECT_EQ(list->KeyFocus(1), 0);
  GKInput.virtualKey = 'A';
  EXPECT_EQ(list->KeyFocus(1), -1);
}

TEST_F(ListBoxTest, AnEmptyListIsNeitherFocusableNorKeyed) {
  GKIStringListBox* list = Make({List(0)});
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->flags & GK_HOT_FOCUSABLE);
  EXPECT_EQ(list->KeyFocus(4), 0);
  EXPECT_EQ(GKListKey(kList, GK_KEY_DOWN), -1);
  EXPECT_EQ(list->GetTopItem(), -1);
  EXPECT_EQ(list->FindPrefix("a", -1), -1);
  EXPECT_EQ(list->SetTopItem(3), -1);
  EXPECT_EQ(list->GetTopItem(), -1);
}

TEST_F(ListBoxTest, ASeparatorDragWidensAColumnAtTheNextOnesCost) {
  GKIStringListBox* list =
      Make({List(GK_LIST_SIZE_COLUMNS | GK_LIST_SEPARATORS, {{50, 0}, {0, 0}, {50, 0}, {50, 1}})}, kEight);
  ASSERT_NE(list, nullptr);
  // Column 0 ends at 100 - 4 + 50.
  MoveTo(146, Row(1));
  Frame();
  EXPECT_EQ(pf::headless::CursorInfo().id, pf::IDC_SIZEWE);
  EXPECT_EQ(list->GetCursorItem(), -1);  // no row reacts on a separator
  Press();
  Frame();
  EXPECT_EQ(GKCapturedHotspot, list);
  // Right of the press the drag moves on to the empty column after it.
  MoveTo(166, Row(1));
  Frame();
  EXPECT_EQ(list->GetColumn(0).width, 50);
  EXPECT_EQ(list->GetColumn(1).width, 20);
  EXPECT_EQ(list->GetColumn(2).width, 30);
  // The next column gives no more than it has.
  MoveTo(240, Row(1));
  Frame();
  EXPECT_EQ(list->GetColumn(1).width, 50);
  EXPECT_EQ(list->GetColumn(2).width, 0);
  Release();
  Frame();
  EXPECT_EQ(GKCapturedHotspot, nullptr);
  // Separators of a fixed column do not move.
  MoveTo(100 - 4 + 50 + 50 + 0 + 50, Row(1));
  Frame();
  Press();
  Frame();
  Release();
  Frame();
  EXPECT_EQ(list->GetColumn(3).width, 50);
}

TEST_F(ListBoxTest, TabsSplitARowIntoItsColumns) {
  GKIStringListBox* list = Make({List(0, {{40, 0}, {40, GK_COLUMN_CENTRE}, {40, GK_COLUMN_RIGHT}})});
  ASSERT_NE(list, nullptr);
  list->AddItem("ab\tc\td\textra", 0);
  cells.drawn.clear();
  list->RedrawFully();
  Frame();
  ASSERT_EQ(cells.drawn.size(), 3u);  // the piece beyond the last column is not drawn
  EXPECT_EQ(cells.drawn[0].text, "ab");
  EXPECT_EQ(cells.drawn[0].x, 100);
  EXPECT_EQ(cells.drawn[1].text, "c");
  EXPECT_EQ(cells.drawn[1].x, 140 + (40 - 8) / 2);
  EXPECT_EQ(cells.drawn[2].text, "d");
  EXPECT_EQ(cells.drawn[2].x, 180 + 40 - 8);
}

TEST_F(ListBoxTest, WrappedTextAddsALineAnItem) {
  GKIStringListBox* list = Make({List(0, {}, 0, 80)});
  ASSERT_NE(list, nullptr);
  // Ten characters fit a line of 80 pixels.
  EXPECT_EQ(list->AddWrappedText("one two three four five six", 42), 3);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"one two", "three four", "five six"}));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(list->GetItemData(i), 42);
  // More lines than one layout holds.
  list->Reset();
  std::string text;
  for (int i = 0; i < 600; ++i) text += (i ? "\nline" : "line") + std::to_string(i % 10);
  EXPECT_EQ(list->AddWrappedText(text.c_str(), 1), 600);
  EXPECT_STREQ(list->GetItemText(599), "line9");
  GKIStringListBox bare(nullptr, GK_BUTTON_STRING_LIST, nullptr);
  EXPECT_EQ(bare.AddWrappedText("x", 0), -1);  // no text control
}

TEST_F(ListBoxTest, ItemSearchesWrapAndTestTheStartLast) {
  GKIStringListBox* list = Make({List(0)}, {"Alpha", "beta", "alps", "Gamma"});
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->FindPrefix("al", 3), 0);  // from the last item: from the start
  EXPECT_EQ(list->FindPrefix("AL", 0), 2);
  EXPECT_EQ(list->FindPrefix("al", 2), 0);
  EXPECT_EQ(list->FindExact("GAMMA", -1), 3);
  EXPECT_EQ(list->FindExact("gam", -1), -1);
  list->SelectPrefix("be", -1, 1);
  EXPECT_EQ(list->GetSelectedItem(), 1);
  GKIStringListBox one(nullptr, GK_BUTTON_STRING_LIST, nullptr);
  one.AddItem("only", 0);
  EXPECT_EQ(one.FindPrefix("on", 0), 0);
  // Columns grow to the index set; flags -1 stand for 8.
  GKIListBox bare(nullptr, GK_BUTTON_LIST, nullptr);
  EXPECT_EQ(bare.SetColumn(3, 40, 0xFFFFFFFF), 0);
  EXPECT_EQ(bare.GetColumnCount(), 4);
  EXPECT_EQ(bare.GetColumn(3).flags, GK_COLUMN_DEFAULTED);
  EXPECT_EQ(bare.GetColumn(9).width, 0);
  EXPECT_EQ(bare.SetColumn(-1, 10, 0), -1);
  EXPECT_EQ(bare.AddItem("x", 0), -1);
}

TEST_F(ListBoxTest, AListTakingAnothersPlaceGetsItsItemsWithoutCopies) {
  GKIStringListBox* old = Make({List(0), Bar(GK_SCROLL_DEFAULT_STYLE)}, kEight);
  ASSERT_NE(old, nullptr);
  old->SelectItem(5, 1);
  const char* text = old->GetItemText(5);
  auto* replacement = new GKIStringListBox(nullptr, GK_BUTTON_STRING_LIST, nullptr);
  ASSERT_TRUE(replacement->TakeOver(kList));  // the old list is deleted
  EXPECT_EQ(GKFindStringListBox(kList), replacement);
  EXPECT_EQ(replacement->GetItemCount(), 8);
  EXPECT_EQ(replacement->GetItemText(5), text);  // the same block, handed over
  EXPECT_EQ(replacement->GetSelectedItem(), 5);
  EXPECT_EQ(replacement->GetTextControl(), &cells);
  EXPECT_EQ(FindScrollBar(kBar)->GetBuddy(), replacement);
  replacement->AddItem("i", 0);
  Frame();
  EXPECT_EQ(replacement->GetItemCount(), 9);
  EXPECT_FALSE(replacement->TakeOver(kList));
}

TEST_F(ListBoxTest, SaveWritesTheSizeAsDesignedWhileTheBarHasRoom) {
  std::vector<std::string> twenty(20, "x");
  GKIStringListBox* list = Make({List(0), Bar(GK_SCROLL_DEFAULT_STYLE | GK_SCROLL_COLLAPSE | GK_SCROLL_GIVE_ROOM)},
                                twenty);
  ASSERT_NE(list, nullptr);
  Frame();
  Frame();
  EXPECT_EQ(list->w, 190);  // the bar shows and takes its width
  GKInterface* itf = interfaces.back().get();
  {
    GKBFile out("saved.gki", "wb");
    ASSERT_TRUE(itf->Save(&out));
    ASSERT_EQ(out.Close(), 0);
  }
  itf->Unload();
  GKInterface again;
  ASSERT_NE(again.Load("saved.gki", 0), 0u);
  EXPECT_EQ(GKFindStringListBox(kList)->w, 200);
  EXPECT_EQ(GKFindStringListBox(kList)->GetStyle(), GK_LIST_WHOLE_ROWS);
  again.Unload();
}

}  // namespace
