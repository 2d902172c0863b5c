// Rope connectors and rope-pulled parts: the set-up of ropes, pulleys and
// free rope ends; hanging parts and their two-layer drawing; the
// programmable lift; pulled triggers; the release latch that hands its rope
// to a spawned free end.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

// Moves from's first-tie rope (its record and its link-0 neighbour) to
// `to`: the neighbour's link and the record's end follow. False when from
// holds no rope.
bool HandOverRope(Part* from, Part* to);
void InstallRopeBehaviours();
