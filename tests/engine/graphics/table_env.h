// Fresh file and resource state on a fresh headless drive for the tests of
// bitmap tables and animations; the current folder is C:\Work.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/keyedtable.h"
#include "engine/core/resource.h"
#include "engine/core/volume.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/palette.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/support/files/files.h"

// The engine state cleared here is shared by the whole process, so it is dropped both before and
// after each test. The file helpers take names relative to C:\\Work.
class TableFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drive is reset before the folder is made, and the folder has to exist before it can
    // become the current one.
    pf::headless::Reset();
    Forget();
    ASSERT_TRUE(files_fixture::MakeFolder("C:\\Work"));
    ASSERT_TRUE(pf::fs::SetCurrentFolder("C:\\Work"));
  }
  void TearDown() override { Forget(); }

  static void Forget() {
    GKRemoveAllVolumes();
    GKResetResources();
    GKStringTableFreeAll();
    GKBitmapTable::ResetDefaultFlags();
    GKSetProgressHandler(nullptr);
    GKResetPalettes();
    GKResetCurrentBuffer();
    // Cleared last, so that no error stored by the calls above reaches the next test.
    GKLastError = 0;
  }

  static bool Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    return files_fixture::WriteFile("C:\\Work\\" + name, bytes);
  }
  static std::vector<uint8_t> Get(const std::string& name) { return files_fixture::ReadHostFile("C:\\Work\\" + name); }
  // A file of zero bytes counts as missing as well.
  static bool Exists(const std::string& name) { return !pf::headless::HostPath("C:\\Work\\" + name).empty() &&
                                                       !Get(name).empty(); }
};
