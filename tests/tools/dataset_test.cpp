// The generated data set, read back through the engine's and the game's own
// readers: every file the manifest lists loads, and what the game relies on
// is there (text items, the dialog's cells, part types and their
// animations, a goal-state section per type, the puzzles' part types).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "engine/core/file.h"
#include "engine/core/memory.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "engine/core/wave.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "engine/interface/button.h"
#include "engine/interface/scrollbar.h"
#include "engine/interface/interface.h"
#include "engine/interface/listbox.h"
#include "engine/interface/pushbutton.h"
#include "engine/interface/scrollbar.h"
#include "game/framework/game_text.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/edit/selectionframe.h"
#include "game/machine/model/goals.h"
#include "game/machine/files/goalstate.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "pf/mci.h"
#include "tests/support/machine/machine_fixture.h"
#include "tests/tools/dataset_support.h"

namespace {

using namespace dataset_test;

std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  std::string e = dot == std::string::npos ? "" : name.substr(dot);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// The bytes of a file of the set (loose or in a volume that is added).
std::string Bytes(const std::string& name) {
  GKFile f;
  if (!f.Open(name.c_str(), "rb")) return {};
  std::string s(static_cast<size_t>(f.GetSize()), '\0');
  f.Read(s.data(), static_cast<int32_t>(s.size()));
  return s;
}

class DataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDataSet();
    ASSERT_EQ(AddDataSetVolumes(), "");
  }
  void TearDown() override {
    machine_fixture::ResetMachine();
    GKUnloadAllTexts();
    GameText::Reset();
    GKRemoveAllVolumes();
  }
  void LoadPartTypes() {
    machine_fixture::ResetMachine();
    for (int t : PartTypes()) LoadPartType(t);
    ComputeTypeGravity();
  }
};

TEST_F(DataSetTest, TheManifestListsWhatIsThere) {
  const std::vector<Entry> m = Manifest();
  ASSERT_FALSE(m.empty()) << "no data set in " << kDataSet;
  std::set<std::string> volumes;
  for (const Entry& e : m)
    if (e.name == "-") volumes.insert(e.volume);
  for (const Entry& e : m) {
    if (e.name == "-" || e.volume == "-") {
      const std::string file = e.name == "-" ? e.volume : e.name;
      EXPECT_TRUE(pf::fs::Exists("D:\\" + file)) << file;
    } else {
      EXPECT_TRUE(volumes.count(e.volume)) << e.name << " lists a volume that is not made: " << e.volume;
      // Found in its own volume, not merely somewhere.
      GKVolume* v = GKFindInVolumes(e.name.c_str(), nullptr, false);
      EXPECT_NE(v, nullptr) << e.name;
    }
  }
}

