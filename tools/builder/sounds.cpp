/*
 * Turns JSON descriptions of effects and voice lines into wave files in a DataSet. An effect is
 * mixed layer by layer as doubles, shaped by one envelope and rounded to 16-bit samples, which
 * AddWave stores plain or compressed. A voice line goes through work files and outside programs,
 * and ReadPcm takes the samples back; if none come back, silence takes their place. Both paths
 * wrap their samples with WaveFile, so the format is set in one place.
 */
#include "tools/builder/sounds.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/wave.h"
#include "game/framework/voice_clips.h"
#include "pf/base.h"
#include "tools/builder/builder.h"
#include "tools/builder/source.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

constexpr double kPi = 3.14159265358979;

}  // namespace

std::string WaveFile(const std::vector<int16_t>& samples) {
  GKWaveFormat f;
  f.formatTag = 1;
  f.channels = 1;
  f.samplesPerSecond = kRate;
  f.bitsPerSample = 16;
  f.blockAlign = 2;
  f.bytesPerSecond = kRate * 2;
  f.dataSize = static_cast<uint32_t>(samples.size() * 2);
  std::string out(GK_WAVE_HEADER, '\0');
  GKWriteWaveHeader(reinterpret_cast<uint8_t*>(out.data()), f, "RIFF");
  // Low byte first, as RIFF wants, whatever the byte order of the host: -2 is 0xFFFE and goes out
  // as FE FF.
  for (int16_t s : samples) {
    out += static_cast<char>(s & 0xFF);
    out += static_cast<char>((s >> 8) & 0xFF);
  }
  return out;
}

void AddWave(DataSet& set, const std::string& name, const std::vector<int16_t>& samples, bool compressed) {
  const std::string wave = WaveFile(samples);
  if (!compressed) {
    set.Add(name, wave);
    return;
  }
  // The compressor works from file to file, so the plain wave is first written as a work file
  // under a name of its own, and only the compressed result joins the set.
  const std::string plain = name + ".pcm";
  set.WriteWork(plain, wave);
  if (!GKSound::Compress(plain.c_str(), name.c_str())) throw BuildError(name + ": the compressor failed");
  set.AddFromWork(name);
}

