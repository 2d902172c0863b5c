/*
 * Turns puzzle sources into machine files for the data set. ReadPuzzle loads one JSON source,
 * checks it and merges its solution file, which gives the bin parts their places.
 * MakePuzzleMachine then sets the result up in the global Machine and Goals, and BuildPuzzles
 * writes that machine, reads it back as a test and adds the file with a voice clip. Because the
 * machine is global, puzzles are built one at a time with a reset before each. Source errors name
 * the file and, where there is one, the line.
 */
#include "tools/builder/puzzles.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "game/machine/model/goals.h"
#include "game/machine/machinehooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/sim/simhooks.h"
#include "tests/support/machine/machine_fixture.h"
#include "tools/builder/builder.h"
#include "tools/builder/sounds.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

// Rope tie points of the types that take a rope, as their set-up gives them.
struct Tie {
  int type, x, y;
};
// The offsets are stored as int8_t by PlacePuzzlePart, so they must stay within -128 to 127.
constexpr Tie kTies[] = {{11, 31, 2}, {23, 14, 7}};

// Null means that the type takes no rope; ReadRopes uses that as its test.
const Tie* TieOf(int type) {
  for (const Tie& t : kTies)
    if (t.type == type) return &t;
  return nullptr;
}

// One range serves both numbers, so a part's y may run from -200 to 840 just like its x.
std::pair<int, int> Pair(const Json& v, int lo, int hi) {
  const auto& items = v.Items();
  if (items.size() != 2) v.Fail("two numbers are needed here");
  return {static_cast<int>(items[0].Int(lo, hi)), static_cast<int>(items[1].Int(lo, hi))};
}

void ReadParts(const Json& v, Puzzle& p) {
  std::set<std::string> ids;
  for (const Json& j : v.Items()) {
    j.AllowKeys({"id", "type", "at", "size", "state", "mirror", "bin", "on", "hub"});
    PuzzlePart part;
    part.line = j.line();
    part.id = j.GetStr("id");
    // insert reports false in second when the id is already taken. Ropes, belts, goals, hubs and
    // the solution all refer to parts by id, so a duplicate would be ambiguous.
    if (part.id.empty() || !ids.insert(part.id).second) j.Get("id").Fail("part ids must be given and unique");
    part.type = static_cast<int>(j.GetInt("type", 0, 280));
    part.bin = j.Find("bin") && j.Get("bin").Bool();
    if (part.bin) {
      if (j.Find("at")) j.Get("at").Fail("a bin part is placed by the solution, not here");
    } else {
      std::tie(part.x, part.y) = Pair(j.Get("at"), -200, 840);
    }
    if (const Json* s = j.Find("size")) std::tie(part.width, part.height) = Pair(*s, 1, 2000);
    part.state = static_cast<int>(j.GetInt("state", 0, 1000, 0));
    // Switched on from the start (a lamp already lit): the part's start mode.
    if (const Json* on = j.Find("on")) part.on = on->Bool();
    // Kept as a bare name, since the hub may stand later in the list. MakePuzzleMachine looks it
    // up once the parts are placed.
    if (const Json* h = j.Find("hub")) part.hub = h->Str();
    if (const Json* m = j.Find("mirror")) {
      part.mirror = m->Str();
      if (part.mirror != "x" && part.mirror != "y" && part.mirror != "both") m->Fail("mirror is \"x\", \"y\" or \"both\"");
    }
    p.parts.push_back(part);
  }
}

// The pointer goes into p.parts and holds only while that vector does not grow. ReadSolution
// writes through it.
PuzzlePart* FindPart(Puzzle& p, const std::string& id) {
  for (PuzzlePart& part : p.parts)
    if (part.id == id) return &part;
  return nullptr;
}

const PuzzlePart& NeedPart(Puzzle& p, const Json& at) {
  const PuzzlePart* part = FindPart(p, at.Str());
  if (!part) at.Fail("no part \"" + at.Str() + "\" in the puzzle");
  return *part;
}

