// What the player sees and hears around the story on the real data file: the
// order of the GUI layers, the pause overlay's rows, pausing across a fade,
// the volume at 0, and the hub's answer to Esc and to the keepsakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "assets.h"
#include "game_fixture.h"
#include "platform/data.h"
#include "services/achievements.h"
#include "services/music.h"
#include "services/room_transition.h"
#include "story/hub.h"
#include "story/keepsakes.h"

using namespace eng;
using namespace game;
using scenario::count_of;
using scenario::sounds_played;

namespace {

// Fills the whole GUI in its Draw GUI, as the lesson's repainted view and the
// kitchen's text box would cover a toast drawn before them.
struct obj_test_cover : Instance {
  void draw_gui() override {
    draw_set_colour(c_white);
    draw_rectangle(0, 0, display_get_gui_width(), display_get_gui_height(), false);
  }
};

// The game's data with one object more, for the cover (a fresh load, owned here alone).
std::shared_ptr<const DataFile> data_with_cover() {
  static std::shared_ptr<const DataFile> d = [] {
    auto loaded = std::const_pointer_cast<DataFile>(load_data(GAME_DATA_DIR));
    ObjectInfo cover;
    cover.index = int(loaded->objects.size());
    cover.name = "obj_test_cover";
    loaded->objects.emplace_back(cover);
    loaded->names.emplace(cover.name, std::make_pair(AssetKind::object, cover.index));
    return std::shared_ptr<const DataFile>(loaded);
  }();
  return d;
}

std::unique_ptr<HeadlessGame> start_with_cover() {
  ObjectRegistry r = game::objects();
  r.add<obj_test_cover>("obj_test_cover");
  auto g = std::make_unique<HeadlessGame>(data_with_cover(), r);
  g->start(game::start);
  return g;
}

// Index in the frame's draw list of the first command that `is` picks, or -1.
template <class F>
int first_draw(const std::vector<DrawCmd>& draws, F is) {
  for (std::size_t k = 0; k < draws.size(); ++k) {
    if (is(draws[k])) return int(k);
  }
  return -1;
}

bool is_cover(const DrawCmd& c) {
  return c.kind == DrawKind::rect && c.target == DrawTarget::gui && c.colour == c_white && c.x == 0 && c.y == 0;
}

std::vector<obj_Memory_Item*> keepsakes() {
  std::vector<obj_Memory_Item*> v;
  with<obj_Memory_Item>([&](obj_Memory_Item& m) { v.push_back(&m); });
  return v;
}

obj_Hub_TextBox& textbox() { return *instance_get<obj_Hub_TextBox>(the<obj_Hub_Manager>().my_textbox); }

std::unique_ptr<HeadlessGame> interactive_hub() {
  auto g = scenario::start_in(rm_hub);
  g->mouse_room(900, 30);  // away from every keepsake
  g->step(120);
  for (int line = 0; line < 3; ++line) {
    for (int k = 0; k < 600 && !textbox().finished_typing; ++k) g->step();
    g->click();
    g->step(2);
  }
  EXPECT_EQ(the<obj_Hub_Manager>().state, "interactive");
  return g;
}

bool text_shown(const HeadlessGame& g, const std::string& t) { return scenario::text_drawn(g.draws(), t) != nullptr; }

struct Rect {
  double top, bottom;
};

}  // namespace

// --- the GUI's layers

