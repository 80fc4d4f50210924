// The garland controller: builds each level's ring, slides it in, judges the
// crossings while the player drags, slides a won ring out, and after the last
// level marks the memory done and fades back to the attic. It also cycles the
// room's tint and draws the wires and the level caption.
// Depends on the engine layer, the globals, the room transition and the bulbs.
#include "assets.h"
#include "minigames/garland/garland.h"
#include "services/globals.h"
#include "services/room_transition.h"
#include "services/tint.h"

namespace game {

using namespace eng;

namespace {

// Paper cream and the art's dark-brown outline.
constexpr int wire_outline_crossing = make_colour_rgb(0xf3, 0xe6, 0xc4);
constexpr int wire_outline = make_colour_rgb(0x2a, 0x1d, 0x17);

// The mean x of the ring: bulbs that are gone add nothing but still count.
real mean_x(const std::vector<InstId>& bulbs) {
  real sum = 0;
  for (InstId b : bulbs) {
    if (auto* bulb = instance_get<obj_Bulb>(b)) sum += bulb->x;
  }
  return sum / real(array_length(bulbs));
}

void shift_x(const std::vector<InstId>& bulbs, real dx) {
  for (InstId b : bulbs) {
    if (auto* bulb = instance_get<obj_Bulb>(b)) bulb->x += dx;
  }
}

}  // namespace

void obj_controller_garland::create() {
  randomize();
  display_set_gui_size(640, 360);
  current_level = 1;
  max_levels = 7;
  base_bulbs = 10;
  bulbs_list.clear();
  connections.clear();
  needs_update = true;
  game_state = "intro";
  ui_alpha = 0;
  ui_show_timer = 0;
  GenerateLevel(current_level);
  fx_tint = fx_create("_filter_tintfilter");
  layer_set_fx("Effect_2", fx_tint);
  tint_hue = 0;
  tint_speed = 0.001;
  tint_saturation = 0.5;
  tint_value = 0.8;
}

void obj_controller_garland::GenerateLevel(real level) {
  for (InstId b : bulbs_list) {
    if (instance_exists(b)) eng::instance_destroy(b);
  }
  bulbs_list = {};
  connections = {};
  int n = int(base_bulbs + (level - 1) * 2);
  for (int i = 0; i < n; ++i) {
    // x before y: the draws are taken in this order.
    real bx = room_width() + irandom_range(50, 250);
    real by = irandom_range(30, room_height() - 30);
    array_push(bulbs_list, instance_create_layer<obj_Bulb>(bx, by, "Instances")->id());
  }
  for (int i = 0; i < n; ++i) {
    array_push(connections, garland_connection{bulbs_list[std::size_t(i)], bulbs_list[std::size_t((i + 1) % n)], false});
  }
}

bool obj_controller_garland::find_crossings(int* tested) {
  bool found = false;
  int pairs = 0;
  for (auto& c : connections) c.intersecting = false;
  // Each wire's ends, looked up once: nothing moves during the pass.
  struct Ends {
    real x1, y1, x2, y2, left, top, right, bottom;
    bool present;
  };
  std::vector<Ends> ends;
  ends.reserve(connections.size());
  for (const auto& c : connections) {
    const Instance* a = instance_get(c.a);
    const Instance* b = instance_get(c.b);
    if (!a || !b) {
      ends.push_back(Ends{0, 0, 0, 0, 0, 0, 0, 0, false});
      continue;
    }
    ends.push_back(Ends{a->x, a->y, b->x, b->y, min(a->x, b->x), min(a->y, b->y), max(a->x, b->x), max(a->y, b->y),
                        true});
  }
  const int n = array_length(connections);
  for (int i = 0; i < n; ++i) {
    garland_connection& w1 = connections[std::size_t(i)];
    const Ends& e1 = ends[std::size_t(i)];
    if (!e1.present) continue;
    for (int j = i + 1; j < n; ++j) {
      garland_connection& w2 = connections[std::size_t(j)];
      const Ends& e2 = ends[std::size_t(j)];
      if (w1.a == w2.a || w1.a == w2.b || w1.b == w2.a || w1.b == w2.b || !e2.present) continue;
      // Cheap screen first: boxes from the bulbs' positions, touching counts.
      if (rectangle_in_rectangle(e1.left, e1.top, e1.right, e1.bottom, e2.left, e2.top, e2.right, e2.bottom) == 0) {
        continue;
      }
      ++pairs;
      if (scr_lines_intersect(e1.x1, e1.y1, e1.x2, e1.y2, e2.x1, e2.y1, e2.x2, e2.y2)) {
        w1.intersecting = true;
        w2.intersecting = true;
        found = true;
      }
    }
  }
  if (tested) *tested = pairs;
  return found;
}

void obj_controller_garland::step() {
  if (global().pause) return;

  if (game_state == "intro") {
    real diff = room_width() / 2.0 - mean_x(bulbs_list);
    if (std::fabs(double(diff)) > 2) {  // exact: the ring settles within 2 pixels
      real move = diff * 0.1;
      if (abs(move) < 2) move = sign(diff) * 2;
      shift_x(bulbs_list, move);
      ui_alpha = lerp(ui_alpha, 0.75, 0.1);
    } else {
      game_state = "playing";
      needs_update = true;
      ui_show_timer = 120;
    }
  } else if (game_state == "playing") {
    if (ui_show_timer > 0) {
      ui_show_timer -= 1;
      ui_alpha = lerp(ui_alpha, 0.75, 0.1);
    } else {
      ui_alpha = lerp(ui_alpha, 0, 0.1);
    }
    bool held = mouse_check_button(mb_left);
    if (held) needs_update = true;
    if (needs_update) {
      bool crossing = find_crossings();
      if (!held) needs_update = false;
      if (!crossing && !held) {
        game_state = "finished";
        audio_play_sound(snd_clack, 10, false);
      }
    }
  } else if (game_state == "finished") {
    real mean = mean_x(bulbs_list);
    shift_x(bulbs_list, -8);
    if (mean < -150) {
      if (current_level >= max_levels) {
        // Repeated every step until the fade changes the room.
        room_transition(rm_hub, 1, 60);
        global().story_stage = 3;
        global().done_garland = true;
      } else {
        current_level += 1;
        GenerateLevel(current_level);
        game_state = "intro";
        ui_alpha = 0;
      }
    }
  }

  cycle_tint(fx_tint, tint_hue, tint_speed, tint_saturation, tint_value);
}

std::vector<wire_point> wire_curve(real x1, real y1, real x2, real y2) {
  // The wire sags: a curve pulled 15 % of its length below its middle.
  real mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
  real dist = point_distance(x1, y1, x2, y2);
  real cx = mx, cy = my + dist * 0.15;
  int segments = int(clamp(floor(dist / 13), 3, 18));
  std::vector<wire_point> points{{x1, y1}};
  for (int k = 1; k <= segments; ++k) {
    real t = real(k) / segments;
    points.push_back({(1 - t) * (1 - t) * x1 + 2 * (1 - t) * t * cx + t * t * x2,
                      (1 - t) * (1 - t) * y1 + 2 * (1 - t) * t * cy + t * t * y2});
  }
  return points;
}

void obj_controller_garland::draw() {
  struct Drawn {
    bool intersecting;
    std::vector<wire_point> points;
  };
  std::vector<Drawn> wires;
  for (const auto& c : connections) {
    auto* a = instance_get<obj_Bulb>(c.a);
    auto* b = instance_get<obj_Bulb>(c.b);
    if (a && b) wires.push_back({c.intersecting, wire_curve(a->x, a->y, b->x, b->y)});
  }
  // Whatever the tint makes of the table, a wire reads against an outline of
  // its own: cream under a crossing wire, dark brown under the others. The
  // outlines go first, so none of them covers a wire where two wires cross.
  for (const Drawn& w : wires) {
    draw_set_colour(w.intersecting ? wire_outline_crossing : wire_outline);
    for (std::size_t k = 1; k < w.points.size(); ++k) {
      // Pieces meeting at an angle leave a notch on the outer side; running
      // 2 pixels into the next piece fills it.
      const wire_point &p = w.points[k - 1], &q = w.points[k];
      const real len = point_distance(p.x, p.y, q.x, q.y);
      if (len <= 0) continue;
      const real ux = (q.x - p.x) / len * 2, uy = (q.y - p.y) / len * 2;
      const real back = k > 1 ? 1 : 0, on = k + 1 < w.points.size() ? 1 : 0;
      draw_line_width(p.x - ux * back, p.y - uy * back, q.x + ux * on, q.y + uy * on, 4);
    }
  }
  for (const Drawn& w : wires) {
    draw_set_colour(w.intersecting ? 128 : 65280);
    for (std::size_t k = 1; k < w.points.size(); ++k) {
      draw_line_width(w.points[k - 1].x, w.points[k - 1].y, w.points[k].x, w.points[k].y, 2);
    }
  }
  draw_set_colour(c_white);
}

void obj_controller_garland::draw_gui() {
  if (!(ui_alpha > 0)) return;
  real cx = display_get_gui_width() / 2.0;
  real cy = display_get_gui_height() / 3.0 - 90;
  draw_set_alpha(ui_alpha);
  draw_set_font(fnt_body);
  draw_set_halign(fa_center);
  draw_set_valign(fa_middle);
  // The level just won stays on the caption while its ring slides out.
  std::string text = "Моток " + string(current_level) + " / " + string(max_levels);
  real w = string_width(text) + 20;
  real h = string_height(text) + 10;
  AssetIndex label = asset_get_index("spr_game3_label");
  if (label.kind == AssetKind::sprite && sprite_exists(Sprite(label.index))) {
    draw_sprite_ext(spr_game3_label, 0, cx, cy, w / sprite_get_width(spr_game3_label),
                    h / sprite_get_height(spr_game3_label), 0, c_white, ui_alpha);
  } else {
    draw_set_colour(c_black);
    draw_rectangle(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, false);
  }
  draw_set_colour(4235519);
  draw_text(cx, cy, text);
  draw_set_alpha(1);
}

}  // namespace game
