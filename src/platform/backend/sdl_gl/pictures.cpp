// Rasterising sprite pictures at a density, on the caller's thread or on the worker's.
// Depends on data.h (rasterise_svg, masks).
#include "platform/backend/sdl_gl/pictures.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// What the SVG rasteriser accepts in one picture (a strip is drawn whole).
constexpr int raster_side = 16384;
// 16 << 20 is 16,777,216 pixels in all, e.g. 4096 x 4096, for the whole strip.
constexpr long long raster_pixels = 16LL << 20;

// Rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100. Opaque pixels are
// skipped, since they would be unchanged.
void premultiply(RasterImage& img) {
  for (int y = 0; y < img.height(); ++y) {
    std::uint8_t* px = img.data() + std::size_t(y) * std::size_t(img.pitch());
    for (int x = 0; x < img.width(); ++x, px += 4) {
      const unsigned a = px[3];
      if (a == 255) continue;
      for (int c = 0; c < 3; ++c) px[c] = std::uint8_t((px[c] * a + 127) / 255);
    }
  }
}

}  // namespace

// Zero, negatives and NaN all fail d > 0 and give the floor of 1/16. Examples: 0.3 rounds up to
// 0.5; 0.01 would be 1/64 and is raised to 1/16; 1.4 gives ceil(8.4) / 6 = 1.5; 10.2 gives 10.5;
// 17.3 gives 18. The eps keeps a value a hair over an exact step, like 8/3 computed as 2.6666667,
// from moving up a step.
double density_bucket(double d) {
  if (!(d > 0)) return 1.0 / 16;
  constexpr double eps = 1e-6;  // 4.0000001 is still 4
  if (d <= 1) return std::max(1.0 / 16, std::exp2(std::ceil(std::log2(d) - eps)));
  if (d <= 8) return std::ceil(d * 6 - eps) / 6;
  if (d <= 16) return std::ceil(d * 2 - eps) / 2;
  return std::ceil(d - eps);
}

PictureKey picture_key(const SpriteAsset& s, int frame, double dx, double dy) {
  PictureKey k;
  k.sprite = s.index;
  // Every frame of a strip yields the same key, so one request rasterises the whole strip.
  k.frame = frame - s.frames[std::size_t(frame)].strip_index;  // a strip is drawn whole
  k.bx = density_bucket(dx);
  k.by = density_bucket(dy);
  return k;
}

void picture_size(const SpriteAsset& s, const PictureKey& k, int max_side, int& w, int& h) {
  const int count = s.frames[std::size_t(k.frame)].strip_count;
  // The 1e-6 stops float noise from adding a pixel: width 100 at 1.5 gives 150, not 151.
  w = std::max(1, int(std::ceil(s.width * k.bx - 1e-6)));
  h = std::max(1, int(std::ceil(s.height * k.by - 1e-6)));
  // Past the limits the picture is as dense as it can be, shrunk evenly.
  const double fit = std::min({1.0, double(max_side) / w, double(max_side) / h, double(raster_side) / (double(w) * count),
                               std::sqrt(double(raster_pixels) / (double(w) * count * h))});
  // Each limit scales both sides by the same factor. Example: w 5000 with max_side 4096 gives fit
  // 0.8192, so w becomes 4096. A strip of 8 frames 3000 wide is 24000 across, over raster_side, so
  // fit is 16384 / 24000, about 0.68.
  if (fit < 1) {
    w = std::max(1, int(w * fit));
    h = std::max(1, int(h * fit));
  }
}

Picture make_picture(const SpriteAsset& s, const PictureKey& k, int max_side) {
  Picture p;
  p.key = k;
  const FrameSource& src = s.frames[std::size_t(k.frame)];
  p.count = src.strip_count;
  picture_size(s, k, max_side, p.w, p.h);
  // The strip is rasterised as one image, frames side by side, count times a frame's width.
  p.image = rasterise_svg_image(src.file, p.w * p.count, p.h);
  premultiply(p.image);
  return p;
}

// ---------------------------------------------------------------- the worker

PictureWorker::PictureWorker(std::shared_ptr<const DataFile> data, int max_side)
    : data_(std::move(data)), max_side_(max_side), thread_([this] { run(); }) {}

// stop_ is set under the lock, so run sees it at its next wait and returns; queued keys are
// dropped, while a job already started finishes first because stop_ is checked only between jobs.
PictureWorker::~PictureWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// A key being made has drop_running_ cleared, undoing an earlier drop_pictures that left it out; a
// finished key is left alone; a queued key moves to the front only when first is set.
void PictureWorker::request(const PictureKey& k, bool first) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_ && *running_ == k) {
      drop_running_ = false;  // wanted after all
      return;
    }
    for (const Picture& p : done_) {
      if (p.key == k) return;
    }
    auto q = std::find(queue_.begin(), queue_.end(), k);
    if (q != queue_.end()) {
      if (!first) return;
      queue_.erase(q);
    }
    if (first) {
      queue_.push_front(k);
    } else {
      queue_.push_back(k);
    }
  }
  wake_.notify_one();
}

