// Part types for the behaviour tests: an animation of n equal frames with
// sequences and a property file with one outline (or none), installed
// through the real files; a floor of wall pieces.
#pragma once

#include <memory>
#include <vector>

#include "engine/graphics/buffer.h"
#include "game/machine/draw/machinedraw.h"

#include "game/machine/model/partlist.h"
#include "tests/support/machine/machine_test.h"
#include "tests/support/machine/playfield_fixture.h"

namespace behaviour_test {

using machine_fixture::AnimSequence;

// n frames of w x h with the sequences, and the outline shapes (flag: the
// outline flags, 0x08 mirrored set).
inline void InstallType(int32_t type, int32_t frames, int32_t w, int32_t h, const std::vector<AnimSequence>& seqs,
                        std::vector<std::vector<partfile::Point>> shapes, uint16_t weight = 100,
                        uint16_t flags = 0) {
  machine_fixture::InstallPartAnim(type, std::vector<PartRect>(static_cast<size_t>(frames), PartRect{0, 0, w, h}),
                                   seqs);
  partfile::Properties p = machine_fixture::TypeWithOutline(type, 66, weight, 64, 64, w, h, {});
  p.shapes = std::move(shapes);
  p.outlineFlags = flags;
  machine_fixture::InstallPartType(p);
}

// Drawing tests: the drawing machine's playfield as the current buffer, no
// scroll.
class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field = machine_fixture::StartDrawingMachine();
    previous = GKSetCurrentBuffer(&field->buffer());
    PlayfieldScrollX = PlayfieldScrollY = 0;
  }
  void TearDown() override {
    GKSetCurrentBuffer(previous);
    field.reset();
    machine_fixture::ResetMachine();
  }
  std::unique_ptr<machine_fixture::Playfield> field;
  GKBuffer* previous = nullptr;
};

// After a part let its rope go: the spawned free end (type 49) that took the
// rope where its end A was, over the pulley; null (with failures) when there
// is none.
inline Part* RopeHandedToFreeEnd(const Part* holder, const RopeRecord* r, const RopePoint& end, const Part* pulley) {
  Part* free = nullptr;
  for (Part* p = FirstPart(kMovingMask); p; p = NextPart(p, kMovingMask))
    if (p->type == 49) free = p;
  EXPECT_NE(free, nullptr);
  if (!free) return nullptr;
  EXPECT_TRUE(free->flags & PF_SPAWNED);
  EXPECT_EQ(free->prevX, end.x);
  EXPECT_EQ(free->prevY, end.y);
  EXPECT_EQ(r->endA, free);
  EXPECT_EQ(holder->ropes[0], nullptr);
  EXPECT_EQ(pulley->links[1], free);
  return free;
}

}  // namespace behaviour_test
