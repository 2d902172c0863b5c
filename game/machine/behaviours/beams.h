// Light beams: emitters (red, green, blue) and the colour mixer trace a path
// of at most 16 segments that mirrors turn; each step the beam stops at the
// first part in its way, switches on what it reaches and heats fuse points.
#pragma once

#include <cstdint>

#include "game/machine/model/fixed.h"
#include "game/machine/model/part.h"

constexpr int32_t kBeamSegments = 16;
constexpr int32_t kBeamNotCut = -4096;

inline bool IsBeamEmitter(int32_t type) { return type == 91 || type == 92 || type == 93 || type == 95; }
// Whether the segment start -> end crosses the part's outline; end becomes
// the nearest counted crossing and edge its outline edge.
bool BeamHitsPart(const Part* part, const Point& start, Point& end, int32_t& edge);
// The emitter's direction (0 right, 1 down, 2 left, 3 up).
int32_t BeamDirection(const Part* emitter);
// Traces the path from the emitter in its direction into its points; the
// segment count goes into counter.
void TraceBeam(Part* emitter);
// One step of the beam: the cut, the delivery to the part hit, the heat.
void UpdateBeam(Part* emitter);
// Colour bits of the emitter (the mixer's: its mode) and the receiver code.
int32_t BeamColourBits(const Part* emitter);
int32_t BeamReceiverCode(const Part* emitter);
// The emitter's points, null without its record.
inline BeamPoints* BeamPath(const Part* p) {
  return p && IsBeamEmitter(p->type) ? static_cast<BeamPoints*>(p->extra) : nullptr;
}
void InstallBeamBehaviours();
