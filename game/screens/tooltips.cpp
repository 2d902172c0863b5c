/*
 * Shows a small text window near the control under the mouse once it has rested there, and takes
 * it down after a time, when the mouse leaves or when the option is off. UpdateToolTips is meant
 * to be called repeatedly: it finds the control, gets its text number from ToolTipKey and moves
 * the hover timer on. When the time is up, Prepare loads and measures the text, and Show, which
 * relies on those measurements, places and draws the window. All of them share the one State g.
 */
#include "game/screens/tooltips.h"

#include <cstring>

#include "engine/core/app.h"
#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/intsqrt.h"
#include "engine/core/keyedtable.h"
#include "engine/core/text.h"
#include "engine/core/window.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/font.h"
#include "engine/graphics/textcontrol.h"
#include "engine/graphics/winbuffer.h"
#include "engine/interface/button.h"
#include "engine/interface/interface.h"
#include "engine/interface/stringlistbox.h"
#include "game/framework/profile.h"
#include "game/framework/program_loop.h"
#include "game/framework/screens.h"
#include "game/machine/edit/hintmarkers.h"
#include "game/machine/model/modelhooks.h"
#include "pf/constants.h"
#include "pf/time.h"
#include "pf/window.h"

namespace {

constexpr int32_t kTextFirstId = 90000;
constexpr uint32_t kHintsButton = 25002;
constexpr uint32_t kSolvedIndicator = 25038;
constexpr uint32_t kSeriesList = 16008;

// hovered stays set after a tip times out, which keeps it from coming back until the mouse leaves.
// armed is true while the first delay runs. since marks the start of the hover, then the moment
// the tip was due.
struct State {
  uint32_t id = 0;       // the control under the mouse
  int32_t key = 0;       // its key
  int32_t shownKey = 0;
  GKHotspot* hovered = nullptr;
  bool armed = false;
  uint32_t since = 0;
  pf::Wnd window = 0;
  GKWinBuffer* buffer = nullptr;
  GKRect rect;
  GKFont* font = nullptr;
  GKBitmapTable* background = nullptr;
  bool loaded = false;
  bool textsRead = false;
  std::string text;
  int32_t width = 0, height = 0;
};
State g;

// An edit box can hold the capture without a button being down, so UpdateToolTips does not count
// it as a press.
bool IsEditBox(const GKHotspot* h) {
  return h && (h->flags & GK_HOT_FROM_FILE) && (h->kind == GK_BUTTON_EDIT || h->kind == GK_BUTTON_TEXT_BOX);
}

// Every line of "ToolTips.gkt" that starts with a digit, keyed by the number
// at its start.
void ReadTexts() {
  // Set before the load, so a missing file is reported once and not at every hover.
  g.textsRead = true;
  GKText* table = GKLoadText(kTextFirstId, "ToolTips.gkt", 0);
  if (!table) {
    GKTrace("ToolTips\nCan't load ToolTips.gkt.");
    return;
  }
  const int32_t first = table->GetFirstId();
  for (int32_t i = 0; i < table->GetCount(); ++i) {
    const char* line = table->GetString(first + i);
    if (!line || line[0] < '0' || line[0] > '9') continue;
    uint32_t key = 0;
    // The bound on key stops after at most six digits, far from overflow.
    for (const char* p = line; *p >= '0' && *p <= '9' && key < 100000; ++p) key = key * 10 + static_cast<uint32_t>(*p - '0');
    // The text starts at the seventh character whatever the number's length: "25016 Run" stores
    // "Run" under 25016. Shorter lines add nothing.
    if (std::strlen(line) > 6) GKStringTableAdd(GK_TABLE_TOOLTIPS, key, line + 6);
  }
  GKUnloadText(first);
}

void Hide() {
  if (g.window) GKDestroyWindow(g.window);
  g.window = 0;
  delete g.buffer;
  g.buffer = nullptr;
  g.shownKey = 0;
}

// The text laid out: false when the key has no tooltip.
bool Prepare(int32_t key) {
  // The flag is set even when a load fails, so it is not tried again. Without a font there are no
  // tips; without a background Show fills a plain colour.
  if (!g.loaded) {
    g.loaded = true;
    g.font = GKFont::Load("ToolTips.gkf");
    if (!g.font) GKTrace("Can't load the tooltip font.");
    g.background = GKBitmapTable::Load("ToolTips.gkb", 2);
    if (!g.background) GKTrace("Can't load the background");
  }
  if (!g.textsRead) ReadTexts();
  const char* text = key > 0 ? GKStringTableGet(GK_TABLE_TOOLTIPS, static_cast<uint32_t>(key)) : nullptr;
  // A key of 0 or less, an empty text and one starting with '*' all mean no tooltip.
  if (!text || !*text || text[0] == '*' || !g.font) return false;
  g.text = text;
  GKFontTextControl layout(g.font);
  layout.SetText(g.text.c_str());
  const int32_t w = layout.GetTextWidth(g.text.c_str(), -1, false);
  const int32_t h = layout.GetTextHeight(g.text.c_str(), -1);
  // Picks a wrapping width from the area of the text on one line, for a box much wider than tall.
  // 300 by 20 gives 1600, root 40, width 240, so it wraps; 60 by 20 gives about 102 and stays on
  // one line. The sum is done in 64 bits and clamped for GKIntSqrt.
  const uint64_t area = static_cast<uint64_t>(w > 0 ? w : 0) * static_cast<uint64_t>(h > 0 ? h : 0) * 8 / 30;
  const int32_t wrap = 6 * static_cast<int32_t>(GKIntSqrt(area > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(area)));
  layout.SetFlags(GK_TEXT_MULTILINE);
  layout.SetRect(GKRect(0, 0, wrap > 0 ? wrap : w, 0x7FFF));
  int32_t lw = 0, lh = 0;
  layout.GetTextExtent(&lw, &lh);
  g.width = lw + 2;
  g.height = lh;
  return true;
}

void Show(const GKHotspot* control, int32_t mx, int32_t my) {
  // Controls numbered 50000 and up get no window.
  if (g.window || g.text.empty() || control->id >= 50000) return;
  GKBuffer* source = control->buffer;
  pf::Wnd own = source ? source->GetWindow() : 0;
  GKRect area(0, 0, source ? source->GetWidth() : 800, source ? source->GetHeight() : 600);
  if (own) {
    pf::Rect r;
    if (pf::GetClientRect(own, r)) area = GKRect(0, 0, r.right - r.left, r.bottom - r.top);
  }
  const int32_t w = g.width + 4, h = g.height + 4;
  // Right of and below the mouse by default, on the other side when that would overflow. In an 800
  // by 600 area, mouse x 700 with a text 150 wide gives 540, and mouse y 570 with height 30 gives
  // 520.
  int32_t x = mx + 10 + w > area.x + area.w ? mx - g.width - 10 : mx + 10;
  int32_t y = my + 20 + g.height > area.y + area.h - 5 ? my + 20 - g.height - 40 : my + 20;
  // Always a child of the main window, at the point mapped into its client
  // area (the game opens no modeless dialog to put it in).
  if (!GKMainWindow) return;
  if (own) {
    pf::Point p{x, y};
    pf::ClientToScreen(own, p);
    pf::ScreenToClient(GKMainWindow, p);
    pf::Rect client;
    pf::GetClientRect(GKMainWindow, client);
    x = p.x > client.right - w - 14 ? client.right - w - 14 : p.x;
    y = p.y > client.bottom - h - 14 ? client.bottom - h - 14 : p.y;
    // The lower limit comes last, so a tip too big for the window keeps its top left corner in
    // view.
    x = x < 10 ? 10 : x;
    y = y < 10 ? 10 : y;
  }
  g.window = GKWindow::CreateChild("", nullptr, pf::WS_CHILD | pf::WS_VISIBLE, x, y, w, h);
  if (!g.window) return;
  // Shown without activation, so the keyboard focus stays where it was.
  pf::ShowWindow(g.window, pf::SW_SHOWNOACTIVATE);
  g.buffer = new GKWinBuffer(g.window, 16, true);
  g.rect = GKRect(x, y, w, h);
  GKBuffer* previous = GKSetCurrentBuffer(g.buffer);
  g.buffer->Prepare(0);
  const GKRect whole(0, 0, w, h);
  if (g.background) g.buffer->DrawFramedPanel(g.background, 0, whole, GK_PANEL_TILE_CENTRE);
  else g.buffer->FillRect(whole, static_cast<GKColor>(0x1FFFFE0));
  GKFontTextControl text(g.font);
  text.SetText(g.text.c_str());
  text.SetFlags(GK_TEXT_MULTILINE);
  GKFont* oldFont = g.buffer->SetFont(g.font);
  uint32_t oldColour = g.buffer->SetColor(static_cast<GKColor>(0x1FFFFFF));
  // The text is drawn twice, first one pixel down and right, then on top in the second colour,
  // which gives it an edge.
  text.SetRect(GKRect(2, 2, g.width, g.height + 2));
  text.Draw();
  g.buffer->RestoreColor(oldColour);
  oldColour = g.buffer->SetColor(static_cast<GKColor>(0x1000000));
  text.SetRect(GKRect(1, 1, g.width, g.height + 2));
  text.Draw();
  g.buffer->RestoreColor(oldColour);
  g.buffer->SetFont(oldFont);
  g.buffer->Finish(0);
  g.buffer->Show(whole);
  GKSetCurrentBuffer(previous);
  g.shownKey = g.key;
}

}  // namespace

