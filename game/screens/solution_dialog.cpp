/*
 * Edits the goal of one part through a loop of modal dialogs. RunSolutionDialog fills the shared
 * part pointer, shows a layout and acts on its result; work that needs a message box or the
 * playfield leaves the dialog first and is done between two showings. SolutionDialogInit then
 * rebuilds the controls from the part and its goal slot. Choosing a kind changes the slot at once,
 * while typed numbers are stored on OK. The preview is split between GoalPreviewTrack, which picks
 * the frame by time, and DrawGoalPreview, which paints it.
 */
#include "game/screens/solution_dialog.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/text.h"
#include "engine/core/timer.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "engine/interface/pushbutton.h"
#include "game/framework/loop_hooks.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/selectionframe.h"
#include "game/machine/files/goalstate.h"
#include "game/machine/model/goals.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/sim/runcontrol.h"
#include "game/screens/screen_pattern.h"

namespace {

// A part of type 22 is replaced by its links[1] part before editing. Type 41 serves here as the
// index of the effect animation that can follow a part's own frames.
constexpr int32_t kCompoundType = 22, kEffectType = 41;
constexpr uint32_t kPreviewMsPerFrame = 50, kHoldMs = 1000;
constexpr int32_t kHelpContext = 7;
constexpr uint32_t kRunControlId = 25035, kRunButtonId = 25036;
// The three tops that name the "leaves the playfield" kinds.
constexpr int32_t kOffTopY = -2000, kOffScreenY = -1, kOffBottomY = 400;

// Indexed by layoutFlags & 3, so the order is fixed: 0 moving simple, 1 static simple, 2 moving
// advanced, 3 static advanced.
const char* const kLayouts[4] = {"SolutionDialogMN.gki", "SolutionDialogSN.gki", "SolutionDialogMA.gki",
                                 "SolutionDialogSA.gki"};

bool volumeOpen = false;
// Bit 0 the part's static class, bit 1 the advanced layout (kept between uses).
int32_t layoutFlags = 0;
// Cleared before a showing and set by SolutionDialogInit. If it is still false afterwards, the
// layout never opened and the loop must end.
bool dialogShown = false;

// Null outside RunSolutionDialog; the callbacks test it and do nothing then.
Part* part = nullptr;
// stateIndex counts from 1 up to states, not from 0.
int32_t states = 0, subtype = 0, stateIndex = 1;

// One stretch of playback: frames start to end of anim, timed from startTime, with nothing
// advancing before holdUntil. effectFlag allows the effect to follow the current stretch,
// effectPlaying marks the effect itself, and effectDone marks the empty pause after it.
struct Preview {
  GKAnim* anim = nullptr;
  int32_t current = 0, start = 0, end = 0;
  uint32_t startTime = 0, holdUntil = 0;
  bool effectFlag = false, effectPlaying = false, effectDone = false;
  bool ownLastShown = false;
  GKRect bounds, effectBounds;
};
Preview preview;

// Built on first use; RunSolutionDialog restarts it, so preview times count from the opening of
// the editor.
GKTimer& Clock() {
  static GKTimer clock(0xFFFFFFFFu, 0);
  return clock;
}
uint32_t Now() { return Clock().GetTime(0); }

// GoalIndexOfPart counts from 1 and gives 0 for no goal, hence the minus one. Look the slot up
// again after removing or adding a goal instead of keeping the pointer.
GoalSlot* Slot() {
  const int32_t gi = GoalIndexOfPart(part);
  return gi ? &Goals.slots[gi - 1] : nullptr;
}

// Looking at the last slot alone is enough as long as slots are filled from the front without
// gaps.
bool AllSlotsTaken() { return Goals.slots[kGoalSlots - 1].part != nullptr; }

// Reads leading digits and stops at the first other character: "12a" gives 12, an empty or null
// text gives 0. Clamping after each digit keeps a long number at 2147483647 without overflowing.
int32_t NumberIn(uint32_t id) {
  const char* text = GKGetEditText(id);
  int64_t n = 0;
  for (const char* c = text; c && *c >= '0' && *c <= '9'; ++c) n = std::min<int64_t>(n * 10 + (*c - '0'), 0x7FFFFFFF);
  return static_cast<int32_t>(n);
}

void SetNumber(uint32_t id, int32_t n) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", static_cast<int>(n));
  SetControlText(id, text);
}

