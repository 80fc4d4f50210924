// The runtime's event order, room changes, instances and queries on the
// headless backend with the fixture data set.
#include <gtest/gtest.h>

#include "fixture.h"

using namespace eng;
using fixture::only;
using fixture::trace;

namespace {

// Tags the two placed probes of rm_one "a" (Instances layer) and "b" (UI layer).
void tag_probes() {
  // Only the first probe that with visits gets "a", because the test is k++ == 0.
  int k = 0;
  with<fixture::obj_probe>([&](fixture::obj_probe& p) { p.tag = k++ == 0 ? "a" : "b"; });
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST(Runtime, StartRunsGlobalScriptsThenPlacedInstancesInOrderThenRoomStart) {
  auto g = fixture::game();
  bool scripts_ran_first = false;
  // The callback runs before any instance event, so an empty trace at that moment shows that the
  // scripts came first.
  g->start([&] { scripts_ran_first = trace().empty(); });
  EXPECT_TRUE(scripts_ran_first);
  // keeper, probe, probe are created one after another, then all get Room Start.
  EXPECT_EQ(trace(), (std::vector<std::string>{"?:create", "?:create", "?:create", "?:room_start",
                                               "?:room_start", "?:room_start"}));
  // The game starts in room 0.
  EXPECT_EQ(room(), Room(0));
  auto* s = find<fixture::obj_setting>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->label_at_create, "Привет");  // settings come before Create
  EXPECT_EQ(s->amount, 2.5);
  EXPECT_TRUE(s->flag);
  // The placed position also becomes the start position.
  EXPECT_EQ(s->x, 5);
  EXPECT_EQ(s->xstart, 5);
}

TEST(Runtime, OneFrameRunsThePhasesInOrder) {
  auto g = fixture::game();
  g->start();
  tag_probes();
  auto* a = find<fixture::obj_probe>();
  // An alarm set to 1 fires in the very next step.
  a->alarms[0] = 1;
  a->image_speed = 1;  // one frame: it wraps every step
  // Both probes lie under (105, 50); "b" is drawn in front (UI layer).
  g->mouse_room(105, 50);
  g->press();
  g->tap_key(vk_space);
  trace().clear();
  // The expected order is Animation End, alarms, keyboard, mouse, global mouse, Step, then the
  // draw events.
  g->step();
  std::vector<std::string> ev;
  for (const auto& e : trace()) {
    if (e[0] == 'a' || e[0] == 'b') ev.push_back(e);
  }
  EXPECT_EQ(ev, (std::vector<std::string>{
                    "a:animation_end@0", "a:alarm0", "a:space", "b:space", "a:left", "b:left", "a:global_left", "b:global_left",
                    "a:step", "b:step",
                    // Draw is back to front (Instances at depth 0 before UI at -50).
                    "a:draw", "b:draw", "a:draw_end", "b:draw_end", "a:draw_gui", "b:draw_gui",
                    "a:draw_gui_end", "b:draw_gui_end"}));
}

TEST(Runtime, AlarmsCountStepsAndFireInIndexOrder) {
  auto g = fixture::game();
  g->start();
  auto* a = find<fixture::obj_probe>();
  a->tag = "a";
  a->alarms[2] = 3;
  a->alarms[0] = 3;
  a->alarms[1] = 5;
  trace().clear();
  // After two steps the alarms set to 3 are at 1, so none has fired yet.
  g->step(2);
  EXPECT_TRUE(only("a:alarm").empty());
  g->step();
  // Alarms 0 and 2 reach zero in the same step and fire in index order, while alarm 1 still has
  // two steps to go.
  EXPECT_EQ(only("a:alarm"), (std::vector<std::string>{"a:alarm0", "a:alarm2"}));
  // A fired alarm goes back to -1, so it does not fire again.
  EXPECT_EQ(a->alarms[0], -1);
  g->step(2);
  EXPECT_EQ(only("a:alarm").back(), "a:alarm1");
}

TEST(Runtime, AnimationWrapsBeforeAnimationEndFires) {
  auto g = fixture::game();
  g->start();
  auto* an = instance_create_depth<fixture::obj_anim>(0, 0, 0);
  an->tag = "n";
  an->image_speed = 1.5;  // four frames at 1.5 a step: 1.5, 3, 4.5 -> 0.5
  trace().clear();
  g->step(3);
  // The trace records image_index when Animation End fires, and 4.5 has already wrapped past four
  // frames to 0.50 by then.
  EXPECT_EQ(only("n:animation_end"), (std::vector<std::string>{"n:animation_end@0.50"}));
  EXPECT_EQ(an->image_index, 0.5);
}

TEST(Runtime, RoomChangeDuringTheUpdateSkipsTheRestOfTheStepAndItsDrawing) {
  auto g = fixture::game();
  g->start();
  tag_probes();
  auto* a = find<fixture::obj_probe>();
  a->on_step = [](fixture::Probe&) { room_goto(Room(1)); };
  trace().clear();
  g->step();
  // The step ended in a's Step handler, so this frame was never drawn.
  EXPECT_FALSE(g->backend().drew_last_frame());
  EXPECT_FALSE(contains(trace(), "b:step"));  // the step ended with a's handler
  EXPECT_TRUE(contains(trace(), "a:room_end"));
  EXPECT_TRUE(contains(trace(), "a:clean_up"));
  EXPECT_EQ(room(), Room(1));
  // The first step in room 1 draws again.
  g->step();
  EXPECT_TRUE(g->backend().drew_last_frame());
}

TEST(Runtime, RoomChangeWhileDrawingTakesEffectAfterTheFrameIsDrawn) {
  auto g = fixture::game();
  g->start();
  tag_probes();
  auto* a = find<fixture::obj_probe>();
  // The room change is requested in a's Draw GUI End, which runs before b's.
  a->on_draw_gui_end = [](fixture::Probe&) { room_goto(Room(1)); };
  trace().clear();
  g->step();
  EXPECT_TRUE(g->backend().drew_last_frame());
  EXPECT_TRUE(contains(trace(), "b:draw_gui_end"));  // the frame was drawn to the end
  EXPECT_EQ(room(), Room(1));
  // Room End of every old instance, then Clean Up of the removed ones, then the new room.
  auto ends = only("a:room_end");
  EXPECT_EQ(ends.size(), 1u);
  auto it_end = std::find(trace().begin(), trace().end(), "b:room_end");
  auto it_clean = std::find(trace().begin(), trace().end(), "a:clean_up");
  // The trace was cleared before the step, so the first "?:create" belongs to the new room.
  auto it_create = std::find(trace().begin(), trace().end(), "?:create");
  EXPECT_LT(it_end, it_clean);
  EXPECT_LT(it_clean, it_create);
}

TEST(Runtime, PersistentInstancesMoveIntoTheNextRoomAndGetItsRoomStart) {
  auto g = fixture::game();
  g->start();
  auto* k = find<fixture::obj_keeper>();
  k->tag = "k";
  k->visits = 7;
  // The id is kept so the keeper can be looked up after the move.
  InstId kid = k->id();
  room_goto(Room(1));
  trace().clear();
  g->step();
  EXPECT_EQ(room(), Room(1));
  auto* k2 = instance_get<fixture::obj_keeper>(kid);
  // The same pointer comes back, so the keeper was moved rather than made again, and its visits
  // count survives.
  ASSERT_EQ(k2, k);
  EXPECT_EQ(k2->visits, 7);
  EXPECT_TRUE(contains(trace(), "k:room_start"));
  // A persistent instance gets Room Start in the new room and no Clean Up.
  EXPECT_FALSE(contains(trace(), "k:clean_up"));
  // The keeper comes first in instance order, then the new room's placed probe.
  EXPECT_EQ(rt().instance_order().front(), k);
  // Room 1 places a single probe.
  EXPECT_EQ(instance_number<fixture::obj_probe>(), 1);
  // A restart keeps the keeper and makes the placed instances afresh.
  room_restart();
  g->step();
  EXPECT_EQ(instance_get<fixture::obj_keeper>(kid), k);
  // The restart still leaves exactly one keeper.
  EXPECT_EQ(instance_number<fixture::obj_keeper>(), 1);
}

TEST(Runtime, APlacedInstanceCanCarryItsOwnSprite) {
  auto g = fixture::game();
  g->start();
  EXPECT_EQ(find<fixture::obj_probe>()->sprite_index, Sprite(0));  // the object's
  room_goto(Room(1));
  g->step();
  EXPECT_EQ(find<fixture::obj_probe>()->sprite_index, Sprite(2));  // the room's choice
}

TEST(Runtime, DestroyLetsTheHandlerFinishThenNoFurtherEvents) {
  auto g = fixture::game();
  g->start();
  tag_probes();
  auto* a = find<fixture::obj_probe>();
  InstId aid = a->id();
  bool finished = false;
  bool gone_at_once = false;
  // The handler destroys its own instance part way through.
  a->on_left = [&](fixture::Probe& p) {
    p.instance_destroy();
    // The destroy counts at once: the id no longer exists, and the probe count drops from two to
    // one within the same handler.
    gone_at_once = !instance_exists(aid) && instance_number<fixture::obj_probe>() == 1;
    p.x = 1;  // still safe to touch
    finished = true;
  };
  g->mouse_room(100, 50);
  g->press();
  trace().clear();
  g->step();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(gone_at_once);
  // After Left, a gets only Clean Up, with no global mouse, Step or Draw.
  EXPECT_EQ(only("a:"), (std::vector<std::string>{"a:left", "a:clean_up"}));
  EXPECT_EQ(instance_get(aid), nullptr);
  // The destroyed instance no longer counts at the point where it was clicked.
  EXPECT_FALSE(position_meeting(100, 50, aid));
}

TEST(Runtime, CreateRunsDefinitionsAndCreateBeforeReturning) {
  auto g = fixture::game();
  g->start();
  // Creating on the UI layer takes that layer's depth, -50.
  auto* s = instance_create_layer<fixture::obj_setting>(1, 2, "UI");
  // Create ran inside the call, before the caller had set any field, so it saw the default.
  EXPECT_EQ(s->label_at_create, "default");
  EXPECT_EQ(s->depth, -50);
  s->label = "set after";  // the caller's fields override the defaults
  EXPECT_EQ(s->label, "set after");
  // A later instance comes after the placed ones in instance order.
  EXPECT_EQ(rt().instance_order().back(), s);
  auto* d = instance_create_depth<fixture::obj_probe>(0, 0, 7);
  EXPECT_EQ(d->depth, 7);
  // Index 2 is the third probe, after the two placed ones.
  EXPECT_EQ(instance_find<fixture::obj_probe>(2), d);
  // An index past the end gives nullptr.
  EXPECT_EQ(instance_find<fixture::obj_probe>(3), nullptr);
}

TEST(Runtime, InvisibleInstancesStepAndTakeClicksButAreNotDrawn) {
  auto g = fixture::game();
  g->start();
  auto* gh = instance_create_depth<fixture::obj_ghost>(200, 100, 0);  // invisible by its object
  gh->tag = "g";
  EXPECT_FALSE(gh->visible);
  g->mouse_room(200, 100);
  g->press();
  trace().clear();
  g->step();
  // The invisible instance still gets Left, Global Left and Step, but no draw events.
  EXPECT_EQ(only("g:"), (std::vector<std::string>{"g:left", "g:global_left", "g:step"}));
  // instance_position still finds it at its own point.
  EXPECT_EQ(instance_position<fixture::obj_ghost>(200, 100), gh->id());
}

TEST(Runtime, ObjectsWithoutDrawAreDrawnWithTheirSprite) {
  auto g = fixture::game();
  g->start();
  auto* s = instance_create_depth<fixture::obj_setting>(0, 0, 0);
  s->sprite_index = Sprite(2);
  s->x = 30;
  s->image_xscale = 2;
  s->image_angle = 45;
  s->image_alpha = 0.5;
  g->step();
  bool found = false;
  for (const auto& c : g->draws()) {
    // Sprite 2 singles out this instance's default sprite draw among the others.
    if (c.kind == DrawKind::sprite && c.sprite == 2) {
      found = true;
      EXPECT_EQ(c.x, 30);
      EXPECT_EQ(c.xscale, 2);
      EXPECT_EQ(c.angle, 45);
      EXPECT_EQ(c.alpha, 0.5);
      EXPECT_EQ(c.target, DrawTarget::room);
    }
  }
  EXPECT_TRUE(found);
}

TEST(Runtime, BackgroundFirstAndTheLayerTintOverWhatLiesBelowIt) {
  auto g = fixture::game();
  g->start();
  Fx fx = fx_create("_filter_tintfilter");
  layer_set_fx("Effect_2", fx);
  fx_set_parameter(fx, "g_TintCol", {0.5f, 0.25f, 1.0f, 1.0f});
  // A depth of -200 puts this probe above the effect layer.
  auto* above = instance_create_depth<fixture::obj_probe>(0, 0, -200);
  above->tag = "top";
  g->step();
  const auto& d = g->draws();
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d.front().kind, DrawKind::background);
  // The room background, sprite 6, is the first command of the frame.
  EXPECT_EQ(d.front().sprite, 6);
  std::size_t tint = 0, top = 0;
  for (std::size_t k = 0; k < d.size(); ++k) {
    if (d[k].kind == DrawKind::tint) tint = k;
    // The room-target sprite drawn at (0, 0) is taken to be the "top" probe, and the last match
    // wins.
    if (d[k].kind == DrawKind::sprite && d[k].target == DrawTarget::room && d[k].x == 0 && d[k].y == 0) top = k;
  }
  // The tint has to come after at least the background.
  ASSERT_GT(tint, 0u);
  EXPECT_FLOAT_EQ(d[tint].tint[1], 0.25f);
  EXPECT_GT(top, tint);  // an instance above the effect layer is not tinted
}

