// Part animations: every part type id has an animation "PART%d.gka" whose
// frames are the part's states. PimAnim maps the small sound numbers of part
// animations to effect ids and keeps looping part sounds alive only while some
// animation keeps asking for them.
#pragma once

#include <cstdint>

#include "engine/graphics/anim.h"
#include "game/machine/model/part.h"

class PimAnim : public GKAnim {
 public:
  // Once per frame: a looping sound not triggered since the last update is
  // stopped at this one.
  static void UpdateLoopingSounds();
  // Stops nothing; forgets every looping sound (exit, tests).
  static void ClearLoopingSounds();
  // Entries of the looping-sound list (tests).
  static int32_t LoopingSoundCount();

  // Sound numbers below 200 become effect 3800 + number, looping.
  int32_t PlaySound(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume,
                    int32_t frequency) override;
};

// A PimAnim read from the file, or null.
PimAnim* LoadPimAnim(const char* name);

extern PimAnim* PartAnimTable[kPartTypeCount];

// Loads "PART%d.gka" into the type's entry (null when missing).
void LoadPartAnim(int32_t type);
// Releases the type's animation and clears its entry.
void ReleasePartAnim(int32_t type);
inline bool HasPartAnim(int32_t type) { return type >= 0 && type < kPartTypeCount && PartAnimTable[type]; }
// The type's animation, or null (none, or an id outside the table).
inline PimAnim* PartAnimOf(int32_t type) { return type >= 0 && type < kPartTypeCount ? PartAnimTable[type] : nullptr; }
// Frame n's rectangle; false, and an empty rectangle, without an animation
// or such a frame.
bool GetPartFrameRect(int32_t type, int32_t frame, PartRect& rect);
// Start frame of a sequence id (-1: the frame count); 0 without an animation.
int32_t GetPartSequenceStart(int32_t type, int32_t id);
