/*
 * Gives each hook a default function, so the table can be called before any module has installed
 * its own, and restores these defaults on request.
 */
#include "engine/core/hooks.h"

#include <cstdio>

#include "engine/core/input.h"
#include "pf/process.h"

namespace {

void NoVideo() {}
void NoSoundStop(int32_t) {}
// Echoes the wanted state, so the caller sees its request as carried out.
int32_t NoSoundPause(int32_t, int32_t state) { return state; }
void NoCommand(uintptr_t) {}
intptr_t NoEditMessage(pf::Wnd, uint32_t, uintptr_t, intptr_t) { return 0; }
void NoGame() {}
void AbortFatal() {
  std::fputs("A fatal internal error has occurred.  The program has been terminated.\n", stderr);
  pf::AbortProcess();
}

constexpr GKEngineHooks kDefaults = {
    .stopAllAvi = NoVideo,
    .stopSound = NoSoundStop,
    .pauseSound = NoSoundPause,
    .setCursor = GKSetCursor,
    .windowCommand = NoCommand,
    .editParentMessage = NoEditMessage,
    .gameMain = NoGame,
    .fatalExit = AbortFatal,
};

}  // namespace

GKEngineHooks GKHooks = kDefaults;

void GKResetEngineHooks() { GKHooks = kDefaults; }
