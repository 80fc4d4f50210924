// The lesson's stage scripts (start, row done, wrong key, time out) and the
// teacher's text box with its row of key icons. They run on the controller.
// Depends on the engine layer and the lesson's objects.
#include "assets.h"
#include "minigames/snowflake/lesson.h"

namespace game {

using namespace eng;

// Draws the stage's phrase revealed up to text_progress and, once text_complete is set, a row of
// key icons beneath it, in a box whose right edge sits at textbox_x and whose top is at y 1. For a
// four-key combo the row is 4*50 + 3*30 = 290 wide, and the text wraps at 290; with one key the
// row is 50 wide and the wrap width falls back to 150.
void obj_origami_controller::draw_textbox() {
  const origami_stage& st = stage();
  const real margin = 10, key_size = 50, key_spacing = 30;
  draw_set_font(fnt_body);
  int n = array_length(st.combo);
  real row_width = n * key_size + (n - 1) * key_spacing;
  real wrap = max(150, row_width);
  // Takes the first text_progress characters, counting from position 1, so the phrase grows as
  // text_progress is advanced elsewhere.
  std::string text = string_copy(st.phrase, 1, text_progress);
  real tw = string_width_ext(text, -1, wrap), th = string_height_ext(text, -1, wrap);

  // The box is as wide as the widest of the text, the key row and 150, so a short phrase still
  // gets a full-width box.
  real box_w = max(tw + 2 * margin, row_width + 2 * margin, 150);
  real box_h = th + 2 * margin;
  if (text_complete) box_h += key_size + margin + key_spacing;
  real box_x = textbox_x - box_w, box_y = 1;
  draw_sprite_stretched(spr_teacher_box, 0, box_x, box_y, box_w, box_h);

  draw_set_halign(fa_right);
  draw_set_valign(fa_top);
  draw_set_colour(c_black);
  // The text is right-aligned, so its right edge is the box's inner right margin.
  draw_text_ext(box_x + box_w - margin, box_y + margin, text, -1, wrap);
  // Only the horizontal alignment is put back; the vertical alignment stays top and the colour
  // stays black.
  draw_set_halign(fa_left);

  if (!text_complete) return;
  real row_x = box_x + box_w - row_width;
  real row_y = box_y + 2 * margin + th + key_spacing;
  for (int i = 0; i < n; ++i) {
    real x = row_x + i * (key_size + key_spacing) + 15;
    // button_states has one entry per combo key because reset_button_states builds it from the
    // same combo.
    int state = button_states[std::size_t(i)];
    Sprite spr = get_key_sprite(st.combo[std::size_t(i)]);
    // A hidden key shows as blank until its state becomes 1.
    if (array_contains(st.hidden, i) && state != 1) spr = spr_key_blank;
    int colour = state == 1 ? c_lime : state == 2 ? c_red : c_white;
    draw_sprite_ext(spr, 0, x, row_y, 2, 2, 0, colour, 1);
  }
}

// Maps the four arrow key codes to their sprites; any other code gets the blank key.
Sprite get_key_sprite(int key) {
  if (key == vk_up) return spr_key_up;
  if (key == vk_down) return spr_key_down;
  if (key == vk_left) return spr_key_left;
  if (key == vk_right) return spr_key_right;
  return spr_key_blank;
}

void obj_origami_controller::reset_button_states() {
  button_states.clear();
  for (int i = 0; i < array_length(stage().combo); ++i) array_push(button_states, 0);
}

// timer_active is switched on here only when achivka is set; otherwise it keeps whatever value it
// had.
void obj_origami_controller::show_stage() {
  textbox_show = true;
  timer = 1800;
  if (achivka) timer_active = true;
  current_input = 0;
  reset_button_states();
  input_locked = false;
  text_progress = 0;
  text_timer = 0;
  text_complete = false;
  if (auto* paper = instance_find<obj_origami_paper>(0)) paper->image_index = current_stage;
}

void obj_origami_controller::complete_stage() {
  input_locked = true;
  timer_active = false;
  alarms[0] = 60;
}

// Sets every key to state 2, so draw_textbox draws the whole row red until alarm 1 fires after 30
// steps.
void obj_origami_controller::fail_input() {
  input_locked = true;
  for (int& s : button_states) s = 2;
  alarms[1] = 30;
}

void obj_origami_controller::fail_stage() {
  timer_active = false;
  alarms[2] = 60;
}

}  // namespace game
