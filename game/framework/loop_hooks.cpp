#include "game/framework/loop_hooks.h"

namespace {

void Nothing() {}
void NothingInt(int32_t) {}
void NothingInts(int32_t, int32_t) {}
GKLatchedKeys NoKeys() { return {}; }
int32_t NoCursor(int32_t id, int32_t) { return id == -3 ? -3 : 2; }
int32_t Fallback(const char*, int32_t fallback) { return fallback; }
int32_t Zero() { return 0; }
void NoPaletteRealize(const GKPalette&, int32_t) {}
void NoOverlay(const char*, int32_t, int32_t, int32_t) {}
void NoRect(int32_t, int32_t, int32_t, int32_t) {}
void NoText(const char*, int32_t, int32_t, uint32_t) {}
bool NoPart(int32_t&) { return false; }
GKPalette* NoCopy(GKPalette* into, const GKPalette&) { return into; }
GKPalette* NoSystemPalette() { return nullptr; }

constexpr LoopHooks kDefaults = {
    .updateCaption = NothingInt,
    .updateVoiceQueue = Nothing,
    .updateGameSound = Nothing,
    .serviceSounds = Nothing,
    .updateLoopingSounds = Nothing,
    .handleInterfaceKeys = Nothing,
    .processHotspots = NothingInt,
    .updateToolTips = Nothing,
    .confirmQuit = Nothing,
    .latchInput = Nothing,
    .latchedKeys = NoKeys,
    .setCursor = NoCursor,
    .setAppFullScreen = NothingInt,
    .getSettingInt = Fallback,
    .clipMainBuffer = Nothing,
    .prepareMainBuffer = NothingInt,
    .finishMainBuffer = NothingInt,
    .mainBufferWidth = Zero,
    .drawHotspots = NothingInts,
    .realizePalette = NoPaletteRealize,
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
};

}  // namespace

LoopHooks ProgramLoopHooks = kDefaults;

void ResetLoopHooks() { ProgramLoopHooks = kDefaults; }
