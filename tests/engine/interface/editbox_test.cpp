/*
 * Checks the edit box in two settings. The first tests create a box from a bare GKInterface, call
 * its methods directly and delete it themselves; the fixture tests load controls through Make and
 * mostly drive them with simulated mouse, wheel and keys, running frames so that the input is
 * handled. Results are read back from the box, its scroll bar, the recorded clicks and sounds, the
 * drawn cells and the screen pixels. The numbers rest on one layout: the box starts at x 100, is
 * 200 wide with margins of 5, and a character is 8 wide, so text starts at 105 and 190 / 8 gives
 * 23 whole characters.
 */
#include "engine/interface/editbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/chunkfile.h"
#include "engine/interface/gkifile.h"
#include "tests/engine/interface/edit_env.h"

namespace {

// SetText reads its input once from left to right: a backslash and "n" or "t" become one control
// character, "\r" disappears, an unknown escape keeps just its letter, and a lone backslash at the
// end is dropped. An escaped backslash is used up as a pair, so the "n" after it stays a letter.
// Null gives an empty text, and bytes above 0x7F pass unchanged.
TEST(EditBoxText, SetTextTakesBackslashEscapes) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a\\nb", "a\nb"}, {"a\\rb", "ab"},   {"a\\qb", "aqb"}, {"ab\\", "ab"},  {"a\\tb", "a\tb"},
      {"\\\\x", "\\x"},  {"a\\\\nb", "a\\nb"}, {"", ""},         {nullptr, ""}, {"Pr\xE9nom", "Pr\xE9nom"},
  };
  GKInterface itf;
  for (const Case& c : cases) {
    auto* box = dynamic_cast<GKIEditButton*>(itf.CreateButton(GK_BUTTON_EDIT, nullptr));
    ASSERT_NE(box, nullptr);
    box->SetText(c.in, -1);
    EXPECT_STREQ(box->GetText(), c.out) << (c.in ? c.in : "null");
    // Setting the text from code does not count as an edit; in the next test ReplaceSelection does
    // set the modified state.
    EXPECT_FALSE(box->IsModified());
    delete box;
  }
}

// ReplaceSelection returns how many characters went in, not how many were offered: with a maximum
// of 10 and "abcde" present, five of the seven fit, and the next call returns 0. SetMaxLength
// returns the value it stored, so -7 comes back as -1.
TEST(EditBoxText, TheMaximumLengthCutsAndLimits) {
  GKInterface itf;
  auto* box = dynamic_cast<GKIEditButton*>(itf.CreateButton(GK_BUTTON_EDIT, nullptr));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetMaxLength(), -1);
  box->SetText("abcde", 10);
  EXPECT_EQ(box->GetMaxLength(), 10);
  box->SetSelection(5, 5);
  EXPECT_EQ(box->ReplaceSelection("1234567"), 5);  // room for five
  EXPECT_STREQ(box->GetText(), "abcde12345");
  EXPECT_TRUE(box->IsModified());
  EXPECT_EQ(box->ReplaceSelection("z"), 0);
  // A shorter maximum cuts the text and the caret.
  box->SetMaxLength(3);
  EXPECT_STREQ(box->GetText(), "abc");
  EXPECT_EQ(box->GetCaret(), 3);
  // 0 is the text's own length; any negative length is none.
  box->SetText("xy", 0);
  EXPECT_EQ(box->GetMaxLength(), 2);
  EXPECT_EQ(box->SetMaxLength(-7), -1);
  EXPECT_EQ(box->GetMaxLength(), -1);
  box->SetSelection(2, 2);
  EXPECT_EQ(box->ReplaceSelection("zzz"), 3);
  delete box;
}

