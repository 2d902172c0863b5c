// Sound buffers, the DirectSound-style device, the wave-image voice and the mixer
// that sums them for the back end's audio device.
#include "pf/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/mixer.h"
#include "platform/core/state.h"

namespace pf::audio {

struct Buffer::State {
  // Shared between a buffer and its duplicates; null for a primary buffer, which has no samples.
  std::shared_ptr<std::vector<uint8_t>> bytes;
  WaveFormat format{};
  uint32_t frames = 0;  // whole sample frames in bytes
  bool primary = false;
  // Mixer side, under the mixer lock.
  uint64_t pos = 0;  // frames, 32.32 fixed point
  bool playing = false;
  bool looping = false;
  bool listed = false;  // in the mixer's voice list
  int32_t volume = 0, pan = 0;
  uint32_t frequency = 0;
  // Worked out from volume and pan by UpdateGains, so that mixing needs no pow per frame.
  float gainL = 1.0f, gainR = 1.0f;
};

}  // namespace pf::audio

namespace pf::core::mixer {
namespace {

using audio::Buffer;

constexpr int kChunk = 1024;  // frames mixed at a time
constexpr size_t kMaxVoices = 256;

struct Mixer {
  std::mutex lock;
  // Plain pointers, not owners: a buffer takes itself out in its destructor, under the lock.
  std::vector<Buffer::State*> voices;
  std::vector<Source*> sources;
  // Interleaved left and right sums on the 16-bit scale, kept as float so that several loud voices
  // can pass the range before Render clamps them.
  float acc[kChunk * 2] = {};
  bool open = false;
  uint32_t rate = 0;
};

Mixer& M() {
  static Mixer* m = new Mixer();  // never destroyed: buffers may die at exit
  return *m;
}

// Volume in hundredths of a decibel to a linear factor: 0 gives 1.0 and -2000 gives 10^-1 = 0.1.
// At kVolumeSilent or below the result is exactly 0.
float DbGain(int32_t hundredths) {
  if (hundredths <= audio::kVolumeSilent) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

// Pan weakens the far side and leaves the near one at the volume's gain. Pan 1000 multiplies the
// left by DbGain(-1000), about 0.316, and the right by 1. The caller holds the mixer lock.
void UpdateGains(Buffer::State& s) {
  const float g = DbGain(s.volume);
  s.gainL = g * (s.pan > 0 ? DbGain(-s.pan) : 1.0f);
  s.gainR = g * (s.pan < 0 ? DbGain(s.pan) : 1.0f);
}

template <int Bits, int Channels>
inline void Frame(const uint8_t* data, uint32_t i, float& l, float& r) {
  if constexpr (Bits == 16) {
    const uint8_t* p = data + static_cast<size_t>(i) * 2 * Channels;
    // The bytes are little-endian; the step through int16_t restores the sign, so FF FF becomes
    // -1.
    l = static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)));
    r = Channels == 2 ? static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[2] | p[3] << 8))) : l;
  } else {
    const uint8_t* p = data + static_cast<size_t>(i) * Channels;
    // Eight-bit samples are unsigned around 128; this puts them on the 16-bit scale: 0 gives
    // -32768, 128 gives 0, 255 gives 32512.
    l = (static_cast<float>(p[0]) - 128.0f) * 256.0f;
    r = Channels == 2 ? (static_cast<float>(p[1]) - 128.0f) * 256.0f : l;
  }
}

