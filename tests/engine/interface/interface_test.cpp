#include "engine/interface/interface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/chunkfile.h"
#include "engine/graphics/anim.h"
#include "engine/interface/controlrecords.h"
#include "engine/interface/editbox.h"
#include "engine/interface/listbox.h"
#include "engine/interface/nativeedit.h"
#include "engine/interface/scrollbar.h"
#include "engine/interface/stringlistbox.h"
#include "engine/graphics/textcontrol.h"
#include "engine/interface/gkifile.h"
#include "tests/engine/interface/interface_env.h"
#include "tests/support/platform/save_faults.h"

namespace {

using gk_tools::GkiControl;
using gk_tools::GkiFile;
using interface_fixture::EveryTypeInterface;
using interface_fixture::MakeControl;

bool IsLegacyPush(int32_t type) { return type == 1 || type == 2 || type == 3 || type == 5 || type == 6 || type == 7; }

uint32_t ExpectedBehaviour(int32_t type) {
  switch (type) {
    case 1: return 0;
    case 2: return 0x18;
    case 3: return 1;
    case 5: return 0x20;
    case 6: return 8;
    case 7: return 9;
    default: return 0x08;  // the fixture's type 12
  }
}

// What a loaded control is, field by field.
struct Snapshot {
  uint32_t id, flags, group;
  int32_t kind, cursor, x, y, w, h, tab, sequence, first, count, current, dx, dy, state;
  int32_t sounds[4];
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const GKIButton* b) {
  Snapshot s{b->id, b->flags & ~GK_HOT_NEW, b->group, b->kind, b->cursorId, b->x, b->y, b->w, b->h, b->tabOrder,
             b->sequenceId, b->firstFrame, b->frameCount, b->currentFrame, b->imageDx, b->imageDy, b->state, {}};
  for (int i = 0; i < 4; ++i) s.sounds[i] = b->eventSounds[i];
  return s;
}

std::vector<Snapshot> TakeGroup(uint32_t group) {
  std::vector<Snapshot> all;
  for (GKHotspot* h = GKFirstHotspot(); h; h = h->next)
    if (h->group == group)
      if (auto* b = dynamic_cast<GKIButton*>(h)) all.push_back(Take(b));
  return all;
}

int32_t CountGroup(uint32_t group) {
  int32_t n = 0;
  for (GKHotspot* h = GKFirstHotspot(); h; h = h->next) n += h->group == group;
  return n;
}

class InterfaceFileTest : public InterfaceTest {
 protected:
  void SetUp() override {
    InterfaceTest::SetUp();
    ASSERT_TRUE(PutGka("every.gka", interface_fixture::EveryTypeAnim()));
  }

