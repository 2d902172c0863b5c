/*
 * Runs buttons whose states are shown by frames of an image sequence, with hover, toggle, radio,
 * repeating, animated and three-state behaviour. Track does the work on each call: it reads the
 * mouse, changes state and phase, lets SelectFrame move one step and reports a click once the
 * state's frame is reached. SetState called from code starts the same run of frames and relies on
 * later Track calls to finish it. The repeat timer and the pending click are shared by all
 * buttons, which works because one hotspot at a time holds the capture.
 */
#include "engine/interface/pushbutton.h"

#include "engine/core/input.h"
#include "engine/core/timer.h"
#include "engine/interface/gkifile.h"
#include "engine/interface/interface.h"

namespace {

// Shared by every push button; only the one holding the mouse changes them.
GKCountDownTimer repeatTimer(GK_PUSH_REPEAT_DELAY_MS);
int32_t repeatTick = 0;    // 3 in a frame that repeats, else 0
int32_t pendingClick = 0;  // -1 a plain button is down, 0 none, 1 a click waits to be reported

// A new timer is assigned because the interval changes between the long first delay and the short
// repeat.
void RestartRepeat(uint32_t ms) {
  repeatTimer = GKCountDownTimer(ms);
  repeatTimer.Restart();
}

GKIPushButton* PushButton(uint32_t id) { return dynamic_cast<GKIPushButton*>(GKFindButton(id)); }

// Gives the single-purpose button types the behaviour bits they stand for, so the rest of the code
// looks at bits and not at types.
uint32_t LegacyBehaviour(int32_t type) {
  switch (type) {
    case GK_BUTTON_PUSH_PLAIN: return 0;
    case GK_BUTTON_PUSH_HOVER_ANIMATED: return GK_PUSH_HOVER | GK_PUSH_ANIMATED;
    case GK_BUTTON_PUSH_TOGGLE: return GK_PUSH_TOGGLE;
    case GK_BUTTON_PUSH_REPEAT: return GK_PUSH_REPEAT;
    case GK_BUTTON_PUSH_HOVER: return GK_PUSH_HOVER;
    case GK_BUTTON_PUSH_HOVER_TOGGLE: return GK_PUSH_HOVER | GK_PUSH_TOGGLE;
    default: return GK_PUSH_DEFAULT_BEHAVIOUR;
  }
}

}  // namespace

GKIPushButton::GKIPushButton(GKInterface* owner, int32_t type, GKIRecordReader* record)
    : GKIButton(owner, type, record) {
  uint32_t behaviour = GK_PUSH_DEFAULT_BEHAVIOUR;
  if (record) {
    if (type == GK_BUTTON_PUSH) {
      // Read to step over it; the behaviour follows, in the order in which Save writes them.
      record->U32();  // the extension mark
      behaviour = record->U32();
    } else {
      behaviour = LegacyBehaviour(type);
    }
  }
  // Set whatever type came in, as behaviour_ now holds what told the types apart. SetBehaviour
  // then also sets the tracking flag to match.
  kind = GK_BUTTON_PUSH;
  SetBehaviour(behaviour);
}

GKIPushButton::~GKIPushButton() = default;

int32_t GKIPushButton::GetPropertyPage(int32_t) { return 0; }

bool GKIPushButton::Save(GKFile* file) {
  if (!GKIButton::Save(file)) return false;
  return GKIRecordWriter(file).U32(GK_GKI_EXTENSION_MARK).U32(behaviour_).Ok();
}

int32_t GKIPushButton::GetState() { return state; }

