/*
 * Shows the main menu, runs its animations and sounds and sends a pressed button on to the screen
 * it stands for. ShowMainMenu puts the screen up, MainMenuInit hangs the track callbacks on the
 * controls, and from then on those callbacks do the animation while MainMenuProcessLogic handles
 * the commands. The drive control changes the shared drift speed and direction, and the two
 * drifting controls read them as they move. SlowMachine, measured in the init while it is still
 * -1, decides whether the sign-in animation, the ambient loop and the drive run.
 */
#include "game/screens/mainmenu.h"

#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/core/soundroute.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/interface/button.h"
#include "game/framework/game_text.h"
#include "game/framework/message_dialog.h"
#include "game/framework/screens.h"
#include "game/framework/sound_manager.h"
#include "game/framework/startup.h"
#include "game/framework/voice_clips.h"
#include "game/framework/win_control.h"
#include "game/machine/model/modelhooks.h"
#include "game/screens/loadingparts.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/signin.h"
#include "pf/process.h"
#include "pf/time.h"

int32_t MainMenuVisits = 0;
int32_t MainMenuGreetingToggle = 0;
int32_t SlowMachine = -1;
int32_t DriftSpeed = 100;
int32_t DriftDirection = 1;
int32_t DriftPhase = 0;

namespace {

bool volumeOpen = false;
GKBitmapTable* mask = nullptr;
int32_t driftHomeX = 0, driftHomeW = 0;
bool driftHomeTaken = false;
int32_t signInLastFrame = 0;

constexpr uint32_t kDriftA = 10001, kDriftB = 10002, kDrive = 10003, kStill = 10004;
constexpr int32_t kAmbientLoop = 3918;
constexpr int32_t kVoiceSound = 9000;
// Indexed by mask value less one. The last two are not in id order: value 8 names 10014 and value
// 9 names 10012.
constexpr uint32_t kMaskIds[9] = {10005, 10006, 10007, 10008, 10009, 10010, 10011, 10014, 10012};
constexpr const char* kDefaultWebAddress = "https://blimbles.example.org/";

bool OpenWithLayer(const char* url) { return pf::OpenUrl(url); }
constexpr MainMenuHooks kDefaultHooks = {.openUrl = OpenWithLayer};

GKRandom& Random() { return GKDefaultRandom; }

void PlayAmbientLoop(int32_t pan) { GKPlaySound(kAmbientLoop, 0, 7, pan, 85); }

void QueueGreeting() {
  QueueVoiceClip(10, 901, 0);
  QueueVoiceClip(10, 902, 200);
}

void OpenWebPage() {
  const char* address = GKGetSetting(GKGetProgramSection(), "WebAddress", kDefaultWebAddress);
  if (IsWebAddress(address) && gMainMenuHooks.openUrl(address)) return;
  MessageDialog(GameText::Get(5, 5), GameText::GetGeneral(0), nullptr);
}

// The mouse over a control's own buffer and inside rect.
bool MouseIn(const GKHotspot* h, const GKRect& r) {
  return GKInput.buffer == h->buffer && GKInput.mouseX >= r.x && GKInput.mouseX < r.x + r.w &&
         GKInput.mouseY >= r.y && GKInput.mouseY < r.y + r.h;
}

// A control's rectangle does not decide a hit by itself: the mouse-over flag survives only if the
// mask pixel under the mouse names this control. A missing mask, a mask not of one byte per pixel
// or a position outside it reads as 0, which names none.
uint32_t MaskTrack(GKHotspot* h, uint32_t flags) {
  if (flags & GK_TRACK_OVER) {
    if (!mask) mask = GKBitmapTable::Load("MainMenuMask.gkb", GKBitmapTable::GetDefaultFlags());
    GKBitmap* b = mask ? mask->GetBitmap(0) : nullptr;
    int32_t value = 0;
    if (b && b->bytesPerPixel == 1 && GKInput.mouseX >= 0 && GKInput.mouseY >= 0 && GKInput.mouseX < b->width &&
        GKInput.mouseY < b->height)
      value = *b->PixelAddress(GKInput.mouseX, GKInput.mouseY);
    if (MainMenuMaskControl(value) != h->id) flags &= ~GK_TRACK_OVER;
  }
  const uint32_t result = h->Track(flags);
  if ((result & GK_TRACK_NOTIFY) && mask) {
    mask->Remove();
    mask = nullptr;
  }
  return result;
}

void ShowFrame(GKIButton* b, int32_t frame) {
  if (b->currentFrame == frame) return;
  b->currentFrame = frame;
  GKSetHotspotRedraw(1, b->id, 0);
}

// One callback serves the drive, which sets the common speed, and the two drifters, which move by
// it. It returns 0, so no flag is passed on from any of them.
uint32_t DriftTrack(GKHotspot* h, uint32_t flags) {
  auto* b = dynamic_cast<GKIButton*>(h);
  if (!b || b->frameCount <= 0) return 0;
  if (h->id == kDrive) {
    if ((flags & GK_TRACK_OVER) && (GKInput.buttons[0] & GK_BUTTON_PRESSED))
      DriftSpeed += (h->x + h->w / 2 < GKInput.mouseX) ? 50 : -50;
    if (Random().Value(50) == 0) DriftSpeed += static_cast<int32_t>(Random().Range(0, 100)) - 50;
    DriftSpeed = DriftSpeed < 0 ? 0 : DriftSpeed > 300 ? 300 : DriftSpeed;
    // Below 50 the drive stands still and a direction is drawn anew on each call, so the one in
    // force when the speed is back at 50 is random.
    if (DriftSpeed < 50) {
      DriftDirection = Random().Value(2) == 0 ? -1 : 1;
    } else {
      // The phase counts hundredths of a frame. With 10 frames and speed 100, 950 becomes 1050 %
      // 1000 = 50, which is frame 0 again.
      DriftPhase = (DriftPhase + DriftSpeed) % (b->frameCount * 100);
    }
    ShowFrame(b, b->firstFrame + DriftPhase / 100);
    return 0;
  }
  if (!driftHomeTaken) {
    driftHomeTaken = true;
    driftHomeX = h->x;
    driftHomeW = h->w + 3;
  }
  int32_t index = b->currentFrame - b->firstFrame + 1;
  if (index >= b->frameCount) {
    index = 0;
    if (SlowMachine == 1) ToggleControl(h->id);
  }
  ShowFrame(b, b->firstFrame + index);
  // The first five frames of a cycle stand at the home position; the drift starts with index 5.
  if (index < 5) {
    h->x = driftHomeX;
    h->w = driftHomeW;
    return 0;
  }
  GKRect last;
  if (b->lastDrawnFrame >= 0 && GKGetButtonImageRect(h->id, &last)) {
    last.h += 2;
    GKRedrawBehindButton(h->id, last, h->group);
  }
  // Integer division makes leftward travel slower: at speed 100 a step is -100 / 105 = 0 to the
  // left and 100 / 65 = 1 to the right, at 300 it is -2 and 4.
  h->x += DriftDirection < 1 ? DriftDirection * DriftSpeed / 105 : DriftDirection * DriftSpeed / 65;
  return 0;
}

// The hit test uses the rectangle of the frame now shown, not that of the control, and either
// mouse button counts as a press. Sequence 15 is set with the mouse away, 16 with it over and 17
// while pressed.
uint32_t SignInButtonTrack(GKHotspot* h, uint32_t flags) {
  auto* b = dynamic_cast<GKIButton*>(h);
  GKAnim* anim = b ? b->GetAnim() : nullptr;
  if (!anim) return flags;
  GKRect frame;
  const bool haveRect = anim->GetFrameRect(b->currentFrame, frame);
  const bool over = haveRect && GKCapturedHotspot == nullptr && MouseIn(h, frame);
  const bool held = (GKInput.buttons[0] | GKInput.buttons[1]) & GK_BUTTON_DOWN;
  const int32_t previous = b->sequenceId;
  const int32_t sequence = !over ? 15 : held ? 17 : 16;
  if (sequence != previous) GKSetButtonSequence(h->id, sequence);
  int32_t next = b->currentFrame;
  if (SlowMachine != 1 && b->frameCount > 0) {
    next = b->currentFrame + 1;
    if (next >= b->firstFrame + b->frameCount || next < b->firstFrame) next = b->firstFrame;
  }
  if (next != b->currentFrame || sequence != previous) {
    anim->UnloadFrame(b->currentFrame);
    // The test keeps the frame shown last from being unloaded twice, or just before it is shown
    // again.
    if (signInLastFrame != b->currentFrame && signInLastFrame != next) anim->UnloadFrame(signInLastFrame);
    b->currentFrame = next;
    signInLastFrame = next;
    GKSetHotspotRedraw(1, h->id, 0);
  }
  uint32_t result = flags & ~GK_TRACK_NOTIFY;
  // A click counts on release: the button was in sequence 17 on the last call, nothing is held now
  // and the mouse is still over. Letting go elsewhere reports nothing.
  if (!held && previous == 17 && over) result |= GK_TRACK_NOTIFY;
  if (SlowMachine != 1 && haveRect) {
    // The frame's right edge sets the pan: at 586 it gives -20, at 693 it gives 107 * 100 / 215 -
    // 20 = 29, at 801 it gives 80.
    const int32_t pan = (frame.x + frame.w - 586) * 100 / 215 - 20;
    if (!GKIsSoundPlaying(kAmbientLoop)) PlayAmbientLoop(pan);
    GKSetSoundPan(kAmbientLoop, pan);
  }
  PlayAmbientSound();
  if (sequence == 17) result |= GK_TRACK_CONSUMED;
  return result;
}

uint32_t ProfessorMouthTrack(GKHotspot* h, uint32_t flags) {
  static constexpr int32_t kMouth[8] = {4, 4, 5, 0, 3, 1, 2, 2};
  auto* b = dynamic_cast<GKIButton*>(h);
  if (!b) return flags;
  int32_t index = 0;
  if (GKIsSoundPlaying(kVoiceSound)) {
    const int32_t level = GetVoiceLevel();
    // Levels are capped at 255 and scaled to 0 to 7: 100 gives 700 / 255 = 2 and so entry 5, and
    // the last place in the table is reached at 255 alone.
    if (level >= 0) index = kMouth[(level > 255 ? 255 : level) * 7 / 255];
  }
  if (index >= b->frameCount) index = 0;
  ShowFrame(b, b->firstFrame + index);
  return flags;
}

// While nobody is signed in, the sign-in screen takes the place of entry, which is not called.
// With stopMusicFirst, PlayMusic(0) comes before that check; without it the music is left alone on
// the way to the sign-in.
void GoPlay(void (*entry)(), int32_t signInCode, bool stopMusicFirst) {
  if (stopMusicFirst) GameSound.PlayMusic(0);
  if (!ProfileSignedIn) {
    ShowSignIn(signInCode);
    return;
  }
  if (!stopMusicFirst) GameSound.PlayMusic(0);
  entry();
}

}  // namespace

