/*
 * Holds the table of function pointers through which the program loops reach other modules,
 * together with its default entries. Most defaults do nothing or give a neutral answer, while
 * those for hotspots, input, cursor and palette call the engine directly. Modules overwrite
 * entries in ProgramLoopHooks, and ResetLoopHooks copies the whole default table back, dropping
 * whatever was installed.
 */
#include "game/framework/loop_hooks.h"

#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/graphics/winbuffer.h"
#include "game/framework/program_loop.h"

namespace {

void Nothing() {}
void NothingInt(int32_t) {}
GKLatchedKeys LatchedKeys() { return {GKInput.virtualKey, GKInput.character, GKInput.modifiers}; }
void ProcessHotspots(int32_t minGroup) { GKProcessHotspots(static_cast<uint32_t>(minGroup)); }
void DrawHotspots(int32_t id, int32_t group) { GKDrawHotspots(static_cast<uint32_t>(id), static_cast<uint32_t>(group)); }
// Acts as if no setting were stored: the caller's own fallback comes back.
int32_t Fallback(const char*, int32_t fallback) { return fallback; }
int32_t Zero() { return 0; }
void RealizePalette(const GKPalette& palette, int32_t flags) { GKRealizePalette(&palette, static_cast<uint32_t>(flags)); }
void NoOverlay(const char*, int32_t, int32_t, int32_t) {}
void NoRect(int32_t, int32_t, int32_t, int32_t) {}
void NoText(const char*, int32_t, int32_t, uint32_t) {}
bool NoPart(int32_t&) { return false; }
// Copies nothing and makes nothing, so a null into stays null.
GKPalette* NoCopy(GKPalette* into, const GKPalette&) { return into; }
GKPalette* NoSystemPalette() { return nullptr; }
// The qualified name calls the base step itself even when a derived class overrides it, so an
// override that goes through the hook does not call itself again.
void BaseUpdate(ProgramLoop& loop) { loop.ProgramLoop::Update(); }
void BaseDraw(ProgramLoop& loop) { loop.ProgramLoop::Draw(); }
void BaseEndFrame(ProgramLoop& loop) { loop.ProgramLoop::EndFrame(); }

// No entry is null. A new member of LoopHooks needs a line here, in declaration order; left out,
// it would silently become a null pointer.
constexpr LoopHooks kDefaults = {
    .updateCaption = NothingInt,
    .updateVoiceQueue = Nothing,
    .updateGameSound = Nothing,
    .serviceSounds = Nothing,
    .updateLoopingSounds = Nothing,
    .handleInterfaceKeys = Nothing,
    .processHotspots = ProcessHotspots,
    .updateToolTips = Nothing,
    .confirmQuit = Nothing,
    .latchInput = GKLatchInput,
    .latchedKeys = LatchedKeys,
    .setCursor = GKSetCursor,
    .setAppFullScreen = NothingInt,
    .getSettingInt = Fallback,
    .clipMainBuffer = Nothing,
    .prepareMainBuffer = NothingInt,
    .finishMainBuffer = NothingInt,
    .mainBufferWidth = Zero,
    .drawHotspots = DrawHotspots,
    .realizePalette = RealizePalette,
    .presentBuffers = Nothing,
    .createOverlay = NoOverlay,
    .saveOverlay = NoRect,
    .drawOverlayText = NoText,
    .restoreOverlay = NoRect,
    .selectedPartType = NoPart,
    .copyPalette = NoCopy,
    .systemPalette = NoSystemPalette,
    .dialogDepth = Zero,
    .storeDialogResult = NothingInt,
    .lastInterfaceGroup = Zero,
    .keepEditAction = Nothing,
    .clearMachineModified = Nothing,
    .alignPlayfieldOrigin = Nothing,
    .updateHintMarkerHotspots = Nothing,
    .invalidatePlayfield = NothingInt,
    .puzzleUpdate = BaseUpdate,
    .puzzleDraw = BaseDraw,
    .puzzleEndFrame = BaseEndFrame,
    .runUpdate = BaseUpdate,
    .runDraw = BaseDraw,
    .runEndFrame = BaseEndFrame,
};

}  // namespace

// Initialised from a constant, so the table is ready before any start-up code that installs hooks.
LoopHooks ProgramLoopHooks = kDefaults;

void ResetLoopHooks() { ProgramLoopHooks = kDefaults; }
