// Pseudo-random numbers: the generator interface and the additive lagged
// generator behind all of the game's random choices. Results are unsigned.
#pragma once

#include <cstdint>

class GKRandom {
 public:
  virtual ~GKRandom() = default;
  virtual void Reset() {}
  // Draws and discards count mod 10000 values.
  virtual void Skip(uint32_t count);
  // lo + Value(hi - lo + 1) when lo < hi, else lo (nothing drawn).
  virtual uint32_t Range(uint32_t lo, uint32_t hi);
  // Next() mod n, to 16 bits; 0 and nothing drawn when n is 0.
  virtual uint32_t Value(uint32_t n);
  // 0 to 65535.
  virtual uint32_t Next() = 0;
  // [0, 1).
  virtual double NextReal() = 0;
  // True with probability num/den; false when den is 0.
  virtual bool Chance(uint32_t num, uint32_t den);
};

class GKRandomAdditive : public GKRandom {
 public:
  // Not seeded yet: the first Next seeds it from the fixed table.
  constexpr GKRandomAdditive() = default;

  void Reset() override;
  uint32_t Next() override;
  double NextReal() override;

 private:
  uint32_t s_[56] = {};
  int32_t j_ = -1;  // negative: not seeded
  int32_t k_ = -1;
};

// The program-wide generator, unseeded at program start.
extern constinit GKRandomAdditive GKDefaultRandom;

// Tests: GKDefaultRandom as at program start.
void GKResetDefaultRandom();
