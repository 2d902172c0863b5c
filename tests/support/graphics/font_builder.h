// Fonts made in code for tests and the data-set builder: glyphs drawn as rows
// of characters, built into a GKFont or written as ".gkf" bytes of any version
// (the old narrow records too), so a test can also write a file wrong on purpose.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/graphics/font.h"

namespace fixture {

class FontBuilder {
 public:
  // coverage: 8-bit glyphs (flags GK_FONT_GREY), else 1-bit. Every glyph gets
  // the line height.
  FontBuilder(bool coverage, int16_t lineHeight);

  // rows: '.' empty; 1-bit fonts '#' set; coverage fonts '#' 255 and the hex
  // digits 0-9, a-f one sixteenth steps (0x11 each, 'f' = 255).
  FontBuilder& Glyph(uint8_t code, int16_t xOffset, int16_t yOffset, int16_t advance,
                     std::initializer_list<const char*> rows);
  // A glyph without pixels.
  FontBuilder& Blank(uint8_t code, int16_t advance);
  FontBuilder& Flags(uint32_t flags);

  // The records and the bits in the file's layout (1-bit rows in reading order).
  void Parts(GKFontGlyph glyphs[256], std::vector<uint8_t>& bits) const;
  GKFont* Build(const char* name = nullptr, const char* face = "Test") const;
  // A ".gkf" file; versions below 1002 need every value to fit its narrow field.
  std::vector<uint8_t> FileBytes(uint16_t version = GK_FONT_VERSION, const char* face = "Test") const;

 private:
  struct Art {
    bool used = false;
    int16_t x = 0, y = 0, advance = 0;
    std::vector<std::string> rows;
  };
  bool coverage_;
  int16_t lineHeight_;
  uint32_t flags_;
  Art art_[256];
};

}  // namespace fixture
