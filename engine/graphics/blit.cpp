// The kernels are generated from one template per geometry; the draw mode is a
// template argument, so no kernel tests the mode per pixel. Modes that behave
// alike share one instantiation: ZBuffering wins over XOR'd and Transparent,
// XOR'd over Transparent.
#include "engine/graphics/blit.h"

#include <emmintrin.h>

#include <cstring>
#include <utility>

// Builds the tables of drawing kernels for plain, turned and scaled copies and for solid fills,
// between 8-bit and 16-bit pixels. An entry is found by its mode bits. Its kernel walks the
// destination row by row, reads a source pixel through a fetch type (From16, From8To8, From8To16)
// and hands the value to Put, which applies the mode; the commonest modes have faster row loops
// instead. The kernels do no clipping, so pointers, sizes and skips must already describe the
// visible part. Kernels with the R bit read this table while drawing 8-bit sources or colours, so
// its contents must be set beforehand; it starts as the identity.
uint8_t GKIndexRemapTable[256] = {
#define GK_ROW(n) n, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6, n + 7, n + 8, n + 9, n + 10, n + 11, n + 12, n + 13, n + 14, n + 15
    GK_ROW(0),   GK_ROW(16),  GK_ROW(32),  GK_ROW(48),  GK_ROW(64),  GK_ROW(80),  GK_ROW(96),  GK_ROW(112),
    GK_ROW(128), GK_ROW(144), GK_ROW(160), GK_ROW(176), GK_ROW(192), GK_ROW(208), GK_ROW(224), GK_ROW(240),
#undef GK_ROW
};

// Back to the identity, after which an R kernel draws indices as they stand. The table is shared
// by the R kernels, so a change affects whatever is drawn next.
void GKResetIndexRemapTable() {
  for (int i = 0; i < 256; ++i) GKIndexRemapTable[i] = static_cast<uint8_t>(i);
}