// An end of -1 stands for the end of the text, here 5, and an end past the text is cut to its
// length, so 99 gives 6. The outputs start at -9 so that a call which leaves them unwritten shows
// up.
TEST(EditBoxText, SelectingAllLeavesTheCaretAtTheEnd) {
  GKInterface itf;
  auto* box = dynamic_cast<GKIEditButton*>(itf.CreateButton(GK_BUTTON_EDIT, nullptr));
  ASSERT_NE(box, nullptr);
  box->SetText("hello", -1);
  box->SetSelection(0, -1);
  int32_t start = -9, end = -9;
  EXPECT_TRUE(box->GetSelection(&start, &end));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 5);
  EXPECT_EQ(box->GetCaret(), 5);
  // Any negative start is no selection, not a range from a negative index.
  box->SetSelection(-2, 3);
  EXPECT_FALSE(box->GetSelection(&start, &end));
  EXPECT_EQ(start, -1);
  // The call with start -2 still placed the caret at its end value, 3, so the "X" goes in after
  // "hel" and replaces nothing.
  EXPECT_EQ(box->ReplaceSelection("X"), 1);
  EXPECT_STREQ(box->GetText(), "helXlo");
  box->SetSelection(2, 99);
  EXPECT_EQ(box->GetCaret(), 6);
  delete box;
}

// The two kinds of button differ in what they start with: the text box is read-only and multiline
// with zero margins and no second colour, while the edit button has a left margin of 8, a second
// colour and hot tracking.
TEST(EditBoxText, ATextBoxMadeInCodeShowsTextOnly) {
  GKInterface itf;
  GKIButton* b = itf.CreateButton(GK_BUTTON_TEXT_BOX, nullptr);
  auto* box = dynamic_cast<GKITextBox*>(b);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetEditStyle(), GK_EDIT_READ_ONLY | GK_EDIT_MULTILINE);
  int32_t left = -1, top = -1, right = -1, bottom = -1;
  box->GetMargins(&left, &top, &right, &bottom);
  EXPECT_EQ(left + top + right + bottom, 0);
  EXPECT_EQ(box->colours[1], GK_COLOR_NONE);
  auto* edit = dynamic_cast<GKIEditButton*>(itf.CreateButton(GK_BUTTON_EDIT, nullptr));
  edit->GetMargins(&left, &top, &right, &bottom);
  EXPECT_EQ(left, 8);
  EXPECT_EQ(edit->colours[1], 0x17FFF);
  EXPECT_TRUE(edit->flags & GK_HOT_TRACK_ALWAYS);
  delete b;
  delete edit;
}

class EditBoxTest : public EditTest {};

// The mask has one character for each character of the text, so 300 letters must give 300 mask
// characters, while GetText still returns the real text. The length output may be null.
TEST_F(EditBoxTest, APasswordBoxShowsOnlyItsMaskWhateverTheLength) {
  const std::string secret(300, 'k');
  GKIEditButton* box = Make({EditControl(kEdit, GK_EDIT_PASSWORD | GK_EDIT_HSCROLL, "abc")});
  ASSERT_NE(box, nullptr);
  int32_t length = 0;
  EXPECT_STREQ(box->GetDisplayText(&length), "***");
  EXPECT_EQ(length, 3);
  box->SetText(secret.c_str(), -1);
  const char* shown = box->GetDisplayText(&length);
  EXPECT_EQ(length, 300);
  EXPECT_EQ(std::string(shown, 300), std::string(300, '*'));
  EXPECT_STREQ(box->GetText(), secret.c_str());
  box->SetPasswordChar('#');
  EXPECT_EQ(box->GetDisplayText(nullptr)[0], '#');
  cells.drawn.clear();
  // A redraw count of 1 makes the next frame draw the box again, so the cells cleared just before
  // are filled with what this state of the box shows.
  box->redrawCount = 1;
  Frame();
  for (const CellText::Drawn& d : cells.drawn) EXPECT_EQ(d.text.find('k'), std::string::npos);
}

// Within an 8-pixel character the first five columns put the caret before it and the last three
// after it: x 125 is column 4 of character 2 and gives 2, x 126 is column 5 and gives 3. A click
// left of the text gives 0 and one beyond its end gives the length, 6.
TEST_F(EditBoxTest, AClickPutsTheCaretByFiveEighthsOfTheCharacter) {
  GKIEditButton* box = Make({EditControl(kEdit, 0, "abcdef")});
  ASSERT_NE(box, nullptr);
  // A loaded box has no caret, reported as -1, until it is clicked or gets the focus.
  EXPECT_EQ(box->GetCaret(), -1);
  struct Case {
    int32_t x, caret;
  };
  // Character 2 spans 121..128: up to 125 the caret goes before it.
  const Case cases[] = {{121, 2}, {125, 2}, {126, 3}, {128, 3}, {100, 0}, {290, 6}};
  for (const Case& c : cases) {
    Frames(11);  // apart, so that no two clicks make a double click
    ClickAt(c.x, 110);
    EXPECT_EQ(box->GetCaret(), c.caret) << "x " << c.x;
  }
  EXPECT_EQ(GKCapturedHotspot, box);
  EXPECT_EQ(Played().back(), kEditPress);
  EXPECT_FALSE(Clicks().empty());
}

