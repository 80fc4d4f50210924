// The ending on the real data file: the achievements sheet, the hidden horse,
// the epilog button and the outro, played with scripted clicks and counted in
// steps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "assets.h"
#include "game_fixture.h"
#include "services/achievements.h"
#include "services/achievements_sheet.h"
#include "services/room_transition.h"
#include "story/horse_epilog.h"
#include "story/hub.h"
#include "story/keepsakes.h"
#include "story/outro.h"

using namespace eng;
using namespace game;
using scenario::count_of;
using scenario::sounds_played;

namespace {

constexpr double empty_x = 100, empty_y = 30;  // a spot of the attic where nothing answers a click

// A point of the room inside the instance's collision mask, found by scanning
// its box, so the tests follow the art wherever its solid pixels lie.
bool point_on(const Instance& inst, double& px, double& py) {
  // Scans whole pixels from the floored top-left corner and tests each pixel's centre, so the
  // point found is the topmost, then leftmost, solid pixel of the mask. If nothing matches, px and
  // py keep what the caller put in them.
  for (double y = std::floor(inst.bbox_top()); y <= inst.bbox_bottom(); y += 1) {
    for (double x = std::floor(inst.bbox_left()); x <= inst.bbox_right(); x += 1) {
      if (position_meeting(x + 0.5, y + 0.5, inst.id())) {
        px = x + 0.5;
        py = y + 0.5;
        return true;
      }
    }
  }
  return false;
}

void click_on(HeadlessGame& g, const Instance& inst) {
  double px = 0, py = 0;
  // ASSERT_TRUE here returns only from click_on, so a mask with no solid pixel records a failure
  // and skips the click while the calling test goes on.
  ASSERT_TRUE(point_on(inst, px, py));
  g.click_room(px, py);
}

// Steps until `done` holds; the number of steps taken, or -1 past `limit`.
int steps_until(HeadlessGame& g, const std::function<bool()>& done, int limit = 2000) {
  for (int k = 1; k <= limit; ++k) {
    g.step();
    if (done()) return k;
  }
  return -1;
}

// The attic entered with the given memories done (tree, snowflake, garland, kitchen).
std::unique_ptr<HeadlessGame> hub_with(bool tree, bool snowflake, bool garland, bool salad) {
  auto g = scenario::start();
  // The flags are set before room_goto so that the hub's creation code reads them; the epilog
  // button decides its visibility there.
  global().done_tree = tree;
  global().done_snowflake = snowflake;
  global().done_garland = garland;
  global().done_salad = salad;
  room_goto(rm_hub);
  // One step runs the room change; the cursor is then parked on the empty spot so no hover or
  // press lands on an instance.
  g->step();
  g->mouse_room(empty_x, empty_y);
  return g;
}

std::unique_ptr<HeadlessGame> hub_all_done() { return hub_with(true, true, true, true); }

// Requires a hub manager whose my_textbox names a live text box; the pointer is dereferenced as it
// is.
obj_Hub_TextBox& textbox() { return *instance_get<obj_Hub_TextBox>(the<obj_Hub_Manager>().my_textbox); }

void finish_typing(HeadlessGame& g) {
  // Gives up after 600 steps without reporting; callers check the state they need afterwards.
  for (int k = 0; k < 600 && !textbox().finished_typing; ++k) g.step();
}

// The hub's three opening lines clicked through.
void make_interactive(HeadlessGame& g) {
  g.mouse_room(empty_x, empty_y);
  // Lets the hub run 120 steps before the first of the three lines is clicked through.
  g.step(120);
  for (int line = 0; line < 3; ++line) {
    finish_typing(g);
    g.click();
    // Two steps after each click let the hub move on to its next line before finish_typing waits
    // again.
    g.step(2);
  }
  ASSERT_EQ(the<obj_Hub_Manager>().state, "interactive");
}

// Both plain and stretched sprite draws count. The returned pointers point into `draws`, so they
// hold only while that vector is unchanged.
std::vector<const DrawCmd*> sprite_draws(const std::vector<DrawCmd>& draws, Sprite s) {
  std::vector<const DrawCmd*> out;
  for (const auto& c : draws) {
    if ((c.kind == DrawKind::sprite || c.kind == DrawKind::sprite_stretched) && c.sprite == s.index) {
      out.push_back(&c);
    }
  }
  return out;
}

// Only an exact match of the whole string is returned.
std::vector<const DrawCmd*> texts_drawn(const std::vector<DrawCmd>& draws, const std::string& text) {
  std::vector<const DrawCmd*> out;
  for (const auto& c : draws) {
    if (c.kind == DrawKind::text && c.text == text) out.push_back(&c);
  }
  return out;
}

}  // namespace

