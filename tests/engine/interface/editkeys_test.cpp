// The edit box's keyboard: ProcessKey by a table of cases, then typing, the
// clipboard and navigation through the real frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/interface/editbox.h"
#include "tests/engine/interface/edit_env.h"

namespace {

// Stands for no sound in the table; KeysByTable turns it into an empty list of played sounds.
constexpr int32_t kNone = 0;
constexpr int32_t C = GK_MOD_CTRL, S = GK_MOD_SHIFT, A = GK_MOD_ALT;

// One row is the box's state before a key, the key itself, and the text, caret, selection, result
// and sound expected after it. The start of a selection is where it began and the caret is its
// moving end.
struct KeyCase {
  const char* text;
  int32_t caret, start;  // start -1: no selection
  uint32_t style;
  int32_t maxLength;
  int32_t key, character, modifiers;
  const char* out;
  int32_t outCaret, outStart;  // outStart -1: no selection
  int32_t result, sound;
};

// KeysByTable puts this into its trace, so a failed check names the row by its text, caret and
// key.
std::ostream& operator<<(std::ostream& os, const KeyCase& c) {
  return os << '"' << c.text << "\" caret " << c.caret << " key " << c.key << " char " << c.character << " mods "
            << c.modifiers;
}

constexpr uint32_t kMulti = GK_EDIT_MULTILINE | GK_EDIT_TEXT_NO_SLACK;
// The lines start at 0, 5 and 10 and the text is 14 long, so column 1 is 1, 6 and 11.
const char* const kLines = "aaaa\nbbbb\ncccc";

// Some results are easy to misjudge. Backspace at the start and Delete at the end remove nothing
// yet still report a deletion with its sound, and Up on the first of several lines reports a move
// though the caret stays. On a single line Up and Down act like Left and Right. A typed character
// replaces the selection: in "abcd" with 1 to 3 selected, "x" gives "axd" with the caret at 2. A
// plain Right with 2 to 4 selected drops the selection and steps from the caret, to 5. Select-all
// reports the same result as typing.
const KeyCase kKeyCases[] = {
    // Typing and its filters.
    {"ab", 2, -1, 0, -1, 'C', 'c', 0, "abc", 3, -1, GK_EDIT_TYPED, kEditThird},
    {"ab", 1, -1, 0, -1, 'C', 'c', 0, "acb", 2, -1, GK_EDIT_TYPED, kEditThird},
    {"ab", 2, -1, GK_EDIT_DIGITS, -1, 'A', 'a', 0, "ab", 2, -1, GK_EDIT_NOTHING, kNone},
    {"ab", 2, -1, GK_EDIT_DIGITS, -1, '7', '7', 0, "ab7", 3, -1, GK_EDIT_TYPED, kEditThird},
    {"", 0, -1, GK_EDIT_UPPER, -1, 'Q', 'q', 0, "Q", 1, -1, GK_EDIT_TYPED, kEditThird},
    {"", 0, -1, GK_EDIT_LOWER, -1, 'Q', 'Q', S, "q", 1, -1, GK_EDIT_TYPED, kEditThird},
    {"ab", 2, -1, 0, -1, 'X', 'x', A, "ab", 2, -1, GK_EDIT_NOTHING, kNone},
    {"ab", 2, -1, 0, -1, 'X', 24, C, "ab", 2, -1, GK_EDIT_NOTHING, kNone},
    {"ab", 2, -1, 0, 2, 'C', 'c', 0, "ab", 2, -1, GK_EDIT_NOTHING, kNone},  // full
    {"abcd", 3, 1, 0, -1, 'X', 'x', 0, "axd", 2, -1, GK_EDIT_TYPED, kEditThird},
    {"ab", 2, -1, 0, -1, 13, 13, 0, "ab", 2, -1, GK_EDIT_NOTHING, kNone},
    {"ab", 2, -1, kMulti | GK_EDIT_ENTER_NEWLINE, -1, 13, 13, 0, "ab\n", 3, -1, GK_EDIT_TYPED, kEditThird},
    {"ab", 2, -1, 0, -1, 9, 9, 0, "ab", 2, -1, GK_EDIT_NOTHING, kNone},
    {"\xE9t\xE9", 3, -1, 0, -1, 0, 0xE0, 0, "\xE9t\xE9\xE0", 4, -1, GK_EDIT_TYPED, kEditThird},
    // Deleting.
    {"ab", 2, -1, 0, -1, 8, 8, 0, "a", 1, -1, GK_EDIT_DELETED, kEditRelease},
    {"ab", 0, -1, 0, -1, 8, 8, 0, "ab", 0, -1, GK_EDIT_DELETED, kEditRelease},
    {"abcd", 3, 1, 0, -1, 8, 8, 0, "ad", 1, -1, GK_EDIT_DELETED, kEditRelease},
    {"ab", 0, -1, 0, -1, 46, 0, 0, "b", 0, -1, GK_EDIT_DELETED, kEditRelease},
    {"ab", 2, -1, 0, -1, 46, 0, 0, "ab", 2, -1, GK_EDIT_DELETED, kEditRelease},
    // Moving by character and word; Shift selects, a plain move collapses.
    {"ab", 0, -1, 0, -1, GK_KEY_LEFT, 0, 0, "ab", 0, -1, GK_EDIT_NOTHING, kNone},
    {"ab", 2, -1, 0, -1, GK_KEY_LEFT, 0, 0, "ab", 1, -1, GK_EDIT_MOVED, kEditHover},
    {"ab", 2, -1, 0, -1, GK_KEY_RIGHT, 0, 0, "ab", 2, -1, GK_EDIT_NOTHING, kNone},
    {"one two", 5, -1, 0, -1, GK_KEY_LEFT, 0, C, "one two", 4, -1, GK_EDIT_MOVED, kEditHover},
    {"one two", 4, -1, 0, -1, GK_KEY_LEFT, 0, C, "one two", 0, -1, GK_EDIT_MOVED, kEditHover},
    {"one two", 0, -1, 0, -1, GK_KEY_RIGHT, 0, C, "one two", 4, -1, GK_EDIT_MOVED, kEditHover},
    {"one two", 4, -1, 0, -1, GK_KEY_RIGHT, 0, C, "one two", 7, -1, GK_EDIT_MOVED, kEditHover},
    {"abcdef", 2, -1, 0, -1, GK_KEY_RIGHT, 0, S, "abcdef", 3, 2, GK_EDIT_MOVED, kEditHover},
    {"abcdef", 3, 2, 0, -1, GK_KEY_RIGHT, 0, S, "abcdef", 4, 2, GK_EDIT_MOVED, kEditHover},
    {"abcdef", 4, 2, 0, -1, GK_KEY_RIGHT, 0, 0, "abcdef", 5, -1, GK_EDIT_MOVED, kEditHover},
    {"abcdef", 3, -1, 0, -1, GK_KEY_HOME, 0, 0, "abcdef", 0, -1, GK_EDIT_MOVED, kEditHover},
    {"abcdef", 3, -1, 0, -1, GK_KEY_END, 0, S, "abcdef", 6, 3, GK_EDIT_MOVED, kEditHover},
    {"abcdef", 3, -1, 0, -1, GK_KEY_UP, 0, 0, "abcdef", 2, -1, GK_EDIT_MOVED, kEditHover},
    {"abcdef", 3, -1, 0, -1, GK_KEY_DOWN, 0, 0, "abcdef", 4, -1, GK_EDIT_MOVED, kEditHover},
    {"abcdef", 3, -1, 0, -1, GK_KEY_PAGE_DOWN, 0, 0, "abcdef", 3, -1, GK_EDIT_NOTHING, kNone},
    // Visual lines.
    {kLines, 6, -1, kMulti, -1, GK_KEY_UP, 0, 0, kLines, 1, -1, GK_EDIT_MOVED, kEditHover},
    {kLines, 6, -1, kMulti, -1, GK_KEY_DOWN, 0, 0, kLines, 11, -1, GK_EDIT_MOVED, kEditHover},
    {kLines, 1, -1, kMulti, -1, GK_KEY_UP, 0, 0, kLines, 1, -1, GK_EDIT_MOVED, kEditHover},
    {kLines, 7, -1, kMulti, -1, GK_KEY_HOME, 0, 0, kLines, 5, -1, GK_EDIT_MOVED, kEditHover},
    {kLines, 7, -1, kMulti, -1, GK_KEY_END, 0, 0, kLines, 9, -1, GK_EDIT_MOVED, kEditHover},
    {kLines, 7, -1, kMulti, -1, GK_KEY_END, 0, C, kLines, 14, -1, GK_EDIT_MOVED, kEditHover},
    // Select-all keeps the whole text whatever the caret did.
    {"abc", 1, -1, 0, -1, 'A', 1, C, "abc", 3, 0, GK_EDIT_TYPED, kEditThird},
    {"abc", 1, -1, 0, -1, 'A', 1, C | S, "abc", 3, 0, GK_EDIT_TYPED, kEditThird},
    // A read-only box edits nothing.
    {"ab", 1, -1, GK_EDIT_READ_ONLY, -1, 'C', 'c', 0, "ab", 1, -1, GK_EDIT_NOTHING, kNone},
};

class EditKeysTest : public EditTest {};

// All rows share one box, so every part of the state a row depends on is set again before its key.
TEST_F(EditKeysTest, KeysByTable) {
  GKIEditButton* box = Make({EditControl(kEdit, 0)});
  ASSERT_NE(box, nullptr);
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(::testing::Message() << c);
    box->SetEditStyle(c.style);
    box->SetMaxLength(c.maxLength);
    // Here -1 leaves the maximum set just above in force; the row that refuses a character because
    // "ab" already fills its maximum of 2 depends on that. The selection has to come after the
    // text, because its ends are cut to the text's length.
    box->SetText(c.text, -1);
    box->SetSelection(c.start, c.caret);
    // Drops whatever was played earlier, so that the comparison at the end sees this key's sound
    // alone.
    Played().clear();
    EXPECT_EQ(box->ProcessKey(c.key, c.character, c.modifiers), c.result);
    EXPECT_STREQ(box->GetText(), c.out);
    EXPECT_EQ(box->GetCaret(), c.outCaret);
    int32_t start = 0;
    const bool selection = box->GetSelection(&start, nullptr);
    EXPECT_EQ(selection ? start : -1, c.outStart);
    EXPECT_EQ(Played(), c.sound ? std::vector<int32_t>{c.sound} : std::vector<int32_t>{});
  }
}

