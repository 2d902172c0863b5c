/*
 * Draws run-list sprites into 16-bit 555 or 565 buffers, blending in normal, additive or lighten
 * mode. A record holds two lists of horizontal runs, one opaque and one with an alpha per pixel.
 * DrawRunListSprite selects four span functions from the buffer's draw flags and format, works out
 * placement and clipping, and lets DrawRunList cut each run and pass it on. The span functions
 * come from one template; its eight-pixel path must give the same pixels as the one-pixel rules
 * that finish each run. Drawing does no bounds checks on the record, so GKCheckRunListSprite has
 * to accept it beforehand.
 */
#include "engine/graphics/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/graphics/buffer.h"

// The set chosen last by SelectBlendSpans. Each sprite that gets past the early checks of
// DrawRunListSprite selects again, so a value put here by hand does not survive the next draw.
GKBlendSpanSet GKBlendSpans;

namespace {

// Byte-wise because run data of one or three bytes per pixel can leave the next run header at an
// odd address.
inline uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// floor(v / 65536) for the signed products of the blends.
inline int32_t Shr16(int32_t v) { return v >> 16; }

// 65536 / 255 as the single-precision value the alpha weights are made from.
constexpr double kAlphaScale = static_cast<double>(65536.0f / 255.0f);

// 16.16 weight rounded to nearest: 0.5 gives 32768 and 1.0 gives 65536, which no longer fits 16
// bits.
inline int32_t WeightOf(float t) { return static_cast<int32_t>(std::lrint(static_cast<double>(t) * 65536.0)); }
// Weight for one step of alpha. Translucency 1 gives 257, so alpha 255 weighs 255 * 257 = 65535,
// just short of 65536: a source of 31 over 0 comes out as 30.
inline int32_t AlphaWeightOf(float t) { return static_cast<int32_t>(std::lrint(static_cast<double>(t) * kAlphaScale)); }

constexpr int32_t kTenths9 = 0xE666;  // 0.9 in 16.16

enum Mode { kNormal, kAdditive, kLighten };

// Channel layout of a buffer format. Channels are held in the buffer's
// precision: 5 bits, green 6 bits on 565.
template <bool k565>
struct Format {
  static constexpr int32_t kGreenMax = k565 ? 63 : 31;
  // 3 for five-bit green, 2 for six-bit green: 31 << 3 = 248 and 63 << 2 = 252.
  static constexpr int32_t kGreenK = k565 ? 2 : 3;  // shift to 8-bit scale
  static constexpr int32_t kRedShift = k565 ? 11 : 10;

