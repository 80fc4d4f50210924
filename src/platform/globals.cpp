// Globals read by name: bound typed fields of the game, or loose values.
// Depends on globals.h and value.h.
#include "platform/globals.h"

namespace eng {

// Only marks a slot that is already bound or set; an unknown name is ignored rather than created.
void GlobalScope::define(std::string_view name) {
  auto it = slots_.find(name);
  if (it != slots_.end()) it->second.defined = true;
}

bool GlobalScope::exists(std::string_view name) const {
  auto it = slots_.find(name);
  return it != slots_.end() && it->second.defined;
}

Value GlobalScope::get(std::string_view name) const {
  auto it = slots_.find(name);
  // Undefined covers both an unknown name and a bound field that has not yet been defined or set.
  if (it == slots_.end() || !it->second.defined) return Value();
  const auto& p = it->second.p;
  if (auto b = std::get_if<bool*>(&p)) return Value(**b);
  if (auto r = std::get_if<real*>(&p)) return Value(**r);
  if (auto s = std::get_if<std::string*>(&p)) return Value(**s);
  return std::get<Value>(p);
}

void GlobalScope::set(std::string_view name, const Value& v) {
  auto it = slots_.find(name);
  // An unknown name becomes a loose slot holding a Value; it is marked defined at the end.
  if (it == slots_.end()) it = slots_.emplace(std::string(name), Slot{Value(), false}).first;
  auto& slot = it->second;
  // A bound field keeps its type, so the value is converted: truthiness for bool, as_real for
  // numbers, as_string for strings.
  if (auto b = std::get_if<bool*>(&slot.p)) {
    **b = v.truthy();
  } else if (auto r = std::get_if<real*>(&slot.p)) {
    **r = v.as_real();
  } else if (auto s = std::get_if<std::string*>(&slot.p)) {
    **s = v.as_string();
  } else {
    slot.p = v;
  }
  slot.defined = true;
}

}  // namespace eng
