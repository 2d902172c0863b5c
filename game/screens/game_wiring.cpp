#include "game/screens/game_wiring.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/avi.h"
#include "engine/core/hooks.h"
#include "engine/core/input.h"
#include "engine/core/settings.h"
#include "engine/core/strings.h"
#include "engine/core/soundroute.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/ddbuffer.h"
#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "engine/interface/interface.h"
#include "game/framework/autorun.h"
#include "game/framework/game_text.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/message_dialog.h"
#include "game/framework/profile.h"
#include "game/framework/profile_wiring.h"
#include "game/framework/program_loop.h"
#include "game/framework/voice_clips.h"
#include "game/framework/screens.h"
#include "game/framework/sound_manager.h"
#include "game/framework/startup.h"
#include "game/framework/voice_clips.h"
#include "game/framework/win_control.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/hintmarkers.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/parttype.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/part.h"
#include "game/machine/model/partlist.h"
#include "game/machine/edit/picking.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/sim/runcontrol.h"
#include "game/machine/sim/runhooks.h"
#include "game/machine/sim/twoplayer.h"
#include "game/machine/edit/selectionframe.h"
#include "game/screens/blimble_select.h"
#include "game/screens/autocheck.h"
#include "game/screens/blimble_solved.h"
#include "game/screens/blimble_title.h"
#include "game/screens/credits.h"
#include "game/screens/environment.h"
#include "game/screens/hints.h"
#include "game/screens/intro.h"
#include "game/screens/loadingparts.h"
#include "game/screens/locking.h"
#include "game/screens/mainmenu.h"
#include "game/screens/part_info.h"
#include "game/screens/playfield.h"
#include "game/screens/playfield_2play.h"
#include "game/screens/preferences.h"
#include "game/screens/prof_dialog.h"
#include "game/screens/prof_type_solved.h"
#include "game/screens/progpart_dialog.h"
#include "game/screens/save_load.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/signin.h"
#include "game/screens/solution_dialog.h"
#include "game/screens/tooltips.h"
#include "game/screens/tutorial.h"

namespace {

GKBuffer* Main() { return WinControl::Instance().GetMainBuffer(); }

// ---- The frame-rate overlay -------------------------------------------------------------------

GKFont* overlayFont = nullptr;
GKBuffer* overlaySave = nullptr;

void CreateOverlay(const char* font, int32_t w, int32_t h, int32_t bits) {
  if (!overlayFont) overlayFont = GKFont::Load(font);
  if (!overlaySave) {
    overlaySave = new (std::nothrow) GKBuffer(w, h, bits, true);
  }
}

void SaveOverlay(int32_t x, int32_t y, int32_t w, int32_t h) {
  GKBuffer* main = Main();
  if (!main || !overlaySave) return;
  overlaySave->SetPixelFormat(main->GetPixelFormat());
  main->BlitTo(GKRect(x, y, w, h), overlaySave, GKRect(0, 0, w, h));
}

void RestoreOverlay(int32_t x, int32_t y, int32_t w, int32_t h) {
  GKBuffer* main = Main();
  if (!main || !overlaySave) return;
  // Put back without marking: the next frame's drawing over it is what shows.
  const uint32_t tracking = main->ClearFlags(GK_DIRTY_TRACKING) & GK_DIRTY_TRACKING;
  overlaySave->BlitTo(GKRect(0, 0, w, h), main, GKRect(x, y, w, h));
  if (tracking) main->SetFlags(GK_DIRTY_TRACKING);
}

void DrawOverlayText(const char* text, int32_t x, int32_t y, uint32_t colour) {
  GKBuffer* main = Main();
  if (!main || !overlayFont) return;
  GKFont* oldFont = main->SetFont(overlayFont);
  const uint32_t oldColour = main->SetColor(colour);
  main->DrawText(text, x, y);
  main->RestoreColor(oldColour);
  main->SetFont(oldFont);
}

// ---- The main buffer and palettes ---------------------------------------------------------------

void ClipMain() {
  if (GKBuffer* b = Main()) b->SetClipRectXYWH(0, 0, b->GetWidth(), b->GetHeight());
}
void PrepareMain(int32_t mode) {
  if (GKBuffer* b = Main()) b->Prepare(mode);
}
void FinishMain(int32_t mode) {
  if (GKBuffer* b = Main()) b->Finish(mode);
}
int32_t MainWidth() { return Main() ? Main()->GetWidth() : 0; }

// The loops' own copies: made here, freed by ResetGameWiring (the loops only
// forget them).
std::vector<GKPalette*> loopPalettes;

GKPalette* CopyPalette(GKPalette* into, const GKPalette& from) {
  if (!into) {
    GKPalette* copy = new (std::nothrow) GKPalette(from);
    if (copy) loopPalettes.push_back(copy);
    return copy;
  }
  into->CopyFrom(from);
  return into;
}
GKPalette* SystemPalette() { return &GKSystemPalette; }

int32_t ProgramSetting(const char* key, int32_t fallback) {
  return GKGetSettingInt(GKGetProgramSection(), key, fallback);
}

// ---- The machine ---------------------------------------------------------------------------------

void InitMachine() {
  // Every type's descriptor and behaviour slots, before any part file loads.
  ResetPartTypeTable();
  InitPartPool(175);
  GKBitmapTable::SetDefaultFlags(128);
  HandlesTable = GKBitmapTable::Load("handles.gkb", GKBitmapTable::GetDefaultFlags());
  HandlesAnim = GKAnim::Load("handles.gka");
  CheckHolidays();
  InitEraseRects(180);
  ShowWaitCursor();
  RunState = RUN_STOPPED;
  SelectedPart = nullptr;
}

// After a machine load: the machine's music (a file was named), and the solved
// indicator lit when the file is the profile's current puzzle and it is
// solved; the wall joints rebuilt for the loaded walls.
void AfterMachineLoad(const char* path, int32_t) {
  if (path) GameSound.PlayMusic(Machine.music);
  gDrawHooks.updateJointCaps(nullptr);
  const char* slash = std::strrchr(MachineFileName, '\\');
  const char* name = slash ? slash + 1 : MachineFileName;
  const char* puzzle = UserProfile::GetLevelFileName(UserProfile::GetCurrentSeries(), UserProfile::GetLevelNumberInSeries());
  const bool solved = puzzle && GKStrICmp(name, puzzle) == 0 && UserProfile::IsLevelSolved(CurrentLevel);
  PlayfieldRegion::SetSolvedIndicator(solved ? 1 : 0);
}

// A profile that could not be saved: the player is told (once per failure run).
void ProfileSaveFailed(const char*) {
  if (const char* text = GameText::Get(5, 8)) MessageDialog(text, GameText::GetGeneral(0), nullptr);
}

}  // namespace

