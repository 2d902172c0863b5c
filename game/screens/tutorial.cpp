/*
 * Runs a guided sequence of dialogs from three bit masks in one global script: steps seen,
 * conditions met, steps completed. RunTutorialStep loops: PrepareTutorialStep reads the machine
 * and picks text and voice number, RunStepDialog shows them through ProfHowToInit, and
 * ProfHowToProcessLogic turns the pressed control into a result for Next, StepAction or Quit. Most
 * progress comes from a step having both its seen and its condition bit, which completes it and
 * makes the next bit current. StartTutorial has to run first, because without its text table the
 * steps show an empty text.
 */
#include "game/screens/tutorial.h"

#include "engine/core/hotspot.h"
#include "engine/core/text.h"
#include "engine/core/format.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "engine/interface/scrollbar.h"
#include "game/framework/screens.h"
#include "game/framework/voice_clips.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/hintmarkers.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/goals.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partlist.h"
#include "game/screens/blimble_title.h"
#include "game/screens/hints.h"
#include "game/screens/locking.h"
#include "game/screens/mainmenu.h"
#include "game/screens/playfield.h"
#include "game/screens/preferences.h"
#include "game/screens/save_load.h"
#include "game/screens/screen_pattern.h"

TutorialScript Tutorial;

namespace {

constexpr int32_t kMenuMode = 7;
constexpr int32_t kNextResult = 1, kShowMeResult = 0, kQuitResult = -1;
constexpr int32_t kVoiceDelayMs = 500;
constexpr int32_t kMusicTab = 2;
// PrepareTutorialStep does not set the seen bit of these steps; for them it records that next was
// pressed, not that a text was shown.
constexpr uint32_t kStepsSeenByNext = 32 | 64 | 128 | 256;

bool volumeOpen = false;
bool dialogShown = false;
// The loop of the running RunTutorialStep, and a call made while it runs.
int32_t depth = 0, depthMost = 0, dialogsShown = 0;
bool goOn = false;

void SetBit(uint32_t& bits, uint32_t bit, bool on) {
  if (on)
    bits |= bit;
  else
    bits &= ~bit;
}

// The dialog's answer; false when it could not be shown.
bool RunStepDialog(int32_t* result) {
  OpenScreenVolume(volumeOpen, "ProfDialog.gkv");
  // Cleared before the dialog runs and set by ProfHowToInit, so a dialog that never got as far as
  // its init is told apart from one closed without a result.
  dialogShown = false;
  DialogResult = DIALOG_NO_RESULT;
  RunModalDialog("ProfHowTo.gki", ProfHowToProcessLogic, ProfHowToInit, nullptr);
  StopVoice();
  if (!dialogShown) GKTrace("RunTutorialStep()\nThe tutorial's dialog could not be shown.");
  *result = DialogResult;
  return dialogShown;
}

void TakeTheMouse(uint32_t boxId) { GKCaptureHotspot(boxId, 0); }

// What show me does for steps 4, 8, 16 and 64, and next too while the step
// is not both seen and met: nothing changes in the script here.
void StepAction(uint32_t step) {
  // Step 32 has no case, so its show-me control just closes the dialog.
  switch (step) {
    case 4:
      ShowPreferencesTab(kMusicTab);
      break;
    case 8:
      TakeTheMouse(PLAYFIELD_DESCRIPTION);
      break;
    case 16:
      TakeTheMouse(PLAYFIELD_TITLE);
      break;
    case 64:
      gEditorHooks.runHintMake();
      break;
    default:
      break;
  }
}

// Next, once the dialog has closed with it: whether the loop goes on with
// the next dialog. ended is set when the tutorial is over.
bool Next(bool* ended) {
  const uint32_t e = static_cast<uint32_t>(CurrentTutorialStep());
  TutorialScript& t = Tutorial;
  // The first next marks the step seen, a later one marks its condition met too, so a player can
  // pass step 32 without goals or step 64 without markers on the second press. This must come
  // before the test below, which needs both bits.
  if (e & kStepsSeenByNext) {
    if (!(t.seenBits & e))
      t.seenBits |= e;
    else
      t.conditionBits |= e;
  }
  if ((t.seenBits & e) && (t.conditionBits & e)) {
    t.stepBits |= e;
    t.seenBits |= e;
    return true;
  }
  // Reached while the seen or the condition bit is missing. False ends the loop, leaving the
  // player free to work on the machine until the next RunTutorialStep; true shows the following
  // dialog at once.
  switch (e) {
    case 4:
      // Met before the preferences open: they come back to this step.
      t.conditionBits |= 4;
      StepAction(e);
      return false;
    case 8:
    case 16:
    case 64:
      StepAction(e);
      return false;
    case 128:
      FixAllParts(false);
      t.stepBits |= 128;
      return true;
    case 512:
      SaveAsNewHomeMachine();
      // While the machine still counts as modified the step stays open, and returning true brings
      // up the same dialog again.
      if (!MachineModified) t.stepBits |= 512;
      return true;
    case TUTORIAL_LAST_STEP:
      EndTutorial();
      GameMode = kMenuMode;
      ShowMainMenu();
      *ended = true;
      return false;
    default:
      return false;
  }
}

// Quit or Escape: a changed machine asks first; false keeps the tutorial.
bool Quit() {
  // An unmodified machine skips the question; for a modified one any answer but 1 stays in the
  // tutorial.
  if (MachineModified && AskGameText(4, 2, 0, 6, 0, 7) != 1) return false;
  EndTutorial();
  GameMode = kMenuMode;
  ShowMainMenu();
  return true;
}

}  // namespace

