/*
 * Answers questions about a part's animation from the lines of text table 6000: its state,
 * subtype, and first, last and loop frames. The calls share one path: GetSolveSection finds the
 * line s where the type's entry begins, the state picks a frame line behind it, and GetSolvePair
 * parses that line afresh on each call. State n has its frame line at s + 2n - 1 and its name at s
 * + 2n, so state 2 uses s + 3 and s + 4. Nothing is cached here, and SetPartState alone changes a
 * part.
 */
#include "game/machine/files/goalstate.h"

#include <cstring>

#include "engine/core/format.h"
#include "engine/core/text.h"
#include "game/machine/model/partanim.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the decimal number at s (no sign); false when there is none.
bool Number(const char*& s, const char* end, int32_t& out) {
  if (s >= end || !IsDigit(*s)) return false;
  int32_t v = 0;
  while (s < end && IsDigit(*s)) {
    // From 100000000 on, further digits are read but dropped, so the value can't pass 999999999 or
    // overflow, and s still ends behind the whole number.
    if (v < 100000000) v = v * 10 + (*s - '0');
    ++s;
  }
  out = v;
  return true;
}

// Needs a comma with a digit on both sides, or the token is no pair. "x12,15&13#12~14%" gives a
// 12, b 15, loop 13, preview 12 to 14 and no delay; the leading x is passed over because a is
// searched backwards from the comma.
bool ParsePair(const char* token, const char* end, SolvePair& p) {
  p = SolvePair{};
  const char* comma = static_cast<const char*>(std::memchr(token, ',', static_cast<size_t>(end - token)));
  if (!comma) return false;
  // a: the run of digits right before the comma.
  const char* d = comma;
  while (d > token && IsDigit(d[-1])) --d;
  const char* s = d;
  if (!Number(s, comma, p.a)) return false;
  s = comma + 1;
  if (!Number(s, end, p.b)) return false;
  // Markers, up to the end of the token.
  while (s < end) {
    const char c = *s++;
    if (c == '&') {
      p.hasLoop = Number(s, end, p.loop);
    } else if (c == '#') {
      int32_t f = 0, l = 0;
      if (Number(s, end, f) && s < end && *s == '~') {
        ++s;
        if (Number(s, end, l)) {
          p.hasSpecial = true;
          p.first = f;
          p.last = l;
          continue;
        }
      }
      p.specialBroken = true;
    } else if (c == '%') {
      p.noDelay = true;
    }
  }
  return true;
}

const char* Line(int32_t id) { return id > 0 ? GKGetText(id) : nullptr; }

// Covering pair of frame on a line: its 1-based column, 0 when none.
int32_t CoveringPair(int32_t type, const char* line, int32_t frame, SolvePair* out) {
  SolvePair p;
  for (int32_t k = 0; GetSolvePair(line, k, p); ++k) {
    const int32_t first = GetPartSequenceStart(type, p.a), next = GetPartSequenceStart(type, p.b);
    // Covered means from the start of a up to, but not including, the start of b: with starts 10
    // and 20, frame 19 matches and frame 20 is left to the other pairs.
    if (frame >= first && frame < next) {
      if (out) *out = p;
      return k + 1;
    }
  }
  return 0;
}

// The pair covering the part's current frame on its current state's line.
bool CurrentPair(const Part* part, SolvePair& p) {
  const int32_t state = GetCurrentPartState(part, -1);
  const int32_t s = GetSolveSection(part);
  if (state < 1 || !s) return false;
  return CoveringPair(part->type, Line(s + 2 * state - 1), part->state, &p) != 0;
}

int32_t LastFrameOfAnim(int32_t type) { return GetPartSequenceStart(type, -1) - 1; }

}  // namespace

// k counts the tokens that parse as pairs, so a lone word such as E between them takes no column.
// pair is written on success alone.
bool GetSolvePair(const char* line, int32_t k, SolvePair& pair) {
  if (!line || k < 0) return false;
  const char* s = line;
  int32_t column = 0;
  while (*s) {
    while (*s == ' ') ++s;
    if (!*s) break;
    const char* start = s;
    while (*s && *s != ' ') ++s;
    SolvePair p;
    if (ParsePair(start, s, p)) {
      if (column == k) {
        pair = p;
        return true;
      }
      ++column;
    }
  }
  return false;
}

int32_t SolvePairsBeforeStop(const char* line) {
  if (!line) return 0;
  int32_t pairs = 0;
  const char* s = line;
  while (*s) {
    while (*s == ' ') ++s;
    if (!*s || *s == '!' || *s == '@') break;
    const char* start = s;
    while (*s && *s != ' ') ++s;
    SolvePair p;
    if (ParsePair(start, s, p)) ++pairs;
  }
  return pairs;
}

int32_t SolvePairFirstFrame(int32_t type, const SolvePair& p) { return GetPartSequenceStart(type, p.a); }
int32_t SolvePairLastFrame(int32_t type, const SolvePair& p) { return GetPartSequenceStart(type, p.b) - 1; }

int32_t GetSolveSection(const Part* part) {
  if (!part || part->type < 0) return 0;
  return GKFindTextSection(kSolveTextId, '!', part->type + 1);
}