int32_t ToolTipKey(uint32_t id, int32_t mode) {
  const bool variant = (mode == 2 && (id == 25016 || id == 25001)) || (mode == 0 && (id == 25002 || id == 25016)) ||
                       (mode == 6 && (id == 25002 || id == 25007)) || (mode == 1 && id == 25007);
  if (variant) {
    // Some controls have a text for each mode: 25016 in mode 2 gives 25316. The hints button adds
    // 50 while the markers are hidden, so in mode 0 it is 25102 or 25152.
    int32_t key = static_cast<int32_t>(id) + mode * 100 + 100;
    if (id == kHintsButton && !HintMarkerTable::IsShown()) key += 50;
    return key;
  }
  // Outside loop type 1 these ids give 0, which Prepare rejects.
  if (id >= 19500 && id <= 19550) return GetProgramLoopType() == 1 ? static_cast<int32_t>(id) : 0;
  if (id == kSolvedIndicator) return GKGetButtonFrame(id) != 0 ? 25088 : 25038;
  if (id == kSeriesList) {
    const GKIStringListBox* list = GKFindStringListBox(id);
    // The key follows the row under the cursor, row 3 giving 16111, so moving along the list
    // counts as a change of key.
    return 16108 + (list ? list->GetCursorItem() : 0);
  }
  return static_cast<int32_t>(id);
}