// Adds up to `frames` frames of one voice; false when a non-looping voice ended.
template <int Bits, int Channels>
bool MixVoice(Buffer::State& s, float* acc, int frames, uint64_t step) {
  const uint8_t* data = s.bytes->data();
  const uint32_t n = s.frames;
  // CreateBuffer limits a buffer to 64 MiB, so the frame count still fits in the upper 32 bits.
  const uint64_t end = static_cast<uint64_t>(n) << 32;
  const float gl = s.gainL, gr = s.gainR;
  uint64_t pos = s.pos;
  for (int i = 0; i < frames; ++i) {
    if (pos >= end) {
      if (!s.looping) {
        // Parked exactly at the end, which Play takes as the sign to start over from frame 0.
        s.pos = end;
        return false;
      }
      // A remainder rather than one subtraction, since a step can be longer than a very short
      // loop.
      pos %= end;
    }
    const uint32_t at = static_cast<uint32_t>(pos >> 32);
    // The low 32 bits are the fraction of the way from frame at to frame next.
    const float frac = static_cast<float>(static_cast<uint32_t>(pos)) * (1.0f / 4294967296.0f);
    uint32_t next = at + 1;
    // The last frame blends into the first when looping, so the seam does not click; otherwise it
    // blends with itself and no sample past the end is read.
    if (next >= n) next = s.looping ? 0 : at;
    float l0, r0, l1, r1;
    Frame<Bits, Channels>(data, at, l0, r0);
    Frame<Bits, Channels>(data, next, l1, r1);
    acc[2 * i] += (l0 + (l1 - l0) * frac) * gl;
    acc[2 * i + 1] += (r0 + (r1 - r0) * frac) * gr;
    pos += step;
  }
  s.pos = pos;
  return true;
}

// Picks the MixVoice for the sample layout once per chunk, so the inner loop has no format tests.
// An empty buffer counts as ended, which also keeps a zero length out of the remainder in
// MixVoice. The rate must not be 0.
bool MixOne(Buffer::State& s, float* acc, int frames, uint32_t rate) {
  if (!s.frames) return false;
  // Source frames per output frame in 32.32 fixed point: 22050 Hz on a 44100 Hz device gives
  // 0x80000000, half a frame, so every second output frame is interpolated.
  const uint64_t step = (static_cast<uint64_t>(s.format.samplesPerSec) << 32) / rate;
  const bool wide = s.format.bitsPerSample == 16, stereo = s.format.channels == 2;
  if (wide) return stereo ? MixVoice<16, 2>(s, acc, frames, step) : MixVoice<16, 1>(s, acc, frames, step);
  return stereo ? MixVoice<8, 2>(s, acc, frames, step) : MixVoice<8, 1>(s, acc, frames, step);
}

// The caller holds the mixer lock. A voice that is not listed is left alone, so Stop and the
// destructor can both call this.
void Unlist(Mixer& m, Buffer::State* s) {
  if (!s->listed) return;
  m.voices.erase(std::remove(m.voices.begin(), m.voices.end(), s), m.voices.end());
  s->listed = false;
}

}  // namespace

std::mutex& Lock() { return M().lock; }

bool EnsureOpen() {
  Mixer& m = M();
  {
    std::lock_guard<std::mutex> g(m.lock);
    if (m.open) return true;
  }
  // Takes the rate the device really opened with, which may differ from the 44100 asked for;
  // MixOne resamples to it.
  uint32_t got = 0;
  // Opened outside the lock: the back end may start calling Render at once.
  if (!backend::Current().OpenAudio(44100, got, &Render) || !got) return false;
  std::lock_guard<std::mutex> g(m.lock);
  m.open = true;
  // Until this is stored Render sees rate 0 and puts out silence, so an early callback does not
  // divide by zero.
  m.rate = got;
  // Play stops at kMaxVoices, so adding a voice does not reallocate while the audio callback waits
  // for the lock.
  m.voices.reserve(kMaxVoices);
  return true;
}

// 0 before the device is open and after Reset.
uint32_t Rate() {
  std::lock_guard<std::mutex> g(M().lock);
  return M().rate;
}

// The mixer keeps the bare pointer, so the source must be removed before it is destroyed. A source
// added twice is mixed twice.
void AddSource(Source* source) {
  std::lock_guard<std::mutex> g(M().lock);
  M().sources.push_back(source);
}

// Takes out every entry of the source. Because Render holds the same lock throughout, no Mix call
// on it is running once this returns.
void RemoveSource(Source* source) {
  std::lock_guard<std::mutex> g(M().lock);
  auto& v = M().sources;
  v.erase(std::remove(v.begin(), v.end(), source), v.end());
}

