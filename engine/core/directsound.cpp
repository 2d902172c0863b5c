/*
 * Plays wave sounds on a fixed set of voices that all device objects share through one back end.
 * Play finds or loads the sound in a table of use-counted entries, duplicates its master buffer
 * into a free or less important voice and returns a handle; reaping a finished voice gives the use
 * back. One lock guards the tables, and a busy flag in each voice keeps changes to its buffer
 * apart. The first Create opens the output and starts the timer that services streams, and the
 * last Release takes both down. Pausing all devices closes the output too, until one wakes.
 */
#include "engine/core/directsound.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "pf/time.h"

// Indexed by volume step 0 to 100, each value is the attenuation in decibels. Callers multiply by
// -100 to get hundredths: step 50 holds 20 and gives -2000, step 100 gives 0.
const uint8_t GKDirectAttenuation[101] = {
    65, 64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40,
    39, 38, 37, 36, 36, 35, 34, 33, 32, 31, 31, 30, 29, 28, 27, 27, 26, 25, 24, 24, 23, 22, 21, 21, 20, 19,
    19, 18, 17, 17, 16, 15, 15, 14, 14, 13, 13, 12, 11, 11, 10, 10, 9,  9,  8,  8,  7,  7,  7,  6,  6,  5,
    5,  5,  4,  4,  3,  3,  3,  3,  2,  2,  2,  2,  1,  1,  1,  1,  1,  0,  0,  0,  0,  0,  0};

