/*
 * Plays through the puzzles unattended and writes what it finds to a report. An always-tracked
 * hotspot gets a Track call in the hotspot pass, and each call takes one step: load a puzzle, run
 * it, pick up and put down its parts one after another, compare the part order, run it again, go
 * on to the next. Everything that must survive between frames is in g, and g.state selects the
 * step. Nothing happens unless the AutoCheck setting is nonzero. PassWithCheck wraps the hotspot
 * pass for frames in which another control would keep Track from being reached.
 */
#include "game/screens/autocheck.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/format.h"
#include "engine/core/input.h"
#include "engine/core/settings.h"
#include "engine/core/text.h"
#include "engine/interface/focus.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/message_dialog.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/goals.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/model/parttype.h"
#include "game/machine/sim/runcontrol.h"
#include "game/screens/screen_pattern.h"
#include "pf/constants.h"
#include "pf/fs.h"
#include "pf/process.h"
#include "pf/time.h"
#include "pf/window.h"

// Starts as an empty function, so LoadNext can call it even when no screen has set it.
AutoCheckHooks gAutoCheckHooks = {.refreshPlayfieldTexts = [] {}};

namespace {

constexpr int32_t kInfoFirstId = 1928300;
constexpr uint32_t kLoadingScreen = 9000;
constexpr uint32_t kRunIndicator = 25035;
constexpr uint32_t kTitleBox = 25037;
constexpr int32_t kHomemade = 6;
constexpr uint32_t kCheckFrames = 1350;
// extFlags bit of a part the check has picked up (or passed over).
constexpr uint32_t kTested = 0x4000;
// Attract, intro, free building, sign-in OK, a message's first button, the
// solved dialog's back to editing, the series-complete dialog's close.
constexpr uint32_t kPressed[] = {33000, 35000, 10006, 15013, MESSAGE_FIRST_ID, 18002, 22103};

// Keeping everything here lets ResetAutoCheck start over with one assignment.
struct State {
  bool started = false;
  bool busy = false;  // a run's nested frames come back through the pass
  bool pressed = false;  // a control was pressed in the previous frame
  bool trackedAhead = false;  // this frame's step ran ahead of the pass
  int32_t state = AUTOCHECK_NEXT;
  // next stays -1 until the first load takes over first; last is inclusive. With 10 and 12, the
  // indexes 10, 11 and 12 are tried.
  int32_t next = -1, first = 0, last = 9999;
  uint32_t startTime = 0;
  std::unique_ptr<pf::fs::File> report;
  std::string reportPath;
  // Limits PartOrder.txt to the first changed order of the whole check.
  bool orderReportDue = true;
  bool stopIfError = false;
  // 0 before the first pick, then 1 for static hubs, 2 for other static parts and 3 for moving
  // parts.
  int32_t pass = 0;
  Part* underTest = nullptr;
  // Frames left in the current pick: 2 presses to take the part, 1 lets a frame pass, 0 presses to
  // drop it, and below 0 a part still carried is a failure.
  int32_t wait = 0;
  // The fixed and locked bits taken off the part under test, kept until it is dropped.
  uint32_t savedFixed = 0, savedLocked = 0;
  std::vector<Part*> order;
  GKText* names = nullptr;
};
State g;

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
  // Without an open report the text is dropped and the check carries on. WriteOrderReport relies
  // on g.report being the target when it swaps in another file.
  if (!g.report) return;
  va_list args;
  va_start(args, format);
  g.report->VPrintf(format, args);
  va_end(args);
}

// "name(t)" from the line of the type in "Info.gkt" (between its first and
// second tab), or "part #t".
std::string PartName(const Part* p) {
  if (!p) return "?";
  char number[32];
  const char* line = g.names ? GKGetText(kInfoFirstId + p->type) : nullptr;
  const char* tab = line ? std::strchr(line, '\t') : nullptr;
  if (!tab) {
    std::snprintf(number, sizeof number, "part #%d", p->type);
    return number;
  }
  const char* end = std::strchr(tab + 1, '\t');
  // A line with no second tab gives everything after the first one.
  std::string name = end ? std::string(tab + 1, end) : std::string(tab + 1);
  std::snprintf(number, sizeof number, "(%d)", p->type);
  return name + number;
}

