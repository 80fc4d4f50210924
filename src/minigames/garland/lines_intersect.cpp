// The segment crossing test that decides which wires of the garland cross.
// Depends on the engine's numbers.
#include "minigames/garland/garland.h"

namespace game {

using namespace eng;

bool scr_lines_intersect(real x1, real y1, real x2, real y2, real x3, real y3, real x4, real y4) {
  real d = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
  if (d == 0) return false;  // parallel, or collinear and overlapping
  real ua = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) / d;
  real ub = ((x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3)) / d;
  // Wires of one bulb meet at their ends; that is no crossing.
  return ua > 0.01 && ua < 0.99 && ub > 0.01 && ub < 0.99;
}

}  // namespace game