  bool SaveTo(GKInterface& itf, const char* name) {
    GKBFile out(name, "wb");
    const bool saved = itf.Save(&out);
    return out.Close() == 0 && saved;
  }
};

struct VersionCase {
  uint16_t version;
  bool oldForm;
};

class EveryVersionTest : public InterfaceFileTest, public ::testing::WithParamInterface<VersionCase> {};

// One control of every button type, at every version whose layout differs and in
// both forms where records can stand in either.
TEST_P(EveryVersionTest, EveryTypeLoadsDrawsAndRoundTrips) {
  const VersionCase c = GetParam();
  const int32_t v = c.version;
  ASSERT_TRUE(PutGki("every.gki", EveryTypeInterface(c.version, c.oldForm)));
  GKInterface itf;
  const uint32_t group = itf.Load("every.gki", 0);
  ASSERT_EQ(group, 100u);
  EXPECT_EQ(GKInterfaceFileVersion, v);
  ASSERT_NE(itf.GetAnim(), nullptr);
  EXPECT_EQ(CountGroup(group), 14);
  for (int32_t e = 0; e < 4; ++e) EXPECT_EQ(itf.GetDefaultSound(e), v >= 2005 ? 3901 + e : 0);

  for (int32_t type = 0; type <= 13; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    GKIButton* b = GKFindButton(1000u + static_cast<uint32_t>(type));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->interface, &itf);
    EXPECT_EQ(b->kind, IsLegacyPush(type) ? 12 : type);
    EXPECT_EQ(b->x, 10);
    EXPECT_EQ(b->y, 10 + 12 * type);
    EXPECT_EQ(b->w, 20);
    EXPECT_EQ(b->h, 10);
    EXPECT_EQ(b->cursorId, type % 3 == 0 ? 2 : 0);
    EXPECT_EQ(b->tabOrder, v >= 2002 ? 100 - type : 0);
    // A scroll bar shows its track (sequence 23, three frames from 65).
    const bool bar = type == 10;
    EXPECT_EQ(b->sequenceId, bar ? 23 : type + 1);
    EXPECT_EQ(b->firstFrame, bar ? 65 : 4 * type);
    EXPECT_EQ(b->frameCount, bar ? 3 : 4);
    EXPECT_EQ(b->currentFrame, bar ? 65 : 4 * type);
    EXPECT_EQ(b->imageDx, v >= 1102 ? 0 : -b->x);
    EXPECT_EQ(b->imageDy, v >= 1102 ? 0 : -b->y);
    EXPECT_EQ(b->eventSounds[0], v >= 2005 ? 3800 + type : 0);
    EXPECT_EQ(b->eventSounds[1], v >= 2005 ? -1 : 0);
    EXPECT_TRUE(b->flags & GK_HOT_FROM_FILE);
    EXPECT_TRUE(b->flags & GK_HOT_FOCUSABLE);
    if (b->kind == 12) {
      auto* p = dynamic_cast<GKIPushButton*>(b);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->GetBehaviour(), ExpectedBehaviour(type));
      EXPECT_EQ((b->flags & GK_HOT_TRACK_ALWAYS) != 0, (ExpectedBehaviour(type) & 0x18) != 0);
    }
  }

  // The classes made of the records.
  auto* native = dynamic_cast<GKIWinEditButton*>(GKFindButton(1004));
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->GetStyle(), v >= 2000 ? 0x800u : 0u);
  EXPECT_EQ(native->GetTextColour(), v >= 2000 ? 0x1112233 : 0);
  EXPECT_EQ(native->GetBackgroundColour(), v >= 2000 ? 0x17C00 : 0);
  auto* list = dynamic_cast<GKIListBox*>(GKFindButton(1008));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(dynamic_cast<GKIStringListBox*>(list), nullptr);
  EXPECT_EQ(list->GetStyle(), 0x21u);
  EXPECT_EQ(list->GetItemHeight(0), 14);
  EXPECT_EQ(list->GetSortOrder(), 1);
  ASSERT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(list->GetColumn(1).width, 40);
  EXPECT_EQ(list->GetColumn(1).flags, 0x10u);
  auto* strings = GKFindStringListBox(1009);
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(strings->GetSortOrder(), -1);
  EXPECT_EQ(strings->GetStyle(), 0x44u | GK_LIST_WHOLE_ROWS);
  ASSERT_NE(dynamic_cast<GKFontTextControl*>(strings->GetTextControl()), nullptr);
  EXPECT_EQ(strings->GetFontKind(), GK_FONT_KIND_OWNED);  // its font file is missing
  EXPECT_EQ(strings->GetTextControl()->GetFlags(), 0x40);
  EXPECT_EQ(strings->Pair(2).background, -1);
  EXPECT_EQ(strings->Pair(4).background, 10);
  EXPECT_EQ(strings->Pair(4).text, -1);
  auto* scroll = FindScrollBar(1010);
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->GetScrollStyle(), 0x0Au);
  EXPECT_EQ(scroll->GetBuddyId(), 1008u);
  EXPECT_EQ(scroll->GetLineStep(), 2);
  EXPECT_EQ(scroll->GetPartSequence(GK_SCROLL_BACK), 20);
  EXPECT_EQ(scroll->GetPartSequence(GK_SCROLL_TRACK), 23);
  auto* edit = GKFindEditButton(1011);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(dynamic_cast<GKITextBox*>(edit), nullptr);
  ASSERT_NE(dynamic_cast<GKBitmapTextControl*>(edit->GetTextControl()), nullptr);
  EXPECT_EQ(edit->GetEditStyle(), 0x4404u);
  EXPECT_EQ(edit->GetMaxLength(), 40);
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  edit->GetMargins(&left, &top, &right, &bottom);
  EXPECT_EQ(left, 2);
  EXPECT_EQ(top, 3);
  EXPECT_EQ(right, 4);
  EXPECT_EQ(bottom, 5);
  EXPECT_EQ(edit->colours[0], 250);
  EXPECT_EQ(edit->colours[1], -1);
  EXPECT_STREQ(edit->GetText(), "Pr\xE9nom");
  auto* textBox = dynamic_cast<GKITextBox*>(GKFindEditButton(1013));
  ASSERT_NE(textBox, nullptr);
  EXPECT_STREQ(textBox->GetText(), "Texte\\nsuite");  // stored as written, escapes and all
  EXPECT_EQ(textBox->GetEditStyle(), 0x6u);

  // Every control draws its first frame where the file puts it (before 1102 the
  // image stands at the anim's own place, which the next test looks at).
  GKBuffer screen(640, 480, 16, true);
  itf.SetBuffer(&screen);
  EXPECT_EQ(GKDrawHotspots(0, group), 14);
  if (v >= 1102) {
    // The string list fills its background (colour 2); the bar's thumb lies over its track.
    for (int32_t type = 0; type <= 13; ++type) {
      const uint32_t expected = type == 9 ? Pixel(2) : type == 10 ? FramePixel(62) : FramePixel(4 * type);
      EXPECT_EQ(screen.GetPixel(20, 15 + 12 * type), expected) << "type " << type;
    }
  }

  // Saved in version 2006 and read back, the same controls; saved again, the same bytes.
  const std::vector<Snapshot> before = TakeGroup(group);
  ASSERT_TRUE(SaveTo(itf, "saved.gki"));
  itf.Unload();
  EXPECT_EQ(GKFirstHotspot(), nullptr);
  ASSERT_EQ(itf.Load("saved.gki", 0), 100u);
  EXPECT_EQ(GKInterfaceFileVersion, 2006);
  EXPECT_EQ(TakeGroup(group), before);
  for (int32_t e = 0; e < 4; ++e) EXPECT_EQ(itf.GetDefaultSound(e), v >= 2005 ? 3901 + e : 0);
  ASSERT_TRUE(SaveTo(itf, "again.gki"));
  EXPECT_EQ(files_fixture::ReadHostFile("C:\\Work\\saved.gki"), files_fixture::ReadHostFile("C:\\Work\\again.gki"));
}

