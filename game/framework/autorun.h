// The autorun launcher: started with "-a", the program shows a small window
// shaped like its picture, with buttons to play the game, read the read-me,
// install or uninstall, quit, and a second page of up to four extra programs;
// it runs its own frame loop and the process ends when it closes.
//
// Where this differs from the plain reading of the launcher (callers, see here):
// - Programs are started only when they are existing program files, with an
//   argument list and never through a shell (pf::StartProgram); the read-me is
//   handed to the document opener (pf::OpenDocument).
// - Installing and uninstalling have no equivalent here (the system's package
//   tools do it): 32006 says so in a message box and starts nothing.
// - Without "InstallPath" the game is this program's own file, and it counts
//   as installed when that file exists (no install information is kept here).
// - The read-me is "Lisez-moi.txt" in the data folder, and is opened again on
//   each click (other programs' windows are never looked for).
// - The launcher's buffer is 16-bit like the interface pictures; pixel value 0
//   is still the transparent outside the window's shape follows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/geometry.h"
#include "pf/base.h"

class GKBuffer;
class GKHotspot;
class GKInterface;

constexpr uint32_t AUTORUN_BACKGROUND = 32000;
constexpr uint32_t AUTORUN_PLAY = 32001;
constexpr uint32_t AUTORUN_README = 32003;
constexpr uint32_t AUTORUN_MORE = 32004;
constexpr uint32_t AUTORUN_QUIT = 32005;
constexpr uint32_t AUTORUN_INSTALL = 32006;
constexpr uint32_t AUTORUN_EXTRA = 32007;  // to 32010
constexpr uint32_t AUTORUN_BACK = 32011;

// False when no argument asks for the launcher; true when the process must end.
bool RunAutorun();
// Whether the arguments ask for it: one whose first character is '-' and
// second a lower-case 'a'.
bool WantsAutorun(char** args);
// Text 32000 + n from its fourth character ("" when missing).
const char* AutorunText(int32_t n);
uint32_t AutorunClick(uint32_t id, uint32_t result);
GKInterface* LoadAutorunInterface(const char* name, uint32_t flags);
intptr_t AutorunWindowProc(pf::Wnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
uint32_t DragAutorunWindow(GKHotspot* control, uint32_t state);
// The outline of the picture's non-zero pixels as a polygon: down the right
// edge, then up the left edge.
std::vector<pf::Point> TraceAutorunShape(GKBuffer& buffer);
void ShapeAutorunWindow(pf::Wnd window, GKBuffer& buffer);
bool IsGameInstalled();
void LoadAutorunPrograms();
// The launcher's window while it runs (0 otherwise).
pf::Wnd AutorunWindow();
// Called once a pass of the launcher's loop, after its hotspots (tests act
// between frames through it); nothing by default, and never reset.
extern void (*gAutorunFrameProbe)();
// Tests: the launcher's state as at start.
void ResetAutorun();
