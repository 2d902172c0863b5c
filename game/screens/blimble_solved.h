// The solved dialog after every run that met a puzzle's goals: next puzzle,
// back to editing, restart the puzzle, or run the machine again. The run
// control calls it while RunState is Solved; it sets RunState to say what
// comes next. A WhewButton over the dialog plays one relief sound half a
// second after it opens.
//
// RunBlimbleSolved returns 0 when the dialog could not be shown (the run
// control then stops instead of asking again for ever).
//
// Deviation: after "next puzzle" the hint markers' shown state of the new
// puzzle is the one the run control's rewind restores only through the next
// run (the run control keeps that state to itself).
#pragma once

#include <cstdint>

#include "engine/core/timer.h"
#include "engine/interface/button.h"

class ProgInterface;

constexpr uint32_t SOLVED_WHEW_ID = 17999, SOLVED_NEXT_ID = 18001, SOLVED_BACK_ID = 18002,
                   SOLVED_RESTART_ID = 18003, SOLVED_AGAIN_ID = 18004;

class WhewButton : public GKIButton {
 public:
  explicit WhewButton(GKInterface* owner);
  ~WhewButton() override = default;
  uint32_t Track(uint32_t state) override;

 private:
  GKCountDownTimer timer_{500};
};

// 1 when the dialog ran, 0 when it could not be shown (no result set).
int32_t RunBlimbleSolved();
void BlimbleSolvedInit(ProgInterface* screen, const char* name);
uint32_t BlimbleSolvedProcessLogic(uint32_t id, uint32_t flags);
// The machine's next puzzle of the current series, loaded for play.
void LoadNextPuzzle();

// Tests: the volume's open flag cleared.
void ResetBlimbleSolved();
