// Pipes: elbows (57), straight pipes (97), crosses (98) and junctions (88).
// A part that enters an open end is carried through the whole chain at once
// and comes out of the last piece after a delay that grows with the chain.
#pragma once

#include <cstdint>

struct Part;

// Travel directions.
enum PipeDirection : int32_t { PIPE_RIGHT = 0, PIPE_LEFT = 1, PIPE_DOWN = 2, PIPE_UP = 3 };

constexpr int32_t kPipeWalkLimit = 401;  // pieces one walk follows at most

struct PipeConnection {
  int32_t inX, inY;    // inlet, relative to the piece
  int32_t outX, outY;  // outlet
  int32_t leaves;      // direction the part leaves in
};
// The piece's connection for travel direction d; false when it cannot be
// entered so.
bool GetPipeConnection(const Part* piece, int32_t d, PipeConnection& c);
// The junction's outlet direction (type 88).
int32_t JunctionExitDirection(const Part* junction);
// Carries part through the chain that starts at pipe, entered in direction
// d: 1 when it was taken in (it may have left play), 0 when refused.
int32_t SendIntoPipe(Part* part, Part* pipe, int32_t d);
// Places the part in the outlet mouth of the last piece with its new speed.
void ExitPipe(Part* last, Part* part, int32_t d, int32_t outX, int32_t outY, bool junction, bool elbow);

void InstallPipeBehaviours();
