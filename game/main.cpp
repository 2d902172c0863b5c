// The game's executable: the SDL back end, the executable's string table and
// the game's wiring, then the engine's entry.
#include "engine/core/app.h"
#include "game/framework/module_strings.h"
#include "game/screens/game_wiring.h"
#include "pf/process.h"
#include "pf/sdl.h"

int main(int argc, char** argv) {
  if (!pf::sdl::Install()) return 1;
  RegisterModuleStrings();
  InstallGameWiring();
  return pf::RunWinMain(argc, argv, WinMain);
}
