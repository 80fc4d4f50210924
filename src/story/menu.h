// The title menu: the game's name, "Подняться", "Уйти" and the volume row.
// Depends on the engine layer and the shared services.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace game {

struct menu_button {
  std::string text;
  eng::real y;
  std::function<void()> action;
};

struct obj_menu_controller : eng::Instance {
  eng::real gui_w = 0, gui_h = 0;
  eng::Sprite spr_button_bg;
  int col_normal = 4235519;
  int col_hover = 6610175;
  std::vector<menu_button> buttons;
  eng::real volume_y = 0;
  eng::Sound sound_hover, sound_click;
  eng::real prev_hover_index = -1;

  void create() override;
  void step() override;
  void draw_gui() override;

 private:
  struct Box {
    eng::real left, top, right, bottom;
  };
  // A button's rectangle in the font now current, centred on (gui width / 8, y).
  Box button_box(const menu_button& b, eng::real gui_width) const;
};

}  // namespace game
