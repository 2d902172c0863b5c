// Machines made in code, for the tests and the data-set builder: a reset of
// every machine singleton, part types and animations installed through real
// files, a small original set of types, a recording sound device; with the
// driver (machine_driver.h) for placing parts and running them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/soundroute.h"
#include "game/machine/model/part.h"
#include "game/machine/sim/rope.h"
#include "tests/support/machine/machine_driver.h"
#include "tools/partfile/partfile_writer.h"

namespace machine_fixture {

// Hooks, part types, a fresh pool of 175 records, empty lists, goals, hint
// block and machine settings (air 67, gravity 272 applied to the types).
// Call after pf::headless::Reset when files are involved.
void ResetMachine();

// Writes "Part%d.par" into the current folder of the headless drive and loads
// it into the type's descriptor; then applies the machine's air and gravity.
bool InstallPartType(const partfile::Properties& properties);
// Property data of a type with one convex polygon outline.
partfile::Properties TypeWithOutline(int32_t type, uint16_t density, uint16_t weight, uint16_t elasticity,
                                     uint16_t friction, int32_t spriteW, int32_t spriteH,
                                     std::vector<partfile::Point> outline);
// An octagon inscribed in a size x size box.
std::vector<partfile::Point> Octagon(int32_t size);
// The rectangle (0,0)-(w-1,h-1).
std::vector<partfile::Point> Box(int32_t w, int32_t h);

// Writes "PART%d.gka" into the current folder: one frame per rectangle (its
// position and size in the animation, drawn as a filled rectangle outlined in
// colour 1), with the given sequences (start frame, id); then loads it into
// PartAnimTable. Frame i is filled with fills[i] (the last for the frames past
// them), colour 2 without fills.
struct AnimSequence {
  uint16_t start, id;
};
bool InstallPartAnim(int32_t type, const std::vector<PartRect>& frames, const std::vector<AnimSequence>& sequences = {},
                     const std::vector<int32_t>& fills = {});

// A small original set of part types (animations and property files):
//   0 ball: 16 x 16 octagon, density 66, weight 100, elasticity 128, friction 32, 8 frames;
//   1 wall piece: elasticity 64, friction 64 (its outline is the placed box);
//   2 ramp: a 64 x 32 right triangle rising to the left, elasticity 0, friction 16;
//   7 pulley: 4 frames of 20 x 20, no outline;
//   11 bucket: 32 x 32 box, density 66, weight 500, elasticity 0, friction 128;
//   23 anchor: 1 frame of 16 x 16; 103 block: 32 x 32 box, weight 1000, friction 128.
// Rope ties (the behaviours' set-up, not built yet) are set by TieRope's callers.
void InstallDemoTypes();
// The same set as files: (file name, bytes) of every "PART%d.gka" and
// "Part%d.par", for writing into a data folder.
struct NamedFile {
  std::string name;
  std::vector<uint8_t> bytes;
};
std::vector<NamedFile> DemoTypeFiles();
// The bytes of the animation InstallPartAnim writes.
std::vector<uint8_t> PartAnimBytes(const std::vector<PartRect>& frames, const std::vector<AnimSequence>& sequences = {},
                                   const std::vector<int32_t>& fills = {});

// A sound device over the effect ids 3000 to 3999 that records "play <id>
// <flags>", "stop <id>" and "load <id>"; IsPlaying answers `playing`.
class RecordingEffects : public GKSoundDevice {
 public:
  RecordingEffects() : GKSoundDevice(3000, 999) {}
  int32_t Play(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume, int32_t frequency) override {
    log.push_back("play " + std::to_string(id) + " " + std::to_string(flags));
    return playResult;
  }
  void Stop(int32_t id) override { log.push_back("stop " + std::to_string(id)); }
  bool Load(int32_t id) override { return log.push_back("load " + std::to_string(id)), true; }
  int32_t IsPlaying(int32_t id) override { return playing; }
  std::vector<std::string> log;
  int32_t playResult = 1;
  int32_t playing = 0;
};

}  // namespace machine_fixture