// Plays no sound; Track does that for changes made during its own call. Turning a radio button on
// turns its neighbours off, and those nested calls go no deeper because their new state is 0.
// Returns the state before the call.
int32_t GKIPushButton::SetState(int32_t newState) {
  const int32_t old = state;
  state = newState;
  if (newState != 0 && (behaviour_ & GK_PUSH_RADIO)) {
    // The run of radio buttons of the group on either side; anything else ends it.
    for (int32_t side = 0; side < 2; ++side) {
      GKHotspot* h = side == 0 ? prev : next;
      while (h) {
        GKIPushButton* p = dynamic_cast<GKIPushButton*>(h);
        // The run must be unbroken in the hotspot list: with A, B, another control and then C,
        // setting A clears B but does not reach C.
        if (!p || p->group != group || !(p->behaviour_ & GK_PUSH_RADIO)) break;
        GKHotspot* following = side == 0 ? h->prev : h->next;
        p->SetState(0);
        h = following;
      }
    }
  }
  if (newState != old) {
    // A transition already under way just heads for the new state, and in the hover phase the next
    // Track chooses the frame.
    if (phase_ == GK_PHASE_NORMAL) {
      phase_ = GK_PHASE_TRANSITION;
      // Flag 1 (tracked every frame) too, which the original leaves out: only a
      // tracked button selects its frame, so without it a state set from code
      // would not show until the pointer came by. Tracking ends the animation
      // and gives the behaviour's own flag 1 back, as after a click.
      flags |= GK_HOT_ANIMATING | GK_HOT_HOLDS_MOUSE | GK_HOT_TRACK_ALWAYS;
    }
    redrawCount = 1;
  }
  return old;
}

uint32_t GKIPushButton::GetBehaviour() { return behaviour_; }

// Hover and animation need tracking even when the pointer is elsewhere, so the flag follows these
// two bits at every change.
uint32_t GKIPushButton::SetBehaviour(uint32_t behaviour) {
  const uint32_t old = behaviour_;
  behaviour_ = behaviour;
  if (behaviour & (GK_PUSH_HOVER | GK_PUSH_ANIMATED)) flags |= GK_HOT_TRACK_ALWAYS;
  else flags &= ~GK_HOT_TRACK_ALWAYS;
  return old;
}

// Mode 1 sets the bits, 0 clears them and -1 flips them; any other mode changes nothing. The
// result is the behaviour before the call.
uint32_t GKIPushButton::ModifyBehaviour(uint32_t bits, int32_t mode) {
  const uint32_t old = behaviour_;
  if (mode == 1) SetBehaviour(behaviour_ | bits);
  else if (mode == 0) SetBehaviour(behaviour_ & ~bits);
  else if (mode == -1) SetBehaviour(behaviour_ ^ bits);
  return old;
}

// Moves currentFrame by at most one choice per call; Track takes an unchanged frame as the sign
// that a transition has arrived. State 0 sits at the start of the sequence, state 1 at its end and
// state 2 just before state 1, each with K frames: normal and, with hover, highlighted. For a
// toggle without hover, F = 10 and N = 4, pressing runs 10, 11, 12, 13 and pressing again runs
// back to 10.
void GKIPushButton::SelectFrame(bool over) {
  const int32_t before = currentFrame;
  const int32_t F = firstFrame;
  const int32_t N = frameCount;
  const bool hover = (behaviour_ & GK_PUSH_HOVER) != 0;
  const bool radio = (behaviour_ & GK_PUSH_RADIO) != 0;
  const bool plainOrRadio = IsPlain() || radio;
  const int32_t K = hover ? 2 : 1;
  const int32_t M = (behaviour_ & GK_PUSH_THREE_STATE) ? 2 : 1;
  const int32_t P = phase_;
  int32_t C = currentFrame;
  if (N <= 0) {
    // No sequence to step through, so the frame stays put and a transition ends at once.
    C = F;
  } else {
    int32_t H = ((P == GK_PHASE_TRANSITION && over && hover) || P == GK_PHASE_HOVER) ? 1 : 0;
    int32_t base = state == 0 ? F : state == 1 ? F + N - K : F + N - 2 * K;
    int32_t E = F + N - M * K;
    // Plain and radio buttons with hover have a single frame for state 1, the last one, and no
    // highlighted version of it. With F = 10 and N = 3, base moves from 11 to 12 and H is dropped.
    if (plainOrRadio && hover) {
      ++E;
      if (state == 1) {
        ++base;
        H = 0;
      }
    }
    if (!(behaviour_ & GK_PUSH_ANIMATED)) {
      if (P != GK_PHASE_TRANSITION) {
        C = base + H;
      } else if (C > base && C >= F + K) {
        C = C == F + K ? base + H : C - 1;
        // Frame F + 1 is a radio button's highlight and no part of its run: on the way back it is
        // replaced by F, on the way up the step goes from F to F + 2.
        if (radio && hover && C == F + 1) C = F;
      } else if (C < base && C <= E) {
        C = C == E ? base + H : C + 1;
        if (radio && hover && N > 2 && C == F + 1) C = F + 2;
      }
    } else {
      // An animated button loops from lo to hi - 1. A toggle without hover, with F = 10 and N = 5,
      // rests on 10 when off and runs 11 to 14 over and over when on. State 2 runs the loop
      // backwards.
      int32_t lo = F + K;
      int32_t hi = E + M * K;
      if (IsPlain() && hover) {
        // A plain button's last frame shows it pressed, so its hover loop ends one frame earlier
        // and starts on F + 1.
        lo = F + K - 1;
        hi -= K;
      }
      if (P == GK_PHASE_TRANSITION) {
        C = plainOrRadio && hover ? base + H : F + H;
      } else if (P == GK_PHASE_NORMAL && state == 0) {
        C = base + H;
      } else if (hover && state == 1) {
        C = base + H;
      } else if (state == 2) {
        --C;
        if (C < lo || C >= hi) C = hi - 1;
      } else {
        ++C;
        if (C < lo || C >= hi) C = lo;
      }
    }
    // A sequence shorter than its layout must not reach into other frames.
    if (C < F) C = F;
    if (C > F + N - 1) C = F + N - 1;
  }
  currentFrame = C;
  if (C != before) redrawCount = 1;
}

