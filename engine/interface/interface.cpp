/*
 * Reads a group of controls from an interface file into the global hotspot list and later moves,
 * re-targets, saves and removes that group. Load checks the header, takes a group id from the
 * shared counter, then has CreateButton build a control for each record and registers it. The
 * interface keeps no list of its controls: later calls find them in the hotspot list by group id.
 * GKInterfaceFileVersion has to be set before the first control is made, since the control
 * constructors read by it.
 */
#include "engine/interface/interface.h"

#include <cstring>
#include <vector>

#include "engine/core/chunkfile.h"
#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/graphics/anim.h"
#include "engine/interface/button.h"
#include "engine/interface/controlrecords.h"
#include "engine/interface/editbox.h"
#include "engine/interface/gkifile.h"
#include "engine/interface/listbox.h"
#include "engine/interface/nativeedit.h"
#include "engine/interface/pushbutton.h"
#include "engine/interface/scrollbar.h"
#include "engine/interface/stringlistbox.h"

uint32_t GKLastInterfaceGroup = 0;
int32_t GKInterfaceFileVersion = 0;

namespace {

constexpr uint32_t kGroupStep = 100;

// An interface control of that interface.
GKIButton* ControlOf(GKHotspot* h, const GKInterface* owner) {
  // A button put into the group without the flag is passed over, and so is a control of another
  // interface that shares the group.
  if (!(h->flags & GK_HOT_FROM_FILE)) return nullptr;
  GKIButton* b = dynamic_cast<GKIButton*>(h);
  return b && b->interface == owner ? b : nullptr;
}

// Walks the whole list, so the group's hotspots need not stand together. next is read after fn
// returns, so fn must not delete the hotspot or take it out of the list.
template <typename Fn>
void ForGroup(uint32_t group, Fn fn) {
  for (GKHotspot* h = GKFirstHotspot(); h; h = h->next)
    if (h->group == group) fn(h);
}

const char* FilePart(const char* path) {
  if (!path) return "";
  const char* part = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
  return part;
}

}  // namespace

GKInterface::~GKInterface() { Unload(); }

GKIButton* GKInterface::CreateButton(int32_t type, GKIRecordReader* record) {
  switch (type) {
    case GK_BUTTON_USER:
      return new GKIUserButton(this, type, record);
    case GK_BUTTON_PUSH_PLAIN:
    case GK_BUTTON_PUSH_HOVER_ANIMATED:
    case GK_BUTTON_PUSH_TOGGLE:
    case GK_BUTTON_PUSH_REPEAT:
    case GK_BUTTON_PUSH_HOVER:
    case GK_BUTTON_PUSH_HOVER_TOGGLE:
    case GK_BUTTON_PUSH:
      return new GKIPushButton(this, type, record);
    case GK_BUTTON_NATIVE_EDIT:
      return new GKIWinEditButton(this, type, record);
    case GK_BUTTON_LIST:
      return new GKIListBox(this, type, record);
    case GK_BUTTON_STRING_LIST:
      return new GKIStringListBox(this, type, record);
    case GK_BUTTON_SCROLL_BAR:
      return new GKIScrollBar(this, type, record);
    case GK_BUTTON_EDIT:
      return new GKIEditButton(this, type, record);
    case GK_BUTTON_TEXT_BOX:
      return new GKITextBox(this, type, record);
    default:
      // An unknown type such as 14 still becomes a user button and the load goes on, so Load can
      // return a group id with this error set.
      GKTrace("GKInterface::CreateButton()\nButton type %d is unsupported.", type);
      GKLastError = GK_ERR_BUTTON_TYPE;
      return new GKIUserButton(this, GK_BUTTON_USER, record);
  }
}

