// The one PNG writer (pf_png), directly and through the headless back end's
// window pictures: pixels read back as written, a rewrite replaces the file
// through a temporary one that does not stay, and what cannot be written is
// refused without leaving a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pf/headless.h"
#include "pf/png.h"
#include "tests/support/platform/png_reader.h"
#include "tests/support/platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class Png : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder.empty()); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
  }
  host_fixture::TempFolder temp{"png-test"};
  const fs::path& folder = temp.Path();
};

TEST_F(Png, PixelsReadBackAsWritten) {
  // 3 x 2, every byte different, so a swapped channel, row or column shows.
  std::vector<uint8_t> rgb(18);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 13 + 1);
  const std::string path = (folder / "a.png").string();
  ASSERT_TRUE(pf::png::WriteRgb(path, 3, 2, rgb.data()));
  const host_fixture::RgbPicture back = host_fixture::ReadPng(path);
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.rgb, rgb);
}

TEST_F(Png, ARewriteReplacesTheFileAndLeavesNoTemporaryOne) {
  const std::string path = (folder / "a.png").string();
  const uint8_t black[3] = {0, 0, 0}, white[6] = {255, 255, 255, 255, 255, 255};
  ASSERT_TRUE(pf::png::WriteRgb(path, 1, 1, black));
  ASSERT_TRUE(pf::png::WriteRgb(path, 2, 1, white));
  EXPECT_EQ(host_fixture::ReadPng(path).rgb, std::vector<uint8_t>(white, white + 6));
  EXPECT_EQ(Files(), std::vector<std::string>{"a.png"});
}

TEST_F(Png, WhatCannotBeWrittenIsRefusedAndLeavesNothing) {
  const uint8_t pixel[3] = {1, 2, 3};
  const std::string path = (folder / "a.png").string();
  EXPECT_FALSE(pf::png::WriteRgb(path, 0, 1, pixel));
  EXPECT_FALSE(pf::png::WriteRgb(path, 1, -1, pixel));
  EXPECT_FALSE(pf::png::WriteRgb(path, 1, 1, nullptr));
  EXPECT_FALSE(pf::png::WriteRgb((folder / "missing" / "a.png").string(), 1, 1, pixel));
  EXPECT_TRUE(Files().empty());
  // A target that is a folder stays one, and the temporary file goes.
  fs::create_directory(folder / "b.png");
  EXPECT_FALSE(pf::png::WriteRgb((folder / "b.png").string(), 1, 1, pixel));
  EXPECT_TRUE(fs::is_directory(folder / "b.png"));
  EXPECT_EQ(Files(), std::vector<std::string>{"b.png"});
}

TEST_F(Png, WindowPicturesKeepTheirChannelOrder) {
  pf::headless::Image image;
  image.width = 2;
  image.height = 1;
  image.pixels = {0x00112233, 0x00A0B0C0};
  const std::string path = (folder / "w.png").string();
  ASSERT_TRUE(pf::headless::SavePng(image, path.c_str()));
  EXPECT_EQ(host_fixture::ReadPng(path).rgb, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xA0, 0xB0, 0xC0}));
  image.pixels.pop_back();  // fewer pixels than the size says
  EXPECT_FALSE(pf::headless::SavePng(image, path.c_str()));
}

}  // namespace
