// Sprite pictures made on a worker thread: a room's pictures get ready while the
// room before it is still shown, and a big one never holds up a frame.
// Depends on the data file (the SVG rasteriser and masks) only; no GL.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/data.h"

namespace eng {

// Target pixels per logical unit, rounded up to the density a picture is
// rasterised at: powers of two below 1, sixths up to 8 (so the usual room and
// window sizes, 4/3, 3/2, 8/3, land exactly), halves up to 16, whole numbers above.
double density_bucket(double d);

// One rasterisation: a sprite frame at a bucketed density, or a whole strip
// (every frame cut from one SVG), named by the strip's first frame.
struct PictureKey {
  int sprite = -1;
  int frame = 0;
  double bx = 1, by = 1;
  friend bool operator==(const PictureKey& a, const PictureKey& b) {
    return a.sprite == b.sprite && a.frame == b.frame && a.bx == b.bx && a.by == b.by;
  }
};

struct Picture {
  PictureKey key;
  int w = 0, h = 0;  // one frame
  int count = 1;     // frames side by side
  RasterImage image;  // premultiplied, (w * count) x h
  std::string error;  // why it could not be made (a DataError's message)
};

// The key of frame `frame` at densities dx, dy (not yet bucketed).
PictureKey picture_key(const SpriteAsset& s, int frame, double dx, double dy);
// Its size in pixels: at least as dense as asked unless a limit caps it.
void picture_size(const SpriteAsset& s, const PictureKey& k, int max_side, int& w, int& h);
// Rasterises it. Throws DataError when the file can no longer be drawn.
Picture make_picture(const SpriteAsset& s, const PictureKey& k, int max_side);

class PictureWorker {
 public:
  // `max_side`: the largest texture side a frame may get.
  explicit PictureWorker(std::shared_ptr<const DataFile> data, int max_side = 4096);
  ~PictureWorker();  // drops what is queued, finishes what is being made
  PictureWorker(const PictureWorker&) = delete;
  PictureWorker& operator=(const PictureWorker&) = delete;

  const DataFile& data() const { return *data_; }
  int max_side() const { return max_side_; }

  // Queues a picture unless it is queued, being made or made and not yet taken;
  // `first` puts it before every other.
  void request(const PictureKey& k, bool first = false);
  // Queues making a sprite's masks, after every queued picture.
  void request_masks(int sprite);
  // The pictures made so far, in the order they were finished.
  std::vector<Picture> take_done();
  // One picture: made already, or waited for while it is being made. Nothing
  // when it is unknown, or when it was still queued: then it is taken off the
  // queue, and the caller, who needs it now, makes it itself.
  std::optional<Picture> take(const PictureKey& k);
  // Queued or being made.
  bool pending(const PictureKey& k) const;
  // Waits until nothing is queued or being made.
  void wait_idle();
  // Forgets every picture asked for (queued, being made, or made and not
  // taken) but those in `keep`.
  void drop_pictures(const std::vector<PictureKey>& keep = {});

 private:
  void run();

  std::shared_ptr<const DataFile> data_;
  const int max_side_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<PictureKey> queue_;
  std::deque<int> masks_;
  std::optional<PictureKey> running_;
  std::vector<Picture> done_;
  bool running_masks_ = false;
  bool drop_running_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// The pictures a room shows from its first frame in a window of w x h pixels:
// its backgrounds and the sprites of the instances it places.
std::vector<PictureKey> room_pictures(const DataFile& data, Room room, int window_w, int window_h);

}  // namespace eng
