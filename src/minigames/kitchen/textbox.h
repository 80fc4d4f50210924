// The recipe text box: the cook's lines typed out, or a recipe with its list.
// Depends on the engine layer and the kitchen's records.
#pragma once

#include <string>

#include "minigames/kitchen/kitchen.h"
#include "platform/platform.h"

namespace game {

struct obj_TextBox : eng::Instance {
  std::string text_full;
  std::string text_current;
  eng::real char_index = 0;
  eng::real typing_speed = 0.5;
  bool is_recipe_mode = false;
  needed_item_list recipe_items = std::make_shared<std::vector<needed_item>>();

  void create() override;
  void step() override;
  void draw_gui() override;
};

}  // namespace game