std::string PuzzleText() {
  const int32_t series = UserProfile::GetCurrentSeries();
  const char* name = UserProfile::GetSeriesName(series);
  char text[160];
  // The number within the series counts from 0, so 1 is added for display. A long title is cut to
  // fit the buffer.
  std::snprintf(text, sizeof text, "%s # %d : %s", name ? name : "", UserProfile::GetLevelNumberInSeries() + 1,
                Machine.title);
  return text;
}

// The control gets the focus, the pointer and a left-button press of this frame.
void PressControl(uint32_t id) {
  GKSetFocusHotspot(id, true);
  GKPumpMessages(0, false);
  GKLatchInput();
  // A control that keeps the focus (an edit box) may have kept the pointer too.
  GKMovePointerToHotspot(id, GK_HOTSPOT_CENTRE, GK_HOTSPOT_CENTRE);
  // The press lands wherever the pointer is, so it has to come after the move.
  GKPressAtPointer();
}

bool Shown(uint32_t id) {
  const GKHotspot* h = GKFindHotspot(id, 0);
  return h && !(h->flags & (GK_HOT_HIDDEN | GK_HOT_DISABLED));
}

// A run of at most kCheckFrames; true when it ended solved.
bool RunChecked() {
  RunFrameLimit = kCheckFrames;
  // The run draws frames of its own, and these reach Track again; busy makes it return at once
  // instead of starting another step inside this one.
  g.busy = true;
  RunMachineUnpaced();
  g.busy = false;
  // Read before the rewind and before RunState is overwritten below.
  const bool solved = RunState == RUN_SOLVED;
  RewindMachine();
  RunState = RUN_STOPPED;
  return solved;
}

// Taken before any part is moved; CompareAndRunAgain later compares the lists index by index.
void RecordOrder() {
  g.order.clear();
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kPlayfieldMask)) g.order.push_back(p);
}

void LoadNext() {
  if (g.next < 0) g.next = g.first;
  // Advanced before any check, so a puzzle that fails is not tried again.
  const int32_t index = g.next++;
  // An index past the last level ends the check as the home-made series does
  // (the profile keeps its current level for an index it does not hold).
  if (index < 0 || index >= Profile.levelCount || index > g.last) {
    g.state = AUTOCHECK_FINISH;
    return;
  }
  UserProfile::SetCurrentLevel(index);
  const int32_t series = UserProfile::GetCurrentSeries();
  if (series == kHomemade) {
    g.state = AUTOCHECK_FINISH;
    return;
  }
  LoadMachine(UserProfile::GetLevelFileName(series, UserProfile::GetLevelNumberInSeries() + 1), 9);
  GameMode = 1;
  RedrawProgInterface(1, 0);
  PartsBin::Instance().Layout(1);
  gAutoCheckHooks.refreshPlayfieldTexts();
  const std::string text = PuzzleText();
  SetControlText(kTitleBox, text.c_str());
  Report("\nLoaded %s\n", text.c_str());
  InvalidatePlayfield(1);
  g.state = AUTOCHECK_FIRST_RUN;
  g.pass = 0;
}

void FirstRun() {
  RecordOrder();
  if (RunChecked()) {
    PlayfieldRegion::SetSolvedIndicator(1);
    g.state = AUTOCHECK_PICK;
  } else {
    Report("--> Error: Puzzle did not solve correctly before parts were moved!\n");
    // A puzzle that fails untouched says nothing about moving its parts, so the picking is
    // skipped.
    g.state = AUTOCHECK_NEXT;
  }
}

bool IsFullScreenColourBox(const Part* p) {
  // A box up to 16 pixels short in either direction still counts: in a playfield 600 wide, a width
  // of 584 is enough.
  return p->type == 127 && p->x <= 0 && p->y <= 0 && p->width >= PlayfieldRegion::Width() - 16 &&
         p->height >= PlayfieldRegion::Height() - 16;
}

