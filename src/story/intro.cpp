// The intro's typing, pictures and the way on to the attic.
// Depends on the engine layer and the room transition.
#include "story/intro.h"

#include "assets.h"
#include "services/room_transition.h"

namespace game {

using namespace eng;

// Fixes the GUI at 640 x 360 and resets the typing state; phase n shows phrases[n], and
// total_phases equals the four phrases, so the end test in advance_phase and the bound in draw_gui
// agree.
void obj_intro_controller::create() {
  display_set_gui_size(640, 360);
  current_phase = 0;
  total_phases = 4;
  gui_w = 640;
  gui_h = 360;
  phrases = {
      "Зима 2026 год.\nКанун нового года...",
      "Дед со скрипом старой лестницы(?)\nподнимается на чердак",
      "Люк неохотно открывается, \nосвещая пыльную комнату",
      "Среди забытых вещей\nчто-то знакомое привлекает его взгляд",
  };
  text_progress = 0;
  text_speed = 0.4;
  text_timer = 0;
  text_complete = false;
  text_alpha = 0;
  text_alpha_speed = 0.03;
  show_continue_cursor = false;
  // One picture for each of phases 0 to 2, all hidden until advance_phase reveals them; the hatch
  // and the room sit 30 px in from the right edge, at x 610.
  sprites_data = {
      {spr_intro_ladder, 0, 30, 30, 2, 0, false},
      {spr_intro_hatch, 0, gui_w - 30, 30, 1.5, 0, false},
      {spr_intro_room, 0, gui_w - 30, gui_h, 1, 0, false},
  };
}

void obj_intro_controller::step() {
  // The text fades in by 0.03 a step and typing waits for full opacity, so about 34 steps pass
  // before the first character.
  if (text_alpha < 1) {
    text_alpha += text_alpha_speed;
    text_alpha = min(text_alpha, 1);
  }
  for (auto& p : sprites_data) {
    // Revealed pictures fade in at the same rate as the text but are capped at 0.5, so they stay
    // half transparent behind it.
    if (p.visible && p.alpha < 1) {
      p.alpha += text_alpha_speed;
      p.alpha = min(p.alpha, 0.5);
    }
  }
  if (!text_complete && text_alpha >= 1 && current_phase < array_length(phrases)) {
    const std::string& phrase = phrases[std::size_t(int(current_phase))];
    // The timer grows 0.4 a step, and a character is added when its floor passes text_progress:
    // 0.4, 0.8, then 1.2 gives the first character on the third step, and after that one follows
    // about every 2.5 steps.
    text_timer += text_speed;
    if (floor(text_timer) > text_progress && text_progress < string_length(phrase)) {
      text_progress = floor(text_timer);
      std::string ch = string_char_at(phrase, text_progress);
      // Blanks and line breaks type silently; every other character clicks, each click at a random
      // pitch between 0.9 and 1.1.
      if (ch != " " && ch != "\n") {
        SoundInst s = audio_play_sound(snd_type_click, 1, false);
        audio_sound_pitch(s, random_range(0.9, 1.1));
      }
      if (text_progress >= string_length(phrase)) {
        text_complete = true;
        show_continue_cursor = true;
      }
    }
  }
  // A click counts only once the phrase is fully typed; earlier clicks are ignored and do not skip
  // ahead.
  if (mouse_check_button_pressed(mb_left) && text_complete) advance_phase();
}

void obj_intro_controller::advance_phase() {
  show_continue_cursor = false;
  int phase = int(current_phase);
  // Finishing phrase n reveals picture n and restarts its fade from 0; phrase 3 reveals nothing,
  // and the ladder switches to frame 1 when it appears.
  if (phase >= 0 && phase <= 2) {
    intro_picture& p = sprites_data[std::size_t(phase)];
    p.visible = true;
    p.alpha = 0;
    if (phase == 0) p.frame = 1;
  }
  current_phase += 1;
  // Below four phases the typing state is reset for the next phrase; after the fourth, alarm 0
  // fires room_speed() steps later and alarm() moves to the hub.
  if (current_phase < total_phases) {
    text_progress = 0;
    text_timer = 0;
    text_complete = false;
    text_alpha = 0;
  } else {
    alarms[0] = room_speed();
  }
}

void obj_intro_controller::alarm(int n) {
  if (n == 0) room_transition(rm_hub, 1, 60);
}

void obj_intro_controller::draw_gui() {
  real gw = display_get_gui_width(), gh = display_get_gui_height();
  for (const auto& p : sprites_data) {
    if (p.visible && p.alpha > 0) draw_sprite_ext(p.sprite, p.frame, p.x, p.y, p.scale, p.scale, 0, c_silver, p.alpha);
  }
  // Once current_phase reaches 4 the caption is no longer drawn, so the last phrase disappears
  // while the alarm counts down.
  if (current_phase < array_length(phrases) && text_alpha > 0) {
    // Only the first text_progress characters are drawn, anchored bottom-left at (20, gh) and
    // wrapped at 40% of the GUI width, 256 px at 640.
    std::string text = string_copy(phrases[std::size_t(int(current_phase))], 1, text_progress);
    draw_set_colour(c_white);
    draw_set_alpha(text_alpha);
    draw_set_halign(fa_left);
    draw_set_valign(fa_bottom);
    draw_set_font(fnt_body);
    draw_text_ext(20, gh, text, -1, gw * 0.4);
    draw_set_alpha(1);
  }
  if (show_continue_cursor) draw_sprite_ext(spr_continue, 1, 280, gh - 100, 0.5, 0.5, 0, c_white, 1);
}

}  // namespace game
