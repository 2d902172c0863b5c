// Profile files from outside (copied between machines, damaged by a crash):
// any bytes are read within the bounds or refused whole and kept aside, and
// what was read saves and reads back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/file.h"
#include "game/framework/game_text.h"
#include "game/framework/profile.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/fuzz/fuzz_require.h"
#include "tests/game/framework/framework_fixture.h"

namespace {

using fuzz::Require;

constexpr const char* kFile = "C:\\Data\\Joueurs\\Blimbles01.sav";
constexpr const char* kAside = "C:\\Data\\Joueurs\\Blimbles01.sav.bad";

std::string Read(const char* path) {
  auto f = pf::fs::File::Open(path, "rb");
  if (!f) return std::string("\x01missing");
  std::string out(static_cast<size_t>(f->Size()), '\0');
  f->Read(out.data(), out.size());
  return out;
}

void RequireBounded() {
  Require(Profile.levelCount >= 0 && Profile.levelCount <= PROFILE_MAX_LEVELS);
  // An empty series selected stands at its start, which may be the count.
  Require(Profile.currentLevel >= 0 && Profile.currentLevel <= Profile.levelCount);
  Require(std::strlen(Profile.userName) < PROFILE_NAME_SIZE);
  Require(std::strlen(Profile.lastUserName) < PROFILE_NAME_SIZE);
  for (int32_t s = 0; s < 7; ++s) {
    Require(SeriesStartTable[s] >= 0 && SeriesStartTable[s] <= Profile.levelCount);
    if (s) Require(SeriesStartTable[s] >= SeriesStartTable[s - 1]);
  }
  Require(Profile.soundVolume >= 5 && Profile.soundVolume <= 100 && Profile.musicVolume <= 100);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pf::headless::Reset();
  framework_fixture::EnterGameFolder();
  pf::fs::ReplaceFileContents("C:\\Game\\Blimbles.gkt",
                              "#0\r\n#1\r\n#2\r\n#3\r\n#4\r\n#5\r\n00 a\r\n01 b\r\n02 c\r\n"
                              "03 Blimbles - fichier joueur\r\n04 copie\r\n#6\r\n00 Invit\xE9\r\n01 Joueurs\r\n");
  pf::fs::ReplaceFileContents("C:\\Game\\Blmb0000.lev", "");
  pf::fs::ReplaceFileContents("C:\\Game\\Blmb0500.lev", "");
  GameText::SetDataFolderFunction(framework_fixture::DataFolder);
  GameText::Load();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  UserProfile::ResetState();
  UserProfile::Reset(nullptr, nullptr);
  pf::fs::DeleteFile(kAside);
  if (!pf::fs::ReplaceFileContents(kFile, bytes)) return 0;
  const char* peeked = UserProfile::PeekUserName("Blimbles01.sav");
  if (peeked) Require(std::strlen(peeked) < PROFILE_NAME_SIZE);
  UserProfile::Load("Blimbles01.sav");
  RequireBounded();
  const std::string now = Read(kFile);
  // Read and left as it was, or refused: kept aside and replaced by a fresh one.
  if (now != bytes) Require(Read(kAside) == bytes);
  UserProfile::ReadLastUserName();
  RequireBounded();
  UserProfile::SelectSeries(static_cast<int32_t>(size % 8) - 1);
  UserProfile::ChooseNextLevel(-1);
  UserProfile::MarkLevelSolved();
  UserProfile::StartLevel(static_cast<int32_t>(size % 5));
  RequireBounded();
  // What we write reads back the same.
  Require(UserProfile::Save(nullptr) == 1);
  const UserProfile saved = Profile;
  UserProfile::Load("Blimbles01.sav");
  Require(std::memcmp(saved.levelStates, Profile.levelStates, sizeof saved.levelStates) == 0);
  Require(saved.levelCount == Profile.levelCount && std::strcmp(saved.userName, Profile.userName) == 0);
  GKFile file;
  Require(file.Open(kFile, "rb") && UserProfile::IsValidFile(file));
  return 0;
}
