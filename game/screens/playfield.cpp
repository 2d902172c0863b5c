/*
 * Runs the playfield screens for building, for puzzles and for the tutorial, with their control
 * panel, parts bin and text boxes. The three entries set GameMode and the machine, open their
 * volumes and go to an interface file; PlayfieldInit then fits the region, bin, texts and panel to
 * the mode. Presses reach PlayfieldCommand, directly or through the puzzle and tutorial handlers,
 * which first take one button for themselves. The current drawer and the ids of the text boxes are
 * kept in statics, so they outlast a single screen.
 */
#include "game/screens/playfield.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/hotspot.h"
#include "engine/core/timer.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/ddbuffer.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "engine/interface/pushbutton.h"
#include "engine/interface/scrollbar.h"
#include "game/framework/game_text.h"
#include "game/framework/profile.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/framework/win_control.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/hintmarkers.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/runcontrol.h"
#include "game/machine/sim/runhooks.h"
#include "game/machine/sim/twoplayer.h"
#include "game/screens/blimble_title.h"
#include "game/screens/mainmenu.h"
#include "game/screens/screen_pattern.h"

// Shown by OpenPanel, apart from the drawers in mode 8, and hidden by ClosePanel and by
// PlayfieldInit. The three controls of the next table are switched the opposite way.
const uint32_t PlayfieldPanelControls[23] = {25021, 25022, 25023, 25024, 25025, 25026, 25027, 25028,
                                             25029, 25030, 25031, 25032, 25015, 25016, 25019, 25020,
                                             25017, 25018, 25013, 25012, 25014, 25033, 25034};
const uint32_t PlayfieldClosedControls[3] = {25011, 25004, 25009};

int32_t PlayfieldBinDepth = 0;
int32_t PlayfieldDrawer = 0;
int32_t LastPuzzleShown = -1;

namespace {

// Drawer numbers in button order, counted from 0. The last three break the count: button 9 opens
// drawer 12, button 10 drawer 9 and button 11 drawer 13.
constexpr int32_t kDrawers[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 9, 13};
constexpr int32_t kHomemadeSeries = 6;
constexpr int32_t kTitleSize = sizeof(MachineSettings::title);
constexpr int32_t kDescriptionSize = sizeof(MachineSettings::description);
constexpr int32_t kHintsShown = 15, kHintsHidden = 5;
constexpr uint32_t kCompletionShown = 0x20;
constexpr uint32_t kSolvedIndicatorFlag = 0x40;

bool buildVolume = false, blimbleVolume = false, howToVolume = false, profVolume = false;
bool testMessageShown = false;
// The boxes used last; UpdatePlayfieldTexts falls back on them when it is given 0.
uint32_t lastDescriptionId = 0, lastTitleId = 0;
bool descriptionEditing = false, titleEditing = false;
std::unique_ptr<GKCountDownTimer> runIndicatorTimer;

bool BuildingMode(int32_t mode) { return mode == 1 || mode == 6 || mode == 8; }
bool PanelOpen() { return (Profile.optionFlags & PLAYFIELD_PANEL_OPTION) != 0; }
bool IsDrawerButton(uint32_t id) { return id >= PLAYFIELD_FIRST_DRAWER && id <= PLAYFIELD_LAST_DRAWER; }

void SetPanelOption(bool open) {
  if (open)
    Profile.optionFlags |= PLAYFIELD_PANEL_OPTION;
  else
    Profile.optionFlags &= static_cast<uint16_t>(~PLAYFIELD_PANEL_OPTION);
  // The same bit is kept in Profile and in ProfileOptions, so both change together before the
  // profile is saved.
  ProfileOptions = (ProfileOptions & ~PLAYFIELD_PANEL_OPTION) | (Profile.optionFlags & PLAYFIELD_PANEL_OPTION);
  UserProfile::Save(nullptr);
}

void MakeHomemadeCurrent() {
  // The test matters on a second call: without it, series 6 itself would be noted as the last
  // built-in one.
  if (Profile.currentSeries != kHomemadeSeries) Profile.lastBuiltInSeries = Profile.currentSeries;
  Profile.currentSeries = kHomemadeSeries;
  CurrentSeries = kHomemadeSeries;
}

// An edit box's text set as it stands: the box's setter reads backslash
// escapes, so a stored backslash goes in doubled.
void SetBoxText(GKIEditButton* box, const char* text, int32_t maxLength) {
  std::string escaped;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\\') escaped += '\\';
    escaped += *p;
  }
  // A negative maxLength takes the box's own limit off first, so one set by an earlier call no
  // longer applies.
  if (maxLength < 0) box->SetMaxLength(-1);
  box->SetText(escaped.c_str(), maxLength < 0 ? -1 : maxLength);
}

