// The first screen until the intro and the main menu are built: the game's
// name and one button, which asks whether to quit. It goes when they land.
#pragma once

#include <cstdint>

constexpr uint32_t PLACEHOLDER_QUIT_ID = 35001;

void ShowPlaceholderScreen();
uint32_t PlaceholderProcessLogic(uint32_t id, uint32_t flags);