// The back end's audio callback: writes frames stereo pairs to out. It works in chunks of at most
// kChunk, so 2500 frames are mixed as 1024, 1024 and 452. The lock is held for the whole call and
// is not recursive, so a Source's Mix must not call Lock, Rate, AddSource or RemoveSource.
void Render(int16_t* out, int frames) {
  Mixer& m = M();
  std::lock_guard<std::mutex> g(m.lock);
  while (frames > 0) {
    const int n = std::min(frames, kChunk);
    std::fill(m.acc, m.acc + 2 * n, 0.0f);
    if (m.rate) {
      // No increment here: after an erase the next voice has moved to index i.
      for (size_t i = 0; i < m.voices.size();) {
        Buffer::State* s = m.voices[i];
        if (MixOne(*s, m.acc, n, m.rate)) {
          ++i;
        } else {
          s->playing = false;
          s->listed = false;
          m.voices.erase(m.voices.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      for (Source* src : m.sources) src->Mix(m.acc, n);
    }
    for (int i = 0; i < 2 * n; ++i) {
      // Clamped after summing, so 30000 + 10000 saturates at 32767 instead of wrapping to a
      // negative sample.
      const float v = std::clamp(m.acc[i], -32768.0f, 32767.0f);
      out[i] = static_cast<int16_t>(std::lrint(v));
    }
    out += 2 * n;
    frames -= n;
  }
}

// Forgets voices and sources without freeing them, since their owners may outlive the reset. With
// listed cleared, a surviving buffer's destructor finds nothing to remove. The next EnsureOpen
// asks the back end for a device again.
void Reset() {
  Mixer& m = M();
  std::lock_guard<std::mutex> g(m.lock);
  for (Buffer::State* s : m.voices) {
    s->playing = false;
    s->listed = false;
  }
  m.voices.clear();
  m.sources.clear();
  m.open = false;
  m.rate = 0;
}

}  // namespace pf::core::mixer

namespace pf::audio {

using core::mixer::M;

// Besides the ranges, the derived fields must agree: 16-bit stereo at 44100 Hz needs blockAlign 4
// and bytesPerSec 176400. The mixer relies on this, as it steps by channels and bits while sizes
// are divided by blockAlign.
bool IsPcm(const WaveFormat& f) {
  if (f.tag != 1 || (f.channels != 1 && f.channels != 2)) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  if (f.samplesPerSec < 100 || f.samplesPerSec > 200000) return false;
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
  return f.bytesPerSec == static_cast<uint32_t>(f.blockAlign) * f.samplesPerSec;
}

WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  WaveFormat f;
  f.channels = channels;
  f.samplesPerSec = rate;
  f.bitsPerSample = bits;
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.bytesPerSec = f.blockAlign * rate;
  return f;
}

Buffer::~Buffer() {
  if (!state_) return;
  // Waits for a running Render, which may be reading these samples through its bare pointer.
  std::lock_guard<std::mutex> g(M().lock);
  core::mixer::Unlist(M(), state_.get());
}

// Gives direct pointers into the samples, as a ring. With size 1000, offset 900 and 300 bytes the
// first part is 100 bytes at 900 and the second 200 bytes at 0. The mixer lock is not taken, so
// playback goes on while the caller writes.
int Buffer::Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2) {
  if (!p1 || !n1 || state_->primary || offset >= size_ || bytes > size_) return kBadParam;
  uint8_t* base = state_->bytes->data();
  const uint32_t first = std::min(bytes, size_ - offset);
  *p1 = base + offset;
  *n1 = first;
  if (bytes > first && (!p2 || !n2)) return kBadParam;
  if (p2) *p2 = bytes > first ? base : nullptr;
  if (n2) *n2 = bytes - first;
  return kOk;
}

int Buffer::Unlock(void*, uint32_t, void*, uint32_t) { return kOk; }

// Goes on from the stored position, or from 0 if the voice had run out. On a voice already listed
// it changes the looping and adds no second entry.
int Buffer::Play(bool loop) {
  if (state_->primary) return kOk;
  auto& m = M();
  std::lock_guard<std::mutex> g(m.lock);
  State& s = *state_;
  s.looping = loop;
  if (s.pos >= static_cast<uint64_t>(s.frames) << 32) s.pos = 0;
  s.playing = true;
  if (!s.listed && m.voices.size() < core::mixer::kMaxVoices) {
    m.voices.push_back(&s);
    s.listed = true;
  }
  return s.listed ? kOk : kFailed;
}

// Keeps the position, so a later Play resumes there.
int Buffer::Stop() {
  auto& m = M();
  std::lock_guard<std::mutex> g(m.lock);
  state_->playing = false;
  core::mixer::Unlist(m, state_.get());
  return kOk;
}

int Buffer::GetStatus(uint32_t& status) const {
  std::lock_guard<std::mutex> g(M().lock);
  status = 0;
  if (state_->playing) status = Playing | (state_->looping ? static_cast<uint32_t>(Looping) : 0u);
  return kOk;
}

// The position is where the next Render will read, as a byte offset at a frame start. The
// remainder brings a position at or past the end back into the buffer, so a finished sound reports
// 0.
int Buffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
  std::lock_guard<std::mutex> g(M().lock);
  const State& s = *state_;
  uint32_t frame = static_cast<uint32_t>(s.pos >> 32);
  if (s.frames) frame %= s.frames;
  const uint32_t at = frame * format_.blockAlign;
  if (play) *play = at;
  if (write) *write = at;
  return kOk;
}

