// A main window with a visible child view and a 16-bit window buffer in the
// view, on the headless back end; input arrives as the back end's scripted
// events and goes through the real message pump and window procedures.
// ShellWindows alone serves fixtures that run frames their own way.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/app.h"
#include "engine/core/hooks.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/window.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/winbuffer.h"
#include "pf/headless.h"
#include "pf/input.h"
#include "pf/window.h"

struct ShellWindows {
  // A fresh back end with the main window (mainW x mainH) and the view at
  // viewRect of its client area; the activation is scripted, not yet pumped.
  void Open(const pf::headless::Desktop& desktop, int mainW, int mainH, const GKRect& viewRect) {
    pf::headless::Reset(desktop);
    GKShowCommand = pf::SW_SHOWNORMAL;
    GKInstance = pf::GetInstance();
    main = GKWindow::CreateParent("Main", nullptr, 0, 0, 0, mainW, mainH);
    ASSERT_NE(main, 0u);
    child = GKWindow::CreateChild("View", nullptr, pf::WS_CHILD | pf::WS_VISIBLE, viewRect.x, viewRect.y, viewRect.w,
                                  viewRect.h);
    ASSERT_NE(child, 0u);
    view = std::make_unique<GKWinBuffer>(child, 16, true);
    ASSERT_NE(view->GetPixels(), nullptr);
    pf::headless::Activate(true);
  }

  pf::Wnd main = 0;
  pf::Wnd child = 0;
  std::unique_ptr<GKWinBuffer> view;
};

class ShellTest : public ::testing::Test, protected ShellWindows {
 public:
  // The engine's state as at start (before a back end is installed afresh).
  static void Clean() {
    GKResetHotspots();
    GKResetInputState();
    GKResetWindowShell();
    GKResetWindowBuffers();
    GKResetCurrentBuffer();
    GKResetEngineHooks();
    GKResetAppFrame();
  }
  // Every message due now, as the engine's pump hands them on.
  static void Pump() {
    pf::Msg m;
    while (pf::PeekMessage(m, 0, true)) {
      pf::TranslateMessage(m);
      pf::DispatchMessage(m);
    }
  }
  // One frame: what was scripted reaches the live state, then the latch.
  static void Frame() {
    Pump();
    GKLatchInput();
  }

 protected:
  // The view's client area lies at (kViewX, kViewY) of the main window's.
  static constexpr int kViewX = 100, kViewY = 50, kViewW = 400, kViewH = 300;

  void SetUp() override { Start(pf::headless::Desktop{}); }
  void TearDown() override {
    view.reset();
    Clean();
  }

  void Start(const pf::headless::Desktop& desktop) {
    view.reset();
    Clean();
    ASSERT_NO_FATAL_FAILURE(Open(desktop, 640, 480, GKRect(kViewX, kViewY, kViewW, kViewH)));
    Pump();
  }

  // A point of the main window's client area in screen coordinates.
  pf::Point Screen(int x, int y) const {
    pf::Point p{x, y};
    pf::ClientToScreen(main, p);
    return p;
  }
};
