// Puzzles: data/puzzles/<level>.json (the machine as the player gets it) and
// <level>.solution.json (where the parts of the bin go to solve it). The
// level file is written by the machine's own writer with the bin parts at
// their solution places, which the game moves to the bin for play and the
// check mode leaves where they are.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/machine/model/part.h"
#include "tools/builder/source.h"

namespace builder {

struct PuzzlePart {
  std::string id;
  int type = 0;
  bool bin = false;        // given to the player (not Fixed)
  int x = 0, y = 0;        // for bin parts: the solution's place
  int width = -1, height = -1;
  int state = 0;
  bool on = false;         // switched on from the start
  std::string mirror;      // "", "x", "y", "both"
  std::string hub;         // the id of the switch or source whose next free output it is on
  int line = 0;
};

struct PuzzleRope {
  std::string from, to;
  int fromSlot = 0, toSlot = 0;
  std::vector<std::string> over;
  int line = 0;
};

struct PuzzleBelt {
  std::string from, to;
  int line = 0;
};

struct PuzzleGoal {
  std::string part;
  bool zone = false;
  int x = 0, y = 0, w = 0, h = 0;
  int minState = 0, maxState = 0;
  bool states = false;
  int count = 0;
  int line = 0;
};

struct Puzzle {
  std::string source, solution;  // files
  std::string file;              // "Blmb%02d%02d.lev"
  int series = 0, number = 0;    // number counts from 0 in the series
  std::string title, description, voice;  // 1252
  uint32_t background = 106;
  int air = 67, gravity = 272, music = 1012, minimumFrames = 0;
  std::vector<PuzzlePart> parts;
  std::vector<PuzzleRope> ropes;
  std::vector<PuzzleBelt> belts;
  std::vector<PuzzleGoal> goals;
  struct Hint {
    int x, y, orientation;
    std::string text;
  };
  std::vector<Hint> hints;
  int solutionFrames = 0;  // the solution meets its goals within this many frames
};

// Reads a puzzle and its solution (SourceError on a bad one).
Puzzle ReadPuzzle(const std::string& path);
// Every puzzle of data/puzzles, in level order.
std::vector<Puzzle> ReadPuzzles(const std::string& data);

// The machine of a puzzle made on the current playfield (the part types
// loaded): with solution, the bin parts at their places; without, none of
// them. Returns the parts by id.
std::map<std::string, Part*> MakePuzzleMachine(const Puzzle& puzzle, bool withBinParts);
// Puts one part of the puzzle on the playfield where the solution has it.
Part* PlacePuzzlePart(const PuzzlePart& part);

}  // namespace builder
