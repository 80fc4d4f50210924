// Colour construction and mixing on 24-bit colours with red in the low byte.
// Depends on colour.h only.
#include "platform/colour.h"

#include <algorithm>
#include <cmath>

namespace eng {

int make_color_hsv(real h, real s, real v) {
  // Negative hues count as 0 and hues wrap at 256, then 0..255 maps onto six sectors. For example,
  // h = 128 gives 3.01, which is sector 3.
  double hh = std::fmod(std::max(0.0, double(h)), 256.0) / 255.0 * 6.0;
  double ss = std::clamp(double(s) / 255.0, 0.0, 1.0);
  double vv = std::clamp(double(v) / 255.0, 0.0, 1.0);
  // h = 255 scales to exactly 6.0, so it folds back to red, the same as h = 0.
  if (hh >= 6.0) hh -= 6.0;
  int sector = int(hh);
  double f = hh - sector;
  double p = vv * (1 - ss), q = vv * (1 - ss * f), t = vv * (1 - ss * (1 - f));
  double r = vv, g = t, b = p;
  switch (sector) {
    case 0: r = vv; g = t; b = p; break;
    case 1: r = q; g = vv; b = p; break;
    case 2: r = p; g = vv; b = t; break;
    case 3: r = p; g = q; b = vv; break;
    case 4: r = t; g = p; b = vv; break;
    // Sector 5 is the only value left, because hh stays below 6.
    default: r = vv; g = p; b = q; break;
  }
  auto c = [](double x) { return int(std::lround(std::clamp(x, 0.0, 1.0) * 255.0)); };
  return make_colour_rgb(c(r), c(g), c(b));
}

int merge_color(int c1, int c2, real amount) {
  double a = std::clamp(double(amount), 0.0, 1.0);
  // Each channel moves linearly toward c2 and is then rounded. For example, 0 and 255 at amount
  // 0.5 give 127.5, which becomes 128.
  auto mix = [a](int x, int y) { return int(std::lround(x + (y - x) * a)); };
  return make_colour_rgb(mix(colour_get_red(c1), colour_get_red(c2)),
                         mix(colour_get_green(c1), colour_get_green(c2)),
                         mix(colour_get_blue(c1), colour_get_blue(c2)));
}

}  // namespace eng
