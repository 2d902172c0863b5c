// Sounds: effects synthesised from data/sounds/*.json (tones, noise,
// envelopes) as "sx_%04d.wav", and spoken clips made with espeak-ng and sox
// when they are installed, else silence as long as the text would take to
// say, so the game's timing is the same either way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/builder/dataset.h"

namespace builder {

// The rate of every sound the builder makes (16-bit mono).
constexpr int kRate = 22050;

// A plain wave file of 16-bit mono samples at kRate.
std::string WaveFile(const std::vector<int16_t>& samples);
// Adds it to the set as `name`, in the "GKW1" form of the engine's compressor
// when asked.
void AddWave(DataSet& set, const std::string& name, const std::vector<int16_t>& samples, bool compressed);

// A spoken clip of French text as a wave file of the set.
void AddVoiceClip(DataSet& set, const std::string& name, const std::string& text1252);

}  // namespace builder
