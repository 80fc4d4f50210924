// Achievement unlocking: a queue of toasts that slide in from the right edge
// of the GUI one at a time. Depends on the engine layer.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace game {

struct achiv_toast {
  std::string text;
  eng::Sprite icon;
  eng::real timer = 0;
  eng::real alpha = 0;
  eng::real offset_x = 0;
  eng::real target_x = 0;
  std::string state = "enter";
};

// Below every depth a room or object of the game uses.
inline constexpr eng::real toast_depth = -16000;

struct obj_achiv_controller : eng::Instance {
  // The queue and the scale outlive rooms with the controller, which is
  // persistent; a new controller starts them afresh.
  std::vector<achiv_toast> ach_queue;
  eng::real ach_scale = 2.5;

  // Queues a toast and plays the unlock sound; checks nothing, so each
  // caller tests and sets its own flag.
  void unlock_achievement(const std::string& title, eng::Sprite icon);

  void create() override;
  void step() override;
  void draw_gui() override;
};

}  // namespace game