// --- achievements sheet

TEST(Sheet, TheOpeningClickLeavesItOpenAndTheNextClickAnywhereClosesIt) {
  struct Case {
    const char* name;
    bool close_on_sheet;
    bool paused;
  };
  // Each of the two ways of closing is tried with the pause flag off and on; the sheet answers
  // clicks either way.
  for (Case c : {Case{"on the sheet", true, false}, Case{"elsewhere", false, false},
                 Case{"on the sheet, paused", true, true}, Case{"elsewhere, paused", false, true}}) {
    SCOPED_TRACE(c.name);
    auto g = scenario::start_in(rm_hub);
    auto& paper = the<obj_paper>();
    // The spot used for closing elsewhere must lie off the folded sheet, or the elsewhere cases
    // would also be clicks on the sheet.
    ASSERT_FALSE(position_meeting(empty_x, empty_y, paper.id()));
    global().pause = c.paused;
    g->step();
    EXPECT_FALSE(paper.is_open);
    EXPECT_EQ(paper.image_index, 0);
    click_on(*g, paper);
    // Five steps after the opening click it must still be open, with image_index 1 (the open
    // frame), so the opening press is not taken again as a closing one.
    g->step(5);
    EXPECT_TRUE(paper.is_open);
    EXPECT_EQ(paper.image_index, 1);
    EXPECT_FALSE(paper.clicked_this_frame);
    if (c.close_on_sheet) {
      click_on(*g, paper);  // now the open page
    } else {
      g->click_room(empty_x, empty_y);
    }
    g->step();
    EXPECT_FALSE(paper.is_open);
    EXPECT_EQ(paper.image_index, 0);
    // Thirty more steps show the closing click does not reopen the sheet.
    g->step(30);
    EXPECT_FALSE(paper.is_open);
  }
}

TEST(Sheet, EarnedTitlesAreRedAndStruckThroughAndAllFourBringTheMark) {
  const char* titles[] = {"Новогодний Джем", "Руки ножницы", "Все игрушки целы", "Год лошади"};
  struct Case {
    const char* name;
    bool earned[4];  // jam, origami, toys, horse: the list's order
  };
  for (Case c : {Case{"none", {false, false, false, false}}, Case{"only the horse", {false, false, false, true}},
                 Case{"all four", {true, true, true, true}}}) {
    SCOPED_TRACE(c.name);
    auto g = scenario::start_in(rm_hub);
    global().kitchen_secret_found = c.earned[0];
    global().origami_achiv = c.earned[1];
    global().toys_achiv = c.earned[2];
    global().horse_found = c.earned[3];
    click_on(*g, the<obj_paper>());
    g->step(2);
    const auto& draws = g->draws();

    // The heading is right-aligned at x 940, the same right edge the titles and the mark use.
    auto head = texts_drawn(draws, "ДОСТИЖЕНИЯ");
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0]->colour, c_silver);
    EXPECT_EQ(head[0]->x, 940);
    EXPECT_EQ(head[0]->y, 20);
    EXPECT_EQ(head[0]->halign, fa_right);
    EXPECT_EQ(head[0]->font, fnt_body.index);

    // The titles are measured in fnt_body, so the strike-through lengths are computed in that
    // font.
    draw_set_font(fnt_body);
    std::vector<const DrawCmd*> lines;
    for (const auto& d : draws) {
      if (d.kind == DrawKind::line) lines.push_back(&d);
    }
    // Strike lines are matched to earned titles in draw order. For example, with only the horse
    // earned, i is 3 and the one line must lie at y 70 + 90 + height / 2, from 940 - width to 940.
    std::size_t strikes = 0;
    bool all = true;
    for (int i = 0; i < 4; ++i) {
      auto t = texts_drawn(draws, titles[i]);
      ASSERT_EQ(t.size(), 1u) << titles[i];
      EXPECT_EQ(t[0]->x, 940);
      EXPECT_EQ(t[0]->y, 70 + 30 * i);
      EXPECT_EQ(t[0]->colour, c.earned[i] ? c_red : c_silver) << titles[i];
      all = all && c.earned[i];
      if (!c.earned[i]) continue;
      double ly = 70 + 30 * i + string_height(titles[i]) / 2;
      ASSERT_LT(strikes, lines.size());
      const DrawCmd& l = *lines[strikes++];
      EXPECT_NEAR(l.x, 940 - string_width(titles[i]), 1e-9);
      EXPECT_NEAR(l.y, ly, 1e-9);
      EXPECT_EQ(l.x2, 940);
      EXPECT_NEAR(l.y2, ly, 1e-9);
      EXPECT_EQ(l.w, 2);
      EXPECT_EQ(l.colour, c_red);
    }
    // No line may be drawn beyond one per earned title.
    EXPECT_EQ(lines.size(), strikes);

    auto mark = sprite_draws(draws, spr_achiv_mark);
    // The mark appears only when all four titles are earned.
    ASSERT_EQ(mark.size(), all ? 1u : 0u);
    if (all) {
      EXPECT_EQ(mark[0]->x, 940);
      EXPECT_EQ(mark[0]->y, 210);
      EXPECT_EQ(mark[0]->colour, 32896);
      EXPECT_NEAR(mark[0]->alpha, 0.8, 1e-9);
      EXPECT_EQ(mark[0]->target, DrawTarget::gui);
    }
  }
}