uint32_t GKInterface::Load(const char* path, uint32_t flags) {
  if (group_ != 0) Unload();
  GKBFile file;
  if (!path || !file.Open(path, "rb")) return 0;

  GKIHeaderData data;
  if (!GKFindInterfaceHeader(file, data)) {
    GKLastError = GK_ERR_FILE;
    return 0;
  }
  // Before version 2000 the records follow the header in the same data.
  GKIRecordReader stream(data.bytes.data(), data.bytes.size());
  GKIHeader header;
  const bool complete = GKReadInterfaceHeader(stream, header);
  GKInterfaceFileVersion = header.version;
  // A version that is too new comes back as complete with only the version filled in, so it is
  // refused before any other field is used.
  if (complete && header.version > GK_GKI_VERSION) {
    GKLastError = GK_ERR_INTERFACE_TOO_NEW;
    return 0;
  }
  if (!complete) {
    GKLastError = GK_ERR_FILE;
    return 0;
  }
  for (int32_t i = 0; i < 4; ++i) defaultSounds_[i] = header.defaultSounds[i];
  if (!header.animName.empty()) anim_ = GKAnim::Load(header.animName.c_str());

  // A file refused above uses up no id. A failure below returns 0 but leaves group_ set, which is
  // how Unload finds the controls already made.
  group_ = GKLastInterfaceGroup + kGroupStep;
  GKLastInterfaceGroup = group_;

  const bool chunked = header.version >= GK_GKI_CHUNKED_RECORDS;
  if (!chunked) stream.Skip(static_cast<size_t>(header.controlCount) * 2);
  bool refused = false;
  std::vector<uint8_t> chunk;
  for (int32_t i = 0; i < header.controlCount; ++i) {
    // own and the bytes in chunk last for one round only, so a control has to take what it needs
    // from record while it is constructed.
    GKIRecordReader own(nullptr, 0);
    GKIRecordReader* record = &stream;
    if (chunked) {
      // Fewer chunks than the header's count are no failure: the controls found so far make the
      // interface.
      if (!file.FindChunk("ITF:BTN:", 0)) break;
      if (!GKReadChunkData(file, chunk)) {
        GKLastError = GK_ERR_FILE;
        return 0;
      }
      own = GKIRecordReader(chunk.data(), chunk.size());
      record = &own;
    }
    const int32_t type = record->U16();
    if (record->Failed()) {
      GKLastError = GK_ERR_FILE;
      return 0;
    }
    GKIButton* control = CreateButton(type, record);
    if (!control) return 0;
    // A record that ran past its data is damage: no control is made of it.
    if (record->Failed()) {
      delete control;
      GKLastError = GK_ERR_FILE;
      return 0;
    }
    control->group = group_;
    control->interface = this;
    control->flags |= GK_HOT_FROM_FILE;
    // A control that is not taken is deleted and the remaining records are still read, but Load
    // then returns 0.
    if (GKAddHotspot(control) != 1) {
      GKTrace("GKInterface::Load()\nControl id %u is already in use.", control->id);
      delete control;
      refused = true;
    }
  }

  // The group's bounds, from its first hotspot's rectangle on.
  bool any = false;
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  ForGroup(group_, [&](GKHotspot* h) {
    const int64_t l = h->x, t = h->y, r = l + h->w, b = t + h->h;
    if (!any) {
      left = l, top = t, right = r, bottom = b;
      any = true;
      return;
    }
    if (l < left) left = l;
    if (t < top) top = t;
    if (r > right) right = r;
    if (b > bottom) bottom = b;
  });
  if ((flags & (GK_LOAD_AT_ORIGIN | GK_LOAD_AT_ORIGIN_TOO)) && any) {
    // With left 40 and right 240 everything moves by -40 and the bounds become 0 to 200; right is
    // reduced below before left is cleared.
    const int32_t dx = -static_cast<int32_t>(left);
    const int32_t dy = -static_cast<int32_t>(top);
    ForGroup(group_, [&](GKHotspot* h) {
      if (GKIButton* b = dynamic_cast<GKIButton*>(h)) {
        b->Move(dx, dy, true);
      } else {
        h->x = GKWrapAdd(h->x, dx);
        h->y = GKWrapAdd(h->y, dy);
      }
    });
    right -= left, bottom -= top;
    left = top = 0;
  }
  bounds_ = GKRect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                   static_cast<int32_t>(bottom - top));
  return refused ? 0 : group_;
}

