// Explosives, flames and rockets: the explosion effect and the walls it
// breaks, charges, the fragile and the poppable part, rockets, the firework,
// the hot-air balloon, the cannon, flames and the blowtorch.
//
// Not built yet: a burst balloon does not hand its rope over to a free rope
// end (it only stops resisting pulls, so what hangs from it falls), and the
// blowtorch draws only its sprite, not the flame triangle to its target.
// The fragile part's effect comes from the spent-spare pool like every other
// spawn (ObtainPart), not from a fresh record.
#pragma once

#include <cstdint>

struct Part;

// The effect's gap in a wall. The wall keeps its placed size in
// placedWidth and placedHeight and its start position, from which the rewind
// gives it back whole.
void BreakWall(Part* wall, Part* effect);
// Type 15: to its burst frame, outline dropped; only while intact.
void PopPart(Part* part);
// Type 74: an effect where it was, then out of play.
void BreakFragilePart(Part* part);
// The rocket orientation (types 36, 70) or cannon orientation (18) whose
// rest frame is the part's startState; 0 when none is.
int32_t RestOrientation(const Part* part);
// Whether a part of type 25, 29, 34, 36, 41, 45, 70, 75, 78, 79, 80, 109 or
// 138 burns (what the flame sensor and the blowtorch look for).
bool FlameIsBurning(const Part* part);
void ResetExplosiveCountdowns();
void InstallExplosiveBehaviours();
