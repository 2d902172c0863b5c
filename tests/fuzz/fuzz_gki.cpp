// Interface files over arbitrary bytes, next to a small animation they may
// name ("every.gka", sequences 1 to 24 of one rectangle frame each): an
// interface that loads is drawn, every control tracked and asked about, the
// group navigated, saved, read back and unloaded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/core/chunkfile.h"
#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/keyedtable.h"
#include "engine/core/resource.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/textlayout.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "engine/interface/focus.h"
#include "engine/interface/interface.h"
#include "engine/interface/keyhandler.h"
#include "engine/interface/listbox.h"
#include "engine/interface/nativeedit.h"
#include "engine/interface/pushbutton.h"
#include "engine/interface/scrollbar.h"
#include "pf/fs.h"
#include "pf/headless.h"

namespace {

// Builds a tiny animation in memory, puts it on the headless drive once at start-up, then turns
// each input into an interface file and loads it. An interface that loads is driven through the
// engine's global hotspot list and input state, then saved, unloaded and loaded again from its own
// output. That state outlives a single run, so the resets after the block keep one input from
// leaking into the next.
class Out {
 public:
  void U16(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  // Low half first; U16 keeps only the low 16 bits it is given, so 386 comes out as 82 01 00 00.
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  std::vector<uint8_t> bytes;
};

// "ANM:" of version 1005: 24 frames of one filled rectangle, sequence n + 1 at frame n.
std::vector<uint8_t> SmallAnim() {
  constexpr int kFrames = 24;
  Out anm;
  anm.U16('G' | 'K' << 8);
  anm.U16(1005);
  anm.U16(0);
  anm.U16(kFrames);
  anm.U16(kFrames);
  // Byte size of the frame data written last: 24 frames of 8 two-byte words plus the closing word,
  // 386. If the words per frame change, this and the f * 8 offsets must change with them.
  anm.U32(kFrames * 8 * 2 + 2);
  anm.U16(640);
  anm.U16(480);
  for (int i = 0; i < 3; ++i) anm.U16(0);
  for (int f = 0; f < kFrames; ++f) {
    anm.U16(0);
    anm.U16(0);
    anm.U16(20);
    anm.U16(10);
    // Counted in words, not bytes: the data of frame 2 starts 16 words in.
    anm.U16(static_cast<uint32_t>(f * 8));
    anm.U16(0);
  }
  for (int f = 0; f < kFrames; ++f) {
    anm.U16(static_cast<uint32_t>(f));
    anm.U16(static_cast<uint32_t>(f + 1));
  }
  for (int f = 0; f < kFrames; ++f) {
    for (uint32_t w : {3u, 0u, 0u, 20u, 10u, static_cast<uint32_t>(16 + f), 0x8000u | static_cast<uint32_t>(16 + f)})
      anm.U16(w);
    anm.U16(0);
  }
  anm.U16(1);
  Out file;
  for (char c : {'A', 'N', 'M', ':'}) file.bytes.push_back(static_cast<uint8_t>(c));
  // The length leaves out the tag and itself: 24 + 288 + 96 + 386 = 794 bytes.
  file.U32(static_cast<uint32_t>(anm.bytes.size()));
  file.bytes.insert(file.bytes.end(), anm.bytes.begin(), anm.bytes.end());
  return file.bytes;
}

bool Save(const char* winPath, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(pf::headless::HostPath(winPath).c_str(), "wb");
  if (!f) return false;
  // An empty input still makes a file; its data pointer may be null, so fwrite is skipped.
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

void Exercise(GKInterface& itf, GKBuffer& screen) {
  const uint32_t group = itf.GetGroup();
  itf.SetBuffer(&screen);
  itf.Preload();
  GKDrawHotspots(0, group);
  GKRect r;
  itf.GetImageBounds(&r);
  std::vector<uint32_t> ids;
  // Ids are gathered first, so no list pointer is held while the calls below act on the controls.
  for (GKHotspot* h = GKFirstHotspot(); h; h = h->next)
    if (h->group == group) ids.push_back(h->id);
  GKInput.buttons[0] = GK_BUTTON_DOWN | GK_BUTTON_PRESSED;
  for (uint32_t id : ids) {
    GKIButton* b = GKFindButton(id);
    // Hotspots that are not buttons also miss the edit, list and scroll bar calls further down.
    if (!b) continue;
    GKInput.mouseX = b->x + 1;
    GKInput.mouseY = b->y + 1;
    GKInput.buffer = &screen;
    GKInput.lastButton = {b->x + 1, b->y + 1, &screen, 0};
    GKGetButtonImageRect(id, &r);
    GKTrackHotspot(id, GK_TRACK_OVER);
    GKTrackHotspot(id, GK_TRACK_OUT);
    GKTrackHotspot(id, GK_TRACK_LOST);
    GKSetButtonFrame(id, 1);
    GKEraseButton(id);
    b->GetEventSound(2);
    GKSetButtonState(id, 2);
    GKSetFocusHotspot(id, false);
    if (GKIEditButton* e = GKFindEditButton(id)) {
      e->SetSelection(0, -1);
      for (int32_t key : {GK_KEY_END, 8, GK_KEY_DOWN, GK_KEY_HOME, 46}) GKEditKey(id, key, key == 8 ? 8 : 0, GK_MOD_SHIFT);
      GKEditKey(id, 0, 'x', 0);
      e->Draw();
    }
    if (GKIListBox* l = GKFindListBox(id)) {
      l->AddItem("item\tcolumn", 1);
      GKListKey(id, GK_KEY_PAGE_DOWN);
    }
    GKScrollBarKey(id, GK_KEY_END, 0);
  }
  // Button up and capture dropped, so the passes below start from a mouse no control holds,
  // whatever the tracking left behind.
  GKInput.buttons[0] = 0;
  GKCapturedHotspot = nullptr;
  for (int i = 0; i < 3; ++i) GKProcessHotspots(0);
  GKDrawHotspots(0, 0);
  GKNextInTabOrder(group, GK_NAV_WRAP);
  GKNextInTabOrder(group, GK_NAV_WRAP | GK_NAV_BACKWARDS);
  GKNearestInDirection(group, 1, 0, 0);
  GKNearestInDirection(group, 0, -1, GK_NAV_ALL_GROUPS);
  GKNavigateHotspots(13, 0);
  GKNavigateHotspots(27, 0);
  GKDispatchKey();
  itf.MoveBy(3, -2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pf::headless::Reset();
  pf::fs::SetCurrentFolder("C:\\");
  const std::vector<uint8_t> anim = SmallAnim();
  if (!Save("C:\\every.gka", anim.data(), anim.size())) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Save("C:\\fuzz.gki", data, size)) return 0;
  {
    // Declared before the interface so that it is destroyed after it; the interface is given a
    // pointer to it.
    GKBuffer screen(320, 240, 16, true);
    GKInterface itf;
    if (itf.Load("C:\\fuzz.gki", 0)) {
      Exercise(itf, screen);
      GKBFile out("C:\\saved.gki", "wb");
      // Sees the interface as Exercise left it, already moved. A refused save is accepted; a save
      // that succeeds but does not load again traps.
      const bool saved = itf.Save(&out);
      out.Close();
      itf.Unload();
      GKInterface again;
      if (saved && !again.Load("C:\\saved.gki", GK_LOAD_AT_ORIGIN)) __builtin_trap();  // our own file reads back
    }
  }
  GKResetHotspots();
  GKResetInputState();
  GKResetInterfaces();
  GKResetPushButtons();
  GKResetScrollBars();
  GKResetListBoxes();
  GKResetEditBoxes();
  GKResetWinEdits();
  GKResetTextLayoutCache();
  GKResetFocus();
  GKResetKeyHandlers();
  GKResetResources();
  GKStringTableFreeAll();
  GKResetCurrentBuffer();
  GKLastError = 0;
  return 0;
}
