// The simulation step: one step of the whole machine in a fixed order (the
// drive queue, ticks, gravity, moves with collisions and rope tension, lifts
// and their riders, contact responses, beams, redraw marks), the drive queue
// through which a driving part makes the parts it drives tick early in the
// next step, and the lifts that carry riders.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

constexpr int32_t kDriveQueueSize = 20;  // entries made at start-up

void SimulationStep();
// The move of one part with its collisions and rope tension.
void MoveAndCollide(Part* part);
// The contact response of one part (its contact partner's first).
void ResolveContact(Part* part);
// Non-zero when the part's Tick runs after its motion and contact response
// instead of before its motion: 4 for types 0, 9, 68; 3 for 28, 44 and for 87
// in states 5 to 20.
int32_t TicksAfterMove(const Part* part);

// ---- Drive queue ---------------------------------------------------------------------
// The queue behind QueueDrive: 1 when queued; 0 when the driven part is
// already queued at least as strongly, or when every entry is taken.
int32_t QueueDriveRequest(Part* driver, Part* driven);
// Every entry back to the pool; the queue is empty.
void RecycleDriveQueue();
// Entries queued, and the driven part and momentum of entry i (tests).
int32_t DriveQueueLength();
Part* DriveQueueAt(int32_t i, int32_t* momentum = nullptr);

// ---- Lifts (types 17 and 108) ---------------------------------------------------------
inline bool IsLift(const Part* p) { return p && (p->type == 17 || p->type == 108); }
// Chains the riders through the lift's queryNext; they take its velocity.
void CollectRiders(Part* lift);
// Moves the riders by the lift's move since the previous frame.
void MoveRiders(Part* lift);
// Adds the riders' weights to the lift's, never above 32000.
void AddRiderWeights(Part* lift);
