// The synthesiser's building blocks: noise, oscillators, envelope, filters,
// reverb and delay. Header only; depends on the standard library alone.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// xorshift32: the same stream on every machine, unlike std:: distributions.
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
  std::uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  double uniform() { return next() * (1.0 / 4294967296.0); }  // [0, 1)
  double bipolar() { return 2.0 * uniform() - 1.0; }          // [-1, 1)

 private:
  std::uint32_t s_;
};

// Sine of a phase in cycles, `p` in [0, 1). A table is several times cheaper
// than std::sin, and the sine oscillator runs under every sweep and meow.
inline double sine_wrapped(double p) {
  constexpr int n = 4096;
  static const std::array<float, n + 1> table = [] {
    std::array<float, n + 1> t{};
    for (int i = 0; i <= n; ++i) t[i] = float(std::sin(2.0 * kPi * i / n));
    return t;
  }();
  assert(p >= 0 && p < 1 && "sine_wrapped takes a phase in [0, 1)");
  const double x = p * n;
  const int i = int(x);
  const double f = x - i;
  return table[i] + (table[i + 1] - table[i]) * f;
}

// Removes most of the aliasing of a hard edge at phase 0 (t in cycles, dt the step).
inline double poly_blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

enum class Wave { sine, triangle, square, saw, noise, crackle };

struct Osc {
  Wave wave = Wave::sine;
  double duty = 0.5;  // pulse width of the square
  double phase = 0;   // cycles, kept in [0, 1)
  Rng rng{1};

  // Writes `n` samples while the frequency glides from f0 to f1 Hz (a block is
  // short, so a straight line is enough); a crackle makes `density` random
  // clicks per second. The wave is chosen once per block, not per sample.
  void fill(double* out, int n, double f0, double f1, double density = 0) {
    const double df = (f1 - f0) / n;
    switch (wave) {
      case Wave::sine:
        for (int j = 0; j < n; ++j) out[j] = sine_wrapped(step(f0 + df * j));
        break;
      case Wave::triangle:
        for (int j = 0; j < n; ++j) out[j] = 1.0 - 4.0 * std::fabs(step(f0 + df * j) - 0.5);
        break;
      case Wave::saw:
        for (int j = 0; j < n; ++j) {
          const double dt = std::min((f0 + df * j) / kRate, 0.5);
          const double p = step(f0 + df * j);
          out[j] = 2.0 * p - 1.0 - poly_blep(p, dt);
        }
        break;
      case Wave::square:
        for (int j = 0; j < n; ++j) {
          const double dt = std::min((f0 + df * j) / kRate, 0.5);
          const double p = step(f0 + df * j);
          double down = p - duty;
          if (down < 0) down += 1;
          out[j] = (p < duty ? 1.0 : -1.0) + poly_blep(p, dt) - poly_blep(down, dt);
        }
        break;
      case Wave::noise:
        for (int j = 0; j < n; ++j) out[j] = rng.bipolar();
        break;
      case Wave::crackle:
        for (int j = 0; j < n; ++j) out[j] = rng.uniform() < density / kRate ? rng.bipolar() : 0.0;
        break;
    }
  }

  // One sample at `freq` Hz.
  double next(double freq, double density = 0) {
    double x;
    fill(&x, 1, freq, freq, density);
    return x;
  }

 private:
  // Returns the phase before moving it on by one sample at `freq`.
  double step(double freq) {
    const double p = phase;
    phase += std::min(freq / kRate, 0.5);
    if (phase >= 1) phase -= 1;
    return p;
  }
};

// Attack (linear, seconds), decay (time constant towards sustain), sustain
// level, release (time constant after the gate closes). The release is bent to
// land exactly on zero after kReleaseSpans time constants, so a note's end
// never leaves a step in the waveform.
struct Env {
  double a = 0.002, d = 0, s = 1, r = 0.02;
};

constexpr double kReleaseSpans = 5.0;

inline double env_held(const Env& e, double t) {
  if (t < e.a) return t / e.a;
  if (e.d <= 0) return e.s;
  return e.s + (1.0 - e.s) * std::exp(-(t - e.a) / e.d);
}

