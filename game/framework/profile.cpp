/*
 * Keeps one player's progress, sound settings and options in memory and in a small checked file of
 * the user folder. Levels sit in one flat array of states, which SeriesStartTable cuts into seven
 * series: 0 to 4, 5 for two players and 6 for the Home files. Reset builds that table by looking
 * for level files; Load parses a whole file before it takes any field and falls back to Reset;
 * Save gathers the live values and writes the record. MakeCurrent keeps the record and the Current
 * globals in step, and gProfileHooks links to music, machine loading and failure messages.
 */
#include "game/framework/profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/core/file.h"
#include "engine/core/format.h"
#include "engine/core/settings.h"
#include "engine/core/soundroute.h"
#include "engine/core/strings.h"
#include "engine/core/volume.h"
#include "game/framework/game_text.h"
#include "game/machine/files/fieldio.h"
#include "pf/fs.h"

UserProfile Profile;
// Index of the first level of each series in levelStates. With 20 levels in series 0 and 15 in
// series 1 it begins 0, 20, 35; an empty series has the same start as the one after it.
int32_t SeriesStartTable[7] = {};
int32_t CurrentSeries = 0;
int32_t CurrentLevel = 0;
int32_t CurrentLevelInSeries = 0;
int32_t ProfileOptions = 0x47;
char ProfileUserNameScratch[PROFILE_NAME_SIZE] = {};
std::string ProfileFileName = DEFAULT_PROFILE_FILE;