// A room that makes its tint each visit keeps one effect alive, and a handle
// from an earlier visit no longer reaches anything.
TEST(Runtime, EffectsGoWithTheirRoom) {
  auto g = fixture::game();
  g->start();
  Fx first;
  auto tint_this_visit = [&] {
    Fx fx = fx_create("_filter_tintfilter");
    layer_set_fx("Effect_2", fx);
    fx_set_parameter(fx, "g_TintCol", {0.5f, 0.5f, 0.5f, 1.0f});
    // Only the first visit's handle is kept, so that it can be used later once it is stale.
    if (first.none()) first = fx;
  };
  for (int visit = 0; visit < 5; ++visit) {
    tint_this_visit();
    // The count stays at one, so the effect of the previous visit has gone with its room.
    EXPECT_EQ(g->runtime().fx_count(), 1) << "visit " << visit;
    room_restart();
    g->step();
  }
  // After the last restart nothing made a new effect, so none is left.
  EXPECT_EQ(g->runtime().fx_count(), 0);
  room_goto(Room(1));
  g->step();
  EXPECT_EQ(g->runtime().fx_count(), 0);

  room_goto(Room(0));
  g->step();
  Fx now = fx_create("_filter_tintfilter");
  layer_set_fx("Effect_2", now);
  fx_set_parameter(now, "g_TintCol", {0.25f, 0.25f, 0.25f, 1.0f});
  fx_set_parameter(first, "g_TintCol", {1.0f, 0.0f, 0.0f, 1.0f});  // stale: changes nothing
  g->step();
  int tints = 0;
  for (const DrawCmd& c : g->draws()) {
    if (c.kind != DrawKind::tint) continue;
    ++tints;
    // Only the new handle's 0.25 shows up; the stale handle's red never reaches the draw.
    EXPECT_FLOAT_EQ(c.tint[0], 0.25f);
  }
  EXPECT_GT(tints, 0);
}