// Each kind of file through the reader the game loads it with.
TEST_F(DataSetTest, EveryFileLoadsThroughItsReader) {
  LoadPartTypes();
  for (const Entry& e : Manifest()) {
    if (e.name == "-") continue;
    const std::string& name = e.name;
    const std::string ext = Extension(name);
    SCOPED_TRACE(name);
    if (ext == ".gkt") {
      GKText* t = GKLoadText(5000000, name.c_str(), 0);
      ASSERT_NE(t, nullptr);
      EXPECT_GT(t->GetCount(), 0);
      GKUnloadText(5000000);
      // Windows-1252 text with CR LF line ends: no bare LF, none of the five
      // bytes 1252 leaves undefined, and the last line ended.
      const std::string b = Bytes(name);
      ASSERT_GE(b.size(), 2u);
      EXPECT_EQ(b.substr(b.size() - 2), "\r\n");
      for (size_t i = 0; i < b.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (c == '\n') {
          EXPECT_TRUE(i > 0 && b[i - 1] == '\r') << "bare LF at byte " << i;
        }
        EXPECT_TRUE(c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) << "byte " << i;
      }
    } else if (ext == ".pal") {
      GKPalette p;
      EXPECT_TRUE(p.Read(name.c_str()));
    } else if (ext == ".gkb") {
      GKBitmapTable* t = GKBitmapTable::Load(name.c_str(), GK_TABLE_READ_ALL);
      ASSERT_NE(t, nullptr);
      EXPECT_GT(t->GetCount(), 0);
      int withPixels = 0;
      for (int i = 0; i < t->GetCount(); ++i) withPixels += t->GetBitmap(i) != nullptr;
      EXPECT_GT(withPixels, 0);
      t->Remove();
    } else if (ext == ".gka") {
      GKAnim* a = GKAnim::Load(name.c_str());
      ASSERT_NE(a, nullptr);
      EXPECT_GT(a->GetFrameCount(), 0);
      // Every frame draws a cell its table has.
      for (int f = 0; f < a->GetFrameCount(); ++f) {
        const GKAnimFrame* fr = a->GetFrame(f);
        ASSERT_NE(fr, nullptr);
        const uint16_t* w = a->GetOperations() + fr->firstWord;
        ASSERT_EQ(w[0], GK_OP_DRAW) << "frame " << f;
        GKBitmapTable* t = a->GetTable(w[1]);
        ASSERT_NE(t, nullptr) << "frame " << f;
        EXPECT_NE(t->GetBitmap(w[2]), nullptr) << "frame " << f;
      }
      a->Remove();
    } else if (ext == ".par") {
      int type = -1;
      ASSERT_EQ(std::sscanf(name.c_str(), "Part%d", &type), 1);
      const PartType* t = GetPartType(type);
      ASSERT_NE(t, nullptr);
      EXPECT_GT(t->spriteWidth, 0) << "the property file did not load";
      EXPECT_GT(t->weight, 0);
    } else if (ext == ".lev") {
      EXPECT_TRUE(ReadMachineFile(name.c_str()));
      EXPECT_EQ(MachineFileVersion, kMachineVersion);
      EXPECT_NE(FirstPart(kPlayfieldMask), nullptr);
      machine_fixture::ResetMachine();
      LoadPartTypes();
    } else if (ext == ".gkf") {
      GKFont* f = GKFont::Load(name.c_str());
      ASSERT_NE(f, nullptr);
      EXPECT_GT(f->GetHeight(), 0);
      EXPECT_GT(f->GetGlyph('A').advance, 0);
      f->Remove();
    } else if (ext == ".gki") {
      GKInterface itf;
      EXPECT_NE(itf.Load(name.c_str(), 0), 0u);
      itf.Unload();
    } else if (ext == ".wav") {
      uint8_t* image = GKSound::ReadWave(name.c_str(), false);
      ASSERT_NE(image, nullptr);
      const GKWaveFormat f = GKReadWaveFormat(image);
      EXPECT_TRUE(GKIsPlayableFormat(f));
      EXPECT_EQ(f.samplesPerSecond, 22050u);
      EXPECT_GT(f.dataSize, 0u);
      GKFree(image);
    } else if (ext == ".mid") {
      // The sequencer opens music files by their path: they are loose.
      EXPECT_EQ(e.volume, "-");
      const std::string b = Bytes(name);
      EXPECT_TRUE(pf::mci::IsMidiFile(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
    } else if (ext == ".txt") {
      // The launcher's read-me, opened by the desktop: a loose text with CR LF lines.
      EXPECT_EQ(e.volume, "-");
      const std::string b = Bytes(name);
      EXPECT_FALSE(b.empty());
      EXPECT_NE(b.find("\r\n"), std::string::npos);
    } else {
      ADD_FAILURE() << "no reader check for " << name;
    }
  }
}

// The items the framework and the screens read, with the printf conversions
// of those the game formats; every other item must hold no '%' (some are
// shown through printf-style calls).
TEST_F(DataSetTest, GameTextsHoldEveryItemTheGameReads) {
  GameText::Load();
  struct Item {
    int group, count;
  };
  // Items 0 to count - 1 of each group are read somewhere.
  const Item groups[] = {{0, 14}, {1, 7}, {2, 15}, {3, 18}, {4, 22}, {5, 8}, {6, 10}};
  const std::map<std::pair<int, int>, std::string> formats = {
      {{1, 2}, "s"}, {{3, 4}, "s"}, {{3, 5}, "sss"}, {{3, 10}, "s"}, {{3, 11}, "s"},
  };
  for (const Item& g : groups)
    for (int i = 0; i < g.count; ++i) {
      const char* text = GameText::Lookup(g.group, i);
      ASSERT_NE(text, nullptr) << "(" << g.group << ", " << i << ")";
      EXPECT_GT(std::strlen(text), 0u) << "(" << g.group << ", " << i << ")";
      std::string conversions;
      for (const char* p = text; *p; ++p)
        if (*p == '%') conversions += *++p ? *p : '?';
      const auto f = formats.find({g.group, i});
      EXPECT_EQ(conversions, f == formats.end() ? "" : f->second) << "(" << g.group << ", " << i << "): " << text;
    }
  // The cached texts the game keeps.
  ASSERT_NE(DefaultUserName, nullptr);
  EXPECT_FALSE(UserFolder.empty());
  EXPECT_FALSE(HomeMachineFolder.empty());
  for (int s = 0; s < GAME_SERIES_COUNT; ++s) EXPECT_NE(SeriesNames[s], nullptr) << s;
  // Folder names must be names on every host.
  for (const char* folder : {GameText::Lookup(6, 1), GameText::Lookup(6, 2)})
    for (const char* p = folder; *p; ++p) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(*p))) << folder;
}