namespace {

constexpr int32_t kHandle = GK_VOICE_HANDLE;
constexpr int kMinEffectStep = 5;  // quieter than -60 dB is not played

// The shared back end.
struct BackEnd {
  std::unique_ptr<pf::audio::Device> device;
  std::shared_ptr<pf::audio::Buffer> primary;
  // Counts the devices that keep the back end up; the output opens on the first and closes when
  // the count falls to 0.
  int32_t instances = 0;
  int channels = 0, rate = 0, bits = 0;
  pf::TimerId timer = 0;
  // The start time of a timer that has not fired yet. The first callback sets it to 0, which tells
  // Service that the timer works.
  std::atomic<uint32_t> timerStamp{0};
  std::atomic<bool> inTimer{false};
  std::string library;
  // Tells a null library name from an empty one, since the string alone cannot, when Pause opens
  // the device again.
  bool hasLibrary = false;
  std::string extension = ".wav";
  GKSoundDeviceDirect::Voice voices[GK_DS_VOICES];
  GKSoundDeviceDirect::Loaded loaded[GK_DS_LOADED];
  uint64_t loadedBytes = 0;
  std::vector<GKSoundDeviceDirect*> devices;  // live DirectSound devices, under the lock
};

BackEnd& B() {
  // Allocated once and never deleted, so that it still exists when static destructors such as
  // gExitShutdown run.
  static BackEnd* b = new BackEnd();
  return *b;
}

// A voice handle is the voice number with the handle bit set. An id without the bit, or with a
// number past the last voice, counts as a sound id.
bool IsHandle(int32_t id) { return id > 0 && (id & kHandle) && (id & ~kHandle) < GK_DS_VOICES; }
int HandleVoice(int32_t id) { return id & ~kHandle; }

// A voice stores the index of its table entry, not the sound id, so the id must be read before the
// entry or the voice is cleared. A free voice gives 0.
int32_t VoiceId(const GKSoundDeviceDirect::Voice& v) { return v.loaded >= 0 ? B().loaded[v.loaded].id : 0; }

int32_t PanValue(int32_t pan) {
  if (pan <= -127) return pf::audio::kPanLeft;
  if (pan >= 127) return pf::audio::kPanRight;
  // Values between the ends scale linearly, so 64 gives 64 * 2000 / 127 = 1007. Only -127 and 127,
  // or beyond, silence the opposite side.
  return pan * 2000 / 127;
}

void TimerCallback(pf::TimerId, void*);

void StartTimer() {
  BackEnd& b = B();
  pf::BeginTimePeriod(GK_DS_TIMER_PERIOD);
  b.timer = pf::StartPeriodicTimer(GK_DS_TIMER_PERIOD, 10, TimerCallback, nullptr);
  b.timerStamp = b.timer ? pf::TimeMs() : 0;
  // Each begun time period needs its matching end. With no timer running, KillTimer returns early
  // and would never give it.
  if (!b.timer) pf::EndTimePeriod(GK_DS_TIMER_PERIOD);
}

// Called without the device lock: a running refill must be able to finish.
void KillTimer() {
  BackEnd& b = B();
  if (!b.timer) return;
  pf::KillPeriodicTimer(b.timer);
  pf::EndTimePeriod(GK_DS_TIMER_PERIOD);
  b.timer = 0;
  b.timerStamp = 0;
}

// The owner of a sound id among the live DirectSound devices (not the global
// device list, which the game thread changes without this lock).
GKSoundDeviceDirect* OwnerOf(int32_t id) {
  for (GKSoundDeviceDirect* d : B().devices)
    if (d->Owns(id)) return d;
  return nullptr;
}

void TimerCallback(pf::TimerId, void*) {
  BackEnd& b = B();
  // A tick that arrives while an earlier one is still working is dropped, so two refills never run
  // at once.
  if (b.inTimer.exchange(true)) return;
  b.timerStamp = 0;
  pf::CriticalSection& lock = GKSoundDeviceLock();
  lock.Enter();
  for (int v = 0; v < GK_DS_VOICES; ++v) {
    GKSoundDeviceDirect::Voice& voice = b.voices[v];
    if (voice.loaded < 0 || (!voice.streamFile && voice.streamState == 0)) continue;
    // A voice in use by another thread is left for the next tick instead of being waited for while
    // the lock is held.
    if (voice.busy.load(std::memory_order_acquire) != 0) continue;
    if (GKSoundDeviceDirect* owner = OwnerOf(VoiceId(voice))) owner->ServiceVoice(v, 2);
  }
  lock.Leave();
  b.inTimer = false;
}

bool OpenBackEnd(const char* library) {
  BackEnd& b = B();
  b.device = pf::audio::Device::Create(library);
  if (!b.device || b.device->SetCooperativeLevel(0, 2) != pf::audio::kOk) {
    b.device.reset();
    return false;
  }
  return true;
}

// Frees a voice: buffer, stream file, state.
void ClearVoice(GKSoundDeviceDirect::Voice& v) {
  if (v.buffer) v.buffer->Stop();
  v.buffer.reset();
  v.streamFile.reset();
  v.streamState = 0;
  // An index of -1 is what marks the voice as free. The sound's use count is not touched here; the
  // caller must give the use back, or clear the entry itself.
  v.loaded = -1;
  v.bytesLeft = 0;
  v.loopStart = 0;
  v.compressed = false;
}

// At program exit the back end goes down even when devices were left (the
// timer thread must not outlive the program's sound state).
struct ExitShutdown {
  ~ExitShutdown() { GKSoundDeviceDirect::Shutdown(); }
} gExitShutdown;

}  // namespace

pf::CriticalSection& GKSoundDeviceLock() {
  // Never deleted, for the same reason as the back end. It is entered again by the thread that
  // holds it, for instance from Play through ChooseVoice to StopVoice, so it must allow nested
  // entry.
  static pf::CriticalSection* cs = new pf::CriticalSection();
  return *cs;
}

GKVoiceBusy::GKVoiceBusy(std::atomic<uint8_t>& busy) : busy_(busy) {
  for (;;) {
    // A failed exchange overwrites the expected value, so it is set anew each round. The flag does
    // not nest: a thread that already holds it would spin here forever.
    uint8_t expected = 0;
    if (busy_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) return;
    std::this_thread::yield();
  }
}

GKSoundDeviceDirect::GKSoundDeviceDirect(int32_t base, int32_t count, bool streaming)
    : GKSoundDevice(base, count), streaming_(streaming) {
  pf::CriticalSection& lock = GKSoundDeviceLock();
  lock.Enter();
  // The timer finds the owner of a stream voice through this list, so a device joins and leaves it
  // under the lock.
  B().devices.push_back(this);
  lock.Leave();
}

GKSoundDeviceDirect::~GKSoundDeviceDirect() {
  pf::CriticalSection& lock = GKSoundDeviceLock();
  lock.Enter();
  auto& d = B().devices;
  d.erase(std::remove(d.begin(), d.end(), this), d.end());
  lock.Leave();
}

