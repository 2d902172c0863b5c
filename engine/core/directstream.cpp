// Streaming voices: a long sound plays from its file through an 88064-byte ring
// that the sound timer refills with the bytes that follow (plain PCM, or "GKW1"
// decoded on the fly). Only PCM and "GKW1" files stream: other wave formats are
// refused (there is no format converter on this platform).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/directsound.h"
#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "engine/core/volume.h"

namespace {

constexpr int kMinStreamStep = 15;  // quieter than -50 dB is not played
constexpr uint32_t kRing = GK_STREAM_RING;
// A refill below this size is put off and its bytes are carried over. At 44100 bytes a second a 50
// ms tick plays 2205 bytes, asking for 2756, so nothing is written; after two ticks 4410 played
// bytes ask for 5512 and the refill runs.
constexpr int64_t kMinRefill = 4096;

// Both used under the device lock only.
std::vector<uint8_t>& ReadBuffer() {
  // Allocated once and never destroyed, so no static destructor can take it away while the timer
  // thread still uses it.
  static auto* b = new std::vector<uint8_t>(GK_STREAM_READ_BUFFER);
  return *b;
}
std::vector<uint8_t>& Scratch() {
  static auto* b = new std::vector<uint8_t>(kRing);
  return *b;
}

// Distance between two ring positions, taken forward: -1000 becomes 87064. A full lap looks the
// same as no movement, so refills must come more often than one lap.
int64_t Wrapped(int64_t delta) { return delta < 0 ? delta + kRing : delta; }

}  // namespace

// Returns the voice number with the GK_VOICE_HANDLE bit, or 0 when refused. Voice and table slot
// are picked first, then the file is checked and the ring made; only then is the voice filled in,
// and playback starts once the first refill has put sound in the ring.
int32_t GKSoundDeviceDirectStream::Play(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume,
                                        int32_t frequency) {
  if (!TimerRunning()) return 0;
  ReapVoices();
  id &= ~GK_VOICE_HANDLE;
  if (id == base_ || paused_ || !enabled_ || !SoundDevice()) return 0;
  const int step = AdmitStep(id, volume, flags, kMinStreamStep);
  if (step < 0) return 0;

  pf::CriticalSection& lock = GKSoundDeviceLock();
  lock.Enter();
  const int v = ChooseVoice(priority, flags);
  int16_t index = -1;
  // An entry that already has this id wins over a free one, so the id does not get a second entry.
  // With no voice both loops are skipped and index stays -1, which leaves through the same exit as
  // a full table.
  for (int i = 0; v >= 0 && i < GK_DS_LOADED && index < 0; ++i)
    if (MutableLoaded(i).id == id) index = static_cast<int16_t>(i);
  for (int i = 0; v >= 0 && i < GK_DS_LOADED && index < 0; ++i)
    if (MutableLoaded(i).id == 0) index = static_cast<int16_t>(i);
  if (index < 0) {
    lock.Leave();
    return 0;
  }

  // The file: its header, and where its bytes lie (a loose file or a volume entry).
  const char* nameText = GetFileName(id);
  const std::string name = nameText ? nameText : "";
  uint8_t* header = name.empty() ? nullptr : GKSound::ReadWave(name.c_str(), true);
  std::string container;
  int32_t offset = 0, size = 0;
  // "data" must stand at offset 36, because the samples are taken to start right behind the
  // fixed-size header; a file with other chunks before its data is refused.
  bool ok = header && GKLocateFile(name.c_str(), container, offset, size) &&
            std::memcmp(header + 36, "data", 4) == 0;
  GKWaveFormat f;
  if (ok) {
    f = GKReadWaveFormat(header);
    ok = f.formatTag == 1 && f.dataSize > 0;
  }
  // Must be read before the header is freed.
  const bool compressed = ok && std::memcmp(header, "GKW1", 4) == 0;
  GKFree(header);

  std::shared_ptr<pf::audio::Buffer> ring;
  if (ok) {
    ok = SoundDevice()->CreateBuffer(PcmOf(f), kRing, pf::audio::CtrlVolume | pf::audio::CtrlPan, ring) == pf::audio::kOk;
  }
  if (ok) {
    ring->SetVolume(-100 * GKDirectAttenuation[step]);
    ring->SetPan(PanToBuffer(pan));
    // 0 leaves the buffer at the file's own rate; other values are clamped, so 50 becomes 100.
    if (frequency) ring->SetFrequency(static_cast<uint32_t>(std::clamp(frequency, 100, 100000)));
  }
  Voice& voice = MutableVoice(v);
  int32_t result = 0;
  if (ok) {
    GKVoiceBusy busy(voice.busy);
    voice.streamFile = pf::fs::File::Open(container, "rb");
    const int64_t dataStart = static_cast<int64_t>(offset) + GK_WAVE_HEADER;
    if (voice.streamFile && voice.streamFile->Seek(static_cast<long>(dataStart), pf::fs::kSeekSet) == dataStart) {
      // The use is added only once the file is open and positioned, so an earlier failure has none
      // to give back.
      Loaded& entry = MutableLoaded(index);
      entry.id = id;
      entry.stream = true;
      if (entry.uses < 255) ++entry.uses;
      voice.buffer = std::move(ring);
      voice.loaded = index;
      // Counted in PCM bytes, for "GKW1" files too, since Refill measures everything in ring
      // bytes.
      voice.bytesLeft = f.dataSize;
      voice.dataSize = f.dataSize;
      voice.dataStart = dataStart;
      voice.writePos = 0;
      voice.lastPlay = -1;
      voice.bytesPerSecond = f.bytesPerSecond;
      voice.bitsPerSample = f.bitsPerSample;
      voice.decoder.Reset();
      voice.compressed = compressed;
      voice.streamState = 1;
      voice.priority = priority;
      voice.silence = f.bitsPerSample <= 8 ? 0x80 : 0;
      // The size field sits 4 bytes before the samples, so reading it again leaves the file at the
      // first sample.
      voice.loopStart = (flags & GK_SOUND_LOOP) ? dataStart - 4 : 0;
      // Refill is called directly because the busy byte is already held here; ServiceVoice would
      // find it taken and do nothing.
      if (Refill(v) && voice.buffer->Play(true) == pf::audio::kOk) result = v | GK_VOICE_HANDLE;
    }
    if (!result) {
      // Looked up before the voice is cleared: it tells whether a use was added that FindLoaded
      // must drop.
      const bool counted = voice.loaded >= 0;
      ClearVoiceState(voice);
      if (counted) {
        lock.Leave();
        FindLoaded(id, -1);
        return 0;
      }
    }
  }
  lock.Leave();
  return result;
}