TEST(Sheet, TheMarkLiesLeftOfTheListsEdge) {
  auto g = scenario::start();
  // The sheet has two frames: 0 folded and 1 open, matching is_open in the first test.
  EXPECT_EQ(sprite_get_number(spr_paper), 2);
  // Drawn at x 940 with its origin on its right edge.
  const SpriteAsset* mark = rt().data().sprite(spr_achiv_mark);
  ASSERT_NE(mark, nullptr);
  // With the origin at the full width, drawing at x 940 puts the whole mark left of the list's
  // right edge.
  EXPECT_EQ(mark->xorigin, mark->width);
}

TEST(Attic, TheHorseTheButtonAndTheFoldedSheetKeepClearOfWhatElseTakesClicks) {
  auto g = hub_all_done();
  struct Area {
    const char* name;
    double l, t, r, b;
  };
  // Areas are in room coordinates; the toast's width and height are scaled by 2.5, with a
  // 100-pixel margin on its left.
  std::vector<Area> busy = {
      {"text panel", 0, 390, 480, 540},
      {"pause buttons", 340, 190, 620, 370},
      // The toast slides in along mid-height from the right edge.
      {"toast path", 960 - sprite_get_width(spr_toast_panel) * 2.5 - 100, 270 - 14 * 2.5, 960, 270 + 14 * 2.5},
  };
  with<obj_Memory_Item>([&](obj_Memory_Item& m) {
    busy.push_back({"keepsake", m.bbox_left(), m.bbox_top(), m.bbox_right(), m.bbox_bottom()});
  });
  std::vector<const Instance*> mine = {&the<obj_horse>(), &the<obj_epilog>(), &the<obj_paper>()};
  for (const Instance* i : mine) {
    for (const Area& a : busy) {
      // The comparisons are strict, so boxes that share an edge count as overlapping.
      bool apart = i->bbox_right() < a.l || i->bbox_left() > a.r || i->bbox_bottom() < a.t || i->bbox_top() > a.b;
      EXPECT_TRUE(apart) << i->object_index().index << " overlaps the " << a.name;
    }
  }
}

// --- hidden horse

TEST(Horse, ShowsTheToysWoodenHorseFrameWithoutAnimating) {
  auto g = scenario::start_in(rm_hub);
  auto& horse = the<obj_horse>();
  EXPECT_EQ(horse.sprite_index, spr_toys);
  // Frame 13 exists only if the sprite has at least 14 frames.
  EXPECT_GE(sprite_get_number(spr_toys), 14);
  // After 200 steps the frame is still 13, and it is drawn once with that frame.
  g->step(200);
  EXPECT_EQ(horse.image_index, 13);
  auto drawn = sprite_draws(g->draws(), spr_toys);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->frame, 13);
}

