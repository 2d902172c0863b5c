/*
 * Runs two modal dialogs that speak and show text: a paged introduction, shown once per series,
 * and a help dialog that explains the control whose id it is given. Introduction pages are lines
 * of a loaded text, parsed into voices, icons and text and kept in one shared state that the
 * drawing, tracking and button handlers use. Help entries come from a string table filled at the
 * first lookup. The help dialog can hand the mouse to a help cursor, whose track callback opens
 * the dialog again for the control clicked, so the mode flag and the engine's mouse capture must
 * change together.
 */
#include "game/screens/prof_dialog.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/keyedtable.h"
#include "engine/core/text.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "engine/interface/interface.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/framework/voice_clips.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/picking.h"
#include "game/machine/edit/selectionframe.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/part.h"
#include "game/screens/blimble_title.h"
#include "game/screens/screen_pattern.h"
#include "pf/constants.h"

namespace {

constexpr uint32_t kPlayfieldRegionId = 25008, kTurnPictureId = 25002, kScreenBackgroundId = 25000;
constexpr int32_t kHelpCursorOver = 10, kHelpCursorNothing = 5;
constexpr int32_t kHelpCursorGameMode = 3;
constexpr int32_t kTwoPlayerMode = 2;

// Shared by both dialogs and the help table reader, since any of them can be the first to need the
// volume.
bool volumeOpen = false;

// ---- The introduction ---------------------------------------------------------------------------

struct Intro {
  // Page p is the text line section + p, with p kept within 0 .. lastPage. A section of 0 means
  // none was found, and then no page is ever shown.
  int32_t section = 0;  // id of the section's first line
  int32_t page = 0;
  int32_t lastPage = 0;
  ProfPage shown;
  int32_t iconFrames[8] = {};  // each icon's own frame counter
} intro;

// Reads exactly four digits, so "0123" gives 123, and gives -1 as soon as one is not a digit. The
// terminator is no digit either, so a shorter string is not read past its end.
int32_t DecimalField(const char* p) {
  int32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(p[i]))) return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// The offset must not lie past the line's terminator by more than the length test allows for: the
// test guarantees four characters from there on, which covers both a voice field and an icon field
// such as "!005".
bool FieldThere(const char* line, size_t at) { return std::strlen(line) >= at + 4; }

// The delay goes to the first clip only; the others are queued behind it with none. The old page's
// voices are stopped first, or they would run on into the new page.
void ShowIntroPage(int32_t delayMs) {
  StopVoice();
  const char* line = GKGetText(intro.section + intro.page);
  intro.shown = ParseProfPage(line ? line : "");
  for (int32_t i = 0; i < intro.shown.voiceCount; ++i)
    QueueVoiceClip(10, intro.shown.voices[i], i == 0 ? delayMs : 0);
  // The counters belong to places in the row, not to icons, so without this a new page's icons
  // would start in the middle of their sequences.
  for (int32_t& f : intro.iconFrames) f = 0;
  SetControlText(PROFINTRO_TEXT_ID, intro.shown.text.c_str());
  ShowLongOrShortFrame(PROFINTRO_TEXT_ID, PROFINTRO_LONG_FRAME_ID, PROFINTRO_SHORT_FRAME_ID);
  GKSetHotspotRedraw(1, PROFINTRO_ICONS_ID, 0);
}

// The icons in a row of 36 x 36 cells 46 px apart, centred in the control;
// each frame centred in its cell, cycling through its sequence.
void DrawIntroIcons(GKHotspot* h) {
  // Erased before the early return below, so that the last page's icons also go when the new page
  // has none.
  GKEraseButton(h->id);
  GKAnim* anim = HandlesAnim;
  const int32_t n = intro.shown.iconCount;
  if (!anim || n <= 0) return;
  GKBuffer* previous = GKSetCurrentBuffer(h->buffer);
  // Each icon takes 46 px and the last has no 10 px gap after it: three icons are 3 x 46 - 10 =
  // 128 px wide, which in a control 200 px wide leaves 36 px on either side.
  const int32_t rowWidth = n * 46 - 10;
  const int32_t x0 = h->x + (h->w - rowWidth) / 2, cy = h->y + h->h / 2;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t id = intro.shown.icons[i];
    const int32_t start = anim->GetSequenceStart(id), length = anim->GetSequenceLength(id);
    // An empty sequence leaves its cell blank; it must be skipped before the modulo below, which
    // would divide by zero.
    if (length <= 0) continue;
    GKRect first;
    if (!anim->GetFrameRect(start, first)) continue;
    const int32_t cellX = x0 + i * 46, cellY = cy - 18;
    // The sequence's first frame sets the position for all its frames, so the animation does not
    // shift as frame sizes change. Subtracting the rectangle's own x and y cancels the offset
    // stored in the frame.
    const int32_t x = cellX + (36 - first.w) / 2 - first.x, y = cellY + (36 - first.h) / 2 - first.y;
    anim->DrawFrame(start + intro.iconFrames[i] % length, x, y, 0);
  }
  GKSetCurrentBuffer(previous);
}

