// The game's state as at program start, for runs of the real start-up in one
// process (tests, the start-up benchmark): every module's globals, the shared
// resources let go, the hooks back to their defaults. The layer is left as it
// is (a new back end is the caller's).
#pragma once

void ResetGameState();
// ResetGameState, then what the program's main sets up before WinMain: the
// module strings and the game's wiring; the process exit and abort go to the
// caller's handlers (which must not return: they throw out of WinMain).
void PrepareGameRun(void (*exitProcess)(int code), void (*abortProcess)());
// Every listed shared resource (fonts, bitmap tables, texts) released.
void ReleaseGameResources();
