/*
 * Runs the screen of a two-player match on top of the shared playfield code. ShowPlayfield2Play
 * starts a match when the game mode is not yet 2, then opens the screen, and Playfield2PlayInit
 * attaches the callbacks. From then on the tens digit's track callback works out ClockRemaining
 * from the turn deadline held by TwoPlayerGame, and the draw callbacks turn that and the wins into
 * strip positions. The turn picture's callback follows the player on turn. Clicks not handled here
 * go on to PlayfieldCommand, after which the end of a match is checked.
 */
#include "game/screens/playfield_2play.h"

#include "engine/core/hotspot.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/button.h"
#include "game/framework/game_text.h"
#include "game/framework/message_dialog.h"
#include "game/framework/profile.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/sim/runhooks.h"
#include "game/machine/sim/twoplayer.h"
#include "game/screens/mainmenu.h"
#include "game/screens/playfield.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/signin.h"
#include "pf/time.h"

int32_t LevelBeforeMatch = -1;
// The level at the last opening of the screen; a different one makes the puzzle title appear
// again.
int32_t LastMatchLevel = -1;
int32_t ClockRemaining = 0;

namespace {

constexpr uint32_t kTrayFlags = 385;
// Milliseconds between two clock updates above which the gap is given back to the player.
constexpr uint32_t kHeldPause = 500;
constexpr int32_t kLongestClock = 99999;
constexpr uint32_t kRedrawnWithTurn[] = {25010, 25011, 25014, 25037};
constexpr uint32_t kDigits[] = {P2_CLOCK_TENS, P2_CLOCK_UNITS, P2_CLOCK_TENTHS, P2_WINS_FIRST, P2_WINS_SECOND};

bool volumeOpen = false;
// Left by the last clock update: the deadline it ended with and when it ran. Together they tell a
// pause within one turn from a newly set deadline.
uint32_t previousDeadline = 0;
uint32_t previousQuery = 0;

TwoPlayerGame& Game() { return TwoPlayerGame::Instance(); }

// The player on turn's frame of the turn picture: 5 per player, then by the
// panel (open when 25004 is disabled) and whether the bin can scroll.
int32_t TurnFrame(const GKIButton& picture) {
  const PartsBin& bin = PartsBin::Instance();
  const bool canScroll = bin.contentHeight > bin.rect.h;
  const bool open = (GKGetHotspotFlags(P2_PANEL_OPEN, 0) & GK_HOT_DISABLED) != 0;
  // Offsets are 0 and 1 for a closed panel, 2 and 4 for an open one, the higher of each pair when
  // the bin scrolls; 3 is not used. The second player with an open panel and a scrolling bin gets
  // firstFrame + 5 + 4.
  const int32_t k = open ? (canScroll ? 4 : 2) : (canScroll ? 1 : 0);
  return picture.firstFrame + 5 * (Game().playerOnTurn & 1) + k;
}

void SetLamp(uint32_t id, bool on) {
  GKSetButtonFrame(id, on ? 1 : 0);
  GKSetHotspotRedraw(1, id, 0);
}

uint32_t ClockTrack(GKHotspot* control, uint32_t state) { return UpdateTwoPlayerClock(control, state); }
uint32_t TurnButtonTrack(GKHotspot* control, uint32_t state) { return UpdateTwoPlayerTurnButton(control, state); }

// The level a match leaves for: the one before it, when there was one.
void BackToLevelBeforeMatch() {
  if (LevelBeforeMatch >= 0) UserProfile::SetCurrentLevel(LevelBeforeMatch);
}

void StartMatch() {
  TwoPlayerGame& g = Game();
  // A level inside the two-player series is not remembered, so starting again from a match puzzle
  // keeps the level stored earlier.
  if (CurrentLevel < SeriesStartTable[kTwoPlayerSeries]) LevelBeforeMatch = CurrentLevel;
  // Must come before the choice of the next level, so that a completed series goes on from the
  // stored rotation.
  if (UserProfile::IsSeriesComplete(kTwoPlayerSeries)) UserProfile::SetCurrentLevel(Profile.twoPlayerRotation);
  if (const char* puzzle = UserProfile::ChooseNextLevel(kTwoPlayerSeries)) LoadMachine(puzzle, 2);
  GameMode = 2;
  g.lastLevel = -1;
  g.playerOnTurn = 0;
  g.placedPart = g.pickedPart = g.changedPart = nullptr;
  g.wins[0] = g.wins[1] = 0;
  g.SetTurnBackground();
  // The clock reads 0 until a real deadline is set.
  g.turnDeadline = pf::TimeMs();
  UpdateTwoPlayerClock(nullptr, 0);
}

}  // namespace