bool Pressed(uint32_t id) { return GKGetButtonState(id) > 0; }

// A number box reports losing the focus too; only its own keys count. The
// box holds the capture while it is being edited.
bool FocusLost(uint32_t id, uint32_t flags) {
  return (flags & GK_TRACK_LOST) || GKCapturedHotspot != GKFindHotspot(id, 0);
}
void Press(uint32_t id, bool on) { GKSetButtonState(id, on ? 1 : 0); }

void Message(int32_t item) { AskGameText(4, item, 0, 0); }

// An empty r is ignored and an empty into simply takes r, so the zero rectangle a caller starts
// with does not drag the result to the origin. (10,10,5,5) with (20,0,5,5) gives (10,0,15,15).
void Unite(GKRect& into, const GKRect& r) {
  if (r.w <= 0 || r.h <= 0) return;
  if (into.w <= 0 || into.h <= 0) {
    into = r;
    return;
  }
  const int32_t x0 = std::min(into.x, r.x), y0 = std::min(into.y, r.y);
  const int32_t x1 = std::max(into.x + into.w, r.x + r.w), y1 = std::max(into.y + into.h, r.y + r.h);
  into = GKRect(x0, y0, x1 - x0, y1 - y0);
}

// The frames of every state, so the picture stands still as the state changes.
GKRect StateBounds() {
  GKRect u(0, 0, 0, 0);
  GKAnim* anim = part ? PartAnimTable[part->type] : nullptr;
  if (!anim) return u;
  // SetPartState below changes the part, so its frame is saved here and put back at the end;
  // measuring must leave no trace.
  const int32_t frame = part->state;
  const int32_t n = std::max(states, 1);
  for (int32_t i = 1; i <= n; ++i) {
    if (states >= 2) SetPartState(part, i, subtype);
    // The loop frame may lie outside the first-to-last range, so the range is widened to take it
    // in: first 5, last 8, loop 3 measures frames 3 to 8.
    const int32_t loop = GetLoopAnimationFrame(part);
    const int32_t first = std::min(GetFirstAnimationFrame(part, false), loop);
    const int32_t last = std::max(GetLastAnimationFrame(part, false), loop);
    for (int32_t f = std::max(first, 0); f <= last && f < anim->GetFrameCount(); ++f) {
      GKRect r;
      if (anim->GetFrameRect(f, r)) Unite(u, r);
    }
  }
  part->state = frame;
  return u;
}

void RedrawPreview() { GKSetHotspotRedraw(1, SD_PREVIEW_ID, 0); }

// Call this after the part's state has changed, because the frame range is read from the part as
// it stands. All playback flags start over, and without a part the preview stays blank.
void RestartGoalPreview() {
  preview = Preview{};
  if (!part) return;
  preview.anim = PartAnimTable[part->type];
  preview.start = preview.current = GetFirstAnimationFrame(part, false);
  preview.end = GetLastAnimationFrame(part, false);
  preview.startTime = Now();
  preview.bounds = StateBounds();
  // The effect is measured over its whole animation and kept apart from the part's bounds, so each
  // is centred by its own size.
  if (GKAnim* effect = PartAnimTable[kEffectType]) effect->GetFrameRect(GK_ALL_FRAMES, preview.effectBounds);
  RedrawPreview();
}

void ShowStateName(bool named) { SetControlText(SD_STATE_NAME_ID, named ? GetStateName(part, stateIndex) : ""); }

void ToFirstState() {
  SetPartState(part, 1, subtype);
  stateIndex = 1;
  ShowStateName(false);
}

