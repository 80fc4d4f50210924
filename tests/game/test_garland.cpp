// The garland memory on the real data file: the crossing test, the rings of
// the seven levels, sliding in and out, dragging bulbs, winning, the wires,
// the caption, the tint and the way back to the attic.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "assets.h"
#include "game_fixture.h"
#include "players.h"
#include "minigames/garland/garland.h"
#include "services/room_transition.h"
#include "story/hub.h"

using namespace eng;
using namespace game;
using scenario::count_of;
using scenario::sounds_played;

namespace {

obj_controller_garland& ctrl() { return the<obj_controller_garland>(); }

void put(InstId bulb, double x, double y) {
  instance_get<obj_Bulb>(bulb)->x = x;
  instance_get<obj_Bulb>(bulb)->y = y;
}

obj_Bulb& bulb(int i) {
  auto* b = instance_get<obj_Bulb>(ctrl().bulbs_list.at(std::size_t(i)));
  EXPECT_NE(b, nullptr);
  return *b;
}

int bulb_count() { return array_length(ctrl().bulbs_list); }

// Steps until the controller is in `state` (at most `limit` steps).
void until_state(HeadlessGame& g, const std::string& state, int limit = 600) {
  for (int k = 0; k < limit && ctrl().game_state != state; ++k) g.step();
  ASSERT_EQ(ctrl().game_state, state);
}

// Puts the ring on an ellipse around the room's centre, in ring order: a
// convex ring, so no wire crosses another.
void lay_out_untangled() {
  int n = bulb_count();
  for (int i = 0; i < n; ++i) {
    double a = 2 * pi * i / n;
    bulb(i).x = 320 + 250 * std::cos(a);
    bulb(i).y = 180 + 120 * std::sin(a);
  }
}

// The untangled ring with bulbs 1 and 2 swapped: wires 0 and 2 cross, and
// only they.
void lay_out_one_crossing() {
  lay_out_untangled();
  std::swap(bulb(1).x, bulb(2).x);
  std::swap(bulb(1).y, bulb(2).y);
}

using play::drag_to;
using play::grab_point;

// A line of the room's draw log.
struct Line {
  double x1, y1, x2, y2, w;
  int colour;
};

std::vector<Line> lines_drawn(const HeadlessGame& g) {
  std::vector<Line> v;
  for (const auto& c : g.draws()) {
    if (c.kind == DrawKind::line && c.target == DrawTarget::room) v.push_back({c.x, c.y, c.x2, c.y2, c.w, c.colour});
  }
  return v;
}

// How dark the fades make the screen in the last frame: black rectangles in
// the GUI, composed over each other.
double darkness(const HeadlessGame& g) {
  double clear = 1;
  for (const auto& c : g.draws()) {
    if (c.kind == DrawKind::rect && c.target == DrawTarget::gui && c.colour == 0 && c.x <= -1 && c.y <= -1) {
      clear *= 1 - c.alpha;
    }
  }
  return 1 - clear;
}

}  // namespace

// --- the crossing test

TEST(GarlandCrossing, SegmentCasesUnderTheNumberRule) {
  struct Case {
    const char* what;
    double x1, y1, x2, y2, x3, y3, x4, y4;
    bool crosses;
  };
  const Case cases[] = {
      {"an X", 0, 0, 10, 10, 0, 10, 10, 0, true},
      {"a shared end point", 0, 0, 10, 10, 10, 10, 20, 0, false},
      {"one ends on the other's middle", 0, 0, 10, 0, 5, 0, 5, 10, false},
      {"the other ends on the first's middle", 5, 0, 5, 10, 0, 0, 10, 0, false},
      {"parallel", 0, 0, 10, 0, 0, 5, 10, 5, false},
      {"collinear, overlapping", 0, 0, 10, 0, 5, 0, 15, 0, false},
      {"apart", 0, 0, 10, 0, 20, -5, 20, 5, false},
      {"ua 0.005", 0, 0, 1000, 0, 5, -10, 5, 10, false},
      {"ua 0.995", 0, 0, 1000, 0, 995, -10, 995, 10, false},
      {"ua 0.02, ub 0.5", 0, 0, 1000, 0, 20, -10, 20, 10, true},
      {"ua 0.98", 0, 0, 1000, 0, 980, -10, 980, 10, true},
      {"ua 0.010005: equal to 0.01 within the tolerance", 0, 0, 1000, 0, 10.005, -10, 10.005, 10, false},
      {"ua 0.01002: past it", 0, 0, 1000, 0, 10.02, -10, 10.02, 10, true},
      {"ua 0.989995: equal to 0.99 within the tolerance", 0, 0, 1000, 0, 989.995, -10, 989.995, 10, false},
      {"ua 0.98998: short of it", 0, 0, 1000, 0, 989.98, -10, 989.98, 10, true},
      {"ub 0.005 on the second", -10, 5, 10, 5, 0, 0, 0, 1000, false},
      {"ub 0.02 on the second", -10, 20, 10, 20, 0, 0, 0, 1000, true},
      {"ub 0.995 on the second", -10, 995, 10, 995, 0, 0, 0, 1000, false},
      {"d within the tolerance of 0: tiny X", 0, 0, 0.001, 0.001, 0, 0.001, 0.001, 0, false},
      {"a small X still counts", 0, 0, 0.01, 0.01, 0, 0.01, 0.01, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scr_lines_intersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4), c.crosses) << c.what;
  }
}

