// Scenery whose behaviour is a choice of shape or picture: width-sized parts
// (2, 99-102, 126), the four-orientation part 47, tiled backdrops (121-124
// and 203, 205, 271, 280), the overlay part 71, the rope anchor 23 and the
// switched decorations 107 and 67.
#pragma once

#include <cstdint>

struct Part;

// The type-wide idle countdown of the rope anchor back to its start (120).
void ResetSceneryCountdowns();
// A backdrop's tiles in the current buffer's clip, aligned to the buffer grid.
void DrawBackdrop(Part* part, int32_t layer);

void InstallSceneryBehaviours();