TEST(GuiLayers, AToastLiesOverEveryRoomsGuiUnderThePauseOverlayAndTheFade) {
  auto g = start_with_cover();
  room_goto(rm_hub);
  g->step();
  // Deeper than any layer a room has, and on the hub's own GUI layer.
  instance_create_depth<obj_test_cover>(0, 0, -10000);
  instance_create_layer<obj_test_cover>(0, 0, "UI");
  the<obj_achiv_controller>().unlock_achievement("Лошадка", spr_ach_horse);
  g->step(25);
  auto toast = [](const DrawCmd& c) { return c.kind == DrawKind::sprite && c.sprite == spr_toast_panel.index; };
  auto title = [](const DrawCmd& c) { return c.kind == DrawKind::text && c.text == "Лошадка"; };
  auto last_cover = [&] {
    int at = -1;
    for (std::size_t k = 0; k < g->draws().size(); ++k) {
      if (is_cover(g->draws()[k])) at = int(k);
    }
    return at;
  };
  ASSERT_GE(first_draw(g->draws(), toast), 0);
  EXPECT_GT(first_draw(g->draws(), toast), last_cover());
  EXPECT_GT(first_draw(g->draws(), title), last_cover());

  // Paused during a fade: the dimming over the toast, the fade over the dimming.
  room_transition(rm_game_1, 1, 60);
  g->tap_key(vk_escape);
  g->step(3);
  ASSERT_TRUE(global().pause);
  auto dim = [](const DrawCmd& c) {
    return c.kind == DrawKind::rect && c.target == DrawTarget::gui && c.colour == c_black && c.x == 0 &&
           std::abs(c.alpha - 0.6) < 1e-9;
  };
  auto fade = [](const DrawCmd& c) {
    return c.kind == DrawKind::rect && c.target == DrawTarget::gui && c.colour == c_black && c.x == -1;
  };
  ASSERT_GE(first_draw(g->draws(), dim), 0);
  EXPECT_GT(first_draw(g->draws(), dim), first_draw(g->draws(), toast));
  EXPECT_GT(first_draw(g->draws(), fade), first_draw(g->draws(), dim));
}

// --- the pause overlay