TEST(GarlandCrossing, PairsReachTheSegmentTestOnlyWhenTheirBulbBoxesMeetAndNoBulbIsShared) {
  auto g = scenario::start_in(rm_game_3);
  auto& c = ctrl();
  const InstId A = c.bulbs_list[0], B = c.bulbs_list[1], C = c.bulbs_list[2], D = c.bulbs_list[3];
  struct Case {
    const char* what;
    double cx, cy, dx, dy;  // the second wire's ends; the first runs (100, 100) to (200, 200)
    int tested;
    bool crosses;
  };
  const Case cases[] = {
      {"an X", 100, 200, 200, 100, 1, true},
      {"boxes touching along an edge", 200, 150, 300, 250, 1, false},
      {"boxes touching at a corner, another bulb on the first's end", 200, 200, 300, 300, 1, false},
      {"boxes a pixel apart though the bulbs' pictures overlap", 201, 195, 300, 250, 0, false},
      {"boxes apart", 400, 100, 500, 200, 0, false},
  };
  for (const Case& k : cases) {
    put(A, 100, 100);
    put(B, 200, 200);
    put(C, k.cx, k.cy);
    put(D, k.dx, k.dy);
    c.connections = {{A, B, true}, {C, D, true}};
    int tested = -1;
    EXPECT_EQ(c.find_crossings(&tested), k.crosses) << k.what;
    EXPECT_EQ(tested, k.tested) << k.what;
    EXPECT_EQ(c.connections[0].intersecting, k.crosses) << k.what;
    EXPECT_EQ(c.connections[1].intersecting, k.crosses) << k.what;
  }

  // Wires of one bulb, whichever of their ends it is, are never tested together.
  put(A, 100, 100);
  put(B, 200, 200);
  put(C, 150, 300);
  const std::vector<std::pair<InstId, InstId>> seconds = {{A, C}, {C, A}, {B, C}, {C, B}};
  for (const auto& [p, q] : seconds) {
    c.connections = {{A, B, false}, {p, q, false}};
    int tested = -1;
    EXPECT_FALSE(c.find_crossings(&tested));
    EXPECT_EQ(tested, 0);
  }
}

// --- the rings

TEST(GarlandLevels, EachLevelIsARingOfTwoMoreBulbsBuiltOffScreenToTheRight) {
  auto g = scenario::start_in(rm_game_3);
  auto& c = ctrl();
  std::vector<InstId> previous = c.bulbs_list;
  for (int level = 1; level <= 7; ++level) {
    // A bulb of the old ring that is already gone is skipped.
    eng::instance_destroy(previous.back());
    c.GenerateLevel(level);
    const int n = 10 + 2 * (level - 1);
    ASSERT_EQ(bulb_count(), n) << level;
    ASSERT_EQ(array_length(c.connections), n) << level;
    EXPECT_EQ(instance_number<obj_Bulb>(), n) << level;
    for (InstId old : previous) EXPECT_FALSE(instance_exists(old)) << level;
    std::map<std::int64_t, int> ends;
    for (int i = 0; i < n; ++i) {
      const auto& w = c.connections[std::size_t(i)];
      EXPECT_EQ(w.a, c.bulbs_list[std::size_t(i)]);
      EXPECT_EQ(w.b, c.bulbs_list[std::size_t((i + 1) % n)]);
      EXPECT_FALSE(w.intersecting);
      ++ends[w.a.id];
      ++ends[w.b.id];
      const obj_Bulb& b = bulb(i);
      EXPECT_GE(b.x, 640 + 50);
      EXPECT_LE(b.x, 640 + 250);
      EXPECT_GE(b.y, 30);
      EXPECT_LE(b.y, 360 - 30);
      EXPECT_EQ(b.x, std::floor(double(b.x)));
      EXPECT_EQ(b.y, std::floor(double(b.y)));
    }
    EXPECT_EQ(int(ends.size()), n);
    for (const auto& [id, count] : ends) EXPECT_EQ(count, 2);
    previous = c.bulbs_list;
  }
  EXPECT_EQ(c.connections[9].b, c.bulbs_list[10]);  // level 7: wire 9 goes on to bulb 10
  EXPECT_EQ(c.connections[21].b, c.bulbs_list[0]);
}

