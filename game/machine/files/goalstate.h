// The goal-state table "solve.gkt" (text table 6000): per part type its name,
// its one to three states with their frame lines and names. A frame line is a
// list of pairs "a,b" of sequence labels of the type's animation covering the
// frames from the start of sequence a up to the start of sequence b; a pair may
// carry markers: "&c" loop back to sequence c, "#f~l" preview from f to l, "%"
// no hold at the end; an "E" on the line plays the effect part's animation.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

constexpr int32_t kSolveTextId = 6000;
constexpr const char* kSolveFileName = "solve.gkt";

// One pair of a frame line.
struct SolvePair {
  int32_t a, b;         // sequence labels
  bool hasLoop;         // "&" c
  int32_t loop;
  bool hasSpecial;      // "#" f "~" l
  bool specialBroken;   // "#" without a proper "~"
  int32_t first, last;
  bool noDelay;         // "%"
};

// The pair of column k (0-based) of a frame line; false when there is none.
bool GetSolvePair(const char* line, int32_t k, SolvePair& pair);
// Pairs of a line before its first token that begins with "!" or an at sign.
int32_t SolvePairsBeforeStop(const char* line);
// Start frame of a pair's first label, and the frame before its second label.
int32_t SolvePairFirstFrame(int32_t type, const SolvePair& pair);
int32_t SolvePairLastFrame(int32_t type, const SolvePair& pair);

int32_t GetSolveSection(const Part* part);
const char* GetPartName(const Part* part);
int32_t GetNumStates(const Part* part);
const char* GetStateName(const Part* part, int32_t state);
int32_t GetCurrentPartState(const Part* part, int32_t frame);
int32_t GetPartSubtype(const Part* part);
bool SetPartState(Part* part, int32_t state, int32_t subtype);
int32_t GetFirstAnimationFrame(const Part* part, bool plain);
int32_t GetLastAnimationFrame(const Part* part, bool plain);
int32_t GetLoopAnimationFrame(const Part* part);
bool DoesPartAnimationDelay(const Part* part);
bool HasEffectAnimation(const Part* part);
