// Physics: per-type gravity and speed limit from the machine's air and
// gravity, gravity and motion in SubPixel units, leaving the world, and the
// three contact responses (slide, bounce, collision of two moving parts).
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

// The settings in step units: g' and a'.
void ComputeAirAndGravity(int32_t air, int32_t gravity, int32_t& airStep, int32_t& gravityStep);
int32_t BuoyantGravity(int32_t density, int32_t airStep, int32_t gravityStep);
// Gravity and terminal speed of every type from the machine settings.
void ComputeTypeGravity();

void ClampSpeed(Part* part);
void ApplyGravity(Part* part);
void IntegrateMotion(Part* part);
// The touched surface's angle for a response, with tipping towards an
// unsupported end (the slide tips only slow parts).
int32_t SurfaceAngle(const Part* part, bool slide);
void SlideOnSurface(Part* part);
void BounceOffSurface(Part* part);
void CollideParts(Part* part);
void GetSurfaceProps(const Part* part, int32_t& elasticity, int32_t& friction);
int32_t PartsAngle(const Part* a, const Part* b);

constexpr int32_t kWorldMin = -1000;
constexpr int32_t kWorldMax = 2000;
