// The achievements sheet: a paper in the room that opens a list of the four
// achievements in the GUI's top right corner. Depends on the engine layer.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace game {

struct achievement_entry {
  std::string text;
  std::string var_name;  // the global flag that is true once it is earned
};

struct obj_paper : eng::Instance {
  bool is_open = false;
  // The click that opened the list reaches the global handler in the same
  // step; this keeps it from closing the list again.
  bool clicked_this_frame = false;
  std::vector<achievement_entry> achievements;

  void create() override;
  void left_pressed() override;
  void global_left_pressed() override;
  void draw_gui() override;
};

}  // namespace game
