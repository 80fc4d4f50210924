// The paper-snowflake lesson on the real data file: typing, the arrow keys,
// the countdown, the teacher's box and the way back to the attic.
#include <gtest/gtest.h>

#include <algorithm>

#include "assets.h"
#include "game_fixture.h"
#include "minigames/snowflake/lesson.h"
#include "services/achievements.h"
#include "services/room_transition.h"

using namespace eng;
using namespace game;
using scenario::count_of;
using scenario::sounds_played;

namespace {

obj_origami_controller& lesson() { return the<obj_origami_controller>(); }

// The lesson at a frame rate of the test's choosing; its first step has run.
std::unique_ptr<HeadlessGame> lesson_at(int fps) {
  // The frame rate is set before the room change, so the lesson's first step already runs at it.
  auto g = scenario::start();
  g->backend().set_frame_rate(fps);
  room_goto(rm_game_2);
  g->step();
  return g;
}

// Keys held down together in the next step (and let go in the one after).
void press(HeadlessGame& g, const std::vector<int>& keys) {
  // Every key goes down in the coming step and its release is queued for the step after, so keys
  // pushed together count as pressed in the same single step.
  for (int k : keys) g.backend().push({InputEvent::key_down, 0, 0, k});
  for (int k : keys) g.backend().push_later({InputEvent::key_up, 0, 0, k});
  g.step();
}
void press(HeadlessGame& g, int key) { press(g, std::vector<int>{key}); }

// Steps until the phrase is typed; the step that completes it has run.
void finish_typing(HeadlessGame& g) {
  // The 400-step bound stops a phrase that never completes from hanging the test; the ASSERT then
  // fails, though in a void helper it returns only from here and the caller goes on.
  for (int k = 0; k < 400 && !lesson().text_complete; ++k) g.step();
  ASSERT_TRUE(lesson().text_complete);
}

// The expected key codes of the current stage, in order; valid only while current_stage indexes an
// existing stage.
const std::vector<int>& combo() { return lesson().stages[std::size_t(int(lesson().current_stage))].combo; }

// Types the current stage, presses its row right and waits for the next stage.
void play_stage(HeadlessGame& g) {
  // The row's last key arms the alarm that starts the next stage 60 steps later, and that stage
  // types its first character in the same step, so play_stage returns just after it.
  finish_typing(g);
  std::vector<int> keys = combo();
  for (int k : keys) press(g, k);
  g.step(60);
}

// One key icon as drawn: sprite index, blend colour and GUI position.
struct Icon {
  int sprite, colour;
  double x, y;
};

// The key icons drawn in the last frame, left to right.
std::vector<Icon> key_icons(const HeadlessGame& g) {
  // Every GUI sprite whose index lies from spr_key_down to spr_key_up counts as a key icon, the
  // blank one included as the hidden-key tests show; each must be drawn at scale 2.
  std::vector<Icon> out;
  for (const auto& c : g.draws()) {
    if (c.kind == DrawKind::sprite && c.target == DrawTarget::gui && c.sprite >= spr_key_down.index &&
        c.sprite <= spr_key_up.index) {
      EXPECT_EQ(c.xscale, 2);
      EXPECT_EQ(c.yscale, 2);
      out.push_back({c.sprite, c.colour, c.x, c.y});
    }
  }
  return out;
}

const DrawCmd* plate(const HeadlessGame& g) {
  for (const auto& c : g.draws()) {
    if (c.kind == DrawKind::sprite_stretched && c.sprite == spr_teacher_box.index) return &c;
  }
  return nullptr;
}

// The teacher's words: the one text drawn right-aligned.
const DrawCmd* phrase_text(const HeadlessGame& g) {
  for (const auto& c : g.draws()) {
    if (c.kind == DrawKind::text && c.halign == fa_right) return &c;
  }
  return nullptr;
}

// Texts are told apart by their exact GUI position: the countdown at (226, 195) and the stage
// counter at (224, 179).
const DrawCmd* text_at(const HeadlessGame& g, double x, double y) {
  for (const auto& c : g.draws()) {
    if (c.kind == DrawKind::text && c.target == DrawTarget::gui && c.x == x && c.y == y) return &c;
  }
  return nullptr;
}
const DrawCmd* countdown(const HeadlessGame& g) { return text_at(g, 226, 195); }
const DrawCmd* stage_counter(const HeadlessGame& g) { return text_at(g, 224, 179); }

// The mark is drawn in the room, not the GUI, at (85, 77); the countdown tests show it appears
// only once the achievement is lost.
bool mark_drawn(const HeadlessGame& g) {
  return std::any_of(g.draws().begin(), g.draws().end(), [](const DrawCmd& c) {
    return c.sprite == spr_origami_lost.index && c.target == DrawTarget::room && c.x == 85 && c.y == 77;
  });
}

}  // namespace