// A zero followed by 0xFF marks a text that was never set. A single letter that was stored and
// then deleted leaves two zeros, which is an empty text and not an unset one.
bool TextUnset(const char* text) { return text[0] == 0 && static_cast<uint8_t>(text[1]) == 0xFF; }

void CopyText(char* into, int32_t size, const char* text) {
  std::snprintf(into, static_cast<size_t>(size), "%s", text ? text : "");
}

void ShowHintsSequence() {
  if (GKGetButtonSequence(PLAYFIELD_HINTS) == (HintMarkerTable::IsShown() ? kHintsShown : kHintsHidden)) return;
  GKSetButtonSequence(PLAYFIELD_HINTS, HintMarkerTable::IsShown() ? kHintsShown : kHintsHidden);
  GKSetHotspotRedraw(1, PLAYFIELD_HINTS, 0);
}

void DrawBinEdge() { GKDrawHotspots(PLAYFIELD_BIN_EDGE, 0); }

// Reads kDrawers backwards: drawer 9 is at index 10, so that button is pressed. A drawer not in
// the table presses none.
void PressDrawerButtonOf(int32_t drawer) {
  for (int32_t i = 0; i < 12; ++i)
    if (kDrawers[i] == drawer) {
      GKSetButtonState(PLAYFIELD_FIRST_DRAWER + static_cast<uint32_t>(i), 1);
      return;
    }
}

void ClipMainToWhole() {
  if (GKBuffer* main = WinControl::Instance().GetMainBuffer())
    main->SetClipRectXYWH(0, 0, main->GetWidth(), main->GetHeight());
}

// The title and description boxes: editing puts the stored text in, every
// command copies it back, and a box left empty shows its placeholder.
void TextBoxCommand(uint32_t id, bool& editing, char* stored, int32_t size, int32_t placeholder) {
  GKIEditButton* box = GKFindEditButton(id);
  if (!box) return;
  const bool holds = GKCapturedHotspot == box;
  if (holds && !editing) {
    SetBoxText(box, TextUnset(stored) ? "" : stored, -1);
    editing = true;
  }
  // Copied while editing is still set, so the command that finds the capture gone stores the last
  // text too. The placeholder goes in after this copy, and editing is off from then on, so it is
  // not stored as the player's text.
  if (editing) CopyText(stored, size, box->GetText());
  if (!holds) {
    if (stored[0] == 0) SetBoxText(box, GameText::Get(4, placeholder), -1);
    editing = false;
    GKSetHotspotRedraw(1, id, 0);
  }
}

void OpenPanel() {
  SetPanelOption(true);
  GKRedrawBehindButton(PLAYFIELD_NARROW_BAR, GKRect(736, 472, 64, 128), 0);
  for (uint32_t id : PlayfieldPanelControls) {
    // In mode 8 BuildOrTest has hidden the drawers, and opening the panel must not bring them
    // back.
    if (GameMode == 8 && (id == PLAYFIELD_DRAWER_PANEL || IsDrawerButton(id))) continue;
    ShowControl(id);
  }
  for (uint32_t id : PlayfieldClosedControls) HideControl(id);
  GKSetButtonState(PLAYFIELD_FIRST_DRAWER, 1);
  // The wide bin keeps the drawer that was open, and the command after it presses that drawer's
  // button.
  SetupPlayfieldBin(PLAYFIELD_WIDE_BIN, PLAYFIELD_WIDE_BAR, PartsBin::Instance().drawer);
  PlayfieldCommand(PLAYFIELD_WIDE_BIN, 0);
}

