// Sounds: effects synthesised from data/sounds/*.json (tones, noise,
// envelopes) as "sx_%04d.wav", and spoken clips made with espeak-ng and sox
// when they are installed, else silence as long as the text would take to
// say, so the game's timing is the same either way.
#pragma once

#include <string>

#include "tools/builder/dataset.h"

namespace builder {

// A spoken clip of French text as a wave file of the set.
void AddVoiceClip(DataSet& set, const std::string& name, const std::string& text1252);

}  // namespace builder
