// GKIPushButton: every clickable button (plain, toggle, radio, three-state,
// with hover frames, animated, auto-repeat). Its look is one sequence whose
// frames are laid out by state; Track runs press, release, hover and repeat,
// steps the frame, plays the event sounds and reports a click with
// GK_TRACK_NOTIFY.
//
// Frame layout (first frame F, count N; K = 2 with hover frames, else 1; M = 2
// with three states, else 1): the up frames F .. F + K - 1 (normal, hover);
// with three states the third-state frames from F + N - 2K; the down frames
// F + N - K .. F + N - 1; the frames between form the transition path (and the
// loop of an animated button).
//
// Record: legacy types 1, 2, 3, 5, 6, 7 carry the BTN record only and become
// type 12 with behaviour 0, 0x18, 1, 0x20, 8, 9; type 12 adds u32 1000 and u32
// behaviour.
#pragma once

#include <cstdint>

#include "engine/interface/button.h"

// Behaviour flags.
constexpr uint32_t GK_PUSH_TOGGLE = 0x01;       // each press: state (state + 1) mod 2
constexpr uint32_t GK_PUSH_RADIO = 0x02;        // a press sets 1 from 0 and clears the adjacent radios
constexpr uint32_t GK_PUSH_THREE_STATE = 0x04;  // each press: state (state + 1) mod 3
constexpr uint32_t GK_PUSH_HOVER = 0x08;        // a hover frame per state
constexpr uint32_t GK_PUSH_ANIMATED = 0x10;     // the middle frames loop while hovered or not up
constexpr uint32_t GK_PUSH_REPEAT = 0x20;       // a held press repeats
constexpr uint32_t GK_PUSH_EXTRA_PRESSES = 0x40;  // a press counts while a click is pending
// Made in code without a record.
constexpr uint32_t GK_PUSH_DEFAULT_BEHAVIOUR = 0x48;

// Look phases.
constexpr int32_t GK_PHASE_NORMAL = 0;
constexpr int32_t GK_PHASE_HOVER = 8;
constexpr int32_t GK_PHASE_TRANSITION = 16;

// Auto-repeat: the first repeat after this delay, then this many a second.
constexpr uint32_t GK_PUSH_REPEAT_DELAY_MS = 500;
constexpr uint32_t GK_PUSH_REPEAT_RATE = 10;

class GKIPushButton : public GKIButton {
 public:
  GKIPushButton(GKInterface* owner, int32_t type, GKIRecordReader* record);
  ~GKIPushButton() override;

  uint32_t Track(uint32_t state) override;
  int32_t GetPropertyPage(int32_t page) override;
  bool Save(GKFile* file) override;

  virtual int32_t GetState();
  // A non-zero state of a radio button clears the adjacent radio buttons of
  // its group. A change starts the transition to the new state's frame.
  virtual int32_t SetState(int32_t state);
  virtual uint32_t GetBehaviour();
  // Tracked every frame with hover frames or animation.
  virtual uint32_t SetBehaviour(uint32_t behaviour);
  // mode 1 sets, 0 clears, -1 toggles the bits; another mode changes nothing.
  virtual uint32_t ModifyBehaviour(uint32_t bits, int32_t mode);
  // The frame of the state, phase and layout, one step at a time in the
  // transition phase.
  virtual void SelectFrame(bool over);

  // Takes the place of the push button with that id: every hotspot and button
  // field is copied, that one leaves the list and is deleted, and this one is
  // registered instead. False when there is none or the add fails.
  bool TakeOver(uint32_t id);

  int32_t GetPhase() const { return phase_; }
  bool IsPlain() const { return (behaviour_ & (GK_PUSH_TOGGLE | GK_PUSH_RADIO | GK_PUSH_THREE_STATE)) == 0; }

 protected:
  int32_t phase_ = GK_PHASE_NORMAL;

 private:
  void PlayStateSound(int32_t newState);

  uint32_t behaviour_ = 0;
  uint32_t reserved_ = 0;
};

// By id; -1 when the id names no push button.
int32_t GKGetButtonState(uint32_t id);
int32_t GKSetButtonState(uint32_t id, int32_t state);
int32_t GKGetButtonBehaviour(uint32_t id);
int32_t GKSetButtonBehaviour(uint32_t id, uint32_t behaviour);
int32_t GKModifyButtonBehaviour(uint32_t id, uint32_t bits, int32_t mode);

// Tests: the repeat timer, repeat tick and pending click as at program start.
void GKResetPushButtons();