namespace {

constexpr uint32_t T = GK_KERNEL_T, R = GK_KERNEL_R, Z = GK_KERNEL_Z, L = GK_KERNEL_L, X = GK_KERNEL_X;

// Drops the bits that a stronger mode makes meaningless, so that such entries share a kernel:
// T|X|L becomes X|L, and T|X|Z|R becomes Z|R. L and R pass through unchanged.
constexpr uint32_t Canon(uint32_t m) {
  if (m & Z) return m & ~(T | X);
  if (m & X) return m & ~T;
  return m;
}

// ---- Pixels -------------------------------------------------------------------

struct Px8 {
  using Value = uint8_t;
  static constexpr intptr_t kBytes = 1;
  static Value Load(const uint8_t* p) { return *p; }
  static void Store(uint8_t* p, Value v) { *p = v; }
};

// Goes through memcpy because rows may start at odd addresses, where a direct 16-bit access would
// not be valid.
struct Px16 {
  using Value = uint16_t;
  static constexpr intptr_t kBytes = 2;
  static Value Load(const uint8_t* p) {
    Value v;
    std::memcpy(&v, p, 2);
    return v;
  }
  static void Store(uint8_t* p, Value v) { std::memcpy(p, &v, 2); }
};

// The value a source pixel gives, and whether the transparency test finds it 0.
template <typename V>
struct Sample {
  V value;
  bool zero;
};

// The constructor takes the lookup table only so that the loops can build any fetch type the same
// way; 16-bit pixels need none.
struct From16 {
  using Dst = Px16;
  static constexpr intptr_t kBytes = 2;
  explicit From16(const uint16_t*) {}
  Sample<uint16_t> operator()(const uint8_t* p) const {
    const uint16_t v = Px16::Load(p);
    return {v, v == 0};
  }
};

template <bool Remapped>
struct From8To8 {
  using Dst = Px8;
  static constexpr intptr_t kBytes = 1;
  explicit From8To8(const uint16_t*) {}
  Sample<uint8_t> operator()(const uint8_t* p) const {
    // The zero test below sees the value after remapping: an index 5 that the table maps to 0
    // counts as transparent, and an index 0 mapped to 7 does not.
    const uint8_t v = Remapped ? GKIndexRemapTable[*p] : *p;
    return {v, v == 0};
  }
};

// TestIndex: the transparency test looks at the source index, not its colour.
template <bool Remapped, bool TestIndex>
struct From8To16 {
  using Dst = Px16;
  static constexpr intptr_t kBytes = 1;
  const uint16_t* remap;
  explicit From8To16(const uint16_t* table) : remap(table) {}
  Sample<uint16_t> operator()(const uint8_t* p) const {
    const uint8_t index = *p;
    // With Remapped the index passes through two tables, first index to index and then index to
    // 16-bit colour. TestIndex still looks at the index from before both.
    const uint16_t v = remap[Remapped ? GKIndexRemapTable[index] : index];
    return {v, TestIndex ? index == 0 : v == 0};
  }
};

// Steps 3 to 6 of the per-pixel rule (the checker is the caller's).
template <uint32_t M, typename P>
inline void Put(uint8_t* d, typename P::Value v, bool zero) {
  // The order of the tests matches Canon: Z, then X, then T. Only the T branch uses the zero
  // argument; Z looks at the value itself.
  if constexpr (M & Z) {
    const typename P::Value old = P::Load(d);
    // Draws only onto pixels that are still 0, so what was drawn first stays in front. A value of
    // 0 leaves the pixel as it was.
    P::Store(d, (old == 0 && v != 0) ? v : old);
  } else if constexpr (M & X) {
    P::Store(d, static_cast<typename P::Value>(P::Load(d) ^ v));
  } else if constexpr (M & T) {
    // A transparent pixel is written back with its old value, so the destination must be readable
    // and is stored to either way.
    P::Store(d, zero ? P::Load(d) : v);
  } else {
    P::Store(d, v);
  }
}

// First pixel of row j that the checker writes, for the phase of the table.
template <bool EvenPhase>
inline int32_t CheckerStart(int32_t j, uint32_t parity) {
  // For row 1 with parity 0, s is 1: the even phase starts at pixel 1 and the other at pixel 0.
  // Stepping by 2 from there stays on the same colour of the checker.
  const int32_t s = static_cast<int32_t>((static_cast<uint32_t>(j) + parity) & 1);
  return EvenPhase ? s : s ^ 1;
}
// The same pattern as CheckerStart, asked per pixel. The scaled loops need it because they must
// advance their source position on skipped pixels too.
template <bool EvenPhase>
inline bool CheckerOn(int32_t k, int32_t j, uint32_t parity) {
  const uint32_t s = (static_cast<uint32_t>(k) + static_cast<uint32_t>(j) + parity) & 1;
  return EvenPhase ? s == 0 : s == 1;
}

// ---- Plain --------------------------------------------------------------------

template <typename F, uint32_t M, bool Mirror, bool EvenPhase>
void PlainLoop(const GKPlainBlit& a) {
  using P = typename F::Dst;
  const F fetch(a.remap);
  constexpr intptr_t sb = F::kBytes, db = P::kBytes;
  constexpr int32_t step = (M & L) ? 2 : 1;
  const uint8_t* s = a.src;
  uint8_t* d = a.dst;
  for (int32_t j = 0; j < a.rows; ++j) {
    const int32_t k0 = (M & L) ? CheckerStart<EvenPhase>(j, a.parity) : 0;
    for (int32_t k = k0; k < a.width; k += step) {
      // When mirrored, the source pointer stands on the row's rightmost pixel and is read
      // leftwards, while the destination still runs left to right.
      const Sample s1 = fetch(Mirror ? s - k * sb : s + k * sb);
      Put<M, P>(d + k * db, s1.value, s1.zero);
    }
    // srcSkip is added after the pointer has moved over the row in reading direction. For 4
    // mirrored 8-bit pixels in rows 8 bytes apart, the pointer goes back 4, so a skip of 12 is
    // needed to reach the next row's right end.
    s += (Mirror ? -a.width * sb : a.width * sb) + a.srcSkip;
    d += a.width * db + a.dstSkip;
  }
}

// Plain copies of same-sized pixels move whole rows.
template <intptr_t Bytes>
void CopyRows(const GKPlainBlit& a) {
  const uint8_t* s = a.src;
  uint8_t* d = a.dst;
  // The width must not be negative here: as a size_t it would become a huge count, where the pixel
  // loops would simply draw nothing.
  const size_t n = static_cast<size_t>(a.width) * Bytes;
  for (int32_t j = 0; j < a.rows; ++j) {
    // memmove rather than memcpy, so a row may overlap its own destination.
    std::memmove(d, s, n);
    s += static_cast<intptr_t>(n) + a.srcSkip;
    d += static_cast<intptr_t>(n) + a.dstSkip;
  }
}

// 8-to-16 lookups eight pixels at a time, gathered into SSE2 lanes and stored
// as one 16-byte word (cheaper than shifting them into 64-bit words).
template <bool Mirror, bool Transparent>
void LookupRows(const GKPlainBlit& a) {
  const uint16_t* remap = a.remap;
  const uint8_t* s = a.src;
  uint8_t* d = a.dst;
  const int32_t w = a.width;
  const intptr_t dir = Mirror ? -1 : 1;
  for (int32_t j = 0; j < a.rows; ++j) {
    int32_t k = 0;
    // Splits a row into groups of eight, then four, then single pixels: a width of 13 takes 8 + 4
    // + 1. The bounds keep the wide reads and stores inside the row.
    if constexpr (!Transparent) {
      // Eight indices read as one word (bytes reversed when mirrored).
      for (; k + 8 <= w; k += 8) {
        uint64_t idx;
        if constexpr (Mirror) {
          // The eight bytes ending at the current pixel are loaded, which puts that pixel in the
          // highest byte; the swap brings it to the lowest, so at(0) is the leftmost destination
          // pixel in both directions.
          std::memcpy(&idx, s - k - 7, 8);
          idx = __builtin_bswap64(idx);
        } else {
          std::memcpy(&idx, s + k, 8);
        }
        auto at = [&](int b) { return static_cast<int>(remap[static_cast<uint8_t>(idx >> (8 * b))]); };
        __m128i v = _mm_cvtsi32_si128(at(0));
        v = _mm_insert_epi16(v, at(1), 1);
        v = _mm_insert_epi16(v, at(2), 2);
        v = _mm_insert_epi16(v, at(3), 3);
        v = _mm_insert_epi16(v, at(4), 4);
        v = _mm_insert_epi16(v, at(5), 5);
        v = _mm_insert_epi16(v, at(6), 6);
        v = _mm_insert_epi16(v, at(7), 7);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * k), v);
      }
      for (; k + 4 <= w; k += 4) {
        // The first pixel goes into the low 16 bits because the word is stored little-endian,
        // lowest bytes first.
        const uint64_t v = static_cast<uint64_t>(remap[s[dir * k]]) |
                           (static_cast<uint64_t>(remap[s[dir * (k + 1)]]) << 16) |
                           (static_cast<uint64_t>(remap[s[dir * (k + 2)]]) << 32) |
                           (static_cast<uint64_t>(remap[s[dir * (k + 3)]]) << 48);
        std::memcpy(d + 2 * k, &v, 8);
      }
      for (; k < w; ++k) Px16::Store(d + 2 * k, remap[s[dir * k]]);
    } else {
      for (; k < w; ++k) {
        const uint8_t i = s[dir * k];
        // Tests the index and not the colour, in agreement with the TestIndex choice in
        // Entry8To16. Index 0 is skipped even if its colour is not 0, and another index with
        // colour 0 is drawn.
        if (i) Px16::Store(d + 2 * k, remap[i]);
      }
    }
    s += dir * w + a.srcSkip;
    d += 2 * static_cast<intptr_t>(w) + a.dstSkip;
  }
}

