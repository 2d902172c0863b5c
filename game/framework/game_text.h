// The game's own words, from the text table "Blimbles.gkt" (in "System.gkv"),
// addressed by group and item: group g is the (g + 1)-th line starting with '#',
// its items the lines after it; an item's text starts at its fourth character
// (the first three are a prefix such as "03 ").
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t GAME_TEXT_FIRST_ID = 1000000;
constexpr int32_t GAME_SERIES_COUNT = 7;

class GameText {
 public:
  // Loads once; later calls return at once.
  static void Load();
  // Null for a missing file, group or item; a line shorter than its prefix is "".
  static const char* Lookup(int32_t group, int32_t item);
  static const char* Get(int32_t group, int32_t item) { return Lookup(group, item); }
  static const char* GetGeneral(int32_t item) { return Lookup(0, item); }

  // The full path of a name in the writable data folder, for the user folder.
  // Start-up sets its own; until then the name is taken in the current folder.
  using DataFolderFn = const char* (*)(const char* name);
  static void SetDataFolderFunction(DataFolderFn fn);
  // Tests: not loaded, the cached texts cleared.
  static void Reset();
};

// Filled by GameText::Load.
extern const char* DefaultUserName;                  // item (6, 0)
extern std::string HomeMachineFolder;                // data folder + item (6, 2), no trailing '\'
// The home-made machine last chosen or saved (a file name, no folder); kept
// by the chooser and the save screen, emptied when a stock puzzle starts.
extern std::string HomeMachineFile;
extern std::string UserFolder;                       // data folder + item (6, 1) + '\'; empty without (6, 1)
extern const char* SeriesNames[GAME_SERIES_COUNT];   // items (6, 3) to (6, 9)