// Applies a kind straight to the goal list. The old goal goes first, so a refused new one leaves
// the part with none.
void ChooseKind(uint32_t kind) {
  RemoveGoalOfSelectedPart();
  if (kind == SD_NO_GOAL_ID) {
    ToFirstState();
    RestartGoalPreview();
    Press(SD_COUNT_CHECK_ID, false);
    SetControlText(SD_COUNT_ID, "");
    // The minimum belongs to the whole machine, so its controls are cleared only when no other
    // part has a goal left.
    if (!HasGoals()) {
      Press(SD_MIN_FRAMES_CHECK_ID, false);
      SetControlText(SD_MIN_FRAMES_ID, "");
    }
    return;
  }
  const int32_t gi = AddGoalPart(part);
  // The previous goal is already gone at this point, so the "no goal" button is pressed to keep
  // the dialog in step with the list.
  if (!gi) {
    Message(14);
    Press(SD_NO_GOAL_ID, true);
    return;
  }
  GoalSlot& g = Goals.slots[gi - 1];
  // The top edge doubles as the mark GoalKindOf reads. The upper area spans y -2000 to 0 and the
  // lower one starts at 400; both run from x -500 to 1140.
  switch (kind) {
    case SD_OFF_TOP_ID:
      g.areaX = -500, g.areaY = kOffTopY, g.areaW = 1640, g.areaH = 2000;
      break;
    case SD_OFF_BOTTOM_ID:
      g.areaX = -500, g.areaY = kOffBottomY, g.areaW = 1640, g.areaH = 3000;
      break;
    case SD_OFF_SCREEN_ID:
      g.areaX = g.areaY = g.areaW = g.areaH = -1;
      break;
    default:
      break;
  }
  // A state goal on a part with several states keeps the state being shown; the other choices put
  // the part back to its first state. This must come before the frame limits are read below, since
  // they depend on the current state.
  if (kind == SD_STATE_ID && states > 1) {
    ShowStateName(true);
  } else {
    ToFirstState();
  }
  if (kind == SD_STATE_ID) {
    // The state's own frames, whatever the preview's markers say.
    g.minState = GetFirstAnimationFrame(part, true);
    g.maxState = GetLastAnimationFrame(part, true);
  }
  RestartGoalPreview();
}

// Wraps at both ends: with 3 states, a step forward from 3 gives 1 and a step back from 1 gives 3.
void StepState(int32_t delta) {
  if (states < 1) return;
  stateIndex += delta;
  if (stateIndex > states) stateIndex = 1;
  if (stateIndex < 1) stateIndex = states;
  SetPartState(part, stateIndex, subtype);
  ShowStateName(true);
  RestartGoalPreview();
  // Stepping also chooses the state kind, which replaces whatever goal the part had and stores the
  // new state's frames. A part with one state just replays its preview.
  if (states >= 2) {
    Press(SD_STATE_ID, true);
    ChooseKind(SD_STATE_ID);
  }
}

// Result 30023: the zone drawn on the playfield.
void AskForZone() {
  GoalSlot* g = Slot();
  if (!g && AllSlotsTaken()) {
    Message(14);
    return;
  }
  if (AskGameText(4, 13, 0, 0, 0, 1) != 1) return;
  int32_t x = 0, y = 0, w = 0, h = 0;
  // Without a goal the rectangle stays empty, and DrawGoalZone then shows no old zone.
  if (g) x = g->areaX, y = g->areaY, w = g->areaW, h = g->areaH;
  const GKRect old(x, y, w, h);
  DrawGoalZone(x, y, w, h);
  // The old zone given back (too small a drag) leaves the goal as it was.
  if ((x == old.x && y == old.y && w == old.w && h == old.h) || w <= 0 || h <= 0) return;
  if (y == kOffTopY || y == kOffScreenY || y == kOffBottomY) ++y;
  RemoveGoalOfSelectedPart();
  const int32_t gi = AddGoalPart(part);
  if (!gi) return;
  GoalSlot& s = Goals.slots[gi - 1];
  // GoalKindOf tests minState before the area, so a leftover state here would make the zone read
  // back as a state goal.
  s.minState = s.maxState = 0;
  s.areaX = x, s.areaY = y, s.areaW = w, s.areaH = h;
}