TEST(GarlandLevels, TheFirstRingIsDrawnFromTheReseededGeneratorXBeforeY) {
  auto g = scenario::start();
  Random expected = rt().random();
  room_goto(rm_game_3);
  g->step();
  expected.randomize();
  ASSERT_EQ(bulb_count(), 10);
  for (int i = 0; i < 10; ++i) {
    double x = 640 + expected.irandom_range(50, 250);
    double y = expected.irandom_range(30, 330);
    EXPECT_EQ(double(bulb(i).xstart), x) << i;
    EXPECT_EQ(double(bulb(i).ystart), y) << i;
  }
  EXPECT_EQ(ctrl().connections[9].a, ctrl().bulbs_list[9]);
  EXPECT_EQ(ctrl().connections[9].b, ctrl().bulbs_list[0]);
  EXPECT_EQ(display_get_gui_width(), 640);
  EXPECT_EQ(display_get_gui_height(), 360);
}

// --- sliding in and out

TEST(GarlandIntro, TheRingEasesInByATenthButAtLeastTwoPixelsUntilWithinTwo) {
  auto g = scenario::start_in(rm_game_3);
  struct Case {
    double diff, move;
    bool stays;
  };
  const Case cases[] = {
      {30, 3, true},  {-30, -3, true},       {15, 2, true},        {-15, -2, true},
      {2.5, 2, true}, {2.000004, 2, true},   // exactly more than 2, though equal within the tolerance
      {19.99995, 1.999995, true},            // a tenth equal to 2 within the tolerance is kept
      {2, 0, false},  {-2, 0, false},        {1, 0, false},
  };
  for (const Case& k : cases) {
    ctrl().game_state = "intro";
    ctrl().ui_alpha = 0;
    for (int i = 0; i < bulb_count(); ++i) bulb(i).x = 320 - k.diff;
    g->step();
    EXPECT_NEAR(double(bulb(0).x), 320 - k.diff + k.move, 1e-9) << k.diff;
    EXPECT_NEAR(double(bulb(9).x), 320 - k.diff + k.move, 1e-9) << k.diff;
    EXPECT_EQ(ctrl().game_state, k.stays ? "intro" : "playing") << k.diff;
    if (k.stays) {
      EXPECT_NEAR(double(ctrl().ui_alpha), 0.075, 1e-12) << k.diff;
    } else {
      EXPECT_TRUE(ctrl().needs_update);
      EXPECT_EQ(ctrl().ui_show_timer, 120);
    }
  }
}

TEST(GarlandOutro, AWonRingLeavesLeftAndTheMeanIsTakenBeforeEachMove) {
  auto g = scenario::start_in(rm_game_3);
  struct Case {
    double mean;
    bool next;
  };
  const Case cases[] = {{-100, false}, {-150, false}, {-150.000005, false}, {-150.00002, true}, {-160, true}};
  for (const Case& k : cases) {
    auto& c = ctrl();
    c.current_level = 1;
    c.game_state = "finished";
    c.ui_alpha = 0.5;
    std::vector<InstId> ring = c.bulbs_list;
    for (int i = 0; i < bulb_count(); ++i) bulb(i).x = k.mean + (i % 2 ? 20 : -20);
    g->step();
    for (int i = 0; i < int(ring.size()); ++i) {
      if (auto* b = instance_get<obj_Bulb>(ring[std::size_t(i)])) {
        EXPECT_NEAR(double(b->x), k.mean + (i % 2 ? 20 : -20) - 8, 1e-9) << k.mean;
      }
    }
    if (k.next) {
      EXPECT_EQ(c.current_level, 2) << k.mean;
      EXPECT_EQ(c.game_state, "intro");
      EXPECT_EQ(c.ui_alpha, 0);
      ASSERT_EQ(bulb_count(), 12);
      for (InstId old : ring) EXPECT_FALSE(instance_exists(old));
      for (int i = 0; i < 12; ++i) EXPECT_GE(bulb(i).x, 690);  // built this step, not yet moved
      c.GenerateLevel(1);
    } else {
      EXPECT_EQ(c.current_level, 1) << k.mean;
      EXPECT_EQ(c.game_state, "finished");
      EXPECT_EQ(c.ui_alpha, 0.5);
    }
  }
}

// --- judging the ring

