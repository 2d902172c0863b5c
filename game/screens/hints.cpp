/*
 * Runs three modal dialogs over the hint-marker table: a reader, a show/hide/edit menu and a
 * marker editor. Each Run function opens its dialog through RunDialog, the init callback fills the
 * controls, and the ProcessLogic callback turns clicks into DialogResult, which the menu and the
 * editor read to choose their next step. The reader and the editor both work on the table's
 * selected marker, and the editor clears that selection when it ends. lastMakeResult carries the
 * editor's outcome back to the menu.
 */
#include "game/screens/hints.h"

#include <cstring>
#include <string>

#include "engine/core/hotspot.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "game/framework/game_text.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/framework/voice_clips.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/edit/hintmarkers.h"
#include "game/machine/model/modelhooks.h"
#include "game/screens/blimble_title.h"
#include "game/screens/screen_pattern.h"

namespace {

constexpr int32_t kHelpContext = 29;
constexpr int32_t kTutorialMode = 6;
constexpr int32_t kNewSequence = 4, kExistingSequence = 8;
constexpr uint32_t kShownHelpNewHint = 0x08, kShownHelpEditHint = 0x10;

bool hintsVolume = false, promptVolume = false, makeVolume = false;
bool dialogShown = false;
// The text box shows the placeholder, not the marker's text.
bool placeholder = false;
int32_t lastMakeResult = 0;

// The marker being edited (null: a new one).
GKHotspot*& Edited() { return HintMarkerTable::selected; }

// Null means that SlotOf gave a negative slot for the selection, which is how the editor
// recognises a new marker; callers must test for it.
HintMarker* EditedMarker() {
  const int32_t slot = HintMarkerTable::SlotOf(Edited());
  return slot >= 0 ? &HintMarkerTable::markers[slot] : nullptr;
}

// An init callback run through RunDialog has to call this: it is the only sign that the dialog
// opened, and without it the loops of the menu and the editor would end without reading the
// result.
void Shown(ProgInterface*) { dialogShown = true; }

// Runs a dialog of "Hints.gkv"; false when it could not be shown.
bool RunDialog(const char* name, ScreenClickCallback click, ScreenInitCallback init) {
  // Both are cleared first so that a result or a shown mark left by an earlier dialog cannot pass
  // for this one's.
  DialogResult = DIALOG_NO_RESULT;
  dialogShown = false;
  RunModalDialog(name, click, init, nullptr);
  return dialogShown;
}

// Unless the placeholder shows, the box's text becomes the marker's; an
// empty text is kept as one space (a marker without text is a free slot).
void StoreText() {
  HintMarker* m = EditedMarker();
  if (!m || placeholder) return;
  const char* text = GKGetEditText(HINTMAKE_TEXT_ID);
  if (!text || !*text) text = " ";
  // Zeroing the whole buffer and copying at most its size less one keeps the text terminated;
  // whatever does not fit is cut off.
  std::memset(m->text, 0, sizeof(m->text));
  std::strncpy(m->text, text, sizeof(m->text) - 1);
  MachineModified = 1;
}

}  // namespace

// ---- Hints ------------------------------------------------------------------------------------------

void HintsInit(ProgInterface* screen, const char*) {
  Shown(screen);
  SetControlText(HINTS_TEXT_ID, HintMarkerTable::GetSelectedText());
  GKSetTrackCallback(HINTS_MOUTH_ID, ProfessorLipSync);
  ResetProfessorLipSync();
  HintMarkerTable::PlaySelectedVoice(1000);
}

uint32_t HintsProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case HINTS_CLOSE_ID:
      SetDialogResult(HINTS_CLOSE_ID);
      break;
    case HINTS_HELP_ID:
      ShowHelp(kHelpContext);
      break;
    case HINTS_REPLAY_ID:
      HintMarkerTable::PlaySelectedVoice(0);
      break;
    default:
      break;
  }
  return flags;
}

void RunHints() {
  if (!HintMarkerTable::HasSelectedMarker()) return;
  OpenScreenVolume(hintsVolume, "Hints.gkv");
  RunDialog("Hints.gki", HintsProcessLogic, HintsInit);
  StopVoice();
}

// ---- HintPrompt ---------------------------------------------------------------------------------------

void HintPromptInit(ProgInterface* screen, const char*) {
  Shown(screen);
  const bool shown = HintMarkerTable::IsShown();
  SetControlText(HINTPROMPT_STATUS_ID, GameText::Get(4, shown ? 15 : 16));
  HideControl(shown ? HINTPROMPT_SHOW_ID : HINTPROMPT_HIDE_ID);
  ShowControl(shown ? HINTPROMPT_HIDE_ID : HINTPROMPT_SHOW_ID);
}

uint32_t HintPromptProcessLogic(uint32_t id, uint32_t flags) {
  // Relies on close, edit, hide and show having consecutive ids, 19101 to 19104. The status text,
  // 19106, falls outside and leaves the dialog open.
  if (id >= HINTPROMPT_CLOSE_ID && id <= HINTPROMPT_SHOW_ID) SetDialogResult(static_cast<int32_t>(id));
  return flags;
}