// Result 30025: the machine run to measure how long its goals must hold.
void MeasureMinimumFrames() {
  if (!HasGoals()) {
    Message(11);
    return;
  }
  if (AskGameText(4, 10, 0, 0, 0, 1) != 1) return;
  RunMachine();
  // The counter is taken before the rewind, and clamped because it is unsigned while the stored
  // minimum is signed.
  const int32_t frames = static_cast<int32_t>(std::min<uint32_t>(RunFrameCounter, 0x7FFFFFFF));
  RewindMachine();
  ProgramLoopHooks.clipMainBuffer();
  // Puts the run control back to frame 0 and has its button redrawn after the measuring run.
  GKSetButtonFrame(kRunControlId, 0);
  if (GKHotspot* run = GKFindHotspot(kRunButtonId, 0)) GKSetHotspotRedraw(1, run->id, run->group);
  // Stored directly, without waiting for OK; the reopened dialog shows it because
  // SolutionDialogInit reads it from Goals.
  Goals.minimumFrames = std::max(frames, 0);
}

bool LeftDown() { return (GKInput.buttons[0] & GK_BUTTON_DOWN) != 0; }

// Lets a drag go in any direction: from (50,40) to (30,60) gives (30,40,20,20).
GKRect Normalised(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return GKRect(std::min(x0, x1), std::min(y0, y1), x0 > x1 ? x0 - x1 : x1 - x0, y0 > y1 ? y0 - y1 : y1 - y0);
}

// Queues 4 pixels more on each side, so a 20 by 10 zone repaints 28 by 18. A flat line still
// counts; a point queues nothing.
void QueueFrame(const GKRect& r) {
  if (r.w > 0 || r.h > 0) AddDirtyRect(GKRect(r.x - 4, r.y - 4, r.w + 8, r.h + 8), 1);
}

// The playfield is redrawn first, then the frames on top of it; the other order would cover them.
// fresh is null until the drag begins, and the caller's current buffer is put back at the end.
void DrawZones(GKBuffer* buffer, const GKRect* fresh, const GKRect& old) {
  RedrawPlayfield();
  GKBuffer* previous = GKSetCurrentBuffer(buffer);
  buffer->Prepare(0);
  if (fresh) DrawSelectionFrame(*fresh, 1);
  if (old.w > 0 && old.h > 0) DrawSelectionFrame(old, 0);
  buffer->Finish(0);
  GKSetCurrentBuffer(previous);
}

// A frame of the drawing loop: paced, with the voice and the sounds served.
void ZoneFrameStart(ProgramLoop* loop) {
  loop->BeginFrame(20);
  ProgramLoopHooks.updateVoiceQueue();
  ProgramLoopHooks.serviceSounds();
}

}  // namespace

// The order of the tests matters: the three marked tops come first, then a state, then any area. A
// slot with minState 0 and no area still counts as a state goal, since a state may begin at frame
// 0.
uint32_t GoalKindOf(const GoalSlot* g) {
  if (!g) return SD_NO_GOAL_ID;
  if (g->areaY == kOffTopY) return SD_OFF_TOP_ID;
  if (g->areaY == kOffScreenY) return SD_OFF_SCREEN_ID;
  if (g->areaY == kOffBottomY) return SD_OFF_BOTTOM_ID;
  if (g->minState != 0) return SD_STATE_ID;
  if (g->areaX || g->areaY || g->areaW || g->areaH) return SD_ZONE_ID;
  return SD_STATE_ID;
}