TEST(GarlandPlay, CrossingsAreRecomputedOnlyWhenHeldOnTheFirstPlayingStepAndAfterARelease) {
  auto g = scenario::start_in(rm_game_3);
  g->mouse_room(5, 5);  // on no bulb
  until_state(*g, "playing");
  lay_out_one_crossing();
  g->step();  // the first playing step colours the crossing
  auto& c = ctrl();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(c.connections[std::size_t(i)].intersecting, i == 0 || i == 2) << i;
  EXPECT_FALSE(c.needs_update);

  // Nothing held, nothing grabbed: the marks go stale and the ring is not judged.
  lay_out_untangled();
  g->step(5);
  EXPECT_EQ(c.game_state, "playing");
  EXPECT_TRUE(c.connections[0].intersecting);

  // Holding the button, even over nothing, judges every step but never wins.
  g->press();
  g->step();
  EXPECT_FALSE(c.connections[0].intersecting);
  g->step(3);
  EXPECT_EQ(c.game_state, "playing");
  lay_out_one_crossing();
  g->step();
  EXPECT_TRUE(c.connections[0].intersecting);
  lay_out_untangled();
  g->step();
  EXPECT_EQ(c.game_state, "playing");

  // The release step judges once more, with the button up.
  std::size_t from = rt().audio_log().size();
  g->release();
  g->step();
  EXPECT_EQ(c.game_state, "finished");
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_clack.index), 1);
  for (const auto& e : rt().audio_log()) {
    if (e.kind == AudioEvent::play && e.sound == snd_clack.index) {
      EXPECT_EQ(e.priority, 10);
      EXPECT_FALSE(e.loop);
    }
  }
}

TEST(GarlandPlay, ARingWithoutCrossingsIsWonInItsFirstPlayingStep) {
  auto g = scenario::start_in(rm_game_3);
  g->mouse_room(5, 5);
  lay_out_untangled();  // centred: the slide is over
  g->step();
  EXPECT_EQ(ctrl().game_state, "playing");
  std::size_t from = rt().audio_log().size();
  g->step();
  EXPECT_EQ(ctrl().game_state, "finished");
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_clack.index), 1);
  g->step(3);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_clack.index), 1);
}

TEST(GarlandPlay, TheWinComesInTheReleaseStepOrOneStepAfterAReleaseThatMoves) {
  for (bool move_with_release : {false, true}) {
    auto g = scenario::start_in(rm_game_3);
    g->mouse_room(5, 5);
    until_state(*g, "playing");
    lay_out_untangled();
    const double home_x = bulb(0).x, home_y = bulb(0).y;
    bulb(0).x = 70;  // across the ring: its two wires cross others
    bulb(0).y = 200;
    g->step();
    ASSERT_TRUE(ctrl().connections[0].intersecting);

    double px, py;
    ASSERT_TRUE(grab_point(bulb(0), px, py));
    g->mouse_room(px, py);
    g->press();
    g->step();
    ASSERT_TRUE(bulb(0).dragging);
    if (move_with_release) {
      // The last move comes with the release: the controller, stepping
      // first, still sees the crossing; the bulb's release asks again.
      g->mouse_room(px + home_x - 70, py + home_y - 200);
      g->release();
      g->step();
      EXPECT_EQ(ctrl().game_state, "playing");
      EXPECT_FALSE(bulb(0).dragging);
      EXPECT_TRUE(ctrl().needs_update);
      g->step();
      EXPECT_EQ(ctrl().game_state, "finished");
    } else {
      g->mouse_room(px + home_x - 70, py + home_y - 200);
      g->step();
      EXPECT_EQ(ctrl().game_state, "playing");  // held
      g->release();
      g->step();
      EXPECT_EQ(ctrl().game_state, "finished");
      EXPECT_TRUE(bulb(0).dragging);  // the bulb found the ring finished and kept its mark
    }
  }
}

// --- grabbing and dragging

TEST(GarlandBulbs, PressesOutsidePlayGrabNothing) {
  auto g = scenario::start_in(rm_game_3);
  // Sliding in.
  double px, py;
  ASSERT_TRUE(grab_point(bulb(0), px, py));
  g->mouse_room(px, py);
  g->press();
  g->step();
  EXPECT_EQ(ctrl().game_state, "intro");
  for (int i = 0; i < bulb_count(); ++i) EXPECT_FALSE(bulb(i).dragging);
  g->release();
  g->step();

  // Sliding out.
  until_state(*g, "playing");
  ctrl().game_state = "finished";
  ASSERT_TRUE(grab_point(bulb(3), px, py));
  double y3 = bulb(3).y;
  g->mouse_room(px, py);
  g->press();
  g->step();
  g->mouse_room(px, py + 40);
  g->step();
  EXPECT_FALSE(bulb(3).dragging);
  EXPECT_EQ(bulb(3).y, y3);
}

