// The fire and signal parts the running-machine benchmarks add: lit flames
// behind blowtorches heating charges on the floor (which break it), switches
// on the flames, a sensor by the first flame and see-saws under the balls.
#pragma once

#include <cstdint>
#include <vector>

#include "game/machine/sim/physics.h"
#include "tests/support/machine/playfield_fixture.h"

// floorY: the top of the floor the flames, torches and charges stand on;
// sets: how many flames with their torch, charge, switch and see-saw.
inline void AddFireParts(int32_t floorY, int32_t sets = 4) {
  using namespace machine_fixture;
  InstallColouredAnim(41, std::vector<PartRect>(6, PartRect{0, 0, 72, 66}), {80});
  InstallColouredAnim(45, std::vector<PartRect>(8, PartRect{0, 0, 48, 24}), {81}, {{2, 2}});
  InstallPartType(TypeWithOutline(45, 66, 20, 0, 64, 48, 24, Box(48, 24)));
  InstallColouredAnim(19, std::vector<PartRect>(40, PartRect{0, 0, 24, 16}), {82});
  InstallPartType(TypeWithOutline(19, 66, 20, 0, 64, 24, 16, Box(24, 16)));
  InstallColouredAnim(30, {PartRect{0, 0, 40, 24}}, {83});
  InstallPartType(TypeWithOutline(30, 0, 0, 0, 64, 40, 24, Box(40, 24)));
  InstallColouredAnim(21, std::vector<PartRect>(8, PartRect{0, 0, 16, 32}), {84});
  InstallPartType(TypeWithOutline(21, 0, 0, 0, 64, 16, 32, Box(16, 32)));
  InstallColouredAnim(38, std::vector<PartRect>(12, PartRect{0, 0, 32, 32}), {85},
                      {{0, 1}, {4, 2}, {6, 3}, {8, 4}, {10, 5}});
  InstallColouredAnim(3, std::vector<PartRect>(3, PartRect{0, 0, 80, 34}), {86});
  InstallPartType(TypeWithOutline(3, 0, 0, 0, 64, 80, 34, Box(80, 20)));
  ComputeTypeGravity();
  for (int32_t i = 0; i < sets; ++i) {
    const int32_t x = 40 + i * 150;
    Part* flame = PlacePart(45, x, floorY - 24);
    flame->startMode = 1;
    PlacePart(30, x + 50, floorY - 24);
    PlacePart(19, x + 101, floorY - 16);
    Part* sw = PlacePart(21, x + 20, 100);
    sw->links[4] = flame;
    PlacePart(3, 60 + i * 140, 120, -1, -1, 1);
  }
  PlacePart(38, 100, floorY - 54);
}
