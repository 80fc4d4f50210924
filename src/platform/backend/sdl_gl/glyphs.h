// Glyph pictures made at the size text is shown at (and at a quarter-pixel
// offset), kept on atlas pages. Depends on text.h (the font's rasteriser) and atlas.h.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <tuple>

#include "platform/backend/sdl_gl/atlas.h"
#include "platform/text.h"

namespace eng {

class GlyphCache {
 public:
  explicit GlyphCache(Atlas& atlas) : atlas_(atlas) {}
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // Pen offsets a glyph is drawn at, in fractions of a pixel.
  static constexpr int phases = 4;

  struct Glyph {
    Region region;  // invalid for blanks
    int left = 0;   // the picture's left edge from the pen
    int top = 0;    // its top row above the baseline
  };
  // Glyph `index` of the font at px_x by px_y pixels to the em, its pen
  // phase / phases of a pixel right of a whole pixel.
  const Glyph& glyph(const FontFace& font, std::uint32_t index, double px_x, double px_y, int phase);
  // Forgets the pictures (the atlas has been reset).
  void clear() { glyphs_.clear(); }
  int rasterised() const { return rasterised_; }

 private:
  // Font, size in 1/64 pixels across and down, glyph, phase.
  using Key = std::tuple<const FontFace*, long, long, std::uint32_t, int>;
  Atlas& atlas_;
  std::map<Key, Glyph> glyphs_;
  int rasterised_ = 0;
};

// The next code point of UTF-8 text at `i`, advancing `i`; a broken byte reads as U+FFFD.
char32_t next_code_point(const std::string& s, std::size_t& i);

}  // namespace eng