int Buffer::SetCurrentPosition(uint32_t offset) {
  if (offset >= size_ && size_) return kBadParam;
  std::lock_guard<std::mutex> g(M().lock);
  // Rounds down to a whole frame: offset 10 with blockAlign 4 is frame 2. The max keeps a primary
  // buffer made with a zero format from dividing by 0.
  state_->pos = static_cast<uint64_t>(offset / std::max<uint16_t>(format_.blockAlign, 1)) << 32;
  return kOk;
}

int Buffer::SetVolume(int32_t v) {
  if (v < kVolumeSilent || v > 0) return kBadParam;
  std::lock_guard<std::mutex> g(M().lock);
  state_->volume = v;
  core::mixer::UpdateGains(*state_);
  return kOk;
}

int Buffer::GetVolume(int32_t& v) const {
  std::lock_guard<std::mutex> g(M().lock);
  v = state_->volume;
  return kOk;
}

int Buffer::SetPan(int32_t pan) {
  if (pan < kPanLeft || pan > kPanRight) return kBadParam;
  std::lock_guard<std::mutex> g(M().lock);
  state_->pan = pan;
  core::mixer::UpdateGains(*state_);
  return kOk;
}

int Buffer::SetFrequency(uint32_t hz) {
  std::lock_guard<std::mutex> g(M().lock);
  state_->frequency = hz;  // no buffer is made with frequency control that plays it
  return (caps_ & CtrlFrequency) ? kOk : kFailed;
}

int Buffer::SetFormat(const WaveFormat& format) {
  if (!state_->primary) return kFailed;
  if (!IsPcm(format)) return kBadParam;
  format_ = format;  // the device keeps its rate; the format only affects quality
  return kOk;
}

int Buffer::Restore() { return kOk; }

// A null name stands for the default library. Devices share the one mixer, which is opened by the
// first Create.
std::unique_ptr<Device> Device::Create(const char* libraryName) {
  if (libraryName && !EqualNoCase1252(libraryName, "DSOUND.DLL")) return nullptr;
  if (!core::mixer::EnsureOpen()) return nullptr;
  return std::unique_ptr<Device>(new Device());
}

Device::~Device() = default;

int Device::SetCooperativeLevel(Wnd, int) { return kOk; }

int Device::CreateBuffer(const WaveFormat& format, uint32_t bytes, uint32_t caps, std::shared_ptr<Buffer>& out) {
  out.reset();
  const bool primary = caps & Primary;
  if (!primary && (!IsPcm(format) || bytes == 0 || bytes > (64u << 20))) return kBadParam;
  std::shared_ptr<Buffer> b(new Buffer());
  b->state_ = std::make_unique<Buffer::State>();
  b->caps_ = caps;
  b->format_ = format;
  Buffer::State& s = *b->state_;
  s.primary = primary;
  s.format = format;
  if (!primary) {
    // The zero level of unsigned 8-bit samples is 128; a zero fill would be a full negative swing.
    const uint8_t silence = format.bitsPerSample == 8 ? 0x80 : 0;
    s.bytes = std::make_shared<std::vector<uint8_t>>(bytes, silence);
    // A partial frame at the end is not played: 10 bytes with blockAlign 4 make 2 frames.
    s.frames = bytes / format.blockAlign;
    b->size_ = bytes;
  }
  out = std::move(b);
  return kOk;
}