void ClosePanel() {
  SetPanelOption(false);
  GKEraseButton(PLAYFIELD_COMMAND_PANEL);
  GKEraseButton(PLAYFIELD_DRAWER_PANEL);
  GKRedrawBehindButton(PLAYFIELD_WIDE_BAR, GKRect(768, 472, 32, 128), 0);
  for (uint32_t id : PlayfieldPanelControls) HideControl(id);
  for (uint32_t id : PlayfieldClosedControls) ShowControl(id);
  SetupPlayfieldBin(PLAYFIELD_NARROW_BIN, PLAYFIELD_NARROW_BAR, 0);
}

void Reset() {
  if (GameMode != 1 && GameMode != 6) {
    // Noted before the machine is loaded, so that markers shown before the reset can be asked for
    // again after it.
    const bool shown = HintMarkerTable::IsShown();
    LoadMachine(nullptr, GameMode);
    PartsBin::Instance().Layout(1);
    DrawBinEdge();
    MachineModified = 0;
    PlayfieldRegion::SetSolvedIndicator(0);
    gRunHooks.showHintMarkers(shown ? 2 : 0);
  } else if (!MachineModified || AskGameText(4, 5, 0, 2, 0, 3) == 1) {
    // Building and tutorial start over with an empty machine: an unmodified one without a
    // question, a modified one after answer 1.
    ResetPlayfield();
    PartsBin::Instance().Layout(1);
    DrawBinEdge();
    Machine.title[0] = 0;
    MakeHomemadeCurrent();
    RefreshPlayfieldTexts();
  }
  InvalidatePlayfield(1);
}

// Mode 1 saves the machine to the temporary file and loads it back as mode 8. Mode 8 loads the
// same file as mode 1, so what was moved during the test is dropped and the build is back as it
// was. If the save fails, nothing is loaded and building goes on.
void BuildOrTest() {
  if (GameMode == 1) {
    if (SaveMachine(TempMachinePath) != 1) {
      AskGameText(4, 6, 0, 0);
      return;
    }
    if (!testMessageShown) {
      testMessageShown = true;
      AskGameText(4, 7, 0, 0);
    }
    // Loading the temporary copy must not change whether the player has unsaved work, so the
    // modified flag is carried across the load, in both directions.
    const int32_t modified = MachineModified;
    InvalidatePlayfield(3);
    LoadMachine(TempMachinePath, 8);
    MachineModified = modified;
    SetupPlayfieldBin(PLAYFIELD_WIDE_BIN, PLAYFIELD_WIDE_BAR, 0);
    for (uint32_t id = PLAYFIELD_FIRST_DRAWER; id <= PLAYFIELD_LAST_DRAWER; ++id) HideControl(id);
    HideControl(PLAYFIELD_DRAWER_PANEL);
    GKEraseButton(PLAYFIELD_DRAWER_PANEL);
  } else if (GameMode == 8) {
    const int32_t modified = MachineModified;
    LoadMachine(TempMachinePath, 1);
    MachineModified = modified;
    const bool open = PanelOpen();
    if (open)
      SetupPlayfieldBin(PLAYFIELD_WIDE_BIN, PLAYFIELD_WIDE_BAR, 0);
    else
      SetupPlayfieldBin(PLAYFIELD_NARROW_BIN, PLAYFIELD_NARROW_BAR, 0);
    InvalidatePlayfield(3);
    RedrawPlayfield();
    if (open) {
      for (uint32_t id = PLAYFIELD_FIRST_DRAWER; id <= PLAYFIELD_LAST_DRAWER; ++id) ShowControl(id);
      ShowControl(PLAYFIELD_DRAWER_PANEL);
    }
    for (uint32_t id : {PLAYFIELD_DRAWER_PANEL, PLAYFIELD_WIDE_BIN, PLAYFIELD_NARROW_BIN}) GKSetHotspotRedraw(1, id, 0);
    // The clip is widened first, otherwise controls outside it would not be drawn.
    ClipMainToWhole();
    GKDrawHotspots(0, 0);
  }
}