  static int32_t R(uint16_t p) { return (p >> kRedShift) & 31; }
  static int32_t G(uint16_t p) { return (p >> 5) & kGreenMax; }
  static int32_t B(uint16_t p) { return p & 31; }
  // The masks keep a value that is out of range from spilling into the neighbouring channel.
  static uint16_t Pack(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint16_t>(((r & 31) << kRedShift) | ((g & kGreenMax) << 5) | (b & 31));
  }
  // A 555 source colour's channels in this precision (green doubled on 565).
  static int32_t SrcR(uint16_t c) { return (c >> 10) & 31; }
  // Doubling takes 31 to 62, so a source colour never reaches the full green of 63 on 565.
  static int32_t SrcG(uint16_t c) { return ((c >> 5) & 31) << (k565 ? 1 : 0); }
  static int32_t SrcB(uint16_t c) { return c & 31; }
  // A sprite colour channel (0..255) in this precision.
  static int32_t ColR(int32_t c) { return (c & 255) >> 3; }
  static int32_t ColG(int32_t c) { return (c & 255) >> kGreenK; }
  static int32_t ColB(int32_t c) { return (c & 255) >> 3; }
};

// One channel of each blend. max and k belong to the channel; s5 is the
// 5-bit source channel (Lighten works from it in 8-bit scale).
struct Channel {
  // Largest value of the channel, 31 or 63; additive sums are capped here.
  int32_t max;
  // Left shift from the channel's own precision to 8-bit scale.
  int32_t k;
};

inline int32_t Limit(int32_t v, int32_t max) { return v > max ? max : v; }

// Normal mode.
inline int32_t NormalWeighted(int32_t s, int32_t d, int32_t w) { return d + Shr16((s - d) * w); }
// The shift floors, so moves downward round away from d. At weight 32768, d = 11 toward s = 10
// gives 11 - 1 = 10, while d = 10 toward s = 11 stays at 10.
inline int32_t NormalAlpha(int32_t s, int32_t d, int32_t alphaTimesA) { return d + Shr16(alphaTimesA * (s - d)); }

// Additive mode.
inline int32_t AddFull(int32_t s, int32_t d, Channel c) { return Limit(((s + d) * kTenths9) >> 16, c.max); }
// The 0.9 applies to the whole sum, so even a black source dims what is below it: with s = 0, d =
// 31 becomes 27.
inline int32_t AddWeighted(int32_t s, int32_t d, int32_t w, Channel c) {
  return Limit(((d + (s * w) / 65536) * kTenths9) >> 16, c.max);
}
inline int32_t AddAlpha(int32_t s, int32_t d, int32_t alphaTimesA, Channel c) {
  return Limit(((d + Shr16(alphaTimesA * s)) * kTenths9) >> 16, c.max);
}
// add in 8-bit scale.
inline int32_t AddSolid(int32_t add, int32_t d, Channel c) {
  // Adding in 8-bit scale lets the low bits of the sprite colour count. With add = 100, d = 10 and
  // k = 3 the sum is 180, 0.9 of it about 162, and the shift brings it back to 20.
  return Limit(((add + (d << c.k)) * kTenths9) >> (16 + c.k), c.max);
}

// Lighten mode: target halfway to white in 8-bit scale.
inline int32_t LightenTarget(int32_t s8) { return (s8 + 255) >> 1; }
// T comes from LightenTarget, so it is at least 127 and a black source still brightens dark
// pixels. Destinations above T are pulled down: T = 127, d = 31 and half weight give 248 - 61 =
// 187, stored as 23.
inline int32_t LightenWeighted(int32_t T, int32_t d, int32_t w, Channel c) {
  const int32_t m = d << c.k;
  return (m + Shr16(w * (T - m))) >> c.k;
}
inline int32_t LightenAlpha(int32_t T, int32_t d, int32_t alphaTimesA, Channel c) {
  const int32_t m = d << c.k;
  return (m + Shr16(alphaTimesA * (T - m))) >> c.k;
}

// Runs one pixel rule over a run: index i of the source, the destination
// pixel in, the new pixel out. Two loops so that the forward one, the common
// case, has a fixed step the compiler can widen.
template <typename Rule>
inline void Walk(uint16_t* dst, int32_t count, int32_t mirror, Rule rule) {
  // A mirrored run starts at its rightmost pixel and writes leftward, while the rule's index still
  // goes forward through the source.
  if (mirror) {
    for (int32_t i = 0; i < count; ++i) dst[-i] = rule(i, dst[-i]);
  } else {
    for (int32_t i = 0; i < count; ++i) dst[i] = rule(i, dst[i]);
  }
}

// Normal-mode blends eight pixels at a time (SSE2, the x86-64 baseline): each
// channel d + ((weight * (s - d)) >> 16) exactly as the one-pixel rule, the
// 32-bit products made by pmaddwd as (s - d) * 2 * (weight >> 1) + (s - d) *
// (weight & 1), so weights up to 65535 fit its signed 16-bit inputs. Each
// routine returns how many pixels it did (a multiple of eight, 0 for weights
// outside 0..65535); the one-pixel rule does the rest.
#if defined(__SSE2__)
template <bool k565>
struct Lanes8 {
  using F = Format<k565>;
  // One register per channel, each with eight 16-bit lanes holding values in the buffer's
  // precision.
  __m128i r, g, b;

  static Lanes8 OfPixels(__m128i p) {
    const __m128i five = _mm_set1_epi16(31);
    return {_mm_and_si128(_mm_srli_epi16(p, F::kRedShift), five),
            _mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(static_cast<int16_t>(F::kGreenMax))),
            _mm_and_si128(p, five)};
  }
  // 555 source colours in the buffer's precision.
  static Lanes8 OfSource(__m128i c) {
    const __m128i five = _mm_set1_epi16(31);
    __m128i g = _mm_and_si128(_mm_srli_epi16(c, 5), five);
    // Matches Format::SrcG, which doubles green on 565; the two must change together.
    if constexpr (k565) g = _mm_add_epi16(g, g);
    return {_mm_and_si128(_mm_srli_epi16(c, 10), five), g, _mm_and_si128(c, five)};
  }
  static Lanes8 Solid(int32_t r, int32_t g, int32_t b) {
    return {_mm_set1_epi16(static_cast<int16_t>(r)), _mm_set1_epi16(static_cast<int16_t>(g)),
            _mm_set1_epi16(static_cast<int16_t>(b))};
  }
  __m128i Pack() const {
    const __m128i five = _mm_set1_epi16(31);
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, five), F::kRedShift),
                                     _mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(static_cast<int16_t>(F::kGreenMax))), 5)),
                        _mm_and_si128(b, five));
  }
};