// 16-bit pixels through 2-byte aligned pointers, in a loop the compiler turns
// into vector blends; false when the pointers or skips are not aligned.
using U16Alias = uint16_t __attribute__((may_alias));
template <bool Mirror>
bool KeyedRows16(const GKPlainBlit& a) {
  // The skips are tested as well as the pointers, since an odd skip would misalign the second row.
  // The refusal comes before any pixel is written, so the caller can still run the general loop
  // over the whole area.
  if ((reinterpret_cast<uintptr_t>(a.src) | reinterpret_cast<uintptr_t>(a.dst) |
       static_cast<uintptr_t>(a.srcSkip) | static_cast<uintptr_t>(a.dstSkip)) & 1)
    return false;
  const uint8_t* s = a.src;
  uint8_t* d = a.dst;
  const int32_t w = a.width;
  for (int32_t j = 0; j < a.rows; ++j) {
    const U16Alias* sp = reinterpret_cast<const U16Alias*>(s);
    U16Alias* dp = reinterpret_cast<U16Alias*>(d);
    if constexpr (Mirror) {
      for (int32_t k = 0; k < w; ++k) {
        const uint16_t v = sp[-k];
        // The store is unconditional, with the old value written back for a 0 source, because a
        // branch around it would stand in the way of vector blends.
        dp[k] = v ? v : dp[k];
      }
    } else {
      for (int32_t k = 0; k < w; ++k) {
        const uint16_t v = sp[k];
        dp[k] = v ? v : dp[k];
      }
    }
    s += (Mirror ? -2 * static_cast<intptr_t>(w) : 2 * static_cast<intptr_t>(w)) + a.srcSkip;
    d += 2 * static_cast<intptr_t>(w) + a.dstSkip;
  }
  return true;
}

