// Glyph pictures from the font's own rasteriser at display size, cached on the atlas.
// Depends on text.h and atlas.h.
#include "platform/backend/sdl_gl/glyphs.h"

#include <cmath>
#include <vector>

namespace eng {

// Looks the picture up by font address, size in 1/64 pixels, glyph and phase, and renders only on
// a miss; the result is stored even when nothing went on the atlas, so a blank or oversized glyph
// is not rendered again. The returned reference points into the map and stays valid until clear().
const GlyphCache::Glyph& GlyphCache::glyph(const FontFace& font, std::uint32_t index, double px_x, double px_y,
                                           int phase) {
  // Rounding to 1/64 pixel lets nearby sizes share one entry: 12.34 and 12.345 pixels both give
  // lround(789.76) = lround(790.08) = 790.
  const long sx = std::lround(px_x * 64), sy = std::lround(px_y * 64);
  const Key key{&font, sx, sy, index, phase};
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  const FontFace::GlyphImage img = font.render(index, sx / 64.0, sy / 64.0, double(phase) / phases);
  // Empty pictures and those wider or taller than the atlas's largest texture keep the default
  // invalid region and zero offsets.
  if (img.w > 0 && img.h > 0 && img.w <= atlas_.max_texture() && img.h <= atlas_.max_texture()) {
    // Drawn in white, so the premultiplied picture is its coverage in every channel.
    std::vector<std::uint8_t> rgba(img.coverage.size() * 4);
    for (std::size_t k = 0; k < img.coverage.size(); ++k) {
      std::fill_n(rgba.data() + k * 4, 4, img.coverage[k]);
    }
    g.region = atlas_.add(img.w, img.h, rgba.data());
    g.left = img.left;
    g.top = img.top;
    ++rasterised_;
  }
  return glyphs_.emplace(key, g).first->second;
}

char32_t next_code_point(const std::string& s, std::size_t& i) {
  const unsigned char c0 = static_cast<unsigned char>(s[i]);
  // n is the count of continuation bytes the lead byte announces: 0xE2 (1110 0010) gives 2. A
  // stray continuation byte or a byte from 0xF8 up gives -1.
  const int n = c0 < 0x80 ? 0 : (c0 >> 5) == 6 ? 1 : (c0 >> 4) == 14 ? 2 : (c0 >> 3) == 30 ? 3 : -1;
  if (n == 0) {
    ++i;
    return c0;
  }
  if (n < 0 || i + std::size_t(n) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = n == 1 ? (c0 & 0x1F) : n == 2 ? (c0 & 0x0F) : (c0 & 0x07);
  for (int k = 1; k <= n; ++k) {
    const unsigned char cb = static_cast<unsigned char>(s[i + std::size_t(k)]);
    if ((cb >> 6) != 2) {
      ++i;
      return 0xFFFD;
    }
    // For 0xE2 0x82 0xAC: cp starts at 2, becomes 130, then 8364, which is U+20AC. On a bad byte
    // only the lead byte is consumed, so the next call starts again at the byte after it.
    cp = (cp << 6) | (cb & 0x3F);
  }
  i += std::size_t(n) + 1;
  return cp;
}

}  // namespace eng
