// The parts bin as the player uses it: scripted mouse and keys on the
// headless back end reach the bin's control and the editor through the
// playfield loop's frames.
#include <gtest/gtest.h>

#include "game/framework/profile.h"
#include "tests/game/machine/edit/bin_fixture.h"

namespace {

using namespace bin_fixture;

class PartsBinTest : public BinTest {
 protected:
  // A puzzle bin of three buckets (11) and one ball (0).
  void PuzzleBin() {
    GameMode = 0;
    for (int32_t i = 0; i < 3; ++i) InBin(11);
    InBin(0);
    ASSERT_TRUE(InitPartsBin(kBinId, kBarId));
    Frame();
  }
};

TEST_F(PartsBinTest, APuzzleBinShowsEachTypeOnceInCatalogueOrderWithItsCount) {
  PuzzleBin();
  EXPECT_EQ(LaidOutTypes(), (std::vector<int32_t>{0, 11}));
  ASSERT_EQ(Bin().layout.size(), 2u);
  EXPECT_EQ(Bin().layout[0].count, 1);
  EXPECT_EQ(Bin().layout[1].count, 3);
  // Spacing 16 leaves room for the count; the one row is laid out wide.
  EXPECT_EQ(Bin().layout[0].x, 8);
  EXPECT_EQ(Bin().layout[1].x, 8 + kIconW + 16);
  EXPECT_EQ(Bin().rect.w, kBinWideWidth);
  EXPECT_EQ(view->GetPixel(kBinX + 2, kBinY + 2) & 0xFFFF, kBinPixel555);
  const GKPoint ball = IconCentre(Bin().layout[0]);
  EXPECT_EQ(view->GetPixel(ball.x, ball.y) & 0xFFFF, IconPixel(0));
  EXPECT_EQ(CountPixels(Bin().layout[0]), 2);  // "1"
  EXPECT_EQ(CountPixels(Bin().layout[1]), 4);  // "3"
}

TEST_F(PartsBinTest, APartTakenFromADrawerIsPlacedAndReturnedByTheHandleAndByDraggingItBack) {
  PuzzleBin();
  // Taken: carried, the count shows one fewer at once.
  ClickIcon(11);
  ASSERT_NE(SelectedPart, nullptr);
  Part* bucket = SelectedPart;
  EXPECT_EQ(bucket->type, 11);
  EXPECT_EQ(EditAction, EDIT_CARRY);
  EXPECT_EQ(sounds.log.front(), "play 3611 0");
  EXPECT_EQ(EntryOf(11)->count, 2);
  Frame();
  EXPECT_EQ(CountPixels(*EntryOf(11)), 3);  // "2"

  // Placed on the playfield.
  MoveTo(200, 150);
  ClickAt(200, 150);
  EXPECT_EQ(EditAction, EDIT_NONE);
  EXPECT_TRUE(bucket->flags & (PF_IN_STATIC | PF_IN_MOVING));
  EXPECT_EQ(BinCount(11), 2);
  EXPECT_EQ(EntryOf(11)->count, 2);

  // Back by the edit handle at its top left.
  MoveTo(bucket->x + 4, bucket->y + 4);
  EXPECT_EQ(SelectedPart, bucket);
  MoveTo(bucket->x - 12, bucket->y - 12);
  EXPECT_EQ(SelectedPart, bucket);
  EXPECT_EQ(HoveredHandle, 7);
  ClickAt(bucket->x - 12, bucket->y - 12);
  EXPECT_TRUE(bucket->flags & PF_IN_BIN);
  EXPECT_EQ(EntryOf(11)->count, 3);
  Frame();
  EXPECT_EQ(CountPixels(*EntryOf(11)), 4);

  // Taken again, put down, picked up and carried back onto the bin.
  ClickIcon(11);
  Part* again = SelectedPart;
  ASSERT_NE(again, nullptr);
  MoveTo(300, 100);
  ClickAt(300, 100);
  ASSERT_TRUE(again->flags & (PF_IN_STATIC | PF_IN_MOVING));
  MoveTo(again->x + 4, again->y + 4);
  ClickAt(again->x + 4, again->y + 4);
  ASSERT_EQ(EditAction, EDIT_CARRY);
  sounds.log.clear();
  const GKPoint c = IconCentre(*EntryOf(0));
  pf::headless::MouseMove(main, c.x, c.y);
  Frame();
  pf::headless::Click(Button::Left);
  Frame();
  EXPECT_TRUE(again->flags & PF_IN_BIN);
  EXPECT_EQ(EditAction, EDIT_NONE);
  EXPECT_EQ(sounds.log.front(), "play 3610 0");
  EXPECT_EQ(EntryOf(11)->count, 3);
  // The click that returned the part picks nothing from the bin.
  EXPECT_EQ(EntryOf(0)->count, 1);
}

TEST_F(PartsBinTest, InAPuzzleDrawerKeysDoNothingAndTheDrawerIsForcedBackTo0) {
  PuzzleBin();
  Bin().drawer = 4;
  Bin().Layout(1);
  EXPECT_EQ(Bin().drawer, 0);
  pf::headless::Type('B', "b");
  Frame();
  EXPECT_EQ(Bin().drawer, 0);
}

TEST_F(PartsBinTest, FreeBuildingShowsTheCatalogueWithoutCountsAndDrawerKeysSwitchIt) {
  GameMode = 1;
  ASSERT_TRUE(InitPartsBin(kBinId, kBarId));
  Frame();
  // Drawer 0: every catalogue entry that is not scenery (holiday parts only on
  // their day); taller than the bin, so laid out narrow.
  EXPECT_GT(Bin().layout.size(), 100u);
  EXPECT_EQ(Bin().rect.w, kBinNarrowWidth);
  for (const PartsBin::Entry& e : Bin().layout) EXPECT_LE(e.x + e.width, kBinNarrowWidth);
  EXPECT_EQ(CountPixels(Bin().layout[0], 0, 4), 0);

  // B: the balls drawer.
  pf::headless::Type('B', "b");
  Frame();
  EXPECT_EQ(Bin().drawer, 4);
  EXPECT_EQ(LaidOutTypes(), (std::vector<int32_t>{0, 9, 68, 43, 59, 63, 87, 28, 44}));
  EXPECT_EQ(Bin().rect.w, kBinWideWidth);
  // Catalogue spacing 4; the row of nine fits.
  EXPECT_EQ(Bin().layout[1].x, 8 + kIconW + 4);
  // Taking a part makes a new one each time; the bin shows no count.
  ClickIcon(0);
  ASSERT_NE(SelectedPart, nullptr);
  EXPECT_EQ(SelectedPart->type, 0);
  EXPECT_EQ(CarryOffset.x, SelectedPart->shapeWidth / 2);
  EXPECT_EQ(SelectedPart->startX, -100);
  EXPECT_EQ(EditAction, EDIT_CARRY);

  // W and I both open the walls drawer; other characters do nothing.
  ResetEditing();
  SelectedPart = nullptr;
  pf::headless::Type('W', "w");
  Frame();
  EXPECT_EQ(Bin().drawer, 5);
  pf::headless::Type('Z', "z");
  Frame();
  EXPECT_EQ(Bin().drawer, 5);
}

TEST_F(PartsBinTest, PageDownScrollsByTheBinHeightAndStopsAtTheEnd) {
  GameMode = 1;
  ASSERT_TRUE(InitPartsBin(kBinId, kBarId));
  Frame();
  const int32_t max = Bin().contentHeight - Bin().rect.h;
  ASSERT_GT(max, kBinH);
  // Over the bin, so the bin's control is tracked.
  pf::headless::MouseMove(main, kBinX + 300, kBinY + 20);
  Frame();
  pf::headless::Type(0x22);
  Frame();
  EXPECT_EQ(Bin().GetScrollPos(), kBinH);
  EXPECT_EQ(static_cast<int32_t>(FindScrollBar(kBarId)->GetPosition()), kBinH);
  // A click picks the icon under the pointer as scrolled.
  const PartsBin::Entry* seen = nullptr;
  for (const PartsBin::Entry& e : Bin().layout)
    if (e.y - Bin().scrollPosition >= 0 && e.y - Bin().scrollPosition + e.height <= kBinH) {
      seen = &e;
      break;
    }
  ASSERT_NE(seen, nullptr);
  for (int32_t i = 0; i < 40; ++i) {
    pf::headless::Type(0x22);
    Frame();
  }
  EXPECT_EQ(Bin().GetScrollPos(), max);
  pf::headless::Type(0x21);
  Frame();
  EXPECT_EQ(Bin().GetScrollPos(), max - kBinH);
  // A new layout from the top.
  Bin().Layout(1);
  EXPECT_EQ(Bin().GetScrollPos(), 0);
}

TEST_F(PartsBinTest, TheSceneryDrawerShowsSceneryAndLeavingItRestoresTheUsersChoice) {
  GameMode = 1;
  Profile.optionFlags = 0x01;
  ProfileOptions = 0x01;
  ASSERT_TRUE(InitPartsBin(kBinId, kBarId));
  Bin().SelectDrawer(1);
  EXPECT_EQ(SceneryDrawerOpen, 1);
  EXPECT_TRUE(ProfileOptions & 0x02);
  for (const PartsBin::Entry& e : Bin().layout) EXPECT_TRUE(GetPartType(e.type)->initRoleFlags & PR_SCENERY) << e.type;
  Bin().SelectDrawer(4);
  EXPECT_EQ(SceneryDrawerOpen, 0);
  EXPECT_FALSE(ProfileOptions & 0x02);
  Profile.optionFlags = 0x03;
  Bin().SelectDrawer(1);
  Bin().SelectDrawer(0);
  EXPECT_TRUE(ProfileOptions & 0x02);
}

TEST_F(PartsBinTest, HolidayPartsShowOnlyOnTheirDay) {
  GameMode = 1;
  ASSERT_TRUE(InitPartsBin(kBinId, kBarId));
  Bin().SelectDrawer(13);  // the movers drawer holds the four holiday parts
  struct Case {
    int32_t month, day;
    std::vector<int32_t> shown;
  };
  const Case cases[] = {{2, 14, {33}}, {3, 17, {65}}, {10, 31, {32}}, {12, 25, {34}}, {6, 1, {}}};
  for (const Case& c : cases) {
    pf::LocalTime t{};
    t.year = 2026;
    t.month = c.month;
    t.day = c.day;
    pf::headless::SetLocalTime(t);
    CheckHolidays();
    Bin().Layout(1);
    std::vector<int32_t> holidays;
    for (int32_t type : LaidOutTypes())
      if (type == 32 || type == 33 || type == 34 || type == 65) holidays.push_back(type);
    EXPECT_EQ(holidays, c.shown) << c.month << "/" << c.day;
  }
  // In a puzzle the bin shows what it holds whatever the date.
  GameMode = 0;
  InBin(33);
  Bin().Layout(1);
  EXPECT_EQ(LaidOutTypes(), (std::vector<int32_t>{33}));
}

TEST_F(PartsBinTest, WithOnly25FreeRecordsFreeBuildingRefusesAPart) {
  GameMode = 1;
  ASSERT_TRUE(InitPartsBin(kBinId, kBarId));
  Bin().SelectDrawer(4);
  Frame();
  while (FreePartCount() > kBinReservedRecords) ASSERT_NE(InBin(0), nullptr);
  ClickIcon(0);
  EXPECT_EQ(SelectedPart, nullptr);
  EXPECT_EQ(editor_fixture::Dialogs(), (std::vector<std::string>{"message 5/7 button 0/0"}));
}

TEST_F(PartsBinTest, TwoPlayerTurnsRefuseASecondPart) {
  GameMode = 2;
  InstallTwoPlayerHooks();
  for (int32_t i = 0; i < 2; ++i) InBin(11);
  ASSERT_TRUE(InitPartsBin(kBinId, kBarId));
  Frame();
  TwoPlayerGame::Instance().placedPart = BinPartList.next;  // placed earlier this turn
  ClickIcon(11);
  EXPECT_EQ(SelectedPart, nullptr);
  EXPECT_EQ(sounds.log.back(), "play 3620 0");
  EXPECT_EQ(editor_fixture::Dialogs(), (std::vector<std::string>{"message 3/8 button 0/0"}));
}

TEST(PartsBinOrder, CompareBinOrderFollowsTheCatalogue) {
  EXPECT_EQ(CompareBinOrder(11, 3), 3);
  EXPECT_EQ(CompareBinOrder(3, 11), 3);
  EXPECT_EQ(CompareBinOrder(0, 280), 0);
  EXPECT_EQ(CompareBinOrder(20, 41), 20);  // neither listed
  EXPECT_EQ(CompareBinOrder(20, 9), 9);
  int32_t n = 0;
  while (BinCatalogue[n] != -1) ++n;
  EXPECT_EQ(n, kBinCatalogueSize);
}

TEST(PartsBinSetUp, AMissingControlLeavesTheBinNotSetUp) {
  pf::headless::Reset();
  ResetPartsBin();
  EXPECT_FALSE(InitPartsBin(12345, 0));
  EXPECT_EQ(PartsBin::Instance().setUp, 0);
  PartsBin::Instance().Layout(1);
  PartsBin::Instance().Draw();
  EXPECT_TRUE(PartsBin::Instance().layout.empty());
  // No icon table anywhere: no icon.
  EXPECT_EQ(GetPartIcon(0), nullptr);
  ResetPartsBin();
}

}  // namespace