// --- typing and the keys

TEST(SnowflakeLesson, RoomStartShowsTheFirstStageAndTheBoxSlidesIn) {
  auto g = scenario::start_in(rm_game_2);
  auto& c = lesson();
  EXPECT_EQ(display_get_gui_width(), 960);
  EXPECT_EQ(display_get_gui_height(), 540);
  EXPECT_TRUE(c.textbox_show);
  EXPECT_TRUE(c.timer_active);  // armed, but it waits for the phrase
  // 1800 steps show as 30 once divided by 60 and rounded up.
  EXPECT_EQ(c.timer, 1800);
  EXPECT_EQ(c.button_states, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(the<obj_origami_paper>().image_index, 0);
  EXPECT_EQ(the<obj_origami_paper>().image_speed, 0);
  // The box starts at x 1110 and slides 15% of its remaining way to 960 each step: one step gives
  // 1110 - 150·0.15 = 1087.5, and after 61 steps the gap is 150·0.85^61, about 0.007.
  EXPECT_NEAR(double(c.textbox_x), 1110 - 150 * 0.15, 1e-9);  // one step of the slide
  g->step(60);
  EXPECT_NEAR(double(c.textbox_x), 960, 0.01);
  EXPECT_EQ(countdown(*g), nullptr);  // not while typing
}

TEST(SnowflakeLesson, TypingCompletesTheStepAfterTheLastCharacterAndThatStepAlreadyCountsTimeAndKeys) {
  auto g = scenario::start_in(rm_game_2);
  auto& c = lesson();
  int len = string_length(c.stages[0].phrase);
  EXPECT_EQ(c.text_progress, 1);  // the room's first step typed one character
  // text_progress grows by one per step, so len - 2 more steps leave it at len - 1 and the next
  // step types the last character.
  g->step(len - 2);
  std::size_t from = rt().audio_log().size();
  press(*g, vk_up);  // the step of the last character: still typing, so the key is lost
  EXPECT_EQ(c.text_progress, len);
  EXPECT_FALSE(c.text_complete);
  EXPECT_EQ(c.current_input, 0);
  EXPECT_EQ(c.timer, 1800);
  EXPECT_EQ(key_icons(*g).size(), 0u);
  // The step after the last character sets text_complete and in that same step counts the timer
  // down to 1799 and takes the up arrow, the first key of stage 0.
  press(*g, vk_up);
  EXPECT_TRUE(c.text_complete);
  EXPECT_EQ(c.timer, 1799);
  EXPECT_EQ(c.current_input, 1);
  EXPECT_EQ(c.button_states, (std::vector<int>{1, 0, 0}));
  auto played = sounds_played(rt(), from);
  EXPECT_EQ(count_of(played, snd_success.index), 1);
  EXPECT_EQ(count_of(played, snd_wrong_key.index), 0);
  ASSERT_NE(countdown(*g), nullptr);
  EXPECT_EQ(countdown(*g)->text, "30");  // ceil(1799 / 60)
  EXPECT_EQ(key_icons(*g).size(), 3u);
}

TEST(SnowflakeLesson, SeveralArrowsInOneStepCountAsRightOverLeftOverDownOverUp) {
  struct Case {
    std::vector<int> keys;
    int counts;
  };
  // Each case lists keys pressed in one step and the key that counts. Every key of a case is made
  // the expected first key in turn: only the one that counts advances current_input, any other is
  // judged wrong and locks the row.
  const Case cases[] = {
      {{vk_left, vk_right}, vk_right},
      {{vk_up, vk_down}, vk_down},
      {{vk_down, vk_left}, vk_left},
      {{vk_up, vk_right}, vk_right},
      {{vk_right, vk_down, vk_up, vk_left}, vk_right},
  };
  for (const Case& k : cases) {
    for (int expected : k.keys) {
      auto g = scenario::start_in(rm_game_2);
      finish_typing(*g);
      lesson().stages[0].combo[0] = expected;
      std::size_t from = rt().audio_log().size();
      press(*g, k.keys);
      bool right = expected == k.counts;
      EXPECT_EQ(lesson().current_input, right ? 1 : 0) << k.keys.size() << " keys, expected " << expected;
      EXPECT_EQ(lesson().input_locked, !right) << k.keys.size() << " keys, expected " << expected;
      EXPECT_EQ(sounds_played(rt(), from).size(), 1u);  // one key, one sound
    }
  }
}

TEST(SnowflakeLesson, KeysAreIgnoredSilentlyWhileTypingLockedOrWaitingForTheNextStage) {
  auto g = scenario::start_in(rm_game_2);
  auto& c = lesson();
  std::size_t from = rt().audio_log().size();
  for (int k = 0; k < 20; ++k) press(*g, vk_up);  // typing
  press(*g, vk_space);
  EXPECT_EQ(c.current_input, 0);
  finish_typing(*g);
  press(*g, vk_space);  // not an arrow: never looked at
  EXPECT_FALSE(c.input_locked);
  auto keys = [&] { return count_of(sounds_played(rt(), from), snd_success.index) +
                           count_of(sounds_played(rt(), from), snd_wrong_key.index); };
  EXPECT_EQ(keys(), 0);

  press(*g, vk_down);  // wrong: the row locks for 30 steps
  EXPECT_EQ(c.button_states, (std::vector<int>{2, 2, 2}));
  // Stage 0 wants up first, so down is wrong. The 29 presses that follow fall inside the lock and
  // make no sound; the 30th step after the wrong key runs Alarm 1, which unlocks and clears the
  // colours.
  for (int k = 0; k < 29; ++k) press(*g, k % 2 ? vk_up : vk_left);
  EXPECT_TRUE(c.input_locked);
  EXPECT_EQ(c.current_input, 0);
  EXPECT_EQ(c.button_states, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(keys(), 1);

  g->step();  // Alarm 1
  EXPECT_FALSE(c.input_locked);
  EXPECT_EQ(c.button_states, (std::vector<int>{0, 0, 0}));
  // Up, down, left completes stage 0, four key sounds with the wrong one. The row's end arms Alarm
  // 0 at 60, so the 59 right arrows are ignored and the 60th step starts stage 1.
  for (int k : {vk_up, vk_down, vk_left}) press(*g, k);
  EXPECT_EQ(keys(), 4);
  for (int k = 0; k < 59; ++k) press(*g, vk_right);  // the row is done: the next stage waits
  EXPECT_EQ(c.current_stage, 0);
  EXPECT_EQ(c.button_states, (std::vector<int>{1, 1, 1}));  // still green
  EXPECT_EQ(keys(), 4);
  press(*g, vk_right);  // Alarm 0 starts stage 1, whose phrase is typed first
  EXPECT_EQ(c.current_stage, 1);
  EXPECT_EQ(c.text_progress, 1);
  EXPECT_EQ(keys(), 4);
}

TEST(SnowflakeLesson, AWrongLastKeyRedsTheWholeRowAndTheCountdownRunsThroughTheLock) {
  auto g = scenario::start_in(rm_game_2);
  auto& c = lesson();
  finish_typing(*g);
  // Stage 0 is up, down, left; the first two are right, and right in place of left reds even the
  // two green keys.
  press(*g, vk_up);
  press(*g, vk_down);
  EXPECT_EQ(c.button_states, (std::vector<int>{1, 1, 0}));
  real before = c.timer;
  std::size_t from = rt().audio_log().size();
  press(*g, vk_right);
  EXPECT_EQ(c.button_states, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_wrong_key.index), 1);
  for (const Icon& i : key_icons(*g)) EXPECT_EQ(i.colour, c_red);
  // The countdown goes on through the lock: the wrong press's own step and 29 more take 30 from
  // the timer, and the unlocking step a 31st.
  g->step(29);
  EXPECT_TRUE(c.input_locked);
  EXPECT_EQ(c.timer, before - 30);
  g->step();
  EXPECT_EQ(c.timer, before - 31);
  EXPECT_EQ(c.current_input, 0);
  EXPECT_FALSE(c.input_locked);
  for (const Icon& i : key_icons(*g)) EXPECT_EQ(i.colour, c_white);
  press(*g, vk_up);  // the row starts again from its first key
  EXPECT_EQ(c.current_input, 1);
}

TEST(SnowflakeLesson, AfterAWrongKeyHiddenKeysAreRedBlanksThenBlankAgain) {
  auto g = scenario::start_in(rm_game_2);
  // Three stages played put the lesson in stage 3, whose row up, right, down, left, up, right
  // hides position 2.
  for (int s = 0; s < 3; ++s) play_stage(*g);
  auto& c = lesson();
  ASSERT_EQ(c.current_stage, 3);
  EXPECT_EQ(the<obj_origami_paper>().image_index, 3);
  finish_typing(*g);
  auto icons = key_icons(*g);
  ASSERT_EQ(icons.size(), 6u);
  EXPECT_EQ(icons[2].sprite, spr_key_blank.index);  // position 2 hides its down arrow
  EXPECT_EQ(icons[2].colour, c_white);
  EXPECT_EQ(icons[0].sprite, spr_key_up.index);
  EXPECT_EQ(icons[1].sprite, spr_key_right.index);

  press(*g, vk_up);
  press(*g, vk_right);
  press(*g, vk_down);  // pressed right: the arrow shows, green
  icons = key_icons(*g);
  EXPECT_EQ(icons[2].sprite, spr_key_down.index);
  EXPECT_EQ(icons[2].colour, c_lime);
  EXPECT_EQ(icons[3].colour, c_white);

  press(*g, vk_up);  // wrong: left was expected
  icons = key_icons(*g);
  EXPECT_EQ(icons[2].sprite, spr_key_blank.index);
  for (const Icon& i : icons) EXPECT_EQ(i.colour, c_red);

  // 30 steps after the wrong key the lock lifts; the hidden key shows blank again and the row
  // starts over.
  g->step(30);
  icons = key_icons(*g);
  EXPECT_EQ(icons[2].sprite, spr_key_blank.index);
  for (const Icon& i : icons) EXPECT_EQ(i.colour, c_white);
  EXPECT_EQ(c.current_input, 0);
}

// --- the countdown

TEST(SnowflakeLesson, TheCountdownTurnsRedAtFiveAndItsFirstExpiryCostsTheAchievementForGood) {
  auto g = scenario::start_in(rm_game_2);
  auto& c = lesson();
  finish_typing(*g);
  ASSERT_NE(countdown(*g), nullptr);
  EXPECT_EQ(countdown(*g)->text, "30");
  EXPECT_EQ(countdown(*g)->colour, c_black);
  while (c.timer > 301) g->step();
  // The loop stops at 301 steps left, which rounds up to 6; the next step reaches 300, the first
  // shown as 5 and in red.
  EXPECT_EQ(countdown(*g)->text, "6");
  EXPECT_EQ(countdown(*g)->colour, c_black);
  g->step();
  EXPECT_EQ(countdown(*g)->text, "5");
  EXPECT_EQ(countdown(*g)->colour, c_red);
  EXPECT_EQ(countdown(*g)->font, fnt_body.index);
  // 299 steps later one step remains, shown as 1; the next reaches 0.
  g->step(299);
  EXPECT_EQ(countdown(*g)->text, "1");
  std::size_t from = rt().audio_log().size();
  g->step();  // out of time: the countdown stops and disappears
  EXPECT_FALSE(c.timer_active);
  EXPECT_EQ(countdown(*g), nullptr);
  EXPECT_FALSE(c.input_locked);
  // The achievement is lost 60 steps after expiry, not at it: achivka still holds after 59 steps
  // and the mark appears on the 60th, with one time-up sound.
  g->step(59);
  EXPECT_TRUE(c.achivka);
  EXPECT_FALSE(mark_drawn(*g));
  g->step();
  EXPECT_FALSE(c.achivka);
  EXPECT_TRUE(mark_drawn(*g));
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_time_up.index), 1);

  for (int k : {vk_up, vk_down, vk_left}) press(*g, k);  // the stage can still be finished
  g->step(60);
  EXPECT_EQ(c.current_stage, 1);
  finish_typing(*g);
  EXPECT_FALSE(c.timer_active);  // and the next has no countdown
  EXPECT_EQ(countdown(*g), nullptr);
  // 2000 further steps bring no second time-up sound.
  g->step(2000);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_time_up.index), 1);
  EXPECT_TRUE(mark_drawn(*g));
}