void Run() {
  const int32_t modified = MachineModified;
  const int32_t level = gRunHooks.currentLevel();
  GKSetButtonFrame(PLAYFIELD_RUN_INDICATOR, 0);
  PlayMachine();
  GKSetHotspotRedraw(1, PLAYFIELD_RUN, 0);
  UpdatePlayfieldTexts(0, 0, 0);
  if (UserProfile::IsGameCompletionDue()) {
    Profile.shownHelpFlags |= kCompletionShown;
    UserProfile::Save(nullptr);
    HintMarkerTable::Clear();
    MachineModified = modified;
    ShowMainMenu();
    GameMode = 7;
  }
  // A puzzle the solved dialog loaded instead is as its file has it.
  MachineModified = gRunHooks.currentLevel() == level ? modified : 0;
}

void StepRunIndicator() {
  // Made on first use. While it is still counting, the indicator stays as it is, however often
  // this is called.
  if (!runIndicatorTimer) runIndicatorTimer = std::make_unique<GKCountDownTimer>(100);
  if (runIndicatorTimer->GetTime(-1) != 0) return;
  GKIButton* b = GKFindButton(PLAYFIELD_RUN_INDICATOR);
  // This also keeps the remainder below from dividing by 0.
  if (!b || b->frameCount <= 0) return;
  GKSetButtonFrame(PLAYFIELD_RUN_INDICATOR, (GKGetButtonFrame(PLAYFIELD_RUN_INDICATOR) + 1) % b->frameCount);
  GKSetHotspotRedraw(1, PLAYFIELD_RUN_INDICATOR, 0);
}

// Runs an entry of another unit; the playfield is drawn again only when the
// screen is still this one.
void ThenInvalidate(void (*entry)()) {
  ProgInterface* screen = CurrentScreen;
  entry();
  if (CurrentScreen == screen) InvalidatePlayfield(3);
}

}  // namespace

int32_t PlayfieldDrawerOf(uint32_t buttonId) {
  return IsDrawerButton(buttonId) ? kDrawers[buttonId - PLAYFIELD_FIRST_DRAWER] : -1;
}

bool PlayfieldTestMessageShown() { return testMessageShown; }

// ---- Entries ---------------------------------------------------------------------------------

void ShowPlayfieldBuild() {
  // Coming from another mode starts an empty machine with drawer 0. From modes 1 and 8 the machine
  // stays, so a return from a screen that left GameMode alone keeps the work.
  if (GameMode != 1 && GameMode != 8) {
    MakeHomemadeCurrent();
    GameMode = 1;
    ResetPlayfield();
    PlayfieldDrawer = 0;
    testMessageShown = false;
    PartsBin::Instance().Layout(0);
  }
  OpenScreenVolume(buildVolume, "PlayfieldBuild.gkv");
  GoToScreen("PlayfieldBuild.gki", PlayfieldCommand, PlayfieldInit, nullptr);
  SelectProgramLoop(1);
}

void ShowPlayfieldBlimble() {
  bool showTitle = false;
  if (GameMode != 0) {
    // Without a next level the machine in memory stays, and puzzle mode is entered all the same.
    if (const char* next = UserProfile::ChooseNextLevel(-1)) LoadMachine(next, 0);
    GameMode = 0;
    showTitle = true;
  } else {
    // Coming back within puzzle mode shows the title only if the level is not the one shown last.
    showTitle = CurrentLevel != LastPuzzleShown;
  }
  LastPuzzleShown = CurrentLevel;
  OpenScreenVolume(blimbleVolume, "PlayfieldBlimble.gkv");
  GoToScreen("PlayfieldBlimble.gki", PlayfieldBlimbleProcessLogic, PlayfieldInit, nullptr);
  SelectProgramLoop(1);
  const int32_t series = UserProfile::GetCurrentSeries();
  // The professor's introduction comes before the title, for the unsolved first level of series 0
  // and 1. Level numbers count from 0 here.
  if (UserProfile::GetLevelNumberInSeries() == 0 && !UserProfile::IsLevelSolved(CurrentLevel) &&
      (series == 0 || series == 1))
    gScreenEntries.runProfIntro();
  if (showTitle) RunBlimbleTitle();
}

