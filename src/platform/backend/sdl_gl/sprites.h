// Sprite frames rasterised from their SVG at the density they are drawn at, cached per density bucket on the atlas.
// Depends on the data file's rasteriser and atlas.h.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/backend/sdl_gl/atlas.h"
#include "platform/data.h"

namespace eng {

// Target pixels per logical unit, rounded up to the density a picture is
// rasterised at: powers of two below 1, sixths up to 8 (so the usual room and
// window sizes, 4/3, 3/2, 8/3, land exactly), halves up to 16, whole numbers above.
double density_bucket(double d);

class SpriteCache {
 public:
  SpriteCache(const DataFile& data, Atlas& atlas) : data_(data), atlas_(atlas) {}

  // The frame's picture for a draw at dx x dy target pixels per logical unit.
  // It is at least that dense (never upscaled) unless the texture limit caps
  // it; a denser one already made is reused while it is at most twice as dense.
  // Throws DataError when the frame's file can no longer be drawn.
  Region get(const SpriteAsset& s, int frame, double dx, double dy);
  // Forgets every picture (the atlas has been reset).
  void clear() { cache_.clear(); }
  int rasterised() const { return rasterised_; }

 private:
  struct Raster {
    double bx, by;  // the densities asked for
    Region region;
  };
  static std::int64_t key(int sprite, int frame) { return std::int64_t(sprite) << 20 | std::int64_t(frame); }

  const DataFile& data_;
  Atlas& atlas_;
  std::unordered_map<std::int64_t, std::vector<Raster>> cache_;
  int rasterised_ = 0;
};

}  // namespace eng
