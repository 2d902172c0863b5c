// Two-player turns (game mode 2): two players take turns on one puzzle
// against a clock. The player on turn may take one part from the bin and put
// it down; at the turn's end the other player is on turn, the background
// takes that player's colour and a message names the player. The player on
// turn when the machine is solved wins the round; the first with more than
// half of the rounds wins the match.
//
// Where this differs from the plain reading of the rules (kept here so
// callers see it):
// - Times are compared wrap-safely on the millisecond clock.
// - The next puzzle is drawn at most a few times; a series of fewer than two
//   puzzles keeps the current one (drawing "again while equal" never ends
//   there, and an empty series divides by zero). The drawn puzzle becomes the
//   profile's current level before the next one is chosen from it.
// - Texts of the game text file are filled with the players' names by
//   replacing "%s" alone (a file's text is never used as a printf format).
#pragma once

#include <cstdint>

struct Part;

constexpr uint32_t kTurnBackground[2] = {0x17878FF, 0x1FFA091};
constexpr int32_t kTwoPlayerSeries = 5;
constexpr int32_t kTwoPlayerNameSize = 11;

struct TwoPlayerGame {
  int32_t lastLevel = -1;
  int32_t playerOnTurn = 0;
  uint32_t turnDeadline = 0;
  int32_t turnActive = 0;
  int32_t rounds = 3;
  int32_t turnSeconds[2] = {30, 30};
  char names[2][kTwoPlayerNameSize] = {};
  char resultText[512] = {};
  Part* placedPart = nullptr;
  Part* changedPart = nullptr;  // turn scratch word 1
  Part* pickedPart = nullptr;
  int32_t scratch2 = 0;         // turn scratch word 2
  uint32_t turnStart = 0;
  int32_t wins[2] = {0, 0};

  static TwoPlayerGame& Instance();

  void OnPartPicked(Part* part);
  void OnPartPlaced(Part* part);
  bool MayPick() const;
  void UpdateTurn();
  void SetTurnBackground() const;
  // The result message; 1 for the first button.
  int32_t ShowResult(int32_t second);
  // The end of a solved run in mode 2.
  void ScoreSolvedRun();
};

// The game mode the main menu goes on to (2 after a match).
extern int32_t GameModeAfterMenu;

// text with each "%s" replaced by the next of the given words ("%%" is one
// '%'); at most size - 1 characters, always NUL-ended.
void FillNames(char* out, int32_t size, const char* text, const char* a, const char* b = nullptr,
               const char* c = nullptr);

// The record's calls into the editor's and the run control's hook tables.
void InstallTwoPlayerHooks();
// Tests: the record as at start-up.
void ResetTwoPlayerGame();
