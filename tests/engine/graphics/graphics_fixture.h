// Common set-up of the graphics tests: program-wide graphics state as at
// start, diagnostics collected.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/blit.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "tests/engine/core/trace_capture.h"

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GKResetPalettes();
    GKResetCurrentBuffer();
    GKResetIndexRemapTable();
    trace.Clear();
  }
  void TearDown() override {
    GKResetPalettes();
    GKResetCurrentBuffer();
    GKResetIndexRemapTable();
  }
  bool Traced(const std::string& text) const {
    for (const std::string& t : TraceCapture::Texts())
      if (t == text) return true;
    return false;
  }
  TraceCapture trace;
};
