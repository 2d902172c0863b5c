// Device contexts, DIB sections, brushes and blits, and the per-window pixel
// stores they draw into (the compositor), presented once per wait of the pump.
#include "pf/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "platform/core/rects.h"
#include "platform/core/state.h"

namespace pf {
namespace core {
namespace {

// Draws solid fills and pixel copies into bitmaps or into a top-level window's store, then hands
// the changed stores to the back end. BitBlt, StretchBlt, PatBlt and FillRect turn handles into
// records, and TargetOf turns a DC into pixels plus a clip list; FillTarget or CopyPixels then
// writes each clipped rectangle. A store's newest pixels may lie in the store or in the back end's
// direct frame, and the lists rects, held and shown record which. Code that reads a store's pixels
// must therefore call SyncStore first, and PresentAll empties rects and shown but leaves held.
constexpr int32_t kMaxSide = 16384;

// ---- Pixel formats -------------------------------------------------------------------------
struct Channel {
  int shift = 0, width = 0;
};
// Shifts out the zeros below the mask, then counts the run of ones: 0x7E0 gives shift 5 and width
// 6. Only the lowest run is counted, so a mask must be one unbroken run.
Channel ChannelOf(uint32_t mask) {
  Channel c;
  // An empty mask has no set bit for the first loop to stop at; it yields width 0, which Expand
  // and Pack turn into 0.
  if (!mask) return c;
  while (!(mask & 1u)) mask >>= 1, ++c.shift;
  while (mask & 1u) mask >>= 1, ++c.width;
  return c;
}
// A component of `width` bits to 8 bits by repeating its bits (31 -> 255, 0 -> 0).
inline uint32_t Expand(uint32_t v, int width) {
  // Wide channels keep their top 8 bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
  if (width >= 8) return v >> (width - 8);
  // With width 0 the loop below would never reach 8 bits.
  if (width <= 0) return 0;
  uint32_t out = 0;
  int have = 0;
  // Example for 5 bits and v = 22: 22, then 22 * 32 + 22 = 726 with 10 bits held, and 726 >> 2 =
  // 181.
  while (have < 8) {
    out = (out << width) | v;
    have += width;
  }
  return out >> (have - 8);
}

// How to read and write the pixels of a bitmap.
struct Format {
  int bits = 0;
  Channel r, g, b;
  // Borrowed from the bitmap's own table, so a Format must not outlive its bitmap; later changes
  // to the table show through it.
  const uint32_t* colors = nullptr;  // 8-bit
  bool plain32 = false;              // 0x00RRGGBB in memory order B, G, R, X
};

// For 24 bits the channels stay empty, since ReadRgb and WriteRgb use the fixed byte order blue,
// green, red there.
Format FormatOf(const GdiObj& bm) {
  Format f;
  f.bits = bm.bits;
  f.colors = bm.colors;
  if (bm.bits == 16 || bm.bits == 32) {
    f.r = ChannelOf(bm.masks[0]);
    f.g = ChannelOf(bm.masks[1]);
    f.b = ChannelOf(bm.masks[2]);
    // An exact match of all three masks lets the 32-bit paths skip the work per channel.
    f.plain32 = bm.bits == 32 && bm.masks[0] == 0xFF0000u && bm.masks[1] == 0xFF00u && bm.masks[2] == 0xFFu;
  }
  return f;
}

// Callers count y from the top of the picture. A bottom-up bitmap stores its last row first, so
// with height 480 row 0 lies at stored row 479. Nothing checks y here; callers clip beforehand.
inline const uint8_t* RowOf(const GdiObj& bm, int32_t y) {
  int32_t row = bm.topDown ? y : bm.height - 1 - y;
  return bm.pixels + static_cast<size_t>(row) * static_cast<size_t>(bm.stride);
}
// Reuses the const overload so the row order is decided in one place.
inline uint8_t* RowOf(GdiObj& bm, int32_t y) {
  return const_cast<uint8_t*>(RowOf(static_cast<const GdiObj&>(bm), y));
}

// Gives 0x00RRGGBB for each supported depth, the form that stores, brushes and colour tables
// share. The row must come from RowOf on the same bitmap as the format, and x must be inside it.
inline uint32_t ReadRgb(const Format& f, const uint8_t* row, int32_t x) {
  switch (f.bits) {
    case 8: return f.colors[row[x]];
    case 16: {
      // Built from single bytes, so the row needs no 16-bit alignment.
      uint32_t v = static_cast<uint32_t>(row[2 * x]) | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
      return (Expand((v >> f.r.shift) & ((1u << f.r.width) - 1), f.r.width) << 16) |
             (Expand((v >> f.g.shift) & ((1u << f.g.width) - 1), f.g.width) << 8) |
             Expand((v >> f.b.shift) & ((1u << f.b.width) - 1), f.b.width);
    }
    case 24: {
      const uint8_t* p = row + 3 * x;
      return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
    case 32: {
      const uint8_t* p = row + 4 * x;
      uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
      // The fourth byte may hold anything; it is cleared so that the result has a zero top byte.
      if (f.plain32) return v & 0xFFFFFFu;
      auto comp = [v](const Channel& c) {
        // Shifting a 32-bit value by 32 is undefined, so a full-width channel gets its mask
        // written out.
        uint32_t m = c.width >= 32 ? 0xFFFFFFFFu : ((1u << c.width) - 1);
        return Expand((v >> c.shift) & m, c.width);
      };
      return (comp(f.r) << 16) | (comp(f.g) << 8) | comp(f.b);
    }
    default: return 0;
  }
}

// The way back from ReadRgb for masked formats: each 8-bit part loses its low bits and moves into
// place. Green 255 in a 6-bit channel at shift 5 becomes 63 << 5 = 0x7E0. A channel of width 0
// gives 0, because c8 >> 8 is 0.
inline uint32_t Pack(uint32_t rgb, const Format& f) {
  auto part = [](uint32_t c8, const Channel& c) {
    uint32_t v = c.width >= 8 ? c8 << (c.width - 8) : c8 >> (8 - c.width);
    return v << c.shift;
  };
  return part((rgb >> 16) & 0xFF, f.r) | part((rgb >> 8) & 0xFF, f.g) | part(rgb & 0xFF, f.b);
}

// Tries all 256 entries and keeps the smallest squared distance in red, green and blue. The
// comparison is strict, so of equal entries the lowest index wins.
uint8_t NearestIndex(const uint32_t* colors, uint32_t rgb) {
  int best = 0;
  // Above the largest possible distance, 3 * 255 * 255 = 195075, so entry 0 always replaces it.
  int bestD = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    int dr = static_cast<int>((colors[i] >> 16) & 0xFF) - static_cast<int>((rgb >> 16) & 0xFF);
    int dg = static_cast<int>((colors[i] >> 8) & 0xFF) - static_cast<int>((rgb >> 8) & 0xFF);
    int db = static_cast<int>(colors[i] & 0xFF) - static_cast<int>(rgb & 0xFF);
    int d = dr * dr + dg * dg + db * db;
    if (d < bestD) bestD = d, best = i;
  }
  return static_cast<uint8_t>(best);
}

inline void WriteRgb(const Format& f, uint8_t* row, int32_t x, uint32_t rgb) {
  switch (f.bits) {
    // Costs a search of the whole table for each pixel written.
    case 8: row[x] = NearestIndex(f.colors, rgb); break;
    case 16: {
      uint32_t v = Pack(rgb, f);
      row[2 * x] = static_cast<uint8_t>(v);
      row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      break;
    }
    case 24:
      row[3 * x] = static_cast<uint8_t>(rgb), row[3 * x + 1] = static_cast<uint8_t>(rgb >> 8),
      row[3 * x + 2] = static_cast<uint8_t>(rgb >> 16);
      break;
    case 32: {
      uint32_t v = f.plain32 ? rgb : Pack(rgb, f);
      // memcpy allows an unaligned row; on a little-endian machine the bytes land in the order
      // ReadRgb puts together.
      std::memcpy(row + 4 * x, &v, 4);
      break;
    }
    default: break;
  }
}

// ---- Objects ---------------------------------------------------------------------------------
GdiObj* Obj(Gdi h) {
  auto& objs = S().objects;
  auto it = objs.find(h);
  // The table keeps ownership; the pointer is good only until the object is erased.
  return it == objs.end() ? nullptr : it->second.get();
}
// A handle of the wrong kind is treated like an unknown one, so callers need a single null check.
GdiObj* ObjOf(Gdi h, GdiKind kind) {
  GdiObj* o = Obj(h);
  return o && o->kind == kind ? o : nullptr;
}
// Points into the table itself, so it must not be used after that DC is erased.
DcRec* DcOf(Dc dc) {
  auto& dcs = S().dcs;
  auto it = dcs.find(dc);
  return it == dcs.end() ? nullptr : &it->second;
}

// Takes ownership. Handles come from a running counter, so the handle of a deleted object is not
// handed to the next one made.
Gdi AddObj(std::unique_ptr<GdiObj> o) {
  Gdi h = S().nextGdi++;
  S().objects[h] = std::move(o);
  return h;
}

// The colour is 0x00RRGGBB here, not a ColorRef; CreateSolidBrush converts before calling.
Gdi MakeBrush(uint32_t rgb, bool isNull, bool stock) {
  auto o = std::make_unique<GdiObj>();
  o->kind = GdiKind::Brush;
  o->color = rgb;
  o->nullBrush = isNull;
  o->stock = stock;
  return AddObj(std::move(o));
}

// Stock objects, made once per layer state: brushes gray, light gray, dark gray,
// black, white, null; a memory DC's first bitmap (1 x 1).
void EnsureStocks() {
  State& s = S();
  // The bitmap is made last, so its handle also tells that the brushes exist.
  if (s.stockBitmap) return;
  const uint32_t colors[5] = {0x808080, 0xC0C0C0, 0x404040, 0x000000, 0xFFFFFF};
  // The order of this list is what StockBrush and the default brush index 4 (white) rely on.
  for (int i = 0; i < 5; ++i) s.stockBrushes[i] = MakeBrush(colors[i], false, true);
  s.stockBrushes[5] = MakeBrush(0, true, true);
  auto bm = std::make_unique<GdiObj>();
  bm->kind = GdiKind::Bitmap;
  bm->stock = true;
  bm->width = bm->height = 1;
  bm->bits = 32;
  bm->masks[0] = 0xFF0000, bm->masks[1] = 0xFF00, bm->masks[2] = 0xFF;
  bm->stride = 4;
  bm->owned.assign(4, 0);
  bm->pixels = bm->owned.data();
  s.stockBitmap = AddObj(std::move(bm));
}

// Registers a copy of the record and fills in a white brush and the default palette where none was
// given. The stock objects must exist before the brush is looked up.
Dc AddDc(DcRec d) {
  EnsureStocks();
  Dc id = S().nextDc++;
  d.id = id;
  if (!d.brush) d.brush = S().stockBrushes[4];
  if (!d.palette) d.palette = gdi::GetStockObject(gdi::Stock::DefaultPalette);
  S().dcs[id] = d;
  return id;
}

// ---- Destinations ------------------------------------------------------------------------------
// Where a DC draws: a bitmap (memory DC) or a store with its clip (window DC).
// The clip list of the blit in progress: kept between blits so that a blit
// allocates nothing once it has been big enough.
std::vector<Rect>& ClipScratch() {
  // One list per thread. Each Target refers to it, so a second Target made on the same thread
  // while the first is in use would overwrite the first one's clip.
  thread_local std::vector<Rect> clip;
  return clip;
}

struct Target {
  GdiObj* bitmap = nullptr;
  PixelStore* store = nullptr;
  WindowRec* top = nullptr;
  std::vector<Rect>& clip = ClipScratch();  // target coordinates
  int32_t dx = 0, dy = 0;                   // DC coordinates -> target coordinates
};

// Resolves a DC to its pixels, clip and offset, and returns false when there is nothing to draw
// on. For a bitmap the offset stays 0 and the clip is its whole area. The fill and copy loops do
// no bounds checks of their own on the destination, so they depend on this clip.
bool TargetOf(DcRec& d, Target& t) {
  if (d.memory) {
    GdiObj* bm = ObjOf(d.bitmap, GdiKind::Bitmap);
    if (!bm || !bm->pixels) return false;
    t.bitmap = bm;
    // Clearing keeps the capacity, which is the point of sharing the list.
    t.clip.clear();
    t.clip.push_back(Rect{0, 0, bm->width, bm->height});
    return true;
  }
  // A screen DC has no pixels here. FillTarget reports that as success, CopyPixels as failure.
  if (d.screen || !d.wnd) return false;
  WindowRec* r = FindLocal(d.wnd);
  if (!r) return false;
  WindowRec* top = TopOf(r);
  if (!top) return false;
  // Fetched before the clip is built, because StoreOf may resize the store that the clip is cut
  // to.
  PixelStore* st = StoreOf(*top);
  if (!st) return false;
  t.store = st;
  t.top = top;
  VisibleRegionInto(*r, t.clip);
  Rect origin = ClientInTop(*r);
  // A child window draws into the store of its top-level window, so its client corner becomes the
  // offset.
  t.dx = origin.left, t.dy = origin.top;
  // The paint area is in client coordinates and has to move by the same origin as the drawing.
  if (d.paint) IntersectAll(t.clip, Offset(d.paintArea, origin.left, origin.top));
  // The store can differ in size from the client area, as StoreOf keeps the old store when the
  // client area is empty.
  IntersectAll(t.clip, {0, 0, st->width, st->height});
  return true;
}

// The store keeps the changed rectangles (up to a limit, past which only their
// bounding box) so that a present converts and uploads only those.
constexpr size_t kMaxStoreRects = 256;

// Records that `r` must go up from the store. The box `dirty` always grows; the list grows until
// it is full, after which the box alone counts until the next present.
void MarkDirty(PixelStore& st, const Rect& r) {
  st.dirty = Union(st.dirty, r);
  if (st.rectsOverflow) return;
  // Compares with the last rectangle only: a cheap test that catches repeated drawing in one
  // place.
  if (!st.rects.empty() && Covers(st.rects.back(), r)) return;
  if (st.rects.size() >= kMaxStoreRects) {
    // The whole changed area goes up from the store: it must hold it all.
    if (!st.held.empty()) SyncStore(st);
    st.rectsOverflow = true;
    st.rects.clear();
    return;
  }
  st.rects.push_back(r);
}

// The store's own pixels of `a` were just written: they are the newest again.
void StoreWritten(PixelStore& st, const Rect& a) {
  // Must come before MarkDirty, which may call SyncStore: a rectangle still listed as held would
  // be read back from the frame over the pixels just written.
  if (!st.held.empty()) Subtract(st.held, a);
  MarkDirty(st, a);
}

// Held rectangles past which, with nothing drawn into the store since the last
// present (so the frame equals the store outside them), they become their box.
constexpr size_t kMaxHeldRects = 64;

// The back end's direct frame for 16-bit blits into the store of `top`, when
// the blit may go there: the window is shown, the changed rectangles are still
// listed (a box would go up from the store) and there is room to list more.
bool DirectFrameOf(WindowRec& top, PixelStore& st, backend::DirectFrame& frame) {
  // PresentAll skips windows in these states as well, so a frame written now would not be shown.
  if (!top.os || !(top.style & WS_VISIBLE) || top.state == backend::ShowState::Minimized) return false;
  if (st.rectsOverflow || st.shown.size() >= kMaxStoreRects) return false;
  // Merging takes in pixels between the held rectangles, which is harmless only while the frame
  // and the store agree there, hence the test that no store rectangle is waiting.
  if (st.held.size() > kMaxHeldRects && st.rects.empty()) {
    Rect box{};
    for (const Rect& h : st.held) box = Union(box, h);
    st.held.assign(1, box);
  }
  // Leaves room for at least one more held rectangle; CopyPixels tests again for each clip
  // rectangle.
  if (st.held.size() >= kMaxStoreRects) return false;
  if (!backend::Current().Direct(top.os, {st.width, st.height}, frame) || !frame.pixels || frame.pitch < st.width)
    return false;
  // SyncStore reads through directOs and directKey, so the old frame has to be read back before
  // the two are replaced.
  if (frame.key != st.directKey || top.os != st.directOs) {
    SyncStore(st);  // what went into the previous frame
    st.directKey = frame.key;
    st.directOs = top.os;
  }
  return true;
}

// The direct frame's pixels of `a` were just written. (Held rectangles may
// overlap: reading one back twice reads the same pixels.)
void FrameWritten(PixelStore& st, const Rect& a) {
  // From here until a sync or a store write over it, the newest pixels of `a` are in the frame and
  // the store is behind.
  if (std::none_of(st.held.begin(), st.held.end(), [&a](const Rect& h) { return Covers(h, a); })) st.held.push_back(a);
  // The box must cover this area too, or PresentAll would find nothing to present. The area stays
  // out of `rects`, since copying it up from the store would put old pixels over the new ones.
  st.dirty = Union(st.dirty, a);
  if (st.shown.empty() || !Covers(st.shown.back(), a)) st.shown.push_back(a);
}

bool MeetsAny(const std::vector<Rect>& list, const Rect& a) {
  for (const Rect& r : list)
    if (!IsEmpty(Intersect(r, a))) return true;
  return false;
}

// Fills a rectangle (DC coordinates) with one colour.
bool FillTarget(DcRec& d, const Rect& rect, uint32_t rgb) {
  Target t;
  // Filling a screen DC counts as done although nothing is drawn; a DC with no target otherwise
  // fails.
  if (!TargetOf(d, t)) return d.screen;
  Rect area = Offset(rect, t.dx, t.dy);
  for (const Rect& c : t.clip) {
    Rect a = Intersect(area, c);
    if (IsEmpty(a)) continue;
    if (t.store) {
      for (int32_t y = a.top; y < a.bottom; ++y)
        std::fill_n(t.store->pixels.data() + static_cast<size_t>(y) * t.store->width + a.left, a.right - a.left, rgb);
      // Marked per clipped rectangle, so a present does not upload parts of the window that were
      // covered.
      StoreWritten(*t.store, a);
    } else {
      Format f = FormatOf(*t.bitmap);
      for (int32_t y = a.top; y < a.bottom; ++y) {
        uint8_t* row = RowOf(*t.bitmap, y);
        for (int32_t x = a.left; x < a.right; ++x) WriteRgb(f, row, x, rgb);
      }
    }
  }
  return true;
}

// 16-bit values to 0x00RRGGBB for a set of masks, made once: for channels of
// more than 8 or fewer than 4 bits (no display uses them).
const uint32_t* Lut16(const GdiObj& src) {
  struct Entry {
    uint32_t masks[3];
    std::vector<uint32_t> table;
  };
  // Shared by all callers, with the masks as the key.
  static std::vector<Entry> cache;
  for (const Entry& e : cache)
    if (e.masks[0] == src.masks[0] && e.masks[1] == src.masks[1] && e.masks[2] == src.masks[2]) return e.table.data();
  // A table takes 65536 * 4 bytes = 256 KB, so eight of them cap the cache at 2 MB. The oldest
  // goes first, and a pointer to its table dies with it.
  if (cache.size() >= 8) cache.erase(cache.begin());
  Entry e;
  std::memcpy(e.masks, src.masks, sizeof e.masks);
  e.table.resize(65536);
  const Format f = FormatOf(src);
  auto comp = [](uint32_t v, const Channel& c) { return Expand((v >> c.shift) & ((1u << c.width) - 1), c.width); };
  for (uint32_t v = 0; v < 65536; ++v) e.table[v] = (comp(v, f.r) << 16) | (comp(v, f.g) << 8) | comp(v, f.b);
  cache.push_back(std::move(e));
  // Growing the cache moves the vectors but not their contents, so the pointer lasts until this
  // entry is evicted.
  return cache.back().table.data();
}

// A channel of 4 to 8 bits to 8 bits by repeating its bits: what Expand gives.
template <int kShift, int kWidth>
inline uint32_t Widen(uint32_t v) {
  // Width 5 and c = 22: 22 << 3 = 176, 22 >> 2 = 5, together 181. The width must be 4 to 8, or one
  // of the shift counts below turns negative.
  const uint32_t c = (v >> kShift) & ((1u << kWidth) - 1);
  return (c << (8 - kWidth)) | (c >> (2 * kWidth - 8));
}
// The same with the channel known only at run time; Row16To32 checks the widths before it calls
// this.
inline uint32_t Widen(uint32_t v, const Channel& ch) {
  const uint32_t c = (v >> ch.shift) & ((1u << ch.width) - 1);
  return (c << (8 - ch.width)) | (c >> (2 * ch.width - 8));
}

#if defined(__x86_64__) && defined(__GNUC__)
// The display's two formats sixteen pixels at a time where the processor has
// AVX2. Each 5-bit channel goes to the top of its byte, and the byte's low
// bits repeat its top ones (a 6-bit green repeats two), which is what Widen
// gives; green and blue share a 16-bit lane, red has its own.
template <bool k565>
__attribute__((target("avx2"))) int32_t Row16To32Avx2(const uint8_t* in, int32_t n, uint32_t* out) {
  // Counts the pixels done and is returned: a multiple of 16, with up to 15 pixels left for the
  // caller.
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    // Rows 0-3 and 8-11 into the low lane, so each lane's unpack gives pixels in order.
    const __m256i v = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * i)), 0xD8);
    __m256i r, gb;
    if constexpr (k565) {
      // Red sits in bits 11 to 15; shifting by 8 puts it in bits 3 to 7 of its lane, and the mask
      // removes the green that came along.
      r = _mm256_and_si256(_mm256_srli_epi16(v, 8), _mm256_set1_epi16(0xF8));
      const __m256i g = _mm256_and_si256(_mm256_slli_epi16(v, 5), _mm256_set1_epi16(static_cast<int16_t>(0xFC00)));
      const __m256i b = _mm256_and_si256(_mm256_slli_epi16(v, 3), _mm256_set1_epi16(0xF8));
      // Fills the low bits: green's top two drop to bits 8 and 9, blue's top three to bits 0 to 2.
      // Full green gives 0xFC00 | 0x300 = 0xFF00.
      gb = _mm256_or_si256(_mm256_or_si256(g, b),
                           _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(g, 6), _mm256_set1_epi16(0x300)),
                                           _mm256_srli_epi16(b, 5)));
    } else {
      r = _mm256_and_si256(_mm256_srli_epi16(v, 7), _mm256_set1_epi16(0xF8));
      // Green goes to bits 11 to 15 and blue to bits 3 to 7 of one lane, so a single shift can
      // repeat the bits of both.
      const __m256i hi = _mm256_or_si256(
          _mm256_and_si256(_mm256_slli_epi16(v, 6), _mm256_set1_epi16(static_cast<int16_t>(0xF800))),
          _mm256_and_si256(_mm256_slli_epi16(v, 3), _mm256_set1_epi16(0xF8)));
      // The mask 0x707 keeps the three repeated bits of each byte and drops the green bits that
      // slide into blue's byte.
      gb = _mm256_or_si256(hi, _mm256_and_si256(_mm256_srli_epi16(hi, 5), _mm256_set1_epi16(0x707)));
    }
    r = _mm256_or_si256(r, _mm256_srli_epi16(r, 5));
    // Interleaving puts green and blue in the low half and red in the high half of each 32-bit
    // pixel, which is 0x00RRGGBB.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_unpacklo_epi16(gb, r));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), _mm256_unpackhi_epi16(gb, r));
  }
  return i;
}