namespace {

// A small fixed noise source, so every build makes the same sounds.
struct Noise {
  // Must not be 0: the shifts and xors would then give 0 for ever and Next a constant -1.
  uint32_t state = 0x12345678u;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // A nonzero 32-bit state over 2^31, less 1, lies just inside -1..1.
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

// One sample in -1..1. The phase counts whole cycles, of which only the fraction matters; the
// triangle runs from -1 at 0 to 1 at 0.5 and back. Whatever is not one of the four tones falls
// through to noise, so the caller checks the kind first.
double Wave(const std::string& kind, double phase, Noise& noise) {
  const double p = phase - std::floor(phase);
  if (kind == "sine") return std::sin(2 * kPi * p);
  if (kind == "square") return p < 0.5 ? 1 : -1;
  if (kind == "triangle") return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
  if (kind == "saw") return 2 * p - 1;
  return noise.Next();
}

std::vector<int16_t> Synthesise(const Json& s) {
  s.AllowKeys({"id", "use", "length", "layers", "attack", "release", "volume", "compressed"});
  const double length = s.Get("length").Number();
  if (length <= 0 || length > 30) s.Get("length").Fail("a length is 0..30 seconds");
  const size_t n = static_cast<size_t>(length * kRate);
  std::vector<double> mix(n, 0.0);
  // One source for all layers of the sound: a second noise layer goes on where the first stopped,
  // so changing the order of noise layers changes the samples.
  Noise noise;
  for (const Json& l : s.Get("layers").Items()) {
    l.AllowKeys({"wave", "freq", "to", "volume", "start", "length", "decay"});
    const std::string kind = l.GetStr("wave");
    if (kind != "sine" && kind != "square" && kind != "triangle" && kind != "saw" && kind != "noise")
      l.Get("wave").Fail("a wave is sine, square, triangle, saw or noise");
    const double f0 = l.Find("freq") ? l.Get("freq").Number() : 0;
    const double f1 = l.Find("to") ? l.Get("to").Number() : f0;
    // Noise ignores its frequency and may leave it out. The limit for tones stays under half of
    // kRate (11025 Hz), above which a tone would fold back to a lower one.
    if (kind != "noise" && (f0 <= 0 || f0 > 11000 || f1 <= 0 || f1 > 11000))
      l.Fail("a tone needs a frequency of 0..11000 Hz");
    const double volume = l.Find("volume") ? l.Get("volume").Number() : 1;
    const double start = l.Find("start") ? l.Get("start").Number() : 0;
    const double len = l.Find("length") ? l.Get("length").Number() : length - start;
    const double decay = l.Find("decay") ? l.Get("decay").Number() : 0;
    // The small allowance is for rounding: 0.1 + 0.2 comes out slightly above 0.3. The min with n
    // below keeps such a layer within the mix.
    if (start < 0 || len <= 0 || start + len > length + 1e-9) l.Fail("a layer lies inside its sound");
    double phase = 0;
    const size_t a = static_cast<size_t>(start * kRate), b = std::min(n, static_cast<size_t>((start + len) * kRate));
    for (size_t i = a; i < b; ++i) {
      const double t = static_cast<double>(i - a) / kRate;
      // The frequency moves in a straight line from f0 to f1. Adding up the phase sample by sample
      // keeps the wave unbroken while it moves; 441 Hz adds 0.02 of a cycle each time, 50 samples
      // to a cycle.
      const double f = f0 + (f1 - f0) * t / len;
      phase += f / kRate;
      double v = Wave(kind, phase, noise) * volume;
      // After `decay` seconds the layer is down to about 37%; 0 leaves it level.
      if (decay > 0) v *= std::exp(-t / decay);
      mix[i] += v;
    }
  }
  const double attack = s.Find("attack") ? s.Get("attack").Number() : 0.005;
  const double release = s.Find("release") ? s.Get("release").Number() : 0.02;
  const double volume = s.Find("volume") ? s.Get("volume").Number() : 0.8;
  std::vector<int16_t> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate, left = length - t;
    double env = 1;
    if (attack > 0 && t < attack) env = t / attack;
    // The smaller of the two ramps wins where they overlap. With length 0.02, attack 0.005 and
    // release 0.02, t = 0.002 gives min(0.4, 0.9) = 0.4.
    if (release > 0 && left < release) env = std::min(env, left / release);
    // Layers add up without a limit, so the sum is cut to -1..1 here; 32000 then keeps the result
    // within int16_t.
    const double v = std::clamp(mix[i] * env * volume, -1.0, 1.0);
    out[i] = static_cast<int16_t>(std::lround(v * 32000));
  }
  return out;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream s(path);
  std::string dir;
  while (std::getline(s, dir, ':')) {
    if (dir.empty()) continue;
    std::error_code ec;
    const fs::path p = fs::path(dir) / program;
    // A directory can pass the X_OK test too, hence the check for a regular file.
    if (fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Makes one shell word. Nothing is special inside single quotes but the quote itself, which closes
// the word, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The samples of a PCM wave file of any chunk layout (16-bit mono 22050 Hz
// only), or empty.
std::vector<int16_t> ReadPcm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream b;
  b << in.rdbuf();
  const std::string d = b.str();
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) | static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 3])) << 24;
  };
  auto u16 = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8);
  };
  std::vector<int16_t> out;
  // A file that could not be opened leaves d empty and ends here as well.
  if (d.size() < 12 || d.compare(0, 4, "RIFF") || d.compare(8, 4, "WAVE")) return out;
  bool format = false;
  for (size_t at = 12; at + 8 <= d.size();) {
    const std::string tag = d.substr(at, 4);
    size_t size = u32(at + 4);
    const size_t body = at + 8;
    if (size > d.size() - body) size = d.size() - body;  // a stream header that never got its size
    if (tag == "fmt " && size >= 16)
      format = u16(body) == 1 && u16(body + 2) == 1 && u32(body + 4) == kRate && u16(body + 14) == 16;
    if (tag == "data" && format) {
      for (size_t i = 0; i + 1 < size; i += 2) out.push_back(static_cast<int16_t>(u16(body + i)));
      return out;
    }
    // Chunks are padded to even sizes: a body at 20 with 5 bytes is followed by a chunk at 26.
    at = body + size + (size & 1);
  }
  return out;
}

}  // namespace

