// The run's random generator. Tests give a fixed seed; randomize() then draws
// its new seed from that same sequence, so a seeded run repeats exactly.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "platform/real.h"

namespace eng {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
  void seed(std::uint64_t s) { gen_.seed(s); }
  // From the clock, unless a fixed seed was asked for.
  void randomize();
  void set_deterministic(bool d) { deterministic_ = d; }

  int irandom(int n);                 // 0..n, both included
  int irandom_range(int a, int b);    // a..b, both included
  real random_range(real a, real b);  // a real in [a, b)
  std::size_t pick(std::size_t n);    // 0..n-1

 private:
  std::mt19937_64 gen_;
  bool deterministic_ = false;
};

}  // namespace eng