TEST(PauseLook, TheRowsOfButtonsStandApart) {
  auto g = scenario::start_in(rm_hub);
  g->tap_key(vk_escape);
  g->step(2);
  ASSERT_TRUE(global().pause);
  // What of the button panel shows: the box of its opaque pixels.
  const SpriteAsset& panel = *scenario::data()->sprites[std::size_t(spr_button_panel.index)];
  const auto px = rasterise_frame(panel.frames[0], panel.width, panel.height);
  int top = panel.height, bottom = -1;
  for (int y = 0; y < panel.height; ++y) {
    for (int x = 0; x < panel.width; ++x) {
      if (px[(std::size_t(y) * std::size_t(panel.width) + std::size_t(x)) * 4 + 3] < 24) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  std::vector<Rect> panels, texts;
  for (const auto& c : g->draws()) {
    if (c.target != DrawTarget::gui) continue;
    if (c.kind == DrawKind::sprite && c.sprite == spr_button_panel.index) {
      panels.push_back({c.y + (top - panel.yorigin) * c.yscale, c.y + (bottom - panel.yorigin) * c.yscale});
    }
    if (c.kind == DrawKind::text) texts.push_back({c.text_top, c.text_top + c.layout.height});
  }
  // "ПАУЗА", "Рестарт", the volume, "-", "+", the leave button's label.
  ASSERT_EQ(panels.size(), 4u);
  ASSERT_EQ(texts.size(), 6u);
  const double gap = 6;
  EXPECT_LE(texts[0].bottom + gap, panels[0].top);                            // "ПАУЗА" over "Рестарт"
  for (const Rect& row2 : {panels[1], panels[2], texts[2]}) {
    EXPECT_LE(panels[0].bottom + gap, row2.top);                             // "Рестарт" over the volume row
    EXPECT_LE(row2.bottom + gap, panels[3].top);                             // the volume row over leaving
  }
}

TEST(PauseLook, APauseMadeDuringAFadeHoldsInTheNewRoomExceptTheIntroTheMenuAndTheOutro) {
  for (Room to : {rm_game_2, rm_intro, rm_menu, rm_outro}) {
    auto g = scenario::start_in(rm_hub);
    g->step(3);
    room_transition(to, 1, 60);
    g->step(10);
    g->tap_key(vk_escape);
    g->step();
    ASSERT_TRUE(global().pause) << to.index;
    while (room() != to && g->step() == 1) {
    }
    ASSERT_EQ(room(), to);
    g->step();  // the new room's first step and frame
    const bool held = to == rm_game_2;
    EXPECT_EQ(global().pause, held) << to.index;
    EXPECT_EQ(text_shown(*g, "ПАУЗА"), held) << to.index;
    g->step(40);  // the fade has ended and nothing changed it
    EXPECT_EQ(global().pause, held) << to.index;
  }
}

// --- the music at volume 0

TEST(VolumeLook, AtZeroTheTrackPlaysOnSilentlyAndRaisingItBringsItBack) {
  auto g = scenario::start_in(rm_hub);
  g->step(60);
  obj_MusicManager& music = the<obj_MusicManager>();
  const SoundInst track = music.current_music_inst;
  g->tap_key(vk_escape);
  g->step();
  for (int k = 0; k < 10; ++k) {
    g->click_gui(380, 300);  // "-"
    g->step(2);
  }
  g->tap_key(vk_escape);
  g->step(600);
  EXPECT_NEAR(double(global().volume), 0, 1e-9);
  EXPECT_NEAR(rt().mixer().master_gain(), 0, 1e-9);
  EXPECT_EQ(music.current_music_inst, track);
  EXPECT_TRUE(audio_is_playing(track));
  EXPECT_LT(double(audio_sound_get_gain(track)), 0.001);

  g->tap_key(vk_escape);
  g->step();
  for (int k = 0; k < 5; ++k) {
    g->click_gui(580, 300);  // "+"
    g->step(2);
  }
  g->tap_key(vk_escape);
  g->step(120);
  EXPECT_NEAR(double(global().volume), 0.5, 1e-9);
  EXPECT_NEAR(rt().mixer().master_gain(), 0.5, 1e-9);
  EXPECT_EQ(music.current_music_inst, track);  // the same track, not started again
  EXPECT_NEAR(double(audio_sound_get_gain(track)), 0.5, 0.01);
}

// --- the hub

TEST(HubLook, TheClickOfTheStepInWhichEscUnpausesReachesTheHub) {
  auto g = interactive_hub();
  auto* dishes = keepsakes()[3];
  g->tap_key(vk_escape);
  g->step(2);
  ASSERT_TRUE(global().pause);
  g->mouse_room(dishes->x, dishes->y);
  g->tap_key(vk_escape);
  g->click();
  g->step();
  EXPECT_FALSE(global().pause);
  EXPECT_EQ(the<obj_Hub_Manager>().state, "transition");
  EXPECT_EQ(the<obj_Hub_Manager>().target_room, rm_game_4);
  EXPECT_EQ(textbox().text_to_show, dishes->my_transition_text);
}

TEST(HubLook, LeavingAKeepsakeAndComingBackRetypesItsWordsAndLightsItFromZero) {
  auto g = interactive_hub();
  auto* toys = keepsakes()[0];
  const std::string full = "Взглянув на... " + toys->my_text;
  g->mouse_room(toys->x, toys->y);
  g->step(200);
  ASSERT_EQ(textbox().text_current, full);
  ASSERT_GT(double(toys->highlight_amount), 0.59);
  g->mouse_room(900, 30);
  g->step();
  EXPECT_EQ(toys->highlight_amount, 0);
  g->mouse_room(toys->x, toys->y);
  const std::size_t from = rt().audio_log().size();
  g->step();
  EXPECT_NEAR(double(toys->highlight_amount), 0.06, 1e-9);  // a tenth of the way from 0
  EXPECT_EQ(textbox().text_current, "Взглянув на...");       // the words start again
  g->step(200);
  EXPECT_EQ(textbox().text_current, full);
  // 29 characters follow the base phrase, four of them blanks: each of the others clicks again.
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_type_click.index), 25);
}