TEST_F(EditBoxTest, ADragSelectsAndADoubleClickTakesAWord) {
  GKIEditButton* box = Make({EditControl(kEdit, 0, "one two three")});
  ASSERT_NE(box, nullptr);
  // The extra pixel lands in column 1 of the character, which counts as before it, so these two
  // positions mean carets 2 and 6.
  MoveTo(105 + 8 * 2 + 1, 110);
  Frame();
  Press();
  Frame();
  MoveTo(105 + 8 * 6 + 1, 110);
  Frame();
  Release();
  Frame();
  EXPECT_EQ(SelStart(), 2);
  EXPECT_EQ(Caret(), 6);
  // Shift extends from the selection's start.
  pf::headless::Key(pf::VK_LSHIFT, true);
  ClickChar(9);
  pf::headless::Key(pf::VK_LSHIFT, false);
  EXPECT_EQ(SelStart(), 2);
  EXPECT_EQ(Caret(), 9);
  // A double click on "two" takes it and its blank, and drags nothing.
  MoveTo(105 + 8 * 5 + 1, 110);
  Frame();
  Click();
  Frame();
  Click();
  Frame();
  EXPECT_EQ(SelStart(), 4);
  EXPECT_EQ(Caret(), 8);
  Frame();
  EXPECT_EQ(SelStart(), 4);
  EXPECT_EQ(Caret(), 8);
  // Held, the second press moves nothing while the button stays down.
  ClickChar(0);
  MoveTo(105 + 8 * 10 + 1, 110);
  Frame();
  Click();
  Frame();
  // This press comes close enough to the click before it to make a double click, which selects
  // "three", 8 to 13. Moving to character 12 with the button still down would shrink that range to
  // 8 to 12 if the drag were followed.
  Press();
  Frame();
  MoveTo(105 + 8 * 12 + 1, 110);
  Frame();
  EXPECT_EQ(SelStart(), 8);
  EXPECT_EQ(Caret(), 13);
  Release();
  Frame();
}

// Room is checked when keys are handled, not when code sets the text. Home therefore cuts the 40
// digits to 23 although it only moves the caret.
TEST_F(EditBoxTest, ASingleLineNeverHoldsMoreThanFitsEvenWithTheCaretAtTheStart) {
  GKIEditButton* box = Make({EditControl(kEdit, 0, "")});
  ASSERT_NE(box, nullptr);
  ClickChar(0);
  Type(std::string(25, 'w'));  // 23 fit
  EXPECT_EQ(Text(), std::string(23, 'w'));
  EXPECT_EQ(Caret(), 23);
  // A text set from code is kept whole although it is longer than the box; the
  // next key (here with the caret at the start) trims it from its end.
  const std::string digits = "0123456789012345678901234567890123456789";
  box->SetText(digits.c_str(), -1);
  EXPECT_EQ(Text(), digits);
  Stroke(pf::VK_HOME);
  EXPECT_EQ(Caret(), 0);
  EXPECT_EQ(Text(), digits.substr(0, 23));
  // The box is full, so the "x" is refused. Were it inserted at the caret and the end trimmed
  // instead, the text would begin with "x".
  Type("x");
  EXPECT_EQ(Text(), digits.substr(0, 23));
  EXPECT_EQ(box->TrimToFit(), 0);
  // Narrowed, with the caret at the start: the text loses its end until it fits.
  box->SetMargins(5, 5, 100, 5);
  // The right margin of 100 leaves 200 - 5 - 100 = 95 pixels, which hold 11 characters. The caret
  // is already at 0, so this Home is sent just for the trimming that comes with a key.
  Stroke(pf::VK_HOME);
  EXPECT_EQ(Text(), digits.substr(0, 11));
  EXPECT_EQ(Caret(), 0);
  // Scrolling and several lines are never trimmed.
  box->ModifyEditStyle(GK_EDIT_HSCROLL, 1);
  box->SetText(digits.c_str(), -1);
  EXPECT_EQ(box->TrimToFit(), 0);
  EXPECT_EQ(Text(), digits);
}

