// The playfield screen as the bin and hint-marker tests need it: the main
// window's view with the playfield control at (80, 40) 640 x 400, an
// interface holding the parts bin's control and its scroll bar under it, the
// bin's icons ("PartIcons.gkb": one 40 x 30 cell per type, filled with the
// pixel 0x4000 + type) and count font ("Partsbin.gkf": digit d is a row of
// d + 1 dots), the playfield loops, the editor, bin, hint-marker and turn
// hooks installed, and the player's mouse and keys scripted on the headless
// back end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/resource.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "game/framework/game_text.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/timer.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/interface/button.h"
#include "engine/interface/interface.h"
#include "engine/interface/scrollbar.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/program_loop.h"
#include "game/machine/edit/hintmarkers.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/sim/runcontrol.h"
#include "game/machine/sim/twoplayer.h"
#include "pf/fs.h"
#include "tests/engine/core/shell_fixture.h"
#include "tests/game/machine/edit/editor_fixture.h"
#include "tests/support/files/files.h"
#include "tests/support/graphics/font_builder.h"
#include "tests/support/interface/interface_fixture.h"

namespace bin_fixture {

using namespace machine_fixture;
using pf::headless::Button;

constexpr uint32_t kBinId = 25020, kBarId = 25021;
constexpr int32_t kIconW = 40, kIconH = 30;
constexpr uint32_t kBinPixel555 = 0x635A;

inline uint32_t IconPixel(int32_t type) { return 0x4000u + static_cast<uint32_t>(type); }

// The icon table and the count font in the current folder.
inline void WriteBinArt() {
  GKBitmapTable icons;
  ASSERT_TRUE(icons.Create(281, 2, false));
  for (int32_t t = 0; t < 281; ++t) {
    std::vector<uint16_t> pixels(kIconW * kIconH, static_cast<uint16_t>(IconPixel(t)));
    ASSERT_TRUE(icons.SetCell(t, kIconW, kIconH, pixels.data(), pixels.size() * 2));
  }
  ASSERT_GT(icons.WriteGKB("PartIcons.gkb", 0), 0);
  fixture::FontBuilder font(false, 10);
  static const char* kRows[10] = {"#", "##", "###", "####", "#####", "######", "#######", "########", "#########",
                                  "##########"};
  for (int32_t d = 0; d < 10; ++d) font.Glyph(static_cast<uint8_t>('0' + d), 0, 0, 11, {kRows[d]});
  ASSERT_TRUE(files_fixture::WriteFile(pf::fs::CurrentFolder() + "\\Partsbin.gkf", font.FileBytes()));
}

// A game text file with the groups the bin, markers and turns use; texts
// name their group and item ("t3/4 %s").
inline void WriteGameTexts() {
  std::vector<std::string> lines;
  for (int32_t g = 0; g < 7; ++g) {
    lines.push_back("#" + std::to_string(g));
    for (int32_t i = 0; i < 13; ++i) {
      std::string item = (i < 10 ? "0" : "") + std::to_string(i) + " t" + std::to_string(g) + "/" + std::to_string(i);
      if (g == 3 && (i == 4 || i == 10 || i == 11)) item += " %s";
      if (g == 3 && i == 5) item += " %s %s%s";
      lines.push_back(item);
    }
  }
  const std::string table = files_fixture::TextTable(lines);
  ASSERT_TRUE(files_fixture::WriteFile(pf::fs::CurrentFolder() + "\\Blimbles.gkt",
                                       files_fixture::Bytes(table.begin(), table.end())));
  GameText::Reset();
  GameText::Load();
}

inline void ForgetGameTexts() {
  GameText::Reset();
  GKRemoveAllVolumes();
  GKUnloadAllTexts();
  GKResetResources();
}

class BinTest : public ::testing::Test, protected ShellWindows {
 protected:
  static constexpr int32_t kW = 800, kH = 600, kRegionX = 80, kRegionY = 40;
  static constexpr int32_t kBinX = 80, kBinY = 450, kBinW = 600, kBinH = 140;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Open({}, kW, kH, GKRect(0, 0, kW, kH)));
    ResetMachine();
    ResetEditorHooks();
    ResetEditing();
    ResetSelectionFrame();
    PlayfieldRegion::Reset();
    ReleaseEraseRects();
    GKResetGameClock();
    GKResetInterfaces();
    GKResetButtons();
    GKResetScrollBars();
    ResetPartsBin();
    ResetHintMarkers();
    ResetTwoPlayerGame();
    InstallDemoTypes();
    ResetLoopHooks();
    ResetProgramLoops();
    InstallPlayfieldLoops();
    // The loop's draw step clips the main buffer whole, as the program does.
    ProgramLoopHooks.clipMainBuffer = [] {
      if (GKBuffer* b = GKGetCurrentBuffer()) b->SetClipRectXYWH(0, 0, b->GetWidth(), b->GetHeight());
    };
    InstallEditorHooks();
    InstallPartsBinHooks();
    InstallHintMarkerHooks();
    gEditorHooks.messageDialog = [](int32_t g, int32_t i, int32_t bg, int32_t bi) {
      editor_fixture::Dialogs().push_back("message " + std::to_string(g) + "/" + std::to_string(i) + " button " +
                                          std::to_string(bg) + "/" + std::to_string(bi));
    };
    editor_fixture::Dialogs().clear();
    ASSERT_NO_FATAL_FAILURE(WriteBinArt());
    ASSERT_NO_FATAL_FAILURE(WriteGameTexts());