// Asks the processor once and remembers the answer. Row16To32Avx2 may run only after this returns
// true, since its instructions fault on processors without AVX2.
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// n 16-bit pixels to 0x00RRGGBB: straight loops the compiler widens, the
// display's two formats with fixed shifts.
void Row16To32(const GdiObj& src, const Format& f, const uint8_t* in, int32_t n, uint32_t* out) {
  // Captures `in` by reference, so it follows the pointer as the wide loops below move it on;
  // memcpy allows odd addresses.
  auto read = [&in](int32_t i) {
    uint16_t v;
    std::memcpy(&v, in + 2 * i, 2);
    return uint32_t{v};
  };
  const bool is555 = src.masks[0] == 0x7C00 && src.masks[1] == 0x3E0 && src.masks[2] == 0x1F;
  const bool is565 = src.masks[0] == 0xF800 && src.masks[1] == 0x7E0 && src.masks[2] == 0x1F;
#if defined(__x86_64__) && defined(__GNUC__)
  if ((is555 || is565) && n >= 16 && HasAvx2()) {
    const int32_t done = is565 ? Row16To32Avx2<true>(in, n, out) : Row16To32Avx2<false>(in, n, out);
    in += 2 * done;
    // Output, input and count advance together, so each later loop simply continues with what is
    // left.
    out += done;
    n -= done;
  }
#endif
#if defined(__SSE2__)
  // The display's two formats eight pixels at a time in 16-bit lanes (SSE2,
  // the x86-64 baseline). Repeating the bits of a 5-bit channel c is
  // (c * 33) >> 2, of a 6-bit one (c * 65) >> 4; green comes out already
  // moved to its byte, then green and blue pair under red into 32-bit pixels.
  if (is555 || is565) {
    const __m128i five = _mm_set1_epi16(31), high = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
    const __m128i times33 = _mm_set1_epi16(33);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
      __m128i r, g8;
      if (is555) {
        r = _mm_and_si128(_mm_srli_epi16(v, 10), five);
        // The mask leaves g << 5, and times 66 that is (g * 33) << 6. The largest value, 31 * 33 *
        // 64 = 65472, still fits a 16-bit lane.
        g8 = _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi16(0x3E0)), _mm_set1_epi16(66));  // (g * 33) << 6
      } else {
        r = _mm_srli_epi16(v, 11);
        // Here the lane holds g << 4 before the product; 63 * 65 * 16 = 65520 fits as well.
        g8 = _mm_mullo_epi16(_mm_srli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x7E0)), 1), _mm_set1_epi16(65));
      }
      // Cuts the bits below green's byte, which does the work of the right shift and makes room
      // for blue.
      g8 = _mm_and_si128(g8, high);
      // Full red: 31 * 33 = 1023, and 1023 >> 2 = 255.
      r = _mm_srli_epi16(_mm_mullo_epi16(r, times33), 2);
      const __m128i b = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(v, five), times33), 2);
      const __m128i gb = _mm_or_si128(g8, b);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(gb, r));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(gb, r));
    }
    in += 2 * i;
    out += i;
    n -= i;
  }
