// The slowly cycling colour cast that the tree and garland rooms lay over their art.
// Depends on the engine layer.
#pragma once

#include "platform/platform.h"

namespace game {

// Moves `hue` on by `speed` (wrapping past 1) and sends the colour of that hue
// to the room's tint filter.
inline void cycle_tint(eng::Fx fx, eng::real& hue, eng::real speed, eng::real saturation, eng::real value) {
  hue += speed;
  if (hue > 1) hue -= 1;
  int c = eng::make_color_hsv(hue * 255, saturation * 255, value * 255);
  eng::fx_set_parameter(fx, "g_TintCol",
                        {float(eng::colour_get_red(c) / 255.0), float(eng::colour_get_green(c) / 255.0),
                         float(eng::colour_get_blue(c) / 255.0), 1.0f});
}

}  // namespace game
