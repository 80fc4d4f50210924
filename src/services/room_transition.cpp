// The room transition: a persistent instance that counts its frames in Draw
// GUI End, so it keeps fading while the game is paused and across the change.
// Depends on the engine layer.
#include "services/room_transition.h"

namespace game {

using namespace eng;

void room_transition(Room room, real transition, real speed) {
  auto* t = instance_create_depth<obj_room_transition>(0, 0, 0);
  t->rmtr_room = room;
  t->rmtr_transition = transition;
  t->rmtr_speed = speed;
}

void obj_room_transition::create() {
  randomize();
  rmtr_steps = 0;
  draw_set_circle_precision(64);
}

void obj_room_transition::draw_gui_end() {
  rmtr_steps += 1;
  real half = floor(rmtr_speed / 2);
  if (rmtr_steps == half) {
    room_goto(rmtr_room);
  } else if (rmtr_steps > rmtr_speed) {
    instance_destroy();
  }
  real gw = display_get_gui_width(), gh = display_get_gui_height();

  int colour = draw_get_colour();
  real alpha = draw_get_alpha();
  bool filter = gpu_get_tex_filter();

  // Fade through black; 1 is the only effect there is.
  real a = rmtr_steps <= half ? rmtr_steps / half : 1 - (rmtr_steps - half) / half;
  draw_set_alpha(a);
  draw_set_colour(c_black);
  draw_rectangle(-1, -1, gw + 1, gh + 1, false);

  draw_set_colour(colour);
  draw_set_alpha(alpha);
  gpu_set_tex_filter(filter);
}

}  // namespace game
