/*
 * Scrolls the credits text up through a host control until the player presses something or the
 * text runs out. CreditsScroller attaches the callbacks, loads fonts and text and leaves the host
 * hidden; StartCredits restarts the clock and shows it. From then on TrackCredits turns elapsed
 * time into a pixel offset and asks for a redraw, and DrawCredits places the lines by that offset.
 * All of them share the single state c, so one host can be attached at a time.
 */
#include "game/screens/credits.h"

#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/font.h"
#include "engine/interface/button.h"
#include "game/screens/screen_pattern.h"
#include "pf/time.h"

namespace {

constexpr int32_t kFirstId = 15000;
constexpr GKColor kWhite = 0x1FFFFFF;

// The fonts and text stay loaded when another host is attached; ResetCredits releases them.
struct Credits {
  uint32_t host = 0, text = 0, area = 0;
  bool volumeOpen = false;
  GKFont* textFont = nullptr;
  GKFont* hiLight = nullptr;
  GKFont* underLine = nullptr;
  bool textLoaded = false;
  int32_t lines = 0;
  int32_t total = 0;
  int32_t offset = 0;
  uint32_t start = 0;
} c;

// Line height plus 4 pixels of spacing; without a font a height of 12 is assumed, giving 16.
int32_t Pitch(const GKFont* f) { return (f ? f->GetTextHeight("M", 1) : 12) + 4; }

struct Style {
  GKFont* font;
  GKColor colour;
  bool underlined;
};

// A null or empty line takes the default style, so blank lines still take up space.
Style StyleOf(const char* line) {
  switch (line && *line ? *line : 0) {
    case ':':
      return {c.hiLight, 0x16A006A, true};
    case '>':
      return {c.hiLight, 0x165001A, false};
    case '_':
      return {c.hiLight, 0x1320FBD, false};
    default:
      return {c.textFont, 0x165001A, false};
  }
}

bool HasStyle(const char* line) { return line && (*line == ':' || *line == '>' || *line == '_'); }

void DrawCredits(GKHotspot* h) {
  GKBuffer* b = h->buffer;
  if (!b || (h->flags & GK_HOT_HIDDEN)) return;
  GKEraseButtonInGroup(h->id, h->group);
  GKRect oldClip;
  b->GetClipRect(oldClip);
  b->SetClipRectXYWH(h->x, h->y, h->w, h->h);
  const bool alternate = (GKInput.modifiers & GK_MOD_CTRL) != 0;
  // At offset 0 the first line starts halfway down the host: with a height of 200 it is 100 pixels
  // below the top, and it reaches the top at offset 100.
  int32_t y = h->y + h->h / 2 - c.offset;
  for (int32_t d = 0; d < c.lines && y < h->y + h->h; ++d) {
    const char* line = GKGetText(kFirstId + d);
    const Style style = StyleOf(line);
    const int32_t pitch = Pitch(style.font);
    // Lines above the host are not drawn, but their pitch is still added below, which keeps the
    // later lines in place.
    if (y + pitch >= h->y && style.font) {
      const std::string text = CreditsLineText(line, alternate);
      float opacity = 1.0f;
      if (y - h->y < 20) opacity = (y - h->y) * 0.05f;
      // Near the bottom this replaces the top fade: 20 pixels from the edge gives 0.5, and from 40
      // pixels up the clamp holds it at 1.
      if (h->y + h->h - y < 44) opacity = (h->y + h->h - y) * 0.025f;
      if (opacity < 0) opacity = 0;
      if (opacity > 1) opacity = 1;
      const float oldT = b->SetTranslucency(opacity);
      const int32_t w = style.font->GetTextWidth(text.c_str(), -1, false);
      const int32_t x = h->x + (h->w - w) / 2;
      const GKColor oldColour = b->SetColor(kWhite);
      // A white copy one pixel left and down goes first, so the coloured text lies over it.
      style.font->DrawText(b, text.c_str(), x - 1, y + 1, -1);
      b->SetColor(style.colour);
      style.font->DrawText(b, text.c_str(), x, y, -1);
      if (style.underlined && c.underLine && !text.empty()) {
        // One bar character for each text character. The row may be wider than the text, so it is
        // centred and clipped to the text's width plus 2 pixels on either side.
        const std::string bar(text.size(), static_cast<char>(0xBE));
        const int32_t bw = c.underLine->GetTextWidth(bar.c_str(), -1, false);
        GKRect keep;
        b->GetClipRect(keep);
        b->SetClipRectXYWH(x - 2, h->y, w + 4, h->h);
        c.underLine->DrawText(b, bar.c_str(), h->x + (h->w - bw) / 2, y + pitch / 2 - 4, -1);
        // The next lines need the host's clip again, not the narrow one of the underline.
        b->SetClipRectXYWH(keep.x, keep.y, keep.w, keep.h);
      }
      b->SetColor(static_cast<GKColor>(oldColour));
      b->SetTranslucency(oldT);
    }
    y += pitch;
  }
  b->SetClipRectXYWH(oldClip.x, oldClip.y, oldClip.w, oldClip.h);
}

uint32_t TrackCredits(GKHotspot* h, uint32_t) {
  // The capture taken while scrolling is let go here, on the first call that finds the host hidden
  // or disabled.
  if (h->flags & (GK_HOT_HIDDEN | GK_HOT_DISABLED)) {
    if (GKCapturedHotspot == h) GKCapturedHotspot = nullptr;
    return 0;
  }
  const bool ctrl = (GKInput.modifiers & GK_MOD_CTRL) != 0 || GKInput.character == 17;
  const bool input = GKInput.character != 0 || GKInput.buttons[0] & (GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE) ||
                     GKInput.buttons[1] & (GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE);
  // While Ctrl counts as held, neither input nor the end of the text stops the credits, so the
  // alternate lines can be read.
  if (!ctrl && (input || c.offset > c.total)) {
    HideControl(c.area);
    GKEraseButton(c.area);
    StopCredits();
    return GK_TRACK_NOTIFY | GK_TRACK_CONSUMED;
  }
  GKCapturedHotspot = h;
  // 28 pixels a second, taken from the clock and not from frames: 500 ms gives 14. A slow frame
  // makes a larger step but does not change the speed.
  const int32_t offset = static_cast<int32_t>(static_cast<uint32_t>(pf::TimeMs() - c.start) * 28u / 1000u);
  if (offset != c.offset) {
    c.offset = offset;
    GKSetHotspotRedraw(1, h->id, 0);
  }
  return GK_TRACK_CONSUMED;
}

}  // namespace

