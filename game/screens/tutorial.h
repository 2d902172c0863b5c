// The tutorial: the professor leads a new player through building a machine
// on the tutorial playfield, one step at a time, in the dialog "ProfHowTo"
// (in "ProfDialog.gkv"). A static script watches the machine (its part count,
// title, description, goals and hint markers, whether it was saved) and picks
// each step's words from "PROFESSOR.GKT" (ids 10000 to 10032; spoken as clip
// row 9, voice number = text id - 9999). Next moves on or does what the step
// asks; show-me does it for the player; quit leaves for the menu.
//
// Steps are bits 1 (introduction), 2 (more than 4 parts), 4 (preferences),
// 8 (description), 16 (title), 32 (goals), 64 (hint markers), 128 (fix all),
// 256 (a last word), 512 (save) and 1024 (the end).
//
// Where this differs from the plain reading of the tutorial rules (kept here
// so callers see it):
// - RunTutorialStep is a loop, not a call of itself: moving on to the next
//   step, and steps 128 and 512 going on after their action, run the dialog
//   again in the same call, so a save that keeps failing at step 512 does not
//   deepen the stack however often next is pressed. A call made while a step
//   runs (the marker editor's, at its end) only asks the running loop to go
//   on once the action returns.
// - A step dialog that cannot be shown ends the call with the script as it was
//   (it would otherwise come back for ever).
// - Escape gives the result of the quit control (22002 is the dialog's cancel
//   control); a dialog ended with no result at all also counts as quit.
#pragma once

#include <cstdint>
#include <string>

class GKText;
class ProgInterface;

constexpr uint32_t PROFHOWTO_QUIT_ID = 22002, PROFHOWTO_NEXT_ID = 22003, PROFHOWTO_TEXT_ID = 22004,
                   PROFHOWTO_SCROLL_ID = 22005, PROFHOWTO_REPLAY_ID = 22006, PROFHOWTO_PROFESSOR_ID = 22008,
                   PROFHOWTO_FITS_ID = 22009, PROFHOWTO_SHOW_ME_ID = 22010;
constexpr int32_t TUTORIAL_FIRST_TEXT = 10000;
constexpr int32_t TUTORIAL_VOICE_CLIP = 9;
constexpr uint32_t TUTORIAL_LAST_STEP = 1024;
// Hotspot flags of a hidden show-me control (hidden and disabled).
constexpr int32_t TUTORIAL_ACTION_HIDDEN = 12;

struct TutorialScript {
  uint32_t seenBits = 0;       // steps whose first text was shown
  uint32_t conditionBits = 0;  // steps whose condition is met
  uint32_t stepBits = 0;       // steps completed
  GKText* textTable = nullptr;  // "PROFESSOR.GKT", released by EndTutorial
  bool introductionShown = false;
  int32_t voiceNumber = 0;   // text id - 9999 of the current text
  int32_t actionHidden = 0;  // TUTORIAL_ACTION_HIDDEN or 0
  std::string text;          // the current text
};
extern TutorialScript Tutorial;

// What the script watches in the machine.
struct TutorialFacts {
  int32_t partCount = 0;  // on the playfield, static and moving lists together
  bool title = false;     // not empty
  bool description = false;
  bool goals = false;
  bool markers = false;
};
TutorialFacts ReadTutorialFacts();

// "PROFESSOR.GKT" at 10000 into a fresh script.
void StartTutorial();
// The text table released and every field cleared.
void EndTutorial();
// The lowest step bit not completed (1024 once all others are).
int32_t CurrentTutorialStep();
// The conditions updated from the machine (or the facts given), the current
// step's text and voice number chosen.
void PrepareTutorialStep();
void PrepareTutorialStep(const TutorialFacts& facts);
// The current step's text id (voice number + 9999).
int32_t TutorialTextId();
// Prepares the current step, runs its dialog and acts on the answer.
void RunTutorialStep();
void ProfHowToInit(ProgInterface* screen, const char* name);
uint32_t ProfHowToProcessLogic(uint32_t id, uint32_t flags);

// How many RunTutorialStep calls are running now (0 or 1), and the most
// there ever were at once (tests).
int32_t TutorialStepDepth();
int32_t TutorialStepDepthMost();
// How many step dialogs were shown since the last reset (tests).
int32_t TutorialDialogsShown();

// Tests: the script ended, the depth counters cleared.
void ResetTutorial();
