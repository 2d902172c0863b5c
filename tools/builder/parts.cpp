// Part types: for each data/parts/*.json its property file "Part%d.par", its
// animation "PART%d.gka" with the table of its pictures "Part%d.gkb", and its
// parts-bin icon and the animation of its information "InfoPart%d.gka"; then the icon table "PartIcons.gkb", the goal-state table
// "solve.gkt" and the part descriptions "Info.gkt", which hold a line or a
// section for every type id.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "pf/base.h"
#include "tests/support/graphics/gka_writer.h"
#include "tools/builder/art.h"
#include "tools/builder/builder.h"
#include "tools/builder/pictures.h"
#include "tools/builder/texts.h"
#include "tools/partfile/partfile_writer.h"

namespace builder {

namespace {

// Reads part sources into PartSource records, checks them against what their type needs and
// encodes them. ReadPart fills a record in a fixed order, because outlines are tested against the
// sprite box, and sequences, states and sounds against the frames already read. CheckTypeNeeds
// then tests the finished record. BuildParts collects the records by type id and walks the ids
// from 0 to kTypeCount - 1, writing the files of a part that exists and placeholder text for one
// that does not. Tables and icons are therefore indexed by type id, and changing this count
// changes their length.
constexpr int kTypeCount = 281;
constexpr int kMaxPicture = 800;

// A labelled run of frames. It holds no end: the run lasts until the next listed start or the last
// frame, which works because ReadSequences keeps the starts strictly rising.
struct Sequence {
  int id, start, line;
};

// One goal state of a type. The frame line has been checked by CheckFrameLine; the name is written
// to "solve.gkt" only when the type has several states.
struct State {
  std::string frames;  // the frame line, 1252
  std::string name;
  int line;
};

// Everything read from one part source. The pictures and offsets run in parallel, one pair per
// frame, and the starts in sequences and the frame numbers in sounds are indices into them. Code
// that adds or drops a frame must keep both vectors the same length.
struct PartSource {
  std::string file;
  int type = -1;
  std::string name, description;
  partfile::Properties properties;
  bool packed = false;
  std::vector<Canvas> pictures;               // one per frame
  std::vector<std::pair<int, int>> offsets;   // frame rectangle positions
  std::vector<Sequence> sequences;
  Canvas icon{0, 0};
  std::vector<State> states;
  std::vector<std::pair<int, int>> sounds;  // (frame, sound id) played when the frame is drawn
};

// Both numbers share the one range lo to hi. A list of another length is refused before its items
// are indexed.
std::pair<int64_t, int64_t> Pair(const Json& v, int64_t lo, int64_t hi) {
  const auto& items = v.Items();
  if (items.size() != 2) v.Fail("two numbers are needed here");
  return {items[0].Int(lo, hi), items[1].Int(lo, hi)};
}

// Numbers left out become 0, while a missing minSize or maxSize leaves the defaults of Properties
// in place. The sprite size is required, and ReadOutline depends on it.
void ReadProperties(const Json& v, partfile::Properties& p) {
  v.AllowKeys({"density", "weight", "elasticity", "friction", "terminalSpeed", "minSize", "maxSize", "sprite"});
  p.density = static_cast<uint16_t>(v.GetInt("density", 0, 65535, 0));
  p.weight = static_cast<uint16_t>(v.GetInt("weight", 0, 32000, 0));
  p.elasticity = static_cast<uint16_t>(v.GetInt("elasticity", 0, 256, 0));
  p.friction = static_cast<uint16_t>(v.GetInt("friction", 0, 256, 0));
  p.terminalSpeed = static_cast<uint16_t>(v.GetInt("terminalSpeed", 0, 65535, 0));
  if (const Json* s = v.Find("minSize")) {
    const auto [w, h] = Pair(*s, 0, 2000);
    p.minWidth = static_cast<uint16_t>(w);
    p.minHeight = static_cast<uint16_t>(h);
  }
  if (const Json* s = v.Find("maxSize")) {
    const auto [w, h] = Pair(*s, 0, 2000);
    p.maxWidth = static_cast<uint16_t>(w);
    p.maxHeight = static_cast<uint16_t>(h);
    // This comparison needs minSize to have been read first. With a minSize of [32, 16], a maxSize
    // of [96, 8] fails on its height although its width is larger.
    if (p.maxWidth < p.minWidth || p.maxHeight < p.minHeight) s->Fail("the largest size is below the smallest");
  }
  const auto [sw, sh] = Pair(v.Get("sprite"), 1, 2000);
  p.spriteWidth = static_cast<uint16_t>(sw);
  p.spriteHeight = static_cast<uint16_t>(sh);
}

// Appends the checked shapes to the properties. It must run after ReadProperties, since vertices
// are tested against the sprite width and height set there.
void ReadOutline(const Json& v, partfile::Properties& p) {
  v.AllowKeys({"mirror", "shapes"});
  // The flag for "both" is the two single flags together, 0x08 | 0x10 = 0x18. With "none" the
  // flags keep the value they had.
  const std::string mirror = v.Find("mirror") ? v.GetStr("mirror") : "none";
  if (mirror == "x")
    p.outlineFlags = 0x08;
  else if (mirror == "y")
    p.outlineFlags = 0x10;
  else if (mirror == "both")
    p.outlineFlags = 0x18;
  else if (mirror != "none")
    v.Get("mirror").Fail("mirror is \"none\", \"x\", \"y\" or \"both\"");
  // Stays 0 until the first shape has been read; from then on it holds the count that later shapes
  // must match. CheckTypeNeeds relies on this when it looks at the first shape alone.
  size_t vertices = 0;
  for (const Json& shape : v.Get("shapes").Items()) {
    std::vector<partfile::Point> points;
    for (const Json& pt : shape.Items()) {
      const auto [x, y] = Pair(pt, 0, 65535);
      // The box is half open: a sprite 32 wide takes x from 0 to 31, and x = 32 is refused.
      if (x >= p.spriteWidth || y >= p.spriteHeight)
        pt.Fail("a vertex outside the sprite box " + std::to_string(p.spriteWidth) + " x " +
                std::to_string(p.spriteHeight));
      points.push_back(partfile::Point{static_cast<int32_t>(x), static_cast<int32_t>(y)});
    }
    if (points.size() < 3) shape.Fail("a shape needs at least 3 vertices");
    if (vertices && points.size() != vertices)
      shape.Fail("every shape of a type needs the same number of vertices (" + std::to_string(vertices) + ")");
    vertices = points.size();
    // Collisions take the inside to the right of each edge on screen
    // (y down): the vertices run clockwise.
    int64_t area = 0;
    // The sum is twice the signed area, positive for clockwise with y down. The square (0,0),
    // (10,0), (10,10), (0,10) adds 0 + 100 + 100 + 0 = 200; listed the other way round it gives
    // -200 and is refused, as are points on one line, which give 0. The modulo closes the shape
    // from the last vertex to the first.
    for (size_t i = 0; i < points.size(); ++i) {
      const auto& a = points[i];
      const auto& b = points[(i + 1) % points.size()];
      area += static_cast<int64_t>(a.x) * b.y - static_cast<int64_t>(b.x) * a.y;
    }
    if (area <= 0) shape.Fail("the vertices of a shape must run clockwise on screen");
    p.shapes.push_back(std::move(points));
  }
}

// A frame or icon drawn from an SVG source: {"svg": file, "size": [w, h],
// "from": [x, y], "layer": id, "rotate": degrees, "centre": [x, y],
// "mirror": "x" | "y" | "both", "scale": k}; with "repeat", "step": [dx, dy] moves the
// part of the sheet and "spin" adds degrees for each further frame.
SvgFrame ReadSvgFrame(const Json& f) {
  // Reads the look of a single frame. The keys "repeat", "step" and "spin" are left to ReadFrames,
  // so an icon can use this function as well; the caller checks the allowed keys.
  SvgFrame svg;
  svg.file = f.GetStr("svg");
  const auto [w, h] = Pair(f.Get("size"), 1, 2000);
  svg.width = static_cast<int>(w);
  svg.height = static_cast<int>(h);
  if (const Json* from = f.Find("from")) {
    const auto [x, y] = Pair(*from, -20000, 20000);
    svg.fromX = static_cast<float>(x);
    svg.fromY = static_cast<float>(y);
  }
  if (const Json* l = f.Find("layer")) svg.layer = l->Text();
  if (const Json* r = f.Find("rotate")) svg.degrees = static_cast<float>(r->Number());
  if (const Json* k = f.Find("scale")) {
    svg.scale = static_cast<float>(k->Number());
    // The test is written as a negated range so that a NaN, which fails both comparisons, is
    // refused too.
    if (!(svg.scale > 0 && svg.scale <= 16)) k->Fail("a scale is above 0 and at most 16");
  }
  // The centre defaults to the middle of the frame, for example 22.5 for a width of 45, and is
  // replaced when "centre" is given.
  svg.cx = static_cast<float>(w) / 2;
  svg.cy = static_cast<float>(h) / 2;
  if (const Json* c = f.Find("centre")) {
    const auto& items = c->Items();
    if (items.size() != 2) c->Fail("a centre is [x, y]");
    svg.cx = static_cast<float>(items[0].Number());
    svg.cy = static_cast<float>(items[1].Number());
  }
  if (const Json* m = f.Find("mirror")) {
    const std::string how = m->Text();
    if (how != "x" && how != "y" && how != "both") m->Fail("mirror is \"x\", \"y\" or \"both\"");
    // Each flag is off only for the other axis: "x" sets mirrorX alone, "y" sets mirrorY alone,
    // and "both" differs from either letter and so sets the two.
    svg.mirrorX = how != "y";
    svg.mirrorY = how != "x";
  }
  return svg;
}

// Expands the frame list into pictures and offsets, adding to both at the same time. A source
// entry with "repeat" yields several frames, so frame numbers used elsewhere count the expanded
// frames and not the entries.
void ReadFrames(const Json& v, const Json* defs, const std::string& data, PartSource& s) {
  for (const Json& f : v.Items()) {
    const bool svg = f.Find("svg") != nullptr;
    if (svg)
      f.AllowKeys({"svg", "size", "from", "layer", "rotate", "centre", "mirror", "scale", "at", "repeat", "step",
                   "spin"});
    else
      f.AllowKeys({"picture", "at", "repeat", "spin"});
    const int repeat = static_cast<int>(f.GetInt("repeat", 1, 256, 1));
    int ax = 0, ay = 0;
    if (const Json* at = f.Find("at")) {
      const auto [x, y] = Pair(*at, -2000, 2000);
      ax = static_cast<int>(x);
      ay = static_cast<int>(y);
    }
    if (svg) {
      SvgFrame frame = ReadSvgFrame(f);
      float dx = 0, dy = 0, turn = 0;
      if (const Json* st = f.Find("step")) {
        const auto [x, y] = Pair(*st, -2000, 2000);
        dx = static_cast<float>(x);
        dy = static_cast<float>(y);
      }
      if (const Json* sp = f.Find("spin")) turn = static_cast<float>(sp->Number());
      // The first frame is drawn as written and the changes apply from the second on. With from
      // [0, 0], step [64, 0] and repeat 3, the frames are taken at x = 0, 64 and 128.
      for (int k = 0; k < repeat; ++k) {
        s.pictures.push_back(RenderSvg(data, frame, f));
        s.offsets.emplace_back(ax, ay);
        frame.fromX += dx;
        frame.fromY += dy;
        frame.degrees += turn;
      }
      continue;
    }
    const Picture picture = ReadPicture(f.Get("picture"), kMaxPicture, defs);
    float cx = 0, cy = 0, step = 0;
    if (const Json* spin = f.Find("spin")) {
      spin->AllowKeys({"centre", "step"});
      const auto& c = spin->Get("centre").Items();
      if (c.size() != 2) spin->Get("centre").Fail("a centre is [x, y]");
      cx = static_cast<float>(c[0].Number());
      cy = static_cast<float>(c[1].Number());
      step = static_cast<float>(spin->Get("step").Number());
    }
    for (int k = 0; k < repeat; ++k) {
      // The picture is read once and drawn again at a growing angle. A step of 45 with repeat 8
      // gives 0, 45 and so on up to 315; without "spin" the step is 0 and the repeats are
      // identical.
      s.pictures.push_back(Render(picture, step * static_cast<float>(k), cx, cy));
      s.offsets.emplace_back(ax, ay);
    }
  }
  // Later code counts on at least one frame: the upper limits for sequence starts and sounds are
  // the frame count less 1, and CheckTypeNeeds looks at the size of frame 0.
  if (s.pictures.empty()) v.Fail("a part type needs at least one frame");
}

// Keeps ids unique and starts strictly rising in list order. The ids themselves may come in
// another order. Code that takes the next start as the end of a run, or the first later start as
// the nearest, depends on this.
void ReadSequences(const Json& v, PartSource& s) {
  std::set<int64_t> ids;
  for (const Json& q : v.Items()) {
    q.AllowKeys({"id", "start"});
    const int64_t id = q.GetInt("id", 1, 65535);
    const int64_t start = q.GetInt("start", 0, static_cast<int64_t>(s.pictures.size()) - 1);
    if (!ids.insert(id).second) q.Fail("sequence " + std::to_string(id) + " is given twice");
    if (!s.sequences.empty() && start <= s.sequences.back().start)
      q.Fail("sequences must start at later frames in the order they are listed");
    s.sequences.push_back(Sequence{static_cast<int>(id), static_cast<int>(start), q.line()});
  }
}

// Start of sequence id, -1 when absent.
int SequenceStart(const PartSource& s, int id) {
  // The -1 for an absent id lies below every valid start, so tests such as "> 0" or a rising order
  // refuse a missing sequence without a separate check.
  for (const Sequence& q : s.sequences)
    if (q.id == id) return q.start;
  return -1;
}

// The labels of a frame line ("a,b" pairs, markers after b) must name
// sequences of the type's animation.
void CheckFrameLine(const PartSource& s, const std::string& line, const Json& at) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    // Cuts off one token at the next space; without a further space the token runs to the end of
    // the line, and i is then set to the line's length to end the loop.
    const size_t end = line.find(' ', i);
    const std::string token = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
    i = end == std::string::npos ? line.size() : end;
    // Trailing spaces give an empty token. Tokens that open with '@' or '!' hold no pair and are
    // passed over.
    if (token.empty() || token[0] == '@' || token[0] == '!') continue;
    int a = 0, b = 0;
    // The scan stops after the second number, which is what lets markers follow it: "3,4#" reads
    // as 3 and 4. A token such as "3" or "3;4" yields one number and fails.
    if (std::sscanf(token.c_str(), "%d,%d", &a, &b) != 2) at.Fail("\"" + token + "\" is not a pair \"a,b\"");
    for (int label : {a, b})
      if (SequenceStart(s, label) < 0) at.Fail("sequence " + std::to_string(label) + " is not in the animation");
    // Compares start frames, not ids. With sequence 5 at frame 2 and sequence 2 at frame 9, "5,2"
    // is right and "2,5" is refused; "5,5" fails as well because the starts are equal.
    if (SequenceStart(s, b) <= SequenceStart(s, a)) at.Fail("\"" + token + "\": b must start after a");
  }
}

