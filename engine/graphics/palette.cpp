/*
 * Keeps a 256-entry palette and, beside it, a table of the same colours packed as 16-bit pixels in
 * GKDisplayPixelFormat. Entries come from an array, a RIFF file, another palette or the host's
 * system colours, and each successful load ends in BuildRemapTable so that the two agree. Writing
 * through GetEntry or changing the display format does not rebuild the table; the caller has to do
 * that. A copy-constructed palette carries entries only, which makes it a cheap scratch copy. File
 * access goes through a fixed buffer and shares its byte layout with the in-memory reader and
 * writer.
 */
#include "engine/graphics/palette.h"

#include <cstring>

#include "engine/core/file.h"
#include "engine/core/format.h"
#include "engine/core/memory.h"

int32_t GKDisplayPixelFormat = GK_FORMAT_555;
GKPalette GKSystemPalette;

namespace {

constexpr uint16_t kPaletteVersion = 0x300;
// Four tags or sizes before the second size field, then version and count: 4 + 4 + 4 + 4 + 4 + 2 +
// 2 = 24 bytes.
constexpr size_t kHeaderSize = 24;

// Builds the little-endian value byte by byte, so neither alignment nor host byte order matters.
// The casts come before the shifts because a byte of 128 or more shifted by 24 would not fit an
// int.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void CopyIn(GKPaletteEntry* to, const pf::gdi::PaletteEntry* from, int n) {
  for (int i = 0; i < n; ++i) to[i] = {from[i].red, from[i].green, from[i].blue, from[i].flags};
}

// Flags are left out of the comparison; a colour reference has only the three channels.
bool SameAs(const GKPaletteEntry& e, pf::gdi::ColorRef c) {
  return e.red == pf::gdi::RedOf(c) && e.green == pf::gdi::GreenOf(c) && e.blue == pf::gdi::BlueOf(c);
}

GKPaletteEntry FromColorRef(pf::gdi::ColorRef c) {
  return {pf::gdi::RedOf(c), pf::gdi::GreenOf(c), pf::gdi::BlueOf(c), 0};
}

}  // namespace

GKPalette::GKPalette(const char* file, bool sys) : remap_(remapArea_) {
  if (file) Read(file);
  // Runs after the file is read, so the system colours replace the file's entries 0-9 and 246-255.
  if (sys) SetSystemColors();
}

GKPalette::GKPalette(const GKPaletteEntry* entries, int32_t first, int32_t count) : remap_(remapArea_) {
  if (!entries) return;
  for (int32_t i = 0; i < count; ++i) {
    // 64 bits keep first + i from overflowing. With first = -2 and count = 4, source entries 0 and
    // 1 are dropped and 2 and 3 land in entries 0 and 1.
    const int64_t at = static_cast<int64_t>(first) + i;
    if (at >= 0 && at < 256) entries_[at] = entries[i];
  }
  BuildRemapTable();
}

// remap_ points into its own object, so copying the pointer would tie the copy to the other
// palette's table. With null here, BuildRemapTable returns at once for a copy.
GKPalette::GKPalette(const GKPalette& other) : remap_(nullptr) {
  std::memcpy(entries_, other.entries_, sizeof entries_);
}

void GKPalette::CopyFrom(const GKPalette& other) {
  // Copying onto itself skips the memcpy, whose ranges must not overlap, but still rebuilds the
  // table below.
  if (&other != this) std::memcpy(entries_, other.entries_, sizeof entries_);
  BuildRemapTable();
}

GKPaletteEntry* GKPalette::GetEntry(int32_t n) { return n >= 0 && n < 256 ? &entries_[n] : nullptr; }
const GKPaletteEntry* GKPalette::GetEntry(int32_t n) const { return n >= 0 && n < 256 ? &entries_[n] : nullptr; }

