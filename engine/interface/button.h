// GKIButton: the base of every interface control, a hotspot that belongs to a
// GKInterface and shows one sequence of the interface's animation. It reads the
// common part of every control record (the BTN record), draws its current
// frame, loops a multi-frame sequence, reports to its buffer's window through
// GKWM_NOTIFY and chooses its event sounds. GKIUserButton is the plain control.
// Game code addresses controls by id through the free functions below.
//
// The BTN record, little-endian, by file version:
//   id            u32 from 2004, u16 before
//   flags         u32 (hotspot flags)
//   cursor id     i16
//   x, y          i16, i16
//   w, h          u16, u16
//   tab order     u16, from 2002
//   (2 bytes)     skipped, 1103 to 1999
//   sequence id   u16, 0 = no image
//   image dx, dy  i16, i16 from 1102 (before: -x, -y, the anim's own place)
//   state         i16, from 2000
//   event sounds  4 x i16, from 2005
// Save writes the 2006 layout.
#pragma once

#include <cstdint>

#include "engine/core/hotspot.h"

class GKAnim;
class GKFile;
class GKInterface;
class GKIRecordReader;

class GKIButton : public GKHotspot {
 public:
  // With a record the BTN record is read by GKInterfaceFileVersion and the
  // control starts on the frame of its state; without one every field is 0
  // and the redraw count 1. Either way the control is marked as an interface
  // control (GK_HOT_FROM_FILE).
  GKIButton(GKInterface* owner, int32_t type, GKIRecordReader* record);
  ~GKIButton() override;

  void Draw() override;
  // A press over it is consumed and notified; a sequence of several frames
  // steps one frame per call.
  uint32_t Track(uint32_t state) override;
  // GKWM_NOTIFY (id, result) to the buffer's window, else the main window;
  // result itself without a window.
  uint32_t Notify(uint32_t result) override;

  // withImage false keeps the image where it is.
  virtual void Move(int32_t dx, int32_t dy, bool withImage);
  virtual void Resize(int32_t dw, int32_t dh, bool flag);
  // Frame 0 is the first of the sequence. A null rect means the hotspot's
  // own rectangle, which takes the frame's rectangle in anim coordinates.
  virtual bool GetFrameRect(int32_t frame, GKRect* rect);
  virtual void Enable(bool on);
  virtual int32_t GetPropertyPage(int32_t page);
  // The BTN record in the 2006 layout; false when a write failed.
  virtual bool Save(GKFile* file);
  // The control's sound, else the interface's default, else the program's;
  // -1 at the level that decides (and an event outside 0..3) gives 0.
  virtual int32_t GetEventSound(int32_t event);
  // Plays GetEventSound(event), when there is one.
  void PlayEventSound(int32_t event);

  GKInterface* GetInterface() const { return interface; }
  // The interface's animation, or null.
  GKAnim* GetAnim() const;
  // First frame and frame count from the sequence id in the interface's anim.
  void DeriveSequence();
  // Every hotspot and button field of other (for a control that takes
  // another's place in the list).
  void CopyButtonFields(const GKIButton& other);

  GKInterface* interface = nullptr;
  int32_t sequenceId = 0;
  int32_t firstFrame = 0;
  int32_t frameCount = 0;
  int32_t lastDrawnFrame = -1;  // -1: nothing on screen
  int32_t currentFrame = 0;     // absolute frame of the anim
  int32_t imageDx = 0;
  int32_t imageDy = 0;
  int32_t state = 0;
  int32_t eventSounds[4] = {};  // 0: the default
};

class GKIUserButton : public GKIButton {
 public:
  GKIUserButton(GKInterface* owner, int32_t type, GKIRecordReader* record) : GKIButton(owner, type, record) {}
  ~GKIUserButton() override;
};

// Program-wide event sounds, used when neither a control nor its interface
// names one (the game sets hover and press).
extern int32_t GKDefaultEventSounds[4];

// ---- The control API by id ------------------------------------------------------------
// A function that finds no control returns 0, false or null.

// The registered interface control with that id, any group.
GKIButton* GKFindButton(uint32_t id);
// Repaints what lies under the control's last image.
void GKEraseButton(uint32_t id);
void GKEraseButtonInGroup(uint32_t id, uint32_t group);
// Repaints, clipped to rect, the hotspots below the control that draw into its
// buffer and meet rect: those of its group and of group, or of every group
// when group is 0.
void GKRedrawBehindButton(uint32_t id, const GKRect& rect, uint32_t group);
// The hotspot rectangle, or with an image the anim rectangle of the current
// frame placed at the control; false without a control or an interface.
bool GKGetButtonImageRect(uint32_t id, GKRect* rect);
int32_t GKGetButtonEventSound(uint32_t id, int32_t event);
GKAnim* GKGetButtonAnim(uint32_t id);
int32_t GKGetButtonSequence(uint32_t id);
int32_t GKGetButtonFirstFrame(uint32_t id);
int32_t GKGetButtonAbsoluteFrame(uint32_t id);
int32_t GKGetButtonFrame(uint32_t id);
// The setters need the interface's anim; without it they change nothing and
// return 0. Each returns the old value.
int32_t GKSetButtonSequence(uint32_t id, int32_t sequence);
int32_t GKSetButtonFirstFrame(uint32_t id, int32_t frame);
int32_t GKSetButtonAbsoluteFrame(uint32_t id, int32_t frame);
int32_t GKSetButtonFrame(uint32_t id, int32_t index);
// Of any hotspot with that id.
GKHotspot* GKSetTrackCallback(uint32_t id, GKTrackCallback callback);
GKHotspot* GKSetDrawCallback(uint32_t id, GKDrawCallback callback);
// A track callback that drags the control's whole interface with the mouse.
uint32_t GKDragInterface(GKHotspot* hotspot, uint32_t state);

// Tests: default event sounds and the drag origin as at program start.
void GKResetButtons();