TutorialFacts ReadTutorialFacts() {
  TutorialFacts f;
  // Counting starts at next, so the list object itself is not taken for a part.
  for (const PartList* list : {&StaticPartList, &MovingPartList})
    for (const Part* p = list->next; p; p = p->next) ++f.partCount;
  f.title = Machine.title[0] != 0;
  f.description = Machine.description[0] != 0;
  f.goals = HasGoals();
  f.markers = HintMarkerTable::HasMarkers();
  return f;
}

void StartTutorial() {
  EndTutorial();
  OpenScreenVolume(volumeOpen, "ProfDialog.gkv");
  Tutorial.textTable = GKLoadText(TUTORIAL_FIRST_TEXT, "PROFESSOR.GKT", 0);
  if (!Tutorial.textTable) GKTrace("StartTutorial()\nUnable to load \"PROFESSOR.GKT\".");
}

void EndTutorial() {
  // The table must be let go before the assignment below overwrites the only pointer kept to it.
  if (Tutorial.textTable) Tutorial.textTable->Remove();
  Tutorial = TutorialScript{};
}

int32_t CurrentTutorialStep() {
  // Completed bits need not be contiguous: stepBits 1 | 2 | 8 still gives 4.
  for (uint32_t bit = 1; bit < TUTORIAL_LAST_STEP; bit <<= 1)
    if (!(Tutorial.stepBits & bit)) return static_cast<int32_t>(bit);
  return static_cast<int32_t>(TUTORIAL_LAST_STEP);
}

void PrepareTutorialStep() { PrepareTutorialStep(ReadTutorialFacts()); }

void PrepareTutorialStep(const TutorialFacts& facts) {
  TutorialScript& t = Tutorial;
  // Part count, title and description are followed both ways: clearing the title unmeets 16 again.
  // Goals and markers only ever set their bits, so removing them later changes nothing.
  SetBit(t.conditionBits, 2, facts.partCount > 4);
  SetBit(t.conditionBits, 16, facts.title);
  SetBit(t.conditionBits, 8, facts.description);
  if (facts.markers) t.conditionBits |= 64;
  if (facts.goals) t.conditionBits |= 32;
  if (t.introductionShown) t.seenBits |= 1 | 2;

  const uint32_t b = static_cast<uint32_t>(CurrentTutorialStep());
  const bool met = (t.conditionBits & b) != 0, seen = (t.seenBits & b) != 0;
  const bool reminder = seen && !met;
  t.actionHidden = met ? 0 : TUTORIAL_ACTION_HIDDEN;
  // Offset within a step's texts: 0 new, 1 met but unseen or seen but unmet, 3 seen and met. The
  // cases below add the step's base, and a reminder adds one more where it needs a text of its
  // own, giving 2. Step 8, base 9, thus uses 10009 to 10012.
  int32_t d = TUTORIAL_FIRST_TEXT;
  if (met) d += seen ? 2 : 1;
  if (seen) d += 1;
  switch (b) {
    case 1:
      // The second pass completes step 1. Seen was set above and the condition was not, so d is
      // 10001 and becomes 10002.
      if (t.introductionShown) {
        t.stepBits |= 1;
        t.conditionBits |= 1;
        t.actionHidden = TUTORIAL_ACTION_HIDDEN;
        d += 1;
      }
      t.introductionShown = true;
      break;
    case 2:
      d += 2 + (reminder ? 1 : 0);
      t.seenBits |= 2;
      break;
    case 4:
      // Seen and met would give offset 3, but this step has no separate reminder text, so one is
      // taken off: 10006 when new, 10008 once the preferences were opened.
      d += 6 - (seen && met ? 1 : 0);
      t.seenBits |= 4;
      break;
    case 8:
      d += 9 + (reminder ? 1 : 0);
      t.seenBits |= 8;
      break;
    case 16:
      d += 13 + (reminder ? 1 : 0);
      t.seenBits |= 16;
      break;
    case 32:
      d += reminder ? 22 : 21;
      if (reminder) t.actionHidden = 0;
      break;
    case 64:
      // The marker texts start at 10017, before the goal texts at 10021, although step 64 comes
      // after step 32.
      d += reminder ? 18 : 17;
      if (reminder) t.actionHidden = 0;
      break;
    case 128:
      d += 25;
      break;
    case 256:
      d += 27;
      if (seen) t.actionHidden = 0;
      break;
    case 512:
      d += 29;
      break;
    default:
      d += 32;
      break;
  }
  const char* line = t.textTable ? t.textTable->GetString(d) : nullptr;
  t.text = line ? line : "";
  // Voice numbers count from 1: text 10006 is voice 7.
  t.voiceNumber = d - (TUTORIAL_FIRST_TEXT - 1);
}