// The dialog's fonts draw every character of the game's texts: none may
// fall on a glyph without an advance.
TEST_F(DataSetTest, TheDialogFontsHaveEveryCharacterOfTheGameTexts) {
  const std::string texts = Bytes("Blimbles.gkt");
  ASSERT_FALSE(texts.empty());
  for (const char* name : {"Generic.gkf", "GenericText.gkf"}) {
    GKFont* f = GKFont::Load(name);
    ASSERT_NE(f, nullptr) << name;
    std::set<unsigned char> missing;
    for (char c : texts) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u != ' ' && u >= 32 && f->GetGlyph(u).advance <= 0) missing.insert(u);
    }
    EXPECT_TRUE(missing.empty()) << name << " lacks " << missing.size() << " characters, the first 0x" << std::hex
                                 << (missing.empty() ? 0 : int(*missing.begin()));
    f->Remove();
  }
}

// The controls each screen's code addresses, of the kind it takes them for;
// every picture a control names is in the interface's animation, with the
// frames its kind steps through.
TEST_F(DataSetTest, InterfacesHoldTheControlsTheirScreensAddress) {
  struct Control {
    uint32_t id;
    int32_t type;  // button type
  };
  const std::vector<Control> kGoalEditorControls = {
      {30001, 12}, {30002, 12}, {30003, 12}, {30004, 13}, {30005, 0},  {30006, 12}, {30007, 12},
      {30008, 13}, {30009, 11}, {30010, 11}, {30018, 12}, {30019, 12}, {30020, 12}, {30021, 12},
      {30022, 12}, {30023, 12}, {30024, 12}, {30025, 12}};
  struct Screen {
    const char* file;
    std::vector<Control> controls;
  };
  // The three playfields share one layout.
  const std::vector<Control> playfield = [] {
    std::vector<Control> c = {{25001, 12}, {25002, 12}, {25003, 12}, {25004, 12}, {25006, 12}, {25007, 11},
                              {25008, 0},  {25009, 0},  {25010, 10}, {25011, 10}, {25012, 0},  {25013, 0},
                              {25014, 10}, {25033, 12}, {25034, 0},  {25035, 0},  {25036, 12}, {25037, 11},
                              {25038, 0},  {64398, 0}};
    for (uint32_t id = 25015; id <= 25032; ++id) c.push_back({id, 12});
    return c;
  }();
  const Screen screens[] = {
      {"PlayfieldBuild.gki", playfield},
      {"PlayfieldBlimble.gki", playfield},
      {"PlayfieldHowTo.gki", playfield},
      {"BlimbleSolved.gki", {{18001, 12}, {18002, 12}, {18003, 12}, {18004, 12}}},
      {"BlimbleSelect.gki", {{16000, 0}, {16001, 12}, {16002, 12}, {16003, 12}, {16004, 0}, {16005, 13}, {16006, 9},
                             {16007, 0}, {16008, 9}, {16009, 0}, {16010, 12}, {16011, 0}, {16012, 0}, {16013, 10},
                             {16014, 0}, {16015, 0}, {16016, 12}, {16017, 12}, {16018, 12}, {16019, 0}, {16020, 0}}},
      {"BlimbleTitle.gki", {{34001, 12}, {34002, 0}, {34003, 13}, {34004, 13}}},
      {"ProfTypeSolved.gki", {{22103, 12}, {22104, 13}, {22105, 0}, {22106, 12}, {22108, 0}, {22109, 0}}},
      {"ProfIntro.gki", {{22301, 12}, {22302, 13}, {22303, 0}, {22304, 12}, {22306, 0}, {22309, 12}, {22310, 12},
                         {22311, 0}, {22312, 0}}},
      {"ProfPlayfieldHelp.gki", {{22201, 12}, {22202, 12}, {22204, 13}, {22205, 0}, {22206, 12}, {22208, 0}, {22209, 0}}},
      {"ProfHowTo.gki", {{22002, 12}, {22003, 12}, {22004, 13}, {22005, 10}, {22006, 12}, {22008, 0}, {22009, 0},
                         {22010, 12}}},
      {"Intro.gki", {{35000, 0}, {35001, 0}, {35002, 0}, {35003, 0}, {35004, 0}, {35005, 0}, {35006, 0}, {35007, 0},
                     {35008, 0}}},
      {"Attractions.gki", {{33000, 0}}},
      {"MainMenu.gki", {{10001, 0}, {10002, 0}, {10003, 0}, {10004, 0}, {10005, 12}, {10006, 12}, {10007, 12},
                        {10008, 12}, {10009, 12}, {10010, 12}, {10011, 12}, {10012, 12}, {10013, 0}, {10014, 12},
                        {10015, 0}}},
      {"LoadingParts.gki", {{9000, 0}, {9001, 0}, {9002, 0}, {9003, 0}, {9004, 0}, {9005, 0}}},
      {"SignIn.gki", {{15001, 12}, {15002, 12}, {15003, 12}, {15004, 0}, {15005, 13}, {15006, 13}, {15007, 11},
                      {15008, 13}, {15009, 13}, {15010, 9}, {15011, 0}, {15012, 10}, {15013, 12}, {15015, 12},
                      {15016, 0}, {15017, 0}, {15018, 13}}},
      {"SignIn2PlayGames.gki", {{31001, 12}, {31002, 12}, {31003, 12}, {31004, 12}, {31006, 13}}},
      {"SignIn2Play.gki", {{31101, 12}, {31102, 12}, {31103, 12}, {31104, 13}, {31105, 12}, {31106, 13}, {31108, 11}}},
      {"ProgBallDialog.gki", {{28001, 0}, {28002, 12}, {28003, 12}, {28004, 12}, {28005, 12}, {28007, 10},
                              {28009, 10}, {28011, 10}, {28013, 10}}},
      {"ProgPaintDialog.gki", {{28101, 12}, {28102, 10}, {28103, 0}}},
      {"ProgPartsDialog.gki", {{28201, 12}, {28202, 0}, {28203, 13}, {28204, 10}}},
      {"InfoPart.gki", {{29001, 12}, {29002, 0}, {29003, 13}, {29005, 13}}},
      {"Environment.gki", {{21001, 12}, {21002, 12}, {21003, 12}, {21004, 12}, {21006, 10}, {21007, 0}, {21008, 10}}},
      {"Locking.gki", {{26001, 12}, {26002, 12}, {26003, 12}, {26004, 12}, {26005, 12}}},
      // The goal editor's four layouts and the hint dialogs.
      {"SolutionDialogMN.gki", kGoalEditorControls},
      {"SolutionDialogSN.gki", kGoalEditorControls},
      {"SolutionDialogMA.gki", kGoalEditorControls},
      {"SolutionDialogSA.gki", kGoalEditorControls},
      {"Hints.gki", {{19001, 12}, {19002, 12}, {19004, 13}, {19008, 12}, {19010, 0}}},
      {"HintPrompt.gki", {{19101, 12}, {19102, 12}, {19103, 12}, {19104, 12}, {19106, 13}}},
      {"HintMake.gki", {{19201, 12}, {19202, 12}, {19203, 12}, {19204, 12}, {19205, 13}, {19206, 13}, {19207, 11}}},
      {"SaveLoad.gki", {{24001, 12}, {24002, 12}, {24003, 12}, {24004, 12}, {24005, 12}}},
      {"SaveBlimble.gki", {{23001, 12}, {23002, 12}, {23003, 12}, {23004, 12}, {23005, 12}, {23006, 0}, {23008, 13},
                           {23009, 0}, {23010, 9}, {23011, 0}, {23012, 11}, {23013, 13}, {23014, 0}, {23016, 10},
                           {23017, 0}}},
      {"Playfield2Play.gki", {{25001, 12}, {25002, 0}, {25004, 12}, {25008, 0}, {25009, 0}, {25016, 12}, {25036, 12},
                              {25037, 11}, {25039, 12}, {25042, 0}, {25043, 0}, {25044, 0}, {25048, 0}, {25049, 0},
                              {25050, 0}, {25051, 0}}},
      {"AutoPlay.gki", {{32000, 0}, {32001, 12}, {32003, 12}, {32004, 12}, {32005, 12}, {32006, 12}, {32007, 12},
                        {32008, 12}, {32009, 12}, {32010, 12}, {32011, 12}}},
      {"Preferences.gki", {{11000, 0}, {11001, 12}, {11002, 12}, {11003, 12}, {11004, 12}, {11005, 12}, {11006, 0},
                           {11007, 12}}},
      {"PrefSound.gki", {{14000, 0}, {14001, 12}, {14002, 12}, {14003, 12}, {14004, 10}, {14005, 9}, {14006, 10}}},
      {"PrefMusic.gki", {{13000, 0}, {13001, 10}, {13002, 9}, {13003, 10}, {13004, 12}, {13005, 12}, {13006, 12},
                         {13007, 0}}},
      {"PrefGraphics.gki", {{12000, 0}, {12001, 12}, {12002, 12}, {12004, 12}, {12005, 12}, {12007, 12}, {12008, 12},
                            {12010, 12}, {12011, 12}}},
  };
  std::set<std::string> made;
  for (const Entry& e : Manifest())
    if (Extension(e.name) == ".gki") made.insert(e.name);
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.file);
    ASSERT_TRUE(made.count(s.file));
    made.erase(s.file);
    GKInterface itf;
    // A clash of ids inside the file refuses the load.
    ASSERT_NE(itf.Load(s.file, 0), 0u);
    ASSERT_NE(itf.GetAnim(), nullptr);
    for (const Control& c : s.controls) {
      GKIButton* b = GKFindButton(c.id);
      ASSERT_NE(b, nullptr) << c.id;
      EXPECT_EQ(b->kind, c.type) << c.id;
    }
    // Every control of the group: its sequence is there, and a push button
    // has an up and a down frame (and a hover frame when it hovers).
    for (GKHotspot* h = GKFirstHotspot(); h; h = h->next) {
      if (h->group != itf.GetGroup()) continue;
      GKIButton* b = static_cast<GKIButton*>(h);
      if (!b->sequenceId) continue;
      EXPECT_GT(itf.GetAnim()->GetSequenceLength(b->sequenceId), 0) << h->id;
      if (b->kind == GK_BUTTON_PUSH) {
        auto* push = static_cast<GKIPushButton*>(b);
        EXPECT_GE(b->frameCount, (push->GetBehaviour() & GK_PUSH_HOVER) ? 4 : 2) << h->id;
      }
    }
    // The playfield's hints button shows the markers' state by its two
    // sequences; the solved indicator has its two frames.
    // (The two-player screen's 25002 is its turn picture instead.)
    if (GKIButton* hints = GKFindButton(25002)) {
      if (std::string(s.file) != "Playfield2Play.gki") {
        EXPECT_GT(itf.GetAnim()->GetSequenceLength(5), 0);
        EXPECT_GT(itf.GetAnim()->GetSequenceLength(15), 0);
        EXPECT_EQ(hints->sequenceId, 5);
      }
      EXPECT_GE(GKFindButton(25038)->frameCount, 2);
      // The bins' and the description's scroll bars have their four parts.
      for (uint32_t id : {25010u, 25011u, 25014u}) {
        GKIScrollBar* bar = FindScrollBar(id);
        ASSERT_NE(bar, nullptr) << id;
        for (int32_t part = 0; part < 4; ++part) EXPECT_GT(bar->GetPartSequence(part), 0) << id << " part " << part;
      }
    }
    itf.Unload();
  }
  EXPECT_TRUE(made.empty()) << "an interface the test does not know: " << *made.begin();
}