TEST(GarlandBulbs, APressGrabsOnlyOnTheGlassOnlyOnThePressStepAndOnlyOneBulb) {
  auto g = scenario::start_in(rm_game_3);
  g->mouse_room(5, 5);
  until_state(*g, "playing");
  lay_out_one_crossing();
  g->step();

  // Beside the glass, inside the picture's box: the mask is the bulb.
  obj_Bulb& b6 = bulb(6);
  const double cx = b6.x - 7, cy = b6.y + 22;
  ASSERT_GE(cx, b6.bbox_left());
  ASSERT_FALSE(position_meeting(cx, cy, b6.id()));
  g->mouse_room(cx, cy);
  g->press();
  g->step();
  EXPECT_FALSE(b6.dragging);

  // Held, then moved onto a bulb: no grab without a press.
  double px, py;
  ASSERT_TRUE(grab_point(b6, px, py));
  g->mouse_room(px, py);
  g->step();
  EXPECT_FALSE(b6.dragging);
  g->release();
  g->step();

  // Two bulbs on one spot: the one the point query names is taken, only it.
  bulb(7).x = b6.x;
  bulb(7).y = b6.y;
  g->press();
  g->step();
  const InstId named = instance_position<obj_Bulb>(px, py);
  int grabbed = 0;
  for (int i = 0; i < bulb_count(); ++i) grabbed += bulb(i).dragging ? 1 : 0;
  EXPECT_EQ(grabbed, 1);
  EXPECT_TRUE(instance_get<obj_Bulb>(named)->dragging);
  EXPECT_EQ(named, b6.id());  // the earlier of the two in instance order
  g->release();
  g->step();

  // While another bulb is dragging, a press on this one takes nothing.
  bulb(1).dragging = true;
  bulb(1).drag_offset_x = 0;
  bulb(1).drag_offset_y = 0;
  bulb(7).x = 500;
  bulb(7).y = 300;
  ASSERT_TRUE(grab_point(bulb(7), px, py));
  g->mouse_room(px, py);
  g->press();
  g->step();
  EXPECT_FALSE(bulb(7).dragging);
  EXPECT_EQ(bulb(1).x, px);  // the dragging one follows the cursor
}

TEST(GarlandBulbs, TheDragStartsInTheGrabStepAndIsClampedAfterTheOffset) {
  auto g = scenario::start_in(rm_game_3);
  g->mouse_room(5, 5);
  until_state(*g, "playing");
  lay_out_one_crossing();
  g->step();
  obj_Bulb& b = bulb(6);
  b.x = 20;
  b.y = 30;
  g->mouse_room(22, 42);  // on the glass, 2 right of and 12 below the bulb's position
  ASSERT_EQ(instance_position<obj_Bulb>(22, 42), b.id());
  g->press();
  g->step();
  ASSERT_TRUE(b.dragging);
  EXPECT_EQ(b.drag_offset_x, -2);
  EXPECT_EQ(b.drag_offset_y, -12);
  EXPECT_EQ(b.x, 32);  // moved and clamped in the grab step
  EXPECT_EQ(b.y, 32);

  struct Case {
    double mx, my, x, y;
  };
  const Case cases[] = {
      {300, 200, 298, 188}, {-100, 1000, 32, 328}, {700, -50, 608, 32}, {615, 100, 608, 88}, {40, 40, 38, 32},
  };
  for (const Case& k : cases) {
    g->mouse_room(k.mx, k.my);
    g->step();
    EXPECT_EQ(b.x, k.x) << k.mx << "," << k.my;
    EXPECT_EQ(b.y, k.y) << k.mx << "," << k.my;
  }
  g->release();
  g->step();
  EXPECT_FALSE(b.dragging);
}

TEST(GarlandBulbs, AReleaseDuringThePauseLeavesTheBulbDraggingWithStaleColoursUntilTheNextPress) {
  auto g = scenario::start_in(rm_game_3);
  g->mouse_room(5, 5);
  until_state(*g, "playing");
  lay_out_one_crossing();
  g->step();
  auto& c = ctrl();
  obj_Bulb& b = bulb(6);
  double px, py;
  ASSERT_TRUE(grab_point(b, px, py));
  g->mouse_room(px, py);
  g->press();
  g->step();
  ASSERT_TRUE(b.dragging);

  global().pause = true;
  g->release();
  g->step();
  global().pause = false;
  EXPECT_TRUE(b.dragging);
  g->step();  // the press left a recomputation due; it runs with the button up
  EXPECT_FALSE(c.needs_update);
  EXPECT_FALSE(c.connections[5].intersecting);
  EXPECT_FALSE(c.connections[6].intersecting);

  // The bulb follows the cursor into the ring; its wires keep their old colour.
  const double ox = b.x - px, oy = b.y - py;
  g->mouse_room(500 - ox, 300 - oy);
  g->step(3);
  EXPECT_EQ(b.x, 500);
  EXPECT_EQ(b.y, 300);
  EXPECT_TRUE(b.dragging);
  EXPECT_FALSE(c.connections[5].intersecting || c.connections[6].intersecting);

  // The next press judges again, and its release ends the drag.
  g->press();
  g->step();
  EXPECT_TRUE(c.connections[5].intersecting || c.connections[6].intersecting);
  EXPECT_TRUE(b.dragging);
  g->release();
  g->step();
  EXPECT_FALSE(b.dragging);
}