void GKIPushButton::PlayStateSound(int32_t newState) {
  const int32_t event = newState == 0 ? GK_EVENT_RELEASE : newState == 1 ? GK_EVENT_PRESS : GK_EVENT_THIRD_STATE;
  PlayEventSound(event);
}

uint32_t GKIPushButton::Track(uint32_t trackState) {
  // Keyboard focus means nothing to a push button.
  if (trackState & GK_TRACK_GIVEN) return 0;
  // A button disabled while it is held must let go of the capture, or no other hotspot could take
  // it.
  if (flags & GK_HOT_DISABLED) {
    if (GKCapturedHotspot == this) GKCapturedHotspot = nullptr;
    return 0;
  }
  const int32_t wentDown = GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE;
  // The place of the press decides, so a click counts even if the pointer has left the button by
  // the time of this call.
  if ((GKInput.buttons[0] | GKInput.buttons[1] | GKInput.buttons[2]) & wentDown) {
    const GKMousePoint& at = GKInput.lastButton;
    if (at.buffer == buffer && Holds(at.x, at.y)) trackState |= GK_TRACK_OVER;
  }
  const int32_t left = GKInput.buttons[0];
  const bool plain = IsPlain();
  const bool over = (trackState & GK_TRACK_OVER) != 0;
  const bool hover = (behaviour_ & GK_PUSH_HOVER) != 0;
  const bool wasAnimating = (flags & GK_HOT_ANIMATING) != 0;
  const int32_t frameBefore = currentFrame;
  const int32_t stateBefore = state;
  const bool heldAtStart = GKCapturedHotspot == this;
  bool transition = phase_ == GK_PHASE_TRANSITION;
  uint32_t result = trackState & 0xFF;
  auto restPhase = [&] { return over && hover ? GK_PHASE_HOVER : GK_PHASE_NORMAL; };

  // The first tick comes after the full delay, later ones every 1000 / GK_PUSH_REPEAT_RATE ms.
  // Releasing the button or sliding off it restarts the full delay. While another hotspot holds
  // the capture, the shared timer is left alone.
  if ((behaviour_ & GK_PUSH_REPEAT) && (!GKCapturedHotspot || GKCapturedHotspot == this)) {
    if (over && (left & GK_BUTTON_HELD) && GKCapturedHotspot == this) {
      if (repeatTimer.GetTime(-1) == 0) {
        repeatTick = 3;
        RestartRepeat(1000 / GK_PUSH_REPEAT_RATE);
      } else {
        repeatTick = 0;
      }
    } else {
      RestartRepeat(GK_PUSH_REPEAT_DELAY_MS);
      repeatTick = 0;
    }
  }
  // Only a repeating button repeats: a tick it left behind means nothing to others.
  const bool tick = (behaviour_ & GK_PUSH_REPEAT) && repeatTick != 0;
  const bool press = (left & wentDown) || tick;

  if (!GKCapturedHotspot && over && press) GKCapturedHotspot = this;

  bool holding = false;
  if (trackState & GK_TRACK_LOST) {
    if (GKCapturedHotspot == this) {
      // A click that was only waiting for its frames to finish is still reported when the capture
      // is taken away.
      if (pendingClick > 0) result |= GK_TRACK_NOTIFY;
      pendingClick = 0;
      GKCapturedHotspot = nullptr;
    }
  } else {
    holding = GKCapturedHotspot == this;
  }

  if (holding) {
    // A second press while a click is pending is ignored unless the behaviour allows extra
    // presses; repeat ticks pass.
    if (press && (tick || pendingClick == 0 || (behaviour_ & GK_PUSH_EXTRA_PRESSES))) {
      // A plain button that repeats reports at once, with no change of state and no wait for the
      // release.
      if (plain && over && (tick || pendingClick > 0)) {
        result |= GK_TRACK_NOTIFY;
        PlayEventSound(GK_EVENT_PRESS);
      } else if (!((behaviour_ & GK_PUSH_RADIO) && state != 0)) {
        SetState((state + 1) % ((behaviour_ & GK_PUSH_THREE_STATE) ? 3 : 2));
      }
      // A plain button clicks on release, so -1 waits for that; the others have their click
      // already and wait only for the frame.
      pendingClick = plain ? -1 : 1;
      transition = !(behaviour_ & GK_PUSH_THREE_STATE);
    }
    if (plain && (left & 0xF)) {
      // A held plain button follows the pointer: it comes up when the pointer slides off and goes
      // down again when it returns.
      const int32_t follow = over ? 1 : 0;
      if (follow != state) {
        SetState(follow);
        transition = true;
      }
    }
    // Letting go outside the button cancels the click.
    if (!(left & GK_BUTTON_DOWN) && pendingClick == -1) pendingClick = over ? 1 : 0;
    phase_ = transition ? GK_PHASE_TRANSITION : restPhase();
    const int32_t before = currentFrame;
    SelectFrame(over);
    bool moving = false;
    if (transition) {
      if (currentFrame != before) {
        result |= GK_TRACK_CONSUMED;
        moving = true;
      } else {
        // The transition has reached the state's frame.
        if (pendingClick > 0 && (!plain || state == 0)) {
          pendingClick = 0;
          result |= GK_TRACK_NOTIFY;
        }
        phase_ = restPhase();
        SelectFrame(over);
      }
    } else if (pendingClick > 0 && !plain) {
      // No transition runs (a three-state press jumps to its frame): the state
      // is reached, so its click is reported now.
      pendingClick = 0;
      result |= GK_TRACK_NOTIFY;
    }
    if (!moving) {
      if (!(left & GK_BUTTON_DOWN)) {
        // On release a plain button keeps the capture for its way back up. The next calls run the
        // frames down, report the click at state 0 and then release the capture.
        if (plain && state != 0) {
          state = 0;
          phase_ = GK_PHASE_TRANSITION;
          // Makes the first step back here: with frames 10 and 11 it goes to 10 now, and the next
          // call finds the run finished.
          if (frameCount > 1 && currentFrame == firstFrame + frameCount - 1) --currentFrame;
        } else {
          GKCapturedHotspot = nullptr;
        }
      }
      result |= GK_TRACK_CONSUMED;
    }
  } else {
    // Without the capture a plain button cannot be down, whatever state was set from code.
    if (plain) state = 0;
    const bool wasTransition = phase_ == GK_PHASE_TRANSITION;
    phase_ = wasTransition ? GK_PHASE_TRANSITION : restPhase();
    const int32_t before = currentFrame;
    SelectFrame(over);
    if (wasTransition && currentFrame == before) {
      phase_ = restPhase();
      SelectFrame(over);
    } else if (phase_ == GK_PHASE_HOVER && currentFrame != before &&
               (!(behaviour_ & GK_PUSH_ANIMATED) || before == firstFrame)) {
      PlayEventSound(GK_EVENT_HOVER);
    }
    // The pending click is the holder's: another button let go while one holds
    // the mouse leaves it be.
    if (!wasAnimating && (!GKCapturedHotspot || GKCapturedHotspot == this)) pendingClick = 0;
  }

  // Compares with the state at entry, so several changes in one call make one sound at most.
  if (state != stateBefore) PlayStateSound(state);

  const bool holdsNow = GKCapturedHotspot == this;
  if (!heldAtStart && !holdsNow && over && hover) flags |= GK_HOT_HOLDS_MOUSE;
  // A button that is still moving must be tracked without the pointer over it. When the movement
  // ends, SetBehaviour gives back the tracking flag that the behaviour alone calls for.
  if (!holdsNow &&
      (phase_ == GK_PHASE_TRANSITION || (phase_ == GK_PHASE_NORMAL && (behaviour_ & GK_PUSH_ANIMATED)))) {
    flags |= GK_HOT_ANIMATING | GK_HOT_HOLDS_MOUSE | GK_HOT_TRACK_ALWAYS;
  } else if (flags & GK_HOT_ANIMATING) {
    flags &= ~(GK_HOT_ANIMATING | GK_HOT_HOLDS_MOUSE);
    SetBehaviour(behaviour_);
  }
  if (currentFrame != frameBefore) redrawCount = 1;
  return result;
}

