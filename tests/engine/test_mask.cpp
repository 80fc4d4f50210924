// Collision masks: building them, testing points at their edges, and placing
// them with scale and rotation. Depends on mask.h and the fixture's spr_ell.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/mask.h"

using namespace eng;

namespace {

// Sets only the kind and the four inclusive bounds, where right and bottom name the last covered
// pixel, so the mask spans [l, r + 1) by [t, b + 1). Every other Mask member keeps its default,
// which is why the tests use it only for rect and ellipse masks.
Mask box(MaskKind kind, int l, int t, int r, int b) {
  Mask m;
  m.kind = kind;
  m.left = l;
  m.top = t;
  m.right = r;
  m.bottom = b;
  return m;
}

// An alpha frame drawn as text: '#' solid, '.' clear.
std::vector<std::uint8_t> alpha(const std::vector<std::string>& rows) {
  // Rows are concatenated row-major with no width stored, so the caller must pass make_mask a
  // width equal to the row length. For example, the three 4-character rows below give 12 bytes,
  // with bytes 0, 5, 6 and 11 at 255.
  std::vector<std::uint8_t> a;
  for (const auto& r : rows) {
    for (char c : r) a.push_back(c == '#' ? 255 : 0);
  }
  return a;
}

// The placement keeps a pointer to `m`, so the mask must outlive it. The local point (xo, yo)
// lands on (x, y), and scale and angle keep Placement's defaults until a test sets them.
Placement at(const Mask& m, double x, double y, double xo = 0, double yo = 0) {
  Placement p;
  p.mask = &m;
  p.x = x;
  p.y = y;
  p.xorigin = xo;
  p.yorigin = yo;
  return p;
}

// The fixture's spr_ell: 40x40, solid where x < 10 or y >= 30.
const Mask& ell() {
  // A static empty mask gives the failure path a reference that stays valid. ADD_FAILURE does not
  // stop the test, so callers carry on with a mask that hits nothing.
  static const Mask none;
  const SpriteAsset* s = fixture::data()->sprite(Sprite(3));
  if (!s || s->name != "spr_ell" || s->masks.empty()) {
    ADD_FAILURE() << "the fixture has no spr_ell at index 3";
    return none;
  }
  return s->masks[0];
}

}  // namespace

TEST(Mask, ContainsAtTheEdges) {
  const Mask rect = box(MaskKind::rect, 2, 3, 5, 6);     // pixels 2..5 x 3..6
  // Bounds 0..9 cover [0, 10), so the circle is centred at (5, 5) with radius 5. (1, 1) lies
  // sqrt(32) ≈ 5.66 from the centre and misses, while (2, 2) lies sqrt(18) ≈ 4.24 away and hits.
  // (10, 5) lies on the circle but also on the box's open right edge.
  const Mask oval = box(MaskKind::ellipse, 0, 0, 9, 9);  // circle of radius 5 about (5, 5)
  const std::vector<std::uint8_t> a = alpha({
      "#...",
      ".##.",
      "...#",
  });
  // Solid pixels sit at (0,0), (1,1), (2,1) and (3,2), so the bounds span the whole 4x3 frame.
  // (2.999, 1.999) falls in pixel (2,1), which is solid, and (1.5, 0.5) falls in pixel (1,0),
  // which is clear.
  const Mask bits = make_mask(MaskKind::precise, a.data(), 4, 3);
  struct Case {
    const char* what;
    const Mask& m;
    double x, y;
    bool in;
  } cases[] = {
      {"rect top left corner", rect, 2, 3, true},
      {"rect just inside bottom right", rect, 5.999, 6.999, true},
      {"rect right edge is open", rect, 6, 4, false},
      {"rect bottom edge is open", rect, 3, 7, false},
      {"rect left of the box", rect, 1.999, 4, false},
      {"rect above the box", rect, 3, 2.999, false},
      {"rect NaN", rect, std::nan(""), 4, false},
      {"ellipse centre", oval, 5, 5, true},
      {"ellipse top of the circle", oval, 5, 0.01, true},
      {"ellipse box corner", oval, 0.5, 0.5, false},
      {"ellipse near corner, outside", oval, 1, 1, false},
      {"ellipse near corner, inside", oval, 2, 2, true},
      {"ellipse right edge of the box", oval, 10, 5, false},
      {"precise solid pixel", bits, 0.5, 0.5, true},
      {"precise clear pixel inside the box", bits, 1.5, 0.5, false},
      {"precise solid pixel's far edge", bits, 2.999, 1.999, true},
      {"precise last pixel", bits, 3.5, 2.5, true},
      {"precise outside", bits, 4.0, 2.5, false},
      {"precise negative", bits, -0.5, 0.5, false},
  };
  // The streamed `what` names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(c.m.contains(c.x, c.y), c.in) << c.what;
}

