// The application frame: process entry, the message pump that is also the
// frame clock, the command line, the working folder and the single-instance
// rule. Everything here runs on the game thread.
#pragma once

#include <cstdint>

#include "pf/base.h"

// ---- Frame globals (live for the whole run) ---------------------------------------
extern pf::Instance GKInstance;     // set once by WinMain
extern int GKShowCommand;           // the show state the process was started with
extern pf::Wnd GKMainWindow;        // the one main window, 0 when there is none
extern pf::Wnd GKModelessDialog;    // the current modeless dialog, or 0
extern uint32_t GKAccelerators;     // accelerator table of the main window, or 0
extern int32_t GKSavedCursor;       // cursor set aside while the host drives the mouse, 0 = none
extern int GKExitCode;              // wParam of the WM_QUIT the pump received (0 until then)
// The deadline of the running pump; after it returns, the time of that return.
// 0 until the first return (the layer's clock never reads 0).
extern uint32_t GKPumpClock;
// The command-line arguments: a null-terminated array of texts in one heap
// block; null before the first split and after a failed one.
extern char** GKArgs;

// Tests: the frame globals as at program start; frees GKArgs, forgets the pump's
// pause, the remembered class name and the single-instance lock.
void GKResetAppFrame();

// ---- Entry -------------------------------------------------------------------------
// Keeps the instance and show state, makes the program's folder current, splits
// the command line and calls GameMain. Returns GKExitCode when GameMain returns
// (another copy runs), after destroying the main window if there is one. A null
// instance calls FatalExit.
int WinMain(pf::Instance instance, pf::Instance previous, const char* cmdLine, int show);

// ---- Pump --------------------------------------------------------------------------
// Empties the message queue and returns at the deadline: for slice >= 0, now +
// slice; for slice < 0, |slice| after the previous return (a fixed period with no
// catch-up), or |slice| from now on the first call. With pauseWhenInactive,
// while the program has no active window or the main window is minimised it
// stops video and sound, pauses the sound devices and sleeps in GetMessage; it
// resumes them when the program comes back. Returns 1 while the main window
// exists and no WM_QUIT arrived, else 0.
int GKPumpMessages(int32_t slice, bool pauseWhenInactive);

// ---- Command line and folder ---------------------------------------------------------
// Splits at blanks outside double quotes; the quotes are dropped, so an argument
// may mix quoted and plain stretches. Replaces GKArgs; returns the count. Null
// gives 0 arguments; out of memory gives 0 and GKArgs null.
int GKSplitCommandLine(const char* text);

// Makes the folder current. When that fails and the last part of the path holds
// a '.', the folder holding a file of that name is tried instead.
bool GKSetCurrentDirectory(const char* path);

// ---- Single instance -------------------------------------------------------------------
// 1 when another copy of the program runs (it has been brought to the front and
// the caller should end), 0 to go on. A non-null name becomes the class name of
// the next main window; null means "Gearkit" and is not remembered. The copy
// that goes on keeps the lock of that name for the rest of its run, so that a
// copy started at the same time waits for it (at most 10 s) instead of running
// as well.
int GKCheckSingleInstance(const char* name);

// The class name remembered for the next main window, or null.
const char* GKMainWindowClassName();
// Called by the window that took the name.
void GKForgetMainWindowClassName();