// The view moves just far enough to keep the caret in it on the right: with the caret at 40 and 23
// characters visible, the first one is 17.
TEST_F(EditBoxTest, AScrollingLineFollowsTheCaret) {
  GKIEditButton* box = Make({EditControl(kEdit, GK_EDIT_HSCROLL, "")});
  ASSERT_NE(box, nullptr);
  ClickChar(0);
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  Type(text);
  EXPECT_EQ(Text(), text);
  EXPECT_EQ(Caret(), 40);
  EXPECT_EQ(box->GetFirstVisibleChar(), 40 - 23);
  EXPECT_EQ(box->LastVisibleChar(true), 40);
  EXPECT_TRUE(box->IsCaretVisible());
  Stroke(pf::VK_HOME);
  EXPECT_EQ(box->GetFirstVisibleChar(), 0);
  // Left of the view the caret brings it back eight characters early.
  Stroke(pf::VK_END);
  const int32_t first = box->GetFirstVisibleChar();
  EXPECT_EQ(first, 17);
  // From caret 40 this takes 24 steps to 16, one character left of the view. The view then starts
  // at 16 - 8 = 8, so the next few steps left need no scrolling.
  for (int i = 0; i < 40 - first + 1; ++i) Stroke(pf::VK_LEFT);
  EXPECT_EQ(Caret(), first - 1);
  EXPECT_EQ(box->GetFirstVisibleChar(), first - 9);
  // What is drawn starts at the first visible character.
  cells.drawn.clear();
  box->redrawCount = 1;
  Frame();
  ASSERT_FALSE(cells.drawn.empty());
  EXPECT_EQ(cells.drawn[0].text[0], text[static_cast<size_t>(first - 9)]);
  EXPECT_EQ(cells.drawn[0].x, 105);
}

// Box and bar must agree in both directions: keys scroll the box and the bar follows on the next
// frame, while the wheel moves the bar and the box follows. Ten lines with two visible give the
// bar a range of 0 to 8.
TEST_F(EditBoxTest, SeveralLinesScrollWithTheCaretAndTheBar) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += (i ? "\\nline" : "line") + std::to_string(i);
  GKIEditButton* box =
      Make({EditControl(kEdit, GK_EDIT_MULTILINE | GK_EDIT_TEXT_NO_SLACK, ""), EditBar(GK_SCROLL_DEFAULT_STYLE)});
  ASSERT_NE(box, nullptr);
  box->SetText(text.c_str(), -1);
  Frame();
  int32_t total = 0, visible = 0;
  EXPECT_EQ(box->GetLineInfo(&total, &visible), 0);
  EXPECT_EQ(total, 10);
  EXPECT_EQ(visible, 2);
  GKIScrollBar* bar = FindScrollBar(kEditBar);
  ASSERT_NE(bar, nullptr);
  int32_t max = 0;
  bar->GetRange(nullptr, &max);
  EXPECT_EQ(max, 8);
  // Down on the last visible line scrolls one line.
  ClickChar(2);
  EXPECT_EQ(Caret(), 2);
  Stroke(pf::VK_DOWN);
  EXPECT_EQ(Caret(), 8);
  EXPECT_EQ(box->GetFirstVisibleLine(), 0);
  Stroke(pf::VK_DOWN);
  EXPECT_EQ(Caret(), 14);
  EXPECT_EQ(box->GetFirstVisibleLine(), 1);
  Frame();
  EXPECT_EQ(bar->GetPosition(), 1.0f);
  // Page Down past the last page stops at it.
  for (int i = 0; i < 6; ++i) Stroke(pf::VK_NEXT);
  EXPECT_EQ(box->GetFirstVisibleLine(), 8);
  // The source string holds each newline as two characters, so its size is 68 and the bound 56. In
  // the box the text is 59 long and its last line starts at 54, so the bound still puts the caret
  // on that line.
  EXPECT_GE(Caret(), static_cast<int32_t>(text.size()) - 2 * 6);
  // The wheel over the box moves the bar, which moves the box.
  bar->SetWheelStep(1);
  MoveTo(150, 110);
  Frame();
  pf::headless::Wheel(8);
  Frame();
  Frame();
  EXPECT_EQ(box->GetFirstVisibleLine(), 0);
}