MainMenuHooks gMainMenuHooks = kDefaultHooks;

uint32_t MainMenuMaskControl(int32_t value) { return value >= 1 && value <= 9 ? kMaskIds[value - 1] : 0; }

bool IsWebAddress(const char* address) { return pf::IsOpenableUrl(address); }

void PlayAmbientSound() {
  // One draw settles both chance and choice: 0 to 6 pick sounds 3919 to 3925, the other 93 values
  // stay silent.
  const int32_t r = static_cast<int32_t>(Random().Next() % 100);
  if (r < 7 && !GKIsSoundPlaying(kVoiceSound))
    GKPlaySound(3919 + r, 0, 0, static_cast<int32_t>(Random().Next() % 200) - 100, -1);
}

void ShowMainMenu() {
  const int32_t previousMode = GameMode;
  OpenScreenVolume(volumeOpen, "MainMenu.gkv");
  // Held until the end, so the interface shares these copies.
  struct Held {
    GKBitmapTable* t[3] = {GKBitmapTable::Load("MainMenuSigninN.gkb", 385),
                           GKBitmapTable::Load("MainMenuSigninR.gkb", 385),
                           GKBitmapTable::Load("MainMenuSigninS.gkb", 385)};
    ~Held() {
      for (GKBitmapTable* table : t)
        if (table) table->Remove();
    }
  } held;
  GoToScreen("MainMenu.gki", MainMenuProcessLogic, MainMenuInit, nullptr);
  RunLoadingParts();
  GameMode = 7;
  GameSound.PlayMusic(1000);
  if (SlowMachine != 1) PlayAmbientLoop(43);
  // The counter stops at 2. A second visit that comes from mode 7 puts it back to 1, so clip 903
  // waits for a visit from another mode.
  const int32_t v = MainMenuVisits++;
  if (v == 0) {
    QueueVoiceClip(10, 901, 1000);
    QueueVoiceClip(10, 902, 200);
  } else if (v == 1 && previousMode != 7) {
    QueueVoiceClip(10, 903, 1000);
  } else {
    --MainMenuVisits;
  }
}

