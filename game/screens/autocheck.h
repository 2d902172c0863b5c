// The developer check mode: with the setting "AutoCheck" on, the game drives
// itself through its screens and, for each puzzle of a range of level indexes,
// loads it as stored (its parts at their solution places), runs it, picks up
// and drops every part a player could move, compares the part order, runs it
// again, and writes what it found to a report in the data folder.
//
// Where this differs from the plain reading of the check (callers, see here):
// - The "Log" setting names a file inside the data folder; a path that leaves
//   it (a drive, a root, "..") is refused and "AutoCheck.txt" is written
//   instead. "PartOrder.txt" goes to the data folder too.
// - The report is written whole when the check ends (a temporary file renamed
//   over the old one), and at the end handed to the host's document opener as
//   one argument, never through a shell or a command line.
// - The runs are unpaced (the check does not wait 33 ms a frame).
// - The part names table ("Info.gkt") is released when the check ends, so a
//   later part information dialog loads its own.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/hotspot.h"

constexpr uint32_t AUTOCHECK_ID = 0x3B98E7BF;

// The states of the check.
enum : int32_t {
  AUTOCHECK_NEXT = 0,
  AUTOCHECK_FIRST_RUN = 1,
  AUTOCHECK_PICK = 2,
  AUTOCHECK_SECOND_RUN = 3,
  AUTOCHECK_FINISH = 4,
  AUTOCHECK_DONE = 5,
};

class AutoCheck : public GKHotspot {
 public:
  uint32_t Track(uint32_t state) override;
  static AutoCheck& Instance();
};

// What the check mode calls in units built elsewhere; defaults do nothing.
struct AutoCheckHooks {
  void (*refreshPlayfieldTexts)();  // the playfield screen's texts
};
extern AutoCheckHooks gAutoCheckHooks;

// Registers the check hotspot (start-up).
void InstallAutoCheck();
// The state, and the report's path once the check has started ("" before).
int32_t AutoCheckState();
const std::string& AutoCheckReportPath();
// The "Log" setting made a data-folder name: the value when it is a relative
// path that stays inside the folder, else "AutoCheck.txt".
std::string AutoCheckLogName(const char* setting);
// "\nTotal Time: ..." for a duration in ms.
std::string AutoCheckTotalTime(uint32_t ms);
// Tests: the check as at program start (unregistered).
void ResetAutoCheck();
