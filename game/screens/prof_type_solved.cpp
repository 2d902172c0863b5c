/*
 * Presents the professor's closing words for a finished series and tells the caller whether the
 * whole game is done. RunProfTypeSolved runs the dialog modally; the init callback fills in text,
 * voice and lip sync for one topic, and the control handler turns the close control into result 1
 * or 0.
 */
#include "game/screens/prof_type_solved.h"

#include "engine/core/hotspot.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "engine/interface/button.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/framework/voice_clips.h"
#include "game/screens/blimble_title.h"
#include "game/screens/screen_pattern.h"

namespace {

bool volumeOpen = false;

bool GameComplete() {
  for (int32_t s = 0; s <= 4; ++s)
    if (!UserProfile::IsSeriesComplete(s)) return false;
  return true;
}

}  // namespace

int32_t TypeSolvedTopic() { return GameComplete() ? 5 : UserProfile::GetCurrentSeries(); }

void ProfTypeSolvedInit(ProgInterface*, const char*) {
  GKLoadText(TYPESOLVED_FIRST_TEXT, "TypeSolved.gkt", 0);
  const int32_t k = TypeSolvedTopic();
  SetControlText(TYPESOLVED_TEXT_ID, GKGetText(TYPESOLVED_FIRST_TEXT + k));
  // Clips count from 1 and topics from 0: topic 5, the whole game, shows text 22105 and plays clip
  // 6.
  QueueVoiceClip(11, k + 1, 1000);
  GKSetTrackCallback(TYPESOLVED_PROFESSOR_ID, ProfessorLipSync);
  ResetProfessorLipSync();
  ShowLongOrShortFrame(TYPESOLVED_TEXT_ID, TYPESOLVED_LONG_FRAME_ID, TYPESOLVED_SHORT_FRAME_ID);
}

uint32_t ProfTypeSolvedProcessLogic(uint32_t id, uint32_t flags) {
  if (id == TYPESOLVED_CLOSE_ID) {
    SetDialogResult(GameComplete() ? 1 : 0);
  } else if (id == TYPESOLVED_REPLAY_ID) {
    // The running clip is stopped first, so the replay starts afresh.
    StopVoice();
    QueueVoiceClip(11, TypeSolvedTopic() + 1, 0);
  }
  return flags;
}

bool RunProfTypeSolved() {
  OpenScreenVolume(volumeOpen, "ProfDialog.gkv");
  // Cleared first, so a 1 left by an earlier dialog cannot pass for this one's answer.
  DialogResult = DIALOG_NO_RESULT;
  RunModalDialog("ProfTypeSolved.gki", ProfTypeSolvedProcessLogic, ProfTypeSolvedInit, nullptr);
  StopVoice();
  // Only the close control's answer counts; no result is no completed game.
  return DialogResult == 1;
}

void ResetProfTypeSolved() { volumeOpen = false; }
