// The test fixture of machines made in code: a fresh headless drive, every
// machine singleton reset and the demo part types installed; the machine is
// reset again after the test.
#pragma once

#include <gtest/gtest.h>

#include "pf/headless.h"
#include "tests/support/machine/machine_fixture.h"

namespace machine_fixture {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    ResetMachine();
    InstallDemoTypes();
  }
  void TearDown() override { ResetMachine(); }
};

}  // namespace machine_fixture