// The sliders of the machine's dialogs show their four parts, lying down;
// the parts dialog's animation holds the refusal mark (sequence 5).
TEST_F(DataSetTest, TheSlidersShowTheirPartsAndTheRefusalMarkIsThere) {
  const std::pair<const char*, std::vector<uint32_t>> dialogs[] = {
      {"ProgBallDialog.gki", {28007, 28009, 28011, 28013}},
      {"ProgPaintDialog.gki", {28102}},
      {"ProgPartsDialog.gki", {28204}},
      {"Environment.gki", {21006, 21008}},
  };
  for (const auto& [file, sliders] : dialogs) {
    SCOPED_TRACE(file);
    GKInterface itf;
    ASSERT_NE(itf.Load(file, 0), 0u);
    for (uint32_t id : sliders) {
      GKIScrollBar* bar = FindScrollBar(id);
      ASSERT_NE(bar, nullptr) << id;
      EXPECT_TRUE(bar->GetScrollStyle() & GK_SCROLL_HORIZONTAL) << id;
      for (int32_t part = 0; part < 4; ++part) EXPECT_GT(bar->GetPart(part).count, 0) << id << " part " << part;
      EXPECT_GT(bar->GetThumbTravel(), 0) << id;
    }
    if (std::string(file) == "ProgPartsDialog.gki") {
      EXPECT_GT(itf.GetAnim()->GetSequenceLength(5), 0);
    }
    itf.Unload();
  }
}

