// The handheld console on the kitchen table and the three-lane car game it
// opens at the top of the room. Depends on the engine layer and the globals.
#pragma once

#include "platform/platform.h"

namespace game {

struct obj_kitchen_tetris : eng::Instance {
  void left_pressed() override;
  void alarm(int n) override;
};

// One oncoming car; the first of a wave scores when it passes.
struct tetris_enemy {
  eng::real x = 0;
  eng::real y = 0;
  bool score_giver = true;
};

struct obj_tetris : eng::Instance {
  eng::real game_width = 27;
  eng::real game_height = 46;
  eng::real cell_w = 9;
  eng::real cell_h = 12;
  bool game_running = false;
  bool countdown_done = false;
  eng::real player_pos = 1;
  eng::real player_x = 9;
  eng::real player_y = 32;
  eng::ds_list<tetris_enemy> enemies;
  eng::real dist_since_last_spawn = 0;
  eng::real spawn_distance = 24;
  eng::real enemy_speed = 3;
  eng::real score_lines = 0;

  void create() override;
  void step() override;
  void global_left_pressed() override;
  void animation_end() override;
  void draw_end() override;
};

}  // namespace game