// 16-bit and 8-bit sources whose table takes the direction from argument 7.
template <typename F, uint32_t M, bool EvenPhase>
void PlainMirrorArg(const GKPlainBlit& a) {
  if constexpr (M == 0) {
    // Whole rows can be moved only if F reads and writes pixels of the same size and no mode bit
    // is left. An 8-bit remap keeps R in M and so goes through PlainLoop.
    if (!(a.mirror & 1)) return CopyRows<F::kBytes>(a);
  }
  if constexpr (M == T && F::kBytes == 2) {
    // Returns only if KeyedRows16 did the work; with odd pointers or skips control falls through
    // to PlainLoop, which gives the same pixels.
    if ((a.mirror & 1) ? KeyedRows16<true>(a) : KeyedRows16<false>(a)) return;
  }
  if (a.mirror & 1)
    PlainLoop<F, M, true, EvenPhase>(a);
  else
    PlainLoop<F, M, false, EvenPhase>(a);
}

// LookupRows ignores GKIndexRemapTable, so it may serve only modes without R. The remaining modes
// use PlainLoop with the even checker phase, the opposite of the other geometries here.
template <typename F, uint32_t M, bool Mirror>
void Plain8To16(const GKPlainBlit& a) {
  if constexpr (M == 0)
    LookupRows<Mirror, false>(a);
  else if constexpr (M == T)
    LookupRows<Mirror, true>(a);
  else
    PlainLoop<F, M, Mirror, true>(a);
}

// ---- Turned -------------------------------------------------------------------

