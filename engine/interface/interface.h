// GKInterface: one group of controls read from an interface description file
// (gkifile.h) into the hotspot list under one group id. The interface makes
// each control through its virtual CreateButton, keeps the animation that holds
// every control image, and moves, re-targets, saves and unloads the group.
//
// Group ids are handed out 100 apart: each load takes GKLastInterfaceGroup +
// 100; unloading or re-grouping the interface that holds the newest id gives it
// back, so only the newest interface (and what lies above it) is the dialog
// loop's lowest group.
#pragma once

#include <cstdint>

#include "engine/graphics/geometry.h"

class GKAnim;
class GKBFile;
class GKBuffer;
class GKIButton;
class GKIRecordReader;

// Button types as an interface file names them; kept in the hotspot's kind.
enum GKButtonType : int32_t {
  GK_BUTTON_USER = 0,
  GK_BUTTON_PUSH_PLAIN = 1,  // legacy push-button types: become GK_BUTTON_PUSH
  GK_BUTTON_PUSH_HOVER_ANIMATED = 2,
  GK_BUTTON_PUSH_TOGGLE = 3,
  GK_BUTTON_NATIVE_EDIT = 4,
  GK_BUTTON_PUSH_REPEAT = 5,
  GK_BUTTON_PUSH_HOVER = 6,
  GK_BUTTON_PUSH_HOVER_TOGGLE = 7,
  GK_BUTTON_LIST = 8,
  GK_BUTTON_STRING_LIST = 9,
  GK_BUTTON_SCROLL_BAR = 10,
  GK_BUTTON_EDIT = 11,
  GK_BUTTON_PUSH = 12,
  GK_BUTTON_TEXT_BOX = 13,
};

// Load flags: either moves the group so that its bounds begin at 0, 0.
constexpr uint32_t GK_LOAD_AT_ORIGIN = 0x1;
constexpr uint32_t GK_LOAD_AT_ORIGIN_TOO = 0x2;

// Event sounds: 0 third state reached (also typing), 1 hover, 2 press, 3 release.
constexpr int32_t GK_EVENT_THIRD_STATE = 0;
constexpr int32_t GK_EVENT_HOVER = 1;
constexpr int32_t GK_EVENT_PRESS = 2;
constexpr int32_t GK_EVENT_RELEASE = 3;

class GKInterface {
 public:
  GKInterface() = default;
  // Unloads the group.
  virtual ~GKInterface();
  GKInterface(const GKInterface&) = delete;
  GKInterface& operator=(const GKInterface&) = delete;

  // Reads the file into a new group; returns the group id, or 0. An interface
  // already loaded is unloaded first. On failure the controls read so far stay
  // in the group until the caller unloads or deletes the interface.
  uint32_t Load(const char* path, uint32_t flags);
  // Deletes the group's controls, releases the animation, gives the group id
  // back when it is the newest, and clears every field.
  void Unload();

  // The control of a button type, its record read from the reader (null: the
  // class defaults). Null refuses the type and ends the load.
  virtual GKIButton* CreateButton(int32_t type, GKIRecordReader* record);
  // Never called by the engine.
  virtual int32_t Reserved1(int32_t) { return 0; }
  virtual int32_t Reserved2(int32_t) { return 0; }

  // Reads every bitmap of the animation.
  void Preload();
  // Union of what the group's hotspots draw; false when the group has none.
  bool GetImageBounds(GKRect* out) const;
  // Moves every control with its image; the stored bounds stay.
  void MoveBy(int32_t dx, int32_t dy);
  // The drawing target of every hotspot of the group.
  void SetBuffer(GKBuffer* buffer);
  // Takes the animation (releasing the one it had); each control keeps its
  // frame's offset from the start of its sequence in the new one.
  void SetAnim(GKAnim* anim);
  // Moves every hotspot of the group to newId (0: only asks); returns the old
  // id. An id of the counter's range can later be handed out again, so callers
  // choose ids above it.
  uint32_t SetGroupId(uint32_t newId);
  // Writes the interface's controls in version 2006; false for a file not
  // open, an interface without controls, or any write that failed.
  bool Save(GKBFile* file);

  uint32_t GetGroup() const { return group_; }
  GKBuffer* GetBuffer() const { return buffer_; }
  GKAnim* GetAnim() const { return anim_; }
  const GKRect& GetBounds() const { return bounds_; }
  int32_t GetDefaultSound(int32_t event) const { return event >= 0 && event < 4 ? defaultSounds_[event] : 0; }
  void SetDefaultSound(int32_t event, int32_t sound) {
    if (event >= 0 && event < 4) defaultSounds_[event] = sound;
  }

 protected:
  // An interface made in code (no file) takes its group and bounds here; its
  // controls are registered by the caller under that group.
  void Adopt(uint32_t group, const GKRect& bounds) {
    group_ = group;
    bounds_ = bounds;
  }

 private:
  uint32_t group_ = 0;
  int32_t reserved_ = 0;
  GKBuffer* buffer_ = nullptr;
  GKAnim* anim_ = nullptr;
  GKRect bounds_;
  int32_t defaultSounds_[4] = {};
};

// The newest group id handed out; 0 at start.
extern uint32_t GKLastInterfaceGroup;
// The version of the interface file being read; the control constructors read
// their records by it.
extern int32_t GKInterfaceFileVersion;

// The interface of the control with that id; for another hotspot, that of the
// first control in its group.
GKInterface* GKFindInterface(uint32_t id, uint32_t group);

// One entry of a layout table, which ends with id 0. Flags: 1 move by dx, 2 by
// dy, 4 widen by dx, 8 heighten by dy, 0x10 half of each (toward zero).
struct GKLayoutEntry {
  uint32_t id;
  uint32_t flags;
};
void GKLayoutControls(const GKLayoutEntry* table, int32_t dx, int32_t dy);

// Tests: the group counter and file version as at program start.
void GKResetInterfaces();