void InstallGameWiring() {
  // The engine's calls into the sound routing and the game.
  GKHooks.stopSound = GKStopSound;
  GKHooks.pauseSound = GKPauseSound;
  GKHooks.windowCommand = OnWindowCommand;
  GKHooks.gameMain = GameMain;
  GKHooks.fatalExit = [] { FatalExit(); };
  GKHooks.stopAllAvi = GKStopAllAvi;

  LoopHooks& h = ProgramLoopHooks;
  h.updateCaption = [](int32_t hide) { WinControl::Instance().UpdateCaption(hide); };
  h.serviceSounds = GKServiceSounds;
  h.handleInterfaceKeys = HandleInterfaceKeys;
  h.confirmQuit = ConfirmQuit;
  h.setAppFullScreen = [](int32_t on) { WinControl::Instance().SetAppFullScreen(on); };
  h.getSettingInt = ProgramSetting;
  h.clipMainBuffer = ClipMain;
  h.prepareMainBuffer = PrepareMain;
  h.finishMainBuffer = FinishMain;
  h.mainBufferWidth = MainWidth;
  h.presentBuffers = [] { WinControl::Instance().PresentBuffers(); };
  h.createOverlay = CreateOverlay;
  h.saveOverlay = SaveOverlay;
  h.drawOverlayText = DrawOverlayText;
  h.restoreOverlay = RestoreOverlay;
  h.copyPalette = CopyPalette;
  h.systemPalette = SystemPalette;
  h.dialogDepth = [] { return DialogDepth; };
  h.storeDialogResult = DropNestedDialogResult;
  h.lastInterfaceGroup = [] { return static_cast<int32_t>(GKLastInterfaceGroup); };
  h.updateToolTips = UpdateToolTips;
  // The machine's loops, editing, and the puzzle-view reset.
  InstallPlayfieldLoops();
  InstallEditorHooks();
  InstallPlayfieldRegionHooks();
  gFileHooks.afterMachineLoad = AfterMachineLoad;
  // The parts bin, hint markers and two-player turns, and the message dialog
  // behind the editor's questions.
  InstallPartsBinHooks();
  InstallHintMarkerHooks();
  InstallTwoPlayerHooks();
  gEditorHooks.messageText = MessageDialog;
  gEditorHooks.queueVoiceClip = [](int32_t clip, int32_t number, int32_t delay) { QueueVoiceClip(clip, number, delay); };
  gEditorHooks.stopVoice = StopVoice;
  gEditorHooks.messageDialog = [](int32_t group, int32_t item, int32_t buttonGroup, int32_t buttonItem) {
    AskGameText(group, item, buttonGroup, buttonItem);
  };

  // The goal editor and the hint dialogs the editing and the markers open.
  gEditorHooks.runSolutionDialog = RunSolutionDialog;
  gEditorHooks.runHints = RunHints;
  gEditorHooks.runHintMake = RunHintMake;
  gEditorHooks.runHintPrompt = RunHintPrompt;

  // The puzzle's title and solved dialogs after a run.
  gRunHooks.runSolvedDialog = RunBlimbleSolved;
  gRunHooks.showPuzzleTitle = RunBlimbleTitle;
  // The playfield screens and the run control's calls into them.
  gScreenEntries.showPlayfieldBlimble = ShowPlayfieldBlimble;
  gScreenEntries.showPlayfieldBuild = ShowPlayfieldBuild;
  gScreenEntries.showPlayfieldHowTo = ShowPlayfieldHowTo;
  // The preferences, from the menu, the sign-in and the playfields.
  gScreenEntries.showPreferences = ShowPreferences;
  InstallPlayfieldHooks();
  // The professor's series introduction and playfield help.
  gScreenEntries.runProfIntro = RunProfIntro;
  gScreenEntries.runProfDialog = RunProfDialog;
  gScreenEntries.showBlimbleSelect = ShowBlimbleSelect;
  gScreenHooks.stopVoice = StopVoice;
  // Saving and loading home-made machines.
  gScreenEntries.runSaveLoad = RunSaveLoad;
  gScreenEntries.openFileDialog = OpenFileDialog;
  // The two-player playfield: its entry and the turn clock and button the
  // turn keeping and the parts bin update.
  InstallTwoPlayerScreenHooks();

  // The editor's part dialogs, and the playfield's locking and environment.
  gEditorHooks.runInfoPart = RunInfoPart;
  gEditorHooks.runProgPartDialog = RunProgPartDialog;
  gScreenEntries.runLocking = RunLocking;
  gScreenEntries.runEnvironment = RunEnvironment;
  // The tutorial's script: a new one each time the tutorial playfield is
  // entered from another mode, its step dialog, and the step it is at.
  gScreenEntries.restartTutorial = StartTutorial;
  gScreenEntries.runTutorialStep = RunTutorialStep;
  gScreenEntries.currentTutorialStep = CurrentTutorialStep;

  gWinControlHooks.messageDialog = MessageDialog;
  gWinControlHooks.invalidatePlayfield = [](int32_t all) {
    if (gDrawHooks.playfieldBuffer()) InvalidatePlayfield(all);
  };

  // The profile, the sound manager and the voice.
  InstallProfileMachineHooks();
  gProfileHooks.setMusicVolume = [](int32_t v) { GameSound.SetMusicVolume(v); };
  gProfileHooks.setMusicMode = [](int32_t m) { GameSound.SetMusicMode(m); };
  gProfileHooks.getMusicMode = [] { return GameSound.GetMusicMode(); };
  gProfileHooks.saveFailed = ProfileSaveFailed;
  GameSoundStateHooks.gameMode = [] { return GameMode; };
  GameSoundStateHooks.profileMusicVolume = [] { return static_cast<int32_t>(Profile.musicVolume); };
  gScreenHooks.stopVoice = StopVoice;

  StartupHooks& s = gStartupHooks;
  s.initSound = [] { GameSound.Init(); };
  s.shutdownSound = [] {
    GameSound.Shutdown();
    GKFreeSoundDevices();
  };
  s.loadLastUser = UserProfile::LoadLastUser;
  s.writeLastUser = UserProfile::WriteLastUser;
  s.saveProfileAsDefault = UserProfile::SaveAsDefault;
  s.initMachine = InitMachine;
  s.resolveColor = ResolveColorIndex;
  s.machineModified = [] { return MachineModified != 0; };
  s.gameMode = [] { return GameMode; };
  s.runIntro = RunIntro;
  s.runAutorun = [] { return RunAutorun() ? 1 : 0; };

  // The developer check mode's hotspot; it leaves the list on its first frame
  // unless the setting asks for the check.
  InstallAutoCheck();
  gAutoCheckHooks.refreshPlayfieldTexts = RefreshPlayfieldTexts;
}

void ResetGameWiring() {
  for (GKPalette* p : loopPalettes) delete p;
  loopPalettes.clear();
  ResetMainMenu();
  ResetSignIn();
  ResetIntro();
  ResetLoadingParts();
  ResetCredits();
  ResetScreenEntries();
  if (overlayFont) overlayFont->Remove();
  overlayFont = nullptr;
  delete overlaySave;
  overlaySave = nullptr;
  ResetBlimbleTitle();
  ResetBlimbleSolved();
  ResetProfTypeSolved();
  ResetProgPartDialog();
  ResetPartInfo();
  ResetEnvironment();
  ResetLocking();
  ResetSolutionDialog();
  ResetHints();
  ResetAutoCheck();
  ResetToolTips();
  ResetAutorun();
  ResetPlayfieldScreens();
  ResetProfDialogs();
  ResetSaveLoad();
  ResetPlayfield2Play();
  ResetBlimbleSelect();
  ResetPreferences();
  ResetTutorial();
}
