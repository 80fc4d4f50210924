// The number rule, the maths helpers and colours.
#include <gtest/gtest.h>

#include "platform/colour.h"
#include "platform/real.h"

using namespace eng;

TEST(Real, SumsThatDriftStillCompareAsTheyRead) {
  real arc = 0;
  for (int k = 0; k < 50; ++k) arc += 0.02;
  EXPECT_NE(double(arc), 1.0);  // the sum really drifted
  // Every comparison against 1 treats the drifted sum as exactly 1.
  EXPECT_FALSE(arc > 1);
  EXPECT_TRUE(arc >= 1);
  EXPECT_TRUE(arc == 1);
  EXPECT_TRUE(arc <= 1);
  real alpha = 1;
  // Two hundred subtractions of 0.005 end a hair away from zero, and the tolerance still reads
  // that as zero.
  for (int k = 0; k < 200; ++k) alpha -= 0.005;
  EXPECT_TRUE(alpha <= 0);
}

TEST(Real, ToleranceTable) {
  struct Case {
    double a, b;
    bool eq, lt, gt;
  } cases[] = {
      {1.0, 1.000009, true, false, false},  {1.0, 1.00002, false, true, false},
      {0.0, -0.00001, true, false, false},  {0.0, 0.000011, false, true, false},
      {-3.0, -2.999995, true, false, false}, {5.0, 4.0, false, false, true},
  };
  // The cases put the equality band between 0.00001 and 0.000011: a difference of 0.000009 or
  // 0.00001 compares equal, while 0.00002 and 0.000011 compare as less.
  for (const auto& c : cases) {
    real a = c.a;
    EXPECT_EQ(a == c.b, c.eq) << c.a << " vs " << c.b;
    EXPECT_EQ(a != c.b, !c.eq) << c.a << " vs " << c.b;
    EXPECT_EQ(a < c.b, c.lt) << c.a << " vs " << c.b;
    EXPECT_EQ(a > c.b, c.gt) << c.a << " vs " << c.b;
    EXPECT_EQ(a <= c.b, c.lt || c.eq) << c.a << " vs " << c.b;
    EXPECT_EQ(a >= c.b, c.gt || c.eq) << c.a << " vs " << c.b;
  }
}

TEST(Real, ArithmeticStaysTolerant) {
  real a = 0.1, b = 0.2;
  auto sum = a + b;
  static_assert(std::is_same_v<decltype(sum), real>, "mixed arithmetic keeps the number rule");
  EXPECT_TRUE(sum == 0.3);
  // 0.1 times 3 minus 0.3 is not exactly zero in double precision, but it falls inside the
  // tolerance.
  EXPECT_TRUE((a * 3) - 0.3 == 0);
  EXPECT_TRUE(1 - sum > 0.69);
}

TEST(Real, Helpers) {
  EXPECT_EQ(lerp(0, 10, 0.15), 1.5);
  EXPECT_EQ(clamp(40, 32, 608), 40);
  EXPECT_EQ(clamp(700, 32, 608), 608);
  EXPECT_EQ(sign(-0.3), -1);
  EXPECT_EQ(sign(0), 0);
  EXPECT_EQ(max(150, 230, 170), 230);
  EXPECT_EQ(min(3, -1, 2), -1);
  // 100.49999 is just below the halfway point, so it rounds down.
  EXPECT_EQ(round(100.49999), 100);
  // A 3-4-5 right triangle gives a whole-number distance.
  EXPECT_EQ(point_distance(0, 0, 3, 4), 5);
  EXPECT_TRUE(point_in_rectangle(10, 10, 10, 10, 20, 20));   // edges included
  EXPECT_FALSE(point_in_rectangle(20.1, 10, 10, 10, 20, 20));
}

TEST(Real, RectangleInRectangle) {
  // The result is 0 when the rectangles are apart, 1 when the first lies wholly inside the second,
  // and 2 when they overlap.
  EXPECT_EQ(rectangle_in_rectangle(0, 0, 10, 10, 20, 20, 30, 30), 0);
  EXPECT_EQ(rectangle_in_rectangle(0, 0, 10, 10, 10, 10, 30, 30), 2);  // touching counts
  EXPECT_EQ(rectangle_in_rectangle(12, 12, 14, 14, 10, 10, 30, 30), 1);
  // The corners (10, 0) and (0, 10) span the same 0..10 box, which overlaps 5..15.
  EXPECT_EQ(rectangle_in_rectangle(10, 0, 0, 10, 5, 5, 15, 15), 2);    // corners in any order
}

TEST(Colour, HsvAndMixing) {
  // Zero saturation gives a grey at the value, so a value of 255 is white.
  EXPECT_EQ(make_color_hsv(0, 0, 255), c_white);
  EXPECT_EQ(make_color_hsv(0, 255, 255), c_red);
  EXPECT_EQ(colour_get_green(make_color_hsv(85, 255, 255)), 255);  // a third of the circle is green
  // A hue of 170 is two thirds of the circle, so blue is the strongest channel and equals the
  // value, 204.
  int c = make_color_hsv(170, 127.5, 204);
  EXPECT_EQ(colour_get_blue(c), 204);
  EXPECT_EQ(merge_color(c_white, c_red, 0), c_white);
  EXPECT_EQ(merge_color(c_white, c_red, 1), c_red);
  // Halfway between green 255 (white) and green 0 (red) is 127.5, which comes out as 128.
  EXPECT_EQ(colour_get_green(merge_color(c_white, c_red, 0.5)), 128);
  EXPECT_EQ(colour_get_red(4235519), 255);
  EXPECT_EQ(colour_get_green(4235519), 160);
  EXPECT_EQ(colour_get_blue(4235519), 64);
}
