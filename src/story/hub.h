// The attic hub: the story's state machine and its typewriter text box.
// Depends on the engine layer, the globals and the room transition.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace game {

struct obj_Hub_Manager : eng::Instance {
  std::vector<std::string> lines;
  eng::real current_line = 0;
  std::string state = "intro";
  std::string base_phrase = "Взглянув на...";
  eng::InstId my_textbox;
  eng::Room target_room;
  std::vector<std::string> post_game_lines;

  void create() override;
  void alarm(int n) override;
  void step() override;

 private:
  void enter_interactive();
};

struct obj_Hub_TextBox : eng::Instance {
  std::string text_to_show;
  std::string text_current;
  eng::real char_index = 0;
  eng::real typing_speed = 0.4;
  bool finished_typing = false;
  eng::real last_char_index = 0;
  eng::real box_height = 150;
  eng::real padding = 20;
  eng::real cursor_anim_frame = 0;

  void create() override;
  void draw_gui() override;
};

}  // namespace game