// The box was neither clicked nor given the focus, so it has no caret, and even select-all must
// not create one. GKEditKey finds the box by id and returns -1 for an id without an edit box,
// which differs from a key that did nothing.
TEST_F(EditKeysTest, ABoxWithoutACaretEditsNothing) {
  GKIEditButton* box = Make({EditControl(kEdit, 0, "ab")});
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->GetCaret(), -1);
  // The braces make 'A' an int32_t like the other entries; a range-for over a braced list needs
  // one common type.
  for (int32_t key : {8, 46, GK_KEY_LEFT, GK_KEY_RIGHT, GK_KEY_HOME, int32_t{'A'}}) {
    EXPECT_EQ(GKEditKey(kEdit, key, key == 8 ? 8 : 0, key == 'A' ? C : 0), GK_EDIT_NOTHING);
    EXPECT_EQ(box->GetCaret(), -1);
    int32_t start = 0;
    EXPECT_FALSE(box->GetSelection(&start, nullptr));
    EXPECT_EQ(start, -1);
  }
  EXPECT_STREQ(box->GetText(), "ab");
  EXPECT_EQ(GKEditKey(999, 'A', 'a', 0), -1);
}

TEST_F(EditKeysTest, PagesMoveTheViewAndTheCaretAndStopAtTheEnds) {
  std::string text;
  for (int i = 0; i < 9; ++i) text += (i ? "\nrow" : "row") + std::to_string(i);
  GKIEditButton* box = Make({EditControl(kEdit, kMulti)});
  ASSERT_NE(box, nullptr);
  box->SetText(text.c_str(), -1);
  box->SetSelection(-1, 1);  // row0, after its "r"
  EXPECT_EQ(box->ProcessKey(GK_KEY_PAGE_DOWN, 0, 0), GK_EDIT_MOVED);
  EXPECT_EQ(box->GetFirstVisibleLine(), 2);
  EXPECT_EQ(box->GetCaret(), 2 * 5 + 1);
  for (int i = 0; i < 2; ++i) box->ProcessKey(GK_KEY_PAGE_DOWN, 0, 0);
  EXPECT_EQ(box->GetFirstVisibleLine(), 6);
  EXPECT_EQ(box->GetCaret(), 6 * 5 + 1);
  // Past the last page the caret goes down what the view could not, then to the end.
  box->ProcessKey(GK_KEY_PAGE_DOWN, 0, 0);
  EXPECT_EQ(box->GetFirstVisibleLine(), 7);
  EXPECT_EQ(box->GetCaret(), 8 * 5 + 1);
  box->ProcessKey(GK_KEY_PAGE_DOWN, 0, 0);
  EXPECT_EQ(box->GetFirstVisibleLine(), 7);
  EXPECT_EQ(box->GetCaret(), static_cast<int32_t>(text.size()));
  for (int i = 0; i < 5; ++i) box->ProcessKey(GK_KEY_PAGE_UP, 0, 0);
  EXPECT_EQ(box->GetFirstVisibleLine(), 0);
  EXPECT_EQ(box->GetCaret(), 0);
}

