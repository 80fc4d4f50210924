// The lesson controller: nine stages of a typed instruction and a row of arrow
// keys, a countdown per stage that costs the achievement once, and the paper.
// Depends on the engine layer, the globals, the room transition and the achievements.
#include "minigames/snowflake/lesson.h"

#include "assets.h"
#include "services/achievements.h"
#include "services/globals.h"
#include "services/room_transition.h"

namespace game {

using namespace eng;

// current_stage is a real, so it is cast to int before indexing.
const origami_stage& obj_origami_controller::stage() const {
  assert(current_stage >= 0 && current_stage < array_length(stages) && "a stage is being played");
  return stages[std::size_t(int(current_stage))];
}

void obj_origami_controller::create() {
  game_state = "playing";
  current_stage = 0;
  current_input = 0;
  timer_active = false;
  textbox_x = 1110;
  textbox_target_x = 960;
  textbox_show = false;
  display_set_gui_size(960, 540);
  input_locked = false;
  achivka = true;
  text_progress = 0;
  text_speed = 1;
  text_timer = 0;
  text_complete = false;
  sound_my_cooldown_timer = 0;
  // Each hidden entry is a position inside its own combo; the largest, 8, appears only in a stage
  // whose combo has nine keys.
  stages = {
      {"Учительница:\nИтак, дети! На носу Новый Год. Сегодня делаем бумажную снежинку. Повторяйте за мной!",
       {vk_up, vk_down, vk_left},
       {}},
      {"Учительница:\nТеперь аккуратно складываем пополам. Аккуратно!",
       {vk_right, vk_up, vk_left, vk_down},
       {}},
      {"Учительница:\nСгибаем уголки. Петров, убери жвачку! Все смотрим сюда!",
       {vk_left, vk_left, vk_up, vk_right, vk_down},
       {}},
      {"Учительница:\nДелаем надрез ножницами... Кто там шепчется на задней парте?!",
       {vk_up, vk_right, vk_down, vk_left, vk_up, vk_right},
       {2}},
      {"Учительница:\nТеперь сгибаем края. Катя! Это не лягушка, а снежинка! Внимание на доску!",
       {vk_down, vk_up, vk_left, vk_right, vk_down, vk_up, vk_left},
       {1, 4}},
      {"Учительница:\nФормируем узор... *За окном пролетел воробей* Дети! Я сказала смотреть сюда!",
       {vk_right, vk_right, vk_up, vk_down, vk_left, vk_up, vk_down, vk_right},
       {0, 3, 6}},
      {"Учительница:\nДоделываем лучики. Денис, положи линейку! Это не меч! Ещё чуть-чуть...",
       {vk_up, vk_left, vk_down, vk_right, vk_up, vk_left, vk_down, vk_right, vk_up},
       {2, 5, 7}},
      {"Учительница:\nПочти готово, дети! *Звонок на перемену* Нет-нет, сидим! Доделываем снежинку!",
       {vk_left, vk_right, vk_up, vk_down, vk_left, vk_right, vk_up, vk_down, vk_left},
       {1, 4, 8}},
      {"Учительница:\nПоследние надрезы и... Готово! Молодцы! У всех получилось? Мира, как ты умудрился вырезать печень?!",
       {vk_down, vk_up, vk_right, vk_left, vk_down, vk_up, vk_right, vk_left, vk_down},
       {0, 3, 6}},
  };
  // step indexes button_states by current_input, so it has to cover the current combo before any
  // key is read.
  button_states.clear();
  reset_button_states();
}

// create only fills in the data; the first stage is shown once the room starts.
void obj_origami_controller::room_start() { show_stage(); }

void obj_origami_controller::step() {
  if (global().pause) return;

  // Closes 15 percent of the gap each step: from 1110 toward 960 the box is at 1087.5 after one
  // step and never quite arrives.
  if (textbox_show) textbox_x = lerp(textbox_x, textbox_target_x, 0.15);

  // With text_speed 1 one character is added per step; text_progress is raised before
  // string_char_at reads, so positions run from 1 to the length. A click plays at most once per
  // 0.1 seconds, never for a space or line break.
  if (textbox_show && !text_complete) {
    text_timer += 1;
    if (text_timer >= text_speed) {
      text_timer = 0;
      const std::string& phrase = stage().phrase;
      if (text_progress < string_length(phrase)) {
        text_progress += 1;
        std::string ch = string_char_at(phrase, text_progress);
        if (ch != " " && ch != "\n" && sound_my_cooldown_timer <= 0) {
          audio_play_sound(snd_type_click, 1, false);
          sound_my_cooldown_timer = 0.1;
        }
      } else {
        text_complete = true;
      }
    }
  }

  // Real time, so the clicks keep their pace at any frame rate.
  if (sound_my_cooldown_timer > 0) sound_my_cooldown_timer -= delta_time() / 1000000;

  // The countdown ticks one unit per step, only once the instruction is fully typed; reaching zero
  // calls fail_stage.
  if (timer_active && text_complete && game_state == "playing") {
    timer -= 1;
    if (timer <= 0) fail_stage();
  }

  // Keys count only while playing, unlocked and with the text typed out; a step with no arrow
  // pressed ends here.
  if (game_state == "playing" && !input_locked && text_complete) {
    const std::vector<int>& combo = stage().combo;
    int expected = combo[std::size_t(int(current_input))];
    bool up = keyboard_check_pressed(vk_up), down = keyboard_check_pressed(vk_down);
    bool left = keyboard_check_pressed(vk_left), right = keyboard_check_pressed(vk_right);
    if (!(up || down || left || right)) return;
    // The last one tested wins: right over left over down over up.
    int pressed = -1;
    if (up) pressed = vk_up;
    if (down) pressed = vk_down;
    if (left) pressed = vk_left;
    if (right) pressed = vk_right;
    // A right key marks its slot 1 and moves on; the combo's last right key completes the stage.
    if (pressed == expected) {
      button_states[std::size_t(int(current_input))] = 1;
      current_input += 1;
      audio_play_sound(snd_success, 1, false);
      if (current_input >= array_length(combo)) complete_stage();
    } else {
      // Alarm 1 later puts the row back to its first key and clears input_locked.
      fail_input();
      audio_play_sound(snd_wrong_key, 1, false);
    }
  }
}

// Past the ninth stage the state becomes completed, the box hides, and case 3 ends the lesson
// room_speed * 2 steps later.
void obj_origami_controller::alarm(int n) {
  switch (n) {
    case 0:  // next stage
      current_stage += 1;
      if (current_stage < array_length(stages)) {
        show_stage();
      } else {
        game_state = "completed";
        textbox_show = false;
        alarms[3] = room_speed() * 2;
      }
      break;
    case 1:  // the row starts again after a wrong key
      current_input = 0;
      reset_button_states();
      input_locked = false;
      break;
    case 2:  // a countdown ran out
      // Only achivka and the sound change here; the stage itself goes on.
      achivka = false;
      audio_play_sound(snd_time_up, 10, false);
      break;
    case 3:  // the lesson is over
      global().done_snowflake = true;
      // The achievement needs every stage cleared before its countdown runs out, and is granted
      // once across plays.
      if (achivka && !global().origami_achiv) {
        the<obj_achiv_controller>().unlock_achievement("Оригами", spr_ach_origami);
        global().origami_achiv = true;
      }
      room_transition(rm_hub, 1, 60);
      global().story_stage = 2;
      break;
    default:
      break;
  }
}

void obj_origami_controller::draw() {
  // Once a countdown runs out, the marker stays for the rest of the room, since only create sets
  // achivka back.
  if (!achivka) draw_sprite(spr_origami_lost, 0, 85, 77);
}

void obj_origami_controller::draw_gui() {
  real gw = display_get_gui_width(), gh = display_get_gui_height();
  real sw = surface_get_width(application_surface), sh = surface_get_height(application_surface);
  // Fits the surface inside the GUI, keeping its shape, and centres it: a 640 by 480 surface in a
  // 960 by 540 GUI gets s = min(1.5, 1.125) = 1.125, drawing 720 wide with 120 pixels each side.
  real s = min(gw / sw, gh / sh);
  shader_set(sh_lesson);
  shader_set_uniform_f(shader_get_uniform(sh_lesson, "u_time"), {float(double(current_time() / 1000))});
  draw_surface_ext(application_surface, (gw - sw * s) / 2, (gh - sh * s) / 2, s, s, 0, c_white, 1);
  shader_reset();

  if (textbox_show) draw_textbox();

  if (timer_active && text_complete) {
    // Rounded up at 60 units a second: a timer of 301 shows 6 in black, 300 shows 5 in red.
    real secs = ceil(timer / 60);
    draw_set_colour(secs <= 5 ? c_red : c_black);
    draw_set_halign(fa_left);
    draw_set_valign(fa_top);
    draw_set_font(fnt_body);
    draw_text(226, 195, string(secs));
  }

  // After the last stage current_stage is one past it: the counter stays at the last.
  draw_set_font(fnt_body);
  draw_set_halign(fa_left);
  draw_set_valign(fa_top);
  draw_set_colour(c_black);
  draw_text(224, 179, string(min(current_stage + 1, array_length(stages))) + "/9");
}

// The paper shows frame 0 of its sprite and does not animate on its own.
void obj_origami_paper::create() {
  sprite_index = spr_origami_paper;
  image_index = 0;
  image_speed = 0;
}

}  // namespace game