void PictureWorker::request_masks(int sprite) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const SpriteAsset* s = data_->sprite(Sprite(sprite));
    // Unknown sprites, sprites whose masks are ready and sprites already queued are skipped.
    if (!s || s->masks.ready() || std::find(masks_.begin(), masks_.end(), sprite) != masks_.end()) return;
    masks_.push_back(sprite);
  }
  wake_.notify_one();
}

std::vector<Picture> PictureWorker::take_done() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Picture> out;
  out.swap(done_);
  return out;
}

std::optional<Picture> PictureWorker::take(const PictureKey& k) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Waits while the worker is making this key, so a picture near completion is collected, not made
  // twice.
  finished_.wait(lock, [&] { return !running_ || !(*running_ == k); });
  for (auto it = done_.begin(); it != done_.end(); ++it) {
    if (it->key == k) {
      Picture p = std::move(*it);
      done_.erase(it);
      return p;
    }
  }
  // Taking it off the queue keeps the worker from making a picture the caller is about to make
  // itself.
  auto q = std::find(queue_.begin(), queue_.end(), k);
  if (q != queue_.end()) queue_.erase(q);
  return std::nullopt;
}

bool PictureWorker::pending(const PictureKey& k) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return (running_ && *running_ == k) || std::find(queue_.begin(), queue_.end(), k) != queue_.end();
}

void PictureWorker::wait_idle() {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return queue_.empty() && masks_.empty() && !running_ && !running_masks_; });
}

void PictureWorker::drop_pictures(const std::vector<PictureKey>& keep) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto dropped = [&](const PictureKey& k) { return std::find(keep.begin(), keep.end(), k) == keep.end(); };
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), dropped), queue_.end());
  done_.erase(std::remove_if(done_.begin(), done_.end(), [&](const Picture& p) { return dropped(p.key); }),
              done_.end());
  // A picture in progress cannot be stopped; the flag makes run throw its result away instead.
  drop_running_ = running_ && dropped(*running_);
}

// Pictures always come before masks. The lock is released while a job runs, so request, take and
// the rest do not wait for the rasteriser. An unknown sprite still yields a Picture with just its
// key, an empty image and no error.
void PictureWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || !queue_.empty() || !masks_.empty(); });
    if (stop_) return;
    if (!queue_.empty()) {
      const PictureKey k = queue_.front();
      queue_.pop_front();
      running_ = k;
      lock.unlock();
      Picture p;
      p.key = k;
      if (const SpriteAsset* s = data_->sprite(Sprite(k.sprite))) {
        try {
          p = make_picture(*s, k, max_side_);
        } catch (const DataError& e) {
          p.error = e.what();  // said when the picture is drawn
        }
      }
      lock.lock();
      running_.reset();
      // The flag covers only the job that just ended, so it is cleared whatever happened.
      if (!drop_running_) done_.push_back(std::move(p));
      drop_running_ = false;
    } else {
      const int sprite = masks_.front();
      masks_.pop_front();
      running_masks_ = true;
      lock.unlock();
      try {
        if (const SpriteAsset* s = data_->sprite(Sprite(sprite))) s->masks.prepare();
      } catch (const DataError&) {
        // Said again when the game first asks for the mask.
      }
      lock.lock();
      running_masks_ = false;
    }
    // Wakes take and wait_idle after every job, picture or mask.
    finished_.notify_all();
  }
}

std::vector<PictureKey> room_pictures(const DataFile& data, Room room, int window_w, int window_h) {
  std::vector<PictureKey> keys;
  const RoomInfo* r = data.room(room);
  if (!r || window_w <= 0 || window_h <= 0) return keys;
  // The room's view fills the letterbox, as the window backend draws it.
  const double s = std::min(double(window_w) / r->width, double(window_h) / r->height);
  const double sx = std::max(1.0, std::round(r->width * s)) / r->width;
  const double sy = std::max(1.0, std::round(r->height * s)) / r->height;
  auto add = [&](Sprite sprite, double dx, double dy) {
    const SpriteAsset* sa = data.sprite(sprite);
    if (!sa || !(dx > 0) || !(dy > 0)) return;
    for (int f = 0; f < sa->frame_count(); ++f) {
      const PictureKey k = picture_key(*sa, f, dx, dy);
      if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    }
  };
  for (const LayerInfo& l : r->layers) {
    const SpriteAsset* bg = data.sprite(l.background);
    // A background is stretched over the whole room, so its density is the room's on-screen size
    // over the sprite's own size.
    if (l.kind == LayerKind::background && bg) add(l.background, r->width * sx / bg->width, r->height * sy / bg->height);
  }
  for (const PlacedInstance& p : r->instances) {
    Sprite sprite = p.sprite;
    // An instance with no sprite of its own uses its object's sprite; abs makes mirrored instances
    // need the same picture as unmirrored ones.
    if (sprite.none()) {
      if (const ObjectInfo* o = data.object(p.object)) sprite = o->sprite;
    }
    add(sprite, sx * std::abs(p.xscale), sy * std::abs(p.yscale));
  }
  return keys;
}

}  // namespace eng
