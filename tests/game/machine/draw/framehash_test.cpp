// Frame by frame, the running machine's state, its queued erase rectangles,
// the buffer's dirty list and every pixel, hashed and compared with the
// values the plain list walks and part loops gave: the fast paths of the
// simulation and the redraw must leave every result as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/graphics/buffer.h"
#include "engine/graphics/dirty.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/files/machinefile.h"
#include "game/machine/machinehooks.h"
#include "game/machine/model/fixed.h"
#include "game/machine/model/partlist.h"
#include "game/machine/sim/simstep.h"
#include "tests/support/machine/playfield_fixture.h"

namespace {

using namespace machine_fixture;

// Order matters as well as content, so the same values visited in another sequence give another
// hash. A multiplication carries changes only towards the high bits, so the shift folds them back
// into the low ones before the next value.
struct Hash {
  uint64_t h = 1469598103934665603ull;
  void Add(uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
    h ^= h >> 29;
  }
  // A part goes in by its PartFileIndex number, because its address could differ between runs of
  // the same machine.
  void Add(const void* p) { Add(static_cast<uint64_t>(static_cast<int64_t>(PartFileIndex(static_cast<const Part*>(p))))); }
};

// The walk's own order enters the hash, so parts that are relinked in another order change it even
// when every field is equal.
void HashParts(Hash& h) {
  for (const Part* p = FirstPart(kPlayfieldMask); p; p = NextPart(p, kMovingMask)) {
    // Widening to int64_t keeps the sign: a velocity of -1 is hashed as 64 one bits.
    for (int64_t v : {int64_t{p->type}, int64_t{p->flags}, int64_t{p->extFlags}, int64_t{p->roleFlags},
                      int64_t{p->state}, int64_t{p->prevState}, int64_t{p->prevState2}, int64_t{p->mode},
                      int64_t{p->redrawLevel}, int64_t{p->subX}, int64_t{p->subY}, int64_t{p->x}, int64_t{p->y},
                      int64_t{p->prevX}, int64_t{p->prevY}, int64_t{p->drawX}, int64_t{p->drawY},
                      int64_t{p->prevDrawX}, int64_t{p->prevDrawY}, int64_t{p->velX}, int64_t{p->velY},
                      int64_t{p->weight}, int64_t{p->momentum}, int64_t{p->shapeWidth}, int64_t{p->shapeHeight},
                      int64_t{p->prevShapeWidth}, int64_t{p->prevShapeHeight}, int64_t{p->drawRect.x},
                      int64_t{p->drawRect.y}, int64_t{p->drawRect.w}, int64_t{p->drawRect.h}, int64_t{p->width},
                      int64_t{p->height}, int64_t{p->contactEndA}, int64_t{p->contactEndB},
                      int64_t{p->contactAngle}, int64_t{p->contactEdge}, int64_t{p->value}, int64_t{p->counter}})
      h.Add(static_cast<uint64_t>(v));
    h.Add(p->contact);
    for (const Part* l : p->links) h.Add(l);
  }
}

void HashQueues(Hash& h, GKBuffer& b) {
  for (const EraseRect* n = PendingEraseRects; n; n = n->next)
    for (int64_t v : {int64_t{n->x1}, int64_t{n->y1}, int64_t{n->x2}, int64_t{n->y2}, int64_t{n->measure},
                      int64_t{n->kind}})
      h.Add(static_cast<uint64_t>(v));
  // Marks the end of the erase queue, even an empty one, so that its values can't run on unnoticed
  // into those of the dirty list.
  h.Add(0xE0Full);
  if (const GKDirty* d = b.GetDirtyList()) {
    for (const GKDirtyRect* r = d->First(); r; r = r->next)
      for (int64_t v : {int64_t{r->left}, int64_t{r->top}, int64_t{r->right}, int64_t{r->bottom}, int64_t{r->area}})
        h.Add(static_cast<uint64_t>(v));
    h.Add(d->GetArea());
    const GKRect bounds = d->GetBounds();
    for (int32_t v : {bounds.x, bounds.y, bounds.w, bounds.h}) h.Add(static_cast<uint64_t>(v));
  }
}

void HashPixels(Hash& h, const GKBuffer& b) {
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    const uint8_t* row = b.PixelAddress(0, y);
    // Four 16-bit pixels make one 8-byte word, so a 640 pixel row takes 160 steps. The copy avoids
    // reading through a misaligned pointer.
    for (int32_t x = 0; x + 4 <= b.GetWidth(); x += 4) {
      uint64_t v;
      std::memcpy(&v, row + x * 2, 8);
      h.Add(v);
    }
  }
}