// Only counts up and asks for a redraw; the counters are wrapped to the sequence length when
// drawn, so sequences of different lengths can run side by side.
uint32_t TrackIntroIcons(GKHotspot* h, uint32_t state) {
  if (intro.shown.iconCount > 0) {
    for (int32_t i = 0; i < intro.shown.iconCount; ++i) ++intro.iconFrames[i];
    GKSetHotspotRedraw(1, h->id, h->group);
  }
  return state;
}

// ---- The help ---------------------------------------------------------------------------------

bool helpTableRead = false;
// Set by RunProfDialog before the dialog opens; its init and the replay button look the entry up
// by it.
int32_t helpId = 0;

// "ProfDialog.gkt" into the string table: from its second line to the first
// line starting with '!', every line starting with a digit is key (its number)
// and text, which starts after the blank behind the key: column 7 for the
// five-digit control ids, one further for the six-digit keys of one game
// mode, which a text always starting at column 7 could not hold.
void ReadHelpTable() {
  if (helpTableRead) return;
  OpenScreenVolume(volumeOpen, "ProfDialog.gkv");
  // A failed load leaves the flag unset, so the next lookup tries again.
  if (!GKLoadText(PROFHELP_FIRST_TEXT, "ProfDialog.gkt", 0)) return;
  helpTableRead = true;
  const int32_t count = GKGetTextCount(PROFHELP_FIRST_TEXT);
  for (int32_t id = PROFHELP_FIRST_TEXT + 1; id < PROFHELP_FIRST_TEXT + count; ++id) {
    const char* line = GKGetText(id);
    if (!line || line[0] == '!') break;
    if (!std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    char* end = nullptr;
    const long key = std::strtol(line, &end, 10);
    if (key <= 0 || key > 0x7FFFFFFF) continue;
    // With "25002 0123 Text" the key is 25002 and the entry kept is "0123 Text". Only one blank is
    // skipped, because the voice number must stand at the very start of the entry.
    GKStringTableAdd(GK_TABLE_PROFESSOR, static_cast<uint32_t>(key), end + (*end == ' ' ? 1 : 0));
  }
  GKUnloadText(PROFHELP_FIRST_TEXT);
}

// The help cursor: a hotspot above the dialog's group that keeps the mouse
// while the mode is on.
bool helpCursorMode = false;

// Declared ahead because the constructor below stores its address.
uint32_t HelpCursorTrack(GKHotspot* h, uint32_t state);

struct HelpCursor : GKHotspot {
  HelpCursor() {
    id = PROFHELP_CURSOR_HOTSPOT_ID;
    flags = GK_HOT_TRACK_ALWAYS;
    trackCallback = HelpCursorTrack;
  }
};
// One cursor object lives for the whole program, so its address can be compared with the captured
// hotspot at any time.
HelpCursor& TheHelpCursor() {
  static HelpCursor cursor;
  return cursor;
}

// The mode off; the arrow put back only when it held the mouse, so a cursor
// left registered bids nothing on later screens.
void LetHelpCursorGo(GKHotspot* h) {
  // Cleared even when another hotspot holds the mouse; only the capture and the cursor picture are
  // left alone in that case.
  helpCursorMode = false;
  if (GKCapturedHotspot != h) return;
  GKCapturedHotspot = nullptr;
  h->cursorId = GK_CURSOR_ARROW;
  GKSetCursor(GK_CURSOR_ARROW, 0);
}

// The topmost control of the screen under the mouse that is shown and enabled,
// not a collapsed scroll bar, and in a two-player game not the turn picture.
GKHotspot* ControlUnderMouse(GKHotspot* self) {
  // Each rejected hotspot resumes the search at the one after it, so controls lying beneath it
  // still get their turn.
  for (GKHotspot* c = GKFindHotspotUnderMouse(nullptr); c; c = GKFindHotspotUnderMouse(c->next)) {
    if (c == self || (c->flags & (GK_HOT_HIDDEN | GK_HOT_DISABLED))) continue;
    if (c->w <= 0 || c->h <= 0) continue;
    if (GameMode == kTwoPlayerMode && c->id == kTurnPictureId) continue;
    return c;
  }
  return nullptr;
}

// While the mode is on, each call sets the cursor picture for what lies under the mouse, and a
// press opens the help for it. Over the visible playfield only parts count, and controls are not
// looked at there. Losing the mouse, Escape or the mode going off ends it.
uint32_t HelpCursorTrack(GKHotspot* h, uint32_t state) {
  if (state == GK_TRACK_GIVEN) {
    GKCapturedHotspot = h;
    return state;
  }
  if (state == GK_TRACK_LOST || !helpCursorMode || GKCapturedHotspot != h || GKIsKeyDown(pf::VK_ESCAPE)) {
    LetHelpCursorGo(h);
    return state;
  }
  const bool press = (GKInput.buttons[0] & GK_BUTTON_PRESSED) != 0;
  GKHotspot* region = GKFindHotspot(kPlayfieldRegionId, 0);
  int32_t mx = 0, my = 0;
  if (region) GKGetMousePos(region->buffer, &mx, &my);
  if (region && !(region->flags & GK_HOT_HIDDEN) && region->Holds(mx, my)) {
    // Picked as in game mode 3, where the puzzle's own (locked) parts count too.
    const int32_t pick = PickMode, scenery = SceneryDrawerOpen, mode = GameMode;
    // These three globals steer the picking and are changed for this one call only. They are
    // restored before the part's help runs, which must see the real game mode.
    PickMode = PICK_ANY;
    SceneryDrawerOpen = 0;
    GameMode = kHelpCursorGameMode;
    Part* part = PartUnderCursor(nullptr);
    GameMode = mode;
    PickMode = pick;
    SceneryDrawerOpen = scenery;
    h->cursorId = part ? kHelpCursorOver : kHelpCursorNothing;
    if (part && press) {
      Part* selected = SelectedPart;
      // The part is selected only while its information runs, then the former selection comes
      // back, so asking for help does not change what the player had selected.
      SelectedPart = part;
      gEditorHooks.runInfoPart(part);
      SelectedPart = selected;
      return GK_TRACK_CONSUMED;
    }
    return state;
  }
  GKHotspot* c = ControlUnderMouse(h);
  if (!c || c->id == kScreenBackgroundId) {
    h->cursorId = kHelpCursorNothing;
    return state;
  }
  h->cursorId = kHelpCursorOver;
  if (press) {
    // Runs the dialog from inside this callback. Its init drops the capture and switches the mode
    // off, so the mode goes on after the answer only if the dialog's cursor button is pressed
    // again.
    RunProfDialog(static_cast<int32_t>(c->id));
    return GK_TRACK_CONSUMED;
  }
  return state;
}

void ShowHelpVoice() {
  const char* entry = ProfHelpText(helpId, GameMode);
  if (!entry) return;
  StopVoice();
  QueueVoiceClip(1, ProfHelpVoice(entry), 1000);
}

}  // namespace

