// The clipboard: formats of bytes, opened by a window for the time of one
// exchange (Open, then Empty and SetData or GetData, then Close).
//
// Text (TextFormat) is code page 1252 inside the program, the bytes up to the
// first NUL. A back end that reaches the host's clipboard installs its text
// calls with SetHostText (UTF-8 there; the layer converts); without them, and
// for every other format, the clipboard lives in the process. Registered
// formats are numbered from 0xC000, the same number for the same name
// (ignoring case). The clipboard belongs to the layer's state: installing a
// back end starts it empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pf/base.h"

namespace pf::clip {

constexpr uint32_t TextFormat = 1;

// False while it is open (for any window).
bool Open(Wnd owner);
// False when it was not open.
bool Close();
// Takes every format off; false when not open.
bool Empty();
// 0 for a null or empty name; "Text" in any case is TextFormat.
uint32_t RegisterFormat(const char* name);
// Replaces that format's data; false when not open or for format 0.
bool SetData(uint32_t format, std::vector<uint8_t> bytes);
// The format's data (text without a NUL); false when not open or the format
// is not there.
bool GetData(uint32_t format, std::vector<uint8_t>& out);
// Whether the format is there (needs no Open).
bool HasFormat(uint32_t format);

// The host's text clipboard, as a back end reaches it; null removes it.
struct HostText {
  bool (*set)(const std::string& utf8);
  // False when the host holds no text.
  bool (*get)(std::string& utf8);
};
void SetHostText(const HostText* host);

}  // namespace pf::clip