    playfield.x = kRegionX;
    playfield.y = kRegionY;
    playfield.w = 640;
    playfield.h = 400;
    playfield.id = kPlayfieldControlId;
    playfield.buffer = view.get();
    playfield.notifyCallback = [](uint32_t, uint32_t result) { return result; };
    GKAddHotspot(&playfield);
    InitPlayfieldRegion(kPlayfieldControlId);
    PlayfieldScrollX = -kRegionX;
    PlayfieldScrollY = -kRegionY;
    ASSERT_NO_FATAL_FAILURE(LoadBinInterface());
    SelectProgramLoop(1);
    GKSetCurrentBuffer(view.get());
  }

  void TearDown() override {
    ResetPartsBin();
    ResetHintMarkers();
    itf.reset();
    PlayfieldRegion::Reset();
    ResetEditing();
    ResetMachine();
    ReleaseEraseRects();
    GKResetInterfaces();
    view.reset();
    ShellTest::Clean();
    ResetLoopHooks();
    ResetProgramLoops();
    ResetEditorHooks();
    ResetTwoPlayerGame();
    ForgetGameTexts();
    ProfileOptions = 0x47;
  }

  // The bin's control and its scroll bar (collapsing when there is nothing to
  // scroll), loaded onto the view.
  void LoadBinInterface() {
    fixture::GkaAnim anim = interface_fixture::RectAnim({{1, 1, 10, 10}, {2, 1, 10, 10}, {3, 1, 10, 20}, {4, 1, 10, 100}});
    ASSERT_TRUE(interface_fixture::PutGka(pf::fs::CurrentFolder() + "\\bin.gka", anim));
    gk_tools::GkiFile f;
    f.animName = "bin.gka";
    f.defaultSounds = {0, 0, 0, 0};
    f.controls.push_back(interface_fixture::SizedControl(0, kBinId, kBinX, kBinY, kBinW, kBinH, 1, 0));
    gk_tools::GkiControl bar = interface_fixture::SizedControl(10, kBarId, kBinX + kBinW + 4, kBinY, 10, kBinH, 4, 0);
    const uint32_t parts[4] = {1, 2, 3, 4};
    bar.extension = gk_tools::GkiScrollBarExtension(GK_SCROLL_DEFAULT_STYLE | GK_SCROLL_COLLAPSE, 0, 4, 1, parts);
    f.controls.push_back(bar);
    ASSERT_TRUE(interface_fixture::PutGki(pf::fs::CurrentFolder() + "\\bin.gki", f));
    itf = std::make_unique<GKInterface>();
    ASSERT_TRUE(itf->Load("bin.gki", 0));
    itf->SetBuffer(view.get());
  }

  static PartsBin& Bin() { return PartsBin::Instance(); }

  // One frame of the current loop at 20 frames per second on the virtual clock.
  static void Frame(int32_t count = 1) {
    for (int32_t i = 0; i < count; ++i) CurrentProgramLoop->RunFrame(20);
  }
  // Playfield points (view = playfield + region corner).
  void MoveTo(int32_t x, int32_t y) {
    pf::headless::MouseMove(main, x + kRegionX, y + kRegionY);
    Frame();
  }
  void ClickAt(int32_t x, int32_t y) {
    pf::headless::MouseMove(main, x + kRegionX, y + kRegionY);
    pf::headless::Click(Button::Left);
    Frame();
  }
  // The view point of a bin entry's icon centre (as scrolled now).
  GKPoint IconCentre(const PartsBin::Entry& e) const {
    return GKPoint(Bin().rect.x + e.x + e.width / 2, Bin().rect.y + e.y - Bin().scrollPosition + e.height / 2);
  }
  const PartsBin::Entry* EntryOf(int32_t type) const {
    for (const PartsBin::Entry& e : Bin().layout)
      if (e.type == type) return &e;
    return nullptr;
  }
  // A click on the bin's icon of that type.
  void ClickIcon(int32_t type) {
    const PartsBin::Entry* e = EntryOf(type);
    ASSERT_NE(e, nullptr) << "type " << type << " not in the bin";
    const GKPoint c = IconCentre(*e);
    pf::headless::MouseMove(main, c.x, c.y);
    Frame();
    pf::headless::Click(Button::Left);
    Frame();
  }
  // Pixels of the count under an entry: neither bin background nor icon.
  // (margin: how far round the icon to look; the catalogue's spacing is 4).
  int32_t CountPixels(const PartsBin::Entry& e, int32_t margin = 4, int32_t below = 12) const {
    const int32_t ix = Bin().rect.x + e.x, iy = Bin().rect.y + e.y - Bin().scrollPosition;
    int32_t n = 0;
    for (int32_t y = iy; y < iy + e.height + below; ++y)
      for (int32_t x = ix - margin; x < ix + e.width + margin; ++x) {
        const uint32_t p = view->GetPixel(x, y) & 0xFFFF;
        if (p != kBinPixel555 && p != IconPixel(e.type)) ++n;
      }
    return n;
  }
  std::vector<int32_t> LaidOutTypes() const {
    std::vector<int32_t> types;
    for (const PartsBin::Entry& e : Bin().layout) types.push_back(e.type);
    return types;
  }
  static Part* InBin(int32_t type) {
    Part* p = CreatePart(type);
    if (p) InsertPartSorted(p, &BinPartList, 0);
    return p;
  }
  static int32_t BinCount(int32_t type) {
    int32_t n = 0;
    for (Part* p = BinPartList.next; p; p = p->next)
      if (p->type == type) ++n;
    return n;
  }

  GKHotspot playfield;
  std::unique_ptr<GKInterface> itf;
  RecordingEffects sounds;
};

}  // namespace bin_fixture