// ---- Pages --------------------------------------------------------------------------------------

ProfPage ParseProfPage(const char* line) {
  // Takes a line apart from the left: four-digit voice numbers, then icons of '!' and three
  // digits, then the text. "01230000!005Hello" gives voice 123, icon 5 and "Hello".
  ProfPage page;
  if (!line) return page;
  size_t at = 0;
  while (FieldThere(line, at) && line[at] != '!') {
    const int32_t v = DecimalField(line + at);
    // A field that is not four digits is not consumed; it already belongs to the text.
    if (v < 0) break;
    at += 4;
    // "0000" is consumed and ends the voices, which lets a text that itself begins with four
    // digits follow.
    if (v == 0) break;
    // Voices past the eighth are dropped but still stepped over, so they do not turn up in the
    // text; the icons below are treated alike.
    if (page.voiceCount < 8) page.voices[page.voiceCount++] = v;
  }
  while (FieldThere(line, at) && line[at] == '!') {
    const char* p = line + at + 1;
    if (!std::isdigit(static_cast<unsigned char>(p[0])) || !std::isdigit(static_cast<unsigned char>(p[1])) ||
        !std::isdigit(static_cast<unsigned char>(p[2])))
      break;
    if (page.iconCount < 8) page.icons[page.iconCount++] = (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
    at += 4;
  }
  page.text = line + at;
  return page;
}

int32_t ProfIntroPage() { return intro.page; }
int32_t ProfIntroLastPage() { return intro.lastPage; }

void ProfIntroInit(ProgInterface*, const char*) {
  GKLoadText(PROFINTRO_FIRST_TEXT, "ProfIntro.gkt", 0);
  // Series 1 has the second section, every other series the first.
  const int32_t n = UserProfile::GetCurrentSeries() == 1 ? 2 : 1;
  intro.section = GKFindTextSection(PROFINTRO_FIRST_TEXT, '#', n);
  const int32_t length = intro.section ? GKGetTextSectionLength(intro.section) : 0;
  // A section of five lines gives pages 0 .. 4; a missing or empty one gives 0.
  intro.lastPage = length > 0 ? length - 1 : 0;
  intro.page = 0;
  HideControl(PROFINTRO_PREVIOUS_ID);
  // Series 0 keeps the next button even on a single page, because there it closes the dialog.
  if (intro.lastPage == 0 && UserProfile::GetCurrentSeries() != 0) HideControl(PROFINTRO_NEXT_ID);
  GKSetTrackCallback(PROFINTRO_PROFESSOR_ID, ProfessorLipSync);
  ResetProfessorLipSync();
  GKSetHotspotCallbacks(PROFINTRO_ICONS_ID, DrawIntroIcons, TrackIntroIcons, nullptr);
  GKSetHotspotFlags(GK_HOT_TRACK_ALWAYS, PROFINTRO_ICONS_ID, 0);
  if (intro.section)
    ShowIntroPage(1000);
  else
    SetControlText(PROFINTRO_TEXT_ID, "");
}

uint32_t ProfIntroProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case PROFINTRO_CLOSE_ID:
      StopVoice();
      SetDialogResult(0);
      break;
    case PROFINTRO_REPLAY_ID:
      StopVoice();
      for (int32_t i = 0; i < intro.shown.voiceCount; ++i) QueueVoiceClip(10, intro.shown.voices[i], 0);
      break;
    case PROFINTRO_PREVIOUS_ID:
      if (intro.page <= 0) break;
      // Tested before the page changes: the next button may be hidden only on the last page, and
      // this is the step that leaves it.
      if (intro.page == intro.lastPage) ShowControl(PROFINTRO_NEXT_ID);
      --intro.page;
      if (intro.page == 0) HideControl(PROFINTRO_PREVIOUS_ID);
      ShowIntroPage(0);
      break;
    case PROFINTRO_NEXT_ID:
      if (intro.page >= intro.lastPage) {
        // Series 0 closes from its last page; the others hide the button there.
        if (UserProfile::GetCurrentSeries() == 0) {
          StopVoice();
          SetDialogResult(0);
        }
        break;
      }
      ++intro.page;
      if (intro.page == 1) ShowControl(PROFINTRO_PREVIOUS_ID);
      if (intro.page == intro.lastPage && UserProfile::GetCurrentSeries() != 0) HideControl(PROFINTRO_NEXT_ID);
      ShowIntroPage(0);
      break;
    // Unloads the lines that the init loaded; the pages are read from them for as long as the
    // dialog runs.
    case static_cast<uint32_t>(-1):
      GKUnloadText(PROFINTRO_FIRST_TEXT);
      break;
    default:
      break;
  }
  return flags;
}