// half and odd are the weight split as 2 * half + odd, since pmaddwd would read 65535 as -1. For a
// difference of 5 and weight 65535 the lane is 10 * 32767 + 5 * 1 = 327675, the same as 5 * 65535.
inline __m128i BlendLanes(__m128i s, __m128i d, __m128i half, __m128i odd) {
  const __m128i diff = _mm_sub_epi16(s, d);
  const __m128i diff2 = _mm_add_epi16(diff, diff);
  const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(diff2, diff), _mm_unpacklo_epi16(half, odd));
  const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(diff2, diff), _mm_unpackhi_epi16(half, odd));
  // The arithmetic shift floors just as Shr16 does. The results lie within -63 to 63, so the
  // saturating pack leaves them unchanged.
  return _mm_add_epi16(d, _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16)));
}

// Lanes 0 1 2 3 4 5 6 7 first become 6 7 4 5 2 3 0 1 by swapping 32-bit pairs, then each pair is
// turned round to give 7 6 5 4 3 2 1 0.
inline __m128i Reverse8(__m128i x) {
  x = _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 1, 2, 3));
  x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
}

// Destination pixels i .. i + 7 of a run (leftwards when mirrored).
inline __m128i LoadRun8(const uint16_t* dst, int32_t i, bool mirror) {
  // Pixel i of a mirrored run lies at dst - i, so these eight start in memory at dst - i - 7.
  // Reversing puts pixel i in lane 0, in step with the source.
  if (mirror) return Reverse8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst - i - 7)));
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
}
inline void StoreRun8(uint16_t* dst, int32_t i, bool mirror, __m128i v) {
  if (mirror)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst - i - 7), Reverse8(v));
  else
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
}

// source(i) gives the 555 colours and the per-pixel weights of pixels i .. i + 7.
template <bool k565, typename Source>
int32_t BlendNormal8(uint16_t* dst, int32_t count, int32_t mirror, Source source) {
  using L = Lanes8<k565>;
  // Rounds down to a multiple of eight: of 21 pixels 16 are done here and the caller's Walk does
  // the other 5.
  const int32_t whole = count & ~7;
  const __m128i one = _mm_set1_epi16(1);
  for (int32_t i = 0; i < whole; i += 8) {
    // Filled by source through its reference parameter, so it may be split only after that call.
    __m128i weight;
    const L s = source(i, weight);
    const __m128i half = _mm_srli_epi16(weight, 1), odd = _mm_and_si128(weight, one);
    const L d = L::OfPixels(LoadRun8(dst, i, mirror != 0));
    const L out{BlendLanes(s.r, d.r, half, odd), BlendLanes(s.g, d.g, half, odd), BlendLanes(s.b, d.b, half, odd)};
    StoreRun8(dst, i, mirror != 0, out.Pack());
  }
  return whole;
}

// Going through uint16_t keeps the bit pattern of weights from 32768 up; BlendNormal8 splits them
// with a logical shift, so the sign of the lane does not matter.
inline __m128i Weight8(int32_t w) { return _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(w))); }
#endif

// kBlocked = false leaves the eight-pixel path out at run time; the blend formulas are the same
// either way.
template <bool k565, Mode mode, bool kBlocked>
struct Spans {
  using F = Format<k565>;
  static constexpr Channel kR{31, 3};
  static constexpr Channel kG{F::kGreenMax, F::kGreenK};
  static constexpr Channel kB{31, 3};

  // s: the source colour's channels in the buffer's precision; c: the
  // 5-bit source colour as stored (Lighten works from it in 8-bit scale).
  static uint16_t Weighted(uint16_t c, uint16_t p, bool full, int32_t w) {
    const int32_t sr = F::SrcR(c), sg = F::SrcG(c), sb = F::SrcB(c);
    const int32_t dr = F::R(p), dg = F::G(p), db = F::B(p);
    if constexpr (mode == kNormal) {
      if (full) return F::Pack(sr, sg, sb);
      return F::Pack(NormalWeighted(sr, dr, w), NormalWeighted(sg, dg, w), NormalWeighted(sb, db, w));
    } else if constexpr (mode == kAdditive) {
      if (full) return F::Pack(AddFull(sr, dr, kR), AddFull(sg, dg, kG), AddFull(sb, db, kB));
      return F::Pack(AddWeighted(sr, dr, w, kR), AddWeighted(sg, dg, w, kG), AddWeighted(sb, db, w, kB));
    } else {
      // Stored green has five bits even for a 565 buffer, so it is shifted by 3 here and only the
      // result goes by kG.k. A source of 0 gives target 127, one of 31 gives (248 + 255) >> 1 =
      // 251.
      const int32_t tr = LightenTarget(((c >> 10) & 31) << 3);
      const int32_t tg = LightenTarget(((c >> 5) & 31) << 3);
      const int32_t tb = LightenTarget((c & 31) << 3);
      // At full strength the target itself is written and the destination plays no part.
      if (full) return F::Pack(tr >> kR.k, tg >> kG.k, tb >> kB.k);
      return F::Pack(LightenWeighted(tr, dr, w, kR), LightenWeighted(tg, dg, w, kG), LightenWeighted(tb, db, w, kB));
    }
  }

