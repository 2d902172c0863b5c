// Text tables: one string per CR-ended line of a ".gkt" file (code page 1252),
// loaded under a first id, so line k has the id first + k; or a module's string
// table (a ".exe" or ".dll" name), holding the ids first to first + 9999. Tables
// are shared resources; a lookup takes the newest table whose range holds the id.
//
// In a file, LF bytes are dropped wherever they stand; a backslash escapes the
// next byte (unless flag GK_TEXT_KEEP_BACKSLASHES): 'n' or 'r' give a line break
// (0x0A), a CR continues the string on the next line, anything else stands for
// itself. Text after the last CR is not a numbered string. Looking up a string or
// a section takes constant or logarithmic time, however long the table.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/resource.h"

constexpr uint32_t GK_TEXT_KEEP_BACKSLASHES = 1;
constexpr int32_t GK_MODULE_TEXT_RANGE = 10000;

class GKText : public GKResource {
 public:
  bool Remove() override;

  int32_t GetFirstId() const { return first_; }
  // The number of strings (GK_MODULE_TEXT_RANGE for a module table).
  int32_t GetCount() const { return module_ ? GK_MODULE_TEXT_RANGE : count_; }
  bool IsModule() const { return module_ != 0; }
  uint32_t GetModule() const { return module_; }
  bool Holds(int32_t id) const;
  // A file table's string, null outside it.
  const char* GetString(int32_t id) const;
  GKText* GetNextText() const { return nextText_; }

 private:
  friend GKText* GKLoadText(int32_t first, const char* name, uint32_t flags);
  friend void GKUnloadAllTexts();
  friend int32_t GKFindTextSection(int32_t id, int marker, int32_t n);
  friend int32_t GKGetTextSectionLength(int32_t id);
  GKText() = default;
  ~GKText() override;
  bool Convert(char* block, int32_t size);
  // The line index of the (skip + 1)-th line at or after `from` that starts with
  // byte c; -1 when there is none. A binary search in the index below.
  int32_t FindLine(unsigned char c, int32_t from, int32_t skip) const;

  GKText* nextText_ = nullptr;
  char* block_ = nullptr;
  char** strings_ = nullptr;  // count + 1, the last after the last string
  int32_t first_ = 0;
  int32_t count_ = 0;
  uint32_t flags_ = 0;
  uint32_t module_ = 0;
  // The lines grouped by their first byte, in line order within a group (lines
  // starting with byte c are byFirstByte_[groupStart_[c] .. groupStart_[c + 1])),
  // so that a section is found without a scan of the table.
  std::vector<int32_t> byFirstByte_;
  int32_t groupStart_[257] = {};
};

// The table of that name when it is loaded (one more use, its first id kept),
// else a new one; null when neither the module nor the file loads.
GKText* GKLoadText(int32_t first, const char* name, uint32_t flags);
GKText* GKFindText(int32_t id);
// Valid while the table is loaded; a module string lives in a static text that
// the next module string overwrites.
const char* GKGetText(int32_t id);
int32_t GKGetTextCount(int32_t id);
// 1 when the table holding the id was released.
int32_t GKUnloadText(int32_t id);
// File tables: the id of the line after the n-th line (from the line before id,
// or id itself when it is the first) that starts with the marker; 0 when none.
int32_t GKFindTextSection(int32_t id, int marker, int32_t n);
// File tables: the lines from id up to the next line starting with the marker of
// the line before id (the table's count for its first id). A last section runs to
// the table's end and no further: the count of its lines, without the one more
// that the original layout counted for the position after the last line (a
// caller stepping through the section would read past the table, into whichever
// table holds the next id).
int32_t GKGetTextSectionLength(int32_t id);
// Releases every table whatever its uses (exit; tests).
void GKUnloadAllTexts();
