// Sprite frames rasterised from their SVG at the density they are drawn at, cached per density bucket on the atlas.
// Depends on the picture worker and atlas.h.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/backend/sdl_gl/atlas.h"
#include "platform/backend/sdl_gl/pictures.h"
#include "platform/data.h"

namespace eng {

class SpriteCache {
 public:
  // Pictures the worker has made are taken from it; it may be null.
  SpriteCache(const DataFile& data, Atlas& atlas, PictureWorker* worker = nullptr)
      : data_(data), atlas_(atlas), worker_(worker) {}

  // The frame's picture for a draw at dx x dy target pixels per logical unit.
  // It is at least that dense (never upscaled) unless the texture limit caps
  // it; a denser one already made is reused while it is at most twice as dense.
  // With `patient` false a picture the worker is making, or a big one, is not
  // waited for: a less dense picture of the frame stands in, or nothing (an
  // invalid region) until the worker has a rough one, then the real one.
  // Throws DataError when the frame's file can no longer be drawn.
  Region get(const SpriteAsset& s, int frame, double dx, double dy, bool patient = true);
  // Whether a picture good for that draw is here already.
  bool has(const SpriteAsset& s, int frame, double dx, double dy) const;
  // Uploads what the worker has finished.
  void take_finished();
  // Forgets every picture (the atlas has been reset).
  void clear() { cache_.clear(); }
  int rasterised() const { return rasterised_; }

 private:
  struct Raster {
    double bx, by;  // the densities asked for
    Region region;
  };
  static std::int64_t key(int sprite, int frame) { return std::int64_t(sprite) << 20 | std::int64_t(frame); }
  const Raster* best(const SpriteAsset& s, int frame, double bx, double by) const;
  // Puts every frame of the picture on the atlas; returns the region of `frame`.
  Region upload(const SpriteAsset& s, const Picture& p, int frame);

  const DataFile& data_;
  Atlas& atlas_;
  PictureWorker* worker_;
  std::unordered_map<std::int64_t, std::vector<Raster>> cache_;
  int rasterised_ = 0;
};

}  // namespace eng