TEST(Horse, TheFirstClickGivesItsToastOnceAndTheHorseGoesEvenWhilePaused) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "playing");
    auto g = scenario::start_in(rm_hub);
    g->step(130);
    global().pause = paused;
    // Recording the log length first means only the sounds played after the click are counted.
    std::size_t from = rt().audio_log().size();
    click_on(*g, the<obj_horse>());
    g->step();
    EXPECT_TRUE(global().horse_found);
    // The horse is destroyed in the same step as the click, whether paused or not.
    EXPECT_FALSE(instance_exists<obj_horse>());
    auto& ach = the<obj_achiv_controller>();
    ASSERT_EQ(ach.ach_queue.size(), 1u);
    EXPECT_EQ(ach.ach_queue[0].text, "Лошадка");
    EXPECT_EQ(ach.ach_queue[0].icon, spr_ach_horse);
    EXPECT_EQ(count_of(sounds_played(rt(), from), snd_achievement.index), 1);

    // The next visit places the horse again; it stays and ignores clicks.
    global().pause = false;
    room_goto(rm_hub);
    g->step();
    ASSERT_TRUE(instance_exists<obj_horse>());
    from = rt().audio_log().size();
    for (int k = 0; k < 3; ++k) {
      click_on(*g, the<obj_horse>());
      g->step(2);
    }
    EXPECT_TRUE(instance_exists<obj_horse>());
    EXPECT_EQ(count_of(sounds_played(rt(), from), snd_achievement.index), 0);
    // Written as at most one so that a queue that has already shown its toast still passes, while
    // ruling out a second entry.
    EXPECT_LE(ach.ach_queue.size(), 1u);
  }
}

// --- epilog button

TEST(Epilog, HiddenAndDeafUntilEveryMemoryIsDoneThenShownFromTheFirstFrame) {
  // The kitchen memory is left undone, so only three of the four are done.
  auto g = hub_with(true, true, true, false);
  auto* button = &the<obj_epilog>();
  EXPECT_FALSE(button->visible);
  g->step(3);
  EXPECT_TRUE(sprite_draws(g->draws(), spr_epilog_button).empty());
  EXPECT_TRUE(texts_drawn(g->draws(), "Эпилог").empty());
  click_on(*g, *button);
  g->step(2);
  // A click on the hidden button starts no fade.
  EXPECT_FALSE(instance_exists<obj_room_transition>());

  // Decided once, at creation: the fourth memory done during the visit changes nothing.
  global().done_salad = true;
  g->step(3);
  EXPECT_FALSE(button->visible);

  room_goto(rm_hub);
  g->step();  // the first frame of the next visit
  // The room change makes a new button, so the pointer is fetched again.
  button = &the<obj_epilog>();
  EXPECT_TRUE(button->visible);
  auto panel = sprite_draws(g->draws(), spr_epilog_button);
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_EQ(panel[0]->x, button->x);
  EXPECT_EQ(panel[0]->y, button->y);
  EXPECT_EQ(panel[0]->xscale, 1);
  // Half the vertical scale; the check at the end of the test requires the click box to match this
  // half-height drawing within a pixel.
  EXPECT_EQ(panel[0]->yscale, 0.5);
  EXPECT_EQ(panel[0]->colour, c_red);
  EXPECT_EQ(panel[0]->alpha, 1);
  auto label = texts_drawn(g->draws(), "Эпилог");
  ASSERT_EQ(label.size(), 1u);
  EXPECT_EQ(label[0]->x, button->x + 2);
  EXPECT_EQ(label[0]->y, button->y);
  EXPECT_EQ(label[0]->colour, c_black);
  EXPECT_EQ(label[0]->font, fnt_small.index);
  EXPECT_EQ(label[0]->halign, fa_center);
  EXPECT_EQ(label[0]->valign, fa_middle);
  // The click area is the half-height drawing.
  EXPECT_NEAR(button->bbox_bottom() - button->bbox_top(), sprite_get_height(spr_epilog_button) / 2.0, 1.0);
}

TEST(Epilog, AClickFadesToTheOutroWhichEndsTheGameAndPausedClicksAreIgnored) {
  auto g = hub_all_done();
  g->step(10);
  global().pause = true;
  // While paused the click is ignored, so no fade exists afterwards.
  click_on(*g, the<obj_epilog>());
  g->step(2);
  EXPECT_FALSE(instance_exists<obj_room_transition>());
  global().pause = false;
  click_on(*g, the<obj_epilog>());
  g->step(2);
  EXPECT_EQ(instance_number<obj_room_transition>(), 1);
  click_on(*g, the<obj_epilog>());  // a second click during the fade adds a second fade
  g->step(2);
  EXPECT_EQ(instance_number<obj_room_transition>(), 2);
  // The first fade began four steps earlier (2 + 2), so its half point falls at step 30 counting
  // its own step, the same as the 1 + 29 in the next test.
  EXPECT_EQ(steps_until(*g, [] { return room() == rm_outro; }), 26);
  EXPECT_TRUE(instance_exists<obj_outro_controller>());
  // The outro then runs to its end within 3000 steps.
  EXPECT_GT(steps_until(*g, [&] { return g->ended(); }, 3000), 0);
}

