/*
 * Brings the machine's global state to a known start and supplies made-up part types for it. Types
 * and animations are encoded to bytes, written to the current folder of the headless drive and
 * read back through the game's own loaders. InstallDemoTypes and DemoTypeFiles draw on one table,
 * the first loading the set and the second returning its files. ResetMachine should come before
 * any installing, since it releases the animations and resets the type table.
 */
#include "tests/support/machine/machine_fixture.h"

#include <cstdio>

#include "game/machine/model/goals.h"
#include "game/machine/machinehooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/sim/runcontrol.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "tests/support/graphics/gka_writer.h"

namespace machine_fixture {

// Run control, erase rectangles and draw layers are reset before the part pool is released, as
// they may refer to parts. The new pool is made only after the type table has been reset.
void ResetMachine() {
  ResetMachineHooks();
  ResetRunControl();
  ReleaseEraseRects();
  ClearDrawLayers();
  PlayfieldScrollX = PlayfieldScrollY = 0;
  ReleasePartPool();
  for (int32_t t = 0; t < kPartTypeCount; ++t) ReleasePartAnim(t);
  ResetPartTypeTable();
  InitPartPool(kPartPoolSize);
  Goals = GoalTable{};
  gFileHooks.clearHints();
  Machine = MachineSettings{0, 106, {}, {}, 67, 272, 568, 378, 1012};
  ClearMachineTexts();
  ResetMachineSettings();
  MachineFileName[0] = 0;
  MachineFileMagic = 0;
  MachineFileVersion = 0;
  SelectedPart = nullptr;
}

// Saves the properties as a file and loads the type from it, freeing the type's old data first.
// Gravity is computed again because the loaded type brings new properties. False means that the
// path did not resolve or the file was not saved, and the loaded type is then unchanged.
bool InstallPartType(const partfile::Properties& properties) {
  const std::string win = pf::fs::CurrentFolder() + "\\" + partfile::FileName(properties.type);
  const std::string host = pf::headless::HostPath(win);
  if (host.empty() || !partfile::Save(properties, host)) return false;
  FreePartType(properties.type);
  LoadPartType(properties.type);
  ComputeTypeGravity();
  return true;
}

std::vector<uint8_t> PartAnimBytes(const std::vector<PartRect>& frames, const std::vector<AnimSequence>& sequences,
                                   const std::vector<int32_t>& fills) {
  fixture::GkaAnim anim;
  int32_t w = 0, h = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const PartRect& r = frames[i];
    fixture::GkaFrame f;
    f.x = static_cast<int16_t>(r.x);
    f.y = static_cast<int16_t>(r.y);
    f.w = static_cast<int16_t>(r.w);
    f.h = static_cast<int16_t>(r.h);
    // With fills {5, 9} and four frames, the frames get 5, 9, 9, 9.
    const int32_t fill = fills.empty() ? 2 : fills[i < fills.size() ? i : fills.size() - 1];
    f.ops = fixture::gka::Rect(0, 0, r.w, r.h, 1, 0x8000 | fill);
    anim.frames.push_back(f);
    // The animation is as large as the furthest right and bottom edges: frames of 16 x 16 at (0,
    // 0) and 20 x 20 at (10, 4) give 30 x 24.
    if (r.x + r.w > w) w = r.x + r.w;
    if (r.y + r.h > h) h = r.y + r.h;
  }
  anim.width = static_cast<uint16_t>(w);
  anim.height = static_cast<uint16_t>(h);
  for (const AnimSequence& s : sequences) anim.sequences.push_back(fixture::GkaSequence{s.start, s.id});
  return fixture::WriteGka(anim);
}