bool GKSoundDeviceDirect::Create(int32_t base, int32_t count, const char* library, bool streaming) {
  if (GKSoundRangeTaken(base, count)) return false;
  BackEnd& b = B();
  // Only the first device opens the output, so the library name given to later ones has no effect
  // while the back end is up.
  if (b.instances == 0) {
    if (!OpenBackEnd(library)) {
      GKLastError = GK_ERR_SOUND_UNAVAILABLE;
      return false;
    }
    b.hasLibrary = library != nullptr;
    b.library = library ? library : "";
    for (Voice& v : b.voices) ClearVoice(v);
    b.extension = ".wav";
    StartTimer();
  }
  GKSoundDeviceDirect* d = streaming ? new (std::nothrow) GKSoundDeviceDirectStream(base, count)
                                     : new (std::nothrow) GKSoundDeviceDirect(base, count, false);
  if (!d) {
    GKLastError = GK_ERR_NO_MEMORY;
    return false;
  }
  ++b.instances;
  return true;
}

bool GKSoundDeviceDirectStream::Create(int32_t base, int32_t count, const char* library) {
  return GKSoundDeviceDirect::Create(base, count, library, true);
}

GKSoundDeviceDirect::Voice& GKSoundDeviceDirect::MutableVoice(int v) { return B().voices[v]; }
GKSoundDeviceDirect::Loaded& GKSoundDeviceDirect::MutableLoaded(int i) { return B().loaded[i]; }
pf::audio::Device* GKSoundDeviceDirect::SoundDevice() { return B().device.get(); }
int32_t GKSoundDeviceDirect::VoiceSoundId(int v) { return VoiceId(B().voices[v]); }
void GKSoundDeviceDirect::ClearVoiceState(Voice& v) { ClearVoice(v); }
int32_t GKSoundDeviceDirect::PanToBuffer(int32_t pan) { return PanValue(pan); }
bool GKSoundDeviceDirect::IsVoiceHandle(int32_t id) { return IsHandle(id); }

int32_t GKSoundDeviceDirect::InstanceCount() { return B().instances; }
void GKSoundDeviceDirect::CountInstance() { ++B().instances; }
const GKSoundDeviceDirect::Voice& GKSoundDeviceDirect::GetVoice(int v) { return B().voices[v]; }
const GKSoundDeviceDirect::Loaded& GKSoundDeviceDirect::GetLoaded(int i) { return B().loaded[i]; }
bool GKSoundDeviceDirect::TimerRunning() { return B().timer != 0; }

bool GKSoundDeviceDirect::SetPrimaryFormat(int channels, int rate, int bits) {
  BackEnd& b = B();
  if (!channels && !rate && !bits && !b.channels) return false;
  if (!b.device) return false;
  // A zero keeps the earlier value: (0, 44100, 0) changes the rate alone, and three zeros apply
  // the remembered format again.
  const int c = channels ? channels : b.channels, r = rate ? rate : b.rate, w = bits ? bits : b.bits;
  const pf::audio::WaveFormat f =
      pf::audio::Pcm(static_cast<uint16_t>(c), static_cast<uint32_t>(r), static_cast<uint16_t>(w));
  std::shared_ptr<pf::audio::Buffer> primary;
  if (b.device->CreateBuffer(f, 0, pf::audio::Primary, primary) != pf::audio::kOk) return false;
  const bool ok = primary->SetFormat(f) == pf::audio::kOk;
  // Remembered only when accepted, so that Pause can restore it after the output was closed.
  if (ok) b.channels = c, b.rate = r, b.bits = w;
  primary->SetVolume(0);
  primary->SetPan(0);
  primary->SetFrequency(0);
  primary->Play(true);
  return ok;
}

bool GKSoundDeviceDirect::SetDefaultExtension(const char* extension) {
  return GKSetSoundExtension(B().extension, extension, "GKSoundDeviceDirect::SetDefaultExtension: passed invalid string");
}

void GKSoundDeviceDirect::Shutdown() {
  BackEnd& b = B();
  if (b.instances <= 0 || !b.device) return;
  // A temporary device with the count at 1 forces the back end down.
  b.instances = 1;
  // Its Release brings the count from 1 to 0 and so runs the same teardown as the last real
  // device. The object deletes itself there.
  auto* d = new GKSoundDeviceDirect(-2000000000, 0, false);
  d->Release();
}

