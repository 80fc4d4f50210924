// UTF-8 string operations counted in characters, and numbers as the game prints them.
// Depends on strings.h and real.h only.
#include "platform/strings.h"

#include <cmath>
#include <cstdio>

namespace eng {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes the character starting at byte i; returns its byte length (1 for an
// invalid byte, which then stands for itself as one character).
std::size_t decode_at(std::string_view s, std::size_t i, char32_t* out) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    *out = b0;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    *out = replacement;
    return 1;
  }
  if (s.size() - i < len) {
    *out = replacement;
    return 1;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      *out = replacement;
      return 1;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    *out = replacement;
    return 1;
  }
  *out = cp;
  return len;
}

// Byte offset of character number `n` (from 0), or s.size() when past the end.
std::size_t offset_of(std::string_view s, long long n) {
  std::size_t i = 0;
  char32_t c;
  while (n > 0 && i < s.size()) {
    i += decode_at(s, i, &c);
    --n;
  }
  return i;
}

// Positions and counts arrive as reals (a typewriter adds 0.5 a step): the
// whole part counts, with the usual tolerance so 2.9999999 means 3.
long long whole(real v) {
  double d = std::floor(double(v) + epsilon);
  if (!(d > -1e15)) return -1000000000000000LL;  // also NaN
  if (d > 1e15) return 1000000000000000LL;
  return static_cast<long long>(d);
}

}  // namespace

int string_length(std::string_view s) {
  int n = 0;
  char32_t c;
  for (std::size_t i = 0; i < s.size(); ++n) i += decode_at(s, i, &c);
  return n;
}

std::string string_copy(std::string_view s, real pos, real count) {
  long long first = whole(pos);
  long long n = whole(count);
  if (first < 1) first = 1;
  if (n <= 0) return {};
  const std::size_t begin = offset_of(s, first - 1);
  const std::size_t end = begin + offset_of(s.substr(begin), n);
  return std::string(s.substr(begin, end - begin));
}

std::string string_char_at(std::string_view s, real pos) {
  if (whole(pos) < 1) return {};
  return string_copy(s, pos, 1);
}

std::string string(real v) {
  const double d = double(v);
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.2f", d);
  std::string out = buf;
  if (out.size() >= 3 && out.compare(out.size() - 3, 3, ".00") == 0) out.resize(out.size() - 3);
  if (out == "-0") out = "0";
  return out;
}

std::string string(int v) { return std::to_string(v); }

std::u32string utf8_decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  char32_t c;
  for (std::size_t i = 0; i < s.size();) {
    i += decode_at(s, i, &c);
    out.push_back(c);
  }
  return out;
}

std::string utf8_encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = replacement;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace eng
