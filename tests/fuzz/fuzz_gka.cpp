// Animation files over arbitrary bytes, next to a small bitmap table the tags
// may name ("cells.gkb", tag 1 in the seeds): an animation that loads has every
// frame drawn under every mirror, scaled and not, into 8- and 16-bit buffers,
// and every query asked of it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/keyedtable.h"
#include "engine/core/resource.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "pf/fs.h"
#include "pf/headless.h"

namespace {

class ScaledAnim : public GKAnim {
 public:
  void Scale(int32_t num, int32_t den) {
    xScaleNum_ = yScaleNum_ = num;
    xScaleDen_ = yScaleDen_ = den;
  }
};

bool Save(const char* winPath, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(pf::headless::HostPath(winPath).c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pf::headless::Reset();
  GKBitmapTable cells;
  cells.Create(2, 1, false);
  const std::vector<uint8_t> px(8 * 6, 3);
  cells.SetCell(0, 8, 6, px.data(), px.size());
  cells.SetCell(1, 3, 2, px.data(), px.size());
  cells.WriteGKB("C:\\cells.gkb", 3);
  return 0;
}

static void Exercise(GKAnim* anim, ScaledAnim& object) {
  GKBuffer b8(32, 32, 8, true);
  GKBuffer b16(32, 32, 16, true);
  GKRect r;
  const int32_t frames = anim->GetFrameCount() > 64 ? 64 : anim->GetFrameCount();
  for (GKBuffer* b : {&b8, &b16}) {
    GKBuffer* previous = GKSetCurrentBuffer(b);
    for (int32_t n = -1; n <= frames; ++n) {
      for (uint32_t flags = 0; flags < 4; ++flags) {
        object.Scale(1, 1);
        anim->DrawFrame(n, 3, 2, flags);
        object.Scale(3, 2);
        anim->DrawFrame(n, -5, 1, flags);
      }
    }
    GKSetCurrentBuffer(previous);
  }
  object.Scale(1, 1);
  for (int32_t n = -1; n <= frames; ++n) {
    anim->GetSequenceAtFrame(n);
    anim->GetFrameRect(n, r);
    anim->GetReferenceRect(n, 0, r);
    anim->LoadFrame(n);
    anim->LockFrame(1, n);
    anim->LockFrame(-1, n);
    anim->UnloadFrame(n);
  }
  for (int32_t i = -1; i <= anim->GetSequenceCount(); ++i) {
    int32_t id = 0, start = 0;
    if (anim->GetSequenceInfo(i, &id, &start)) {
      anim->GetSequenceStart(id);
      anim->GetSequenceLength(id);
    }
  }
  anim->GetFrameRect(GK_ALL_FRAMES, r);
  anim->GetReferenceRect(GK_ALL_FRAMES, 0, r);
  anim->LoadFrame(GK_ALL_FRAMES);
  anim->GetBitDepth();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Save("C:\\fuzz.gka", data, size)) return 0;
  {
    // The object is ours: it releases its name here and its tables when it
    // goes, before the lists are reset.
    ScaledAnim object;
    if (GKAnim* anim = GKAnim::Load("C:\\fuzz.gka", &object)) {
      Exercise(anim, object);
      object.GKResource::Remove();
    }
  }
  GKResetResources();
  GKStringTableFreeAll();
  GKResetCurrentBuffer();
  return 0;
}