TEST(GarlandPause, NothingMovesAndTheTintStandsStillButWiresAndCaptionAreDrawn) {
  auto g = scenario::start_in(rm_game_3);
  g->step(3);
  std::vector<double> xs;
  for (int i = 0; i < bulb_count(); ++i) xs.push_back(bulb(i).x);
  const double hue = ctrl().tint_hue;
  const double alpha = ctrl().ui_alpha;
  g->tap_key(vk_escape);
  g->step(10);
  ASSERT_TRUE(global().pause);
  for (int i = 0; i < bulb_count(); ++i) EXPECT_EQ(double(bulb(i).x), xs[std::size_t(i)]);
  EXPECT_EQ(double(ctrl().tint_hue), hue);
  EXPECT_EQ(double(ctrl().ui_alpha), alpha);
  EXPECT_FALSE(lines_drawn(*g).empty());
  EXPECT_NE(scenario::text_drawn(g->draws(), "Моток 1 / 7"), nullptr);
  g->tap_key(vk_escape);
  g->step(2);
  EXPECT_FALSE(global().pause);
  EXPECT_GT(double(ctrl().tint_hue), hue);
}

// --- drawing

TEST(GarlandDraw, WiresSagAsCurvesOfThreeToEighteenPiecesColouredByCrossingOverTheirOutlines) {
  auto g = scenario::start_in(rm_game_3);
  auto& c = ctrl();
  const InstId A = c.bulbs_list[0], B = c.bulbs_list[1], C = c.bulbs_list[2], D = c.bulbs_list[3];
  struct Case {
    double length;
    int pieces;
  };
  const Case cases[] = {{20, 3}, {38.9, 3}, {39, 3}, {52, 4}, {233, 17}, {234, 18}, {400, 18}};
  for (const Case& k : cases) {
    c.game_state = "finished";  // keeps the controller's hands off the ring
    c.current_level = 1;
    put(A, 100, 100);
    put(B, 100 + k.length, 100);
    put(C, 50, 50);
    put(D, 50, 50 + k.length);
    c.connections = {{A, B, false}, {C, D, true}};
    for (int i = 4; i < bulb_count(); ++i) put(c.bulbs_list[std::size_t(i)], 1000, 1000);
    g->step();
    // The step slid the ring 8 to the left.
    // First an outline under each wire, then the wires.
    const std::vector<Line> all = lines_drawn(*g);
    ASSERT_EQ(int(all.size()), 4 * k.pieces) << k.length;
    const std::vector<Line> outlines(all.begin(), all.begin() + 2 * k.pieces);
    const std::vector<Line> lines(all.begin() + 2 * k.pieces, all.end());
    for (int w = 0; w < 2; ++w) {
      const double x1 = w == 0 ? 92 : 42, y1 = w == 0 ? 100 : 50;
      const double x2 = w == 0 ? 92 + k.length : 42, y2 = w == 0 ? 100 : 50 + k.length;
      const Line* first = &lines[std::size_t(w * k.pieces)];
      const Line* last = &lines[std::size_t(w * k.pieces + k.pieces - 1)];
      EXPECT_NEAR(first->x1, x1, 1e-9);
      EXPECT_NEAR(first->y1, y1, 1e-9);
      EXPECT_NEAR(last->x2, x2, 1e-9);
      EXPECT_NEAR(last->y2, y2, 1e-9);
      for (int p = 0; p < k.pieces; ++p) {
        const Line& l = lines[std::size_t(w * k.pieces + p)];
        EXPECT_EQ(l.colour, w == 0 ? 65280 : 128);
        EXPECT_EQ(l.w, 2);
        if (p > 0) {
          EXPECT_EQ(l.x1, lines[std::size_t(w * k.pieces + p - 1)].x2);
          EXPECT_EQ(l.y1, lines[std::size_t(w * k.pieces + p - 1)].y2);
        }
      }
    }
    // Each outline piece lies along its wire's piece, 4 pixels wide, dark brown
    // under a wire that crosses nothing and cream under a crossing one; it runs
    // 2 pixels on into the neighbouring pieces but not past the wire's ends.
    for (int w = 0; w < 2; ++w) {
      for (int p = 0; p < k.pieces; ++p) {
        const Line& o = outlines[std::size_t(w * k.pieces + p)];
        const Line& l = lines[std::size_t(w * k.pieces + p)];
        EXPECT_EQ(o.colour, w == 0 ? make_colour_rgb(0x2a, 0x1d, 0x17) : make_colour_rgb(0xf3, 0xe6, 0xc4));
        EXPECT_EQ(o.w, 4);
        const double len = std::hypot(l.x2 - l.x1, l.y2 - l.y1);
        const double ux = (l.x2 - l.x1) / len, uy = (l.y2 - l.y1) / len;
        const double before = p > 0 ? 2 : 0, after = p + 1 < k.pieces ? 2 : 0;
        EXPECT_NEAR(o.x1, l.x1 - ux * before, 1e-9);
        EXPECT_NEAR(o.y1, l.y1 - uy * before, 1e-9);
        EXPECT_NEAR(o.x2, l.x2 + ux * after, 1e-9);
        EXPECT_NEAR(o.y2, l.y2 + uy * after, 1e-9);
      }
    }
    // The middle of a curve hangs 7.5 % of the wire's length below the straight line.
    if (k.pieces % 2 == 0) {
      const Line& mid = lines[std::size_t(k.pieces / 2 - 1)];
      EXPECT_NEAR(mid.x2, 92 + k.length / 2, 1e-9);
      EXPECT_NEAR(mid.y2, 100 + 0.075 * k.length, 1e-9);
    }
  }
}