INSTANTIATE_TEST_SUITE_P(Versions, EveryVersionTest,
                         ::testing::Values(VersionCase{1101, false}, VersionCase{1101, true}, VersionCase{1102, false},
                                           VersionCase{1103, true}, VersionCase{1999, false},
                                           VersionCase{1999, true}, VersionCase{2000, false},
                                           VersionCase{2002, false}, VersionCase{2003, false},
                                           VersionCase{2004, false}, VersionCase{2005, false},
                                           VersionCase{2006, false}),
                         [](const ::testing::TestParamInfo<VersionCase>& i) {
                           return std::to_string(i.param.version) + (i.param.oldForm ? "Old" : "New");
                         });

TEST_F(InterfaceFileTest, OldRecordsDrawAtTheAnimsOwnPlace) {
  // Frame 0 of the anim stands at (30, 40) in its own coordinates.
  fixture::GkaAnim anim = interface_fixture::RectAnim({{1, 2, 8, 8}});
  anim.frames[0].x = 30;
  anim.frames[0].y = 40;
  ASSERT_TRUE(PutGka("old.gka", anim));
  GkiFile f;
  f.version = 1101;
  f.animName = "old.gka";
  f.controls.push_back(MakeControl(0, 7, 200, 100, 1, 1101));
  f.controls[0].button.flags = 0;
  ASSERT_TRUE(PutGki("old.gki", f));
  GKInterface itf;
  ASSERT_NE(itf.Load("old.gki", 0), 0u);
  GKBuffer screen(320, 200, 16, true);
  itf.SetBuffer(&screen);
  GKDrawHotspots(0, itf.GetGroup());
  EXPECT_EQ(screen.GetPixel(34, 44), FramePixel(0));
  EXPECT_EQ(screen.GetPixel(204, 104), 0x10000u);
}

