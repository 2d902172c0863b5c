/*
 * Keeps one animation per part type in a table, answers frame and sequence queries from it, and
 * tracks the looping sounds that part animations start. PlaySound marks a loop as alive and
 * UpdateLoopingSounds uses that mark up, so a loop lasts only while it is triggered again between
 * updates. The sound list is shared by all animations, while each table entry holds its own use of
 * an animation.
 */
#include "game/machine/model/partanim.h"

#include <cstdio>
#include <new>

#include "engine/core/array.h"
#include "engine/core/soundroute.h"

PimAnim* PartAnimTable[kPartTypeCount];

namespace {

struct LoopSound {
  int32_t id;
  int32_t alive;
};

GKArray<LoopSound>& LoopSounds() {
  static GKArray<LoopSound> list(5);
  return list;
}

}  // namespace

int32_t PimAnim::PlaySound(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume,
                           int32_t frequency) {
  // The caller's flags are replaced, not extended: sound 12 becomes effect 3812 and loops whatever
  // was passed in.
  if (id < 200) {
    id += 3800;
    flags = GK_SOUND_KEEP_EQUAL | GK_SOUND_LOOP | GK_SOUND_NOT_TWICE;
  }
  const int32_t result = GKPlaySound(id, priority, flags, pan, volume, frequency);
  if (!(flags & GK_SOUND_LOOP)) return result;
  // A loop that neither started nor is already playing is not listed. One that is already playing
  // goes on to have its mark renewed, even though this call started nothing.
  if (!result && !GKIsSoundPlaying(id)) return 0;
  GKArray<LoopSound>& list = LoopSounds();
  for (int32_t i = 0; i < list.GetSize(); ++i) {
    if (list[i].id == id) {
      list[i].alive = 1;
      return result;
    }
  }
  list.Append(LoopSound{id, 1});
  return result;
}

void PimAnim::UpdateLoopingSounds() {
  GKArray<LoopSound>& list = LoopSounds();
  for (int32_t i = 0; i < list.GetSize();) {
    // A loop triggered once has alive = 1; the next update lowers it to 0, and the one after that
    // stops it unless PlaySound has set it back to 1.
    if (list[i].alive != 0) {
      --list[i].alive;
      ++i;
    } else {
      GKStopSound(list[i].id);
      // The index stays put, since the following entry moves into this place and would otherwise
      // be skipped.
      list.Remove(i);
    }
  }
}

void PimAnim::ClearLoopingSounds() { LoopSounds().Reset(); }

int32_t PimAnim::LoopingSoundCount() { return LoopSounds().GetSize(); }

PimAnim* LoadPimAnim(const char* name) {
  PimAnim* anim = new (std::nothrow) PimAnim;
  if (!anim) return nullptr;
  GKAnim* loaded = GKAnim::Load(name, anim);
  if (loaded == anim) return anim;
  // The new object was not used, either because loading failed or because another object was
  // returned, so it is still owned here.
  delete anim;
  // A part animation that is already loaded is shared; an animation of that
  // name loaded as a plain GKAnim cannot serve, and gets its use back.
  PimAnim* shared = dynamic_cast<PimAnim*>(loaded);
  if (loaded && !shared) loaded->Remove();
  return shared;
}

void LoadPartAnim(int32_t type) {
  if (type < 0 || type >= kPartTypeCount) return;
  char name[32];
  std::snprintf(name, sizeof(name), "PART%d.gka", static_cast<int>(type));
  // The old animation is released first, so a reload does not leak its use; if loading then fails,
  // the entry is null and the type counts as having no animation.
  ReleasePartAnim(type);
  PartAnimTable[type] = LoadPimAnim(name);
}

void ReleasePartAnim(int32_t type) {
  if (type < 0 || type >= kPartTypeCount) return;
  if (PartAnimTable[type]) PartAnimTable[type]->Remove();
  PartAnimTable[type] = nullptr;
}

bool GetPartFrameRect(int32_t type, int32_t frame, PartRect& rect) {
  // Emptied before any check, so callers can use the rectangle even when the result is false.
  rect = PartRect{0, 0, 0, 0};
  if (!HasPartAnim(type)) return false;
  // One frame's rectangle straight from its record; the whole animation's
  // through GetFrameRect.
  if (frame != GK_ALL_FRAMES) {
    const GKAnimFrame* f = PartAnimTable[type]->GetFrame(frame);
    if (!f) return false;
    rect = PartRect{f->x, f->y, f->w, f->h};
    return true;
  }
  GKRect r;
  if (!PartAnimTable[type]->GetFrameRect(frame, r)) return false;
  rect = PartRect{r.x, r.y, r.w, r.h};
  return true;
}

int32_t GetPartSequenceStart(int32_t type, int32_t id) {
  if (!HasPartAnim(type)) return 0;
  return PartAnimTable[type]->GetSequenceStart(id);
}