// Read-only refuses the capture, the caret and keys, but scrolling must go on working, since the
// wheel is the reader's way to the lines below the view.
TEST_F(EditBoxTest, AReadOnlyBoxNeverTakesTheMouseButItsBarHears) {
  std::string text;
  for (int i = 0; i < 6; ++i) text += "line\\n";
  GKIEditButton* box = Make({EditControl(kEdit, GK_EDIT_MULTILINE | GK_EDIT_READ_ONLY | GK_EDIT_TEXT_NO_SLACK, ""),
                             EditBar(GK_SCROLL_DEFAULT_STYLE)});
  ASSERT_NE(box, nullptr);
  box->SetText(text.c_str(), -1);
  FindScrollBar(kEditBar)->SetWheelStep(1);
  ClickChar(1);
  EXPECT_EQ(GKCapturedHotspot, nullptr);
  EXPECT_EQ(Caret(), -1);
  EXPECT_FALSE(box->IsCaretVisible());
  EXPECT_EQ(box->ProcessKey(0, 'x', 0), GK_EDIT_NOTHING);
  MoveTo(150, 110);
  Frame();
  pf::headless::Wheel(-4);
  Frame();
  Frame();
  EXPECT_GT(box->GetFirstVisibleLine(), 0);
}

// Pixels are probed at known places in the 8-pixel cells: x 106 lies in "a", 114 in "b", and 120
// is the last column of "b", where no ink falls and the selection's fill shows. The selection 1 to
// 3 leaves "a" in its normal ink.
TEST_F(EditBoxTest, TheBoxDrawsItsTextSelectionAndCaret) {
  GKIEditButton* box = Make({EditControl(kEdit, 0, "abcdef")});
  ASSERT_NE(box, nullptr);
  auto at = [&](int32_t x, int32_t y) { return screen->GetPixel(x, y); };
  EXPECT_EQ(at(104, 110), 0x10000u);  // the margin is left alone
  EXPECT_EQ(at(280, 110), Pixel(kPaper));
  EXPECT_EQ(at(106, 107), Pixel(kInk));  // "a"
  ClickChar(6);
  box->SetSelection(1, 3);
  box->redrawCount = 1;
  Frame();
  EXPECT_EQ(at(113 + 7, 108), Pixel(kSelection));   // between "b" and "c": the fill
  EXPECT_EQ(at(114, 107), Pixel(kSelectedInk));     // "b" itself
  EXPECT_EQ(at(106, 107), Pixel(kInk));
  // The caret blinks at the selection's end.
  bool seen = false, hidden = false;
  // The caret's state is sampled on every frame, and the 24 frames must include both phases of the
  // blink.
  for (int i = 0; i < 24; ++i) {
    Frame();
    (box->state & GK_EDIT_CARET_SHOWN ? seen : hidden) = true;
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(hidden);
}

// Because the arrival of the focus selects the whole text, the first typed character replaces
// "hello". The pointer is put 16 pixels inside the box's right edge. A click elsewhere gives up
// the mouse and the caret and is reported, after which typing no longer reaches the box.
TEST_F(EditBoxTest, FocusArrivalSelectsAllAndAClickElsewhereEndsTheEdit) {
  GKIEditButton* box = Make({EditControl(kEdit, 0, "hello")});
  ASSERT_NE(box, nullptr);
  GKSetFocusHotspot(kEdit, true);
  EXPECT_EQ(GKCapturedHotspot, box);
  EXPECT_EQ(SelStart(), 0);
  EXPECT_EQ(Caret(), 5);
  EXPECT_EQ(GKInput.mouseX, 100 + 200 - 16);
  Frame();
  Type("x");
  EXPECT_EQ(Text(), "x");
  Clicks().clear();
  ClickAt(400, 300);
  EXPECT_EQ(GKCapturedHotspot, nullptr);
  EXPECT_EQ(Caret(), -1);
  EXPECT_FALSE(Clicks().empty());
  Type("y");
  EXPECT_EQ(Text(), "x");
}

TEST_F(EditBoxTest, EnterIsReportedAndTypesANewlineOnlyWhenAsked) {
  GKIEditButton* box = Make({EditControl(kEdit, 0, "ab"), EditControl(kOtherEdit, GK_EDIT_MULTILINE | GK_EDIT_ENTER_NEWLINE,
                                                                       "cd", 0xFFFFFFFF, 200)});
  ASSERT_NE(box, nullptr);
  ClickChar(2);
  Clicks().clear();
  Stroke(pf::VK_RETURN);
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(Clicks(), (std::vector<uint32_t>{kEdit}));
  // Offset 17 is column 1 of character 2, which puts the caret at the end of "cd"; y 206 lies in
  // the second box, placed at 200.
  ClickAt(105 + 17, 206);
  Stroke(pf::VK_RETURN);
  EXPECT_EQ(Text(kOtherEdit), "cd\n");
}

// The visible bar takes 10 pixels of the box's width while the interface runs. Save must write the
// designed 200; with 190 in the file the box would come back narrower than it was designed.
TEST_F(EditBoxTest, SaveWritesTheBoxAsDesignedWhileItsBarHasRoom) {
  std::string text;
  for (int i = 0; i < 6; ++i) text += "l\n";
  GKIEditButton* box = Make(
      {EditControl(kEdit, GK_EDIT_MULTILINE, text), EditBar(GK_SCROLL_DEFAULT_STYLE | GK_SCROLL_COLLAPSE | GK_SCROLL_GIVE_ROOM)});
  ASSERT_NE(box, nullptr);
  Frame();
  Frame();
  EXPECT_EQ(box->w, 190);
  GKInterface* itf = interfaces.back().get();
  {
    GKBFile out("edit.gki", "wb");
    ASSERT_TRUE(itf->Save(&out));
    ASSERT_EQ(out.Close(), 0);
  }
  // The first interface must go before the second loads, because both hold a box with the same id
  // and the lookup below goes by id.
  itf->Unload();
  GKInterface again;
  ASSERT_NE(again.Load("edit.gki", 0), 0u);
  GKIEditButton* back = GKFindEditButton(kEdit);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->w, 200);
  EXPECT_STREQ(back->GetText(), text.c_str());
  again.Unload();
}

