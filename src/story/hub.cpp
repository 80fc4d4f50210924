// The hub manager's story and the text box that types it. The text box types
// in Draw GUI, so it goes on typing while the game is paused.
// Depends on the engine layer, the globals, the room transition and the keepsakes.
#include "story/hub.h"

#include "assets.h"
#include "services/globals.h"
#include "services/room_transition.h"
#include "story/keepsakes.h"

namespace game {

using namespace eng;

// Drives the hub's story as a state machine kept in the manager's state string. Alarm 0, set to
// 120 steps in Create, creates the text box and starts either the intro lines or, when story_stage
// is not zero, the line for that stage. In step, each left click either completes the line being
// typed or moves the story on. The intro walks through lines and then enters interactive, which
// shows base_phrase and activates every memory item; post_game_intro enters interactive directly,
// and transition starts the room change. The text box types itself in Draw GUI and reports
// finished_typing, which the manager reads.
void obj_Hub_Manager::create() {
  // Every GUI position used below is in this 960 by 540 space.
  display_set_gui_size(960, 540);
  lines = {
      "Дрожащими руками с лёгкостью отклеился пожелтевший скотч на картонной сундрикке",
      "Запах старой бумаги и нафталина...",
      "Внутри - отголоски счастливого советского детства.",
  };
  current_line = 0;
  state = "intro";
  base_phrase = "Взглянув на...";
  my_textbox = InstId();
  target_room = Room();
  // Entry 0 is empty because stage 0 uses lines instead; stage n shows entry n.
  post_game_lines = {
      "",
      "Рыжий разбойник чуть не устроил катастрофу свалив ёлку. Мама так кричала!",
      "Марь Иванна поставила мне пятёрку за старание",
      "Когда я наконец справлялся, отец гордо кивал -Молодец, сынок ",
      "Кухня пахла майонезом и варёной колбасой... Новый год начинался там.",
  };
  alarms[0] = 120;
}

void obj_Hub_Manager::alarm(int n) {
  if (n != 0) return;
  auto* box = instance_create_layer<obj_Hub_TextBox>(0, 0, "UI");
  my_textbox = box->id();
  if (global().story_stage == 0) {
    state = "intro";
    box->text_to_show = lines[0];
  } else {
    state = "post_game_intro";
    // The stage is clamped into the table, so stage 7 shows entry 4, the last one.
    int i = int(clamp(global().story_stage, 0, array_length(post_game_lines) - 1));
    box->text_to_show = post_game_lines[std::size_t(i)];
  }
  box->char_index = 0;
  box->last_char_index = 0;
}

void obj_Hub_Manager::enter_interactive() {
  state = "interactive";
  if (auto* box = instance_get<obj_Hub_TextBox>(my_textbox)) {
    box->text_to_show = base_phrase;
    box->char_index = 0;
    box->last_char_index = 0;
  }
  // Memory items are activated only here, after the last intro or post-game line is dismissed.
  with<obj_Memory_Item>([](obj_Memory_Item& m) { m.active = true; });
}

void obj_Hub_Manager::step() {
  if (global().pause) return;
  if (my_textbox.none()) return;
  auto* box = instance_get<obj_Hub_TextBox>(my_textbox);
  if (!box || state == "interactive" || !mouse_check_button_pressed(mb_left)) return;

  // Setting char_index to the full length makes the box's next Draw GUI show the whole line and
  // set finished_typing.
  auto complete = [box] { box->char_index = string_length(box->text_to_show); };
  if (state == "intro") {
    // A click first finishes the line being typed; only a click after typing has ended moves on.
    if (!box->finished_typing) {
      complete();
      return;
    }
    current_line += 1;
    if (current_line < array_length(lines)) {
      box->text_to_show = lines[std::size_t(int(current_line))];
      box->char_index = 0;
      box->last_char_index = 0;
    } else {
      enter_interactive();
    }
  } else if (state == "post_game_intro") {
    if (!box->finished_typing) {
      complete();
    } else {
      enter_interactive();
    }
  } else if (state == "transition") {
    if (!box->finished_typing) {
      complete();
    } else {
      room_transition(target_room, 1, 60);
    }
  }
}

void obj_Hub_TextBox::create() {
  text_to_show = "";
  text_current = "";
  char_index = 0;
  typing_speed = 0.4;
  finished_typing = false;
  last_char_index = 0;
  box_height = 150;
  padding = 20;
  cursor_anim_frame = 0;
}

void obj_Hub_TextBox::draw_gui() {
  real gw = display_get_gui_width(), gh = display_get_gui_height();
  draw_sprite_stretched(spr_hub_panel, 0, 0, gh - box_height, gw / 2, box_height);

  int length = string_length(text_to_show);
  // char_index grows by 0.4 per frame, so a character appears about every 2.5 frames; after 3
  // frames it is about 1.2 and one character shows.
  if (char_index < length) {
    char_index += typing_speed;
    // string_copy counts from 1, so floor(char_index) is the number of characters shown.
    text_current = string_copy(text_to_show, 1, floor(char_index));
    finished_typing = false;
    // The click sound plays once per new whole character rather than once per frame, spaces stay
    // silent, and the pitch varies between 0.9 and 1.1.
    if (floor(char_index) > last_char_index) {
      if (string_char_at(text_to_show, floor(char_index)) != " ") {
        SoundInst s = audio_play_sound(snd_type_click, 1, false);
        audio_sound_pitch(s, random_range(0.9, 1.1));
      }
      last_char_index = floor(char_index);
    }
  } else {
    text_current = text_to_show;
    finished_typing = true;
    last_char_index = length;
  }

  draw_set_font(fnt_body);
  draw_set_colour(c_black);
  draw_set_halign(fa_left);
  draw_set_valign(fa_top);
  draw_text_ext(padding, gh - box_height + padding, text_current, 25, (gw - 2 * padding) / 2);

  if (finished_typing) {
    const std::string& state = the<obj_Hub_Manager>().state;
    // The continue sign shows only in the states where a click moves the story on; in interactive,
    // step ignores clicks.
    if (state == "intro" || state == "post_game_intro" || state == "transition") {
      // At 0.02 per frame, the sign moves to its next sub-image every 50 frames.
      cursor_anim_frame += 0.02;
      draw_sprite_ext(spr_continue, cursor_anim_frame, (gw - sprite_get_width(spr_continue) - 20) / 2, gh - 90,
                      0.7, 0.7, 0, c_white, 1);
    }
  } else {
    // Reset so that the sign for each new line starts from its first frame.
    cursor_anim_frame = 0;
  }
}

}  // namespace game
