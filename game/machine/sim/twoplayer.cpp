/*
 * Runs a match in which two players share one puzzle by turns, with the whole match held in a
 * single TwoPlayerGame record. InstallTwoPlayerHooks ties it in: the editor reports parts picked
 * and placed and asks whether another may be taken, while the run control calls UpdateTurn and
 * ScoreSolvedRun. UpdateTurn hands over when the deadline passes and clears the turn's parts.
 * ScoreSolvedRun credits the player on turn, then either loads another puzzle or ends the match by
 * switching the game mode.
 */
#include "game/machine/sim/twoplayer.h"

#include <cstring>

#include "engine/core/random.h"
#include "engine/core/soundroute.h"
#include "game/framework/game_text.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/sim/runcontrol.h"
#include "game/machine/sim/runhooks.h"
#include "pf/time.h"

int32_t GameModeAfterMenu = 0;

namespace {

constexpr int32_t kSoundTurn = 3064;
// Enough draws for any real series; a series of one puzzle keeps it.
constexpr int32_t kMaxDraws = 64;

const char* Text(int32_t group, int32_t item) {
  const char* t = GameText::Get(group, item);
  return t ? t : "";
}

// The message again and again while its first button is chosen, the machine
// run once more each time; rewound at the end.
template <typename Show>
void ShowAndReplay(Show show) {
  while (show() == 1) {
    RewindMachine();
    RunMachine();
  }
  RewindMachine();
}

}  // namespace

void FillNames(char* out, int32_t size, const char* text, const char* a, const char* b, const char* c) {
  if (!out || size <= 0) return;
  const char* words[3] = {a, b, c};
  int32_t n = 0, next = 0;
  auto put = [&](char ch) {
    // Characters that do not fit are dropped, with one place kept for the final NUL: size 6, "%s
    // wins" and "Anna" give "Anna " with the space.
    if (n < size - 1) out[n++] = ch;
  };
  for (const char* p = text ? text : ""; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      // A null word, or a fourth "%s", adds nothing to the text.
      const char* w = next < 3 ? words[next] : nullptr;
      ++next;
      for (; w && *w; ++w) put(*w);
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      put('%');
      ++p;
    } else {
      put(*p);
    }
  }
  out[n] = 0;
}

TwoPlayerGame& TwoPlayerGame::Instance() {
  static TwoPlayerGame game;
  return game;
}

void TwoPlayerGame::OnPartPicked(Part* part) {
  // Only the first pick counts until that part is placed or the turn's parts are cleared.
  if (GameMode == 2 && !pickedPart) pickedPart = part;
}

void TwoPlayerGame::OnPartPlaced(Part* part) {
  // Placing any part other than the one picked does not use up the turn.
  if (GameMode == 2 && !placedPart && part && part == pickedPart) {
    placedPart = part;
    pickedPart = nullptr;
  }
}

bool TwoPlayerGame::MayPick() const { return GameMode != 2 || !placedPart; }

void TwoPlayerGame::SetTurnBackground() const { Machine.background = kTurnBackground[playerOnTurn & 1]; }

void TwoPlayerGame::UpdateTurn() {
  if (GameMode != 2) return;
  uint32_t now = pf::TimeMs();
  const int32_t level = CurrentLevel;
  // A new level ends the turn at once. The flip here and the one below cancel out, so whoever was
  // on turn starts the new puzzle; lastLevel begins at -1, so the first call starts player 0.
  if (level != lastLevel) {
    lastLevel = level;
    playerOnTurn ^= 1;
    turnDeadline = now;
  }
  // A dialog or a running machine postpones the change; the deadline stays passed, so it happens
  // on a later call.
  if (!pf::TimeReached(now, turnDeadline) || DialogDepth != 0 || RunState == RUN_RUNNING) return;
  turnActive = 0;
  playerOnTurn ^= 1;
  GKPlaySound(kSoundTurn);
  SetTurnBackground();
  const int32_t ms = turnSeconds[playerOnTurn & 1] * 1000;
  gRunHooks.showTurnClock(ms);
  InvalidatePlayfield(3);
  RedrawPlayfield();
  FillNames(resultText, sizeof(resultText), Text(3, 4), names[playerOnTurn & 1]);
  AskText(resultText, 0, 0);
  // The message waited for the player: the turn counts from its end.
  now = pf::TimeMs();
  turnDeadline = now + static_cast<uint32_t>(ms);
  RedrawPlayfield();
  // Without this the next player would be refused a part by MayPick.
  placedPart = pickedPart = changedPart = nullptr;
  turnActive = 1;
}

int32_t TwoPlayerGame::ShowResult(int32_t second) {
  if (wins[0] == wins[1]) {
    FillNames(resultText, sizeof(resultText), Text(3, 7), nullptr);
  } else {
    // A nonzero second puts names[1] first in the message, 0 puts names[0] first.
    const int32_t first = second ? 1 : 0;
    FillNames(resultText, sizeof(resultText), Text(3, 5), names[first], names[first ^ 1], Text(3, 6));
  }
  return AskText(resultText, 0, 8, 0, 11);
}

