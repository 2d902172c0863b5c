// Machines placed and run in code: parts put on the playfield, ropes over
// pulleys and belts joined as the editor joins them, and a small driver that
// runs a machine frame by frame through the simulation step, without the run
// loop and without drawing. It needs only the machine library (the
// benchmarks build it in too).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/machine/model/part.h"
#include "game/machine/sim/rope.h"

namespace machine_fixture {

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

// Frames of a running machine: the simulation step and the previous-state
// copy; the redraw marks are cleared as the drawing would.
void StepMachine(int32_t frames = 1);

// Parts in the static, moving and bin lists: with the free records, the pool.
int32_t PartsInLists();

// Every field of every playfield part, in walk order, for before/after checks
// (pointers as file indices).
std::string DescribeMachine();

}  // namespace machine_fixture
