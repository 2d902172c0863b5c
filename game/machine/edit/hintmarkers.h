// Hint markers: up to eight small arrows on the playfield, each with a hint
// text. The player points at one and clicks it to read the hint and hear the
// professor say it; in the building modes (1 and 6) a designer places, turns,
// moves, edits and deletes them. They are saved in the machine file's hint
// block. Each marker owns a hotspot (id 19500 + slot, group 4000) that draws
// it and takes its clicks; the selected one shows a frame and handles.
//
// Where this differs from the plain reading of the rules (kept here so
// callers see it):
// - A hint block with a gap (an empty slot before a used one) is compacted
//   when read, so the used slots are always the first count slots.
// - Every text is kept NUL-terminated at 255 characters whatever the file
//   holds.
// - Removing a marker that is not the selected one keeps the selection on the
//   same marker (it may have moved down a slot); removing the selected one
//   ends the selection.
#pragma once

#include <cstdint>

#include "engine/core/hotspot.h"
#include "game/machine/files/machinefile.h"

constexpr uint32_t kHintMarkerFirstId = 19500;
constexpr uint32_t kHintMarkerGroup = 4000;
constexpr int32_t kHintMarkerW = 44, kHintMarkerH = 43;

struct HintMarker {
  int32_t x = 0, y = 0;  // top-left in playfield coordinates
  int32_t orientation = 0;
  char text[kHintTextSize] = {};
  GKHotspot hotspot;
};

class HintMarkerTable {
 public:
  // Markers from a machine file's hint block: shown for the Tutorial and Easy
  // series, hidden for the others.
  static void Read(const HintBlock& block);
  static void Write(HintBlock& block);
  static void ActivateMarker(int32_t index);
  static void UpdateHotspots();
  static void Clear();
  // x, y in buffer coordinates: the slot index, -1 for no text or no room.
  static int32_t Add(int32_t x, int32_t y, const char* text);
  static int32_t Remove(uint32_t id);
  static int32_t DeleteSelected();
  static void InvalidateSelected(int32_t flags);
  static void DrawSelection();
  static int32_t HitTestSelected();
  static const char* GetSelectedText();
  static void PlaySelectedVoice(int32_t delay);
  static void Show(int32_t redrawCount);
  static void Hide();
  static bool HasMarkers() { return count != 0; }
  static bool IsShown() { return shown != 0; }
  static bool HasSelectedMarker() { return selected != nullptr; }
  static void DragSelected(bool warp);
  // The slot of a marker hotspot, -1 for another.
  static int32_t SlotOf(const GKHotspot* hotspot);

  static HintMarker markers[kHintMarkers];
  static int32_t count;
  static int32_t dragging;
  static int32_t dropX, dropY;
  static uint8_t shown;
  static GKHotspot* selected;
};

// The marker hotspots' draw and track callbacks.
void DrawHintMarker(GKHotspot* hotspot);
uint32_t HintMarkerInput(GKHotspot* hotspot, uint32_t state);
// The playfield's hints control in the building modes.
void OpenHintPrompt();
// The table's calls into the file, run and drawing hook tables.
void InstallHintMarkerHooks();
// Tests and exit: every hotspot unregistered, the slots empty, orientations 0.
void ResetHintMarkers();