bool GKSoundDeviceDirect::ServiceVoice(int v, int reason) {
  if (v < 0 || v >= GK_DS_VOICES || reason != 2) return false;  // buffers are never lost here
  pf::CriticalSection& lock = GKSoundDeviceLock();
  lock.Enter();
  Voice& voice = MutableVoice(v);
  uint8_t expected = 0;
  bool done = false;
  if (voice.busy.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
    done = Refill(v);
    voice.busy.store(0, std::memory_order_release);
  }
  lock.Leave();
  return done;
}

// Runs with the device lock and the busy byte held. It measures how far playback moved since the
// last refill, writes that much and a little more at writePos, then updates the count that decides
// when the stream ends.
bool GKSoundDeviceDirect::Refill(int v) {
  Voice& voice = MutableVoice(v);
  if (!voice.buffer || voice.loaded < 0) return false;
  uint32_t play = 0;
  voice.buffer->GetCurrentPosition(&play, nullptr);
  const bool first = voice.lastPlay < 0;
  const int64_t played = first ? 0 : Wrapped(static_cast<int64_t>(play) - voice.lastPlay);
  const int64_t wanted = first ? voice.bytesPerSecond / 2 : played;
  // A quarter more than was played, so the lead over the play position can grow. At 176400 bytes a
  // second the first refill asks for 110250 and is cut to the whole ring of 88064.
  int64_t amount = std::min<int64_t>(wanted * 125 / 100, kRing);
  int64_t room = static_cast<int64_t>(play) - voice.writePos;
  // Equal positions count as a whole free ring, as on the first refill. With play at 1000 and
  // writePos at 80000, room is 9064.
  if (room < 1) room += kRing;
  amount = std::min(amount, room);
  // lastPlay is left alone here, so the played bytes add up for the next call.
  if (amount < kMinRefill) return false;
  // Keeps 16-bit stereo frames whole, and matches the 4 PCM bytes that one compressed byte gives
  // at 16 bits.
  amount -= amount % 4;
  // Real sound already in the ring, ahead of the play position.
  const int64_t ahead = first ? 0 : Wrapped(static_cast<int64_t>(voice.writePos) - play);

  uint8_t* out = Scratch().data();
  const size_t n = static_cast<size_t>(amount);
  const int64_t leftBefore = voice.bytesLeft;
  if (voice.streamFile) {
    pf::fs::File& file = *voice.streamFile;
    if (voice.bytesLeft < amount && !voice.loopStart) {
      // Silence goes in first, so whatever the read does not deliver is already quiet.
      std::memset(out, voice.silence, n);
      const size_t want = static_cast<size_t>(std::max<int64_t>(voice.bytesLeft, 0));
      ReadStream(v, out, want, file, voice.compressed);
    } else {
      // Read what the pass still holds; a looping stream then starts again at its
      // data with a fresh decoder, for as long as the ring wants bytes.
      int64_t passLeft = voice.bytesLeft;
      size_t filled = 0;
      // With 3000 bytes left in the pass and 8820 wanted, the first turn reads 3000, the file goes
      // back to its data, and the second reads 5820.
      while (filled < n) {
        const size_t part = static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(passLeft, 0),
                                                                  static_cast<int64_t>(n - filled)));
        const size_t got = ReadStream(v, out + filled, part, file, voice.compressed);
        if (got < part) std::memset(out + filled + got, voice.silence, part - got);
        filled += part;
        passLeft -= static_cast<int64_t>(part);
        if (filled >= n) break;
        uint8_t sizeField[4];
        if (!voice.loopStart || file.Seek(static_cast<long>(voice.loopStart), pf::fs::kSeekSet) < 0 ||
            file.Read(sizeField, 4) != 4) {
          std::memset(out + filled, voice.silence, n - filled);
          break;
        }
        // The size read again there; never more than the file holds.
        const uint32_t again = static_cast<uint32_t>(sizeField[0] | sizeField[1] << 8 | sizeField[2] << 16) |
                               static_cast<uint32_t>(sizeField[3]) << 24;
        const uint32_t pass = std::min(again, voice.dataSize);
        // A pass of zero bytes would keep this loop turning without filling anything.
        if (!pass) {
          std::memset(out + filled, voice.silence, n - filled);
          break;
        }
        voice.decoder.Reset();
        passLeft += pass;
        // Grows with passLeft, because the whole amount, across both passes, is subtracted after
        // the write.
        voice.bytesLeft += pass;
      }
    }
  } else {
    std::memset(out, voice.silence, n);
  }

  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  // A region running past the ring's end comes back in two parts: 11024 bytes at 80000 split into
  // 8064 and 2960.
  if (voice.buffer->Lock(voice.writePos, static_cast<uint32_t>(n), &p1, &n1, &p2, &n2) == pf::audio::kOk) {
    std::memcpy(p1, out, n1);
    if (n2) std::memcpy(p2, out + n1, n2);
    voice.buffer->Unlock(p1, n1, p2, n2);
  }
  voice.writePos = static_cast<uint32_t>((voice.writePos + n) % kRing);

  if (voice.streamFile) {
    voice.bytesLeft -= amount;
    if (voice.bytesLeft <= 0) {
      voice.streamFile.reset();
      // What of the sound is still to play: what was ahead, and this refill's real
      // bytes (the silence after them does not count).
      voice.bytesLeft = ahead + std::clamp<int64_t>(leftBefore, 0, amount);
    }
  } else {
    voice.bytesLeft -= played;
    if (voice.bytesLeft <= 0) voice.streamState = 2;
  }
  Notify(0);
  voice.lastPlay = play;
  return true;
}

size_t GKSoundDeviceDirect::ReadStream(int v, uint8_t* output, size_t bytes, pf::fs::File& file, bool compressed) {
  if (!bytes) return 0;
  if (!compressed) return file.Read(output, bytes);
  Voice& voice = MutableVoice(v);
  // PCM bytes per compressed byte, which holds two 4-bit codes: 4 at 16 bits, 2 at 8 bits.
  const size_t perCode = voice.bitsPerSample / 4;
  const size_t codes = bytes / perCode;
  std::vector<uint8_t>& buffer = ReadBuffer();
  // A full ring at 8 bits needs 44032 compressed bytes, exactly the buffer's starting size.
  if (codes > buffer.size()) {
    GKTrace("GKSoundDeviceDirect::ReadStream(): pCompressBuffer is not big enough.");
    buffer.resize(codes);
  }
  const size_t got = file.Read(buffer.data(), codes);
  // A short read delivers nothing and leaves the decoder untouched; Refill has silence in that
  // place.
  if (got < codes) return 0;
  return DecodeImaAdpcm(voice.decoder, buffer.data(), got, output, bytes, voice.bitsPerSample);
}
