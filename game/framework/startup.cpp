/*
 * Carries the program from its first checks to its exit. GameMain refuses to run beside another
 * copy or with too little memory, makes the window, loads resources through InitGameResources,
 * calls the intro hook and stays in RunMainLoop until QuitFlag is set. ConfirmQuit leads to
 * ShutdownGame, which writes the player's state and exits, while FatalExit aborts without writing
 * it. Work that belongs to other modules goes through gStartupHooks, so real hooks have to be
 * installed before GameMain reaches them. The folder services return pointers into shared strings
 * that later calls overwrite.
 */
#include "game/framework/startup.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "engine/core/app.h"
#include "engine/core/format.h"
#include "engine/core/hooks.h"
#include "engine/core/input.h"
#include "engine/core/memory.h"
#include "engine/core/settings.h"
#include "engine/core/soundroute.h"
#include "engine/core/strings.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/ddbuffer.h"
#include "engine/graphics/palette.h"
#include "engine/core/window.h"
#include "game/framework/game_text.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/screens.h"
#include "game/framework/message_dialog.h"
#include "game/framework/program_loop.h"
#include "game/framework/win_control.h"
#include "pf/constants.h"
#include "pf/dialog.h"
#include "pf/fs.h"
#include "pf/process.h"
#include "pf/time.h"
#include "pf/window.h"

int32_t QuitFlag = 0;
char TempMachinePath[1024] = {};

namespace {

constexpr uint32_t kMiB = 1048576;

void Nothing() {}
int32_t NoAutorun() { return 0; }
int32_t SameColour(int32_t n) { return n; }
bool NotModified() { return false; }
// Mode 7 is none of the modes 1, 6 and 8 that ConfirmQuit looks for, so without a real hook the
// general quit question is used.
int32_t NoGameMode() { return 7; }
void ExitHost(int code) { pf::ExitProcess(code); }
void AbortHost() { pf::AbortProcess(); }

// Each member has a function, and callers invoke the hooks without a null check, so a replacement
// must not leave a member null.
constexpr StartupHooks kDefaults = {
    .exitProcess = ExitHost,
    .abortProcess = AbortHost,
    .runAutorun = NoAutorun,
    .initSound = Nothing,
    .shutdownSound = GKFreeSoundDevices,
    .initMachine = Nothing,
    .resolveColor = SameColour,
    .resetProfile = Nothing,
    .loadLastUser = Nothing,
    .writeLastUser = Nothing,
    .saveProfileAsDefault = Nothing,
    .machineModified = NotModified,
    .gameMode = NoGameMode,
    .runIntro = Nothing,
};

// Worked out by the first GetDataFolderPath call and then kept, with its trailing separator. The
// two strings below back the returned pointers, so a result lasts until the next call of the same
// function.
std::string dataFolder;
std::string dataResult;
std::string searchFolder;

// The folder that stands in for a shared temporary folder: the user's own data
// folder, made private on first use. Empty when it cannot be named or made.
std::string XdgDataFolder() {
  // Only absolute values are accepted: a relative one would make the folder depend on the current
  // directory, which GameMain may change.
  std::string base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') {
    base = x;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  // mkdir makes one level at a time, so the base is made first. Its result is ignored because an
  // existing base is fine and a real failure shows at the next mkdir.
  const std::string host = base + "/blimbles";
  ::mkdir(base.c_str(), 0700);
  // mkdir also fails when the folder is already there, so stat decides: an existing folder is
  // accepted, a plain file in its place gives an empty result.
  if (::mkdir(host.c_str(), 0700) != 0) {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  }
  const auto win = pf::fs::FromHost(host);
  return win ? *win : std::string();
}

// The name is appended as it stands, so folder must already end with a separator.
bool Writable(const std::string& folder) {
  // A file of its own beside the probe's name, dropped unwritten: an existing
  // "Temp.tmp" stays as it is.
  auto probe = pf::fs::File::OpenReplacing(folder + "Temp.tmp", "wb");
  if (!probe) return false;
  probe->Discard();
  return true;
}

// An empty folder stays empty; adding a separator would turn "no folder" into the root.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

const char* VantorIni() {
  static std::string path;
  path = WithSlash(pf::fs::WindowsFolder()) + "Vantor.ini";
  return path.c_str();
}

// The quit question with the platform's box (minimised, or no game dialog).
bool AskWithBox(const char* question) {
  const char* caption = GameText::GetGeneral(13);
  // The question is passed through "%s" so that a percent sign in it is printed and not read as a
  // format.
  return GKMessageBoxPrintf(pf::MB_YESNO | pf::MB_ICONQUESTION, caption ? caption : "", "%s", question) == pf::IDYES;
}

// Runs after BeginTimePeriod and before any window exists, so the timer period and the sound
// devices are all it has to undo. The looked-up text is itself the format and receives the
// megabytes, 31 or 50.
void RefuseStart(uint32_t textId, int32_t megabytes) {
  // Each text lookup fills the same buffer: the caption is kept first.
  const std::string caption = GKGetText(60009) ? GKGetText(60009) : "";
  const std::string format = GKGetText(textId) ? GKGetText(textId) : "";
  GKMessageBoxPrintf(pf::MB_ICONERROR, caption.c_str(), format.c_str(), megabytes);
  GKFreeSoundDevices();
  pf::EndTimePeriod(1);
  gStartupHooks.exitProcess(1);
}

// Creates a folder at each separator and at the end of the path: C:\a\b makes C:\a and then
// C:\a\b. A prefix that ends in a colon is a drive and is skipped, as is the empty prefix before a
// leading separator. Results are ignored, so folders that exist do no harm.
void MakeFolderTree(const std::string& path) {
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > 0 && path[i - 1] != ':') pf::fs::CreateFolder(path.substr(0, i));
    }
  }
}

}  // namespace

