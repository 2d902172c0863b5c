// Machine and puzzle files ("Blmb%02d%02d.lev", "Home%04d.pim", "TEMP.LEV"):
// the machine settings kept with a machine, the hint block, reading (versions
// 256 to 277) and writing (version 277), loading for a game mode, saving.
#pragma once

#include <cstdint>

#include "game/machine/model/part.h"

class FieldReader;
class FieldWriter;

constexpr uint16_t kMachineMagic = 0xACEF;
constexpr uint16_t kMachineVersion = 277;
constexpr uint16_t kOldestMachineVersion = 256;

struct MachineSettings {
  uint8_t reserved;
  uint32_t background;  // colour value
  char title[40];       // 39 characters and the NUL
  char description[400];
  int32_t air;
  int32_t gravity;
  int32_t kept1, kept2;
  int32_t music;
};

extern MachineSettings Machine;
// The current machine file name (empty for none), and the magic and version
// of the last file read or written.
extern char MachineFileName[260];
extern uint16_t MachineFileMagic;
extern uint16_t MachineFileVersion;

// Air 67, gravity 272, kept values 568 and 378, then the types' gravity; the
// bin list is freed.
void ResetMachineSettings();
// Empty title and description, each with the 0xFF mark of a text never set.
void ClearMachineTexts();

// ---- Hint block ------------------------------------------------------------------------
constexpr int32_t kHintMarkers = 8;
constexpr int32_t kHintTextSize = 256;

struct HintMarkerData {
  int32_t x, y, orientation;
  char text[kHintTextSize];  // empty: a free slot
};
struct HintBlock {
  int32_t count;  // markers with text
  HintMarkerData markers[kHintMarkers];
};
void ClearHintBlock(HintBlock& block);
// Field by field; false on a short read.
bool ReadHintBlock(FieldReader& in, int32_t version, HintBlock& block);
void WriteHintBlock(FieldWriter& out, const HintBlock& block);

// ---- Goal block -------------------------------------------------------------------------
// Goal parts are looked up with PartAtFileIndex.
bool ReadGoalBlock(FieldReader& in, int32_t version);
// Drops goals whose part is not on the playfield first.
void WriteGoalBlock(FieldWriter& out);

// ---- Files ---------------------------------------------------------------------------------
// The part's position in the playfield walk, or -1.
int32_t PartFileIndex(const Part* part);
// During a read: the record reserved for an index, null for -1 or an index
// outside the file.
Part* PartAtFileIndex(int32_t index);

// True when the file was read whole; a refused file leaves an empty playfield
// with default settings.
bool ReadMachineFile(const char* path);
// 1 written, -1 failed (the old file is then left whole).
int32_t WriteMachineFile(const char* path);
int32_t SaveMachine(const char* path);
// True when the file was read whole (a refused file leaves an empty playfield).
bool LoadMachine(const char* path, int32_t mode);
void UnlockAllParts();
void PreparePuzzleParts();