template <uint32_t M>
void Turned(const GKTurnedBlit& a) {
  using F = From8To8<(M & R) != 0>;
  const F fetch(nullptr);
  constexpr int32_t step = (M & L) ? 2 : 1;
  const uint8_t* row = a.src;
  uint8_t* d = a.dst;
  for (int32_t j = 0; j < a.rows; ++j) {
    const int32_t k0 = (M & L) ? CheckerStart<false>(j, a.parity) : 0;
    for (int32_t k = k0; k < a.width; k += step) {
      const Sample s1 = fetch(row + k * a.srcStepPixel);
      Put<M, Px8>(d + k, s1.value, s1.zero);
    }
    // srcStepPixel may be a whole source row, which makes a destination row run along a source
    // column. With rows 8 bytes apart and 3 pixels drawn, the pointer has moved 24, and a
    // srcStepRow of -23 puts it at the top of the next column.
    row += a.width * a.srcStepPixel + a.srcStepRow;
    d += a.width + a.dstSkip;
  }
}

// ---- Scaled -------------------------------------------------------------------

struct Stepper {
  // Source pixels per destination pixel, as a whole part and a 32-bit binary fraction. From 5 to 2
  // the whole is 2 and the fraction 0x80000000, so the steps are 2, 3, 2, 3. The fraction is
  // rounded down, so dest steps from 0 do not pass source. dest must not be 0.
  uint32_t whole;
  uint32_t fraction;
  Stepper(int32_t source, int32_t dest)
      : whole(static_cast<uint32_t>(source / dest)),
        fraction(static_cast<uint32_t>((static_cast<uint64_t>(source % dest) << 32) / static_cast<uint64_t>(dest))) {}
  // Advances the accumulator; returns the whole steps taken.
  intptr_t Step(uint32_t& acc) const {
    const uint32_t next = acc + fraction;
    // An unsigned sum smaller than before means the fraction wrapped, which is one more source
    // pixel. The fraction is below one, so a single carry is enough.
    const intptr_t carry = next < acc ? 1 : 0;
    acc = next;
    return static_cast<intptr_t>(whole) + carry;
  }
};

template <typename F, uint32_t M, bool MirrorDst>
void ScaledLoop(const GKScaledBlit& a) {
  using P = typename F::Dst;
  const F fetch(a.remap);
  constexpr intptr_t sb = F::kBytes, db = MirrorDst ? -P::kBytes : P::kBytes;
  const Stepper sx(a.srcWidth, a.dstWidth), sy(a.srcHeight, a.dstHeight);
  // The accumulators start where cutTop and cutLeft skipped steps would have left them, so a
  // clipped picture samples the same pixels as a whole one. The product keeps only the fraction,
  // so src must already include the whole steps. Scaling 2 to 4 with cutLeft 1 starts at
  // 0x80000000, and the first step carries.
  uint32_t ay = static_cast<uint32_t>(a.cutTop) * sy.fraction;
  const uint32_t ax0 = static_cast<uint32_t>(a.cutLeft) * sx.fraction;
  const uint8_t* row = a.src;
  uint8_t* d = a.dst;
  for (int32_t j = 0; j < a.visibleRows; ++j) {
    uint32_t ax = ax0;
    const uint8_t* s = row;
    for (int32_t k = 0; k < a.visibleWidth; ++k) {
      if (!(M & L) || CheckerOn<false>(k, j, a.parity)) {
        const Sample s1 = fetch(s);
        Put<M, P>(d, s1.value, s1.zero);
      }
      // Mirroring moves the destination leftwards while the source runs forwards, so dst must
      // start at the right end of the row and dstSkip must lead from past the left end to the next
      // right end.
      d += db;
      s += sx.Step(ax) * sb;
    }
    d += a.dstSkip;
    // The row pointer does not move with the pixels, so srcRowStep is the full distance between
    // source rows, not a remainder like srcSkip.
    row += sy.Step(ay) * a.srcRowStep;
  }
}

template <typename F, uint32_t M>
void ScaledMirrorArg(const GKScaledBlit& a) {
  if (a.mirror & 1)
    ScaledLoop<F, M, true>(a);
  else
    ScaledLoop<F, M, false>(a);
}

