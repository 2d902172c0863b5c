/*
 * Holds one animation pointer per part type id; loading and releasing both just clear a valid id's
 * entry, while the frame query gives false with an empty rectangle and the sequence query 0.
 */
#include "game/machine/partanim.h"

PimAnim* PartAnimTable[kPartTypeCount];

void ReleasePartAnim(int32_t type) {
  if (type < 0 || type >= kPartTypeCount) return;
  PartAnimTable[type] = nullptr;
}

bool HasPartAnim(int32_t type) { return type >= 0 && type < kPartTypeCount && PartAnimTable[type]; }

bool GetPartFrameRect(int32_t type, int32_t frame, PartRect& rect) {
  rect = PartRect{0, 0, 0, 0};
  (void)type;
  (void)frame;
  return false;
}

int32_t GetPartSequenceStart(int32_t type, int32_t id) {
  (void)type;
  (void)id;
  return 0;
}

void LoadPartAnim(int32_t type) {
  if (type < 0 || type >= kPartTypeCount) return;
  PartAnimTable[type] = nullptr;
}
