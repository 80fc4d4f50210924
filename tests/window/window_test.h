// Shared pieces of the window tests: a scripted stage among the fixture's objects, a game in a window, pixels.
// Depends on the engine test fixture, the window backend and GoogleTest.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fixture.h"
#include "platform/api.h"
#include "platform/backend/sdl_gl/window_game.h"

namespace wt {

struct Script {
  std::function<void()> create, draw, draw_gui;
};
inline Script& script() {
  static Script s;
  return s;
}

// Stands in for the fixture's obj_keeper (persistent, no sprite, placed in
// rm_one) and does what the test's script says.
struct Stage : eng::Instance {
  void create() override {
    if (script().create) script().create();
  }
  void draw() override {
    if (script().draw) script().draw();
  }
  void draw_gui() override {
    if (script().draw_gui) script().draw_gui();
  }
};

inline eng::ObjectRegistry registry() {
  eng::ObjectRegistry r;
  r.add<fixture::obj_probe>("obj_probe");
  r.add<fixture::obj_other>("obj_other");
  r.add<Stage>("obj_keeper");
  r.add<fixture::obj_ghost>("obj_ghost");
  r.add<fixture::obj_anim>("obj_anim");
  r.add<fixture::obj_setting>("obj_setting");
  return r;
}

// The fixture's assets by name.
inline const eng::Sprite spr_square{0}, spr_anim{1}, spr_disc{2}, spr_ell{3}, spr_strip{5};
inline const eng::Font fnt_main{0}, fnt_small{1};
inline const eng::Sound snd_beep{0};
inline const eng::Shader sh_tint{0};

// rm_one (320 x 180) in the default 1280 x 720 window: four window pixels a room pixel.
constexpr int room_scale = 4;

inline std::unique_ptr<eng::WindowGame> game(Script s, eng::WindowOptions w = {},
                                             std::shared_ptr<const eng::DataFile> data = fixture::data()) {
  script() = std::move(s);
  eng::RuntimeOptions ro;
  ro.seed = 1;
  auto g = std::make_unique<eng::WindowGame>(std::move(data), registry(), w, ro);
  g->backend().capture_frames(true);
  g->start();
  return g;
}

inline void run(eng::WindowGame& g, int frames) {
  for (int k = 0; k < frames; ++k) ASSERT_TRUE(g.frame());
}

struct Rgb {
  int r, g, b;
  friend std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
  }
};

// A 24-bit colour as written in the art, #rrggbb.
constexpr Rgb hex(int v) { return Rgb{(v >> 16) & 255, (v >> 8) & 255, v & 255}; }
inline const Rgb backdrop = hex(0x1b2440), square = hex(0xc0392b), white{255, 255, 255}, black{0, 0, 0};

inline Rgb at(const eng::Image& img, int x, int y) {
  const std::uint8_t* p = img.at(x, y);
  return Rgb{p[0], p[1], p[2]};
}

inline Rgb times(Rgb c, double r, double g, double b) {
  return Rgb{int(c.r * r + 0.5), int(c.g * g + 0.5), int(c.b * b + 0.5)};
}

inline ::testing::AssertionResult near(const eng::Image& img, int x, int y, Rgb want, int tolerance = 2) {
  const Rgb got = at(img, x, y);
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got << ", expected " << want;
}

// Where the tests leave their files; WINDOW_TEST_OUT in the environment
// moves them, so that runs side by side keep apart.
inline std::string out_path(const std::string& name) {
  const char* dir = std::getenv("WINDOW_TEST_OUT");
  if (!dir || !*dir) return std::string(WINDOW_TEST_OUT) + "/" + name;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::string(dir) + "/" + name;
}

inline void save(const eng::Image& img, const std::string& name) {
  std::string why;
  EXPECT_TRUE(eng::save_png(img, out_path(name), why)) << why;
}

// A child process's wait status as a shell gives it: 128 + N for signal N.
// A death by signal is also said in one line, as nothing else would say it.
inline int exit_status(int status, const std::string& who) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    std::fprintf(stderr, "%s: %s died of signal %d (%s)\n", program_invocation_short_name, who.c_str(), sig,
                 strsignal(sig));
    return 128 + sig;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sets (or, given nothing, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace wt
