// Part animations: the animation of each part type id ("PART%d.gka"), whose
// frames are the part's states, with the frame and sequence queries the machine
// code needs.
#pragma once

#include <cstdint>

#include "game/machine/part.h"

class PimAnim;

extern PimAnim* PartAnimTable[kPartTypeCount];

// Releases the type's animation and clears its entry.
void ReleasePartAnim(int32_t type);
// Whether the type has an animation.
bool HasPartAnim(int32_t type);
// Frame n's rectangle; false (and an empty rectangle) without an animation or
// such a frame.
bool GetPartFrameRect(int32_t type, int32_t frame, PartRect& rect);
// Start frame of a sequence id (-1: the frame count); 0 without an animation.
int32_t GetPartSequenceStart(int32_t type, int32_t id);
// Loads "PART%d.gka" into the type's entry (null when missing).
void LoadPartAnim(int32_t type);