void DrawGoalZone(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  ProgramLoop* loop = CurrentProgramLoop;
  GKBuffer* buffer = PlayfieldRegion::Buffer();
  if (!loop || !buffer) return;
  // Keeps the click that answered the question before from being taken as the start of the drag.
  WaitForInputRelease();
  // Drawing and mouse work in view coordinates, so the scroll is subtracted here and added back at
  // the end: x 500 with a scroll of 120 is drawn at 380.
  const GKRect old(x - PlayfieldScrollX, y - PlayfieldScrollY, w, h);
  // Until a button goes down: the old zone over the playfield.
  for (;;) {
    ZoneFrameStart(loop);
    // Leaves with a frame already begun, which is why the drag loop below ends a frame before it
    // starts the next.
    if (LeftDown()) break;
    GKSetCursor(9, 1);
    QueueFrame(old);
    DrawZones(buffer, nullptr, old);
    loop->EndFrame();
  }
  int32_t x0 = 0, y0 = 0;
  GKGetMousePos(buffer, &x0, &y0);
  GKRect fresh(x0, y0, 0, 0);
  while (LeftDown()) {
    GKSetCursor(5, 1);
    // Queued before fresh changes, so the place the rectangle is leaving gets repainted.
    QueueFrame(fresh);
    // With the mouse outside the playfield the moving corner stays where it last was inside.
    if (PlayfieldRegion::ContainsMouse()) {
      int32_t mx = 0, my = 0;
      GKGetMousePos(buffer, &mx, &my);
      fresh = Normalised(x0, y0, mx, my);
    }
    QueueFrame(old);
    DrawZones(buffer, &fresh, old);
    loop->EndFrame();
    ZoneFrameStart(loop);
  }
  QueueFrame(fresh);
  QueueFrame(old);
  // Both sides must be small for the drag to be dropped: 2 by 40 is accepted. A line with no width
  // or height gets through here and is turned away by AskForZone.
  if (fresh.w <= 3 && fresh.h <= 3) return;
  x = fresh.x + PlayfieldScrollX;
  y = fresh.y + PlayfieldScrollY;
  w = fresh.w;
  h = fresh.h;
}

// Returns state unchanged; its work is to advance the preview. The cycle is the part's own frames,
// then the effect if it has one, then an empty second, then the own frames again.
uint32_t GoalPreviewTrack(GKHotspot*, uint32_t state) {
  if (!part) return state;
  const uint32_t now = Now();
  // The signed difference keeps the comparison right when the 32-bit clock wraps.
  if (static_cast<int32_t>(now - preview.holdUntil) < 0) return state;
  const int32_t n = static_cast<int32_t>((now - preview.startTime) / kPreviewMsPerFrame);
  // With start 4 and end 9, 120 ms gives n = 2 and frame 6; at 300 ms n is 6, past the range of 5,
  // and the next stretch is chosen below.
  if (preview.end - preview.start >= n) {
    const int32_t frame = preview.start + n;
    if (frame != preview.current) RedrawPreview();
    preview.current = frame;
    preview.effectFlag = true;
    return state;
  }
  GKAnim* effect = PartAnimTable[kEffectType];
  if (!preview.effectPlaying && preview.effectFlag && effect && HasEffectAnimation(part)) {
    preview.anim = effect;
    preview.effectPlaying = true;
    preview.effectFlag = false;
    preview.start = preview.current = 0;
    // One past the last effect frame. DrawGoalPreview skips that index, so the effect ends on one
    // empty step.
    preview.end = effect->GetFrameCount();
    preview.startTime = now;
  } else if (preview.effectPlaying) {
    preview.effectPlaying = false;
    preview.effectDone = true;
    preview.holdUntil = now + kHoldMs;
  } else {
    // True when no effect pause came just before, so a part's delay is not added on top of that
    // pause.
    const bool ownPlaying = !preview.effectDone;
    preview.anim = PartAnimTable[part->type];
    preview.effectDone = false;
    preview.startTime = now;
    // Repeats begin at the loop frame; the first frame is used only by RestartGoalPreview.
    preview.start = preview.current = GetLoopAnimationFrame(part);
    preview.end = GetLastAnimationFrame(part, false);
    if (ownPlaying && DoesPartAnimationDelay(part)) {
      preview.holdUntil = now + kHoldMs;
      // The start is moved to the end of the hold, so the pause does not count as played frames.
      preview.startTime = preview.holdUntil;
    }
    preview.effectFlag = true;
  }
  RedrawPreview();
  return state;
}

