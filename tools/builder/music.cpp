/*
 * Turns JSON track descriptions into MIDI files, rendered waves and two track lists. BuildMusic
 * first reads every source through ReadTrack, which has ParseNotes place the notes, and then hands
 * each track that is no alias to MidiFile and RenderTrack. Both work from the same notes, whose
 * times are in beats; one converts them to ticks, the other to seconds. Errors in the note text
 * travel up as invalid_argument until ReadTrack ties them to the bar they came from.
 */
#include "tools/builder/music.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tools/builder/builder.h"
#include "tools/builder/sounds.h"
#include "tools/builder/source.h"
#include "tools/builder/texts.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

constexpr int kTicksPerBeat = 480;
constexpr double kPi = 3.14159265358979;
// Rendered notes fade out over this after their length.
constexpr double kReleaseSeconds = 0.05;

// Accepts a plain number or a capital letter with an optional # or b and an octave. Octaves count
// from -1, hence the + 1 below: C4 is 0 + 5 * 12 = 60 and Bb3 is 11 - 1 + 4 * 12 = 58.
int ParsePitch(const std::string& p) {
  if (p.empty()) throw std::invalid_argument("an empty note");
  if (std::isdigit(static_cast<unsigned char>(p[0]))) {
    size_t used = 0;
    const int n = std::stoi(p, &used);
    // stoi stops quietly at the first character that is no digit, so comparing used with the size
    // is what rejects "60x".
    if (used != p.size() || n < 0 || n > 127) throw std::invalid_argument("a note number is 0..127");
    return n;
  }
  static const std::map<char, int> kSteps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  const auto step = kSteps.find(p[0]);
  if (step == kSteps.end()) throw std::invalid_argument("a note is C, D, E, F, G, A or B");
  size_t at = 1;
  int n = step->second;
  if (at < p.size() && (p[at] == '#' || p[at] == 'b')) n += p[at++] == '#' ? 1 : -1;
  if (at >= p.size() || !(std::isdigit(static_cast<unsigned char>(p[at])) || p[at] == '-'))
    throw std::invalid_argument("a note needs its octave (C4 is middle C)");
  size_t used = 0;
  const int octave = std::stoi(p.substr(at), &used);
  if (at + used != p.size()) throw std::invalid_argument("text after the octave");
  n += (octave + 1) * 12;
  if (n < 0 || n > 127) throw std::invalid_argument("the note lies outside MIDI's range");
  return n;
}

// Seven bits go in each byte, and every byte but the last has its high bit set. The loop finds the
// lowest group first, so the bytes are written out in reverse: 480 becomes 83 60 in hex. Five
// bytes are enough for 32 bits.
void Vlq(std::string& out, uint32_t v) {
  char bytes[5];
  int n = 0;
  bytes[n++] = static_cast<char>(v & 0x7F);
  while (v >>= 7) bytes[n++] = static_cast<char>(0x80 | (v & 0x7F));
  while (n) out += bytes[--n];
}