template <uint32_t M, bool MirrorDst>
void ScaledTurnedLoop(const GKScaledTurnedBlit& a) {
  const From8To8<(M & R) != 0> fetch(nullptr);
  constexpr intptr_t db = MirrorDst ? -1 : 1;
  // The axes are exchanged: a destination row walks down the source height in steps of stride, and
  // each new destination row moves across the source width by whole bytes.
  const Stepper down(a.srcHeight, a.drawnWidth), across(a.srcWidth, a.drawnHeight);
  uint32_t ar = static_cast<uint32_t>(a.cutTop) * across.fraction;
  const uint32_t ap0 = static_cast<uint32_t>(a.cutLeft) * down.fraction;
  const uint8_t* column = a.src;
  uint8_t* d = a.dst;
  for (int32_t j = 0; j < a.visibleRows; ++j) {
    uint32_t ap = ap0;
    const uint8_t* s = column;
    for (int32_t k = 0; k < a.visibleWidth; ++k) {
      if (!(M & L) || CheckerOn<false>(k, j, a.parity)) {
        const Sample s1 = fetch(s);
        Put<M, Px8>(d, s1.value, s1.zero);
      }
      d += db;
      s += down.Step(ap) * a.stride;
    }
    d += a.dstStep;
    column += across.Step(ar);
  }
}

template <uint32_t M>
void ScaledTurned(const GKScaledTurnedBlit& a) {
  if (a.mirror & 1)
    ScaledTurnedLoop<M, true>(a);
  else
    ScaledTurnedLoop<M, false>(a);
}

// ---- Fill ---------------------------------------------------------------------

template <typename P, uint32_t M>
void Fill(const GKFillBlit& a) {
  typename P::Value v = static_cast<typename P::Value>(a.color);
  // Remapped once before the loops, as the colour is the same for all pixels.
  if constexpr (P::kBytes == 1 && (M & R)) v = GKIndexRemapTable[v];
  uint8_t* d = a.dst;
  constexpr intptr_t db = P::kBytes;
  // The sizes in locals: the pixel stores may alias the arguments, which would
  // otherwise be read again after every pixel and keep the rows from vectorising.
  const int32_t rows = a.rows, width = a.width;
  const intptr_t skip = a.dstSkip;
  if constexpr (M == 0 || M == R) {
    for (int32_t j = 0; j < rows; ++j) {
      if constexpr (P::kBytes == 1) {
        std::memset(d, v, static_cast<size_t>(width));
      } else {
        for (int32_t k = 0; k < width; ++k) P::Store(d + k * db, v);
      }
      d += width * db + skip;
    }
    return;
  }
  constexpr int32_t step = (M & L) ? 2 : 1;
  const auto parity = a.parity;
  for (int32_t j = 0; j < rows; ++j) {
    const int32_t k0 = (M & L) ? CheckerStart<false>(j, parity) : 0;
    // The zero argument is false because the fill entries have no T: colour 0 is painted like any
    // other. With X or Z a colour of 0 changes nothing.
    for (int32_t k = k0; k < width; k += step) Put<M, P>(d + k * db, v, false);
    d += width * db + skip;
  }
}

// ---- Tables -------------------------------------------------------------------

