// Sprite pictures on the atlas: taken from the worker, made here when needed at once, or stood in for.
// Depends on pictures.h and atlas.h.
#include "platform/backend/sdl_gl/sprites.h"

#include <algorithm>

namespace eng {

namespace {

// The largest side a frame's texture gets.
constexpr int frame_side = 4096;
// A picture this big takes tens of milliseconds to rasterise: more than a frame.
constexpr long long big_picture = 512 * 512;

}  // namespace

const SpriteCache::Raster* SpriteCache::best(const SpriteAsset& s, int frame, double bx, double by) const {
  auto it = cache_.find(key(s.index, frame));
  if (it == cache_.end()) return nullptr;
  const Raster* best = nullptr;
  for (const auto& r : it->second) {
    if (r.bx >= bx && r.by >= by && r.bx <= 2 * bx && r.by <= 2 * by &&
        (!best || r.bx * r.by < best->bx * best->by)) {
      best = &r;
    }
  }
  return best;
}

bool SpriteCache::has(const SpriteAsset& s, int frame, double dx, double dy) const {
  return best(s, frame, density_bucket(dx), density_bucket(dy)) != nullptr;
}

Region SpriteCache::upload(const SpriteAsset& s, const Picture& p, int frame) {
  if (!p.error.empty()) throw DataError(p.error);
  ++rasterised_;
  // A strip is drawn whole, so every frame cut from it is kept at once.
  Region mine;
  const FrameSource& src = s.frames[std::size_t(p.key.frame)];
  const int w = std::min(p.w, atlas_.max_texture()), h = std::min(p.h, atlas_.max_texture());
  for (int f = 0; f < s.frame_count(); ++f) {
    const FrameSource& other = s.frames[std::size_t(f)];
    if (other.file != src.file || other.strip_count != src.strip_count ||
        (src.strip_count == 1 && f != p.key.frame)) {
      continue;
    }
    auto& list = cache_[key(s.index, f)];
    const auto same = [&](const Raster& r) { return r.bx == p.key.bx && r.by == p.key.by; };
    auto have = std::find_if(list.begin(), list.end(), same);
    if (have == list.end()) {
      const std::uint8_t* cell = p.image.data() + std::size_t(other.strip_index) * std::size_t(p.w) * 4;
      list.push_back(Raster{p.key.bx, p.key.by, atlas_.add(w, h, cell, p.image.pitch() / 4)});
      have = list.end() - 1;
    }
    if (f == frame) mine = have->region;
  }
  return mine;
}

void SpriteCache::take_finished() {
  if (!worker_) return;
  for (const Picture& p : worker_->take_done()) {
    const SpriteAsset* s = data_.sprite(Sprite(p.key.sprite));
    if (s) upload(*s, p, p.key.frame);  // throws the error of one that could not be made
  }
}

Region SpriteCache::get(const SpriteAsset& s, int frame, double dx, double dy, bool patient) {
  const double bx = density_bucket(dx), by = density_bucket(dy);
  if (const Raster* r = best(s, frame, bx, by)) return r->region;
  take_finished();
  if (const Raster* r = best(s, frame, bx, by)) return r->region;

  const int side = std::min(frame_side, atlas_.max_texture());
  const PictureKey k = picture_key(s, frame, dx, dy);
  if (worker_ && !patient) {
    int w = 0, h = 0;
    picture_size(s, k, side, w, h);
    const long long pixels = (long long)w * h * s.frames[std::size_t(k.frame)].strip_count;
    const bool big = pixels >= big_picture;
    if (big || worker_->pending(k)) {
      // A rough picture comes first, in a few milliseconds, then the real one.
      if (big) worker_->request(picture_key(s, frame, dx / 4, dy / 4), true);
      worker_->request(k);
      // Meanwhile the densest picture of the frame already here stands in, or nothing.
      auto it = cache_.find(key(s.index, frame));
      if (it == cache_.end() || it->second.empty()) return Region{};
      return std::max_element(it->second.begin(), it->second.end(), [](const Raster& a, const Raster& b) {
               return a.bx * a.by < b.bx * b.by;
             })->region;
    }
  }
  if (worker_) {
    if (std::optional<Picture> p = worker_->take(k)) return upload(s, *p, frame);
  }
  return upload(s, make_picture(s, k, side), frame);
}

}  // namespace eng