TEST(SnowflakeLesson, ARowDoneInTheExpiryStepStartsTheNextStageWithACountdownThatCanRunOutAgain) {
  auto g = scenario::start_in(rm_game_2);
  auto& c = lesson();
  finish_typing(*g);
  press(*g, vk_up);
  press(*g, vk_down);
  while (c.timer > 1) g->step();
  std::size_t from = rt().audio_log().size();
  press(*g, vk_left);  // the countdown reaches 0 and the row completes in one step
  EXPECT_FALSE(c.timer_active);
  EXPECT_TRUE(c.input_locked);
  // Both the next-stage Alarm 0 and the expiry Alarm 2 are armed at 60 in that one step.
  EXPECT_EQ(c.alarms[0], 60);
  EXPECT_EQ(c.alarms[2], 60);
  g->step(60);  // Alarm 0 before Alarm 2: the new stage still gets a countdown
  EXPECT_EQ(c.current_stage, 1);
  EXPECT_TRUE(c.timer_active);
  EXPECT_FALSE(c.achivka);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_time_up.index), 1);
  finish_typing(*g);
  // The step that completed typing already counted 1; 1799 more empty the new countdown, and the
  // second time-up sound comes 60 steps later.
  g->step(1799);
  EXPECT_FALSE(c.timer_active);
  g->step(60);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_time_up.index), 2);
  // Played out, the lesson ends without the achievement.
  play_stage(*g);
  while (c.current_stage < 8) play_stage(*g);
  finish_typing(*g);
  std::vector<int> keys = combo();
  for (int k : keys) press(*g, k);
  g->step(180);
  // Without the achievement the lesson still sets done_snowflake and story_stage 2 and starts one
  // transition, but queues no toast and leaves origami_achiv false.
  EXPECT_TRUE(global().done_snowflake);
  EXPECT_EQ(global().story_stage, 2);
  EXPECT_FALSE(global().origami_achiv);
  EXPECT_TRUE(the<obj_achiv_controller>().ach_queue.empty());
  EXPECT_EQ(instance_number<obj_room_transition>(), 1);
}