// The next part of the pass not tested yet, or null.
Part* NextToTest() {
  // Passes 1 and 2 walk the static parts and pass 3 the moving ones.
  const uint32_t mask = g.pass == 3 ? kMovingMask : kStaticMask;
  for (Part* p = FirstPart(mask); p; p = NextPart(p, mask)) {
    if (p->extFlags & kTested) continue;
    if (IsFullScreenColourBox(p)) {
      Report("--> Warning:  Full screen scenery part encountered using color #%d\n", p->value);
      // Marked as tested without being picked up, so it is reported once and not met again.
      p->extFlags |= kTested;
      continue;
    }
    if (g.pass == 1) {
      // Hubs are taken in pass 1 alone; the later passes leave them out, along with scenery and
      // types 8 and 10.
      if (p->roleFlags & PR_HUB) return p;
    } else if (!(p->roleFlags & (PR_SCENERY | PR_HUB)) && p->type != 8 && p->type != 10) {
      return p;
    }
  }
  return nullptr;
}

// The pointer over the part's centre, clamped into the playfield.
void PointAt(const Part* p) {
  const GKRect& r = PlayfieldRegion::Rect();
  // Machine coordinates become screen coordinates by taking off the scroll. The clamp stops at the
  // last pixel inside: with x 0 and width 600, a centre at 650 becomes 599.
  int32_t x = p->x + p->width / 2 - PlayfieldScrollX;
  int32_t y = p->y + p->height / 2 - PlayfieldScrollY;
  x = x < r.x ? r.x : (x > r.x + r.w - 1 ? r.x + r.w - 1 : x);
  y = y < r.y ? r.y : (y > r.y + r.h - 1 ? r.y + r.h - 1 : y);
  const GKHotspot* region = GKFindHotspot(PlayfieldRegion::HotspotId(), 0);
  // The pointer is placed relative to the hotspot's corner, so that corner is subtracted.
  if (region) GKMovePointerToHotspot(region->id, x - region->x, y - region->y);
  GKPumpMessages(0, false);
  GKLatchInput();
}

void PutBackBits(Part* p) {
  // The saved values hold just the one bit each, or 0, so nothing else in the flags changes.
  p->roleFlags |= g.savedFixed;
  p->flags |= g.savedLocked;
}

// Spreads one pick over several frames. The first chooses a part and points at it, the second
// presses, the third waits, the fourth presses again to drop it, and the next either finds it
// still carried or goes on to another part.
void PickAndDrop() {
  if (g.pass == 0) {
    g.pass = 1;
    g.wait = -1;
  }
  if (g.wait >= 2) {
    GKPressAtPointer();
    --g.wait;
    return;
  }
  if (SelectedPart && EditAction == EDIT_CARRY && g.underTest) {
    // c is the count before this frame: 1 falls through both branches and just lets a frame pass
    // between the two presses.
    const int32_t c = g.wait--;
    if (c == 0) {
      GKPressAtPointer();
      // SelectedPart still names the carried part here; a later frame clears it.
      PutBackBits(SelectedPart);
    } else if (c < 0) {
      Part* carried = SelectedPart;
      // The press took a different part lying at the same spot. The test of the remaining parts is
      // given up, the machine is loaded afresh and the second run follows.
      if (carried != g.underTest) {
        const std::string a = PartName(carried), b = PartName(g.underTest);
        Report("--> Warning: Unable to pickup and drop all parts because %s and %s occupy the exact same location!\n",
               a.c_str(), b.c_str());
        ReturnSelectedPartToBin();
        EditAction = EDIT_NONE;
        LoadMachine(nullptr, 9);
        GameMode = 1;
        g.state = AUTOCHECK_SECOND_RUN;
      } else {
        const std::string a = PartName(carried);
        Report("--> Error: Unable to put %s back down!\n", a.c_str());
        // The part cannot be put down where it came from, so this puzzle gets no second run.
        ReturnSelectedPartToBin();
        EditAction = EDIT_NONE;
        g.state = AUTOCHECK_NEXT;
      }
    }
    return;
  }
  SelectedPart = nullptr;
  Part* p = NextToTest();
  if (!p) {
    // An empty pass costs one frame; after pass 3 there is nothing left to pick.
    if (g.pass < 3) ++g.pass;
    else g.state = AUTOCHECK_SECOND_RUN;
    return;
  }
  PointAt(p);
  g.wait = 2;
  g.underTest = p;
  // Saved before they are cleared: without these bits the editor's own pick and drop can be used
  // on parts the puzzle holds in place.
  g.savedFixed = p->roleFlags & PR_FIXED;
  g.savedLocked = p->flags & PF_LOCKED;
  p->roleFlags &= ~PR_FIXED;
  p->flags &= ~PF_LOCKED;
  // Set before the pick is known to work, so a part that cannot be taken does not hold up the
  // check.
  p->extFlags |= kTested;
  // Asks the saved bits, since the live ones are already cleared: the warning is for parts that
  // were neither fixed nor locked.
  if (!g.savedFixed && !g.savedLocked && (p->roleFlags & PR_PROGRAMMABLE) && p->type != 63 && GoalIndexOfPart(p)) {
    const std::string a = PartName(p);
    Report("--> Warning:  Programmable part %s is part of the solution!\n", a.c_str());
  }
}

