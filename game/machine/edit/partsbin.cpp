/*
 * Turns the bin list or the catalogue into rows of icons and lets the player pick a part up from
 * them. InitPartsBin ties the bin to its screen control; Layout then fills the layout vector with
 * positions relative to the bin, and Draw and OnClick both read that vector with rect and
 * scrollPosition, so the picture and the click areas agree. Changing the drawer or picking in a
 * puzzle runs Layout again. Layout, Draw and ScrollTo do nothing while setUp is 0, and icons come
 * through gDrawHooks.partIcon, which InstallPartsBinHooks fills in.
 */
#include "game/machine/edit/partsbin.h"

#include <algorithm>
#include <cctype>

#include "engine/core/format.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/soundroute.h"
#include "engine/core/volume.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/buffer.h"
#include "engine/graphics/font.h"
#include "engine/interface/button.h"
#include "game/framework/profile.h"
#include "game/machine/draw/drawhooks.h"
#include "game/machine/draw/redraw.h"
#include "game/machine/edit/edithandles.h"
#include "game/machine/edit/editing.h"
#include "game/machine/edit/editorhooks.h"
#include "game/machine/model/modelhooks.h"
#include "game/machine/model/partanim.h"
#include "game/machine/model/partlist.h"
#include "game/machine/model/parttype.h"
#include "game/machine/sim/runhooks.h"

const int32_t BinCatalogue[kBinCatalogueSize + 1] = {
    0,   9,   68,  43,  59,  63,  87,  28,  44,  1,   125, 83,  84,  48,  85,  56,  60,  82,  46,  47,  97,  98,
    57,  88,  106, 105, 104, 103, 102, 126, 101, 2,   100, 99,  118, 119, 117, 73,  53,  4,   79,  109, 139, 3,
    10,  76,  7,   23,  77,  37,  27,  17,  108, 11,  25,  29,  30,  138, 45,  78,  75,  18,  19,  36,  80,  70,
    74,  22,  67,  107, 62,  24,  51,  81,  137, 50,  26,  120, 21,  38,  96,  91,  92,  93,  95,  94,  148, 6,
    31,  5,   8,   14,  86,  40,  89,  90,  16,  69,  39,  64,  116, 13,  35,  58,  66,  52,  42,  12,  15,  61,
    54,  71,  136, 32,  33,  34,  65,  127, 121, 122, 123, 124, 203, 205, 271, 280, 110, 141, 111, 142, 112, 140,
    113, 114, 143, 115, 128, 144, 145, 129, 146, 147, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161,
    162, 163, 164, 165, 166, 167, 133, 134, 135, 130, 131, 132, 203, 168, 169, 170, 171, 172, 173, 174, 175, 176,
    177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198,
    199, 200, 201, 202, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221,
    222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243,
    244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265,
    266, 267, 271, 268, 269, 270, 272, 273, 274, 275, 276, 277, 278, 279, 280, -1};

