#pragma once
// A small seeded generator (SplitMix64). Its sequence is fixed by the seed
// alone, on every machine and library, so a puzzle's shapes and scramble are
// the same at every run.
#include <cstdint>

namespace tx::player {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // Uniform in [-spread, spread).
  double jitter(double spread) { return (unit() * 2 - 1) * spread; }
  // Uniform in [low, high]; low when high < low.
  int between(int low, int high) {
    if (high <= low) return low;
    return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
  }
  bool coin() { return next() & 1; }

 private:
  std::uint64_t state_;
};

}  // namespace tx::player
