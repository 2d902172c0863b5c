/*
 * Checks how a player's profile is stored, checked, refused and chosen, and how levels are
 * counted, solved and picked next. Tests either let UserProfile write a file and inspect its
 * bytes, or build one with ProfileFile, put it in the users folder and load it back. The profile
 * is global state (Profile, SeriesStartTable, CurrentLevel, the hooks, the cached texts and
 * settings), so the ProfileTest fixture clears it before and after each test. Within a test the
 * order of calls matters, since loading, resetting and changing the current level can also write
 * to disk. The last tests cover the hooks into the machine code and the personal data folder taken
 * from the environment.
 */
#include "game/framework/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/resource.h"
#include "engine/core/settings.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "game/framework/game_text.h"
#include "game/framework/profile_wiring.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/game/framework/framework_fixture.h"
#include "tests/support/files/files.h"

namespace {

using files_fixture::Bytes;

// Must equal entry 03 of group #5 in kTexts, as that text is the header the game writes and
// compares. Change one without the other and the hand-built files are refused.
const char* kHeader = "Blimbles - fichier joueur";
// The fixture's data folder followed by entry 01 of group #6, "Joueurs", which names the users'
// folder.
const char* kUsers = "C:\\Data\\Joueurs\\";

// Group #6 holds the guest's name at 00, the users' folder at 01 and the series names from 03 on,
// so series 1 is entry 04, "Facile". The guest's name ends in the single byte 0xE9, not in a UTF-8
// pair, and the tests compare it in that form.
const std::string kTexts = files_fixture::TextTable({
    "#0", "00 OK", "#1", "#2", "#3", "#4",
    "#5", "00 a", "01 b", "02 c", "03 Blimbles - fichier joueur", "04 Blimbles - copie",
    "#6", "00 Invit\xE9", "01 Joueurs", "02 Machines", "03 Initiation", "04 Facile", "05 Moyen", "06 Difficile",
    "07 Expert", "08 Deux joueurs", "09 Mes machines",
});

// A profile file laid out field by field, so a test can lay it out wrong.
struct ProfileFile {
  // The defaults describe a valid version 5 file, so a test changes only the field it is about.
  // Loaded successfully, the file gives the user name "Alice"; refused, it leaves the guest's
  // name, which is how the tests tell the two apart.
  std::string header = kHeader;
  int version = 5;  // -1: no version byte
  std::string user = "Alice", last = "Bob";
  uint32_t carried = 0xDEADBEEF;
  // Must agree with the two vectors below: count is the number of state bytes and no start may
  // exceed it. Build does not enforce this, which lets a test break it on purpose.
  uint32_t count = 6, current = 2;
  uint32_t soundVolume = 40, musicVolume = 60, musicMode = 1, soundOn = 0;
  uint32_t goals = 1, options = 0x43, help = 0x11, rotation = 4;
  // Index of each series' first level, for series 0 to 6. Here series 0 holds levels 0-1, series 1
  // holds 2, series 2 holds 3, series 3 and 4 are empty, series 5 holds 4-5, and series 6 starts
  // at the count, 6, so it is empty too.
  std::vector<uint32_t> starts = {0, 2, 3, 4, 4, 4, 6};
  std::vector<uint32_t> states = {1, 1, 0, 4, 32, 0};
  std::string extra;  // fields a newer version might add
  enum Check { kSum, kLastByte, kAltSum, kAltLast, kWrong } check = kSum;