TEST(Epilog, AClickInTheStepOfTheHubsOwnFadeStartsBothAndTheLastAskedWins) {
  auto g = hub_all_done();
  // Keepsakes answer clicks only once the hub is interactive.
  make_interactive(*g);
  obj_Memory_Item* garland = nullptr;
  with<obj_Memory_Item>([&](obj_Memory_Item& m) {
    // The keepsake whose scene is rm_game_3 is the garland's.
    if (m.my_scene == rm_game_3) garland = &m;
  });
  ASSERT_NE(garland, nullptr);
  click_on(*g, *garland);
  g->step(2);
  g->click();  // completes the memory text
  g->step(2);
  ASSERT_TRUE(textbox().finished_typing);
  ASSERT_FALSE(instance_exists<obj_room_transition>());

  // The button's own click asks for the outro; the hub's Step, later in the
  // same step, sees the same press and asks for the memory's room.
  click_on(*g, the<obj_epilog>());
  g->step();
  ASSERT_EQ(instance_number<obj_room_transition>(), 2);
  std::vector<Room> asked;
  with<obj_room_transition>([&](obj_room_transition& t) { asked.push_back(t.rmtr_room); });
  // Instances are visited in creation order, so the button's request comes first and the hub's
  // second.
  EXPECT_EQ(asked, (std::vector<Room>{rm_outro, rm_game_3}));
  // Both fades were made in the same step and share a half point; the room asked for last is the
  // one entered.
  g->step(29);  // both reach their half point in the same frame
  EXPECT_EQ(room(), rm_game_3);
  // After 61 steps in all from their creation, both fades are gone and the game has not ended,
  // because the outro was never entered.
  g->step(31);
  EXPECT_FALSE(instance_exists<obj_room_transition>());
  EXPECT_FALSE(g->ended());
}

// --- outro

