// The tree-decorating memory: toys come out of a box one at a time, are hung
// on the fir tree or dropped and caught, and a cat now and then shakes them off.
// Depends on the engine layer, the globals, the room transition and the achievements.
#pragma once

#include <string>

#include "platform/platform.h"

namespace game {

// The game's state, counters, toy supply, cat timing, shake decay, HUD and tint.
struct obj_tree_game_controller : eng::Instance {
  std::string game_state = "playing";
  eng::real toys_placed = 0;
  eng::real toys_total = 19;
  eng::real toys_broken = 0;
  bool holding_toy = false;
  eng::ds_list<int> used_toys;
  bool cat_active = false;
  eng::real cat_spawn_timer = 0;
  eng::real cat_spawn_delay = 0;
  eng::real tree_shake = 0;
  eng::real tree_shake_decay = 0.9;
  eng::real scale_placed = 1;
  eng::real scale_broken = 1;
  eng::real lerp_speed = 0.15;
  eng::Fx fx_tint;
  eng::real tint_hue = 0;
  eng::real tint_speed = 0.001;
  eng::real tint_saturation = 0.5;
  eng::real tint_value = 1;

  // A toy frame not yet handed out in this visit, or -1 once all have been.
  int get_random_toy_frame();

  void create() override;
  void step() override;
  void alarm(int n) override;
  void draw_gui() override;
  void clean_up() override;
};

// The box: hold the button on it for a second and a half to take a toy out.
struct obj_box : eng::Instance {
  eng::real hold_time = 0;
  eng::real hold_required = 0;
  bool is_holding = false;
  eng::real base_scale = 1;
  eng::real pulse_amount = 0.1;
  eng::real pulse_speed = 8;
  eng::real pulse_timer = 0;

  void create() override;
  void step() override;
  void draw() override;
};

// A toy on the cursor, swinging as it moves; let go, it is hung or falls.
struct obj_toy_held : eng::Instance {
  eng::real toy_frame = 0;
  eng::real swing_angle = 0;
  eng::real swing_speed = 0;
  eng::real prev_mouse_x = 0;
  bool falling = false;
  eng::real fall_speed = 0;
  eng::real fall_rotation_speed = 0;

  void create() override;
  void step() override;
  void draw_end() override;
};

// A toy on the tree, following its trembling; shaken off, it falls flashing red.
struct obj_toy_placed : eng::Instance {
  eng::real tree_offset_x = 0;
  eng::real tree_offset_y = 0;
  eng::real shake_x = 0;
  eng::real shake_y = 0;
  bool falling = false;
  eng::real fall_speed = 0;
  bool should_catch = false;

  void create() override;
  void step() override;
  void draw() override;
};

// The fir tree: trembles with the shake and draws its toys a second time.
struct obj_tree : eng::Instance {
  eng::real floor_y = 0;
  eng::real tree_x = 0;

  // Sets the shake strength and lets one resting toy fall, unless a shaken-off
  // toy is still falling.
  void shake(eng::real strength);

  void create() override;
  void step() override;
  void draw() override;
};

// The ginger cat: runs in, jumps once at the tree, shakes it, runs out.
struct obj_cat : eng::Instance {
  eng::Sound choo;
  eng::real floor_y = 0;
  bool jump_started = false;
  bool has_jumped = false;
  eng::real jump_height = 100;
  eng::real jump_arc = 0;
  eng::real tree_x = 0;
  eng::real move_direction = 1;
  eng::real move_speed = 3;

  void create() override;
  void alarm(int n) override;
  void step() override;
};

// Takes a toy out of the box onto the cursor; the box's Step calls it.
void spawn_toy();
// Sends a cat from a random side; the controller's Step calls it.
void spawn_cat();
// Hangs the held toy `self` at the cursor if it may hang there; true if it did.
bool try_place_on_tree(obj_toy_held& self);
// Replaces the held toy `self` by a hung toy on `tree` at the cursor.
void place_toy_on_tree(obj_toy_held& self, obj_tree& tree);

}  // namespace game
