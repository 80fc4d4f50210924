// The run's random generator (a 64-bit Mersenne twister).
// Depends on random.h only.
#include "platform/random.h"

#include <chrono>

namespace eng {

// In deterministic mode the new seed is the generator's own next draw, so a seeded run reseeds
// identically every time; otherwise clock ticks are mixed with a hardware draw.
void Random::randomize() {
  if (deterministic_) {
    gen_.seed(gen_());
    return;
  }
  gen_.seed(std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            std::random_device{}());
}

int Random::irandom(int n) {
  // A negative n mirrors the range, so irandom(-3) gives -3..0.
  if (n <= 0) return n < 0 ? -irandom(-n) : 0;
  return int(std::uniform_int_distribution<int>(0, n)(gen_));
}

int Random::irandom_range(int a, int b) {
  if (a > b) std::swap(a, b);
  return int(std::uniform_int_distribution<int>(a, b)(gen_));
}

real Random::random_range(real a, real b) {
  double lo = a, hi = b;
  if (lo == hi) return lo;
  return lo + (hi - lo) * std::uniform_real_distribution<double>(0.0, 1.0)(gen_);
}

std::size_t Random::pick(std::size_t n) {
  // A count of 0 or 1 both give 0.
  if (n <= 1) return 0;
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(gen_);
}

}  // namespace eng