TEST(GarlandDraw, TheTintTurnsAThousandthOfTheHueCircleAStepAtHalfSaturation) {
  auto g = scenario::start_in(rm_game_3);
  auto tint_drawn = [&]() -> const DrawCmd* {
    for (const auto& c : g->draws()) {
      if (c.kind == DrawKind::tint) return &c;
    }
    return nullptr;
  };
  for (double start : {0.25, 0.9995, 0.6}) {
    ctrl().tint_hue = start;
    g->step();
    double hue = start + 0.001 > 1 ? start + 0.001 - 1 : start + 0.001;
    EXPECT_NEAR(double(ctrl().tint_hue), hue, 1e-12);
    int colour = make_color_hsv(hue * 255, 0.5 * 255, 0.8 * 255);
    const DrawCmd* t = tint_drawn();
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->tint[0], float(colour_get_red(colour) / 255.0));
    EXPECT_FLOAT_EQ(t->tint[1], float(colour_get_green(colour) / 255.0));
    EXPECT_FLOAT_EQ(t->tint[2], float(colour_get_blue(colour) / 255.0));
    EXPECT_FLOAT_EQ(t->tint[3], 1.0f);
  }
  // The tint lies between the room's picture and the wires and bulbs.
  std::vector<DrawKind> order;
  for (const auto& c : g->draws()) {
    if (c.target != DrawTarget::room) continue;
    if (order.empty() || order.back() != c.kind) order.push_back(c.kind);
  }
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], DrawKind::background);
  EXPECT_EQ(order[1], DrawKind::tint);
  EXPECT_EQ(order[2], DrawKind::line);
  EXPECT_EQ(order[3], DrawKind::sprite);
}

TEST(GarlandCaption, ShowsTheLevelOnAPlateAndKeepsTheLevelJustWonWhileTheRingLeaves) {
  for (int level : {1, 7}) {
    auto g = scenario::start_in(rm_game_3);
    g->mouse_room(5, 5);
    if (level == 7) {
      ctrl().current_level = 7;
      ctrl().GenerateLevel(7);
    }
    const std::string caption = "Моток " + std::to_string(level) + " / 7";
    g->step(5);
    const DrawCmd* text = scenario::text_drawn(g->draws(), caption);
    ASSERT_NE(text, nullptr) << level;
    EXPECT_EQ(text->target, DrawTarget::gui);
    EXPECT_EQ(text->x, 320);
    EXPECT_EQ(text->y, 30);
    EXPECT_EQ(text->halign, fa_center);
    EXPECT_EQ(text->valign, fa_middle);
    EXPECT_EQ(text->colour, 4235519);
    EXPECT_EQ(text->font, fnt_body.index);
    EXPECT_NEAR(text->alpha, double(ctrl().ui_alpha), 1e-12);
    const DrawCmd* plate = nullptr;
    for (const auto& c : g->draws()) {
      if (c.kind == DrawKind::sprite && c.sprite == spr_game3_label.index) plate = &c;
    }
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->x, 320);
    EXPECT_EQ(plate->y, 30);
    EXPECT_NEAR(plate->xscale * 120, double(string_width(caption) + 20), 1e-9);
    EXPECT_NEAR(plate->yscale * 32, double(string_height(caption) + 10), 1e-9);

    // Won while the caption still shows: it keeps this level's number.
    lay_out_untangled();
    until_state(*g, "finished");
    ASSERT_GT(ctrl().ui_alpha, 0);
    for (int k = 0; k < 5; ++k) {
      g->step();
      EXPECT_NE(scenario::text_drawn(g->draws(), caption), nullptr) << level;
    }
    if (level == 1) {
      until_state(*g, "intro");
      g->step();
      EXPECT_NE(scenario::text_drawn(g->draws(), "Моток 2 / 7"), nullptr);
    }
  }
}

TEST(GarlandCaption, FadesAwayAfterItsTimeInPlay) {
  auto g = scenario::start_in(rm_game_3);
  g->mouse_room(5, 5);
  until_state(*g, "playing");
  lay_out_one_crossing();
  g->step(120);
  EXPECT_EQ(ctrl().ui_show_timer, 0);
  const double held = ctrl().ui_alpha;
  EXPECT_GT(held, 0.7);
  g->step();
  EXPECT_NEAR(double(ctrl().ui_alpha), held * 0.9, 1e-12);
  int steps = 1;
  while (ctrl().ui_alpha > 0 && steps < 400) {
    g->step();
    ++steps;
  }
  EXPECT_GT(steps, 90);
  EXPECT_LT(steps, 130);
  EXPECT_EQ(scenario::text_drawn(g->draws(), "Моток 1 / 7"), nullptr);
}