TEST_F(InterfaceFileTest, HeaderFormsAndVersions) {
  // Version 2005 carries four default sounds without a count; 2004 none.
  GkiFile f = EveryTypeInterface(2005);
  f.defaultSounds = {11, 12, 13, 14};
  ASSERT_TRUE(PutGki("a.gki", f));
  GKInterface a;
  ASSERT_NE(a.Load("a.gki", 0), 0u);
  EXPECT_EQ(a.GetDefaultSound(3), 14);
  a.Unload();

  // 2006 with more than four: the rest is skipped and the controls still read.
  f = EveryTypeInterface(2006);
  f.defaultSounds = {21, 22, 23, 24, 25, 26};
  ASSERT_TRUE(PutGki("b.gki", f));
  ASSERT_NE(a.Load("b.gki", 0), 0u);
  EXPECT_EQ(a.GetDefaultSound(0), 21);
  EXPECT_EQ(a.GetDefaultSound(3), 24);
  EXPECT_EQ(CountGroup(a.GetGroup()), 14);
  a.Unload();

  // Fewer than four leave the others 0.
  f.defaultSounds = {31};
  ASSERT_TRUE(PutGki("c.gki", f));
  ASSERT_NE(a.Load("c.gki", 0), 0u);
  EXPECT_EQ(a.GetDefaultSound(0), 31);
  EXPECT_EQ(a.GetDefaultSound(1), 0);
  a.Unload();

  // 2007 is refused once its version is read, whatever follows.
  f.version = 2007;
  ASSERT_TRUE(PutGki("d.gki", f));
  GKLastError = 0;
  EXPECT_EQ(a.Load("d.gki", 0), 0u);
  EXPECT_EQ(GKLastError, GK_ERR_INTERFACE_TOO_NEW);
  EXPECT_EQ(GKInterfaceFileVersion, 2007);
  EXPECT_EQ(GKFirstHotspot(), nullptr);
  EXPECT_EQ(GKLastInterfaceGroup, 0u);

  // The old form cannot hold the chunks of version 2000 on: no controls.
  ASSERT_TRUE(PutGki("e.gki", EveryTypeInterface(2006, true)));
  EXPECT_EQ(a.Load("e.gki", 0), 100u);
  EXPECT_EQ(CountGroup(100), 0);
  a.Unload();

  // No anim named: the interface has no images and its controls load all the same.
  f = EveryTypeInterface(2006);
  f.animName.clear();
  ASSERT_TRUE(PutGki("f.gki", f));
  ASSERT_NE(a.Load("f.gki", 0), 0u);
  EXPECT_EQ(a.GetAnim(), nullptr);
  EXPECT_EQ(GKFindButton(1005)->frameCount, 0);
  a.Unload();

  // A missing file leaves everything as it was.
  EXPECT_EQ(a.Load("missing.gki", 0), 0u);
  EXPECT_EQ(a.GetGroup(), 0u);
}

TEST_F(InterfaceFileTest, RecordsBeyondTheControlCountOrChunksAreNotRead) {
  // Count 3 with two BTN chunks: the two are read.
  GkiFile f = EveryTypeInterface(2006);
  f.controls.resize(2);
  f.controlCount = 3;
  ASSERT_TRUE(PutGki("short.gki", f));
  GKInterface a;
  EXPECT_EQ(a.Load("short.gki", 0), 100u);
  EXPECT_EQ(CountGroup(100), 2);
  a.Unload();
  // Count 1 with 14 chunks: one.
  f = EveryTypeInterface(2006);
  f.controlCount = 1;
  ASSERT_TRUE(PutGki("one.gki", f));
  EXPECT_EQ(a.Load("one.gki", 0), 100u);
  EXPECT_EQ(CountGroup(100), 1);
  ASSERT_NE(GKFindButton(1000), nullptr);
}

