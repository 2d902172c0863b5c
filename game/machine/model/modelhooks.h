// Entry points of the part model into parts of the program built later: redraw
// requests, the default machine drawing of a part, the parts bin's order, the
// out-of-memory stop and the profile's option flags. Each is a pointer with a
// harmless default; the module that provides the real call installs it, and
// tests install spies. The other areas keep their own tables (SimHooks,
// RunHooks, EditingHooks, DrawHooks, FileHooks); ResetMachineHooks in
// game/machine/machinehooks.h puts all of them back.
#pragma once

#include <cstdint>

struct Part;
struct RopeRecord;

// Run state of the machine.
enum : int32_t {
  RUN_SOLVED = 512,
  RUN_STOPPED = 4096,
  RUN_RUNNING = 8192,
};

struct ModelHooks {
  // Redraw requests.
  void (*invalidatePart)(Part* part, int32_t level);
  void (*invalidateConnectors)(Part* part, int32_t level);
  void (*invalidateRope)(RopeRecord* record, int32_t level);
  // The machine drawing of one layer of a part (the default Draw slot).
  void (*drawPart)(Part* part, int32_t layer);
  // The parts bin's catalogue order: the type of the two that comes first.
  int32_t (*compareBinOrder)(int32_t typeA, int32_t typeB);
  // Out of memory where the program cannot go on.
  void (*fatalOutOfMemory)();
  // The profile's option flags (0x01 animation, 0x02 show scenery, 0x04
  // hidden scenery).
  int32_t (*profileOptions)();
};

extern ModelHooks gModelHooks;
// Back to the defaults.
void ResetModelHooks();

// Game state that the modules built later own (ResetMachineHooks clears it).
extern int32_t RunState;     // run control
extern int32_t GameMode;     // 0 puzzle, 1 free build, 2 two-player, 6 tutorial, 9 check mode...
extern int32_t EditAction;   // editing: 7 a belt, 8 a rope being carried...
extern bool TrialFlip;       // picking: trying orientations leaves no redraw marks
// Editing state the playfield redraw reads: the selection frame's style and
// the rubber-band line of a rope or belt being laid (colour -1: none).
extern int32_t SelectionStyle;
extern int32_t ConnectLineColour;
extern int32_t ConnectLineStart[2];
extern int32_t ConnectLineEnd[2];

// Named entry points over the hooks.
inline void InvalidatePart(Part* part, int32_t level) { gModelHooks.invalidatePart(part, level); }
inline void InvalidateConnectors(Part* part, int32_t level) { gModelHooks.invalidateConnectors(part, level); }
inline void InvalidateRope(RopeRecord* record, int32_t level) { gModelHooks.invalidateRope(record, level); }
