// The garland memory: a ring of bulbs joined by wires, untangled over seven
// levels by dragging bulbs until no wire crosses another.
// Depends on the engine layer, the globals and the room transition.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace game {

// One wire of the ring, between two bulbs compared by identity.
struct garland_connection {
  eng::InstId a;
  eng::InstId b;
  bool intersecting = false;
};

struct obj_Bulb : eng::Instance {
  bool dragging = false;
  eng::real drag_offset_x = 0;
  eng::real drag_offset_y = 0;

  void create() override;
  void step() override;
};

struct obj_controller_garland : eng::Instance {
  eng::real current_level = 1;
  eng::real max_levels = 7;
  eng::real base_bulbs = 10;
  std::vector<eng::InstId> bulbs_list;
  std::vector<garland_connection> connections;
  bool needs_update = true;
  std::string game_state = "intro";
  eng::real ui_alpha = 0;
  eng::real ui_show_timer = 0;
  eng::Fx fx_tint;
  eng::real tint_hue = 0;
  eng::real tint_speed = 0.001;
  eng::real tint_saturation = 0.5;
  eng::real tint_value = 0.8;

  // Replaces the ring with a new one of `level`'s size, off screen to the right.
  void GenerateLevel(eng::real level);
  // Marks every wire that crosses another; true when any does. `tested`, when
  // given, receives the number of pairs that reached the segment test.
  bool find_crossings(int* tested = nullptr);

  void create() override;
  void step() override;
  void draw() override;
  void draw_gui() override;
};

// A point of a wire's curve, in room pixels.
struct wire_point {
  eng::real x, y;
};

// The sagging curve of a wire from (x1, y1) to (x2, y2) as the points of the
// pieces it is drawn in, both ends included.
std::vector<wire_point> wire_curve(eng::real x1, eng::real y1, eng::real x2, eng::real y2);

// True when the segments (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4) cross away
// from their ends: a meeting within the last hundredth of either one's length
// from an end, or of parallel segments, is no crossing.
bool scr_lines_intersect(eng::real x1, eng::real y1, eng::real x2, eng::real y2, eng::real x3, eng::real y3,
                         eng::real x4, eng::real y4);

}  // namespace game
