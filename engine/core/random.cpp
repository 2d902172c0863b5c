/*
 * Draws 16-bit values from a 56-word additive generator that seeds itself on the first Next.
 * Range, Chance and Skip all build on Next, so each call moves the shared sequence on and the
 * order of calls decides later results.
 */
#include "engine/core/random.h"

constinit GKRandomAdditive GKDefaultRandom;

namespace {

constexpr uint32_t kSeed[56] = {
    0xDD23, 0x9533, 0xF3CD, 0x4BC2, 0xF7E2, 0xA2DF, 0xAA70, 0x60AA, 0x144B, 0x8948, 0x192A, 0x6B0D, 0x9E0B, 0xFBF1,
    0x8607, 0x465D, 0xEAF4, 0x69FD, 0x6C44, 0x1B27, 0xDB71, 0xE38F, 0xABB4, 0xDC47, 0x0FDE, 0x4D8E, 0xFC7D, 0x8D38,
    0x5948, 0xE36F, 0xAA22, 0x2F26, 0x43FA, 0xB5A5, 0x20EB, 0xED85, 0xF5C3, 0x819F, 0x2D9C, 0xB26D, 0xE92B, 0x97D5,
    0x3DA1, 0x89ED, 0xE3F4, 0x74B5, 0x002C, 0xD35F, 0x3B08, 0x0DF5, 0xF27E, 0xC270, 0x2589, 0x2E8B, 0x6352, 0xDA2D,
};

}  // namespace

void GKRandom::Skip(uint32_t count) {
  for (uint32_t n = count % 10000; n > 0; --n) Next();
}

uint32_t GKRandom::Range(uint32_t lo, uint32_t hi) { return lo < hi ? lo + Value(hi - lo + 1) : lo; }

uint32_t GKRandom::Value(uint32_t n) { return n == 0 ? 0 : (Next() % n) & 0xFFFF; }

// Chance(1, 4) asks for a draw below 16384. num must stay below 65536, or the product wraps.
bool GKRandom::Chance(uint32_t num, uint32_t den) {
  if (den == 0) return false;
  return Next() < (num * 65536u) / den;
}

void GKRandomAdditive::Reset() {
  for (int i = 0; i < 56; ++i) s_[i] = kSeed[i];
  j_ = 24;
  k_ = 55;
}

uint32_t GKRandomAdditive::Next() {
  if (j_ < 0 || k_ < 0) Reset();
  // The first draw adds s_[24] to s_[55]: 0x0FDE + 0xDA2D gives 0xEA0B.
  s_[k_] += s_[j_];
  const uint32_t result = s_[k_] & 0xFFFF;
  k_ = k_ == 55 ? 0 : k_ + 1;
  j_ = j_ == 55 ? 0 : j_ + 1;
  return result;
}

// Repeats the 16 bits in both halves; 65535 gives 4294967295, still below 1 after the division.
double GKRandomAdditive::NextReal() { return static_cast<double>(Next() * 65537u) / 4294967296.0; }

void GKResetDefaultRandom() { GKDefaultRandom = GKRandomAdditive(); }
