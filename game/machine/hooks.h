// Entry points into parts of the program built later (redraw requests, the
// simulation step's drive queue and box query, the parts bin, the hint marker
// table, the playfield screens and the pointer). Each is a
// pointer in MachineHooks with a harmless default; the module that provides the
// real call installs it, and tests install spies.
#pragma once

#include <cstdint>

struct Part;
struct RopeRecord;
struct HintBlock;

// Run state of the machine.
enum : int32_t {
  RUN_SOLVED = 512,
  RUN_STOPPED = 4096,
  RUN_RUNNING = 8192,
};

struct MachineHooks {
  // Redraw requests.
  void (*invalidatePart)(Part* part, int32_t level);
  void (*invalidateConnectors)(Part* part, int32_t level);
  void (*invalidateRope)(RopeRecord* record, int32_t level);
  // The machine drawing of one layer of a part (the default Draw slot).
  void (*drawPart)(Part* part, int32_t layer);
  // The simulation step's drive queue: 1 when the request was queued.
  int32_t (*queueDrive)(Part* driver, Part* driven);
  // The parts near a part, chained through queryNext (margins left, right, top,
  // bottom). The default is the plain box query on the parts' collision boxes.
  void (*findPartsNearPart)(Part* part, uint32_t mask, int32_t ml, int32_t mr, int32_t mt, int32_t mb);
  // The parts bin's catalogue order: the type of the two that comes first.
  int32_t (*compareBinOrder)(int32_t typeA, int32_t typeB);
  // The pointer in playfield coordinates, and the wheel under it by the belt
  // pick rule (null when none).
  void (*mousePosition)(int32_t& x, int32_t& y);
  Part* (*beltWheelUnderMouse)();
  // Out of memory where the program cannot go on.
  void (*fatalOutOfMemory)();
  // The playfield reset to an empty machine (goals, parts, hint markers,
  // machine settings, run state).
  void (*resetPlayfield)();
  // A part of a puzzle goes back to the bin (a carried-rope or carried-part
  // return by the editor).
  void (*returnPartToBin)(Part* part, bool asRope);
  // The parts bin laid out again (reset 1: from its first page).
  void (*layoutPartsBin)(int32_t reset);
  // After a machine load: music (with a file name), wall joints and the
  // solved indicator.
  void (*afterMachineLoad)(const char* path, int32_t mode);
  // Hint block of machine files: handed over after a read, asked for before
  // a write. The default keeps one copy.
  void (*hintsRead)(const HintBlock& block);
  void (*hintsForWrite)(HintBlock& block);
  // Clears the hint markers at the start of a read.
  void (*clearHints)();
};

extern MachineHooks gMachineHooks;
// Back to the defaults.
void ResetMachineHooks();

// Game state that the modules built later own.
extern int32_t RunState;     // run control
extern int32_t GameMode;     // 0 puzzle, 1 free build, 2 two-player, 6 tutorial, 9 check mode...
extern int32_t EditAction;   // editing: 7 a belt, 8 a rope being carried...
extern bool TrialFlip;       // picking: trying orientations leaves no redraw marks

// Named entry points over the hooks.
inline void InvalidatePart(Part* part, int32_t level) { gMachineHooks.invalidatePart(part, level); }
inline void InvalidateConnectors(Part* part, int32_t level) { gMachineHooks.invalidateConnectors(part, level); }
inline void InvalidateRope(RopeRecord* record, int32_t level) { gMachineHooks.invalidateRope(record, level); }
inline int32_t QueueDrive(Part* driver, Part* driven) { return gMachineHooks.queueDrive(driver, driven); }
inline void FindPartsNearPart(Part* part, uint32_t mask, int32_t ml, int32_t mr, int32_t mt, int32_t mb) {
  gMachineHooks.findPartsNearPart(part, mask, ml, mr, mt, mb);
}

// The plain box query behind the default findPartsNearPart (exposed for tests).
void DefaultFindPartsNearPart(Part* part, uint32_t mask, int32_t ml, int32_t mr, int32_t mt, int32_t mb);
