// Entry points of the machine files into parts of the program built later:
// the playfield reset, what follows a load, and the hint block. Each is a
// pointer with a harmless default; the module that provides the real call
// installs it, and tests install spies.
#pragma once

#include <cstdint>

struct HintBlock;

struct FileHooks {
  // The playfield reset to an empty machine (goals, parts, hint markers,
  // machine settings, run state).
  void (*resetPlayfield)();
  // After a machine load: music (with a file name), wall joints and the
  // solved indicator. The default recomputes the wall joints.
  void (*afterMachineLoad)(const char* path, int32_t mode);
  // Hint block of machine files: handed over after a read, asked for before
  // a write. The default keeps one copy.
  void (*hintsRead)(const HintBlock& block);
  void (*hintsForWrite)(HintBlock& block);
  // Clears the hint markers at the start of a read.
  void (*clearHints)();
};

extern FileHooks gFileHooks;
// Back to the defaults.
void ResetFileHooks();