void GKSoundDeviceDirect::Release() {
  BackEnd& b = B();
  pf::CriticalSection& lock = GKSoundDeviceLock();
  // Its own voices go first, so that no voice outlives the device that owns it.
  lock.Enter();
  for (int v = 0; v < GK_DS_VOICES; ++v)
    if (b.voices[v].loaded >= 0 && Owns(VoiceId(b.voices[v]))) StopVoice(v, true);
  lock.Leave();
  if (--b.instances <= 0) {
    b.instances = 0;
    // The timer stops outside the lock, because its callback takes that lock, and before the
    // voices and the device it works on are cleared.
    KillTimer();
    lock.Enter();
    for (Voice& v : b.voices) {
      GKVoiceBusy busy(v.busy);
      ClearVoice(v);
    }
    for (Loaded& l : b.loaded) l = Loaded{};
    b.loadedBytes = 0;
    b.primary.reset();
    b.device.reset();
    b.channels = b.rate = b.bits = 0;
    lock.Leave();
  }
  // The object is gone after this call, so callers must not use their pointer again.
  delete this;
}

int GKSoundDeviceDirect::Step(int32_t volume) const {
  // A volume of -1 asks for the device volume itself. Others are scaled by it: 50 on a device at
  // 80 gives 40. Other negative values count as 0, and the product is taken in 64 bits so that a
  // huge volume is capped at 100 instead of overflowing.
  if (volume == -1) return std::clamp(deviceVolume_, 0, 100);
  const int64_t v = static_cast<int64_t>(std::max(volume, 0)) * deviceVolume_ / 100;
  return static_cast<int>(std::min<int64_t>(100, v));
}

int GKSoundDeviceDirect::AdmitStep(int32_t id, int32_t volume, uint32_t flags, int minStep) const {
  const int step = Step(volume);
  // Refusal is -1, since 0 is a valid step. A sound flagged not to play twice is refused while any
  // voice holds it.
  if (step < minStep || ((flags & GK_SOUND_NOT_TWICE) && VoicePlays(id))) return -1;
  return step;
}

pf::audio::WaveFormat GKSoundDeviceDirect::PcmOf(const GKWaveFormat& f) {
  return pf::audio::Pcm(f.channels, f.samplesPerSecond, f.bitsPerSample);
}

bool GKSoundDeviceDirect::VoicePlays(int32_t id) const {
  for (const Voice& v : B().voices)
    if (v.loaded >= 0 && VoiceId(v) == id) return true;
  return false;
}

int GKSoundDeviceDirect::ChooseVoice(int32_t priority, uint32_t flags) {
  BackEnd& b = B();
  for (int v = 0; v < GK_DS_VOICES; ++v)
    if (b.voices[v].loaded < 0) return v;
  int pick = -1;
  for (int v = 0; v < GK_DS_VOICES; ++v) {
    const int32_t p = b.voices[v].priority;
    // Looks for the lowest priority that is not above the new one, and the last such voice wins a
    // tie. With voices at 5, 3 and 3, a new sound of priority 3 or 4 picks the third voice, and
    // one of priority 2 finds none.
    if (p <= priority && (pick < 0 || p <= b.voices[pick].priority)) pick = v;
  }
  if (pick < 0) return -1;
  const int32_t p = b.voices[pick].priority;
  // An equal priority takes the voice over unless the caller asked to keep equals; a higher one
  // does so regardless.
  if (!(priority > p || (priority == p && !(flags & GK_SOUND_KEEP_EQUAL)))) return -1;
  StopVoice(pick, true);
  return pick;
}

void GKSoundDeviceDirect::StopVoice(int v, bool dropUse) {
  BackEnd& b = B();
  pf::CriticalSection& lock = GKSoundDeviceLock();
  lock.Enter();
  Voice& voice = b.voices[v];
  if (voice.loaded >= 0) {
    // The id is read first because ClearVoice forgets the table index, and it is needed to give
    // the use back.
    const int32_t id = VoiceId(voice);
    {
      GKVoiceBusy busy(voice.busy);
      ClearVoice(voice);
    }
    if (dropUse) FindLoaded(id, -1);
  }
  lock.Leave();
}

