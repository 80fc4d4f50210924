// The intro: four typed captions with three pictures fading in, then the attic.
// Depends on the engine layer and the room transition.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace game {

struct intro_picture {
  eng::Sprite sprite;
  eng::real frame = 0;
  eng::real x = 0, y = 0;
  eng::real scale = 1;
  eng::real alpha = 0;
  bool visible = false;
};

struct obj_intro_controller : eng::Instance {
  eng::real current_phase = 0;
  eng::real total_phases = 4;
  eng::real gui_w = 640, gui_h = 360;
  std::vector<std::string> phrases;
  eng::real text_progress = 0;
  eng::real text_speed = 0.4;
  eng::real text_timer = 0;
  bool text_complete = false;
  eng::real text_alpha = 0;
  eng::real text_alpha_speed = 0.03;
  bool show_continue_cursor = false;
  std::vector<intro_picture> sprites_data;

  void advance_phase();

  void create() override;
  void step() override;
  void alarm(int n) override;
  void draw_gui() override;
};

}  // namespace game
