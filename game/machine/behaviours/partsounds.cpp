/*
 * Looks up the animation entry for the part's type and starts the sound there, or returns silently
 * for a null part or a type without one.
 */
#include "game/machine/behaviours/partsounds.h"

#include "game/machine/model/partanim.h"

void PlayPartSound(const Part* part, int32_t number) {
  if (!part || !HasPartAnim(part->type)) return;
  PartAnimTable[part->type]->PlaySound(number, 0, 0, 0, -1, 0);
}
