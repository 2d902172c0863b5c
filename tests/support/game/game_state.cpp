#include "tests/support/game/game_state.h"

#include "engine/core/app.h"
#include "engine/core/format.h"
#include "engine/core/hooks.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/resource.h"
#include "engine/core/settings.h"
#include "engine/core/soundroute.h"
#include "engine/core/text.h"
#include "engine/core/timer.h"
#include "engine/core/volume.h"
#include "engine/core/window.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/ddbuffer.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/winbuffer.h"
#include "engine/interface/button.h"
#include "engine/interface/focus.h"
#include "engine/interface/interface.h"
#include "engine/interface/keyhandler.h"
#include "engine/interface/pushbutton.h"
#include "game/framework/game_text.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/message_dialog.h"
#include "game/framework/module_strings.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/framework/win_control.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/hintmarkers.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/machinehooks.h"
#include "game/machine/sim/twoplayer.h"
#include "game/machine/model/goals.h"
#include "game/machine/model/part.h"
#include "game/machine/model/parttype.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/sim/runcontrol.h"
#include "game/screens/game_wiring.h"
#include "pf/fs.h"
#include "game/machine/model/partanim.h"
#include "pf/headless.h"
#include "pf/window.h"

// Every shared resource still listed (fonts, bitmap tables, texts) let go.
void ReleaseGameResources() {
  for (int guard = 0; GKResource* r = GKFirstResource(); ++guard) {
    if (guard > 100000) {
      GKResetResources();
      break;
    }
    if (r->GetLockCount() > 0)
      r->AddLock(-r->GetLockCount());
    else
      r->Remove();
  }
}

void ResetGameState() {
  // The bin lets go of its scroll bar and icon tables, the markers of their
  // hotspots, while both are still there.
  ResetPartsBin();
  ResetHintMarkers();
  PlayfieldRegion::Reset();
  ResetScreens();
  ResetMessageDialog();
  WinControl::Instance().Reset();
  ResetWinControlHooks();
  ResetStartup();
  ResetStartupHooks();
  ResetGameWiring();
  ResetProgramLoops();
  ResetLoopHooks();
  GameText::Reset();
  GKUnloadText(60000);
  GKUnloadText(GAME_TEXT_FIRST_ID);
  GKFreeSoundDevices();
  GKResetHotspots();
  GKResetFocus();
  GKResetKeyHandlers();
  GKResetPushButtons();
  GKResetButtons();
  GKResetInterfaces();
  GKResetInputState();
  GKResetWindowShell();
  GKResetWindowBuffers();
  GKResetDirectDraw();
  GKResetCurrentBuffer();
  GKResetPalettes();
  GKResetEngineHooks();
  GKResetAppFrame();
  GKRemoveAllVolumes();
  // The parts first: they hold their types' records.
  ReleasePartPool();
  // The goals point at parts of the pool just freed.
  Goals = GoalTable{};
  // The part types' animations are shared resources: let go through the
  // types, so no type keeps one the release below frees.
  for (int32_t type = 0; type < kPartTypeCount; ++type) FreePartType(type);
  ResetPartTypeTable();
  ReleaseGameResources();
  GKResetResources();
  GKResetSettings();
  GKBitmapTable::ResetDefaultFlags();
  ReleaseEraseRects();
  ResetMachineHooks();
  ResetTwoPlayerGame();
  ResetRunControl();
  ResetEditing();
}

void PrepareGameRun(void (*exitProcess)(int code), void (*abortProcess)()) {
  ResetGameState();
  RegisterModuleStrings();
  InstallGameWiring();
  gStartupHooks.exitProcess = exitProcess;
  gStartupHooks.abortProcess = abortProcess;
}
