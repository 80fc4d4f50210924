// What the window shows, read back from real frames: sprites, text, tint, shapes, shaders, sharpness, draw calls.
// Depends on window_test.h (fixture data, a display such as Xvfb).
#include <SDL_ttf.h>

#include <cstdio>
#include <vector>

#include "window_test.h"

using namespace eng;
using wt::at;
using wt::near;

namespace {

// The text's logical box at the fixture's main font.
struct TextBox {
  double w, h;
};
TextBox measure(const char* text) {
  const FontFace& f = *fixture::data()->fonts[0]->face;
  return TextBox{double(f.width(text)), double(f.line_height())};
}

// Lightness of a pixel between the backdrop (0) and white (1), by its green.
double ink(const Image& img, int x, int y) { return (at(img, x, y).g - wt::backdrop.g) / double(255 - wt::backdrop.g); }

}  // namespace

TEST(WindowSmoke, SpriteTextAndTintLandWhereTheRoomPutsThem) {
  static constexpr float tint[3] = {0.5f, 1.0f, 0.25f};
  wt::Script s;
  s.create = [] {
    Fx fx = fx_create("_filter_tintfilter");
    fx_set_parameter(fx, "g_TintCol", {tint[0], tint[1], tint[2], 1.0f});
    layer_set_fx("Effect_2", fx);
    display_set_gui_size(320, 180);
    // Deeper than the effect layer's -100, so drawn after the tint.
    instance_create_depth<fixture::obj_probe>(200, 120, -200);
  };
  s.draw_gui = [] {
    draw_set_font(wt::fnt_main);
    draw_set_colour(0xFFFFFF);
    draw_text(40, 120, "Ёлка");
  };
  auto g = wt::game(s);
  wt::run(*g, 5);
  const Image& img = g->backend().last_frame();
  ASSERT_EQ(img.w, 1280);
  ASSERT_EQ(img.h, 720);
  wt::save(img, "window_smoke.png");

  // The placed squares (room 84..126 x 34..66) and the backdrop are under the
  // tint; the square created above it is not.
  EXPECT_TRUE(near(img, 420, 200, wt::times(wt::square, tint[0], tint[1], tint[2])));
  EXPECT_TRUE(near(img, 100, 600, wt::times(wt::backdrop, tint[0], tint[1], tint[2])));
  EXPECT_TRUE(near(img, 800, 480, wt::square));

  // The GUI text is white and untinted, inside its box and nowhere else.
  const TextBox box = measure("Ёлка");
  const int x0 = 160, y0 = 480, x1 = x0 + int(box.w * 4) + 8, y1 = y0 + int(box.h * 4);
  int inside = 0, outside = 0;
  for (int y = 0; y < img.h; ++y) {
    for (int x = 0; x < img.w; ++x) {
      const wt::Rgb c = at(img, x, y);
      if (c.r < 240 || c.g < 240 || c.b < 240) continue;
      (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, 1000);
  EXPECT_EQ(outside, 0);

  g->runtime().game_end();
  EXPECT_FALSE(g->frame());
  EXPECT_TRUE(g->runtime().ended());
  g.reset();
}

TEST(WindowCrisp, SpriteEdgesInAScaledRoomHaveNoBlurRamp) {
  auto g = wt::game({});
  wt::run(*g, 3);
  const Image& img = g->backend().last_frame();
  wt::save(img, "window_crisp.png");
  // The placed squares cover room 84..126 x 34..66: window 336..504 x 136..264.
  struct Edge {
    int in_x, in_y, out_x, out_y;
  } edges[] = {{336, 200, 335, 200}, {503, 200, 504, 200}, {420, 136, 420, 135}, {420, 263, 420, 264}};
  for (const Edge& e : edges) {
    EXPECT_TRUE(near(img, e.in_x, e.in_y, wt::square, 0));
    EXPECT_TRUE(near(img, e.out_x, e.out_y, wt::backdrop, 0));
  }
}

TEST(WindowCrisp, TextInAScaledRoomIsDrawnAtItsShownSize) {
  wt::Script s;
  s.draw = [] {
    draw_set_font(wt::fnt_main);
    draw_set_colour(0xFFFFFF);
    draw_text(150, 100, "Ёлка");
  };
  auto g = wt::game(s);
  wt::run(*g, 3);
  const Image& img = g->backend().last_frame();
  wt::save(img, "window_crisp_text.png");

  // The row through the middle of the small letters, from the font at the
  // size it is shown at (20 px x 4).
  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* f = TTF_OpenFont(fixture::data()->fonts[0]->file.c_str(), 80);
  ASSERT_NE(f, nullptr);
  int minx, maxx, miny, maxy, adv;
  TTF_GlyphMetrics32(f, U'л', &minx, &maxx, &miny, &maxy, &adv);
  const int row = 400 + TTF_FontAscent(f) - maxy / 2;
  TTF_CloseFont(f);
  TTF_Quit();

  // Along it every stem edge goes from backdrop to white within two pixels;
  // a 20 px picture scaled up four times would ramp over four or more.
  const int x0 = 600, x1 = 600 + int(measure("Ёлка").w * 4) + 8;
  int strokes = 0, ramp = 0, longest = 0;
  bool in_ink = false;
  for (int x = x0; x < x1; ++x) {
    const double t = ink(img, x, row);
    if (t > 0.1 && t < 0.9) {
      longest = std::max(longest, ++ramp);
      continue;
    }
    ramp = 0;
    if (t >= 0.9 && !in_ink) ++strokes;
    in_ink = t >= 0.9;
  }
  EXPECT_GE(strokes, 5);
  EXPECT_LE(longest, 2);
}

TEST(WindowCrisp, GrowingTheWindowRasterisesDenserPicturesAndKeepsTheLetterbox) {
  WindowOptions small;
  small.width = 640;
  small.height = 400;
  auto g = wt::game({}, small);
  wt::run(*g, 2);
  {
    // 640 x 360 of room at two pixels a room pixel, bars of 20 above and below.
    const Image& img = g->backend().last_frame();
    EXPECT_TRUE(near(img, 5, 5, wt::black, 0));
    EXPECT_TRUE(near(img, 5, 25, wt::backdrop, 0));
    EXPECT_TRUE(near(img, 251, 20 + 100, wt::square, 0));
    EXPECT_TRUE(near(img, 252, 20 + 100, wt::backdrop, 0));
  }
  const int before = g->backend().rasterised_pictures();
  SDL_SetWindowSize(g->backend().window(), 1280, 800);
  for (int k = 0; k < 60 && g->backend().window_width() != 1280; ++k) wt::run(*g, 1);
  wt::run(*g, 2);
  const Image& img = g->backend().last_frame();
  ASSERT_EQ(img.w, 1280);
  ASSERT_EQ(img.h, 800);
  wt::save(img, "window_resized.png");
  EXPECT_GT(g->backend().rasterised_pictures(), before);
  EXPECT_TRUE(near(img, 5, 35, wt::black, 0));
  EXPECT_TRUE(near(img, 5, 45, wt::backdrop, 0));
  EXPECT_TRUE(near(img, 503, 40 + 200, wt::square, 0));
  EXPECT_TRUE(near(img, 504, 40 + 200, wt::backdrop, 0));
}

TEST(WindowShapes, RectanglesRoundRectsAndLinesLandInRoomPixels) {
  wt::Script s;
  s.draw = [] {
    draw_set_colour(0x00FF00);
    draw_rectangle(10, 10, 20, 20, false);
    draw_rectangle(30, 10, 40, 20, true);
    draw_set_circle_precision(32);
    draw_roundrect_ext(50, 10, 70, 30, 5, 5, false);
    draw_line_width(10, 40, 60, 40, 2);
  };
  auto g = wt::game(s);
  wt::run(*g, 2);
  const Image& img = g->backend().last_frame();
  wt::save(img, "window_shapes.png");
  const wt::Rgb green{0, 255, 0};
  struct Probe {
    int x, y;
    bool green;
  } probes[] = {
      {60, 60, true},   {39, 60, false},  {80, 60, false},   // filled rect, 40..80
      {120, 60, true},  {121, 60, false}, {159, 60, true},  {140, 40, true}, {140, 41, false},  // outline
      {240, 80, true},  {200, 80, true},  {200, 40, false}, {279, 119, false},  // round rect, 200..280 x 40..120
      {100, 157, true}, {100, 162, true}, {100, 166, false},  // line at y 160, 8 px wide
  };
  for (const Probe& p : probes) EXPECT_TRUE(near(img, p.x, p.y, p.green ? green : wt::backdrop, 0));
}

TEST(WindowShapes, ADataShaderColoursItsDrawAndABrokenOneIsSkippedWithOneWarning) {
  struct Case {
    const char* source;  // nullptr: the fixture's own
    wt::Rgb expect;
    int warnings;
  } cases[] = {{nullptr, wt::Rgb{255, 255, 0}, 0}, {"#version 330 core\nthis is not a shader\n", wt::square, 1}};
  for (const Case& c : cases) {
    auto data = std::make_shared<DataFile>(*fixture::data());
    if (c.source) data->shaders[0]->fragment_source = c.source;
    wt::Script s;
    s.draw = [] {
      shader_set(wt::sh_tint);
      shader_set_uniform_f(shader_get_uniform(wt::sh_tint, "u_amount"), {1.0f});
      draw_sprite(wt::spr_square, 0, 40, 40);
      shader_reset();
      draw_sprite(wt::spr_square, 0, 40, 120);
    };
    testing::internal::CaptureStderr();
    auto g = wt::game(s, {}, data);
    wt::run(*g, 2);
    const std::string err = testing::internal::GetCapturedStderr();
    const Image& img = g->backend().last_frame();
    EXPECT_TRUE(near(img, 160, 160, c.expect, 1)) << (c.source ? "broken shader" : "fixture shader");
    EXPECT_TRUE(near(img, 160, 480, wt::square, 0));  // after shader_reset
    int lines = 0;
    const std::string warning = "sundrik: warning";
    for (std::size_t at = err.find(warning); at != std::string::npos; at = err.find(warning, at + 1)) {
      ++lines;
      EXPECT_NE(err.find("sh_tint", at), std::string::npos);
    }
    EXPECT_EQ(lines, c.warnings) << err;
  }
}

TEST(WindowShapes, TheApplicationSurfaceDrawnInTheGuiKeepsItsRightWayUp) {
  wt::Script s;
  s.draw_gui = [] { draw_surface_ext(application_surface, 0, 0, 0.25, 0.25, 0, 0xFFFFFF, 1); };
  auto g = wt::game(s);
  wt::run(*g, 2);
  const Image& img = g->backend().last_frame();
  wt::save(img, "window_surface.png");
  // The room at a quarter size in the top left: its square at 84..126 x 34..66,
  // nothing where an upside-down copy would put it.
  EXPECT_TRUE(near(img, 105, 50, wt::square, 1));
  EXPECT_TRUE(near(img, 105, 130, wt::backdrop, 1));
  EXPECT_TRUE(near(img, 420, 200, wt::square, 0));  // the room itself, under the GUI
}

TEST(WindowBatching, FiveHundredSpritesAndFiftyTextsTakeAtMostThirtyDrawCalls) {
  wt::Script s;
  s.draw = [] {
    const Sprite sprites[] = {wt::spr_square, wt::spr_anim, wt::spr_disc, wt::spr_ell, wt::spr_strip};
    for (int k = 0; k < 500; ++k) {
      const Sprite sp = sprites[k % 5];
      const double scale = k % 3 == 0 ? 0.5 : 1.0;
      draw_sprite_ext(sp, k / 5, 10 + (k * 37) % 300, 10 + (k * 53) % 160, scale, scale, (k % 4) * 30, 0xFFFFFF, 1);
      if (k % 10 == 0) {
        draw_set_font(k % 20 == 0 ? wt::fnt_main : wt::fnt_small);
        draw_set_colour(0xFFFFFF);
        draw_text(5 + (k * 7) % 250, 5 + (k * 11) % 160, "Ёлка " + std::to_string(k));
      }
    }
  };
  auto g = wt::game(s);
  wt::run(*g, 3);  // the first frame rasterises; the last one is the steady cost
  const FrameStats& st = g->backend().last_stats();
  wt::save(g->backend().last_frame(), "window_batching.png");
  std::printf("busy frame: %d draw calls, %ld triangles\n", st.draw_calls, st.triangles);
  RecordProperty("draw_calls", st.draw_calls);
  EXPECT_LE(st.draw_calls, 30);
  EXPECT_GE(st.triangles, 2 * 500 + 2 * 50 * 4);
}
