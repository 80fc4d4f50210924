// The sheet's opening and closing, and the list it draws. None of it tests
// the pause flag, so the sheet works behind the pause overlay too.
// Depends on the engine layer and the game's assets.
#include "services/achievements_sheet.h"

#include "assets.h"

namespace game {

using namespace eng;

namespace {
constexpr int olive = 32896;
}  // namespace

void obj_paper::create() {
  image_speed = 0;
  image_index = 0;
  is_open = false;
  clicked_this_frame = false;
  achievements = {
      {"Новогодний Джем", "kitchen_secret_found"},
      {"Руки ножницы", "origami_achiv"},
      {"Все игрушки целы", "toys_achiv"},
      {"Год лошади", "horse_found"},
  };
}

void obj_paper::left_pressed() {
  if (is_open) return;
  is_open = true;
  image_index = 1;
  clicked_this_frame = true;
}

void obj_paper::global_left_pressed() {
  if (!is_open) return;
  if (clicked_this_frame) {
    clicked_this_frame = false;
  } else {
    is_open = false;
    image_index = 0;
  }
}

void obj_paper::draw_gui() {
  if (!is_open) return;
  const real x = 940, y = 20, spacing = 30;
  draw_set_font(fnt_body);
  draw_set_halign(fa_right);
  draw_set_valign(fa_top);
  draw_set_colour(c_silver);
  draw_text(x, y, "ДОСТИЖЕНИЯ");

  bool all_found = true;
  for (int i = 0; i < array_length(achievements); ++i) {
    const achievement_entry& a = achievements[std::size_t(i)];
    real ty = y + 50 + i * spacing;
    if (variable_global_get(a.var_name) == Value(true)) {
      draw_set_colour(c_red);
      draw_text(x, ty, a.text);
      real line_y = ty + string_height(a.text) / 2;
      draw_line_width(x - string_width(a.text), line_y, x, line_y, 2);
    } else {
      draw_set_colour(c_silver);
      draw_text(x, ty, a.text);
      all_found = false;
    }
  }
  if (all_found) {
    draw_sprite_ext(spr_achiv_mark, 0, x, y + 50 + 4 * spacing + 20, 1, 1, 0, olive, 0.8);
  }
}

}  // namespace game