TEST_F(InterfaceFileTest, UnsupportedTypeBecomesAUserButton) {
  GkiFile f = EveryTypeInterface(2006);
  f.controls.resize(1);
  f.controls[0].type = 14;
  f.controls[0].extension = {1, 2, 3, 4};  // unknown to this build: skipped with its chunk
  f.controls.push_back(MakeControl(12, 2000, 50, 50, 13, 2006));
  ASSERT_TRUE(PutGki("t.gki", f));
  GKInterface a;
  EXPECT_EQ(a.Load("t.gki", 0), 100u);
  EXPECT_EQ(GKLastError, GK_ERR_BUTTON_TYPE);
  EXPECT_TRUE(Traced("GKInterface::CreateButton()\nButton type 14 is unsupported."));
  GKIButton* b = GKFindButton(1000);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(dynamic_cast<GKIUserButton*>(b), nullptr);
  EXPECT_EQ(b->kind, 0);
  EXPECT_NE(GKFindButton(2000), nullptr);
}

TEST_F(InterfaceFileTest, GroupIdsAreGivenBackOnlyByTheNewest) {
  ASSERT_TRUE(PutGki("one.gki", EveryTypeInterface(2006)));
  GkiFile other = EveryTypeInterface(2006);
  for (GkiControl& c : other.controls) c.button.id += 100;
  ASSERT_TRUE(PutGki("two.gki", other));
  GKInterface first, second, third;
  EXPECT_EQ(first.Load("one.gki", 0), 100u);
  EXPECT_EQ(second.Load("two.gki", 0), 200u);
  second.Unload();
  EXPECT_EQ(GKLastInterfaceGroup, 100u);
  EXPECT_EQ(second.Load("two.gki", 0), 200u);
  first.Unload();  // not the newest: nothing given back
  EXPECT_EQ(GKLastInterfaceGroup, 200u);
  EXPECT_EQ(third.Load("one.gki", 0), 300u);
  // Loading again unloads first, and the id it gave back is taken again.
  EXPECT_EQ(third.Load("one.gki", 0), 300u);
  EXPECT_EQ(CountGroup(300), 14);
  // SetGroupId moves the controls and gives the newest id back.
  EXPECT_EQ(third.SetGroupId(0), 300u);
  EXPECT_EQ(third.SetGroupId(5000), 300u);
  EXPECT_EQ(CountGroup(5000), 14);
  EXPECT_EQ(GKFindButton(1003)->group, 5000u);
  EXPECT_EQ(GKLastInterfaceGroup, 200u);
}

TEST_F(InterfaceFileTest, ADuplicateIdIsRefusedWithoutLeakingTheControl) {
  ASSERT_TRUE(PutGki("one.gki", EveryTypeInterface(2006)));
  GkiFile clash;
  clash.animName = "every.gka";
  clash.controls.push_back(MakeControl(12, 5000, 0, 0, 13, 2006));
  clash.controls.push_back(MakeControl(12, 1003, 0, 0, 13, 2006));  // taken by the first interface
  clash.controls.push_back(MakeControl(0, 5001, 0, 0, 1, 2006));
  ASSERT_TRUE(PutGki("clash.gki", clash));
  GKInterface first, second;
  ASSERT_EQ(first.Load("one.gki", 0), 100u);
  EXPECT_EQ(second.Load("clash.gki", 0), 0u);
  EXPECT_TRUE(Traced("GKInterface::Load()\nControl id 1003 is already in use."));
  // The others were read; the one with the clash is gone (the sanitizer's leak
  // check sees it otherwise), and the first interface's control is untouched.
  EXPECT_EQ(CountGroup(200), 2);
  EXPECT_EQ(GKFindButton(1003)->interface, &first);
  second.Unload();
  EXPECT_EQ(CountGroup(200), 0);
  EXPECT_EQ(GKLastInterfaceGroup, 100u);
}

