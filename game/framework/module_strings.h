// The executable's string table (ids 60000 to 60009), which start-up loads as
// text table 60000 from the module file name.
#pragma once

// Gives the table to the layer; the game calls it once its back end is installed.
void RegisterModuleStrings();