int32_t GKSoundDeviceDirect::Play(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume,
                                  int32_t frequency) {
  BackEnd& b = B();
  // Finished voices are freed first, so that they neither block a sound that may not play twice
  // nor cost a running voice its place.
  ReapVoices();
  id &= ~kHandle;
  if (id == base_ || paused_ || !enabled_) return 0;
  if (!b.device) {
    // Without an output device, for instance after an earlier reopening failed, waking is tried
    // once more before giving up.
    Pause(0);
    if (!b.device) return 0;
  }
  const int step = AdmitStep(id, volume, flags, kMinEffectStep);
  if (step < 0) return 0;

  pf::CriticalSection& lock = GKSoundDeviceLock();
  lock.Enter();
  const int v = ChooseVoice(priority, flags);
  if (v < 0) {
    lock.Leave();
    return 0;
  }
  Voice& voice = b.voices[v];
  int32_t result = 0;
  int16_t index = -1;
  {
    GKVoiceBusy busy(voice.busy);
    // The lookup with 0 neither loads nor counts. Only when it succeeds, or the flag is absent, is
    // a use taken for the new voice.
    if (!(flags & GK_SOUND_IF_LOADED) || FindLoaded(id, 0) >= 0) index = FindLoaded(id, +1);
    std::shared_ptr<pf::audio::Buffer> dup;
    if (index >= 0 && b.loaded[index].master &&
        b.device->DuplicateBuffer(*b.loaded[index].master, dup) == pf::audio::kOk) {
      dup->SetVolume(-100 * GKDirectAttenuation[step]);
      dup->SetPan(PanValue(pan));
      if (frequency) dup->SetFrequency(static_cast<uint32_t>(std::clamp(frequency, 100, 100000)));
      if (dup->Play(flags & GK_SOUND_LOOP) == pf::audio::kOk) {
        // The voice is filled in only after playback has started, so a failure on the way leaves
        // it free.
        voice.buffer = std::move(dup);
        voice.loaded = index;
        voice.priority = priority;
        voice.compressed = false;
        voice.streamState = 0;
        voice.silence = b.loaded[index].silence;
        // The handle bit makes the result nonzero even for voice 0, so 0 can mean that nothing was
        // played.
        result = v | kHandle;
      }
    }
  }
  // Gives back the use taken above, which also unloads a sound that was loaded just for this call.
  if (!result && index >= 0) FindLoaded(id, -1);
  lock.Leave();
  return result;
}

void GKSoundDeviceDirect::Stop(int32_t id) {
  BackEnd& b = B();
  if (id == base_) {
    for (int v = 0; v < GK_DS_VOICES; ++v) {
      const int32_t sid = VoiceId(b.voices[v]);
      // The sum is taken in 64 bits, as base plus count could pass the 32-bit range.
      if (b.voices[v].loaded >= 0 && sid >= base_ && static_cast<int64_t>(sid) <= int64_t{base_} + count_)
        StopVoice(v, true);
    }
    return;
  }
  pf::CriticalSection& lock = GKSoundDeviceLock();
  lock.Enter();
  ReapVoices();
  int pick = -1;
  if (IsHandle(id)) {
    // A handle stops exactly its voice, whereas a sound id stops only the first voice that plays
    // it.
    pick = HandleVoice(id);
  } else {
    for (int v = 0; v < GK_DS_VOICES && pick < 0; ++v)
      if (b.voices[v].loaded >= 0 && VoiceId(b.voices[v]) == id) pick = v;
  }
  if (pick >= 0) StopVoice(pick, true);
  lock.Leave();
}

int32_t GKSoundDeviceDirect::IsPlaying(int32_t id) {
  ReapVoices();
  BackEnd& b = B();
  // For a handle the answer is the id of the sound on that voice, 0 when it is free; for other ids
  // it is 1 or 0.
  if (IsHandle(id)) return VoiceId(b.voices[HandleVoice(id)]);
  for (const Voice& v : b.voices) {
    if (v.loaded < 0) continue;
    const int32_t sid = VoiceId(v);
    if (id == base_ ? sid > base_ && static_cast<int64_t>(sid) <= int64_t{base_} + count_ : sid == id) return 1;
  }
  return 0;
}

