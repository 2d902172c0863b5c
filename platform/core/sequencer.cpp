// The MCI sequencer (FluidSynth rendering into the mixer) and the auxiliary volume.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pf/fs.h"
#include "pf/mci.h"
#include "platform/core/mixer.h"

#ifdef PF_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

namespace pf::mci {
namespace {

// Plays one MIDI song at a time through a software synthesizer that the mixer calls as a source.
// Opening a file checks its structure, prepares the synthesizer and stores the bytes under an
// alias; text commands with that alias then play, stop, query or close it. The player, the song
// and the mixer membership sit in one shared Sequencer, and the player pointer is read or deleted
// under the mixer lock. The auxiliary volume is a separate atomic that the rendering reads for
// each block. Without FluidSynth, the opening calls report that there is no device.
constexpr size_t kMaxSong = 4u << 20;
constexpr int kChunk = 1024;  // the mixer's largest period

// The low 16 bits are the left volume and the high 16 bits the right. SetVolume stores it without
// the mixer lock, hence the atomic.
std::atomic<uint32_t> g_auxVolume{0xFFFFFFFFu};

std::string DefaultSoundFont() {
  const char* env = std::getenv("GEARKIT_SOUNDFONT");
  return env && *env ? env : "/usr/share/sounds/sf2/default-GM.sf2";
}

#ifdef PF_HAVE_FLUIDSYNTH

// The synthesizer outlives layer resets: loading a SoundFont is slow.
struct Synth final : core::mixer::Source {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  // Rate and font tell what the present synthesizer was built with; EnsureSynth compares them to
  // decide whether it can be kept.
  uint32_t rate = 0;
  std::string font;
  float buf[kChunk * 2] = {};
  void Mix(float* acc, int frames) override {
    // buf has room for kChunk stereo frames, so a longer request adds nothing to the mix.
    if (!synth || frames > kChunk) return;
    // Both channels go into one interleaved buffer: left starts at 0, right at 1, each in steps of
    // 2.
    fluid_synth_write_float(synth, frames, buf, 0, 2, buf, 1, 2);
    const uint32_t v = g_auxVolume.load(std::memory_order_relaxed);
    // Full volume, 0xFFFF, gives a factor of 32768, which takes samples of -1.0 to 1.0 to the
    // 16-bit range; 0x8000 gives about 16384.
    const float gl = static_cast<float>(v & 0xFFFF) / 65535.0f * 32768.0f;
    const float gr = static_cast<float>(v >> 16) / 65535.0f * 32768.0f;
    for (int i = 0; i < frames; ++i) {
      acc[2 * i] += buf[2 * i] * gl;
      acc[2 * i + 1] += buf[2 * i + 1] * gr;
    }
  }
  void Free() {
    // The synthesizer was made from the settings and uses them, so it goes first.
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
    synth = nullptr;
    settings = nullptr;
    rate = 0;
  }
};

Synth& Sy() {
  static Synth* s = new Synth();
  return *s;
}

#endif

struct Sequencer {
  std::string font = DefaultSoundFont();
  std::string alias;  // the open device's alias; empty: none
  std::vector<uint8_t> song;
  bool hasSong = false;
  // Records whether the synthesizer is among the mixer's sources, so that it is not added twice.
  bool inMixer = false;
#ifdef PF_HAVE_FLUIDSYNTH
  fluid_player_t* player = nullptr;
#endif
};

Sequencer& Q() {
  static Sequencer* q = new Sequencer();
  return *q;
}

// The synthesizer at the mixer's rate with the SoundFont loaded; false when any
// piece is missing.
bool EnsureSynth() {
#ifdef PF_HAVE_FLUIDSYNTH
  if (!core::mixer::EnsureOpen()) return false;
  const uint32_t rate = core::mixer::Rate();
  Synth& s = Sy();
  Sequencer& q = Q();
  // The same rate and font keep the loaded synthesizer; a change of either one builds it anew.
  if (s.synth && s.rate == rate && s.font == q.font) return true;
  if (q.inMixer) {
    // Taken out before Free, so that the mixer has no source whose synthesizer is being deleted.
    core::mixer::RemoveSource(&s);
    q.inMixer = false;
  }
  s.Free();
  // A static initializer runs once, so the library's log output is switched off a single time,
  // before its first object is made.
  static bool quiet = [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, nullptr, nullptr);
    return true;
  }();
  (void)quiet;
  s.settings = new_fluid_settings();
  if (!s.settings) return false;
  fluid_settings_setnum(s.settings, "synth.sample-rate", static_cast<double>(rate));
  // Makes the song advance with the samples rendered, so it moves on only while the mixer calls
  // Mix.
  fluid_settings_setstr(s.settings, "player.timing-source", "sample");
  fluid_settings_setint(s.settings, "synth.cpu-cores", 1);
  fluid_settings_setnum(s.settings, "synth.gain", 0.5);
  s.synth = new_fluid_synth(s.settings);
  if (!s.synth || q.font.empty() || fluid_synth_sfload(s.synth, q.font.c_str(), 1) == FLUID_FAILED) {
    // Frees the half-made parts as well, so that a later call starts afresh and does not take them
    // for a ready synthesizer.
    s.Free();
    return false;
  }
  s.rate = rate;
  s.font = q.font;
  return true;
#else
  return false;
#endif
}

void StopPlayer() {
#ifdef PF_HAVE_FLUIDSYNTH
  Sequencer& q = Q();
  {
    // Playing holds the same lock while it reads the player, so it cannot meet one that is being
    // deleted.
    std::lock_guard<std::mutex> g(core::mixer::Lock());
    if (q.player) {
      fluid_player_stop(q.player);
      delete_fluid_player(q.player);
      q.player = nullptr;
    }
    if (Sy().synth) fluid_synth_all_sounds_off(Sy().synth, -1);
  }
  // Out of the mix until the next play: no reverb tail after a stop.
  if (q.inMixer) {
    core::mixer::RemoveSource(&Sy());
    q.inMixer = false;
  }
#endif
}

bool StartPlayer() {
#ifdef PF_HAVE_FLUIDSYNTH
  Sequencer& q = Q();
  // An alias opened by command has no song, so playing it fails here.
  if (!q.hasSong || !EnsureSynth()) return false;
  StopPlayer();  // out of the mix now: the player is made without the mixer lock
  // A new player for each start is what makes the song begin at its first event.
  q.player = new_fluid_player(Sy().synth);
  if (!q.player) return false;
  if (fluid_player_add_mem(q.player, q.song.data(), q.song.size()) != FLUID_OK ||
      fluid_player_play(q.player) != FLUID_OK) {
    delete_fluid_player(q.player);
    q.player = nullptr;
    return false;
  }
  if (!q.inMixer) {
    core::mixer::AddSource(&Sy());
    q.inMixer = true;
  }
  return true;
#else
  return false;
#endif
}

bool Playing() {
#ifdef PF_HAVE_FLUIDSYNTH
  std::lock_guard<std::mutex> g(core::mixer::Lock());
  fluid_player_t* p = Q().player;
  if (!p || fluid_player_get_status(p) != FLUID_PLAYER_PLAYING) return false;
  // The song ends with its last event (the player itself lingers a while for
  // release tails); before its first period it is not loaded and has no length.
  const int total = fluid_player_get_total_ticks(p);
  // With a total of 960 ticks, tick 959 still counts as playing and 960 does not. A total of 0
  // means not loaded yet and counts as playing, so a query right after the start does not report a
  // stop.
  return total <= 0 || fluid_player_get_current_tick(p) < total;
#else
  return false;
#endif
}

void CloseDevice() {
  // The player goes before the song bytes it was given are cleared.
  StopPlayer();
  Sequencer& q = Q();
  q.alias.clear();
  q.song.clear();
  q.hasSong = false;
}

std::vector<std::string> Words(const char* command) {
  std::vector<std::string> out;
  std::string cur;
  // The any flag marks that a word has begun, even an empty one: open "my song" "" gives three
  // words, the last of them empty. Quotes may also sit inside a word, and one that is not closed
  // runs to the end.
  bool quoted = false, any = false;
  for (const char* p = command; *p; ++p) {
    const char c = *p;
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) out.push_back(cur);
  return out;
}

uint32_t Be32(const uint8_t* p) {
  // Each byte is widened before its shift, as a shift by 24 could overflow a plain int.
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A variable-length quantity of at most 4 bytes inside [p, end).
bool Vlq(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (p >= end) return false;
    const uint8_t b = *p++;
    // Each byte adds 7 bits, and a clear top bit ends the number: 0x81 0x48 gives 1 * 128 + 72 =
    // 200. A fourth byte that still asks for more is refused.
    value = value << 7 | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

bool TrackEvents(const uint8_t* p, const uint8_t* end) {
  // 0 means that there is no status to repeat.
  uint8_t running = 0;
  while (p < end) {
    uint32_t delta;
    if (!Vlq(p, end, delta) || p >= end) return false;
    uint8_t status = *p;
    if (status & 0x80) {
      ++p;
    } else {
      if (!running) return false;
      // A byte without the top bit is the first data byte of an event that repeats the last
      // channel status. It is not consumed here, so the data loop below reads it.
      status = running;
    }
    if (status == 0xFF) {
      if (p >= end) return false;
      ++p;  // type
      uint32_t len;
      // Compared with the bytes left before p moves, so a false length cannot carry p past the
      // end.
      if (!Vlq(p, end, len) || len > static_cast<size_t>(end - p)) return false;
      p += len;
      // An event of this kind ends the repeating, so the next one must bring its own status byte.
      running = 0;
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t len;
      if (!Vlq(p, end, len) || len > static_cast<size_t>(end - p)) return false;
      p += len;
      running = 0;
    } else if (status >= 0xF0) {
      return false;  // system common and real-time messages have no place in a file
    } else {
      // Program change and channel pressure carry one data byte, the other channel messages two.
      const int data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
      if (end - p < data) return false;
      for (int i = 0; i < data; ++i)
        if (*p++ & 0x80) return false;
      running = status;
    }
  }
  return true;
}

}  // namespace

bool IsMidiFile(const uint8_t* bytes, size_t size) {
  // 14 bytes are the 8 of a chunk's tag and length plus the 6 of the header fields read below.
  if (!bytes || size < 14 || size > kMaxSong || std::memcmp(bytes, "MThd", 4) != 0) return false;
  const uint32_t headerLen = Be32(bytes + 4);
  if (headerLen < 6 || headerLen > size - 8) return false;
  const unsigned format = static_cast<unsigned>(bytes[8] << 8 | bytes[9]);
  const unsigned tracks = static_cast<unsigned>(bytes[10] << 8 | bytes[11]);
  const unsigned division = static_cast<unsigned>(bytes[12] << 8 | bytes[13]);
  // A format 0 file holds exactly one track, and a zero division would give ticks no length.
  if (format > 2 || tracks == 0 || division == 0 || (format == 0 && tracks != 1)) return false;
  // Uses the stated header length, so a header longer than 6 bytes is skipped whole.
  size_t at = 8 + headerLen;
  unsigned found = 0;
  while (found < tracks) {
    // at never exceeds size, as each length is checked against the rest before it is added; the
    // subtraction therefore cannot wrap.
    if (size - at < 8) return false;
    const uint32_t len = Be32(bytes + at + 4);
    if (len > size - at - 8) return false;
    const uint8_t* data = bytes + at + 8;
    // Chunks of another type are stepped over without being counted, and what follows the last
    // announced track is not looked at.
    if (std::memcmp(bytes + at, "MTrk", 4) == 0) {
      if (!TrackEvents(data, data + len)) return false;
      ++found;
    }
    at += 8 + static_cast<size_t>(len);
  }
  return true;
}

// Loads nothing yet: the next EnsureSynth sees the different name and rebuilds the synthesizer.
void SetSoundFont(const std::string& hostPath) { Q().font = hostPath; }

uint32_t OpenSequencerFile(const char* winPath, const char* alias) {
  Sequencer& q = Q();
  if (!winPath || !alias || !*alias) return kErrBadCommand;
  if (!q.alias.empty()) return kErrAliasInUse;
  std::unique_ptr<fs::File> f = fs::File::Open(winPath, "rb");
  if (!f) return kErrFile;
  const long size = f->Size();
  if (size <= 0 || static_cast<unsigned long>(size) > kMaxSong) return kErrFile;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (f->Read(bytes.data(), bytes.size()) != bytes.size() || !IsMidiFile(bytes.data(), bytes.size())) return kErrFile;
  // The alias and song are stored only after the last step that can fail, so a failed open leaves
  // the device closed and free for another try.
  if (!EnsureSynth()) return kErrNoDevice;
  q.alias = alias;
  q.song = std::move(bytes);
  q.hasSong = true;
  return kOk;
}

uint32_t SendString(const char* command, char* ret, uint32_t retSize, Wnd) {
  // Emptied first, so the caller finds an empty string after an error or a command without an
  // answer.
  if (ret && retSize) ret[0] = '\0';
  if (!command) return kErrBadCommand;
  const std::vector<std::string> w = Words(command);
  if (w.size() < 2) return kErrBadCommand;
  Sequencer& q = Q();
  const std::string& verb = w[0];
  if (EqualNoCase1252(verb, "open")) {
    if (w.size() != 4 || !EqualNoCase1252(w[1], "sequencer") || !EqualNoCase1252(w[2], "alias")) return kErrBadCommand;
    if (!q.alias.empty()) return kErrAliasInUse;
    if (!EnsureSynth()) return kErrNoDevice;
    // Takes the alias without loading a song.
    q.alias = w[3];
    return kOk;
  }
  if (q.alias.empty() || !EqualNoCase1252(w[1], q.alias)) return kErrUnknownAlias;
  if (EqualNoCase1252(verb, "play")) {
    // Only a start from the beginning is accepted, as "play x" or "play x from 0"; another
    // position is a bad command.
    const bool fromStart = w.size() == 2 || (w.size() == 4 && EqualNoCase1252(w[2], "from") && w[3] == "0");
    if (!fromStart) return kErrBadCommand;
    return StartPlayer() ? kOk : kErrFile;
  }
  if (EqualNoCase1252(verb, "stop")) {
    StopPlayer();
    return kOk;
  }
  if (EqualNoCase1252(verb, "close")) {
    CloseDevice();
    return kOk;
  }
  if (EqualNoCase1252(verb, "status") && w.size() == 3 && EqualNoCase1252(w[2], "mode")) {
    const char* mode = Playing() ? "playing" : "stopped";
    if (ret && retSize) {
      // A short buffer gets a cut but terminated answer: with a size of 5, "playing" becomes
      // "play".
      std::strncpy(ret, mode, retSize - 1);
      ret[retSize - 1] = '\0';
    }
    return kOk;
  }
  return kErrBadCommand;
}

}  // namespace pf::mci

namespace pf::core {
// Layer reset: no song, the aux volume at full; the synthesizer stays loaded.
void ResetSequencer() {
  mci::CloseDevice();
  mci::Sequencer& q = mci::Q();
  q.inMixer = false;  // the mixer's reset drops its sources
  q.font = mci::DefaultSoundFont();
  mci::g_auxVolume = 0xFFFFFFFFu;
}
}  // namespace pf::core

namespace pf::aux {

int GetDeviceCount() { return 1; }

bool GetCaps(int device, AuxCaps& caps) {
  if (device != 0) return false;
  // Clearing the structure first leaves a zero after the name, since the copy stops one short of
  // the field's size.
  caps = AuxCaps{};
  caps.technology = kTechnologyMidi;
  caps.support = kSupportVolume;
  std::strncpy(caps.name, "Synthesizer", sizeof caps.name - 1);
  return true;
}

bool GetVolume(int device, uint32_t& leftRight) {
  if (device != 0) return false;
  leftRight = mci::g_auxVolume.load();
  return true;
}

bool SetVolume(int device, uint32_t leftRight) {
  if (device != 0) return false;
  // Heard from the next block that is mixed: 0x8000FFFF puts left at full and right at about half.
  mci::g_auxVolume = leftRight;
  return true;
}

}  // namespace pf::aux
