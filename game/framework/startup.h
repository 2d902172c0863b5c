// The game's side of the program's life: GameMain (which WinMain calls), the
// resource set-up, the orderly end, the quit question, the emergency end, and
// three services: the writable data folder, the file search folders and the
// help file.
//
// Where this differs from the plain reading of the start-up rules (kept here so
// callers see it):
// - A refused start (too little memory or page file, a display below 8 bits)
//   ends with exit code 1, and the memory refusal touches no settings or files
//   (no "LastUser" written over the last player's name).
// - Where the data folder would fall back to the temporary folder, it is
//   $XDG_DATA_HOME/blimbles/ (default ~/.local/share/blimbles/, made 0700); the
//   probe of the program's folder writes a temporary file of its own and never
//   touches an existing "Temp.tmp".
// - The user folder is also made under the data folder, before the profile is
//   first read or saved; the home-made machines folder as well.
// - When the game's message dialog cannot be shown (generic resources missing,
//   another one showing), the quit question is asked with the platform's
//   Yes/No box, so the player can always quit.
// - Empty search folders and a "Language" without value add no volume.
// - Help: the layer opens "Blimbles.html#<context>" beside the help file when
//   there is one; else nothing happens.
#pragma once

#include <cstdint>

extern int32_t QuitFlag;
// Full path of "TEMP.LEV" in the data folder (set by InitGameResources).
extern char TempMachinePath[];

void GameMain();
void InitGameResources();
[[noreturn]] void ShutdownGame();
void ConfirmQuit();
[[noreturn]] void FatalExit();
void OnWindowCommand(uintptr_t command);
// Full path of name in the data folder (a static text each call overwrites).
const char* GetDataFolderPath(const char* name);
const char* GetSearchFolder(int32_t index);
void BuildFileSearchPath();
void ShowHelp(int32_t context);
// The main loop of GameMain, after start-up: while QuitFlag is 0.
void RunMainLoop();

// What start-up calls in modules built elsewhere or later. The defaults are the
// minimal path: start-up and shutdown work without them.
struct StartupHooks {
  void (*exitProcess)(int code);  // default pf::ExitProcess
  void (*abortProcess)();         // default pf::AbortProcess
  int32_t (*runAutorun)();        // the launcher: non-zero when it ran
  void (*initSound)();            // GameSoundManager::Init
  void (*shutdownSound)();        // GameSoundManager::Shutdown
  // Machine state: part pool, bitmap-table flags, handles, holidays, erase
  // rectangles, rope pulls, run state and selection.
  void (*initMachine)();
  int32_t (*resolveColor)(int32_t n);  // ResolveColorIndex
  void (*resetProfile)();              // UserProfile::Reset (null, null)
  void (*loadLastUser)();              // UserProfile::Load of "LastUser"
  void (*writeLastUser)();             // "LastUser" = the current profile file
  void (*saveProfileAsDefault)();      // UserProfile::SaveAsDefault
  bool (*machineModified)();
  int32_t (*gameMode)();
  void (*runIntro)();  // the first screen
};
extern StartupHooks gStartupHooks;
void ResetStartupHooks();

// Tests: quit flag, data folder and paths as at start.
void ResetStartup();