TEST_F(EditKeysTest, TypingGoesThroughTheFrameOneCharacterAtATime) {
  GKIEditButton* box = Make({EditControl(kEdit, 0)});
  ASSERT_NE(box, nullptr);
  ClickChar(0);
  Type("Pr");
  pf::headless::Key(pf::VK_LSHIFT, true);
  Type("E");  // a capital typed with Shift selects nothing
  pf::headless::Key(pf::VK_LSHIFT, false);
  Type("nom");
  EXPECT_EQ(Text(), "PrEnom");
  Stroke(pf::VK_LEFT, false, true);
  Stroke(pf::VK_LEFT, false, true);
  // The start stays at 6 where the selection began while the caret moves left of it, so the start
  // can be larger than the caret. Backspace must still remove the characters between them, "om".
  EXPECT_EQ(SelStart(), 6);
  EXPECT_EQ(Caret(), 4);
  Stroke(pf::VK_BACK);
  EXPECT_EQ(Text(), "PrEn");
  Played().clear();
  Type("!");
  EXPECT_EQ(Played(), (std::vector<int32_t>{kEditThird}));
}

TEST_F(EditKeysTest, ControlKeysCopyCutAndPasteThroughTheClipboard) {
  GKIEditButton* box = Make({EditControl(kEdit, 0, "hello world"), EditControl(kOtherEdit, 0, "", 0xFFFFFFFF, 200)});
  ASSERT_NE(box, nullptr);
  // A known text is put on the clipboard first, so that the copy below has something to replace.
  SetClipboardText("before");
  ClickChar(11);
  Stroke('A', true);
  EXPECT_EQ(SelStart(), 0);
  EXPECT_EQ(Caret(), 11);
  Played().clear();
  Stroke('C', true);
  EXPECT_EQ(ClipboardText(), "hello world");
  EXPECT_TRUE(Played().empty());  // copying is silent
  EXPECT_EQ(Text(), "hello world");
  // Into the other box.
  ClickAt(110, 206);
  Stroke('V', true);
  EXPECT_EQ(Text(kOtherEdit), "hello world");
  // Cut the last word of the first.
  ClickChar(11);
  // Five steps from 11 bring the caret to 6 and select "world" without the blank before it.
  for (int i = 0; i < 5; ++i) Stroke(pf::VK_LEFT, false, true);
  Stroke('X', true);
  EXPECT_EQ(Text(), "hello ");
  EXPECT_EQ(ClipboardText(), "world");
  // Nothing selected: Ctrl+C leaves the clipboard alone.
  Stroke('C', true);
  EXPECT_EQ(ClipboardText(), "world");
  // An empty clipboard pastes nothing.
  pf::clip::Open(0);
  pf::clip::Empty();
  pf::clip::Close();
  EXPECT_EQ(box->ProcessKey('V', 22, C), GK_EDIT_NOTHING);
  EXPECT_EQ(Text(), "hello ");
}

