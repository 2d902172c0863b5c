// Home-made machines through the real program on the stock data set
// (headless): a machine built in free building from the bin, saved from the
// save screen, listed, loaded back through the chooser part for part; saving
// over a machine asks first whatever row is selected; a machine file cut
// anywhere loads nothing of it; a save into a read-only folder says so and
// leaves the old file whole; cancel after another folder restores the folder
// and file name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "engine/core/hotspot.h"
#include "engine/core/volume.h"
#include "engine/interface/editbox.h"
#include "game/framework/game_text.h"
#include "game/framework/message_dialog.h"
#include "game/framework/screens.h"
#include "game/framework/win_control.h"
#include "engine/interface/button.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/screens/blimble_select.h"
#include "game/screens/loadingparts.h"
#include "game/screens/mainmenu.h"
#include "game/screens/playfield.h"
#include "game/screens/save_load.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/signin.h"
#include "pf/constants.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/game/screens/road_steps.h"
#include "tests/game/screens/startup_fixture.h"
#include "tests/support/machine/machine_fixture.h"
#include "tests/support/platform/save_faults.h"
#include "tests/support/screens/screen_driver.h"

namespace {

class SaveScreenTest : public StartupTest {
 protected:
  // Into free building as the guest, the control panel open (the save
  // control is one of its commands).
  static ScreenDriver& ToBuilding(ScreenDriver& d) {
    return road::ToMenu(d)
        .Click(MAINMENU_BUILD)
        .WaitForScreen("SignIn")
        .WaitForControl(SIGNIN_NAME)
        .Click(SIGNIN_OK)
        .WaitForScreen("PlayfieldBuild")
        .WaitForControl(PLAYFIELD_OPEN_PANEL)
        .Click(PLAYFIELD_OPEN_PANEL)
        .WaitForControl(PLAYFIELD_SAVE);
  }
  // The bin's n-th icon carried onto the playfield at (x, y) of the view.
  static ScreenDriver& PlaceFromBin(ScreenDriver& d, size_t n, int x, int y) {
    return d
        .ClickWhere("bin icon " + std::to_string(n),
                    [n](int* ix, int* iy) {
                      const PartsBin& b = PartsBin::Instance();
                      if (b.layout.size() <= n || EditAction == EDIT_CARRY) return false;
                      const PartsBin::Entry& e = b.layout[n];
                      *ix = b.rect.x + e.x + e.width / 2;
                      *iy = b.rect.y + e.y - b.scrollPosition + e.height / 2;
                      return true;
                    })
        .WaitUntil("carrying", [] { return EditAction == EDIT_CARRY; })
        .ClickAt(x, y)
        .WaitUntil("put down", [] { return EditAction != EDIT_CARRY; })
        .Frames(2);
  }
  // The open message's text, then its button.
  static ScreenDriver& Answer(ScreenDriver& d, int group, int item, uint32_t button) {
    return d.WaitForControl(button)
        .Do([group, item] {
          ASSERT_NE(MessageDialogText(), nullptr);
          EXPECT_STREQ(MessageDialogText(), GameText::Get(group, item));
        })
        .Click(button)
        .WaitUntil("message answered", [group, item] {
          const char* shown = MessageDialogText();
          return !shown || std::strcmp(shown, GameText::Get(group, item)) != 0;
        });
  }
  static ScreenDriver& ToSaveScreen(ScreenDriver& d) {
    return d.Click(PLAYFIELD_SAVE)
        .WaitForControl(SAVELOAD_SAVE)
        .Click(SAVELOAD_SAVE)
        .WaitForScreen("SaveBlimble")
        .WaitForControl(SAVE_NAME);
  }
  static ScreenDriver& Quit(ScreenDriver& d) {
    return road::Quit(d.Do([] { ShowMainMenu(); }).WaitForScreen("MainMenu"));
  }
  static std::string Machines() { return HomeMachineFolder + "\\"; }
  static std::string Bytes(const std::string& path) {
    auto f = pf::fs::File::Open(path, "rb");
    if (!f) return "(missing)";
    std::string out(static_cast<size_t>(f->Size()), '\0');
    f->Read(out.data(), out.size());
    return out;
  }
  static int32_t Parts() {
    int32_t n = 0;
    for (Part* p = StaticPartList.next; p; p = p->next) ++n;
    for (Part* p = MovingPartList.next; p; p = p->next) ++n;
    return n;
  }
  static int32_t Row() {
    GKIStringListBox* list = GKFindStringListBox(SAVE_LIST);
    for (int32_t i = 0; list && i < list->Items().GetSize(); ++i)
      if (list->IsSelected(i)) return i;
    return -1;
  }
  static const char* RowText(int32_t row) {
    GKIStringListBox* list = GKFindStringListBox(SAVE_LIST);
    return list ? list->GetItemText(row) : nullptr;
  }
};

TEST_F(SaveScreenTest, ABuiltMachineIsSavedListedAndLoadedBackPartForPart) {
  std::string built;
  ScreenDriver d;
  ToBuilding(d);
  PlaceFromBin(d, 0, 300, 120);
  PlaceFromBin(d, 1, 520, 260);
  d.Do([&] {
    EXPECT_EQ(GameMode, 1);
    EXPECT_EQ(Parts(), 2);
    EXPECT_NE(MachineModified, 0);
  });
  // The choice's pictures light up with their labels; the label saves too.
  d.Click(PLAYFIELD_SAVE)
      .WaitForControl(SAVELOAD_SAVE)
      .Do([] {
        int x = 0, y = 0;
        ASSERT_TRUE(ScreenDriver::ControlCentre(SAVELOAD_LOAD, &x, &y));
        pf::headless::MouseMove(WinControl::Instance().GetFrameWindow(), x, y);
      })
      .Frames(3)
      .Do([] {
        EXPECT_NE(GKGetButtonFrame(SAVELOAD_LOAD), 0);
        EXPECT_EQ(GKGetButtonFrame(SAVELOAD_LOAD_LABEL), GKGetButtonFrame(SAVELOAD_LOAD));
        EXPECT_TRUE(GKGetHotspotFlags(SAVELOAD_LOAD_LABEL, 0) & GK_HOT_NO_TRACK);
        EXPECT_EQ(GKGetButtonFrame(SAVELOAD_SAVE), 0);
        EXPECT_EQ(GKGetButtonFrame(SAVELOAD_SAVE_LABEL), 0);
      })
      .Click(SAVELOAD_SAVE_LABEL)
      .WaitForScreen("SaveBlimble")
      .WaitForControl(SAVE_NAME)
      .Do([] {
        // No machines yet: the list is empty and the next free name proposed.
        EXPECT_EQ(HomeMachineFile, "Home0001.pim");
        EXPECT_EQ(Row(), -1);
      })
      .Type("Ma grue")
      .Click(SAVE_OK)
      .WaitForScreen("PlayfieldBuild")
      .Do([&] {
        EXPECT_EQ(MachineModified, 0);
        EXPECT_STREQ(Machine.title, "Ma grue");
        EXPECT_STREQ(MachineFileName, (Machines() + "Home0001.pim").c_str());
        built = machine_fixture::DescribeMachine();
        const std::vector<HomeMachineRow> rows = ListHomeMachines(HomeMachineFolder);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].text, "Home0001: Ma grue");
      });
  // Cleared, then loaded back through the chooser.
  d.Click(PLAYFIELD_RESET)
      .WaitUntil("cleared", [] { return Parts() == 0; })
      .Click(PLAYFIELD_SAVE)
      .WaitForControl(SAVELOAD_LOAD)
      .Click(SAVELOAD_LOAD)
      .WaitForScreen("BlimbleSelect")
      .WaitForControl(CHOOSER_PLAY)
      .Click(CHOOSER_PLAY)
      .WaitForScreen("PlayfieldBuild")
      .Do([&] {
        EXPECT_EQ(Parts(), 2);
        EXPECT_EQ(machine_fixture::DescribeMachine(), built);
        EXPECT_STREQ(Machine.title, "Ma grue");
        // The file cut anywhere is never loaded half: nothing of it is.
        const std::string whole = Bytes(Machines() + "Home0001.pim");
        const std::string cut = Machines() + "Cut.pim";
        for (size_t n = 0; n < whole.size(); n += 5) {
          ASSERT_TRUE(pf::fs::ReplaceFileContents(cut, whole.substr(0, n)));
          LoadMachine(cut.c_str(), 1);
          EXPECT_EQ(Parts(), 0) << n << " of " << whole.size() << " bytes";
        }
        ASSERT_TRUE(pf::fs::DeleteFile(cut));
        LoadMachine((Machines() + "Home0001.pim").c_str(), 1);
        EXPECT_EQ(machine_fixture::DescribeMachine(), built);
      });
  // Again: the saved machine is selected; saving over it asks, and the second
  // answer keeps the screen and the file.
  std::string first;
  ToSaveScreen(d).Do([&] {
    EXPECT_EQ(Row(), 1);
    EXPECT_STREQ(RowText(0), GameText::Get(2, 11));
    first = Bytes(Machines() + "Home0001.pim");
  });
  d.Type("Ma grue 2").Click(SAVE_OK);
  Answer(d, 2, 2, MESSAGE_SECOND_ID)
      .Frames(2)
      .Do([&] {
        EXPECT_EQ(ScreenDriver::Screen(), "SaveBlimble");
        EXPECT_EQ(Bytes(Machines() + "Home0001.pim"), first);
      })
      // The first row: a new file, no question.
      .ClickAt(340, 213)
      .Frames(2)
      .Do([] { EXPECT_EQ(Row(), 0); })
      .Click(SAVE_OK)
      .WaitForScreen("PlayfieldBuild")
      .Do([&] {
        EXPECT_EQ(HomeMachineFile, "Home0002.pim");
        EXPECT_EQ(Bytes(Machines() + "Home0001.pim"), first);
        EXPECT_EQ(ListHomeMachines(HomeMachineFolder).size(), 2u);
      });
  // Over the first one, answering yes.
  // Over the first one, answering yes; the row's title came into the name box.
  ToSaveScreen(d)
      .ClickAt(340, 239)
      .Frames(2)
      .Do([] {
        EXPECT_EQ(Row(), 1);
        EXPECT_STREQ(GKGetEditText(SAVE_NAME), "Ma grue");
      })
      .Type("Grue neuve")
      .Click(SAVE_OK);
  Answer(d, 2, 2, MESSAGE_FIRST_ID).WaitForScreen("PlayfieldBuild").Do([&] {
    EXPECT_EQ(HomeMachineFile, "Home0001.pim");
    EXPECT_EQ(ListHomeMachines(HomeMachineFolder)[0].text, "Home0001: Grue neuve");
    EXPECT_NE(Bytes(Machines() + "Home0001.pim"), first);
  });
  Quit(d);
  EXPECT_EQ(Drive(d, 8000), 0);
}