  // Writes the fields in file order and then one check byte chosen by check. Numbers wider than
  // their field are not rejected here, so a test has to pick values that fit, such as 60000 for
  // the 16-bit current level.
  Bytes Build() const {
    files_fixture::ByteWriter w;
    w.Text(header);
    // The sum starts after the header and its ending zero, so the header's bytes play no part in
    // it. That is why a header in another case can still go with a right sum.
    const size_t after = w.Size();
    w.U8(26);
    if (version >= 0) w.U8(static_cast<uint32_t>(version));
    w.Text(user).Text(last).U32(carried).U16(count).U16(current);
    w.U8(soundVolume).U8(musicVolume).U8(musicMode).U8(soundOn).U16(goals).U16(options);
    // A file without a version byte has the version 3 layout: neither the help flags nor the
    // rotation is written.
    const int v = version < 0 ? 3 : version;
    if (v > 3) w.U32(help);
    if (v >= 5) w.U16(rotation);
    for (uint32_t s : starts) w.U16(s);
    for (uint32_t s : states) w.U8(s);
    w.Raw(extra);
    uint8_t sum = 0;
    // The sum is kept in eight bits, so it wraps: a total of 300 is held as 44. The extra bytes
    // are included, which means a file with added fields still has a right check byte and can only
    // be refused for its layout.
    for (size_t i = after; i < w.Size(); ++i) sum = static_cast<uint8_t>(sum + w.Data()[i]);
    switch (check) {
      // Chosen so that all bytes after the header, this one included, add up to ProfileCheckValue
      // modulo 256.
      case kSum: w.U8(static_cast<uint8_t>(ProfileCheckValue - sum)); break;
      case kAltSum: w.U8(static_cast<uint8_t>(ProfileCheckValueAlt - sum)); break;
      // The other accepted form: the last byte is the value itself, whatever the sum.
      // SaveAsDefault writes its file this way.
      case kLastByte: w.U8(ProfileCheckValue); break;
      case kAltLast: w.U8(ProfileCheckValueAlt); break;
      case kWrong: {
        // One more than the right byte makes the sum wrong. The loop then steps past both check
        // values, as either of them in last place would make the file valid by the last-byte rule.
        uint8_t c = static_cast<uint8_t>(ProfileCheckValue - sum + 1);
        while (c == ProfileCheckValue || c == ProfileCheckValueAlt) ++c;
        w.U8(c);
        break;
      }
    }
    return w.Data();
  }
};

// Built from the iterators rather than a C string, so zero bytes inside the data are kept.
std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

int gSaveFailures = 0;
std::string gFailedName;
// Stands in for the game's failure message. The name is copied into a string, so the test can read
// it after the call has returned.
void CountFailure(const char* name) {
  ++gSaveFailures;
  gFailedName = name;
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  // A fresh drive holding the game texts, the data folder still to be made.
  static void Start() {
    // Also called by a test that needs a new drive for each case. The order matters: Clean resets
    // the profile hooks and the data folder function, so both are set after it. The function
    // returns void because ASSERT macros leave with a plain return, and a failure in here does not
    // by itself stop a test that called it directly.
    pf::headless::Reset();
    Clean();
    ASSERT_TRUE(framework_fixture::EnterGameFolder());
    ASSERT_TRUE(files_fixture::WriteFile("C:\\Game\\Blimbles.gkt", kTexts));
    GameText::SetDataFolderFunction(framework_fixture::DataFolder);
    gProfileHooks.saveFailed = CountFailure;
    gSaveFailures = 0;
    gFailedName.clear();
  }
  void TearDown() override { Clean(); }
  // Run on both sides of a test, so that neither a leftover from before nor a failed test can leak
  // into the next. Cached texts and settings have to go as well, or a later test would keep
  // reading those of a drive that is gone.
  static void Clean() {
    UserProfile::ResetState();
    ResetProfileHooks();
    ResetMachineHooks();
    PlayfieldRegion::Reset();
    GameText::Reset();
    GameText::SetDataFolderFunction(nullptr);
    GKRemoveAllVolumes();
    GKUnloadAllTexts();
    GKResetResources();
    GKResetSettings();
  }
  // Level files per series (series 0-5, counts), loose in the current folder.
  static void MakeLevels(const std::vector<int>& counts) {
    // Level numbers passed to GetLevelFileName start at 1, while built-in file names start at 0:
    // series 0, number 1 is Blmb0000.lev. The files are empty, as counting needs only their names.
    for (int s = 0; s < static_cast<int>(counts.size()); ++s)
      for (int n = 1; n <= counts[s]; ++n)
        ASSERT_TRUE(files_fixture::WriteFile(std::string("C:\\Game\\") + UserProfile::GetLevelFileName(s, n), ""));
  }
  static bool WriteProfile(const std::string& name, const Bytes& bytes) {
    return files_fixture::WriteFile(kUsers + name, bytes);
  }
  static Bytes Stored(const std::string& name) { return files_fixture::ReadHostFile(kUsers + name); }
  // Opens the file through the game's own file class and applies the loader's validity test,
  // without loading anything into Profile.
  static bool ValidOnDisk(const std::string& name) {
    GKFile f;
    return f.Open((kUsers + name).c_str(), "rb") && UserProfile::IsValidFile(f);
  }
  // A synthetic game: series sizes, states all 0, the current level.
  static void Game(const std::vector<int>& sizes, int current = 0) {
    // Each start is the total of the sizes before it. Sizes {3, 2, 0, 0, 0, 1} give starts 0, 3,
    // 5, 5, 5, 5, 6 and a count of 6; series missing from the list are empty. A Reset has to come
    // before this, since it counts the levels on disk and would replace these numbers.
    int total = 0;
    for (int s = 0; s < 7; ++s) {
      SeriesStartTable[s] = total;
      total += s < static_cast<int>(sizes.size()) ? sizes[s] : 0;
    }
    Profile.levelCount = total;
    for (int& st : Profile.levelStates) st = 0;
    // Comes last because it works from the starts and the count set above, and also saves the
    // profile.
    UserProfile::SetCurrentLevel(current);
  }
};

// ---- The file -----------------------------------------------------------------------------

TEST_F(ProfileTest, SavedLayoutAndRoundTrip) {
  // Gives starts 0, 2, 3, 3, 3, 3, 4 and a count of 4, so level 2 is the only level of series 1.
  MakeLevels({2, 1, 0, 0, 0, 1});
  ASSERT_EQ(UserProfile::Reset("Blimbles01.sav", "Alice"), 1);
  EXPECT_EQ(Profile.levelCount, 4);
  Profile.levelStates[1] = LEVEL_SOLVED;
  Profile.shownHelpFlags = 0x21;
  Profile.carriedValue = 77;
  Profile.optionFlags = 0x41;
  UserProfile::SetCurrentLevel(2);  // saves
  const Bytes bytes = Stored("Blimbles01.sav");
  const std::string header = std::string(kHeader) + '\0';
  ASSERT_GT(bytes.size(), header.size() + 2);
  EXPECT_EQ(Str(bytes).substr(0, header.size()), header);
  EXPECT_EQ(bytes[header.size()], 26);
  EXPECT_EQ(bytes[header.size() + 1], PROFILE_VERSION);
  uint8_t sum = 0;
  // Runs over the check byte too, so the total is the check value itself and not a remainder.
  for (size_t i = header.size(); i < bytes.size(); ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  EXPECT_EQ(sum, ProfileCheckValue);
  // After the header come 26 and the version (2), "Alice" with its zero (6), an empty last name
  // (1), 36 fixed bytes, four states and the check byte. The 36 are carried value 4, count and
  // current level 4, sound and music 4, goals and options 4, help 4, rotation 2 and seven starts
  // 14.
  EXPECT_EQ(bytes.size(), header.size() + 2 + 6 + 1 + 36 + 4 + 1);  // no last-user name yet
  // No temporary file is left beside it.
  std::vector<pf::fs::FindEntry> listed;
  ASSERT_TRUE(pf::fs::Find(std::string(kUsers) + "*", listed));
  for (const auto& e : listed) EXPECT_TRUE(e.name == "." || e.name == ".." || e.name == "Blimbles01.sav") << e.name;

  const UserProfile saved = Profile;
  // Empties the profile in memory, so the values compared below can only have come from the file.
  UserProfile::ResetState();
  UserProfile::Reset(nullptr, nullptr);  // as start-up: the levels counted first
  UserProfile::Load("Blimbles01.sav");
  EXPECT_STREQ(Profile.userName, "Alice");
  EXPECT_EQ(Profile.levelCount, 4);
  EXPECT_EQ(Profile.currentLevel, 2);
  EXPECT_EQ(CurrentLevel, 2);
  EXPECT_EQ(CurrentSeries, 1);
  EXPECT_EQ(Profile.levelStates[1], LEVEL_SOLVED);
  EXPECT_EQ(Profile.shownHelpFlags, 0x21u);
  EXPECT_EQ(Profile.carriedValue, 77u);
  EXPECT_EQ(ProfileOptions, 0x41);
  EXPECT_EQ(Profile.twoPlayerRotation, saved.twoPlayerRotation);
  EXPECT_EQ(Profile.soundOn, 1);  // no effects device: the preference is kept, not written as off
  const int want[7] = {0, 2, 3, 3, 3, 3, 4};
  for (int s = 0; s < 7; ++s) EXPECT_EQ(SeriesStartTable[s], want[s]) << s;

  // The default file ends with the check value itself.
  UserProfile::SaveAsDefault();
  EXPECT_EQ(Stored(DEFAULT_PROFILE_FILE).back(), ProfileCheckValue);
  // Writing the default file must not make it the current one, or Alice's next save would go to
  // the guest's file.
  EXPECT_EQ(ProfileFileName, "Blimbles01.sav");
}

TEST_F(ProfileTest, ValidityAndInvalidFilesKeptAside) {
  GameText::Load();
  // A file is valid when its header matches in any case and either its sum or its last byte equals
  // one of the two check values. The cut of 5 removes the check byte and the last four states,
  // leaving a state of 1 as the final byte.
  const struct {
    const char* what;
    ProfileFile::Check check;
    std::string header;
    int cut;  // bytes cut off the end (-1: the file is empty)
    bool valid;
  } cases[] = {
      {"sum right", ProfileFile::kSum, kHeader, 0, true},
      {"last byte is the value, sum wrong", ProfileFile::kLastByte, kHeader, 0, true},
      {"second value as sum", ProfileFile::kAltSum, kHeader, 0, true},
      {"second value as last byte", ProfileFile::kAltLast, kHeader, 0, true},
      {"header in another case", ProfileFile::kSum, "BLIMBLES - FICHIER JOUEUR", 0, true},
      {"both wrong", ProfileFile::kWrong, kHeader, 0, false},
      {"other header", ProfileFile::kSum, "Blimbles - autre", 0, false},
      {"truncated", ProfileFile::kSum, kHeader, 5, false},
      {"empty", ProfileFile::kSum, kHeader, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new drive for each case: a .bad file left by an earlier case would make the next one go
    // under another name.
    Start();
    ProfileFile p;
    p.check = c.check;
    p.header = c.header;
    Bytes bytes = p.Build();
    if (c.cut < 0) bytes.clear();
    else bytes.resize(bytes.size() - static_cast<size_t>(c.cut));
    ASSERT_TRUE(WriteProfile("Blimbles02.sav", bytes));
    UserProfile::Load("Blimbles02.sav");
    EXPECT_EQ(ProfileFileName, "Blimbles02.sav");
    if (c.valid) {
      EXPECT_STREQ(Profile.userName, "Alice");
      EXPECT_EQ(Stored("Blimbles02.sav"), bytes);  // read, not rewritten
      EXPECT_FALSE(pf::fs::Exists(std::string(kUsers) + "Blimbles02.sav.bad"));
    } else {
      EXPECT_STREQ(Profile.userName, "Invit\xE9");  // reset
      // Both halves matter: the refused bytes can still be recovered, and the name holds a valid
      // profile again so the player can go on.
      EXPECT_EQ(Stored("Blimbles02.sav.bad"), bytes);  // the old bytes kept aside
      EXPECT_TRUE(ValidOnDisk("Blimbles02.sav"));      // a fresh profile under its name
    }
  }
}

TEST_F(ProfileTest, SecondBadFileIsKeptBesideTheFirst) {
  GameText::Load();
  // The two files differ in content and length, so the checks below show which one went under
  // which name. The first must not be replaced by the second.
  ASSERT_TRUE(WriteProfile("Blimbles02.sav", Bytes{1, 2, 3}));
  UserProfile::Load("Blimbles02.sav");
  ASSERT_TRUE(WriteProfile("Blimbles02.sav", Bytes{4, 5}));
  UserProfile::Load("Blimbles02.sav");
  EXPECT_EQ(Stored("Blimbles02.sav.bad"), (Bytes{1, 2, 3}));
  EXPECT_EQ(Stored("Blimbles02.sav.2.bad"), (Bytes{4, 5}));
}

TEST_F(ProfileTest, UnreadableFileIsNeverSavedOver) {
  GameText::Load();
  // A folder where the file should be, and a file too large to be a profile.
  ASSERT_TRUE(files_fixture::MakeFolder(std::string(kUsers) + "Blimbles03.sav"));
  // The load falls back to a guest profile in memory but remembers that this name may not be
  // written, so the save after it returns 0.
  UserProfile::Load("Blimbles03.sav");
  EXPECT_STREQ(Profile.userName, "Invit\xE9");
  EXPECT_EQ(UserProfile::Save(nullptr), 0);
  EXPECT_EQ(gSaveFailures, 1);  // reported once, not at every save
  EXPECT_EQ(gFailedName, "Blimbles03.sav");
  std::vector<pf::fs::FindEntry> e;
  ASSERT_TRUE(pf::fs::Find(std::string(kUsers) + "Blimbles03.sav", e));
  EXPECT_TRUE(e[0].isFolder);

  const Bytes big(70000, 'x');
  ASSERT_TRUE(WriteProfile("Blimbles04.sav", big));
  UserProfile::Load("Blimbles04.sav");
  EXPECT_EQ(UserProfile::Save(nullptr), 0);
  EXPECT_EQ(Stored("Blimbles04.sav"), big);
  // Another user's file saves again, and the next failure is reported again.
  EXPECT_EQ(UserProfile::Reset("Blimbles05.sav", "Eve"), 1);
  UserProfile::Load("Blimbles04.sav");
  EXPECT_EQ(gSaveFailures, 2);
}

TEST_F(ProfileTest, FailedSaveIsReportedAndLeavesTheOldFileWhole) {
  MakeLevels({3});
  ASSERT_EQ(UserProfile::Reset("Blimbles01.sav", "Alice"), 1);
  const Bytes before = Stored("Blimbles01.sav");
  Profile.levelStates[0] = LEVEL_SOLVED;
  // Ten bytes are too few for a profile, so the write fails. The stored file must still hold its
  // old bytes, which rules out emptying it before the new content is complete.
  pf::headless::SetDiskFree(10);
  EXPECT_EQ(UserProfile::Save(nullptr), 0);
  EXPECT_EQ(UserProfile::Save(nullptr), 0);
  EXPECT_EQ(gSaveFailures, 1);
  EXPECT_EQ(Stored("Blimbles01.sav"), before);
  // Lifts the limit. The same save now succeeds, and the solved level set above reaches the disk.
  pf::headless::SetDiskFree(-1);
  EXPECT_EQ(UserProfile::Save(nullptr), 1);
  EXPECT_NE(Stored("Blimbles01.sav"), before);
}

TEST_F(ProfileTest, UserFolderMadeUnderTheDataFolderBeforeTheFirstSave) {
  // Makes sure the fixture has not created the folder, so its presence later is the work of the
  // save.
  EXPECT_FALSE(pf::fs::Exists("C:\\Data"));
  EXPECT_EQ(UserProfile::Reset(nullptr, nullptr), 1);
  EXPECT_TRUE(ValidOnDisk(DEFAULT_PROFILE_FILE));
  // A file in the way of the folder: the save fails and says so.
  UserProfile::ResetState();
  GameText::Reset();
  GameText::SetDataFolderFunction([](const char* name) -> const char* {
    // Static because the returned pointer must outlive the call. Each call overwrites the text of
    // the one before.
    static std::string p;
    p = std::string("C:\\Blocked\\") + name;
    return p.c_str();
  });
  // With a plain file called Blocked, no folder can be made below it.
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Blocked", "not a folder"));
  EXPECT_EQ(UserProfile::Reset(nullptr, nullptr), 0);
  EXPECT_EQ(gSaveFailures, 1);
}

// ---- Versions, names and bounds ----------------------------------------------------------------

TEST_F(ProfileTest, OlderAndNewerVersions) {
  GameText::Load();
  // Fields that an older layout lacks must keep what memory holds: help stays 0x99 where the file
  // has none and becomes 0x11 where it has. A newer version is read if it has exactly the version
  // 5 layout; left-over bytes make any version fail.
  const struct {
    const char* what;
    int version;
    std::string extra;
    bool read;
    uint32_t help;  // expected shown-help flags
    int rotation;   // expected rotation
  } cases[] = {
      {"version 5", 5, "", true, 0x11, 4},
      {"version 4: no rotation", 4, "", true, 0x11, 4 /* start of series 5 in memory */},
      {"version 3: no help, no rotation", 3, "", true, 0x99, 4},
      {"no version byte", -1, "", true, 0x99, 4},
      {"version 7 laid out as 5", 7, "", true, 0x11, 4},
      {"version 7 with more fields", 7, std::string("\x01\x02", 2), false, 0, 0},
      {"version 5 with trailing bytes", 5, "z", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UserProfile::ResetState();
    GameText::Load();
    // Seeds the values that must survive a load of an older file. ResetState has just cleared
    // them, so this has to come after it.
    SeriesStartTable[5] = 4;
    Profile.shownHelpFlags = 0x99;
    ProfileFile p;
    p.version = c.version;
    // Build drops the rotation below version 5, so this 9 never reaches the file. From version 5
    // on it is set to 4 below.
    p.rotation = 9;
    p.extra = c.extra;
    if (c.version >= 5) p.rotation = 4;
    const Bytes bytes = p.Build();
    ASSERT_TRUE(WriteProfile("Blimbles06.sav", bytes));
    // Holds for the refused cases as well: looking up the name works on files whose later fields
    // Load rejects. It comes before Load, which moves such a file aside.
    EXPECT_STREQ(UserProfile::PeekUserName("Blimbles06.sav"), "Alice");
    UserProfile::Load("Blimbles06.sav");
    if (c.read) {
      EXPECT_STREQ(Profile.userName, "Alice");
      EXPECT_STREQ(Profile.lastUserName, "Bob");
      EXPECT_EQ(Profile.shownHelpFlags, c.help);
      EXPECT_EQ(Profile.twoPlayerRotation, c.rotation);
      EXPECT_EQ(Profile.levelCount, 6);
      EXPECT_EQ(Profile.levelStates[4], LEVEL_DONE);
      EXPECT_EQ(Profile.soundOn, 0);
      EXPECT_EQ(ProfileOptions, 0x43);
      EXPECT_EQ(Stored("Blimbles06.sav"), bytes);
      EXPECT_STREQ(UserProfile::ReadLastUserName(), "Bob");
      EXPECT_STREQ(ProfileUserNameScratch, "Alice");
    } else {
      EXPECT_STREQ(Profile.userName, "Invit\xE9");  // refused whole
      EXPECT_EQ(Stored("Blimbles06.sav.bad"), bytes);
      // Frees the plain .bad name, so the next refused case is kept under it too and not under a
      // numbered one.
      pf::fs::DeleteFile(std::string(kUsers) + "Blimbles06.sav.bad");
    }
    pf::fs::DeleteFile(std::string(kUsers) + "Blimbles06.sav");
  }
}

TEST_F(ProfileTest, NamesAreBoundedAndEnded) {
  GameText::Load();
  // Names keep at most 20 characters. The rest of a longer name has to be skipped up to its zero:
  // otherwise the last-user name after a 30-character name would be read as the ten left-over
  // letters, not the 20 expected here.
  const std::string n19(19, 'a'), n20(20, 'b'), n30(30, 'c');
  const struct {
    std::string user, last;
    std::string wantUser, wantLast;
  } cases[] = {
      {n19, "x", n19, "x"},
      {n20, "y", n20, "y"},  // the last-user name after a full 20-character name
      {n30, n30, n30.substr(0, 20), n30.substr(0, 20)},
  };
  for (const auto& c : cases) {
    ProfileFile p;
    p.user = c.user;
    p.last = c.last;
    ASSERT_TRUE(WriteProfile("Blimbles07.sav", p.Build()));
    UserProfile::Load("Blimbles07.sav");
    EXPECT_EQ(std::string(Profile.userName), c.wantUser);
    EXPECT_EQ(std::string(Profile.lastUserName), c.wantLast);
    EXPECT_EQ(std::string(UserProfile::ReadLastUserName()), c.wantLast);
    EXPECT_EQ(std::string(UserProfile::PeekUserName("Blimbles07.sav")), c.wantUser);
  }
  // The same limit applies to a name given in memory, not only to one read from a file.
  ASSERT_EQ(UserProfile::Reset("Blimbles08.sav", n30.c_str()), 1);
  EXPECT_EQ(std::string(UserProfile::GetUserName()), n30.substr(0, 20));
}

TEST_F(ProfileTest, CountsIndicesAndValuesFromTheFileAreBounded) {
  GameText::Load();
  // Returns whether the file was taken, judged by the name in Profile. It uses EXPECT because an
  // ASSERT cannot be used in a function that returns a value.
  const auto Load = [](const ProfileFile& p) {
    EXPECT_TRUE(WriteProfile("Blimbles09.sav", p.Build()));
    UserProfile::Load("Blimbles09.sav");
    return std::string(Profile.userName) == "Alice";
  };
  // All 400 states are really written and the starts are in order, so the count alone is the
  // reason for the refusal.
  ProfileFile tooMany;
  tooMany.count = 400;
  tooMany.starts = {0, 0, 0, 0, 0, 0, 0};
  tooMany.states.assign(400, 1);
  EXPECT_FALSE(Load(tooMany));
  ProfileFile falling;
  // Series 2 would start at 2, before series 1 at 3, giving series 1 a negative size.
  falling.starts = {0, 3, 2, 4, 4, 4, 6};
  EXPECT_FALSE(Load(falling));
  ProfileFile pastCount;
  // A start of 7 lies past the count of 6. Equal to the count is allowed and means an empty
  // series, as in the default layout.
  pastCount.starts = {0, 2, 3, 4, 4, 4, 7};
  EXPECT_FALSE(Load(pastCount));
  ProfileFile shortStates;
  // Only six states and the check byte follow the starts: seven bytes where eight states are
  // announced.
  shortStates.count = 8;  // states run into the check byte
  EXPECT_FALSE(Load(shortStates));

  // Single values out of range are corrected and the file is still taken, unlike the broken tables
  // above. A current level past the count becomes 0, volumes are brought to 5 and 100, the music
  // mode to 2, and sound and goals to 1.
  ProfileFile odd;
  odd.current = 60000;
  odd.soundVolume = 0;
  odd.musicVolume = 250;
  odd.musicMode = 9;
  odd.soundOn = 7;
  odd.goals = 300;
  ASSERT_TRUE(Load(odd));
  EXPECT_EQ(Profile.currentLevel, 0);
  EXPECT_EQ(CurrentLevel, 0);
  EXPECT_EQ(Profile.soundVolume, 5);
  EXPECT_EQ(Profile.musicVolume, 100);
  EXPECT_EQ(Profile.musicMode, 2);
  EXPECT_EQ(Profile.soundOn, 1);
  EXPECT_EQ(Profile.goalsOption, 1);
}

// ---- Names of files ------------------------------------------------------------------------------

TEST_F(ProfileTest, ProfileFileNames) {
  // Accepted are the default name, exactly two digits from 01 to 99, and 100, in any case.
  // Anything with a folder in it is refused, because the name is later joined to the users'
  // folder.
  const struct {
    const char* name;
    bool ok;
  } cases[] = {
      {"Blimbles.sav", true},    {"BLIMBLES.SAV", true},      {"Blimbles01.sav", true},
      {"blimbles99.Sav", true},  {"Blimbles100.sav", true},   {"Blimbles00.sav", false},
      {"Blimbles1.sav", false},  {"Blimbles101.sav", false},  {"Blimbles010.sav", false},
      {"Blimbles01.txt", false}, {"..\\Blimbles01.sav", false}, {"C:\\x\\Blimbles01.sav", false},
      {"Joueurs/Blimbles01.sav", false}, {"Blimbles0a.sav", false}, {"", false}, {nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(UserProfile::IsProfileFileName(c.name), c.ok) << (c.name ? c.name : "null");
}

TEST_F(ProfileTest, LastUserTakesOnlyAProfileFileName) {
  GameText::Load();
  ProfileFile alice;
  ASSERT_TRUE(WriteProfile("Blimbles01.sav", alice.Build()));
  // Lies one folder above the profiles, where "..\Secret.sav" would lead if the setting were
  // joined to the folder unchecked.
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Data\\Secret.sav", "keep me"));
  const struct {
    const char* lastUser;
    const char* file;
    const char* user;
  } cases[] = {
      {"Blimbles01.sav", "Blimbles01.sav", "Alice"},
      {"BLIMBLES01.SAV", "BLIMBLES01.SAV", "Alice"},
      {"", DEFAULT_PROFILE_FILE, "Invit\xE9"},
      {"..\\Secret.sav", DEFAULT_PROFILE_FILE, "Invit\xE9"},
      {"C:\\Data\\Secret.sav", DEFAULT_PROFILE_FILE, "Invit\xE9"},
      {"Blimbles01.txt", DEFAULT_PROFILE_FILE, "Invit\xE9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastUser);
    ASSERT_TRUE(files_fixture::WriteFile("C:\\Blimbles\\Blimbles.INI",
                                         std::string("[Database]\r\nLastUser=") + c.lastUser + "\r\n"));
    // Drops the settings already read, so the INI file just written is the one consulted.
    GKResetSettings();
    UserProfile::LoadLastUser();
    EXPECT_EQ(ProfileFileName, c.file);
    EXPECT_STREQ(UserProfile::GetUserName(), c.user);
  }
  // Falling back to the default profile is not enough: the file named by the setting must be
  // neither rewritten nor moved aside as a bad profile.
  EXPECT_EQ(Str(files_fixture::ReadHostFile("C:\\Data\\Secret.sav")), "keep me");
  EXPECT_FALSE(pf::fs::Exists("C:\\Data\\Secret.sav.bad"));
  UserProfile::Load("Blimbles01.sav");
  UserProfile::WriteLastUser();
  // Without this the check could be met from memory; now the value has to come back from the
  // settings file.
  GKResetSettings();
  EXPECT_STREQ(GKGetSetting("Database", "LastUser"), "Blimbles01.sav");
}

TEST_F(ProfileTest, NamesMatchWhateverTheirCase) {
  GameText::Load();
  ProfileFile p;
  ASSERT_TRUE(WriteProfile("blimbles04.SAV", p.Build()));
  EXPECT_STREQ(UserProfile::PeekUserName("Blimbles04.Sav"), "Alice");
  UserProfile::Load("Blimbles04.Sav");  // the sign-in screen's spelling
  EXPECT_STREQ(Profile.userName, "Alice");
  Profile.levelStates[2] = LEVEL_SOLVED;
  ASSERT_EQ(UserProfile::Save(nullptr), 1);
  std::vector<pf::fs::FindEntry> e;
  ASSERT_TRUE(pf::fs::Find(std::string(kUsers) + "Blimbles04.*", e));
  // The save keeps the spelling found on disk rather than the one given to Load. A second file
  // differing only in case would split the player's progress.
  ASSERT_EQ(e.size(), 1u);  // rewritten, not a second file
  EXPECT_EQ(e[0].name, "blimbles04.SAV");
  UserProfile::Load("BLIMBLES04.SAV");
  EXPECT_EQ(Profile.levelStates[2], LEVEL_SOLVED);
  // The default file in any case is the guest's, reset on load.
  UserProfile::Load("BLIMBLES.SAV");
  EXPECT_STREQ(Profile.userName, "Invit\xE9");
  EXPECT_STREQ(UserProfile::PeekUserName("blimbles.sav"), "Invit\xE9");
  // A name already taken in another case is not offered again.
  EXPECT_STREQ(UserProfile::NewFileName(), "Blimbles01.sav");
  ASSERT_TRUE(WriteProfile("BLIMBLES01.SAV", p.Build()));
  EXPECT_STREQ(UserProfile::NewFileName(), "Blimbles02.sav");
}

TEST_F(ProfileTest, NewFileNames) {
  GameText::Load();
  ASSERT_TRUE(files_fixture::MakeFolder("C:\\Data\\Joueurs"));
  EXPECT_STREQ(UserProfile::NewFileName(), "Blimbles01.sav");
  for (int n = 1; n <= 99; ++n) {
    char name[24];
    std::snprintf(name, sizeof name, "Blimbles%02d.sav", n);
    // One zero byte is no valid profile, but the file still occupies its name, and that is all the
    // search for a free one looks at.
    ASSERT_TRUE(WriteProfile(name, Bytes{0}));
    if (n == 1) {
      EXPECT_STREQ(UserProfile::NewFileName(), "Blimbles02.sav");
    }
  }
  // 100 is the last name offered and the only one with three digits. Once it is taken the result
  // is null, which callers have to handle.
  EXPECT_STREQ(UserProfile::NewFileName(), "Blimbles100.sav");
  ASSERT_TRUE(WriteProfile("Blimbles100.sav", Bytes{0}));
  EXPECT_EQ(UserProfile::NewFileName(), nullptr);
}

TEST_F(ProfileTest, GuestStartsFreshAndTheDefaultFileKeepsTheLastUser) {
  MakeLevels({3});
  ASSERT_EQ(UserProfile::Reset("Blimbles01.sav", "Alice"), 1);
  UserProfile::SetCurrentLevel(1);
  UserProfile::MarkLevelSolved();
  // Puts Alice's name into the default file as the last user, while her own file stays current.
  UserProfile::SaveAsDefault();
  EXPECT_EQ(ProfileFileName, "Blimbles01.sav");
  UserProfile::Load(DEFAULT_PROFILE_FILE);
  EXPECT_EQ(Profile.levelStates[1], LEVEL_UNSOLVED);  // guest progress is never kept
  EXPECT_STREQ(Profile.lastUserName, "Alice");
  EXPECT_STREQ(Profile.userName, "Invit\xE9");
  // Kept so the next call can be shown to leave the file byte for byte as it was.
  const Bytes guest = Stored(DEFAULT_PROFILE_FILE);
  UserProfile::SaveAsDefault();  // nothing for the guest
  EXPECT_EQ(Stored(DEFAULT_PROFILE_FILE), guest);
  // Save under another name leaves the user's name current; from the guest the new name stays.
  UserProfile::Load("Blimbles01.sav");
  ASSERT_EQ(UserProfile::Save("Blimbles02.sav"), 1);
  EXPECT_EQ(ProfileFileName, "Blimbles01.sav");
  UserProfile::Load(DEFAULT_PROFILE_FILE);
  ASSERT_EQ(UserProfile::Save("Blimbles03.sav"), 1);
  EXPECT_EQ(ProfileFileName, "Blimbles03.sav");
  EXPECT_EQ(UserProfile::Save(""), 0);
  EXPECT_EQ(UserProfile::Save("..\\x.sav"), 0);
}

TEST_F(ProfileTest, MissingHeaderTextWritesNothing) {
  // Replaces the fixture's table before anything has read it. The guest's name and the folder name
  // are still there; only the header in group #5 is missing, so the refusal to write is due to
  // that alone.
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Game\\Blimbles.gkt", files_fixture::TextTable({"#0", "#1", "#2", "#3",
                                                                                           "#4", "#5", "#6", "00 G",
                                                                                           "01 Joueurs"})));
  EXPECT_EQ(UserProfile::Reset(nullptr, nullptr), 0);
  EXPECT_FALSE(pf::fs::Exists(std::string(kUsers) + DEFAULT_PROFILE_FILE));
}

// ---- Levels ------------------------------------------------------------------------------------

TEST_F(ProfileTest, LevelCountingAndFileNames) {
  MakeLevels({3, 0, 2, 0, 0, 1});
  // Series 1 has no Blmb0100.lev, and counting a series ends at its first missing number.
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Game\\Blmb0104.lev", ""));  // after a gap: not counted
  // Series 6 uses another pattern, and its files are numbered from 1, not 0.
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Game\\Home0001.pim", ""));
  UserProfile::Reset(nullptr, nullptr);
  const int want[7] = {0, 3, 3, 5, 5, 5, 6};
  for (int s = 0; s < 7; ++s) EXPECT_EQ(SeriesStartTable[s], want[s]) << s;
  EXPECT_EQ(Profile.levelCount, 7);
  EXPECT_EQ(UserProfile::GetSeriesLevelCount(6), 1);
  EXPECT_EQ(UserProfile::GetSeriesLevelCount(1), 0);
  // The rotation starts at the first two-player level, which is the start of series 5.
  EXPECT_EQ(Profile.twoPlayerRotation, 5);
  const struct {
    // Number 0 asks for no single level: it gives a name prefix for a built-in series and a search
    // pattern for series 6. A series outside 0 to 6 gives null.
    int series, number;
    const char* name;
  } names[] = {{0, 1, "Blmb0000.lev"}, {3, 12, "Blmb0311.lev"}, {2, 0, "Blmb02"},
               {6, 7, "Home0007.pim"}, {6, 0, "*.pim"},       {7, 1, nullptr}, {-1, 1, nullptr}};
  for (const auto& n : names) {
    const char* got = UserProfile::GetLevelFileName(n.series, n.number);
    // Null is turned into a word first, because building a std::string from a null pointer is
    // undefined.
    EXPECT_EQ(std::string(got ? got : "null"), std::string(n.name ? n.name : "null"));
  }
  EXPECT_STREQ(UserProfile::GetSeriesName(1), "Facile");
  EXPECT_EQ(UserProfile::GetSeriesName(7), nullptr);
  // The position in the series counts from 0 here, so the result is start 3 plus 1.
  EXPECT_EQ(UserProfile::GetLevelIndex(2, 1), 4);
  EXPECT_EQ(UserProfile::GetLevelIndex(5, 1), 6);  // below the count, though past series 5
  EXPECT_EQ(UserProfile::GetLevelIndex(5, 2), -1);
  EXPECT_EQ(UserProfile::GetLevelState(7), -1);
  EXPECT_EQ(UserProfile::GetLevelState(-1), -1);
}

TEST_F(ProfileTest, LevelCountingStopsAtTheCap) {
  // Five files more than the state table may hold. Counting has to stop at the limit, or states
  // would be kept past the end of the table.
  for (int n = 1; n <= PROFILE_MAX_LEVELS + 5; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "C:\\Game\\Home%04d.pim", n);
    ASSERT_TRUE(files_fixture::WriteFile(name, ""));
  }
  ASSERT_EQ(UserProfile::Reset(nullptr, nullptr), 1);
  EXPECT_EQ(Profile.levelCount, PROFILE_MAX_LEVELS);
  EXPECT_EQ(UserProfile::CountUnsolvedLevels(), PROFILE_MAX_LEVELS);
}

TEST_F(ProfileTest, MarkLevelSolvedResults) {
  UserProfile::Reset(nullptr, nullptr);
  // series 0: 0-2, series 1: 3-4, series 5: 5
  Game({3, 2, 0, 0, 0, 1}, 0);
  // Results seen in this test: 0 while the series has open levels, 1 when the series is finished,
  // 2 when a skipped level was reopened, and 4 when the one-player game is finished.
  EXPECT_EQ(UserProfile::MarkLevelSolved(), 0);  // the rest of the series is open
  EXPECT_EQ(UserProfile::MarkLevelSolved(), 0);  // already solved
  Profile.levelStates[1] = LEVEL_SKIPPED;
  UserProfile::SetCurrentLevel(2);
  EXPECT_EQ(UserProfile::MarkLevelSolved(), 2);  // stops at the skipped level: reopened
  EXPECT_EQ(Profile.levelStates[1], LEVEL_UNSOLVED);
  UserProfile::SetCurrentLevel(1);
  EXPECT_EQ(UserProfile::MarkLevelSolved(), 1);  // series finished, the game is not
  EXPECT_TRUE(UserProfile::IsSeriesComplete(0));
  Profile.levelStates[4] = LEVEL_END_OF_SCAN;
  UserProfile::SetCurrentLevel(3);
  EXPECT_EQ(UserProfile::MarkLevelSolved(), 1);  // state 8 ends the scan
  Profile.levelStates[4] = LEVEL_SOLVED;
  // Level 3 is still the current one, so the next call solves it again and levels 0 to 4 are then
  // all solved.
  Profile.levelStates[3] = LEVEL_UNSOLVED;
  EXPECT_EQ(UserProfile::MarkLevelSolved(), 4);  // every level but the two-player one
  // The mode comes through the hook, so it can be switched without starting a game. Level 5 is
  // still open, hence 1 instead of 4, and it is the one level counted as unsolved.
  gProfileHooks.gameMode = [] { return 2; };
  Profile.levelStates[3] = LEVEL_UNSOLVED;
  EXPECT_EQ(UserProfile::MarkLevelSolved(), 1);  // in two-player mode series 5 counts
  EXPECT_EQ(UserProfile::CountUnsolvedLevels(), 1);
}

TEST_F(ProfileTest, ChooseNextLevel) {
  UserProfile::Reset(nullptr, nullptr);
  // Series 0 holds levels 0-2, series 1 holds 3-4 and series 5 holds 5-6. The current level itself
  // is a candidate: level 1 is open, so it is the one returned.
  Game({3, 2, 0, 0, 0, 2}, 1);
  EXPECT_STREQ(UserProfile::ChooseNextLevel(-1), "Blmb0001.lev");  // from the current one
  Profile.levelStates[1] = Profile.levelStates[2] = LEVEL_SOLVED;
  EXPECT_STREQ(UserProfile::ChooseNextLevel(0), "Blmb0000.lev");  // wraps to the start
  Profile.levelStates[0] = LEVEL_SOLVED;
  // A finished series: the first unsolved one-player level of the game.
  EXPECT_STREQ(UserProfile::ChooseNextLevel(0), "Blmb0100.lev");
  EXPECT_EQ(CurrentSeries, 1);
  EXPECT_EQ(CurrentLevelInSeries, 0);
  // Two-player levels rotate once all are played.
  Profile.levelStates[5] = Profile.levelStates[6] = LEVEL_SOLVED;
  // One past the last two-player level, 6. The choice has to come back inside 5-6; it gives level
  // 6, Blmb0501.lev, and stores that as the new rotation.
  Profile.twoPlayerRotation = 7;
  EXPECT_STREQ(UserProfile::ChooseNextLevel(5), "Blmb0501.lev");
  EXPECT_EQ(Profile.twoPlayerRotation, 6);
  // Everything solved: the level after the current one, below series 5.
  Profile.levelStates[3] = Profile.levelStates[4] = LEVEL_SOLVED;
  UserProfile::SetCurrentLevel(2);
  EXPECT_STREQ(UserProfile::ChooseNextLevel(0), "Blmb0100.lev");
  // The level after 4 would be 5, a two-player level, so the choice wraps to level 0.
  UserProfile::SetCurrentLevel(4);
  EXPECT_STREQ(UserProfile::ChooseNextLevel(0), "Blmb0000.lev");
  // A series chosen that has nothing left falls back to its first level.
  UserProfile::SelectSeries(1);
  EXPECT_EQ(CurrentSeries, 1);
  EXPECT_EQ(CurrentLevel, 3);
  // Current series 6 chooses in the last built-in series.
  UserProfile::SelectSeries(6);
  EXPECT_EQ(Profile.lastBuiltInSeries, 1);
}

TEST_F(ProfileTest, NoTwoPlayerLevelsIsNoDivisionByZero) {
  UserProfile::Reset(nullptr, nullptr);
  // With three levels in series 0 and 1, series 5 is empty, so a remainder by its size would
  // divide by zero. The choice goes on to the level after the current one, level 1.
  Game({2, 1}, 0);
  for (int i = 0; i < 3; ++i) Profile.levelStates[i] = LEVEL_SOLVED;
  EXPECT_STREQ(UserProfile::ChooseNextLevel(5), "Blmb0001.lev");
  EXPECT_EQ(UserProfile::GetSeriesLevelCount(5), 0);
}

TEST_F(ProfileTest, TemporaryStatesAndGameCompletion) {
  UserProfile::Reset(nullptr, nullptr);
  Game({1, 1, 1, 1, 1, 1}, 0);
  for (int i = 0; i < 5; ++i) Profile.levelStates[i] = LEVEL_SOLVED;
  // Levels 0 to 3 are solved and level 4 is done, which also counts towards completion. Level 5 is
  // two-player and may stay open.
  Profile.levelStates[4] = LEVEL_DONE;
  EXPECT_TRUE(UserProfile::IsGameCompletionDue());
  // With flag 0x20 set the completion is no longer due, so it does not come up a second time.
  Profile.shownHelpFlags = 0x20;
  EXPECT_FALSE(UserProfile::IsGameCompletionDue());
  // Skipped and end-of-scan are the temporary states and go back to 0; done and the value 3 are
  // left alone.
  Profile.levelStates[0] = LEVEL_SKIPPED;
  Profile.levelStates[1] = LEVEL_END_OF_SCAN;
  Profile.levelStates[5] = 3;
  UserProfile::ClearTemporaryStates();
  EXPECT_EQ(Profile.levelStates[0], 0);
  EXPECT_EQ(Profile.levelStates[1], 0);
  EXPECT_EQ(Profile.levelStates[4], LEVEL_DONE);
  EXPECT_EQ(Profile.levelStates[5], 3);
  // Here -1 does not stand for the current series as it does in ChooseNextLevel: level 0 has just
  // been reopened, yet the answer is true.
  EXPECT_TRUE(UserProfile::IsSeriesComplete(-1));
  EXPECT_FALSE(UserProfile::IsLevelSolved(4));  // done is not solved
}

// ---- Wiring ------------------------------------------------------------------------------------

TEST_F(ProfileTest, MachineWiring) {
  // Installed inside the test because the fixture resets these hooks. They read the live profile,
  // so the changes below show through without installing them again.
  InstallProfileMachineHooks();
  UserProfile::Reset(nullptr, nullptr);
  Game({2, 2}, 2);
  EXPECT_EQ(gRunHooks.currentLevel(), 2);
  EXPECT_EQ(gModelHooks.profileOptions(), 0x47);
  EXPECT_EQ(PlayfieldRegion::SolvedState(), 0);
  UserProfile::MarkLevelSolved();
  EXPECT_EQ(PlayfieldRegion::SolvedState(), 1);
  GameMode = 2;
  EXPECT_EQ(gProfileHooks.gameMode(), 2);
  // A global changed by hand, put back so that later tests do not run in two-player mode.
  GameMode = 0;
}

// ---- The data folder ------------------------------------------------------------------------------

TEST_F(ProfileTest, PersonalDataFolderNeverATemporaryFolder) {
  const std::string root = pf::headless::HostRoot();
  // Setting a variable may invalidate these pointers, so the texts are copied at once. Later the
  // pointers serve only to tell set from unset. Checks in this test have to stay EXPECT, as an
  // ASSERT would return before the environment is restored.
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  const std::string keepXdg = oldXdg ? oldXdg : "", keepHome = oldHome ? oldHome : "";
  const struct {
    const char* xdg;  // null: unset
    const char* home;
    std::string want;  // Windows form; empty: none
  } cases[] = {
      {"/xdg", "/home", "\\xdg\\blimbles\\"},
      {"/xdg/", "/home", "\\xdg\\blimbles\\"},
      {nullptr, "/home", "\\home\\.local\\share\\blimbles\\"},
      {"relative", "/home", "\\home\\.local\\share\\blimbles\\"},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "unset");
    if (c.xdg) {
      // Absolute values are moved below the drive's host folder so the real one is not touched.
      // The relative value is passed as it is, since the XDG rules require such a path to be
      // ignored and the test expects HOME to be used.
      setenv("XDG_DATA_HOME", c.xdg[0] == '/' ? (root + c.xdg).c_str() : c.xdg, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    if (c.home) {
      setenv("HOME", (root + c.home).c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    const std::string got = PersonalDataFolder();
    if (c.want.empty()) {
      EXPECT_EQ(got, "");
    } else {
      // The leading backslash is dropped, as the converted root already supplies the separator.
      const std::string want = *pf::fs::FromHost(root) + c.want.substr(1);
      EXPECT_EQ(pf::fs::FullPath(got), pf::fs::FullPath(want));
      EXPECT_TRUE(pf::fs::Exists(got));
      EXPECT_EQ(got.find(pf::fs::TempFolder()), std::string::npos);
    }
  }
  if (oldXdg) setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  if (oldHome) setenv("HOME", keepHome.c_str(), 1);
  else unsetenv("HOME");

  // Profiles saved through it land in the user folder below it.
  setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
  GameText::Reset();
  GameText::SetDataFolderFunction([](const char* name) -> const char* {
    static std::string p;
    p = PersonalDataFolder() + name;
    return p.c_str();
  });
  EXPECT_EQ(UserProfile::Reset(nullptr, nullptr), 1);
  EXPECT_TRUE(pf::fs::Exists(*pf::fs::FromHost(root + "/xdg/blimbles/Joueurs/Blimbles.sav")));
  if (oldXdg) setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

}  // namespace