// A layer the room does not have is named with the room on one error line
// (once per room, layer and operation); the instance is still made.
TEST(Runtime, AMissingLayerIsOneErrorLineNamingRoomAndLayer) {
  auto g = fixture::game();
  g->start();
  // stderr is captured so the exact error lines can be compared.
  testing::internal::CaptureStderr();
  Instance* i = nullptr;
  // Three creates on the same missing layer still produce only one line, because the lines are
  // kept once per room, layer and operation.
  for (int k = 0; k < 3; ++k) i = instance_create_layer<fixture::obj_probe>(1, 2, "Nowhere");
  layer_set_fx("Effect_3", fx_create("_filter_tintfilter"));
  // A layer the room does have prints nothing.
  instance_create_layer<fixture::obj_probe>(1, 2, "UI");
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(i, nullptr);
  // With no layer to take a depth from, the instance gets depth 0.
  EXPECT_EQ(double(i->depth), 0.0);
  EXPECT_EQ(err,
            "sundrik: error: instance_create_layer: room rm_one has no layer \"Nowhere\"\n"
            "sundrik: error: layer_set_fx: room rm_one has no layer \"Effect_3\"\n");
  g->step();
  // The effect set on a missing layer never tints anything.
  for (const DrawCmd& c : g->draws()) EXPECT_NE(c.kind, DrawKind::tint);
}

