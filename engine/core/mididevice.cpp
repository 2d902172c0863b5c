/*
 * Plays one song at a time by sending text commands to the sequencer and polling its mode. The
 * state behind Ms() is shared by the device instances: Create probes the sequencer for the first
 * one, and the last Release closes the song and puts the volume back. Play opens and starts a
 * file; Service has to be called regularly, since it restarts a looped song and closes a finished
 * one.
 */
#include "engine/core/mididevice.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/format.h"
#include "engine/core/paths.h"
#include "engine/core/volume.h"
#include "pf/mci.h"

const uint8_t GKMidiVolumeCurve[101] = {
    0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  4,  4,  5,  5,  5,  6,  6,
    7,  7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 13, 13, 14, 14, 15, 15, 16, 17, 17, 18, 19, 19, 20, 21,
    21, 22, 23, 24, 24, 25, 26, 27, 27, 28, 29, 30, 31, 31, 32, 33, 34, 35, 36, 36, 37, 38, 39, 40, 41, 42,
    43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 64};

namespace {

// The command strings below spell this alias out, so the two have to be changed together.
constexpr const char* kAlias = "gkMIDIaudio";

struct MidiState {
  int32_t instances = 0;
  int32_t song = 0;
  uint32_t priority = 0;
  bool loop = false;
  bool paused = false;
  bool enabled = true;
  int32_t nesting = 0;
  uint32_t savedVolume = GK_MIDI_VOLUME_UNREAD;
};

MidiState& Ms() {
  static MidiState* m = new MidiState();
  return *m;
}

bool Send(const char* command) { return pf::mci::SendString(command) == pf::mci::kOk; }

// The song still sounds: "playing" or "seeking".
bool SongSounds() {
  char mode[32];
  // A failed query counts as silence, so Service then restarts or closes the song.
  if (pf::mci::SendString("status gkMIDIaudio mode", mode, sizeof mode) != pf::mci::kOk) return false;
  return std::strcmp(mode, "playing") == 0 || std::strcmp(mode, "seeking") == 0;
}

int FirstVolumeDevice() {
  for (int d = 0; d < pf::aux::GetDeviceCount(); ++d) {
    pf::aux::AuxCaps caps;
    if (pf::aux::GetCaps(d, caps) && caps.technology == pf::aux::kTechnologyMidi &&
        (caps.support & pf::aux::kSupportVolume))
      return d;
  }
  return -1;
}

}  // namespace

int32_t GKSoundDeviceMidi::CurrentSong() { return Ms().song; }
uint32_t GKSoundDeviceMidi::SavedVolume() { return Ms().savedVolume; }

bool GKSoundDeviceMidi::Create(int32_t base, int32_t count) {
  if (GKSoundRangeTaken(base, count)) return false;
  MidiState& m = Ms();
  // Later instances skip the probe, as the alias may by then belong to a playing song.
  if (m.instances == 0) {
    const bool opened = Send("open sequencer alias gkMIDIaudio");
    if (!opened || !Send("close gkMIDIaudio")) {
      GKLastError = GK_ERR_SOUND_UNAVAILABLE;
      return false;
    }
  }
  auto* d = new (std::nothrow) GKSoundDeviceMidi(base, count);
  if (!d) {
    GKLastError = GK_ERR_NO_MEMORY;
    return false;
  }
  ++m.instances;
  return true;
}

void GKSoundDeviceMidi::Release() {
  MidiState& m = Ms();
  if (--m.instances <= 0) {
    m.instances = 0;
    if (!m.paused && m.song) {
      Send("stop  gkMIDIaudio");
      Send("close gkMIDIaudio");
    }
    m.song = 0;
    m.priority = 0;
    m.loop = false;
    // Must come before savedVolume is reset, or SetVolume would take the present level for the one
    // to restore.
    SetVolume(base_, GK_MIDI_RESTORE_VOLUME);
    m.savedVolume = GK_MIDI_VOLUME_UNREAD;
    m.paused = false;
    m.enabled = true;
    m.nesting = 0;
  }
  delete this;
}

void GKSoundDeviceMidi::StopSong() {
  MidiState& m = Ms();
  Send("stop  gkMIDIaudio");
  Send("close gkMIDIaudio");
  m.song = 0;
  m.priority = 0;
}

// nesting is 1 during the send; a Stop meanwhile makes it 2, so 1 is left afterwards and the song
// is closed here. A send that merely fails leaves the song set, and the next Service tries again.
bool GKSoundDeviceMidi::PlayFromStart() {
  MidiState& m = Ms();
  ++m.nesting;
  const bool ok = Send("play gkMIDIaudio from 0");
  if (--m.nesting > 0) {
    // A Stop arrived while the command was being sent.
    m.nesting = 0;
    StopSong();
    return false;
  }
  return ok;
}

