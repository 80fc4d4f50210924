// The keepsakes in the attic: highlighted under the cursor, named in the hub
// text box, and a click opens their memory. Depends on the engine layer and the hub.
#pragma once

#include <string>

#include "platform/platform.h"

namespace game {

struct obj_Memory_Item : eng::Instance {
  // Defaults; the room's settings override them per keepsake.
  std::string my_text = "...Ёлку наряжали";
  eng::Room my_scene{0};
  std::string my_flag_name = "done_tree";
  std::string my_transition_text = "пу пу пуу";
  bool active = false;
  eng::real highlight_amount = 0;

  bool apply_setting(std::string_view name, const eng::Value& v) override;
  void create() override;
  void step() override;
  void draw() override;
};

}  // namespace game
