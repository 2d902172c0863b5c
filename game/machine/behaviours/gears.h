// Gears and belt-driven machinery: gears meshing on a fixed grid and the
// spread of a drive through gears and belts, the belt part's record, the
// belt drivers (timed motor, creature motor, windmill, switched motor) and
// the driven conveyor and wind-up launcher.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

inline bool IsGear(const Part* p) { return p && (p->type == 14 || p->type == 86); }
// Spreads from's drive into to (kind 2 a mesh, 1 a belt): the jam flag,
// set when two drives into one gear disagree.
int32_t PropagateDrive(Part* from, Part* to, int32_t kind, int32_t jam);
// Switches a timed motor (type 6) on for 100 steps, turning as it faces.
void StartTimedMotor(Part* part);
// Whether a timed motor shows an idle frame (its queries then use its box).
bool Type6UsesBodyBox(const Part* part);
// The conveyor's size index of a shape width, clamped to its five sizes.
int32_t ConveyorSizeIndex(int32_t shapeWidth);
// A push of s along an axis: adds s and caps the velocity at s.
void CappedPush(int32_t& velocity, int32_t s);
void InstallGearBehaviours();
