// The food lying about the kitchen, the fridge that holds some of it, and the
// sticker on the fridge door. Depends on the engine layer and the manager.
#pragma once

#include <string>

#include "platform/platform.h"

namespace game {

struct obj_Ingredient : eng::Instance {
  // Defaults; the room's settings override them per piece.
  std::string my_id = "potato";
  std::string my_name = "";
  bool is_in_fridge = false;
  bool is_on_fridge = false;
  bool is_easter_egg = false;

  bool hover_active = false;
  std::string hover_text_current;
  eng::real hover_char_index = 0;
  eng::real hover_speed = 0.5;

  bool apply_setting(std::string_view name, const eng::Value& v) override;
  void create() override;
  void step() override;
  void left_pressed() override;
  void draw_gui() override;
};

struct obj_Fridge : eng::Instance {
  eng::real shake_timer = 0;
  eng::real shake_amount = 0;
  eng::real base_x = 0, base_y = 0;

  void create() override;
  void step() override;
  void left_pressed() override;
};

struct obj_dekal : eng::Instance {
  void step() override;
};

}  // namespace game
