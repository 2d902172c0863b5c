// Interfaces on screen: the main window of the window shell with a 16-bit
// window buffer over its client area, the user's mouse and keys scripted on
// the headless back end, and frames run as the program loop runs them: pump,
// latch, the key handling of the loop (dispatch, navigate, activate), the
// hotspot pass, the redraw, then 50 ms of virtual time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/window.h"
#include "engine/graphics/winbuffer.h"
#include "pf/constants.h"
#include "pf/input.h"
#include "pf/window.h"
#include "tests/engine/interface/interface_env.h"

class InterfaceUiTest : public InterfaceTest {
 protected:
  void SetUp() override {
    InterfaceTest::SetUp();
    GKResetWindowShell();
    GKResetAppFrame();
    GKShowCommand = pf::SW_SHOWNORMAL;
    window = GKWindow::CreateParent("Interface", nullptr, 0, 0, 0, 640, 480);
    ASSERT_NE(window, 0u);
    screen = std::make_unique<GKWinBuffer>(window, 16, true);
    ASSERT_NE(screen->GetPixels(), nullptr);
    GKSetCurrentBuffer(screen.get());
    pf::headless::Activate(true);
    Pump();
    Clicks().clear();
  }
  void TearDown() override {
    interfaces.clear();
    GKSetCurrentBuffer(nullptr);
    screen.reset();
    if (window) GKDestroyWindow(window);
    GKResetWindowShell();
    GKResetAppFrame();
    InterfaceTest::TearDown();
  }

  static void Pump() { GKPumpMessages(0, false); }

  // Loads an interface onto the screen; null on failure.
  GKInterface* Load(const std::string& name, const gk_tools::GkiFile& file) {
    if (!PutGki(name, file)) return nullptr;
    auto itf = std::make_unique<GKInterface>();
    if (!itf->Load(name.c_str(), 0)) return nullptr;
    itf->SetBuffer(screen.get());
    interfaces.push_back(std::move(itf));
    return interfaces.back().get();
  }

  // One frame of the program loop; returns the results of the pass's
  // notifications as seen by the test's notify callback (see Notified).
  void Frame(uint32_t minGroup = 0) {
    Pump();
    GKLatchInput();
    GKSetCursor(0, 0);
    if (handleKeys) HandleKeys();
    GKProcessHotspots(minGroup);
    GKDrawHotspots(0, 0);
    GKSetCursor(-1, -1);
    pf::headless::Advance(50);
  }
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) Frame();
  }
  // The loop's key handling: offered, else navigated, then activated.
  static void HandleKeys() {
    if (GKDispatchKey() != 0) return;
    const uint32_t id = GKNavigateHotspots(GKInput.virtualKey, static_cast<uint32_t>(GKInput.modifiers) | 0x1400);
    if (id > 0) GKActivateByKey(id);
  }

  // The user's hand.
  void MoveTo(int32_t x, int32_t y) { pf::headless::MouseMove(window, x, y); }
  void Press() { pf::headless::MouseButton(pf::headless::Button::Left, true); }
  void Release() { pf::headless::MouseButton(pf::headless::Button::Left, false); }
  void Click() { pf::headless::Click(); }
  void Key(int vk) {
    pf::headless::Key(vk, true);
    pf::headless::Key(vk, false);
  }

  // Every control of the group reports to Notified.
  static void Record(uint32_t group) {
    for (GKHotspot* h = GKFirstHotspot(); h; h = h->next)
      if (h->group == group) h->notifyCallback = &Notified;
  }
  static uint32_t Notified(uint32_t id, uint32_t result) {
    Clicks().push_back(id);
    return result;
  }
  static std::vector<uint32_t>& Clicks() {
    static std::vector<uint32_t> clicks;
    return clicks;
  }
  // The frame the control shows on screen, as the pixel at its centre.
  uint32_t Shown(uint32_t id) {
    const GKHotspot* h = GKFindHotspot(id, 0);
    return h ? screen->GetPixel(h->x + h->w / 2, h->y + h->h / 2) : 0;
  }

  pf::Wnd window = 0;
  std::unique_ptr<GKWinBuffer> screen;
  std::vector<std::unique_ptr<GKInterface>> interfaces;
  bool handleKeys = true;
};