#endif
  // Handles the pixels left over by the wide loops, or the whole run where those are not compiled
  // in.
  if (is555) {
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t v = read(i);
      out[i] = Widen<10, 5>(v) << 16 | Widen<5, 5>(v) << 8 | Widen<0, 5>(v);
    }
  } else if (is565) {
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t v = read(i);
      out[i] = Widen<11, 5>(v) << 16 | Widen<5, 6>(v) << 8 | Widen<0, 5>(v);
    }
  } else if (f.r.width >= 4 && f.r.width <= 8 && f.g.width >= 4 && f.g.width <= 8 && f.b.width >= 4 &&
             f.b.width <= 8) {
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t v = read(i);
      out[i] = Widen(v, f.r) << 16 | Widen(v, f.g) << 8 | Widen(v, f.b);
    }
  } else {
    // Reached for channel widths Widen cannot take; the table is built with Expand, which can.
    const uint32_t* lut = Lut16(src);
    for (int32_t i = 0; i < n; ++i) out[i] = lut[read(i)];
  }
}

// Which source pixel each destination pixel takes: column cols[i] and row
// rows[j] of the destination's i-th column and j-th row, or with null tables
// the destination position moved by (dx, dy).
struct SourceMap {
  const int32_t* cols = nullptr;
  const int32_t* rows = nullptr;
  int32_t dx = 0, dy = 0;
  // Positions count from the left edge of the destination rectangle, not from the edge of the
  // target.
  int32_t Col(int32_t i) const { return cols ? cols[i] : i + dx; }
  int32_t Row(int32_t j) const { return rows ? rows[j] : j + dy; }
};