// One frame as the run loop has it, hashing the queues before the buffer's
// list is emptied.
void Frame(Playfield& field, Hash& h) {
  SimulationStep();
  MarkMoversOverFrontParts();
  MarkPartsUnderEraseRects();
  EraseExpiredRects();
  DrawMachine(false);
  ReleaseDrawnRects();
  HashQueues(h, field.buffer());
  field.buffer().ClearDirty();
  SavePreviousState();
  // Comes after SavePreviousState, so the previous-state fields are hashed as the next frame will
  // find them.
  HashParts(h);
}

// Kicks a few moving parts now and then, so the machine never settles.
void Kick(int32_t frame, uint32_t& seed) {
  // Kicks come at frames 3, 18, 33 and so on.
  if (frame % 15 != 3) return;
  int32_t i = 0;
  for (Part* p = MovingPartList.next; p; p = p->next, ++i) {
    // Unsigned wrap-around makes the sequence repeatable. The seed advances for skipped parts too,
    // so who gets kicked depends on the number and order of moving parts.
    seed = seed * 1103515245u + 12345u;
    if ((seed >> 16) % 9 != 0) continue;
    // The x change lies between -600 and 599. The y change only subtracts, 0 to 899, which is
    // upwards.
    p->velX = Add(p->velX, static_cast<int32_t>((seed >> 8) % 1200) - 600);
    p->velY = Sub(p->velY, static_cast<int32_t>((seed >> 4) % 900));
  }
}

// Hashes at frames 300, 600 (the rewind comes after it), 900 and 1200.
std::vector<uint64_t> RunAndHash(void (*build)(), int32_t frames) {
  auto field = StartDrawingMachine();
  build();
  GKBuffer* previous = GKSetCurrentBuffer(&field->buffer());
  // Paints the whole playfield first, then drops the resulting dirty list so that frame 1 hashes
  // only its own changes.
  InvalidatePlayfield(1);
  RedrawPlayfield();
  field->buffer().ClearDirty();
  RunState = RUN_RUNNING;
  Hash h;
  uint32_t seed = 7;
  std::vector<uint64_t> marks;
  for (int32_t f = 1; f <= frames; ++f) {
    Kick(f, seed);
    Frame(*field, h);
    // The hash is never reset, so a difference at frame 310 leaves the first mark alone and alters
    // those from frame 600 on. Pixels are hashed only here, the rest each frame.
    if (f % 300 == 0) {
      HashPixels(h, field->buffer());
      marks.push_back(h.h);
    }
    // The mark for 600 is already stored, so the rewind shows up first in the one for 900. The
    // seed runs on, giving the second half different kicks.
    if (f == 600) {
      RewindRun();
      InvalidatePlayfield(1);
      RedrawPlayfield();
      HashQueues(h, field->buffer());
      field->buffer().ClearDirty();
    }
  }
  RunState = RUN_STOPPED;
  // Must precede the reset, or the current buffer would point into a destroyed playfield.
  GKSetCurrentBuffer(previous);
  field.reset();
  ResetMachine();
  return marks;
}

TEST(FrameHashTest, CrowdedMachineRunsAndDrawsAsBefore) {
  const std::vector<uint64_t> marks = RunAndHash([] { BuildCrowdedMachine(175); }, 1200);
  const std::vector<uint64_t> want = {0xc292ecf1837f70efull, 0xada91067aa9157dfull, 0x4a3295d9f9c9f5b9ull,
                                      0x67e789b4d6d1f05full};
  EXPECT_EQ(marks, want);
}

TEST(FrameHashTest, DemoMachineRunsAndDrawsAsBefore) {
  const std::vector<uint64_t> marks = RunAndHash([] { BuildDemoMachine(); }, 1200);
  const std::vector<uint64_t> want = {0xcda4515534abc790ull, 0x974bcbe6141038e4ull, 0xa8d850745e47ac9eull,
                                      0xf22dce888a8a9c53ull};
  EXPECT_EQ(marks, want);
}

}  // namespace
