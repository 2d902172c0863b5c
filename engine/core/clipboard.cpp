/*
 * Lets clipboard data be read and written through the file calls by way of a memory file. Open for
 * reading copies the clipboard's block into memory and strips its byte count; open for writing
 * starts empty, and nothing reaches the clipboard until Close builds the block and hands it over.
 * PrintText collects a separate text that Close adds as a second format.
 */
#include "engine/core/clipboard.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/strings.h"
#include "pf/clipboard.h"

namespace {

uint32_t FormatId(const char* name) {
  if (GKStrICmp(name, "Text") == 0) return pf::clip::TextFormat;
  return pf::clip::RegisterFormat(name);
}

uint32_t Little32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

GKClipboard::~GKClipboard() { GKFile::Close(); }

bool GKClipboard::Open(const char* format, const char* mode) {
  if (!mode || !format || !*format || IsOpen()) return false;
  writing_ = !std::strchr(mode, 'r') && !std::strchr(mode, 'R');
  hasText_ = false;
  text_.clear();
  std::snprintf(format_, sizeof format_, "%s", format);
  if (writing_) return OpenMemory({}, mode);

  const uint32_t id = FormatId(format_);
  std::vector<uint8_t> data;
  if (!id || !pf::clip::Open(GKMainWindow)) return false;
  const bool got = pf::clip::GetData(id, data);
  pf::clip::Close();
  if (!got) return false;
  if (id == pf::clip::TextFormat) {
    data.push_back(0);
  } else {
    // Another program's block: its count is believed only as far as the
    // block holds that many bytes.
    if (data.size() < 4) return false;
    const uint32_t count = Little32(data.data());
    if (count > data.size() - 4) return false;
    // Bytes past the count are dropped: a 12-byte block with count 6 gives the file bytes 4 to 9.
    data = std::vector<uint8_t>(data.begin() + 4, data.begin() + 4 + count);
  }
  return OpenMemory(std::move(data), mode);
}

int32_t GKClipboard::PrintText(const char* format, ...) {
  if (!format) return 0;
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first pass only measures the text and uses up its argument list, so it runs on a copy and
  // the second pass gets the original.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) {
    va_end(args);
    return 0;
  }
  std::vector<char> text(static_cast<size_t>(n) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text_.append(text.data(), static_cast<size_t>(n));
  hasText_ = true;
  return n;
}

int32_t GKClipboard::Close() {
  if (!IsOpen()) return -1;
  // Ends the chunks still open, so that their placeholder lengths are patched before the bytes are
  // taken. It stops at depth 0, or when a patch fails.
  while (EndChunk()) {
  }
  std::vector<uint8_t> data;
  if (const std::vector<uint8_t>* bytes = MemoryBytes()) data = *bytes;
  const int32_t result = GKFile::Close();
  if (!writing_) return result;
  writing_ = false;

  const uint32_t id = FormatId(format_);
  // The 4-byte count and the data together must fit a 32-bit size.
  if (!id || data.size() > 0xFFFFFFFFu - 4) return -1;
  std::vector<uint8_t> block;
  if (id == pf::clip::TextFormat) {
    block = std::move(data);
  } else {
    const uint32_t count = static_cast<uint32_t>(data.size());
    block = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count >> 16),
             static_cast<uint8_t>(count >> 24)};
    block.insert(block.end(), data.begin(), data.end());
  }
  if (!pf::clip::Open(GKMainWindow)) return -1;  // the clipboard keeps what it had
  // The old contents are emptied only now, with the new block complete. If the text alternative
  // fails afterwards, Close returns -1 although the main data has been set.
  bool ok = pf::clip::Empty() && pf::clip::SetData(id, std::move(block));
  if (ok && hasText_) {
    std::vector<uint8_t> alternative(text_.begin(), text_.end());
    alternative.push_back(0);
    ok = pf::clip::SetData(pf::clip::TextFormat, std::move(alternative));
  }
  pf::clip::Close();
  hasText_ = false;
  text_.clear();
  return ok ? result : -1;
}
