/*
 * Shows a message box built in code, with up to two buttons, and returns the choice as a number.
 * MessageDialog stores the texts in dlg and runs the modal loop; BuildMessageDialog measures those
 * texts and lays out the panel, the buttons and an extra control for hot keys. Clicks and hot keys
 * both end in MessageDialogClick, which sets the dialog result. LoadGenericResources has to
 * succeed first, since bitmaps and fonts are shared through res.
 */
#include "game/framework/message_dialog.h"

#include <algorithm>
#include <cctype>

#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/intsqrt.h"
#include "engine/core/memory.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/font.h"
#include "engine/graphics/textcontrol.h"
#include "engine/interface/interface.h"
#include "game/framework/game_text.h"
#include "game/framework/screens.h"

namespace {

// Margins as left, top, right, bottom.
struct Margins {
  int32_t l, t, r, b;
};
constexpr Margins kFrame{40, 51, 43, 56};
constexpr Margins kTextInset{16, 10, 11, 15};
constexpr Margins kButtonRow{15, 55, 14, 20};
constexpr Margins kFirstButton{36, 10, 33, 17};
constexpr Margins kSecondButton{36, 10, 33, 17};

constexpr int32_t kButtonHeight = 45;
constexpr int32_t kMinButtonWidth = 129;
constexpr int32_t kMinTextW = 288, kMinTextH = 80;

struct Resources {
  bool volumeAdded = false;
  GKBitmapTable* frame = nullptr;  // "Generic.gkb"
  GKBitmapTable* fill = nullptr;   // "GenericFill.gkb"
  GKFont* labelFont = nullptr;     // "Generic.gkf"
  GKFont* textFont = nullptr;      // "GenericText.gkf"
};
Resources res;

// The dialog on screen, one at a time. The three texts are borrowed pointers, and textW and textH
// are set by MeasureText for both layout and drawing.
struct Showing {
  const char* text = nullptr;
  const char* first = nullptr;
  const char* second = nullptr;
  bool showing = false;
  int32_t textW = 0, textH = 0;
} dlg;

// A made-in-code interface: the message dialog's controls under its group.
class MessageInterface : public ProgInterface {
 public:
  void Take(uint32_t group, const GKRect& bounds) { Adopt(group, bounds); }
};

int32_t ButtonWidth(const char* label) {
  // The 75 covers the 36 + 33 label margins with 6 to spare. A label 60 wide gives 135, while one
  // of 53 gives 128 and is raised to 129.
  const int32_t w = (res.labelFont ? res.labelFont->GetTextWidth(label, -1, false) : 0) + 75;
  return w <= 128 ? kMinButtonWidth : w;
}

// Picks a wrapping width that makes the text block about 6.4 times as wide as high, then widens it
// for the buttons. A text 1000 wide on one line and 16 high gives 16000 * 8 / 20 = 6400, root 80,
// so it wraps at 320. Needs res.textFont, and dlg's labels already set.
void MeasureText(const char* text) {
  GKFontTextControl control(res.textFont);
  control.SetText(text);
  const int64_t a = res.textFont->GetTextWidth(text, -1, false);
  const int64_t b = res.textFont->GetHeight();
  // Computed in 64 bits and capped, because the root takes a 32-bit value and a long text could
  // overflow it.
  const int64_t product = std::min<int64_t>(a * b * 8 / 20, 0xFFFFFFFF);
  const int32_t c = static_cast<int32_t>(GKIntSqrt(static_cast<uint32_t>(product)));
  // At least 1 wide even for an empty text, and tall enough that only the width decides the
  // wrapping.
  control.SetRect(GKRect(0, 0, std::max(4 * c, 1), 0x7FFF));
  control.SetFlags(GK_TEXT_MULTILINE);
  int32_t w = 0, h = 0;
  control.GetTextExtent(&w, &h);
  int32_t need = 0;
  if (dlg.first) need += ButtonWidth(dlg.first);
  if (dlg.second) need += ButtonWidth(dlg.second);
  if (dlg.first && dlg.second) need -= 10;
  // The block is never narrower than the button row needs: two 129 wide buttons ask for 248, so
  // the 288 minimum still decides.
  dlg.textW = std::max({w + 2, kMinTextW, need});
  dlg.textH = std::max(h, kMinTextH);
}

// The label character a hot key answers to: after a single '&', else none.
int32_t MnemonicOf(const char* label) {
  for (const char* p = label; p && *p; ++p) {
    if (*p != '&') continue;
    if (p[1] == '&') {
      ++p;
      continue;
    }
    return p[1] ? static_cast<unsigned char>(p[1]) : 0;
  }
  return 0;
}

bool SameLetter(int32_t a, int32_t b) {
  // tolower is defined only for unsigned char values and EOF, so accented letters must not arrive
  // as negative numbers.
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// A press on the panel of a dialog without buttons.
uint32_t PanelTrack(GKHotspot*, uint32_t state) {
  if ((state & GK_TRACK_OVER) && (GKInput.buttons[0] & GK_BUTTON_PRESSED)) return GK_TRACK_NOTIFY | GK_TRACK_CONSUMED;
  return 0;
}

}  // namespace

// ---- Buttons ------------------------------------------------------------------------------

GenericTextButton::GenericTextButton(GKInterface* owner, int32_t kind) : GKIPushButton(owner, 12, nullptr) {
  buttonKind = kind;
  SetBehaviour(8);
  flags |= GK_HOT_TRACK_ALWAYS;
}

GKRect GenericTextButton::LabelArea() const {
  // A 129 by 45 button leaves a label area of 60 by 18. Draw centres the text in it and Track uses
  // it as the clickable area.
  const Margins& m = buttonKind == 1 ? kFirstButton : buttonKind == 2 ? kSecondButton : kTextInset;
  return GKRect(x + m.l, y + m.t, w - m.l - m.r, h - m.t - m.b);
}

void GenericTextButton::Draw() {
  GKBuffer* b = buffer ? buffer : GKGetCurrentBuffer();
  if (!b) return;
  // Each look takes three cells (left, middle, right) and each kind three looks: kind 1 uses cells
  // 8 to 16 and kind 2 uses 17 to 25, so kind 2 in state 2 starts at 23.
  const int32_t stateAdd = state == 1 ? 3 : state == 2 ? 6 : 0;
  const uint32_t colour = state == 1 ? 0x1646464 : 0x1000000;
  GKRedrawBehindButton(id, *this, 0);
  if (buttonKind != 0 && res.frame) {
    const int32_t first = (buttonKind == 1 ? 8 : 17) + stateAdd;
    GKBitmap* left = (*res.frame)[first];
    GKBitmap* middle = (*res.frame)[first + 1];
    GKBitmap* right = (*res.frame)[first + 2];
    if (left && right) {
      b->Draw(left, x, y, 0);
      const int32_t rightX = x + w - right->width;
      b->Draw(right, rightX, y, 0);
      if (middle && middle->width > 0) {
        GKRect keep;
        b->GetClipRect(keep);
        // The middle cell is tiled between the two ends. Clipping to that gap keeps the last tile
        // from painting over the right end, and intersecting with the old clip keeps a partial
        // redraw partial.
        GKRect between(x + left->width, y, rightX - x - left->width, h);
        between.Intersect(keep);
        if (!between.IsEmpty()) {
          b->SetClipRect(between);
          for (int32_t px = x + left->width; px < rightX; px += middle->width) b->Draw(middle, px, y, 0);
          b->SetClipRect(keep);
        }
      }
    }
  }
  if (label && res.labelFont) {
    // The text is drawn with b as the current buffer; the previous buffer and colour are put back
    // afterwards.
    GKBuffer* previous = GKSetCurrentBuffer(b);
    const uint32_t oldColour = b->SetColor(colour);
    GKFontTextControl text(res.labelFont);
    text.SetText(label);
    text.SetRect(LabelArea());
    text.SetFlags(GK_TEXT_CENTRE | GK_TEXT_VCENTRE);
    text.Draw();
    b->RestoreColor(oldColour);
    b->AddDirtyRect(LabelArea(), 1);
    GKSetCurrentBuffer(previous);
  }
}

// Narrows the hot area to the label by dropping GK_TRACK_OVER outside it, then leaves the press
// logic to the base class. The edges are inclusive: a 129 wide button at x 100 reacts from 136 to
// 196.
uint32_t GenericTextButton::Track(uint32_t trackState) {
  const GKRect area = LabelArea();
  const bool inside = GKInput.buffer == buffer && GKInput.mouseX >= area.x && GKInput.mouseX <= area.x + area.w &&
                      GKInput.mouseY >= area.y && GKInput.mouseY <= area.y + area.h;
  if (!inside) trackState &= ~GK_TRACK_OVER;
  const int32_t before = state;
  const uint32_t result = GKIPushButton::Track(trackState);
  // No animation frames to step: a change of state is a redraw.
  if (state != before) redrawCount = std::max(redrawCount, 1);
  return result;
}

// ---- Resources ------------------------------------------------------------------------------

bool LoadGenericResources() {
  if (!res.volumeAdded) {
    GKAddVolume("Generic.gkv", 1);
    res.volumeAdded = true;
  }
  if (!res.frame) {
    res.frame = GKBitmapTable::Load("Generic.gkb", 2);
    res.fill = GKBitmapTable::Load("GenericFill.gkb", 2);
    if (res.frame) res.frame->AddLock(1);
    if (res.fill) res.fill->AddLock(1);
  }
  if (!res.labelFont) res.labelFont = GKFont::Load("Generic.gkf");
  if (!res.textFont) res.textFont = GKFont::Load("GenericText.gkf");
  GameText::Load();
  if (!res.frame) {
    GKTrace("Couldn't load generic bitmap files!");
    return false;
  }
  if (!res.labelFont || !res.textFont) {
    GKTrace("Couldn't load or create generic font!");
    return false;
  }
  return true;
}

// Refuses while a dialog is up, because dlg holds the texts of only one.
bool CanShowMessageDialog() { return !dlg.showing && res.frame && res.labelFont && res.textFont; }

// Either pointer may be null. Both sizes are 0 until a dialog is measured, and again once it has
// closed.
void MessageDialogTextSize(int32_t* w, int32_t* h) {
  if (w) *w = dlg.textW;
  if (h) *h = dlg.textH;
}

// ---- The dialog ----------------------------------------------------------------------------

ProgInterface* BuildMessageDialog() {
  if (!res.textFont || !dlg.text) return nullptr;
  MeasureText(dlg.text);
  const bool anyButton = dlg.first || dlg.second;
  const int32_t panelW = dlg.textW + kFrame.l + kFrame.r + kTextInset.l + kTextInset.r;
  const int32_t panelH = dlg.textH + kFrame.t + kFrame.b + kTextInset.t + kTextInset.b + (anyButton ? kButtonRow.t : 0);

  auto* dialog = new MessageInterface();
  dialog->Take(MESSAGE_PANEL_ID, GKRect(0, 0, panelW, panelH));

  auto* panel = new GKIUserButton(dialog, GK_BUTTON_USER, nullptr);
  panel->id = MESSAGE_PANEL_ID;
  panel->group = MESSAGE_PANEL_ID;
  panel->redrawCount = 1;
  panel->flags |= 0x500;
  panel->drawCallback = DrawMessageDialogBody;
  if (!anyButton) {
    // Its click ends the dialog: tracked (and never taken for the dialog's
    // still picture) only then.
    panel->flags = (panel->flags & ~GK_HOT_NO_TRACK) | GK_HOT_TRACK_ALWAYS;
    panel->trackCallback = PanelTrack;
  }
  panel->x = 0;
  panel->y = 0;
  panel->w = panelW;
  panel->h = panelH;

  const int32_t buttonY = panelH - kFrame.b - kButtonRow.t;
  // A button of the row at x (centred when alone), its width from its label.
  auto button = [&](int32_t kind, const char* label, uint32_t flags, bool alone, auto xOf) -> GenericTextButton* {
    if (!label) return nullptr;
    auto* b = new GenericTextButton(dialog, kind);
    b->id = kind == 1 ? MESSAGE_FIRST_ID : MESSAGE_SECOND_ID;
    b->label = label;
    b->flags |= flags;
    b->w = ButtonWidth(label);
    b->h = kButtonHeight;
    b->x = alone ? (panelW - b->w) / 2 : xOf(b->w);
    b->y = buttonY;
    return b;
  };
  // Each button is centred in its half but kept inside the frame. At panel width 398 with two 129
  // wide buttons, the first wants 35 and is pushed to 55, the second wants 234 and is pulled to
  // 212; a lone one sits at 134. A lone first button also carries the cancel flag.
  GenericTextButton* first = button(1, dlg.first, dlg.second ? 0x191 : 0x191 | GK_HOT_CANCEL, !dlg.second,
                                    [&](int32_t w) { return std::max((panelW / 2 - w) / 2, kFrame.l + kButtonRow.l); });
  GenericTextButton* second = button(2, dlg.second, 0x1A1, !dlg.first, [&](int32_t w) {
    return std::min(panelW / 2 + (panelW / 2 - w) / 2, panelW - (kFrame.r + kButtonRow.r) - w);
  });
  auto* hotkeys = new GKIUserButton(dialog, GK_BUTTON_USER, nullptr);
  hotkeys->id = MESSAGE_HOTKEY_ID;
  hotkeys->redrawCount = 1;
  hotkeys->flags |= GK_HOT_TRACK_ALWAYS;
  hotkeys->trackCallback = MessageDialogHotkeys;

  GKIButton* chain[] = {panel, first, second, hotkeys};
  // Buttons that were not made are null and skipped. The shared group is what ties the controls to
  // this dialog.
  for (GKIButton* c : chain) {
    if (!c) continue;
    c->group = MESSAGE_PANEL_ID;
    c->redrawCount = 1;
    GKAddHotspot(c);
  }
  return dialog;
}

void DrawMessageDialogBody(GKHotspot* panel) {
  GKBuffer* b = panel->buffer ? panel->buffer : GKGetCurrentBuffer();
  if (!b || !res.frame) return;
  // The backing starts two thirds into the frame's edge cells, so it runs under their inner third:
  // a 30 wide left cell insets it by 20. A missing cell counts as 0.
  auto side = [](GKBitmap* cell, bool width) { return cell ? (width ? cell->width : cell->height) * 2 / 3 : 0; };
  GKRect back(panel->x + side((*res.frame)[3], true), panel->y + side((*res.frame)[1], false), 0, 0);
  back.w = panel->w - (back.x - panel->x) - side((*res.frame)[4], true);
  back.h = panel->h - (back.y - panel->y) - side((*res.frame)[6], false);
  GKRect keep;
  b->GetClipRect(keep);
  back.Intersect(keep);
  if (!back.IsEmpty() && res.fill) {
    b->SetClipRect(back);
    b->Draw((*res.fill)[0], back.x, back.y, 0);
    b->SetClipRect(keep);
  }
  // Drawn after the backing and without its own centre, which would otherwise cover the fill.
  b->DrawFramedPanel(res.frame, 0, *panel, GK_PANEL_NO_CENTRE);
  if (res.textFont && dlg.text) {
    GKBuffer* previous = GKSetCurrentBuffer(b);
    GKFontTextControl text(res.textFont);
    text.SetText(dlg.text);
    text.SetFlags(0x27);
    const uint32_t oldColour = b->SetColor(0x1C0C0C0);
    // Drawn twice: light grey first, then black one pixel up and left, leaving a light edge at the
    // lower right. oldColour is taken at the first SetColor, so the original colour is what comes
    // back.
    text.SetRect(GKRect(panel->x + kFrame.l + kTextInset.l, panel->y + kFrame.t + kTextInset.t, dlg.textW, dlg.textH));
    text.Draw();
    b->SetColor(0x1000000);
    text.SetRect(GKRect(panel->x + kFrame.l + kTextInset.l - 1, panel->y + kFrame.t + kTextInset.t - 1, dlg.textW,
                        dlg.textH));
    text.Draw();
    b->RestoreColor(oldColour);
    GKSetCurrentBuffer(previous);
  }
  b->AddDirtyRect(*panel, 1);
}

// First button gives 1, second gives 0. The panel gives -1, and only when there are no buttons, so
// a stray click beside them does not close the dialog.
uint32_t MessageDialogClick(uint32_t id, uint32_t flags) {
  if (id == MESSAGE_FIRST_ID) SetDialogResult(1);
  if (id == MESSAGE_SECOND_ID) SetDialogResult(0);
  if (id == MESSAGE_PANEL_ID && !dlg.first && !dlg.second) SetDialogResult(-1);
  return flags;
}

// A marked letter wins at once over a label's first letter, and a first letter shared by both
// labels chooses nothing. With "Oui" and "N&on", typing o picks the second; with "Oui" and
// "Ouvrir" it picks neither. Characters up to 64, digits and space among them, are ignored, as are
// keys typed while a hotspot is captured.
uint32_t MessageDialogHotkeys(GKHotspot* control, uint32_t) {
  if (GKCapturedHotspot || GKInput.character <= 64) return 0;
  const int32_t typed = GKInput.character;
  uint32_t chosen = 0;
  bool byFirstLetter = false;
  const char* labels[2] = {dlg.first, dlg.second};
  const uint32_t ids[2] = {MESSAGE_FIRST_ID, MESSAGE_SECOND_ID};
  for (int i = 0; i < 2; ++i) {
    const char* label = labels[i];
    if (!label) continue;
    const int32_t mnemonic = MnemonicOf(label);
    if (mnemonic && SameLetter(mnemonic, typed)) {
      chosen = ids[i];
      byFirstLetter = false;
      break;
    }
    if (SameLetter(static_cast<unsigned char>(label[0]), typed)) {
      if (byFirstLetter) {
        chosen = 0;  // two labels begin with it: no choice
        break;
      }
      chosen = ids[i];
      byFirstLetter = true;
    }
  }
  if (chosen == 0) return 0;
  // Reports the button's id instead of the control's own, so the handler sees it as a click on
  // that button.
  if (control->notifyCallback) control->notifyCallback(chosen, 0);
  return GK_TRACK_CONSUMED;
}

const char* MessageDialogText() { return dlg.showing ? dlg.text : nullptr; }

// Returns 1 or 0 for the buttons and -1 for no choice, which also covers a null text, missing
// resources or a dialog already up. The texts are not copied into dlg, so they must stay valid
// until this returns.
int32_t MessageDialog(const char* text, const char* first, const char* second) {
  GKSetCursor(GK_CURSOR_WAIT, GK_CURSOR_APPLY);
  if (!text || !CanShowMessageDialog()) return -1;
  dlg.text = text;
  dlg.first = first;
  dlg.second = second;
  // Set before the modal loop, so a nested call is refused and cannot overwrite the texts on
  // screen.
  dlg.showing = true;
  // The dialog loop serves the dialog's group and those above it.
  const uint32_t oldGroup = GKLastInterfaceGroup;
  GKLastInterfaceGroup = MESSAGE_PANEL_ID;
  RunModalDialog("Generic.", MessageDialogClick, nullptr, nullptr);
  GKLastInterfaceGroup = oldGroup;
  int32_t result = DialogResult;
  // Frees the dialog for the next call and drops the borrowed pointers.
  dlg = Showing{};
  if (result == DIALOG_NO_RESULT) result = -1;
  return result;
}

int32_t MessageDialogByIds(int32_t textId, int32_t firstId, int32_t secondId) {
  auto lookup = [](int32_t id) -> const char* {
    if (id <= 0) return nullptr;
    // Ids below 1000 count from 1 in the game's text table, so 5 becomes 1000004; larger ones are
    // used as they are. Zero or less means no text, hence no button.
    return GKGetText(id < 1000 ? GAME_TEXT_FIRST_ID + id - 1 : id);
  };
  return MessageDialog(lookup(textId), lookup(firstId), lookup(secondId));
}

void ResetMessageDialog() {
  // The uses taken at load go back too, so a reset does not leak the tables.
  if (res.frame) {
    res.frame->AddLock(-1);
    res.frame->Remove();
  }
  if (res.fill) {
    res.fill->AddLock(-1);
    res.fill->Remove();
  }
  if (res.labelFont) res.labelFont->Remove();
  if (res.textFont) res.textFont->Remove();
  // Clearing the record also forgets the volume, so the next LoadGenericResources adds it and
  // loads everything again.
  res = Resources{};
  dlg = Showing{};
}

const char* ShownMessageText() { return dlg.showing ? dlg.text : nullptr; }