// Needs the sequences to be read already, since CheckFrameLine looks up both labels of a pair. In
// a type without sequences, a frame line holding a pair fails.
void ReadStates(const Json& v, PartSource& s) {
  const auto& items = v.Items();
  if (items.empty() || items.size() > 3) v.Fail("a type has 1 to 3 states");
  for (const Json& st : items) {
    st.AllowKeys({"frames", "name"});
    State state{st.Get("frames").Text(), st.Find("name") ? st.Get("name").Text() : std::string(), st.line()};
    CheckFrameLine(s, state.frames, st.Get("frames"));
    // BuildParts writes these lines bare when there are several states, whereas a single state's
    // line gets an '@' in front. An empty line or one that opens with a mark is therefore refused
    // here.
    if (items.size() > 1 && (state.frames.empty() || state.frames[0] == '#' || state.frames[0] == '@' ||
                             state.frames[0] == '!'))
      st.Get("frames").Fail("the frame line of a type with several states begins with a pair");
    s.states.push_back(std::move(state));
  }
}

// What the game's code reads from the animations and outlines of the types
// built here.
void CheckTypeNeeds(const PartSource& s, const Json& root) {
  // Two kinds of test occur below: by sequence id, through start and SequenceStart, and by place
  // in the list, through s.sequences[n]. Renumbering a sequence affects the first kind and
  // reordering the list the second. A test "frames > n" makes frame n a valid index.
  const int frames = static_cast<int>(s.pictures.size());
  const Json& at = root.Find("frames") ? root.Get("frames") : root;
  auto need = [&](bool ok, const std::string& what) {
    if (!ok) at.Fail("type " + std::to_string(s.type) + " needs " + what);
  };
  const size_t shapes = s.properties.shapes.size();
  // One count serves for the type, because ReadOutline refuses shapes with differing numbers of
  // vertices. Without an outline it is 0.
  const size_t vertices = shapes ? s.properties.shapes[0].size() : 0;
  auto size = [&](int frame) { return std::make_pair(s.pictures[frame].Width(), s.pictures[frame].Height()); };
  auto start = [&](int id) { return SequenceStart(s, id); };
  // The frame after `frame` that starts a sequence, or the frame count.
  auto next = [&](int frame) {
    // The first match is the nearest one since the starts rise. With starts 0, 4 and 9, next(2) is
    // 4 and next(4) is 9.
    for (const Sequence& q : s.sequences)
      if (q.start > frame) return q.start;
    return frames;
  };
  // Strictly rising (an absent sequence is -1).
  auto ordered = [](std::initializer_list<int> v) {
    // Starting below -1 lets a list open with -1, which type 81 uses to accept a first sequence at
    // frame 0. Further on an absent sequence breaks the order: {0, 5, -1} fails at its last value.
    int last = -2;
    for (int x : v) {
      if (x <= last) return false;
      last = x;
    }
    return true;
  };
  // The mirrored side can come from a second shape or, with a single shape, from the left-to-right
  // flag 0x08 set by ReadOutline.
  const bool mirrorable = shapes >= 2 || (shapes == 1 && (s.properties.outlineFlags & 0x08));
  // Goes by the place of the sequences in the list, not by their ids. The smallest layout has
  // starts 0, 3 and 6 and 18 frames: 3 lying, 3 upright and 12 caps. Type 118 needs a single cap
  // and so 7 frames.
  auto tiled = [&](const char* what) {
    // Lying tiles from frame 0, upright tiles, then the joint caps.
    need(s.sequences.size() >= 3 && s.sequences[0].start == 0, "three sequences, the first at frame 0");
    if (s.sequences.size() < 3) return;
    need(s.sequences[1].start - s.sequences[0].start >= 3, "3 lying tiles");
    need(s.sequences[2].start - s.sequences[1].start >= 3, "3 upright tiles");
    need(frames - s.sequences[2].start >= (s.type == 118 ? 1 : 12), what);
  };
  switch (s.type) {
    case 0: case 28: case 44: case 68:
      need(frames >= 8, "8 rolling frames");
      need(shapes > 0, "an outline");
      break;
    case 9:
      need(frames >= 16, "16 rolling frames");
      need(shapes > 0, "an outline");
      break;
    case 20: {
      // Flight at frame 0, impact frames from 1 (no sequence there) to the
      // next sequence start, which must be a frame.
      need(SequenceStart(s, s.sequences.empty() ? 0 : s.sequences[0].id) == 0, "a sequence at frame 0");
      bool at1 = false;
      for (const Sequence& q : s.sequences) at1 = at1 || q.start == 1;
      need(!at1, "no sequence at frame 1 (the impact runs on from it)");
      need(s.sequences.size() >= 2, "a sequence start that ends the impact");
      break;
    }
    case 39:
      need(SequenceStart(s, 4) > 0, "sequence 4 (the end of its bounce)");
      // Edge 0 runs from vertex 0 to vertex 1, so equal y values make it level. The counts are
      // tested first because shapes[0] may not be read when there is no outline.
      need(shapes > 0 && vertices >= 2 && s.properties.shapes[0][0].y == s.properties.shapes[0][1].y,
           "an outline whose edge 0 is its top");
      break;
    case 59: case 64:
      need(frames >= 3, "frames 0, 1 and 2");
      break;
    case 3: case 139:
      need(frames >= 3, "frames 0, 1 and 2 (left end down, level, right end down)");
      need(shapes == 3 && vertices >= 7, "3 outline shapes of 7 edges or more (edges 0, 2 and 6)");
      break;
    // Fire, switches, programmable parts, strikers and cutters.
    case 41:
      need(frames >= 2, "a frame 1 (its blast) after frame 0");
      break;
    case 15: {
      int after0 = 0;
      for (const Sequence& q : s.sequences) after0 += q.start > 0 ? 1 : 0;
      need(after0 >= 2, "two sequence starts after frame 0 (popped, gone)");
      need(shapes > 0, "an outline");
      break;
    }
    case 19: case 55:
      need(frames >= 2, "its burning frames");
      need(shapes > 0, "an outline");
      break;
    case 74:
      // A start of 2 or later leaves at least frame 1 between the rest frame and the broken one.
      need(SequenceStart(s, 3) >= 2, "sequence 3 (broken) after its glint from frame 1");
      need(shapes > 0, "an outline");
      break;
    case 70: {
      // Five sequences per orientation, read by their place in the list.
      need(s.sequences.size() >= 15, "15 sequences (rest, ignition, thrust, loop, burst per orientation)");
      need(shapes == 3, "3 outline shapes, one per orientation");
      break;
    }
    case 36:
      for (int id : {2, 8, 9, 12, 14, 15, 17, 18, 21, 23, 24, 25})
        need(SequenceStart(s, id) >= 0, "sequence " + std::to_string(id));
      need(shapes == 3, "3 outline shapes, one per orientation");
      break;
    case 80:
      for (int id : {9, 10, 11, 12, 14, 15, 16, 17, 18})
        need(SequenceStart(s, id) >= 0, "sequence " + std::to_string(id));
      need(shapes > 0, "an outline");
      break;
    case 79:
      for (int id : {2, 3, 4}) need(SequenceStart(s, id) > 0, "sequence " + std::to_string(id));
      need(SequenceStart(s, 3) < frames, "frames after sequence 3");
      need(shapes > 0, "an outline");
      break;
    case 18:
      for (int id : {1, 3, 4, 6, 7, 9, 29, 30, 31, 34, 39, 40, 41, 44, 46, 47, 51, 52})
        need(SequenceStart(s, id) >= 0, "sequence " + std::to_string(id));
      need(shapes == 6, "6 outline shapes, one per orientation");
      break;
    case 45:
      need(SequenceStart(s, 2) > 0 && SequenceStart(s, 2) <= 4 && frames > 6, "sequence 2 at or before frame 4, and frames 4 and 6");
      break;
    case 78:
      need(SequenceStart(s, 7) > 0 && SequenceStart(s, 7) <= 28 && frames > 30, "sequence 7 at or before frame 28, and frames 28 and 30");
      need(shapes == 2 && vertices >= 4, "2 outline shapes (out, lit) with edges 0 and 3");
      break;
    case 138:
      need(SequenceStart(s, 2) > 0 && SequenceStart(s, 2) <= 3 && frames > 5, "sequence 2 at or before frame 3, and frames 3 and 5");
      break;
    case 25:
      need(frames >= 3, "frames 0, 1 and 2");
      need(shapes > 0, "an outline (edge 0 is struck)");
      break;
    case 21:
      need(frames >= 8, "frames 0-3 (lever back) and 4-7 (thrown)");
      need(shapes == 2 && vertices == 4, "2 outline shapes of 4 vertices (vertex 0 the lever tip)");
      break;
    case 38:
      need(s.sequences.size() >= 5 && s.sequences[1].start >= 4, "frames 0-3 and its four loops as the 2nd to 5th sequences");
      break;
    case 120:
      need(frames >= 4, "frames 0-3, one per set of linked outputs");
      break;
    case 26: {
      int starts = 0;
      for (const Sequence& q : s.sequences) starts += q.start > 3 ? 1 : 0;
      need(starts >= 5, "5 sequence starts after frame 3 (its four running loops)");
      need(shapes > 0, "an outline");
      break;
    }
    case 53:
      for (int id : {6, 8, 11, 13}) need(SequenceStart(s, id) >= 0, "sequence " + std::to_string(id));
      need(shapes == 4 && vertices >= 3, "4 outline shapes, one per orientation (edge 2 its plate)");
      break;
    case 87:
      // The 8 rolling frames are counted from the start of sequence 5: when it starts at frame 12,
      // at least 20 frames are needed.
      need(SequenceStart(s, 5) >= 5 && SequenceStart(s, 5) <= 20 && frames >= SequenceStart(s, 5) + 8,
           "sequence 5 in frames 5-20 with 8 rolling frames from it");
      need(shapes > 0, "an outline");
      break;
    case 27:
      need(SequenceStart(s, 5) > 0 && SequenceStart(s, 4) > SequenceStart(s, 5), "sequence 5 (the shot) and 4 (its end) after it");
      need(shapes == 2 || (shapes == 1 && (s.properties.outlineFlags & 0x08)), "an outline and its mirror");
      break;
    case 136:
      need(frames >= 2, "frames 0 and 1 (out, lit)");
      need(shapes > 0, "an outline (edge 0 its top)");
      break;
    case 89:
      need(frames >= 9, "frames 0-8 (its swing)");
      need(shapes == 2 && (s.properties.outlineFlags & 0x08), "2 outline shapes mirrored left to right");
      break;
    case 90:
      need(frames >= 9, "frames 0-8 (its drum)");
      need(shapes == 2, "2 outline shapes (upright, upside down)");
      break;
    case 37: case 77:
    {
      // The first row holds the ids for type 37, the second those for type 77.
      const int ids[2][3] = {{3, 4, 11}, {3, 5, 6}};
      for (int id : ids[s.type == 37 ? 0 : 1]) need(SequenceStart(s, id) > 0, "sequence " + std::to_string(id));
    }
      need(shapes == 2 && vertices >= 7 && (s.properties.outlineFlags & 0x08),
           "2 outline shapes of 7 edges or more, mirrored left to right");
      break;
    case 1: case 46: case 48: case 56: case 60: case 82: case 83: case 84: case 85: case 125:
      tiled("12 cap frames after the third sequence start");
      break;
    case 118:
      tiled("a cap frame at the third sequence start");
      // This looks for the id 3, while the test before it goes by the third place in the list. The
      // type must satisfy both.
      need(SequenceStart(s, 3) > 0, "sequence 3 (its cap frame)");
      break;
    case 57:
      need(frames >= 4 && size(0) == std::make_pair(64, 64), "4 frames of 64 x 64, one per orientation");
      need(shapes == 4 && vertices >= 8, "4 outline shapes of 8 vertices or more (mouths at edges 0 and 7)");
      break;
    case 97:
      need(s.sequences.size() >= 2 && s.sequences[0].start == 0 && s.sequences[1].start >= 3 &&
               frames - s.sequences[1].start >= 3,
           "3 lying tiles from frame 0 and 3 upright tiles after them");
      break;
    case 98:
      need(size(0) == std::make_pair(80, 80), "a frame of 80 x 80");
      need(shapes > 0 && vertices >= 15, "an outline of 15 edges or more (mouths at edges 0, 5, 10 and 14)");
      break;
    case 88: {
      const int turn = SequenceStart(s, 21);
      // At least 2 frames are needed on either side of the start: with sequence 21 at frame 4, the
      // type needs 6 frames or more.
      need(turn >= 2 && frames - turn >= 2, "sequence 21 with frames before and after it");
      need(shapes == 2 && vertices >= 5, "2 outline shapes (mouths at edges 0 and 4)");
      break;
    }
    case 2:
      need(frames >= 4, "4 frames, one per width");
      need(shapes == 4 && (s.properties.outlineFlags & 0x08), "4 outline shapes mirrored left to right");
      break;
    case 99: case 100: case 101: case 102: case 126:
      need(frames >= 4, "4 frames, one per width");
      need(shapes == 0, "no outline (it takes the wooden ramp's)");
      break;
    case 47:
      need(frames >= 4 && shapes == 4, "4 frames and 4 outline shapes, one per orientation");
      break;
    case 71:
      need(frames >= 6 && frames % 2 == 0 && shapes >= static_cast<size_t>(frames / 2),
           "frames of each state s and its back frame s + 5, and a shape per state");
      break;
    case 23:
      need(frames >= 2, "idle frames after frame 0");
      break;
    case 67:
      need(SequenceStart(s, 2) > 0, "sequence 2");
      need(shapes > 0, "an outline");
      break;
    case 7:
      need(frames >= 4, "4 frames, one per orientation");
      break;
    case 11:
      need(frames >= 2, "frames 0 and 1 (behind and in front)");
      need(shapes > 0, "an outline");
      break;
    // Machinery, ropes, beams, creatures and pushers.
    case 14: case 86:
      need(frames >= 4, "frames 0 to 3");
      need(shapes > 0 && vertices == 8, "an outline of 8 vertices (each edge pushes its own way)");
      break;
    case 6:
      need(start(6) > 1 && frames > start(6), "idle frames from 1 and sequence 6 (its running loop) after them");
      need(shapes > 0, "an outline");
      break;
    case 31:
      // The order is that of the start frames, and it is not the order of the ids: sequence 9
      // comes before 7 and 8. The closing frame count stands as an upper bound.
      need(ordered({0, start(3), start(4), start(5), start(9), start(7), start(8), frames}),
           "rest 0, sequences 3, 4, 5, 9, 7 and 8 in that order");
      need(mirrorable && vertices >= 6, "an outline by mirroring of 6 edges or more (0 to 4 startle, 5 kicks)");
      break;
    case 40: case 24: case 51: case 69:
      need(frames >= 3, "a loop from frame 1");
      if (s.type == 51) need(mirrorable && vertices >= 6, "an outline by mirroring whose edge 5 is its mouth");
      break;
    case 50:
      // When no sequence starts after frame 2, next gives the frame count, the difference is 0 and
      // the test fails. Starts 0 and 3 with 5 frames pass, since 5 - 3 = 2.
      need(next(2) > 2 && frames - next(2) >= 2, "frames 0 to 2, then a sequence start and its loop");
      break;
    case 5: {
      need(s.sequences.size() >= 10 && s.sequences[0].start == 0, "10 sequence starts, the first at frame 0");
      if (s.sequences.size() < 10) break;
      // The list is read in pairs, a rest sequence at place 2i and its running loop at 2i + 1, and
      // the frames of length i are 32 + 16i wide. Length 2 uses places 4 and 5, ends where place 6
      // starts and is 64 wide. The last length, 96 wide, ends at an eleventh sequence if there is
      // one, otherwise at the last frame.
      for (int i = 0; i < 5; ++i) {
        const int r = s.sequences[2 * i].start, w = s.sequences[2 * i + 1].start;
        const int end = i == 4 ? (s.sequences.size() > 10 ? s.sequences[10].start : frames) : s.sequences[2 * i + 2].start;
        need(end - w >= 2, "a running loop of 2 frames or more for each length");
        for (int f = r; f < end; ++f)
          need(size(f).first == 32 + 16 * i, "frames " + std::to_string(32 + 16 * i) + " wide for length " +
                                                 std::to_string(i));
      }
      need(shapes == 5 && vertices >= 4, "5 outline shapes, one per length (edge 0 its top, edge 2 its underside)");
      need(s.properties.minWidth == 32 && s.properties.maxWidth == 96, "sizes from 32 to 96 wide");
      break;
    }
    case 13:
      // The release needs 3 frames before sequence 13: with sequence 5 at frame 6, sequence 13
      // starts at 9 or later.
      need(ordered({0, start(4), start(5)}) && start(13) >= start(5) + 3, "its crank loop (sequence 4), release (5) and end (13)");
      break;
    case 49:
      need(shapes > 0, "a small outline to fall by");
      break;
    case 17:
      need(frames >= 2, "frames 0 and 1 (behind and in front)");
      need(shapes > 0, "an outline");
      break;
    case 108:
      need(ordered({0, start(4), start(5), start(6), start(7), start(8), start(9)}), "sequences 4 to 9 in order");
      need(frames > 90, "frame 90 (drawn in front)");
      break;
    case 22:
      need(frames >= 5, "frames 0 to 4");
      need(shapes == 2, "2 outline shapes (at rest and pulled)");
      break;
    case 29:
      need(start(3) > 0 && frames > start(3), "sequence 3 (its burning loop)");
      need(shapes > 0, "an outline");
      break;
    case 75:
      need(ordered({0, start(3), start(2)}) && start(2) <= 27 && frames > 32,
           "sequences 3 and 2, and frames 27 and 32 in the loop from sequence 2");
      break;
    case 72:
      need(next(1) > 1, "a sequence start after frame 1 (where it stops)");
      break;
    case 4:
      // The four ways need 2 frames or more apiece, so the smallest layout starts sequences 2, 4
      // and 5 at frames 2, 4 and 6 and has 8 frames.
      need(ordered({0, start(2), start(4), start(5), frames}) && start(2) >= 2 && start(4) - start(2) >= 2 &&
               start(5) - start(4) >= 2 && frames - start(5) >= 2,
           "four ways of hanging (sequences 1, 2, 4 and 5) of a rest frame and release frames each");
      need(shapes == 4, "4 outline shapes");
      break;
    case 91: case 92: case 93:
      // The leading 3 forces sequence 9 to start at frame 4 or later, which keeps the off frames
      // free. The tightest layout starts sequences 9, 4, 3 and 2 at 4, 10, 16 and 22 and has 28
      // frames.
      need(ordered({3, start(9), start(4), start(3), start(2), frames}) && start(4) - start(9) >= 6 &&
               start(3) - start(4) >= 6 && start(2) - start(3) >= 6 && frames - start(2) >= 6,
           "off frames 0 to 3, then loops of 6 frames or more from sequences 9, 4, 3 and 2");
      if (s.type == 91) need(shapes == 4, "4 outline shapes, one per direction (the others use them)");
      if (s.type != 91) need(shapes == 0, "no outline (it takes the red lamp's)");
      break;
    case 95: {
      bool loops = s.sequences.size() >= 32 && s.sequences[0].start == 0;
      // The length of a sequence is the distance to the next start, or to the frame count for the
      // last one. Testing loops in the condition ends the walk at the first failure and keeps a
      // list of fewer than 32 from being indexed.
      for (size_t i = 0; loops && i < 32; ++i)
        loops = (i + 1 < s.sequences.size() ? s.sequences[i + 1].start : frames) - s.sequences[i].start >= 4;
      need(loops, "32 sequence starts from frame 0 (8 per direction), each a loop of 4 frames or more");
      need(shapes == 4, "4 outline shapes, one per direction (edge 0 takes the beams in)");
      break;
    }
    case 94:
      need(frames >= 4 && shapes == 4, "4 frames and 4 outline shapes (edge 0 its face)");
      break;
    case 96:
      need(frames >= 28, "28 frames (7 codes with the outputs in use)");
      need(shapes > 0, "an outline");
      break;
    case 148:
      need(ordered({0, start(3), start(4), start(5), frames}), "sequences 3, 4 and 5 after its dark frame");
      need(shapes > 0, "an outline");
      break;
    case 12:
      // Sequences 6, 7 and 8 may stand in any order among themselves: the latest must come before
      // sequence 4 and the earliest after frame 0. Sequences 11, 12 and 13 are treated alike
      // between 9 and 14.
      need(ordered({0, std::max({start(8), start(7), start(6)}), start(4), start(5), start(9), std::max({start(11), start(12), start(13)}),
                    start(14), start(10), frames}) &&
               std::min({start(8), start(7), start(6)}) > 0 && std::min({start(11), start(12), start(13)}) > start(9),
           "two halves (from sequences 1 and 9) of rest, idles, startle loop and step in that order");
      need(mirrorable, "an outline by mirroring");
      break;
    case 42:
      // The run lengths are tested for equality, not as a minimum. With sequence 7 at frame 6,
      // sequence 10 must start at 14; with sequence 12 at 20, there must be 28 frames. Sequences 9
      // and 14 are tested apart from the rising list.
      need(start(10) - start(7) == 8 && frames - start(12) == 8 && ordered({0, start(7), start(8), start(10), start(11), start(12), start(13)}) &&
               start(9) > 0 && start(9) < start(10) && start(14) > start(10),
           "two halves of rest, idle and a run of exactly 8 frames (sequences 1, 9, 7, 8 and 11, 14, 12, 13)");
      need(mirrorable, "an outline by mirroring");
      break;
    case 54:
      // The walk runs from sequence 16 to sequence 8 and must be 11 frames long: when 16 starts at
      // frame 40, 8 starts at 51.
      need(ordered({0, start(20), start(25), start(3), start(15), start(16), start(8), start(9), start(11), start(51), frames}) &&
               start(8) - start(16) == 11 && frames <= 276 && frames > 6,
           "sequences 20, 25, 3, 15, 16 (a walk of exactly 11 frames), 8, 9, 11 and 51 in that order, and 276 frames at most");
      need(shapes == 2, "2 outline shapes");
      break;
    case 109:
      need(ordered({0, start(3), start(4), start(2), start(5), start(6), frames}), "sequences 3, 4, 2, 5 and 6 in that order");
      need(mirrorable, "an outline by mirroring");
      break;
    case 61:
      need(ordered({0, start(8), start(4), start(12), start(5), start(6), start(10), start(11), start(13), frames}),
           "two halves (split at sequence 5) of rest, idle, eating and throwing");
      need(mirrorable && vertices >= 5, "an outline by mirroring with edges 0, 3 and 4");
      break;
    case 58:
      need(start(4) > 0 && start(5) > 0 && start(8) > 0 && start(13) > 0 && start(14) > 0, "sequences 4, 5, 8, 13 and 14");
      break;
    case 66:
      need(frames >= 2, "frames from 0 to its last");
      break;
    case 119:
      need(frames >= 16 && shapes == 8, "16 frames and 8 outline shapes (edge 0 its mouth)");
      break;
    case 16:
      need(frames >= 3, "frames 0 to 2");
      need(shapes == 3 && (s.properties.outlineFlags & 0x08), "3 outline shapes mirrored left to right");
      break;
    case 62:
      need(ordered({0, start(3), start(4), frames}), "sequences 3 and 4 after its rest frame");
      break;
    case 116:
      need(frames >= 3 && mirrorable, "frames 0 to 2 and an outline by mirroring");
      break;
    case 35:
      need(next(2) > 5, "frames 4 and 5, then a sequence start (where it stays out)");
      need(shapes == 2 && (s.properties.outlineFlags & 0x08), "2 outline shapes mirrored left to right");
      break;
    case 137:
      // Sequence 19 needs no test of its own. If it is absent its start is -1, and sequence 35
      // would then have to start both above 0 and at most at 0.
      need(start(35) > 0 && start(35) <= start(19) + 1 && start(20) > start(19) + 3, "sequences 35, 19 and 20");
      need(shapes == 2 && (s.properties.outlineFlags & 0x08) && vertices >= 9,
           "2 outline shapes mirrored left to right with edges 0 and 8");
      break;
    case 81:
      // The leading -1 allows sequence 1 to start at frame 0. Starts 0, 7 and 14 with 21 frames
      // are the smallest layout that passes.
      need(ordered({-1, start(1), start(6), start(7), frames}) && start(6) - start(1) >= 7 && start(7) - start(6) >= 7 &&
               frames - start(7) >= 7,
           "three kinds from sequences 1, 6 and 7 of 7 frames or more");
      need(mirrorable && vertices >= 3, "an outline by mirroring with edge 2");
      break;
    case 73:
      need(start(4) > 0, "sequence 4 (open)");
      need(shapes == 2 && (s.properties.outlineFlags & 0x08), "2 outline shapes mirrored left to right");
      break;
    case 117:
      need(frames >= 56 && shapes == 8, "56 frames (8 turns of 7) and 8 outline shapes");
      break;
    // A type not listed above has no needs beyond the general rules of the reading functions.
    default:
      break;
  }
}

