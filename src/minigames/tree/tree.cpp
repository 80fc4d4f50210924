// The fir tree and the cat that jumps at it.
// Depends on the engine layer, the globals and the controller.
#include <vector>

#include "assets.h"
#include "minigames/tree/tree_game.h"
#include "services/globals.h"

namespace game {

using namespace eng;

// ---------------------------------------------------------------- tree

void obj_tree::create() {
  // The cat runs and lands on floor_y, 40 pixels above the room's bottom.
  floor_y = room_height() - 40;
  tree_x = x;
  sprite_index = spr_tree;
  image_speed = 0;
}

void obj_tree::step() {
  if (global().pause) return;
  real s = the<obj_tree_game_controller>().tree_shake;
  // tree_x holds the resting x; each step the tree is set to it plus a random jitter of up to
  // tree_shake either way.
  x = tree_x + random_range(-s, s);
}

void obj_tree::shake(real strength) {
  // The strength replaces the current shake instead of adding to it; the controller's step then
  // decays it.
  the<obj_tree_game_controller>().tree_shake = strength;
  int still_falling = 0;
  with<obj_toy_placed>([&](obj_toy_placed& t) {
    if (t.should_catch) ++still_falling;
  });
  // should_catch stays true until a shaken-off toy is caught or falls out, so only one toy is
  // loose at a time.
  if (still_falling != 0) return;
  std::vector<InstId> resting;
  with<obj_toy_placed>([&](obj_toy_placed& t) {
    if (!t.falling && !t.should_catch) array_push(resting, t.id());
  });
  if (resting.empty()) return;
  // irandom(n - 1) gives an index from 0 to n - 1; with three resting toys it is irandom(2).
  auto* t = instance_get<obj_toy_placed>(resting[std::size_t(irandom(array_length(resting) - 1))]);
  t->falling = true;
  t->fall_speed = 0;
  t->should_catch = true;
}

void obj_tree::draw() {
  draw_self();
  // The toys a second time, plain; a shaken-off one flashes over this from its own layer.
  const obj_tree& first = the<obj_tree>();
  // The toys are drawn shifted by the first tree's xscale times its angle over 10; at xscale 1 and
  // angle 20 that is 2 pixels.
  real dx = first.image_xscale * first.image_angle / 10;
  with<obj_toy_placed>([&](obj_toy_placed& t) { draw_sprite(t.sprite_index, t.image_index, t.x + dx, t.y); });
}

// ---------------------------------------------------------------- cat

void spawn_cat() {
  obj_tree* tree = find<obj_tree>();
  // With no tree, cat_active stays false, so the controller counts up again and tries after
  // another delay.
  if (!tree) return;
  auto& ctrl = the<obj_tree_game_controller>();
  ctrl.cat_active = true;
  int side = choose({0, 1});
  auto* cat = instance_create_layer<obj_cat>(side == 1 ? room_width() + 50 : -50, tree->floor_y, "Instances_1");
  cat->move_direction = side == 1 ? -1 : 1;
  // The cat gets 0.3 faster per toy placed: with ten toys it runs at 5 pixels a step.
  cat->move_speed = 2 + ctrl.toys_placed * 0.3;
}

void obj_cat::create() {
  sprite_index = spr_cat;
  image_speed = 0.2;
  image_xscale = 2;
  image_yscale = 2;
  choo = choose({snd_cat_meow_1, snd_cat_meow_2, snd_cat_meow_3});
  audio_play_sound(choo, 10, false);
  // floor_y and tree_x start at 0; step reads them from the tree while tree_x is 0.
  floor_y = 0;
  jump_started = false;
  has_jumped = false;
  jump_height = 100;
  jump_arc = 0;
  tree_x = 0;
  move_direction = 1;
  move_speed = 3;
}

void obj_cat::alarm(int n) {
  if (n != 0) return;
  // Alarm 0 is set 20 steps after the jump starts, so this is the landing sound.
  SoundInst s = audio_play_sound(snd_cat_land, 10, false);
  audio_sound_pitch(s, random_range(0.8, 1.2));
}

void obj_cat::step() {
  if (global().pause) return;
  if (tree_x == 0) {
    if (obj_tree* tree = find<obj_tree>()) {
      tree_x = tree->tree_x;
      floor_y = tree->floor_y;
    }
  }
  // The sprite is flipped to face its direction and stays at twice its size.
  image_xscale = move_direction * 2;
  x += move_speed * move_direction;
  real d = abs(x - tree_x);

  // has_jumped makes this the only jump, even when the cat is still near the tree after landing.
  if (d < 80 && !jump_started && !has_jumped) {
    jump_started = true;
    has_jumped = true;
    jump_arc = 0;
    SoundInst s = audio_play_sound(snd_cat_jump, 10, false);
    audio_sound_pitch(s, random_range(0.8, 1.2));
    alarms[0] = 20;
  }

  // With the tolerant comparison the fiftieth arc value, 1 up to rounding, is
  // not above 1: fifty steps in the air, landing on the fifty-first.
  if (jump_started) {
    jump_arc += 0.02;
    if (jump_arc > 1) {
      jump_started = false;
      y = floor_y;
    } else {
      // Halfway through the jump, at arc 0.5, the cat is at floor_y - 100, its highest point.
      y = floor_y - sin(jump_arc * pi) * jump_height;
      // Every airborne step within 30 pixels of the tree calls shake again, keeping the strength
      // at 12; a new toy drops only if none is falling.
      if (d < 30) {
        if (obj_tree* tree = find<obj_tree>()) tree->shake(12);
      }
    }
  }

  if (x < -100 || x > room_width() + 100) {
    // Clearing cat_active lets the controller's spawn timer run again.
    the<obj_tree_game_controller>().cat_active = false;
    instance_destroy();
  }
}

}  // namespace game
