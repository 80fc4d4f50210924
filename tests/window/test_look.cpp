// The game as a player sees it, on the real data folder in a 1280 x 720 window
// (and 1920 x 1080 where the size matters): labels read on their buttons in
// every state, the body font's spacing, the keepsake highlight, the tree's
// counters inside their panels, the handheld console whole in the kitchen, the
// garland's wires under every tint, the open achievements sheet clear of the
// toasts.
// Depends on window_test.h, the game and a display such as Xvfb.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "assets.h"
#include "game.h"
#include "minigames/garland/garland.h"
#include "minigames/kitchen/handheld.h"
#include "minigames/tree/tree_game.h"
#include "platform/data.h"
#include "services/achievements.h"
#include "services/achievements_sheet.h"
#include "services/globals.h"
#include "story/hub.h"
#include "story/keepsakes.h"
#include "story/menu.h"
#include "window_test.h"

using namespace eng;
using wt::Rgb;

namespace {

std::shared_ptr<const DataFile> game_data() {
  static std::shared_ptr<const DataFile> d = load_data(GAME_DATA_DIR);
  return d;
}

std::unique_ptr<WindowGame> real_game(WindowOptions window = {}) {
  RuntimeOptions ro;
  ro.seed = 1;
  auto g = std::make_unique<WindowGame>(game_data(), game::objects(), window, ro);
  g->backend().capture_frames(true);
  g->start(game::start);
  return g;
}

void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

void mouse_to(double x, double y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = int(std::lround(x));
  e.motion.y = int(std::lround(y));
  push(e);
}

void click(double x, double y) {
  mouse_to(x, y);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = int(std::lround(x));
  e.button.y = int(std::lround(y));
  push(e);
  e.type = SDL_MOUSEBUTTONUP;
  push(e);
}

void tap(SDL_Keycode k) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  push(e);
  e.type = SDL_KEYUP;
  push(e);
}

