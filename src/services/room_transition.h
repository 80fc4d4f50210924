// The fade through black that every story room change goes through.
// Depends on the engine layer.
#pragma once

#include "platform/platform.h"

namespace game {

struct obj_room_transition : eng::Instance {
  eng::Room rmtr_room;
  eng::real rmtr_transition = 0;
  eng::real rmtr_speed = 0;
  eng::real rmtr_steps = 0;

  void create() override;
  void draw_gui_end() override;
};

// Darkens the GUI over speed / 2 frames, changes to `room` at the darkest
// frame and brightens again in the new room. Each call makes its own fade.
void room_transition(eng::Room room, eng::real transition, eng::real speed);

}  // namespace game