StartupHooks gStartupHooks = kDefaults;
void ResetStartupHooks() { gStartupHooks = kDefaults; }

void ResetStartup() {
  QuitFlag = 0;
  TempMachinePath[0] = '\0';
  dataFolder.clear();
  dataResult.clear();
  searchFolder.clear();
}

// ---- Services ---------------------------------------------------------------------------------

const char* GetDataFolderPath(const char* name) {
  // The first source with an answer wins: Vantor.ini, the registry, the program's own folder if it
  // can be written, then the user's data folder. Because the answer is cached, a setting changed
  // later has no effect until ResetStartup.
  if (dataFolder.empty()) {
    std::string found = GKGetSetting(GKGetProgramSection(), "InstallPath", "", VantorIni());
    if (found.empty()) found = GKDefaultRegistry.GetSetting(nullptr, "InstallPath", "");
    if (found.empty()) {
      const std::string module = pf::fs::ModuleFileName();
      const size_t cut = module.find_last_of('\\');
      const std::string folder = cut == std::string::npos ? std::string() : module.substr(0, cut + 1);
      if (!folder.empty() && Writable(folder)) found = folder;
    }
    if (found.empty()) found = XdgDataFolder();
    // If no source answers, the cache stays empty: the name comes back relative to the current
    // directory and the next call searches again.
    dataFolder = WithSlash(found);
  }
  dataResult = dataFolder + (name ? name : "");
  return dataResult.c_str();
}

// Indexes 1 to 7 give a folder, which may be empty, and null marks the end. BuildFileSearchPath
// counts up until that null, so a new case has to follow 7 without a gap.
const char* GetSearchFolder(int32_t index) {
  const char* program = GKGetProgramSection();
  switch (index) {
    case 1: searchFolder = "."; break;
    case 2: searchFolder = GKGetSetting(program, "InstallPath", ""); break;
    case 3: searchFolder = GKGetSetting(program, "CDPath", ""); break;
    case 4: searchFolder = GKGetSetting(program, "InstallPath", "", VantorIni()); break;
    case 5: searchFolder = GKGetSetting(program, "CDPath", "", VantorIni()); break;
    case 6: searchFolder = GKDefaultRegistry.GetSetting(nullptr, "InstallPath", ""); break;
    case 7: searchFolder = GKDefaultRegistry.GetSetting(nullptr, "CDPath", ""); break;
    default: return nullptr;
  }
  return searchFolder.c_str();
}

void BuildFileSearchPath() {
  // The same value 10 is used for removing and adding, so a second call replaces the folders
  // instead of piling them up.
  GKRemoveVolumes(10);
  for (int32_t i = 1;; ++i) {
    const char* folder = GetSearchFolder(i);
    if (!folder) break;
    if (folder[0]) GKAddVolume(folder, 10);
  }
}

