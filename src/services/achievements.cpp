// The achievements controller: unlock, animate the head toast, draw it.
// Depends on the engine layer and the game's assets.
#include "services/achievements.h"

#include "assets.h"

namespace game {

using namespace eng;

void obj_achiv_controller::create() {
  ach_queue.clear();
  ach_scale = 2.5;
  // Draw GUI runs deepest first: at the least depth of all, a toast lies over
  // every room's own GUI (the pause overlay and the fade draw later, in Draw GUI End).
  depth = toast_depth;
}

void obj_achiv_controller::unlock_achievement(const std::string& title, Sprite icon) {
  real s = ach_scale;
  real gw = display_get_gui_width();
  achiv_toast t;
  t.text = title;
  t.icon = icon;
  t.offset_x = gw;
  t.target_x = gw - sprite_get_width(spr_toast_panel) * s - 40 * s;
  array_push(ach_queue, t);
  audio_play_sound(snd_achievement, 10, false);
}

void obj_achiv_controller::step() {
  if (ach_queue.empty()) return;
  achiv_toast& t = ach_queue[0];
  t.timer += 1;
  if (t.state == "enter") {
    t.alpha = min(t.alpha + 0.05, 1);
    t.offset_x = lerp(t.offset_x, t.target_x, 0.15);
    if (t.timer > 30 && t.alpha >= 1) {
      t.state = "hold";
      t.timer = 0;
    }
  } else if (t.state == "hold") {
    if (t.timer > 120) {
      t.state = "fade_out";
      t.timer = 0;
    }
  } else if (t.state == "fade_out") {
    t.alpha -= 0.03;
    if (t.alpha <= 0) array_delete(ach_queue, 0, 1);
  }
}

void obj_achiv_controller::draw_gui() {
  real gh = display_get_gui_height();
  if (ach_queue.empty()) return;
  const achiv_toast& t = ach_queue[0];
  real s = ach_scale;
  real y = gh / 2;
  real x = t.offset_x;
  draw_set_alpha(t.alpha);
  draw_sprite_ext(spr_toast_panel, 0, x, y, s, s, 0, c_white, t.alpha);
  real pad = 20 * s;
  draw_sprite_ext(t.icon, 0, x + pad, y + 10, 1, 1, 0, c_white, t.alpha);
  draw_set_halign(fa_left);
  draw_set_valign(fa_middle);
  draw_set_colour(4235519);
  draw_set_font(fnt_body);
  draw_text(x + pad + 32, y, t.text);
  draw_set_alpha(1);
  draw_set_halign(fa_left);
  draw_set_valign(fa_top);
}

}  // namespace game
