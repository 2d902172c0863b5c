/*
 * Puts up the placeholder screen and asks for confirmation when its quit control is pressed.
 */
#include "game/screens/placeholder.h"

#include "game/framework/screens.h"
#include "game/framework/startup.h"

uint32_t PlaceholderProcessLogic(uint32_t id, uint32_t flags) {
  if (id == PLACEHOLDER_QUIT_ID) ConfirmQuit();
  return flags;
}

void ShowPlaceholderScreen() { GoToScreen("Placeholder.gki", PlaceholderProcessLogic, nullptr, nullptr); }