// Pasted text passes the same filters as typed text, character by character: digits only, upper
// case, the maximum length. Carriage returns and tabs are dropped, and a newline survives only in
// a box of several lines. The upper-case style leaves the byte 0xE9 as it is.
TEST_F(EditKeysTest, APasteKeepsToTheBoxsFiltersAndRoom) {
  GKIEditButton* box = Make({EditControl(kEdit, 0)});
  ASSERT_NE(box, nullptr);
  struct Case {
    uint32_t style;
    int32_t maxLength;
    const char* clipboard;
    const char* result;
  };
  const Case cases[] = {
      {GK_EDIT_DIGITS, -1, "a1b2\r\n3", "123"},
      {GK_EDIT_UPPER, -1, "Caf\xE9 au lait", "CAF\xE9 AU LAIT"},
      {0, 4, "abcdefgh", "abcd"},
      {kMulti, -1, "x\r\ny\tz", "x\nyz"},
      {0, -1, "one\ntwo", "onetwo"},
  };
  for (const Case& c : cases) {
    box->SetEditStyle(c.style);
    box->SetMaxLength(c.maxLength);
    box->SetText("", -1);
    // Gives the box a caret at 0; without one it would ignore the paste.
    box->SetSelection(-1, 0);
    SetClipboardText(c.clipboard);
    EXPECT_EQ(box->ProcessKey('V', 22, C), GK_EDIT_TYPED) << c.clipboard;
    EXPECT_STREQ(box->GetText(), c.result) << c.clipboard;
  }
}

