// The run's global variables that are read by name. The game keeps its
// globals as typed fields and binds the ones read by name here; a name exists
// once it has been given a value.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/real.h"
#include "platform/value.h"

namespace eng {

class GlobalScope {
 public:
  template <class T>
  void bind(std::string name, T* field) {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, real> || std::is_same_v<T, std::string>,
                  "globals are booleans, numbers or strings");
    slots_[std::move(name)] = Slot{field, false};
  }
  void define(std::string_view name);          // the bound field now counts as set
  bool exists(std::string_view name) const;
  Value get(std::string_view name) const;      // undefined Value when it does not exist
  void set(std::string_view name, const Value& v);  // writes a bound field (and defines it)
                                                    // or keeps a loose value

 private:
  struct Slot {
    std::variant<bool*, real*, std::string*, Value> p;
    bool defined = false;
  };
  std::map<std::string, Slot, std::less<>> slots_;
};

}  // namespace eng
