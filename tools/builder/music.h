// Music: tracks written as note lists in data/music/*.json become standard
// MIDI files "sx_%04d.mid" (for the sequencer) and the same notes rendered by
// a small synthesiser into "sx_%04d.wav" (for the digital music streamed
// through DirectSound), with the track lists of the four music modes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/builder/dataset.h"

namespace builder {

struct MusicNote {
  double beat = 0;    // start, in quarter notes
  double length = 1;  // in quarter notes
  int pitch = 60;     // MIDI note number (C4 = 60)
  int velocity = 96;
};

struct MusicPart {
  int channel = 0;  // 9 is the percussion channel
  int program = 0;  // General MIDI instrument
  int volume = 100;
  std::string wave = "triangle";  // the timbre of the rendering
  double decay = 0.6;             // seconds, of the rendered notes
  std::vector<MusicNote> notes;
};

struct MusicTrackSource {
  int id = 0;
  std::string name;  // 1252
  int alias = 0;     // another track's id; no parts then
  int tempo = 120;   // quarter notes per minute
  std::vector<MusicPart> parts;
};

// "C4:2 E4+G4 r:0.5 36" (pitch or chord, ':' and length in beats, default 1;
// "r" a rest; a bare number a MIDI note) into notes from beat `at`. Returns
// the beat after the last token; a SourceError-free std::invalid_argument
// names the bad token.
double ParseNotes(const std::string& text, double at, std::vector<MusicNote>& out);

// A format-0 standard MIDI file, 480 ticks per quarter note.
std::string MidiFile(const MusicTrackSource& track);
// The track rendered at kRate, 16-bit mono.
std::vector<int16_t> RenderTrack(const MusicTrackSource& track);

}  // namespace builder
