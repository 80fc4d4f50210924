// The outro: a picture of the evening in four frames, spoken lines rising
// and fading over the third, then the thanks, then the end of the game.
// It takes no input. Depends on the engine layer.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace game {

struct outro_phrase {
  std::string text;
  eng::real x = 0, y = 0;  // the line's centre
  eng::real vy = -1;
  eng::real deceleration = 0;
  eng::real target_y = 0;
  eng::real alpha = 1;
  std::string state = "rising";  // then "fading"
};

struct obj_outro_controller : eng::Instance {
  eng::real gui_w = 320, gui_h = 180;
  std::string state = "fade_in";
  eng::real state_timer = 0;
  eng::real frame_delay = 0;
  eng::real phrase_delay = 0;
  eng::real final_text_duration = 0;
  eng::Sprite main_sprite;
  eng::real main_frame = 0;
  eng::real main_x = 0, main_y = 0;
  eng::real main_scale = 1;
  eng::real main_alpha = 0;
  eng::real main_alpha_speed = 0.02;
  std::vector<std::string> phrases;
  std::vector<outro_phrase> phrase_objects;  // on screen, oldest first
  eng::real current_phrase_index = 0;
  eng::real phrase_spawn_timer = 0;
  std::string final_text;
  eng::real final_text_alpha = 0;

  void spawn_phrase(const std::string& text);
  void update_phrases();
  void draw_phrases();

  void create() override;
  void step() override;
  void draw() override;

 private:
  void set_state(const std::string& s);
};

}  // namespace game
