// The toy on the cursor and the toys on the tree: swinging, hanging, falling,
// catching and breaking. Depends on the engine layer, the globals and the controller.
#include "assets.h"
#include "minigames/tree/tree_game.h"
#include "services/globals.h"

namespace game {

using namespace eng;

// ---------------------------------------------------------------- held toy

void obj_toy_held::create() {
  toy_frame = 0;
  swing_angle = 0;
  swing_speed = 0;
  prev_mouse_x = mouse_x();
  falling = false;
  fall_speed = 0;
  fall_rotation_speed = 0;
  sprite_index = spr_toys;
  // toy_frame is still 0 here; whoever creates the toy sets toy_frame and image_index afterwards,
  // as spawn_toy and the catch in obj_toy_placed::step do.
  image_index = toy_frame;
  image_speed = 0;
}

void obj_toy_held::step() {
  if (global().pause) return;
  auto& ctrl = the<obj_tree_game_controller>();

  if (!falling) {
    real dx = mouse_x() - prev_mouse_x;
    // The swing is a damped spring driven by the cursor's sideways motion. Starting at rest, a
    // 10-pixel move gives swing_speed (0 + 5) * 0.8 = 4 and swing_angle (0 - 4) * 0.6 = -2.4.
    swing_speed = (swing_speed + dx * 0.5) * 0.8;
    swing_angle = (swing_angle - swing_speed) * 0.6;
    x = mouse_x();
    y = mouse_y() + 10;
    image_angle = swing_angle;
    // prev_mouse_x is stored only after dx has been taken, so the next step measures this step's
    // motion.
    prev_mouse_x = mouse_x();
    if (mouse_check_button_released(mb_left)) {
      // A hung toy has already destroyed this instance, so the step ends before any falling code
      // runs.
      if (try_place_on_tree(*this)) return;
      falling = true;
      fall_speed = 0;
      // The spin comes from the swing's speed plus a random amount of up to 3 either way.
      fall_rotation_speed = swing_speed * 0.3 + random_range(-3, 3);
    }
  }

  // This block also runs in the same step as the release, so the fall starts at once.
  if (falling) {
    fall_speed += 0.1;
    y += fall_speed;
    image_angle += fall_rotation_speed;
    // Pressing within 50 pixels catches the toy; swing_angle takes over the current rotation, so
    // the swing then settles from that angle.
    if (mouse_check_button_pressed(mb_left) && point_distance(x, y, mouse_x(), mouse_y()) < 50) {
      falling = false;
      fall_speed = 0;
      swing_angle = image_angle;
    }
    // A toy 50 pixels below the room counts as broken and frees holding_toy, so the box can give
    // out the next toy.
    if (y > room_height() + 50) {
      ctrl.toys_broken += 1;
      ctrl.holding_toy = false;
      ctrl.scale_broken = 1.8;
      SoundInst s = audio_play_sound(snd_toy_break, 10, false);
      audio_sound_pitch(s, random_range(0.8, 1.2));
      instance_destroy();
    }
  }
}

void obj_toy_held::draw_end() { draw_self(); }

bool try_place_on_tree(obj_toy_held& self) {
  // The toy's own mask, at its present angle, placed at the cursor itself.
  if (!self.place_meeting<obj_tree>(mouse_x(), mouse_y())) return false;
  obj_tree* tree = find<obj_tree>();
  if (!tree) return false;
  bool crowded = false;
  // Any hung toy within 30 pixels of the cursor blocks hanging here.
  with<obj_toy_placed>([&](obj_toy_placed& t) {
    if (point_distance(t.x, t.y, mouse_x(), mouse_y()) < 30) crowded = true;
  });
  if (crowded) return false;
  place_toy_on_tree(self, *tree);
  return true;
}

void place_toy_on_tree(obj_toy_held& self, obj_tree& tree) {
  // The hung toy sits 10 pixels below the cursor, where the held toy was drawn.
  auto* toy = instance_create_layer<obj_toy_placed>(mouse_x(), mouse_y() + 10, "Instances_1");
  audio_play_sound(snd_success, 10, false);
  toy->sprite_index = spr_toys;
  toy->image_index = self.toy_frame;
  toy->image_speed = 0;
  // Offsets are measured from the tree's current x and y, which obj_tree::step makes tremble, so
  // the toy then follows the tree's position.
  toy->tree_offset_x = mouse_x() - tree.x;
  toy->tree_offset_y = mouse_y() - tree.y + 10;
  // holding_toy is cleared while toys_placed stays unchanged, so a toy that is caught and hung
  // again is not counted twice.
  the<obj_tree_game_controller>().holding_toy = false;
  self.instance_destroy();
}

// ---------------------------------------------------------------- hung toy

void obj_toy_placed::create() {
  tree_offset_x = 0;
  tree_offset_y = 0;
  shake_x = 0;
  shake_y = 0;
  falling = false;
  fall_speed = 0;
  should_catch = false;
  image_speed = 0;
}

void obj_toy_placed::step() {
  if (global().pause) return;
  auto& ctrl = the<obj_tree_game_controller>();
  obj_tree* tree = find<obj_tree>();

  // Each step the toy is placed at its offset plus a fresh random jitter of up to tree_shake
  // either way; with no tree it stays where it is.
  if (!falling && tree) {
    real s = ctrl.tree_shake;
    shake_x = random_range(-s, s);
    shake_y = random_range(-s, s);
    x = tree->x + tree_offset_x + shake_x;
    y = tree->y + tree_offset_y + shake_y;
  }

  if (falling) {
    fall_speed += 0.1;
    y += fall_speed;
    // Only a shaken-off toy can be caught, and only while the hand is empty and the press lands
    // within 40 pixels.
    if (should_catch && !ctrl.holding_toy && mouse_check_button_pressed(mb_left) &&
        point_distance(x, y, mouse_x(), mouse_y()) < 40) {
      auto* held = instance_create_layer<obj_toy_held>(mouse_x(), mouse_y(), "Instances_1");
      // The caught toy keeps its picture because image_index carries the frame into toy_frame.
      held->toy_frame = image_index;
      held->image_index = image_index;
      held->sprite_index = spr_toys;
      held->image_speed = 0;
      ctrl.holding_toy = true;
      instance_destroy();
      // The instance is gone, so the step returns before the fall-off check.
      return;
    }
    if (y > room_height() + 50) {
      // A toy counts as broken only if it was shaken off.
      if (should_catch) {
        ctrl.toys_broken += 1;
        ctrl.scale_broken = 1.8;
      }
      instance_destroy();
    }
  }
}

void obj_toy_placed::draw() {
  if (should_catch && falling) {
    // Swings between its own colours and red, about every 0.63 seconds.
    real f = abs(sin(current_time() / 200));
    draw_sprite_ext(sprite_index, image_index, x, y, image_xscale, image_yscale, image_angle,
                    merge_color(c_white, c_red, f), image_alpha);
  } else {
    draw_self();
  }
}

}  // namespace game