int Device::DuplicateBuffer(const Buffer& source, std::shared_ptr<Buffer>& out) {
  out.reset();
  if (!source.state_ || source.state_->primary) return kBadParam;
  std::shared_ptr<Buffer> b(new Buffer());
  b->state_ = std::make_unique<Buffer::State>();
  b->caps_ = source.caps_;
  b->format_ = source.format_;
  b->size_ = source.size_;
  // The samples are shared, so a write through Lock on one buffer is heard in both; the position
  // and playing state are separate.
  b->state_->bytes = source.state_->bytes;
  b->state_->format = source.state_->format;
  b->state_->frames = source.state_->frames;
  out = std::move(b);
  return kOk;
}

// ---- The wave-image voice -------------------------------------------------------------------

namespace {

struct WaveVoice {
  std::unique_ptr<Device> device;
  std::shared_ptr<Buffer> buffer;
};
WaveVoice& Wv() {
  static WaveVoice* w = new WaveVoice();
  return *w;
}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

// Accepts the plain 44-byte header, with "data" straight after a 16-byte format block; an image
// with other chunks before the samples is refused. The samples are copied, so the caller may free
// the image afterwards. The previous sound stops even when the new image is refused.
bool PlayWaveImage(const void* image, size_t bytes, bool loop) {
  StopWaveImage();
  const uint8_t* h = static_cast<const uint8_t*>(image);
  if (!h || bytes < 44) return false;
  if (std::memcmp(h, "RIFF", 4) || std::memcmp(h + 8, "WAVE", 4) || std::memcmp(h + 12, "fmt ", 4) ||
      std::memcmp(h + 36, "data", 4))
    return false;
  WaveFormat f;
  f.tag = Le16(h + 20);
  f.channels = Le16(h + 22);
  f.samplesPerSec = Le32(h + 24);
  f.bytesPerSec = Le32(h + 28);
  f.blockAlign = Le16(h + 32);
  f.bitsPerSample = Le16(h + 34);
  if (!IsPcm(f)) return false;
  // Trusts the image's length over the header's: a header that claims 1000 bytes in a 546-byte
  // image gives 502, cut to 500 below when blockAlign is 4.
  uint64_t size = std::min<uint64_t>(Le32(h + 40), bytes - 44);
  size -= size % f.blockAlign;
  if (!size) return false;
  WaveVoice& w = Wv();
  if (!w.device) w.device = Device::Create(nullptr);
  if (!w.device) return false;
  std::shared_ptr<Buffer> b;
  if (w.device->CreateBuffer(f, static_cast<uint32_t>(size), CtrlVolume | CtrlPan, b) != kOk) return false;
  void* p1;
  uint32_t n1;
  // A lock of the whole buffer from 0 cannot wrap, so n1 covers it and no second part is needed.
  b->Lock(0, b->Size(), &p1, &n1, nullptr, nullptr);
  std::memcpy(p1, h + 44, n1);
  if (b->Play(loop) != kOk) return false;
  w.buffer = std::move(b);
  return true;
}

void StopWaveImage() {
  WaveVoice& w = Wv();
  if (w.buffer) w.buffer->Stop();
  w.buffer.reset();
}

// The buffer stays held after the sound ends; Render has cleared its playing flag by then.
bool WaveImagePlaying() {
  WaveVoice& w = Wv();
  uint32_t status = 0;
  return w.buffer && w.buffer->GetStatus(status) == kOk && (status & Playing);
}

uint32_t OutputRate() { return core::mixer::Rate(); }

}  // namespace pf::audio

namespace pf::core {
// Layer reset: the wave voice goes with the old device.
void ResetAudio() {
  // The players let go first; the mixer then drops what is still listed and forgets the rate.
  ResetSequencer();
  audio::StopWaveImage();
  audio::Wv().device.reset();
  mixer::Reset();
}
}  // namespace pf::core