// --- the teacher's box

TEST(SnowflakeLesson, TheBoxIsAsWideAsItsTextOrItsRowAndGrowsByNinetyForTheKeys) {
  // Row widths are 80 per key less 30: 3 keys give 210, 9 keys 690; stages 6 to 8 all have nine.
  const int row_width[9] = {210, 290, 370, 450, 530, 610, 690, 690, 690};
  auto g = scenario::start_in(rm_game_2);
  auto& c = lesson();
  for (int s = 0; s < 9; ++s) {
    SCOPED_TRACE(s);
    ASSERT_EQ(c.current_stage, s);
    double last_h = 0;
    while (!c.text_complete) {  // while typing: never narrower than the row, growing downwards
      const DrawCmd* p = plate(*g);
      ASSERT_NE(p, nullptr);
      const DrawCmd* t = phrase_text(*g);
      // While typing, the box is at least the row plus 20 wide and its height tracks the text plus
      // 20, never shrinking from step to step.
      EXPECT_GE(p->w, row_width[s] + 20 - 1e-9);
      EXPECT_GE(p->h, last_h);
      EXPECT_NEAR(p->h, t->layout.height + 20, 1e-9);
      last_h = p->h;
      g->step();
    }
    const DrawCmd* p = plate(*g);
    const DrawCmd* t = phrase_text(*g);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, c.stages[std::size_t(s)].phrase);
    EXPECT_EQ(t->wrap_width, row_width[s]);
    EXPECT_EQ(t->font, fnt_body.index);
    // Finished, the box is the widest of text plus 20, row plus 20 and 150, and 90 taller for the
    // key row: text height plus 110. Its right edge sits at textbox_x.
    EXPECT_NEAR(p->w, std::max({t->layout.width + 20, row_width[s] + 20.0, 150.0}), 1e-9);
    EXPECT_NEAR(p->h, t->layout.height + 110, 1e-9);
    EXPECT_NEAR(p->x + p->w, double(c.textbox_x), 1e-9);
    EXPECT_EQ(p->y, 1);
    EXPECT_NEAR(t->x, p->x + p->w - 10, 1e-9);
    EXPECT_NEAR(t->y, 11, 1e-9);
    auto icons = key_icons(*g);
    ASSERT_EQ(int(icons.size()), array_length(c.stages[std::size_t(s)].combo));
    double row_x = double(c.textbox_x) - row_width[s];
    for (std::size_t i = 0; i < icons.size(); ++i) {
      // Icon i stands at the row's left edge plus 80·i + 15, and every icon at y = box top 1 + 20
      // + text height + 30.
      EXPECT_NEAR(icons[i].x, row_x + 80.0 * double(i) + 15, 1e-9);
      EXPECT_NEAR(icons[i].y, 1 + 20 + t->layout.height + 30, 1e-9);
    }
    std::vector<int> keys = combo();
    for (int k : keys) press(*g, k);
    g->step(60);
  }
}

