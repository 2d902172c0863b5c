/*
 * Loads tables of strings, from a text file or from a module's string resources, and finds them by
 * numeric id. Each table is a shared GKResource and also sits in a second list, newest first,
 * which the id lookups walk. A file is read into one block and converted in place; the table then
 * keeps pointers into that block and an index of lines by first byte, which serves the section
 * searches. Texts from a file table stay valid only while that table is loaded.
 */
#include "engine/core/text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/format.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"
#include "pf/process.h"

namespace {

GKText* gTexts = nullptr;

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
constexpr int kModuleStringSize = 1024;

bool IsModuleName(const char* name) {
  // The length test keeps name + n - 4 inside the text.
  const size_t n = std::strlen(name);
  return n >= 4 && (GKStrICmp(name + n - 4, ".exe") == 0 || GKStrICmp(name + n - 4, ".dll") == 0);
}

}  // namespace

// Does not take the table out of gTexts; Remove and GKUnloadAllTexts do that before deleting.
GKText::~GKText() {
  GKFree(block_);
  GKFree(strings_);
  if (module_) pf::FreeModule(module_);
}

bool GKText::Holds(int32_t id) const {
  // Subtracts in 64 bits, so that ids far from first_ cannot overflow.
  const int64_t k = static_cast<int64_t>(id) - first_;
  return k >= 0 && k < GetCount();
}

const char* GKText::GetString(int32_t id) const {
  if (module_ || !Holds(id)) return nullptr;
  return strings_[id - first_];
}

// Rewrites the block in place, which works because the write position never passes the read
// position. The block needs size + 1 bytes. The 8 bytes a, backslash, n, b, CR, LF, c, CR become
// a, LF, b, NUL, c, NUL: starts is 0, 4, 6 and count_ is 2.
bool GKText::Convert(char* block, int32_t size) {
  std::vector<int32_t> starts{0};
  int32_t w = 0, lastEnd = 0;
  const bool escapes = !(flags_ & GK_TEXT_KEEP_BACKSLASHES);
  for (int32_t r = 0; r < size;) {
    const unsigned char c = static_cast<unsigned char>(block[r++]);
    if (c == kLF) continue;
    if (c == '\\' && escapes) {
      while (r < size && static_cast<unsigned char>(block[r]) == kLF) ++r;
      if (r >= size) break;
      // A doubled backslash gives one, and other escaped characters stand for themselves. After an
      // escaped CR the LF of the line end is dropped by the main loop.
      const unsigned char d = static_cast<unsigned char>(block[r++]);
      if (d == 'n' || d == 'r')
        block[w++] = static_cast<char>(kLF);
      else if (d != kCR)  // a CR continues the string
        block[w++] = static_cast<char>(d);
      continue;
    }
    if (c == kCR) {
      block[w++] = '\0';
      lastEnd = w;
      starts.push_back(w);
      continue;
    }
    block[w++] = static_cast<char>(c);
  }
  // Text after the last CR is not a string; what the conversion freed reads as
  // NUL, with the spare byte after the block.
  std::memset(block + lastEnd, 0, static_cast<size_t>(size + 1 - lastEnd));
  // starts has one entry more than there are strings; the extra pointer refers to the zeroed tail
  // and reads as an empty text.
  count_ = static_cast<int32_t>(starts.size()) - 1;
  strings_ = static_cast<char**>(GKAlloc(starts.size() * sizeof(char*), 0));
  if (!strings_) return false;
  for (size_t k = 0; k < starts.size(); ++k) strings_[k] = block + starts[k];
  // A counting sort of the lines by their first byte.
  int32_t sizes[256] = {};
  for (int32_t k = 0; k < count_; ++k) ++sizes[static_cast<unsigned char>(strings_[k][0])];
  // Group c runs from groupStart_[c] up to groupStart_[c + 1]. For lines starting '[', 'a', '['
  // the index becomes 0, 2, 1.
  for (int c = 0; c < 256; ++c) groupStart_[c + 1] = groupStart_[c] + sizes[c];
  byFirstByte_.resize(static_cast<size_t>(count_));
  int32_t fill[256];
  // A working copy moves forward as lines are placed, so groupStart_ keeps the bounds. Lines go in
  // by rising number, the order FindLine's binary search needs.
  std::memcpy(fill, groupStart_, sizeof fill);
  for (int32_t k = 0; k < count_; ++k) byFirstByte_[static_cast<size_t>(fill[static_cast<unsigned char>(strings_[k][0])]++)] = k;
  return true;
}

