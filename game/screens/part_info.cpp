/*
 * Runs the information dialog for one part type, with its animation and with its name and
 * description from a text file. RunInfoPart stores the type in the shared state before the modal
 * call, InfoPartInit reads it to load both, and the draw and track callbacks then play the
 * animation between them. Both loads are given back once the dialog has returned, since the
 * callbacks use the animation up to then.
 */
#include "game/screens/part_info.h"

#include <cstdio>
#include <string>

#include "engine/core/hotspot.h"
#include "engine/core/soundroute.h"
#include "engine/core/text.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/buffer.h"
#include "engine/interface/button.h"
#include "game/framework/screens.h"
#include "game/machine/model/part.h"
#include "game/screens/screen_pattern.h"

namespace {

constexpr int32_t kEffectsSound = 3000;

struct State {
  bool dialogVolume = false;
  bool animVolume = false;
  int32_t type = -1;
  GKAnim* anim = nullptr;
  int32_t frame = 0;
  bool textLoaded = false;
  bool drawn = false;  // the animation waits on frame 0 until shown once
  GKRect first;        // frame 0's rectangle, centred in the control
};
State s;

void DrawAnimation(GKHotspot* h) {
  GKBuffer* b = h->buffer;
  if (!b || !s.anim || (h->flags & (GK_HOT_HIDDEN | GK_HOT_DISABLED))) return;
  GKEraseButton(h->id);
  GKBuffer* old = GKSetCurrentBuffer(b);
  GKRect clip;
  b->GetClipRect(clip);
  b->SetClipRectXYWH(h->x, h->y, h->w, h->h);
  // Centred by frame 0's rectangle for all frames, so movement within the animation is kept. A
  // control at x 100, 80 wide, with frame 0 at 10, 40 wide, draws at 140 - 30 = 110.
  s.anim->DrawFrame(s.frame, h->x + h->w / 2 - (s.first.x + s.first.w / 2), h->y + h->h / 2 - (s.first.y + s.first.h / 2),
                    0);
  b->SetClipRectXYWH(clip.x, clip.y, clip.w, clip.h);
  GKSetCurrentBuffer(old);
  s.drawn = true;
}

uint32_t TrackAnimation(GKHotspot* h, uint32_t state) {
  if (!s.anim || !s.drawn) return state;
  const int32_t count = s.anim->GetFrameCount();
  if (++s.frame >= count) {
    s.frame = 0;
    // A lone frame needs no further redraw, so the control is left as it is.
    if (count <= 1) return state;
  }
  GKSetHotspotRedraw(1, h->id, h->group);
  return state;
}

// Field n (0 first) of a tab-separated line; false when the line has fewer.
bool Field(const char* line, int32_t n, std::string& out) {
  if (!line) return false;
  for (; n > 0; --n) {
    while (*line && *line != '\t') ++line;
    if (!*line) return false;
    ++line;
  }
  const char* end = line;
  while (*end && *end != '\t') ++end;
  // Two tabs in a row give an empty field, which still counts as found.
  out.assign(line, end);
  return true;
}

void InfoPartInit(ProgInterface*, const char*) {
  const int32_t t = s.type;
  char name[32];
  std::snprintf(name, sizeof(name), "InfoPart%d.gka", t);
  // Type -1, when no part was given or selected, loads no animation and sets neither of the texts.
  s.anim = t >= 0 ? GKAnim::Load(name) : nullptr;
  s.frame = 0;
  s.drawn = false;
  if (s.anim && GKFindHotspot(INFO_ANIMATION_ID, 0)) {
    // Measured before the first draw, which centres by it.
    s.anim->GetFrameRect(0, s.first);
    GKSetDrawCallback(INFO_ANIMATION_ID, DrawAnimation);
    GKSetTrackCallback(INFO_ANIMATION_ID, TrackAnimation);
    GKSetHotspotFlags(GK_HOT_TRACK_ALWAYS, INFO_ANIMATION_ID, 0);
    GKSetHotspotRedraw(1, INFO_ANIMATION_ID, 0);
  }
  s.textLoaded = GKLoadText(INFO_FIRST_TEXT, "Info.gkt", 0) != nullptr;
  const char* line = t >= 0 ? GKGetText(INFO_FIRST_TEXT + t) : nullptr;
  std::string text;
  if (Field(line, 1, text)) SetControlText(INFO_NAME_ID, text.c_str());
  if (Field(line, 2, text)) SetControlText(INFO_DESCRIPTION_ID, text.c_str());
}

uint32_t InfoPartProcessLogic(uint32_t id, uint32_t flags) {
  if (id == INFO_CLOSE_ID) SetDialogResult(static_cast<int32_t>(INFO_CLOSE_ID));
  if (id == static_cast<uint32_t>(-1)) GKStopSound(kEffectsSound);
  return flags;
}

}  // namespace

void RunInfoPart(Part* part) {
  if (!part) part = SelectedPart;
  OpenScreenVolume(s.dialogVolume, "InfoPart.gkv");
  OpenScreenVolume(s.animVolume, "InfoParts.gkv");
  s.type = part ? part->type : -1;
  RunModalDialog("InfoPart.gki", InfoPartProcessLogic, InfoPartInit, nullptr);
  if (s.anim) s.anim->Remove();
  s.anim = nullptr;
  if (s.textLoaded) GKUnloadText(INFO_FIRST_TEXT);
  s.textLoaded = false;
  s.type = -1;
}

int32_t InfoPartType() { return s.type; }
int32_t InfoPartFrame() { return s.anim ? s.frame : -1; }

void ResetPartInfo() {
  if (s.anim) s.anim->Remove();
  s = State{};
}