TEST(SnowflakeLesson, EachStageTypesItsOwnWordsAndAsksForItsOwnKeysWithItsOwnBlanks) {
  // The standard arrow key codes: 37 left, 38 up, 39 right, 40 down.
  constexpr int L = 37, U = 38, R = 39, D = 40;
  struct Row {
    const char* phrase;
    std::vector<int> keys;
    std::vector<int> hidden;  // positions drawn blank until pressed right
  };
  const Row rows[9] = {
      {"Учительница:\nИтак, дети! На носу Новый Год. Сегодня делаем бумажную снежинку. Повторяйте за мной!",
       {U, D, L},
       {}},
      {"Учительница:\nТеперь аккуратно складываем пополам. Аккуратно!", {R, U, L, D}, {}},
      {"Учительница:\nСгибаем уголки. Петров, убери жвачку! Все смотрим сюда!", {L, L, U, R, D}, {}},
      {"Учительница:\nДелаем надрез ножницами... Кто там шепчется на задней парте?!", {U, R, D, L, U, R}, {2}},
      {"Учительница:\nТеперь сгибаем края. Катя! Это не лягушка, а снежинка! Внимание на доску!",
       {D, U, L, R, D, U, L},
       {1, 4}},
      {"Учительница:\nФормируем узор... *За окном пролетел воробей* Дети! Я сказала смотреть сюда!",
       {R, R, U, D, L, U, D, R},
       {0, 3, 6}},
      {"Учительница:\nДоделываем лучики. Денис, положи линейку! Это не меч! Ещё чуть-чуть...",
       {U, L, D, R, U, L, D, R, U},
       {2, 5, 7}},
      {"Учительница:\nПочти готово, дети! *Звонок на перемену* Нет-нет, сидим! Доделываем снежинку!",
       {L, R, U, D, L, R, U, D, L},
       {1, 4, 8}},
      {"Учительница:\nПоследние надрезы и... Готово! Молодцы! У всех получилось? Мира, как ты умудрился "
       "вырезать печень?!",
       {D, U, R, L, D, U, R, L, D},
       {0, 3, 6}},
  };
  auto arrow = [](int key) {
    return key == U ? spr_key_up.index : key == D ? spr_key_down.index : key == L ? spr_key_left.index
                                                                             : spr_key_right.index;
  };
  auto g = scenario::start_in(rm_game_2);
  std::size_t from = rt().audio_log().size();
  for (int s = 0; s < 9; ++s) {
    SCOPED_TRACE(s);
    const Row& row = rows[s];
    ASSERT_EQ(lesson().current_stage, s);
    finish_typing(*g);
    const DrawCmd* t = phrase_text(*g);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, row.phrase);

    auto icons = key_icons(*g);
    ASSERT_EQ(icons.size(), row.keys.size());
    for (std::size_t i = 0; i < icons.size(); ++i) {
      bool hidden = std::count(row.hidden.begin(), row.hidden.end(), int(i)) > 0;
      EXPECT_EQ(icons[i].sprite, hidden ? spr_key_blank.index : arrow(row.keys[i])) << "key " << i;
      EXPECT_EQ(icons[i].colour, c_white) << "key " << i;
    }
    // Pressed right, each key turns green and shows its arrow, a hidden one too.
    for (std::size_t i = 0; i < row.keys.size(); ++i) {
      press(*g, row.keys[i]);
      icons = key_icons(*g);
      ASSERT_EQ(icons.size(), row.keys.size());
      EXPECT_EQ(icons[i].sprite, arrow(row.keys[i])) << "key " << i;
      EXPECT_EQ(icons[i].colour, c_lime) << "key " << i;
    }
    // No wrong-key sound across the whole run shows every key of every row was taken as right.
    EXPECT_EQ(count_of(sounds_played(rt(), from), snd_wrong_key.index), 0);
    g->step(60);
    ASSERT_EQ(lesson().current_stage, s + 1) << "the row is done and the next stage begins";
  }
}

