// Run control and the playfield loops: the run of a machine (prepare, one
// simulation step and one redraw per frame at 30 frames per second until it
// is solved or stopped, restore), the end-of-run decisions, the rewind that
// puts every part back, and the steps of the editing and running loops.
#pragma once

#include <cstdint>

class ProgramLoop;

// Frames of the current run, and the frame count past which a run stops
// (0xFFFFFFFF; the check mode sets 1350).
extern uint32_t RunFrameCounter;
extern uint32_t RunFrameLimit;
constexpr uint32_t kNoFrameLimit = 0xFFFFFFFFu;
// Frames a run goes on once its goals are met, before it is solved.
constexpr int32_t kSolvedCountdown = 60;

// The playfield's run command.
void PlayMachine();
// Runs until RunState leaves Running, paced at 30 frames per second.
void RunMachine();
// The same run unpaced: the pump only empties the queue between frames (tests
// and the check mode).
void RunMachineUnpaced();
void PrepareRun();
void RewindMachine();

// The steps of PuzzleGameLoop and RunGameLoop.
void PuzzleLoopUpdate(ProgramLoop& loop);
void PuzzleLoopDraw(ProgramLoop& loop);
void PuzzleLoopEndFrame(ProgramLoop& loop);
void RunLoopUpdate(ProgramLoop& loop);
void RunLoopDraw(ProgramLoop& loop);
void RunLoopEndFrame(ProgramLoop& loop);

// Puts the steps above, the looping part sounds, the playfield invalidation,
// the drawing origin and the selected part's type into the program loops'
// hook table (start-up, tests).
void InstallPlayfieldLoops();

// Tests: the run's counters and memories as at program start.
void ResetRunControl();