// Finds the first line at or after from that starts with c, then skips further ones. With such
// lines at 0, 4 and 9, from 1 and skip 1 give 9; skip 2 gives -1.
int32_t GKText::FindLine(unsigned char c, int32_t from, int32_t skip) const {
  const auto begin = byFirstByte_.begin() + groupStart_[c], end = byFirstByte_.begin() + groupStart_[c + 1];
  const auto at = std::lower_bound(begin, end, from);
  return end - at > skip ? *(at + skip) : -1;
}

GKText* GKLoadText(int32_t first, const char* name, uint32_t flags) {
  if (!name || !*name) return nullptr;
  // A table already loaded is returned as it is, and the new first and flags are ignored. A
  // resource of another type under that name does not count.
  if (GKText* loaded = dynamic_cast<GKText*>(GKFindResource(name))) {
    loaded->AddUse(1);
    return loaded;
  }
  // A module that cannot be loaded is tried as a plain file next.
  pf::Module module = IsModuleName(name) ? pf::LoadModule(name) : 0;
  GKFile file;
  if (!module && !file.Open(name, "rb")) return nullptr;

  GKText* text = new GKText();
  text->first_ = first;
  text->flags_ = flags;
  text->module_ = module;
  // Takes the first use and lists the table before reading, so a later failure is undone by one
  // Remove.
  text->SetName(name);
  text->nextText_ = gTexts;
  gTexts = text;
  if (module) return text;

  const int32_t size = file.GetSize();
  char* block = size >= 0 ? static_cast<char*>(GKAlloc(static_cast<size_t>(size) + 1, 0)) : nullptr;
  const bool read = block && file.Read(block, size) == size;
  // Handed over before the result is checked, so that the destructor frees the block on failure
  // too.
  text->block_ = block;
  if (!read || !text->Convert(block, size)) {
    if (!block || (read && !text->strings_)) GKLastError = GK_ERR_NO_MEMORY;
    text->Remove();
    return nullptr;
  }
  return text;
}

bool GKText::Remove() {
  // While uses or locks remain, the table stays in both lists. Once this returns true the object
  // deletes itself, so callers must not touch it again.
  if (!GKResource::Remove()) return false;
  for (GKText** link = &gTexts; *link; link = &(*link)->nextText_)
    if (*link == this) {
      *link = nextText_;
      break;
    }
  delete this;
  return true;
}

GKText* GKFindText(int32_t id) {
  for (GKText* t = gTexts; t; t = t->GetNextText())
    if (t->Holds(id)) return t;
  return nullptr;
}

const char* GKGetText(int32_t id) {
  GKText* t = GKFindText(id);
  if (!t) return nullptr;
  if (!t->IsModule()) return t->GetString(id);
  // Overwritten by the next module text. Unescaping never lengthens a text, so the same size as
  // raw is enough.
  static char text[kModuleStringSize];
  char raw[kModuleStringSize];
  if (pf::LoadModuleString(t->GetModule(), static_cast<uint32_t>(id), raw, sizeof raw) <= 0) return nullptr;
  size_t w = 0;
  for (size_t r = 0; raw[r]; ++r) {
    if (raw[r] == '\\' && raw[r + 1]) {
      ++r;
      text[w++] = (raw[r] == 'n' || raw[r] == 'r') ? static_cast<char>(kLF) : raw[r];
    } else if (raw[r] != '\\') {
      text[w++] = raw[r];
    }
  }
  text[w] = '\0';
  return text;
}

int32_t GKGetTextCount(int32_t id) {
  GKText* t = GKFindText(id);
  return t ? t->GetCount() : 0;
}

// 0 can also mean that one use was given up while others keep the table loaded.
int32_t GKUnloadText(int32_t id) {
  GKText* t = GKFindText(id);
  return t && t->Remove() ? 1 : 0;
}

int32_t GKFindTextSection(int32_t id, int marker, int32_t n) {
  GKText* t = GKFindText(id);
  if (!t || t->IsModule()) return 0;
  const int32_t first = t->GetFirstId();
  if (n < 1) n = 1;
  const int32_t k = t->FindLine(static_cast<unsigned char>(marker), id == first ? 0 : id - first - 1, n - 1);
  return k < 0 ? 0 : first + k + 1;
}

int32_t GKGetTextSectionLength(int32_t id) {
  GKText* t = GKFindText(id);
  if (!t || t->IsModule()) return 0;
  const int32_t first = t->GetFirstId(), count = t->GetCount();
  if (id == first) return count;
  const unsigned char marker = static_cast<unsigned char>(t->GetString(id - 1)[0]);
  const int32_t next = t->FindLine(marker, id - first, 0);
  // Without a next marker the section ends with the table (see text.h).
  return (next < 0 ? count : next) - (id - first);
}

// Deletes whatever the use counts say, where Remove would give up only one use. The head moves on
// before the delete.
void GKUnloadAllTexts() {
  while (GKText* t = gTexts) {
    gTexts = t->nextText_;
    delete t;
  }
}
