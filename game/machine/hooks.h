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
struct GKRect;
struct GKBitmap;
class GKBuffer;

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
  // bottom).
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

  // ---- The playfield (the region, picking, editing, the parts bin, wall
  // pieces, beams, behaviours, hint markers, two-player turns and the
  // playfield screens fill these in) ----------------------------------------------
  // The playfield region: its buffer (null: not set up) and rectangle in it;
  // the clip push (push false: the region becomes the clip, nothing saved)
  // and pop; whether the latched pointer is over it; the solved indicator
  // (-1 refreshes it). The defaults serve the stand-in of SetPlayfieldTarget.
  GKBuffer* (*playfieldBuffer)();
  void (*playfieldRect)(GKRect& rect);
  void (*pushPlayfieldClip)(bool push);
  void (*popPlayfieldClip)();
  bool (*playfieldContainsMouse)();
  void (*setSolvedIndicator)(int32_t state);
  // Picking and editing: which of two parts is drawn on top (a or b); the
  // selection frame of a part (style, with handles); the hover state dropped
  // when a run starts; the per-frame editing step; the end of a two-player
  // turn while editing.
  Part* (*topmostPart)(Part* a, Part* b);
  void (*drawPartSelection)(Part* part, int32_t style, bool handles);
  void (*clearHover)();
  void (*handleEditPress)();
  void (*endTurnEdit)();
  // The parts bin: its drawer keys, and a type's icon (null: none).
  void (*partsBinDrawerKeys)();
  GKBitmap* (*partIcon)(int32_t type);
  // Wall pieces: recompute the joint caps (null: every piece), draw a piece's
  // caps, and whether a cap touches an area (inclusive corners).
  void (*updateJointCaps)(Part* part);
  void (*drawJointCaps)(Part* part);
  bool (*jointCapsTouch)(Part* part, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Behaviours the simulation step and the queries reach: the beam of an
  // emitter; whether a type's queries use its placed box; the trigger test of
  // types 6 and 15 (box left, right, top, bottom); the state a sleeping
  // creature (type 12) wakes to; the break of a fragile part (type 74).
  void (*updateBeam)(Part* emitter);
  int32_t (*usesCollisionBox)(Part* part);
  void (*ownTriggerTest)(Part* part, int32_t direction, int32_t left, int32_t right, int32_t top, int32_t bottom);
  int32_t (*creatureWakeState)(Part* part);
  void (*breakFragilePart)(Part* part);
  // Hint markers: whether they are shown, show (2) or hide (0) them, whether
  // one is selected, and its selection drawn by the playfield redraw.
  bool (*hintMarkersShown)();
  void (*showHintMarkers)(int32_t state);
  bool (*hintMarkerSelected)();
  void (*drawHintSelection)();
  // Two-player turns: the per-frame turn update and the scoring of a solved run.
  void (*updateTwoPlayerTurn)();
  void (*scoreTwoPlayerRun)();
  // The playfield screens and the profile: the click callback of the current
  // playfield hotspot; the solved dialog (0: it could not be shown); the
  // free-build success message; the puzzle title; the current level and
  // series as one number; the playfield's changed-state marker; every
  // hotspot redrawn; the profile's option flags (0x01 animation, 0x02 show
  // scenery, 0x04 hidden scenery).
  void (*playfieldClick)(int32_t id);
  int32_t (*runSolvedDialog)();
  void (*showBuildSolvedMessage)();
  void (*showPuzzleTitle)();
  int32_t (*currentLevel)();
  void (*markPlayfieldChanged)();
  void (*redrawAllHotspots)();
  int32_t (*profileOptions)();
};

extern MachineHooks gMachineHooks;
// Back to the defaults.
void ResetMachineHooks();

// Game state that the modules built later own.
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
inline void InvalidatePart(Part* part, int32_t level) { gMachineHooks.invalidatePart(part, level); }
inline void InvalidateConnectors(Part* part, int32_t level) { gMachineHooks.invalidateConnectors(part, level); }
inline void InvalidateRope(RopeRecord* record, int32_t level) { gMachineHooks.invalidateRope(record, level); }
inline int32_t QueueDrive(Part* driver, Part* driven) { return gMachineHooks.queueDrive(driver, driven); }
inline void FindPartsNearPart(Part* part, uint32_t mask, int32_t ml, int32_t mr, int32_t mt, int32_t mb) {
  gMachineHooks.findPartsNearPart(part, mask, ml, mr, mt, mb);
}
