/*
 * Shows the puzzle's title dialog and moves the professor's mouth to the voice. RunBlimbleTitle
 * redraws the playfield, then runs the dialog; its init fills the texts, queues the voice clip and
 * attaches ProfessorLipSync. When the voice has been silent long enough, that callback reports a
 * click on the professor, which the logic callback treats like the close button.
 */
#include "game/screens/blimble_title.h"

#include <cstdio>

#include "engine/core/hotspot.h"
#include "engine/core/soundroute.h"
#include "engine/core/timer.h"
#include "engine/core/volume.h"
#include "engine/graphics/ddbuffer.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/framework/voice_clips.h"
#include "game/framework/win_control.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/files/machinefile.h"
#include "game/screens/playfield.h"
#include "game/screens/screen_pattern.h"

namespace {

bool volumeOpen = false;
GKCountDownTimer& LipSyncTimer() {
  static GKCountDownTimer timer(1000);
  return timer;
}
// Set only while the voice is heard, so the silence before the queued clip starts cannot close the
// dialog.
bool lipSyncArmed = false;

constexpr int32_t kHomemadeSeries = 6;
constexpr int32_t kVoiceSound = 9000;

}  // namespace

uint32_t ProfessorLipSync(GKHotspot* control, uint32_t flags) {
  int32_t index = 5;
  if (GKIsSoundPlaying(kVoiceSound)) {
    const int32_t level = GetVoiceLevel();
    // Restarted on each call while the voice plays, so the second is counted from the last call
    // that heard it.
    LipSyncTimer().SetTime(1000);
    lipSyncArmed = true;
    // Integer division gives frames 9 down to 1: level 0 gives 9, 128 gives 5 and 255 gives 1.
    index = level < 0 ? 5 : 9 - level * 8 / 255;
  }
  uint32_t result = flags;
  if (lipSyncArmed && LipSyncTimer().GetTime(0) == 0) {
    // Disarmed at once, so the click is reported a single time per spoken clip.
    lipSyncArmed = false;
    result |= 0x200;
  }
  if (GKGetButtonFrame(control->id) != index) {
    GKSetButtonFrame(control->id, index);
    GKSetHotspotRedraw(1, control->id, control->group);
  }
  return result;
}

void ResetProfessorLipSync() {
  lipSyncArmed = false;
  LipSyncTimer().SetTime(1000);
}

void BlimbleTitleInit(ProgInterface*, const char*) {
  SetControlText(TITLE_TEXT_ID, Machine.title);
  const int32_t series = UserProfile::GetCurrentSeries();
  const char* name = UserProfile::GetSeriesName(series);
  char text[96];
  if (series == kHomemadeSeries)
    std::snprintf(text, sizeof(text), "%s ", name ? name : "");
  else
    std::snprintf(text, sizeof(text), "%s # %d", name ? name : "", UserProfile::GetLevelNumberInSeries() + 1);
  // The level number counts from 0, so the first puzzle of a series is shown as "# 1".
  SetControlText(TITLE_SERIES_ID, text);
  GKSetTrackCallback(TITLE_PROFESSOR_ID, ProfessorLipSync);
  // Each series has a block of 100 clip numbers: series 2, level 4 asks for clip 204.
  QueueVoiceClip(0, series * 100 + UserProfile::GetLevelNumberInSeries(), 1000);
  ResetProfessorLipSync();
}

uint32_t BlimbleTitleProcessLogic(uint32_t id, uint32_t flags) {
  if (id == TITLE_CLOSE_ID || id == TITLE_PROFESSOR_ID) SetDialogResult(static_cast<int32_t>(id));
  return flags;
}

void RunBlimbleTitle() {
  // The playfield complete under the dialog.
  if (GKBuffer* main = WinControl::Instance().GetMainBuffer())
    main->SetClipRectXYWH(0, 0, main->GetWidth(), main->GetHeight());
  RefreshPlayfieldTexts();
  GKDrawHotspots(0, 0);
  RedrawPlayfield();
  GKDrawHotspots(0, 0);
  OpenScreenVolume(volumeOpen, "BlimbleTitle.gkv");
  RunModalDialog("BlimbleTitle.gki", BlimbleTitleProcessLogic, BlimbleTitleInit, nullptr);
  // The player may close the dialog in the middle of the speech.
  StopVoice();
}

void ResetBlimbleTitle() {
  volumeOpen = false;
  ResetProfessorLipSync();
}
