// The kitchen manager's recipes and states, and the salad buttons.
// Depends on the engine layer, the globals, the room transition, the text box
// and the handheld game.
#include "minigames/kitchen/kitchen.h"

#include "assets.h"
#include "minigames/kitchen/handheld.h"
#include "minigames/kitchen/textbox.h"
#include "services/globals.h"
#include "services/room_transition.h"

namespace game {

using namespace eng;

// The book's order is kept, and variable_struct_get_names returns keys in that order, so buttons
// run olivier, shuba, mimosa, minus those already made. Each item id has to equal an ingredient's
// my_id for CheckIngredient to tick it off.
recipe_book kitchen_recipes() {
  return recipe_book{{
      {"olivier",
       {"Оливье",
        {{{"potato", "Картошка"},
          {"sausage", "Докторская"},
          {"peas", "Горошек"},
          {"egg", "Яйца"},
          {"pickle", "Огурцы"},
          {"mayo", "Майонез"}}}}},
      {"shuba",
       {"Селедка под шубой",
        {{{"herring", "Селедка"}, {"beet", "Свекла"}, {"onion", "Лук"}, {"carrot", "Морковь"}, {"mayo", "Майонез"}}}}},
      {"mimosa",
       {"Мимоза",
        {{{"fish", "Рыбные консервы"},
          {"cheese", "Сыр"},
          {"onion", "Лук"},
          {"egg", "Яйца"},
          {"butter", "Сливочное масло"}}}}},
  }};
}

// The GUI is fixed at 1280 by 720 before alarm 0 lays out buttons from its size. The text box is
// kept by id and fetched with instance_get each time, so a box that is gone is skipped, not
// written to.
void obj_Kitchen_Manager::create() {
  display_set_gui_size(1280, 720);
  full = false;
  recipes = kitchen_recipes();
  completed_salads.clear();
  current_salad_key = "";
  current_items_needed = std::make_shared<std::vector<needed_item>>();
  state = "intro";
  auto* box = instance_create_layer<obj_TextBox>(room_width() / 2.0, 50, "UI");
  my_textbox = box->id();
  box->text_full = "Ну что, помощник... Что первым на стол поставим?";
  alarms[0] = 120;
}

void obj_Kitchen_Manager::alarm(int n) {
  if (n == 0) {
    // Only the intro or a finished salad leads to a choice; a firing while cooking or after the
    // finish does nothing.
    if (state != "intro" && state != "next_dish") return;
    state = "choice";
    std::vector<std::string> keys;
    for (const std::string& key : variable_struct_get_names(recipes)) {
      if (!array_contains(completed_salads, key)) array_push(keys, key);
    }
    int count = array_length(keys);
    real gw = display_get_gui_width(), gh = display_get_gui_height();
    real spacing = 250;
    // Centres the row: in a 1280-wide GUI with three salads left, x0 is 640 - 250 = 390, and
    // buttons, drawn centred on x, sit at 240, 490 and 740; with one left, at 490.
    real x0 = gw / 2 - ((count - 1) * spacing) / 2;
    for (int i = 0; i < count; ++i) {
      auto* b = instance_create_layer<obj_Button>(0, 0, "UI");
      b->x = x0 + i * spacing - 150;
      b->y = gh - 50;
      b->salad_key = keys[std::size_t(i)];
      b->label = variable_struct_get(recipes, b->salad_key).name;
    }
    // No salad left means all three are made, no button was created, and alarm 1 leaves for the
    // hub 120 steps later.
    if (count == 0) {
      state = "finish";
      if (auto* box = instance_get<obj_TextBox>(my_textbox)) {
        box->text_full = "Всё готово! Садись за стол!";
        box->is_recipe_mode = false;
        box->char_index = 0;
      }
      alarms[1] = 120;
    }
  } else if (n == 1) {
    room_transition(rm_hub, 1, 60);
    global().done_salad = true;
    global().story_stage = 4;
  }
}

// Destroys every button, including the one whose click called this, then hands the text box the
// same shared list, so each found flag CheckIngredient sets shows in the box with no further call.
// The key must be in the book, as variable_struct_get asserts.
void obj_Kitchen_Manager::StartCooking(const std::string& key) {
  current_salad_key = key;
  state = "cooking";
  eng::instance_destroy<obj_Button>();
  const recipe& r = variable_struct_get(recipes, key);
  // A new list rather than a cleared one, so no found flag of the last salad carries over.
  current_items_needed = std::make_shared<std::vector<needed_item>>();
  for (const std::string& item : variable_struct_get_names(r.items)) {
    array_push(*current_items_needed, needed_item{item, variable_struct_get(r.items, item), false});
  }
  if (auto* box = instance_get<obj_TextBox>(my_textbox)) {
    box->text_full = "Так, для салата '" + r.name + "' мне нужно:";
    box->recipe_items = current_items_needed;
    box->is_recipe_mode = true;
    box->char_index = 0;
  }
}

// Clicks outside cooking are ignored; a piece whose id is not needed or already found stays put,
// with no sound. Example: the sixth matching click for olivier leaves every entry found, so the
// key is recorded and alarm 0 offers the other two salads 60 steps later.
void obj_Kitchen_Manager::CheckIngredient(const std::string& item_id, InstId inst) {
  if (state != "cooking") return;
  bool all_found = true;
  // Every entry is visited, so "all found" is worked out over the whole list.
  for (needed_item& item : *current_items_needed) {
    if (item.id == item_id && !item.found) {
      item.found = true;
      eng::instance_destroy(inst);
      audio_play_sound(snd_success, 10, false);
    }
    if (!item.found) all_found = false;
  }
  if (!all_found) return;
  array_push(completed_salads, current_salad_key);
  state = "next_dish";
  if (auto* box = instance_get<obj_TextBox>(my_textbox)) {
    box->is_recipe_mode = false;
    box->text_full = "Отлично! Салат готов! Что дальше?";
    box->char_index = 0;
  }
  alarms[0] = 60;
}

void obj_Kitchen_Manager::key_press_space() {
  full = !full;
  window_set_fullscreen(full);
}

void obj_Button::create() {
  salad_key = "";
  label = "";
  is_hover = false;
  col_normal = 16777215;
  col_hover = 6610175;
}

// The hit box is the label width plus 40 by 60, centred on x and y in GUI coordinates, the size
// draw_gui draws; the font is set first because string_width measures with the current one.
void obj_Button::step() {
  if (global().pause) return;
  real mx = device_mouse_x_to_gui(0), my = device_mouse_y_to_gui(0);
  draw_set_font(fnt_body);
  real w = string_width(label) + 40, h = 60;
  is_hover = point_in_rectangle(mx, my, x - w / 2, y - h / 2, x + w / 2, y + h / 2);
  if (is_hover && mouse_check_button_pressed(mb_left)) {
    audio_play_sound(snd_button_click, 1, false);
    if (auto* manager = find<obj_Kitchen_Manager>()) manager->StartCooking(salad_key);
  }
}

void obj_Button::draw_gui() {
  if (instance_exists<obj_tetris>()) return;  // the handheld game covers the kitchen
  draw_set_font(fnt_body);
  real w = string_width(label) + 40, h = 60;
  draw_sprite_stretched_ext(spr_button_panel, 0, x - w / 2, y - h / 2, w, h, is_hover ? col_hover : col_normal, 1);
  draw_set_halign(fa_center);
  draw_set_valign(fa_middle);
  draw_set_colour(c_black);
  draw_text(x, y, label);
  draw_set_halign(fa_left);
  draw_set_valign(fa_top);
}

}  // namespace game