TEST(SnowflakeLesson, KeyIconsFollowTheirKeyCodes) {
  EXPECT_EQ(get_key_sprite(38), spr_key_up);
  EXPECT_EQ(get_key_sprite(40), spr_key_down);
  EXPECT_EQ(get_key_sprite(37), spr_key_left);
  EXPECT_EQ(get_key_sprite(39), spr_key_right);
  // Any code other than the four arrows, including 0, space, 41 and a negative one, gives the
  // blank sprite.
  for (int k : {0, 32, 41, -4}) EXPECT_EQ(get_key_sprite(k), spr_key_blank) << k;
}

// --- the whole lesson

TEST(SnowflakeLesson, NineStagesPlayedThroughFoldThePaperAndEndInTheAtticWithTheAchievement) {
  auto g = scenario::start_in(rm_game_2);
  auto& c = lesson();
  for (int s = 0; s < 9; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(c.current_stage, s);
    EXPECT_EQ(the<obj_origami_paper>().image_index, s);
    ASSERT_NE(stage_counter(*g), nullptr);
    EXPECT_EQ(stage_counter(*g)->text, std::to_string(s + 1) + "/9");
    finish_typing(*g);
    std::vector<int> keys = combo();
    for (int k : keys) press(*g, k);
    // The last stage gets no 60-step wait, so the steps that follow are counted from its last key.
    if (s < 8) g->step(60);
  }
  EXPECT_TRUE(c.textbox_show);
  EXPECT_TRUE(c.achivka);
  std::size_t from = rt().audio_log().size();
  // 59 presses after the last key change nothing and make no sound; the 60th step marks the game
  // completed and hides the box.
  for (int k = 0; k < 59; ++k) press(*g, k % 2 ? vk_down : vk_left);
  EXPECT_TRUE(c.textbox_show);
  g->step();  // the box hides 60 steps after the last key
  EXPECT_EQ(c.game_state, "completed");
  EXPECT_FALSE(c.textbox_show);
  EXPECT_EQ(plate(*g), nullptr);
  EXPECT_EQ(the<obj_origami_paper>().image_index, 8);
  // Keys draw no answer through 119 more steps; on the 120th after completion the lesson sets its
  // flags, queues the one toast and starts the transition, which changes room 29 steps later on
  // its frame 30.
  for (int k = 0; k < 119; ++k) press(*g, vk_up);  // nothing answers any more
  EXPECT_FALSE(global().done_snowflake);
  EXPECT_TRUE(sounds_played(rt(), from).empty());
  g->step();
  EXPECT_TRUE(global().done_snowflake);
  EXPECT_TRUE(global().origami_achiv);
  EXPECT_EQ(global().story_stage, 2);
  auto& ach = the<obj_achiv_controller>();
  ASSERT_EQ(ach.ach_queue.size(), 1u);
  EXPECT_EQ(ach.ach_queue[0].text, "Оригами");
  EXPECT_EQ(ach.ach_queue[0].icon, spr_ach_origami);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_achievement.index), 1);
  EXPECT_EQ(instance_number<obj_room_transition>(), 1);
  g->step(28);
  EXPECT_EQ(room(), rm_game_2);
  g->step();
  EXPECT_EQ(room(), rm_hub);
}

