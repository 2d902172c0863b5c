// The signed-in player's progress and preferences (`UserProfile`), its files in
// the user folder ("Blimbles.sav" for the guest and the last user's name,
// "Blimbles%02d.sav" per user), and the level numbering of the seven series.
//
// Where this differs from the plain reading of the profile rules (kept here so
// callers see it):
// - Saves are written to a temporary file beside the target and renamed over it;
//   a failed save returns 0 and is reported through ProfileHooks (the player's
//   message), never silently.
// - A profile file that is unreadable or invalid is never saved over: a copy is
//   kept aside as "<name>.bad" ("<name>.<n>.bad" when taken) before a fresh
//   profile is written under its name; when no copy can be made, saves to that
//   name are refused (and reported).
// - Only profile file names are taken ("Blimbles.sav", "Blimbles01.sav" to
//   "Blimbles100.sav", any case, no folder): another name (a "LastUser" such as
//   "..\x") stands for the default file.
// - A file is read only when its fields end exactly at its check byte; a level
//   count above PROFILE_MAX_LEVELS or series starts that fall or pass the count
//   refuse it whole. A current level outside the count becomes 0; volumes above
//   100 become 100, a music mode above 3 becomes 2.
// - Names are read through their NUL and kept to 20 characters, always ended;
//   a version byte above 10 means a file without version byte in Load as well.
// - The user folder is created (with its parents) before a save.
// - A reset without a user name gives the record the default user name.
// - With no device owning the effects (id 3000) the record's sound-on stays.
// - Level counting stops at PROFILE_MAX_LEVELS; with no two-player levels the
//   rotation step is skipped (no division by zero).
#pragma once

#include <cstdint>
#include <string>

class GKFile;

constexpr int32_t PROFILE_MAX_LEVELS = 375;
constexpr int32_t PROFILE_NAME_SIZE = 21;  // 20 characters and the NUL
constexpr int32_t PROFILE_VERSION = 5;
constexpr int32_t PROFILE_MAX_USERS = 100;
constexpr uint8_t ProfileCheckValue = 0x5B;
constexpr uint8_t ProfileCheckValueAlt = 0xB5;
constexpr const char* DEFAULT_PROFILE_FILE = "Blimbles.sav";

enum LevelState : int32_t {
  LEVEL_UNSOLVED = 0,
  LEVEL_SOLVED = 1,
  LEVEL_SKIPPED = 4,     // reopened when the rest of its series is solved
  LEVEL_END_OF_SCAN = 8, // ends the scan for the rest of a series
  LEVEL_DONE = 32,       // counts as solved
};

// What the profile calls in modules built elsewhere. Each entry has a safe
// default; start-up installs the real ones (profile_wiring.h for the machine's).
struct ProfileHooks {
  void (*setGoalsProfileFlag)(int32_t option);      // SetGoalsProfileFlag; default: nothing
  void (*setSolvedIndicator)(int32_t state);        // PlayfieldRegion::SetSolvedIndicator; default: nothing
  void (*loadMachine)(const char* path, int32_t mode);  // LoadMachine; default: nothing
  int32_t (*gameMode)();                            // GameMode; default 0
  // GameSoundManager; the defaults keep the values, so GetMusicMode gives back
  // the last mode set.
  void (*setMusicVolume)(int32_t volume);
  void (*setMusicMode)(int32_t mode);
  int32_t (*getMusicMode)();
  // A save failed (the file name without folder). Called once until a save
  // succeeds again, so the player is told once, not at every change. Default: a
  // trace only. The player's text is game text (5, 8).
  void (*saveFailed)(const char* fileName);
};

extern ProfileHooks gProfileHooks;
void ResetProfileHooks();

class UserProfile {
 public:
  char lastUserName[PROFILE_NAME_SIZE];
  char userName[PROFILE_NAME_SIZE];
  int32_t lastBuiltInSeries;
  int32_t currentSeries;
  int32_t levelCount;
  int32_t currentLevel;
  int32_t levelStates[PROFILE_MAX_LEVELS];
  uint8_t goalsOption;
  int32_t twoPlayerRotation;
  uint8_t soundVolume, musicVolume, soundOn;
  int32_t musicMode;
  uint16_t optionFlags;
  uint32_t shownHelpFlags;
  uint32_t carriedValue;

  // 1 when the fresh profile was saved.
  static int32_t Reset(const char* fileName, const char* userName);
  static void Load(const char* fileName);
  // 1 saved, 0 not (no name, not a profile file name, no header text, or the
  // write failed: reported).
  static int32_t Save(const char* fileName);
  static void SaveAsDefault();
  static bool IsValidFile(GKFile& file);
  static void SetDefaults();

  static const char* ChooseNextLevel(int32_t series);
  static int32_t MarkLevelSolved();
  // An index outside the level count changes nothing.
  static void SetCurrentLevel(int32_t index);
  static void SelectSeries(int32_t series);
  // A number outside the current series changes nothing and loads nothing.
  static void StartLevel(int32_t numberInSeries);

  static int32_t GetLevelState(int32_t index);
  static int32_t GetLevelIndex(int32_t series, int32_t number);
  static int32_t GetCurrentSeries();
  static int32_t GetLevelNumberInSeries();
  static const char* GetSeriesName(int32_t series);
  static int32_t GetSeriesLevelCount(int32_t series);
  static bool IsSeriesComplete(int32_t series);
  static bool IsLevelSolved(int32_t index);
  static int32_t CountUnsolvedLevels();
  static void ClearTemporaryStates();
  static bool IsGameCompletionDue();
  static const char* GetUserName();
  static const char* PeekUserName(const char* fileName);
  static const char* ReadLastUserName();
  static const char* NewFileName();
  // Series 0-5: "Blmb%02d%02d.lev" (number - 1), number 0 the prefix "Blmb%02d";
  // series 6: "Home%04d.pim", number 0 "*.pim"; else null. A static text.
  static const char* GetLevelFileName(int32_t series, int32_t number);

  // Start-up's step: reset to the default file, then load the file that the
  // setting "LastUser" of section "Database" names (the default file when it is
  // empty or not a profile file name).
  static void LoadLastUser();
  // Shutdown's step: the current file name as "LastUser".
  static void WriteLastUser();
  // "Blimbles.sav" or "Blimbles%02d.sav" for 1 to 100, ignoring case, no folder.
  static bool IsProfileFileName(const char* name);

  // Tests: the record, globals, header texts and kept names as at start.
  static void ResetState();
};

extern UserProfile Profile;
extern int32_t SeriesStartTable[7];
extern int32_t CurrentSeries;
extern int32_t CurrentLevel;
extern int32_t CurrentLevelInSeries;
extern int32_t ProfileOptions;
extern char ProfileUserNameScratch[PROFILE_NAME_SIZE];
// The current profile file name (no folder).
extern std::string ProfileFileName;

// The folder that replaces a shared temporary folder as the writable data
// folder (the last step of the data folder rule): $XDG_DATA_HOME/blimbles/
// (default ~/.local/share/blimbles/; a relative $XDG_DATA_HOME is ignored),
// made with its parents through the layer at each call; in Windows form with a
// trailing '\'. Empty when it cannot be named or made: never the temporary
// folder.
std::string PersonalDataFolder();