// The hint editor's place control shows "place" for a new marker (sequence
// 4) and "move" for one placed (sequence 8).
TEST_F(DataSetTest, TheHintEditorsPlaceControlHasBothSequences) {
  GKInterface itf;
  ASSERT_NE(itf.Load("HintMake.gki", 0), 0u);
  for (int32_t sequence : {4, 8}) EXPECT_GE(itf.GetAnim()->GetSequenceLength(sequence), 4) << sequence;
}

// What the two-player screen draws: the digit strips of sequences 33 and 31
// (0 to 9 and a second 0, 36 and 18 pixels a digit), the turn picture's five
// frames a player from the tray table, and two frames for each lamp.
TEST_F(DataSetTest, TheTwoPlayerScreenHoldsItsStripsLampsAndTurnPicture) {
  GKInterface itf;
  ASSERT_NE(itf.Load("Playfield2Play.gki", 0), 0u);
  GKAnim* anim = itf.GetAnim();
  for (auto [sequence, height] : {std::pair{33, 396}, std::pair{31, 198}}) {
    ASSERT_EQ(anim->GetSequenceLength(sequence), 1) << sequence;
    GKRect strip;
    ASSERT_TRUE(anim->GetFrameRect(anim->GetSequenceStart(sequence), strip));
    EXPECT_EQ(strip.h, height) << sequence;
  }
  EXPECT_EQ(GKFindButton(25002)->frameCount, 10);
  EXPECT_EQ(GKFindButton(25050)->frameCount, 2);
  EXPECT_EQ(GKFindButton(25051)->frameCount, 2);
  GKBitmapTable* tray = GKBitmapTable::Load("Playfield2PlayTray.gkb", GK_TABLE_READ_ALL);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->GetCount(), 10);
  tray->Remove();
  itf.Unload();
}

