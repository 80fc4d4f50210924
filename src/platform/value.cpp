// Loosely typed values (globals by name, struct fields, room settings).
// Depends on value.h and real.h only.
#include "platform/value.h"

#include <cmath>
#include <cstdio>

namespace eng {

// Reads, prints and compares a Value held in a variant whose alternatives are, by index,
// undefined, bool, double and string, and looks up a Struct's fields by name. Each reader tests
// for the alternative it wants and otherwise falls back to a neutral result rather than failing on
// a mismatched type. Two values are equal only when they hold the same alternative.
bool Value::truthy() const {
  if (auto b = std::get_if<bool>(&v_)) return *b;
  // For example, 0.5 is false and 0.51 is true; strings and undefined fall through to false.
  if (auto d = std::get_if<double>(&v_)) return *d > 0.5;
  return false;
}

real Value::as_real() const {
  if (auto b = std::get_if<bool>(&v_)) return *b ? 1.0 : 0.0;
  if (auto d = std::get_if<double>(&v_)) return *d;
  return 0.0;
}

const std::string& Value::as_string() const {
  // The static empty string lets the non-string case return a reference that stays valid after the
  // call.
  static const std::string empty;
  auto s = std::get_if<std::string>(&v_);
  return s ? *s : empty;
}

std::string Value::describe() const {
  switch (v_.index()) {
    case 1: return std::get<bool>(v_) ? "true" : "false";
    case 2: {
      // Shortest form that reads back: messages should show 2.5, not 2.500000.
      double d = std::get<double>(v_);
      char buf[40];
      // Whole numbers below 1e15 print with no decimal point, so 3.0 gives "3"; anything else,
      // such as 2.5 or 1e20, gets up to 15 significant digits.
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", d == 0 ? 0.0 : d);  // no "-0"
      } else {
        std::snprintf(buf, sizeof buf, "%.15g", d);
      }
      return buf;
    }
    case 3: return "\"" + std::get<std::string>(v_) + "\"";
    default: return "undefined";
  }
}

bool operator==(const Value& a, const Value& b) {
  if (a.v_.index() != b.v_.index()) return false;
  switch (a.v_.index()) {
    case 1: return std::get<bool>(a.v_) == std::get<bool>(b.v_);
    // Numbers compare through tol_eq rather than exact ==.
    case 2: return tol_eq(std::get<double>(a.v_), std::get<double>(b.v_));
    case 3: return std::get<std::string>(a.v_) == std::get<std::string>(b.v_);
    default: return true;  // undefined equals undefined
  }
}

std::vector<std::string> variable_struct_get_names(const Struct& s) {
  std::vector<std::string> names;
  names.reserve(s.fields.size());
  for (const auto& f : s.fields) names.push_back(f.first);
  return names;
}

Value variable_struct_get(const Struct& s, const std::string& name) {
  for (const auto& f : s.fields) {
    // If a name repeats, the first field with it wins; a missing name yields an undefined Value.
    if (f.first == name) return f.second;
  }
  return Value();
}

}  // namespace eng