void DrawGoalPreview(GKHotspot* control) {
  GKBuffer* buffer = control ? control->buffer : nullptr;
  if (!buffer) return;
  // Erasing comes before the early return, so a skipped frame leaves an empty box and not the last
  // picture.
  GKEraseButtonInGroup(control->id, control->group);
  GKAnim* anim = preview.anim;
  if (!anim || preview.effectDone || preview.current < 0 || preview.current >= anim->GetFrameCount()) return;
  // The effect uses its own bounds, unless the edited part is itself of the effect type.
  const GKRect& u = anim == PartAnimTable[kEffectType] && part && anim != PartAnimTable[part->type]
                        ? preview.effectBounds
                        : preview.bounds;
  // Puts the middle of the bounds on the middle of the control: a control at x 100, 80 wide, with
  // bounds at -10, 40 wide, gives an origin of 130.
  const int32_t ox = control->x + control->w / 2 - (u.x + u.w / 2);
  const int32_t oy = control->y + control->h / 2 - (u.y + u.h / 2);
  GKBuffer* previous = GKSetCurrentBuffer(buffer);
  GKRect clip;
  buffer->GetClipRect(clip);
  GKRect box(control->x, control->y, control->w, control->h);
  // Drawing is limited to the control within the current clip, which is restored afterwards.
  box.Intersect(clip);
  if (!box.IsEmpty()) {
    buffer->SetClipRect(box);
    buffer->Prepare(0);
    anim->DrawFrame(preview.current, ox, oy, 0);
    buffer->Finish(0);
    buffer->SetClipRect(clip);
  }
  GKSetCurrentBuffer(previous);
}

// Runs at each showing, so the controls come from the stored goal and not from what was typed in
// the last layout.
void SolutionDialogInit(ProgInterface*, const char*) {
  dialogShown = true;
  GoalSlot* g = Slot();
  subtype = GetPartSubtype(part);
  states = GetNumStates(part);
  // The goal's first frame tells which state to show; -1 stands for no goal. Results below 1 are
  // raised to 1 because states count from 1.
  stateIndex = GetCurrentPartState(part, g ? g->minState : -1);
  if (stateIndex < 1) stateIndex = 1;
  if (g && states >= 2) SetPartState(part, stateIndex, subtype);
  if (GKHotspot* p = GKSetDrawCallback(SD_PREVIEW_ID, DrawGoalPreview)) {
    p->trackCallback = GoalPreviewTrack;
    p->flags |= 0x201;
  }
  const int32_t count = g ? g->count : 0;
  SetNumber(SD_COUNT_ID, count);
  Press(SD_COUNT_CHECK_ID, count != 0);
  const int32_t minimum = HasGoals() ? Goals.minimumFrames : 0;
  SetNumber(SD_MIN_FRAMES_ID, minimum);
  Press(SD_MIN_FRAMES_CHECK_ID, minimum != 0);
  SetControlText(SD_PART_NAME_ID, GetPartName(part));
  if (states <= 1) {
    HideControl(SD_STATE_ID);
    HideControl(SD_PREVIOUS_STATE_ID);
    HideControl(SD_NEXT_STATE_ID);
  }
  if (states >= 2) SetPartState(part, stateIndex, subtype);
  const uint32_t kind = GoalKindOf(g);
  Press(kind, true);
  ShowStateName(kind == SD_STATE_ID && states >= 1);
  RestartGoalPreview();
}

