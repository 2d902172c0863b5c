/*
 * Runs the load-or-save question and the screen that saves a home-made machine under a title and
 * file name. RunSaveLoad leads either to the machine chooser or to ShowSaveBlimble, whose
 * callbacks fill a list from the home folder, pick a target file and write it through
 * SaveMachineAs. HomeMachineFile and HomeMachineFolder carry the target between these steps; the
 * screen keeps copies of both to put back on cancel. The rows vector mirrors the list box, whose
 * item data leads from a list row to its machine.
 */
#include "game/screens/save_load.h"

#include <cstdio>
#include <cstring>

#include "engine/core/dirlist.h"
#include "engine/core/file.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/paths.h"
#include "engine/core/strings.h"
#include "engine/core/volume.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "engine/interface/focus.h"
#include "engine/interface/listbox.h"
#include "engine/interface/scrollbar.h"
#include "engine/interface/stringlistbox.h"
#include "game/framework/game_text.h"
#include "game/framework/message_dialog.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/machine/edit/editing.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/screens/blimble_select.h"
#include "game/screens/credits.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/scroll_wheel.h"

namespace {

constexpr int32_t kHomeSeries = 6;
constexpr int32_t kLastNumber = 9999;
constexpr int32_t kVisibleRows = 9;
constexpr int32_t kKeyEnter = 13;
constexpr uint32_t kHiddenDuringCredits[] = {SAVE_NAME_LABEL, SAVE_LIST, SAVE_NAME};

bool saveLoadVolumeOpen = false;
bool saveVolumeOpen = false;
// HomeMachineFile and HomeMachineFolder as they were when the screen opened.
std::string keptFile, keptFolder;
// The rows after the first, in list order.
std::vector<HomeMachineRow> rows;
// The first row's text after a folder change ("" before one).
std::string firstRowText;

const char* Text(int32_t group, int32_t item) {
  const char* t = GameText::Get(group, item);
  return t ? t : "";
}

void Notice(int32_t group, int32_t item) { MessageDialog(Text(group, item), GameText::GetGeneral(0), nullptr); }

// The list heads are not parts themselves, so a playfield with parts has a next entry in at least
// one list.
bool PlayfieldHasParts() { return StaticPartList.next != nullptr || MovingPartList.next != nullptr; }

// Adds a backslash only where one is missing: "C:\" and "a.pim" give "C:\a.pim", "C:\home" gives
// "C:\home\a.pim", and an empty folder gives the bare file name.
std::string PathIn(const std::string& folder, const std::string& file) {
  if (folder.empty()) return file;
  return folder.back() == '\\' ? folder + file : folder + "\\" + file;
}

GKIStringListBox* List() { return GKFindStringListBox(SAVE_LIST); }

int32_t SelectedRow() { return SelectedListRow(SAVE_LIST); }
void SelectRow(int32_t row) { SelectListRow(SAVE_LIST, row); }

// The machine of the selected row, or null for the first row and for none.
const HomeMachineRow* SelectedMachine() {
  GKIStringListBox* list = List();
  const int32_t row = SelectedRow();
  if (!list || row < 0) return nullptr;
  // Item data counts from 1, with 0 kept for the new-file row: data 3 means rows[2]. The bounds
  // test also covers a rows vector that has been cleared. The pointer holds only until rows is
  // next refilled.
  const int32_t index = list->GetItemData(row);
  return index >= 1 && index <= static_cast<int32_t>(rows.size()) ? &rows[static_cast<size_t>(index - 1)] : nullptr;
}

void SelectWholeName() {
  GKSetFocusHotspot(SAVE_NAME, true);
  if (GKIEditButton* edit = GKFindEditButton(SAVE_NAME)) edit->SetSelection(0, -1);
}

// The list refilled from the home-made folder: a first row for a new file,
// then a row per machine; the row of the machine named select is selected,
// else the first.
void FillList(const std::string& select) {
  GKIStringListBox* list = List();
  rows = ListHomeMachines(HomeMachineFolder);
  if (!list) return;
  list->Reset();
  // With no machines the list stays empty, without even the new-file row; SelectedMachine is then
  // null, which saving treats like the first row.
  if (rows.empty()) return;
  int32_t row = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (GKStrICmp(rows[i].file.c_str(), select.c_str()) == 0) row = static_cast<int32_t>(i + 1);
  // The name chosen in the file dialog appears in the first row only when no listed machine has
  // it; otherwise that machine is selected and the first row keeps its standard text.
  list->AddItem(row > 0 || firstRowText.empty() ? Text(2, 11) : firstRowText.c_str(), 0);
  for (size_t i = 0; i < rows.size(); ++i) list->AddItem(rows[i].text.c_str(), static_cast<int32_t>(i + 1));
  SelectRow(row);
}

// Puts the selected row at the top, except near the end of the list: with 20 rows and row 15
// selected the top is 11, so nine rows stay filled. Short lists give a negative start, which
// becomes 0.
void ScrollToSelected() {
  int32_t count = 0, visible = 0, top = 0;
  GKGetListInfo(SAVE_LIST, &count, &visible, &top);
  int32_t first = SelectedRow() < 0 ? 0 : SelectedRow();
  if (first > count - kVisibleRows) first = count - kVisibleRows;
  if (first < 0) first = 0;
  GKSetListTopItem(SAVE_LIST, first);
  if (GKIStringListBox* list = List()) list->UpdateScrollBar();
  GKSetHotspotRedraw(1, SAVE_SCROLL, 0);
}

// The title of a listed row: the text after its ": ".
std::string RowTitle(const HomeMachineRow& row) {
  // "Home0001.pim: Ramp" gives "Ramp"; a row without the separator gives an empty title.
  const size_t colon = row.text.find(": ");
  return colon == std::string::npos ? std::string() : row.text.substr(colon + 2);
}

void ListClicked() {
  if (const HomeMachineRow* machine = SelectedMachine()) SetControlText(SAVE_NAME, RowTitle(*machine).c_str());
  SelectWholeName();
}

// Replaces the extension or adds one. A dot counts only after the last separator, so "C:\a.b\game"
// becomes "C:\a.b\game.pim" and "game.txt" becomes "game.pim".
std::string WithPimExtension(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  const size_t dot = path.find_last_of('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? path.substr(0, dot) : path) + ".pim";
}

// Takes a folder and file from the file dialog, then refills the list from that folder. A
// cancelled dialog leaves the folder and list alone, but HomeMachineFile keeps the name suggested
// here.
void ChooseFile() {
  const HomeMachineRow* machine = SelectedMachine();
  HomeMachineFile = machine ? machine->file : HomeMachineName(NextHomeMachineNumber());
  const char* chosen = gScreenEntries.openFileDialog(Text(2, 12), HomeMachineFolder.c_str(), 0);
  if (!chosen) return;
  const std::string path = WithPimExtension(chosen);
  const size_t slash = path.find_last_of("\\/");
  HomeMachineFile = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  while (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':') folder.pop_back();
  HomeMachineFolder = folder;
  // A non-empty text also tells Save to keep the chosen name instead of taking the next free
  // number.
  firstRowText = FormatWords("%s: %s", HomeMachineFile.c_str(), Text(2, 14));
  FillList(HomeMachineFile);
  ScrollToSelected();
}

// True when the name is free or the user answers 1 to the replace question.
bool ConfirmReplace(const std::string& file) {
  if (!GKFileExists(PathIn(HomeMachineFolder, file).c_str(), true)) return true;
  return MessageDialog(Text(2, 2), GameText::GetGeneral(5), GameText::GetGeneral(3)) == 1;
}

void Save() {
  const char* name = GKGetEditText(SAVE_NAME);
  if (!name || !*name) {
    Notice(2, 3);
    return;
  }
  // A selected machine gives its own file name, so saving replaces it. On the first row, an empty
  // firstRowText means the next free number, and a non-empty one leaves HomeMachineFile as it
  // stands.
  if (const HomeMachineRow* machine = SelectedMachine()) HomeMachineFile = machine->file;
  else if (firstRowText.empty()) HomeMachineFile = HomeMachineName(NextHomeMachineNumber());
  if (!ConfirmReplace(HomeMachineFile)) return;
  // A failed save stays on this screen, so the user can try another name or folder.
  if (SaveMachineAs(nullptr)) gScreenEntries.showPlayfieldBuild();
}

// Hides the name and list controls while the credits run in their place; CreditsEnded shows the
// same set again and restores the heading.
void StartSaveCredits() {
  ToggleControl(SAVE_CREDITS_AREA);
  for (uint32_t id : kHiddenDuringCredits) {
    HideControl(id);
    GKEraseButton(id);
  }
  SetControlText(SAVE_HEADING, Text(1, 5));
  StartCredits();
}

void CreditsEnded() {
  for (uint32_t id : kHiddenDuringCredits) ShowControl(id);
  SetControlText(SAVE_HEADING, Text(2, 12));
}

// A picture and its label light up together: after a control's own track,
// while the mouse is over it and the press is not taken, its partner is
// tracked the same way and kept from tracking itself.
uint32_t PairedTrack(GKHotspot* hotspot, uint32_t state) {
  const uint32_t result = hotspot->Track(state);
  uint32_t partner = 0;
  switch (hotspot->id) {
    case SAVELOAD_LOAD: partner = SAVELOAD_LOAD_LABEL; break;
    case SAVELOAD_LOAD_LABEL: partner = SAVELOAD_LOAD; break;
    case SAVELOAD_SAVE: partner = SAVELOAD_SAVE_LABEL; break;
    case SAVELOAD_SAVE_LABEL: partner = SAVELOAD_SAVE; break;
    default: return result;
  }
  GKHotspot* other = GKFindHotspot(partner, 0);
  if (!other) return result;
  if ((result & GK_TRACK_OVER) && !(result & GK_TRACK_CONSUMED)) {
    other->Track(state);
    // Without this flag the partner's own track, with the mouse not over it, could undo the
    // highlight just given.
    other->flags |= GK_HOT_NO_TRACK;
  } else {
    other->flags &= ~GK_HOT_NO_TRACK;
  }
  return result;
}

}  // namespace

// At least four digits: 7 gives "Home0007.pim".
std::string HomeMachineName(int32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "Home%04d.pim", static_cast<int>(number));
  return name;
}