// --- the end

TEST(GarlandEnd, TheLastRingFadesToTheAtticOnceAStepUntilTheRoomChangesAndSettlesThere) {
  auto g = scenario::start_in(rm_game_3);
  g->mouse_room(5, 5);
  auto& c = ctrl();
  c.current_level = 7;
  c.GenerateLevel(7);
  c.game_state = "finished";
  for (int i = 0; i < bulb_count(); ++i) bulb(i).x = -200;
  global().story_stage = 0;
  global().done_garland = false;

  std::vector<double> dark;
  int calls = 0, entries = 0;
  InstId hub;
  for (int frame = 1; frame <= 200; ++frame) {
    int before = instance_number<obj_room_transition>();
    bool in_garland = room() == rm_game_3;
    g->step();
    if (in_garland && room() == rm_game_3) {
      EXPECT_EQ(instance_number<obj_room_transition>(), before + 1) << frame;  // one more each step
      EXPECT_EQ(global().story_stage, 3);
      EXPECT_TRUE(global().done_garland);
    }
    if (in_garland) ++calls;
    if (auto* h = find<obj_Hub_Manager>(); h && h->id() != hub) {
      hub = h->id();
      ++entries;
    }
    dark.push_back(darkness(*g));
  }
  // Thirty fades, each changing the room at its own half point: the attic is
  // entered thirty times, a step apart.
  EXPECT_EQ(calls, 30);
  EXPECT_EQ(entries, 30);
  EXPECT_EQ(room(), rm_hub);
  EXPECT_EQ(instance_number<obj_room_transition>(), 0);
  EXPECT_FALSE(instance_exists<obj_controller_garland>());

  // What the player sees: black (99 % and more) for 60 steps where one fade
  // gives 1, and the screen clear again 29 steps later than after one fade.
  int black = 0, half = 0, last_dark = 0;
  for (int f = 0; f < int(dark.size()); ++f) {
    if (dark[std::size_t(f)] >= 0.99) ++black;
    if (dark[std::size_t(f)] >= 0.5) ++half;
    if (dark[std::size_t(f)] > 0) last_dark = f + 1;
  }
  EXPECT_EQ(black, 60);
  EXPECT_EQ(half, 78);
  EXPECT_EQ(last_dark, 88);

  // The attic then tells the garland's remark and becomes interactive.
  auto& h = the<obj_Hub_Manager>();
  auto* box = instance_get<obj_Hub_TextBox>(h.my_textbox);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(h.state, "post_game_intro");
  EXPECT_EQ(box->text_to_show, "Когда я наконец справлялся, отец гордо кивал -Молодец, сынок ");
  for (int k = 0; k < 600 && !box->finished_typing; ++k) g->step();
  g->click();
  g->step(2);
  EXPECT_EQ(h.state, "interactive");
  EXPECT_EQ(global().story_stage, 3);
  EXPECT_TRUE(global().done_garland);
}

TEST(GarlandEnd, OneFadeForComparison) {
  auto g = scenario::start_in(rm_game_3);
  room_transition(rm_hub, 1, 60);
  int black = 0, half = 0, last_dark = 0;
  for (int f = 1; f <= 100; ++f) {
    g->step();
    double d = darkness(*g);
    if (d >= 0.99) ++black;
    if (d >= 0.5) ++half;
    if (d > 0) last_dark = f;
  }
  EXPECT_EQ(black, 1);
  EXPECT_EQ(half, 31);
  EXPECT_EQ(last_dark, 59);
}

// --- a player's run

TEST(GarlandRun, AScriptedPlayerUntanglesAllSevenRingsAndReturnsToTheAttic) {
  auto g = scenario::start_in(rm_game_3);
  g->mouse_room(5, 5);
  std::size_t from = rt().audio_log().size();
  for (int level = 1; level <= 7; ++level) {
    until_state(*g, "playing");
    ASSERT_EQ(ctrl().current_level, level);
    const int n = bulb_count();
    ASSERT_EQ(n, 10 + 2 * (level - 1));
    EXPECT_TRUE(play::untangle(*g)) << level;
    ASSERT_EQ(ctrl().game_state, "finished") << level;
    if (level < 7) until_state(*g, "intro");
  }
  for (int k = 0; k < 300 && (room() != rm_hub || instance_exists<obj_room_transition>()); ++k) g->step();
  EXPECT_EQ(room(), rm_hub);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_clack.index), 7);
  EXPECT_TRUE(global().done_garland);
  EXPECT_EQ(global().story_stage, 3);
}