int32_t TwoPlayerDigitOffset(uint32_t id, int32_t remaining, int32_t winsFirst, int32_t winsSecond) {
  // The upper limit keeps the tens digit at 9 or below.
  const int32_t t = remaining < 0 ? 0 : (remaining > kLongestClock ? kLongestClock : remaining);
  int32_t offset = 0, height = 36;
  switch (id) {
    case P2_CLOCK_TENS: {
      // A digit is 36 pixels high and the strip sits 10 lower. The time falls, so the 150 ms after
      // a change of digit roll it: 20000 gives 62, 19999 gives 26 + 35 = 61, and 19850 rests at
      // 26.
      offset = (t / 10000) * 36 - 10;
      const int32_t m = t % 10000;
      if (m >= 9851) offset += static_cast<int32_t>((m - 9850) * 36 / 150.0);
      break;
    }
    case P2_CLOCK_UNITS: {
      offset = (t / 1000 % 10) * 36 - 10;
      const int32_t m = t % 1000;
      // The units roll the same way in each second: 12900 gives 62 + 12 = 74. The tenths below
      // jump without rolling.
      if (m > 850) offset += static_cast<int32_t>((m - 850) * 36 / 150.0);
      break;
    }
    case P2_CLOCK_TENTHS:
      offset = (t / 100 % 10) * 36 - 10;
      break;
    case P2_WINS_FIRST:
    case P2_WINS_SECOND:
      height = 18;
      // The last digit of the wins, 18 pixels high: 3 wins give 3 * 18 - 5 = 49.
      offset = ((id == P2_WINS_FIRST ? winsFirst : winsSecond) % 10) * 18 - 5;
      break;
    default:
      return -1;
  }
  // A resting 0 would start above the strip, so it is taken from the second 0 at the end: -10
  // becomes 350 on the clock and -5 becomes 175 for wins. This also keeps -1 free to mean "not a
  // digit".
  return offset < 0 ? offset + 10 * height : offset;
}

uint32_t UpdateTwoPlayerClock(GKHotspot*, uint32_t flags) {
  TwoPlayerGame& g = Game();
  const uint32_t now = pf::TimeMs();
  // A pause, an open dialog or a stalled frame does not run the clock down.
  if (g.turnDeadline == previousDeadline && now - previousQuery > kHeldPause) g.turnDeadline += now - previousQuery;
  // Stored after the deadline may have been moved, so the next call compares with the moved one. A
  // gap of 2000 ms shifts the deadline by 2000, while gaps up to 500 ms count against the player.
  previousQuery = now;
  previousDeadline = g.turnDeadline;
  // The signed difference stays right when the millisecond counter wraps: deadline 100 and now
  // 0xFFFFFF00 leave 356 ms.
  const int32_t left = static_cast<int32_t>(g.turnDeadline - now);
  ClockRemaining = left < 0 ? 0 : left;
  return flags;
}