TEST(SnowflakeLesson, AfterTheLastStageTheCounterStaysAtNineOfNineInItsOwnFontAndColour) {
  auto g = scenario::start_in(rm_game_2);
  while (lesson().current_stage < 8) play_stage(*g);
  finish_typing(*g);
  std::vector<int> keys = combo();
  for (int k : keys) press(*g, k);
  g->step(60);
  ASSERT_EQ(lesson().current_stage, 9);
  // The counter must set its own font, colour and alignment each step, and show 9/9 although
  // current_stage has passed to 9, until the room changes.
  for (int k = 0; k < 150 && room() == rm_game_2; ++k) {
    // Leave the draw state as an unrelated handler might.
    draw_set_font(fnt_title);
    draw_set_halign(fa_right);
    draw_set_valign(fa_bottom);
    draw_set_colour(c_red);
    g->step();
    if (room() != rm_game_2) break;
    const DrawCmd* t = stage_counter(*g);
    ASSERT_NE(t, nullptr) << k;
    EXPECT_EQ(t->text, "9/9");
    EXPECT_EQ(t->font, fnt_body.index);
    EXPECT_EQ(t->colour, c_black);
    EXPECT_EQ(t->halign, fa_left);
    EXPECT_EQ(t->valign, fa_top);
    EXPECT_EQ(scenario::text_drawn(g->draws(), "10/9"), nullptr);
  }
  EXPECT_EQ(room(), rm_hub);
}

TEST(SnowflakeLesson, AReplayAfterTheAchievementUnlocksNothingButEndsTheSame) {
  auto g = scenario::start_in(rm_game_2);
  // The achievement is already held and story_stage is later: the replay sets story_stage back to
  // 2 and plays no achievement sound.
  global().origami_achiv = true;
  global().story_stage = 4;
  while (lesson().current_stage < 8) play_stage(*g);
  finish_typing(*g);
  std::vector<int> keys = combo();
  for (int k : keys) press(*g, k);
  std::size_t from = rt().audio_log().size();
  g->step(180);
  EXPECT_TRUE(global().done_snowflake);
  EXPECT_TRUE(global().origami_achiv);
  EXPECT_EQ(global().story_stage, 2);
  EXPECT_TRUE(the<obj_achiv_controller>().ach_queue.empty());
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_achievement.index), 0);
  g->step(29);
  EXPECT_EQ(room(), rm_hub);
}

TEST(SnowflakeLesson, WhilePausedNothingStepsButTheNextStageStillStarts) {
  auto g = scenario::start_in(rm_game_2);
  auto& c = lesson();
  finish_typing(*g);
  for (int k : {vk_up, vk_down, vk_left}) press(*g, k);
  // Pause begins right after the row's last key. Alarm 0 still fires 60 steps later and the new
  // stage resets the timer to 1800, but nothing types, slides or counts until the pause ends; the
  // first unpaused step types one character.
  global().pause = true;
  real x = c.textbox_x;
  g->step(60);
  EXPECT_EQ(c.current_stage, 1);  // the alarm fired
  EXPECT_EQ(c.text_progress, 0);  // but nothing is typed
  EXPECT_EQ(c.textbox_x, x);
  EXPECT_EQ(c.timer, 1800);
  global().pause = false;
  g->step();
  EXPECT_EQ(c.text_progress, 1);
}