void AddVoiceClip(DataSet& set, const std::string& name, const std::string& text1252) {
  std::vector<int16_t> samples;
  if (OnPath("espeak-ng")) {
    const std::string text = set.WorkPath(name + ".txt"), raw = set.WorkPath(name + ".raw.wav");
    const std::string clean = set.WorkPath(name + ".sox.wav");
    // The text goes by file, not on the command line, and as UTF-8, since text1252 has one byte
    // per character.
    set.WriteWork(name + ".txt", pf::ToUtf8(text1252));
    std::string command = "espeak-ng -v fr -s 150 -f " + Quote(text) + " -w " + Quote(raw) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      std::string from = raw;
      // sox evens out the loudness and makes sure of the format.
      if (OnPath("sox") &&
          std::system(("sox -R -D " + Quote(raw) + " -r 22050 -c 1 -b 16 " + Quote(clean) + " norm -1 >/dev/null 2>&1").c_str()) == 0)
        from = clean;
      samples = ReadPcm(from);
    }
  }
  if (samples.empty()) {
    // No voice: silence of about the time the words take.
    const double seconds = 0.4 + 0.075 * static_cast<double>(text1252.size());
    samples.assign(static_cast<size_t>(seconds * kRate), 0);
  }
  set.Add(name, WaveFile(samples));
}

// data/sounds/*.json: {"sounds": [{"id": n, "length": s, "layers": [...],
// "compressed": true}]}; each sound is "sx_%04d.wav", compressed ones in the
// "GKW1" form made by the engine's compressor.
void BuildSounds(const std::string& data, DataSet& set) {
  ForEachSourceItem((fs::path(data) / "sounds").string(), "sounds", [&](const Json& s) {
    // The range keeps the number to four digits, so the name always fits the buffer.
    const int64_t id = s.GetInt("id", 999, 9999);
    char name[16];
    std::snprintf(name, sizeof(name), "sx_%04d.wav", static_cast<int>(id));
    if (set.FindFile(name)) s.Get("id").Fail(std::string(name) + " is made twice");
    AddWave(set, name, Synthesise(s), s.Find("compressed") && s.Get("compressed").Bool());
  });
}

// data/voice/*.json: {"clips": [{"clip": row, "number": n, "text": "..."}]},
// each spoken into the file the game's clip table names.
void BuildVoiceClips(const std::string& data, DataSet& set) {
  ForEachSourceItem((fs::path(data) / "voice").string(), "clips", [&](const Json& c) {
    c.AllowKeys({"clip", "number", "use", "text"});
    const char* name = VoiceClipFileName(static_cast<int32_t>(c.GetInt("clip", 0, 12)),
                                         static_cast<int32_t>(c.GetInt("number", 0, 9999)));
    if (!name) c.Fail("no clip file for that row and number");
    if (set.FindFile(name)) c.Get("number").Fail(std::string(name) + " is made twice");
    const std::string text = c.Get("text").Text();
    // Text() has already converted to Windows-1252, so size() counts characters and not UTF-8
    // bytes.
    if (text.empty() || text.size() > 400) c.Get("text").Fail("a clip's text is 1 to 400 characters");
    AddVoiceClip(set, name, text);
  });
}

}  // namespace builder
