// Hover names, clicks and the fridge's door and rumble.
// Depends on the engine layer, the globals, the achievements and the manager.
#include "minigames/kitchen/ingredients.h"

#include "assets.h"
#include "minigames/kitchen/kitchen.h"
#include "services/achievements.h"
#include "services/globals.h"

namespace game {

using namespace eng;

bool obj_Ingredient::apply_setting(std::string_view name, const Value& v) {
  if (name == "my_id") {
    my_id = v.as_string();
  } else if (name == "my_name") {
    my_name = v.as_string();
  } else if (name == "is_in_fridge") {
    is_in_fridge = v.truthy();
  } else if (name == "is_on_fridge") {
    is_on_fridge = v.truthy();
  } else if (name == "is_easter_egg") {
    is_easter_egg = v.truthy();
  } else {
    return false;
  }
  return true;
}

void obj_Ingredient::create() {
  image_speed = 0;
  hover_active = false;
  hover_text_current = "";
  hover_char_index = 0;
  hover_speed = 0.5;
}

void obj_Ingredient::step() {
  if (global().pause) return;
  // The query follows instance order, so an invisible piece in the closed
  // fridge can be the one under the cursor: it types, but draws no label.
  // Only a piece under the cursor can be the answer, so the others skip the
  // query (the same result at a fraction of the cost).
  const real mx = mouse_x(), my = mouse_y();
  if (position_meeting(mx, my, id()) && instance_position<obj_Ingredient>(mx, my) == id()) {
    hover_active = true;
    if (hover_char_index < string_length(my_name)) {
      hover_char_index += hover_speed;
      hover_text_current = string_copy(my_name, 1, floor(hover_char_index));
    }
  } else {
    hover_active = false;
    hover_char_index = 0;
    hover_text_current = "";
  }
  if (const obj_Fridge* fridge = find<obj_Fridge>()) {
    visible = is_in_fridge ? fridge->image_index == 1 : true;
    if (is_in_fridge || is_on_fridge) {
      x = xstart + (fridge->x - fridge->base_x) * 1.2;
      y = ystart + (fridge->y - fridge->base_y) * 1.2;
    }
  }
}

void obj_Ingredient::left_pressed() {
  if (global().pause) return;
  if (!visible) return;
  if (is_easter_egg && !global().kitchen_secret_found) {
    the<obj_achiv_controller>().unlock_achievement("GameJam", spr_ach_jam);
    global().kitchen_secret_found = true;
    instance_destroy();
    return;
  }
  if (auto* manager = find<obj_Kitchen_Manager>()) manager->CheckIngredient(my_id, id());
}

void obj_Ingredient::draw_gui() {
  if (!hover_active || hover_text_current == "") return;
  draw_set_font(fnt_body);
  real mx = device_mouse_x_to_gui(0), my = device_mouse_y_to_gui(0);
  const real m = 8;
  real tw = string_width(hover_text_current), th = string_height(hover_text_current);
  real bx = mx + 20, by = my - 20;
  if (bx + tw + m > display_get_gui_width()) bx = mx - tw - 20;
  if (by - m < 0) by = my + 20;
  draw_set_colour(c_black);
  draw_set_alpha(0.8);
  draw_roundrect_ext(bx - m, by - m, bx + tw + m, by + th + m, 10, 10, false);
  draw_set_alpha(1);
  draw_set_colour(c_white);
  draw_set_halign(fa_left);
  draw_set_valign(fa_top);
  draw_text(bx, by, hover_text_current);
}

void obj_Fridge::create() {
  image_speed = 0;
  image_index = 0;
  shake_amount = 0;
  shake_timer = 0;
  base_x = x;
  base_y = y;
}

void obj_Fridge::step() {
  if (global().pause) return;
  if (shake_timer > 0) {
    shake_timer -= 1;
    x = base_x + random_range(-shake_amount, shake_amount);
    y = base_y + random_range(-shake_amount, shake_amount);
    if (!audio_is_playing(snd_fridge_rumble)) {
      // The pitch is set once, as the rumble starts: higher for the door.
      SoundInst s = audio_play_sound(snd_fridge_rumble, 5, false);
      audio_sound_pitch(s, 0.8 + 0.4 * shake_amount);
    }
  } else {
    x = base_x;
    y = base_y;
    if (audio_is_playing(snd_fridge_rumble)) audio_stop_sound(snd_fridge_rumble);
    if (irandom(200) == 1) {
      shake_timer = 30;
      shake_amount = 0.5;
    }
  }
}

void obj_Fridge::left_pressed() {
  if (global().pause) return;
  // A visible piece of food under the cursor takes the click for itself.
  if (const Instance* food = instance_get(instance_position<obj_Ingredient>(mouse_x(), mouse_y()))) {
    if (food->visible) return;
  }
  image_index = image_index == 0 ? 1 : 0;
  audio_play_sound(snd_clack, 10, false);
  shake_timer = 15;
  shake_amount = 1;
}

void obj_dekal::step() {
  const obj_Fridge* fridge = find<obj_Fridge>();
  if (!fridge) return;
  if (fridge->image_index == 1) {
    visible = false;
  } else {
    visible = true;
    x = xstart + (fridge->x - fridge->base_x) * 1.2;
    y = ystart + (fridge->y - fridge->base_y) * 1.2;
  }
}

}  // namespace game