void ReadRopes(const Json& v, Puzzle& p) {
  for (const Json& j : v.Items()) {
    j.AllowKeys({"from", "to", "over", "fromSlot", "toSlot"});
    PuzzleRope r;
    r.line = j.line();
    // Both ends pass the same tests. Being fixed also means that they are in the machine when it
    // is made without the bin parts.
    for (const Json* end : {&j.Get("from"), &j.Get("to")}) {
      const PuzzlePart& part = NeedPart(p, *end);
      if (!TieOf(part.type)) end->Fail("a part of type " + std::to_string(part.type) + " takes no rope");
      if (part.bin) end->Fail("a rope's ends are fixed parts (the solutions place no ropes)");
    }
    r.from = j.GetStr("from");
    r.to = j.GetStr("to");
    r.fromSlot = static_cast<int>(j.GetInt("fromSlot", 0, 1, 0));
    r.toSlot = static_cast<int>(j.GetInt("toSlot", 0, 1, 0));
    if (const Json* over = j.Find("over"))
      for (const Json& o : over->Items()) {
        const PuzzlePart& pulley = NeedPart(p, o);
        if (pulley.type != 7) o.Fail("a rope runs over pulleys (type 7) only");
        if (pulley.bin) o.Fail("a rope's pulleys are fixed parts");
        // The order of the list is kept and is the order in which TieRope gets the pulleys.
        r.over.push_back(o.Str());
      }
    p.ropes.push_back(std::move(r));
  }
}

// Belts join two fixed wheels (the solutions place no belts).
void ReadBelts(const Json& v, Puzzle& p) {
  for (const Json& j : v.Items()) {
    j.AllowKeys({"from", "to"});
    PuzzleBelt b;
    b.line = j.line();
    // NeedPart also rejects unknown ids here, so MakePuzzleMachine can look up both wheels without
    // a test.
    for (const Json* end : {&j.Get("from"), &j.Get("to")})
      if (NeedPart(p, *end).bin) end->Fail("a belt's wheels are fixed parts (the solutions place no belts)");
    b.from = j.GetStr("from");
    b.to = j.GetStr("to");
    if (b.from == b.to) j.Fail("a belt joins two different wheels");
    p.belts.push_back(std::move(b));
  }
}

// Needs the parts to be read already, because each goal is checked against its part. A goal may
// combine an area with a range of states, but must have at least one of them.
void ReadGoals(const Json& v, Puzzle& p) {
  if (v.Items().empty() || v.Items().size() > 8) v.Fail("a puzzle has 1 to 8 goals");
  for (const Json& j : v.Items()) {
    j.AllowKeys({"part", "zone", "offScreen", "states", "count"});
    PuzzleGoal g;
    g.line = j.line();
    const PuzzlePart& part = NeedPart(p, j.Get("part"));
    if (part.bin) j.Get("part").Fail("a goal names a fixed part (the game never meets a goal whose part is in the bin)");
    g.part = part.id;
    if (const Json* z = j.Find("zone")) {
      const auto& n = z->Items();
      if (n.size() != 4) z->Fail("a zone is [x, y, width, height]");
      g.zone = true;
      g.x = static_cast<int>(n[0].Int(-100, 740));
      g.y = static_cast<int>(n[1].Int(-100, 500));
      g.w = static_cast<int>(n[2].Int(1, 800));
      g.h = static_cast<int>(n[3].Int(1, 600));
    } else if (const Json* off = j.Find("offScreen")) {
      if (!off->Bool()) off->Fail("offScreen is true or left out");
      g.zone = true;
      // A width of -1 marks the off-screen goal. A real zone cannot have it, as its width is at
      // least 1.
      g.w = -1;
    }
    if (const Json* s = j.Find("states")) {
      std::tie(g.minState, g.maxState) = Pair(*s, 0, 1000);
      // Equal bounds are allowed: [3, 3] asks for exactly state 3.
      if (g.maxState < g.minState) s->Fail("the states are [lowest, highest]");
      g.states = true;
    }
    if (!g.zone && !g.states) j.Fail("a goal needs a zone, offScreen or states");
    g.count = static_cast<int>(j.GetInt("count", 0, 175, 0));
    p.goals.push_back(g);
  }
}

