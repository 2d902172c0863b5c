// Fixture builders for the file formats of the engine foundation: every byte is
// laid out here field by field, so a test can also lay it out wrong on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/volume_writer.h"

namespace files_fixture {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
 public:
  ByteWriter& U8(uint32_t v);
  ByteWriter& U16(uint32_t v);
  ByteWriter& U32(uint32_t v);
  ByteWriter& Raw(const void* data, size_t size);
  ByteWriter& Raw(const Bytes& data) { return Raw(data.data(), data.size()); }
  ByteWriter& Raw(const std::string& text) { return Raw(text.data(), text.size()); }
  ByteWriter& Text(const std::string& text);  // with its NUL
  // A chunk whose length EndChunk patches (bit 31 when a sub-chunk was begun in it).
  ByteWriter& BeginChunk(const char* tag);
  ByteWriter& EndChunk();
  // A chunk header with the length given as it is (damaged files).
  ByteWriter& ChunkHeader(const char* tag, uint32_t lengthWord);
  void PatchU32(size_t at, uint32_t v);
  size_t Size() const { return data_.size(); }
  const Bytes& Data() const { return data_; }

 private:
  Bytes data_;
  std::vector<std::pair<size_t, bool>> open_;
};

// Files on the headless C: drive (folders made as needed). False on failure.
bool WriteFile(const std::string& winPath, const Bytes& bytes);
bool WriteFile(const std::string& winPath, const std::string& bytes);
bool MakeFolder(const std::string& winPath);
Bytes ReadHostFile(const std::string& winPath);

// ---- Volumes -------------------------------------------------------------------------
// "Alpha.txt" "alpha", "Beta.dat" 100 bytes 0..99, "Empty.bin" of no bytes.
std::vector<gk_tools::VolumeEntry> TinyEntries();
Bytes TinyVolume2000();
// "Short.txt" "short", "Other.txt" "other" with 13-byte names.
Bytes TinyVolume1999();
// A volume whose one entry is stored under `stored` but whose hash is the one
// `lookup` gives (both names must be different): the name check must refuse
// `lookup` although its hash matches.
Bytes CollidingVolume(const std::string& stored, const std::string& lookup, const std::string& data);
// A folder volume: the files written into the folder.
bool MakeFolderVolume(const std::string& winFolder, const std::vector<gk_tools::VolumeEntry>& files);

// ---- Chunked files -------------------------------------------------------------------
// "AAA:" (12 bytes), "BBB:" at the top, "AAA:" holding "BBB:" (4 bytes) and "CCC:".
Bytes NestedChunks();
// "BTN:" with data "1", a zero-length "BTN:", "BTN:" with "3", a zero-length
// "END:".
Bytes ZeroLengthChunks();
// "AAA:" with 4 bytes, then "BBB:" whose length runs past the end of the file.
Bytes DamagedChunkLength();
// Five "BTN:" chunks holding the bytes 1 to 5.
Bytes FiveButtons();

// ---- Compressed blocks ---------------------------------------------------------------
Bytes StoredBlock(const Bytes& data);
Bytes LzBlock(const Bytes& data);
// A current-form header with any method, stored size and raw size, then payload.
Bytes BlockHeader(uint8_t methodByte, uint32_t storedSize, uint32_t rawSize, const Bytes& payload);
// The old form: method byte without bit 7, payload size, payload.
Bytes OldBlock(uint8_t method, const Bytes& payload);

// ---- Data ----------------------------------------------------------------------------
Bytes RandomBytes(size_t size, uint32_t seed);
Bytes RepetitiveBytes(size_t size);  // runs and repeated phrases

// ---- Text tables ---------------------------------------------------------------------
// The lines joined, each ended by eol ("\r\n" or "\r").
std::string TextTable(const std::vector<std::string>& lines, const std::string& eol = "\r\n");
// Lines "#A", "x", "y", "#B", "z", "!C", "w": sections under '#' and '!' markers.
std::string SectionsTable(const std::string& eol = "\r\n");
// One line per escape: "\n", "\r", "\\" and "\q", a backslash before the CR
// (continued on the next line), a stray LF, and an empty last line.
std::string EscapesTable();

// ---- Wave files ----------------------------------------------------------------------
struct WaveSpec {
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
};
// A sine burst of `frames` sample frames.
Bytes SineSamples(const WaveSpec& format, size_t frames);
// A canonical 44-byte header with the samples (magic "RIFF").
Bytes Wave(const WaveSpec& format, const Bytes& samples);
// The "GKW1" twin of a plain wave file made by the fixture's own IMA coder.
Bytes Gkw1Twin(const Bytes& wave);
// Named waves every reader must refuse: bits 0 or 4, block align 0, rate 0,
// bytes per second 0, 3 channels, format tag 2, no "data", a short header, no "RIFF".
std::vector<std::pair<std::string, Bytes>> MalformedWaves();

// 16-bit samples that hold one level (channels x frames), the easiest to measure
// after mixing; and a sawtooth whose every sample differs from its neighbours
// (value (i % period) * step - offset), to find gaps and repeats.
Bytes LevelSamples(uint16_t channels, size_t frames, int16_t level);
Bytes SawSamples(size_t frames, int period = 20000);
int16_t SawSample(size_t i, int period = 20000);

// ---- MIDI files ----------------------------------------------------------------------
struct MidiNote {
  uint32_t startMs = 0, lengthMs = 0;
  uint8_t key = 60, velocity = 100, channel = 0, program = 0;
};
// A format-0 Standard MIDI File at 120 beats a minute (division 480, 1 ms = 0.96
// ticks) playing the notes, each after its program change, and an end of track.
Bytes MidiSong(const std::vector<MidiNote>& notes);
// Named MIDI files the sequencer must refuse: truncated header, wrong magic, no
// track, a track longer than the file, a meta length past the track, a data byte
// with its top bit set, running status without a status, format 3.
std::vector<std::pair<std::string, Bytes>> MalformedMidis();

}  // namespace files_fixture