// Writes the highest byte first, as MIDI files need, and drops whatever does not fit: 480 in two
// bytes is 01 E0.
void Be(std::string& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The tick is absolute; MidiFile works out the gaps after sorting. Order 0 is tempo and name, 1
// program and volume, 2 note-off, 3 note-on, so a channel is set up before its first note.
struct Event {
  uint32_t tick;
  int order;  // note-offs before note-ons at the same tick
  std::string bytes;
};

// The phase counts whole cycles, not radians, and just its fraction matters. ReadTrack checks wave
// names from the sources, because an unknown one would end up as a triangle here.
double Oscillator(const std::string& wave, double phase) {
  const double p = phase - std::floor(phase);
  if (wave == "sine") return std::sin(2 * kPi * p);
  if (wave == "square") return p < 0.5 ? 0.6 : -0.6;
  if (wave == "saw") return (2 * p - 1) * 0.7;
  return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;  // triangle
}

// A drum of the percussion channel: a falling sine for the bass drums, noise
// for the rest, shorter the higher the note.
double Drum(int pitch, double t, uint32_t& noise) {
  // An xorshift step. The state must not be zero, or it would stay zero, and the caller keeps it
  // so that the noise runs on from sample to sample.
  noise ^= noise << 13;
  noise ^= noise >> 17;
  noise ^= noise << 5;
  const double white = static_cast<double>(noise) / 2147483648.0 - 1.0;
  // The bracket is the integral of a pitch of 60 + 90 * exp(-30t) Hz, so the drum drops from 150
  // Hz towards 60 without jumps in phase.
  if (pitch <= 36) return std::sin(2 * kPi * (60 * t + 90 * (1 - std::exp(-t * 30)) / 30)) * std::exp(-t * 18);
  if (pitch <= 40) return white * 0.6 * std::exp(-t * 25) + std::sin(2 * kPi * 180 * t) * 0.3 * std::exp(-t * 30);
  return white * 0.35 * std::exp(-t * 60);
}

MusicTrackSource ReadTrack(const Json& t) {
  t.AllowKeys({"id", "name", "alias", "tempo", "parts"});
  MusicTrackSource track;
  track.id = static_cast<int>(t.GetInt("id", 999, 1998));
  track.name = t.Get("name").Text();
  // BuildMusic formats the name into a 64-byte line after the id, so raising this limit means
  // checking that buffer.
  if (track.name.empty() || track.name.size() > 40) t.Get("name").Fail("a track's name is 1 to 40 characters");
  // An alias returns early without tempo or parts. Ids start at 999, so a zero alias can mean a
  // real track elsewhere.
  if (const Json* a = t.Find("alias")) {
    track.alias = static_cast<int>(a->Int(999, 1998));
    if (t.Find("parts")) t.Fail("an alias has no parts of its own");
    return track;
  }
  track.tempo = static_cast<int>(t.GetInt("tempo", 30, 300, 120));
  for (const Json& p : t.Get("parts").Items()) {
    p.AllowKeys({"channel", "program", "volume", "wave", "decay", "repeat", "notes"});
    MusicPart part;
    part.channel = static_cast<int>(p.GetInt("channel", 0, 15));
    part.program = static_cast<int>(p.GetInt("program", 0, 127, 0));
    part.volume = static_cast<int>(p.GetInt("volume", 0, 127, 100));
    if (const Json* w = p.Find("wave")) {
      part.wave = w->Str();
      if (part.wave != "sine" && part.wave != "triangle" && part.wave != "square" && part.wave != "saw")
        w->Fail("a wave is sine, triangle, square or saw");
    }
    if (const Json* d = p.Find("decay")) {
      part.decay = d->Number();
      // RenderTrack divides by the decay, so zero must not get through.
      if (part.decay <= 0 || part.decay > 10) d->Fail("a decay is 0..10 seconds");
    }
    const int repeat = static_cast<int>(p.GetInt("repeat", 1, 16, 1));
    // The beat runs on through bars and repeats, so a bar is as long as its notes: with 4 beats of
    // notes, the second pass starts at beat 4.
    double beat = 0;
    for (int r = 0; r < repeat; ++r)
      for (const Json& bar : p.Get("notes").Items()) {
        try {
          beat = ParseNotes(bar.Str(), beat, part.notes);
        } catch (const std::invalid_argument& e) {
          bar.Fail(e.what());
        }
      }
    // Rests add no notes, so a part made up of nothing but rests is refused too.
    if (part.notes.empty()) p.Get("notes").Fail("a part needs notes");
    track.parts.push_back(std::move(part));
  }
  if (track.parts.empty()) t.Get("parts").Fail("a track needs a part");
  return track;
}

}  // namespace

double ParseNotes(const std::string& text, double at, std::vector<MusicNote>& out) {
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    double length = 1;
    std::string pitches = token;
    if (const size_t colon = token.find(':'); colon != std::string::npos) {
      pitches = token.substr(0, colon);
      size_t used = 0;
      try {
        length = std::stod(token.substr(colon + 1), &used);
      } catch (const std::exception&) {
        used = 0;
      }
      // Written as !(length > 0) so that NaN, which stod can read, fails as well.
      if (used == 0 || used != token.size() - colon - 1 || !(length > 0) || length > 64)
        throw std::invalid_argument("\"" + token + "\": a length is 0..64 beats");
    }
    if (pitches != "r") {
      std::istringstream chord(pitches);
      std::string p;
      while (std::getline(chord, p, '+')) {
        try {
          out.push_back(MusicNote{at, length, ParsePitch(p), 96});
        } catch (const std::invalid_argument& e) {
          throw std::invalid_argument("\"" + token + "\": " + e.what());
        }
      }
    }
    at += length;
  }
  return at;
}

