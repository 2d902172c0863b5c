// Writes interface description files (".gki") of every version the engine
// reads, in either form, for the data-set builder and the tests. The engine
// itself only writes version 2006; older layouts come from here.
//
// A file is one "ITF:" chunk. New form: "ITF:" holds "INF:" (the header) and,
// from version 2000, one "BTN:" per control; below 2000 the records follow the
// header inside "INF:". Old form: the data of "ITF:" begin with "GK", then the
// header and (below 2000) the records. Below 2000 the header is followed by
// control count x 2 unused bytes before the first record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gk_tools {

// The common part of every control record, written by the file's version.
struct GkiButtonRecord {
  uint32_t id = 0;
  uint32_t flags = 0;
  int16_t cursor = 0;
  int16_t x = 0, y = 0;
  uint16_t w = 0, h = 0;
  uint16_t tabOrder = 0;   // from 2002
  uint16_t sequence = 0;
  int16_t dx = 0, dy = 0;  // from 1102
  int16_t state = 0;       // from 2000
  int16_t sounds[4] = {};  // from 2005
};

struct GkiControl {
  uint16_t type = 0;
  GkiButtonRecord button;
  std::vector<uint8_t> extension;  // the bytes after the BTN record (see the builders)
};

struct GkiFile {
  uint16_t version = 2006;
  bool oldForm = false;
  std::string animName;
  // Written in version 2006 with their count, in 2005 as exactly four
  // (missing ones 0), not at all before.
  std::vector<int16_t> defaultSounds{0, 0, 0, 0};
  int32_t controlCount = -1;  // -1: the number of controls
  std::vector<GkiControl> controls;
};

// Extensions by button type (the file's version matters only to the native edit).
std::vector<uint8_t> GkiPushExtension(uint32_t behaviour);  // type 12
struct GkiColumn {
  uint32_t width = 0, flags = 0;
};
std::vector<uint8_t> GkiListExtension(uint32_t style, uint32_t itemHeight, uint32_t sortOrder,
                                      const std::vector<GkiColumn>& columns);  // type 8
struct GkiColourPair {
  uint32_t text = 0xFFFFFFFF, background = 0xFFFFFFFF;
};
// Type 9: the list extension followed by this.
std::vector<uint8_t> GkiStringListExtension(const std::vector<uint8_t>& list, uint32_t fontKind,
                                            const GkiColourPair (&pairs)[5], uint32_t textFlags,
                                            const std::string& font);
std::vector<uint8_t> GkiScrollBarExtension(uint32_t style, uint32_t buddy, int16_t repeatRate, int16_t lineStep,
                                           const uint32_t (&parts)[4]);  // type 10
struct GkiEdit {
  uint32_t fontKind = 0;
  uint32_t style = 0;
  uint32_t maxLength = 0xFFFFFFFF;
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  uint8_t password = 0;
  uint32_t colours[6] = {0, 0xFFFFFFFF, 0, 0, 0, 0};
  std::string text;
  std::string font;
};
std::vector<uint8_t> GkiEditExtension(const GkiEdit& edit);  // types 11 and 13
// Type 4, by version: 18 zero bytes before 2000, else the style (u16 up to 2002,
// u32 later) and the two colours.
std::vector<uint8_t> GkiNativeEditExtension(uint16_t version, uint32_t style, uint32_t textColour,
                                            uint32_t backgroundColour);

// The BTN record alone, by version (tests cut records with it).
std::vector<uint8_t> GkiButtonBytes(const GkiButtonRecord& button, uint16_t version);
std::vector<uint8_t> WriteGki(const GkiFile& file);
// To a host path; false on failure.
bool SaveGki(const GkiFile& file, const std::string& hostPath);

}  // namespace gk_tools