uint32_t UpdateTwoPlayerTurnButton(GKHotspot* control, uint32_t flags) {
  GKIButton* picture = control ? static_cast<GKIButton*>(control) : GKFindButton(P2_TURN_PICTURE);
  if (!picture) return flags;
  const int32_t frame = TurnFrame(*picture);
  // As a track callback it stops here while nothing changed; a call with null goes on and
  // refreshes everything.
  if (control && frame == picture->currentFrame) return flags;
  if (GKAnim* anim = picture->GetAnim()) anim->UnloadFrame(picture->currentFrame);
  picture->currentFrame = frame;
  picture->redrawCount = 1;
  const int32_t player = Game().playerOnTurn & 1;
  SetLamp(P2_LAMP_FIRST, player == 0);
  SetLamp(P2_LAMP_SECOND, player == 1);
  for (uint32_t id : kRedrawnWithTurn) GKSetHotspotRedraw(1, id, 0);
  RefreshPlayfieldTexts();
  if (PlayfieldRegion::Buffer()) AddDirtyRect(GKRect(0, 0, PlayfieldRegion::Width(), PlayfieldRegion::Height()), 1);
  return flags;
}

void ShowTwoPlayerTurnClock(int32_t ms) {
  // Picture and lamps are brought to the new player first, then the time is set, because the
  // drawing below reads both.
  GKTrackHotspot(P2_TURN_PICTURE, 0);
  if (ms >= 0) ClockRemaining = ms;
  GKBuffer* buffer = GKGetCurrentBuffer();
  if (!buffer) return;
  GKRect kept;
  buffer->GetClipRect(kept);
  // The clip is widened to the whole buffer for this draw and put back afterwards, as the caller
  // may be drawing within a smaller one.
  buffer->SetClipRectXYWH(0, 0, buffer->GetWidth(), buffer->GetHeight());
  GKDrawHotspots(0, 0);
  buffer->SetClipRect(kept);
}

void DrawTwoPlayerDigit(GKHotspot* control) {
  GKIButton* digit = static_cast<GKIButton*>(control);
  if (!digit || (digit->flags & GK_HOT_HIDDEN) || !digit->buffer) return;
  const TwoPlayerGame& g = Game();
  const int32_t offset = TwoPlayerDigitOffset(digit->id, ClockRemaining, g.wins[0], g.wins[1]);
  GKAnim* anim = digit->GetAnim();
  if (offset < 0 || !anim) return;
  const bool clock = digit->id == P2_CLOCK_TENS || digit->id == P2_CLOCK_UNITS || digit->id == P2_CLOCK_TENTHS;
  // An empty sequence gives -1, and then the button is drawn without a strip.
  const int32_t strip = anim->GetSequenceLength(clock ? P2_CLOCK_STRIP : P2_WINS_STRIP) > 0
                            ? anim->GetSequenceStart(clock ? P2_CLOCK_STRIP : P2_WINS_STRIP)
                            : -1;
  GKBuffer* buffer = digit->buffer;
  GKRect kept;
  buffer->GetClipRect(kept);
  GKRect area(digit->x, digit->y, digit->w, digit->h);
  area.Intersect(kept);
  if (strip >= 0 && !area.IsEmpty()) {
    GKRect frame;
    anim->GetFrameRect(strip, frame);
    buffer->SetClipRect(area);
    GKBuffer* previous = GKSetCurrentBuffer(buffer);
    // The strip's origin so that its top-left lands offset pixels above the control.
    anim->DrawFrame(strip, digit->x - frame.x, digit->y - offset - frame.y, 0);
    GKSetCurrentBuffer(previous);
    buffer->SetClipRect(kept);
  }
  // The button's own picture goes over the strip. The qualified call runs the base drawing
  // directly.
  digit->GKIButton::Draw();
}

