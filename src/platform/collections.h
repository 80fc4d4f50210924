// Arrays are std::vector; lists are shared vectors with a handle, created and
// destroyed explicitly as the game does.
#pragma once

#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

#include "platform/real.h"

namespace eng {

template <class T>
int array_length(const std::vector<T>& a) { return int(a.size()); }
template <class T, class U>
void array_push(std::vector<T>& a, U&& v) { a.push_back(std::forward<U>(v)); }
// Does nothing for an index outside the array or a count of 0 or less, and clips a count that runs
// past the end. For example, on 5 elements, index 3 with count 10 erases elements 3 and 4.
template <class T>
void array_delete(std::vector<T>& a, int index, int count) {
  if (index < 0 || index >= int(a.size()) || count <= 0) return;
  int end = std::min(int(a.size()), index + count);
  a.erase(a.begin() + index, a.begin() + end);
}
template <class T, class U>
bool array_contains(const std::vector<T>& a, const U& v) {
  return std::find(a.begin(), a.end(), v) != a.end();
}

// A list is a shared pointer, so every copy of a handle refers to the same vector, and an add
// through one copy shows in all of them.
template <class T>
using ds_list = std::shared_ptr<std::vector<T>>;

template <class T>
ds_list<T> ds_list_create() { return std::make_shared<std::vector<T>>(); }
// Only empties this handle; other copies of the handle still hold the vector and keep it alive.
template <class T>
void ds_list_destroy(ds_list<T>& l) { l.reset(); }
template <class T>
int ds_list_size(const ds_list<T>& l) { assert(l && "list used after ds_list_destroy"); return int(l->size()); }
template <class T, class U>
void ds_list_add(ds_list<T>& l, U&& v) { assert(l && "list used after ds_list_destroy"); l->push_back(std::forward<U>(v)); }
template <class T, class U>
int ds_list_find_index(const ds_list<T>& l, const U& v) {
  assert(l && "list used after ds_list_destroy");
  auto it = std::find(l->begin(), l->end(), v);
  return it == l->end() ? -1 : int(it - l->begin());
}
template <class T>
T& ds_list_find_value(ds_list<T>& l, int i) {
  assert(l && i >= 0 && i < int(l->size()) && "list index out of range");
  return (*l)[std::size_t(i)];
}
template <class T>
void ds_list_delete(ds_list<T>& l, int i) {
  assert(l && "list used after ds_list_destroy");
  // An index outside the list is ignored, unlike in ds_list_find_value.
  if (i >= 0 && i < int(l->size())) l->erase(l->begin() + i);
}

}  // namespace eng