// Events are gathered part by part with absolute ticks, then sorted into one track, since each is
// stored with its distance from the one before.
std::string MidiFile(const MusicTrackSource& track) {
  std::vector<Event> events;
  // The tempo is stored as microseconds per beat: 120 gives 500000. The slowest allowed, 30, gives
  // 2000000, which still fits the three bytes.
  const uint32_t microseconds = static_cast<uint32_t>(60000000 / track.tempo);
  std::string tempo = "\xFF\x51\x03";
  Be(tempo, microseconds, 3);
  events.push_back({0, 0, tempo});
  std::string name = "\xFF\x03";
  Vlq(name, static_cast<uint32_t>(track.name.size()));
  events.push_back({0, 0, name + track.name});
  for (const MusicPart& p : track.parts) {
    const char ch = static_cast<char>(p.channel);
    events.push_back({0, 1, std::string{static_cast<char>(0xC0 | ch), static_cast<char>(p.program)}});
    events.push_back({0, 1, std::string{static_cast<char>(0xB0 | ch), 7, static_cast<char>(p.volume)}});
    for (const MusicNote& n : p.notes) {
      const uint32_t on = static_cast<uint32_t>(std::lround(n.beat * kTicksPerBeat));
      // Ending one tick early lets a repeated note stop before it starts again: a one-beat note at
      // 0 ends at 479 and the next begins at 480. Rounding the end itself, not the length, keeps
      // errors from adding up.
      const uint32_t off = static_cast<uint32_t>(std::lround((n.beat + n.length) * kTicksPerBeat)) - 1;
      events.push_back(
          {on, 3,
           std::string{static_cast<char>(0x90 | ch), static_cast<char>(n.pitch), static_cast<char>(n.velocity)}});
      events.push_back(
          {std::max(on, off), 2, std::string{static_cast<char>(0x80 | ch), static_cast<char>(n.pitch), 64}});
    }
  }
  // The sort must be stable to keep events of equal tick and order as they were added, such as
  // program before volume.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::string body;
  uint32_t last = 0;
  for (const Event& e : events) {
    Vlq(body, e.tick - last);
    body += e.bytes;
    last = e.tick;
  }
  // The explicit length is needed because the text starts with a zero byte, which would otherwise
  // end it at once. These bytes are a zero gap and the end-of-track event.
  body += std::string("\x00\xFF\x2F\x00", 4);
  std::string out = "MThd";
  Be(out, 6, 4);
  Be(out, 0, 2);  // format 0: one track
  Be(out, 1, 2);
  Be(out, kTicksPerBeat, 2);
  out += "MTrk";
  Be(out, static_cast<uint32_t>(body.size()), 4);
  return out + body;
}