// What the menu's code steps through: frame 18 of 10001, the drive's and the
// mouth's frames, the sign-in button's sequences 15 to 17 in their own tables,
// and mask values 1 to 9 under the nine buttons.
TEST_F(DataSetTest, TheMainMenuHoldsWhatItsCodeSteps) {
  GKInterface itf;
  ASSERT_NE(itf.Load("MainMenu.gki", 0), 0u);
  EXPECT_GE(GKFindButton(10001)->frameCount, 19);
  EXPECT_GE(GKFindButton(10003)->frameCount, 3);
  EXPECT_GE(GKFindButton(10013)->frameCount, 6);
  for (int32_t sequence : {15, 16, 17}) EXPECT_GT(itf.GetAnim()->GetSequenceLength(sequence), 0) << sequence;
  for (const char* table : {"MainMenuSigninN.gkb", "MainMenuSigninR.gkb", "MainMenuSigninS.gkb"}) {
    GKBitmapTable* t = GKBitmapTable::Load(table, GK_TABLE_READ_ALL);
    ASSERT_NE(t, nullptr) << table;
    EXPECT_GT(t->GetCount(), 0) << table;
    t->Remove();
  }
  GKBitmapTable* mask = GKBitmapTable::Load("MainMenuMask.gkb", GK_TABLE_READ_ALL);
  ASSERT_NE(mask, nullptr);
  GKBitmap* b = mask->GetBitmap(0);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->bytesPerPixel, 1);
  const uint32_t ids[] = {10005, 10006, 10007, 10008, 10009, 10010, 10011, 10014, 10012};
  for (int v = 1; v <= 9; ++v) {
    GKIButton* button = GKFindButton(ids[v - 1]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(*b->PixelAddress(button->x + button->w / 2, button->y + button->h / 2), v) << ids[v - 1];
  }
  EXPECT_EQ(*b->PixelAddress(790, 590), 0);
  mask->Remove();
  itf.Unload();
}

// What the chooser steps and draws: the lever's and the wheel's frames, the
// list's three columns and its icons (0 not solved, 1 solved), and the
// collapsing scroll bar.
TEST_F(DataSetTest, TheChooserHoldsWhatItsCodeSteps) {
  GKInterface itf;
  ASSERT_NE(itf.Load("BlimbleSelect.gki", 0), 0u);
  EXPECT_GE(GKFindButton(16009)->frameCount, 2);
  EXPECT_GE(GKFindButton(16011)->frameCount, 4);
  EXPECT_GE(GKFindButton(16012)->frameCount, 2);
  EXPECT_EQ(GKFindListBox(16006)->GetColumnCount(), 3);
  EXPECT_TRUE(FindScrollBar(16013)->GetScrollStyle() & GK_SCROLL_COLLAPSE);
  GKAnim* icons = GKAnim::Load("BSIcons.gka");
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(icons->GetFrameCount(), 2);
  icons->Remove();
  itf.Unload();
}

// The message dialog's cells, by the sizes it is laid out with.
TEST_F(DataSetTest, TheGenericTablesHoldTheDialogsCells) {
  GKBitmapTable* g = GKBitmapTable::Load("Generic.gkb", GK_TABLE_READ_ALL);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->GetCount(), 26);
  for (int i = 0; i < 26; ++i) ASSERT_NE(g->GetBitmap(i), nullptr) << i;
  // Frame: left, top, right and bottom margins 40, 51, 43, 56.
  EXPECT_EQ(g->GetBitmap(3)->width, 40);
  EXPECT_EQ(g->GetBitmap(1)->height, 51);
  EXPECT_EQ(g->GetBitmap(4)->width, 43);
  EXPECT_EQ(g->GetBitmap(6)->height, 56);
  // Buttons: 45 high; the narrowest button (129) has room for its middle.
  for (int first : {8, 11, 14, 17, 20, 23}) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(g->GetBitmap(first + k)->height, 45) << first + k;
    EXPECT_LT(g->GetBitmap(first)->width + g->GetBitmap(first + 2)->width, 129) << first;
  }
  g->Remove();
  GKBitmapTable* fill = GKBitmapTable::Load("GenericFill.gkb", GK_TABLE_READ_ALL);
  ASSERT_NE(fill, nullptr);
  ASSERT_NE(fill->GetBitmap(0), nullptr);
  // One draw covers any dialog the 800 x 600 view can hold.
  EXPECT_GE(fill->GetBitmap(0)->width, 800);
  EXPECT_GE(fill->GetBitmap(0)->height, 600);
  fill->Remove();
}

