// The music manager and the pause overlay on the real data file.
#include <gtest/gtest.h>

#include <cmath>

#include "assets.h"
#include "game_fixture.h"
#include "services/music.h"
#include "services/pause.h"
#include "story/hub.h"

using namespace eng;
using namespace game;

namespace {

// The tests assume one live manager; the test of a second manager checks that a duplicate destroys
// itself at once.
obj_MusicManager& music() { return the<obj_MusicManager>(); }

// room_goto only asks for the change; the step that follows performs it and runs the new room's
// first step, so checks made after go already see the new room.
void go(HeadlessGame& g, Room r) {
  room_goto(r);
  g.step();
}

bool text_shown(const HeadlessGame& g, const std::string& t) { return scenario::text_drawn(g.draws(), t) != nullptr; }

}  // namespace

// The instance taken after the menu's first step must survive four room changes, the hub twice,
// each checked 10 steps in; a gain still near 1 at the end shows no fade began on the way.
TEST(Music, TheStoryRoomsShareOneTrackThatPlaysOnUnbroken) {
  auto g = scenario::start();
  g->step();
  SoundInst first = music().current_music_inst;
  EXPECT_EQ(music().current_music_asset, mus_attic);
  EXPECT_TRUE(audio_is_playing(first));
  for (Room r : {rm_intro, rm_hub, rm_outro, rm_hub}) {
    go(*g, r);
    g->step(10);
    EXPECT_EQ(music().current_music_inst, first) << r.index;
  }
  EXPECT_NEAR(double(audio_sound_get_gain(first)), 1.0, 0.01);
}

TEST(Music, AMiniGameFadesTheOldTrackOutBeforeItsOwnStartsSilent) {
  auto g = scenario::start();
  g->step(40);
  SoundInst old = music().current_music_inst;
  go(*g, rm_game_3);
  // steps starts at 1 for the step inside go. The loop ends when the manager swaps instances or
  // after 30 steps, and the old track must keep sounding on every step before the swap.
  int steps = 1;
  while (music().current_music_inst == old && steps < 30) {
    EXPECT_TRUE(audio_is_playing(old));
    g->step();
    ++steps;
  }
  EXPECT_LE(steps, 9);  // within about eight steps of the Room Start
  EXPECT_FALSE(audio_is_playing(old));
  SoundInst now = music().current_music_inst;
  EXPECT_EQ(music().current_music_asset, mus_garland);
  EXPECT_NEAR(double(audio_sound_get_gain(now)), 0.1, 1e-6);  // a tenth of the way in its first step
  // The gain rises a tenth of the remaining way each step, so after n steps it is 1 - 0.9^n: 0.1
  // after the first, and after that one plus 28 more, 1 - 0.9^29, about 0.953.
  g->step(28);
  EXPECT_NEAR(double(audio_sound_get_gain(now)), 1 - std::pow(0.9, 29), 1e-6);
}

TEST(Music, ARestartedRoomKeepsItsTrack) {
  auto g = scenario::start_in(rm_game_4);
  g->step(20);
  SoundInst inst = music().current_music_inst;
  room_restart();
  g->step(5);
  EXPECT_EQ(music().current_music_inst, inst);
}

TEST(Music, PauseLowersPitchAndGainAndResumingEasesBack) {
  auto g = scenario::start_in(rm_hub);
  g->step(60);
  g->tap_key(vk_escape);
  g->step(20);
  ASSERT_TRUE(global().pause);
  // Pitch eases 5% of the way from 1 toward 0.4 each paused step: after 20 steps 0.4 +
  // 0.6·0.95^20, about 0.615.
  EXPECT_NEAR(double(music().pitch_current), 0.4 + 0.6 * std::pow(0.95, 20), 0.02);
  EXPECT_NEAR(double(audio_sound_get_gain(music().current_music_inst)), 0.39, 0.02);
  g->tap_key(vk_escape);
  g->step(120);
  EXPECT_NEAR(double(music().pitch_current), 1, 0.01);
  EXPECT_NEAR(double(audio_sound_get_gain(music().current_music_inst)), 1, 0.01);
}

TEST(Music, ASecondManagerRemovesItselfAndTouchesNothing) {
  auto g = scenario::start();
  g->step(5);
  // The volume is set first so that any reset by the extra manager's Create would show; one step
  // later only the first manager remains.
  global().volume = 0.5;
  auto* extra = instance_create_depth<obj_MusicManager>(0, 0, 0);
  EXPECT_TRUE(extra->destroyed());
  EXPECT_EQ(global().volume, 0.5);
  g->step();
  EXPECT_EQ(instance_number<obj_MusicManager>(), 1);
}