void ShowPlayfield2Play() {
  bool showTitle = false;
  // Coming back from another screen in mode 2 continues the match with its wins and turn.
  if (GameMode != 2) {
    StartMatch();
    showTitle = true;
  }
  if (CurrentLevel != LastMatchLevel) showTitle = true;
  LastMatchLevel = CurrentLevel;
  OpenScreenVolume(volumeOpen, "Playfield2Play.gkv");
  // Held until the screen has been opened, so the table is present while the controls are built.
  GKBitmapTable* tray = GKBitmapTable::Load("Playfield2PlayTray.gkb", kTrayFlags);
  GoToScreen("Playfield2Play.gki", Playfield2PlayProcessLogic, Playfield2PlayInit, nullptr);
  SelectProgramLoop(1);
  if (showTitle) gRunHooks.showPuzzleTitle();
  if (tray) tray->Remove();
}

void Playfield2PlayInit(ProgInterface* screen, const char* name) {
  PlayfieldInit(screen, name);
  for (uint32_t id : kDigits) GKSetDrawCallback(id, DrawTwoPlayerDigit);
  GKSetTrackCallback(P2_CLOCK_TENS, ClockTrack);
  GKClearHotspotFlags(GK_HOT_NO_TRACK, P2_CLOCK_TENS, 0);
  // This one digit drives the time for all three, so it is tracked even when the pointer is
  // elsewhere.
  GKSetHotspotFlags(GK_HOT_TRACK_ALWAYS | GK_HOT_RELEASE_ME | GK_HOT_DRAW_ALWAYS, P2_CLOCK_TENS, 0);
  for (uint32_t id : {P2_CLOCK_UNITS, P2_CLOCK_TENTHS, P2_WINS_FIRST, P2_WINS_SECOND})
    GKSetHotspotFlags(GK_HOT_DRAW_ALWAYS, id, 0);
  GKSetTrackCallback(P2_TURN_PICTURE, TurnButtonTrack);
  GKClearHotspotFlags(GK_HOT_NO_TRACK, P2_TURN_PICTURE, 0);
  // Null forces the first frame, lamps and texts, even if the frame happens to be right already.
  UpdateTwoPlayerTurnButton(nullptr, 0);
}

uint32_t Playfield2PlayProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case P2_MENU:
      // Any answer other than 1 stays in the match.
      if (MessageDialog(GameText::Get(3, 17), GameText::GetGeneral(0), GameText::GetGeneral(1)) == 1) {
        BackToLevelBeforeMatch();
        ShowMainMenu();
        GameMode = 7;
      }
      return flags;
    case P2_CHOOSER:
      gScreenEntries.showBlimbleSelect(0);
      return flags;
    case P2_END_TURN:
      // The turn keeping passes the turn at its next frame.
      Game().turnDeadline = pf::TimeMs();
      return flags;
    case static_cast<uint32_t>(-1):
      UpdateTwoPlayerClock(nullptr, 0);
      return PlayfieldCommand(id, flags);
    default:
      break;
  }
  flags = PlayfieldCommand(id, flags);
  // Checked after the shared command, which may have run the machine. The mode is set back to 7 so
  // that the next command does not end the match again.
  if (GameModeAfterMenu == 2) {
    // The run ended the match: back to the menu, and a new match offered.
    GameModeAfterMenu = 7;
    BackToLevelBeforeMatch();
    ShowMainMenu();
    RunSignIn2PlayGames();
  }
  return flags;
}

void InstallTwoPlayerScreenHooks() {
  gScreenEntries.showPlayfield2Play = ShowPlayfield2Play;
  gRunHooks.showTurnClock = ShowTwoPlayerTurnClock;
  gRunHooks.updateTwoPlayerClock = [] { UpdateTwoPlayerClock(nullptr, 0); };
  // Both arguments are ignored; null makes it a full refresh of the turn display.
  gRunHooks.updateTwoPlayerTurnButton = [](int32_t, int32_t) { UpdateTwoPlayerTurnButton(nullptr, 0); };
}

void ResetPlayfield2Play() {
  LevelBeforeMatch = -1;
  LastMatchLevel = -1;
  ClockRemaining = 0;
  volumeOpen = false;
  previousDeadline = previousQuery = 0;
}