namespace {

constexpr int32_t kSoundPick = 3611;
constexpr int32_t kSoundRefused = 3620;
constexpr int32_t kKeyPageUp = 0x21, kKeyPageDown = 0x22;
constexpr int32_t kOptionScenery = 0x02, kOptionHiddenScenery = 0x04;
// Travels in Layout's reset argument beside the scroll request and is masked off before reset is
// tested, so a narrow pass does not scroll to the top by itself.
constexpr uint32_t kNarrow = 0x100;

// Either slot 0 alone holds the combined table, or the slots hold the numbered sheets in order; a
// sheet that failed to load leaves a null that GetPartIcon skips.
GKBitmapTable* gIconTables[kBinIconTables] = {};
bool gIconVolumeAdded = false;
// Above 0 while a Layout is running, so that the nested narrow pass does not go through the drawer
// check again.
int32_t gLayoutDepth = 0;

bool Catalogue() { return GameMode == 1 || GameMode == 6; }

template <size_t N>
bool OneOf(int32_t type, const int32_t (&types)[N]) {
  return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// An unknown type gives 0, so it fails every flag test in BinDrawerShows but passes DefaultTest as
// an ordinary part while the scenery drawer is closed.
uint32_t RoleFlags(int32_t type) {
  const PartType* t = GetPartType(type);
  return t ? t->initRoleFlags : 0;
}
uint32_t ExtFlags(int32_t type) {
  const PartType* t = GetPartType(type);
  return t ? t->initExtFlags : 0;
}

// Splits the types in two by role bit 0x1000: the scenery drawer takes those that have it, the
// full list those that lack it. Scenery that also has bit 0x80 needs the hidden scenery option as
// well.
bool DefaultTest(int32_t type) {
  const uint32_t role = RoleFlags(type);
  if (SceneryDrawerOpen)
    return (role & 0x1000) && (!(role & 0x80) || (ProfileOptions & kOptionHiddenScenery));
  return !(role & 0x1000);
}

// Holiday parts show in the catalogue only on their day.
bool HolidayShows(int32_t type) {
  switch (type) {
    case 33: return HolidayFlags[0];
    case 65: return HolidayFlags[1];
    case 32: return HolidayFlags[2];
    case 34: return HolidayFlags[3];
    default: return true;
  }
}

// Centres the row ending at the last entry within its height.
void CentreRow(std::vector<PartsBin::Entry>& layout, int32_t rowY, int32_t rowHeight) {
  // Walks back from the newest entry while y still equals rowY; earlier rows have smaller y
  // values, so the walk stops at them. An icon 40 high in a row of 64 moves down by 12.
  for (auto e = layout.rbegin(); e != layout.rend() && e->y == rowY; ++e) e->y += (rowHeight - e->height) / 2;
}

GKIScrollBar* ScrollBarOf(const PartsBin& bin) { return bin.scrollBarId ? FindScrollBar(bin.scrollBarId) : nullptr; }

void DrawBin(GKHotspot*) { PartsBin::Instance().Draw(); }
uint32_t TrackBin(GKHotspot* control, uint32_t state) { return PartsBin::Instance().OnClick(control, state); }

// The visible centre of the part's frame, for the types whose picture does
// not fill their frame.
EditPoint CarryPoint(const Part* part) {
  static const int32_t kFramed[] = {18, 36, 70, 91, 92, 93, 95, 117};
  // The frame rectangle is used only when the type is listed, known and has an animation that
  // yields a rectangle for the part's state; otherwise half the shape size serves.
  if (OneOf(part->type, kFramed) && IsKnownPartType(part->type) && PartAnimTable[part->type]) {
    GKRect r;
    if (PartAnimTable[part->type]->GetFrameRect(part->state, r)) return EditPoint{r.x + r.w / 2, r.y + r.h / 2};
  }
  return EditPoint{part->shapeWidth / 2, part->shapeHeight / 2};
}

}  // namespace

PartsBin& PartsBin::Instance() {
  static PartsBin bin;
  return bin;
}

// The drawers are not exclusive: type 46 shows under walls (5) and pipes (10), and 102 under walls
// and ramps (11). A drawer with no case of its own, such as 0 or 1, falls to DefaultTest, which
// looks at SceneryDrawerOpen and not at the drawer number.
bool BinDrawerShows(int32_t drawer, int32_t type) {
  static const int32_t kRopes[] = {10, 76, 77, 37};
  static const int32_t kBalls[] = {0, 9, 68, 43, 59, 63, 87, 28, 44};
  static const int32_t kWalls[] = {1,  125, 83, 84, 48, 85, 56, 60, 46, 47, 82, 102, 126,
                                   101, 2,  100, 99, 97, 98, 57, 88, 106, 105, 104, 103};
  static const int32_t kFire[] = {75, 74, 22, 78, 30, 29, 25};
  static const int32_t kPipes[] = {46, 47, 97, 98, 57, 88};
  static const int32_t kRamps[] = {102, 126, 101, 2, 100, 99};
  static const int32_t kCreatures[] = {66, 52, 42, 12, 15, 61, 54, 58, 31, 6};
  static const int32_t kMovers[] = {118, 119, 117, 73, 63, 53, 109, 69, 39, 64, 116, 35, 71, 32, 33, 34, 65, 16, 62};
  const uint32_t role = RoleFlags(type);
  switch (drawer) {
    case 2: return type == 8 || (ExtFlags(type) & 0x1);
    case 3: return OneOf(type, kRopes) || (ExtFlags(type) & 0x4);
    case 4: return OneOf(type, kBalls);
    case 5: return OneOf(type, kWalls);
    case 6: return (role & 0x3) != 0;
    case 7: return OneOf(type, kFire) || (role & 0x4);
    case 8: return type == 148 || (type >= 91 && type <= 96);
    case 9: return (role & 0x400) && type != 127;
    case 10: return OneOf(type, kPipes);
    case 11: return OneOf(type, kRamps);
    case 12: return OneOf(type, kCreatures);
    case 13: return OneOf(type, kMovers);
    default: return DefaultTest(type);
  }
}

// Scans from the front and returns whichever type turns up first, so for 68 and 9 the answer is 9.
// A type listed twice counts by its earlier place.
int32_t CompareBinOrder(int32_t typeA, int32_t typeB) {
  for (const int32_t* t = BinCatalogue; *t != -1; ++t) {
    if (*t == typeA) return typeA;
    if (*t == typeB) return typeB;
  }
  return typeA;
}

GKBitmap* GetPartIcon(int32_t type) {
  if (type == -1) {
    for (GKBitmapTable*& t : gIconTables) {
      if (t) t->Remove();
      t = nullptr;
    }
    return nullptr;
  }
  if (!gIconVolumeAdded) {
    gIconVolumeAdded = true;
    GKAddVolume("PartIcons.gkv", 1);
  }
  bool any = false;
  // The tables are loaded on first use; after a release with -1 the next request finds no table
  // and loads them again.
  for (GKBitmapTable* t : gIconTables) any = any || t;
  if (!any) {
    gIconTables[0] = GKBitmapTable::Load("PartIcons.gkb", 0x80);
    // The numbered sheets are tried only when the combined table is missing.
    if (!gIconTables[0])
      for (int32_t i = 0; i < kBinIconTables; ++i) gIconTables[i] = GKBitmapTable::Load(GKFormat("icons%d.bmp", i + 1), 0x80);
  }
  if (type < 0) return nullptr;
  // One sequence of cells through the tables; past the last, cell 0 of the first.
  int32_t cell = type;
  GKBitmapTable* first = nullptr;
  for (GKBitmapTable* t : gIconTables) {
    if (!t) continue;
    if (!first) first = t;
    const int32_t count = t->GetCount();
    if (cell < count) return t->GetBitmap(cell);
    // Moves on to the next table's numbering: with 100 cells in the first table, type 130 becomes
    // cell 30 of the second. A negative count is taken as 0 so that it cannot push the cell number
    // up.
    cell -= std::max(count, 0);
  }
  return first ? first->GetBitmap(0) : nullptr;
}

// Leaves the control ids, drawer, scroll position and layout alone; ResetPartsBin clears those
// separately. With setUp at 0 the other methods return early until InitPartsBin runs again.
void PartsBin::Clear() {
  rect = GKRect();
  buffer = nullptr;
  contentHeight = 0;
  setUp = 0;
  if (font) font->Remove();
  font = nullptr;
}

void PartsBin::PushClip() {
  if (!buffer) return;
  GKRect old;
  buffer->GetClipRect(old);
  clipStack.push_back(old);
  const int32_t l = std::max(old.x, rect.x), t = std::max(old.y, rect.y);
  const int32_t r = std::min(old.x + old.w, rect.x + rect.w), b = std::min(old.y + old.h, rect.y + rect.h);
  // The new clip is the overlap of the old one and the bin. If the old clip ends at 640 and a bin
  // 568 wide starts at 600, the width is 40; with no overlap it is held at 0 instead of going
  // negative.
  GKRect clip(l, t, std::max(0, r - l), std::max(0, b - t));
  buffer->SetClipRect(clip);
}

void PartsBin::PopClip() {
  // Each PopClip undoes the latest PushClip, and an extra call on an empty stack does nothing. The
  // entry is dropped even if the buffer has gone since.
  if (clipStack.empty()) return;
  GKRect last = clipStack.back();
  clipStack.pop_back();
  if (buffer) buffer->SetClipRect(last);
}

int32_t PartsBin::GetScrollMax() { return std::max(0, contentHeight - rect.h); }

int32_t PartsBin::ScrollTo(int32_t position) {
  if (!setUp || !hotspotId) return scrollPosition;
  // The upper limit is applied first and 0 last, so content shorter than the bin ends at 0. With
  // 500 of content in a bin 400 high, a request for 150 gives 100.
  scrollPosition = std::max(0, std::min(position, contentHeight - rect.h));
  GKSetHotspotRedraw(1, hotspotId, 0);
  if (GKIScrollBar* bar = ScrollBarOf(*this)) bar->SetPosition(static_cast<float>(scrollPosition));
  lastPosition = scrollPosition;
  return scrollPosition;
}

// Works in up to two passes. The wide pass gives the scroll bar its range; if the bar then does
// not collapse, the rows are laid out again at the narrow width to leave it room, and that inner
// pass does the final updates.
void PartsBin::Layout(int32_t reset) {
  if (!setUp) return;
  const bool wide = !(reset & kNarrow);
  const int32_t width = wide ? kBinWideWidth : kBinNarrowWidth;
  reset &= ~kNarrow;
  // Drawers belong to the catalogue modes. When another mode finds one still open, SelectDrawer(0)
  // closes it and runs Layout itself, so this call has nothing left to do.
  if (!Catalogue() && drawer != 0 && gLayoutDepth == 0) {
    SelectDrawer(0);
    return;
  }
  ++gLayoutDepth;
  rect.w = width;
  const bool catalogue = Catalogue();
  int32_t x = 8, y = 8, rowHeight = 0;
  contentHeight = 0;
  layout.clear();
  auto place = [&](int32_t type, int32_t count) {
    if (!BinDrawerShows(drawer, type) || (catalogue && !HolidayShows(type)) || count == 0) return;
    const GKBitmap* icon = gDrawHooks.partIcon(type);
    if (!icon) return;
    // Starts a new row when the icon and an 8 pixel margin would reach the edge. At width 568 a 60
    // wide icon still fits at x 499 but wraps at 500.
    if (x + icon->width + 8 >= width) {
      CentreRow(layout, y, rowHeight);
      x = 8;
      y += rowHeight;
      contentHeight += rowHeight;
      rowHeight = 0;
    }
    layout.push_back(Entry{type, count, x, y, icon->width, icon->height});
    // Outside the catalogue the gap is 16 instead of 4, because Draw writes the count at the
    // bottom of each icon and needs space under it.
    const int32_t s = catalogue ? 4 : 16;
    x += icon->width + s;
    rowHeight = std::max(rowHeight, icon->height + s);
  };
  if (catalogue) {
    for (const int32_t* t = BinCatalogue; *t != -1; ++t) place(*t, 1);
  } else {
    for (Part* p = BinPartList.next; p;) {
      const int32_t type = p->type;
      int32_t count = 0;
      // Counts a run of neighbours of one type and moves p past it, which is why the outer loop
      // has no step. Equal types must therefore stand together in the bin list, or a type would
      // get several entries.
      for (; p && p->type == type; p = p->next)
        if (p != SelectedPart || !CarryingPart()) ++count;
      place(type, count);
    }
  }
  // The wrap code closes only rows that are followed by another, so the last one is centred and
  // added here. The extra 8 is the top margin, since y starts at 8.
  if (rowHeight) CentreRow(layout, y, rowHeight);
  contentHeight += rowHeight + 8;
  if (reset)
    ScrollTo(0);
  else
    ScrollBy(0);
  GKIScrollBar* bar = ScrollBarOf(*this);
  if (wide && bar) {
    bar->SetRange(0, GetScrollMax());
    if (!bar->IsCollapsed()) {
      Layout(reset | kNarrow);
      --gLayoutDepth;
      return;
    }
  }
  if (bar) {
    bar->SetRange(0, GetScrollMax());
    bar->SetPosition(static_cast<float>(scrollPosition));
    lastMaximum = GetScrollMax();
    lastPosition = scrollPosition;
    GKSetHotspotRedraw(1, scrollBarId, 0);
    if (GameMode == 2) gRunHooks.updateTwoPlayerTurnButton(0, 0);
  }
  GKSetHotspotRedraw(1, hotspotId, 0);
  --gLayoutDepth;
}

void PartsBin::Draw() {
  if (!setUp || !buffer) return;
  PushClip();
  buffer->Prepare(0);
  // The value's low 16 bits are the pixel in the buffer's own format.
  buffer->Clear(buffer->GetPixelFormat() == 565 ? 0x1C6BA : 0x1635A);
  buffer->ClearFlags(GK_TRANSLUCENT);
  const uint32_t oldColour = buffer->SetColor(ResolveColorIndex(20));
  GKFont* oldFont = buffer->SetFont(font);
  const bool counts = !Catalogue();
  for (const Entry& e : layout) {
    GKBitmap* icon = gDrawHooks.partIcon(e.type);
    if (!icon) continue;
    // Entries hold unscrolled positions, so the scroll is subtracted here and added back to the
    // mouse position in OnClick. Icons outside the visible part are still drawn and are cut off by
    // the clip.
    const int32_t ix = rect.x + e.x, iy = rect.y + e.y - scrollPosition;
    buffer->Draw(icon, ix, iy, 0);
    if (counts && font) buffer->DrawText(GKFormat("%d", e.count), ix + e.width / 2 - 6, iy + e.height - 3);
  }
  buffer->RestoreColor(oldColour);
  buffer->SetFont(oldFont);
  buffer->Finish(0);
  PopClip();
}

// Returns state only while a part is being carried, before looking at the icons; the other paths
// return 0, even after a successful pick.
uint32_t PartsBin::OnClick(GKHotspot*, uint32_t state) {
  if (state == 0 || GameMode == 3 || !setUp) return 0;
  if (!GKCapturedHotspot) {
    if (GKInput.virtualKey == kKeyPageUp) ScrollBy(-rect.h);
    if (GKInput.virtualKey == kKeyPageDown) ScrollBy(rect.h);
    if ((state & GK_TRACK_OVER) && scrollBarId) GKTrackHotspot(scrollBarId, 1);
  }
  if (SelectedPart && CarryingPart()) return state;
  int32_t mx = 0, my = 0;
  GKGetMousePos(buffer, &mx, &my);
  mx -= rect.x;
  // Converts the pointer to layout coordinates: at 300 on screen, with the bin's top at 100 and a
  // scroll of 50, it looks at 250.
  my = my - rect.y + scrollPosition;
  const bool catalogue = Catalogue();
  int32_t type = -1;
  Part* part = nullptr;
  for (const Entry& e : layout) {
    if (mx >= e.x && mx < e.x + e.width && my >= e.y && my < e.y + e.height) {
      type = e.type;
      break;
    }
  }
  if (type >= 0 && !catalogue) {
    // Parts of one type are interchangeable here, so the first one in the list is taken.
    for (Part* p = BinPartList.next; p && !part; p = p->next)
      if (p->type == type) part = p;
  }
  const bool pressed = GKInput.buttons[0] & (GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE);
  const bool picked = type >= 0 && (catalogue || part);
  if (picked && GameMode == 2 && !gEditorHooks.mayPick()) {
    if (pressed) {
      GKPlaySound(kSoundRefused);
      gEditorHooks.messageDialog(3, 8, 0, 0);
      gRunHooks.updateTwoPlayerClock();
    }
    return 0;
  }
  if (!picked || (EditAction & EDIT_DRAGGING) || !pressed) return 0;
  GKPlaySound(kSoundPick);
  if (catalogue) {
    // At 26 free records a part is still made, leaving 25; at 25 the player gets a message and
    // part stays null, which also ends the current selection below.
    if (FreePartCount() > kBinReservedRecords) {
      part = CreatePart(type);
      if (part) InsertPartSorted(part, &BinPartList, 0);
    } else {
      gEditorHooks.messageDialog(5, 7, 0, 0);
    }
  }
  SelectedPart = part;
  gEditorHooks.partPicked(part);
  if (part) {
    CarryOffset = CarryPoint(part);
    // Keeps the part off the playfield until it is carried there.
    part->x = part->y = part->startX = part->startY = -100;
    UpdateDrawPosition(part);
    EditAction = EDIT_CARRY;
    // Must follow the new selection and EditAction, because Layout leaves the selected part out of
    // the count only while it is carried.
    if (!catalogue) Layout(0);
  }
  // Uses up the press, so code that reads the input later does not act on it a second time.
  GKInput.buttons[0] &= ~(GK_BUTTON_PRESSED | GK_BUTTON_DOUBLE);
  return 0;
}

void PartsBin::HandleDrawerKeys() {
  static const char kKeys[] = "ASGRBIEFLPCMW";
  static const int32_t kDrawers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 5};
  if (!setUp || !Catalogue() || GKCapturedHotspot) return;
  const int32_t c = std::toupper(static_cast<unsigned char>(GKInput.character));
  if (!c) return;
  for (int32_t i = 0; kKeys[i]; ++i)
    if (kKeys[i] == c) {
      SelectDrawer(kDrawers[i]);
      return;
    }
}

