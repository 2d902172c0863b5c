// ".gkf" reading over arbitrary bytes (corpus: fonts of every version, both
// kinds of glyphs, supersampled ones). A font that reads has every glyph drawn
// into 8- and 16-bit buffers, cut at each side, so a glyph whose record lies
// about its rows shows as a read outside the bits; it is then written and read
// back to the same glyphs and bits.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/format.h"
#include "engine/core/keyedtable.h"
#include "engine/core/resource.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/font.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

bool SameFont(const GKFont& a, const GKFont& b) {
  if (a.GetFlags() != b.GetFlags() || a.GetBitsSize() != b.GetBitsSize()) return false;
  if (std::strcmp(a.GetFaceName(), b.GetFaceName()) != 0) return false;
  if (a.GetBitsSize() && std::memcmp(a.GetBytes(), b.GetBytes(), a.GetBitsSize()) != 0) return false;
  for (int c = 0; c < 256; ++c)
    if (std::memcmp(&a.GetGlyph(static_cast<uint8_t>(c)), &b.GetGlyph(static_cast<uint8_t>(c)), sizeof(GKFontGlyph)))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_files::Start();
  GKSetTraceHook(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_files::Put("fuzz.gkf", data, size);
  GKFont* font = GKFont::Load("C:\\fuzz.gkf");
  if (!font) return 0;
  char all[257];
  for (int c = 0; c < 256; ++c) all[c] = static_cast<char>(c == 0 ? ' ' : c);
  all[256] = '\0';
  GKBuffer b8(40, 24, 8, true);
  GKBuffer b16(40, 24, 16, true);
  b16.SetFlags(GK_DIRTY_TRACKING);
  b8.SetTranslucency(0.5f);
  for (int32_t y : {-9, 3, 20})
    for (int32_t x : {-30, 0, 30}) {
      font->DrawText(&b8, all, x, y, -1);
      font->DrawText(&b16, all, x, y, -1);
      font->DrawText(&b16, all + 200, x, y, 20);
    }
  static volatile int32_t sink;
  sink = font->GetTextWidth(all, -1, true) + font->GetTextHeight(all, 100) + font->GetMaxAdvance() + font->GetHeight();
  fuzz_files::Require(font->Save("C:\\again.gkf"));
  GKFont* back = GKFont::Load("C:\\again.gkf");
  fuzz_files::Require(back && SameFont(*font, *back));
  fuzz_files::Require(back->Remove());
  fuzz_files::Require(font->Remove());
  GKFont::SetColorCache(false, false);
  GKResetResources();
  GKStringTableFreeAll();
  GKResetCurrentBuffer();
  return 0;
}
