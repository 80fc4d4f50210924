// The keepsakes' hover, click and highlight.
// Depends on the engine layer, the globals and the hub.
#include "story/keepsakes.h"

#include "assets.h"
#include "services/globals.h"
#include "story/hub.h"

namespace game {

using namespace eng;

// Maps the room's per-instance settings onto the fields and returns false for any other name,
// which tells the caller the setting was not taken; my_scene arrives as a number and is truncated
// to a room index.
bool obj_Memory_Item::apply_setting(std::string_view name, const Value& v) {
  if (name == "my_text") {
    my_text = v.as_string();
  } else if (name == "my_scene") {
    my_scene = Room(int(v.as_real()));
  } else if (name == "my_flag_name") {
    my_flag_name = v.as_string();
  } else if (name == "my_transition_text") {
    my_transition_text = v.as_string();
  } else {
    return false;
  }
  return true;
}

void obj_Memory_Item::create() {
  active = false;
  highlight_amount = 0;
}

void obj_Memory_Item::step() {
  // While paused, the highlight and the text box are left as they were.
  if (global().pause) return;
  auto& hub = the<obj_Hub_Manager>();
  if (hub.state != "interactive") {
    // Outside the interactive state, only the keepsake whose room the hub is moving to stays lit,
    // at 0.8; all the others go dark.
    highlight_amount = hub.state == "transition" && hub.target_room == my_scene ? 0.8 : 0;
    return;
  }
  auto* box = instance_get<obj_Hub_TextBox>(hub.my_textbox);
  if (!box) return;
  const std::string full = hub.base_phrase + " " + my_text;
  if (position_meeting(mouse_x(), mouse_y(), id())) {
    // The highlight eases toward 0.6 by a tenth of the remaining gap each step: 0, 0.06, 0.114,
    // and so on.
    highlight_amount = lerp(highlight_amount, 0.6, 0.1);
    // The text is set only when it changes, and typing starts after the base phrase, so only this
    // keepsake's words type out.
    if (box->text_to_show != full) {
      box->text_to_show = full;
      box->char_index = string_length(hub.base_phrase);
      box->last_char_index = string_length(hub.base_phrase);
    }
    if (mouse_check_button_pressed(mb_left)) {
      hub.state = "transition";
      hub.target_room = my_scene;
      box->text_to_show = my_transition_text;
      box->char_index = 0;
      box->last_char_index = 0;
    }
  } else {
    highlight_amount = 0;
    // The base phrase is restored only if the box still shows this keepsake's text, so leaving one
    // keepsake does not wipe text that another has just set.
    if (box->text_to_show == full) {
      box->text_to_show = hub.base_phrase;
      box->char_index = string_length(hub.base_phrase);
    }
  }
}

void obj_Memory_Item::draw() {
  // The highlight shader is used only for active keepsakes above 0.01; its colour depends on
  // whether the global named by my_flag_name is truthy, and its amount follows highlight_amount.
  if (active && highlight_amount > 0.01) {
    shader_set(sh_highlight);
    Uniform u_color = shader_get_uniform(sh_highlight, "u_color");
    Uniform u_amount = shader_get_uniform(sh_highlight, "u_amount");
    bool done = variable_global_get(my_flag_name).truthy();
    if (done) {
      shader_set_uniform_f(u_color, {0.0f, 1.0f, 0.5f});
    } else {
      shader_set_uniform_f(u_color, {1.0f, 1.0f, 0.0f});
    }
    shader_set_uniform_f(u_amount, {float(double(highlight_amount))});
    draw_self();
    shader_reset();
  } else {
    draw_self();
  }
}

}  // namespace game