TEST_F(SaveScreenTest, AFailedSaveSaysSoAndOtherFoldersAskOrRestore) {
  std::optional<host_fixture::SaveFaultScope> readOnly;
  std::string old, folder;
  ScreenDriver d;
  ToBuilding(d);
  // Nothing on the playfield: nothing to save.
  d.Click(PLAYFIELD_SAVE).WaitForControl(SAVELOAD_SAVE).Click(SAVELOAD_SAVE);
  Answer(d, 2, 10, MESSAGE_FIRST_ID).Do([] { EXPECT_EQ(ScreenDriver::Screen(), "PlayfieldBuild"); });
  PlaceFromBin(d, 0, 300, 120);
  // A changed machine is not given up for a load without the question.
  d.Click(PLAYFIELD_SAVE).WaitForControl(SAVELOAD_LOAD).Click(SAVELOAD_LOAD);
  Answer(d, 2, 1, MESSAGE_SECOND_ID).Frames(2).Do([] {
    EXPECT_EQ(ScreenDriver::Screen(), "PlayfieldBuild");
    EXPECT_EQ(Parts(), 1);
  });
  ToSaveScreen(d).Type("Une").Click(SAVE_OK).WaitForScreen("PlayfieldBuild").Do([&] {
    old = Bytes(Machines() + "Home0001.pim");
    folder = HomeMachineFolder;
    // A file the list leaves out (not a machine), and another folder.
    ASSERT_TRUE(pf::fs::ReplaceFileContents(Machines() + "Notes.pim", "not a machine"));
    ASSERT_TRUE(pf::fs::CreateFolder("C:\\Autre"));
  });
  // The folder made read-only: the save over the machine fails, says so, and
  // the screen and the old file stay.
  ToSaveScreen(d).Do([&] {
    EXPECT_EQ(Row(), 1);
    readOnly.emplace(host_fixture::SaveFault::kReadOnlyFolder,
                     pf::headless::HostPath(Machines() + "Home0001.pim"), 0);
  });
  d.Click(SAVE_OK);
  Answer(d, 2, 2, MESSAGE_FIRST_ID);
  Answer(d, 2, 5, MESSAGE_FIRST_ID).Frames(2).Do([&] {
    readOnly.reset();
    EXPECT_EQ(ScreenDriver::Screen(), "SaveBlimble");
    EXPECT_EQ(Bytes(Machines() + "Home0001.pim"), old);
    EXPECT_EQ(ListHomeMachines(HomeMachineFolder).size(), 1u);
  });
  // A file picked in the file dialog that exists but is not listed: asked
  // all the same; its extension becomes ".pim".
  d.Do([&] { pf::headless::QueueFileDialogAnswer(Machines() + "Notes.txt"); })
      .Click(SAVE_FILE_DIALOG)
      .WaitUntil("the file chosen", [] { return HomeMachineFile == "Notes.pim"; })
      .Do([] {
        EXPECT_EQ(Row(), 0);
        EXPECT_EQ(std::string(RowText(0)), FormatWords("%s: %s", "Notes.pim", GameText::Get(2, 14)));
      })
      .Click(SAVE_OK);
  Answer(d, 2, 2, MESSAGE_SECOND_ID).Frames(2).Do([&] {
    EXPECT_EQ(Bytes(Machines() + "Notes.pim"), "not a machine");
  });
  // Another folder, then cancel: the folder and file name as they were.
  d.Do([] { pf::headless::QueueFileDialogAnswer(std::string("C:\\Autre\\Pont")); })
      .Click(SAVE_FILE_DIALOG)
      .WaitUntil("the folder chosen", [] { return HomeMachineFile == "Pont.pim"; })
      .Do([] {
        EXPECT_EQ(HomeMachineFolder, "C:\\Autre");
        EXPECT_EQ(HomeMachineFile, "Pont.pim");
        EXPECT_EQ(Row(), -1);  // nothing there: an empty list
      })
      .Click(SAVE_CANCEL)
      .WaitForScreen("PlayfieldBuild")
      .Do([&] {
        EXPECT_EQ(HomeMachineFile, "Home0001.pim");
        EXPECT_EQ(HomeMachineFolder, folder);
      });
  // Into the other folder: saved there under the name chosen.
  ToSaveScreen(d)
      .Do([] { pf::headless::QueueFileDialogAnswer(std::string("C:\\Autre\\Pont")); })
      .Click(SAVE_FILE_DIALOG)
      .WaitUntil("the folder chosen", [] { return HomeMachineFile == "Pont.pim"; })
      .Click(SAVE_OK)
      .WaitForScreen("PlayfieldBuild")
      .Do([] {
        EXPECT_TRUE(GKFileExists("C:\\Autre\\Pont.pim", true));
        EXPECT_STREQ(MachineFileName, "C:\\Autre\\Pont.pim");
      });
  Quit(d);
  EXPECT_EQ(Drive(d, 8000), 0);
}

}  // namespace
