// The outro's timeline and drawing, all in room coordinates of a 320 x 180 room.
// Depends on the engine layer and the game's assets.
#include "story/outro.h"

#include "assets.h"

namespace game {

using namespace eng;

void obj_outro_controller::create() {
  gui_w = 320;
  gui_h = 180;
  state = "fade_in";
  state_timer = 0;
  // Every delay counts steps: at a room speed of 60, frames change every 180 steps, a line spawns
  // every 120, and the thanks stays for 300.
  frame_delay = room_speed() * 3;
  phrase_delay = room_speed() * 2;
  final_text_duration = room_speed() * 5;
  main_sprite = spr_outro_picture;
  main_frame = 0;
  main_x = gui_w / 2;
  main_y = gui_h / 2;
  main_scale = 1;
  main_alpha = 0;
  main_alpha_speed = 0.02;
  phrases = {"Па! ну ты где там?...", "Стол уже накрыт", "Деда! хочу звезду на ёлку!", "С наступающим, товарищ!"};
  phrase_objects.clear();
  current_phrase_index = 0;
  phrase_spawn_timer = 0;
  final_text = "СПАСИБО ЗА ИГРУ <3";
  final_text_alpha = 0;
}

void obj_outro_controller::spawn_phrase(const std::string& text) {
  outro_phrase p;
  // Each line stops at a random height between 54 and 108, starts 50 px below the 180-high room,
  // and is placed within 50 px of the centre column at x 160.
  p.target_y = random_range(gui_h * 0.3, gui_h * 0.6);
  p.text = text;
  p.x = gui_w / 2 + random_range(-50, 50);
  p.y = gui_h + 50;  // below the bottom edge
  p.vy = -1;
  // With no deceleration vy stays at -1, so a line rises 1 px a step and stops only on reaching
  // target_y; rising from 230 to 100 takes 130 steps.
  p.deceleration = 0;
  p.alpha = 1;
  p.state = "rising";
  array_push(phrase_objects, p);
}

// From the last line down, so that removing one skips none.
void obj_outro_controller::update_phrases() {
  for (int i = array_length(phrase_objects) - 1; i >= 0; --i) {
    outro_phrase& p = phrase_objects[std::size_t(i)];
    if (p.state == "rising") {
      p.y += p.vy;
      p.vy += p.deceleration;
      // The vy >= 0 test also catches a line that slows to a halt before its target and snaps it
      // there.
      if (p.y <= p.target_y || p.vy >= 0) {
        p.y = p.target_y;
        p.vy = 0;
        p.state = "fading";
      }
    }
    if (p.state == "fading") {
      // Fading at 0.005 a step takes 200 steps from full alpha before the line is removed.
      p.alpha -= 0.005;
      if (p.alpha <= 0) array_delete(phrase_objects, i, 1);
    }
  }
}

void obj_outro_controller::draw_phrases() {
  draw_set_halign(fa_center);
  draw_set_valign(fa_middle);
  draw_set_font(fnt_small);
  for (const outro_phrase& p : phrase_objects) {
    if (!(p.alpha > 0)) continue;
    // Each line gets a black copy 2 px down and to the right under the white one, both drawn at
    // the line's alpha.
    draw_set_colour(c_black);
    draw_set_alpha(p.alpha);
    draw_text(p.x + 2, p.y + 2, p.text);
    draw_set_colour(c_white);
    draw_set_alpha(p.alpha);
    draw_text(p.x, p.y, p.text);
  }
  // Alpha is reset to 1 so later drawing is opaque.
  draw_set_alpha(1);
}

void obj_outro_controller::set_state(const std::string& s) {
  state = s;
  state_timer = 0;
}

void obj_outro_controller::step() {
  // set_state zeroes the timer and the count resumes on the next step, so a delay of 180 ends on
  // the 180th step after the change.
  state_timer += 1;
  if (state == "fade_in") {
    if (main_alpha < 1) {
      // Fading at 0.02 a step takes 50 steps, and the state changes on the step after alpha
      // reaches 1.
      main_alpha = min(main_alpha + main_alpha_speed, 1);
    } else {
      set_state("show_frame_0");
    }
  } else if (state == "show_frame_0") {
    if (state_timer >= frame_delay) {
      main_frame = 1;
      set_state("show_frame_1");
    }
  } else if (state == "show_frame_1") {
    if (state_timer >= frame_delay) {
      main_frame = 2;
      set_state("show_frame_2");
    }
  } else if (state == "show_frame_2") {
    phrase_spawn_timer += 1;
    // A line spawns each time phrase_spawn_timer reaches phrase_delay, so the first one appears
    // phrase_delay steps into this state, not at once.
    if (phrase_spawn_timer >= phrase_delay && current_phrase_index < array_length(phrases)) {
      spawn_phrase(phrases[std::size_t(int(current_phrase_index))]);
      current_phrase_index += 1;
      phrase_spawn_timer = 0;
    }
    update_phrases();
    // Frame 3 shows only once all four lines have spawned and the last of them has faded out.
    if (current_phrase_index >= array_length(phrases) && phrase_objects.empty()) {
      main_frame = 3;
      set_state("show_frame_3");
    }
  } else if (state == "show_frame_3") {
    if (state_timer >= frame_delay) set_state("fade_out");
  } else if (state == "fade_out") {
    if (main_alpha > 0) {
      main_alpha = max(main_alpha - main_alpha_speed, 0);
    } else {
      set_state("final_text");
    }
  } else if (state == "final_text") {
    // The thanks fade in over about 34 steps while the hold runs; the game ends on the step after
    // close_game is set.
    if (final_text_alpha < 1) final_text_alpha = min(final_text_alpha + 0.03, 1);
    if (state_timer >= final_text_duration) set_state("close_game");
  } else if (state == "close_game") {
    game_end();
  }
}

void obj_outro_controller::draw() {
  // The picture is drawn only before the thanks; phrases are drawn in every state, though the list
  // holds lines only during frame 2.
  const bool closing = state == "final_text" || state == "close_game";
  if (main_alpha > 0 && !closing) {
    draw_sprite_ext(main_sprite, main_frame, main_x, main_y, main_scale, main_scale, 0, c_white, main_alpha);
  }
  draw_phrases();
  if (closing) {
    draw_set_colour(c_white);
    draw_set_alpha(final_text_alpha);
    draw_set_halign(fa_center);
    draw_set_valign(fa_middle);
    draw_set_font(fnt_body);
    draw_text(gui_w / 2, gui_h / 2, final_text);
    draw_set_alpha(1);
  }
}

}  // namespace game
