// Belts, ropes and hub links: the belt and rope records, belt geometry and
// reach, pulley orientation, attaching to hubs, unhooking and deleting parts
// with their connections.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

struct RopePoint {
  int32_t x, y;
};

// Owned by a belt part (type 8); zero-filled when created.
struct BeltRecord {
  int32_t unused;
  Part* beltPart;
  Part* wheelA;
  Part* wheelB;
  RopePoint run[4];      // first run start and end, second run start and end
  RopePoint prevRun[4];  // one frame ago
  int32_t words[8];      // kept by the belt's behaviour and drawing
};

// Owned by a rope part (types 10, 76) or by a pulley (type 7, whose tie points
// are its two contact points); zero-filled when created.
struct RopeRecord {
  Part* owner;
  Part* endA;
  Part* endB;
  Part* startEndA;
  Part* startEndB;
  int8_t slotA, slotB;
  int8_t startSlotA, startSlotB;
  int32_t pullCounter, prevPullCounter;
  int32_t unused;
  RopePoint tie[2];      // tie point A, tie point B
  RopePoint prevTie[2];  // one frame ago
};

constexpr int32_t kBeltReachSquared = 19600;  // 140 pixels

inline bool IsRopeType(int32_t type) { return type == 10 || type == 76; }
inline bool OwnsRopeRecord(int32_t type) { return type == 7 || type == 10 || type == 76; }

// 0 when other's link 0 is part, 1 when its link 1 is, else -1.
int32_t LinkSlot(const Part* part, const Part* other);
Part* OtherRopeEnd(const Part* part, const RopeRecord* record);
Part* OtherBeltWheel(const Part* part);
// Angle of the vector from a target to the part: the pointer (other null), a
// pulley's position, or other's tie point on the slot that links to part.
int32_t DirectionTo(const Part* part, const Part* other);

void OrientPulley(Part* pulley);
void OrientPulleysAround(Part* part);
void ComputeBeltGeometry(BeltRecord* record);
void UpdateRopePoints(RopeRecord* record);
// The tie points and pulley contact points alone, the rest lengths untouched.
void RefreshRopePoints(RopeRecord* record);
bool WithinBeltReach(const Part* a, const Part* b);
bool BeltIsValid(const BeltRecord* record);

void AttachToHub();
void DetachFromHub(Part* part);
void UnhookBelt(Part* beltPart);
void DetachRope(Part* owner, int32_t full);
void DeletePart(Part* part);
void DeleteSelectedPart();

// The rewind's second pass for one part: belts re-linked, ropes re-threaded
// through their pulleys and re-measured.
void RelinkBelt(Part* beltPart);
void RethreadRope(Part* rope);

// Walks a rope from end A through its pulleys; false when the chain does not
// reach end B within the pool's size (a cycle or a broken chain).
bool RopeChainIsSound(const RopeRecord* record);