// One row into a store: out[i] = the source pixel of column i.
void RowToStore(const GdiObj& src, const Format& sf, const uint8_t* srow, const SourceMap& m, int32_t first,
                int32_t n, uint32_t* out) {
  // Only an unscaled row has its source pixels side by side, as Row16To32 needs. `first` is how
  // far the clip starts inside the destination.
  if (!m.cols && src.bits == 16) return Row16To32(src, sf, srow + 2 * static_cast<ptrdiff_t>(first + m.dx), n, out);
  switch (src.bits) {
    case 8:
      for (int32_t i = 0; i < n; ++i) out[i] = src.colors[srow[m.Col(first + i)]];
      return;
    case 16: {
      // Scaled rows pick scattered pixels, so each value is looked up by itself.
      const uint32_t* lut = Lut16(src);
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = srow + 2 * m.Col(first + i);
        out[i] = lut[p[0] | (p[1] << 8)];
      }
      return;
    }
    default:
      for (int32_t i = 0; i < n; ++i) out[i] = ReadRgb(sf, srow, m.Col(first + i));
      return;
  }
}

// Copies source pixels to the target: destination pixel (x, y) of `dst` (DC
// coordinates) takes the source pixel the map gives for column x - dst.left
// and row y - dst.top.
bool CopyPixels(DcRec& dd, const Rect& dst, GdiObj& srcIn, const SourceMap& map) {
  Target t;
  // Unlike a fill, a copy to a screen DC fails.
  if (!TargetOf(dd, t)) return false;
  // A bitmap blitted onto itself reads a copy of its pixels, so overlapping areas move whole.
  GdiObj copy;
  GdiObj* srcPtr = &srcIn;
  if (t.bitmap == &srcIn) {
    copy.width = srcIn.width, copy.height = srcIn.height, copy.bits = srcIn.bits, copy.stride = srcIn.stride;
    copy.topDown = srcIn.topDown;
    std::memcpy(copy.masks, srcIn.masks, sizeof copy.masks);
    std::memcpy(copy.colors, srcIn.colors, sizeof copy.colors);
    // Takes the whole pixel block whatever the size of the blit, so a small move inside a large
    // bitmap costs a full copy.
    copy.owned.assign(srcIn.pixels, srcIn.pixels + static_cast<size_t>(srcIn.stride) * srcIn.height);
    copy.pixels = copy.owned.data();
    srcPtr = &copy;
  }
  GdiObj& src = *srcPtr;
  // Made after the swap above, so that its colour pointer refers to the bitmap actually read.
  const Format sf = FormatOf(src);
  const Rect area = Offset(dst, t.dx, t.dy);
  const int32_t w = area.right - area.left;
  // True when neighbouring destination columns take neighbouring source columns, so a row can move
  // in one memmove. Without a column table that holds by itself.
  bool contiguous = true;
  if (map.cols)
    for (int32_t i = 1; i < w && contiguous; ++i) contiguous = map.cols[i] == map.cols[i - 1] + 1;
  // 16-bit pixels unscaled go straight into the frame the back end shows (one
  // pass instead of converting into the store and copying that), except where
  // the store holds newer pixels not shown yet.
  backend::DirectFrame frame;
  // Asked once before the loop, as it may sync the store or replace the frame's identity; each
  // rectangle below then decides for itself where it goes.
  const bool direct = t.store && !map.cols && !map.rows && src.bits == 16 && DirectFrameOf(*t.top, *t.store, frame);
  for (const Rect& c : t.clip) {
    Rect a = Intersect(area, c);
    if (IsEmpty(a)) continue;
    if (t.store) {
      PixelStore& st = *t.store;
      // A waiting store rectangle is copied up at the next present and would cover pixels written
      // to the frame underneath it, so an area that meets one goes to the store.
      const bool toFrame = direct && !MeetsAny(st.rects, a) && st.held.size() < kMaxStoreRects;
      uint32_t* const base = toFrame ? frame.pixels : st.pixels.data();
      const int32_t pitch = toFrame ? frame.pitch : st.width;
      // Whole 16-bit rows lying one after the other in both: one straight run.
      const int32_t n = a.right - a.left;
      // Joins rows into one run only if the copy spans the full width and neither side has
      // padding. The pointer comparison rules out bottom-up bitmaps, whose next row lies one
      // stride earlier.
      if (!map.cols && !map.rows && src.bits == 16 && n == st.width && n == pitch && src.stride == 2 * n &&
          a.bottom - a.top > 1 && RowOf(src, map.Row(1)) == RowOf(src, map.Row(0)) + src.stride) {
        Row16To32(src, sf, RowOf(src, map.Row(a.top - area.top)) + 2 * static_cast<ptrdiff_t>(a.left - area.left + map.dx),
                  n * (a.bottom - a.top), base + static_cast<size_t>(a.top) * pitch);
      } else {
        for (int32_t y = a.top; y < a.bottom; ++y) {
          const uint8_t* srow = RowOf(src, map.Row(y - area.top));
          RowToStore(src, sf, srow, map, a.left - area.left, n, base + static_cast<size_t>(y) * pitch + a.left);
        }
      }
      // The bookkeeping must match where the pixels went: this marks the frame as newest,
      // StoreWritten the store.
      if (toFrame) FrameWritten(st, a);
      else StoreWritten(st, a);
      continue;
    }
    GdiObj& db = *t.bitmap;
    const Format df = FormatOf(db);
    // For 8 bits the indices count as the same format whatever the two colour tables hold; they
    // are copied unchanged.
    const bool same = db.bits == src.bits &&
                      (db.bits == 8 || (db.masks[0] == src.masks[0] && db.masks[1] == src.masks[1] &&
                                        db.masks[2] == src.masks[2]));
    // Pixels of other depths are not converted down to 8 bits; the blit fails instead.
    if (db.bits == 8 && src.bits != 8) return false;
    const int bpp = db.bits / 8;
    for (int32_t y = a.top; y < a.bottom; ++y) {
      const uint8_t* srow = RowOf(src, map.Row(y - area.top));
      uint8_t* drow = RowOf(db, y);
      // Same format and unbroken columns: the raw bytes of the row move at once, with no
      // conversion.
      if (same && contiguous) {
        std::memmove(drow + a.left * bpp, srow + map.Col(a.left - area.left) * bpp,
                     static_cast<size_t>(a.right - a.left) * bpp);
      } else if (same) {
        for (int32_t x = a.left; x < a.right; ++x)
          std::memmove(drow + x * bpp, srow + map.Col(x - area.left) * bpp, bpp);
      } else if (db.bits == 8) {
        for (int32_t x = a.left; x < a.right; ++x)
          drow[x] = NearestIndex(db.colors, ReadRgb(sf, srow, map.Col(x - area.left)));
      } else {
        // Differing formats meet in 0x00RRGGBB, one pixel at a time.
        for (int32_t x = a.left; x < a.right; ++x) WriteRgb(df, drow, x, ReadRgb(sf, srow, map.Col(x - area.left)));
      }
    }
  }
  return true;
}