namespace {

constexpr int32_t kEffects = 3000;
constexpr int32_t kTwoPlayer = 5;
constexpr int32_t kHome = 6;
constexpr uint8_t kMarker = 26;
constexpr uint16_t kDefaultOptions = 0x47;
constexpr uint32_t kCompletionShown = 0x20;
// No file the game writes comes near this; a larger one is not read.
constexpr int32_t kMaxFileSize = 64 * 1024;

// ---- Hook defaults -----------------------------------------------------------------
int32_t gMusicVolume = 75;
int32_t gMusicMode = 2;
void NoFlag(int32_t) {}
void NoIndicator(int32_t) {}
void NoMachine(const char*, int32_t) {}
int32_t NoGameMode() { return 0; }
void KeepMusicVolume(int32_t v) { gMusicVolume = v; }
void KeepMusicMode(int32_t m) { gMusicMode = m; }
int32_t KeptMusicMode() { return gMusicMode; }
void TraceSaveFailed(const char* name) { GKTrace("UserProfile::Save\nthe profile %s could not be saved", name); }

// ---- State --------------------------------------------------------------------------
bool gHeadersTaken = false;
std::string gHeader;        // game text (5, 3)
std::string gSecondHeader;  // game text (5, 4); no use is given for it
// Set by the first failed save so that the saveFailed hook runs once for a row of failures; the
// next good save clears it.
bool gSaveFailureReported = false;
// A file that could neither be read nor kept aside: never saved over.
std::string gHeldFile;

bool SameName(std::string_view a, const char* b) {
  return b && GKStrICmp(std::string(a).c_str(), b) == 0;
}
bool IsDefaultFile(std::string_view name) { return SameName(name, DEFAULT_PROFILE_FILE); }

const char* DefaultName() { return DefaultUserName ? DefaultUserName : ""; }

void CopyName(char* field, const char* text) {
  // A null text gives an empty name, and the last byte is set to 0 here so that a cut name still
  // ends.
  GKStrCopyN(field, text ? text : "", PROFILE_NAME_SIZE - 1);
  field[PROFILE_NAME_SIZE - 1] = 0;
}

void TakeHeaders() {
  // The texts are looked up once and copied. If the lookup fails, gHeader stays empty, and then no
  // file counts as valid and none is written until ResetState lets the lookup run again.
  if (gHeadersTaken) return;
  gHeadersTaken = true;
  const char* a = GameText::Lookup(5, 3);
  const char* b = GameText::Lookup(5, 4);
  gHeader = a ? a : "";
  gSecondHeader = b ? b : "";
}

std::string PathOf(std::string_view name) { return UserFolder + std::string(name); }

int32_t Count() {
  // Clamped because it bounds the loops over levelStates. SeriesStart and SeriesEnd clamp to it in
  // turn, so ranges built from them stay inside the array.
  const int32_t n = Profile.levelCount;
  return n < 0 ? 0 : (n > PROFILE_MAX_LEVELS ? PROFILE_MAX_LEVELS : n);
}
int32_t SeriesStart(int32_t s) {
  const int32_t v = SeriesStartTable[s];
  return v < 0 ? 0 : (v > Count() ? Count() : v);
}
int32_t SeriesEnd(int32_t s) { return s < kHome ? SeriesStart(s + 1) : Count(); }
// The first series (0 to 5) whose successor starts above the index, else 6.
int32_t SeriesOf(int32_t index) {
  // With starts 0, 20, 20, 35, index 20 fails for series 0 and 1 and stops at 2, since 20 < 35: an
  // empty series is passed over.
  for (int32_t s = 0; s < kHome; ++s)
    if (index < SeriesStartTable[s + 1]) return s;
  return kHome;
}
int32_t StateAt(int32_t i) { return i >= 0 && i < Count() ? Profile.levelStates[i] : -1; }

// The series must be 0 to 6, as it indexes the table unchecked. The number in the series counts
// from 0: level 23 in a series that starts at 20 gives 3.
void MakeCurrent(int32_t level, int32_t series) {
  Profile.currentLevel = level;
  Profile.currentSeries = series;
  CurrentLevel = level;
  CurrentSeries = series;
  const int32_t n = level - SeriesStartTable[series];
  CurrentLevelInSeries = n < 0 ? 0 : n;
}

// ---- The file --------------------------------------------------------------------------
struct FileBytes {
  // True with read false means a file that is there but could not be opened, is too large or came
  // up short; WriteRecord must not replace such a file.
  bool exists = false;
  bool read = false;  // the whole file was read (within kMaxFileSize)
  std::string bytes;
};

// Disk only: profiles never come from a volume.
FileBytes ReadWhole(const std::string& path) {
  FileBytes out;
  out.exists = pf::fs::Exists(path);
  if (!out.exists) return out;
  auto f = pf::fs::File::Open(path, "rb");
  if (!f) return out;
  const long size = f->Size();
  if (size < 0 || size > kMaxFileSize) return out;
  out.bytes.resize(static_cast<size_t>(size));
  out.read = f->Read(out.bytes.data(), out.bytes.size()) == out.bytes.size();
  return out;
}

// The validity test over the bytes of a file: the header text and its NUL
// (ignoring case), then the last byte or the sum of every byte after the header
// is one of the two check values.
bool ValidBytes(std::string_view bytes) {
  if (gHeader.empty()) return false;
  // h counts the header and its NUL, and at least one byte must follow them. The sum wraps at 256.
  // In a user file RecordBytes chooses the last byte so that the sum comes out at the check value;
  // the default file simply ends in that value.
  const size_t h = gHeader.size() + 1;
  if (bytes.size() <= h || bytes[h - 1] != 0) return false;
  if (GKStrNICmp(std::string(bytes.substr(0, h - 1)).c_str(), gHeader.c_str(), h) != 0) return false;
  uint8_t sum = 0;
  for (size_t i = h; i < bytes.size(); ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(bytes[i]));
  const uint8_t last = static_cast<uint8_t>(bytes.back());
  return last == ProfileCheckValue || last == ProfileCheckValueAlt || sum == ProfileCheckValue ||
         sum == ProfileCheckValueAlt;
}

// Reads the fields of a profile file from memory; a field past the end fails it.
class Cursor {
 public:
  // A read past the end returns 0 and clears ok_ for good, so a caller can read a run of fields
  // and ask Ok once afterwards.
  Cursor(std::string_view bytes, size_t at, size_t end) : bytes_(bytes), at_(at), end_(end) {}
  bool Ok() const { return ok_; }
  size_t At() const { return at_; }
  void Back() {
    if (at_ > 0) --at_;
  }
  uint32_t U8() {
    if (at_ >= end_) {
      ok_ = false;
      return 0;
    }
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  uint32_t U16() { return U8() | (U8() << 8); }
  uint32_t U32() { return U16() | (U16() << 16); }
  // Through the NUL; at most 20 characters kept, always ended.
  void Name(char* out) {
    size_t n = 0;
    for (;;) {
      const uint32_t c = U8();
      if (!ok_ || c == 0) break;
      // Characters beyond the room are still consumed, so that the next field starts right after
      // the NUL.
      if (n + 1 < PROFILE_NAME_SIZE) out[n++] = static_cast<char>(c);
    }
    out[n] = 0;
  }

 private:
  std::string_view bytes_;
  size_t at_, end_;
  bool ok_ = true;
};

// Holds a parsed file apart from Profile, so that one found bad halfway through changes nothing in
// memory.
struct StoredProfile {
  char user[PROFILE_NAME_SIZE] = {}, last[PROFILE_NAME_SIZE] = {};
  uint32_t carried = 0;
  int32_t count = 0, current = 0;
  int32_t soundVolume = 0, musicVolume = 0, musicMode = 0, soundOn = 0, goals = 0;
  uint16_t options = 0;
  bool hasHelp = false, hasRotation = false;
  uint32_t help = 0;
  int32_t rotation = 0;
  int32_t starts[7] = {};
  uint8_t states[PROFILE_MAX_LEVELS] = {};
};

// After the header of a valid file: the marker, then the version byte unless
// it is the first character of the name of a file without one (taken as an
// older version: no shown-help flags, no rotation).
int32_t MarkerAndVersion(Cursor& in) {
  in.U8();
  int32_t version = static_cast<int32_t>(in.U8());
  // A version is at most 10, below any printable character. If the byte is 65, an A, it is the
  // first letter of the name, so the cursor steps back for Name to read it again.
  if (version > 10) {
    in.Back();
    version = 3;
  }
  return version;
}

// A valid file whose fields end exactly at its check byte and keep within the
// bounds; false for anything else.
bool ParseProfile(std::string_view bytes, StoredProfile& p) {
  if (!ValidBytes(bytes)) return false;
  Cursor in(bytes, gHeader.size() + 1, bytes.size() - 1);  // the check byte stays
  const int32_t version = MarkerAndVersion(in);
  in.Name(p.user);
  in.Name(p.last);
  p.carried = in.U32();
  p.count = static_cast<int32_t>(in.U16());
  p.current = static_cast<int32_t>(in.U16());
  p.soundVolume = static_cast<int32_t>(in.U8());
  p.musicVolume = static_cast<int32_t>(in.U8());
  p.musicMode = static_cast<int32_t>(in.U8());
  p.soundOn = static_cast<int32_t>(in.U8());
  p.goals = static_cast<int32_t>(in.U16());
  p.options = static_cast<uint16_t>(in.U16());
  p.hasHelp = version > 3;
  if (p.hasHelp) p.help = in.U32();
  p.hasRotation = version >= 5;
  if (p.hasRotation) p.rotation = static_cast<int32_t>(in.U16());
  for (int32_t& s : p.starts) s = static_cast<int32_t>(in.U16());
  // The count has to be checked before the states are read, because it bounds the writes into
  // p.states. The starts may not fall or pass the count, as a series range is taken from two
  // neighbours in the table.
  if (!in.Ok() || p.count > PROFILE_MAX_LEVELS) return false;
  for (int32_t s = 0; s < 7; ++s)
    if (p.starts[s] > p.count || (s > 0 && p.starts[s] < p.starts[s - 1])) return false;
  for (int32_t i = 0; i < p.count; ++i) p.states[i] = static_cast<uint8_t>(in.U8());
  // Only the check byte may be left over: a file with spare or missing bytes is refused even when
  // its check value fits.
  return in.Ok() && in.At() == bytes.size() - 1;
}

// Takes a parsed file into Profile and brings its values into range: a sound volume of 2 becomes 5
// and one of 180 becomes 100, a music mode above 3 becomes 2, and a current level not below the
// count becomes 0. When the file has no help flags, those in memory stay.
void TakeStored(const StoredProfile& p) {
  CopyName(Profile.userName, p.user);
  CopyName(Profile.lastUserName, p.last);
  Profile.carriedValue = p.carried;
  Profile.levelCount = p.count;
  const int32_t current = p.current < p.count ? p.current : 0;
  Profile.soundVolume = static_cast<uint8_t>(p.soundVolume < 5 ? 5 : (p.soundVolume > 100 ? 100 : p.soundVolume));
  Profile.musicVolume = static_cast<uint8_t>(p.musicVolume > 100 ? 100 : p.musicVolume);
  Profile.musicMode = p.musicMode > 3 ? 2 : p.musicMode;
  Profile.soundOn = p.soundOn != 0;
  Profile.goalsOption = p.goals != 0;
  Profile.optionFlags = p.options;
  ProfileOptions = p.options;
  if (p.hasHelp) Profile.shownHelpFlags = p.help;
  // Without a stored rotation: the start of series 5 of the table in memory.
  Profile.twoPlayerRotation = p.hasRotation ? p.rotation : SeriesStartTable[kTwoPlayer];
  // The series comes from the table in memory, before the file's replaces it.
  const int32_t series = SeriesOf(current);
  // MakeCurrent has to come after this copy, since it measures the number within the series from
  // the new starts.
  for (int32_t s = 0; s < 7; ++s) SeriesStartTable[s] = p.starts[s];
  for (int32_t i = 0; i < PROFILE_MAX_LEVELS; ++i) Profile.levelStates[i] = i < p.count ? p.states[i] : 0;
  MakeCurrent(current, series);
}

// A file of the user folder that passes the check; false when it is missing,
// unreadable or invalid.
bool ReadValid(std::string_view name, FileBytes& file) {
  if (UserFolder.empty()) return false;
  file = ReadWhole(PathOf(name));
  return file.read && ValidBytes(file.bytes);
}

// Keeps an unreadable or invalid file aside before it is replaced: a copy as
// "<name>.bad", or "<name>.<n>.bad" when that is taken. False when no copy
// could be made (the file must then not be saved over).
bool KeepAside(const std::string& path, const FileBytes& old) {
  // Without its bytes a file cannot be copied. For Blimbles01.sav the names tried are
  // Blimbles01.sav.bad, then Blimbles01.sav.2.bad and so on up to 99; names in use are passed
  // over, so earlier copies survive.
  if (!old.read) return false;
  for (int32_t n = 1; n < 100; ++n) {
    const std::string aside = n == 1 ? path + ".bad" : path + "." + std::to_string(n) + ".bad";
    if (pf::fs::Exists(aside)) continue;
    if (!pf::fs::ReplaceFileContents(aside, old.bytes)) return false;
    GKTrace("UserProfile::Save\nthe invalid profile %s was kept as %s", path.c_str(), aside.c_str());
    return true;
  }
  return false;
}

// A folder and every missing parent, from the drive down.
bool MakeFolders(const std::string& folder) {
  std::string full = pf::fs::FullPath(folder);
  if (full.empty()) return false;
  if (full.back() != '\\') full += '\\';
  for (size_t i = full.find('\\'); i != std::string::npos; i = full.find('\\', i + 1)) {
    if (i < 3) continue;  // "C:\"
    if (!pf::fs::CreateFolder(full.substr(0, i))) return false;
  }
  return true;
}

bool MakeUserFolder() { return !UserFolder.empty() && (pf::fs::Exists(UserFolder) || MakeFolders(UserFolder)); }

// Fields must keep the order and widths that ParseProfile reads. For a user file the last byte
// completes the sum: if the check value were 200 and the bytes after the header summed to 60, it
// would be 140. The header itself is not summed.
std::string RecordBytes(bool defaultFile) {
  FieldWriter out;
  out.Text(gHeader.c_str());
  const size_t headerSize = out.Data().size();
  out.U8(kMarker);
  out.U8(PROFILE_VERSION);
  out.Text(Profile.userName);
  out.Text(Profile.lastUserName);
  out.U32(Profile.carriedValue);
  out.U16(static_cast<uint16_t>(Count()));
  out.U16(static_cast<uint16_t>(Profile.currentLevel));
  out.U8(Profile.soundVolume);
  out.U8(Profile.musicVolume);
  out.U8(static_cast<uint8_t>(Profile.musicMode));
  out.U8(Profile.soundOn);
  out.U16(Profile.goalsOption);
  out.U16(Profile.optionFlags);
  out.U32(Profile.shownHelpFlags);
  out.U16(static_cast<uint16_t>(Profile.twoPlayerRotation));
  for (int32_t start : SeriesStartTable) out.U16(static_cast<uint16_t>(start));
  for (int32_t i = 0; i < Count(); ++i) out.U8(static_cast<uint8_t>(Profile.levelStates[i]));
  uint8_t sum = 0;
  for (size_t i = headerSize; i < out.Data().size(); ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(out.Data()[i]));
  out.U8(defaultFile ? ProfileCheckValue : static_cast<uint8_t>(ProfileCheckValue - sum));
  return out.Data();
}

// Writes the record under the current file name. False when it was not saved.
bool WriteRecord() {
  const std::string& name = ProfileFileName;
  if (gHeader.empty()) return false;  // no header text: no profile file can be told apart
  // A name held after an earlier failure is refused before the disk is touched, until ResetState
  // forgets it.
  if (!gHeldFile.empty() && SameName(name, gHeldFile.c_str())) return false;
  if (!MakeUserFolder()) return false;
  const std::string path = PathOf(name);
  const FileBytes old = ReadWhole(path);
  StoredProfile stored;
  // A missing file, or one that parses, is simply replaced. Any other is copied aside first, and
  // if that fails its name is held so that later saves leave it alone. ParseProfile asks more than
  // ValidBytes, so a file with a fitting check value but broken fields is kept too.
  if (old.exists && !(old.read && ParseProfile(old.bytes, stored)) && !KeepAside(path, old)) {
    gHeldFile = name;
    return false;
  }
  return pf::fs::ReplaceFileContents(path, RecordBytes(IsDefaultFile(name)));
}

void ApplySound() {
  GKEnableSound(kEffects, Profile.soundOn);
  GKSetSoundVolume(kEffects, Profile.soundVolume);
  gProfileHooks.setMusicVolume(Profile.musicVolume);
  gProfileHooks.setMusicMode(Profile.musicMode);
}

}  // namespace

ProfileHooks gProfileHooks;

void ResetProfileHooks() {
  gMusicVolume = 75;
  gMusicMode = 2;
  gProfileHooks.setGoalsProfileFlag = NoFlag;
  gProfileHooks.setSolvedIndicator = NoIndicator;
  gProfileHooks.loadMachine = NoMachine;
  gProfileHooks.gameMode = NoGameMode;
  gProfileHooks.setMusicVolume = KeepMusicVolume;
  gProfileHooks.setMusicMode = KeepMusicMode;
  gProfileHooks.getMusicMode = KeptMusicMode;
  gProfileHooks.saveFailed = TraceSaveFailed;
}

namespace {
// Its constructor fills the hooks during static initialisation, so they can be called before the
// game sets its own. It has to stay below gProfileHooks, because objects in one source file are
// constructed in the order they are defined.
struct InstallDefaults {
  InstallDefaults() { ResetProfileHooks(); }
} gInstallDefaults;
}  // namespace

// Puts the memory back to its first state without touching the disk or the hooks. Clearing
// gHeadersTaken makes the next use look up the header again, and clearing gHeldFile allows saves
// to a held name once more.
void UserProfile::ResetState() {
  std::memset(&Profile, 0, sizeof Profile);
  Profile.optionFlags = kDefaultOptions;
  for (int32_t& s : SeriesStartTable) s = 0;
  CurrentSeries = CurrentLevel = CurrentLevelInSeries = 0;
  ProfileOptions = kDefaultOptions;
  ProfileUserNameScratch[0] = 0;
  ProfileFileName = DEFAULT_PROFILE_FILE;
  gHeadersTaken = false;
  gHeader.clear();
  gSecondHeader.clear();
  gSaveFailureReported = false;
  gHeldFile.clear();
}

bool UserProfile::IsProfileFileName(const char* name) {
  if (!name) return false;
  if (IsDefaultFile(name)) return true;
  const size_t n = std::strlen(name);
  // Two digits make 8 + 2 + 4 = 14 characters and three make 15. Blimbles07.sav passes, while
  // Blimbles007.sav has 15 characters but the number 7 and is refused, so each user number has one
  // spelling.
  if ((n != 14 && n != 15) || GKStrNICmp(name, "Blimbles", 8) != 0 || GKStrICmp(name + n - 4, ".sav") != 0)
    return false;
  int32_t number = 0;
  for (size_t i = 8; i < n - 4; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    number = number * 10 + (name[i] - '0');
  }
  // Exactly the "%02d" spelling of 1 to 100.
  return number >= 1 && number <= PROFILE_MAX_USERS && (n == 15) == (number >= 100);
}

// The start table must be filled before this runs, since the rotation begins at the start of
// series 5. Level states and count are not touched; Reset sets them itself.
void UserProfile::SetDefaults() {
  CopyName(ProfileUserNameScratch, DefaultName());
  // The record's name too: a guest reset must not keep the previous user's.
  CopyName(Profile.userName, DefaultName());
  Profile.soundVolume = 75;
  Profile.musicVolume = 75;
  Profile.musicMode = 2;
  Profile.soundOn = 1;
  Profile.goalsOption = 0;
  MakeCurrent(0, 0);
  Profile.shownHelpFlags = 0;
  Profile.twoPlayerRotation = SeriesStartTable[kTwoPlayer];
  ApplySound();
  Profile.optionFlags = kDefaultOptions;
  ProfileOptions = kDefaultOptions;
}

int32_t UserProfile::Reset(const char* fileName, const char* userName) {
  TakeHeaders();
  // A copy: the name may be the current one's own text.
  const std::string name = fileName && IsProfileFileName(fileName) ? fileName : DEFAULT_PROFILE_FILE;
  // When the current file is the one being reset, its last user name has to be read now, before
  // the Save at the end overwrites it.
  if (SameName(ProfileFileName, name.c_str())) ReadLastUserName();
  ProfileFileName = name;
  int32_t total = 0;
  for (int32_t s = 0; s < 7; ++s) {
    SeriesStartTable[s] = total;
    // Counts files from number 1 up to the first one missing, so a gap ends the series. The total
    // runs on across the series; once it reaches PROFILE_MAX_LEVELS, the remaining series start
    // there and are empty.
    for (int32_t n = 1; total < PROFILE_MAX_LEVELS; ++n, ++total)
      if (!GKFileExists(GetLevelFileName(s, n), false)) break;
  }
  Profile.levelCount = total;
  SetDefaults();
  for (int32_t& state : Profile.levelStates) state = LEVEL_UNSOLVED;
  // Comes after SetDefaults, which has just written the default name into the same field.
  if (userName) CopyName(Profile.userName, userName);
  return Save(nullptr);
}

// Null means the file under the current name. Naming the default file runs Reset first, which
// writes it anew with its levels unsolved before it is read. A missing or bad file also ends in
// Reset, so there is a usable profile in memory either way.
void UserProfile::Load(const char* fileName) {
  if (fileName && !IsProfileFileName(fileName)) {
    GKTrace("UserProfile::Load\n%s is not a profile file name: the default file is taken", fileName);
    fileName = DEFAULT_PROFILE_FILE;
  }
  const std::string name = fileName ? fileName : ProfileFileName;  // a copy: it may be the current one's text
  if (fileName && IsDefaultFile(name)) Reset(name.c_str(), nullptr);
  ProfileFileName = name;
  TakeHeaders();
  FileBytes file;
  StoredProfile stored;
  if (!ReadValid(ProfileFileName, file) || !ParseProfile(file.bytes, stored)) {
    Reset(ProfileFileName.c_str(), nullptr);  // an existing bad file is kept aside first
    return;
  }
  TakeStored(stored);
  gProfileHooks.setGoalsProfileFlag(Profile.goalsOption);
  ApplySound();
}

int32_t UserProfile::Save(const char* fileName) {
  // Null saves under the current name, whereas an empty name saves nothing and is not reported as
  // a failure.
  if (fileName && !*fileName) return 0;
  if (fileName && !IsProfileFileName(fileName)) {
    GKTrace("UserProfile::Save\n%s is not a profile file name", fileName);
    return 0;
  }
  TakeHeaders();
  const std::string previous = ProfileFileName;
  const std::string given = fileName ? fileName : "";
  if (fileName) ProfileFileName = given;
  // Outside the two-player series the global CurrentLevel wins over the level in the record. A
  // series out of range becomes 0 first, because MakeCurrent indexes the table with it.
  if (Profile.currentSeries != kTwoPlayer) {
    const int32_t series = Profile.currentSeries < 0 || Profile.currentSeries > kHome ? 0 : Profile.currentSeries;
    MakeCurrent(CurrentLevel, series);
  }
  // The on or off state is fetched only when the effects device is found; without one the stored
  // choice stays as it is.
  if (GKFindSoundDevice(kEffects)) Profile.soundOn = GKEnableSound(kEffects, -1) != 0;
  Profile.musicMode = gProfileHooks.getMusicMode();
  const bool saved = WriteRecord();
  const std::string written = ProfileFileName;
  // Saving under another name is a side trip for a user's profile but a move for the default one.
  // With Blimbles02.sav current, saving the default file returns to Blimbles02.sav; with the
  // default current, saving Blimbles02.sav makes that the current name.
  if (fileName && !SameName(previous, given.c_str()) && !IsDefaultFile(previous)) ProfileFileName = previous;
  if (saved) {
    gSaveFailureReported = false;
    return 1;
  }
  GKTrace("UserProfile::Save\n%s%s was not saved", UserFolder.c_str(), written.c_str());
  if (!gSaveFailureReported) {
    gSaveFailureReported = true;
    gProfileHooks.saveFailed(written.c_str());
  }
  return 0;
}

void UserProfile::SaveAsDefault() {
  if (IsDefaultFile(ProfileFileName)) return;
  // The user's name goes into the default file as its last user, where ReadLastUserName finds it
  // before a Reset of that file writes it again.
  CopyName(Profile.lastUserName, Profile.userName);
  Save(DEFAULT_PROFILE_FILE);
}

bool UserProfile::IsValidFile(GKFile& file) {
  TakeHeaders();
  const int32_t size = file.GetSize();
  if (!file.IsOpen() || size <= 0 || size > kMaxFileSize) return false;
  file.Seek(0, 0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (file.Read(bytes.data(), size) != size) return false;
  const bool valid = ValidBytes(bytes);
  // Once the bytes are read, the file is left just behind the header and its NUL, valid or not, so
  // a caller can go on reading the fields from there.
  file.Seek(static_cast<int32_t>(gHeader.size() + 1), 0);
  return valid;
}

// ---- Levels -------------------------------------------------------------------------------
const char* UserProfile::GetLevelFileName(int32_t series, int32_t number) {
  // The result is overwritten by the next call, so copy it to keep it. File numbers of series 0 to
  // 5 count from 0: series 2, number 5 gives Blmb0204.lev, while series 6, number 5 gives
  // Home0005.pim. A number of 0 or less gives only the stem Blmb02, or the pattern *.pim.
  static char buffer[32];
  if (series >= 0 && series < kHome) {
    if (number <= 0) std::snprintf(buffer, sizeof buffer, "Blmb%02d", series);
    else std::snprintf(buffer, sizeof buffer, "Blmb%02d%02d.lev", series, (number - 1) % 10000);
    return buffer;
  }
  if (series == kHome) {
    if (number <= 0) return std::strcpy(buffer, "*.pim");
    std::snprintf(buffer, sizeof buffer, "Home%04d.pim", number % 100000);
    return buffer;
  }
  return nullptr;
}

const char* UserProfile::ChooseNextLevel(int32_t series) {
  int32_t s = series;
  // -1 means to go on in the current series, or from series 6 in the built-in series that was
  // played last.
  if (s == -1) {
    s = Profile.currentSeries;
    if (s == kHome) s = Profile.lastBuiltInSeries;
  }
  if (s < 0 || s > kHome) return nullptr;
  const int32_t start = SeriesStart(s), end = SeriesEnd(s);
  // The search begins at the current level when it lies in the series, runs to the end and then
  // starts over from the first level, so unsolved levels before the current one are found last.
  int32_t a = Profile.currentLevel >= start && Profile.currentLevel < end ? Profile.currentLevel : start;
  int32_t found = -1;
  for (int32_t i = a; i < end && found < 0; ++i)
    if (StateAt(i) == LEVEL_UNSOLVED) found = i;
  for (int32_t i = start; i < end && found < 0; ++i)
    if (StateAt(i) == LEVEL_UNSOLVED) found = i;
  if (found < 0) {
    const int32_t twoStart = SeriesStart(kTwoPlayer);
    const int32_t twoCount = SeriesEnd(kTwoPlayer) - twoStart;
    if (s == kTwoPlayer && twoCount > 0) {
      // The remainder keeps any rotation inside the series: with ten levels from index 100, a
      // rotation of 23 gives 23 % 10 + 100 = 103.
      const int32_t rotation = Profile.twoPlayerRotation < 0 ? 0 : Profile.twoPlayerRotation;
      found = rotation % twoCount + twoStart;
      Profile.twoPlayerRotation = found;
    } else {
      // The series is finished (or has no two-player levels): the rest of the game.
      for (int32_t i = 0; i < twoStart && found < 0; ++i)
        if (StateAt(i) == LEVEL_UNSOLVED) found = i;
      // Reached when nothing before the two-player series is unsolved. It takes the next level
      // after the current one with a state of at most 3, and failing that level 0, so an index
      // comes out whatever the states are.
      for (int32_t i = Profile.currentLevel + 1; i < twoStart && found < 0; ++i)
        if (i >= 0 && StateAt(i) <= 3) found = i;
      if (found < 0) found = 0;
    }
  }
  a = found;
  // The level found may lie outside the series asked for, so its series is worked out again from
  // the index. CurrentLevelInSeries counts from 0 and file names from 1, hence the added 1 below.
  const int32_t holder = SeriesOf(a);
  MakeCurrent(a, holder);
  Save(nullptr);
  return GetLevelFileName(holder, CurrentLevelInSeries + 1);
}

int32_t UserProfile::MarkLevelSolved() {
  // Done before the early return, so that winning a two-player level already solved still moves
  // the rotation on.
  if (Profile.currentSeries == kTwoPlayer) ++Profile.twoPlayerRotation;
  const int32_t current = Profile.currentLevel;
  // Returns 0 when nothing changes or an unsolved level is next in the series, 1 when the series
  // is finished, 2 when skipped levels were opened again, and 4 when the whole game is solved.
  if (current < 0 || current >= Count() || Profile.levelStates[current] == LEVEL_SOLVED) return 0;
  Profile.levelStates[current] = LEVEL_SOLVED;
  Save(nullptr);
  gProfileHooks.setSolvedIndicator(1);
  const int32_t series = SeriesOf(current);
  const int32_t start = SeriesStart(series), end = SeriesEnd(series);
  int32_t i = start;
  while (i < end && (Profile.levelStates[i] == LEVEL_SOLVED || Profile.levelStates[i] == LEVEL_DONE)) ++i;
  if (i == end || Profile.levelStates[i] == LEVEL_END_OF_SCAN) {
    const bool twoPlayerCounts = gProfileHooks.gameMode() == 2;
    // For a result of 4 each level counted must be LEVEL_SOLVED; LEVEL_DONE is enough to finish a
    // series but not here. Two-player levels count only in game mode 2.
    for (int32_t k = 0; k < Count(); ++k) {
      if (!twoPlayerCounts && k >= SeriesStart(kTwoPlayer) && k < SeriesEnd(kTwoPlayer)) continue;
      if (Profile.levelStates[k] != LEVEL_SOLVED) return 1;
    }
    return 4;
  }
  if (Profile.levelStates[i] == LEVEL_UNSOLVED) return 0;
  // The first level left over is not an unsolved one, so the skipped ones from there on are
  // offered again. States solved, skipped, solved become solved, unsolved, solved, and the result
  // is 2.
  for (int32_t k = i; k < end; ++k)
    if (Profile.levelStates[k] == LEVEL_SKIPPED) Profile.levelStates[k] = LEVEL_UNSOLVED;
  Save(nullptr);
  return 2;
}

void UserProfile::SelectSeries(int32_t series) {
  if (series < 0 || series > kHome) return;
  // Remembered before the series changes, so that ChooseNextLevel(-1) can find its way back from
  // series 6. Choosing series 6 twice leaves the remembered value alone.
  if (Profile.currentSeries != kHome) Profile.lastBuiltInSeries = Profile.currentSeries;
  Profile.currentSeries = series;
  CurrentSeries = series;
  ChooseNextLevel(series);
  // ChooseNextLevel leaves a series with no unsolved levels for another one. The player asked for
  // this series, so its first level is made current instead.
  if (Profile.currentSeries != series) {
    MakeCurrent(SeriesStart(series), series);
    Save(nullptr);
  }
}

void UserProfile::SetCurrentLevel(int32_t index) {
  if (index < 0 || index >= Count()) return;
  // The series follows from the index, so a caller cannot set a level and a series that do not
  // belong together. An index out of range is ignored.
  MakeCurrent(index, SeriesOf(index));
  Save(nullptr);
}

void UserProfile::StartLevel(int32_t numberInSeries) {
  const int32_t series = Profile.currentSeries < 0 || Profile.currentSeries > kHome ? 0 : Profile.currentSeries;
  // Only a level of the series: a number past it would make a level current
  // that the states do not hold.
  if (numberInSeries < 0 || numberInSeries >= GetSeriesLevelCount(series)) return;
  // The number counts from 0 here and from 1 in the file name. The hook receives the static buffer
  // of GetLevelFileName and has to copy the name if it needs it after the next call. Nothing is
  // saved at this point.
  MakeCurrent(SeriesStart(series) + numberInSeries, series);
  gProfileHooks.loadMachine(GetLevelFileName(series, numberInSeries + 1), gProfileHooks.gameMode());
}

int32_t UserProfile::GetLevelState(int32_t index) { return StateAt(index); }

int32_t UserProfile::GetLevelIndex(int32_t series, int32_t number) {
  if (series < 0 || series >= kHome || number < 0) return -1;
  // The number counts from 0: with series 1 starting at 20, number 3 gives 23. Series 6 is turned
  // away above with -1.
  const int32_t index = SeriesStartTable[series] + number;
  return index < Count() ? index : -1;
}

int32_t UserProfile::GetCurrentSeries() { return Profile.currentSeries; }
int32_t UserProfile::GetLevelNumberInSeries() { return CurrentLevelInSeries; }

const char* UserProfile::GetSeriesName(int32_t series) {
  return series >= 0 && series < GAME_SERIES_COUNT ? SeriesNames[series] : nullptr;
}

int32_t UserProfile::GetSeriesLevelCount(int32_t series) {
  if (series < 0 || series > kHome) return 0;
  return SeriesEnd(series) - SeriesStart(series);
}

bool UserProfile::IsSeriesComplete(int32_t series) {
  // A negative series counts as complete and one above 6 does not. A series without levels is
  // complete as well, because the loop finds nothing against it.
  if (series < 0) return true;
  if (series > kHome) return false;
  for (int32_t i = SeriesStart(series); i < SeriesEnd(series); ++i)
    if (Profile.levelStates[i] != LEVEL_SOLVED && Profile.levelStates[i] != LEVEL_DONE) return false;
  return true;
}

bool UserProfile::IsLevelSolved(int32_t index) { return StateAt(index) == LEVEL_SOLVED; }

int32_t UserProfile::CountUnsolvedLevels() {
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (Profile.levelStates[i] != LEVEL_SOLVED && Profile.levelStates[i] != LEVEL_DONE) ++n;
  return n;
}

void UserProfile::ClearTemporaryStates() {
  // Turns states above 3 back to unsolved, except LEVEL_DONE, which has to last, and then saves
  // even if no state changed.
  for (int32_t i = 0; i < Count(); ++i)
    if (Profile.levelStates[i] > 3 && Profile.levelStates[i] != LEVEL_DONE) Profile.levelStates[i] = LEVEL_UNSOLVED;
  Save(nullptr);
}

bool UserProfile::IsGameCompletionDue() {
  // Only series 0 to 4 decide; two-player and Home levels are left out. The flag is read but not
  // set here, so the answer stays true until other code sets that bit in shownHelpFlags.
  for (int32_t s = 0; s <= 4; ++s)
    if (!IsSeriesComplete(s)) return false;
  return !(Profile.shownHelpFlags & kCompletionShown);
}

const char* UserProfile::GetUserName() { return Profile.userName; }

// ---- Names in files ------------------------------------------------------------------------
const char* UserProfile::PeekUserName(const char* fileName) {
  // This also turns away null. The default file must be valid, but its stored name is ignored in
  // favour of the default name. Other names come back in ProfileUserNameScratch, which later calls
  // overwrite, so copy the result; Profile itself is not changed.
  if (!IsProfileFileName(fileName)) return nullptr;
  TakeHeaders();
  FileBytes file;
  if (!ReadValid(fileName, file)) return nullptr;
  if (IsDefaultFile(fileName)) return DefaultName();
  Cursor in(file.bytes, gHeader.size() + 1, file.bytes.size());
  MarkerAndVersion(in);
  in.Name(ProfileUserNameScratch);
  return ProfileUserNameScratch;
}

const char* UserProfile::ReadLastUserName() {
  TakeHeaders();
  FileBytes file;
  if (ReadValid(ProfileFileName, file)) {
    Cursor in(file.bytes, gHeader.size() + 1, file.bytes.size());
    MarkerAndVersion(in);
    // The first name is read only to get past it, as names have no fixed length; the scratch
    // buffer is overwritten on the way.
    in.Name(ProfileUserNameScratch);
    in.Name(Profile.lastUserName);
  } else {
    CopyName(Profile.lastUserName, DefaultName());
  }
  return Profile.lastUserName;
}

const char* UserProfile::NewFileName() {
  static char buffer[24];
  // Nothing is created, so until a file is saved the same name comes back on each call. Null means
  // that all user numbers are taken. The buffer is static and reused.
  for (int32_t n = 1; n <= PROFILE_MAX_USERS; ++n) {
    std::snprintf(buffer, sizeof buffer, "Blimbles%02d.sav", n);
    // A name that exists in any case is taken, even when it does not open.
    if (!pf::fs::Exists(PathOf(buffer))) return buffer;
  }
  return nullptr;
}

void UserProfile::LoadLastUser() {
  // Runs first because it builds the start table from the level files, which TakeStored needs to
  // find the series of the stored level. It also makes the default file current, and that is what
  // Load(nullptr) then reads.
  Reset(nullptr, nullptr);
  const char* last = GKGetSetting("Database", "LastUser");
  if (last && *last && IsProfileFileName(last)) {
    const std::string name = last;  // the settings text is overwritten by the next read
    Load(name.c_str());
  } else {
    if (last && *last) GKTrace("UserProfile::LoadLastUser\nLastUser %s is not a profile file name", last);
    Load(nullptr);
  }
}

// Stores the file name, not the player's name; LoadLastUser checks it with IsProfileFileName
// before using it.
void UserProfile::WriteLastUser() { GKSetSetting("Database", "LastUser", ProfileFileName.c_str()); }

// ---- The data folder in place of a shared temporary folder ------------------------------------
std::string PersonalDataFolder() {
  std::string host;
  // A relative path is ignored here, as the XDG rules ask, and HOME is used instead: /home/player
  // gives /home/player/.local/share/blimbles. An empty result means that no folder could be found
  // or made.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    host = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return std::string();
    host = std::string(home) + "/.local/share";
  }
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  const std::optional<std::string> win = pf::fs::FromHost(host + "/blimbles");
  if (!win) return std::string();
  if (!MakeFolders(*win)) return std::string();
  const std::string full = pf::fs::FullPath(*win);
  // Ends in a backslash because PathOf joins a folder and a file name without adding one. The text
  // cannot be empty here, since MakeFolders fails on an empty full path.
  return full.back() == '\\' ? full : full + '\\';
}
