// The title menu, the intro, the attic hub and its keepsakes on the real data
// file, played with scripted clicks.
#include <gtest/gtest.h>

#include "assets.h"
#include "game_fixture.h"
#include "services/achievements.h"
#include "services/room_transition.h"
#include "story/hub.h"
#include "story/intro.h"
#include "story/keepsakes.h"
#include "story/menu.h"

using namespace eng;
using namespace game;
using scenario::count_of;
using scenario::sounds_played;

namespace {

// Gathers a pointer to every live obj_Memory_Item, in the order `with` visits them. The tests pick
// keepsakes by position (0 toys, 1 snowflake, 2 garland), so they depend on that order staying the
// same.
std::vector<obj_Memory_Item*> keepsakes() {
  std::vector<obj_Memory_Item*> v;
  with<obj_Memory_Item>([&](obj_Memory_Item& m) { v.push_back(&m); });
  return v;
}

// Resolves the hub manager's my_textbox handle and dereferences it. Call it only once the box
// exists: it does not exist through the hub's first 119 steps (see the alarm-zero test).
obj_Hub_TextBox& textbox() { return *instance_get<obj_Hub_TextBox>(the<obj_Hub_Manager>().my_textbox); }

// Steps until the hub text box has typed its whole text.
void finish_typing(HeadlessGame& g) {
  // The 600-step cap keeps a box that never finishes from hanging the test. The loop then just
  // ends, and a later assertion reports the failure.
  for (int k = 0; k < 600 && !textbox().finished_typing; ++k) g.step();
}

// A hub whose text box exists and is interactive (story stage 0: three lines clicked through).
std::unique_ptr<HeadlessGame> interactive_hub() {
  // start_in has already run the room's first step.
  auto g = scenario::start_in(rm_hub);
  g->mouse_room(900, 30);  // away from every keepsake
  // 120 steps is one more than the hub needs before its text box appears.
  g->step(120);
  for (int line = 0; line < 3; ++line) {
    finish_typing(*g);
    // The click advances only a line that has finished typing; a click on an unfinished line would
    // complete it instead of advancing. The next two steps let the hub take the click before the
    // next line is awaited.
    g->click();
    g->step(2);
  }
  // An EXPECT failure here is recorded, but the game is still returned, so the calling test goes
  // on and may fail again later.
  EXPECT_EQ(the<obj_Hub_Manager>().state, "interactive");
  return g;
}

}  // namespace

// --- title menu

TEST(Menu, HoverPlaysOnceOnEachControlItComesOnto) {
  auto g = scenario::start();
  g->step(2);  // the menu has been drawn, so its font is current
  // Only sounds logged after this mark are counted, so sounds from the menu's start are excluded.
  std::size_t from = rt().audio_log().size();
  g->mouse_room(120, 162);  // "Подняться"
  g->step(5);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_hover.index), 1);
  // Moving directly from one control to another must count as a new hover, even though the cursor
  // never left a control in between.
  g->mouse_room(220, 405);  // straight onto "+"
  g->step(3);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_hover.index), 2);
  g->mouse_room(600, 300);  // nowhere
  g->step(3);
  g->mouse_room(120, 162);
  g->step();
  // Leaving every control and coming back onto the first one plays the sound again.
  // prev_hover_index then holds 0 for that first control.
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_hover.index), 3);
  EXPECT_EQ(the<obj_menu_controller>().prev_hover_index, 0);
}

TEST(Menu, StartFadesToTheIntroAndEveryClickCallsTheTransitionAgain) {
  auto g = scenario::start();
  g->step(2);
  std::size_t from = rt().audio_log().size();
  // One click plays one click sound and creates one room transition.
  g->click_room(120, 162);
  g->step(2);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_button_click.index), 1);
  EXPECT_EQ(instance_number<obj_room_transition>(), 1);
  g->click_room(120, 162);  // the menu still reacts during the fade
  g->step(2);
  // A second click during the fade makes a second obj_room_transition instead of being ignored.
  // About 30 further steps finish the fade into rm_intro.
  EXPECT_EQ(instance_number<obj_room_transition>(), 2);
  g->step(30);
  EXPECT_EQ(room(), rm_intro);
}

TEST(Menu, QuitEndsTheGameAtOnce) {
  auto g = scenario::start();
  g->step(2);
  g->click_room(120, 486);
  g->step();
  EXPECT_TRUE(g->ended());
}