int32_t GKSoundDeviceMidi::Play(int32_t id, int32_t priority, uint32_t flags, int32_t, int32_t, int32_t) {
  MidiState& m = Ms();
  if (id == base_ || m.paused || !m.enabled) return 0;
  // Compared unsigned, so -1 ranks highest. With priority 5 playing, 4 is refused and 5 takes over
  // unless GK_SOUND_KEEP_EQUAL is given; 0 replaces 0 even with that flag.
  const uint32_t p = static_cast<uint32_t>(priority);
  if (m.song && (p < m.priority || (p == m.priority && p != 0 && (flags & GK_SOUND_KEEP_EQUAL)))) return 0;
  const char* nameText = GetFileName(id);
  if (!nameText) return 0;
  const std::string name = nameText;
  // The alias has to be free before the next open; if that open fails, the old song is already
  // gone.
  if (m.song) StopSong();
  const char* full = GKMakeFullPath(nullptr, name.c_str());
  if (!full || pf::mci::OpenSequencerFile(full, kAlias) != pf::mci::kOk) return 0;
  ++m.nesting;
  const bool ok = Send("play gkMIDIaudio from 0");
  if (ok) {
    m.song = id;
    m.priority = p;
    m.loop = flags & GK_SOUND_LOOP;
  } else {
    Send("close gkMIDIaudio");
  }
  if (--m.nesting > 0) {
    m.nesting = 0;
    StopSong();
  }
  return m.song ? 1 : 0;
}

// base_ stands for whichever song is playing. While a play command is being sent the call is only
// counted, whatever its id, and the sender closes the song.
void GKSoundDeviceMidi::Stop(int32_t id) {
  MidiState& m = Ms();
  if (m.nesting > 0) {
    ++m.nesting;
    return;
  }
  if (id == 0 || (id != base_ && id != m.song) || !m.song) return;
  StopSong();
}

// A looped song counts as playing even in the gap before Service restarts it.
int32_t GKSoundDeviceMidi::IsPlaying(int32_t id) {
  const MidiState& m = Ms();
  if (!m.song || (id != base_ && id != m.song)) return 0;
  return m.loop || SongSounds() ? 1 : 0;
}

void GKSoundDeviceMidi::Service() {
  MidiState& m = Ms();
  if (!m.song || SongSounds()) return;
  if (m.loop) {
    PlayFromStart();
  } else {
    StopSong();
  }
}

// Pausing closes the song instead of holding it, so nothing resumes when the pause ends.
int32_t GKSoundDeviceMidi::Pause(int32_t state) {
  MidiState& m = Ms();
  if (state == -1) return m.paused ? 1 : 0;
  const bool now = state != 0;
  if (now && !m.paused && m.song) StopSong();
  m.paused = now;
  return m.paused ? 1 : 0;
}

int32_t GKSoundDeviceMidi::Enable(int32_t state) {
  MidiState& m = Ms();
  const int32_t previous = m.enabled ? 1 : 0;
  if (state == 0) {
    if (m.song) StopSong();
    m.enabled = false;
  } else if (state > 0) {
    m.enabled = true;
  }
  return previous;
}

const char* GKSoundDeviceMidi::GetFileName(int32_t id) {
  static std::string name;
  if (id == base_) return "MIDI audio device";
  name = GKFormat("sx_%04d.mid", id);
  if (const char* found = GKFindFile(name.c_str())) name = found;
  return name.c_str();
}

int32_t GKSoundDeviceMidi::SetVolume(int32_t, int32_t volume) {
  MidiState& m = Ms();
  const int device = FirstVolumeDevice();
  if (device < 0) return -1;
  uint32_t value = 0;
  if (!pf::aux::GetVolume(device, value)) return -1;
  const uint32_t left = value & 0xFFFF, right = value >> 16;
  const uint32_t level = right == 0 ? left : (left + right) / 2;
  const uint32_t percent = level * 100 / 65535;
  if (m.savedVolume == GK_MIDI_VOLUME_UNREAD) m.savedVolume = value;
  if (volume == GK_MIDI_RESTORE_VOLUME) {
    pf::aux::SetVolume(device, m.savedVolume);
  } else if (volume != -1) {
    const int32_t v = std::clamp(volume, 0, 100);
    const uint32_t units = (GKMidiVolumeCurve[v] * 100u / 64u) * 65535u / 100u;
    uint32_t l = units, r = units;
    const uint32_t louder = std::max(left, right);
    if (louder) {
      // Keeps the balance: the louder side gets units, the other its share. Left 30000 and right
      // 60000 at 65535 units become 32767 and 65535.
      l = static_cast<uint32_t>(static_cast<uint64_t>(left) * units / louder);
      r = static_cast<uint32_t>(static_cast<uint64_t>(right) * units / louder);
    }
    pf::aux::SetVolume(device, l | r << 16);
  }
  // percent was read before the change; where several steps share a level, the highest of them is
  // returned.
  for (int i = 100; i >= 0; --i)
    if (GKMidiVolumeCurve[i] * 100u / 64u <= percent) return i;
  return static_cast<int32_t>(percent);
}
