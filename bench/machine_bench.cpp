// One simulation step of a pile of parts in a walled box, with collisions and
// contact responses, beside the same parts moved by physics alone.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/machine/machinehooks.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/physics.h"
#include "pf/headless.h"
#include "tests/support/machine/machine_driver.h"

namespace {

using machine_fixture::PlaceMovingPart;
using machine_fixture::PlacePart;

// movers boxes of 16 x 16 (wall-piece outlines) dropped into a box of three
// walls; the pile is left to settle first.
void BuildPile(int32_t movers) {
  pf::headless::Reset();
  ResetMachineHooks();
  ReleasePartPool();
  ResetPartTypeTable();
  InitPartPool(kPartPoolSize);
  PartType* t = PartTypeTable[1];
  t->density = 66;
  t->weight = 100;
  t->elasticity = 64;
  t->friction = 64;
  ResetMachineSettings();
  PlacePart(1, 0, 380, 640, 16);
  PlacePart(1, 0, 0, 16, 380);
  PlacePart(1, 624, 0, 16, 380);
  for (int32_t i = 0; i < movers; ++i) PlaceMovingPart(1, 24 + (i % 24) * 24, 360 - (i / 24) * 24, 16, 16);
  ResetPartsToStart();
  SavePreviousState();
  machine_fixture::StepMachine(200);
}

int32_t Movers(int64_t parts) { return static_cast<int32_t>(parts) - 3; }

void BM_CollisionAndPhysics(benchmark::State& state) {
  BuildPile(Movers(state.range(0)));
  for (auto _ : state) machine_fixture::StepMachine(1);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same parts, at rest in the air: gravity and motion without collisions.
void BM_PhysicsOnly(benchmark::State& state) {
  BuildPile(Movers(state.range(0)));
  PartTypeTable[1]->gravity = 0;
  for (Part* p = MovingPartList.next; p; p = p->next) {
    p->velX = p->velY = 0;
    p->flags &= ~PF_CONTACT_BITS;
  }
  RunState = RUN_RUNNING;
  for (auto _ : state) {
    for (Part* p = MovingPartList.next; p; p = p->next) {
      ApplyGravity(p);
      IntegrateMotion(p);
    }
    SavePreviousState();
    benchmark::ClobberMemory();
  }
  RunState = RUN_STOPPED;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_CollisionAndPhysics)->Arg(10)->Arg(50)->Arg(100)->Arg(175);
BENCHMARK(BM_PhysicsOnly)->Arg(10)->Arg(50)->Arg(100)->Arg(175);

}  // namespace