// Puts this button in the place of the registered one and deletes that one, so pointers to it are
// no longer valid afterwards. Refused for an unknown id, for itself and when this button is
// already registered. Everything is copied before the old button goes, and it is removed before
// the new one is added because both carry the same id. The list links are not copied.
bool GKIPushButton::TakeOver(uint32_t id) {
  GKIPushButton* old = PushButton(id);
  if (!old || old == this || IsRegistered()) return false;
  static_cast<GKRect&>(*this) = static_cast<const GKRect&>(*old);
  this->id = old->id;
  kind = old->kind;
  group = old->group;
  cursorId = old->cursorId;
  flags = old->flags;
  redrawCount = old->redrawCount;
  tabOrder = old->tabOrder;
  buffer = old->buffer;
  drawCallback = old->drawCallback;
  trackCallback = old->trackCallback;
  notifyCallback = old->notifyCallback;
  keyFocusCallback = old->keyFocusCallback;
  interface = old->interface;
  sequenceId = old->sequenceId;
  firstFrame = old->firstFrame;
  frameCount = old->frameCount;
  lastDrawnFrame = old->lastDrawnFrame;
  currentFrame = old->currentFrame;
  imageDx = old->imageDx;
  imageDy = old->imageDy;
  state = old->state;
  for (int32_t i = 0; i < 4; ++i) eventSounds[i] = old->eventSounds[i];
  // Assigned directly: SetBehaviour would recompute the tracking flag and could stop a transition
  // copied in mid-run.
  behaviour_ = old->behaviour_;
  reserved_ = old->reserved_;
  phase_ = old->phase_;
  GKRemoveHotspot(id, 0);
  delete old;
  return GKAddHotspot(this) == 1;
}

// -1 means that no push button has this id; the other functions by id answer the same way.
int32_t GKGetButtonState(uint32_t id) {
  GKIPushButton* p = PushButton(id);
  return p ? p->GetState() : -1;
}

int32_t GKSetButtonState(uint32_t id, int32_t state) {
  GKIPushButton* p = PushButton(id);
  return p ? p->SetState(state) : -1;
}

int32_t GKGetButtonBehaviour(uint32_t id) {
  GKIPushButton* p = PushButton(id);
  return p ? static_cast<int32_t>(p->GetBehaviour()) : -1;
}

int32_t GKSetButtonBehaviour(uint32_t id, uint32_t behaviour) {
  GKIPushButton* p = PushButton(id);
  return p ? static_cast<int32_t>(p->SetBehaviour(behaviour)) : -1;
}

int32_t GKModifyButtonBehaviour(uint32_t id, uint32_t bits, int32_t mode) {
  GKIPushButton* p = PushButton(id);
  return p ? static_cast<int32_t>(p->ModifyBehaviour(bits, mode)) : -1;
}

void GKResetPushButtons() {
  repeatTimer = GKCountDownTimer(GK_PUSH_REPEAT_DELAY_MS);
  repeatTick = 0;
  pendingClick = 0;
}
