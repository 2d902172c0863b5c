// Entry points of the simulation step and the spatial queries into the
// behaviours and the drive queue. Each is a pointer with a harmless default;
// the module that provides the real call installs it, and tests install spies.
#pragma once

#include <cstdint>

struct Part;

struct SimHooks {
  // The simulation step's drive queue: 1 when the request was queued.
  int32_t (*queueDrive)(Part* driver, Part* driven);
  // The parts near a part, chained through queryNext (margins left, right, top,
  // bottom).
  void (*findPartsNearPart)(Part* part, uint32_t mask, int32_t ml, int32_t mr, int32_t mt, int32_t mb);
  // Behaviours the simulation step and the queries reach: the beam of an
  // emitter; whether a type's queries use its placed box; the trigger test of
  // types 6 and 15 (box left, right, top, bottom); the state a sleeping
  // creature (type 12) wakes to; the break of a fragile part (type 74).
  void (*updateBeam)(Part* emitter);
  int32_t (*usesCollisionBox)(Part* part);
  void (*ownTriggerTest)(Part* part, int32_t direction, int32_t left, int32_t right, int32_t top, int32_t bottom);
  int32_t (*creatureWakeState)(Part* part);
  void (*breakFragilePart)(Part* part);
};

extern SimHooks gSimHooks;
// Back to the defaults.
void ResetSimHooks();

inline int32_t QueueDrive(Part* driver, Part* driven) { return gSimHooks.queueDrive(driver, driven); }
inline void FindPartsNearPart(Part* part, uint32_t mask, int32_t ml, int32_t mr, int32_t mt, int32_t mb) {
  gSimHooks.findPartsNearPart(part, mask, ml, mr, mt, mb);
}