void WriteOrderSide(const Part* p) {
  const PartType* t = GetPartType(p->type);
  const std::string name = PartName(p);
  Report("%4d   %4d  %4d   %-26s", t ? t->weight : 0, p->startX, p->startY, name.c_str());
}

void WriteOrderReport(size_t from, const std::vector<Part*>& now) {
  // The main report is set aside so that Report writes into PartOrder.txt, and it comes back at
  // the end even if that file could not be opened.
  std::unique_ptr<pf::fs::File> saved = std::move(g.report);
  g.report = pf::fs::File::OpenReplacing(GetDataFolderPath("PartOrder.txt"), "w");
  if (g.report) {
    const std::string text = PuzzleText();
    Report("\nLoaded %s\n", text.c_str());
    Report("Parts are out of order starting at index %d\n\n", static_cast<int>(from));
    Report("            Original                                      Modified\n");
    Report("      Mass   LocX  LocY   Name                      Mass   LocX  LocY   Name\n");
    // Lists the order from index 0, not from the first change, and stops at the end of the shorter
    // list.
    for (size_t i = 0; i < g.order.size() && i < now.size(); ++i) {
      Report("[%3d] ", static_cast<int>(i));
      WriteOrderSide(g.order[i]);
      WriteOrderSide(now[i]);
      Report("\n");
    }
    if (g.report->Close() != 0) GKTrace("AutoCheck\nCan't write PartOrder.txt.");
  }
  g.report = std::move(saved);
}

void CompareAndRunAgain() {
  std::vector<Part*> now;
  for (Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kPlayfieldMask)) now.push_back(p);
  for (size_t i = 0; i < g.order.size() && i < now.size(); ++i) {
    const Part* was = g.order[i];
    const Part* is = now[i];
    if (was == is) continue;
    const PartType* a = GetPartType(was->type);
    const PartType* b = GetPartType(is->type);
    // Different pointers alone do not count: two parts of equal weight and equal start position
    // may trade places unreported.
    const bool differs = (a ? a->weight : 0) != (b ? b->weight : 0) || was->startX != is->startX ||
                         was->startY != is->startY;
    if (!differs) continue;
    const std::string from = PartName(was), to = PartName(is);
    Report("--> Warning:  Part order has changed from %s to %s!\n", from.c_str(), to.c_str());
    if (g.orderReportDue) {
      g.orderReportDue = false;
      WriteOrderReport(i, now);
    }
    if (g.stopIfError) g.state = AUTOCHECK_FINISH;
    // One moved part shifts those after it, so only the first difference is reported.
    break;
  }
  // Reached when StopIfError is set and the order changed; the second run is then skipped.
  if (g.state == AUTOCHECK_FINISH) return;
  if (RunChecked()) Report("--> Success!\n");
  else Report("--> Error: Puzzle did not solve correctly after parts were moved!\n");
  g.state = AUTOCHECK_NEXT;
}

