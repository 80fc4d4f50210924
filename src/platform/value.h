// A loosely typed value: what a global read by name, a struct field read by
// name or a per-instance setting from the data file can hold.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/real.h"

namespace eng {

class Value {
 public:
  Value() = default;
  Value(bool b) : v_(b) {}                       // NOLINT
  Value(real r) : v_(r.value()) {}               // NOLINT
  Value(double d) : v_(d) {}                     // NOLINT
  Value(int i) : v_(double(i)) {}                // NOLINT
  Value(std::string s) : v_(std::move(s)) {}     // NOLINT
  Value(const char* s) : v_(std::string(s)) {}   // NOLINT

  bool is_undefined() const { return v_.index() == 0; }
  bool is_bool() const { return v_.index() == 1; }
  bool is_real() const { return v_.index() == 2; }
  bool is_string() const { return v_.index() == 3; }

  // Truthiness as the game tests it: true, or a number above 0.5.
  bool truthy() const;
  real as_real() const;          // bools read as 0/1; strings and undefined as 0
  const std::string& as_string() const;  // empty unless a string
  std::string describe() const;  // for messages

  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

 private:
  std::variant<std::monostate, bool, double, std::string> v_;
};

// An ordered record whose field names can be listed (kitchen recipe book).
struct Struct {
  std::vector<std::pair<std::string, Value>> fields;
};
std::vector<std::string> variable_struct_get_names(const Struct& s);
Value variable_struct_get(const Struct& s, const std::string& name);

}  // namespace eng