void ReadHints(const Json& v, Puzzle& p) {
  if (v.Items().size() > 8) v.Fail("a puzzle has at most 8 hints");
  for (const Json& j : v.Items()) {
    j.AllowKeys({"at", "orientation", "text"});
    Puzzle::Hint h;
    std::tie(h.x, h.y) = Pair(j.Get("at"), 0, 640);
    h.orientation = static_cast<int>(j.GetInt("orientation", 0, 3, 0));
    h.text = j.Get("text").Text();
    if (h.text.empty() || h.text.size() > 255) j.Get("text").Fail("a hint's text is 1 to 255 characters");
    p.hints.push_back(std::move(h));
  }
}

// Completes the bin parts in place, so after this call each part of the puzzle has a position. The
// state is always replaced, by 0 when left out, while a size or mirror left out keeps what the
// puzzle gave.
void ReadSolution(const std::string& path, Puzzle& p) {
  if (!fs::exists(path)) throw SourceError(p.source, 0, "has no solution " + path);
  auto doc = JsonDocument::Load(path);
  const Json& root = doc->Root();
  root.AllowKeys({"frames", "place"});
  p.solutionFrames = static_cast<int>(root.GetInt("frames", 1, 3000));
  std::set<std::string> placed;
  for (const auto& [id, place] : root.Get("place").Members()) {
    PuzzlePart* part = FindPart(p, id);
    if (!part) place.Fail("no part \"" + id + "\" in the puzzle");
    if (!part->bin) place.Fail("\"" + id + "\" is not a bin part");
    place.AllowKeys({"at", "size", "state", "mirror"});
    std::tie(part->x, part->y) = Pair(place.Get("at"), -200, 840);
    if (const Json* s = place.Find("size")) std::tie(part->width, part->height) = Pair(*s, 1, 2000);
    part->state = static_cast<int>(place.GetInt("state", 0, 1000, 0));
    if (const Json* m = place.Find("mirror")) {
      part->mirror = m->Str();
      if (part->mirror != "x" && part->mirror != "y" && part->mirror != "both")
        m->Fail("mirror is \"x\", \"y\" or \"both\"");
    }
    placed.insert(id);
  }
  // The loop above only sees the ids that the solution names; this one finds the bin parts it
  // leaves out.
  for (const PuzzlePart& part : p.parts)
    if (part.bin && !placed.count(part.id)) root.Fail("the solution does not place \"" + part.id + "\"");
}

// Width-sized parts show the frame of their width.
void CheckSizes(Puzzle& p) {
  for (PuzzlePart& part : p.parts) {
    // A negative width means that no size was given; such a ramp keeps its state.
    if (part.type != 2 || part.width < 0) continue;
    if (part.width % 16 || part.width < 16 || part.width > 64 || part.height != 32)
      throw SourceError(p.source, part.line, "a ramp is 16, 32, 48 or 64 wide and 32 high");
    // Widths 16, 32, 48 and 64 give states 0, 1, 2 and 3, replacing a state from the source.
    part.state = part.width / 16 - 1;
  }
}

}  // namespace

