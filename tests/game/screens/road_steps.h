// The steps of the main road through the real program, in one place: the
// road tests chain them, and a new stretch (the puzzle chooser after the next
// puzzle) slots in between two of them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/message_dialog.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/framework/win_control.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partlist.h"
#include "game/machine/draw/playfieldregion.h"
#include "engine/interface/stringlistbox.h"
#include "game/screens/blimble_select.h"
#include "game/screens/blimble_solved.h"
#include "game/screens/blimble_title.h"
#include "game/screens/loadingparts.h"
#include "game/screens/mainmenu.h"
#include "game/screens/playfield.h"
#include "game/screens/prof_dialog.h"
#include "game/screens/signin.h"
#include "game/screens/tutorial.h"
#include "pf/constants.h"
#include "pf/headless.h"
#include "tests/support/screens/screen_driver.h"
#include "tools/builder/puzzles.h"

namespace road {

// The intro skipped by a key; the menu shown with the parts loaded.
inline ScreenDriver& ToMenu(ScreenDriver& d) {
  return d.WaitForScreen("Intro").Frames(3).Key(pf::VK_SPACE, " ").WaitForScreen("MainMenu").WaitUntil(
      "parts loaded", [] { return LoadingStep() == LOADING_STEPS && DialogDepth == 0; });
}

inline bool Shown(uint32_t id) {
  int x = 0, y = 0;
  return ScreenDriver::ControlCentre(id, &x, &y);
}

// The first answer of a question ("Oui") by its key. What the answer opens
// (the puzzle's title, say) may follow at once.
inline ScreenDriver& AnswerYes(ScreenDriver& d) {
  return d.WaitForControl(MESSAGE_FIRST_ID).Key('O', "o").WaitUntil("question gone", [] {
    return !Shown(MESSAGE_FIRST_ID);
  });
}

// A one-button message closed with Enter.
inline ScreenDriver& CloseMessage(ScreenDriver& d) {
  return d.WaitForControl(MESSAGE_FIRST_ID).Key(pf::VK_RETURN).WaitUntil("message gone",
                                                                          [] { return DialogDepth == 0; });
}

// From the menu's puzzles control through the sign-in as a new player.
inline ScreenDriver& SignInNewPlayerForPuzzles(ScreenDriver& d, const std::string& name) {
  d.Click(MAINMENU_PUZZLES).WaitForScreen("SignIn").WaitForControl(SIGNIN_NAME).Type(name).Frames(2).Click(SIGNIN_OK);
  return AnswerYes(d);
}

// The puzzle's title dialog, closed by its button. Before the first puzzle of
// series 0 and 1 the professor introduces the series (once per player):
// Escape closes that first.
inline ScreenDriver& CloseTitle(ScreenDriver& d) {
  d.WaitUntil("the title or the series introduction", [] { return Shown(TITLE_CLOSE_ID) || Shown(PROFINTRO_CLOSE_ID); })
      .Frames(3)
      .Do([] {
        if (Shown(PROFINTRO_CLOSE_ID)) pf::headless::Type(pf::VK_ESCAPE);
      });
  return d.WaitForControl(TITLE_CLOSE_ID).Click(TITLE_CLOSE_ID).WaitUntil("title gone", [] {
    return DialogDepth == 0;
  });
}

// The puzzle playfield up with its title closed.
inline ScreenDriver& PuzzlePlayfield(ScreenDriver& d) { return CloseTitle(d.WaitForScreen("PlayfieldBlimble")); }

inline const builder::Puzzle& PuzzleOf(const std::string& file) {
  static std::vector<builder::Puzzle> puzzles = builder::ReadPuzzles(BLIMBLES_DATA_SOURCES);
  for (const builder::Puzzle& p : puzzles)
    if (p.file == file) return p;
  static builder::Puzzle none;
  ADD_FAILURE() << "no puzzle " << file;
  return none;
}

// Each part of the solution taken from the bin by a click on its icon and put
// down with a click where the solution has it (the editor snaps it there).
inline ScreenDriver& PlaceSolution(ScreenDriver& d, const std::string& file) {
  for (const builder::PuzzlePart& s : PuzzleOf(file).parts) {
    if (!s.bin) continue;
    EXPECT_EQ(s.state, 0) << s.id << ": the road places parts without turning them";
    const int type = s.type;
    d.ClickWhere("the bin's icon of type " + std::to_string(type), [type](int* x, int* y) {
       const PartsBin& b = PartsBin::Instance();
       for (const PartsBin::Entry& e : b.layout)
         if (e.type == type) {
           *x = b.rect.x + e.x + e.width / 2;
           *y = b.rect.y + e.y - b.scrollPosition + e.height / 2;
           return true;
         }
       return false;
     })
        .WaitUntil("carrying " + s.id, [] { return EditAction == EDIT_CARRY && SelectedPart; })
        .Frames(2)
        .ClickWhere(s.id + "'s place", [s](int* x, int* y) {
          const GKRect& r = PlayfieldRegion::Rect();
          *x = s.x + CarryOffset.x + r.x;
          *y = s.y + CarryOffset.y + r.y;
          return true;
        })
        .WaitUntil(s.id + " put down", [] { return EditAction == EDIT_NONE; })
        .Do([s] {
          bool there = false;
          for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask))
            there = there || (p->type == s.type && p->x == s.x && p->y == s.y);
          EXPECT_TRUE(there) << s.id << " is not at " << s.x << ", " << s.y;
        });
  }
  return d;
}

