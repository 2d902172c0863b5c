// Machines made in code, for the tests and the data-set builder: a reset of
// every machine singleton, part types installed through real property files,
// parts placed on the playfield, ropes over pulleys and belts joined as the
// editor would join them, and a small driver that runs a machine frame by
// frame from the physics, collision and rope calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/soundroute.h"
#include "game/machine/part.h"
#include "game/machine/rope.h"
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
// position and size in the animation, drawn as a filled rectangle), with the
// given sequences (start frame, id); then loads it into PartAnimTable.
struct AnimSequence {
  uint16_t start, id;
};
bool InstallPartAnim(int32_t type, const std::vector<PartRect>& frames, const std::vector<AnimSequence>& sequences = {});

// A small original set of part types (animations and property files):
//   0 ball: 16 x 16 octagon, density 66, weight 100, elasticity 128, friction 32, 8 frames;
//   1 wall piece: elasticity 64, friction 64 (its outline is the placed box);
//   2 ramp: a 64 x 32 right triangle rising to the left, elasticity 0, friction 16;
//   7 pulley: 4 frames of 20 x 20, no outline;
//   11 bucket: 32 x 32 box, density 66, weight 500, elasticity 0, friction 128;
//   23 anchor: 1 frame of 16 x 16; 103 block: 32 x 32 box, weight 1000, friction 128.
// Rope ties (the behaviours' set-up, not built yet) are set by TieRope's callers.
void InstallDemoTypes();

// A part at (x, y) in state `state`, its start values set, in its list. w and
// h (when not negative) give the placed size. A part whose type has vertices
// but no outline table gets the rectangle of its size as its own outline.
Part* PlacePart(int32_t type, int32_t x, int32_t y, int32_t w = -1, int32_t h = -1, int32_t state = 0);
// The same part put into the moving list whatever its type's class (a box
// made from a wall-piece type, say).
Part* PlaceMovingPart(int32_t type, int32_t x, int32_t y, int32_t w = -1, int32_t h = -1);
// The rectangle of the part's size as its own outline (types without a table).
void SetBoxOutline(Part* part);

// A rope (type 10) from a's slot to b's slot over the pulleys in order, linked
// as the editor links it, measured, and in the static list.
Part* TieRope(Part* a, int32_t slotA, const std::vector<Part*>& pulleys, Part* b, int32_t slotB);
// A belt (type 8) over two wheels.
Part* HookBelt(Part* wheelA, Part* wheelB);

// One frame of a running machine: gravity, move and collide (with rope
// tension), contact responses, redraw marks and the previous-state copy.
void StepMachine(int32_t frames = 1);
// The simulation step's per-part calls, for tests that need them alone.
void MovePart(Part* part);
void ResolvePartContact(Part* part);

// A sound device over the effect ids 3000 to 3999 that records "play <id>
// <flags>" and "stop <id>"; IsPlaying answers `playing`.
class RecordingEffects : public GKSoundDevice {
 public:
  RecordingEffects() : GKSoundDevice(3000, 999) {}
  int32_t Play(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume, int32_t frequency) override {
    log.push_back("play " + std::to_string(id) + " " + std::to_string(flags));
    return playResult;
  }
  void Stop(int32_t id) override { log.push_back("stop " + std::to_string(id)); }
  int32_t IsPlaying(int32_t id) override { return playing; }
  std::vector<std::string> log;
  int32_t playResult = 1;
  int32_t playing = 0;
};

// Every field of every playfield part, in walk order, for before/after checks
// (pointers as file indices).
std::string DescribeMachine();

}  // namespace machine_fixture
