// Creatures and walkers: the walker that startles, hops, walks toward what
// interests it and catches small creatures; the small creature that runs
// from walkers to its bait; the large creature that walks, falls, is struck
// and recovers; the turning walker; the eater, hole, trap and container.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

// Whether a walker's or small creature's queries use its placed box.
bool WalkerUsesBodyBox(const Part* part);
bool Type42UsesBodyBox(const Part* part);
// The state a startled walker (type 12) jumps to: its startle loop start.
int32_t WalkerStartleState(Part* part);
// The large creature (54) and the turning walker (109) leaving a pipe in
// direction d (a pipe direction): each takes up its walk again facing the
// way it leaves, or falls struck out of a vertical one.
void CreatureLeavesPipe(Part* part, int32_t d);
// Type-wide countdowns back to their start (120 for the walker, 140 for the
// small creature), and the large creature's sounds to be loaded again.
void ResetCreatureCountdowns();
void InstallCreatureBehaviours();