// Only a memory DC with a bitmap can be a source; a blit that reads from a window or screen DC
// fails.
GdiObj* SourceBitmap(Dc src) {
  DcRec* s = DcOf(src);
  if (!s || !s->memory) return nullptr;
  GdiObj* bm = ObjOf(s->bitmap, GdiKind::Bitmap);
  return bm && bm->pixels ? bm : nullptr;
}

// Used for 16 and 32 bits. Each mask must be set, fit the depth, be one run of ones and share no
// bit with the others. ChannelOf and the shifts built on it depend on this.
bool ValidMasks16(const uint32_t m[3], int bits) {
  uint32_t all = 0;
  const uint32_t limit = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  for (int i = 0; i < 3; ++i) {
    uint32_t v = m[i];
    if (!v || (v & ~limit) || (all & v)) return false;
    // Isolates the lowest set bit; adding it carries through an unbroken run. 0x7E0 + 0x20 = 0x800
    // shares no bit with the mask, while 5 + 1 = 6 still shares bit 2 with 5.
    uint32_t low = v & (~v + 1);
    if (((v + low) & v) != 0) return false;  // not contiguous
    all |= v;
  }
  return true;
}

}  // namespace

// ---- Stores -------------------------------------------------------------------------------------
PixelStore* StoreOf(WindowRec& top) {
  Size c = ClientSizeOf(top);
  if (!top.store) top.store = std::make_unique<PixelStore>();
  PixelStore& st = *top.store;
  // An empty or oversized client area leaves the old store and its picture as they are.
  if ((c.cx != st.width || c.cy != st.height) && c.cx > 0 && c.cy > 0 &&
      static_cast<int64_t>(c.cx) * c.cy <= int64_t{kMaxSide} * kMaxSide) {
    // Held pixels exist only in a frame of the old size and must be fetched before the old store
    // is copied.
    SyncStore(st);
    // Newly exposed area starts out black; the overlapping top left part is carried over below.
    std::vector<uint32_t> next(static_cast<size_t>(c.cx) * c.cy, 0);
    for (int32_t y = 0; y < std::min(c.cy, st.height); ++y)
      std::copy_n(st.pixels.data() + static_cast<size_t>(y) * st.width, std::min(c.cx, st.width),
                  next.data() + static_cast<size_t>(y) * c.cx);
    st.pixels.swap(next);
    st.width = c.cx;
    st.height = c.cy;
    st.dirty = {0, 0, c.cx, c.cy};
    st.rects.clear();
    // With the list dropped, this makes the next present send the whole box.
    st.rectsOverflow = true;
  }
  return &st;
}

void PresentAll() {
  auto& s = S();
  for (Wnd t : s.topLevels) {
    WindowRec* r = FindLocal(t);
    // A skipped window keeps its dirty state, so what was drawn meanwhile goes up once it can be
    // shown.
    if (!r || !r->store || !r->os || !(r->style & WS_VISIBLE) || r->state == backend::ShowState::Minimized) continue;
    PixelStore& st = *r->store;
    // An exposed window is presented even if nothing was drawn since the last time.
    if (IsEmpty(st.dirty) && !st.exposed) continue;
    if (st.width <= 0 || st.height <= 0) continue;
    if (!st.held.empty() || !st.shown.empty()) {
      // The frame written into must still be the one shown; else it all goes up from the store.
      backend::DirectFrame frame;
      if (!backend::Current().Direct(r->os, {st.width, st.height}, frame) || frame.key != st.directKey ||
          r->os != st.directOs)
        SyncStore(st);
    }
    Rect area = Intersect(st.dirty, {0, 0, st.width, st.height});
    backend::StoreView view{st.pixels.data(), st.width, st.height};
    // The lists are passed only while they are complete; otherwise the view carries none and the
    // area alone tells what changed.
    if (!st.rectsOverflow && (!st.rects.empty() || !st.shown.empty())) {
      static const Rect kNone{};  // listed, none to copy: only the shown ones changed
      view.rects = st.rects.empty() ? &kNone : st.rects.data();
      view.rectCount = static_cast<int32_t>(st.rects.size());
      view.shown = st.shown.data();
      view.shownCount = static_cast<int32_t>(st.shown.size());
    }
    backend::Current().Present(r->os, view, area);
    // Recorded before the lists are cleared, because the view points into them.
    st.lastRects.assign(view.rects, view.rects + view.rectCount);
    st.lastRects.insert(st.lastRects.end(), view.shown, view.shown + view.shownCount);
    // Only what awaited presenting is reset. `held` stays, since the store still lacks those
    // pixels.
    st.rects.clear();
    st.shown.clear();
    st.rectsOverflow = false;
    st.dirty = {};
    st.exposed = false;
    ++st.presents;
    st.lastPresent = area;
  }
}