namespace {

std::string AnimName(int32_t type) {
  char name[32];
  std::snprintf(name, sizeof(name), "PART%d.gka", static_cast<int>(type));
  return name;
}

bool WriteCurrentFolder(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string host = pf::headless::HostPath(pf::fs::CurrentFolder() + "\\" + name);
  if (host.empty()) return false;
  std::FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and a failing close counts as a failed write,
  // since buffered bytes may only reach the disk then.
  return std::fclose(f) == 0 && ok;
}

// One entry serves both the installed set and the returned files, so the two stay the same.
struct DemoType {
  int32_t type;
  std::vector<PartRect> frames;  // empty: no animation
  partfile::Properties properties;
};

std::vector<DemoType> DemoTypes() {
  // The wall piece has no outline of its own; it can be sized from 16 to 640 in both directions.
  partfile::Properties wall = TypeWithOutline(1, 0, 0, 64, 64, 0, 0, {});
  wall.minWidth = wall.minHeight = 16;
  wall.maxWidth = wall.maxHeight = 640;
  return {
      {0, std::vector<PartRect>(8, PartRect{0, 0, 16, 16}), TypeWithOutline(0, 66, 100, 128, 32, 16, 16, Octagon(16))},
      {1, {}, wall},
      {2, {PartRect{0, 0, 64, 32}}, TypeWithOutline(2, 0, 0, 0, 16, 64, 32, {{0, 0}, {63, 31}, {0, 31}})},
      {7, std::vector<PartRect>(4, PartRect{0, 0, 20, 20}), TypeWithOutline(7, 0, 0, 0, 0, 20, 20, {})},
      {11, {PartRect{0, 0, 32, 32}}, TypeWithOutline(11, 66, 500, 0, 128, 32, 32, Box(32, 32))},
      {23, {PartRect{0, 0, 16, 16}}, TypeWithOutline(23, 0, 0, 0, 0, 16, 16, {})},
      {103, {PartRect{0, 0, 32, 32}}, TypeWithOutline(103, 66, 1000, 0, 128, 32, 32, Box(32, 32))},
  };
}

}  // namespace

// Success is judged by whether the type has an animation after loading, not just by the written
// file.
bool InstallPartAnim(int32_t type, const std::vector<PartRect>& frames, const std::vector<AnimSequence>& sequences,
                     const std::vector<int32_t>& fills) {
  if (!WriteCurrentFolder(AnimName(type), PartAnimBytes(frames, sequences, fills))) return false;
  LoadPartAnim(type);
  return HasPartAnim(type);
}

void InstallDemoTypes() {
  for (const DemoType& d : DemoTypes()) {
    if (!d.frames.empty()) InstallPartAnim(d.type, d.frames);
    InstallPartType(d.properties);
  }
}

std::vector<NamedFile> DemoTypeFiles() {
  std::vector<NamedFile> files;
  for (const DemoType& d : DemoTypes()) {
    if (!d.frames.empty()) files.push_back({AnimName(d.type), PartAnimBytes(d.frames)});
    // Encoded in memory, so nothing is written to the headless drive here.
    files.push_back({partfile::FileName(d.type), partfile::Encode(d.properties)});
  }
  return files;
}

partfile::Properties TypeWithOutline(int32_t type, uint16_t density, uint16_t weight, uint16_t elasticity,
                                     uint16_t friction, int32_t spriteW, int32_t spriteH,
                                     std::vector<partfile::Point> outline) {
  partfile::Properties p;
  p.type = static_cast<uint16_t>(type);
  p.density = density;
  p.weight = weight;
  p.elasticity = elasticity;
  p.friction = friction;
  p.spriteWidth = static_cast<uint16_t>(spriteW);
  p.spriteHeight = static_cast<uint16_t>(spriteH);
  // An empty outline leaves the type with no shapes at all, rather than one shape without points.
  if (!outline.empty()) p.shapes.push_back(std::move(outline));
  return p;
}

// The corners are cut by a third of the size, rounded down. Size 16 gives c = 5 and m = 15, so the
// points run (5, 0), (10, 0), (15, 5), (15, 10), (10, 15), (5, 15), (0, 10), (0, 5).
std::vector<partfile::Point> Octagon(int32_t size) {
  const int32_t c = size / 3, m = size - 1;
  return {{c, 0}, {m - c, 0}, {m, c}, {m, m - c}, {m - c, m}, {c, m}, {0, m - c}, {0, c}};
}

std::vector<partfile::Point> Box(int32_t w, int32_t h) { return {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}}; }

}  // namespace machine_fixture