// Finds the lowest unused number in the current home folder, so gaps are filled: with 1, 2 and 4
// taken it returns 3. If 1 to 9999 are all taken it returns 10000.
int32_t NextHomeMachineNumber() {
  for (int32_t n = 1; n <= kLastNumber; ++n)
    if (!GKFileExists(PathIn(HomeMachineFolder, HomeMachineName(n)).c_str(), false)) return n;
  return kLastNumber + 1;
}

std::vector<HomeMachineRow> ListHomeMachines(const std::string& folder) {
  // The chooser's reader, on the folder asked for.
  const std::string kept = HomeMachineFolder;
  // The reader works on the global folder and leaves its result in PuzzleEntries. The folder is
  // therefore swapped for the call and put back, and the entries are emptied once copied.
  HomeMachineFolder = folder;
  ReadPuzzleHeaders(kHomeSeries);
  HomeMachineFolder = kept;
  std::vector<HomeMachineRow> out;
  for (const PuzzleListEntry& e : PuzzleEntries) out.push_back({e.file, e.title});
  PuzzleEntries.clear();
  return out;
}

// Saves to the given name, or to HomeMachineFile when it is null, always in the home folder. False
// means that a notice has already been shown.
bool SaveMachineAs(const char* fileName) {
  const std::string path = PathIn(HomeMachineFolder, fileName ? fileName : HomeMachineFile);
  // The title is taken from the name box only when that box exists; a save made without the screen
  // keeps the machine's present title.
  if (GKFindEditButton(SAVE_NAME)) {
    const char* title = GKGetEditText(SAVE_NAME);
    GKStrCopyN(Machine.title, title ? title : "", sizeof(Machine.title) - 1);
    Machine.title[sizeof(Machine.title) - 1] = 0;
  }
  if (SaveMachine(path.c_str()) != 1) {
    // This build's drives report no flags (4 read-only, 8 not ready).
    const uint32_t drive = GKGetDriveFlags(0);
    // The read-only flag is tested before the not-ready flag; with neither set, the general
    // message 5 is shown.
    Notice(2, (drive & 4) ? 6 : (drive & 8) ? 7 : 5);
    return false;
  }
  LoadMachine(path.c_str(), GameMode);
  // Cleared after the reload, so that the machine just saved counts as unmodified whatever loading
  // did to the flag.
  MachineModified = 0;
  return true;
}

