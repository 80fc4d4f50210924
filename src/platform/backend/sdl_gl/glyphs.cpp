// Glyph pictures from SDL2_ttf at display size, cached on the atlas.
// Depends on SDL2_ttf, data.h (DataError) and atlas.h.
#include "platform/backend/sdl_gl/glyphs.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <vector>

#include "platform/data.h"

namespace eng {

GlyphCache::GlyphCache(Atlas& atlas) : atlas_(atlas) {
  // TTF_Init counts its users, so the engine's own faces are unaffected.
  if (TTF_Init() != 0) throw DataError(std::string("cannot start the font library: ") + TTF_GetError());
}

GlyphCache::~GlyphCache() {
  for (auto& [key, f] : faces_) TTF_CloseFont(f.font);
  TTF_Quit();
}

GlyphCache::Face& GlyphCache::face(const std::string& file, int px) {
  auto it = faces_.find({file, px});
  if (it != faces_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(file.c_str(), px);
  if (!font) throw DataError(file + ": cannot be opened at " + std::to_string(px) + " px (" + TTF_GetError() + ")");
  TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
  Face f;
  f.font = font;
  f.px = px;
  f.ascent = TTF_FontAscent(font);
  return faces_.emplace(std::make_pair(file, px), std::move(f)).first->second;
}

void GlyphCache::clear() {
  glyphs_.clear();
  for (auto& [key, f] : faces_) f.index.clear();
}

int GlyphCache::kerning(Face& f, char32_t prev, char32_t c) {
  if (!prev) return 0;
  return TTF_GetFontKerningSizeGlyphs32(f.font, Uint32(prev), Uint32(c));
}

const GlyphCache::Glyph& GlyphCache::glyph(Face& f, char32_t c) {
  auto it = f.index.find(c);
  if (it != f.index.end()) return glyphs_[std::size_t(it->second)];
  Glyph g;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(f.font, Uint32(c), &minx, &maxx, &miny, &maxy, &advance) == 0) g.advance = advance;
  if (maxx > minx && maxy > miny) {
    const SDL_Color white = {255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderGlyph32_Blended(f.font, Uint32(c), white);
    SDL_Surface* argb = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (argb && argb->w > 0 && argb->h > 0 && argb->w <= atlas_.max_texture() && argb->h <= atlas_.max_texture()) {
      // Rendered white, so the premultiplied picture is its coverage in every channel.
      std::vector<std::uint8_t> rgba(std::size_t(argb->w) * std::size_t(argb->h) * 4);
      SDL_LockSurface(argb);
      for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
          std::uint8_t a = std::uint8_t(row[x] >> 24);
          std::fill_n(rgba.data() + (std::size_t(y) * std::size_t(argb->w) + std::size_t(x)) * 4, 4, a);
        }
      }
      SDL_UnlockSurface(argb);
      g.region = atlas_.add(argb->w, argb->h, rgba.data());
      // SDL_ttf puts the pen at the picture's left unless the glyph reaches
      // left of it, and the font's ascent at its top unless the glyph rises above.
      g.left = std::min(0, minx);
      g.top = f.ascent - std::max(f.ascent, maxy);
      ++rasterised_;
    }
    SDL_FreeSurface(argb);
    SDL_FreeSurface(s);
  }
  glyphs_.push_back(g);
  f.index.emplace(c, int(glyphs_.size()) - 1);
  return glyphs_.back();
}

char32_t next_code_point(const std::string& s, std::size_t& i) {
  const unsigned char c0 = static_cast<unsigned char>(s[i]);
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
    cp = (cp << 6) | (cb & 0x3F);
  }
  i += std::size_t(n) + 1;
  return cp;
}

}  // namespace eng
