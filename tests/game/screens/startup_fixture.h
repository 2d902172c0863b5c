// The real start-up on the stock data set, in the headless back end: the
// program folder C:\Blimbles holds the settings file, the data set is found
// through "InstallPath" on drive D:, and GameMain runs with the game's wiring.
// The process exit throws ExitCalled; a frame probe (run in the tooltips slot
// of the program loops, after the tooltips) lets a test act between frames.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pf/base.h"

class ScreenDriver;

struct ExitCalled {
  int code;
};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The settings file: the fixed keys plus extra lines (section headers allowed).
  void WriteSettings(const std::string& programKeys, const std::string& extra = "");
  // Engine and game state as at program start; the layer's files stay.
  static void CleanState();
  // GameMain until the process exit; the exit code, or -1 when GameMain
  // returned (another copy runs).
  int RunGame(const char* commandLine = "");
  // RunGame with the driver's steps run once a frame; a stuck step or more
  // than frameLimit frames ends the run and fails the test.
  int Drive(ScreenDriver& driver, int frameLimit = 5000);
  // A fresh layer as for a new process; the settings file is kept.
  void NewProcess();
  // The same, keeping the files of one folder too (the players' profiles).
  void NewProcessKeeping(const std::string& folder);
  // The settings file as text.
  std::string Settings() const;

  // Called at the end of each frame's update (dialog frames too); the frame
  // count starts at 0.
  std::function<void(int)> probe;
  int frame = 0;

  pf::Wnd Frame() const;
  // Client coordinates of the frame window for a point of the main buffer.
  static void ClickAt(pf::Wnd frame, int x, int y);
};