void ShowPlayfieldHowTo() {
  if (GameMode != 6) {
    gScreenEntries.restartTutorial();
    GameMode = 6;
    ResetPlayfield();
  }
  MachineModified = 0;
  MakeHomemadeCurrent();
  SceneryDrawerOpen = 0;
  testMessageShown = false;
  PartsBin::Instance().Layout(0);
  OpenScreenVolume(howToVolume, "PlayfieldHowTo.gkv");
  OpenScreenVolume(profVolume, "ProfDialog.gkv");
  GoToScreen("PlayfieldHowTo.gki", PlayfieldHowToProcessLogic, PlayfieldInit, nullptr);
  SelectProgramLoop(1);
  const int32_t step = gScreenEntries.currentTutorialStep();
  // Steps 1 and 4 run as soon as the screen is up, without waiting for the hints button.
  if (step == 1 || step == 4) gScreenEntries.runTutorialStep();
}

// ---- Init and commands -------------------------------------------------------------------------

void PlayfieldInit(ProgInterface*, const char*) {
  if (GKIScrollBar* bar = FindScrollBar(PLAYFIELD_DESCRIPTION_BAR)) bar->SetTrackRange(28, bar->h - 50);
  if (BuildingMode(GameMode))
    if (GKIEditButton* title = GKFindEditButton(PLAYFIELD_TITLE)) title->ModifyEditStyle(GK_EDIT_READ_ONLY, 0);
  InitPlayfieldRegion(PLAYFIELD_REGION);
  if (PlayfieldRegion::Buffer()) {
    // The scroll is the negative of the region's corner: with the region at x 48, PlayfieldScrollX
    // is -48.
    PlayfieldScrollX = -PlayfieldRegion::Rect().x;
    PlayfieldScrollY = -PlayfieldRegion::Rect().y;
    HintMarkerTable::UpdateHotspots();
  }
  // The narrow bin is set up with the drawer remembered from the last screen. If the panel option
  // is on, the command at the end switches to the wide bin with that same drawer.
  SetupPlayfieldBin(PLAYFIELD_NARROW_BIN, PLAYFIELD_NARROW_BAR, PlayfieldDrawer);
  descriptionEditing = titleEditing = false;
  UpdatePlayfieldTexts(PLAYFIELD_DESCRIPTION, PLAYFIELD_TITLE, 1);
  SetControlShadow(PLAYFIELD_TITLE, -1, 1);
  GKSetHotspotFlags(kSolvedIndicatorFlag, PLAYFIELD_SOLVED, 0);
  PlayfieldRegion::SetSolvedIndicator(-1);
  if (GameMode == 1 || GameMode == 6)
    HideControl(PLAYFIELD_PUZZLE_TITLE);
  else if (GameMode != 2)
    ShowHintsSequence();
  for (uint32_t id : PlayfieldPanelControls) HideControl(id);
  if (PanelOpen()) PlayfieldCommand(PLAYFIELD_OPEN_PANEL, 0);
}

