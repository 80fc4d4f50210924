// Shared pieces of the engine tests: the fixture data set, loaded once, and a
// probe object that writes every event it gets into a trace.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/headless/headless.h"
#include "platform/data.h"
#include "platform/platform.h"

namespace fixture {

inline std::shared_ptr<const eng::DataFile> data() {
  static std::shared_ptr<const eng::DataFile> d = eng::load_data(FIXTURE_DIR);
  return d;
}

inline std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}

// Hooks a test can set for a probe's events; the tag names the instance in the trace.
struct Probe : eng::Instance {
  Probe() { image_speed = 0; }  // tests that animate a probe say so
  std::string tag = "?";
  std::function<void(Probe&)> on_create, on_step, on_alarm0, on_left, on_global_left, on_draw_gui_end,
      on_room_start, on_animation_end;
  void log(const std::string& ev) { trace().push_back(tag + ":" + ev); }
  void create() override {
    log("create");
    if (on_create) on_create(*this);
  }
  void step() override {
    log("step");
    if (on_step) on_step(*this);
  }
  void alarm(int n) override {
    log("alarm" + std::to_string(n));
    if (n == 0 && on_alarm0) on_alarm0(*this);
  }
  void key_press_space() override { log("space"); }
  void left_pressed() override {
    log("left");
    if (on_left) on_left(*this);
  }
  void global_left_pressed() override {
    log("global_left");
    if (on_global_left) on_global_left(*this);
  }
  void room_start() override {
    log("room_start");
    if (on_room_start) on_room_start(*this);
  }
  void room_end() override { log("room_end"); }
  void animation_end() override {
    log("animation_end@" + eng::string(image_index));
    if (on_animation_end) on_animation_end(*this);
  }
  void draw() override {
    log("draw");
    draw_self();
  }
  void draw_end() override { log("draw_end"); }
  void draw_gui() override { log("draw_gui"); }
  void draw_gui_end() override {
    log("draw_gui_end");
    if (on_draw_gui_end) on_draw_gui_end(*this);
  }
  void clean_up() override { log("clean_up"); }
};

// The fixture's objects as probes of their own types (so `with` and find
// can tell them apart), plus one that takes settings.
struct obj_probe : Probe {};
struct obj_other : Probe {};
struct obj_keeper : Probe {
  int visits = 0;
};
struct obj_ghost : Probe {};
struct obj_anim : Probe {};
struct obj_setting : eng::Instance {
  std::string label = "default";
  eng::real amount = 1;
  bool flag = false;
  std::string label_at_create;
  bool apply_setting(std::string_view name, const eng::Value& v) override {
    if (name == "label") label = v.as_string();
    else if (name == "amount") amount = v.as_real();
    else if (name == "flag") flag = v.truthy();
    else return false;
    return true;
  }
  void create() override { label_at_create = label; }
};

inline eng::ObjectRegistry registry() {
  eng::ObjectRegistry r;
  r.add<obj_probe>("obj_probe");
  r.add<obj_other>("obj_other");
  r.add<obj_keeper>("obj_keeper");
  r.add<obj_ghost>("obj_ghost");
  r.add<obj_anim>("obj_anim");
  r.add<obj_setting>("obj_setting");
  return r;
}

// A started game on the fixture with a clean trace.
inline std::unique_ptr<eng::HeadlessGame> game(eng::HeadlessOptions opt = {}) {
  trace().clear();
  auto g = std::make_unique<eng::HeadlessGame>(data(), registry(), opt);
  return g;
}

// Trace entries that start with `prefix`.
inline std::vector<std::string> only(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : trace()) {
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  }
  return out;
}

}  // namespace fixture