TEST(Menu, VolumeStepsByATenthWithinZeroAndOneAndShowsAtOnce) {
  auto g = scenario::start();
  g->step(2);
  // Twelve presses on "-" are more than the ten tenths between full and empty volume, so they test
  // the clamp at 0.
  for (int k = 0; k < 12; ++k) {
    g->click_room(50, 405);
    g->step(2);
  }
  EXPECT_EQ(global().volume, 0);
  EXPECT_NE(scenario::text_drawn(g->draws(), "Звук: 0"), nullptr);
  g->click_room(220, 405);
  g->step();  // the click's own frame shows the new value
  EXPECT_NE(scenario::text_drawn(g->draws(), "Звук: 10"), nullptr);
  // Stepping before each click keeps every press separate. Twelve presses from 0.1 would pass 1,
  // so the volume must stop at exactly 1 ("Звук: 100").
  for (int k = 0; k < 12; ++k) {
    g->step();
    g->click_room(220, 405);
    g->step();
  }
  EXPECT_EQ(global().volume, 1);
  EXPECT_NE(scenario::text_drawn(g->draws(), "Звук: 100"), nullptr);
}

TEST(Menu, NothingIsTintedForHoverWithTheMouseAway) {
  auto g = scenario::start();
  g->mouse_room(600, 300);
  g->step(3);
  int panels = 0;
  for (const auto& c : g->draws()) {
    // Matches only stretched draws of the menu's button background sprite. With the mouse away,
    // each of the four panels must use the same untinted colour value.
    if (c.kind == DrawKind::sprite_stretched && c.sprite == the<obj_menu_controller>().spr_button_bg.index) {
      ++panels;
      EXPECT_EQ(c.colour, 4235519);
    }
  }
  EXPECT_EQ(panels, 4);  // the two buttons and the two volume signs
}

// --- intro

TEST(Intro, TheFirstCharacterShowsInTheThirtySixthStepAndBlanksTypeSilently) {
  auto g = scenario::start_in(rm_intro);
  auto& in = the<obj_intro_controller>();
  std::size_t from = rt().audio_log().size();
  // 1 + 34 = 35 steps pass with nothing shown; the first character comes in step 36.
  g->step(34);  // the room's first step ran in start_in
  EXPECT_EQ(in.text_progress, 0);
  g->step();
  EXPECT_EQ(in.text_progress, 1);
  // "Зима 2026 год.\nКанун нового года..." has 35 characters, 5 of them blanks or breaks.
  for (int k = 0; k < 200 && !in.text_complete; ++k) g->step();
  EXPECT_TRUE(in.text_complete);
  EXPECT_EQ(in.text_progress, 35);
  // One type click per visible character: 35 − 5 = 30.
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_type_click.index), 30);
  EXPECT_TRUE(in.show_continue_cursor);
}

TEST(Intro, ClicksWhileTypingAreLostAndEachCompleteCaptionShowsAPicture) {
  auto g = scenario::start_in(rm_intro);
  auto& in = the<obj_intro_controller>();
  g->step(40);
  // A click while the first caption is still typing neither advances the phase nor completes the
  // text.
  g->click();
  g->step(2);
  EXPECT_EQ(in.current_phase, 0);
  EXPECT_FALSE(in.text_complete);
  // Each of the four captions is awaited (up to 400 steps), then clicked, and the phase goes up by
  // exactly one.
  for (int phase = 0; phase < 4; ++phase) {
    for (int k = 0; k < 400 && !in.text_complete; ++k) g->step();
    g->click();
    g->step(2);
    EXPECT_EQ(in.current_phase, phase + 1);
  }
  EXPECT_EQ(in.sprites_data[0].frame, 1);
  EXPECT_TRUE(in.sprites_data[2].visible);
  // Every click in the last second restarts the one-second wait.
  g->step(40);
  g->click();
  g->step(2);
  // The one-second wait stands at 59 two steps after the click, which shows the click restarted
  // it. 59 more steps then start the fade, and 30 after that reach rm_hub.
  EXPECT_EQ(in.alarms[0], 59);
  g->step(59);
  EXPECT_EQ(instance_number<obj_room_transition>(), 1);
  g->step(30);
  EXPECT_EQ(room(), rm_hub);
}