// Adds up the notes as doubles, so that loud passages cannot clip, and scales to 16 bits once the
// peak is known.
std::vector<int16_t> RenderTrack(const MusicTrackSource& track) {
  const double secondsPerBeat = 60.0 / track.tempo;
  double end = 0;
  for (const MusicPart& p : track.parts)
    for (const MusicNote& n : p.notes) end = std::max(end, (n.beat + n.length) * secondsPerBeat + kReleaseSeconds);
  std::vector<double> mix(static_cast<size_t>(end * kRate) + 1, 0.0);
  // A fixed seed makes the drums come out the same on every build.
  uint32_t noise = 0x2545F491u;
  for (const MusicPart& p : track.parts) {
    const double gain = p.volume / 127.0 * 0.3;
    for (const MusicNote& n : p.notes) {
      const double start = n.beat * secondsPerBeat, held = n.length * secondsPerBeat;
      const double freq = 440.0 * std::pow(2.0, (n.pitch - 69) / 12.0);
      const size_t a = static_cast<size_t>(start * kRate);
      const size_t b = std::min(mix.size(), static_cast<size_t>((start + held + kReleaseSeconds) * kRate));
      for (size_t i = a; i < b; ++i) {
        const double t = static_cast<double>(i - a) / kRate;
        // A rise over 5 ms avoids a click at the start; the decay then brings the note to about
        // 37% after p.decay seconds.
        double env = std::min(1.0, t / 0.005) * std::exp(-t / p.decay);
        if (t > held) env *= std::max(0.0, 1 - (t - held) / kReleaseSeconds);
        // Channel 9, counted from 0, is MIDI's percussion channel, where the pitch picks a drum
        // and the part's wave is ignored.
        const double v = p.channel == 9 ? Drum(n.pitch, t, noise) : Oscillator(p.wave, freq * t);
        mix[i] += v * env * gain * n.velocity / 127.0;
      }
    }
  }
  // Starting above zero avoids dividing by zero when the mix is silent, as when each part has
  // volume 0.
  double peak = 1e-9;
  for (double v : mix) peak = std::max(peak, std::abs(v));
  std::vector<int16_t> out(mix.size());
  // The loudest sample lands on 25600 whatever the gains were, so volumes set the balance between
  // parts but not how loud the wave is.
  for (size_t i = 0; i < mix.size(); ++i) out[i] = static_cast<int16_t>(std::lround(mix[i] / peak * 0.8 * 32000));
  return out;
}

// data/music/*.json: {"tracks": [{"id", "name", "tempo", "parts": [{"channel",
// "program", "volume", "wave", "decay", "repeat", "notes": ["bar", ...]}]} or
// {"id", "name", "alias"}]}. Each real track becomes "sx_%04d.mid" and its
// rendering "sx_%04d.wav"; both track lists name every track, aliases as
// "@<id>". CD audio has no tracks and "no music" none: their lists are left
// out, which the game reads as empty.
void BuildMusic(const std::string& data, DataSet& set) {
  std::map<int, MusicTrackSource> tracks;
  // Where each alias stands, for the message.
  std::map<int, std::pair<std::string, int>> where;
  // Aliases are followed after this pass, so one may name a track that is read later.
  ForEachSourceItem((fs::path(data) / "music").string(), "tracks", [&](const Json& t) {
    MusicTrackSource track = ReadTrack(t);
    if (tracks.count(track.id)) t.Get("id").Fail("track " + std::to_string(track.id) + " is made twice");
    if (track.alias) where[track.id] = {t.file(), t.Get("alias").line()};
    tracks[track.id] = std::move(track);
  });
  std::vector<std::string> lines;
  for (const auto& [id, track] : tracks) {
    // The game follows aliases to a real track; one that never gets there
    // would be a dead entry in the preferences list.
    int to = id;
    // A missing target is caught before the next lookup, and the hop count catches circles, such
    // as 1001 to 1002 and back.
    for (size_t hops = 0; tracks.at(to).alias; ++hops) {
      to = tracks.at(to).alias;
      if (!tracks.count(to) || hops > tracks.size())
        throw SourceError(where.at(id).first, where.at(id).second, "the alias does not lead to a track with notes");
    }
    char line[64];
    if (track.alias)
      std::snprintf(line, sizeof(line), "%04d @%d", id, track.alias);
    else
      std::snprintf(line, sizeof(line), "%04d %s", id, track.name.c_str());
    lines.push_back(line);
    // An alias has its line in the lists by now but gets no files of its own.
    if (track.alias) continue;
    char name[16];
    std::snprintf(name, sizeof(name), "sx_%04d.mid", id);
    set.Add(name, MidiFile(track));
    std::snprintf(name, sizeof(name), "sx_%04d.wav", id);
    AddWave(set, name, RenderTrack(track), true);
  }
  if (tracks.empty()) return;
  set.Add("MidiMusic.gkt", EncodeTextTable(lines));
  set.Add("DigitalMusic.gkt", EncodeTextTable(lines));
}

}  // namespace builder
