// Colours are 24-bit integers with red in the low byte.
#pragma once

#include "platform/real.h"

namespace eng {

inline constexpr int c_black = 0;
inline constexpr int c_white = 16777215;
inline constexpr int c_red = 255;
inline constexpr int c_yellow = 65535;
inline constexpr int c_lime = 65280;
inline constexpr int c_silver = 12632256;

constexpr int make_colour_rgb(int r, int g, int b) { return (r & 255) | ((g & 255) << 8) | ((b & 255) << 16); }
constexpr int colour_get_red(int c) { return c & 255; }
constexpr int colour_get_green(int c) { return (c >> 8) & 255; }
constexpr int colour_get_blue(int c) { return (c >> 16) & 255; }
// Hue, saturation and value each from 0 to 255.
int make_color_hsv(real h, real s, real v);
// amount 0 gives c1, 1 gives c2, each channel mixed on its own.
int merge_color(int c1, int c2, real amount);

}  // namespace eng
