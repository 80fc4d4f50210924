// The pause overlay's Esc toggle, master volume and buttons.
// Depends on the engine layer and the globals.
#include "services/pause.h"

#include "assets.h"
#include "services/globals.h"

namespace game {

using namespace eng;

// Runs the pause overlay. Its step sends the master volume to the audio system and toggles the
// shared pause flag on Esc, except in the menu, intro and outro rooms. Draw GUI End draws the dim,
// the title and the buttons only while paused. Each button draws itself and also reports a click,
// so every pause action happens in the draw event.
void obj_Pause::create() {
  // These defaults apply only when nothing has defined the names yet, such as scr_global for pause
  // or the music manager for volume.
  if (!variable_global_exists("pause")) variable_global_set("pause", false);
  if (!variable_global_exists("volume")) set_volume(1);
  alpha_dim = 0.6;
}

void obj_Pause::step() {
  audio_master_gain(global().volume);
  Room r = room();
  if (r == rm_menu || r == rm_intro || r == rm_outro) {
    // In these rooms the flag is forced off every step, so a pause carried in from another room
    // ends here.
    global().pause = false;
    return;
  }
  if (keyboard_check_pressed(vk_escape)) {
    global().pause = !global().pause;
    if (global().pause) io_clear();
  }
}

bool obj_Pause::draw_menu_button(real x, real y, const std::string& text, Sprite sprite) {
  draw_set_font(fnt_body);
  // The text is padded by 20 pixels on each side and 10 above and below; for example, text 60 wide
  // gives a button 100 wide, running from x-50 to x+50.
  real w = string_width(text) + 40;
  real h = string_height(text) + 20;
  real x1 = x - w / 2, y1 = y - h / 2;
  real mx = device_mouse_x_to_gui(0), my = device_mouse_y_to_gui(0);
  bool hovered = point_in_rectangle(mx, my, x1, y1, x1 + w, y1 + h);
  bool clicked = hovered && mouse_check_button_pressed(mb_left);
  if (sprite_exists(sprite)) {
    // The sprite is stretched to fill exactly w by h, whatever its own size.
    draw_sprite_ext(sprite, 0, x, y, w / sprite_get_width(sprite), h / sprite_get_height(sprite), 0,
                    hovered ? c_yellow : c_white, 1);
  } else {
    draw_set_colour(4210752);
    draw_rectangle(x1, y1, x1 + w, y1 + h, false);
  }
  draw_set_halign(fa_center);
  draw_set_valign(fa_middle);
  draw_set_colour(c_black);
  draw_text(x, y, text);
  return clicked;
}

void obj_Pause::draw_gui_end() {
  if (!global().pause) return;
  real cx = display_get_gui_width() / 2.0, cy = display_get_gui_height() / 2.0;

  draw_set_colour(c_black);
  draw_set_alpha(alpha_dim);
  draw_rectangle(0, 0, display_get_gui_width(), display_get_gui_height(), false);
  draw_set_alpha(1);

  draw_set_font(fnt_body);
  draw_set_halign(fa_center);
  draw_set_valign(fa_middle);
  draw_set_colour(c_white);
  draw_text(cx, cy - 60, "ПАУЗА");

  if (draw_menu_button(cx, cy - 10, "Рестарт", spr_button_panel)) {
    global().pause = false;
    room_restart();
  }

  draw_set_colour(c_white);
  draw_set_font(fnt_body);
  // Volume runs from 0 to 1 and is shown as a percentage, so 0.7 prints as 70.
  draw_text(cx, cy + 30, "ЗВУК: " + string(round(global().volume * 100)));

  real& volume = global().volume;
  if (draw_menu_button(cx - 100, cy + 30, "-", spr_button_panel)) {
    // Steps of 0.1 are clamped at 0 and 1, and the label rounds, so drift from repeated 0.1 steps
    // does not show.
    volume -= 0.1;
    if (volume < 0) volume = 0;
  }
  if (draw_menu_button(cx + 100, cy + 30, "+", spr_button_panel)) {
    volume += 0.1;
    if (volume > 1) volume = 1;
  }

  bool in_hub = room() == rm_hub;
  // In the hub this button quits the game; elsewhere it returns to the hub. The pause is cleared
  // first in both cases.
  if (draw_menu_button(cx, cy + 70, in_hub ? "Уйти" : "В Сундрикку", spr_button_panel)) {
    global().pause = false;
    if (in_hub) {
      game_end();
    } else {
      room_goto(rm_hub);
    }
  }
}

}  // namespace game
