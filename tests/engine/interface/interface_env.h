// Common set-up of the interface tests: a fresh headless layer and drive (the
// current folder C:\Work), every program-wide value of the hotspots, input,
// interfaces, controls, focus and key handlers as at start, a system palette
// whose entries are all distinct, a recorder of the event sounds played, and
// diagnostics collected.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/keyedtable.h"
#include "engine/core/resource.h"
#include "engine/core/soundroute.h"
#include "engine/core/timer.h"
#include "engine/core/volume.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "engine/core/hooks.h"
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
#include "tests/engine/core/trace_capture.h"
#include "tests/support/files/files.h"
#include "tests/support/interface/interface_fixture.h"

// Records every sound the controls play (the effects range).
class SoundRecorder : public GKSoundDevice {
 public:
  SoundRecorder() : GKSoundDevice(GK_EFFECTS_BASE, 999) {}
  int32_t Play(int32_t id, int32_t, uint32_t, int32_t, int32_t, int32_t) override {
    played.push_back(id);
    return 1;
  }
  std::vector<int32_t> played;
};

inline void ResetInterfaceState() {
  GKResetHotspots();
  GKResetInputState();
  GKResetInterfaces();
  GKResetButtons();
  GKResetPushButtons();
  GKResetScrollBars();
  GKResetListBoxes();
  GKResetEditBoxes();
  GKResetWinEdits();
  GKResetTextLayoutCache();
  GKResetEngineHooks();
  GKResetFocus();
  GKResetKeyHandlers();
  GKRemoveAllVolumes();
  GKResetResources();
  GKStringTableFreeAll();
  GKResetPalettes();
  GKResetCurrentBuffer();
  GKResetGameClock();
  GKLastError = 0;
}

class InterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    ResetInterfaceState();
    ASSERT_TRUE(files_fixture::MakeFolder("C:\\Work"));
    ASSERT_TRUE(pf::fs::SetCurrentFolder("C:\\Work"));
    // Distinct colours, so that every palette index gives its own 16-bit pixel.
    for (int32_t i = 0; i < 256; ++i) {
      GKPaletteEntry* e = GKSystemPalette.GetEntry(i);
      e->red = static_cast<uint8_t>((i & 31) << 3);
      e->green = static_cast<uint8_t>((i >> 5) << 3);
      e->blue = 0x80;
    }
    GKSystemPalette.BuildRemapTable();
    sounds = std::make_unique<SoundRecorder>();
    trace.Clear();
  }
  void TearDown() override {
    sounds.reset();
    ResetInterfaceState();
  }

  // The 16-bit pixel (as GKBuffer::GetPixel gives it) of a palette index.
  static uint32_t Pixel(int32_t index) { return 0x10000u | GKSystemPalette.GetRemapTable()[index]; }
  // The pixel of frame n of a rectangle animation.
  static uint32_t FramePixel(int32_t frame) { return Pixel(interface_fixture::FrameColour(frame)); }

  bool Traced(const std::string& text) const {
    for (const std::string& t : TraceCapture::Texts())
      if (t == text) return true;
    return false;
  }

  static bool Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    return interface_fixture::Put("C:\\Work\\" + name, bytes);
  }
  static bool PutGki(const std::string& name, const gk_tools::GkiFile& f) {
    return interface_fixture::PutGki("C:\\Work\\" + name, f);
  }
  static bool PutGka(const std::string& name, const fixture::GkaAnim& a) {
    return interface_fixture::PutGka("C:\\Work\\" + name, a);
  }

  std::unique_ptr<SoundRecorder> sounds;
  TraceCapture trace;
};