// The size test comes first in the chain, so the later terms read only inside the 24 header bytes.
// Both RIFF size fields merely have to be non-zero; the entry count decides how much is read.
bool GKPalette::ReadFromMemory(const uint8_t* data, size_t size, const char* name) {
  // Only the entries the file holds are taken; a file that declares more than
  // 256 gives the first 256, one that ends before its entries is refused.
  bool ok = data && size >= kHeaderSize && std::memcmp(data, "RIFF", 4) == 0 && ReadU32(data + 4) != 0 &&
            std::memcmp(data + 8, "PAL ", 4) == 0 && std::memcmp(data + 12, "data", 4) == 0 &&
            ReadU32(data + 16) != 0 && ReadU16(data + 20) == kPaletteVersion;
  size_t count = 0;
  if (ok) {
    count = ReadU16(data + 22);
    if (count > 256) count = 256;
    // The subtraction cannot wrap because ok already implies a full header. 256 entries need 1024
    // bytes after it.
    ok = size - kHeaderSize >= count * 4;
  }
  if (!ok) {
    GKLastError = GK_ERR_FILE;
    GKTrace("\"%s\" is not a Microsoft palette file", name ? name : "");
    return false;
  }
  // Nothing is stored before this point, so a refused file changes no entry. A file with 16
  // entries replaces 0-15 and leaves the others as they were.
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = data + kHeaderSize + 4 * i;
    entries_[i] = {e[0], e[1], e[2], e[3]};
  }
  BuildRemapTable();
  return true;
}

bool GKPalette::Read(const char* file) {
  if (!file) return false;
  GKFile f;
  if (!f.Open(file, "rb")) return false;
  // The header and at most 256 entries are all that is ever looked at.
  uint8_t data[GK_PALETTE_FILE_SIZE];
  const int32_t got = f.Read(data, sizeof data);
  f.Close();
  // A negative result must become 0 before the cast, or it would turn into a huge size; 0 is then
  // refused as too short.
  return ReadFromMemory(data, static_cast<size_t>(got > 0 ? got : 0), file);
}

void GKPalette::WriteToMemory(uint8_t out[GK_PALETTE_FILE_SIZE]) const {
  std::memcpy(out, "RIFF", 4);
  // Each size counts the bytes after its own field: 1048 - 8 = 1040 here, and 1048 - 20 = 1028 for
  // the data part, which is version, count and 1024 entry bytes.
  PutU32(out + 4, GK_PALETTE_FILE_SIZE - 8);
  std::memcpy(out + 8, "PAL ", 4);
  std::memcpy(out + 12, "data", 4);
  PutU32(out + 16, GK_PALETTE_FILE_SIZE - 20);
  PutU16(out + 20, kPaletteVersion);
  PutU16(out + 22, 256);
  for (int i = 0; i < 256; ++i) {
    uint8_t* e = out + kHeaderSize + 4 * i;
    e[0] = entries_[i].red;
    e[1] = entries_[i].green;
    e[2] = entries_[i].blue;
    e[3] = entries_[i].flags;
  }
}

bool GKPalette::Write(const char* file) const {
  if (!file) return false;
  GKFile f;
  if (!f.Open(file, "wb")) return false;
  uint8_t data[GK_PALETTE_FILE_SIZE];
  WriteToMemory(data);
  // A short write reaches FinishSave as false; its answer is the result of the save.
  return f.FinishSave(f.Write(data, sizeof data) == static_cast<int32_t>(sizeof data));
}

void GKPalette::BuildRemapTable() {
  if (!remap_) return;
  for (int i = 0; i < 256; ++i)
    remap_[i] = GKPackPixel(entries_[i].red, entries_[i].green, entries_[i].blue, GKDisplayPixelFormat);
  // The slot after the 256 pixels records which format they were packed in.
  remap_[GK_REMAP_FORMAT] = static_cast<uint16_t>(GKDisplayPixelFormat);
}

int32_t GKPalette::FindNearestColor(const GKPaletteEntry& rgb, int32_t first, int32_t count) const {
  if (count <= 0) return 0;
  int32_t best = 0;
  int32_t bestDistance = 0;
  bool any = false;
  // Indexes outside 0-255 are skipped, and a range wholly outside leaves the result at 0.
  for (int64_t i = first; i < static_cast<int64_t>(first) + count; ++i) {
    if (i < 0 || i > 255) continue;
    const GKPaletteEntry& e = entries_[i];
    // The weights work on whole numbers and truncate toward zero, so a green or blue difference of
    // 1 counts as 0 while a red one counts as 1. The largest sum is 300 * 300 + 2 * 191 * 191 =
    // 162962, well inside 32 bits.
    const int32_t dr = (rgb.red - e.red) * 118 / 100;
    const int32_t dg = (rgb.green - e.green) * 75 / 100;
    const int32_t db = (rgb.blue - e.blue) * 75 / 100;
    const int32_t d = dr * dr + dg * dg + db * db;
    if (!any || d < bestDistance) {
      best = static_cast<int32_t>(i);
      bestDistance = d;
      any = true;
    }
  }
  return best;
}