// The order of the steps matters: parts come first because ropes, belts and goals look them up,
// and CheckSizes comes after the solution because that may set the size of a ramp in the bin.
Puzzle ReadPuzzle(const std::string& path) {
  auto doc = JsonDocument::Load(path);
  const Json& root = doc->Root();
  root.AllowKeys({"title", "description", "voice", "background", "air", "gravity", "music", "parts", "ropes", "belts",
                  "goals", "minimumFrames", "hints"});
  Puzzle p;
  p.source = path;
  const std::string stem = fs::path(path).stem().string();
  p.file = stem + ".lev";
  int series = -1, number = -1;
  char tail = 0;
  // The tail catches a stray character after the digits, since sscanf then returns 3 instead of 2.
  // "Blmb0312" gives series 3, number 12.
  if (stem.size() != 8 || std::sscanf(stem.c_str(), "Blmb%2d%2d%c", &series, &number, &tail) != 2 || series > 5)
    throw SourceError(path, 0, "a puzzle's file is named \"Blmb<series><number>.json\" (series 00 to 05)");
  p.series = series;
  p.number = number;
  p.title = root.Get("title").Text();
  if (p.title.empty() || p.title.size() > 39) root.Get("title").Fail("a title is 1 to 39 characters");
  p.description = root.Get("description").Text();
  if (p.description.size() > 399) root.Get("description").Fail("a description is at most 399 characters");
  // Without a voice key the description is spoken. A voice that is given but empty stays empty.
  p.voice = root.Find("voice") ? root.Get("voice").Text() : p.description;
  p.background = static_cast<uint32_t>(root.GetInt("background", 0, 0x1FFFFFF, 106));
  p.air = static_cast<int>(root.GetInt("air", 0, 128, 67));
  p.gravity = static_cast<int>(root.GetInt("gravity", 0, 512, 272));
  p.music = static_cast<int>(root.GetInt("music", 1000, 1998, 1012));
  p.minimumFrames = static_cast<int>(root.GetInt("minimumFrames", 0, 65535, 0));
  ReadParts(root.Get("parts"), p);
  if (const Json* r = root.Find("ropes")) ReadRopes(*r, p);
  if (const Json* b = root.Find("belts")) ReadBelts(*b, p);
  ReadGoals(root.Get("goals"), p);
  if (const Json* h = root.Find("hints")) ReadHints(*h, p);
  std::string solution = path;
  // Cuts the five characters of ".json", so "Blmb0312.json" leads to "Blmb0312.solution.json". The
  // path must end in that extension.
  solution.replace(solution.size() - 5, 5, ".solution.json");
  p.solution = solution;
  ReadSolution(solution, p);
  CheckSizes(p);
  return p;
}

std::vector<Puzzle> ReadPuzzles(const std::string& data) {
  std::vector<Puzzle> out;
  // Solutions also end in ".json" and are left out here. The size test keeps the subtraction of
  // 14, the length of ".solution.json", from wrapping around on a short path.
  for (const std::string& path : SourcesIn((fs::path(data) / "puzzles").string(), ".json"))
    if (path.size() < 14 || path.compare(path.size() - 14, 14, ".solution.json") != 0)
      out.push_back(ReadPuzzle(path));
  // The game counts a series' levels while their files exist: no gaps.
  int series = -1, next = 0;
  // Relies on the list being in order of series and number. Levels 0, 1, 3 fail at 3, where next
  // is 2. A whole series may be absent, because next starts again at 0 whenever the series
  // changes.
  for (const Puzzle& p : out) {
    if (p.series != series) {
      series = p.series;
      next = 0;
    }
    if (p.number != next)
      throw SourceError(p.source, 0, "level " + std::to_string(next) + " of series " + std::to_string(series) +
                                         " is missing; the game would never reach this one");
    ++next;
  }
  return out;
}

// Returns null when the machine refuses the part, and leaves the error to the caller, who knows
// the source line.
Part* PlacePuzzlePart(const PuzzlePart& s) {
  Part* p = machine_fixture::PlacePart(s.type, s.x, s.y, s.width, s.height, s.state);
  if (!p) return nullptr;
  if (s.width >= 0) p->shapeWidth = s.width;
  if (s.height >= 0) p->shapeHeight = s.height;
  const PartType* t = GetPartType(s.type);
  if (s.mirror == "x" || s.mirror == "both") t->Flip(p, 1);
  if (s.mirror == "y" || s.mirror == "both") t->Flip(p, 2);
  // Taken after the flips, so the start flags include the mirroring.
  p->startExtFlags = p->extFlags;
  if (s.on) p->mode = p->startMode = 1;
  if (!s.bin) p->roleFlags |= PR_FIXED;
  if (const Tie* tie = TieOf(s.type)) {
    p->tiePoints[0][0] = static_cast<int8_t>(tie->x);
    p->tiePoints[0][1] = static_cast<int8_t>(tie->y);
  }
  return p;
}