// The view starts at character 17 here, so a copy that counted from the view instead of from the
// text would take the wrong characters. Caret 40 less five steps selects 35 to 40, which is
// "9ABCD".
TEST_F(EditKeysTest, CopiesAreTheSelectedCharactersWhereverTheViewIs) {
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  GKIEditButton* box =
      Make({EditControl(kEdit, GK_EDIT_HSCROLL, text), EditControl(kOtherEdit, GK_EDIT_PASSWORD, "secret", 0xFFFFFFFF, 200)});
  ASSERT_NE(box, nullptr);
  ClickChar(0);
  Stroke(pf::VK_END);
  ASSERT_EQ(box->GetFirstVisibleChar(), 17);
  for (int i = 0; i < 5; ++i) Stroke(pf::VK_LEFT, false, true);
  Stroke('C', true);
  EXPECT_EQ(ClipboardText(), text.substr(35));
  // A password box gives its mask.
  ClickAt(110, 206);
  Stroke('A', true);
  Stroke('C', true);
  // The copy is taken from what the box displays, one mask character for each of the six in
  // "secret", so the real text does not reach the clipboard.
  EXPECT_EQ(ClipboardText(), "******");
}

// An arrow belongs to the box as long as it can move the caret there; otherwise the key goes on to
// navigation. The focus arrives with everything selected and the caret at 3, so Left moves it to 2
// and the focus stays.
TEST_F(EditKeysTest, ArrowsStayInTheBoxWhileThereIsSomewhereToGo) {
  GKIEditButton* box = Make({EditControl(kEdit, 0, "abc"), EditControl(kOtherEdit, kMulti, "", 0xFFFFFFFF, 200)});
  ASSERT_NE(box, nullptr);
  GKSetFocusHotspot(kEdit, true);
  Frame();
  Stroke(pf::VK_LEFT);
  EXPECT_EQ(GKGetFocusHotspot(), kEdit);
  EXPECT_EQ(Caret(), 2);
  // Down on a single line is navigation: the box below takes the focus, and
  // the key does not move its caret.
  Stroke(pf::VK_DOWN);
  EXPECT_EQ(GKGetFocusHotspot(), kOtherEdit);
  GKIEditButton* lines = GKFindEditButton(kOtherEdit);
  EXPECT_EQ(GKCapturedHotspot, lines);
  lines->SetText("one\\ntwo\\nthree", -1);
  lines->SetSelection(-1, 0);
  Stroke(pf::VK_DOWN);
  EXPECT_EQ(GKGetFocusHotspot(), kOtherEdit);
  // The lines start at 0, 4 and 8, so each Down from column 0 lands on the next start, and the
  // third line scrolls the two-line view by one.
  EXPECT_EQ(Caret(kOtherEdit), 4);
  Stroke(pf::VK_DOWN);
  EXPECT_EQ(Caret(kOtherEdit), 8);
  EXPECT_EQ(lines->GetFirstVisibleLine(), 1);
  // On the last line Down goes back to navigation.
  GKInput.virtualKey = GK_KEY_DOWN;
  // KeyFocus(1) reads the key from GKInput, so the test sets it there without running a frame. It
  // returns 0 to pass the key on and -1 to keep it from navigation: on the last line, at caret 8,
  // Down is passed on, while Up and Left still have somewhere to go.
  EXPECT_EQ(lines->KeyFocus(1), 0);
  GKInput.virtualKey = GK_KEY_UP;
  EXPECT_EQ(lines->KeyFocus(1), -1);
  GKInput.virtualKey = GK_KEY_LEFT;
  EXPECT_EQ(lines->KeyFocus(1), -1);
  EXPECT_EQ(box->KeyFocus(1), 0);  // the mouse is the other box's
  GKInput.virtualKey = 'A';
  EXPECT_EQ(lines->KeyFocus(1), 0);
}

}  // namespace