uint32_t PlayfieldCommand(uint32_t id, uint32_t flags) {
  // These commands act on the built machine, so they first leave the test through
  // PLAYFIELD_BUILD_TEST and then run as usual. That id is not among them, so the inner call does
  // not come back here.
  if (GameMode == 8) {
    switch (id) {
      case PLAYFIELD_MENU: case PLAYFIELD_HELP: case PLAYFIELD_PUZZLE_TITLE: case PLAYFIELD_DESCRIPTION:
      case PLAYFIELD_RESET: case PLAYFIELD_SAVE: case PLAYFIELD_LOCK: case PLAYFIELD_TITLE:
        PlayfieldCommand(PLAYFIELD_BUILD_TEST, 0);
        break;
      default:
        break;
    }
  }
  if (IsDrawerButton(id)) {
    SetupPlayfieldBin(PLAYFIELD_WIDE_BIN, PLAYFIELD_WIDE_BAR, PlayfieldDrawerOf(id));
    return flags;
  }
  switch (id) {
    case PLAYFIELD_MENU:
      // The question is put only for a modified machine with at least one part; any answer but 1
      // stays on this screen.
      if (MachineModified && (StaticPartList.next || MovingPartList.next) && AskGameText(4, 5, 0, 2, 0, 3) != 1) break;
      ShowMainMenu();
      GameMode = 7;
      break;
    case PLAYFIELD_HINTS:
      if (GameMode == 1 || GameMode == 6) {
        OpenHintPrompt();
      } else if (HintMarkerTable::IsShown()) {
        HintMarkerTable::Hide();
      } else {
        HintMarkerTable::Show(1);
        // Show can leave the markers hidden, and the player is then told.
        if (!HintMarkerTable::IsShown()) AskGameText(3, 9, 0, 0);
      }
      if (GameMode != 8) ShowHintsSequence();
      break;
    case PLAYFIELD_HELP:
      gScreenEntries.runProfDialog(22200);
      break;
    case PLAYFIELD_OPEN_PANEL:
      OpenPanel();
      break;
    case PLAYFIELD_PUZZLE_TITLE:
      RunBlimbleTitle();
      break;
    case PLAYFIELD_DESCRIPTION:
      TextBoxCommand(id, descriptionEditing, Machine.description, kDescriptionSize, 21);
      break;
    case PLAYFIELD_TITLE:
      TextBoxCommand(id, titleEditing, Machine.title, kTitleSize, 20);
      break;
    case PLAYFIELD_NARROW_BIN:
    case PLAYFIELD_WIDE_BIN:
      SetupPlayfieldBin(id, id == PLAYFIELD_WIDE_BIN ? PLAYFIELD_WIDE_BAR : PLAYFIELD_NARROW_BAR,
                        PartsBin::Instance().drawer);
      PressDrawerButtonOf(PartsBin::Instance().drawer);
      break;
    case PLAYFIELD_NARROW_BAR:
    case PLAYFIELD_WIDE_BAR:
      if (GKIScrollBar* bar = FindScrollBar(id)) PartsBin::Instance().ScrollTo(static_cast<int32_t>(bar->GetPosition()));
      break;
    case PLAYFIELD_RESET:
      Reset();
      break;
    case PLAYFIELD_SAVE:
      gScreenEntries.runSaveLoad();
      break;
    case PLAYFIELD_LOCK:
      gScreenEntries.runLocking();
      break;
    case PLAYFIELD_BUILD_TEST:
      BuildOrTest();
      break;
    case PLAYFIELD_PREFERENCES:
      ThenInvalidate(gScreenEntries.showPreferences);
      break;
    case PLAYFIELD_ENVIRONMENT:
      ThenInvalidate(gScreenEntries.runEnvironment);
      break;
    case PLAYFIELD_CLOSE_PANEL:
      ClosePanel();
      break;
    case PLAYFIELD_RUN:
      Run();
      break;
    case static_cast<uint32_t>(-1):
      StepRunIndicator();
      break;
    default:
      break;
  }
  return flags;
}

uint32_t PlayfieldBlimbleProcessLogic(uint32_t id, uint32_t flags) {
  // In the puzzle screen the save control opens the puzzle choice; the other ids go to the shared
  // commands.
  if (id == PLAYFIELD_SAVE) {
    gScreenEntries.showBlimbleSelect(0);
    return flags;
  }
  return PlayfieldCommand(id, flags);
}

