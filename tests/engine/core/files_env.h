// Fresh engine file state on a fresh headless drive: no volumes, texts,
// resources, keyed tables or located INI file; the current folder is C:\Work.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/keyedtable.h"
#include "engine/core/resource.h"
#include "engine/core/settings.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/support/files/files.h"

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    ResetEngineFiles();
    ASSERT_TRUE(files_fixture::MakeFolder("C:\\Work"));
    ASSERT_TRUE(pf::fs::SetCurrentFolder("C:\\Work"));
  }
  void TearDown() override { ResetEngineFiles(); }

  static void ResetEngineFiles() {
    GKRemoveAllVolumes();
    GKUnloadAllTexts();
    GKResetResources();
    GKStringTableFreeAll();
    GKResetSettings();
  }
};
