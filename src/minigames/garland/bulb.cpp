// A garland bulb: grabbed by a press on it while the ring is in play, then
// it follows the cursor, kept 32 pixels inside the room, until the release.
// Depends on the engine layer, the globals and the garland controller.
#include "assets.h"
#include "minigames/garland/garland.h"
#include "services/globals.h"

namespace game {

using namespace eng;

void obj_Bulb::create() {
  dragging = false;
  drag_offset_x = 0;
  drag_offset_y = 0;
}

void obj_Bulb::step() {
  if (global().pause) return;
  auto* controller = find<obj_controller_garland>();
  if (!controller || controller->game_state != "playing") return;

  bool other_dragging = false;
  with<obj_Bulb>([&](obj_Bulb& b) {
    if (&b != this && b.dragging) other_dragging = true;
  });

  real mx = mouse_x(), my = mouse_y();
  // Where bulbs overlap, every one asks the same point query, so one is taken.
  if (mouse_check_button_pressed(mb_left) && position_meeting(mx, my, id()) && !other_dragging &&
      instance_position<obj_Bulb>(mx, my) == id()) {
    dragging = true;
    drag_offset_x = x - mx;
    drag_offset_y = y - my;
    controller->needs_update = true;
  }

  if (dragging) {
    x = mx + drag_offset_x;
    y = my + drag_offset_y;
    x = clamp(x, 32, room_width() - 32);
    y = clamp(y, 32, room_height() - 32);
    if (mouse_check_button_released(mb_left)) {
      dragging = false;
      controller->needs_update = true;
    }
  }
}

}  // namespace game