// Brings the store up to date: reads held pixels back from the frame they were written to, then
// queues the shown rectangles to go up from the store. Needed before reading or resizing the store
// and before the frame changes.
void SyncStore(PixelStore& st) {
  if (!st.held.empty()) {
    // Lost (the back end replaced its frame): those pixels stay what the store had.
    for (const Rect& h : st.held)
      backend::Current().ReadBack(st.directOs, st.directKey, h, st.pixels.data() + static_cast<size_t>(h.top) * st.width + h.left,
                                  st.width);
    // Emptied before MarkDirty runs below, as a full list makes MarkDirty call this function again
    // while anything is held.
    st.held.clear();
  }
  // What was only shown goes up from the store, should the frame be a new one.
  for (const Rect& s : st.shown) MarkDirty(st, s);
  st.shown.clear();
}

// For callers that read pixels: StoreOf alone may return a store that is behind the direct frame.
PixelStore* ReadableStore(WindowRec& top) {
  PixelStore* st = StoreOf(top);
  if (st) SyncStore(*st);
  return st;
}

// `area` is in client coordinates and limits all drawing through this DC. Returns 0 for a window
// FindLocal does not find.
Dc MakePaintDC(Wnd wnd, const Rect& area) {
  if (!FindLocal(wnd)) return 0;
  DcRec d;
  d.wnd = wnd;
  d.paint = true;
  d.paintArea = area;
  return AddDc(d);
}

// Erases the DCs of a window that is going away. Memory DCs are not tied to a window and stay.
void ForgetGdiWindow(Wnd w) {
  auto& dcs = S().dcs;
  for (auto it = dcs.begin(); it != dcs.end();)
    if (!it->second.memory && it->second.wnd == w) it = dcs.erase(it);
    else ++it;
}

// Wraps memory it does not own: the caller keeps `pixels` alive until DropBitmap. Rows run top
// down, and size, stride and masks are taken as given.
Gdi MakeBitmapOver(uint8_t* pixels, int32_t width, int32_t height, int bits, const uint32_t masks[3], int32_t stride) {
  auto o = std::make_unique<GdiObj>();
  o->kind = GdiKind::Bitmap;
  o->width = width, o->height = height, o->bits = bits, o->stride = stride;
  o->topDown = true;
  for (int i = 0; i < 3; ++i) o->masks[i] = masks[i];
  o->pixels = pixels;
  return AddObj(std::move(o));
}

void DropBitmap(Gdi bitmap) {
  GdiObj* o = ObjOf(bitmap, GdiKind::Bitmap);
  if (!o) return;
  // DeleteObject refuses a bitmap that is still selected; here the DC falls back to the stock
  // bitmap, so it is not left with a dead handle.
  if (DcRec* d = DcOf(o->selectedIn)) d->bitmap = S().stockBitmap;
  S().objects.erase(bitmap);
}

void CopyToStore(WindowRec& top, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                 const uint32_t masks[3]) {
  PixelStore* st = StoreOf(top);
  if (!st || !pixels) return;
  // A temporary record that is never registered, so the row conversion can be shared with the
  // blits.
  GdiObj src;
  src.width = width, src.height = height, src.bits = 16, src.stride = stride, src.topDown = true;
  for (int i = 0; i < 3; ++i) src.masks[i] = masks[i];
  src.pixels = const_cast<uint8_t*>(pixels);
  const Format f = FormatOf(src);
  // The picture goes to the top left corner unscaled; whatever does not fit is cut off.
  const int32_t w = std::min(width, st->width), h = std::min(height, st->height);
  for (int32_t y = 0; y < h; ++y)
    Row16To32(src, f, RowOf(src, y), w, st->pixels.data() + static_cast<size_t>(y) * st->width);
  StoreWritten(*st, {0, 0, w, h});
}

}  // namespace core