void RunProfIntro() {
  const int32_t k = UserProfile::GetCurrentSeries();
  // The series is used as a bit number in a 32-bit mask, where a shift outside 0 .. 31 is
  // undefined.
  if (k < 0 || k > 31) return;
  if (Profile.shownHelpFlags & (1u << k)) return;
  // Marked before the dialog runs, so the introduction counts as shown however it is closed.
  // Series 3 sets bit 0x8.
  Profile.shownHelpFlags |= 1u << k;
  intro = Intro{};
  OpenScreenVolume(volumeOpen, "ProfDialog.gkv");
  RunModalDialog("ProfIntro.gki", ProfIntroProcessLogic, ProfIntroInit, nullptr);
  StopVoice();
}

// ---- Help ---------------------------------------------------------------------------------------

const char* ProfHelpText(int32_t id, int32_t mode) {
  ReadHelpTable();
  // Worked out in 64 bits so that a large id or mode cannot overflow before the range check.
  const int64_t specific = int64_t{id} + int64_t{mode} * 100000 + 100000;
  const char* text = nullptr;
  if (specific > 0 && specific <= 0x7FFFFFFF) text = GKStringTableGet(GK_TABLE_PROFESSOR, static_cast<uint32_t>(specific));
  if (!text && id > 0) text = GKStringTableGet(GK_TABLE_PROFESSOR, static_cast<uint32_t>(id));
  if (!text) text = GKStringTableGet(GK_TABLE_PROFESSOR, 25000);
  return text;
}

