// The kitchen: its manager with the recipe book, the salad buttons, and the
// records they share with the recipe text box.
// Depends on the engine layer, the globals and the room transition.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace game {

// A record whose fields can be listed by name, in the order they were written.
template <class V>
struct ordered_record {
  std::vector<std::pair<std::string, V>> fields;
};

template <class V>
std::vector<std::string> variable_struct_get_names(const ordered_record<V>& r) {
  std::vector<std::string> names;
  names.reserve(r.fields.size());
  for (const auto& f : r.fields) names.push_back(f.first);
  return names;
}

// The field called `name`; asking for a field the record lacks is a bug.
template <class V>
const V& variable_struct_get(const ordered_record<V>& r, const std::string& name) {
  for (const auto& f : r.fields) {
    if (f.first == name) return f.second;
  }
  assert(false && "the record has no such field");
  return r.fields.front().second;
}

// Item id (the ingredients' `my_id`) to the name the recipe list shows.
using recipe_item_names = ordered_record<std::string>;

struct recipe {
  std::string name;
  recipe_item_names items;
};

// Salad key to recipe.
using recipe_book = ordered_record<recipe>;

// One line of the recipe being cooked.
struct needed_item {
  std::string id;
  std::string name;
  bool found = false;
};

// The manager and the text box hold the same list, so both see every `found`.
using needed_item_list = std::shared_ptr<std::vector<needed_item>>;

// The three salads, in the order they are offered.
recipe_book kitchen_recipes();

struct obj_Kitchen_Manager : eng::Instance {
  bool full = false;
  recipe_book recipes;
  std::vector<std::string> completed_salads;
  std::string current_salad_key;
  needed_item_list current_items_needed = std::make_shared<std::vector<needed_item>>();
  std::string state = "intro";
  eng::InstId my_textbox;

  void StartCooking(const std::string& key);
  void CheckIngredient(const std::string& item_id, eng::InstId inst);

  void create() override;
  void alarm(int n) override;
  void key_press_space() override;
};

// One salad button; x and y are GUI coordinates.
struct obj_Button : eng::Instance {
  std::string salad_key;
  std::string label;
  bool is_hover = false;
  int col_normal = 16777215;
  int col_hover = 6610175;

  void create() override;
  void step() override;
  void draw_gui() override;
};

}  // namespace game