void PartsBin::SelectDrawer(int32_t newDrawer) {
  if (!Catalogue() && newDrawer != 0) return;
  if (newDrawer == drawer) return;
  // Set before Layout runs, so that its own drawer check finds the new value and does not call
  // back here.
  drawer = newDrawer;
  scrollPosition = 0;
  const int32_t oldOptions = ProfileOptions;
  if (drawer == 1) {
    ProfileOptions |= kOptionScenery;
    SceneryDrawerOpen = 1;
  } else {
    // Leaving the scenery drawer brings the scenery bit back from the saved profile, as opening it
    // had forced the bit on. The playfield is redrawn only if the bit really changed.
    ProfileOptions = (ProfileOptions & ~kOptionScenery) | (Profile.optionFlags & kOptionScenery);
    SceneryDrawerOpen = 0;
  }
  if ((oldOptions ^ ProfileOptions) & kOptionScenery) {
    InvalidatePlayfield(3);
    RedrawPlayfield();
  }
  Layout(1);
  if (GKHotspot* control = GKFindHotspot(hotspotId, 0))
    if (control->notifyCallback) control->notifyCallback(hotspotId, 0);
}

bool InitPartsBin(uint32_t hotspotId, uint32_t scrollBarId) {
  PartsBin& bin = PartsBin::Instance();
  GKIButton* control = GKFindButton(hotspotId);
  if (GKCheck(!control, "Unable to find partsbin button #%d", hotspotId)) return false;
  bin.Clear();
  bin.font = GKFont::Load("Partsbin.gkf");
  bin.rect = GKRect(control->x, control->y, control->w, control->h);
  // The width doubles as the set-up flag, since any nonzero value counts. Layout later replaces
  // rect.w but not this.
  bin.setUp = control->w;
  bin.buffer = control->buffer;
  // Both ids must be in place before Layout, which scrolls and looks up the bar through them.
  bin.hotspotId = hotspotId;
  bin.scrollBarId = scrollBarId;
  control->drawCallback = DrawBin;
  control->trackCallback = TrackBin;
  control->flags |= GK_HOT_TRACK_ALWAYS;
  if (GKIScrollBar* bar = ScrollBarOf(bin)) bar->AttachBuddy(&bin);
  bin.Layout(1);
  return true;
}

void InstallPartsBinHooks() {
  gModelHooks.compareBinOrder = CompareBinOrder;
  gDrawHooks.partIcon = GetPartIcon;
  gEditingHooks.layoutPartsBin = [](int32_t reset) { PartsBin::Instance().Layout(reset); };
  gRunHooks.partsBinDrawerKeys = [] { PartsBin::Instance().HandleDrawerKeys(); };
}

void ResetPartsBin() {
  PartsBin& bin = PartsBin::Instance();
  if (GKIScrollBar* bar = ScrollBarOf(bin))
    if (bar->GetBuddy() == &bin) bar->AttachBuddy(nullptr);
  bin.Clear();
  bin.clipStack.clear();
  bin.layout.clear();
  bin.drawer = 0;
  bin.hotspotId = bin.scrollBarId = 0;
  bin.scrollPosition = 0;
  bin.scrollBar = nullptr;
  bin.lastPosition = bin.lastMaximum = bin.barHidden = 0;
  SceneryDrawerOpen = 0;
  GetPartIcon(-1);
  gIconVolumeAdded = false;
}