void Finish(bool escape) {
  Report("%s", AutoCheckTotalTime(pf::TimeMs() - g.startTime).c_str());
  // Closed before the document is opened below, so that the viewer gets the complete text.
  if (g.report && g.report->Close() != 0) GKTrace("AutoCheck\nCan't write the report %s.", g.reportPath.c_str());
  g.report.reset();
  if (g.names) GKUnloadText(kInfoFirstId);
  g.names = nullptr;
  pf::SleepMs(1000);
  // Escape ends the check and leaves the game running, while a check that ran to its end closes
  // the game. The close message is only queued, so the lines below still run first.
  if (escape) GKRemoveHotspot(AUTOCHECK_ID, AUTOCHECK_ID);
  else pf::PostMessage(GKMainWindow, pf::WM_CLOSE, 0, 0);
  if (!pf::OpenDocument(g.reportPath.c_str())) GKTrace("AutoCheck\nReport written to %s.", g.reportPath.c_str());
  g.state = AUTOCHECK_DONE;
}

bool Start() {
  // A missing setting counts as 0. Track then removes the hotspot, and the check stays off.
  if (GKGetSettingInt(nullptr, "AutoCheck", 0) == 0) return false;
  const std::string name = AutoCheckLogName(GKGetSetting("AutoCheck", "Log", "AutoCheck.txt"));
  g.reportPath = GetDataFolderPath(name.c_str());
  g.report = pf::fs::File::OpenReplacing(g.reportPath, "w");
  // A report that cannot be opened is traced but does not stop the check.
  if (!g.report) GKTrace("AutoCheck\nCan't open the report %s.", g.reportPath.c_str());
  g.first = GKGetSettingInt("AutoCheck", "Start", 0);
  g.last = GKGetSettingInt("AutoCheck", "End", 9999);
  g.stopIfError = GKGetSettingInt("AutoCheck", "StopIfError", 0) != 0;
  g.startTime = pf::TimeMs();
  g.names = GKLoadText(kInfoFirstId, "Info.gkt", 0);
  return true;
}

}  // namespace

AutoCheck& AutoCheck::Instance() {
  static AutoCheck check;
  return check;
}

uint32_t AutoCheck::Track(uint32_t) {
  // Returns early inside a checked run, or when PassWithCheck already made this frame's step.
  if (g.busy || g.trackedAhead) return 0;
  if (!g.started) {
    // Set before Start is called, so the settings are read once.
    g.started = true;
    if (!Start()) {
      GKRemoveHotspot(AUTOCHECK_ID, AUTOCHECK_ID);
      return 0;
    }
  }
  // A press every other frame: the frame between lets the button see its
  // release, which is when it clicks.
  if (g.pressed) {
    g.pressed = false;
  } else if (!GKFindHotspot(kLoadingScreen, 0) && pf::GetActiveWindow()) {
    // Clicks through menus and messages, but not while the loading screen is up or the window is
    // inactive.
    for (uint32_t id : kPressed)
      if (Shown(id)) {
        PressControl(id);
        g.pressed = true;
      }
  }
  // The playfield's run indicator is missing on other screens; the check waits there while the
  // presses above lead on.
  if (!GKFindHotspot(kRunIndicator, 0)) return 0;
  if (g.state == AUTOCHECK_DONE) return 0;
  // Escape as the frame's key, or held down (the key handlers may have taken
  // the frame's key before the pass).
  const bool escape = GKInput.virtualKey == pf::VK_ESCAPE || GKIsKeyDown(pf::VK_ESCAPE);
  if (escape || g.state == AUTOCHECK_FINISH) {
    // Escape pressed when the check was finishing anyway counts as a normal end, so the game still
    // closes.
    Finish(escape && g.state != AUTOCHECK_FINISH);
    return 0;
  }
  switch (g.state) {
    case AUTOCHECK_NEXT: LoadNext(); break;
    case AUTOCHECK_FIRST_RUN: FirstRun(); break;
    case AUTOCHECK_PICK: PickAndDrop(); break;
    case AUTOCHECK_SECOND_RUN: CompareAndRunAgain(); break;
    default: break;
  }
  return 0;
}

