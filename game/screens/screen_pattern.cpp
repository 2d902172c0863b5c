/*
 * Helpers the screens share for working controls by id: hiding and showing them, filling their
 * texts, keeping a list's selection to one row, and putting words into game texts. They act
 * straight on the engine's hotspots and buttons and keep no state between calls; the flag that
 * stops a volume being opened twice belongs to the caller. The entry table is the one thing shared
 * here. It starts as a copy of the defaults, so a call through it works before a screen has been
 * installed.
 */
#include "game/screens/screen_pattern.h"

#include <string>

#include "engine/core/hotspot.h"
#include "engine/core/volume.h"
#include "engine/graphics/color.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "engine/interface/stringlistbox.h"
#include "game/framework/screens.h"
#include "game/screens/mainmenu.h"

namespace {
constexpr uint32_t kHiddenFlags = GK_HOT_HIDDEN | GK_HOT_DISABLED;

void MenuInstead() { ShowMainMenu(); }

constexpr ScreenEntries kDefaultEntries = {
    .showPlayfieldBlimble = MenuInstead,
    .showPlayfieldBuild = MenuInstead,
    .showPlayfieldHowTo = MenuInstead,
    .showPlayfield2Play = MenuInstead,
    .showPreferences = MenuInstead,
    .showBlimbleSelect = [](int32_t) { MenuInstead(); },
    .runProfIntro = [] {},
    .runProfDialog = [](int32_t) {},
    .runSaveLoad = [] {},
    .runLocking = [] {},
    .runEnvironment = [] {},
    .restartTutorial = [] {},
    .runTutorialStep = [] {},
    .currentTutorialStep = [] { return int32_t{0}; },
    .openFileDialog = [](const char*, const char*, int32_t) -> const char* { return nullptr; },
};
}  // namespace

ScreenEntries gScreenEntries = kDefaultEntries;

void ResetScreenEntries() { gScreenEntries = kDefaultEntries; }

void OpenScreenVolume(bool& opened, const char* name) {
  if (opened) return;
  opened = true;
  GKAddVolume(name, 1);
}

void HideControl(uint32_t id) { GKSetHotspotFlags(kHiddenFlags, id, 0); }

void ShowControl(uint32_t id) {
  GKClearHotspotFlags(kHiddenFlags, id, 0);
  GKSetHotspotRedraw(1, id, 0);
}

bool IsControlHidden(uint32_t id) { return (GKGetHotspotFlags(id, 0) & GK_HOT_HIDDEN) != 0; }

void ToggleControl(uint32_t id) {
  if (IsControlHidden(id))
    ShowControl(id);
  else
    HideControl(id);
}

void SetControlText(uint32_t id, const char* text) { GKSetEditText(id, text ? text : "", -1); }

void ShowLongOrShortFrame(uint32_t textId, uint32_t longId, uint32_t shortId) {
  int32_t lines = 0;
  if (auto* box = dynamic_cast<GKIEditButton*>(GKFindButton(textId))) lines = box->GetLineCount();
  // 11 lines still take the short frame, 12 the long one. Without such an edit control the count
  // stays 0 and the short frame shows.
  const bool longText = lines > 11;
  const uint32_t other = longText ? shortId : longId;
  HideControl(other);
  GKEraseButton(other);
  ShowControl(longText ? longId : shortId);
}

void SetControlShadow(uint32_t id, int32_t dx, int32_t dy) {
  SetButtonTextShadow(id, static_cast<GKColor>(0x1FFFFFF), dx, dy);
}

int32_t SelectedListRow(uint32_t id) {
  GKIStringListBox* list = GKFindStringListBox(id);
  if (!list) return -1;
  for (int32_t i = 0; i < list->Items().GetSize(); ++i)
    if (list->IsSelected(i)) return i;
  return -1;
}

void SelectListRow(uint32_t id, int32_t row) {
  GKIStringListBox* list = GKFindStringListBox(id);
  if (!list) return;
  // A row that is already selected is left alone here. A row beyond the end ends like -1, with
  // nothing selected.
  for (int32_t i = 0; i < list->Items().GetSize(); ++i)
    if (i != row && list->IsSelected(i)) list->SelectItem(i, 0);
  if (row >= 0 && row < list->Items().GetSize()) list->SelectItem(row, 1);
  GKSetHotspotRedraw(1, id, 0);
}

const char* CurrentScreenName() { return CurrentScreenFile(); }

std::string FormatWords(const char* text, const char* a, const char* b) {
  std::string out;
  const char* words[2] = {a ? a : "", b ? b : ""};
  int used = 0;
  // Inserted words are never scanned again, so a "%s" inside a user's name stays plain text. "50%
  // of %s" with "Ann" gives "50% of Ann"; a third "%s" is copied unchanged.
  for (const char* p = text ? text : ""; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && used < 2) {
      out += words[used++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}