  // aa is the pixel's alpha times the AlphaWeightOf value. There is no full-strength shortcut,
  // because the alpha varies from pixel to pixel.
  static uint16_t Alpha(uint16_t c, uint16_t p, int32_t aa) {
    const int32_t dr = F::R(p), dg = F::G(p), db = F::B(p);
    if constexpr (mode == kNormal) {
      return F::Pack(NormalAlpha(F::SrcR(c), dr, aa), NormalAlpha(F::SrcG(c), dg, aa), NormalAlpha(F::SrcB(c), db, aa));
    } else if constexpr (mode == kAdditive) {
      return F::Pack(AddAlpha(F::SrcR(c), dr, aa, kR), AddAlpha(F::SrcG(c), dg, aa, kG),
                     AddAlpha(F::SrcB(c), db, aa, kB));
    } else {
      const int32_t tr = LightenTarget(((c >> 10) & 31) << 3);
      const int32_t tg = LightenTarget(((c >> 5) & 31) << 3);
      const int32_t tb = LightenTarget((c & 31) << 3);
      return F::Pack(LightenAlpha(tr, dr, aa, kR), LightenAlpha(tg, dg, aa, kG), LightenAlpha(tb, db, aa, kB));
    }
  }

  static void ColorRun(const uint8_t* source, uint16_t* dst, int32_t count, float t, int32_t mirror) {
    // An exact test: only translucency 1 takes the shortcut. A value just below 1 can still round
    // to weight 65536, which the range test of the eight-pixel path then leaves to the one-pixel
    // rule.
    const bool full = t == 1.0f;
    const int32_t w = WeightOf(t);
    int32_t done = 0;
#if defined(__SSE2__)
    if constexpr (mode == kNormal)
      if (kBlocked && !full && w >= 0 && w <= 65535)
        done = BlendNormal8<k565>(dst, count, mirror, [&](int32_t i, __m128i& weight) {
          weight = Weight8(w);
          return Lanes8<k565>::OfSource(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 2 * i)));
        });
#endif
    // Walk counts from 0 again, so both pointers must first pass the finished pixels: two source
    // bytes each, and leftward in the destination when mirrored.
    source += 2 * done;
    dst += mirror ? -done : done;
    Walk(dst, count - done, mirror, [&](int32_t i, uint16_t p) { return Weighted(ReadU16(source + 2 * i), p, full, w); });
  }

  // Source pixels are three bytes, a little-endian 555 colour followed by its alpha.
  static void ColorAlphaRun(const uint8_t* source, uint16_t* dst, int32_t count, float t, int32_t mirror) {
    const int32_t a = AlphaWeightOf(t);
    int32_t done = 0;
#if defined(__SSE2__)
    // alpha * a stays within 16 bits for weights up to 257 (translucency 1).
    if constexpr (mode == kNormal)
      if (kBlocked && a >= 0 && a <= 257)
        done = BlendNormal8<k565>(dst, count, mirror, [&](int32_t i, __m128i& weight) {
          // The eight 3-byte records split into colours and alphas: each
          // record read as a 32-bit word of a local copy (in bounds).
          uint8_t bytes[28];
          // Exactly the 24 bytes of eight records are copied, so nothing past the run is read. The
          // array is longer because the last four-byte word starts at byte 21 and ends at byte 24.
          std::memcpy(bytes, source + 3 * i, 24);
          alignas(16) uint32_t words[8];
          for (int32_t j = 0; j < 8; ++j) std::memcpy(&words[j], bytes + 3 * j, 4);
          const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
          const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(words + 4));
          // Colours: the low halves, alphas: the third bytes; packs work on signed
          // lanes, so each half is moved to the low 15 bits first.
          const __m128i mask = _mm_set1_epi32(0x7FFF);
          // Signed packing would clamp a colour with bit 15 set to 0x7FFF. That bit belongs to no
          // 555 channel, so masking it loses nothing.
          const __m128i colours = _mm_packs_epi32(_mm_and_si128(lo, mask), _mm_and_si128(hi, mask));
          const __m128i byte = _mm_set1_epi32(0xFF);
          const __m128i alphas = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 16), byte),
                                                 _mm_and_si128(_mm_srli_epi32(hi, 16), byte));
          // The largest product is 255 * 257 = 65535, so the low 16 bits kept here are the whole
          // weight.
          weight = _mm_mullo_epi16(alphas, Weight8(a));
          return Lanes8<k565>::OfSource(colours);
        });