uint32_t SolutionDialogProcessLogic(uint32_t id, uint32_t flags) {
  if (!part) return flags;
  switch (id) {
    case SD_ADVANCED_ID:
      SetDialogResult(SD_ADVANCED_ID);
      break;
    case SD_HELP_ID:
      ShowHelp(kHelpContext);
      break;
    case SD_OK_ID:
      // The count is written only with a goal present and the box ticked.
      if (GoalSlot* g = Slot(); g && Pressed(SD_COUNT_CHECK_ID)) g->count = NumberIn(SD_COUNT_ID);
      if (Pressed(SD_MIN_FRAMES_CHECK_ID)) Goals.minimumFrames = NumberIn(SD_MIN_FRAMES_ID);
      SetDialogResult(SD_OK_ID);
      break;
    case SD_NEXT_STATE_ID:
      StepState(1);
      break;
    case SD_PREVIOUS_STATE_ID:
      StepState(-1);
      break;
    case SD_COUNT_ID: {
      if (FocusLost(id, flags)) break;
      const int32_t n = NumberIn(SD_COUNT_ID);
      // A count needs a goal. The dialog is left so that the loop can show its message, and the
      // reopened editor starts from 0 again.
      if (n && !Slot())
        SetDialogResult(SD_COUNT_ID);
      else
        Press(SD_COUNT_CHECK_ID, n != 0);
      break;
    }
    case SD_MIN_FRAMES_ID: {
      if (FocusLost(id, flags)) break;
      const int32_t n = NumberIn(SD_MIN_FRAMES_ID);
      // Without goals a minimum has no meaning, so the loop explains that. A typed 0 leaves the
      // tick as it is.
      if (n && !HasGoals())
        SetDialogResult(SD_MIN_FRAMES_ID);
      else if (n)
        Press(SD_MIN_FRAMES_CHECK_ID, true);
      break;
    }
    case SD_NO_GOAL_ID:
    case SD_OFF_TOP_ID:
    case SD_OFF_BOTTOM_ID:
    case SD_OFF_SCREEN_ID:
    case SD_STATE_ID:
      ChooseKind(id);
      break;
    case SD_ZONE_ID:
      SetDialogResult(SD_ZONE_ID);
      break;
    case SD_COUNT_CHECK_ID:
      if (!Pressed(SD_COUNT_CHECK_ID))
        SetControlText(SD_COUNT_ID, "");
      else if (!Slot())
        SetDialogResult(SD_COUNT_CHECK_ID);
      break;
    case SD_MIN_FRAMES_CHECK_ID:
      if (Pressed(SD_MIN_FRAMES_CHECK_ID)) {
        // Ticking starts the measuring run through the loop, while clearing the tick sets the
        // minimum to 0 on the spot.
        SetDialogResult(SD_MIN_FRAMES_CHECK_ID);
      } else {
        Goals.minimumFrames = 0;
        SetControlText(SD_MIN_FRAMES_ID, "");
      }
      break;
    default:
      break;
  }
  return flags;
}

void RunSolutionDialog(Part* target) {
  if (!target) target = SelectedPart;
  if (!target) return;
  // The linked part is the one that gets the goal; everything below works on it.
  if (target->type == kCompoundType && target->links[1]) target = target->links[1];
  part = target;
  // Choosing and previewing states changes the part's frame, so it is put back when the editor
  // closes.
  const int32_t entryFrame = part->state;
  Goals.lastPart = part;
  // Must follow the lines above, which may take the target from it.
  SelectedPart = nullptr;
  OpenScreenVolume(volumeOpen, "SolutionDialog.gkv");
  GKLoadText(kSolveTextId, kSolveFileName, 0);
  // The simple or advanced choice survives from the last use; the static bit is worked out anew
  // for this part.
  layoutFlags = (layoutFlags & 2) | ((part->flags & PF_STATIC_CLASS) ? 1 : 0);
  Clock().Restart();
  for (;;) {
    // Both are reset before each showing; an old result would otherwise be acted on twice.
    DialogResult = DIALOG_NO_RESULT;
    dialogShown = false;
    RunModalDialog(kLayouts[layoutFlags & 3], SolutionDialogProcessLogic, SolutionDialogInit, nullptr);
    const int32_t result = DialogResult;
    if (result == static_cast<int32_t>(SD_OK_ID) || !dialogShown) break;
    switch (result) {
      case SD_ADVANCED_ID:
        // Switches between simple and advanced for the same part, 0 with 2 or 1 with 3.
        layoutFlags ^= 2;
        break;
      case SD_COUNT_ID:
      case SD_COUNT_CHECK_ID:
        Message(12);
        break;
      case SD_MIN_FRAMES_ID:
        if (!HasGoals()) Message(11);
        break;
      case SD_ZONE_ID:
        AskForZone();
        break;
      case SD_MIN_FRAMES_CHECK_ID:
        MeasureMinimumFrames();
        break;
      default:
        // No result (Escape without a cancel control): the editor opens again.
        break;
    }
  }
  preview = Preview{};
  part->state = entryFrame;
  part = nullptr;
  GKUnloadText(kSolveTextId);
}

void ResetSolutionDialog() {
  volumeOpen = false;
  layoutFlags = 0;
  dialogShown = false;
  part = nullptr;
  states = subtype = 0;
  stateIndex = 1;
  preview = Preview{};
}