std::string CreditsLineText(const char* line, bool alternate) {
  std::string s = line ? line : "";
  // The style character goes first, then the text is split, then the versions are put in, so only
  // the half that is shown gets them. ":Code|Fun" gives "Code", or "Fun" as alternate; a line
  // without a bar is the same in both.
  if (HasStyle(line)) s.erase(0, 1);
  const size_t bar = s.find('|');
  if (bar != std::string::npos) s = alternate ? s.substr(bar + 1) : s.substr(0, bar);
  if (s.find('%') != std::string::npos) s = FormatWords(s.c_str(), "0.0.2.1", "2.1");
  return s;
}

void CreditsScroller(uint32_t hostId, uint32_t textId, uint32_t areaId) {
  c.host = hostId;
  c.text = textId;
  c.area = areaId;
  OpenScreenVolume(c.volumeOpen, "Credits.gkv");
  GKSetDrawCallback(hostId, DrawCredits);
  GKSetTrackCallback(hostId, TrackCredits);
  if (!c.textFont) c.textFont = GKFont::Load("CreditsText.gkf");
  if (!c.hiLight) c.hiLight = GKFont::Load("CreditsHiLight.gkf");
  if (!c.underLine) c.underLine = GKFont::Load("CreditsUnderLine.gkf");
  if (!c.textFont || !c.hiLight) GKTrace("The fonts for the Credits were not found.");
  // A failed load leaves the flag clear, so the next attach tries again; until then there are 0
  // lines.
  if (!c.textLoaded && GKLoadText(kFirstId, "Credits.gkt", 0)) c.textLoaded = true;
  c.lines = c.textLoaded ? GKGetTextCount(kFirstId) : 0;
  // Each line counts at the text font's pitch, whatever its style: 10 lines of height 12 make 160
  // pixels.
  c.total = c.lines * ((c.textFont ? c.textFont->GetTextHeight("W", 1) : 12) + 4);
  c.offset = 0;
  c.start = pf::TimeMs();
  HideControl(hostId);
  HideControl(textId);
}

// Needs CreditsScroller first, which sets the ids used here.
void StartCredits() {
  c.offset = 0;
  c.start = pf::TimeMs();
  GKSetHotspotFlags(GK_HOT_TRACK_ALWAYS, c.host, 0);
  ShowControl(c.host);
  ShowControl(c.text);
}

// Leaves the area control alone; TrackCredits hides that one itself before calling this.
void StopCredits() {
  c.offset = 0;
  HideControl(c.host);
  GKEraseButton(c.host);
  HideControl(c.text);
  GKEraseButton(c.text);
}

int32_t CreditsOffset() { return c.offset; }
int32_t CreditsTotalHeight() { return c.total; }

void ResetCredits() {
  if (c.textFont) c.textFont->Remove();
  if (c.hiLight) c.hiLight->Remove();
  if (c.underLine) c.underLine->Remove();
  if (c.textLoaded) GKUnloadText(kFirstId);
  // The fonts and text must be released before this, since it drops the pointers and the loaded
  // flag.
  c = Credits{};
}