#endif
    source += 3 * done;
    dst += mirror ? -done : done;
    Walk(dst, count - done, mirror, [&](int32_t i, uint16_t p) {
      const uint8_t* s = source + 3 * i;
      return Alpha(static_cast<uint16_t>(s[0] | s[1] << 8), p, s[2] * a);
    });
  }

  // Paints one colour over the run and therefore takes no source pointer; each channel is cut to
  // the low eight bits of its argument.
  static void SolidRun(uint16_t* dst, int32_t count, int32_t red, int32_t green, int32_t blue, float t,
                       int32_t mirror) {
    const bool full = t == 1.0f;
    const int32_t w = WeightOf(t);
    const int32_t cr = F::ColR(red), cg = F::ColG(green), cb = F::ColB(blue);
    // Additive works from the 8-bit channels; Lighten from their targets.
    int32_t addR = red & 255, addG = green & 255, addB = blue & 255;
    // For the additive mode translucency goes into the colour beforehand: 200 at 0.5 adds 100.
    // AddSolid then needs no weight, which is why the additive branch below has no separate full
    // case.
    if (!full) {
      addR = static_cast<int32_t>(std::lrint(static_cast<double>(addR) * t));
      addG = static_cast<int32_t>(std::lrint(static_cast<double>(addG) * t));
      addB = static_cast<int32_t>(std::lrint(static_cast<double>(addB) * t));
    }
    const int32_t tr = LightenTarget(red & 255), tg = LightenTarget(green & 255), tb = LightenTarget(blue & 255);
    int32_t done = 0;
#if defined(__SSE2__)
    if constexpr (mode == kNormal)
      if (kBlocked && !full && w >= 0 && w <= 65535)
        done = BlendNormal8<k565>(dst, count, mirror, [&](int32_t, __m128i& weight) {
          weight = Weight8(w);
          return Lanes8<k565>::Solid(cr, cg, cb);
        });
#endif
    dst += mirror ? -done : done;
    count -= done;
    Walk(dst, count, mirror, [&](int32_t, uint16_t p) -> uint16_t {
      const int32_t dr = F::R(p), dg = F::G(p), db = F::B(p);
      if constexpr (mode == kNormal) {
        if (full) return F::Pack(cr, cg, cb);
        return F::Pack(NormalWeighted(cr, dr, w), NormalWeighted(cg, dg, w), NormalWeighted(cb, db, w));
      } else if constexpr (mode == kAdditive) {
        return F::Pack(AddSolid(addR, dr, kR), AddSolid(addG, dg, kG), AddSolid(addB, db, kB));
      } else {
        if (full) return F::Pack(tr >> kR.k, tg >> kG.k, tb >> kB.k);
        return F::Pack(LightenWeighted(tr, dr, w, kR), LightenWeighted(tg, dg, w, kG), LightenWeighted(tb, db, w, kB));
      }
    });
  }

  // The count follows the colour here, whereas SolidRun takes it before the colour. The arguments
  // are all int32_t, so a swapped call would still compile.
  static void SolidAlphaRun(const uint8_t* source, uint16_t* dst, int32_t red, int32_t green, int32_t blue,
                            int32_t count, float t, int32_t mirror) {
    const int32_t a = AlphaWeightOf(t);
    const int32_t cr = F::ColR(red), cg = F::ColG(green), cb = F::ColB(blue);
    // Additive: per-channel weights of the 8-bit sprite colour.
    auto weightOf = [t](int32_t c) {
      // Folds colour, translucency and the alpha scale into one factor that is rounded once. For
      // colour 200 at translucency 1 it is 51401, and alpha 128 then adds (128 * 51401) >> 16 =
      // 100.
      return static_cast<int32_t>(std::lrint(static_cast<double>(c & 255) * static_cast<double>(t) * kAlphaScale));
    };
    const int32_t aR = weightOf(red), aG = weightOf(green), aB = weightOf(blue);
    const int32_t tr = LightenTarget(red & 255), tg = LightenTarget(green & 255), tb = LightenTarget(blue & 255);
    int32_t done = 0;
#if defined(__SSE2__)
    if constexpr (mode == kNormal)
      if (kBlocked && a >= 0 && a <= 257)
        done = BlendNormal8<k565>(dst, count, mirror, [&](int32_t i, __m128i& weight) {
          // Loads just eight alpha bytes and widens them with zeros to 16-bit lanes.
          const __m128i alphas = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + i)),
                                                   _mm_setzero_si128());
          weight = _mm_mullo_epi16(alphas, Weight8(a));
          return Lanes8<k565>::Solid(cr, cg, cb);
        });