// --- the picture and the clock

TEST(SnowflakeLesson, TheRoomIsRepaintedOverTheGuiThroughTheShaderWithTheTimeInSeconds) {
  auto g = scenario::start_in(rm_game_2);
  g->step(30);
  const DrawCmd* surface = nullptr;
  for (const auto& c : g->draws()) {
    if (c.kind == DrawKind::surface) surface = &c;
  }
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->target, DrawTarget::gui);
  // The repainted room is one surface draw on the GUI through sh_lesson, whose single uniform
  // u_time holds current_time() in seconds.
  EXPECT_EQ(surface->shader.shader, sh_lesson.index);
  ASSERT_EQ(surface->shader.uniforms.size(), 1u);
  EXPECT_EQ(surface->shader.uniforms[0].first, "u_time");
  ASSERT_EQ(surface->shader.uniforms[0].second.size(), 1u);
  EXPECT_NEAR(surface->shader.uniforms[0].second[0], double(current_time()) / 1000, 1e-6);
  // Scaled to fit the 960 x 540 GUI from the 1280 x 720 window, centred.
  EXPECT_NEAR(surface->xscale, 0.75, 1e-9);
  EXPECT_NEAR(surface->x, 0, 1e-9);
  EXPECT_NEAR(surface->y, 0, 1e-9);
  EXPECT_EQ(surface->colour, c_white);
  EXPECT_EQ(surface->alpha, 1);
  // The teacher's box is drawn over the picture, not through the shader.
  const DrawCmd* p = plate(*g);
  ASSERT_NE(p, nullptr);
  // Pointers into one draw list compare by draw order: the box comes after the surface and has no
  // shader set, -1.
  EXPECT_GT(p, surface);
  EXPECT_EQ(p->shader.shader, -1);
}

TEST(SnowflakeLesson, TypingClicksKeepTheirPaceInRealTimeAtThirtyAndAHundredAndFortyFourFrames) {
  double per_second[2];
  int rates[2] = {30, 144};
  for (int r = 0; r < 2; ++r) {
    auto g = lesson_at(rates[r]);
    // from = 0 counts every type click in the audio log since the game began.
    std::size_t from = 0;
    int typing_steps = 1;  // the room's first step typed
    auto& c = lesson();
    // typing_steps counts each step in which the phrase was still being typed, the first step of
    // each new stage included, since it types that stage's first character.
    for (int s = 0; s < 9; ++s) {
      while (!c.text_complete) {
        g->step();
        ++typing_steps;
      }
      std::vector<int> keys = combo();
      for (int k : keys) press(*g, k);
      if (s < 8) {
        g->step(59);
        g->step();  // the next stage starts and types its first character
        ++typing_steps;
      }
    }
    // delta_time is in microseconds: about 33333 at 30 frames per second and 6944 at 144.
    EXPECT_NEAR(double(delta_time()), 1e6 / rates[r], 1);
    int clicks = count_of(sounds_played(rt(), from), snd_type_click.index);
    // Clicks per second are clicks over typing time, typing steps divided by the frame rate; both
    // rates must land between 8.5 and 10.5 and within 10% of each other.
    per_second[r] = clicks / (typing_steps / double(rates[r]));
  }
  // At most one click every tenth of a second, wherever the frame rate lies.
  for (double p : per_second) {
    EXPECT_LE(p, 10.5);
    EXPECT_GE(p, 8.5);
  }
  EXPECT_NEAR(per_second[0], per_second[1], 0.1 * per_second[0]);
}

TEST(SnowflakeLesson, TheOrigamiToastLiesOverTheLessonsPicture) {
  auto g = scenario::start_in(rm_game_2);
  while (lesson().current_stage < 8) play_stage(*g);
  finish_typing(*g);
  std::vector<int> keys = combo();
  for (int k : keys) press(*g, k);
  // 190 steps after the last key, the toast, queued on step 180, is on screen while the room has
  // not yet changed, which happens 209 steps after.
  g->step(180 + 10);
  ASSERT_EQ(room(), rm_game_2);
  const auto& d = g->draws();
  auto surface = std::find_if(d.begin(), d.end(), [](const DrawCmd& c) { return c.kind == DrawKind::surface; });
  auto toast = std::find_if(d.begin(), d.end(), [](const DrawCmd& c) { return c.text == "Оригами"; });
  ASSERT_NE(surface, d.end());
  ASSERT_NE(toast, d.end()) << "the toast is drawn in the lesson";
  EXPECT_GT(toast - d.begin(), surface - d.begin()) << "the toast is drawn after the lesson's picture, over it";
}
