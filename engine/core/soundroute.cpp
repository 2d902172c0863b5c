/*
 * Keeps the sound devices in a linked list, newest first, and hands each request to the first
 * device that owns the id or voice handle. Devices link themselves in when constructed and out
 * when destroyed. When no device owns the id, the search sets GKLastError and the routing call
 * gives 0, false or null, or does nothing. Stop, unload, enable and pause also take -1, which goes
 * to every device.
 */
#include "engine/core/soundroute.h"

#include <cstring>

#include "engine/core/format.h"

namespace {

GKSoundDevice* gDevices = nullptr;

// Calls fn on every device; the next link is taken first, so fn may release the
// device it is given.
template <typename Fn>
void ForEachDevice(Fn fn) {
  // fn may release its own device but not the one after it, since next is already held.
  for (GKSoundDevice* d = gDevices; d;) {
    GKSoundDevice* next = d->GetNext();
    fn(d);
    d = next;
  }
}

}  // namespace

GKSoundDevice::GKSoundDevice(int32_t base, int32_t count) : base_(base), count_(count), next_(gDevices) {
  gDevices = this;
}

// Walks the links themselves rather than the devices, so the head needs no special case.
GKSoundDevice::~GKSoundDevice() {
  for (GKSoundDevice** link = &gDevices; *link; link = &(*link)->next_)
    if (*link == this) {
      *link = next_;
      break;
    }
}

GKSoundDevice* GKFirstSoundDevice() { return gDevices; }

// Tests the two ends of the wanted range. With a device on 3000 and count 100, which owns 3000 to
// 3100, a request for base 3100 is refused.
bool GKSoundRangeTaken(int32_t base, int32_t count) {
  const int32_t last = static_cast<int32_t>(static_cast<int64_t>(base) + count);
  for (GKSoundDevice* d = gDevices; d; d = d->GetNext())
    if (d->Owns(base) || d->Owns(last)) {
      GKLastError = GK_ERR_SOUND_RANGE_TAKEN;
      return true;
    }
  return false;
}

GKSoundDevice* GKFindSoundDevice(int32_t id) {
  // The sign test keeps negative ids out: -1 has every bit set and would otherwise pass for a
  // voice handle. 0x8000003 is matched by OwnsVoice, 3005 by Owns.
  const bool handle = id > 0 && (id & GK_VOICE_HANDLE);
  for (GKSoundDevice* d = gDevices; d; d = d->GetNext())
    if (handle ? d->OwnsVoice(id) : d->Owns(id)) return d;
  GKLastError = GK_ERR_NO_SOUND_DEVICE;
  return nullptr;
}

int32_t GKPlaySound(int32_t id, int32_t priority, uint32_t flags, int32_t pan, int32_t volume, int32_t frequency) {
  GKSoundDevice* d = GKFindSoundDevice(id);
  return d ? d->Play(id, priority, flags, pan, volume, frequency) : 0;
}

void GKStopSound(int32_t id) {
  // Tested before the search, which would treat -1 as an ordinary id.
  if (id == -1) {
    ForEachDevice([](GKSoundDevice* d) { d->Stop(d->GetBase()); });
    return;
  }
  if (GKSoundDevice* d = GKFindSoundDevice(id)) d->Stop(id);
}

int32_t GKIsSoundPlaying(int32_t id) {
  GKSoundDevice* d = GKFindSoundDevice(id);
  return d ? d->IsPlaying(id) : 0;
}

void GKServiceSounds() {
  ForEachDevice([](GKSoundDevice* d) { d->Service(); });
}

bool GKLoadSound(int32_t id) {
  GKSoundDevice* d = GKFindSoundDevice(id);
  return d ? d->Load(id) : false;
}

bool GKUnloadSound(int32_t id) {
  if (id == -1) {
    ForEachDevice([](GKSoundDevice* d) { d->Unload(d->GetBase()); });
    // True whatever the devices answered.
    return true;
  }
  GKSoundDevice* d = GKFindSoundDevice(id);
  return d ? d->Unload(id) : false;
}

// The id only picks the device; the state applies to the device as a whole. For -1 the previous
// states are not reported and 0 comes back.
int32_t GKEnableSound(int32_t id, int32_t state) {
  if (id == -1) {
    ForEachDevice([state](GKSoundDevice* d) { d->Enable(state); });
    return 0;
  }
  GKSoundDevice* d = GKFindSoundDevice(id);
  return d ? d->Enable(state) : 0;
}

int32_t GKPauseSound(int32_t id, int32_t state) {
  if (id == -1) {
    ForEachDevice([state](GKSoundDevice* d) { d->Pause(state); });
    return 0;
  }
  GKSoundDevice* d = GKFindSoundDevice(id);
  return d ? d->Pause(state) : 0;
}

int32_t GKSetSoundVolume(int32_t id, int32_t volume) {
  GKSoundDevice* d = GKFindSoundDevice(id);
  return d ? d->SetVolume(id, volume) : 0;
}

int32_t GKSetSoundPan(int32_t id, int32_t pan) {
  GKSoundDevice* d = GKFindSoundDevice(id);
  return d ? d->SetPan(id, pan) : 0;
}

int32_t GKSetSoundFrequency(int32_t id, int32_t hz) {
  GKSoundDevice* d = GKFindSoundDevice(id);
  return d ? d->SetFrequency(id, hz) : 0;
}

int32_t GKControlSound(int32_t id, int32_t value) {
  GKSoundDevice* d = GKFindSoundDevice(id);
  return d ? d->Control(value) : 0;
}

void GKNotifySound(int32_t id, int32_t reason) {
  if (GKSoundDevice* d = GKFindSoundDevice(id)) d->Notify(reason);
}

const char* GKGetSoundFileName(int32_t id) {
  GKSoundDevice* d = GKFindSoundDevice(id);
  return d ? d->GetFileName(id) : nullptr;
}

// A device that deletes itself in Release leaves the list through its destructor; one that keeps
// the empty base Release stays listed.
void GKFreeSoundDevices() {
  ForEachDevice([](GKSoundDevice* d) { d->Release(); });
}

bool GKSetSoundExtension(std::string& extension, const char* text, const char* refusal) {
  if (!text) {
    extension = ".wav";
    return true;
  }
  // Up to 12 characters pass; on refusal the extension keeps its old value. The refusal text goes
  // through "%s", so a percent sign in it is not read as a format.
  if (std::strlen(text) >= 13) {
    GKTrace("%s", refusal);
    return false;
  }
  extension = text;
  return true;
}
