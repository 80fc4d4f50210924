// The pause overlay: Esc pauses the game rooms; restart, volume and leave.
// Depends on the engine layer and the globals.
#pragma once

#include <string>

#include "platform/platform.h"

namespace game {

struct obj_Pause : eng::Instance {
  eng::real alpha_dim = 0.6;

  // Draws one button centred on (x, y) in GUI coordinates; true when the left
  // button was pressed on it in this step.
  bool draw_menu_button(eng::real x, eng::real y, const std::string& text, eng::Sprite sprite);

  void create() override;
  void step() override;
  void draw_gui_end() override;
};

}  // namespace game