// The order of the calls matters: properties before the outline, frames before sequences, states,
// sounds and a frame icon, sequences before states. CheckTypeNeeds comes last because it looks at
// the whole record.
PartSource ReadPart(const std::string& path, const std::string& data) {
  // root and defs refer into this document, so it has to stay alive until the last of the reading
  // functions has returned.
  auto doc = JsonDocument::Load(path);
  const Json& root = doc->Root();
  root.AllowKeys({"type", "name", "description", "properties", "outline", "packed", "defs", "frames", "sequences",
                  "icon", "states", "sounds"});
  const Json* defs = root.Find("defs");
  PartSource s;
  s.file = path;
  // The upper limit keeps the type a valid index into the icon list of BuildParts.
  s.type = static_cast<int>(root.GetInt("type", 0, kTypeCount - 1));
  s.name = root.Get("name").Text();
  // The lines of "Info.gkt" separate id, name and description by tabs; a tab within the name would
  // push the description into a further field.
  if (s.name.empty() || s.name.find('\t') != std::string::npos) root.Get("name").Fail("a name without tabs is needed");
  if (const Json* d = root.Find("description")) s.description = d->Text();
  s.properties.type = static_cast<uint16_t>(s.type);
  ReadProperties(root.Get("properties"), s.properties);
  if (const Json* o = root.Find("outline")) ReadOutline(*o, s.properties);
  if (const Json* p = root.Find("packed")) s.packed = p->Bool();
  ReadFrames(root.Get("frames"), defs, data, s);
  if (const Json* q = root.Find("sequences")) ReadSequences(*q, s);
  if (const Json* st = root.Find("states")) ReadStates(*st, s);
  if (const Json* so = root.Find("sounds")) {
    for (const Json& e : so->Items()) {
      e.AllowKeys({"frame", "id"});
      s.sounds.emplace_back(static_cast<int>(e.GetInt("frame", 0, static_cast<int64_t>(s.pictures.size()) - 1)),
                            static_cast<int>(e.GetInt("id", 3000, 3999)));
    }
  }
  // Three forms are told apart by their keys: an SVG frame, a copy of one of the part's own
  // frames, or otherwise a drawn picture. The frame form needs s.pictures to be filled.
  const Json& icon = root.Get("icon");
  if (icon.IsObject() && icon.Find("svg")) {
    icon.AllowKeys({"svg", "size", "from", "layer", "rotate", "centre", "mirror", "scale"});
    s.icon = RenderSvg(data, ReadSvgFrame(icon), icon);
  } else if (icon.IsObject() && icon.Find("frame")) {
    icon.AllowKeys({"frame"});
    s.icon = s.pictures[static_cast<size_t>(icon.GetInt("frame", 0, static_cast<int64_t>(s.pictures.size()) - 1))];
  } else {
    s.icon = Render(ReadPicture(icon, 128, defs));
  }
  CheckTypeNeeds(s, root);
  return s;
}

