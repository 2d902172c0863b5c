// GKClipboard: the clipboard read and written with the file calls. Opening a
// format for reading gives the clipboard's data of that format as the file's
// contents; a clipboard file opened for writing collects data that Close puts
// on the clipboard, with a plain-text alternative printed alongside for other
// programs. The data is kept in memory, never in a file.
//
// Formats: "Text" (any case) is the clipboard's text, whose data is the text
// itself (read with a NUL after it); any other name is registered, and its
// clipboard data is a u32 byte count followed by that many bytes (the file
// holds the bytes alone).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/chunkfile.h"

class GKClipboard : public GKBFile {
 public:
  GKClipboard() = default;
  // A writer that was not closed puts nothing on the clipboard.
  ~GKClipboard() override;

  // A mode without 'r' writes. Reading fails (and nothing is opened) when the
  // clipboard holds no data of the format, or data that is not whole.
  bool Open(const char* format, const char* mode);
  // printf into the text alternative; the characters added, 0 on failure.
  int32_t PrintText(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // After writing, the data (and a text alternative) go on the clipboard in
  // place of what it held. The close result, or -1 when nothing was open or
  // the clipboard could not be had.
  int32_t Close();

  bool IsWriting() const { return writing_; }
  const char* GetFormat() const { return format_; }

 private:
  bool writing_ = false;
  char format_[80] = {};
  bool hasText_ = false;
  std::string text_;
};
