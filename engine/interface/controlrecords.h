// The records of the native edit, list box, string list box, scroll bar, edit
// box and text box: each control reads its extension through these (bounded
// by its record) and writes it back through GKWriteControlRecord.
//
// Extensions after the BTN record (little-endian):
//   native edit (4), without the 1000 mark: before version 2000 18 unused
//     bytes; then u16 style (2000 to 2002) or u32 style (2003 on), u32 text
//     colour, u32 background colour
//   list box (8): u32 1000, u32 style, u32 item height, u32 sort order, i16
//     column count, per column u32 width and u32 flags
//   string list box (9): the list-box extension, u32 1000, u32 font kind, five
//     colour pairs (u32 text, u32 background), u32 text-control flags, the font
//     file name (NUL-ended)
//   scroll bar (10): u32 1000, u32 style, u32 buddy id, i16 repeat rate, i16
//     line step, 4 x u32 part sequences (back, forward, thumb, track)
//   edit box (11) and text box (13): u32 1000, u32 font kind, u32 edit style,
//     u32 maximum length, i16 margins left, top, right, bottom, u8 password
//     character, 6 x u32 colours, u32 text length, the text (NUL-ended), the
//     font file name (NUL-ended)
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class GKIRecordReader;
class GKIRecordWriter;

struct GKNativeEditRecord {
  uint32_t style = 0;
  uint32_t textColour = 0;
  uint32_t backgroundColour = 0;
};

struct GKListColumnRecord {
  uint32_t width = 0;
  uint32_t flags = 0;
};

struct GKListBoxRecord {
  uint32_t style = 0;
  uint32_t itemHeight = 0;
  uint32_t sortOrder = 0;
  std::vector<GKListColumnRecord> columns;
};

struct GKColourPairRecord {
  uint32_t text = 0;
  uint32_t background = 0;
};

struct GKStringListRecord {
  GKListBoxRecord list;
  uint32_t fontKind = 0;
  GKColourPairRecord pairs[5];  // normal, selected, cursor, selected + cursor, hot
  uint32_t textFlags = 0;
  std::string fontName;
};

struct GKScrollBarRecord {
  uint32_t style = 0;
  uint32_t buddy = 0;
  int16_t repeatRate = 0;
  int16_t lineStep = 0;
  uint32_t partSequences[4] = {};  // back, forward, thumb, track
};

struct GKEditRecord {
  uint32_t fontKind = 0;
  uint32_t editStyle = 0;
  uint32_t maxLength = 0xFFFFFFFF;  // none
  int16_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  uint8_t passwordChar = 0;
  uint32_t colours[6] = {};  // text, background, selected text, selection, caret, reserved
  std::string text;
  std::string fontName;
};

using GKControlRecord =
    std::variant<std::monostate, GKNativeEditRecord, GKListBoxRecord, GKStringListRecord, GKScrollBarRecord, GKEditRecord>;

// Each reads by GKInterfaceFileVersion; false (the reader failed) for a record
// cut short or holding a count or text that its data cannot hold.
bool GKReadNativeEditRecord(GKIRecordReader& in, GKNativeEditRecord& out);
bool GKReadListBoxRecord(GKIRecordReader& in, GKListBoxRecord& out);
bool GKReadStringListRecord(GKIRecordReader& in, GKStringListRecord& out);
// The string list's own part, after the list-box extension.
bool GKReadStringListPart(GKIRecordReader& in, GKStringListRecord& out);
bool GKReadScrollBarRecord(GKIRecordReader& in, GKScrollBarRecord& out);
bool GKReadEditRecord(GKIRecordReader& in, GKEditRecord& out);
// Write the 2006 layout.
void GKWriteControlRecord(GKIRecordWriter& out, const GKControlRecord& record);
