// Sound output: one mixer behind DirectSound-shaped buffers, a one-voice player
// of in-memory wave images, and (pf/mci.h) a MIDI sequencer rendered into the same
// mixer. The back end opens one audio device, once, the first time any of them is
// used (SDL: a pull callback that runs the mixer; headless: the mixer runs for
// exactly the virtual samples that elapse, into a capture buffer the tests read).
//
// Mixing: each playing buffer's 8-bit unsigned or 16-bit signed, mono or stereo
// samples are converted to the device rate by linear interpolation; gain is
// 10^(volume / 2000) with the volume in hundredths of a decibel (-10000 is
// silence); a positive pan lowers the left side the same way, a negative one the
// right; the sum saturates to 16 bits. Frequency changes are ignored, as they are
// for buffers made without frequency control.
//
// Threads: every call is thread-safe. The mixer lock is held only for the short
// buffer operations and while one period is mixed; the audio callback never reads
// a file, never allocates once running, and takes no other lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pf/base.h"

namespace pf::audio {

struct WaveFormat {
  uint16_t tag = 1;  // 1 = PCM, the only one
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t bytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};
// PCM with 1 or 2 channels, 8 or 16 bits, a rate of 100 to 200 000 Hz, block align
// and bytes per second consistent with them.
bool IsPcm(const WaveFormat& format);
// The PCM format of that many channels, rate and bits (block align and bytes per
// second made from them).
WaveFormat Pcm(uint16_t channels, uint32_t samplesPerSec, uint16_t bitsPerSample);

// Results: 0 success, negative failure.
constexpr int kOk = 0;
constexpr int kFailed = -1;
constexpr int kBadParam = -2;

enum BufferCaps : uint32_t { CtrlVolume = 1, CtrlPan = 2, CtrlFrequency = 4, Primary = 8 };
enum Status : uint32_t { Playing = 1, Lost = 2, Looping = 4 };

constexpr int32_t kVolumeSilent = -10000;  // hundredths of a decibel
constexpr int32_t kPanLeft = -10000, kPanRight = 10000;

class Device;

// A sound buffer: sample bytes in a PCM format, a play position, volume, pan and a
// play state. Duplicates share the bytes and own the rest. The play position is the
// mixer's read position (bytes); a non-looping buffer stops at its end, a looping
// one wraps. Destroying a playing buffer stops it.
class Buffer {
 public:
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // The region [offset, offset + bytes) of the buffer, in one or two parts as it
  // wraps; written in place. Lock takes the bytes ahead of the play position only
  // by the caller's own account (as DirectSound).
  int Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2);
  int Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2);
  int Play(bool loop);
  int Stop();
  int GetStatus(uint32_t& status) const;
  int GetCurrentPosition(uint32_t* play, uint32_t* write) const;
  int SetCurrentPosition(uint32_t offset);
  int SetVolume(int32_t hundredthsOfDb);  // -10000 .. 0
  int GetVolume(int32_t& hundredthsOfDb) const;
  int SetPan(int32_t pan);                // -10000 .. 10000
  int SetFrequency(uint32_t hz);          // recorded; ignored without CtrlFrequency
  int SetFormat(const WaveFormat& format);  // primary buffer only
  int Restore();                          // buffers are never lost here

  uint32_t Size() const { return size_; }
  const WaveFormat& Format() const { return format_; }

  struct State;  // the mixer's view (platform/core/mixer.cpp)

 private:
  friend class Device;
  Buffer() = default;
  std::unique_ptr<State> state_;
  uint32_t size_ = 0;
  WaveFormat format_{};
  uint32_t caps_ = 0;
};

// "DirectSoundCreate": fails (null) with a library name other than "DSOUND.DLL"
// (ignoring case), or when the back end has no audio device.
class Device {
 public:
  static std::unique_ptr<Device> Create(const char* libraryName);
  ~Device();
  int SetCooperativeLevel(Wnd window, int level);
  // A buffer of `bytes` (1 to 64 MiB) silent bytes in the format; with Primary the
  // primary buffer (format only, no samples).
  int CreateBuffer(const WaveFormat& format, uint32_t bytes, uint32_t caps, std::shared_ptr<Buffer>& out);
  int DuplicateBuffer(const Buffer& source, std::shared_ptr<Buffer>& out);

 private:
  Device() = default;
};

// sndPlaySound (image, asynchronous | memory image | no default [| loop]): the
// image must be a canonical 44-byte RIFF wave header followed by its samples
// ("RIFF", "WAVE", "fmt ", "data" at 36, playable PCM); the samples (cut to the
// bytes given) are copied, so the caller may free the image at once. A new image
// replaces the one playing. False for anything else or without an audio device.
bool PlayWaveImage(const void* image, size_t bytes, bool loop);
// sndPlaySound / PlaySound with no sound.
void StopWaveImage();
// Whether the wave-image voice still plays.
bool WaveImagePlaying();

// The device's output rate, 0 while no audio device is open.
uint32_t OutputRate();

}  // namespace pf::audio
