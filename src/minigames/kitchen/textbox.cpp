// The recipe text box: silent typing in Step, the plate and the list in Draw GUI.
// Depends on the engine layer, the globals, the kitchen's records and the
// handheld game.
#include "minigames/kitchen/textbox.h"

#include "assets.h"
#include "minigames/kitchen/handheld.h"
#include "services/globals.h"

namespace game {

using namespace eng;

void obj_TextBox::create() {
  text_full = "";
  text_current = "";
  char_index = 0;
  typing_speed = 0.5;
  is_recipe_mode = false;
  recipe_items = std::make_shared<std::vector<needed_item>>();
}

// In recipe mode the heading shows whole at once; otherwise char_index rises by typing_speed, so
// at 0.5 one more character appears every two steps (3.5 shows three). Setting char_index to 0
// restarts the typing.
void obj_TextBox::step() {
  if (global().pause) return;
  if (is_recipe_mode) {
    text_current = text_full;
  } else if (char_index < string_length(text_full)) {
    char_index += typing_speed;
    text_current = string_copy(text_full, 1, floor(char_index));
  }
}

void obj_TextBox::draw_gui() {
  if (instance_exists<obj_tetris>()) return;
  const real line = 18, wrap = 300, margin = 10, top = 250;
  const real cx = display_get_gui_width() / 2.0 - 250;
  draw_set_font(fnt_body);
  real th = string_height_ext(text_current, line, wrap);
  real tw = string_width_ext(text_current, line, wrap);
  real content_h = th, content_w = tw;
  // The plate grows by one 18-pixel line per item plus 10 and widens to the widest "- name" line:
  // a 36-high heading with five items gives 136, then 156 with both margins.
  if (is_recipe_mode) {
    content_h += array_length(*recipe_items) * line + 10;
    for (const needed_item& item : *recipe_items) {
      real w = string_width("- " + item.name);
      if (w > content_w) content_w = w;
    }
  }
  real plate_w = content_w + 2 * margin, plate_h = content_h + 2 * margin;
  draw_set_alpha(1);
  draw_sprite_stretched(spr_recipe_plate, 0, cx - plate_w / 2, top, plate_w, plate_h);

  draw_set_halign(fa_center);
  draw_set_valign(fa_top);
  draw_set_colour(c_black);
  draw_text_ext(cx, top + margin, text_current, line, wrap);
  if (!is_recipe_mode) return;
  for (int i = 0; i < array_length(*recipe_items); ++i) {
    const needed_item& item = (*recipe_items)[std::size_t(i)];
    // 265 is top plus margin plus 5, so the list starts 5 pixels under the heading; a found item
    // is drawn white with a line through its middle.
    real yy = 265 + th + line * i;
    const std::string text = "- " + item.name;
    if (item.found) {
      draw_set_colour(c_white);
      real sw = string_width(text);
      draw_line_width(cx - sw / 2, yy + 9, cx + sw / 2, yy + 9, 2);
    } else {
      draw_set_colour(c_black);
    }
    draw_text(cx, yy, text);
  }
}

}  // namespace game
