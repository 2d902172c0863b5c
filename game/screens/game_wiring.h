// Joins the game's modules in the real program: every hook of the engine, the
// program loops, the screen manager, start-up and the machine whose target is
// built gets its real function. main() and the start-up tests call it once the
// back end is installed.
#pragma once

void InstallGameWiring();
// What the wiring made (the overlay's font and save buffer) let go, and the
// screens' statics back to start-up (tests).
void ResetGameWiring();