// Fills the global machine in dependent steps: parts, hub links, ropes, belts, goals, hints. The
// caller resets the machine first. The map leads from part id to placed part and lacks the bin
// parts when withBinParts is false.
std::map<std::string, Part*> MakePuzzleMachine(const Puzzle& puzzle, bool withBinParts) {
  std::map<std::string, Part*> parts;
  // The "%s" keeps a percent sign in the text from being read as a format, and the size bounds the
  // copy.
  std::snprintf(Machine.title, sizeof(Machine.title), "%s", puzzle.title.c_str());
  std::snprintf(Machine.description, sizeof(Machine.description), "%s", puzzle.description.c_str());
  Machine.background = puzzle.background;
  Machine.air = puzzle.air;
  Machine.gravity = puzzle.gravity;
  Machine.music = puzzle.music;
  // Takes no arguments, so it runs once the puzzle's air and gravity are in Machine.
  ComputeTypeGravity();
  for (const PuzzlePart& s : puzzle.parts) {
    if (s.bin && !withBinParts) continue;
    Part* p = PlacePuzzlePart(s);
    if (!p) throw SourceError(puzzle.source, s.line, "the machine refuses this part");
    parts[s.id] = p;
  }
  // Outputs of switches and sources, as the editor links a part put down
  // beside one: the hub's first free output, the part's link back.
  for (const PuzzlePart& s : puzzle.parts) {
    // A part left in the bin is skipped, but a placed part whose hub was left in the bin is an
    // error below.
    if (s.hub.empty() || !parts.count(s.id)) continue;
    const auto h = parts.find(s.hub);
    Part* hub = h == parts.end() ? nullptr : h->second;
    if (!hub || !(hub->roleFlags & PR_HUB) || (hub->links[4] && hub->links[5]))
      throw SourceError(puzzle.source, s.line, "\"" + s.hub + "\" is no switch or source with a free output");
    Part* p = parts[s.id];
    // The editor joins a part put down within 8 pixels of a switch or source
    // to it, and only a part that attaches: any other link is lost as soon as
    // the check mode or a player picks up either part and puts it back.
    if (!(p->roleFlags & PR_ATTACHABLE))
      throw SourceError(puzzle.source, s.line, "\"" + s.id + "\" does not attach to a switch or source");
    // The matches are chained through queryNext, starting at p itself; the hub must be among them.
    FindPartsNearPart(p, kStaticMask, -8, 8, -8, 8);
    bool near = false;
    for (const Part* q = p->queryNext; q; q = q->queryNext) near = near || q == hub;
    if (!near)
      throw SourceError(puzzle.source, s.line, "\"" + s.id + "\" lies more than 8 pixels from \"" + s.hub + "\"");
    // Outputs are links 4 and 5. The first part gets link 4 and signalInput 0, the second link 5
    // and signalInput 1. The test above has made sure that one of them is free.
    const int32_t side = hub->links[4] ? 1 : 0;
    hub->links[4 + side] = p;
    p->links[4] = hub;
    p->signalInput = static_cast<uint8_t>(side);
    const PartType* t = GetPartType(hub->type);
    // The hub's links have changed, so its shape is set again before its state is taken as the
    // start state.
    if (t && t->SetShape) t->SetShape(hub);
    hub->startState = hub->state;
  }
  for (const PuzzleRope& r : puzzle.ropes) {
    std::vector<Part*> over;
    // Pulleys and rope ends were checked as fixed parts, so the lookup finds them even without the
    // bin parts and adds no null entry.
    for (const std::string& id : r.over) over.push_back(parts[id]);
    Part* rope = machine_fixture::TieRope(parts[r.from], r.fromSlot, over, parts[r.to], r.toSlot);
    if (!rope) throw SourceError(puzzle.source, r.line, "the machine refuses this rope");
    // The ropes of a puzzle are part of its scenery, like their ends.
    rope->roleFlags |= PR_FIXED;
  }
  for (const PuzzleBelt& b : puzzle.belts) {
    Part* belt = machine_fixture::HookBelt(parts[b.from], parts[b.to]);
    if (!belt || !WithinBeltReach(parts[b.from], parts[b.to]))
      throw SourceError(puzzle.source, b.line, "the machine refuses this belt (no wheels, or out of reach)");
    belt->roleFlags |= PR_FIXED;
  }
  for (const PuzzleGoal& g : puzzle.goals) {
    Part* p = parts[g.part];
    // Slot numbers count from 1, with 0 for none. A part that already has a goal is turned into 0
    // here and so ends in the same error as a refused AddGoalPart.
    const int32_t slot = GoalIndexOfPart(p) ? 0 : AddGoalPart(p);
    if (!slot) throw SourceError(puzzle.source, g.line, "a part has one goal at most");
    GoalSlot& s = Goals.slots[slot - 1];
    s.count = g.count;
    s.areaX = g.x;
    s.areaY = g.y;
    // The width tells the kinds of goal apart: 0 for no area, -1 for off screen, otherwise the
    // width of the zone.
    s.areaW = g.zone ? g.w : 0;
    s.areaH = g.h;
    if (g.states) {
      s.minState = g.minState;
      s.maxState = g.maxState;
    } else {
      // Without given states the range is opened to the full count: 12 gives 0 to 11, and a count
      // of 0 or less gives 0 to 0.
      const int32_t frames = GetPartSequenceStart(p->type, -1);
      s.minState = 0;
      s.maxState = frames > 0 ? frames - 1 : 0;
    }
  }
  Goals.minimumFrames = puzzle.minimumFrames;
  HintBlock hints;
  // Cleared before filling, so markers past the count hold nothing left over from the stack.
  ClearHintBlock(hints);
  for (size_t i = 0; i < puzzle.hints.size(); ++i) {
    HintMarkerData& m = hints.markers[i];
    m.x = puzzle.hints[i].x;
    m.y = puzzle.hints[i].y;
    m.orientation = puzzle.hints[i].orientation;
    std::snprintf(m.text, sizeof(m.text), "%s", puzzle.hints[i].text.c_str());
  }
  hints.count = static_cast<int32_t>(puzzle.hints.size());
  // Called for a puzzle without hints too, then with a cleared block and a count of 0.
  gFileHooks.hintsRead(hints);
  return parts;
}

