// Programmable parts: the ball with its own physical properties, the shooter
// with its number of shots, the colour box and the letter; the colour table
// the colour box shares with the machine's background.
#pragma once

#include <cstdint>

#include "engine/graphics/color.h"

class GKPalette;
struct Part;

constexpr int32_t kColourChoices = 39;

// Type 87's set-up: the property record (0 when it cannot be had); a null
// part is accepted.
int32_t InitBallProperties(Part* part);
// The colour of choice (0 to 38), or with a negative choice the colour of the
// part's own colour number; 0 for a number that is none of the 44 known.
GKColor GetColorRectColor(const Part* part, int32_t choice);
// The part's value becomes the colour number of choice; the previous number.
int32_t SetColorRectChoice(Part* part, int32_t choice);
// The choice showing a background colour, else 8. A palette index is looked
// up in `palette` (the game palette; none: 8). Both sides are compared as
// 15-bit colours, so that a palette entry can match a choice at all.
int32_t FindBackgroundChoice(GKColor colour, const GKPalette* palette);
GKColor GetBackgroundColor(int32_t choice);
// The letter's font, loaded by the type-wide set-up (null without the file).
void ReleaseLetterFont();
void InstallProgrammableBehaviours();