std::string Name(const char* format, int type) {
  char name[32];
  std::snprintf(name, sizeof(name), format, type);
  return name;
}

// Frames 0 to end - 1 of the part's pictures, at their places; w and h the
// extent they cover.
fixture::GkaAnim PictureFrames(const PartSource& s, size_t end, int& w, int& h) {
  fixture::GkaAnim anim;
  // The extent is measured from 0, so a frame at a negative offset adds just the part to the right
  // of or below the origin: 40 wide at x = -8 counts as 32.
  w = h = 0;
  for (size_t i = 0; i < end && i < s.pictures.size(); ++i) {
    const Canvas& c = s.pictures[i];
    fixture::GkaFrame f;
    f.x = static_cast<int16_t>(s.offsets[i].first);
    f.y = static_cast<int16_t>(s.offsets[i].second);
    f.w = static_cast<int16_t>(c.Width());
    f.h = static_cast<int16_t>(c.Height());
    // Frame i draws picture i from slot 1, which is bound to the part's own picture table below.
    // The table must therefore keep the pictures in frame order, as BuildParts does by passing
    // s.pictures unchanged.
    f.ops = fixture::gka::Draw(1, static_cast<int32_t>(i), 0, 0);
    for (const auto& [frame, id] : s.sounds)
      if (frame == static_cast<int>(i)) {
        // The sound operations are added after the drawing one, in source order, so a frame can
        // start several sounds.
        const std::vector<uint16_t> op = fixture::gka::Sound(id);
        f.ops.insert(f.ops.end(), op.begin(), op.end());
      }
    anim.frames.push_back(f);
    w = std::max(w, f.x + f.w);
    h = std::max(h, f.y + f.h);
  }
  anim.tags[1] = Name("Part%d.gkb", s.type);
  return anim;
}