bool GKSoundDeviceDirect::Load(int32_t id) {
  if (paused_) return false;
  pf::CriticalSection& lock = GKSoundDeviceLock();
  lock.Enter();
  // Takes a use without a voice, so the sound stays in memory between plays until Unload gives it
  // back.
  const bool ok = FindLoaded(id, +1) >= 0;
  lock.Leave();
  return ok;
}

bool GKSoundDeviceDirect::Unload(int32_t id) {
  BackEnd& b = B();
  pf::CriticalSection& lock = GKSoundDeviceLock();
  lock.Enter();
  bool result = true;
  if (id == base_ && !streaming_) {
    for (int v = 0; v < GK_DS_VOICES; ++v) StopVoice(v, false);
    for (Loaded& l : b.loaded) l = Loaded{};
    b.loadedBytes = 0;
  } else {
    const int16_t index = FindLoaded(id, 0);
    if (index >= 0) {
      int playing = 0;
      for (const Voice& v : b.voices)
        if (v.loaded == index) ++playing;
      // Uses not held by voices come from Load. With 5 uses and 2 voices playing, 3 are spare, so
      // one is given back and the sound stays, with false as the result. With 1 or 0 spare, its
      // voices stop and the entry is cleared.
      const int spare = b.loaded[index].uses - playing;
      if (spare >= 2) {
        --b.loaded[index].uses;
        result = false;
      } else {
        for (int v = 0; v < GK_DS_VOICES; ++v)
          if (b.voices[v].loaded == index) StopVoice(v, false);
        b.loadedBytes -= b.loaded[index].dataSize;
        b.loaded[index] = Loaded{};
      }
    }
  }
  lock.Leave();
  Notify(-1);
  return result;
}

int32_t GKSoundDeviceDirect::Enable(int32_t state) {
  const int32_t previous = enabled_ ? 1 : 0;
  if (state == 0) {
    // Any negative state skips both branches and just reports the current setting.
    Stop(base_);
    enabled_ = false;
  } else if (state > 0) {
    enabled_ = true;
  }
  return previous;
}

int32_t GKSoundDeviceDirect::Pause(int32_t state) {
  if (state == -1) return paused_ ? 1 : 0;
  BackEnd& b = B();
  pf::CriticalSection& lock = GKSoundDeviceLock();
  lock.Enter();
  paused_ = state != 0;
  if (paused_) {
    Stop(base_);
    ReapVoices();
  }
  // The devices whose flag is set count, not the calls: pausing one device twice
  // must not put the others to sleep.
  int32_t pausedDevices = 0;
  for (GKSoundDeviceDirect* d : b.devices)
    if (d->paused_) ++pausedDevices;
  bool dormant = false, wake = false;
  if (pausedDevices >= b.instances && b.device) {
    // Only the buffers go, as they belong to the closing device. Ids and use counts stay, and
    // FindLoaded loads the data again at the next use.
    for (Loaded& l : b.loaded) l.master.reset();
    for (Voice& v : b.voices) {
      GKVoiceBusy busy(v.busy);
      ClearVoice(v);
    }
    b.device.reset();
    dormant = true;
  } else if (pausedDevices < b.instances && !b.device) {
    wake = true;
  }
  lock.Leave();
  // Both stopping and starting the timer happen after the lock is left, since the callback needs
  // it to finish.
  if (dormant) KillTimer();
  if (wake) {
    // When this fails the device stays null, so the next Play or Pause(0) tries again.
    if (!OpenBackEnd(b.hasLibrary ? b.library.c_str() : nullptr)) {
      GKLastError = GK_ERR_SOUND_UNAVAILABLE;
      return paused_ ? 1 : 0;
    }
    if (b.channels) {
      const int c = b.channels, r = b.rate, w = b.bits;
      // Cleared before the attempt, so that a format the reopened device refuses is not applied at
      // the next wake.
      b.channels = 0;
      SetPrimaryFormat(c, r, w);
    }
    lock.Enter();
    for (Voice& v : b.voices) ClearVoice(v);
    lock.Leave();
    StartTimer();
  }
  return paused_ ? 1 : 0;
}