TEST(Mask, MakeMaskBoundsTheSolidPixels) {
  const std::vector<std::uint8_t> a = alpha({
      "....",
      ".#..",
      "..#.",
  });
  // Every kind gets the tightest inclusive box around the solid pixels, here (1,1) and (2,2). Only
  // precise masks then test the pixels inside that box.
  for (MaskKind k : {MaskKind::rect, MaskKind::ellipse, MaskKind::precise}) {
    Mask m = make_mask(k, a.data(), 4, 3);
    EXPECT_EQ(m.kind, k);
    EXPECT_EQ(m.left, 1);
    EXPECT_EQ(m.top, 1);
    EXPECT_EQ(m.right, 2);
    EXPECT_EQ(m.bottom, 2);
  }
  Mask p = make_mask(MaskKind::precise, a.data(), 4, 3);
  EXPECT_TRUE(p.contains(1.5, 1.5));
  EXPECT_FALSE(p.contains(2.5, 1.5));  // inside the box, but clear
  // A rect mask fills its whole box, so pixel (2,1) hits here even though it is clear.
  EXPECT_TRUE(make_mask(MaskKind::rect, a.data(), 4, 3).contains(2.5, 1.5));

  // Faint pixels count only from the threshold up.
  const std::vector<std::uint8_t> faint = {0, 10, 200, 0};
  // With threshold 100, the value 10 is clear and only 200 at index 2 counts, giving left = right
  // = 2.
  Mask t = make_mask(MaskKind::rect, faint.data(), 4, 1, 100);
  EXPECT_EQ(t.left, 2);
  EXPECT_EQ(t.right, 2);
  // The default threshold counts the value 10 as solid but 0 as clear.
  EXPECT_EQ(make_mask(MaskKind::rect, faint.data(), 4, 1).left, 1);
}

TEST(Mask, ClearFrameGivesAnEmptyMaskThatNeverHits) {
  const std::vector<std::uint8_t> clear(16, 0);
  for (MaskKind k : {MaskKind::rect, MaskKind::ellipse, MaskKind::precise}) {
    Mask m = make_mask(k, clear.data(), 4, 4);
    EXPECT_TRUE(m.empty());
    EXPECT_FALSE(m.contains(0.5, 0.5));
    Box b;
    // An empty mask has no bounds, and it does not overlap even a full mask placed at the same
    // position.
    EXPECT_FALSE(placement_bounds(at(m, 10, 10), b));
    const Mask full = full_mask(MaskKind::rect, 4, 4);
    EXPECT_FALSE(placements_overlap(at(m, 10, 10), at(full, 10, 10)));
  }
  // A zero-width frame gives an empty mask even when the whole frame is requested.
  EXPECT_TRUE(full_mask(MaskKind::rect, 0, 5).empty());
}

TEST(Mask, FullMaskCoversTheFrame) {
  Mask m = full_mask(MaskKind::precise, 3, 2);
  EXPECT_EQ(m.left, 0);
  EXPECT_EQ(m.top, 0);
  // A full 3x2 mask has inclusive bounds 0..2 by 0..1, so x = 3 is already outside.
  EXPECT_EQ(m.right, 2);
  EXPECT_EQ(m.bottom, 1);
  EXPECT_TRUE(m.contains(2.9, 1.9));
  EXPECT_FALSE(m.contains(3, 1));
}

TEST(Placement, LShapedMaskHitAndMiss) {
  const Mask& m = ell();  // 40x40, solid where x < 10 or y >= 30
  ASSERT_EQ(m.kind, MaskKind::precise);
  EXPECT_EQ(m.left, 0);
  EXPECT_EQ(m.right, 39);
  EXPECT_EQ(m.bottom, 39);
  // With origin (0, 0), local = room − (100, 200). (110.1, 229.9) is local (10.1, 29.9), which
  // lies in neither the arm nor the foot. (140, 235) is local x = 40, one past the last column.
  const Placement p = at(m, 100, 200);
  struct Case {
    double x, y;
    bool in;
  } cases[] = {
      {105, 205, true},     // upright arm
      {109.9, 229.9, true}, // arm's inner corner
      {110.1, 229.9, false},
      {120, 220, false},    // the empty square
      {135, 235, true},     // foot
      {139.9, 239.9, true},
      {140, 235, false},
      {135, 200, false},
      {99.9, 235, false},
  };
  for (const auto& c : cases) EXPECT_EQ(placement_contains(p, c.x, c.y), c.in) << c.x << "," << c.y;
}