void UpdateToolTips() {
  if (!(Profile.optionFlags & TOOLTIP_OPTION)) {
    if (g.window) Hide();
    return;
  }
  const uint32_t now = pf::TimeMs();
  GKHotspot* under = nullptr;
  int32_t mx = 0, my = 0;
  // While something is held no control is looked for, so an open tip closes as if the mouse had
  // left.
  const bool held = (GKCapturedHotspot && !IsEditBox(GKCapturedHotspot)) || GKInput.buttons[0] != 0 ||
                    GKInput.buttons[1] != 0;
  if (!held) {
    GKBuffer* buffer = GKInput.buffer;
    // The mouse may be over the tip itself; looking in the control's own buffer keeps the tip from
    // closing itself.
    if (g.buffer && buffer == g.buffer && g.hovered) buffer = g.hovered->buffer;
    GKGetMousePos(buffer, &mx, &my);
    for (GKHotspot* h = GKFirstHotspot(); h; h = h->next) {
      if ((h->flags & GK_HOT_DISABLED) || h->buffer != buffer) continue;
      if (mx < h->x || my < h->y || mx >= h->x + h->w || my >= h->y + h->h) continue;
      // With a dialog open, controls of other groups behind it are passed over.
      if (DialogDepth > 0 && h->group != GKLastInterfaceGroup) continue;
      if (GameMode == 2 && h->id == kHintsButton) continue;
      under = h;
      break;
    }
  }
  const uint32_t id = under ? under->id : 0;
  const int32_t key = under ? ToolTipKey(id, GameMode) : 0;
  const bool keyChanged = id != 0 && id == g.id && key != g.key;
  g.id = id;
  g.key = key;
  // Leaving a control or changing its key ends the hover and returns; the next call begins the new
  // one, so its delay starts afresh.
  if ((g.hovered && g.hovered != under) || keyChanged) {
    g.hovered = nullptr;
    if (g.window) Hide();
    g.armed = false;
    return;
  }
  if (under && under != g.hovered) {
    g.hovered = under;
    g.armed = true;
    g.since = now;
  } else if (g.window && now - g.since >= static_cast<uint32_t>(TOOLTIP_HIDE_MS)) {
    // hovered is kept and armed is already false, so the tip does not return while the mouse
    // stays.
    Hide();
  } else if (g.armed && now - g.since >= static_cast<uint32_t>(TOOLTIP_SHOW_MS)) {
    // Disarmed before the attempt, so a control without a text is tried once per hover. since
    // restarts here, making the hiding time count from now. under cannot be null, because armed is
    // set together with hovered and cleared when the mouse leaves.
    g.armed = false;
    g.since = now;
    if (Prepare(key)) Show(under, mx, my);
  }
}

ToolTipView CurrentToolTip() {
  ToolTipView v;
  if (!g.window) return v;
  v.window = g.window;
  v.rect = g.rect;
  v.text = g.text;
  v.key = g.shownKey;
  return v;
}

void ResetToolTips() {
  // The window and its buffer must go before g is overwritten, or their handles would be lost. The
  // fresh State also makes the next hover load the font and texts again.
  Hide();
  if (g.font) g.font->Remove();
  if (g.background) g.background->Remove();
  GKStringTableClear(GK_TABLE_TOOLTIPS);
  g = State{};
}
