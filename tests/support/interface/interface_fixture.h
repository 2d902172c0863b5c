// Interface files for the tests, made in code: animations whose frames are
// filled rectangles in distinct palette indices (so that one pixel tells which
// frame a control shows), one control of every button type at any file
// version, and the files written to the headless drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/graphics/gka_writer.h"
#include "tools/gki_writer.h"

namespace interface_fixture {

// The palette index that frame n of a rectangle animation is filled with.
constexpr int32_t FrameColour(int32_t frame) { return 16 + frame; }

struct RectSequence {
  uint16_t id = 0;
  int32_t frames = 1;
  int16_t w = 20, h = 10;  // every frame fills (0, 0, w, h)
};

// Sequences in the order given, frames numbered from 0 across them.
fixture::GkaAnim RectAnim(const std::vector<RectSequence>& sequences);

// The sequences of EveryTypeInterface's animation: id = the button type + 1,
// each of 4 frames (the scroll bar's four parts use 20 to 23).
fixture::GkaAnim EveryTypeAnim();

// One control of a type, at (x, y) 20 x 10, showing sequence `sequence`, its
// extension laid out for the version (legacy push types and the user button
// have none). The records hold distinct, non-default values.
gk_tools::GkiControl MakeControl(uint16_t type, uint32_t id, int16_t x, int16_t y, uint16_t sequence,
                                 uint16_t version);
// MakeControl in the 2006 layout resized to w x h, with flags and without
// sounds of its own: what the control tests build their controls on.
gk_tools::GkiControl SizedControl(uint16_t type, uint32_t id, int16_t x, int16_t y, uint16_t w, uint16_t h,
                                  uint16_t sequence, uint32_t flags);
// Types 0 to 13, ids 1000 + type, in a column 12 pixels apart from (10, 10);
// the anim "every.gka"; default sounds 3901 to 3904 where the version has them.
gk_tools::GkiFile EveryTypeInterface(uint16_t version, bool oldForm = false);

// Writes bytes to a Windows path of the headless drive (folders made).
bool Put(const std::string& winPath, const std::vector<uint8_t>& bytes);
bool PutGki(const std::string& winPath, const gk_tools::GkiFile& file);
bool PutGka(const std::string& winPath, const fixture::GkaAnim& anim);

}  // namespace interface_fixture