// What the game looks up and the data file may lack ends the game with one
// line naming it, in every build type: never a crash or a silent miss.
TEST(Runtime, ALookupTheDataFileCannotAnswerIsOneClearError) {
  struct Case {
    const char* what;
    std::function<void()> call;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"an object no room placed",
       [] { the<fixture::obj_ghost>(); },
       {"manifest.json: rooms[0] \"rm_one\": the game needs an instance of \"obj_ghost\" here and there is none"}},
      {"a persistent object that is gone",
       [] {
         // Destroying every keeper leaves the persistent object missing.
         instance_destroy<fixture::obj_keeper>();
         the<fixture::obj_keeper>();
       },
       {"\"obj_keeper\" here and there is none (it is persistent: place it in the first room, \"rm_one\")"}},
      {"a room index",
       [] { room_goto(Room(7)); },
       {"manifest.json: rooms: the game goes to room 7, which is not in the file"}},
      {"a sound index",
       [] { audio_play_sound(Sound(9), 1, false); },
       {"manifest.json: sounds: the game plays sound 9, which is not in the file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto g = fixture::game();
    g->start();
    // From inside a handler too: the error leaves the frame as it is.
    with<fixture::obj_probe>([&](fixture::obj_probe& p) { p.on_step = [&](fixture::Probe&) { c.call(); }; });
    try {
      g->step();
      // Reaching this line means step returned without throwing.
      ADD_FAILURE() << "expected a DataError";
    } catch (const DataError& e) {
      const std::string m = e.what();
      // The whole message is a single line.
      EXPECT_EQ(m.find('\n'), std::string::npos) << m;
      // Each expected fragment has to appear somewhere in the message.
      for (const auto& part : c.said) EXPECT_NE(m.find(part), std::string::npos) << m;
    }
  }
}

TEST(Runtime, IoClearHidesThePressFromLaterHandlers) {
  auto g = fixture::game();
  g->start();
  tag_probes();
  bool b_saw_press = true;
  // a clears the input in its Step, and b steps after a.
  find<fixture::obj_probe>()->on_step = [](fixture::Probe&) { io_clear(); };
  // Index 1 is the second probe, b.
  instance_find<fixture::obj_probe>(1)->on_step = [&](fixture::Probe&) { b_saw_press = mouse_check_button_pressed(mb_left); };
  g->mouse_room(5, 5);
  g->press();
  g->step();
  EXPECT_FALSE(b_saw_press);
}

TEST(Runtime, PressAndReleaseAreTrueOnlyInTheirStep) {
  auto g = fixture::game();
  g->start();
  std::vector<int> seen;
  find<fixture::obj_probe>()->on_step = [&](fixture::Probe&) {
    seen.push_back(mouse_check_button_pressed(mb_left) * 100 + mouse_check_button(mb_left) * 10 +
                   mouse_check_button_released(mb_left));
  };
  g->press();
  g->step(2);
  g->release();
  g->step(2);
  // Each entry packs pressed*100 + held*10 + released: the press step gives 110, holding gives 10,
  // the release step gives 1, and after that 0.
  EXPECT_EQ(seen, (std::vector<int>{110, 10, 1, 0}));
}

TEST(Runtime, MouseMapsThroughTheLetterboxToRoomAndGui) {
  // A 1000 x 720 window shows a 16:9 room in a 1000 x 562.5 band.
  HeadlessOptions opt;
  opt.window_w = 1000;
  opt.window_h = 720;
  auto g = fixture::game(opt);
  g->start();
  display_set_gui_size(960, 540);
  // The window centre (500, 360) sits in the middle of the band, so it maps to the room's centre
  // (160, 90) and the GUI's centre (480, 270).
  g->backend().push({InputEvent::mouse_move, 500, 360, 0});
  g->step();
  EXPECT_EQ(mouse_x(), 160);
  EXPECT_EQ(mouse_y(), 90);
  EXPECT_EQ(device_mouse_x_to_gui(0), 480);
  EXPECT_EQ(device_mouse_y_to_gui(0), 270);
  g->mouse_room(32, 18);
  g->step();
  EXPECT_EQ(mouse_x(), 32);
  EXPECT_EQ(mouse_y(), 18);
  // The application surface takes the window's width, 1000, not the band's.
  EXPECT_EQ(surface_get_width(application_surface), 1000);
}

TEST(Runtime, GuiSizeStaysAcrossRoomsUntilSetAgain) {
  auto g = fixture::game();
  g->start();
  EXPECT_EQ(display_get_gui_width(), 1280);  // the window's area until a room sets one
  display_set_gui_size(640, 360);
  room_goto(Room(1));
  g->step();
  // The GUI size set in room 0 is still in force in room 1.
  EXPECT_EQ(display_get_gui_width(), 640);
  EXPECT_EQ(display_get_gui_height(), 360);
}

TEST(Runtime, GameEndCleansUpAndStops) {
  auto g = fixture::game();
  g->start();
  tag_probes();
  find<fixture::obj_probe>()->on_step = [](fixture::Probe&) { game_end(); };
  trace().clear();
  // game_end in a's Step stops the game before b steps, and both probes still get Clean Up.
  EXPECT_EQ(g->step(5), 0);
  EXPECT_TRUE(g->ended());
  EXPECT_TRUE(contains(trace(), "a:clean_up"));
  EXPECT_TRUE(contains(trace(), "b:clean_up"));
  EXPECT_FALSE(contains(trace(), "b:step"));
}

TEST(Runtime, DrawStateClampsAlphaAndReadsBack) {
  auto g = fixture::game();
  g->start();
  // The default circle precision is 24.
  EXPECT_EQ(rt().draw_state().circle_precision, 24);
  // Alpha is clamped into 0..1, so 1.5 reads back as 1 and -0.2 as 0.
  draw_set_alpha(1.5);
  EXPECT_EQ(draw_get_alpha(), 1);
  draw_set_alpha(-0.2);
  EXPECT_EQ(draw_get_alpha(), 0);
  draw_set_colour(4235519);
  EXPECT_EQ(draw_get_colour(), 4235519);
  gpu_set_tex_filter(true);
  EXPECT_TRUE(gpu_get_tex_filter());
}

TEST(Runtime, ShaderUniformsTravelWithTheDrawCalls) {
  auto g = fixture::game();
  g->start();
  auto* s = instance_create_depth<fixture::obj_setting>(0, 0, 0);
  (void)s;
  Uniform u = shader_get_uniform(Shader(0), "u_amount");
  // A known uniform name gives an index of 0 or more; an unknown name gives a negative one.
  EXPECT_GE(u.index, 0);
  EXPECT_LT(shader_get_uniform(Shader(0), "u_nope").index, 0);
  shader_set(Shader(0));
  shader_set_uniform_f(u, {0.75f});
  // This draw is made while Shader(0) is set with its uniform.
  rt().draw_sprite_ext(Sprite(0), 0, 1, 2, 1, 1, 0, c_white, 1);
  shader_reset();
  rt().draw_sprite_ext(Sprite(0), 0, 3, 4, 1, 1, 0, c_white, 1);
  const auto& d = g->backend().draws();
  // Called outside drawing, so they land in the log of the frame in progress.
  ASSERT_GE(d.size(), 2u);
  // The shader draw is the second-to-last command, and the draw after the reset is the last.
  const DrawCmd& with_shader = d[d.size() - 2];
  EXPECT_EQ(with_shader.shader.shader, 0);
  ASSERT_EQ(with_shader.shader.uniforms.size(), 1u);
  EXPECT_EQ(with_shader.shader.uniforms[0].first, "u_amount");
  EXPECT_FLOAT_EQ(with_shader.shader.uniforms[0].second[0], 0.75f);
  // After shader_reset the draw carries shader -1.
  EXPECT_EQ(d.back().shader.shader, -1);
}

TEST(Runtime, UnknownSettingStopsStartUpWithOneClearLine) {
  // obj_strict is registered under the name obj_setting, so the room's "label" setting for that
  // object has nowhere to go.
  struct obj_strict : Instance {};  // takes no settings at all
  ObjectRegistry r;
  r.add<fixture::obj_probe>("obj_probe");
  r.add<fixture::obj_keeper>("obj_keeper");
  r.add<obj_strict>("obj_setting");
  HeadlessBackend b;
  try {
    // The error is raised while the Runtime is being constructed.
    Runtime runtime(fixture::data(), r, b);
    FAIL() << "expected a DataError";
  } catch (const DataError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("manifest.json"), std::string::npos) << m;
    EXPECT_NE(m.find("rm_one"), std::string::npos) << m;
    EXPECT_NE(m.find("\"label\""), std::string::npos) << m;
  }
}