// Level `t` seconds after the note starts; the gate closes at `gate` seconds.
inline double env_level(const Env& e, double gate, double t) {
  if (t < 0) return 0;
  if (t < gate) return env_held(e, t);
  const double u = t - gate, span = kReleaseSpans * e.r;
  if (u >= span) return 0;
  const double floor = std::exp(-kReleaseSpans);
  return env_held(e, gate) * (std::exp(-u / e.r) - floor) / (1.0 - floor);
}

// Time after which env_level stays zero.
inline double env_end(const Env& e, double gate) { return gate + kReleaseSpans * e.r; }

// One-pole low-pass; the high-pass is what the low-pass leaves.
struct OnePole {
  double g = 1, y = 0;
  void set(double cutoff) { g = 1.0 - std::exp(-2.0 * kPi * std::min(cutoff, 0.49 * kRate) / kRate); }
  double low(double x) { return y += g * (x - y); }
  double high(double x) { return x - low(x); }
};

// Two-pole state-variable filter (trapezoidal form): stays stable while the
// cutoff sweeps, which the meows and whooshes do all the time.
struct Svf {
  double a1 = 0, a2 = 0, a3 = 0, k = 1, ic1 = 0, ic2 = 0;
  void set(double cutoff, double q) {
    const double g = std::tan(kPi * std::clamp(cutoff, 10.0, 0.45 * kRate) / kRate);
    k = 1.0 / q;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  struct Out { double low, band, high; };
  Out run(double x) {
    const double v3 = x - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    return {v2, k * v1, x - k * v1 - v2};  // band scaled to unity gain at the centre
  }
};

// Stereo Schroeder-Moorer reverb after the well-known Freeverb tunings:
// eight damped combs and four all-passes per side, the right side a little longer.
class Reverb {
 public:
  // size and damp in [0, 1].
  Reverb(double size, double damp) {
    const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int passes[4] = {556, 441, 341, 225};
    feedback_ = float(0.7 + 0.28 * size);
    damp_ = float(0.4 * damp);
    for (int side = 0; side < 2; ++side) {
      for (int n : combs) comb_[side].push_back(Line(n + 23 * side));
      for (int n : passes) pass_[side].push_back(Line(n + 23 * side));
    }
  }

  // Seconds until the longest comb has fallen by 90 dB.
  double tail() const { return 1640.0 / kRate * std::log(std::pow(10.0, -4.5)) / std::log(feedback_); }

  // Adds the wet signal of `in` (mono) to the two outputs.
  void run(double in, double& l, double& r) {
    const float x = float(in * 0.015);
    float out[2];
    for (int side = 0; side < 2; ++side) {
      float acc = 0;
      for (Line& c : comb_[side]) {
        const float y = c.buf[c.at];
        c.store = y * (1 - damp_) + c.store * damp_;
        c.buf[c.at] = x + c.store * feedback_;
        if (++c.at == c.size) c.at = 0;
        acc += y;
      }
      for (Line& p : pass_[side]) {
        const float y = p.buf[p.at];
        p.buf[p.at] = acc + y * 0.5f;
        if (++p.at == p.size) p.at = 0;
        acc = y - acc;
      }
      out[side] = acc;
    }
    l += out[0];
    r += out[1];
  }

 private:
  struct Line {
    explicit Line(int n) : buf(std::size_t(n), 0.0f), size(std::size_t(n)) {}
    std::vector<float> buf;
    std::size_t size, at = 0;
    float store = 0;
  };
  float feedback_, damp_;
  std::vector<Line> comb_[2], pass_[2];
};

// Ping-pong echo: each repeat crosses to the other side, softer each time.
class Echo {
 public:
  Echo(double seconds, double feedback)
      : seconds_(seconds), feedback_(feedback), l_(std::size_t(std::max(1.0, seconds * kRate)), 0.0), r_(l_) {}
  // Seconds until the repeats have fallen by 80 dB.
  double tail() const { return seconds_ * (1.0 + std::log(1e-4) / std::log(std::clamp(feedback_, 1e-3, 0.99))); }
  void run(double in_l, double in_r, double& l, double& r) {
    const double dl = l_[at_], dr = r_[at_];
    l_[at_] = in_l + dr * feedback_;
    r_[at_] = in_r + dl * feedback_;
    if (++at_ == l_.size()) at_ = 0;
    l += dl;
    r += dr;
  }

 private:
  double seconds_, feedback_;
  std::vector<double> l_, r_;
  std::size_t at_ = 0;
};

}  // namespace synth