bool SaveAsNewHomeMachine() {
  HomeMachineFile = HomeMachineName(NextHomeMachineNumber());
  return SaveMachineAs(nullptr);
}

void SaveLoadInit(ProgInterface*, const char*) {
  for (uint32_t id : {SAVELOAD_LOAD, SAVELOAD_SAVE, SAVELOAD_LOAD_LABEL, SAVELOAD_SAVE_LABEL})
    GKSetTrackCallback(id, PairedTrack);
}

uint32_t SaveLoadProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case SAVELOAD_CANCEL:
      SetDialogResult(static_cast<int32_t>(SAVELOAD_CANCEL));
      break;
    case SAVELOAD_LOAD:
    case SAVELOAD_LOAD_LABEL:
      SetDialogResult(SAVELOAD_LOAD_RESULT);
      break;
    case SAVELOAD_SAVE:
    case SAVELOAD_SAVE_LABEL:
      SetDialogResult(SAVELOAD_SAVE_RESULT);
      break;
    default:
      break;
  }
  return flags;
}

void RunSaveLoad() {
  OpenScreenVolume(saveLoadVolumeOpen, "SaveLoad.gkv");
  RunModalDialog("SaveLoad.gki", SaveLoadProcessLogic, SaveLoadInit, nullptr);
  if (DialogResult == SAVELOAD_LOAD_RESULT) {
    // The question is asked only when there are unsaved changes and parts to lose; any answer but
    // 1 stays on the present machine.
    if (MachineModified && PlayfieldHasParts() &&
        MessageDialog(Text(2, 1), GameText::GetGeneral(2), GameText::GetGeneral(3)) != 1)
      return;
    UserProfile::SelectSeries(kHomeSeries);
    gScreenEntries.showBlimbleSelect(1);
  } else if (DialogResult == SAVELOAD_SAVE_RESULT) {
    if (PlayfieldHasParts())
      ShowSaveBlimble();
    else
      Notice(2, 10);
  }
}

