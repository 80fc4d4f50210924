// Collision masks of sprite frames, and the tests that place them in a room
// with an instance's position, scale and rotation.
#pragma once

#include <cstdint>
#include <vector>

namespace eng {

enum class MaskKind { rect, ellipse, precise };

// One frame's mask in the sprite's own pixels (0..width-1, 0..height-1).
struct Mask {
  MaskKind kind = MaskKind::rect;
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive box; empty when right < left
  int width = 0;                                   // row length of bits
  std::vector<std::uint8_t> bits;                  // precise only: 1 where solid

  bool empty() const { return right < left || bottom < top; }
  // A point in the sprite's own pixel space (pixel centres at +0.5).
  bool contains(double px, double py) const;
};

// Builds a mask from 8-bit alpha (row-major, w*h). The box is the solid area's
// bounds for every kind; an ellipse fills that box; precise keeps the pixels.
Mask make_mask(MaskKind kind, const std::uint8_t* alpha, int w, int h, std::uint8_t threshold = 1);
// A mask covering the whole w x h frame.
Mask full_mask(MaskKind kind, int w, int h);

// Where a sprite frame's mask lies in the room.
struct Placement {
  const Mask* mask = nullptr;
  double x = 0, y = 0;              // instance position
  double xorigin = 0, yorigin = 0;  // sprite origin
  double xscale = 1, yscale = 1;
  double angle = 0;                 // degrees, anticlockwise on screen
};

struct Box {
  double left, top, right, bottom;
};

// Axis-aligned bounds in room coordinates; false when the mask is empty or scaled to nothing.
bool placement_bounds(const Placement& p, Box& out);
bool placement_contains(const Placement& p, double rx, double ry);
bool placements_overlap(const Placement& a, const Placement& b);

}  // namespace eng
