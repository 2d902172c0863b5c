/*
 * Serves the game's words by group and item, loading the text table on the first Lookup. Load also
 * fills the globals for the user name, folders and series names, passing the folder names through
 * gDataFolder. A data folder function therefore has to be set before the first Lookup, or those
 * paths are built in the current folder and stay so until Reset.
 */
#include "game/framework/game_text.h"

#include <cstring>

#include "engine/core/format.h"
#include "engine/core/paths.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"

const char* DefaultUserName = nullptr;
std::string HomeMachineFolder;
std::string HomeMachineFile;
std::string UserFolder;
const char* SeriesNames[GAME_SERIES_COUNT] = {};

namespace {

bool gLoaded = false;

const char* InCurrentFolder(const char* name) { return GKMakeFullPath(nullptr, name); }

GameText::DataFolderFn gDataFolder = InCurrentFolder;

constexpr size_t kPrefix = 3;

}  // namespace

// Null puts the current-folder default back, so gDataFolder can be called unchecked.
void GameText::SetDataFolderFunction(DataFolderFn fn) { gDataFolder = fn ? fn : InCurrentFolder; }

void GameText::Reset() {
  gLoaded = false;
  DefaultUserName = nullptr;
  HomeMachineFolder.clear();
  HomeMachineFile.clear();
  UserFolder.clear();
  for (const char*& name : SeriesNames) name = nullptr;
}

void GameText::Load() {
  if (gLoaded) return;
  // Set before the work, because Lookup calls Load: the nested calls below must return at once
  // instead of recursing.
  gLoaded = true;
  GKAddVolume("System.gkv", 0);
  GKLoadText(GAME_TEXT_FIRST_ID, "Blimbles.gkt", 0);
  DefaultUserName = Lookup(6, 0);
  // Home-made machines are the player's files: in the writable data folder,
  // beside the user folder (the install folder may be read-only).
  const char* home = Lookup(6, 2);
  const char* homePath = home && *home ? gDataFolder(home) : nullptr;
  HomeMachineFolder = homePath ? homePath : "";
  // Without its folder name there is no user folder: never "(null)\".
  const char* users = Lookup(6, 1);
  const char* path = users ? gDataFolder(GKFormat("%s\\", users)) : nullptr;
  UserFolder = path ? path : "";
  for (int32_t s = 0; s < GAME_SERIES_COUNT; ++s) SeriesNames[s] = Lookup(6, 3 + s);
}

const char* GameText::Lookup(int32_t group, int32_t item) {
  Load();
  if (group < 0 || item < 0) return nullptr;
  const int32_t section = GKFindTextSection(GAME_TEXT_FIRST_ID, '#', group + 1);
  if (section == 0) return nullptr;  // no such group
  const char* text = GKGetText(section + item);
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  // A short line yields a pointer to its own terminator, so callers get "" and not null.
  return length < kPrefix ? text + length : text + kPrefix;
}
