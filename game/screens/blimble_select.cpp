/*
 * Runs the puzzle chooser: a list of the current series' puzzles, a second list of the series, and
 * a one-second slide that swaps the two. ReadPuzzleHeaders gathers PuzzleEntries from file headers
 * and FillPuzzleList turns them into rows in the same order, so a selected row doubles as an index
 * for Play and for the icon drawing. Clicks merely set ChooserListMode; ChooserSlideTrack sees it
 * differ from ChooserPreviousMode and animates the change. ShowBlimbleSelect must run first,
 * because Back restores the values it saves.
 */
#include "game/screens/blimble_select.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/dirlist.h"
#include "engine/core/file.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/soundroute.h"
#include "engine/core/strings.h"
#include "engine/core/timer.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/button.h"
#include "engine/interface/interface.h"
#include "engine/interface/scrollbar.h"
#include "game/framework/game_text.h"
#include "game/framework/message_dialog.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/framework/win_control.h"
#include "game/machine/edit/editing.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/sim/twoplayer.h"
#include "game/screens/credits.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/scroll_wheel.h"

// 1 while the puzzles are listed, 0 while the series are. Writing it is the request for a slide.
int32_t ChooserListMode = 1;
// The mode the slide last acted on; equal to ChooserListMode once a change has been taken up.
int32_t ChooserPreviousMode = 1;
// Parallel to the rows of CHOOSER_LIST: any change here needs the list refilled, or a row would
// point at another puzzle.
std::vector<PuzzleListEntry> PuzzleEntries;