TEST(Outro, PlaysItsStagesByTheStepAndEndsTheGameWhateverThePlayerPresses) {
  for (bool pressing : {false, true}) {
    SCOPED_TRACE(pressing ? "clicking and pressing Esc throughout" : "untouched");
    auto g = scenario::start_in(rm_outro);  // its first step has run
    auto& o = the<obj_outro_controller>();
    EXPECT_EQ(o.frame_delay, 180);
    EXPECT_EQ(o.phrase_delay, 120);
    EXPECT_EQ(o.final_text_duration, 300);
    int k = 1;
    // On even counts a click and an Esc tap come before the step; the pause flag must never be
    // set, so the outro ignores Esc.
    auto step = [&] {
      if (pressing && k % 2 == 0) {
        g->click_room(160, 90);
        g->tap_key(vk_escape);
      }
      ++k;
      g->step();
      EXPECT_FALSE(global().pause);
    };
    // Like steps_until, it counts the step that satisfied the condition, but steps through the
    // pressing lambda.
    auto until = [&](const std::function<bool()>& done) {
      for (int n = 1; n <= 3000; ++n) {
        step();
        if (done()) return n;
      }
      return -1;
    };
    EXPECT_EQ(o.main_alpha, 0.02);

    // Fifty steps of fading in, the change in the step after.
    EXPECT_EQ(until([&] { return o.main_alpha >= 1; }), 49);
    EXPECT_EQ(until([&] { return o.state != "fade_in"; }), 1);
    EXPECT_EQ(o.state, "show_frame_0");
    EXPECT_EQ(until([&] { return o.state != "show_frame_0"; }), 180);
    EXPECT_EQ(o.state, "show_frame_1");
    EXPECT_EQ(o.main_frame, 1);
    EXPECT_EQ(until([&] { return o.state != "show_frame_1"; }), 180);
    EXPECT_EQ(o.main_frame, 2);

    // The lines start every 120 steps; frame 3 comes when the last has faded.
    for (int line = 1; line <= 4; ++line) {
      // The four lines start 120 steps apart, the fourth 480 steps after frame 2 begins; this
      // explains the 480 below.
      EXPECT_EQ(until([&] { return o.current_phrase_index == line; }), 120) << line;
    }
    ASSERT_FALSE(o.phrase_objects.empty());
    const outro_phrase& last = o.phrase_objects.back();
    EXPECT_EQ(last.text, "С наступающим, товарищ!");
    EXPECT_EQ(last.y, 229);  // it moved in the step it started
    // The line starts at y 230 and rises a pixel a step to its target, so rise is the number of
    // steps it takes to climb.
    int rise = int(std::ceil(230 - double(last.target_y)));
    int to_frame_3 = until([&] { return o.state != "show_frame_2"; });
    // The last line starts at 480, rises for `rise` steps, then fades for 200 steps, being removed
    // in the step that frame 3 begins: 480 + 198 + rise. A target between 54 and 108 gives a rise
    // of 122 to 176, hence 800 to 854.
    EXPECT_EQ(480 + to_frame_3, 678 + rise);
    EXPECT_GE(480 + to_frame_3, 800);
    EXPECT_LE(480 + to_frame_3, 854);
    EXPECT_EQ(o.state, "show_frame_3");
    EXPECT_EQ(o.main_frame, 3);

    EXPECT_EQ(until([&] { return o.state != "show_frame_3"; }), 180);
    EXPECT_EQ(o.state, "fade_out");
    // The picture fades out over 51 steps, and its alpha is exactly 0 on entering final_text.
    EXPECT_EQ(until([&] { return o.state != "fade_out"; }), 51);
    EXPECT_EQ(o.state, "final_text");
    EXPECT_EQ(o.main_alpha, 0);
    // At 0.03 a step, 33 steps reach 0.99 and the 34th reaches 1.
    EXPECT_EQ(until([&] { return o.final_text_alpha >= 1; }), 34);
    // final_text lasts its 300 steps counted from its start, including the fade-in.
    EXPECT_EQ(until([&] { return o.state != "final_text"; }), 300 - 34);
    EXPECT_EQ(o.state, "close_game");
    EXPECT_FALSE(g->ended());
    // close_game ends the game in the step after it is entered.
    step();
    EXPECT_TRUE(g->ended());
  }
}

TEST(Outro, LinesRiseAPixelAStepShadowFirstAndFadeOverTwoHundredSteps) {
  auto g = scenario::start_in(rm_outro);
  auto& o = the<obj_outro_controller>();
  ASSERT_GT(steps_until(*g, [&] { return o.state == "show_frame_2"; }), 0);
  // The first line starts 120 steps into frame 2.
  g->step(120);
  ASSERT_EQ(o.phrase_objects.size(), 1u);
  // Copied, because the vector loses this entry later in the test.
  const outro_phrase first = o.phrase_objects[0];
  EXPECT_EQ(first.text, "Па! ну ты где там?...");
  EXPECT_GE(first.x, 110);
  EXPECT_LE(first.x, 210);
  EXPECT_GE(first.target_y, 54);
  EXPECT_LE(first.target_y, 108);
  // In its starting step the line has already moved one pixel up from 230.
  EXPECT_EQ(first.y, 229);
  auto drawn = texts_drawn(g->draws(), first.text);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0]->colour, c_black);  // the shadow, two pixels right and down
  EXPECT_EQ(drawn[0]->x, first.x + 2);
  EXPECT_EQ(drawn[0]->y, first.y + 2);
  EXPECT_EQ(drawn[1]->colour, c_white);
  EXPECT_EQ(drawn[1]->x, first.x);
  EXPECT_EQ(drawn[1]->font, fnt_small.index);

  // It stops at its height and starts fading in that same step; by then the
  // second line has started, and later lines are drawn over earlier ones,
  // each shadow with its own text.
  int rise = int(std::ceil(230 - double(first.target_y)));
  // With the pixel of its first step, rise - 1 further steps bring it to its target.
  g->step(rise - 1);
  // The second line started 120 steps after the first, and rise is at least 122, so it already
  // exists.
  ASSERT_EQ(o.phrase_objects.size(), 2u);
  const outro_phrase& p = o.phrase_objects[0];
  EXPECT_EQ(p.state, "fading");
  EXPECT_EQ(p.y, p.target_y);
  // One fading step of 0.005, which is 1/200.
  EXPECT_NEAR(double(p.alpha), 0.995, 1e-9);
  std::vector<std::string> order;
  for (const auto& c : g->draws()) {
    if (c.kind == DrawKind::text) order.push_back(c.text);
  }
  EXPECT_EQ(order, (std::vector<std::string>{first.text, first.text, "Стол уже накрыт", "Стол уже накрыт"}));
  auto fading = texts_drawn(g->draws(), first.text);
  EXPECT_NEAR(fading[0]->alpha, 0.995, 1e-9);
  EXPECT_EQ(fading[0]->alpha, fading[1]->alpha);

  // Two hundred steps of fading, the last removing it before it is drawn.
  g->step(198);
  ASSERT_EQ(o.phrase_objects[0].text, first.text);
  EXPECT_NEAR(double(o.phrase_objects[0].alpha), 0.005, 1e-9);
  EXPECT_EQ(texts_drawn(g->draws(), first.text).size(), 2u);
  // The 200th fading step brings it to zero and removes it before drawing.
  g->step();
  ASSERT_FALSE(o.phrase_objects.empty());
  EXPECT_NE(o.phrase_objects[0].text, first.text);
  EXPECT_TRUE(texts_drawn(g->draws(), first.text).empty());
}