TEST_F(InterfaceFileTest, BoundsAndMoves) {
  GkiFile f;
  f.animName = "every.gka";
  f.controls.push_back(MakeControl(0, 1, -30, -20, 1, 2006));
  f.controls.push_back(MakeControl(0, 2, 100, 50, 1, 2006));
  ASSERT_TRUE(PutGki("neg.gki", f));
  GKInterface a;
  ASSERT_NE(a.Load("neg.gki", 0), 0u);
  // From the first control's rectangle: controls at negative places count.
  EXPECT_EQ(a.GetBounds(), GKRect(-30, -20, 150, 80));
  a.Unload();
  ASSERT_NE(a.Load("neg.gki", GK_LOAD_AT_ORIGIN_TOO), 0u);
  EXPECT_EQ(a.GetBounds(), GKRect(0, 0, 150, 80));
  EXPECT_EQ(GKFindButton(1)->x, 0);
  EXPECT_EQ(GKFindButton(2)->y, 70);

  // MoveBy (0, 0) changes nothing; a move takes the image along.
  a.MoveBy(0, 0);
  EXPECT_EQ(GKFindButton(2)->x, 130);
  a.MoveBy(5, -5);
  EXPECT_EQ(GKFindButton(2)->x, 135);
  EXPECT_EQ(GKFindButton(2)->imageDx, 0);
  EXPECT_EQ(a.GetBounds(), GKRect(0, 0, 150, 80));

  // Layout: halves truncate toward zero.
  const GKLayoutEntry table[] = {{1, 0x11}, {2, 0x1C}, {99, 0x3}, {0, 0}};
  GKLayoutControls(table, 7, 9);
  EXPECT_EQ(GKFindButton(1)->x, 5 + 3);
  EXPECT_EQ(GKFindButton(1)->y, -5);
  EXPECT_EQ(GKFindButton(2)->w, 20 + 3);
  EXPECT_EQ(GKFindButton(2)->h, 10 + 4);
  GKLayoutControls(table, -7, -9);
  EXPECT_EQ(GKFindButton(1)->x, 5);
  EXPECT_EQ(GKFindButton(2)->w, 20);
  GKLayoutControls(nullptr, 7, 7);

  // Image bounds: the frames drawn, placed at the controls.
  GKRect image;
  ASSERT_TRUE(a.GetImageBounds(&image));
  EXPECT_EQ(image, GKRect(5, -5, 150, 80));
}

TEST_F(InterfaceFileTest, AnEmptyGroupHasEmptyBounds) {
  GkiFile f;
  f.animName = "every.gka";
  ASSERT_TRUE(PutGki("empty.gki", f));
  GKInterface a;
  ASSERT_EQ(a.Load("empty.gki", GK_LOAD_AT_ORIGIN), 100u);
  EXPECT_EQ(a.GetBounds(), GKRect(0, 0, 0, 0));
  GKRect image;
  EXPECT_FALSE(a.GetImageBounds(&image));
  GKBFile out("empty-saved.gki", "wb");
  EXPECT_FALSE(a.Save(&out));
}

TEST_F(InterfaceFileTest, FindInterfaceAndPlainHotspotsInTheGroup) {
  ASSERT_TRUE(PutGki("one.gki", EveryTypeInterface(2006)));
  GKInterface a;
  ASSERT_EQ(a.Load("one.gki", 0), 100u);
  GKHotspot plain;
  plain.id = 77;
  plain.group = 100;
  ASSERT_EQ(GKAddHotspot(&plain), 1);
  EXPECT_EQ(GKFindInterface(1005, 0), &a);
  EXPECT_EQ(GKFindInterface(77, 0), &a);
  EXPECT_EQ(GKFindInterface(12345, 0), nullptr);
  EXPECT_EQ(GKFindInterface(0, 100), &a);

  // Saved, the group writes its controls only, and their count.
  GKBFile out("withplain.gki", "wb");
  ASSERT_TRUE(a.Save(&out));
  out.Close();
  GKInterface b;
  // The ids are taken while a is loaded; read it after.
  a.Unload();
  EXPECT_FALSE(plain.IsRegistered());  // out of the list, not deleted: it is not the interface's
  ASSERT_EQ(b.Load("withplain.gki", 0), 100u);
  EXPECT_EQ(CountGroup(100), 14);
}

