// The builder on copies of data/: a bad source is refused with its file and
// line and leaves the output folder as it was; a good build replaces only
// what it made before; the voice clips are made without espeak-ng too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>

#include "engine/core/memory.h"
#include "engine/core/volume.h"
#include "engine/core/wave.h"
#include "pf/base.h"
#include "tests/support/platform/png_reader.h"
#include "tests/tools/dataset_support.h"
#include "tools/builder/builder.h"

namespace {

namespace fs = std::filesystem;
using namespace dataset_test;

// Every file of a folder (sub-folders too) with its size and a hash of its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    if (e.is_regular_file()) {
      const std::string bytes = HostFile(e.path().string());
      out[fs::relative(e.path(), folder).string()] =
          std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
  return out;
}

class BuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    char name[] = "/tmp/builder-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    fs::copy(kSources, root / "data", fs::copy_options::recursive);
    options.data = (root / "data").string();
    options.out = (root / "out").string();
    options.fonts = kFonts;
    options.quiet = true;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void Build() { builder::BuildDataSet(options); }

  // Replaces the first `find` of a source; fails the test when it is not there.
  void Edit(const std::string& file, const std::string& find, const std::string& replace) {
    const fs::path p = root / "data" / file;
    std::string s = HostFile(p.string());
    const size_t at = s.find(find);
    ASSERT_NE(at, std::string::npos) << file << " no longer holds " << find;
    s.replace(at, find.size(), replace);
    std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
  }
  void Restore(const std::string& file) { fs::copy_file(fs::path(kSources) / file, root / "data" / file,
                                                        fs::copy_options::overwrite_existing); }
  int LineOf(const std::string& file, const std::string& marker) {
    const std::string s = HostFile((root / "data" / file).string());
    const size_t at = s.find(marker);
    if (at == std::string::npos) return -1;
    return 1 + static_cast<int>(std::count(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  }

  // The files the stock build made (Dataset.lst names them), into the output folder.
  void CopyStockOutput() {
    fs::create_directories(options.out);
    std::ifstream list(std::string(kDataSet) + "/Dataset.lst");
    std::string line;
    while (std::getline(list, line)) {
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::string volume = line.substr(0, tab), name = line.substr(tab + 1);
      const std::string file = volume == "-" ? name : name == "-" ? volume : "";
      if (!file.empty())
        fs::copy_file(fs::path(kDataSet) / file, fs::path(options.out) / file, fs::copy_options::overwrite_existing);
    }
    fs::copy_file(fs::path(kDataSet) / "Dataset.lst", fs::path(options.out) / "Dataset.lst",
                  fs::copy_options::overwrite_existing);
  }

  fs::path root;
  builder::Options options;
};

// Each bad source is its own test, so they run side by side: every refused
// build runs the builder up to the fault. The output folder starts as the
// stock data set the build made, and must be left as it was.
struct BadSource {
  const char* file;
  const char* find;
  const char* replace;
  const char* marker;  // text on the line named; null: the file as a whole
  const char* message;
};
const BadSource kBadSources[] = {
    // Game texts: an item left out shifts every later one.
    {"texts/Blimbles.txt", "03 Non\n", "", "04 Fermer", "item line \"03 ...\" expected"},
    {"texts/Blimbles.txt", "# 3 Deux", "# 4 Deux", "# 4 Deux", "group header \"# 3\" expected"},
    {"texts/Blimbles.txt", "04 Fermer", "04 Fermer\\", "04 Fermer", "lone backslash"},
    {"texts/Blimbles.txt", "00 OK", "00 OK \xE2\x86\x92", "00 OK", "no Windows-1252 character"},
    // JSON that does not parse, and values that are wrong for the game.
    {"parts/ball.json", "\"density\": 66,", "\"density\": 66", "\"density\": 66 ", "Missing ',' or '}'"},
    {"parts/ball.json", "\"repeat\": 8", "\"repeat\": 7", "\"frames\": [", "needs 8 rolling frames"},
    {"parts/ramp.json", "[[0, 0], [63, 31], [0, 31]]", "[[0, 0], [64, 31], [0, 31]]", "[64, 31]",
     "outside the sprite box"},
    {"parts/block.json", "[[0, 0], [31, 0], [31, 31], [0, 31]]", "[[0, 0], [0, 31], [31, 31], [31, 0]]",
     "[[0, 0], [0, 31]", "must run clockwise"},
    {"parts/wall.json", "{\"id\": 3, \"start\": 6}", "{\"id\": 3, \"start\": 9}", "\"frames\": [",
     "12 cap frames"},
    {"parts/bucket.json", "\"type\": 11,", "\"type\": 103,", nullptr, "is also made by"},
    {"parts/junction88.json", "{\"id\": 21, \"start\": 4}", "{\"id\": 22, \"start\": 4}", "\"frames\": [",
     "sequence 21"},
    {"parts/cannon18.json", ", {\"id\": 52, \"start\": 29}", "", "\"frames\": [", "needs sequence 52"},
    {"parts/pig54.json", "{\"id\": 8, \"start\": 29}", "{\"id\": 8, \"start\": 30}", "\"frames\": [",
     "a walk of exactly 11 frames"},
    {"parts/conveyor5.json", "\"minSize\": [32, 18]", "\"minSize\": [48, 18]", "\"frames\": [",
     "sizes from 32 to 96 wide"},
    {"parts/elbow57.json", "      [[26, 37], [8, 0], [36, 0], [63, 0], [63, 19], [63, 38], [63, 47], [63, 56]],\n", "",
     "\"frames\": [", "4 outline shapes"},
    {"parts/elbow57.json", "[[26, 37], [8, 0], [36, 0], [63, 0], [63, 19], [63, 38], [63, 47], [63, 56]]",
     "[[26, 37], [8, 0], [36, 0], [63, 0], [63, 19], [63, 38], [63, 47]]", "[[37, 37], [0, 56]",
     "the same number of vertices"},
    // SVG pictures: a file that is not there, an element that is not in it.
    {"parts/cross98.json", "\"frames\": [{\"svg\": \"parts/art/cross98.svg\"",
     "\"frames\": [{\"svg\": \"parts/art/nothing.svg\"", "parts/art/nothing.svg", "nothing.svg"},
    {"parts/corner47.json", "{\"svg\": \"parts/art/corner47.svg\", \"size\": [32, 32]},",
     "{\"svg\": \"parts/art/corner47.svg\", \"size\": [32, 32], \"layer\": \"nope\"},", "\"layer\": \"nope\"",
     "no element with the id \"nope\""},
    {"handles/markers.svg", "<g id=\"up\">", "<g id=\"up\"", nullptr, "markers.svg"},
    {"bin/tile.svg", "<linearGradient id=\"balls\"", "<linearGradient id=\"bowls\"", nullptr,
     "no gradient for the drawer \"balls\""},
    {"bin/tile.svg", "url(#{drawer})", "url(#any)", nullptr, "the template needs {drawer}"},
    {"palettes/Pim.json", "{\"index\": 10,", "{\"index\": 250,", "\"index\": 250", "is a system colour"},
    // Puzzles.
    {"puzzles/Blmb0000.json", "\"goals\"", "\"goal\"", "\"goal\"", "unknown key \"goal\""},
    {"puzzles/Blmb0000.json", "{\"part\": \"ball\"", "{\"part\": \"ramp\"", "\"part\": \"ramp\"",
     "names a fixed part"},
    {"puzzles/Blmb0100.json", "\"goals\": [", "\"ropes\": [{\"from\": \"floor\", \"to\": \"ball\"}], \"goals\": [",
     "\"to\": \"ball\"", "takes no rope"},
    {"puzzles/Blmb0001.solution.json", "\"crate\": {\"at\": [168, 312]}", "", "{", "does not place \"crate\""},
    // A switch's output the editor could not join: it would come loose when
    // picked up and put back.
    {"puzzles/Blmb0302.json", "\"at\": [360, 168], \"hub\"", "\"at\": [376, 168], \"hub\"", "\"at\": [376, 168]",
     "more than 8 pixels from \"switch\""},
    {"puzzles/Blmb0302.json", "\"type\": 24, \"at\": [360, 168], \"hub\"", "\"type\": 19, \"at\": [360, 168], \"hub\"",
     "\"type\": 19", "does not attach"},
    // Interfaces: ids unique and not the game's own, labels that fit.
    {"interfaces/BlimbleSolved.json", "\"id\": 18002", "\"id\": 18001", "\"id\": 18001, \"kind\": \"push\", \"at\": [50, 122]",
     "id 18001 is given twice"},
    {"interfaces/BlimbleTitle.json", "\"id\": 34000", "\"id\": 100", "\"id\": 100", "kept for the game's own controls"},
    {"interfaces/BlimbleSolved.json", "\"label\": \"Revoir la machine\"",
     "\"label\": \"Revoir la machine encore une fois, et puis une autre\"", "encore une fois", "wider than its button"},
    // Sounds.
    {"sounds/effects.json", "\"wave\": \"saw\"", "\"wave\": \"sawtooth\"", "\"sawtooth\"", "a wave is sine"},
    // The volume list must not name what is no longer made.
    {"dataset.json", "\"Voice.gkv\": [\"Goal*.wav\"", "\"Voice.gkv\": [\"Goal*.wav\", \"Speech*.wav\"", nullptr,
     "matches nothing"},
    // Music: notes the builder cannot read, an alias that leads nowhere.
    {"music/tracks.json", "\"Bb5 G5 E5:2\"", "\"Bb5 G5 H5:2\"", "\"Bb5 G5 H5:2\"", "\"H5:2\": a note is C, D"},
    {"music/tracks.json", "\"A4:4\"]}", "\"A4:0\"]}", "\"A4:0\"]}", "a length is 0..64 beats"},
    {"music/tracks.json", "\"alias\": 1012}", "\"alias\": 1500}", "\"alias\": 1500}", "does not lead to a track"},
    // Voice clips: a row of the clip table.
    {"voice/clips.json", "{\"clip\": 12, \"number\": 1,", "{\"clip\": 13, \"number\": 1,", "\"clip\": 13",
     "13 is outside 0..12"},
};

// Names the case in test output by its file and the text put in.
void PrintTo(const BadSource& c, std::ostream* os) { *os << c.file << ": " << c.replace; }

class BuilderRefusal : public BuilderTest, public ::testing::WithParamInterface<BadSource> {};

TEST_P(BuilderRefusal, ABadSourceIsRefusedWithItsFileAndLineAndNothingChanges) {
  const BadSource& c = GetParam();
  CopyStockOutput();
  const auto before = Snapshot(options.out);
  ASSERT_TRUE(before.count("Dataset.lst"));
  Edit(c.file, c.find, c.replace);
  const int line = c.marker ? LineOf(c.file, c.marker) : 0;
  ASSERT_GE(line, 0);
  try {
    Build();
    ADD_FAILURE() << "the bad source was taken";
  } catch (const builder::SourceError& e) {
    EXPECT_EQ(fs::path(e.File()), root / "data" / c.file);
    EXPECT_EQ(e.Line(), line);
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    // The message a person reads starts with "file:line:".
    const std::string where = e.File() + (line ? ":" + std::to_string(line) : "") + ": ";
    EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
  }
  EXPECT_EQ(Snapshot(options.out), before) << "the output folder changed";
}

INSTANTIATE_TEST_SUITE_P(Sources, BuilderRefusal, ::testing::ValuesIn(kBadSources),
                         [](const ::testing::TestParamInfo<BadSource>& info) {
                           std::string name = std::to_string(info.index) + "_";
                           for (const char* p = info.param.file; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// A refused build leaves nothing behind that a good build after it would take up.
TEST_F(BuilderTest, AGoodBuildAfterARefusedOneMakesTheSameFiles) {
  Build();
  const auto before = Snapshot(options.out);
  Edit("parts/ball.json", "\"density\": 66,", "\"density\": 66");
  EXPECT_THROW(Build(), builder::SourceError);
  Restore("parts/ball.json");
  Build();
  EXPECT_EQ(Snapshot(options.out), before);
}

TEST_F(BuilderTest, ALevelAfterAGapIsRefused) {
  fs::rename(root / "data/puzzles/Blmb0001.json", root / "data/puzzles/Blmb0002.json");
  fs::rename(root / "data/puzzles/Blmb0001.solution.json", root / "data/puzzles/Blmb0002.solution.json");
  try {
    Build();
    ADD_FAILURE() << "a level after a gap was taken";
  } catch (const builder::SourceError& e) {
    EXPECT_EQ(fs::path(e.File()), root / "data/puzzles/Blmb0002.json");
    EXPECT_NE(std::string(e.what()).find("level 1 of series 0 is missing"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(options.out + "/Dataset.lst"));
}

// Only what the last build listed is replaced or removed.
TEST_F(BuilderTest, ABuildReplacesOnlyWhatItMade) {
  fs::create_directories(options.out);
  std::ofstream(options.out + "/Keep.exe") << "not ours";
  std::ofstream(options.out + "/Old.gkv") << "ours, no longer made";
  std::ofstream(options.out + "/Dataset.lst") << "Old.gkv\t-\nOld.gkv\tOld.lev\n";
  Build();
  EXPECT_TRUE(fs::exists(options.out + "/Keep.exe"));
  EXPECT_FALSE(fs::exists(options.out + "/Old.gkv"));
  EXPECT_TRUE(fs::exists(options.out + "/System.gkv"));
  EXPECT_FALSE(fs::exists(options.out + "/.dataset-staging"));
}

// Samples of a clip in the built Voice.gkv.
std::vector<int16_t> VoiceClip(const std::string& out, const char* clip) {
  pf::headless::Reset();
  pf::fs::MapDrive('D', out);
  pf::fs::SetCurrentFolder("D:\\");
  std::vector<int16_t> samples;
  if (GKAddVolume("Voice.gkv", 0)) {
    if (uint8_t* image = GKSound::ReadWave(clip, false)) {
      const GKWaveFormat f = GKReadWaveFormat(image);
      if (f.bitsPerSample == 16 && f.channels == 1 && f.samplesPerSecond == 22050)
        for (uint32_t i = 0; i + 1 < f.dataSize; i += 2)
          samples.push_back(static_cast<int16_t>(image[GK_WAVE_HEADER + i] | image[GK_WAVE_HEADER + i + 1] << 8));
      GKFree(image);
    }
  }
  GKRemoveAllVolumes();
  return samples;
}

// PATH for as long as it lives.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path) {
    const char* old = std::getenv("PATH");
    saved_ = old ? old : "";
    setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

// A contact sheet for each bitmap table, its cells labelled with their index.
TEST_F(BuilderTest, ContactSheetsShowEveryTableWithLabels) {
  options.sheets = (root / "sheets").string();
  Build();
  int tables = 0;
  const std::string manifest = HostFile(options.out + "/Dataset.lst");
  for (size_t at = manifest.find(".gkb"); at != std::string::npos; at = manifest.find(".gkb", at + 1)) {
    const size_t start = manifest.find_last_of("\t\n", at) + 1;
    const std::string stem = manifest.substr(start, at - start);
    SCOPED_TRACE(stem);
    ++tables;
    const host_fixture::RgbPicture sheet = host_fixture::ReadPng((root / "sheets" / (stem + ".png")).string());
    ASSERT_GT(sheet.width, 0);
    // The labels' ink, dark blue 0 0 96 at full cover.
    bool label = false;
    for (size_t i = 0; i + 2 < sheet.rgb.size() && !label; i += 3)
      label = sheet.rgb[i] == 0 && sheet.rgb[i + 1] == 0 && sheet.rgb[i + 2] == 96;
    EXPECT_TRUE(label);
  }
  EXPECT_GT(tables, 5);
}

TEST_F(BuilderTest, VoiceClipsAreSilenceOfTheirLengthWithoutTheSpeechTools) {
  const fs::path empty = root / "no-tools";
  fs::create_directories(empty);
  {
    ScopedPath path(empty.string());
    Build();
  }
  const std::vector<int16_t> silent = VoiceClip(options.out, "Goal0000.wav");
  ASSERT_FALSE(silent.empty());
  for (int16_t s : silent) ASSERT_EQ(s, 0);
  // About the time the words take: 0.4 s and 75 ms a character.
  const std::string src = HostFile((root / "data/puzzles/Blmb0000.json").string());
  const std::string key = "\"voice\": \"";
  const size_t at = src.find(key) + key.size();
  const std::string voice = src.substr(at, src.find('"', at) - at);
  const std::string voice1252 = pf::FromUtf8(voice);
  EXPECT_NEAR(static_cast<double>(silent.size()) / 22050, 0.4 + 0.075 * static_cast<double>(voice1252.size()), 0.01);
}

TEST_F(BuilderTest, VoiceClipsAreSpeechWithTheSpeechTools) {
  if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is not installed";
  Build();
  const std::vector<int16_t> clip = VoiceClip(options.out, "Goal0000.wav");
  ASSERT_GT(clip.size(), 22050u / 2);
  int loud = 0;
  for (int16_t s : clip) loud += s > 2000 || s < -2000;
  EXPECT_GT(loud, 1000);
}

}  // namespace
