// Entry points of the run control into parts of the program built later: the
// parts bin's drawer keys, the hint markers, two-player turns and the
// playfield screens. Each is a pointer with a harmless default; the module
// that provides the real call installs it, and tests install spies.
#pragma once

#include <cstdint>

struct RunHooks {
  // The solved indicator (-1 refreshes it).
  void (*setSolvedIndicator)(int32_t state);
  // The parts bin's drawer keys.
  void (*partsBinDrawerKeys)();
  // Hint markers: whether they are shown, show (2) or hide (0) them, whether
  // one is selected.
  bool (*hintMarkersShown)();
  void (*showHintMarkers)(int32_t state);
  bool (*hintMarkerSelected)();
  // Two-player turns: the per-frame turn update and the scoring of a solved run.
  void (*updateTwoPlayerTurn)();
  void (*scoreTwoPlayerRun)();
  // The two-player playfield screen: its turn clock started at ms, its clock
  // and turn button brought up to date.
  void (*showTurnClock)(int32_t ms);
  void (*updateTwoPlayerClock)();
  void (*updateTwoPlayerTurnButton)(int32_t a, int32_t b);
  // The playfield screens: the click callback of the current playfield
  // hotspot; the solved dialog (0: it could not be shown); the free-build
  // success message; the puzzle title; the current level and series as one
  // number; the playfield's changed-state marker; every hotspot redrawn.
  void (*playfieldClick)(int32_t id);
  int32_t (*runSolvedDialog)();
  void (*showBuildSolvedMessage)();
  void (*showPuzzleTitle)();
  int32_t (*currentLevel)();
  void (*markPlayfieldChanged)();
  void (*redrawAllHotspots)();
};

extern RunHooks gRunHooks;
// Back to the defaults.
void ResetRunHooks();