// The maximum is stored as an unsigned value but read as signed: 0xFFFFFF00 is negative and means
// no limit, while 0x7FFFFFFF is kept as a very high limit that leaves room for the insertion.
TEST_F(EditBoxTest, AMaximumFromTheFileIsOnlyALimit) {
  GKIEditButton* box =
      Make({EditControl(kEdit, 0, "abc", 0xFFFFFF00), EditControl(kOtherEdit, 0, "def", 0x7FFFFFFF, 200)});
  ASSERT_NE(box, nullptr);
  GKIEditButton* other = GKFindEditButton(kOtherEdit);
  EXPECT_EQ(box->GetMaxLength(), -1);  // negative: none
  EXPECT_EQ(other->GetMaxLength(), 0x7FFFFFFF);
  EXPECT_STREQ(other->GetText(), "def");
  // Start -1 selects nothing and puts the caret at 3, so the insertion is appended.
  box->SetSelection(-1, 3);
  EXPECT_EQ(box->ReplaceSelection("xyz"), 3);
  other->SetSelection(-1, 3);
  EXPECT_EQ(other->ReplaceSelection("!"), 1);
  EXPECT_STREQ(other->GetText(), "def!");
}

// After TakeOver the id must lead to the new box, which carries over the text, the style and the
// text control. The click and the typed character then prove that input reaches it too.
TEST_F(EditBoxTest, ABoxTakingAnothersPlaceKeepsItsTextAndControl) {
  GKIEditButton* old = Make({EditControl(kEdit, GK_EDIT_HSCROLL, "kept")});
  ASSERT_NE(old, nullptr);
  auto* replacement = new GKIEditButton(nullptr, GK_BUTTON_EDIT, nullptr);
  ASSERT_TRUE(replacement->TakeOver(kEdit));
  EXPECT_EQ(GKFindEditButton(kEdit), replacement);
  EXPECT_STREQ(replacement->GetText(), "kept");
  EXPECT_EQ(replacement->GetTextControl(), &cells);
  EXPECT_EQ(replacement->GetEditStyle(), GK_EDIT_HSCROLL);
  ClickChar(4);
  Type("!");
  EXPECT_EQ(Text(), "kept!");
}

}  // namespace