void ShowHelp(int32_t context) {
  const char* help = GKFindFile("Blimbles.hlp");
  GKTrace("ShowHelp()\nContext %d of %s: the help file has no viewer here.", context, help ? help : "Blimbles.hlp");
}

void OnWindowCommand(uintptr_t) {}

// ---- Start-up --------------------------------------------------------------------------------

void InitGameResources() {
  // The search folders come first because the volumes, texts and pictures below are asked for by
  // bare file name.
  BuildFileSearchPath();
  GKSetCursor(GK_CURSOR_WAIT, GK_CURSOR_APPLY);
  SelectProgramLoop(0);

  // With a null key the result is a list of key names, each ended by a zero and the whole by an
  // empty string. The step of length plus 1 moves to the next name, and the list is ours to free.
  if (char* keys = GKGetSetting("Volumes", nullptr)) {
    for (const char* k = keys; *k; k += GKStrLen(k) + 1) GKAddVolume(k, GKGetSettingInt("Volumes", k, 0));
    GKFree(keys);
  }
  for (const char* v : {"Interfaces.gkv", "Parts.gkv", "System.gkv", "Voice.gkv", "Levels.gkv"}) GKAddVolume(v, 0);
  for (int32_t i = 1; i <= 10; ++i) GKAddVolume(GKFormat("Override%d.gkv", i), 0);
  const std::string language = GKGetSetting(GKGetProgramSection(), "Language", "");
  if (!language.empty()) GKAddVolume(GKFormat("%s.gkv", language.c_str()), 0);

  GameText::SetDataFolderFunction(GetDataFolderPath);
  GameText::Load();

  GKBuffer* main = WinControl::Instance().GetMainBuffer();
  // The picture is optional: without the file or a main buffer, start-up goes on. Drawn here, it
  // stands on the screen while the slower loading below runs.
  if (GKBitmapTable* splash = GKBitmapTable::Load("Attractions.gkb", GKBitmapTable::GetDefaultFlags())) {
    if (main) {
      main->Draw((*splash)[0], 0, 0, 0);
      main->ShowAll();
    }
    splash->Remove();
  }
  LoadGenericResources();
  WinControl::Instance().SetWallpaper("Wallpaper.bmp", 0);
  if (pf::Wnd frame = WinControl::Instance().GetFrameWindow())
    pf::RedrawWindow(frame, nullptr, pf::RDW_INVALIDATE | pf::RDW_ERASE | pf::RDW_UPDATENOW);

  // The path is copied because the next GetDataFolderPath call overwrites the text it returned.
  GKStrCopyN(TempMachinePath, GetDataFolderPath("TEMP.LEV"), sizeof TempMachinePath - 1);
  gStartupHooks.initSound();
  gStartupHooks.initMachine();

  static GKPalette gamePalette;
  if (gamePalette.Read("pim.pal")) {
    if (main) main->SetPalette(&gamePalette);
  }
  if (main) main->SetColor(gStartupHooks.resolveColor(20));
  if (GKPalette* system = ProgramLoopHooks.systemPalette()) system->Read("Pim.pal");

  // The user folder exists before the profile is first read or saved.
  if (!UserFolder.empty()) MakeFolderTree(UserFolder);
  // The reset has to come before the load; swapped, it would discard the player just loaded.
  gStartupHooks.resetProfile();
  gStartupHooks.loadLastUser();
}

void RunMainLoop() {
  // QuitFlag is tested again after BeginFrame, so a quit during it skips the rest of the frame.
  // Retired screens are deleted after EndFrame, when Update and Draw have returned and no longer
  // run code of theirs.
  while (QuitFlag == 0) {
    CurrentProgramLoop->BeginFrame(20);
    if (QuitFlag) break;
    CurrentProgramLoop->Update();
    CurrentProgramLoop->Draw();
    CurrentProgramLoop->EndFrame();
    DeleteRetiredScreens();
  }
}

