// UTF-8 strings counted in characters (code points), positions from 1.
#pragma once

#include <string>
#include <string_view>

#include "platform/real.h"

namespace eng {

int string_length(std::string_view s);
// Characters pos .. pos+count-1; pos below 1 counts from 1, past the end gives "".
std::string string_copy(std::string_view s, real pos, real count);
std::string string_char_at(std::string_view s, real pos);

// Numbers as the game prints them: whole numbers without decimals, others with two.
std::string string(real v);
std::string string(int v);
inline std::string string(std::string s) { return s; }

// Splits into code points (each a small UTF-8 string); invalid bytes become U+FFFD.
std::u32string utf8_decode(std::string_view s);
std::string utf8_encode(std::u32string_view s);

}  // namespace eng