TEST_F(InterfaceFileTest, SaveReportsAFailedWrite) {
  ASSERT_TRUE(PutGki("one.gki", EveryTypeInterface(2006)));
  GKInterface a;
  ASSERT_EQ(a.Load("one.gki", 0), 100u);
  EXPECT_FALSE(a.Save(nullptr));
  GKBFile closed;
  EXPECT_FALSE(a.Save(&closed));
  pf::headless::SetDiskFree(40);
  GKBFile out("full.gki", "wb");
  GKLastError = 0;
  EXPECT_FALSE(a.Save(&out));
  EXPECT_EQ(GKLastError, GK_ERR_WRITE);
  EXPECT_FALSE(out.FinishSave(false));
  pf::headless::SetDiskFree(-1);
  // Whatever stops the save, the file it was to replace stays whole.
  host_fixture::ExpectFailedSavesKeepTheOldFile(pf::headless::HostPath("full.gki"), [&] {
    GKBFile file("full.gki", "wb");
    return file.IsOpen() && file.FinishSave(a.Save(&file));
  });
}

TEST_F(InterfaceFileTest, SetAnimKeepsEachControlsOffsetInItsSequence) {
  ASSERT_TRUE(PutGki("one.gki", EveryTypeInterface(2006)));
  GKInterface a;
  ASSERT_EQ(a.Load("one.gki", 0), 100u);
  GKSetButtonFrame(1005, 2);
  // The same sequences, each one frame longer.
  std::vector<interface_fixture::RectSequence> longer;
  for (uint16_t t = 0; t <= 13; ++t) longer.push_back({static_cast<uint16_t>(t + 1), 5, 20, 10});
  ASSERT_TRUE(PutGka("longer.gka", interface_fixture::RectAnim(longer)));
  a.SetAnim(GKAnim::Load("longer.gka"));
  EXPECT_EQ(GKFindButton(1005)->firstFrame, 25);
  EXPECT_EQ(GKFindButton(1005)->frameCount, 5);
  EXPECT_EQ(GKGetButtonFrame(1005), 2);
  a.SetAnim(nullptr);
  EXPECT_EQ(GKFindButton(1005)->firstFrame, 0);
  EXPECT_EQ(GKFindButton(1005)->frameCount, 0);
}

// ---- Damaged files -------------------------------------------------------------------------

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// The offset of a chunk tag's first occurrence (after `from`).
size_t Find(const std::vector<uint8_t>& bytes, const char* tag, size_t from = 0) {
  for (size_t i = from; i + 4 <= bytes.size(); ++i)
    if (std::memcmp(&bytes[i], tag, 4) == 0) return i;
  return std::string::npos;
}

void PatchU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

struct DamageCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int32_t error;      // GKLastError after the refusal
  int32_t controls;   // controls left in the group until the caller unloads
};

class DamagedFileTest : public InterfaceFileTest {};

