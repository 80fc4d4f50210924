// The console's click and the lane game's countdown, steering, cars and score.
// Depends on the engine layer, the globals and the game's assets.
#include "minigames/kitchen/handheld.h"

#include "assets.h"
#include "services/globals.h"

namespace game {

using namespace eng;

void obj_kitchen_tetris::left_pressed() {
  if (!visible) return;  // the game is on its way or running
  alarms[0] = 30;
  visible = false;
}

void obj_kitchen_tetris::alarm(int n) {
  if (n == 0) instance_create_layer<obj_tetris>(room_width() / 2.0, 0, "Instances");
}

void obj_tetris::create() {
  game_width = 27;
  game_height = 46;
  cell_w = 9;
  cell_h = 12;
  game_running = false;
  countdown_done = false;
  player_pos = 1;
  player_x = player_pos * cell_w;
  player_y = game_height - cell_h - 2;
  enemies = ds_list_create<tetris_enemy>();
  dist_since_last_spawn = 0;
  spawn_distance = 24;
  enemy_speed = 3;
  score_lines = 0;
}

void obj_tetris::step() {
  if (global().pause) return;
  if (!countdown_done) {
    if (image_index >= image_number() - 1) {
      countdown_done = true;
      game_running = true;
      image_speed = 0;
    }
    return;
  }
  if (!game_running) return;

  if (keyboard_check_pressed(vk_left)) player_pos = max(0, player_pos - 1);
  if (keyboard_check_pressed(vk_right)) player_pos = min(2, player_pos + 1);
  player_x = player_pos * cell_w;

  real s = enemy_speed / 10;
  dist_since_last_spawn += s;
  // Last to first, so removing a car does not skip the next one.
  for (int i = ds_list_size(enemies) - 1; i >= 0; --i) {
    tetris_enemy& car = ds_list_find_value(enemies, i);
    car.y += s;
    if (point_in_rectangle(player_x + 2, player_y + 2, car.x, car.y, car.x + cell_w - 2, car.y + cell_h - 2)) {
      // The restart takes effect once this handler is done.
      game_running = false;
      room_restart();
    }
    if (car.y > game_height) {
      if (car.score_giver) {
        score_lines += 1;
        enemy_speed += 0.05;
        if (enemy_speed > 9) enemy_speed = 9;
      }
      ds_list_delete(enemies, i);
    }
  }

  if (dist_since_last_spawn >= spawn_distance) {
    dist_since_last_spawn = 0;
    int lane = irandom(2);
    int second = -1;
    if (choose({true, false})) {
      do {
        second = irandom(2);
      } while (second == lane);
    }
    ds_list_add(enemies, tetris_enemy{lane * cell_w, -cell_h, true});
    if (second != -1) ds_list_add(enemies, tetris_enemy{second * cell_w, -cell_h, false});
  }
}

void obj_tetris::global_left_pressed() {
  with<obj_kitchen_tetris>([](obj_kitchen_tetris& console) { console.visible = true; });
  instance_destroy();
}

void obj_tetris::animation_end() {
  image_speed = 0;
  // Run past its end (while paused), the countdown would rest on its first
  // frame and never complete; rest on the last one, so play starts as soon
  // as the game goes on.
  if (!countdown_done) image_index = image_number() - 1;
}

void obj_tetris::draw_end() {
  draw_self();
  if (countdown_done) {
    draw_sprite(spr_car_player, 0, x + player_x - 20, y + player_y + 3);
    for (int i = 0; i < ds_list_size(enemies); ++i) {
      const tetris_enemy& car = ds_list_find_value(enemies, i);
      draw_sprite(spr_car_oncoming, 0, x + car.x - 20, y + car.y + 3);
    }
    draw_set_font(fnt_small);
    draw_set_halign(fa_left);
    draw_set_valign(fa_middle);
    draw_text(x + game_width - 19, y + 10, string(score_lines));
  }
  draw_sprite(spr_handheld_overlay, 0, x, y);
}

}  // namespace game