#endif
    source += done;
    dst += mirror ? -done : done;
    count -= done;
    Walk(dst, count, mirror, [&](int32_t i, uint16_t p) -> uint16_t {
      const int32_t alpha = source[i];
      const int32_t aa = alpha * a;
      const int32_t dr = F::R(p), dg = F::G(p), db = F::B(p);
      if constexpr (mode == kNormal) {
        return F::Pack(NormalAlpha(cr, dr, aa), NormalAlpha(cg, dg, aa), NormalAlpha(cb, db, aa));
      } else if constexpr (mode == kAdditive) {
        return F::Pack(AddSolid(Shr16(alpha * aR), dr, kR), AddSolid(Shr16(alpha * aG), dg, kG),
                       AddSolid(Shr16(alpha * aB), db, kB));
      } else {
        return F::Pack(LightenAlpha(tr, dr, aa, kR), LightenAlpha(tg, dg, aa, kG), LightenAlpha(tb, db, aa, kB));
      }
    });
  }

  // Filled by position, so the order has to follow the members of GKBlendSpanSet.
  static constexpr GKBlendSpanSet kSet{&ColorRun, &ColorAlphaRun, &SolidRun, &SolidAlphaRun};
};

template <bool k565, bool kBlocked = true>
GKBlendSpanSet SetFor(uint32_t drawFlags) {
  // Additive wins when both mode flags are set; with neither, the normal mode is used.
  if (drawFlags & GK_ADDITIVE) return Spans<k565, kAdditive, kBlocked>::kSet;
  if (drawFlags & GK_LIGHTEN) return Spans<k565, kLighten, kBlocked>::kSet;
  return Spans<k565, kNormal, kBlocked>::kSet;
}

// Draws one run list. Runs come from a checked record: every run and its data
// lie inside it and inside the sprite's width and height.
struct RunPlacement {
  // x and y are where the sprite's box starts, mirrored or not. 64 bits keep sums such as x +
  // width from overflowing near the ends of the 32-bit range.
  int64_t x, y, width, height;
  bool mirrorX, mirrorY;
  // False lets the runs skip the clip arithmetic, so it may be false only when the whole box lies
  // inside the clip rectangle.
  bool clipped;
  int64_t clipLeft, clipTop, clipRight, clipBottom;  // exclusive right and bottom
};

// A list is a 32-bit run count, then for each run a header with row, first and last column,
// followed by dataBytes per pixel. With dataBytes 0 the headers stand back to back.
template <typename DrawRun>
void DrawRunList(const uint8_t* record, uint32_t listOffset, int32_t dataBytes, GKBuffer& buffer,
                 const RunPlacement& at, DrawRun drawRun) {
  const uint8_t* p = record + listOffset;
  const uint32_t runs = ReadU32(p);
  p += 4;
  uint8_t* pixels = buffer.GetPixels();
  const intptr_t stride = buffer.GetStride();
  for (uint32_t i = 0; i < runs; ++i) {
    const int64_t row = ReadU16(p), first = ReadU16(p + 2), last = ReadU16(p + 4);
    const int64_t n = last - first + 1;
    const uint8_t* data = p + GK_SPRITE_RUN_HEADER_BYTES;
    // Moved on before any clipping, so that a run skipped by continue still leaves p at the next
    // header.
    p = data + n * dataBytes;

    // Vertical mirroring turns row 0 into the bottom row of the box, y + height - 1.
    const int64_t dy = at.mirrorY ? at.y + at.height - 1 - row : at.y + row;
    // Destination column of the run's first pixel; the run goes right, or
    // left when mirrored.
    const int64_t startX = at.mirrorX ? at.x + at.width - 1 - first : at.x + first;
    int64_t cutStart = 0, count = n;
    if (at.clipped) {
      if (dy < at.clipTop || dy >= at.clipBottom) continue;
      // lo and hi are the run's leftmost and rightmost columns in the buffer, whichever way it is
      // drawn.
      const int64_t lo = at.mirrorX ? startX - n + 1 : startX;
      const int64_t hi = lo + n - 1;
      const int64_t cutLo = std::max<int64_t>(0, at.clipLeft - lo);
      const int64_t cutHi = std::max<int64_t>(0, hi - (at.clipRight - 1));
      count = n - cutLo - cutHi;
      if (count <= 0) continue;
      // Pixels are dropped from the start of the source, which lies on the right when mirrored.
      // For x = 0, width 10, run 2..6 and clipRight 6, startX is 7 and the run covers 3..7; two
      // pixels are cut, and drawing goes from column 5 down to 3.
      cutStart = at.mirrorX ? cutHi : cutLo;
    }
    const int64_t dx = at.mirrorX ? startX - cutStart : startX + cutStart;
    uint16_t* dst = reinterpret_cast<uint16_t*>(pixels + dy * stride + dx * 2);
    drawRun(data + cutStart * dataBytes, dst, static_cast<int32_t>(count), at.mirrorX ? 1 : 0);
  }
}

}  // namespace

