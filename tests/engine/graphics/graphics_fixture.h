// Common set-up of the graphics tests: program-wide graphics state as at
// start, diagnostics collected, fonts released, pictures of 8-bit buffers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/blit.h"
#include "engine/core/resource.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/font.h"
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
  // Fonts a test left listed go with their last use; the list starts again.
  static void ReleaseFonts() {
    while (auto* f = dynamic_cast<GKFont*>(GKFirstResource()))
      while (!f->Remove()) {
      }
    GKResetResources();
  }
  // 8-bit pixels as text: '.' for 0, '#' for 1, else a letter.
  static std::vector<std::string> Picture(const GKBuffer& buffer) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < buffer.GetHeight(); ++y) {
      std::string row;
      for (int32_t x = 0; x < buffer.GetWidth(); ++x) {
        const uint32_t v = buffer.GetPixel(x, y);
        row += v == 0 ? '.' : v == 1 ? '#' : static_cast<char>('a' + v % 26);
      }
      rows.push_back(row);
    }
    return rows;
  }
  bool Traced(const std::string& text) const {
    for (const std::string& t : TraceCapture::Texts())
      if (t == text) return true;
    return false;
  }
  TraceCapture trace;
};