// Covers the full list of frames and carries the sequences with the ids of the source, unlike
// InfoAnimation, which stops early and has one sequence of its own.
std::string Animation(const PartSource& s) {
  int w = 0, h = 0;
  fixture::GkaAnim anim = PictureFrames(s, s.pictures.size(), w, h);
  // The machine drawing mirrors a frame within the animation's width and
  // moves it by the part's width less frame 0's: width-sized types (their
  // frame n as wide as the part, and the conveyor's lengths) land in their
  // box only when the animation is as wide as frame 0.
  const bool widthSized = s.type == 2 || (s.type >= 99 && s.type <= 102) || s.type == 126 || s.type == 5;
  // This replaces the widest extent found by PictureFrames. For the conveyor, with frame 0 at x =
  // 0, the width becomes 32 and not the 96 of its longest frames.
  if (widthSized && !anim.frames.empty()) w = anim.frames[0].x + anim.frames[0].w;
  anim.width = static_cast<uint16_t>(w);
  anim.height = static_cast<uint16_t>(h);
  for (const Sequence& q : s.sequences)
    anim.sequences.push_back(fixture::GkaSequence{static_cast<uint16_t>(q.start), static_cast<uint16_t>(q.id)});
  const std::vector<uint8_t> bytes = fixture::WriteGka(anim);
  return std::string(bytes.begin(), bytes.end());
}

