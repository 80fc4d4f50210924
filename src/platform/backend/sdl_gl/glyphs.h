// Glyphs rasterised at the pixel size text is shown at, from SDL2_ttf fonts
// opened per (file, pixel size), kept on atlas pages. Depends on SDL2_ttf and atlas.h.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/backend/sdl_gl/atlas.h"

typedef struct _TTF_Font TTF_Font;

namespace eng {

class GlyphCache {
 public:
  explicit GlyphCache(Atlas& atlas);
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  struct Face {
    TTF_Font* font = nullptr;
    int px = 0;
    int ascent = 0;  // baseline below the line's top, in pixels
    std::unordered_map<char32_t, int> index;  // glyph slot by code point
  };
  struct Glyph {
    Region region;   // invalid for blanks
    int left = 0;    // the picture's left edge from the pen
    int top = 0;     // the picture's top from the line's top
    int advance = 0;
  };

  // The font file at `px` pixels. Throws DataError when it cannot be opened.
  Face& face(const std::string& file, int px);
  const Glyph& glyph(Face& f, char32_t c);
  int kerning(Face& f, char32_t prev, char32_t c);
  // Forgets the pictures (the atlas has been reset); fonts stay open.
  void clear();
  int rasterised() const { return rasterised_; }

 private:
  Atlas& atlas_;
  std::map<std::pair<std::string, int>, Face> faces_;
  std::deque<Glyph> glyphs_;  // stable addresses while glyphs are added
  int rasterised_ = 0;
};

// The next code point of UTF-8 text at `i`, advancing `i`; a broken byte reads as U+FFFD.
char32_t next_code_point(const std::string& s, std::size_t& i);

}  // namespace eng