template <uint32_t I>
constexpr auto Entry16To16() {
  // 16-bit pixels have no index to remap, so R is ignored here and the entry equals the one
  // without it.
  constexpr uint32_t m = Canon(I) & ~R;
  return &PlainMirrorArg<From16, m, false>;
}
template <uint32_t I>
constexpr auto Entry16To16Scaled() {
  constexpr uint32_t m = Canon(I);
  // Unlike the plain table, this one holds null for modes with R, so such an entry must not be
  // called.
  return (I & R) ? nullptr : &ScaledMirrorArg<From16, m>;
}
template <uint32_t I, bool Mirror>
constexpr auto Entry8To16() {
  constexpr uint32_t m = Canon(I);
  // Transparent alone tests the index; every other entry with T its colour.
  return &Plain8To16<From8To16<(m & R) != 0, m == T>, m, Mirror>;
}
template <uint32_t I, bool Mirror>
constexpr auto Entry8To16Scaled() {
  constexpr uint32_t m = Canon(I);
  // TestIndex is false for all modes, so T alone tests the colour here, while the plain table
  // tests the index. An index 5 whose colour is 0 is skipped when scaled and drawn when plain.
  return &ScaledLoop<From8To16<(m & R) != 0, false>, m, Mirror>;
}
template <uint32_t I>
constexpr auto Entry8To8() {
  constexpr uint32_t m = Canon(I);
  return &PlainMirrorArg<From8To8<(m & R) != 0>, m, false>;
}
template <uint32_t I>
constexpr auto Entry8To8Scaled() {
  constexpr uint32_t m = Canon(I);
  return &ScaledMirrorArg<From8To8<(m & R) != 0>, m>;
}
template <uint32_t I>
constexpr auto Entry8To8Turned() {
  return &Turned<Canon(I)>;
}
template <uint32_t I>
constexpr auto Entry8To8ScaledTurned() {
  return &ScaledTurned<Canon(I)>;
}
template <uint32_t I>
constexpr auto EntryFill16() {
  // T and R are dropped because a fill has no source pixel to test and a 16-bit colour no index.
  // The 8-bit fill keeps R.
  return &Fill<Px16, Canon(I) & ~(T | R)>;
}
template <uint32_t I>
constexpr auto EntryFill8() {
  return &Fill<Px8, Canon(I) & ~T>;
}

#define GK_TABLE(Args, ...)                                                                   \
  []<size_t... I>(std::index_sequence<I...>) constexpr {                                      \
    return BlitKernelTable<Args>{{__VA_ARGS__...}};                                           \
  }(std::make_index_sequence<32>())

}  // namespace

// In this table the direction comes from bit 0 of the mirror argument at run time.
constexpr BlitKernelTable<GKPlainBlit> GKBlit16To16 = GK_TABLE(GKPlainBlit, Entry16To16<I>());
constexpr BlitKernelTable<GKScaledBlit> GKBlit16To16Scaled = GK_TABLE(GKScaledBlit, Entry16To16Scaled<I>());
constexpr BlitKernelTable<GKPlainBlit> GKBlit8To16 = GK_TABLE(GKPlainBlit, Entry8To16<I, false>());
// The 8-to-16 kernels have the direction fixed by the table and do not read the mirror argument.
// This one expects src at the right end of the row; the scaled mirrored table expects dst there
// instead.
constexpr BlitKernelTable<GKPlainBlit> GKBlit8To16Mirrored = GK_TABLE(GKPlainBlit, Entry8To16<I, true>());
constexpr BlitKernelTable<GKScaledBlit> GKBlit8To16Scaled = GK_TABLE(GKScaledBlit, Entry8To16Scaled<I, false>());
constexpr BlitKernelTable<GKScaledBlit> GKBlit8To16ScaledMirrored =
    GK_TABLE(GKScaledBlit, Entry8To16Scaled<I, true>());
constexpr BlitKernelTable<GKPlainBlit> GKBlit8To8 = GK_TABLE(GKPlainBlit, Entry8To8<I>());
constexpr BlitKernelTable<GKScaledBlit> GKBlit8To8Scaled = GK_TABLE(GKScaledBlit, Entry8To8Scaled<I>());
constexpr BlitKernelTable<GKTurnedBlit> GKBlit8To8Turned = GK_TABLE(GKTurnedBlit, Entry8To8Turned<I>());
constexpr BlitKernelTable<GKScaledTurnedBlit> GKBlit8To8ScaledTurned =
    GK_TABLE(GKScaledTurnedBlit, Entry8To8ScaledTurned<I>());
constexpr BlitKernelTable<GKFillBlit> GKFill16 = GK_TABLE(GKFillBlit, EntryFill16<I>());
constexpr BlitKernelTable<GKFillBlit> GKFill8 = GK_TABLE(GKFillBlit, EntryFill8<I>());