namespace {
void (*gPass)(int32_t) = nullptr;

// A control holding the mouse (an edit box with the focus) goes first in the
// pass and ends it, so the check's step would never come: it runs ahead then
// (not when the holder is a control the check presses, which must see its
// press in the pass).
void PassWithCheck(int32_t minGroup) {
  AutoCheck& c = AutoCheck::Instance();
  const GKHotspot* holder = GKCapturedHotspot;
  bool pressedOne = false;
  for (uint32_t id : kPressed) pressedOne = pressedOne || (holder && holder->id == id);
  if (holder && holder != &c && !pressedOne && c.IsRegistered()) {
    c.Track(GK_TRACK_OUT);
    // Makes the regular Track call in the pass below return without taking a second step.
    g.trackedAhead = true;
  }
  gPass(minGroup);
  g.trackedAhead = false;
}
}  // namespace

void InstallAutoCheck() {
  AutoCheck& c = AutoCheck::Instance();
  if (c.IsRegistered()) return;
  c.id = AUTOCHECK_ID;
  c.group = AUTOCHECK_ID;
  c.flags = GK_HOT_TRACK_ALWAYS;
  GKAddHotspot(&c);
  // The wrapper stays in place after ResetAutoCheck. Wrapping it again would store PassWithCheck
  // in gPass, and it would call itself without end.
  if (ProgramLoopHooks.processHotspots != PassWithCheck) {
    gPass = ProgramLoopHooks.processHotspots;
    ProgramLoopHooks.processHotspots = PassWithCheck;
  }
}

int32_t AutoCheckState() { return g.state; }
const std::string& AutoCheckReportPath() { return g.reportPath; }

std::string AutoCheckLogName(const char* setting) {
  const std::string fallback = "AutoCheck.txt";
  if (!setting || !*setting) return fallback;
  const std::string s = setting;
  // No drive, no root, and no part that climbs out.
  if (s.find(':') != std::string::npos || s[0] == '\\' || s[0] == '/') return fallback;
  size_t start = 0;
  // The <= lets a trailing slash produce an empty last part: "logs/run.txt" is accepted, "logs/"
  // and "a/../b" fall back.
  while (start <= s.size()) {
    size_t end = s.find_first_of("\\/", start);
    if (end == std::string::npos) end = s.size();
    const std::string part = s.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return fallback;
    start = end + 1;
  }
  return s;
}

std::string AutoCheckTotalTime(uint32_t ms) {
  // 125340 ms is 2 minutes and 5340 ms, printed as "2 minutes 5.3 seconds"; the tenths are cut,
  // not rounded.
  const uint32_t minutes = ms / 60000, rest = ms % 60000;
  char text[96];
  std::snprintf(text, sizeof text, "\nTotal Time: %u minute%s %u.%u second%s\n", minutes, minutes == 1 ? "" : "s",
                rest / 1000, rest % 1000 / 100, rest == 1000 ? "" : "s");
  return text;
}

void ResetAutoCheck() {
  AutoCheck& c = AutoCheck::Instance();
  if (c.IsRegistered()) GKRemoveHotspot(AUTOCHECK_ID, AUTOCHECK_ID);
  // Must come before g is overwritten, which forgets that the text was loaded.
  if (g.names) GKUnloadText(kInfoFirstId);
  g = State{};
  gAutoCheckHooks.refreshPlayfieldTexts = [] {};
}