TEST(Intro, PictureZeroIsDrawnWithItsSecondFrame) {
  auto g = scenario::start_in(rm_intro);
  auto& in = the<obj_intro_controller>();
  for (int k = 0; k < 400 && !in.text_complete; ++k) g->step();
  g->click();
  // After the first caption's click, 20 steps are given for picture zero to appear.
  g->step(20);
  bool drawn = false;
  for (const auto& c : g->draws()) {
    if (c.kind == DrawKind::sprite && c.sprite == spr_intro_ladder.index) {
      drawn = true;
      EXPECT_EQ(c.frame, 1);
      EXPECT_EQ(c.colour, c_silver);
      EXPECT_NEAR(c.alpha, 0.5, 1e-9);
    }
  }
  EXPECT_TRUE(drawn);
}

// --- hub

TEST(Hub, AClickInTheStepAlarmZeroMakesTheTextBoxCompletesItsText) {
  auto g = scenario::start_in(rm_hub);
  g->mouse_room(900, 30);
  // 118 steps plus the room's first step is 119, one short of the step in which alarm zero creates
  // the text box.
  g->step(118);  // with the room's first step, 119 steps
  EXPECT_TRUE(the<obj_Hub_Manager>().my_textbox.none());
  g->click();
  g->step();
  auto& box = textbox();
  // A click in that same step makes the new box show its whole text at once: char_index equals the
  // text length.
  EXPECT_EQ(box.char_index, string_length(box.text_to_show));
  EXPECT_EQ(the<obj_Hub_Manager>().current_line, 0);  // completed, not advanced
}

TEST(Hub, ACompletedTextShowsAtOnceSilentlyWithTheMarkerFromItsFirstFrame) {
  auto g = scenario::start_in(rm_hub);
  g->mouse_room(900, 30);
  // By step 130 the box exists and is partway through typing.
  g->step(130);
  std::size_t from = rt().audio_log().size();
  g->click();
  g->step();
  // Completing a text by click plays no sounds at all in that step.
  EXPECT_EQ(sounds_played(rt(), from), std::vector<int>{});
  EXPECT_TRUE(textbox().finished_typing);
  EXPECT_NE(scenario::text_drawn(g->draws(), textbox().text_to_show), nullptr);
  bool marker = false;
  for (const auto& c : g->draws()) {
    if (c.kind == DrawKind::sprite && c.sprite == spr_continue.index) {
      marker = true;
      EXPECT_EQ(c.frame, 0);
    }
  }
  EXPECT_TRUE(marker);
}

TEST(Hub, StageZeroTypesTheThreeLinesThenTheBasePhraseWithoutMarker) {
  auto g = interactive_hub();
  auto& box = textbox();
  EXPECT_EQ(box.text_to_show, "Взглянув на...");
  // After the three lines, the base phrase starts again from its beginning, so char_index is still
  // below 2.
  EXPECT_LT(box.char_index, 2);  // typed from its first character
  finish_typing(*g);
  g->step();
  for (const auto& c : g->draws()) EXPECT_NE(c.sprite, spr_continue.index);
  for (auto* m : keepsakes()) EXPECT_TRUE(m->active);
}

TEST(Hub, AfterAMemoryTheHubTypesItsRemarkAndTheTrailingBlankIsSilent) {
  auto g = scenario::start();
  // story_stage is set before room_goto, so the hub opens in its post_game_intro state.
  global().story_stage = 3;
  room_goto(rm_hub);
  g->step();
  g->mouse_room(900, 30);
  std::size_t from = rt().audio_log().size();
  g->step(120);
  auto& hub = the<obj_Hub_Manager>();
  EXPECT_EQ(hub.state, "post_game_intro");
  const std::string remark = "Когда я наконец справлялся, отец гордо кивал -Молодец, сынок ";
  EXPECT_EQ(textbox().text_to_show, remark);
  finish_typing(*g);
  int blanks = 0;
  // string_char_at is 1-based, so k runs from 1 to the length inclusive and counts every blank,
  // including the trailing one.
  for (int k = 1; k <= string_length(remark); ++k) blanks += string_char_at(remark, k) == " ";
  // Blanks make no sound, so the click count equals the remark's length minus its blanks.
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_type_click.index), string_length(remark) - blanks);
  g->click();
  g->step(2);
  EXPECT_EQ(hub.state, "interactive");
}

