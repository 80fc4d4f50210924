// The paper-snowflake lesson: the controller that types the teacher's nine
// instructions and checks the arrow keys, and the paper on the desk.
// Depends on the engine layer, the globals, the room transition and the achievements.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace game {

// One instruction of the teacher and the keys that answer it.
struct origami_stage {
  std::string phrase;
  std::vector<int> combo;   // key codes, in order
  std::vector<int> hidden;  // positions in combo drawn blank until pressed right
};

struct obj_origami_controller : eng::Instance {
  std::string game_state = "playing";
  eng::real current_stage = 0;
  eng::real current_input = 0;
  eng::real timer = 1800;
  bool timer_active = false;
  eng::real textbox_x = 1110;
  eng::real textbox_target_x = 960;
  bool textbox_show = false;
  bool input_locked = false;
  bool achivka = true;
  eng::real text_progress = 0;
  eng::real text_speed = 1;
  eng::real text_timer = 0;
  bool text_complete = false;
  eng::real sound_my_cooldown_timer = 0;
  std::vector<origami_stage> stages;
  std::vector<int> button_states;  // 0 pending, 1 pressed right, 2 failed

  void create() override;
  void room_start() override;
  void step() override;
  void alarm(int n) override;
  void draw() override;
  void draw_gui() override;

  // The lesson's scripts; they run on the controller.
  void draw_textbox();
  void reset_button_states();
  void show_stage();
  void complete_stage();
  void fail_input();
  void fail_stage();

  // The stage being played; only ever asked for while one is (0 to 8).
  const origami_stage& stage() const;
};

struct obj_origami_paper : eng::Instance {
  void create() override;
};

// The icon of an arrow key; any other code gets the blank key.
eng::Sprite get_key_sprite(int key);

}  // namespace game