// Checks only that the header fits; the values come out unverified. On false, header is left
// untouched.
bool GKRunListSprite::ReadHeader(const uint8_t* record, size_t bytes, GKRunListSprite& header) {
  if (!record || bytes < GK_SPRITE_HEADER_BYTES) return false;
  header.size = ReadU32(record + GK_SPRITE_SIZE_AT);
  header.width = static_cast<int32_t>(ReadU32(record + GK_SPRITE_WIDTH_AT));
  header.height = static_cast<int32_t>(ReadU32(record + GK_SPRITE_HEIGHT_AT));
  header.kind = static_cast<int32_t>(ReadU32(record + GK_SPRITE_KIND_AT));
  header.opaqueList = ReadU32(record + GK_SPRITE_OPAQUE_AT);
  header.alphaList = ReadU32(record + GK_SPRITE_ALPHA_AT);
  return true;
}

// Bytes of data per pixel. Opaque shadow runs need none, since their colour comes from the
// buffer's sprite colour. An unknown kind gives -1, which must not reach the offset arithmetic.
int32_t GKRunListSprite::DataBytes(int32_t kind, bool alpha) {
  if (kind == GK_SPRITE_KIND_COLOR) return alpha ? 3 : 2;
  if (kind == GK_SPRITE_KIND_SHADOW) return alpha ? 1 : 0;
  return -1;
}

// Walks both lists just as DrawRunList does and refuses a record with a run outside the sprite or
// data past the end. Any change to the run layout has to be made in both places.
bool GKCheckRunListSprite(const uint8_t* record, size_t bytes) {
  GKRunListSprite h;
  if (!GKRunListSprite::ReadHeader(record, bytes, h)) return false;
  if (h.width < 1 || h.width > 32767 || h.height < 1 || h.height > 32767) return false;
  if ((h.kind & GK_BITMAP_PACKED) == 0) return false;  // would be taken for plain pixels
  if (h.kind != GK_SPRITE_KIND_COLOR && h.kind != GK_SPRITE_KIND_SHADOW) return true;  // never read
  for (bool alpha : {false, true}) {
    const uint64_t dataBytes = static_cast<uint64_t>(GKRunListSprite::DataBytes(h.kind, alpha));
    // 64-bit offsets, so a list offset near the 32-bit limit cannot wrap round when sizes are
    // added to it.
    uint64_t at = alpha ? h.alphaList : h.opaqueList;
    if (at + 4 > bytes) return false;
    const uint32_t runs = ReadU32(record + at);
    at += 4;
    // Every run needs its header, so the count cannot exceed what is left.
    if (runs > (bytes - at) / GK_SPRITE_RUN_HEADER_BYTES) return false;
    for (uint32_t i = 0; i < runs; ++i) {
      if (at + GK_SPRITE_RUN_HEADER_BYTES > bytes) return false;
      const uint32_t row = ReadU16(record + at), first = ReadU16(record + at + 2), last = ReadU16(record + at + 4);
      if (row >= static_cast<uint32_t>(h.height) || first > last || last >= static_cast<uint32_t>(h.width))
        return false;
      // Both columns are inclusive: a run 2..6 has 5 pixels and, at 3 bytes each, 15 bytes of data
      // after its header.
      at += GK_SPRITE_RUN_HEADER_BYTES + (last - first + 1) * dataBytes;
      if (at > bytes) return false;
    }
  }
  return true;
}