uint32_t PlayfieldHowToProcessLogic(uint32_t id, uint32_t flags) {
  if (id == PLAYFIELD_HINTS) {
    gScreenEntries.runTutorialStep();
    return flags;
  }
  const uint32_t result = PlayfieldCommand(id, flags);
  // The shared command must run first, as it stores the text. Then, once the capture is gone, a
  // finished description moves step 8 on and a finished title step 16.
  if ((id == PLAYFIELD_DESCRIPTION || id == PLAYFIELD_TITLE) && !GKCapturedHotspot) {
    const int32_t step = gScreenEntries.currentTutorialStep();
    if ((id == PLAYFIELD_DESCRIPTION && step == 8) || (id == PLAYFIELD_TITLE && step == 16))
      gScreenEntries.runTutorialStep();
  }
  return result;
}

// ---- The bin and the texts -------------------------------------------------------------------

void SetupPlayfieldBin(uint32_t binId, uint32_t scrollBarId, int32_t drawer) {
  // A call made while another is at work returns at once: the depth goes from 1 to 2 and back to
  // 1. Each way out must take its own count off, or the bin could not be set up again.
  if (PlayfieldBinDepth++ != 0) {
    --PlayfieldBinDepth;
    return;
  }
  PartsBin& bin = PartsBin::Instance();
  if (InitPartsBin(binId, scrollBarId)) {
    bin.SelectDrawer(drawer);
    PlayfieldDrawer = drawer;
    if (GKIScrollBar* bar = FindScrollBar(scrollBarId)) {
      // The bin gives up the width of the scroll bar, and the narrower bin is laid out again. This
      // comes before the range is worked out, since the content's height can change with the
      // width.
      if (bin.contentHeight >= bin.rect.h) {
        GKClearHotspotFlags(GK_HOT_HIDDEN | GK_HOT_DISABLED, scrollBarId, 0);
        if (GKHotspot* control = GKFindHotspot(binId, 0)) control->w = bar->x - control->x;
        bin.rect.w = bar->x - bin.rect.x;
        bin.Layout(0);
      }
      GKRedrawBehindButton(scrollBarId, GKRect(752, 472, 48, 128), 0);
      GKSetHotspotRedraw(1, scrollBarId, 0);
      // Content 400 high in a bin of 128 scrolls from 0 to 272; content shorter than the bin gives
      // 0 and not a negative range.
      bar->SetRange(0, std::max(0, bin.contentHeight - bin.rect.h));
      bar->SetPosition(static_cast<float>(bin.scrollPosition));
      bar->SetPageSize(bin.rect.h);
      bar->SetTrackRange(48, bar->h - 78);
    }
  }
  --PlayfieldBinDepth;
}

// Modes 0, 1 and 6 have a colour of their own; in the remaining modes the colour follows the
// player on turn.
uint32_t PlayfieldTitleColour() {
  switch (GameMode) {
    case 0: return 0x1003C48;
    case 1: return 0x1000E58;
    case 6: return 0x1325000;
    default: return TwoPlayerGame::Instance().playerOnTurn == 0 ? 0x1000040 : 0x13C0000;
  }
}