TEST(Hub, ClicksIgnoredWhilePausedButTheTextGoesOnTyping) {
  auto g = scenario::start_in(rm_hub);
  g->mouse_room(900, 30);
  g->step(125);
  // Pause takes effect from here. The click that follows must be ignored, while typing goes on.
  global().pause = true;
  real at = textbox().char_index;
  g->click();
  g->step(3);
  // In three paused steps char_index still grows by more than half a character.
  EXPECT_GT(textbox().char_index, at + 0.5);
  EXPECT_FALSE(textbox().finished_typing);
}

// --- keepsakes

TEST(Keepsakes, HoverTypesTheWordsOnceAfterTheBasePhrase) {
  auto g = interactive_hub();
  finish_typing(*g);
  auto* toys = keepsakes()[0];
  std::size_t from = rt().audio_log().size();
  g->mouse_room(toys->x, toys->y);
  g->step();
  auto& box = textbox();
  const std::string full = "Взглянув на... груду старых ёлочных игрушек";
  EXPECT_EQ(box.text_to_show, full);
  // On hovering, the base phrase appears whole in the first step, and only the keepsake's words
  // are typed after it.
  EXPECT_EQ(box.text_current, "Взглянув на...");  // the base phrase whole at once
  finish_typing(*g);
  // Staying over the keepsake for 30 more steps must not restart typing; the sound count below
  // would show it if it did.
  g->step(30);  // staying does not restart it
  EXPECT_EQ(box.text_current, full);
  // 29 characters follow the base phrase, four of them blanks.
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_type_click.index), 25);
  g->mouse_room(900, 30);
  g->step();
  // One step away from the keepsake clears its highlight to 0 and cuts the text straight back to
  // the base phrase.
  EXPECT_EQ(toys->highlight_amount, 0);
  EXPECT_EQ(box.text_to_show, "Взглянув на...");
  EXPECT_EQ(box.text_current, "Взглянув на...");
}

TEST(Keepsakes, MovingStraightFromOneToAnotherEndsWithTheSecondsWords) {
  auto g = interactive_hub();
  auto ks = keepsakes();
  // Runs both directions, toys→fourth keepsake and back. Streaming `order` into the expectation
  // tags any failure with the direction.
  for (int order = 0; order < 2; ++order) {
    obj_Memory_Item* from = ks[order == 0 ? 0 : 3];
    obj_Memory_Item* to = ks[order == 0 ? 3 : 0];
    g->mouse_room(from->x, from->y);
    g->step(5);
    g->mouse_room(to->x, to->y);
    g->step();
    EXPECT_EQ(textbox().text_to_show, "Взглянув на... " + to->my_text) << order;
  }
}

TEST(Keepsakes, AClickTypesTheMemoryThenTheNextCompleteClickOpensItsRoom) {
  auto g = interactive_hub();
  auto* garland = keepsakes()[2];
  g->mouse_room(garland->x, garland->y);
  g->step(3);
  // A click while the hover words are still typing does not complete them. It switches the hub to
  // "transition" for this keepsake's room.
  g->click();  // while the hover text still types
  g->step();
  auto& hub = the<obj_Hub_Manager>();
  EXPECT_EQ(hub.state, "transition");
  EXPECT_EQ(hub.target_room, rm_game_3);
  EXPECT_EQ(textbox().text_to_show, garland->my_transition_text);
  // 0.4 of a character typed after one step means the memory text started from its beginning.
  EXPECT_EQ(textbox().char_index, 0.4);  // from its first character
  g->step();
  // In the next step the chosen keepsake is lit to 0.8 and every other one is cleared to 0.
  EXPECT_EQ(garland->highlight_amount, 0.8);
  for (auto* m : keepsakes()) {
    if (m != garland) {
      EXPECT_EQ(m->highlight_amount, 0);
    }
  }
  g->click();  // completes the memory text
  g->step(2);
  EXPECT_TRUE(textbox().finished_typing);
  // The click that completes the memory text does not start the fade. Only the next click on the
  // complete text does.
  EXPECT_FALSE(instance_exists<obj_room_transition>());
  g->click();
  g->step(2);
  EXPECT_EQ(instance_number<obj_room_transition>(), 1);
  g->click();  // clicks during the fade call it again
  g->step(2);
  EXPECT_EQ(instance_number<obj_room_transition>(), 2);
  g->step(30);
  EXPECT_EQ(room(), rm_game_3);
}

