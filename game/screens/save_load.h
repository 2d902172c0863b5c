// Saving and loading home-made machines: the free-building playfield's small
// chooser "SaveLoad" (load through the puzzle chooser in the Homemade series,
// or save), and the full-screen "SaveBlimble" that lists the machines of the
// home-made folder, proposes the next free "Home%04d.pim", takes the machine's
// title, and saves under a listed name, a new one or one picked in the file
// dialog. The tutorial saves at once under the next free name.
//
// Where this differs from the plain reading of the saving rules (kept here so
// callers see it):
// - Saving over any file that exists asks first (2, 2), whatever row is
//   selected: a file picked in the file dialog, or one the list skipped as
//   unreadable, is never replaced without the question.
// - Every save writes a temporary file in the folder and renames it over the
//   old one (SaveMachine): a failed save leaves the old file whole; the
//   message is (2, 5), as this build's drives report no drive flags.
// - The first visible row is kept at 0 or more ("row count - 9" of a short
//   list is negative).
// - The file dialog's path keeps its folder as the home-made folder only when
//   a path comes back; its extension becomes ".pim" (a name without one gets it).
//   The dialog is the desktop's, through the layer (gScreenEntries.openFileDialog).
// - Enter in the name box saves, as the save control does (the box holds the
//   focus from the start).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ProgInterface;

constexpr uint32_t SAVELOAD_CANCEL = 24001;
constexpr uint32_t SAVELOAD_LOAD = 24002;
constexpr uint32_t SAVELOAD_SAVE = 24003;
constexpr uint32_t SAVELOAD_LOAD_LABEL = 24004;
constexpr uint32_t SAVELOAD_SAVE_LABEL = 24005;
constexpr int32_t SAVELOAD_LOAD_RESULT = 16801220;
constexpr int32_t SAVELOAD_SAVE_RESULT = 16801221;

constexpr uint32_t SAVE_CANCEL = 23001;
constexpr uint32_t SAVE_HELP = 23002;
constexpr uint32_t SAVE_FILE_DIALOG = 23003;
constexpr uint32_t SAVE_OK = 23004;
constexpr uint32_t SAVE_CREDITS = 23005;
constexpr uint32_t SAVE_CREDITS_AREA = 23006;
constexpr uint32_t SAVE_HEADING = 23008;
constexpr uint32_t SAVE_NAME_LABEL = 23009;
constexpr uint32_t SAVE_LIST = 23010;
constexpr uint32_t SAVE_WHEEL = 23011;
constexpr uint32_t SAVE_NAME = 23012;
constexpr uint32_t SAVE_CREDITS_TEXT = 23013;
constexpr uint32_t SAVE_CREDITS_HOST = 23014;
constexpr uint32_t SAVE_SCROLL = 23016;
constexpr uint32_t SAVE_COLLAPSED = 23017;

// The build playfield's save-or-load choice.
void RunSaveLoad();
void SaveLoadInit(ProgInterface* screen, const char* name);
uint32_t SaveLoadProcessLogic(uint32_t id, uint32_t flags);

// The save screen (in the tutorial: saves at once under the next free name).
void ShowSaveBlimble();
void SaveBlimbleInit(ProgInterface* screen, const char* name);
uint32_t SaveBlimbleProcessLogic(uint32_t id, uint32_t flags);

// The current machine saved into HomeMachineFolder under fileName (null:
// HomeMachineFile); the name box's text (when the box is there) becomes its
// title. On success the machine is loaded back from the file and is no longer
// modified; a failure shows the write-error message.
bool SaveMachineAs(const char* fileName);
// Under "Home%04d.pim" with the next free number.
bool SaveAsNewHomeMachine();
// The smallest n from 1 to 9999 whose "Home%04d.pim" is neither in the
// home-made folder nor in a volume; 10000 when all are.
int32_t NextHomeMachineNumber();
std::string HomeMachineName(int32_t number);

// One listed home-made machine: its file (no folder) and its row text
// ("name: title").
struct HomeMachineRow {
  std::string file;
  std::string text;
};
// The machines of a folder, by file name, as the chooser reads them
// (ReadPuzzleHeaders): files without a machine's header left out.
std::vector<HomeMachineRow> ListHomeMachines(const std::string& folder);

// Tests: statics as at program start.
void ResetSaveLoad();