// A format other than 555 and 565 gives a set holding none of the span functions, so look at the
// format before calling through it.
GKBlendSpanSet GKGetBlendSpanSet(uint32_t drawFlags, int32_t format) {
  if (format == GK_FORMAT_565) return SetFor<true>(drawFlags);
  if (format == GK_FORMAT_555) return SetFor<false>(drawFlags);
  return {};
}

// The same choice by mode and format, with the eight-pixel path switched off.
GKBlendSpanSet GKGetPixelBlendSpanSet(uint32_t drawFlags, int32_t format) {
  if (format == GK_FORMAT_565) return SetFor<true, false>(drawFlags);
  if (format == GK_FORMAT_555) return SetFor<false, false>(drawFlags);
  return {};
}

// An unknown format leaves the earlier selection in place instead of clearing it.
void SelectBlendSpans(uint32_t drawFlags, int32_t format) {
  if (format != GK_FORMAT_555 && format != GK_FORMAT_565) return;
  GKBlendSpans = GKGetBlendSpanSet(drawFlags, format);
}

void GKBuffer::DrawRunListSprite(GKBitmap* bitmap, int32_t x, int32_t y, float translucency, uint32_t flags) {
  if (!bitmap || bitmap->bytesPerPixel != 2 || !bitmap->bits) return;
  // 16-bit runs into 8-bit rows would run past every row.
  if (bytesPerPixel_ != 2 || IsNull()) return;
  GKRunListSprite sprite;
  // The size passed is just the header's, so this call unpacks fields and proves nothing about the
  // lists. They must already have been checked against the record's real length.
  GKRunListSprite::ReadHeader(bitmap->bits, GK_SPRITE_HEADER_BYTES, sprite);

  // The blend mode comes from the buffer's own flags_; the flags parameter is used only for
  // mirroring.
  SelectBlendSpans(flags_, pixelFormat_);
  Prepare(0);
  // An unknown kind or missing pixels skips the drawing only; Finish still runs to match Prepare.
  if ((sprite.kind == GK_SPRITE_KIND_COLOR || sprite.kind == GK_SPRITE_KIND_SHADOW) && pixels_) {
    RunPlacement at;
    at.x = x;
    at.y = y;
    at.width = sprite.width;
    at.height = sprite.height;
    at.mirrorX = (flags & GK_DRAW_MIRROR_X) != 0;
    at.mirrorY = (flags & GK_DRAW_MIRROR_Y) != 0;
    at.clipLeft = clip_.x;
    at.clipTop = clip_.y;
    at.clipRight = static_cast<int64_t>(clip_.x) + clip_.w;
    at.clipBottom = static_cast<int64_t>(clip_.y) + clip_.h;
    // The comparison on the right and bottom is strict, so a sprite that ends exactly on the clip
    // edge takes the clipped path too, where nothing is cut from it.
    at.clipped = !(at.x >= at.clipLeft && at.y >= at.clipTop && at.x + at.width < at.clipRight &&
                   at.y + at.height < at.clipBottom);
    const GKBlendSpanSet spans = GKBlendSpans;
    const float t = translucency;
    if (sprite.kind == GK_SPRITE_KIND_COLOR) {
      // The opaque list is drawn first, then the alpha list, so where the two overlap the alpha
      // pixels blend over the opaque ones.
      DrawRunList(bitmap->bits, sprite.opaqueList, 2, *this, at,
                  [&](const uint8_t* src, uint16_t* dst, int32_t n, int32_t m) { spans.colorRun(src, dst, n, t, m); });
      DrawRunList(bitmap->bits, sprite.alphaList, 3, *this, at, [&](const uint8_t* src, uint16_t* dst, int32_t n,
                                                                     int32_t m) { spans.colorAlphaRun(src, dst, n, t, m); });
    } else {
      const GKSpriteColor c = spriteColor_;
      DrawRunList(bitmap->bits, sprite.opaqueList, 0, *this, at, [&](const uint8_t*, uint16_t* dst, int32_t n, int32_t m) {
        spans.solidRun(dst, n, c.red, c.green, c.blue, t, m);
      });
      DrawRunList(bitmap->bits, sprite.alphaList, 1, *this, at, [&](const uint8_t* src, uint16_t* dst, int32_t n,
                                                                     int32_t m) {
        spans.solidAlphaRun(src, dst, c.red, c.green, c.blue, n, t, m);
      });
    }
  }
  Finish(0);
  // Mirroring flips the sprite within its box, so the rectangle needs no change for it.
  if (Tracking()) AddDirtyRectXYWH(x, y, bitmap->width, bitmap->height, 1);
}
