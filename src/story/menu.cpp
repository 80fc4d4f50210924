// The title menu's hover, clicks, volume and drawing.
// Depends on the engine layer, the globals and the room transition.
#include "story/menu.h"

#include "assets.h"
#include "services/globals.h"
#include "services/room_transition.h"

namespace game {

using namespace eng;

void obj_menu_controller::create() {
  display_set_gui_size(960, 540);
  randomize();
  gui_w = display_get_gui_width();
  gui_h = display_get_gui_height();
  spr_button_bg = spr_menu_button;
  col_normal = 4235519;
  col_hover = 6610175;
  // The actions run from step() on the step of the click; the start action begins a transition to
  // the intro room.
  auto start_game_action = [] { room_transition(rm_intro, 1, 60); };
  auto quit_game_action = [] { game_end(); };
  // The buttons sit at 30% and 90% of the GUI height, 162 and 486 at 540; the volume row at 75%
  // sits between them, at 405.
  buttons = {{"Подняться", gui_h * 0.3, start_game_action}, {"Уйти", gui_h * 0.9, quit_game_action}};
  volume_y = gui_h * 0.75;
  sound_hover = snd_hover;
  sound_click = snd_button_click;
  prev_hover_index = -1;
}

// Pads the text by 80 across and 40 down, and centres x at an eighth of the GUI width, 120 at 960,
// so both buttons share one column.
obj_menu_controller::Box obj_menu_controller::button_box(const menu_button& b, real gui_width) const {
  real w = string_width(b.text) + 80;
  real h = string_height(b.text) + 40;
  real cx = gui_width / 8;
  return {cx - w / 2, b.y - h / 2, cx + w / 2, b.y + h / 2};
}

namespace {
// The 30 x 30 click box of a volume sign centred on (cx, cy).
bool in_box(real mx, real my, real cx, real cy) {
  return point_in_rectangle(mx, my, cx - 15, cy - 15, cx + 15, cy + 15);
}
}  // namespace

void obj_menu_controller::step() {
  // Mouse coordinates are in room space and are scaled into GUI space; with a room 480 wide, a
  // mouse x of 100 maps to 200 on the 960 GUI.
  real mx = mouse_x() * (gui_w / room_width());
  real my = mouse_y() * (gui_h / room_height());
  // hover holds a button index, 100 for the minus sign, 101 for the plus sign, or -1; comparing it
  // with the previous step's value plays the hover sound only when the mouse enters a target.
  real hover = -1;

  for (std::size_t i = 0; i < buttons.size(); ++i) {
    Box b = button_box(buttons[i], gui_w);
    if (!point_in_rectangle(mx, my, b.left, b.top, b.right, b.bottom)) continue;
    hover = real(i);
    if (prev_hover_index != real(i)) audio_play_sound(sound_hover, 10, false);
    if (mouse_check_button_pressed(mb_left)) {
      audio_play_sound(sound_click, 10, false);
      buttons[i].action();
    }
  }

  real& volume = global().volume;
  // On a 960 GUI the minus sign is centred at x 50 and the plus sign at x 220, each with a 30 x 30
  // click box.
  if (in_box(mx, my, gui_w / 2 - 430, volume_y)) {
    if (prev_hover_index != 100) audio_play_sound(sound_hover, 10, false);
    if (mouse_check_button_pressed(mb_left)) {
      audio_play_sound(sound_click, 10, false);
      // Volume moves in steps of 0.1 and is clamped to 0..1 before set_volume applies it.
      set_volume(max(volume - 0.1, 0));
    }
    hover = 100;
  }
  if (in_box(mx, my, gui_w / 2 - 260, volume_y)) {
    if (prev_hover_index != 101) audio_play_sound(sound_hover, 10, false);
    if (mouse_check_button_pressed(mb_left)) {
      audio_play_sound(sound_click, 10, false);
      set_volume(min(volume + 0.1, 1));
    }
    hover = 101;
  }
  prev_hover_index = hover;
}

void obj_menu_controller::draw_gui() {
  real gw = display_get_gui_width(), gh = display_get_gui_height();
  real mx = mouse_x() * (gw / room_width());
  real my = mouse_y() * (gh / room_height());

  draw_set_colour(c_black);
  draw_set_alpha(0.3);
  draw_rectangle(0, 0, 270, gh, false);
  draw_set_alpha(1);

  draw_set_colour(4235519);
  draw_set_font(fnt_title);
  draw_set_halign(fa_center);
  draw_set_valign(fa_middle);
  draw_text(125, 50, "СУНДРИК");

  draw_set_font(fnt_body);
  draw_set_colour(c_black);
  for (const auto& b : buttons) {
    Box box = button_box(b, gw);
    // Hover is worked out again from the mouse here, not taken from prev_hover_index.
    bool hovered = point_in_rectangle(mx, my, box.left, box.top, box.right, box.bottom);
    draw_sprite_stretched_ext(spr_button_bg, 0, box.left, box.top, box.right - box.left, box.bottom - box.top,
                              hovered ? col_hover : col_normal, 1);
    draw_set_colour(c_silver);
    draw_text(gw / 8, b.y, b.text);
  }

  // The volume signs get a panel of their own, so a player sees where to click and
  // which one the mouse is on.
  for (real cx : {gw / 2 - 430, gw / 2 - 260}) {
    bool hovered = in_box(mx, my, cx, volume_y);
    draw_sprite_stretched_ext(spr_button_bg, 0, cx - 15, volume_y - 15, 30, 30, hovered ? col_hover : col_normal, 1);
  }
  draw_set_colour(c_silver);
  // The volume is shown as a rounded percentage between the two signs, at x 135 on a 960 GUI.
  draw_text(gw / 2 - 345, volume_y, "Звук: " + string(round(global().volume * 100)));
  draw_text(gw / 2 - 430, volume_y, "-");
  draw_text(gw / 2 - 260, volume_y, "+");

  // Leaves alignment and colour at left, top and white for whatever draws next.
  draw_set_halign(fa_left);
  draw_set_valign(fa_top);
  draw_set_colour(c_white);
}

}  // namespace game
