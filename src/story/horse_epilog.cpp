// The horse's click and the epilog button's visibility, click and drawing.
// Depends on the engine layer, the globals, the achievements and the room transition.
#include "story/horse_epilog.h"

#include "assets.h"
#include "services/achievements.h"
#include "services/globals.h"
#include "services/room_transition.h"

namespace game {

using namespace eng;

void obj_horse::create() {
  image_index = 13;  // the wooden horse among the tree's toys
  image_speed = 0;
}

// No pause test: the horse can be found behind the pause overlay too.
void obj_horse::left_pressed() {
  if (global().horse_found) return;
  the<obj_achiv_controller>().unlock_achievement("Лошадка", spr_ach_horse);
  global().horse_found = true;
  instance_destroy();
}

// Decided once per visit: a memory finished later in the same visit does not show it.
void obj_epilog::create() {
  const Globals& g = global();
  visible = g.done_tree && g.done_snowflake && g.done_garland && g.done_salad;
}

void obj_epilog::left_pressed() {
  if (global().pause) return;
  if (visible) room_transition(rm_outro, 1, 60);
}

void obj_epilog::draw() {
  draw_sprite_ext(sprite_index, 0, x, y, 1, 0.5, 0, c_red, 1);
  draw_set_font(fnt_small);
  draw_set_halign(fa_center);
  draw_set_valign(fa_middle);
  draw_set_colour(c_black);
  draw_text(x + 2, y, "Эпилог");
}

}  // namespace game