void TwoPlayerGame::ScoreSolvedRun() {
  const int32_t r = rounds, h = rounds >> 1;
  turnActive = 0;
  ++wins[playerOnTurn & 1];
  // With 3 rounds h is 1: at 1-0 or 1-1 the match goes on, and at 2-0 it ends because 2 is more
  // than 1.
  const bool goesOn = wins[0] + wins[1] < r && wins[0] <= h && wins[1] <= h;
  if (goesOn) {
    ShowAndReplay([&] {
      if (wins[0] == h) return ShowResult(1);
      if (wins[1] == h) return ShowResult(0);
      FillNames(resultText, sizeof(resultText), Text(3, 10), names[playerOnTurn & 1]);
      return AskText(resultText, 0, 8, 0, 11);
    });
    turnActive = 1;
    // The other player takes the next puzzle; when the level changes, UpdateTurn's two flips leave
    // this choice standing.
    playerOnTurn ^= 1;
  } else {
    playerOnTurn = wins[0] < wins[1] ? 1 : 0;
    ShowAndReplay([&] {
      FillNames(resultText, sizeof(resultText), Text(3, 11), names[playerOnTurn]);
      return AskText(resultText, 0, 8, 0, 12);
    });
    GameModeAfterMenu = 2;
    GameMode = 7;
  }
  // Comes before the draw below, which may change the current level.
  UserProfile::MarkLevelSolved();
  if (goesOn) {
    placedPart = changedPart = nullptr;
    scratch2 = 0;
    turnStart = pf::TimeMs();
    const int32_t start = SeriesStartTable[kTwoPlayerSeries];
    const int32_t levels = UserProfile::GetSeriesLevelCount(kTwoPlayerSeries);
    const int32_t current = CurrentLevel - start;
    if (levels >= 2) {
      // Indexes count from the start of the series: with start 100 and current level 103 the index
      // is 3, and a draw of 5 selects level 105.
      int32_t index = current;
      for (int32_t i = 0; i < kMaxDraws && index == current; ++i)
        index = static_cast<int32_t>(GKDefaultRandom.Next() % static_cast<uint32_t>(levels));
      if (index != current) UserProfile::SetCurrentLevel(start + index);
    }
    if (const char* next = UserProfile::ChooseNextLevel(kTwoPlayerSeries)) LoadMachine(next, 2);
    WaitForInputRelease();
    gEditingHooks.layoutPartsBin(1);
    gRunHooks.redrawAllHotspots();
    InvalidatePlayfield(1);
    gRunHooks.showPuzzleTitle();
    // Taken again so that the loading and the wait for input above are not counted.
    turnStart = pf::TimeMs();
  }
  RunState = RUN_STOPPED;
}

void InstallTwoPlayerHooks() {
  // The lambdas hold nothing themselves and fetch the record on each call, so they go on working
  // after ResetTwoPlayerGame overwrites it in place.
  gEditorHooks.mayPick = [] { return TwoPlayerGame::Instance().MayPick(); };
  gEditorHooks.partPicked = [](Part* p) { TwoPlayerGame::Instance().OnPartPicked(p); };
  gEditorHooks.partPlaced = [](Part* p) { TwoPlayerGame::Instance().OnPartPlaced(p); };
  gEditorHooks.turnPart = [](int32_t which) -> Part* {
    TwoPlayerGame& g = TwoPlayerGame::Instance();
    switch (which) {
      case TURN_CHANGED_PART: return g.changedPart;
      case TURN_PLACED_PART: return g.placedPart;
      case TURN_PICKED_PART: return g.pickedPart;
      default: return nullptr;
    }
  };
  gEditorHooks.setTurnPart = [](int32_t which, Part* p) {
    TwoPlayerGame& g = TwoPlayerGame::Instance();
    if (which == TURN_CHANGED_PART) g.changedPart = p;
    if (which == TURN_PLACED_PART) g.placedPart = p;
    if (which == TURN_PICKED_PART) g.pickedPart = p;
  };
  gEditorHooks.turnTimeUp = [] {
    const TwoPlayerGame& g = TwoPlayerGame::Instance();
    return GameMode == 2 && pf::TimeReached(pf::TimeMs(), g.turnDeadline);
  };
  gRunHooks.updateTwoPlayerTurn = [] { TwoPlayerGame::Instance().UpdateTurn(); };
  gRunHooks.scoreTwoPlayerRun = [] { TwoPlayerGame::Instance().ScoreSolvedRun(); };
}

void ResetTwoPlayerGame() {
  TwoPlayerGame::Instance() = TwoPlayerGame{};
  GameModeAfterMenu = 0;
}