TEST(Outro, ThePictureIsDrawnCentredWhileVisibleAndNeverUnderTheThanks) {
  auto g = scenario::start_in(rm_outro);
  auto& o = the<obj_outro_controller>();
  auto pic = sprite_draws(g->draws(), spr_outro_picture);
  ASSERT_EQ(pic.size(), 1u);
  EXPECT_EQ(pic[0]->x, 160);
  EXPECT_EQ(pic[0]->y, 90);
  EXPECT_EQ(pic[0]->frame, 0);
  // After the first step the picture is drawn at the starting alpha of 0.02.
  EXPECT_NEAR(pic[0]->alpha, 0.02, 1e-9);
  EXPECT_EQ(pic[0]->target, DrawTarget::room);
  // Four frames, one for each show_frame state, 0 to 3.
  EXPECT_EQ(sprite_get_number(spr_outro_picture), 4);
  EXPECT_LE(sprite_get_width(spr_outro_picture), 320);
  EXPECT_LE(sprite_get_height(spr_outro_picture), 180);

  ASSERT_GT(steps_until(*g, [&] { return o.state == "fade_out"; }, 3000), 0);
  ASSERT_GT(steps_until(*g, [&] { return o.main_alpha <= 0; }), 0);
  EXPECT_EQ(o.state, "fade_out");  // faded out: no longer drawn, though not yet the thanks
  EXPECT_TRUE(sprite_draws(g->draws(), spr_outro_picture).empty());
  EXPECT_TRUE(texts_drawn(g->draws(), "СПАСИБО ЗА ИГРУ <3").empty());

  g->step();
  ASSERT_EQ(o.state, "final_text");
  auto thanks = texts_drawn(g->draws(), "СПАСИБО ЗА ИГРУ <3");
  ASSERT_EQ(thanks.size(), 1u);
  // In its first frame the thanks are drawn at alpha 0.
  EXPECT_EQ(thanks[0]->alpha, 0);  // it starts fading in with the next step
  g->step();
  thanks = texts_drawn(g->draws(), "СПАСИБО ЗА ИГРУ <3");
  ASSERT_EQ(thanks.size(), 1u);
  EXPECT_EQ(thanks[0]->x, 160);
  EXPECT_EQ(thanks[0]->y, 90);
  EXPECT_EQ(thanks[0]->colour, c_white);
  // One step of 0.03.
  EXPECT_NEAR(thanks[0]->alpha, 0.03, 1e-9);
  EXPECT_EQ(thanks[0]->font, fnt_body.index);
  EXPECT_EQ(thanks[0]->halign, fa_center);
  EXPECT_EQ(thanks[0]->valign, fa_middle);
  // After 100 more steps the alpha is held at 1 and the picture stays undrawn.
  g->step(100);
  EXPECT_TRUE(sprite_draws(g->draws(), spr_outro_picture).empty());
  EXPECT_EQ(texts_drawn(g->draws(), "СПАСИБО ЗА ИГРУ <3")[0]->alpha, 1);
  // The global draw alpha is left at 1 after drawing.
  EXPECT_EQ(rt().draw_state().alpha, 1);
}