// All puzzles are read and checked before the first is built, so a source error in any of them
// stops the build before a machine file is written.
void BuildPuzzles(const std::string& data, DataSet& set, const std::vector<int>& types) {
  const std::set<int> made(types.begin(), types.end());
  for (const Puzzle& puzzle : ReadPuzzles(data)) {
    for (const PuzzlePart& s : puzzle.parts)
      if (!made.count(s.type))
        throw SourceError(puzzle.source, s.line, "part type " + std::to_string(s.type) + " is not in data/parts");
    machine_fixture::ResetMachine();
    // The types are loaded afresh for each puzzle, after the reset and before any part is placed.
    for (int t : types) {
      FreePartType(t);
      LoadPartType(t);
      if (!HasPartAnim(t)) throw BuildError("part type " + std::to_string(t) + " does not load");
    }
    // Bin parts are included, at the places the solution gives them.
    MakePuzzleMachine(puzzle, true);
    if (WriteMachineFile(puzzle.file.c_str()) != 1) throw BuildError(puzzle.file + ": the machine writer failed");
    // What was written must read back whole.
    machine_fixture::ResetMachine();
    // The reset before this leaves nothing of the built machine, so what is there afterwards comes
    // from the file. Only a file that passes is added to the set.
    if (!ReadMachineFile(puzzle.file.c_str())) throw BuildError(puzzle.file + " does not read back");
    machine_fixture::ResetMachine();
    set.AddFromWork(puzzle.file);
    char clip[16];
    // Series 3, number 12 gives "Goal0312.wav", which fits the 16 bytes with its terminator.
    std::snprintf(clip, sizeof(clip), "Goal%04d.wav", puzzle.series * 100 + puzzle.number);
    AddVoiceClip(set, clip, puzzle.voice);
  }
  for (int t : types) FreePartType(t);
}

}  // namespace builder