namespace gdi {

using core::DcRec;
using core::GdiKind;
using core::GdiObj;

Gdi StockBrush(Stock s);

Dc CreateCompatibleDC(Dc) {
  core::EnsureStocks();
  DcRec d;
  d.memory = true;
  // A new memory DC starts on the shared 1 x 1 bitmap, so drawing before a bitmap is selected
  // reaches just that pixel.
  d.bitmap = core::S().stockBitmap;
  return core::AddDc(d);
}

bool DeleteDC(Dc dc) {
  DcRec* d = core::DcOf(dc);
  // Window and screen DCs end through ReleaseDC instead.
  if (!d || !d->memory) return false;
  // Frees the bitmap to be selected elsewhere; the bitmap itself lives on.
  if (GdiObj* bm = core::ObjOf(d->bitmap, GdiKind::Bitmap); bm && !bm->stock) bm->selectedIn = 0;
  core::S().dcs.erase(dc);
  return true;
}

Dc GetDC(Wnd wnd) {
  DcRec d;
  if (!wnd) {
    d.screen = true;
    return core::AddDc(d);
  }
  if (!core::FindLocal(wnd)) return 0;
  d.wnd = wnd;
  return core::AddDc(d);
}

int ReleaseDC(Wnd wnd, Dc dc) {
  DcRec* d = core::DcOf(dc);
  // The window must be the one the DC was made for; a mismatch leaves the DC in place.
  if (!d || d->memory || d->wnd != wnd) return 0;
  core::S().dcs.erase(dc);
  return 1;
}

Gdi CreateDIBSection(Dc, const BitmapInfo& info, void** bits) {
  // Cleared first, so each failing return leaves the caller with a null pointer.
  if (bits) *bits = nullptr;
  const int32_t w = info.width;
  // Widened before negating, because the negative of the smallest 32-bit height does not fit in 32
  // bits.
  const int64_t hh = info.height < 0 ? -static_cast<int64_t>(info.height) : info.height;
  if (w <= 0 || hh <= 0 || w > core::kMaxSide || hh > core::kMaxSide) return 0;
  const int32_t h = static_cast<int32_t>(hh);
  auto o = std::make_unique<GdiObj>();
  o->kind = GdiKind::Bitmap;
  o->width = w, o->height = h;
  o->bits = info.bits;
  // A negative height means the first stored row is the top one.
  o->topDown = info.height < 0;
  switch (info.bits) {
    case 8: {
      if (info.compression != BiRgb) return 0;
      // A count of 0, or one above 256, is taken as a full table.
      uint32_t n = info.colorsUsed == 0 || info.colorsUsed > 256 ? 256 : info.colorsUsed;
      for (uint32_t i = 0; i < n; ++i)
        o->colors[i] = (uint32_t{info.colors[i].red} << 16) | (uint32_t{info.colors[i].green} << 8) |
                       info.colors[i].blue;
      break;
    }
    case 16:
      if (info.compression == BiRgb) {
        // Plain 16-bit means five bits for each colour, with the top bit unused.
        o->masks[0] = 0x7C00, o->masks[1] = 0x3E0, o->masks[2] = 0x1F;
      } else if (info.compression == BiBitfields && core::ValidMasks16(info.masks, 16)) {
        for (int i = 0; i < 3; ++i) o->masks[i] = info.masks[i];
      } else {
        return 0;
      }
      break;
    case 24:
      if (info.compression != BiRgb) return 0;
      break;
    case 32:
      if (info.compression == BiRgb) {
        o->masks[0] = 0xFF0000, o->masks[1] = 0xFF00, o->masks[2] = 0xFF;
      } else if (info.compression == BiBitfields && core::ValidMasks16(info.masks, 32)) {
        for (int i = 0; i < 3; ++i) o->masks[i] = info.masks[i];
      } else {
        return 0;
      }
      break;
    default: return 0;
  }
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so 12
  // bytes.
  o->stride = static_cast<int32_t>(((static_cast<int64_t>(w) * info.bits + 31) / 32) * 4);
  try {
    o->owned.assign(static_cast<size_t>(o->stride) * static_cast<size_t>(h), 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  o->pixels = o->owned.data();
  // Read before the record is moved away; the pixel buffer itself stays where it is.
  void* px = o->pixels;
  Gdi hnd = core::AddObj(std::move(o));
  if (bits) *bits = px;
  return hnd;
}

Gdi SelectObject(Dc dc, Gdi object) {
  DcRec* d = core::DcOf(dc);
  GdiObj* o = core::Obj(object);
  if (!d || !o) return 0;
  switch (o->kind) {
    case GdiKind::Bitmap: {
      if (!d->memory) return 0;
      if (object == d->bitmap) return object;
      // A bitmap can be in one DC at a time, tracked by selectedIn. The stock bitmap is exempt, as
      // many DCs share it.
      if (!o->stock && o->selectedIn && o->selectedIn != dc) return 0;
      Gdi prev = d->bitmap;
      // The bitmap being replaced becomes free for other DCs and for DeleteObject.
      if (GdiObj* p = core::ObjOf(prev, GdiKind::Bitmap); p && !p->stock) p->selectedIn = 0;
      d->bitmap = object;
      if (!o->stock) o->selectedIn = dc;
      return prev;
    }
    case GdiKind::Brush: {
      Gdi prev = d->brush;
      // Brushes keep no note of where they are selected, so one may serve several DCs;
      // DeleteObject searches the DCs instead.
      d->brush = object;
      return prev;
    }
    case GdiKind::Palette: return SelectPalette(dc, object, false);
    case GdiKind::Region: return 0;  // a window's shape only: nothing draws through a region here
  }
  return 0;
}

bool DeleteObject(Gdi object) {
  GdiObj* o = core::Obj(object);
  // The default palette's handle is accepted even with no object recorded under it.
  if (!o) return object == GetStockObject(Stock::DefaultPalette);
  // Stock objects are shared and stay; the caller still sees success.
  if (o->stock) return true;
  // Refused only while the DC that holds the bitmap still exists.
  if (o->kind == GdiKind::Bitmap && o->selectedIn && core::DcOf(o->selectedIn)) return false;
  // DCs using the object go back to the defaults, so none keeps a handle to something erased.
  for (auto& [id, d] : core::S().dcs) {
    if (d.brush == object) d.brush = core::S().stockBrushes[4];
    if (d.palette == object) d.palette = GetStockObject(Stock::DefaultPalette);
  }
  core::S().objects.erase(object);
  return true;
}

// Changes how the indices of the selected 8-bit bitmap are read from now on; pixels already
// blitted to a store keep their colours. Returns how many entries were set.
uint32_t SetDIBColorTable(Dc dc, uint32_t first, uint32_t count, const RgbQuad* colors) {
  DcRec* d = core::DcOf(dc);
  if (!d || !d->memory || !colors) return 0;
  GdiObj* bm = core::ObjOf(d->bitmap, GdiKind::Bitmap);
  if (!bm || bm->bits != 8 || first >= 256) return 0;
  // The range is cut at the table's end: first 250 with count 20 sets 6 entries.
  uint32_t n = std::min(count, 256 - first);
  for (uint32_t i = 0; i < n; ++i)
    bm->colors[first + i] =
        (uint32_t{colors[i].red} << 16) | (uint32_t{colors[i].green} << 8) | colors[i].blue;
  return n;
}

uint32_t GetDIBColorTable(Dc dc, uint32_t first, uint32_t count, RgbQuad* colors) {
  DcRec* d = core::DcOf(dc);
  if (!d || !d->memory || !colors) return 0;
  GdiObj* bm = core::ObjOf(d->bitmap, GdiKind::Bitmap);
  if (!bm || bm->bits != 8 || first >= 256) return 0;
  uint32_t n = std::min(count, 256 - first);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t c = bm->colors[first + i];
    // The lowest byte of a table entry is blue, which RgbQuad takes first.
    colors[i] = RgbQuad{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0};
  }
  return n;
}

namespace {

// Shared by the blits that need no source. Only PatCopy looks at the DC's brush; a null brush
// succeeds and draws nothing.
bool Fill(Dc dc, const Rect& r, Rop rop) {
  DcRec* d = core::DcOf(dc);
  if (!d) return false;
  uint32_t rgb = 0;
  switch (rop) {
    case Rop::Blackness: rgb = 0; break;
    case Rop::Whiteness: rgb = 0xFFFFFF; break;
    case Rop::PatCopy: {
      GdiObj* b = core::ObjOf(d->brush, GdiKind::Brush);
      if (!b) return false;
      if (b->nullBrush) return true;
      rgb = b->color;
      break;
    }
    // A copy needs a source, which this function does not have.
    case Rop::SrcCopy: return false;
  }
  return core::FillTarget(*d, r, rgb);
}

// The source rectangle cut to the bitmap, the destination moved with it.
bool ClipSource(const GdiObj& src, int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t& sx, int32_t& sy) {
  // With sx = -3 and w = 10 the destination moves right by 3 and 7 columns remain. This suits
  // unscaled copies only, where both sides shift by the same amount.
  if (sx < 0) x -= sx, w += sx, sx = 0;
  if (sy < 0) y -= sy, h += sy, sy = 0;
  // A start beyond the bitmap makes the size zero or negative, and the caller then treats the blit
  // as done.
  w = std::min(w, src.width - sx);
  h = std::min(h, src.height - sy);
  return w > 0 && h > 0;
}

}  // namespace

bool BitBlt(Dc dst, int32_t x, int32_t y, int32_t w, int32_t h, Dc src, int32_t sx, int32_t sy, Rop rop) {
  // An empty area succeeds as long as the DC exists.
  if (w <= 0 || h <= 0) return core::DcOf(dst) != nullptr;
  if (rop != Rop::SrcCopy) return Fill(dst, {x, y, x + w, y + h}, rop);
  DcRec* d = core::DcOf(dst);
  GdiObj* s = core::SourceBitmap(src);
  if (!d || !s) return false;
  // A source rectangle wholly outside the bitmap is a success with nothing drawn.
  if (!ClipSource(*s, x, y, w, h, sx, sy)) return true;
  core::SourceMap map;
  map.dx = sx, map.dy = sy;
  return core::CopyPixels(*d, {x, y, x + w, y + h}, *s, map);
}

bool StretchBlt(Dc dst, int32_t x, int32_t y, int32_t w, int32_t h, Dc src, int32_t sx, int32_t sy, int32_t sw,
                int32_t sh, Rop rop) {
  // Stricter than BitBlt: empty sizes fail, and negative ones do not mirror.
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
  if (rop != Rop::SrcCopy) return Fill(dst, {x, y, x + w, y + h}, rop);
  // Equal sizes need no tables, and BitBlt's path can use the direct frame.
  if (w == sw && h == sh) return BitBlt(dst, x, y, w, h, src, sx, sy, rop);
  DcRec* d = core::DcOf(dst);
  GdiObj* s = core::SourceBitmap(src);
  if (!d || !s) return false;
  if (w > core::kMaxSide * 4 || h > core::kMaxSide * 4) return false;
  // Destination pixels whose source pixel lies outside the bitmap are left alone.
  std::vector<int32_t> cols(static_cast<size_t>(w)), rows(static_cast<size_t>(h));
  // Inverted start values, so that c1 < c0 or r1 < r0 means no usable pixel was found.
  int32_t c0 = w, c1 = -1, r0 = h, r1 = -1;
  for (int32_t i = 0; i < w; ++i) {
    // Samples at the centre of each destination pixel. Stretching 2 columns to 4 gives source
    // columns 0, 0, 1, 1; shrinking 4 to 2 gives 1 and 3. The products are 64-bit so that large
    // sizes cannot overflow.
    int64_t c = sx + (int64_t{2} * i + 1) * sw / (int64_t{2} * w);
    cols[i] = static_cast<int32_t>(c);
    if (c >= 0 && c < s->width) c0 = std::min(c0, i), c1 = std::max(c1, i);
  }
  for (int32_t i = 0; i < h; ++i) {
    int64_t r = sy + (int64_t{2} * i + 1) * sh / (int64_t{2} * h);
    rows[i] = static_cast<int32_t>(r);
    if (r >= 0 && r < s->height) r0 = std::min(r0, i), r1 = std::max(r1, i);
  }
  if (c1 < c0 || r1 < r0) return true;
  core::SourceMap map;
  // The tables are entered at the first usable pixel, so entry 0 matches the left and top of the
  // trimmed rectangle below.
  map.cols = cols.data() + c0, map.rows = rows.data() + r0;
  return core::CopyPixels(*d, {x + c0, y + r0, x + c1 + 1, y + r1 + 1}, *s, map);
}

bool PatBlt(Dc dc, int32_t x, int32_t y, int32_t w, int32_t h, Rop rop) {
  if (w <= 0 || h <= 0) return core::DcOf(dc) != nullptr;
  return Fill(dc, {x, y, x + w, y + h}, rop);
}

// Uses the brush passed in and leaves the one selected in the DC alone.
bool FillRect(Dc dc, const Rect& rect, Gdi brush) {
  DcRec* d = core::DcOf(dc);
  GdiObj* b = core::ObjOf(brush, GdiKind::Brush);
  if (!d || !b) return false;
  if (b->nullBrush || core::IsEmpty(rect)) return true;
  return core::FillTarget(*d, rect, b->color);
}

Gdi CreateSolidBrush(ColorRef color) {
  uint32_t rgb = (uint32_t{RedOf(color)} << 16) | (uint32_t{GreenOf(color)} << 8) | BlueOf(color);
  return core::MakeBrush(rgb, false, false);
}

Gdi StockBrush(Stock s) {
  core::EnsureStocks();
  auto& b = core::S().stockBrushes;
  switch (s) {
    case Stock::GrayBrush: return b[0];
    case Stock::LtGrayBrush: return b[1];
    case Stock::DkGrayBrush: return b[2];
    case Stock::BlackBrush: return b[3];
    case Stock::WhiteBrush: return b[4];
    case Stock::NullBrush: return b[5];
    case Stock::DefaultPalette: break;
  }
  return 0;
}

Gdi CreatePalette(const LogPalette& palette) {
  auto o = std::make_unique<GdiObj>();
  o->kind = GdiKind::Palette;
  // Entries past 256 are dropped; the rest are copied, so the caller's array may go away.
  uint32_t n = std::min<uint32_t>(palette.count, 256);
  o->entries.assign(palette.entries, palette.entries + n);
  return core::AddObj(std::move(o));
}

Gdi SelectPalette(Dc dc, Gdi palette, bool) {
  DcRec* d = core::DcOf(dc);
  if (!d) return 0;
  // The default palette passes by its handle alone; any other must be a palette object.
  if (palette != GetStockObject(Stock::DefaultPalette) && !core::ObjOf(palette, GdiKind::Palette)) return 0;
  Gdi prev = d->palette;
  // Only recorded: fills and blits here take their colours from brushes and bitmap tables.
  d->palette = palette;
  return prev;
}

uint32_t RealizePalette(Dc) { return 0; }
bool UpdateColors(Dc) { return true; }

// Palette entries of a palette made by CreatePalette (gdi_palette.cpp asks).
uint32_t CreatedPaletteEntries(Gdi palette, uint32_t first, uint32_t count, PaletteEntry* out, bool& known) {
  GdiObj* o = core::ObjOf(palette, GdiKind::Palette);
  known = o != nullptr;
  // `known` is already set, so a caller can tell an empty answer from a handle that is not a
  // palette object.
  if (!o || !out) return 0;
  uint32_t size = static_cast<uint32_t>(o->entries.size());
  if (first >= size) return 0;
  uint32_t n = std::min(count, size - first);
  for (uint32_t i = 0; i < n; ++i) out[i] = o->entries[first + i];
  return n;
}

}  // namespace gdi
}  // namespace pf

