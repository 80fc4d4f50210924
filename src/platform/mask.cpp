// Collision masks: building them from a frame's alpha, and placing them in the
// room with an instance's origin, scale and rotation. Depends on mask.h only.
#include "platform/mask.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace eng {

bool Mask::contains(double px, double py) const {
  if (empty()) return false;
  // Written so that NaN falls outside.
  if (!(px >= left && px < right + 1 && py >= top && py < bottom + 1)) return false;
  switch (kind) {
    case MaskKind::rect: return true;
    case MaskKind::ellipse: {
      double rx = (right + 1 - left) / 2.0, ry = (bottom + 1 - top) / 2.0;
      double dx = (px - (left + rx)) / rx, dy = (py - (top + ry)) / ry;
      return dx * dx + dy * dy <= 1.0;
    }
    case MaskKind::precise: {
      if (width <= 0) return false;
      std::size_t k = std::size_t(std::floor(py)) * std::size_t(width) + std::size_t(std::floor(px));
      return k < bits.size() && bits[k] != 0;
    }
  }
  return false;
}

Mask make_mask(MaskKind kind, const std::uint8_t* alpha, int w, int h, std::uint8_t threshold) {
  assert(w >= 0 && h >= 0 && "a mask needs a non-negative size");
  assert((alpha || w * h == 0) && "make_mask needs the frame's alpha");
  Mask m;
  m.kind = kind;
  m.left = w;
  m.top = h;
  m.right = -1;
  m.bottom = -1;
  for (int j = 0; j < h; ++j) {
    const std::uint8_t* row = alpha + std::size_t(j) * std::size_t(w);
    for (int i = 0; i < w; ++i) {
      if (row[i] < threshold) continue;
      m.left = std::min(m.left, i);
      m.right = std::max(m.right, i);
      m.top = std::min(m.top, j);
      m.bottom = std::max(m.bottom, j);
    }
  }
  if (m.right < 0) {  // nothing solid: the empty mask never collides
    m.left = m.top = 0;
    return m;
  }
  if (kind == MaskKind::precise) {
    m.width = w;
    m.bits.resize(std::size_t(w) * std::size_t(h));
    for (std::size_t k = 0; k < m.bits.size(); ++k) m.bits[k] = alpha[k] >= threshold ? 1 : 0;
  }
  return m;
}

Mask full_mask(MaskKind kind, int w, int h) {
  assert(w >= 0 && h >= 0 && "a mask needs a non-negative size");
  Mask m;
  m.kind = kind;
  m.left = 0;
  m.top = 0;
  m.right = w - 1;
  m.bottom = h - 1;
  if (kind == MaskKind::precise && !m.empty()) {
    m.width = w;
    m.bits.assign(std::size_t(w) * std::size_t(h), 1);
  }
  return m;
}

namespace {

// Right angles get exact values, so a quarter turn of pixel art stays on the grid.
void turn(double degrees, double& c, double& s) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360.0;
  if (a == 0) {
    c = 1, s = 0;
  } else if (a == 90) {
    c = 0, s = 1;
  } else if (a == 180) {
    c = -1, s = 0;
  } else if (a == 270) {
    c = 0, s = -1;
  } else {
    double r = a * 3.14159265358979323846 / 180.0;
    c = std::cos(r);
    s = std::sin(r);
  }
}

bool usable(const Placement& p) {
  return p.mask && !p.mask->empty() && p.xscale != 0 && p.yscale != 0 && std::isfinite(p.x) &&
         std::isfinite(p.y) && std::isfinite(p.xorigin) && std::isfinite(p.yorigin) &&
         std::isfinite(p.xscale) && std::isfinite(p.yscale) && std::isfinite(p.angle);
}

bool axis_aligned(const Placement& p) { return std::fmod(p.angle, 90.0) == 0; }

}  // namespace

bool placement_bounds(const Placement& p, Box& out) {
  if (!usable(p)) return false;
  double c, s;
  turn(p.angle, c, s);
  const Mask& m = *p.mask;
  const double us[2] = {double(m.left), double(m.right + 1)};
  const double vs[2] = {double(m.top), double(m.bottom + 1)};
  bool first = true;
  for (double u : us) {
    for (double v : vs) {
      // Scale about the origin, turn anticlockwise on screen (y grows down), move.
      double dx = (u - p.xorigin) * p.xscale, dy = (v - p.yorigin) * p.yscale;
      double rx = p.x + dx * c + dy * s, ry = p.y - dx * s + dy * c;
      if (first) {
        out = Box{rx, ry, rx, ry};
        first = false;
      } else {
        out.left = std::min(out.left, rx);
        out.right = std::max(out.right, rx);
        out.top = std::min(out.top, ry);
        out.bottom = std::max(out.bottom, ry);
      }
    }
  }
  // A scale that overflows places nothing rather than an endless box.
  return std::isfinite(out.left) && std::isfinite(out.right) && std::isfinite(out.top) &&
         std::isfinite(out.bottom);
}

bool placement_contains(const Placement& p, double rx, double ry) {
  if (!usable(p)) return false;
  double c, s;
  turn(p.angle, c, s);
  double ex = rx - p.x, ey = ry - p.y;
  double dx = ex * c - ey * s, dy = ex * s + ey * c;
  return p.mask->contains(dx / p.xscale + p.xorigin, dy / p.yscale + p.yorigin);
}

bool placements_overlap(const Placement& a, const Placement& b) {
  Box ba, bb;
  if (!placement_bounds(a, ba) || !placement_bounds(b, bb)) return false;
  Box i{std::max(ba.left, bb.left), std::max(ba.top, bb.top), std::min(ba.right, bb.right),
        std::min(ba.bottom, bb.bottom)};
  // Boxes that only touch along an edge do not overlap.
  if (!(i.left < i.right && i.top < i.bottom)) return false;
  if (a.mask->kind == MaskKind::rect && b.mask->kind == MaskKind::rect && axis_aligned(a) &&
      axis_aligned(b)) {
    return true;  // the bounds are the masks themselves
  }
  // Sample the shared area at pixel centres: exact for unrotated pixel art,
  // close enough for the rest.
  const double x0 = std::floor(i.left), x1 = std::ceil(i.right);
  const double y0 = std::floor(i.top), y1 = std::ceil(i.bottom);
  // Huge scales would make this walk endless; beyond a few million samples
  // it thins out the grid instead.
  const double cells = (x1 - x0) * (y1 - y0), most = 4e6;
  const double step = cells > most ? std::ceil(std::sqrt(cells / most)) : 1.0;
  const double far = 1e12;  // far off any room; out there a pixel step would stop moving the walk
  if (std::max({-x0, x1, -y0, y1}) > far) return false;
  for (double y = y0; y < y1; y += step) {
    for (double x = x0; x < x1; x += step) {
      if (placement_contains(a, x + 0.5, y + 0.5) && placement_contains(b, x + 0.5, y + 0.5)) return true;
    }
  }
  return false;
}

}  // namespace eng
