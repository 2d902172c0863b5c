// The playfield screen as the editor needs it, made in code: the playfield
// control 25008 at (80, 40), 640 x 400, and the parts bin 25009 under it at
// (80, 450), 600 x 140, both drawing into the view buffer, the playfield
// region and the bin set up on them and the scroll at the region's origin.
// The puzzle test puts solutions down through it; the check-mode test stands
// it in for the playfield screens.
#pragma once

#include <cstdint>

#include "engine/core/hotspot.h"

class GKBuffer;
class GKIUserButton;

class EditorScreen {
 public:
  static constexpr int32_t kRegionX = 80, kRegionY = 40;
  static constexpr uint32_t kPlayfieldId = 25008, kBinId = 25009;

  EditorScreen() = default;
  ~EditorScreen() { Close(); }
  EditorScreen(const EditorScreen&) = delete;
  EditorScreen& operator=(const EditorScreen&) = delete;

  // False when the parts bin could not be set up (its volume, icons, layout).
  bool Open(GKBuffer* view, int32_t gameMode);
  // The bin and the region let go; safe when not open.
  void Close();
  bool IsOpen() const { return bin_ != nullptr; }

 private:
  GKHotspot region_;
  GKIUserButton* bin_ = nullptr;
};