// The run to the solved dialog, and its "next puzzle" answer: the next
// puzzle's title comes.
inline ScreenDriver& RunToSolvedThenNextPuzzle(ScreenDriver& d) {
  d.Click(PLAYFIELD_RUN).WaitForControl(SOLVED_NEXT_ID).Click(SOLVED_NEXT_ID);
  return CloseTitle(d);
}

// The puzzle chooser from the playfield's file control: the series' puzzles
// listed with the first one marked solved; its row chosen and played, the
// playfield comes back with that puzzle and its title.
inline ScreenDriver& ChooseFirstPuzzleAgain(ScreenDriver& d) {
  d.Click(PLAYFIELD_OPEN_PANEL)
      .WaitForControl(PLAYFIELD_SAVE)
      .Frames(3)
      .Click(PLAYFIELD_SAVE)
      .WaitForScreen("BlimbleSelect")
      .WaitForControl(CHOOSER_PLAY)
      .Frames(3)
      .Do([] {
        GKIStringListBox* list = GKFindStringListBox(CHOOSER_LIST);
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->GetItemCount(), 2);
        EXPECT_EQ(std::string(list->GetItemText(0)).rfind("*\t1. \t", 0), 0u) << list->GetItemText(0);
        EXPECT_EQ(std::string(list->GetItemText(1)).rfind("?\t2. \t", 0), 0u) << list->GetItemText(1);
        EXPECT_EQ(list->GetSelectedItem(), 1);  // the current puzzle
        list->SelectItem(1, 0);
        list->SelectItem(0, 1);
      })
      .Frames(2)
      .Click(CHOOSER_PLAY)
      .WaitForScreen("PlayfieldBlimble");
  return CloseTitle(d).Do([] { EXPECT_EQ(UserProfile::GetLevelNumberInSeries(), 0); });
}

// The playfield's menu control; no question for a machine left as loaded.
inline ScreenDriver& BackToMenu(ScreenDriver& d) {
  return d.Click(PLAYFIELD_MENU).WaitForScreen("MainMenu");
}

// A press at (x0, y0) of the view dragged to (x1, y1) and let go, timed on
// the layer's clock: the modal drags (a goal's zone, a hint marker) read the
// mouse frame by frame on their own, and the press comes once the dialog that
// started them has closed and the drag waits for it.
inline void QueueDrag(int x0, int y0, int x1, int y1) {
  const pf::Wnd frame = WinControl::Instance().GetFrameWindow();
  pf::headless::MouseMove(frame, x0, y0, 800);
  pf::headless::MouseButton(pf::headless::Button::Left, true, 1000);
  pf::headless::MouseMove(frame, (x0 + x1) / 2, (y0 + y1) / 2, 1150);
  pf::headless::MouseMove(frame, x1, y1, 1300);
  pf::headless::MouseButton(pf::headless::Button::Left, false, 1450);
}

// On entering the tutorial the professor's introduction comes, and its next
// the first step's words: both answered with next, the playfield is free.
inline ScreenDriver& PastTutorialIntroduction(ScreenDriver& d) {
  for (int32_t n = 1; n <= 2; ++n)
    d.WaitUntil("tutorial dialog " + std::to_string(n),
                [n] { return TutorialDialogsShown() == n && Shown(PROFHOWTO_NEXT_ID); })
        .Frames(2)
        .Click(PROFHOWTO_NEXT_ID);
  return d.WaitUntil("tutorial dialogs closed", [] { return DialogDepth == 0; });
}

// The last step: the program ends on the answer.
inline ScreenDriver& Quit(ScreenDriver& d) {
  return d.Click(MAINMENU_QUIT).WaitForControl(MESSAGE_FIRST_ID).Key('O', "o");
}

}  // namespace road
