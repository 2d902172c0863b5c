// The MCI sequencer and the auxiliary volume. One MIDI song at a time, played by
// FluidSynth with a General MIDI SoundFont and rendered into the layer's mixer
// (pf/audio.h), so that it follows the mixer's clock: virtual time on the headless
// back end. Game thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pf/base.h"

namespace pf::mci {

// Results: 0 success; otherwise the reason.
constexpr uint32_t kOk = 0;
constexpr uint32_t kErrBadCommand = 1;    // unknown verb or device, missing alias
constexpr uint32_t kErrNoDevice = 2;      // no synthesizer, no SoundFont, no audio device
constexpr uint32_t kErrAliasInUse = 3;
constexpr uint32_t kErrUnknownAlias = 4;
constexpr uint32_t kErrFile = 5;          // missing, unreadable or not a MIDI file

// mciSendString for the sequencer. Blank-separated words (several blanks count as
// one), double quotes group: "open sequencer alias <a>" (the probe: succeeds when
// the synthesizer and its SoundFont are there), "play <a> [from 0]", "stop <a>",
// "close <a>", "status <a> mode" (answers "playing" while the song plays, else
// "stopped", cut to retSize). Any other device ("AVIVideo", a file) is refused:
// files open through OpenSequencerFile only.
uint32_t SendString(const char* command, char* ret = nullptr, uint32_t retSize = 0, Wnd notify = 0);

// "open "sequencer!<path>" alias <a>" with the path (Windows form) as an argument
// of its own, so that no character of it is ever read as a command word. The file
// is read whole here and checked as a Standard MIDI File (kErrFile when it is not,
// is truncated, or is larger than 4 MiB); playing it never reads the file again.
uint32_t OpenSequencerFile(const char* winPath, const char* alias);

// Whether the bytes are a Standard MIDI File the sequencer plays: "MThd" of at
// least 6 bytes (format 0 to 2, at least one track, a non-zero division), then as
// many "MTrk" chunks, each inside the file, with every event whole (lengths,
// running status, data bytes below 0x80); other chunks are skipped.
bool IsMidiFile(const uint8_t* bytes, size_t size);

// The SoundFont (host path). Default: $GEARKIT_SOUNDFONT when set, else
// /usr/share/sounds/sf2/default-GM.sf2. A path that is not a loadable SoundFont
// makes the probe fail. Takes effect at the next open.
void SetSoundFont(const std::string& hostPath);

}  // namespace pf::mci

namespace pf::aux {

// One auxiliary device: the synthesizer's own output level (never the system's
// mixer). Its volume starts at 0xFFFFFFFF (left in the low 16 bits, right in the
// high 16 bits) and scales the sequencer's output.
constexpr uint16_t kTechnologyMidi = 64;
constexpr uint32_t kSupportVolume = 1;
struct AuxCaps {
  uint16_t technology = 0;
  uint32_t support = 0;
  char name[32] = {};
};
int GetDeviceCount();
bool GetCaps(int device, AuxCaps& caps);
bool GetVolume(int device, uint32_t& leftRight);
bool SetVolume(int device, uint32_t leftRight);

}  // namespace pf::aux
