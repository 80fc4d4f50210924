// The tree game's controller, the toy box and taking a toy out of it.
// Depends on the engine layer, the globals, the room transition and the achievements.
#include "assets.h"
#include "minigames/tree/tree_game.h"
#include "services/achievements.h"
#include "services/globals.h"
#include "services/room_transition.h"
#include "services/tint.h"

namespace game {

using namespace eng;

namespace {

constexpr int outline_colour = make_colour_rgb(0x2a, 0x1d, 0x17);

// White text ringed in dark brown, so it reads on the light counter panels
// and on whatever part of the room lies behind the box. Leaves the colour white.
void draw_text_outlined(real x, real y, const std::string& text) {
  draw_set_colour(outline_colour);
  for (int dx = -2; dx <= 2; dx += 2) {
    for (int dy = -2; dy <= 2; dy += 2) {
      if (dx != 0 || dy != 0) draw_text(x + dx, y + dy, text);
    }
  }
  draw_set_colour(c_white);
  draw_text(x, y, text);
}

}  // namespace

// ---------------------------------------------------------------- controller

void obj_tree_game_controller::create() {
  game_state = "playing";
  toys_placed = 0;
  toys_total = 19;
  toys_broken = 0;
  holding_toy = false;
  used_toys = ds_list_create<int>();
  cat_active = false;
  cat_spawn_timer = 0;
  cat_spawn_delay = room_speed() * 8;
  tree_shake = 0;
  tree_shake_decay = 0.9;
  scale_placed = 1;
  scale_broken = 1;
  lerp_speed = 0.15;
  fx_tint = fx_create("_filter_tintfilter");
  layer_set_fx("Effect_2", fx_tint);
  tint_hue = 0;
  tint_speed = 0.001;
  tint_saturation = 0.5;
  tint_value = 1;
}

int obj_tree_game_controller::get_random_toy_frame() {
  if (ds_list_size(used_toys) >= toys_total) return -1;
  int last = int(toys_total) - 1;
  int f = irandom(last);
  while (ds_list_find_index(used_toys, f) != -1) f = irandom(last);
  ds_list_add(used_toys, f);
  return f;
}

void obj_tree_game_controller::step() {
  if (global().pause) return;

  // The cat comes sooner the more toys hang; the timer keeps its count
  // through the steps it does not run and restarts only when a cat is sent.
  if (toys_placed > 0 && !cat_active && game_state == "playing") {
    int n = instance_number<obj_toy_placed>();
    if (n > 0) {
      cat_spawn_timer += 1;
      real delay = max(cat_spawn_delay - n * room_speed() * 0.5, room_speed() * 3);
      if (cat_spawn_timer >= delay) {
        cat_spawn_timer = 0;
        spawn_cat();
      }
    }
  }

  if (tree_shake > 0.01) {
    tree_shake *= tree_shake_decay;
  } else {
    tree_shake = 0;
  }

  // Decided once, in the step the last toy comes out: a later break takes nothing back.
  if (toys_placed >= toys_total && game_state == "playing") {
    game_state = "finished";
    alarms[0] = room_speed() * 5;
    if (toys_broken <= 0 && !global().toys_achiv) {
      the<obj_achiv_controller>().unlock_achievement("Тыгыдык", spr_ach_toys);
      global().toys_achiv = true;
    }
  }

  cycle_tint(fx_tint, tint_hue, tint_speed, tint_saturation, tint_value);
}

void obj_tree_game_controller::alarm(int n) {
  if (n != 0) return;
  global().done_tree = true;
  global().story_stage = 1;
  room_transition(rm_hub, 1, 60);
}

void obj_tree_game_controller::draw_gui() {
  draw_set_font(fnt_hud);
  scale_placed = lerp(scale_placed, 1, lerp_speed);
  scale_broken = lerp(scale_broken, 1, lerp_speed);

  draw_sprite_stretched_ext(spr_button_panel, 0, 20, 20, 100, 80, c_silver, 0.8);
  draw_sprite_ext(spr_hud_toy, 0, 45, 60, scale_placed, scale_placed, 0, c_silver, 0.9);
  draw_set_valign(fa_middle);
  draw_set_halign(fa_left);
  draw_set_colour(c_white);
  draw_text_outlined(70, 60, string(toys_placed) + " / " + string(toys_total));

  draw_sprite_stretched_ext(spr_button_panel, 0, 20, 110, 100, 80, c_silver, 0.8);
  draw_sprite_ext(spr_hud_broken, 0, 55, 150, scale_broken, scale_broken, 0, c_silver, 0.9);
  draw_text_outlined(100, 150, string(toys_broken));
}

void obj_tree_game_controller::clean_up() { ds_list_destroy(used_toys); }

// ---------------------------------------------------------------- box

void obj_box::create() {
  hold_time = 0;
  hold_required = room_speed() * 1.5;
  is_holding = false;
  base_scale = 1;
  pulse_amount = 0.1;
  pulse_speed = 8;
  pulse_timer = 0;
  image_speed = 0;
}

void obj_box::step() {
  if (global().pause) return;

  auto let_go = [this] {
    hold_time = 0;
    is_holding = false;
    audio_stop_sound(snd_box_rustle);
  };
  if (point_in_rectangle(mouse_x(), mouse_y(), bbox_left(), bbox_top(), bbox_right(), bbox_bottom())) {
    if (mouse_check_button(mb_left) && !the<obj_tree_game_controller>().holding_toy) {
      is_holding = true;
      hold_time += 1;
      // Each restart of the rustle during a hold is pitched higher than the last.
      if (!audio_is_playing(snd_box_rustle)) {
        SoundInst s = audio_play_sound(snd_box_rustle, 10, false);
        audio_sound_pitch(s, 0.9 + 0.2 * hold_time / hold_required);
      }
      if (hold_time >= hold_required) {
        hold_time = 0;
        is_holding = false;
        spawn_toy();
        audio_stop_sound(snd_box_rustle);
      }
    } else {
      let_go();
    }
  } else {
    let_go();
  }

  if (is_holding) {
    pulse_timer += pulse_speed;
    image_xscale = image_yscale = base_scale + sin(pulse_timer * pi / 180) * pulse_amount;
  } else {
    image_xscale = image_yscale = base_scale;
    pulse_timer = 0;
  }
}

void obj_box::draw() {
  draw_self();
  if (!is_holding) return;
  real progress = hold_time / hold_required;
  real top = y - sprite_height() / 3;
  draw_set_colour(c_black);
  draw_rectangle(x - 50, top, x + 50, top + 10, false);
  draw_set_colour(c_yellow);
  draw_rectangle(x - 50, top, x - 50 + 100 * progress, top + 10, false);
  // The caption sets its own font and alignment: a toast or the pause
  // overlay may have drawn with others just before.
  draw_set_font(fnt_hud);
  draw_set_halign(fa_center);
  draw_set_valign(fa_middle);
  draw_set_colour(c_white);
  draw_text_outlined(x, top - 20, "Достаём...");
}

void spawn_toy() {
  auto& ctrl = the<obj_tree_game_controller>();
  int f = ctrl.get_random_toy_frame();
  if (f == -1) return;
  audio_play_sound(snd_success, 10, false);
  auto* toy = instance_create_layer<obj_toy_held>(mouse_x(), mouse_y(), "Instances_1");
  toy->toy_frame = f;
  toy->image_index = f;
  ctrl.holding_toy = true;
  ctrl.toys_placed += 1;
  ctrl.scale_placed = 1.8;
}

}  // namespace game
