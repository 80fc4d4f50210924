// Maths helpers that need more than a line.
// Depends on real.h only.
#include "platform/real.h"

namespace eng {

int rectangle_in_rectangle(real sx1, real sy1, real sx2, real sy2,
                           real dx1, real dy1, real dx2, real dy2) {
  // Boxes may be given with their corners in either order.
  double sl = std::fmin(sx1, sx2), sr = std::fmax(sx1, sx2);
  double st = std::fmin(sy1, sy2), sb = std::fmax(sy1, sy2);
  double dl = std::fmin(dx1, dx2), dr = std::fmax(dx1, dx2);
  double dt = std::fmin(dy1, dy2), db = std::fmax(dy1, dy2);
  if (sr < dl || sl > dr || sb < dt || st > db) return 0;
  if (sl >= dl && sr <= dr && st >= dt && sb <= db) return 1;
  return 2;
}

}  // namespace eng