void GKSoundDeviceDirect::Service() {
  BackEnd& b = B();
  // A timer that never fired within a second is started again.
  const uint32_t stamp = b.timerStamp;
  // The signed difference stays right when the millisecond counter wraps: from 0xFFFFFF00 to
  // 0x00000100 is 512 ms.
  if (b.timer && stamp && static_cast<int32_t>(pf::TimeMs() - stamp) > 1000) {
    KillTimer();
    StartTimer();
  }
  ReapVoices();
}

void GKSoundDeviceDirect::ReapVoices() {
  BackEnd& b = B();
  pf::CriticalSection& lock = GKSoundDeviceLock();
  lock.Enter();
  for (int v = 0; v < GK_DS_VOICES; ++v) {
    Voice& voice = b.voices[v];
    if (voice.loaded < 0) continue;
    bool finished;
    // A stream still being fed is kept even if its buffer is not playing at this moment. State 2
    // is taken as finished, and other voices are judged by their buffer, so a looping sound is not
    // reaped while it plays.
    if (voice.streamFile || voice.streamState == 1) {
      finished = false;
    } else if (!voice.buffer || voice.streamState == 2) {
      finished = true;
    } else {
      uint32_t status = 0;
      voice.buffer->GetStatus(status);
      finished = !(status & pf::audio::Playing);
    }
    if (finished) StopVoice(v, true);
  }
  lock.Leave();
  Notify(0);
}

int32_t GKSoundDeviceDirect::SetVolume(int32_t id, int32_t volume) {
  BackEnd& b = B();
  if (id == base_) {
    const int32_t previous = deviceVolume_;
    deviceVolume_ = std::clamp(volume, 0, 100);
    for (Voice& v : b.voices) {
      GKVoiceBusy busy(v.busy);
      const int32_t sid = VoiceId(v);
      if (v.loaded >= 0 && v.buffer && sid > base_ && static_cast<int64_t>(sid) <= int64_t{base_} + count_)
        v.buffer->SetVolume(-100 * GKDirectAttenuation[deviceVolume_]);
    }
    return previous;
  }
  const int step = Step(volume);
  for (int n = 0; n < GK_DS_VOICES; ++n) {
    Voice& v = b.voices[n];
    GKVoiceBusy busy(v.busy);
    if (v.loaded < 0 || !v.buffer) continue;
    if (IsHandle(id) ? HandleVoice(id) == n : VoiceId(v) == id)
      v.buffer->SetVolume(-100 * GKDirectAttenuation[step]);
  }
  return 0;
}

int32_t GKSoundDeviceDirect::SetPan(int32_t id, int32_t pan) {
  BackEnd& b = B();
  const int32_t value = PanValue(pan);
  for (int n = 0; n < GK_DS_VOICES; ++n) {
    Voice& v = b.voices[n];
    GKVoiceBusy busy(v.busy);
    if (v.loaded < 0 || !v.buffer) continue;
    const int32_t sid = VoiceId(v);
    bool hit;
    // For the whole device, a streaming one touches only voices with a stream state and a plain
    // one only those without.
    if (id == base_) hit = Owns(sid) && (streaming_ ? v.streamState != 0 : v.streamState == 0);
    else hit = IsHandle(id) ? HandleVoice(id) == n : sid == id;
    if (hit) v.buffer->SetPan(value);
  }
  return value;
}

int32_t GKSoundDeviceDirect::SetFrequency(int32_t id, int32_t hz) {
  BackEnd& b = B();
  // Zero passes through unclamped, while other values are forced into range, so 50 becomes 100.
  const int32_t value = hz == 0 ? 0 : std::clamp(hz, 100, 100000);
  for (int n = 0; n < GK_DS_VOICES; ++n) {
    Voice& v = b.voices[n];
    GKVoiceBusy busy(v.busy);
    if (v.loaded < 0 || !v.buffer) continue;
    const int32_t sid = VoiceId(v);
    if (id == base_ ? Owns(sid) : (IsHandle(id) ? HandleVoice(id) == n : sid == id))
      v.buffer->SetFrequency(static_cast<uint32_t>(value));
  }
  return value;
}

const char* GKSoundDeviceDirect::GetFileName(int32_t id) {
  static std::string name;
  if (id == base_) return streaming_ ? "DirectSound Streaming audio device" : "DirectSound audio device";
  // Sound 42 gives "sx_0042.wav" with the default extension. The string is shared, so the pointer
  // holds only until the next call for a sound.
  name = GKFormat("sx_%04d%s", id, B().extension.c_str());
  return name.c_str();
}