bool GKPalette::Equals(const GKPalette& other) const {
  for (int i = 0; i < 256; ++i)
    if (!entries_[i].SameColor(other.entries_[i])) return false;
  return true;
}

void GKPalette::SetSystemColors() {
  using namespace pf::gdi;
  // Zeroed first, so entries the host does not fill read as black and lead to the fallback below.
  PaletteEntry low[10] = {}, high[10] = {};
  GetSystemPaletteEntries(0, 0, 10, low);
  GetSystemPaletteEntries(0, 246, 10, high);
  CopyIn(entries_, low, 10);
  CopyIn(entries_ + 246, high, 10);

  if (entries_[1].red == 0 && entries_[1].green == 0 && entries_[1].blue == 0) {
    // No system palette: the stock default palette's static colours.
    PaletteEntry stock[256] = {};
    GetPaletteEntries(GetStockObject(Stock::DefaultPalette), 0, 256, stock);
    CopyIn(entries_, stock, 10);
    // A white entry 255 means the upper ten sit at 246-255; otherwise they are taken from 10-19,
    // directly after the lower ten.
    const bool whiteAtEnd = stock[255].red == 255 && stock[255].green == 255 && stock[255].blue == 255;
    CopyIn(entries_ + 246, stock + (whiteAtEnd ? 246 : 10), 10);
  }

  const ColorRef light = GetSysColor(SysColor::ThreeDLight);
  const ColorRef highlight = GetSysColor(SysColor::BtnHighlight);
  const ColorRef shadow = GetSysColor(SysColor::BtnShadow);
  // An entry is kept if it equals any of the three UI colours, not just the one it would be given;
  // entry 8 already holding the light colour stays.
  auto isUiColor = [&](const GKPaletteEntry& e) { return SameAs(e, light) || SameAs(e, highlight) || SameAs(e, shadow); };
  if (!isUiColor(entries_[8])) entries_[8] = FromColorRef(shadow);
  if (!isUiColor(entries_[9])) entries_[9] = FromColorRef(light);
  if (!isUiColor(entries_[246])) entries_[246] = FromColorRef(highlight);
  // The remap table follows the entries it was built from.
  BuildRemapTable();
}

pf::gdi::LogPalette* GKPalette::CreateLogPalette() const {
  auto* log = static_cast<pf::gdi::LogPalette*>(GKAlloc(sizeof(pf::gdi::LogPalette), GK_ALLOC_ZERO));
  if (!log) return nullptr;
  // The system colours go into a copy, so this palette stays as it is.
  GKPalette copy(*this);
  copy.SetSystemColors();
  log->version = kPaletteVersion;
  log->count = 256;
  for (int i = 0; i < 256; ++i) {
    const GKPaletteEntry& e = copy.entries_[i];
    log->entries[i] = {e.red, e.green, e.blue, e.flags};
  }
  // PC_NOCOLLAPSE asks GDI for a slot of its own instead of a match with an existing colour. An
  // entry equal to a system one also loses one step in its first non-zero channel: (255, 0, 0)
  // becomes (254, 0, 0). Black has nothing to lower and stays.
  for (int i = 10; i <= 245; ++i) {
    pf::gdi::PaletteEntry& e = log->entries[i];
    e.flags = pf::gdi::PcNoCollapse;
    for (int s = 246; s <= 255; ++s) {
      const pf::gdi::PaletteEntry& sys = log->entries[s];
      if (e.red != sys.red || e.green != sys.green || e.blue != sys.blue) continue;
      if (e.red) --e.red;
      else if (e.green) --e.green;
      else if (e.blue) --e.blue;
    }
  }
  return log;
}

void GKResetPalettes() {
  GKDisplayPixelFormat = GK_FORMAT_555;
  const GKPalette empty;
  GKSystemPalette.CopyFrom(empty);
  // An empty palette's remap table is all zero, entry 256 the format; as at start.
  std::memset(GKSystemPalette.GetRemapTable(), 0, GK_REMAP_SIZE * sizeof(uint16_t));
}