TEST(Placement, ScaleAboutTheOrigin) {
  const Mask& m = ell();
  // Room = position + (local − origin) × scale. The bounds expected below follow from this: local
  // 0 maps to 100 − 20·2 = 60, and local 40 maps to 100 + 20·2 = 140.
  Placement p = at(m, 100, 100, 20, 20);
  p.xscale = p.yscale = 2;
  // Local (35, 35) sits 15 right and below the origin: 30 in the room.
  EXPECT_TRUE(placement_contains(p, 130.5, 130.5));
  // Local = 20 + (110 − 100)/2 = 25 across and 20 + (90 − 100)/2 = 15 down. That gives x ≥ 10 and
  // y < 30, so the point lies in the empty square.
  EXPECT_FALSE(placement_contains(p, 110, 90));  // local (25, 15): the empty square
  EXPECT_TRUE(placement_contains(p, 61, 61));    // local (0.5, 0.5)
  // Local x = 20 + (59.9 − 100)/2 = −0.05, just left of the mask.
  EXPECT_FALSE(placement_contains(p, 59.9, 70));
  Box b;
  ASSERT_TRUE(placement_bounds(p, b));
  EXPECT_DOUBLE_EQ(b.left, 60);
  EXPECT_DOUBLE_EQ(b.top, 60);
  EXPECT_DOUBLE_EQ(b.right, 140);
  EXPECT_DOUBLE_EQ(b.bottom, 140);
}

TEST(Placement, NegativeScaleMirrors) {
  const Mask& m = ell();
  Placement p = at(m, 100, 100);
  // Room x = 100 − local x, so local 0..40 spans room 60..100.
  p.xscale = -1;
  EXPECT_TRUE(placement_contains(p, 95, 105));    // local (5, 5): the arm, now left of x
  EXPECT_FALSE(placement_contains(p, 105, 105));  // where the arm was
  EXPECT_FALSE(placement_contains(p, 75, 105));   // local (25, 5): empty
  Box b;
  ASSERT_TRUE(placement_bounds(p, b));
  EXPECT_DOUBLE_EQ(b.left, 60);
  EXPECT_DOUBLE_EQ(b.right, 100);
  p.xscale = 1;
  p.yscale = -1;
  // With yscale −1, local (35, 35) maps to room (135, 65).
  EXPECT_TRUE(placement_contains(p, 135, 65));  // the foot, flipped above y
  EXPECT_FALSE(placement_contains(p, 135, 135));
}

TEST(Placement, QuarterTurnIsAnticlockwiseOnScreen) {
  const Mask sq = box(MaskKind::rect, 0, 0, 9, 9);
  Placement p = at(sq, 100, 100);
  // With y pointing down the screen, room = (100 + local y, 100 − local x). Local (5, 5) maps to
  // (105, 95), and the 10x10 box spans x 100..110 by y 90..100.
  p.angle = 90;
  // Local (+x) points up the screen after a quarter turn.
  EXPECT_TRUE(placement_contains(p, 105, 95));
  EXPECT_FALSE(placement_contains(p, 105, 105));
  Box b;
  ASSERT_TRUE(placement_bounds(p, b));
  EXPECT_DOUBLE_EQ(b.left, 100);
  EXPECT_DOUBLE_EQ(b.top, 90);
  EXPECT_DOUBLE_EQ(b.right, 110);
  EXPECT_DOUBLE_EQ(b.bottom, 100);

  // The L's foot (local 5.5, 35.5) lands right of and above the position.
  Placement l = at(ell(), 100, 100);
  EXPECT_FALSE(placement_contains(l, 135.5, 94.5));
  l.angle = 90;
  // Local (5.5, 35.5) maps to (100 + 35.5, 100 − 5.5) = (135.5, 94.5).
  EXPECT_TRUE(placement_contains(l, 135.5, 94.5));
  l.angle = -270;  // the same turn
  EXPECT_TRUE(placement_contains(l, 135.5, 94.5));
}

TEST(Placement, EighthTurn) {
  const Mask sq = box(MaskKind::rect, 0, 0, 9, 9);
  // Origin (5, 5) centres the square on the position, with a half-side of 5 and corners 5√2 ≈ 7.07
  // out.
  Placement p = at(sq, 100, 100, 5, 5);
  const double corner = 5 * std::sqrt(2.0);
  EXPECT_FALSE(placement_contains(p, 106.5, 100));  // past the side
  p.angle = 45;
  // After the turn, the room offset (6.5, 0) runs along a local diagonal, about (4.6, 4.6), which
  // is inside the half-side of 5. The room diagonal (4.5, 4.5) is 6.36 along a local axis, which
  // is past the side.
  EXPECT_TRUE(placement_contains(p, 106.5, 100));   // towards a corner now
  EXPECT_FALSE(placement_contains(p, 104.5, 104.5));  // where the corner was
  Box b;
  ASSERT_TRUE(placement_bounds(p, b));
  EXPECT_NEAR(b.left, 100 - corner, 1e-9);
  EXPECT_NEAR(b.top, 100 - corner, 1e-9);
  EXPECT_NEAR(b.right, 100 + corner, 1e-9);
  EXPECT_NEAR(b.bottom, 100 + corner, 1e-9);
}