namespace {

constexpr int32_t kRowHeight = 29;
constexpr int32_t kVisibleRows = 10;
// Unreadable stock files tolerated in one scan, counted in total and not in a row.
constexpr int32_t kStockMisses = 10;
constexpr int32_t kStockFiles = 100;  // "%02d" names
constexpr int32_t kStockTitleBytes = 300;
constexpr int32_t kHomeTitleBytes = 35;
constexpr uint32_t kSlideMs = 1000;
constexpr int32_t kToSeriesSound = 3927;
constexpr int32_t kToPuzzlesSound = 3928;
// Indexed by an entry's status: "*" when solved, "?" otherwise. This is the first column's text,
// which DrawItem replaces with an icon when icons are loaded.
constexpr const char* kMarks[2] = {"?", "*"};

bool volumeOpen = false;
// MachineModified and the level as they were on entry, put back by Back when the player leaves
// without choosing.
int32_t entryModified = 0;
int32_t entryLevel = 0;
int32_t entryArg = 0;
GKTimer slideTimer(kSlideMs, 0);
// Set once a slide has exchanged the two lists, so that the exchange happens once per slide;
// cleared at each start.
bool wipeSwapped = false;

bool HomeSeries() { return UserProfile::GetCurrentSeries() == CHOOSER_HOME_SERIES; }

int32_t RowCount() {
  GKIListBox* list = GKFindListBox(CHOOSER_LIST);
  return list ? list->GetItemCount() : 0;
}

int32_t FrameCount(uint32_t id) {
  GKIButton* b = GKFindButton(id);
  return b ? b->frameCount : 0;
}

// Skips an unchanged frame, so a slide polled more often than its frames advance asks for no
// needless redraw.
void SetFrame(uint32_t id, int32_t frame) {
  if (GKGetButtonFrame(id) == frame) return;
  GKSetButtonFrame(id, frame);
  if (!IsControlHidden(id)) GKSetHotspotRedraw(1, id, 0);
}

// The frame at t ms of the slide. With 11 frames, t = 250 gives 10 * 250 / 1000 = 2 and t = 1000
// gives 10, the last. Because the division rounds down, the last frame is reached at the full
// second and not before, which ChooserSlideTrack relies on to detect the end. A missing button
// counts as 0 frames and gives 0.
int32_t Forward(uint32_t id, uint32_t t) { return std::max(0, FrameCount(id) - 1) * static_cast<int32_t>(t) / 1000; }
// The mirror of Forward: with 11 frames, 10 - 2 = 8 at t = 250 and 0 at t = 1000.
int32_t Backward(uint32_t id, uint32_t t) { return std::max(0, FrameCount(id) - 1) - Forward(id, t); }

uint32_t SeriesFrame() { return HomeSeries() ? CHOOSER_FRAME_HOME : CHOOSER_FRAME_STOCK; }

// Reads a little-endian u16; false at the end of the data.
bool ReadU16(GKFile& f, uint16_t& v) {
  uint8_t b[2];
  if (f.Read(b, 2) != 2) return false;
  v = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

// The number a home-made file's name carries from its fifth character.
int32_t NameNumber(const char* name) {
  if (std::strlen(name) < 5) return 0;
  // Digits past the ninth are dropped, which keeps the value within an int32_t: "HOME0042.LEV"
  // gives 42, and a name without a digit in fifth place gives 0.
  int32_t n = 0;
  for (const char* p = name + 4; *p >= '0' && *p <= '9'; ++p) n = n < 100000000 ? n * 10 + (*p - '0') : n;
  return n;
}

void DrawIncoming(uint32_t listId) {
  auto* list = dynamic_cast<GKIListBox*>(GKFindButton(listId));
  if (!list) return;
  // Drawn at once and not merely marked for redraw, since Wipe paints the background over part of
  // it straight afterwards.
  list->RedrawFully();
  list->Draw();
}

void PaintBackground(const GKRect& area) {
  GKIButton* bg = GKFindButton(CHOOSER_BACKGROUND);
  if (!bg || !bg->buffer || area.w <= 0 || area.h <= 0) return;
  GKBuffer* b = bg->buffer;
  const GKRect old = b->ClipRect();
  GKRect clip(area);
  // Intersecting with the clip already set keeps the drawing inside what the caller allowed; the
  // old clip is put back at the end.
  clip.Intersect(old);
  if (clip.w <= 0 || clip.h <= 0) return;
  b->SetClipRectXYWH(clip.x, clip.y, clip.w, clip.h);
  // Makes the button forget what it last drew, so that an unchanged frame still gets painted.
  bg->lastDrawnFrame = -1;
  bg->Draw();
  b->SetClipRectXYWH(old.x, old.y, old.w, old.h);
}

// The list change half way: the old list is covered from the bottom up, then
// the new one uncovered from the top down.
void Wipe(uint32_t t, bool toPuzzles) {
  GKIButton* list = GKFindButton(CHOOSER_LIST);
  if (!list) return;
  // The puzzle list's rectangle serves for both directions, even while the series list is the one
  // being uncovered.
  const GKRect r(list->x, list->y, list->w, list->h);
  const int64_t h = r.h;
  if (t >= 500) {
    const uint32_t in = toPuzzles ? CHOOSER_LIST : CHOOSER_SERIES_LIST;
    const uint32_t out = toPuzzles ? CHOOSER_SERIES_LIST : CHOOSER_LIST;
    // Tested against a flag and not against t == 500, because a slow frame may jump well past the
    // half.
    if (!wipeSwapped) {
      wipeSwapped = true;
      HideControl(out);
      HideControl(toPuzzles ? CHOOSER_SERIES_HEADING : CHOOSER_HEADING);
      GKEraseButton(toPuzzles ? CHOOSER_SERIES_HEADING : CHOOSER_HEADING);
      // Shown without a redraw of its own: the wipe draws it.
      GKClearHotspotFlags(GK_HOT_HIDDEN | GK_HOT_DISABLED, in, 0);
      ShowControl(toPuzzles ? CHOOSER_HEADING : CHOOSER_SERIES_HEADING);
    }
    // The whole list is redrawn at every step, then its still covered lower part is painted over.
    DrawIncoming(in);
    // Height still covered. For a list 290 high, t = 500 leaves 290, t = 750 leaves 290 - 145 =
    // 145, and t = 1000 leaves 0, which PaintBackground ignores.
    const int32_t e = static_cast<int32_t>(h - (static_cast<int64_t>(t) - 500) * 2 * h / 1000);
    PaintBackground(GKRect(r.x, r.y + r.h - e, r.w, e));
  } else {
    // Height covered so far, growing from the bottom edge: 290 high at t = 250 gives 145.
    const int32_t e = static_cast<int32_t>(static_cast<int64_t>(t) * 2 * h / 1000);
    PaintBackground(GKRect(r.x, r.y + r.h - e, r.w, e));
  }
}

void ReleaseSlide(GKHotspot* slide) {
  // The capture is dropped only if the slide holds it, so another hotspot's capture survives.
  if (GKCapturedHotspot == slide) GKCapturedHotspot = nullptr;
}

// Back while the series list is shown: the slide runs back to the puzzles.
void BackToPuzzles() {
  // Reads the current series, so a newly chosen series has to be selected before this is called.
  const bool home = HomeSeries();
  HideControl(home ? CHOOSER_FRAME_STOCK : CHOOSER_FRAME_HOME);
  const uint32_t shown = home ? CHOOSER_FRAME_HOME : CHOOSER_FRAME_STOCK;
  // The frame picture starts at 0 because the slide to the puzzles runs it forward.
  GKSetButtonFrame(shown, 0);
  ShowControl(shown);
  ChooserListMode = 1;
}

void GoToPlayfield() {
  if (GameMode == 1) {
    gScreenEntries.showPlayfieldBuild();
  } else if (GameMode == 2) {
    TwoPlayerGame::Instance().lastLevel = -1;  // a new puzzle: a new turn at once
    gScreenEntries.showPlayfield2Play();
  } else {
    gScreenEntries.showPlayfieldBlimble();
  }
}

int32_t SelectedEntry() {
  GKIListBox* list = GKFindListBox(CHOOSER_LIST);
  if (!list) return -1;
  const int32_t row = list->GetSelectedItem();
  // Checked against PuzzleEntries as well as for a missing selection, so callers may index with
  // any result that is not -1.
  return row >= 0 && row < static_cast<int32_t>(PuzzleEntries.size()) ? row : -1;
}

void Play() {
  const int32_t row = SelectedEntry();
  if (HomeSeries()) {
    if (row < 0) return;
    const PuzzleListEntry& e = PuzzleEntries[static_cast<size_t>(row)];
    const std::string path = HomeMachineFolder + "\\" + e.file;
    char title[PUZZLE_TITLE_SIZE];
    // The header is tried before the load, so a file that is not a puzzle is refused before
    // HomeMachineFile changes. The title itself is not used here.
    if (!ReadPuzzleHeader(path.c_str(), kHomeTitleBytes, title)) {
      MessageDialog(GameText::Get(2, 8), GameText::GetGeneral(0), nullptr);
      return;
    }
    HomeMachineFile = e.file;
    // A file damaged past its header reads as nothing: said, and the chooser stays.
    if (!LoadMachine(path.c_str(), GameMode)) {
      MessageDialog(GameText::Get(2, 8), GameText::GetGeneral(0), nullptr);
      return;
    }
  } else {
    if (row < 0) return;
    const PuzzleListEntry& e = PuzzleEntries[static_cast<size_t>(row)];
    // In modes 1 and 6 a stock puzzle opens only once it is solved; otherwise the player gets a
    // message and stays in the chooser.
    if ((GameMode == 1 || GameMode == 6) &&
        UserProfile::GetLevelState(UserProfile::GetLevelIndex(UserProfile::GetCurrentSeries(), e.number)) !=
            LEVEL_SOLVED) {
      MessageDialog(GameText::Get(2, 0), GameText::GetGeneral(0), nullptr);
      return;
    }
    const int32_t series = UserProfile::GetCurrentSeries();
    if (e.number < 0 || e.number >= UserProfile::GetSeriesLevelCount(series)) return;
    UserProfile::StartLevel(e.number);
    // An empty name marks that the machine in play is not a home-made file.
    HomeMachineFile.clear();
  }
  GoToPlayfield();
}

void Back() {
  // From the series list, Back merely returns to the puzzles; a second Back leaves the screen.
  if (ChooserListMode == 0) {
    BackToPuzzles();
    return;
  }
  UserProfile::SetCurrentLevel(entryLevel);
  if (GameMode == 1) {
    MachineModified = entryModified;
    gScreenEntries.showPlayfieldBuild();
  } else if (GameMode == 2) {
    gScreenEntries.showPlayfield2Play();
  } else {
    gScreenEntries.showPlayfieldBlimble();
  }
}

void SeriesChosen() {
  GKIListBox* series = GKFindListBox(CHOOSER_SERIES_LIST);
  const int32_t row = series ? series->GetSelectedItem() : -1;
  // The row is the series number, since BlimbleSelectInit adds the series in order from 0.
  if (row < 0 || row >= GAME_SERIES_COUNT) return;
  UserProfile::SelectSeries(row);
  SetControlText(CHOOSER_HEADING, UserProfile::GetSeriesName(row));
  // Refilled before the slide starts, because the slide asks for the row count of the new list to
  // decide how its second part moves.
  FillPuzzleList();
  BackToPuzzles();
}

void StartChooserCredits() {
  ToggleControl(CHOOSER_CREDITS_AREA);
  // Both lists and headings go, whichever mode is showing; CreditsEnded brings back the pair that
  // fits ChooserListMode. The puzzle heading is also the scroller's text control, hence its new
  // text below.
  for (uint32_t id : {CHOOSER_HEADING, CHOOSER_LIST, CHOOSER_SERIES_HEADING, CHOOSER_SERIES_LIST}) {
    HideControl(id);
    GKEraseButton(id);
  }
  SetControlText(CHOOSER_HEADING, GameText::Get(1, 5));
  StartCredits();
}

void CreditsEnded() {
  SetControlText(CHOOSER_HEADING, GameText::Get(2, 13));
  // The mode does not change during the credits, so it still tells which list was showing.
  if (ChooserListMode == 1) {
    ShowControl(CHOOSER_HEADING);
    ShowControl(CHOOSER_LIST);
    HideControl(CHOOSER_SERIES_HEADING);
  } else {
    ShowControl(CHOOSER_SERIES_HEADING);
    ShowControl(CHOOSER_SERIES_LIST);
    HideControl(CHOOSER_HEADING);
  }
}

}  // namespace

// ---- The list ----------------------------------------------------------------------------------

BlimbleSelectListBox::BlimbleSelectListBox() : GKIStringListBox(nullptr, GK_BUTTON_STRING_LIST, nullptr) {}

BlimbleSelectListBox::~BlimbleSelectListBox() { SetIcons(nullptr); }

void BlimbleSelectListBox::SetIcons(GKAnim* icons) {
  // The list owns its icons: a replaced set is removed, while setting the same one again leaves it
  // alone.
  if (icons_ && icons_ != icons) icons_->Remove();
  icons_ = icons;
}

bool BlimbleSelectListBox::DrawItem(int32_t index, int32_t px, int32_t py, int32_t flags) {
  // Home-made rows have no icon column and are drawn as plain text, as are the others when the
  // icons failed to load.
  if (index < 0 || index >= Items().GetSize() || HomeSeries() || !icons_)
    return GKIStringListBox::DrawItem(index, px, py, flags);
  // The row without its first column's text, then the icon in that column.
  GKIStringItem& item = GetItem(index);
  char* text = item.text;
  char* tab = text ? std::strchr(text, '\t') : nullptr;
  // For "*\t3. \tTitle" the text now starts at the first tab, leaving column one empty and the
  // others in place. The item's own pointer must come back right after the drawing, since it is
  // the one the list keeps.
  if (tab) item.text = tab;
  const bool drawn = GKIStringListBox::DrawItem(index, px, py, flags);
  item.text = text;
  if (!drawn || !buffer) return drawn;
  const int32_t status = index < static_cast<int32_t>(PuzzleEntries.size()) ? PuzzleEntries[index].status : 0;
  // Status is the icon frame, clamped so that a short icon file still gives a valid frame.
  const int32_t frame = std::clamp(status, 0, std::max(0, icons_->GetFrameCount() - 1));
  GKRect icon;
  if (!icons_->GetFrameRect(frame, icon)) return drawn;
  const int32_t column = GetColumnCount() > 0 ? GetColumn(0).width : icon.w;
  const int32_t rowH = GetItemHeight(index);
  GKBuffer* previous = GKSetCurrentBuffer(buffer);
  // Centres the icon in the column and row: a 24 wide icon in a 40 wide column starts 8 in.
  // Subtracting icon.x and icon.y cancels the frame's own offset.
  icons_->DrawFrame(frame, px + (column - icon.w) / 2 - icon.x, py + (rowH - icon.h) / 2 - icon.y, 0);
  GKSetCurrentBuffer(previous);
  return drawn;
}

// ---- Files ---------------------------------------------------------------------------------

bool ReadPuzzleHeader(const char* path, int32_t maxTitle, char (&title)[PUZZLE_TITLE_SIZE]) {
  title[0] = '\0';
  GKFile f;
  if (!path || !f.Open(path, "rb")) return false;
  uint16_t magic = 0, version = 0;
  // Accepts versions 256 to 277; a file too short for both numbers fails here too.
  if (!ReadU16(f, magic) || !ReadU16(f, version) || magic != PUZZLE_MAGIC || version < 256 || version > 277)
    return false;
  if (version > 274) {
    uint8_t skip[5];
    // Versions 275 and 276 skip 2 bytes and 277 skips 5; up to 274 the title follows the version
    // directly.
    const int32_t n = version < 277 ? 2 : 5;  // the flag byte and the background colour
    if (f.Read(skip, n) != n) return false;
  }
  bool complete = false;
  // Whether the title came complete is not checked, so a cut title still counts as a readable
  // header.
  f.ReadString(title, sizeof title, maxTitle, &complete);
  // Control characters become spaces. A tab left in a title would be taken for a column break in
  // the list.
  for (char& c : title)
    if (c != '\0' && static_cast<unsigned char>(c) < 0x20) c = ' ';
  return true;
}

void ReadPuzzleHeaders(int32_t series) {
  GKFreeDirectoryList();
  CurrentSeries = series;
  PuzzleEntries.clear();
  if (series == CHOOSER_HOME_SERIES) {
    const char** names = GKListDirectory(HomeMachineFolder.c_str(), UserProfile::GetLevelFileName(series, 0), GK_LIST_SORT);
    if (!names) return;
    for (const char** n = names; *n; ++n) {
      const std::string path = HomeMachineFolder + "\\" + *n;
      PuzzleListEntry e;
      char title[PUZZLE_TITLE_SIZE];
      // An unreadable home-made file is left out without ending the scan, unlike the limited
      // misses of stock series.
      if (!ReadPuzzleHeader(path.c_str(), kHomeTitleBytes, title)) continue;
      std::string stem = *n;
      if (const size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
      const std::string text = stem + ": " + title;
      // Stops one byte short of the array, so a long stem and title are cut and the final byte
      // stays untouched.
      text.copy(e.title, sizeof e.title - 1);
      e.number = NameNumber(*n);
      e.status = 1;
      e.file = *n;
      PuzzleEntries.push_back(std::move(e));
    }
    GKFreeDirectoryList();
    return;
  }
  const std::string prefix = UserProfile::GetLevelFileName(series, 0) ? UserProfile::GetLevelFileName(series, 0) : "";
  // Capped at 100, as a third digit would not fit the two-digit file names.
  const int32_t count = std::min(UserProfile::GetSeriesLevelCount(series), kStockFiles);
  int32_t misses = 0;
  for (int32_t n = 0; n < count && misses < kStockMisses; ++n) {
    const int32_t state = UserProfile::GetLevelState(UserProfile::GetLevelIndex(series, n));
    // Such levels are passed over before their file is opened, so they do not count as misses.
    if (state == LEVEL_DONE) continue;
    char name[64];
    std::snprintf(name, sizeof name, "%s%02d.LEV", prefix.c_str(), n);
    PuzzleListEntry e;
    // Ten failures end the scan, which spares trying every remaining number of a series whose
    // files are absent.
    if (!ReadPuzzleHeader(name, kStockTitleBytes, e.title)) {
      ++misses;
      continue;
    }
    e.number = n;
    e.status = state == LEVEL_SOLVED ? 1 : 0;
    PuzzleEntries.push_back(std::move(e));
  }
}

void FillPuzzleList() {
  const int32_t series = UserProfile::GetCurrentSeries();
  ReadPuzzleHeaders(series);
  GKIStringListBox* list = GKFindStringListBox(CHOOSER_LIST);
  if (!list) return;
  list->Reset();
  int32_t selected = -1;
  for (size_t i = 0; i < PuzzleEntries.size(); ++i) {
    const PuzzleListEntry& e = PuzzleEntries[i];
    const int32_t row = static_cast<int32_t>(i);
    if (series == CHOOSER_HOME_SERIES) {
      list->AddItem(e.title, e.number);
      // Reselects the home-made file last loaded; the first match wins.
      if (selected < 0 && GKStrICmp(e.file.c_str(), HomeMachineFile.c_str()) == 0) selected = row;
    } else {
      char text[PUZZLE_TITLE_SIZE + 24];
      // Shows the row's position, not the level number: if level 1 is skipped, level 2 appears as
      // "2." yet keeps 2 as its item value.
      std::snprintf(text, sizeof text, "%s\t%d. \t%s", kMarks[e.status & 1], row + 1, e.title);
      list->AddItem(text, e.number);
      if (selected < 0 && e.number == UserProfile::GetLevelNumberInSeries()) selected = row;
    }
  }
  const int32_t rows = list->GetItemCount();
  // With no match the first row is taken, so Play has a target whenever the list is not empty.
  if (selected < 0 && rows > 0) selected = 0;
  if (selected >= 0) list->SelectItem(selected, 1);
  // Puts the selection at the top unless that would leave blank rows below. Row 12 of 15 gives
  // min(12, 5) = 5; with 4 rows the result is -6, raised to 0 on the next line.
  int32_t first = std::min(std::max(selected, 0), rows - kVisibleRows);
  list->SetTopItem(std::max(first, 0));
  list->UpdateScrollBar();
  GKSetHotspotRedraw(1, CHOOSER_LIST, 0);
  GKSetHotspotRedraw(1, CHOOSER_SCROLL, 0);
}

void UpdateChooserControls() {
  const bool home = HomeSeries();
  for (uint32_t id : {CHOOSER_FRAME_HOME, CHOOSER_SERIES_HOME, CHOOSER_FOLDER}) home ? ShowControl(id) : HideControl(id);
  for (uint32_t id : {CHOOSER_FRAME_STOCK, CHOOSER_SERIES_STOCK}) home ? HideControl(id) : ShowControl(id);
  for (uint32_t id : {CHOOSER_FRAME_HOME, CHOOSER_SERIES_HOME, CHOOSER_FOLDER, CHOOSER_FRAME_STOCK, CHOOSER_SERIES_STOCK})
    if (IsControlHidden(id)) GKEraseButton(id);
  // Left alone in series mode, where the slide has hidden the scroll bar on purpose.
  if (ChooserListMode == 1) {
    const bool few = RowCount() <= kVisibleRows;
    for (uint32_t id : {CHOOSER_SCROLL, CHOOSER_WHEEL, CHOOSER_COLLAPSED}) {
      if (few) {
        HideControl(id);
        GKEraseButton(id);
      } else {
        ShowControl(id);
      }
    }
  }
}

uint32_t ChooserSlideTrack(GKHotspot* slide, uint32_t state) {
  const bool changed = ChooserListMode != ChooserPreviousMode;
  const bool holds = GKCapturedHotspot == slide;
  // At rest the callback passes the state through; it works only from a mode change until it gives
  // up the capture.
  if (!changed && !holds) return state & 0xFF;
  if (changed) {
    // Taking up the change here makes the next call see no change, so the timer and sound start
    // once.
    ChooserPreviousMode = ChooserListMode;
    slideTimer.Restart();
    wipeSwapped = false;
    GKPlaySound(ChooserListMode == 1 ? kToPuzzlesSound : kToSeriesSound);
  }
  const uint32_t t = std::min(slideTimer.GetTime(0), kSlideMs);
  const bool few = RowCount() < kVisibleRows + 1;
  const uint32_t frame = SeriesFrame();
  if (ChooserListMode == 1) {
    // The end test needs !changed, since a slide that has just been requested may still stand at
    // this frame. Frame 0 was set by an earlier call with t = 1000, so the wipe has already
    // finished.
    if (!changed && GKGetButtonFrame(CHOOSER_SLIDE) == 0) {
      if (holds) {
        SetFrame(frame, std::max(0, FrameCount(frame) - 1));
        // Shown first and then corrected: UpdateChooserControls hides the scroll bar again when
        // the rows fit without it.
        ShowControl(CHOOSER_SCROLL);
        ShowControl(CHOOSER_PLAY);
        ReleaseSlide(slide);
        UpdateChooserControls();
      }
      return 0;
    }
    GKCapturedHotspot = slide;
    SetFrame(CHOOSER_SLIDE, Backward(CHOOSER_SLIDE, t));
    // With a short list the second part stops half way, where no scroll bar is needed: of 20
    // frames it rests on 20 / 2 - 1 = 9.
    SetFrame(CHOOSER_SLIDE2, t >= 500 && few ? FrameCount(CHOOSER_SLIDE2) / 2 - 1 : Backward(CHOOSER_SLIDE2, t));
    SetFrame(frame, Forward(frame, t));
    Wipe(t, true);
  } else {
    if (!changed && GKGetButtonFrame(CHOOSER_SLIDE) == std::max(0, FrameCount(CHOOSER_SLIDE) - 1)) {
      ReleaseSlide(slide);
      return 0;
    }
    // These belong to the puzzle list and go before the slide moves; UpdateChooserControls brings
    // back the fitting ones when it returns.
    for (uint32_t id : {CHOOSER_SCROLL, CHOOSER_PLAY, CHOOSER_SERIES_STOCK, CHOOSER_SERIES_HOME, CHOOSER_FOLDER}) {
      if (!IsControlHidden(id)) {
        HideControl(id);
        GKEraseButton(id);
      }
    }
    GKCapturedHotspot = slide;
    SetFrame(CHOOSER_SLIDE, Forward(CHOOSER_SLIDE, t));
    // The counterpart for a short list: the part waits for the second half, and at t = 501 with 20
    // frames starts from 19 * 501 / 1000 = 9, where it was left resting.
    if (!few || t > 500) SetFrame(CHOOSER_SLIDE2, Forward(CHOOSER_SLIDE2, t));
    SetFrame(frame, Backward(frame, t));
    Wipe(t, false);
  }
  return GK_TRACK_CONSUMED;
}

// ---- The screen ------------------------------------------------------------------------------

void ShowBlimbleSelect(int32_t arg) {
  // Saved before SelectSeries, which may change the current level.
  entryModified = MachineModified;
  entryLevel = CurrentLevel;
  entryArg = arg;
  if (arg == 1) UserProfile::SelectSeries(CHOOSER_HOME_SERIES);
  OpenScreenVolume(volumeOpen, "BlimbleSelect.gkv");
  GoToScreen("BlimbleSelect.gki", BlimbleSelectProcessLogic, BlimbleSelectInit, nullptr);
}

void BlimbleSelectInit(ProgInterface*, const char*) {
  auto* list = new BlimbleSelectListBox();
  // If the control cannot be taken over, the new list belongs to nobody and is deleted here.
  if (list->TakeOver(CHOOSER_LIST)) {
    list->SetIcons(GKAnim::Load("BSIcons.gka"));
    list->SetItemHeight(-1, kRowHeight);
    SetControlShadow(CHOOSER_LIST, -2, 2);
  } else {
    delete list;
  }
  if (GKIScrollBar* bar = FindScrollBar(CHOOSER_SCROLL)) {
    bar->SetBuddy(CHOOSER_LIST);
    bar->SetTrackRange(21, 260);
  }
  AttachScrollWheel(CHOOSER_SCROLL, CHOOSER_WHEEL);
  AttachCollapsedPicture(CHOOSER_SCROLL, CHOOSER_COLLAPSED);

  SetControlText(CHOOSER_HEADING, UserProfile::GetSeriesName(UserProfile::GetCurrentSeries()));
  SetControlShadow(CHOOSER_HEADING, -1, 2);
  FillPuzzleList();
  SetControlShadow(CHOOSER_SERIES_HEADING, -2, 2);
  SetControlShadow(CHOOSER_SERIES_LIST, -3, 3);
  if (GKIStringListBox* series = GKFindStringListBox(CHOOSER_SERIES_LIST)) {
    series->Reset();
    series->SetItemHeight(-1, kRowHeight);
    for (int32_t s = 0; s < GAME_SERIES_COUNT; ++s) {
      const char* name = UserProfile::GetSeriesName(s);
      series->AddItem(name ? name : "", s);
    }
    const int32_t current = UserProfile::GetCurrentSeries();
    if (current >= 0 && current < GAME_SERIES_COUNT) series->SelectItem(current, 1);
  }
  for (uint32_t id : {CHOOSER_SERIES_HEADING, CHOOSER_SERIES_LIST, CHOOSER_CREDITS_AREA}) HideControl(id);

  GKSetTrackCallback(CHOOSER_SLIDE, ChooserSlideTrack);
  GKSetButtonFrame(CHOOSER_SLIDE, 0);
  GKSetButtonFrame(CHOOSER_SLIDE2, 0);
  // Setting both keeps the first tracking call from starting a slide.
  ChooserListMode = ChooserPreviousMode = 1;
  UpdateChooserControls();
  // The last frame is where a finished slide to the puzzles leaves the picture.
  GKSetButtonFrame(SeriesFrame(), std::max(0, FrameCount(SeriesFrame()) - 1));
  CreditsScroller(CHOOSER_CREDITS_HOST, CHOOSER_HEADING, CHOOSER_CREDITS_AREA);
  ShowControl(CHOOSER_HEADING);  // the scroller hides its text control until it runs
}

uint32_t BlimbleSelectProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case CHOOSER_BACK:
      Back();
      break;
    case CHOOSER_CREDITS:
      StartChooserCredits();
      break;
    case CHOOSER_HELP:
      ShowHelp(25);
      break;
    case CHOOSER_LIST:
      if (GKInput.buttons[0] & GK_BUTTON_DOUBLE) Play();
      break;
    case CHOOSER_SERIES_LIST:
      // One press picks a series, whereas a puzzle needs a double click or the play button.
      if (GKInput.buttons[0] & GK_BUTTON_PRESSED) SeriesChosen();
      break;
    case CHOOSER_PLAY:
      Play();
      break;
    case CHOOSER_SERIES_STOCK:
    case CHOOSER_SERIES_HOME:
      // Nothing else to do here: the slide's callback notices the new mode.
      ChooserListMode = 0;
      break;
    case CHOOSER_FOLDER:
      // The list is read anew after an accepted dialog, and the row count may have changed, so the
      // scroll controls are updated too.
      if (OpenFileDialog("Charger un montage", HomeMachineFolder.c_str(), FILE_DIALOG_OPEN)) {
        FillPuzzleList();
        UpdateChooserControls();
      }
      break;
    case CHOOSER_CREDITS_HOST:
      CreditsEnded();
      break;
    case static_cast<uint32_t>(-1):
      PuzzleEntries.clear();
      GKFreeDirectoryList();
      break;
    default:
      break;
  }
  return flags;
}

void ResetBlimbleSelect() {
  // Both modes are set together so that no slide is pending after the reset.
  ChooserListMode = ChooserPreviousMode = 1;
  PuzzleEntries.clear();
  volumeOpen = false;
  entryModified = entryLevel = entryArg = 0;
  slideTimer = GKTimer(kSlideMs, 0);
  wipeSwapped = false;
  ResetScrollWheels();
}