TEST(Music, SetsUpTheCursorOnce) {
  auto g = scenario::start();
  EXPECT_FALSE(g->backend().system_cursor_shown());
  EXPECT_EQ(rt().cursor_sprite(), spr_cursor);
}

TEST(Pause, EscPausesTheHubWhereLeavingEndsTheGame) {
  auto g = scenario::start_in(rm_hub);
  g->step(5);
  g->tap_key(vk_escape);
  g->step();
  EXPECT_TRUE(global().pause);
  EXPECT_TRUE(text_shown(*g, "ПАУЗА"));
  EXPECT_TRUE(text_shown(*g, "Уйти"));
  // (480, 340) on the GUI is the overlay's leave button; in the hub it ends the game, while in a
  // mini-game it goes to the hub.
  g->click_gui(480, 340);
  g->step();
  EXPECT_TRUE(g->ended());
}

TEST(Pause, InAMiniGameLeavingGoesStraightToTheHubUnpaused) {
  auto g = scenario::start_in(rm_game_2);
  g->tap_key(vk_escape);
  g->step();
  EXPECT_TRUE(text_shown(*g, "В Сундрикку"));
  g->click_gui(480, 340);
  g->step();
  EXPECT_EQ(room(), rm_hub);
  EXPECT_FALSE(global().pause);
}

TEST(Pause, NeverInTheMenuTheIntroOrTheOutro) {
  for (Room r : {rm_menu, rm_intro, rm_outro}) {
    auto g = scenario::start_in(r);
    g->tap_key(vk_escape);
    g->step(2);
    EXPECT_FALSE(global().pause) << r.index;
    EXPECT_FALSE(text_shown(*g, "ПАУЗА")) << r.index;
  }
}

TEST(Pause, ThePressOfThePausingStepReachesNoButton) {
  auto g = scenario::start_in(rm_game_1);
  g->mouse_gui(480, 260);  // over "Рестарт"
  g->tap_key(vk_escape);
  // The button press arrives in the same step as Esc; pause staying on shows the restart button
  // under the mouse ignored it. Only the later full click reaches the button, and restarting
  // clears the pause.
  g->press();
  g->step();
  EXPECT_TRUE(global().pause);  // the restart did not act
  g->release();
  g->step();
  EXPECT_TRUE(global().pause);
  g->click();
  g->step();
  EXPECT_FALSE(global().pause);
}

TEST(Pause, VolumeButtonsStepWithinZeroAndOneAndTheMasterGainFollows) {
  auto g = scenario::start_in(rm_hub);
  g->tap_key(vk_escape);
  g->step();
  // Ten clicks of 0.1 take the volume from 1 to 0; the eleventh checks it stays at the floor. The
  // way back overshoots by one click too, and the sum of the steps only comes near 1, hence the
  // tolerance.
  for (int k = 0; k < 11; ++k) {
    g->click_gui(380, 300);
    g->step(2);
  }
  EXPECT_EQ(global().volume, 0);
  EXPECT_TRUE(text_shown(*g, "ЗВУК: 0"));
  EXPECT_EQ(rt().mixer().master_gain(), 0);
  for (int k = 0; k < 11; ++k) {
    g->click_gui(580, 300);
    g->step(2);
  }
  EXPECT_EQ(global().volume, 1);
  EXPECT_TRUE(text_shown(*g, "ЗВУК: 100"));
  EXPECT_NEAR(rt().mixer().master_gain(), 1, 1e-9);
}

TEST(Pause, RestartStartsTheRoomAgainUnpaused) {
  auto g = scenario::start_in(rm_hub);
  // 130 steps let the music start and the hub's text box appear; after the restart my_textbox is
  // empty again because the new hub has only just been created.
  g->step(130);
  ASSERT_FALSE(the<obj_MusicManager>().current_music_inst.none());
  g->tap_key(vk_escape);
  g->step();
  g->click_gui(480, 260);
  g->step();
  EXPECT_FALSE(global().pause);
  // A fresh hub: its text box comes again 120 steps after Create.
  EXPECT_TRUE(the<obj_Hub_Manager>().my_textbox.none());
}
