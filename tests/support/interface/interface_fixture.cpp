/*
 * Makes matching pairs of animation and interface for the control tests and writes them to the
 * headless drive. RectAnim turns sequence descriptions into numbered frames of one colour each;
 * MakeControl fills a control record by type, and EveryTypeInterface lines up one of each. The
 * pairing rests on sequence ids: a control of type t shows sequence t + 1, which EveryTypeAnim
 * provides.
 */
#include "tests/support/interface/interface_fixture.h"

#include "tests/support/files/files.h"

namespace interface_fixture {

using gk_tools::GkiControl;
using gk_tools::GkiFile;

fixture::GkaAnim RectAnim(const std::vector<RectSequence>& sequences) {
  fixture::GkaAnim anim;
  anim.width = 640;
  anim.height = 480;
  int32_t frame = 0;
  for (const RectSequence& s : sequences) {
    // The start is taken before the sequence's own frames are added. With 4 frames per sequence,
    // the second starts at 4 and its first frame has colour 20.
    anim.sequences.push_back({static_cast<uint16_t>(frame), s.id});
    for (int32_t i = 0; i < s.frames; ++i, ++frame) {
      fixture::GkaFrame f;
      f.w = s.w;
      f.h = s.h;
      const int32_t colour = FrameColour(frame);
      f.ops = fixture::gka::Rect(0, 0, s.w, s.h, colour, 0x8000 | colour);
      anim.frames.push_back(f);
    }
  }
  return anim;
}

fixture::GkaAnim EveryTypeAnim() {
  std::vector<RectSequence> sequences;
  // These 14 sequences take frames 0 to 55, so the scroll bar parts begin at frame 56, colour 72.
  for (uint16_t type = 0; type <= 13; ++type) sequences.push_back({static_cast<uint16_t>(type + 1), 4, 20, 10});
  for (uint16_t part = 20; part < 24; ++part) sequences.push_back({part, 3, 20, 10});
  return RectAnim(sequences);
}

GkiControl MakeControl(uint16_t type, uint32_t id, int16_t x, int16_t y, uint16_t sequence, uint16_t version) {
  GkiControl c;
  c.type = type;
  gk_tools::GkiButtonRecord& b = c.button;
  b.id = id;
  // Type 0 gets 0xC0, the other types 0x80.
  b.flags = 0x80 | (type == 0 ? 0x40u : 0u);
  // Types 0, 3, 6, 9 and 12 get cursor 2, the rest 0, so both values occur.
  b.cursor = static_cast<int16_t>(type % 3 == 0 ? 2 : 0);
  b.x = x;
  b.y = y;
  b.w = 20;
  b.h = 10;
  // Falls as the type rises, from 100 for type 0 to 87 for type 13, so the tab order runs against
  // the order in the file.
  b.tabOrder = static_cast<uint16_t>(100 - type);
  b.sequence = sequence;
  b.dx = 0;
  b.dy = 0;
  b.state = 0;
  b.sounds[0] = static_cast<int16_t>(3800 + type);
  b.sounds[1] = -1;
  switch (type) {
    case 12:
      c.extension = gk_tools::GkiPushExtension(0x08);
      break;
    case 4:
      c.extension = gk_tools::GkiNativeEditExtension(version, 0x800, 0x1000000 | 0x112233, 0x10000 | 0x7C00);
      break;
    case 8:
      c.extension = gk_tools::GkiListExtension(0x21, 14, 1, {{60, 1}, {40, 0x10}});
      break;
    case 9: {
      // The pairs mix plain values with 0xFFFFFFFF in either place, so a mix-up of the two halves
      // shows.
      const gk_tools::GkiColourPair pairs[5] = {{1, 2}, {3, 4}, {5, 0xFFFFFFFF}, {7, 8}, {0xFFFFFFFF, 10}};
      c.extension = gk_tools::GkiStringListExtension(gk_tools::GkiListExtension(0x44, 12, 0xFFFFFFFF, {{100, 2}}), 3,
                                                     pairs, 0x40, "Fonts\\Small.gkf");
      break;
    }
    case 10: {
      // The same ids as the extra sequences in EveryTypeAnim; change both together.
      const uint32_t parts[4] = {20, 21, 22, 23};
      c.extension = gk_tools::GkiScrollBarExtension(0x0A, 1008, 4, 2, parts);
      break;
    }
    case 11:
    case 13: {
      // Both edit types share this record and differ in style, length limit, password character
      // and text.
      gk_tools::GkiEdit e;
      e.fontKind = 5;
      e.style = type == 11 ? 0x4404u : 0x6u;
      e.maxLength = type == 11 ? 40u : 0xFFFFFFFFu;
      e.left = 2;
      e.top = 3;
      e.right = 4;
      e.bottom = 5;
      e.password = type == 11 ? '*' : 0;
      e.colours[0] = 250;
      // The hex escape ends at 'n', which is no hex digit, so \xE9 is one byte. The other text
      // holds a backslash and an n as two characters, not a line break.
      e.text = type == 11 ? "Pr\xE9nom" : "Texte\\nsuite";
      e.font = "Fonts\\Cells.gkb";
      c.extension = gk_tools::GkiEditExtension(e);
      break;
    }
    default:
      break;
  }
  return c;
}

GkiControl SizedControl(uint16_t type, uint32_t id, int16_t x, int16_t y, uint16_t w, uint16_t h, uint16_t sequence,
                        uint32_t flags) {
  // The extension is still the one MakeControl picks for the type; only size, flags and sounds are
  // replaced afterwards.
  GkiControl c = MakeControl(type, id, x, y, sequence, 2006);
  c.button.w = w;
  c.button.h = h;
  c.button.flags = flags;
  // Overwrites the type's own sound and the -1 entry as well.
  for (int16_t& s : c.button.sounds) s = 0;
  return c;
}

GkiFile EveryTypeInterface(uint16_t version, bool oldForm) {
  GkiFile f;
  f.version = version;
  f.oldForm = oldForm;
  f.animName = "every.gka";
  f.defaultSounds = {3901, 3902, 3903, 3904};
  // Steps of 12 with a height of 10 leave 2 pixels between neighbours; type 13 ends the column at
  // y = 166.
  for (uint16_t type = 0; type <= 13; ++type)
    f.controls.push_back(MakeControl(type, 1000u + type, 10, static_cast<int16_t>(10 + 12 * type),
                                     static_cast<uint16_t>(type + 1), version));
  return f;
}

bool Put(const std::string& winPath, const std::vector<uint8_t>& bytes) {
  return files_fixture::WriteFile(winPath, bytes);
}

bool PutGki(const std::string& winPath, const GkiFile& file) { return Put(winPath, gk_tools::WriteGki(file)); }

bool PutGka(const std::string& winPath, const fixture::GkaAnim& anim) { return Put(winPath, fixture::WriteGka(anim)); }

}  // namespace interface_fixture