TEST(Runtime, PlacedObjectTheGameDoesNotKnowStopsStartUp) {
  // With an empty registry, any object placed in the data is unknown.
  ObjectRegistry r;  // nothing registered
  HeadlessBackend b;
  EXPECT_THROW(Runtime(fixture::data(), r, b), DataError);
}

TEST(Runtime, GlobalsByNameExistOnceSet) {
  auto g = fixture::game();
  g->start();
  struct Flags {
    bool pause = false;
    real volume = 0;
  } f;
  // Binding a name to a field does not yet make it exist.
  rt().globals().bind("pause", &f.pause);
  rt().globals().bind("volume", &f.volume);
  EXPECT_FALSE(variable_global_exists("pause"));
  // define marks the bound name as existing, and its value is read through the bound field.
  rt().globals().define("pause");
  EXPECT_TRUE(variable_global_exists("pause"));
  f.pause = true;
  EXPECT_TRUE(variable_global_get("pause").truthy());
  EXPECT_FALSE(variable_global_exists("volume"));
  // Setting a bound name defines it and writes through to f.volume.
  variable_global_set("volume", 1);
  EXPECT_TRUE(variable_global_exists("volume"));
  EXPECT_EQ(f.volume, 1);
  // An unknown name reads as undefined.
  EXPECT_TRUE(variable_global_get("nothing").is_undefined());
}

TEST(Runtime, SeededRunsRepeat) {
  auto draws = [] {
    auto g = fixture::game();
    g->start();
    // Two fresh games still draw the same eight values after randomize.
    randomize();
    std::vector<int> v;
    for (int k = 0; k < 8; ++k) v.push_back(irandom_range(0, 1000));
    return v;
  };
  EXPECT_EQ(draws(), draws());
}

TEST(Runtime, ClockAdvancesSixtyStepsASecond) {
  auto g = fixture::game();
  g->start();
  g->step(60);
  // At 60 steps a second, a step lasts 1,000,000 / 60 ≈ 16667 µs; 983 ms is 59 of those steps at
  // about 16.667 ms each.
  EXPECT_NEAR(double(delta_time()), 16667, 1);
  EXPECT_NEAR(double(current_time()), 983, 1);
}
