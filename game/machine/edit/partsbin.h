// The parts bin: the panel beside the playfield the player takes parts from.
// In a puzzle it shows one icon per part type of the bin list with the number
// left under it; in free building and the tutorial (game modes 1 and 6) every
// type of the catalogue, without limit, filtered by a drawer chosen with
// buttons or letter keys. A press on an icon hands the part to the editor to
// carry; the editor brings returned parts back (the bin list).
//
// One program-wide instance (PartsBin::Instance) attached to a control of the
// playfield screen, whose draw and track callbacks it takes. Where this
// differs from the plain reading of the rules:
// - The callbacks find the bin as the one instance, not through the control's
//   state field (a pointer does not fit in it here).
// - The bin is the scroll bar's buddy: the bar and the bin exchange position
//   and range every frame (the bar sets its range from the bin's maximum).
// - With no icon table loaded at all a type has no icon (null), so it is not
//   shown and the carried part draws nothing.
// - The catalogue keeps its duplicate entries (203, 205, 271, 280 show twice
//   in free building).
// - A type without an animation takes half its frame size as the carry point.
// - Only a carried part is left out of the counts and keeps the bin from
//   handing out another: in a puzzle a part returned to the bin stays the
//   selected part (deleting it there keeps the record), which would show one
//   part too few and block the bin until the pointer went back over the
//   playfield.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphics/geometry.h"
#include "engine/interface/scrollbar.h"

class GKBuffer;
class GKFont;
class GKHotspot;
struct GKBitmap;

constexpr int32_t kBinCatalogueSize = 279;
constexpr int32_t kBinDrawers = 14;
constexpr int32_t kBinWideWidth = 568;
constexpr int32_t kBinNarrowWidth = 543;
constexpr int32_t kBinIconTables = 10;
// Parts the pool must keep free after a part is taken in free building.
constexpr int32_t kBinReservedRecords = 25;

// The catalogue order, ending with -1.
extern const int32_t BinCatalogue[kBinCatalogueSize + 1];
// 1 while the scenery drawer is open (picking.h declares it for the editor).
extern int32_t SceneryDrawerOpen;

class PartsBin : public GKIScrollBarBuddy {
 public:
  struct Entry {
    int32_t type, count, x, y, width, height;  // x, y from the bin's top-left, before scrolling
  };

  static PartsBin& Instance();

  // Rectangle, buffer, content height and set-up to 0; the font released.
  void Clear();
  void PushClip();
  void PopClip();
  // Reset 1 scrolls to the top, 0 keeps the position (clamped); bit 0x100
  // asks for the narrow width.
  void Layout(int32_t reset);
  void Draw();
  uint32_t OnClick(GKHotspot* control, uint32_t state);
  void HandleDrawerKeys();
  void SelectDrawer(int32_t drawer);
  void ScrollBy(int32_t delta) { ScrollTo(scrollPosition + delta); }

  // The scroll bar's buddy.
  int32_t ScrollTo(int32_t position) override;
  int32_t GetScrollPos() override { return scrollPosition; }
  int32_t GetScrollMax() override;
  int32_t GetPageSize() override { return rect.h; }

  GKRect rect;
  std::vector<GKRect> clipStack;
  std::vector<Entry> layout;
  int32_t drawer = 0;
  uint32_t hotspotId = 0;
  uint32_t scrollBarId = 0;
  GKFont* font = nullptr;
  GKBuffer* buffer = nullptr;
  int32_t setUp = 0;
  int32_t contentHeight = 0;
  int32_t scrollPosition = 0;
};

// Sets the bin up on the interface control hotspotId with its scroll bar;
// false (reported) when the control is missing.
bool InitPartsBin(uint32_t hotspotId, uint32_t scrollBarId);
// The type of the two that comes first in the catalogue (typeA when neither is
// listed).
int32_t CompareBinOrder(int32_t typeA, int32_t typeB);
// Whether the drawer shows the type (the drawer test alone).
bool BinDrawerShows(int32_t drawer, int32_t type);
// The type's icon; -1 releases the icon tables (null).
GKBitmap* GetPartIcon(int32_t type);
// The bin's calls into the model, editing, drawing and run hook tables.
void InstallPartsBinHooks();
// Tests: the bin detached, drawer 0, the icon tables released.
void ResetPartsBin();