// The entry's first four digits are the voice number; without them the result is 0.
int32_t ProfHelpVoice(const char* entry) {
  if (!entry) return 0;
  const int32_t v = DecimalField(entry);
  return v < 0 ? 0 : v;
}

// Skips the four digits and the one character behind them: "0123 Text" gives "Text". Shorter
// entries give an empty text.
const char* ProfHelpBody(const char* entry) {
  if (!entry) return "";
  return std::strlen(entry) >= 5 ? entry + 5 : "";
}

bool ProfHelpCursorOn() { return helpCursorMode && GKCapturedHotspot == &TheHelpCursor(); }

void ProfHelpInit(ProgInterface*, const char*) {
  HelpCursor& cursor = TheHelpCursor();
  // The capture must be gone before the dialog is used, or the help cursor would keep the mouse
  // from its buttons.
  if (GKCapturedHotspot == &cursor) GKCapturedHotspot = nullptr;
  helpCursorMode = false;
  const char* entry = ProfHelpText(helpId, GameMode);
  if (entry) {
    StopVoice();
    QueueVoiceClip(1, ProfHelpVoice(entry), 1000);
    SetControlText(PROFHELP_TEXT_ID, ProfHelpBody(entry));
  }
  // The cursor may still be registered from an earlier help dialog, and must not be added twice.
  if (!cursor.IsRegistered()) {
    cursor.group = GKLastInterfaceGroup + 15;
    GKAddHotspot(&cursor);
  }
  GKSetTrackCallback(PROFHELP_PROFESSOR_ID, ProfessorLipSync);
  ResetProfessorLipSync();
  ShowLongOrShortFrame(PROFHELP_TEXT_ID, PROFHELP_LONG_FRAME_ID, PROFHELP_SHORT_FRAME_ID);
}

uint32_t ProfHelpProcessLogic(uint32_t id, uint32_t flags) {
  HelpCursor& cursor = TheHelpCursor();
  switch (id) {
    case PROFHELP_CLOSE_ID:
      LetHelpCursorGo(&cursor);
      SetDialogResult(PROFHELP_CLOSE_ID);
      break;
    case PROFHELP_CURSOR_ID:
      // Only notes the wish; the mouse is captured in RunProfDialog after the modal dialog has
      // returned.
      helpCursorMode = true;
      SetDialogResult(PROFHELP_CURSOR_ID);
      break;
    case PROFHELP_REPLAY_ID:
      ShowHelpVoice();
      break;
    case static_cast<uint32_t>(-1):
      StopVoice();
      break;
    default:
      break;
  }
  return flags;
}

void RunProfDialog(int32_t id) {
  helpId = id;
  OpenScreenVolume(volumeOpen, "ProfDialog.gkv");
  RunModalDialog("ProfPlayfieldHelp.gki", ProfHelpProcessLogic, ProfHelpInit, nullptr);
  // The help cursor takes the mouse once the dialog is gone.
  HelpCursor& cursor = TheHelpCursor();
  if (helpCursorMode && cursor.IsRegistered()) {
    cursor.cursorId = kHelpCursorNothing;
    // If the capture fails, the mode is switched off again, so the flag does not stay on without
    // the mouse.
    if (!GKCaptureHotspot(cursor.id, 0)) LetHelpCursorGo(&cursor);
  }
}

void ResetProfDialogs() {
  volumeOpen = false;
  // Goes together with clearing the string table below: with the flag left set, the table would
  // stay empty and no help would be found.
  helpTableRead = false;
  helpId = 0;
  helpCursorMode = false;
  intro = Intro{};
  HelpCursor& cursor = TheHelpCursor();
  // The capture is dropped before the hotspot is removed, so it does not point at an unregistered
  // one.
  if (GKCapturedHotspot == &cursor) GKCapturedHotspot = nullptr;
  if (cursor.IsRegistered()) GKRemoveHotspot(cursor.id, 0);
  GKStringTableClear(GK_TABLE_PROFESSOR);
}