void RunHintPrompt() {
  OpenScreenVolume(promptVolume, "Hints.gkv");
  if (!HintMarkerTable::HasMarkers()) {
    RunHintMake();
    return;
  }
  while (RunDialog("HintPrompt.gki", HintPromptProcessLogic, HintPromptInit)) {
    switch (DialogResult) {
      case HINTPROMPT_EDIT_ID:
        RunHintMake();
        // This continues the while loop, not the switch, so the menu opens again and its init
        // callback reads the shown state afresh.
        if (lastMakeResult == static_cast<int32_t>(HINTMAKE_OK_ID)) continue;
        return;
      case HINTPROMPT_HIDE_ID:
        HintMarkerTable::Hide();
        return;
      case HINTPROMPT_SHOW_ID:
        HintMarkerTable::Show(1);
        return;
      default:
        return;
    }
  }
}

// ---- HintMake -----------------------------------------------------------------------------------------

void HintMakeInit(ProgInterface* screen, const char*) {
  Shown(screen);
  HintMarker* m = EditedMarker();
  const bool isNew = m == nullptr;
  HideControl(isNew ? HINTMAKE_DELETE_ID : HINTMAKE_NEW_ID);
  GKSetButtonSequence(HINTMAKE_PLACE_ID, isNew ? kNewSequence : kExistingSequence);
  SetControlText(HINTMAKE_HEADING_ID, GameText::Get(4, isNew ? 17 : 18));
  // isNew must be tested first, since m is null then. A marker holding just the one space written
  // by Add or StoreText counts as having no text, so it gets the placeholder again.
  placeholder = isNew || std::strcmp(m->text, " ") == 0 || !m->text[0];
  SetControlText(HINTMAKE_TEXT_ID, placeholder ? GameText::Get(4, 19) : m->text);
  if (auto* box = dynamic_cast<GKIEditButton*>(GKFindButton(HINTMAKE_TEXT_ID))) {
    box->Track(GK_TRACK_LOST);
    box->ScrollTo(0);
  }
  uint32_t& seen = Profile.shownHelpFlags;
  // The bit is set as the clip is queued, so reopening the editor in RunHintMake's loop does not
  // queue the same clip again.
  if (isNew && !(seen & kShownHelpNewHint)) {
    seen |= kShownHelpNewHint;
    QueueVoiceClip(12, 3, 1000);
  } else if (!isNew && !(seen & kShownHelpEditHint)) {
    seen |= kShownHelpEditHint;
    QueueVoiceClip(12, 2, 0);
  }
}

uint32_t HintMakeProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case HINTMAKE_OK_ID:
    case HINTMAKE_DELETE_ID:
      StoreText();
      SetDialogResult(static_cast<int32_t>(id));
      break;
    case HINTMAKE_HELP_ID:
      ShowHelp(kHelpContext);
      break;
    case HINTMAKE_TEXT_ID:
      // The first press while the placeholder shows empties the box.
      if (placeholder) {
        placeholder = false;
        SetControlText(HINTMAKE_TEXT_ID, "");
      }
      break;
    case HINTMAKE_PLACE_ID:
      // A new marker starts at the playfield's x and y, with a space as text so that its slot does
      // not count as free. It becomes the selection before StoreText runs, because StoreText
      // writes to the selected marker. If Add gives no slot, the selection stays null and nothing
      // is stored.
      if (!Edited()) {
        const GKRect& r = PlayfieldRegion::Rect();
        const int32_t slot = HintMarkerTable::Add(r.x, r.y, " ");
        if (slot >= 0) Edited() = &HintMarkerTable::markers[slot].hotspot;
      }
      StoreText();
      SetDialogResult(HINTMAKE_PLACE_ID);
      break;
    default:
      break;
  }
  return flags;
}

void RunHintMake() {
  if (!Edited() && HintMarkerTable::count >= kHintMarkers) {
    AskGameText(4, 1, 0, 0);
    return;
  }
  OpenScreenVolume(makeVolume, "Hints.gkv");
  int32_t result = 0;
  // OK ends the loop, and so does placing outside the tutorial or a delete that DeleteSelected
  // confirms with true. Other results open the editor again, on the selection as it then stands.
  while (RunDialog("HintMake.gki", HintMakeProcessLogic, HintMakeInit)) {
    result = DialogResult;
    if (result == static_cast<int32_t>(HINTMAKE_OK_ID)) break;
    if (result == static_cast<int32_t>(HINTMAKE_PLACE_ID)) {
      if (Edited()) HintMarkerTable::DragSelected(true);
      if (GameMode != kTutorialMode) break;
      continue;
    }
    if (result == static_cast<int32_t>(HINTMAKE_DELETE_ID) && HintMarkerTable::DeleteSelected()) break;
  }
  lastMakeResult = result;
  // The selection is needed for the redraw, so it is cleared afterwards; the next editor then
  // starts on a new marker unless one is selected first. The tutorial step comes last, when this
  // state is already reset.
  if (Edited()) HintMarkerTable::InvalidateSelected(3);
  Edited() = nullptr;
  placeholder = false;
  if (GameMode == kTutorialMode) gScreenEntries.runTutorialStep();
}

int32_t LastHintMakeResult() { return lastMakeResult; }

void ResetHints() {
  hintsVolume = promptVolume = makeVolume = false;
  dialogShown = false;
  placeholder = false;
  lastMakeResult = 0;
}