// ---- Regions ------------------------------------------------------------------------

namespace pf::gdi {

// Turns a polygon into one-row spans. For each pixel row it finds where the edges cross the row's
// centre line, sorts the crossings and keeps the stretches inside. `winding` selects the nonzero
// rule, otherwise inside and outside alternate.
Gdi CreatePolygonRegion(const Point* points, int count, bool winding) {
  if (!points || count < 3) return 0;
  int32_t top = points[0].y, bottom = points[0].y;
  for (int i = 1; i < count; ++i) {
    top = std::min(top, points[i].y);
    bottom = std::max(bottom, points[i].y);
  }
  auto o = std::make_unique<GdiObj>();
  o->kind = GdiKind::Region;
  struct Crossing {
    double x;
    // 1 for an edge running down, -1 for one running up; the sum tells how often the outline goes
    // round a point.
    int dir;
  };
  std::vector<Crossing> xs;
  for (int32_t y = top; y < bottom; ++y) {
    // Corners have whole coordinates, so the centre line never passes exactly through one and each
    // edge is clearly crossed or not.
    const double cy = y + 0.5;
    xs.clear();
    for (int i = 0; i < count; ++i) {
      const Point& a = points[i];
      // The last point connects back to the first, so the caller need not repeat it.
      const Point& b = points[(i + 1) % count];
      // A level edge cannot cross the centre line, and it would divide by zero below.
      if (a.y == b.y) continue;
      const bool down = b.y > a.y;
      const double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
      if (cy < y0 || cy >= y1) continue;
      const double t = (cy - a.y) / static_cast<double>(b.y - a.y);
      xs.push_back({a.x + t * (b.x - a.x), down ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += xs[i].dir;
      // Alternating keeps the stretches from crossing 0 to 1, 2 to 3 and so on; with winding, a
      // stretch counts while the sum is not 0.
      const bool inside = winding ? wind != 0 : (i % 2) == 0;
      if (!inside) continue;
      // Pixels whose centres lie between the two crossings.
      const int32_t x0 = static_cast<int32_t>(std::ceil(xs[i].x - 0.5));
      // Exclusive end. Crossings at 2.0 and 5.0 give ceil(1.5) = 2 and ceil(4.5) = 5, so pixels 2,
      // 3 and 4.
      const int32_t x1 = static_cast<int32_t>(std::ceil(xs[i + 1].x - 0.5));
      if (x1 <= x0) continue;
      Rect r{x0, y, x1, y + 1};
      // Joined with the span before it on the same row when they touch.
      if (!o->spans.empty() && o->spans.back().top == y && o->spans.back().right >= x0) {
        o->spans.back().right = std::max(o->spans.back().right, x1);
        continue;
      }
      o->spans.push_back(r);
    }
  }
  // An outline without area still gets a handle, with an empty span list.
  return pf::core::AddObj(std::move(o));
}

std::vector<Rect> RegionRects(Gdi region) {
  const GdiObj* o = pf::core::ObjOf(region, GdiKind::Region);
  // A handle that is not a region gives the same empty list as a region without spans.
  return o ? o->spans : std::vector<Rect>{};
}

bool PointInRegion(Gdi region, int32_t x, int32_t y) {
  const GdiObj* o = pf::core::ObjOf(region, GdiKind::Region);
  if (!o) return false;
  // Right and bottom edges are outside, as in the spans, so adjoining regions do not both claim a
  // pixel.
  for (const Rect& r : o->spans)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

int SetWindowRegion(Wnd wnd, Gdi region, bool redraw) {
  pf::core::WindowRec* w = pf::core::FindLocal(wnd);
  if (!w) return 0;
  // The window owns its region: the old one is deleted when replaced, but not when the same handle
  // is set again.
  if (w->region && w->region != region) DeleteObject(w->region);
  // Anything that is not a region clears the shape, and the back end then receives an empty list.
  w->region = pf::core::ObjOf(region, GdiKind::Region) ? region : 0;
  if (w->os) pf::backend::Current().SetShape(w->os, RegionRects(w->region));
  if (redraw) pf::InvalidateRect(wnd, nullptr, true);
  return 1;
}

// Returns the window's own handle, not a copy; a later SetWindowRegion may delete it.
Gdi GetWindowRegion(Wnd wnd) {
  const pf::core::WindowRec* w = pf::core::FindLocal(wnd);
  return w ? w->region : 0;
}

}  // namespace pf::gdi