bool GKSoundDeviceDirect::OwnsVoice(int32_t handle) {
  if (!IsHandle(handle)) return false;
  const Voice& v = B().voices[HandleVoice(handle)];
  return v.loaded >= 0 && Owns(VoiceId(v));
}

int16_t GKSoundDeviceDirect::FindLoaded(int32_t id, int delta) {
  BackEnd& b = B();
  // Id 0 marks a free table entry, so looking it up would match one. Otherwise a positive delta
  // takes a use and loads if needed, 0 only looks, and a negative one gives a use back. The result
  // is the entry's index, or -1 when there is none or the last use has gone.
  if (id == 0) return -1;
  pf::CriticalSection& lock = GKSoundDeviceLock();
  lock.Enter();
  int16_t index = -1;
  for (int i = 0; i < GK_DS_LOADED && index < 0; ++i)
    if (b.loaded[i].id == id) index = static_cast<int16_t>(i);
  if (index >= 0) {
    Loaded& l = b.loaded[index];
    if (delta > 0) {
      if (l.uses < 255) ++l.uses;  // saturates rather than wrapping to 0
      // A known sound lacks its master after all devices were paused, so its data is read again
      // here.
      if (!l.master && !l.stream) {
        uint8_t header[GK_WAVE_HEADER];
        if (!LoadBuffer(GetFileName(id), l.master, header)) {
          --l.uses;
          index = -1;
        }
      }
    } else if (delta < 0) {
      if (l.uses > 0) --l.uses;
      if (l.uses == 0) {
        b.loadedBytes -= l.dataSize;
        l = Loaded{};
        index = -1;
      }
    }
  } else if (delta > 0 && !streaming_) {
    for (int i = 0; i < GK_DS_LOADED && index < 0; ++i)
      if (b.loaded[i].id == 0) index = static_cast<int16_t>(i);
    if (index >= 0) {
      Loaded& l = b.loaded[index];
      uint8_t header[GK_WAVE_HEADER];
      if (LoadBuffer(GetFileName(id), l.master, header)) {
        const GKWaveFormat f = GKReadWaveFormat(header);
        l.id = id;
        l.uses = 1;
        l.dataSize = f.dataSize;
        // PCM of up to 8 bits is unsigned with its middle at 0x80, while wider samples are signed
        // and rest at 0.
        l.silence = f.bitsPerSample <= 8 ? 0x80 : 0;
        b.loadedBytes += f.dataSize;
        // The lock is left before Notify, so the call out does not run under it.
        lock.Leave();
        Notify(-1);
        return index;
      }
      index = -1;
    }
  }
  lock.Leave();
  return index;
}

bool GKSoundDeviceDirect::LoadBuffer(const char* fileName, std::shared_ptr<pf::audio::Buffer>& out,
                                     uint8_t header[GK_WAVE_HEADER]) {
  BackEnd& b = B();
  // Emptied first, so that on failure the caller holds no buffer. The header is filled in only on
  // success.
  out.reset();
  if (!b.device || !fileName) return false;
  uint8_t* image = GKSound::ReadWave(fileName, false);
  if (!image) return false;
  const GKWaveFormat f = GKReadWaveFormat(image);
  std::shared_ptr<pf::audio::Buffer> buffer;
  bool ok = f.dataSize > 0 && b.device->CreateBuffer(PcmOf(f), f.dataSize, pf::audio::CtrlVolume | pf::audio::CtrlPan,
                                                     buffer) == pf::audio::kOk;
  if (ok) {
    void* p1 = nullptr;
    uint32_t n1 = 0;
    ok = buffer->Lock(0, f.dataSize, &p1, &n1, nullptr, nullptr) == pf::audio::kOk;
    if (ok) {
      // The lock starts at 0, so the data arrives as one piece and no second part is asked for.
      std::memcpy(p1, image + GK_WAVE_HEADER, n1);
      buffer->Unlock(p1, n1, nullptr, 0);
      std::memcpy(header, image, GK_WAVE_HEADER);
      out = std::move(buffer);
    }
  }
  GKFree(image);
  return ok;
}