void GKInterface::Unload() {
  if (group_ == 0) return;
  for (GKHotspot* h = GKRemoveHotspot(0, group_); h;) {
    GKHotspot* following = h->next;
    h->next = h->prev = nullptr;
    // Only controls are the interface's to delete; another hotspot sharing the
    // group belongs to whoever made it and is only taken out of the list.
    if (GKIButton* b = dynamic_cast<GKIButton*>(h)) delete b;
    h = following;
  }
  if (anim_) anim_->Remove();
  // With groups 100 and 200 loaded, unloading 100 leaves the counter at 200. Unloading 200 sets it
  // to 100, and the next load takes 200 again.
  if (group_ == GKLastInterfaceGroup) GKLastInterfaceGroup -= kGroupStep;
  group_ = 0;
  reserved_ = 0;
  buffer_ = nullptr;
  anim_ = nullptr;
  bounds_ = GKRect();
  for (int32_t& s : defaultSounds_) s = 0;
}

void GKInterface::Preload() {
  if (anim_) anim_->LoadFrame(GK_ALL_FRAMES);
}

bool GKInterface::GetImageBounds(GKRect* out) const {
  if (group_ == 0) return false;
  GKRect bounds(7777, 7777, 0, 0);
  bool any = false;
  ForGroup(group_, [&](GKHotspot* h) {
    any = true;
    GKRect r = *h;
    GKIButton* b = (h->flags & GK_HOT_FROM_FILE) ? dynamic_cast<GKIButton*>(h) : nullptr;
    GKAnim* anim = b ? b->GetAnim() : nullptr;
    GKRect frame;
    // The frame's rectangle is placed at the control's position plus its image offset: x 100,
    // imageDx -4 and frame x 2 give 98. Without a frame the hotspot's own rectangle counts.
    if (anim && anim->GetFrameRect(b->currentFrame, frame))
      r = GKRect(GKWrapAdd(frame.x, GKWrapAdd(b->x, b->imageDx)), GKWrapAdd(frame.y, GKWrapAdd(b->y, b->imageDy)),
                 frame.w, frame.h);
    // The start rectangle has no size, so the first hotspot replaces it instead of being joined
    // with 7777, 7777.
    if (bounds.w == 0 || bounds.h == 0) bounds = r; else bounds.Union(r);
  });
  if (!any) return false;
  if (out) *out = bounds;
  return true;
}

void GKInterface::MoveBy(int32_t dx, int32_t dy) {
  if ((dx == 0 && dy == 0) || group_ == 0) return;
  // Hotspots in the group that are not this interface's controls stay where they are.
  ForGroup(group_, [&](GKHotspot* h) {
    if (GKIButton* b = ControlOf(h, this)) b->Move(dx, dy, true);
  });
}

void GKInterface::SetBuffer(GKBuffer* buffer) {
  buffer_ = buffer;
  if (group_ == 0) return;
  // Unlike ForGroup this stops at the first hotspot of another group, so it needs the group to
  // stand together in the list.
  for (GKHotspot* h = GKFindHotspot(0, group_); h && h->group == group_; h = h->next) h->buffer = buffer;
}

void GKInterface::SetAnim(GKAnim* anim) {
  if (anim_ && anim_ != anim) anim_->Remove();
  anim_ = anim;
  if (group_ == 0) return;
  ForGroup(group_, [&](GKHotspot* h) {
    GKIButton* b = ControlOf(h, this);
    if (!b) return;
    // Taken before DeriveSequence, which may change firstFrame: first 12 and current 14 give
    // offset 2, so a new first frame of 30 leads to 32.
    const int32_t offset = b->currentFrame - b->firstFrame;
    b->DeriveSequence();
    b->currentFrame = b->firstFrame + offset;
  });
}

