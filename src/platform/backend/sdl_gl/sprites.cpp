// Rasterises sprite frames at display density and caches them on the atlas.
// Depends on data.h (rasterise_svg) and atlas.h.
#include "platform/backend/sdl_gl/sprites.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// What the SVG rasteriser accepts in one picture (a strip is drawn whole).
constexpr int raster_side = 16384;
constexpr long long raster_pixels = 16LL << 20;
// The largest side a frame's texture gets.
constexpr int frame_side = 4096;

void premultiply(std::vector<std::uint8_t>& rgba) {
  for (std::size_t k = 0; k + 3 < rgba.size(); k += 4) {
    unsigned a = rgba[k + 3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) rgba[k + std::size_t(c)] = std::uint8_t((rgba[k + std::size_t(c)] * a + 127) / 255);
  }
}

}  // namespace

double density_bucket(double d) {
  if (!(d > 0)) return 1.0 / 16;
  constexpr double eps = 1e-6;  // 4.0000001 is still 4
  if (d <= 1) return std::max(1.0 / 16, std::exp2(std::ceil(std::log2(d) - eps)));
  if (d <= 8) return std::ceil(d * 6 - eps) / 6;
  if (d <= 16) return std::ceil(d * 2 - eps) / 2;
  return std::ceil(d - eps);
}

Region SpriteCache::get(const SpriteAsset& s, int frame, double dx, double dy) {
  const double bx = density_bucket(dx), by = density_bucket(dy);
  auto& rasters = cache_[key(s.index, frame)];
  const Raster* best = nullptr;
  for (const auto& r : rasters) {
    if (r.bx >= bx && r.by >= by && r.bx <= 2 * bx && r.by <= 2 * by &&
        (!best || r.bx * r.by < best->bx * best->by)) {
      best = &r;
    }
  }
  if (best) return best->region;

  const auto& src = s.frames[std::size_t(frame)];
  const int count = src.strip_count;
  const int side = std::min(frame_side, atlas_.max_texture());
  int w = std::max(1, int(std::ceil(s.width * bx - 1e-6)));
  int h = std::max(1, int(std::ceil(s.height * by - 1e-6)));
  // Past the limits the picture is as dense as it can be, shrunk evenly.
  double fit = std::min({1.0, double(side) / w, double(side) / h, double(raster_side) / (double(w) * count),
                         std::sqrt(double(raster_pixels) / (double(w) * count * h))});
  if (fit < 1) {
    w = std::max(1, int(w * fit));
    h = std::max(1, int(h * fit));
  }

  std::vector<std::uint8_t> pixels = rasterise_svg(src.file, w * count, h);
  premultiply(pixels);
  ++rasterised_;
  // A strip is drawn whole, so every frame cut from it is kept at once.
  Region mine;
  std::vector<std::uint8_t> cell(std::size_t(w) * std::size_t(h) * 4);
  for (int f = 0; f < s.frame_count(); ++f) {
    const auto& other = s.frames[std::size_t(f)];
    if (f != frame && (other.file != src.file || other.strip_count != count)) continue;
    auto& list = cache_[key(s.index, f)];
    const auto same = [&](const Raster& r) { return r.bx == bx && r.by == by; };
    if (f != frame && std::any_of(list.begin(), list.end(), same)) continue;
    const std::size_t row = std::size_t(w) * 4;
    for (int y = 0; y < h; ++y) {
      const auto* from = pixels.data() + (std::size_t(y) * std::size_t(count) + std::size_t(other.strip_index)) * row;
      std::copy_n(from, row, cell.data() + std::size_t(y) * row);
    }
    Region r = atlas_.add(w, h, cell.data());
    list.push_back(Raster{bx, by, r});
    if (f == frame) mine = r;
  }
  return mine;
}

}  // namespace eng
