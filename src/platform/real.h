// The game's number: a double whose comparisons follow the tolerance rule
// (values within 0.00001 are equal for every comparison). Arithmetic between a
// real and any number stays a real, so a comparison cannot silently turn exact.
#pragma once

#include <cmath>
#include <type_traits>

namespace eng {

// The one tolerance behind tol_eq and tol_lt, and so behind every comparison that has a real on
// either side.
inline constexpr double epsilon = 0.00001;

// Converts freely to and from double; only the free operators below, chosen when at least one side
// is a real, apply the tolerance.
class real {
 public:
  constexpr real(double v = 0.0) : v_(v) {}  // NOLINT: numbers convert freely
  constexpr operator double() const { return v_; }  // NOLINT
  constexpr double value() const { return v_; }

  constexpr real operator-() const { return real(-v_); }
  constexpr real operator+() const { return *this; }
  // These take a double, so a real on the right arrives through operator double and the result
  // stays in this real.
  real& operator+=(double d) { v_ += d; return *this; }
  real& operator-=(double d) { v_ -= d; return *this; }
  real& operator*=(double d) { v_ *= d; return *this; }
  real& operator/=(double d) { v_ /= d; return *this; }
  real& operator++() { v_ += 1; return *this; }
  real& operator--() { v_ -= 1; return *this; }
  real operator++(int) { real r = *this; v_ += 1; return r; }
  real operator--(int) { real r = *this; v_ -= 1; return r; }

 private:
  double v_;
};

namespace detail {
// bool is left out, so mixing true or false with a real does not pick the real operators.
template <class T>
inline constexpr bool is_num_v = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;
// True only when one side is a real and the other a real or a non-bool number; two plain numbers
// never match, so their built-in arithmetic and comparisons stay exact.
template <class A, class B>
inline constexpr bool real_op_v =
    (std::is_same_v<A, real> && (std::is_same_v<B, real> || is_num_v<B>)) ||
    (std::is_same_v<B, real> && is_num_v<A>);
// Unwraps either side to a double, so each operator is written once for all pairings.
constexpr double d(real r) { return r.value(); }
template <class T>
constexpr double d(T t) { return static_cast<double>(t); }
}  // namespace detail

// Generates +, -, * and / for the pairings real_op_v accepts, each returning a real so later
// comparisons keep the tolerance.
#define ENG_REAL_ARITH(op)                                                   \
  template <class A, class B, std::enable_if_t<detail::real_op_v<A, B>, int> = 0> \
  constexpr real operator op(A a, B b) { return real(detail::d(a) op detail::d(b)); }
ENG_REAL_ARITH(+)
ENG_REAL_ARITH(-)
ENG_REAL_ARITH(*)
ENG_REAL_ARITH(/)
#undef ENG_REAL_ARITH

// The tolerant comparisons; exact ones are written on double(...) explicitly.
constexpr bool tol_eq(double a, double b) { return (a > b ? a - b : b - a) <= epsilon; }
// a counts as less only when b exceeds it by more than epsilon; 1.0 < 1.000005 is false, since the
// gap 0.000005 is within epsilon.
constexpr bool tol_lt(double a, double b) { return b - a > epsilon; }

// Equal within epsilon, so real(0.1) + 0.2 == 0.3 holds although the doubles differ.
template <class A, class B, std::enable_if_t<detail::real_op_v<A, B>, int> = 0>
constexpr bool operator==(A a, B b) { return tol_eq(detail::d(a), detail::d(b)); }
template <class A, class B, std::enable_if_t<detail::real_op_v<A, B>, int> = 0>
constexpr bool operator!=(A a, B b) { return !tol_eq(detail::d(a), detail::d(b)); }
template <class A, class B, std::enable_if_t<detail::real_op_v<A, B>, int> = 0>
constexpr bool operator<(A a, B b) { return tol_lt(detail::d(a), detail::d(b)); }
template <class A, class B, std::enable_if_t<detail::real_op_v<A, B>, int> = 0>
constexpr bool operator>(A a, B b) { return tol_lt(detail::d(b), detail::d(a)); }
// Written as "not greater", so two values within epsilon are both <= and >= each other.
template <class A, class B, std::enable_if_t<detail::real_op_v<A, B>, int> = 0>
constexpr bool operator<=(A a, B b) { return !tol_lt(detail::d(b), detail::d(a)); }
template <class A, class B, std::enable_if_t<detail::real_op_v<A, B>, int> = 0>
constexpr bool operator>=(A a, B b) { return !tol_lt(detail::d(a), detail::d(b)); }

// Maths helpers under the names the game uses.
inline real lerp(real a, real b, real t) { return a + (b - a) * t; }
// Compares exact doubles, so a value even slightly above hi is replaced by hi.
inline real clamp(real v, real lo, real hi) {
  return double(v) < double(lo) ? lo : (double(v) > double(hi) ? hi : v);
}
// On a tie a is returned; max does the same.
inline real min(real a, real b) { return double(b) < double(a) ? b : a; }
inline real max(real a, real b) { return double(b) > double(a) ? b : a; }
// Folds left: min(a, b, c) is min(min(a, b), c), and each extra argument is converted to real
// first.
template <class... R>
real min(real a, real b, R... rest) { return min(min(a, b), real(rest)...); }
template <class... R>
real max(real a, real b, R... rest) { return max(max(a, b), real(rest)...); }
inline real abs(real v) { return std::fabs(double(v)); }
inline real sign(real v) { return double(v) > 0 ? 1.0 : (double(v) < 0 ? -1.0 : 0.0); }
inline real floor(real v) { return std::floor(double(v)); }
inline real ceil(real v) { return std::ceil(double(v)); }
// Halves go to the even neighbour.
inline real round(real v) { return std::nearbyint(double(v)); }
inline real sin(real v) { return std::sin(double(v)); }
inline real cos(real v) { return std::cos(double(v)); }
inline real sqrt(real v) { return std::sqrt(double(v)); }
inline constexpr double pi = 3.14159265358979323846;

inline real point_distance(real x1, real y1, real x2, real y2) {
  return std::hypot(double(x2) - double(x1), double(y2) - double(y1));
}
// Bounds included.
inline bool point_in_rectangle(real px, real py, real x1, real y1, real x2, real y2) {
  // Uses the tolerant operators, so a point up to epsilon outside the edges still counts as
  // inside.
  return px >= x1 && px <= x2 && py >= y1 && py <= y2;
}
// 0 apart, 1 the first inside the second, 2 overlapping (touching edges count).
int rectangle_in_rectangle(real sx1, real sy1, real sx2, real sy2,
                           real dx1, real dy1, real dx2, real dy2);

}  // namespace eng