const char* GetPartName(const Part* part) {
  if (!part) {
    GKTrace("Invalide part in GetPartName()");
    return nullptr;
  }
  return Line(GetSolveSection(part));
}

int32_t GetNumStates(const Part* part) {
  const int32_t s = GetSolveSection(part);
  const char* first = Line(s ? s + 1 : 0);
  if (!first) return 0;
  if (first[0] == '!') {
    GKTrace("There is an error in the solve.gkt file or the GetNumStates function!");
    return 0;
  }
  if (first[0] == '#' || first[0] == '@') return 1;
  // With two states the entry fills s to s + 4, so s + 5 is already the "!" line of the next
  // entry. Anything else there, or no line at all, counts as three states.
  const char* fifth = Line(s + 5);
  if (fifth && fifth[0] == '!') return 2;
  return 3;
}

const char* GetStateName(const Part* part, int32_t state) {
  const int32_t n = GetNumStates(part);
  if (n < 2 || state < 1 || state > n) {
    GKTrace("Invalide part state in GetStateName");
    return nullptr;
  }
  return Line(GetSolveSection(part) + 2 * state);
}

// With fewer than two states the count itself is the answer, 1 or 0, and the frame isn't looked
// at. Otherwise the first state whose line covers the frame wins, and 0 means that none does. A
// frame of -1 stands for the part's current one.
int32_t GetCurrentPartState(const Part* part, int32_t frame) {
  const int32_t n = GetNumStates(part);
  if (n < 2) return n;
  if (frame == -1) frame = part->state;
  const int32_t s = GetSolveSection(part);
  for (int32_t i = 1; i <= n; ++i)
    if (CoveringPair(part->type, Line(s + 2 * i - 1), frame, nullptr)) return i;
  return 0;
}

// The subtype is the 1-based column of the pair covering the current frame, or 0 when no pair
// does.
int32_t GetPartSubtype(const Part* part) {
  const int32_t state = GetCurrentPartState(part, -1);
  const int32_t s = GetSolveSection(part);
  const int32_t k = (state >= 1 && s) ? CoveringPair(part->type, Line(s + 2 * state - 1), part->state, nullptr) : 0;
  if (!k) GKTrace("Could not determine part's subtype in GetPartSubtype()");
  return k;
}

// A subtype of 0 or less keeps the current column: a part in the second pair of state 1 goes to
// the second pair of state 3. The current frame changes but not the start state, and on failure
// the part is untouched.
bool SetPartState(Part* part, int32_t state, int32_t subtype) {
  const int32_t n = GetNumStates(part);
  if (n < 2 || state < 1 || state > n) return false;
  if (subtype <= 0) subtype = GetPartSubtype(part);
  if (subtype <= 0) return false;
  SolvePair p;
  if (!GetSolvePair(Line(GetSolveSection(part) + 2 * state - 1), subtype - 1, p)) {
    GKTrace("Invalid Subtype. Error setting part's new state in SetPartState()");
    return false;
  }
  part->state = SolvePairFirstFrame(part->type, p);
  return true;
}

int32_t GetFirstAnimationFrame(const Part* part, bool plain) {
  SolvePair p;
  if (!part || !CurrentPair(part, p)) {
    GKTrace("Last frame of current animation not found in GetLastAnimationFrame");
    return part ? LastFrameOfAnim(part->type) : 0;
  }
  if (!plain && p.hasSpecial) return GetPartSequenceStart(part->type, p.first);
  if (!plain && p.specialBroken) GKTrace("Special Last frame of current animation not found in GetLastAnimationFrame");
  return SolvePairFirstFrame(part->type, p);
}

int32_t GetLastAnimationFrame(const Part* part, bool plain) {
  SolvePair p;
  if (!part || !CurrentPair(part, p)) {
    GKTrace("Last frame of current animation not found in GetLastAnimationFrame");
    return part ? LastFrameOfAnim(part->type) : 0;
  }
  if (!plain && p.hasSpecial) return GetPartSequenceStart(part->type, p.last) - 1;
  if (!plain && p.specialBroken) GKTrace("Special Last frame of current animation not found in GetLastAnimationFrame");
  return SolvePairLastFrame(part->type, p);
}

int32_t GetLoopAnimationFrame(const Part* part) {
  SolvePair p;
  if (!part || !CurrentPair(part, p)) {
    GKTrace("Loop Back frame of current animation not found in GetLoopAnimationFrame");
    return 0;
  }
  return GetPartSequenceStart(part->type, p.hasLoop ? p.loop : p.a);
}

bool DoesPartAnimationDelay(const Part* part) {
  SolvePair p;
  if (!part || !CurrentPair(part, p)) {
    GKTrace("Error in DoesPartAnimationDelay()");
    return true;
  }
  return !p.noDelay;
}

bool HasEffectAnimation(const Part* part) {
  if (!part || (part->type != 19 && part->type != 55 && part->type != 70 && part->type != 74)) return false;
  const int32_t state = GetCurrentPartState(part, -1);
  const int32_t s = GetSolveSection(part);
  const char* line = (state >= 1 && s) ? Line(s + 2 * state - 1) : nullptr;
  // The E counts anywhere on the current state's line, not just in the pair covering the frame.
  return line && std::strchr(line, 'E') != nullptr;
}