void MainMenuInit(ProgInterface* screen, const char*) {
  GKSetButtonFrame(kDriftA, 18);
  GKSetTrackCallback(kDriftA, DriftTrack);
  GKSetTrackCallback(kDriftB, DriftTrack);
  GKSetTrackCallback(kDrive, DriftTrack);
  for (uint32_t id : kMaskIds) GKSetTrackCallback(id, MaskTrack);
  GKSetTrackCallback(MAINMENU_SIGN_IN, SignInButtonTrack);
  GKSetTrackCallback(MAINMENU_MOUTH, ProfessorMouthTrack);
  // Tracked every frame: the animations and the mouth run by themselves.
  for (uint32_t id : {kDriftA, kDriftB, kDrive, MAINMENU_SIGN_IN, MAINMENU_MOUTH})
    GKSetHotspotFlags(GK_HOT_TRACK_ALWAYS, id, 0);
  for (int32_t id = 3917; id <= 3925; ++id) GKLoadSound(id);
  if (SlowMachine == -1) {
    const uint32_t start = pf::TimeMs();
    GKSetHotspotRedraw(1, 0, screen->GetGroup());
    GKDrawHotspots(0, screen->GetGroup());
    WinControl::Instance().PresentBuffers();
    SlowMachine = pf::TimeMs() - start > 450 ? 1 : 0;
  }
  if (SlowMachine == 1) {
    GKSetHotspotFlags(GK_HOT_NO_TRACK, kDrive, 0);
    GKSetHotspotFlags(GK_HOT_NO_TRACK, kStill, 0);
    GKSetHotspotFlags(GK_HOT_NO_TRACK | GK_HOT_HIDDEN, kDriftA, 0);
  }
}