uint32_t GKInterface::SetGroupId(uint32_t newId) {
  const uint32_t old = group_;
  if (newId == 0 || newId == old || old == 0) return old;
  // The ids are collected first, because regrouping a hotspot during the walk would change the
  // very field ForGroup selects by.
  std::vector<uint32_t> ids;
  ForGroup(old, [&](GKHotspot* h) { ids.push_back(h->id); });
  for (uint32_t id : ids) GKSetHotspotGroup(id, old, newId);
  group_ = newId;
  if (old == GKLastInterfaceGroup) GKLastInterfaceGroup -= kGroupStep;
  return old;
}

bool GKInterface::Save(GKBFile* file) {
  if (!file || !file->IsOpen() || group_ == 0) return false;
  std::vector<GKIButton*> controls;
  ForGroup(group_, [&](GKHotspot* h) {
    if (GKIButton* b = ControlOf(h, this)) controls.push_back(b);
  });
  if (controls.empty()) return false;

  bool ok = file->BeginChunk("ITF:") && file->BeginChunk("INF:");
  GKIRecordWriter header(file);
  header.U16(GK_GKI_VERSION).Text(anim_ ? FilePart(anim_->GetName()) : "");
  header.U16(static_cast<uint32_t>(controls.size())).U16(4);
  for (int32_t s : defaultSounds_) header.U16(static_cast<uint32_t>(s));
  ok = ok && header.Ok() && file->EndChunk();
  for (GKIButton* b : controls) {
    // The type goes before the control's own record because Load reads it first to choose the
    // class. After one failure the remaining controls are skipped.
    ok = ok && file->BeginChunk("BTN:") && GKIRecordWriter(file).U16(static_cast<uint32_t>(b->kind)).Ok() &&
         b->Save(file) && file->EndChunk();
  }
  // The outer chunk is closed whatever happened, so the file stays consistent.
  const bool closed = file->EndChunk();
  if (!ok || !closed) GKLastError = GK_ERR_WRITE;
  return ok && closed;
}

GKInterface* GKFindInterface(uint32_t id, uint32_t group) {
  GKHotspot* h = GKFindHotspot(id, group);
  if (!h) return nullptr;
  if (GKIButton* b = (h->flags & GK_HOT_FROM_FILE) ? dynamic_cast<GKIButton*>(h) : nullptr) return b->interface;
  const uint32_t g = h->group;
  for (GKHotspot* p = GKFindHotspot(0, g); p && p->group == g; p = p->next) {
    if (GKIButton* b = (p->flags & GK_HOT_FROM_FILE) ? dynamic_cast<GKIButton*>(p) : nullptr) return b->interface;
  }
  return nullptr;
}

void GKLayoutControls(const GKLayoutEntry* table, int32_t dx, int32_t dy) {
  if (!table) return;
  for (const GKLayoutEntry* e = table; e->id != 0; ++e) {
    GKIButton* b = GKFindButton(e->id);
    if (!b) continue;
    // The division drops the remainder and nothing is carried over: with 0x10 a dx of 15 gives 7
    // and -15 gives -7, and two calls with dx 1 move nothing where one with 2 moves by 1.
    const int32_t d = (e->flags & 0x10) ? 2 : 1;
    const int32_t mx = (e->flags & 0x1) ? dx / d : 0;
    const int32_t my = (e->flags & 0x2) ? dy / d : 0;
    if (mx != 0 || my != 0) b->Move(mx, my, true);
    const int32_t rw = (e->flags & 0x4) ? dx / d : 0;
    const int32_t rh = (e->flags & 0x8) ? dy / d : 0;
    if (rw != 0 || rh != 0) b->Resize(rw, rh, true);
  }
}

// Meant for a state with no interface loaded: existing ones keep their groups, while the next load
// takes 100 again.
void GKResetInterfaces() {
  GKLastInterfaceGroup = 0;
  GKInterfaceFileVersion = 0;
}
