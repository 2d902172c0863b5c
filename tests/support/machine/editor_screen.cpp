/*
 * Sets up a playfield control and a parts bin on the caller's view buffer and takes both down
 * again. The bin_ pointer doubles as the open flag, so Close returns at once until Open has made
 * the button.
 */
#include "tests/support/machine/editor_screen.h"

#include "engine/core/volume.h"
#include "engine/interface/button.h"
#include "game/machine/draw/machinedraw.h"
#include "game/machine/draw/playfieldregion.h"
#include "game/machine/edit/partsbin.h"
#include "game/machine/model/modelhooks.h"

bool EditorScreen::Open(GKBuffer* view, int32_t gameMode) {
  Close();
  if (!GKAddVolume("PartIcons.gkv", 0)) return false;
  PlayfieldRegion::Reset();
  ResetPartsBin();
  region_.x = kRegionX;
  region_.y = kRegionY;
  region_.w = 640;
  region_.h = 400;
  region_.id = kPlayfieldId;
  region_.buffer = view;
  region_.notifyCallback = [](uint32_t, uint32_t result) { return result; };
  GKAddHotspot(&region_);
  InitPlayfieldRegion(kPlayfieldId);
  PlayfieldScrollX = -kRegionX;
  PlayfieldScrollY = -kRegionY;
  bin_ = new GKIUserButton(nullptr, 0, nullptr);
  bin_->id = kBinId;
  bin_->x = 80;
  bin_->y = 450;
  bin_->w = 600;
  bin_->h = 140;
  bin_->buffer = view;
  GKAddHotspot(bin_);
  GameMode = gameMode;
  // A false result here leaves both controls registered and bin_ set, so Close still has work to
  // do; the destructor or the next Open runs it.
  return InitPartsBin(kBinId, 0) && !PartsBin::Instance().layout.empty();
}

void EditorScreen::Close() {
  if (!bin_) return;
  ResetPartsBin();
  GKRemoveHotspot(kBinId, 0);
  delete bin_;
  bin_ = nullptr;
  GKRemoveHotspot(kPlayfieldId, 0);
  PlayfieldRegion::Reset();
}