TEST_F(DamagedFileTest, ADamagedFileBuildsNoControlFromGarbage) {
  const std::vector<uint8_t> good = gk_tools::WriteGki(EveryTypeInterface(2006));
  const std::vector<uint8_t> old = gk_tools::WriteGki(EveryTypeInterface(1999, true));
  std::vector<DamageCase> cases;

  // The file ends inside the third BTN: chunk: "ITF:" runs past the end.
  size_t btn = Find(good, "BTN:");
  btn = Find(good, "BTN:", btn + 1);
  btn = Find(good, "BTN:", btn + 1);
  cases.push_back({"cut inside a record", Cut(good, btn + 8 + 10), GK_ERR_FILE, 0});

  // A BTN: chunk shorter than its record: the record would read the next chunk.
  {
    std::vector<uint8_t> b = good;
    const size_t first = Find(b, "BTN:");
    const uint32_t length = 2 + 36 - 4;  // type and a record cut by 4 bytes
    const size_t second = Find(b, "BTN:", first + 1);
    // Cut the first chunk's data and close up the bytes.
    b.erase(b.begin() + static_cast<long>(first + 8 + length), b.begin() + static_cast<long>(second));
    PatchU32(b, first + 4, length);
    PatchU32(b, 4, static_cast<uint32_t>(b.size() - 8) | 0x80000000u);
    cases.push_back({"record longer than its chunk", b, GK_ERR_FILE, 0});
  }

  // An empty BTN: chunk.
  {
    gk_tools::GkiFile f = EveryTypeInterface(2006);
    std::vector<uint8_t> b = gk_tools::WriteGki(f);
    const size_t first = Find(b, "BTN:");
    const size_t second = Find(b, "BTN:", first + 1);
    b.erase(b.begin() + static_cast<long>(first + 8), b.begin() + static_cast<long>(second));
    PatchU32(b, first + 4, 0);
    PatchU32(b, 4, static_cast<uint32_t>(b.size() - 8) | 0x80000000u);
    cases.push_back({"empty record chunk", b, GK_ERR_FILE, 0});
  }

  // An anim name of 300 bytes without its NUL.
  {
    gk_tools::GkiFile f = EveryTypeInterface(2006);
    f.animName = std::string(300, 'a');
    std::vector<uint8_t> b = gk_tools::WriteGki(f);
    const size_t inf = Find(b, "INF:");
    b[inf + 8 + 2 + 300] = 'b';  // the NUL
    cases.push_back({"unterminated anim name", b, GK_ERR_FILE, 0});
  }

  // Before 2000: a count larger than the records that follow.
  {
    gk_tools::GkiFile f = EveryTypeInterface(1999);
    f.controlCount = 40;
    cases.push_back({"count beyond the records", gk_tools::WriteGki(f), GK_ERR_FILE, 14});
  }
  {
    std::vector<uint8_t> b = Cut(old, old.size() - 7);
    PatchU32(b, 4, static_cast<uint32_t>(b.size() - 8));
    cases.push_back({"old records cut", b, GK_ERR_FILE, 13});
  }

  // A list box whose column count runs past its record.
  {
    gk_tools::GkiFile f;
    f.animName = "every.gka";
    f.controls.push_back(MakeControl(8, 1, 0, 0, 9, 2006));
    std::vector<uint8_t>& e = f.controls[0].extension;
    e[16] = 0xFF;
    e[17] = 0x7F;
    cases.push_back({"column count beyond the record", gk_tools::WriteGki(f), GK_ERR_FILE, 0});
    e[16] = 0xFF;
    e[17] = 0xFF;
    cases.push_back({"negative column count", gk_tools::WriteGki(f), GK_ERR_FILE, 0});
  }

  // An edit box whose text has no NUL within its length.
  {
    gk_tools::GkiFile f;
    f.animName = "every.gka";
    f.controls.push_back(MakeControl(11, 1, 0, 0, 12, 2006));
    std::vector<uint8_t>& e = f.controls[0].extension;
    const size_t lengthAt = 4 * 4 + 8 + 1 + 24;
    PatchU32(e, lengthAt, 2);  // "Pr\xE9nom" is 6 characters
    cases.push_back({"text longer than its length", gk_tools::WriteGki(f), GK_ERR_FILE, 0});
    PatchU32(e, lengthAt, 0xFFFFFFFF);
    e.pop_back();  // the font name's NUL: nothing ends the last text
    cases.push_back({"text without end", gk_tools::WriteGki(f), GK_ERR_FILE, 0});
  }

  // Not an interface file, and not a chunked file.
  cases.push_back({"no ITF chunk", {'A', 'B', 'C', ':', 0, 0, 0, 0}, GK_ERR_FILE, -1});
  cases.push_back({"not chunked", {0, 1, 2, 3, 4, 5, 6, 7, 8}, GK_ERR_FILE, -1});
  cases.push_back({"header cut", Cut(good, Find(good, "INF:") + 8 + 3), GK_ERR_FILE, -1});
  {
    std::vector<uint8_t> b = good;
    PatchU32(b, Find(b, "INF:") + 4, 0x7FFFFFF0);
    cases.push_back({"header longer than the file", b, GK_ERR_FILE, -1});
  }

  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Put("bad.gki", c.bytes));
    GKLastError = 0;
    GKInterface itf;
    EXPECT_EQ(itf.Load("bad.gki", 0), 0u);
    EXPECT_EQ(GKLastError, c.error);
    if (c.controls >= 0) {
      EXPECT_EQ(CountGroup(100), c.controls);
    }
    itf.Unload();
    EXPECT_EQ(GKFirstHotspot(), nullptr);
    EXPECT_EQ(GKLastInterfaceGroup, 0u);
  }
}

}  // namespace