void GameMain() {
  if (GKGetSettingInt(GKGetProgramSection(), "MultipleCopies", 0) == 0) {
    if (GKCheckSingleInstance("Blimbles - Autorun") || GKCheckSingleInstance("Blimbles")) return;
  }
  const std::string runPath = GKGetSetting(GKGetProgramSection(), "RunPath", "");
  if (!runPath.empty()) {
    GKSetCurrentDirectory(runPath.c_str());
  } else if (!pf::fs::Exists("Dataset.lst") && pf::fs::Exists("..\\share\\blimbles\\Dataset.lst")) {
    // Installed: the data set lies in share/blimbles beside bin/.
    GKSetCurrentDirectory("..\\share\\blimbles");
  }
  // This exit lies before BeginTimePeriod, so it has no timer period to end. The return matters
  // when the exit hook comes back.
  if (gStartupHooks.runAutorun() != 0) {
    GKFreeSoundDevices();
    gStartupHooks.exitProcess(0);
    return;
  }
  // RefuseStart, ShutdownGame and FatalExit each end this period; another way out of the process
  // should do the same.
  pf::BeginTimePeriod(1);
  GKLoadText(60000, pf::fs::ModuleFileName().c_str(), 0);

  const pf::MemoryStatus memory = pf::GetMemoryStatus();
  // The test is strict: 31 MiB is 32505856 bytes, and a machine reporting exactly that passes.
  if (memory.totalPhys < 31 * kMiB) return RefuseStart(60007, 31);
  if (memory.availPageFile < 50 * kMiB) return RefuseStart(60008, 50);

  // No window exists yet, so these setters only store values that Create then uses. Create's 0
  // means the depth given to SetBufferDepth, 16.
  WinControl& window = WinControl::Instance();
  window.SetTitle("Le Zuvezo des Bidulards du Prof.Pim");
  window.SetFlags(15);
  window.SetFreeChildStyle(0x10CD0000);
  window.SetFixedChildStyle(0x10400000);
  window.SetMode(1);
  window.SetChildSize(800, 600);
  window.SetBufferDepth(16);
  window.Create(0);

  GKSetCursor(GK_CURSOR_WAIT, GK_CURSOR_APPLY);
  GKPumpMessages(0, false);
  InitGameResources();

  // The folder names come from GameText, which InitGameResources loads, so this cannot move above
  // it.
  if (const char* home = GameText::Get(6, 2)) {
    pf::fs::CreateFolder(home);
    MakeFolderTree(GetDataFolderPath(home));
  }
  if (const char* users = GameText::Get(6, 1)) pf::fs::CreateFolder(users);

  gStartupHooks.runIntro();
  RunMainLoop();
}

// ---- The end -------------------------------------------------------------------------------------

void ShutdownGame() {
  QuitFlag = 1;
  WinControl& window = WinControl::Instance();
  // Set before the frame is destroyed, so that the window procedures skip their placing,
  // activation and display handling while the windows go.
  window.SetClosing(1);
  gStartupHooks.shutdownSound();
  pf::fs::DeleteFile(GetDataFolderPath("TEMP.LEV"));
  gStartupHooks.writeLastUser();
  gStartupHooks.saveProfileAsDefault();
  // Destroying the frame sends WM_DESTROY, where WinControl saves the window settings, so this
  // must come before the process ends.
  if (pf::Wnd frame = window.GetFrameWindow()) GKDestroyWindow(frame);
  GKMainWindow = 0;
  pf::EndTimePeriod(1);
  gStartupHooks.exitProcess(0);
  std::abort();  // only a test's exit hook returns
}

void ConfirmQuit() {
  if (GKGetSettingInt(GKGetProgramSection(), "QuickExit", 0) != 0) ShutdownGame();
  const int32_t mode = gStartupHooks.gameMode();
  const char* question = (gStartupHooks.machineModified() && (mode == 1 || mode == 6 || mode == 8))
                             ? GameText::Get(2, 1)
                             : GameText::GetGeneral(9);
  if (!question) question = "";
  const pf::Wnd frame = WinControl::Instance().GetFrameWindow();
  bool quit;
  if ((frame && pf::IsIconic(frame)) || !CanShowMessageDialog()) {
    quit = AskWithBox(question);
  } else {
    // Only a result above 0 quits; zero or a negative one returns to the game.
    quit = MessageDialog(question, GameText::GetGeneral(2), GameText::GetGeneral(3)) > 0;
  }
  if (quit) ShutdownGame();
}

// Uses fixed text, so it works even when no text table is loaded. Sound is freed before the box,
// which waits for the player, and neither profile nor window settings are written.
void FatalExit() {
  GKFreeSoundDevices();
  pf::MessageBox(0, "A fatal internal error has occurred.  The program has been terminated.", "Fatal Error",
                 pf::MB_ICONERROR);
  pf::EndTimePeriod(1);
  gStartupHooks.abortProcess();
  std::abort();
}