int32_t TutorialTextId() { return Tutorial.voiceNumber + (TUTORIAL_FIRST_TEXT - 1); }

void ProfHowToInit(ProgInterface*, const char*) {
  dialogShown = true;
  ++dialogsShown;
  SetControlText(PROFHOWTO_TEXT_ID, Tutorial.text.c_str());
  if (GKIEditButton* box = GKFindEditButton(PROFHOWTO_TEXT_ID)) box->SetFirstVisibleLine(0);
  GKSetTrackCallback(PROFHOWTO_PROFESSOR_ID, ProfessorLipSync);
  ResetProfessorLipSync();
  if (Tutorial.actionHidden) GKSetHotspotFlags(static_cast<uint32_t>(Tutorial.actionHidden), PROFHOWTO_SHOW_ME_ID, 0);
  QueueVoiceClip(TUTORIAL_VOICE_CLIP, Tutorial.voiceNumber, kVoiceDelayMs);
  // The bar reads the text now: a text that fits shows the picture in its place.
  if (GKIScrollBar* bar = FindScrollBar(PROFHOWTO_SCROLL_ID)) {
    // Must follow SetControlText, since the bar measures the text its buddy holds.
    bar->SetBuddy(bar->GetBuddyId());
    bar->SyncWithBuddy();
    if (bar->IsCollapsed()) ShowControl(PROFHOWTO_FITS_ID);
  }
}

uint32_t ProfHowToProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case PROFHOWTO_QUIT_ID:
      StopVoice();
      SetDialogResult(kQuitResult);
      break;
    case PROFHOWTO_NEXT_ID:
      StopVoice();
      SetDialogResult(kNextResult);
      break;
    case PROFHOWTO_SHOW_ME_ID:
      StopVoice();
      SetDialogResult(kShowMeResult);
      break;
    case PROFHOWTO_REPLAY_ID:
      StopVoice();
      QueueVoiceClip(TUTORIAL_VOICE_CLIP, Tutorial.voiceNumber, 0);
      break;
    default:
      break;
  }
  return flags;
}

void RunTutorialStep() {
  if (depth > 0) {
    // From inside a step's action (the marker editor's end): the running
    // loop shows the step again once the action returns.
    goOn = true;
    return;
  }
  ++depth;
  if (depth > depthMost) depthMost = depth;
  bool again = true;
  while (again) {
    again = false;
    goOn = false;
    // Read before PrepareTutorialStep, which sets the flag on its first pass.
    const bool introductionBefore = Tutorial.introductionShown;
    PrepareTutorialStep();
    int32_t result = 0;
    if (!RunStepDialog(&result)) break;
    bool secondRun = false;
    if (result == kNextResult && !introductionBefore) {
      // The introduction's next: the first step's words at once.
      PrepareTutorialStep();
      if (!RunStepDialog(&result)) break;
      secondRun = true;
    }
    bool ended = false;
    // Read after the dialogs: the second preparation completes step 1, so next after the
    // introduction is judged as step 2.
    const uint32_t step = static_cast<uint32_t>(CurrentTutorialStep());
    if (result == kNextResult) {
      again = Next(&ended);
    } else if (result == kShowMeResult && !secondRun) {
      StepAction(step);
    } else {
      ended = Quit();
      // A refused quit also leaves the loop, but with the script kept, so a later call shows the
      // same step.
      if (!ended) break;
    }
    if (ended) break;
    again = again || goOn;
  }
  goOn = false;
  --depth;
}

int32_t TutorialStepDepth() { return depth; }
int32_t TutorialStepDepthMost() { return depthMost; }
int32_t TutorialDialogsShown() { return dialogsShown; }

void ResetTutorial() {
  EndTutorial();
  volumeOpen = false;
  dialogShown = false;
  depth = depthMost = dialogsShown = 0;
  goOn = false;
}