TEST(Placement, ZeroScaleNeverHits) {
  const Mask sq = box(MaskKind::rect, 0, 0, 9, 9);
  for (int axis = 0; axis < 2; ++axis) {
    Placement p = at(sq, 100, 100);
    (axis ? p.yscale : p.xscale) = 0;
    EXPECT_FALSE(placement_contains(p, 100, 100));
    Box b;
    EXPECT_FALSE(placement_bounds(p, b));
    EXPECT_FALSE(placements_overlap(p, at(sq, 100, 100)));
    EXPECT_FALSE(placements_overlap(at(sq, 100, 100), p));
  }
  Placement none;
  // A default Placement, whose mask the test never sets, does not hit either.
  EXPECT_FALSE(placement_contains(none, 0, 0));
}

TEST(Placement, UnrotatedBoxesOverlapExactly) {
  const Mask sq = box(MaskKind::rect, 0, 0, 9, 9);
  struct Case {
    double bx, by;
    bool overlap;
  } cases[] = {
      {10, 0, false},    // edges touch
      {9.5, 0, true},    // half a pixel shared
      {0, -10, false},
      {9.99, 9.99, true},
      {-9.99, 5, true},
      {20, 20, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(placements_overlap(at(sq, 0, 0), at(sq, c.bx, c.by)), c.overlap) << c.bx << "," << c.by;
    // The swapped call checks that the result does not depend on argument order.
    EXPECT_EQ(placements_overlap(at(sq, c.bx, c.by), at(sq, 0, 0)), c.overlap) << c.bx << "," << c.by;
  }
}

TEST(Placement, RotatedBoxesOverlap) {
  const Mask sq = box(MaskKind::rect, 0, 0, 9, 9);
  // The centres are 13 apart and the half-sides are 5, leaving a gap of 3.
  Placement a = at(sq, 100, 100, 5, 5), b = at(sq, 113, 100, 5, 5);
  EXPECT_FALSE(placements_overlap(a, b));
  // Turned to diamonds, their corners (7.07 out) reach each other.
  a.angle = b.angle = 45;
  // Each turned square reaches 7.07 along the line of centres, and 14.14 > 13.
  EXPECT_TRUE(placements_overlap(a, b));
  // Diagonal neighbours: the bounds overlap, the diamonds do not.
  Placement c = at(sq, 110, 110, 5, 5);
  // Along the diagonal between the centres, 14.14 apart, each diamond reaches only 5, so 10 <
  // 14.14 and they miss. Their bounding boxes still overlap: c's left is 102.93 and a's right is
  // 107.07.
  c.angle = 45;
  Box ba, bc;
  ASSERT_TRUE(placement_bounds(a, ba) && placement_bounds(c, bc));
  EXPECT_LT(bc.left, ba.right);
  EXPECT_FALSE(placements_overlap(a, c));
}

TEST(Placement, PreciseMasksOverlapOnSolidPixelsOnly) {
  const Mask& l = ell();
  const Mask small = box(MaskKind::rect, 0, 0, 4, 4);
  const Placement lp = at(l, 100, 100);
  // The 5x5 square covers local 20..25 by 10..15 of the L, where x ≥ 10 and y < 30 is the empty
  // square.
  EXPECT_FALSE(placements_overlap(lp, at(small, 120, 110)));  // in the empty square
  EXPECT_TRUE(placements_overlap(lp, at(small, 106, 110)));   // on the arm
  // The square covers local y 28..33, which reaches the foot at y ≥ 30.
  EXPECT_TRUE(placements_overlap(at(small, 130, 128), lp));   // on the foot
  const Mask disc = box(MaskKind::ellipse, 0, 0, 9, 9);
  // Both masks cover [9, 10)² there, but that corner lies about 5.66 from the disc's centre (5,
  // 5), outside radius 5.
  EXPECT_FALSE(placements_overlap(at(disc, 0, 0), at(small, 9, 9)));  // only the boxes' corners meet
  // Local (6, 6) of the disc lies about 1.41 from its centre, inside the radius.
  EXPECT_TRUE(placements_overlap(at(disc, 0, 0), at(small, 6, 6)));
}