TEST(Keepsakes, ADoneMemoryGlowsGreenAndTheHighlightUsesTheShader) {
  auto g = interactive_hub();
  global().done_snowflake = true;
  auto* flake = keepsakes()[1];
  auto* toys = keepsakes()[0];
  g->mouse_room(flake->x, flake->y);
  g->step(3);
  const DrawCmd* lit = nullptr;
  for (const auto& c : g->draws()) {
    // Finds the keepsake's sprite draw by its position; if several draws match, the last one is
    // kept.
    if (c.kind == DrawKind::sprite && c.x == flake->x && c.y == flake->y) lit = &c;
  }
  ASSERT_NE(lit, nullptr);
  ASSERT_EQ(lit->shader.shader, sh_highlight.index);
  ASSERT_EQ(lit->shader.uniforms.size(), 2u);
  EXPECT_EQ(lit->shader.uniforms[0].first, "u_color");
  // Because done_snowflake is set, the snowflake is highlighted with the first colour. The toys,
  // not done, use the second.
  EXPECT_EQ(lit->shader.uniforms[0].second, (std::vector<float>{0.0f, 1.0f, 0.5f}));
  g->mouse_room(toys->x, toys->y);
  g->step(3);
  for (const auto& c : g->draws()) {
    if (c.kind == DrawKind::sprite && c.x == toys->x && c.y == toys->y) {
      ASSERT_EQ(c.shader.uniforms.size(), 2u);
      EXPECT_EQ(c.shader.uniforms[0].second, (std::vector<float>{1.0f, 1.0f, 0.0f}));
    }
  }
}

TEST(Keepsakes, PausedKeepsakesHoldTheirHighlightAndIgnoreTheCursor) {
  auto g = interactive_hub();
  auto* toys = keepsakes()[0];
  g->mouse_room(toys->x, toys->y);
  g->step(10);
  real h = toys->highlight_amount;
  // Each step the highlight moves a tenth of the remaining way to 0.6. After one step it is 0.06;
  // after ten it is 0.6 × (1 − 0.9^10) ≈ 0.391.
  EXPECT_NEAR(double(h), 0.6 * (1 - std::pow(0.9, 10)), 1e-9);  // a tenth of the way a step
  global().pause = true;
  g->mouse_room(900, 30);
  g->click();
  g->step(5);
  // While paused, the highlight stays exactly where it was, even though the cursor has moved away
  // and a click came in.
  EXPECT_EQ(toys->highlight_amount, h);
  EXPECT_EQ(the<obj_Hub_Manager>().state, "interactive");
}

// --- the main road

TEST(MainRoad, FromTheTitleMenuThroughTheIntroAndTheAtticToTheTreeRoom) {
  auto g = scenario::start();
  g->step(2);
  g->click_room(120, 162);  // "Подняться"
  // 2 steps for the click to take hold plus about 30 for the fade.
  g->step(32);
  ASSERT_EQ(room(), rm_intro);
  for (int caption = 0; caption < 4; ++caption) {
    auto& in = the<obj_intro_controller>();
    for (int k = 0; k < 400 && !in.text_complete; ++k) g->step();
    g->click();
    g->step(2);
  }
  // The one-second wait after the last caption, then the 30-step fade.
  g->step(60 + 30);
  ASSERT_EQ(room(), rm_hub);
  g->mouse_room(900, 30);
  g->step(120);
  for (int line = 0; line < 3; ++line) {
    finish_typing(*g);
    g->click();
    g->step(2);
  }
  auto* toys = keepsakes()[0];
  g->mouse_room(toys->x, toys->y);
  g->step();
  g->click();
  g->step(2);
  finish_typing(*g);
  g->click();
  // The click on the complete memory text, plus the fade, into the toys' room rm_game_1.
  g->step(31);
  EXPECT_EQ(room(), rm_game_1);
  // The achievements controller has moved on through every room: there is still exactly one
  // instance, and its queue is empty.
  EXPECT_EQ(the<obj_achiv_controller>().ach_queue.size(), 0u);  // the services came along
  EXPECT_EQ(instance_number<obj_achiv_controller>(), 1);
}