void ShowSaveBlimble() {
  // Game mode 6 skips the screen and saves at once under the next free number.
  if (GameMode == 6) {
    SaveAsNewHomeMachine();
    return;
  }
  OpenScreenVolume(saveVolumeOpen, "SaveBlimble.gkv");
  GoToScreen("SaveBlimble.gki", SaveBlimbleProcessLogic, SaveBlimbleInit, nullptr);
}

void SaveBlimbleInit(ProgInterface*, const char*) {
  SetControlShadow(SAVE_HEADING, -2, 2);
  SetControlShadow(SAVE_LIST, -1, 1);
  SetControlText(SAVE_HEADING, Text(2, 12));
  if (GKIScrollBar* bar = FindScrollBar(SAVE_SCROLL)) bar->SetTrackRange(27, 268);
  AttachScrollWheel(SAVE_SCROLL, SAVE_WHEEL);
  AttachCollapsedPicture(SAVE_SCROLL, SAVE_COLLAPSED);
  // Copied before the next line but two replaces HomeMachineFile: FillList selects by the old
  // name, and cancel restores both values.
  keptFile = HomeMachineFile;
  keptFolder = HomeMachineFolder;
  firstRowText.clear();
  HomeMachineFile = HomeMachineName(NextHomeMachineNumber());
  // The machine last chosen or saved is the one selected, when it is listed.
  FillList(keptFile);
  HideControl(SAVE_CREDITS_AREA);
  SetControlText(SAVE_NAME, Machine.title);
  SelectWholeName();
  CreditsScroller(SAVE_CREDITS_HOST, SAVE_CREDITS_TEXT, SAVE_CREDITS_AREA);
  // Comes after FillList, since it scrolls to the row selected there.
  ScrollToSelected();
}

uint32_t SaveBlimbleProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case SAVE_CANCEL:
      // Undoes any file or folder picked on this screen before leaving it.
      HomeMachineFile = keptFile;
      HomeMachineFolder = keptFolder;
      gScreenEntries.showPlayfieldBuild();
      break;
    case SAVE_HELP:
      ShowHelp(31);
      break;
    case SAVE_FILE_DIALOG:
      ChooseFile();
      break;
    case SAVE_OK:
      Save();
      break;
    case SAVE_CREDITS:
      StartSaveCredits();
      break;
    case SAVE_LIST:
      ListClicked();
      break;
    case SAVE_NAME:
      // Enter in the name box saves (the box has the focus from the start).
      if (GKInput.virtualKey == kKeyEnter) Save();
      break;
    case SAVE_CREDITS_HOST:
      CreditsEnded();
      break;
    case static_cast<uint32_t>(-1):
      rows.clear();
      break;
    default:
      break;
  }
  return flags;
}

void ResetSaveLoad() {
  saveLoadVolumeOpen = saveVolumeOpen = false;
  keptFile.clear();
  keptFolder.clear();
  rows.clear();
  firstRowText.clear();
}