uint32_t MainMenuProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case MAINMENU_PUZZLES:
      GoPlay(gScreenEntries.showPlayfieldBlimble, 4, true);
      break;
    case MAINMENU_BUILD:
      GoPlay(gScreenEntries.showPlayfieldBuild, 5, false);
      break;
    case MAINMENU_TUTORIAL:
      GoPlay(gScreenEntries.showPlayfieldHowTo, 7, false);
      break;
    case MAINMENU_TWO_PLAYERS:
      if (!ProfileSignedIn)
        ShowSignIn(6);
      else
        RunSignIn2PlayGames();
      break;
    case MAINMENU_WEB:
      OpenWebPage();
      break;
    case MAINMENU_PREFERENCES:
      gScreenEntries.showPreferences();
      break;
    case MAINMENU_QUIT:
      ConfirmQuit();
      break;
    case MAINMENU_HELP:
      ShowHelp(66);
      break;
    case MAINMENU_GREETING:
      // Goes 0, 1, 2, 1 and so on, so presses alternate between the two-clip greeting and clip
      // 903.
      MainMenuGreetingToggle = MainMenuGreetingToggle == 1 ? 2 : 1;
      StopVoice();
      if (MainMenuGreetingToggle == 1)
        QueueGreeting();
      else
        QueueVoiceClip(10, 903, 0);
      break;
    case MAINMENU_SIGN_IN:
      ShowSignIn(2);
      break;
    case static_cast<uint32_t>(-1):
      GKStopSound(kAmbientLoop);
      break;
    default:
      break;
  }
  return flags;
}

void ResetMainMenu() {
  MainMenuVisits = 0;
  MainMenuGreetingToggle = 0;
  SlowMachine = -1;
  DriftSpeed = 100;
  DriftDirection = 1;
  DriftPhase = 0;
  volumeOpen = false;
  if (mask) mask->Remove();
  mask = nullptr;
  driftHomeTaken = false;
  driftHomeX = driftHomeW = 0;
  signInLastFrame = 0;
  gMainMenuHooks = kDefaultHooks;
}