// What the machine's code reads of each type built here.
TEST_F(DataSetTest, PartTypesHaveWhatTheirCodeReads) {
  LoadPartTypes();
  struct Need {
    int type;
    int frames;  // at least
    bool outline;
    int shapes, sets;
  };
  const Need needs[] = {
      {0, 8, true, 1, 1},  {1, 18, false, 0, 0}, {2, 4, true, 4, 2},  {7, 4, false, 0, 0},
      {10, 1, false, 0, 0}, {11, 2, true, 1, 1}, {23, 1, false, 0, 0}, {103, 1, true, 1, 1},
  };
  const std::vector<int> made = PartTypes();
  for (const Need& n : needs) {
    SCOPED_TRACE(n.type);
    ASSERT_NE(std::find(made.begin(), made.end(), n.type), made.end());
    ASSERT_TRUE(HasPartAnim(n.type));
    EXPECT_GE(GetPartSequenceStart(n.type, -1), n.frames);
    const PartType* t = GetPartType(n.type);
    EXPECT_EQ(t->outlineTable != nullptr, n.outline);
    EXPECT_EQ(t->outlineShapes, n.shapes);
    EXPECT_EQ(t->outlineSets, n.sets);
    // Frame rectangles give most types their size: none may be empty.
    for (int f = 0; f < GetPartSequenceStart(n.type, -1); ++f) {
      PartRect r;
      ASSERT_TRUE(GetPartFrameRect(n.type, f, r));
      EXPECT_GT(r.w, 0);
      EXPECT_GT(r.h, 0);
    }
    // Outline vertices lie in the sprite box.
    for (int s = 0; s < t->outlineShapes; ++s) {
      const OutlineVertex* v = GetOutlineShape(n.type, 0, s);
      ASSERT_NE(v, nullptr);
      for (int k = 0; k < t->vertsPerShape; ++k) {
        EXPECT_LT(v[k].x, t->spriteWidth);
        EXPECT_LT(v[k].y, t->spriteHeight);
      }
    }
  }
  // Wall pieces: lying tiles from frame 0, upright tiles, then 12 caps.
  EXPECT_EQ(GetPartSequenceStart(1, 1), 0);
  EXPECT_GE(GetPartSequenceStart(1, 2) - GetPartSequenceStart(1, 1), 3);
  EXPECT_GE(GetPartSequenceStart(1, 3) - GetPartSequenceStart(1, 2), 3);
  EXPECT_GE(GetPartSequenceStart(1, -1) - GetPartSequenceStart(1, 3), 12);
  // Ramps: frame n is 16 (n + 1) wide, and shape n fits it.
  for (int n = 0; n < 4; ++n) {
    PartRect r;
    ASSERT_TRUE(GetPartFrameRect(2, n, r));
    EXPECT_EQ(r.w, 16 * (n + 1));
    const OutlineVertex* v = GetOutlineShape(2, 0, n);
    for (int k = 0; k < GetPartType(2)->vertsPerShape; ++k) EXPECT_LT(v[k].x, r.w);
  }
}

// Every type the free-building bin can show has its icon (the types with a
// part source the one drawn with it); the types outside the catalogue none.
TEST_F(DataSetTest, TheBinHasAnIconForEveryCatalogueTypeAndNoneForTheOthers) {
  GKBitmapTable* icons = GKBitmapTable::Load("PartIcons.gkb", 0x80);
  ASSERT_NE(icons, nullptr);
  ASSERT_EQ(icons->GetCount(), kPartTypeCount);
  const std::vector<int> made = PartTypes();
  std::set<int> listed(BinCatalogue, BinCatalogue + kBinCatalogueSize);
  for (int t = 0; t < kPartTypeCount; ++t) {
    const bool has = std::find(made.begin(), made.end(), t) != made.end() || listed.count(t);
    EXPECT_EQ(icons->GetBitmap(t) != nullptr, has) << t;
  }
  icons->Remove();
}