// WCAG relative luminance and contrast ratio.
double luminance(Rgb c) {
  auto lin = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(Rgb a, Rgb b) {
  double la = luminance(a), lb = luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

struct PixBox {
  int x0, y0, x1, y1;  // window pixels, inclusive
};

// A label in colour `ink` drawn within `around`, whose edge lies on what the
// label is drawn on. A pixel belongs to a letter when it lies at least a third of
// the way from that ground towards the ink; what lies under the letters is every
// pixel of a band 2 to 4 pixels around them. The result is the lowest ratio
// between the ink and that band, or 0 when no letter is found.
struct LabelCheck {
  double worst = 0;
  int letters = 0;
  PixBox ink{0, 0, -1, -1};
  Rgb ground{0, 0, 0}, under{0, 0, 0};
  friend std::ostream& operator<<(std::ostream& o, const LabelCheck& c) {
    return o << "contrast " << c.worst << " against " << c.under << " (ground " << c.ground << "), " << c.letters
             << " letter pixels in " << c.ink.x0 << "," << c.ink.y0 << " - " << c.ink.x1 << "," << c.ink.y1;
  }
};

LabelCheck label_contrast(const Image& img, PixBox around, Rgb ink) {
  LabelCheck r;
  std::vector<int> rs, gs, bs;
  for (int y = around.y0; y <= around.y1; ++y) {
    for (int x = around.x0; x <= around.x1; ++x) {
      if (y != around.y0 && y != around.y1 && x != around.x0 && x != around.x1) continue;
      const Rgb p = wt::at(img, x, y);
      rs.push_back(p.r);
      gs.push_back(p.g);
      bs.push_back(p.b);
    }
  }
  auto median = [](std::vector<int>& v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  r.ground = Rgb{median(rs), median(gs), median(bs)};
  const double dr = ink.r - r.ground.r, dg = ink.g - r.ground.g, db = ink.b - r.ground.b;
  const double span = dr * dr + dg * dg + db * db;
  if (span < 1) return r;
  int lx0 = img.w, ly0 = img.h, lx1 = -1, ly1 = -1;
  for (int y = around.y0 + 1; y < around.y1; ++y) {
    for (int x = around.x0 + 1; x < around.x1; ++x) {
      const Rgb p = wt::at(img, x, y);
      const double t = ((p.r - r.ground.r) * dr + (p.g - r.ground.g) * dg + (p.b - r.ground.b) * db) / span;
      if (t < 1.0 / 3) continue;
      ++r.letters;
      lx0 = std::min(lx0, x);
      ly0 = std::min(ly0, y);
      lx1 = std::max(lx1, x);
      ly1 = std::max(ly1, y);
    }
  }
  r.ink = PixBox{lx0, ly0, lx1, ly1};
  if (r.letters < 3) return r;
  r.worst = std::numeric_limits<double>::infinity();
  for (int y = ly0 - 4; y <= ly1 + 4; ++y) {
    for (int x = lx0 - 4; x <= lx1 + 4; ++x) {
      if (x >= lx0 - 1 && x <= lx1 + 1 && y >= ly0 - 1 && y <= ly1 + 1) continue;
      const double c = contrast(wt::at(img, x, y), ink);
      if (c < r.worst) {
        r.worst = c;
        r.under = wt::at(img, x, y);
      }
    }
  }
  return r;
}

// The window box of a text of `font` centred on GUI (cx, cy), `scale` window pixels a GUI pixel, plus `slack`.
PixBox text_box(Font font, const std::string& text, double cx, double cy, double scale, int slack) {
  draw_set_font(font);
  const double w = string_width(text) * scale, h = string_height(text) * scale;
  return PixBox{int(cx * scale - w / 2) - slack, int(cy * scale - h / 2) - slack, int(cx * scale + w / 2) + slack,
             int(cy * scale + h / 2) + slack};
}

int differing(const Image& a, const Image& b, PixBox in, int by) {
  int n = 0;
  for (int y = in.y0; y <= in.y1; ++y) {
    for (int x = in.x0; x <= in.x1; ++x) {
      const Rgb p = wt::at(a, x, y), q = wt::at(b, x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > by) ++n;
    }
  }
  return n;
}

}  // namespace

TEST(WindowArt, MenuLabelsReadOnTheirButtonsPlainAndUnderTheMouse) {
  auto g = real_game();
  wt::run(*g, 3);
  ASSERT_EQ(room(), game::rm_menu);
  const double s = 1280.0 / 960.0;  // the menu's GUI fills the window
  auto& menu = the<game::obj_menu_controller>();
  struct Control {
    std::string label;
    double x, y, w, h;  // GUI centre and size
  };
  std::vector<Control> controls;
  draw_set_font(game::fnt_body);
  for (const auto& b : menu.buttons) {
    controls.push_back({b.text, 120, b.y, string_width(b.text) + 80, string_height(b.text) + 40});
  }
  controls.push_back({"-", 50, 405, 30, 30});
  controls.push_back({"+", 220, 405, 30, 30});

  mouse_to(1200, 40);  // over nothing
  wt::run(*g, 2);
  const Image plain = g->backend().last_frame();
  wt::save(plain, "look_menu.png");
  for (const auto& c : controls) {
    const PixBox label = text_box(game::fnt_body, c.label, c.x, c.y, s, 2);
    const LabelCheck plainly = label_contrast(plain, label, wt::hex(0xc0c0c0));
    EXPECT_GE(plainly.worst, 4.5) << c.label << " plainly: " << plainly;

    mouse_to((c.x + c.w / 2 - 2) * s, (c.y + c.h / 2 - 2) * s);  // inside, the cursor's picture clear of the label
    wt::run(*g, 2);
    const Image& hovered = g->backend().last_frame();
    const LabelCheck lit = label_contrast(hovered, label, wt::hex(0xc0c0c0));
    EXPECT_GE(lit.worst, 4.5) << c.label << " under the mouse: " << lit;
    // The panel shows the hover: a good part of it changes colour.
    const PixBox panel{int((c.x - c.w / 2) * s), int((c.y - c.h / 2) * s), int((c.x + c.w / 2) * s) - 4,
                       int((c.y + c.h / 2) * s) - 4};
    EXPECT_GT(differing(plain, hovered, panel, 40), 40) << c.label;
    if (c.label == "+") wt::save(hovered, "look_menu_hover_plus.png");
    mouse_to(1200, 40);
    wt::run(*g, 1);
  }
}

TEST(WindowArt, PauseLabelsReadOnTheirButtonsPlainAndUnderTheMouse) {
  auto g = real_game();
  wt::run(*g, 2);
  room_goto(game::rm_hub);
  wt::run(*g, 3);
  tap(SDLK_ESCAPE);
  mouse_to(20, 20);
  wt::run(*g, 2);
  ASSERT_TRUE(game::global().pause);
  const double s = 1280.0 / 960.0, cx = 480, cy = 270;
  const struct {
    const char* label;
    double x, y;
  } buttons[] = {{"Рестарт", cx, cy - 10}, {"-", cx - 100, cy + 30}, {"+", cx + 100, cy + 30}, {"Уйти", cx, cy + 70}};
  const Image plain = g->backend().last_frame();
  wt::save(plain, "look_pause.png");
  for (const auto& b : buttons) {
    const PixBox label = text_box(game::fnt_body, b.label, b.x, b.y, s, 1);
    const LabelCheck plainly = label_contrast(plain, label, wt::black);
    EXPECT_GE(plainly.worst, 4.5) << b.label << " plainly: " << plainly;
    draw_set_font(game::fnt_body);
    const double w = string_width(b.label) + 40, h = string_height(b.label) + 20;
    mouse_to((b.x + w / 2 - 2) * s, (b.y + h / 2 - 2) * s);  // inside, the cursor's picture clear of the label
    wt::run(*g, 2);
    const LabelCheck lit = label_contrast(g->backend().last_frame(), label, wt::black);
    EXPECT_GE(lit.worst, 4.5) << b.label << " under the mouse: " << lit;
  }
  // The volume text between the small buttons is white on the dimmed room.
  const PixBox volume = text_box(game::fnt_body, "ЗВУК: 100", cx, cy + 30, s, 1);
  const LabelCheck v = label_contrast(plain, volume, wt::white);
  EXPECT_GE(v.worst, 4.5) << v;
}

TEST(WindowArt, HubTextIsBlackOnThePaperAndInsideIt) {
  auto g = real_game();
  wt::run(*g, 2);
  room_goto(game::rm_hub);
  wt::run(*g, 125);
  auto& hub = the<game::obj_Hub_Manager>();
  auto* box = instance_get<game::obj_Hub_TextBox>(hub.my_textbox);
  ASSERT_NE(box, nullptr);
  // The longest hover line the hub shows, whole.
  box->text_to_show = "Взглянув на... выцветшую и пожелтевшую бумажную снежинку";
  box->char_index = 1000;
  wt::run(*g, 2);
  const Image& img = g->backend().last_frame();
  wt::save(img, "look_hub_text.png");
  const double s = 1280.0 / 960.0;
  // Every dark pixel of the panel is a letter inside the text area or the frame's line at an edge.
  const int px0 = 0, py0 = int(390 * s), px1 = int(480 * s) - 1, py1 = 719;
  int letters = 0;
  for (int y = py0 + 4; y <= py1 - 4; ++y) {
    for (int x = px0 + 4; x <= px1; ++x) {
      if (luminance(wt::at(img, x, y)) > 0.05) continue;
      ++letters;
      EXPECT_GE(x, int(20 * s) - 1) << "ink left of the text area at " << x << ", " << y;
      EXPECT_GE(y, int(410 * s) - 1) << "ink above the text area at " << x << ", " << y;
    }
  }
  EXPECT_GT(letters, 100);
  const PixBox first_line{int(20 * s), int(410 * s), int(470 * s), int(426 * s)};
  const LabelCheck text = label_contrast(img, first_line, wt::black);
  EXPECT_GE(text.worst, 4.5) << text;
}

// The body font is shared by the attic's 25-pixel lines and the kitchen's
// 18-pixel recipe list, whose strike-through runs at yy + 9 of a top-aligned
// line 2 pixels wide. Rendered as the window draws it where the GUI is 1:1.
TEST(WindowArt, BodyFontKeepsEighteenPixelLinesApartAndTheStrikeCrossesLowercase) {
  const FontAsset& f = *game_data()->fonts[std::size_t(game::fnt_body.index)];
  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* font = TTF_OpenFont(f.file.string().c_str(), int(std::lround(f.size)));
  ASSERT_NE(font, nullptr) << TTF_GetError();
  TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
  // Rows of ink of a text drawn with its line's top at row 0.
  auto ink_rows = [&](const char* text) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text, SDL_Color{0, 0, 0, 255});
    EXPECT_NE(s, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    int top = rgba->h, bottom = -1;
    for (int y = 0; y < rgba->h; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
      for (int x = 0; x < rgba->w; ++x) {
        if (row[x * 4 + 3] > 96) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    SDL_FreeSurface(rgba);
    return std::pair<int, int>{top, bottom};
  };
  // The tallest and the deepest letters of the game's texts, one line under the other.
  const auto [top, bottom] = ink_rows("ЁЙйдруб");
  EXPECT_LT(bottom, 18 + top - 1) << "ink rows " << top << " to " << bottom;
  // The strike line (rows 8 and 9, centred on 9) crosses the middle three fifths of the lowercase letters.
  const auto [xt, xb] = ink_rows("осевнаш");
  const double band = xb + 1 - xt;
  EXPECT_GE(9, xt + band * 0.2) << "lowercase rows " << xt << " to " << xb;
  EXPECT_LE(9, xb + 1 - band * 0.2) << "lowercase rows " << xt << " to " << xb;
  TTF_CloseFont(font);
  TTF_Quit();
}

namespace {

// Hue in degrees of a colour with some saturation, or -1 for a grey.
double hue(Rgb c) {
  const int mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  if (mx - mn < 60) return -1;
  double h;
  if (mx == c.r) h = 60.0 * (c.g - c.b) / (mx - mn);
  else if (mx == c.g) h = 60.0 * (c.b - c.r) / (mx - mn) + 120;
  else h = 60.0 * (c.r - c.g) / (mx - mn) + 240;
  return h < 0 ? h + 360 : h;
}

double hue_apart(double a, double b) {
  const double d = std::abs(a - b);
  return std::min(d, 360 - d);
}

}  // namespace

// A chosen keepsake (highlight 0.8), not done and done: a glow of its tint
// around it, and its own colours kept inside.
TEST(WindowArt, TheKeepsakeHighlightGlowsAroundItAndKeepsItsColours) {
  auto g = real_game();
  wt::run(*g, 2);
  room_goto(game::rm_hub);
  mouse_to(1200, 40);
  wt::run(*g, 125);
  auto& hub = the<game::obj_Hub_Manager>();
  game::obj_Memory_Item* toys = nullptr;
  with<game::obj_Memory_Item>([&](game::obj_Memory_Item& m) {
    if (!toys) toys = &m;
  });
  ASSERT_NE(toys, nullptr);
  const Image plain = g->backend().last_frame();
  const double s = 1280.0 / 960.0;
  const int x0 = int(toys->bbox_left() * s) - 16, x1 = int(toys->bbox_right() * s) + 16;
  const int y0 = int(toys->bbox_top() * s) - 16, y1 = int(toys->bbox_bottom() * s) + 16;
  // Window pixels by where their room point lies: on the keepsake, or just around it.
  auto on = [&](int x, int y) { return position_meeting((x + 0.5) / s, (y + 0.5) / s, toys->id()); };
  // How many of the eight points r pixels away lie on it.
  auto on_around = [&](int x, int y, int r) {
    int n = 0;
    for (int dy = -r; dy <= r; dy += r) {
      for (int dx = -r; dx <= r; dx += r) {
        if ((dx || dy) && on(x + dx, y + dy)) ++n;
      }
    }
    return n;
  };

  for (bool done : {false, true}) {
    game::global().done_tree = done;
    hub.state = "transition";
    hub.target_room = toys->my_scene;
    toys->active = true;
    wt::run(*g, 2);
    ASSERT_EQ(toys->highlight_amount, 0.8);
    const Image& lit = g->backend().last_frame();
    wt::save(lit, done ? "look_highlight_done.png" : "look_highlight.png");

    double glow_r = 0, glow_g = 0, glow_b = 0, light = 0;
    int around = 0, inside = 0, kept = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const Rgb a = wt::at(plain, x, y), b = wt::at(lit, x, y);
        if (on(x, y)) {
          if (on_around(x, y, 3) < 8) continue;  // its outline
          const double ha = hue(a), hb = hue(b);
          if (ha < 0) continue;
          ++inside;
          if (hb >= 0 && hue_apart(ha, hb) < 20) ++kept;
        } else if (on_around(x, y, 5) > 0) {
          ++around;
          glow_r += b.r - a.r;
          glow_g += b.g - a.g;
          glow_b += b.b - a.b;
          light += luminance(b) - luminance(a);
        }
      }
    }
    ASSERT_GT(around, 200);
    ASSERT_GT(inside, 200);
    glow_r /= around;
    glow_g /= around;
    glow_b /= around;
    EXPECT_GT(light / around, 0.08) << "the ring around it lights up";
    if (done) {
      EXPECT_GT(glow_g, glow_r) << "a green glow";
      EXPECT_GT(glow_g, glow_b) << "a green glow";
    } else {
      EXPECT_GT(glow_r, glow_b + 30) << "a warm glow";
      EXPECT_GT(glow_g, glow_b + 20) << "a warm glow";
    }
    EXPECT_GT(kept, inside * 9 / 10) << "coloured pixels keep their hue: " << kept << " of " << inside;
    toys->active = false;
    hub.state = "intro";
    wt::run(*g, 2);
  }
}

namespace {

const WindowOptions player_windows[] = {{1280, 720}, {1920, 1080}};

std::string size_name(const WindowOptions& w) { return std::to_string(w.width) + "x" + std::to_string(w.height); }

bool dark(Rgb c) { return luminance(c) < 0.08; }

// A letter of the tree's counters: white, or nearly so at its edge.
bool white_ink(Rgb c) { return std::min({c.r, c.g, c.b}) >= 200; }

// Going from (x, y) by (dx, dy) over a panel's face, the last pixel before its
// dark frame, along that axis; -1 when no frame comes within `limit` steps.
int face_edge(const Image& img, int x, int y, int dx, int dy, int limit) {
  for (int k = 0; k < limit; ++k) {
    const int nx = x + dx, ny = y + dy;
    if (nx < 0 || ny < 0 || nx >= img.w || ny >= img.h) return -1;
    if (dark(wt::at(img, nx, ny))) return dx != 0 ? x : y;
    x = nx;
    y = ny;
  }
  return -1;
}

// One counter of the tree game: its panel's face inside the frame and its
// white letters, in window pixels.
struct Counter {
  PixBox face{0, 0, -1, -1}, ink{0, 0, -1, -1};
  int letters = 0;
  // The lowest contrast between white and the darkest pixel within the
  // outline's reach beside a row's outermost letter pixels.
  double ringed = std::numeric_limits<double>::infinity();
  friend std::ostream& operator<<(std::ostream& o, const Counter& c) {
    return o << "face " << c.face.x0 << "," << c.face.y0 << " - " << c.face.x1 << "," << c.face.y1 << ", "
             << c.letters << " letter pixels in " << c.ink.x0 << "," << c.ink.y0 << " - " << c.ink.x1 << ","
             << c.ink.y1 << ", outline contrast " << c.ringed;
  }
};

// The counter panel drawn stretched to 100 x 80 at GUI (left, top) and its
// text drawn left-aligned and middle at GUI (tx, ty), `s` window pixels a GUI
// pixel. The face is walked to its frame from a point above the letters and
// one below them; the letters are looked for where the text's line lies.
Counter measure_counter(const Image& img, double left, double top, double tx, double ty, const std::string& text,
                        double s) {
  Counter c;
  const int cx = int((left + 50) * s), above = int((top + 20) * s), below = int((top + 64) * s);
  const int reach = int(60 * s);
  c.face = PixBox{face_edge(img, cx, above, -1, 0, reach), face_edge(img, cx, above, 0, -1, reach),
                  face_edge(img, cx, above, 1, 0, reach), face_edge(img, cx, below, 0, 1, reach)};
  draw_set_font(game::fnt_hud);
  const double w = string_width(text), h = string_height(text);
  const int x0 = int((tx - 4) * s), x1 = int((tx + w + 4) * s), y0 = int((ty - h / 2 - 4) * s),
            y1 = int((ty + h / 2 + 4) * s);
  struct Row {
    int y, first, last;
  };
  std::vector<Row> rows;
  for (int y = std::max(0, y0); y <= std::min(img.h - 1, y1); ++y) {
    Row r{y, -1, -1};
    for (int x = std::max(0, x0); x <= std::min(img.w - 1, x1); ++x) {
      if (!white_ink(wt::at(img, x, y))) continue;
      ++c.letters;
      if (r.first < 0) r.first = x;
      r.last = x;
    }
    if (r.last >= 0) rows.push_back(r);
  }
  if (rows.empty()) return c;
  c.ink = PixBox{img.w, rows.front().y, -1, rows.back().y};
  for (const Row& r : rows) {
    c.ink.x0 = std::min(c.ink.x0, r.first);
    c.ink.x1 = std::max(c.ink.x1, r.last);
  }
  // The outline beside the letters, on the rows of their middle third, where
  // the outermost letter pixels are upright strokes rather than the soft
  // edge of a serif.
  const int ring = int(std::ceil(2 * s));  // the HUD's outline lies 2 GUI pixels around the letters
  const int third = (c.ink.y1 - c.ink.y0) / 3;
  for (const Row& r : rows) {
    if (r.y < c.ink.y0 + third || r.y > c.ink.y1 - third) continue;
    for (int side : {-1, 1}) {
      Rgb darkest = wt::white;
      for (int k = 1; k <= ring; ++k) {
        const int x = (side < 0 ? r.first : r.last) + side * k;
        if (x < 0 || x >= img.w) break;
        const Rgb p = wt::at(img, x, r.y);
        if (luminance(p) < luminance(darkest)) darkest = p;
      }
      c.ringed = std::min(c.ringed, contrast(darkest, wt::white));
    }
  }
  return c;
}

// The hues the tint cycle reaches nearest the six corners of the colour circle
// (red, yellow, green, cyan, blue, magenta). Between two corners only one of
// the tint's channels moves, and always one way, so every colour of the table
// is at its darkest and at its lightest under one of these.
std::vector<double> tint_corner_hues() {
  std::vector<double> reached;
  real hue = 0;
  for (int k = 0; k < 1000; ++k) {  // once round, turned as the controller turns it
    hue += 0.001;
    if (hue > 1) hue -= 1;
    reached.push_back(double(hue));
  }
  std::vector<double> corners;
  for (int i = 0; i < 6; ++i) {
    auto apart = [&](double h) { return std::min(std::abs(h - i / 6.0), 1 - std::abs(h - i / 6.0)); };
    corners.push_back(
        *std::min_element(reached.begin(), reached.end(), [&](double a, double b) { return apart(a) < apart(b); }));
  }
  return corners;
}

double to_segment(double px, double py, const game::wire_point& a, const game::wire_point& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(double((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

}  // namespace

// The tree's counters at their widest, "19 / 19" and a two-digit broken count:
// the white letters, ringed in dark brown, keep clear of their panel's frame
// by the ring and two GUI pixels of the face more, at a player's window sizes.
TEST(WindowArt, TheTreeCountersStayInsideTheirPanels) {
  const struct {
    int placed, broken;
  } counts[] = {{19, 19}, {10, 18}};
  for (const WindowOptions& win : player_windows) {
    SCOPED_TRACE(size_name(win));
    auto g = real_game(win);
    wt::run(*g, 2);
    room_goto(game::rm_game_1);
    mouse_to(win.width - 10, win.height / 2);  // over the wall, clear of the counters
    wt::run(*g, 30);
    ASSERT_EQ(room(), game::rm_game_1);
    ASSERT_EQ(display_get_gui_width(), 960);  // as the menu and the attic leave it
    const double s = win.width / 960.0;
    auto& hud = the<game::obj_tree_game_controller>();
    for (const auto& n : counts) {
      hud.toys_placed = n.placed;
      hud.toys_broken = n.broken;
      wt::run(*g, 2);
      const Image& img = g->backend().last_frame();
      const std::string shown = std::to_string(n.placed) + " / 19";
      if (n.placed == 19) wt::save(img, "look_tree_counters_" + size_name(win) + ".png");
      const struct {
        const char* what;
        Counter c;
      } panels[] = {{"taken out", measure_counter(img, 20, 20, 70, 60, shown, s)},
                    {"broken", measure_counter(img, 20, 110, 100, 150, std::to_string(n.broken), s)}};
      for (const auto& p : panels) {
        SCOPED_TRACE(std::string(p.what) + " " + std::to_string(n.placed) + "/" + std::to_string(n.broken));
        const Counter& c = p.c;
        ASSERT_GE(c.face.x0, 0) << c;
        ASSERT_GE(c.face.y0, 0) << c;
        ASSERT_GE(c.face.x1, 0) << c;
        ASSERT_GE(c.face.y1, 0) << c;
        ASSERT_GT(c.letters, 20) << c;
        const double clear = 4 * s;  // the outline's 2 GUI pixels and 2 of the face
        EXPECT_GE(c.ink.x0 - c.face.x0, clear) << c;
        EXPECT_GE(c.face.x1 - c.ink.x1, clear) << c;
        EXPECT_GE(c.ink.y0 - c.face.y0, clear) << c;
        EXPECT_GE(c.face.y1 - c.ink.y1, clear) << c;
        EXPECT_GE(c.ringed, 4.5) << c;
      }
    }
  }
}

// The handheld game opened from the kitchen table lies whole in the room: the
// block of rows it changes on screen runs from its mask's top to its bottom,
// so none of it is cut off by the room's top edge.
TEST(WindowArt, TheHandheldConsoleLiesWholeInsideTheKitchen) {
  for (const WindowOptions& win : player_windows) {
    SCOPED_TRACE(size_name(win));
    auto g = real_game(win);
    wt::run(*g, 2);
    room_goto(game::rm_game_4);
    const double away_x = win.width - 10, away_y = win.height / 2.0;  // over the fridge
    mouse_to(away_x, away_y);
    wt::run(*g, 40);
    ASSERT_EQ(room(), game::rm_game_4);
    const Image plain = g->backend().last_frame();
    const double s = win.width / 320.0;  // the kitchen fills the window
    game::obj_kitchen_tetris* console = nullptr;
    with<game::obj_kitchen_tetris>([&](game::obj_kitchen_tetris& k) { console = &k; });
    ASSERT_NE(console, nullptr);
    click((console->bbox_left() + console->bbox_right()) / 2 * s,
          (console->bbox_top() + console->bbox_bottom()) / 2 * s);
    wt::run(*g, 1);
    mouse_to(away_x, away_y);
    game::obj_tetris* handheld = nullptr;
    for (int k = 0; k < 400 && !(handheld && handheld->countdown_done); ++k) {
      wt::run(*g, 1);
      handheld = nullptr;
      with<game::obj_tetris>([&](game::obj_tetris& t) { handheld = &t; });
    }
    ASSERT_NE(handheld, nullptr);
    ASSERT_TRUE(handheld->countdown_done);
    wt::run(*g, 20);
    const Image& open = g->backend().last_frame();
    wt::save(open, "look_handheld_" + size_name(win) + ".png");

    // A row is the console's where most of its width changed.
    const int x0 = int(handheld->bbox_left() * s), x1 = int(handheld->bbox_right() * s);
    auto covered = [&](int y) {
      return differing(plain, open, PixBox{x0, y, x1, y}, 40) * 5 >= (x1 - x0 + 1) * 2;
    };
    int top = 0;
    while (top < open.h && !covered(top)) ++top;
    int bottom = top;
    while (bottom + 1 < open.h && covered(bottom + 1)) ++bottom;
    const double drawn_top = top / s, drawn_bottom = (bottom + 1) / s;
    EXPECT_GE(handheld->bbox_top(), 0) << "the console's mask starts above the room";
    EXPECT_NEAR(drawn_top, handheld->bbox_top(), 1) << "rows " << top << " to " << bottom;
    EXPECT_NEAR(drawn_bottom - drawn_top, handheld->bbox_bottom() + 1 - handheld->bbox_top(), 1)
        << "rows " << top << " to " << bottom;
  }
}

// A wire reads against what borders it at every point away from the bulbs and
// the other wires, in both colours, under the tints at the corners of the
// cycle: the pixel on the wire's middle against the pixels one window pixel
// beyond its edge on either side. The wires run over the table's parts: the
// saucer, the plate, the tape, the cloth's middle and the fir twig.
TEST(WindowArt, EveryWireColourReadsOnTheTableUnderEveryTint) {
  auto g = real_game();
  wt::run(*g, 2);
  room_goto(game::rm_game_3);
  mouse_to(4, 4);  // the pointer on the wood at the top, where no wire runs
  wt::run(*g, 3);
  g->backend().wait_for_pictures();
  auto& c = the<game::obj_controller_garland>();
  ASSERT_EQ(c.bulbs_list.size(), 10u);
  // Playing with nothing to recompute: the wires keep the colours set here.
  c.game_state = "playing";
  c.needs_update = false;
  c.ui_show_timer = 0;
  c.ui_alpha = 0;
  c.tint_speed = 0;
  struct Ends {
    double x1, y1, x2, y2;
  };
  const Ends ends[] = {
      {62, 36, 62, 200}, {576, 36, 576, 200}, {64, 236, 64, 350}, {110, 190, 500, 190}, {400, 250, 605, 340}};
  c.connections.clear();
  std::vector<std::vector<game::wire_point>> curves;
  for (std::size_t i = 0; i < 5; ++i) {
    auto* from = instance_get<game::obj_Bulb>(c.bulbs_list[2 * i]);
    auto* to = instance_get<game::obj_Bulb>(c.bulbs_list[2 * i + 1]);
    from->x = ends[i].x1;
    from->y = ends[i].y1;
    to->x = ends[i].x2;
    to->y = ends[i].y2;
    c.connections.push_back({from->id(), to->id(), false});
    curves.push_back(game::wire_curve(ends[i].x1, ends[i].y1, ends[i].x2, ends[i].y2));
  }
  const double s = 2;  // the 640 x 360 room fills the 1280 x 720 window
  auto near_a_bulb = [&](double x, double y) {
    for (const Ends& e : ends) {
      for (auto [bx, by] : {std::pair{e.x1, e.y1}, std::pair{e.x2, e.y2}}) {
        if (x > bx - 14 && x < bx + 14 && y > by - 9 && y < by + 29) return true;
      }
    }
    return false;
  };
  auto near_another_wire = [&](double x, double y, std::size_t mine) {
    for (std::size_t w = 0; w < curves.size(); ++w) {
      if (w == mine) continue;
      for (std::size_t k = 1; k < curves[w].size(); ++k) {
        if (to_segment(x, y, curves[w][k - 1], curves[w][k]) < 10) return true;
      }
    }
    return false;
  };
  const Rgb dark_red{128, 0, 0}, green{0, 255, 0};

  const std::vector<double> hues = tint_corner_hues();
  const char* corner[] = {"red", "yellow", "green", "cyan", "blue", "magenta"};
  for (std::size_t h = 0; h < hues.size(); ++h) {
    const double hue = hues[h];
    c.tint_hue = hue;
    struct Worst {
      double border = std::numeric_limits<double>::infinity(), table = std::numeric_limits<double>::infinity();
      Rgb border_px{0, 0, 0}, table_px{0, 0, 0};
      int samples = 0, off_wire = 0;
      std::vector<double> all;
    } worst[2];  // dark red, green
    for (int pattern = 0; pattern < 2; ++pattern) {
      for (std::size_t i = 0; i < 5; ++i) c.connections[i].intersecting = (i + std::size_t(pattern)) % 2 == 0;
      wt::run(*g, 1);
      const Image& img = g->backend().last_frame();
      if (pattern == 0) wt::save(img, std::string("look_garland_") + corner[h] + ".png");
      for (std::size_t i = 0; i < 5; ++i) {
        const bool red = c.connections[i].intersecting;
        const Rgb ink = red ? dark_red : green;
        Worst& wo = worst[red ? 0 : 1];
        const auto& pts = curves[i];
        for (std::size_t k = 1; k < pts.size(); ++k) {
          const double dx = pts[k].x - pts[k - 1].x, dy = pts[k].y - pts[k - 1].y, len = std::hypot(dx, dy);
          const double ux = dx / len, uy = dy / len;
          // Clear of the joints between pieces, where the pieces' corners meet.
          for (double d = 2; d <= len - 2; d += 1) {
            const double x = pts[k - 1].x + ux * d, y = pts[k - 1].y + uy * d;
            if (near_a_bulb(x, y) || near_another_wire(x, y, i)) continue;
            const double wx = x * s, wy = y * s;
            if (!wt::near(img, int(wx), int(wy), ink, 2)) {
              ++wo.off_wire;
              continue;
            }
            ++wo.samples;
            for (int side : {-1, 1}) {
              // One window pixel past the wire's edge (it is 2 room pixels wide), and 3 room pixels from its middle.
              const Rgb border = wt::at(img, int(wx - side * uy * (s + 1)), int(wy + side * ux * (s + 1)));
              const Rgb table = wt::at(img, int(wx - side * uy * 3 * s), int(wy + side * ux * 3 * s));
              const double cb = contrast(ink, border), ct = contrast(ink, table);
              wo.all.push_back(cb);
              if (cb < wo.border) {
                wo.border = cb;
                wo.border_px = border;
              }
              if (ct < wo.table) {
                wo.table = ct;
                wo.table_px = table;
              }
            }
          }
        }
      }
    }
    const int tint = make_color_hsv(hue * 255, 0.5 * 255, 0.8 * 255);
    const Rgb t{colour_get_red(tint), colour_get_green(tint), colour_get_blue(tint)};
    for (int w = 0; w < 2; ++w) {
      const char* name = w == 0 ? "dark red" : "green";
      std::vector<double>& all = worst[w].all;
      std::nth_element(all.begin(), all.begin() + std::ptrdiff_t(all.size() / 2), all.end());
      std::printf("tint %3d,%3d,%3d  %-8s  %5.2f (median %5.2f) beside it (%d,%d,%d), %5.2f 3 px out (%d,%d,%d)\n",
                  t.r, t.g, t.b, name, worst[w].border, all.empty() ? 0.0 : all[all.size() / 2], worst[w].border_px.r,
                  worst[w].border_px.g, worst[w].border_px.b, worst[w].table, worst[w].table_px.r, worst[w].table_px.g,
                  worst[w].table_px.b);
      EXPECT_GT(worst[w].samples, 400) << name << " under " << t;
      EXPECT_EQ(worst[w].off_wire, 0) << name << " under " << t;
      EXPECT_GE(worst[w].border, 3.0) << name << " under " << t << " against " << worst[w].border_px;
    }
  }
}

// The open sheet, with all four achievements and so the mark drawn, and a
// toast on its whole way (entering, holding, fading) never share a pixel: the
// sheet's pixels are those that opening it changes, the toast's those that it
// changes in any frame of its way with the sheet closed. Also when the toast
// was unlocked under the kitchen's wider GUI and is shown in the attic.
TEST(WindowArt, TheOpenSheetKeepsClearOfTheToastAllAlongItsWay) {
  const double s = 1280.0 / 960.0;
  // The attic's right part above the text panel, where both lie.
  const PixBox right{int(480 * s), 0, 1279, int(390 * s) - 1};
  struct Case {
    const char* name;
    int gui_w, gui_h;
  };
  for (Case k : {Case{"unlocked in the attic", 960, 540}, Case{"unlocked under the kitchen's GUI", 1280, 720}}) {
    SCOPED_TRACE(k.name);
    auto g = real_game();
    wt::run(*g, 2);
    room_goto(game::rm_hub);
    mouse_to(300, 600);
    wt::run(*g, 10);
    auto& flags = game::global();
    flags.kitchen_secret_found = flags.origami_achiv = flags.toys_achiv = flags.horse_found = true;
    auto& paper = the<game::obj_paper>();
    auto& ach = the<game::obj_achiv_controller>();
    // Every picture of the sheet and the toast drawn once and made in full before anything is compared.
    paper.is_open = true;
    paper.image_index = 1;
    ach.unlock_achievement("Лошадка", game::spr_ach_horse);
    wt::run(*g, 60);
    g->backend().wait_for_pictures();
    while (!ach.ach_queue.empty()) wt::run(*g, 1);
    wt::run(*g, 1);
    const Image open = g->backend().last_frame();
    paper.is_open = false;
    paper.image_index = 0;
    wt::run(*g, 1);
    const Image closed = g->backend().last_frame();
    auto changed = [&](const Image& a, const Image& b, int x, int y) {
      const Rgb p = wt::at(a, x, y), q = wt::at(b, x, y);
      return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 6;
    };
    std::vector<char> sheet(std::size_t(closed.w * closed.h), 0);
    int sheet_px = 0, lowest_sheet = -1;
    for (int y = right.y0; y <= right.y1; ++y) {
      for (int x = right.x0; x <= right.x1; ++x) {
        if (!changed(closed, open, x, y)) continue;
        sheet[std::size_t(y * closed.w + x)] = 1;
        ++sheet_px;
        lowest_sheet = std::max(lowest_sheet, y);
      }
    }
    ASSERT_GT(sheet_px, 20000);

    if (k.gui_w != 960) display_set_gui_size(k.gui_w, k.gui_h);
    ach.unlock_achievement("Лошадка", game::spr_ach_horse);
    display_set_gui_size(960, 540);
    int frames = 0, toast_px = 0, overlap = 0, highest_toast = 720;
    std::vector<char> toast(sheet.size(), 0);
    while (!ach.ach_queue.empty()) {
      ASSERT_LT(++frames, 200);
      wt::run(*g, 1);
      const Image& img = g->backend().last_frame();
      for (int y = right.y0; y <= right.y1; ++y) {
        for (int x = right.x0; x <= right.x1; ++x) {
          const std::size_t at = std::size_t(y * img.w + x);
          if (toast[at] || !changed(closed, img, x, y)) continue;
          toast[at] = 1;
          ++toast_px;
          highest_toast = std::min(highest_toast, y);
          if (sheet[at]) ++overlap;
        }
      }
    }
    std::printf("%s: sheet down to window row %d, toast from row %d, %d pixels shared\n", k.name, lowest_sheet,
                highest_toast, overlap);
    EXPECT_GT(toast_px, k.gui_w == 960 ? 15000 : 1000);
    EXPECT_EQ(overlap, 0) << "the sheet reaches row " << lowest_sheet << ", the toast row " << highest_toast;

    if (k.gui_w != 960) continue;
    // The list stays on the page and reads there.
    const char* lines[] = {"Новогодний Джем", "Руки ножницы", "Все игрушки целы", "Год лошади"};
    draw_set_font(game::fnt_body);
    for (int i = 0; i < 4; ++i) {
      const double w = string_width(lines[i]), h = string_height(lines[i]);
      const LabelCheck line = label_contrast(
          open, text_box(game::fnt_body, lines[i], 940 - w / 2, 70 + 30 * i + h / 2, s, 2), Rgb{255, 0, 0});
      EXPECT_GE(line.worst, 4.5) << lines[i] << ": " << line;
    }
    const double hw = string_width("ДОСТИЖЕНИЯ"), hh = string_height("ДОСТИЖЕНИЯ");
    const LabelCheck head = label_contrast(
        open, text_box(game::fnt_body, "ДОСТИЖЕНИЯ", 940 - hw / 2, 20 + hh / 2, s, 2), wt::hex(0xc0c0c0));
    EXPECT_GE(head.worst, 4.5) << head;

    // As a player sees it: the sheet open while the toast holds.
    paper.is_open = true;
    paper.image_index = 1;
    ach.unlock_achievement("Лошадка", game::spr_ach_horse);
    wt::run(*g, 60);
    wt::save(g->backend().last_frame(), "look_sheet_toast.png");
  }
}