void UpdatePlayfieldTexts(uint32_t descriptionId, uint32_t titleId, int32_t redraw) {
  if (descriptionId) lastDescriptionId = descriptionId;
  if (titleId) lastTitleId = titleId;
  GKIEditButton* description = lastDescriptionId ? GKFindEditButton(lastDescriptionId) : nullptr;
  if (description) {
    if (TextUnset(Machine.description)) {
      SetBoxText(description, GameText::Get(4, 21), kDescriptionSize - 1);
      description->SetFirstVisibleLine(0);
    } else if (std::strcmp(description->GetText() ? description->GetText() : "", Machine.description) != 0) {
      // The view goes back to the first line along with a changed text; a stored text the box
      // already holds keeps its scroll position.
      SetBoxText(description, Machine.description, kDescriptionSize - 1);
      description->SetFirstVisibleLine(0);
    }
    description->SetMaxLength(kDescriptionSize - 1);
    description->Track(2);
    descriptionEditing = false;
  }
  if (GKIEditButton* title = lastTitleId ? GKFindEditButton(lastTitleId) : nullptr) {
    const char* stored = TextUnset(Machine.title) ? GameText::Get(4, 20) : Machine.title;
    std::string text;
    const int32_t series = UserProfile::GetCurrentSeries();
    const char* seriesName = UserProfile::GetSeriesName(series);
    // Building modes show the title as stored, series 6 puts its name in front, and other series
    // add the level number counted from 1: number 4 reads as the series name, then "# 5 :" and the
    // title.
    if (BuildingMode(GameMode)) {
      text = stored ? stored : "";
    } else if (series == kHomemadeSeries) {
      text = std::string(seriesName ? seriesName : "") + " : " + Machine.title;
    } else {
      char line[160];
      std::snprintf(line, sizeof(line), "%s # %d : %s", seriesName ? seriesName : "",
                    UserProfile::GetLevelNumberInSeries() + 1, Machine.title);
      text = line;
    }
    // The composed line can be longer than a stored title, so outside building it gets no limit.
    SetBoxText(title, text.c_str(), BuildingMode(GameMode) ? kTitleSize - 1 : -1);
    title->Track(2);
    titleEditing = false;
    title->colours[0] = static_cast<GKColor>(PlayfieldTitleColour());
    GKSetHotspotRedraw(1, lastTitleId, 0);
  }
  if (redraw && description) {
    const GKRect behind(PlayfieldRegion::Rect().x - 48, description->y - 8, 48, description->h + 16);
    GKRedrawBehindButton(PLAYFIELD_DESCRIPTION_BAR, behind, 0);
    GKEraseButton(lastDescriptionId);
    GKSetHotspotRedraw(1, PLAYFIELD_DESCRIPTION_BAR, 0);
    description->UpdateScrollBar();
    GKSetHotspotRedraw(1, lastDescriptionId, 0);
  }
}

void RefreshPlayfieldTexts() {
  UpdatePlayfieldTexts(0, 0, 1);
  if (GameMode == 0) ShowHintsSequence();
}

// ---- Hooks and reset -----------------------------------------------------------------------------

void InstallPlayfieldHooks() {
  // The run loop's per-frame call reaches the screen's own click callback
  // (the two-player screen adds its clock there).
  gRunHooks.playfieldClick = [](int32_t id) {
    if (GKHotspot* h = GKFindHotspot(PLAYFIELD_REGION, 0); h && h->notifyCallback)
      h->notifyCallback(static_cast<uint32_t>(id), 0);
  };
  gRunHooks.showBuildSolvedMessage = [] { AskGameText(4, 9, 0, 0); };
  // Level and series in one number: level 5 of series 6 gives 46. Two levels cannot share a number
  // as long as the series stays below 8.
  gRunHooks.currentLevel = [] { return CurrentLevel * 8 + CurrentSeries; };
  gRunHooks.markPlayfieldChanged = [] { MachineModified = 1; };
  gRunHooks.redrawAllHotspots = [] {
    GKSetHotspotRedraw(1, 0, 0);
    GKDrawHotspots(0, 0);
  };
  gRunHooks.showPuzzleTitle = [] {
    // Noted so that ShowPlayfieldBlimble, entered again in mode 0, does not show the same title
    // twice.
    LastPuzzleShown = CurrentLevel;
    RunBlimbleTitle();
  };
}

void ResetPlayfieldScreens() {
  PlayfieldBinDepth = 0;
  PlayfieldDrawer = 0;
  LastPuzzleShown = -1;
  buildVolume = blimbleVolume = howToVolume = profVolume = false;
  testMessageShown = false;
  lastDescriptionId = lastTitleId = 0;
  descriptionEditing = titleEditing = false;
  // The next StepRunIndicator makes a new timer.
  runIndicatorTimer.reset();
}