// The selection frame's dashes, a looping sequence of 36 x 36 frames per
// handle kind, and the hint markers' two arrows.
TEST_F(DataSetTest, TheHandlesHaveTheFramesDashesAndMarkersTheirCodeDraws) {
  GKBitmapTable* table = GKBitmapTable::Load("handles.gkb", 0x80);
  ASSERT_NE(table, nullptr);
  const int32_t dash[6][2] = {{8, 2}, {8, 2}, {8, 2}, {2, 8}, {2, 8}, {2, 8}};
  for (int32_t c = 0; c < 6; ++c) {
    GKBitmap* b = table->GetBitmap(c);
    ASSERT_NE(b, nullptr) << c;
    EXPECT_EQ(b->width, dash[c][0]) << c;
    EXPECT_EQ(b->height, dash[c][1]) << c;
  }
  for (int32_t c : {45, 46}) {
    GKBitmap* b = table->GetBitmap(c);
    ASSERT_NE(b, nullptr) << c;
    EXPECT_EQ(b->width, 44);
    EXPECT_EQ(b->height, 43);
  }
  GKAnim* anim = GKAnim::Load("handles.gka");
  ASSERT_NE(anim, nullptr);
  std::set<int32_t> starts;
  for (int32_t kind = 0; kind < kHandleKinds; ++kind) {
    const int32_t id = HandleSequenceTable[kind];
    EXPECT_GE(anim->GetSequenceLength(id), 2) << kind;
    starts.insert(anim->GetSequenceStart(id));
    GKRect r;
    ASSERT_TRUE(anim->GetFrameRect(anim->GetSequenceStart(id), r)) << kind;
    EXPECT_EQ(r.w, 36);
    EXPECT_EQ(r.h, 36);
  }
  EXPECT_EQ(starts.size(), static_cast<size_t>(kHandleKinds));
  anim->Remove();
  table->Remove();
}

// A section per type id, found by counting '!' lines as the readers do, and
// one name per type in "Info.gkt".
TEST_F(DataSetTest, TheGoalStateTableHasASectionPerType) {
  LoadPartTypes();
  ASSERT_NE(GKLoadText(kSolveTextId, kSolveFileName, 0), nullptr);
  ASSERT_NE(GKLoadText(7001, "Info.gkt", 0), nullptr);
  EXPECT_EQ(GKGetTextCount(7001), kPartTypeCount);
  for (int t = 0; t < kPartTypeCount; ++t) {
    const int32_t s = GKFindTextSection(kSolveTextId, '!', t + 1);
    ASSERT_NE(s, 0) << t;
    const char* info = GKGetText(7001 + t);
    ASSERT_NE(info, nullptr) << t;
    const char* tab = std::strchr(info, '\t');
    ASSERT_NE(tab, nullptr) << t;
    const char* tab2 = std::strchr(tab + 1, '\t');
    ASSERT_NE(tab2, nullptr) << t;
    EXPECT_EQ(std::string(GKGetText(s)), std::string(tab + 1, tab2)) << t;
  }
  for (int t : PartTypes()) {
    Part* p = CreatePart(t);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(GetNumStates(p), 1) << t;
    ASSERT_NE(GetPartName(p), nullptr);
    FreePart(p);
  }
}

// Every part type a puzzle uses is made and loads; the goals name parts of
// the machine; every puzzle has the professor's goal clip.
TEST_F(DataSetTest, PuzzlesUseOnlyTypesThatLoad) {
  LoadPartTypes();
  const std::vector<int> made = PartTypes();
  int puzzles = 0;
  for (const Entry& e : Manifest()) {
    if (Extension(e.name) != ".lev") continue;
    ++puzzles;
    SCOPED_TRACE(e.name);
    machine_fixture::ResetMachine();
    LoadPartTypes();
    ASSERT_TRUE(ReadMachineFile(e.name.c_str()));
    for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
      EXPECT_NE(std::find(made.begin(), made.end(), p->type), made.end()) << "type " << p->type;
      EXPECT_TRUE(HasPartAnim(p->type)) << "type " << p->type;
    }
    EXPECT_TRUE(HasGoals());
    for (const GoalSlot& g : Goals.slots)
      if (g.part) {
        EXPECT_TRUE(OnPlayfield(g.part));
      }
    int series = 0, number = 0;
    ASSERT_EQ(std::sscanf(e.name.c_str(), "Blmb%2d%2d", &series, &number), 2);
    char clip[16];
    std::snprintf(clip, sizeof(clip), "Goal%04d.wav", series * 100 + number);
    EXPECT_TRUE(GKFileExists(clip, false)) << clip;
  }
  EXPECT_GE(puzzles, 3);
}

}  // namespace