// The part information's animation "InfoPart%d.gka": the part's first look
// (its frames up to the next sequence start) looping, from the part's own
// pictures.
std::string InfoAnimation(const PartSource& s) {
  // Ends up as the smallest start above 0. Starts 0, 4 and 9 leave frames 0 to 3; with no start
  // after frame 0 the whole list is used.
  size_t end = s.pictures.size();
  for (const Sequence& q : s.sequences)
    if (q.start > 0 && static_cast<size_t>(q.start) < end) end = static_cast<size_t>(q.start);
  int w = 0, h = 0;
  fixture::GkaAnim anim = PictureFrames(s, end, w, h);
  anim.width = static_cast<uint16_t>(w);
  anim.height = static_cast<uint16_t>(h);
  anim.sequences.push_back(fixture::GkaSequence{0, 1});
  const std::vector<uint8_t> bytes = fixture::WriteGka(anim);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Returns the type ids that have a source, in rising order. The sources are read first and in
// full, so a bad one stops the build before a part file is added to the set.
std::vector<int> BuildParts(const std::string& data, DataSet& set) {
  std::map<int, PartSource> parts;
  for (const std::string& path : SourcesIn((std::filesystem::path(data) / "parts").string(), ".json")) {
    PartSource s = ReadPart(path, data);
    // Without this test emplace would keep the first part and silently drop the second. The
    // message gives both files.
    if (parts.count(s.type))
      throw SourceError(path, 0, "type " + std::to_string(s.type) + " is also made by " + parts[s.type].file);
    parts.emplace(s.type, std::move(s));
  }

  // The place in this list is the type id, so a type without a source keeps an empty picture and
  // the later icons do not move.
  std::vector<Canvas> icons(kTypeCount, Canvas(0, 0));
  std::vector<std::string> solve, info;
  std::vector<int> types;
  for (int t = 0; t < kTypeCount; ++t) {
    // Opens the type's section in "solve.gkt" with '!' and the id, such as "!12"; the part's name
    // follows as the next line.
    solve.push_back(std::string(1, '!').append(std::to_string(t)));
    const auto it = parts.find(t);
    if (it == parts.end()) {
      // Every id keeps its line and section, so the tables stay in step.
      const std::string name = pf::FromUtf8("Pièce n°") + std::to_string(t);
      solve.push_back(name);
      // A bare '@' is also what a real part without states gets, so both have a section of the
      // same three lines.
      solve.push_back("@");
      // The closing tab leaves an empty description, which keeps the three fields of a real part's
      // line.
      info.push_back(std::to_string(t) + "\t" + name + "\t");
      continue;
    }
    const PartSource& s = it->second;
    types.push_back(t);
    const std::vector<uint8_t> par = partfile::Encode(s.properties);
    const std::string parBytes(par.begin(), par.end());
    set.Add(partfile::FileName(t), parBytes);
    set.WriteWork(partfile::FileName(t), parBytes);
    AddTable(set, Name("Part%d.gkb", t), s.pictures, s.packed);
    const std::string gka = Animation(s);
    set.Add(Name("PART%d.gka", t), gka);
    set.WriteWork(Name("PART%d.gka", t), gka);
    if (!s.pictures.empty()) set.Add(Name("InfoPart%d.gka", t), InfoAnimation(s));
    icons[static_cast<size_t>(t)] = s.icon;

    solve.push_back(s.name);
    // With one state "1,2", type 7 gives "!7", its name and "@1,2", and the state's name is not
    // written. With two states it gives "!7", its name, then a frame line and a state name for
    // each, without the '@'.
    if (s.states.size() <= 1) {
      solve.push_back("@" + (s.states.empty() ? std::string() : s.states[0].frames));
    } else {
      for (const State& st : s.states) {
        solve.push_back(st.frames);
        solve.push_back(st.name);
      }
    }
    info.push_back(std::to_string(t) + "\t" + s.name + "\t" + s.description);
  }
  // The three shared tables are written after the loop, when the entries for the whole range of
  // ids are in place.
  AddTable(set, "PartIcons.gkb", icons, false);
  set.Add("solve.gkt", EncodeTextTable(solve));
  set.Add("Info.gkt", EncodeTextTable(info));
  return types;
}

}  // namespace builder
