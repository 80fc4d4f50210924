// The headless backend and the test harness around it.
// Depends on the runtime and the mixer.
#include "platform/backend/headless/headless.h"

#include <cassert>

namespace eng {

// Hands back the events for this frame and moves the held-back ones up a slot: a click() puts
// left_down in queued_ and left_up in later_, so the first poll returns the press and the second
// returns the release.
std::vector<InputEvent> HeadlessBackend::poll_input() {
  std::vector<InputEvent> out;
  out.swap(queued_);
  queued_.swap(later_);
  return out;
}

void HeadlessBackend::begin_draw(const FrameInfo& f) {
  log_.clear();
  info_ = f;
  // end_frame increments frames_ after drawing, so drew_last_frame() checks drawn_frame_ against
  // frames_ - 1.
  drawn_frame_ = frames_;
}

void HeadlessBackend::set_frame_rate(int per_second) {
  assert(per_second > 0 && "a frame rate is a positive number of frames a second");
  // Rebasing keeps the time already elapsed; at frame 120 at 60 fps the clock reads 2000000 us,
  // and after a switch to 30 fps frame 121 reads 2033333, not a jump.
  base_us_ = clock_us();
  base_frame_ = frames_;
  rate_ = per_second;
}

void HeadlessBackend::end_frame() {
  std::int64_t before = clock_us();
  ++frames_;
  std::int64_t after = clock_us();
  if (!mixer_) return;
  // Mix exactly the samples of this frame, so sounds end and fades move as they
  // would on a device.
  std::int64_t rate = mixer_->out_rate();
  // Each end is rounded down on its own so frame counts add up with no drift: at 44100 Hz and 60
  // fps, frame one gives 734 samples and frame two gives 1469 - 734 = 735.
  std::int64_t n = after * rate / 1000000 - before * rate / 1000000;
  // Two floats per sample, left and right, zeroed before the mixer writes into them.
  scratch_.assign(std::size_t(n) * 2, 0.0f);
  mixer_->mix(scratch_.data(), int(n), double(before) / 1000.0);
  if (capture_) audio_.insert(audio_.end(), scratch_.begin(), scratch_.end());
}

HeadlessGame::HeadlessGame(std::shared_ptr<const DataFile> data, const ObjectRegistry& objects,
                           HeadlessOptions opt)
    : backend_(opt.window_w, opt.window_h) {
  RuntimeOptions ro;
  ro.seed = opt.seed;
  ro.deterministic = true;
  ro.record_audio = opt.record_audio;
  rt_ = std::make_unique<Runtime>(std::move(data), objects, backend_, ro);
}

int HeadlessGame::step(int n) {
  int k = 0;
  while (k < n && rt_->frame()) ++k;
  return k;
}

void HeadlessGame::mouse_room(double x, double y) {
  Runtime::Area a = rt_->letterbox();
  // Room position to window pixels: a room 320 wide in a letterbox at x 160 and 960 wide maps x =
  // 160 to 640.
  wx_ = a.x + x * a.w / rt_->room_width();
  wy_ = a.y + y * a.h / rt_->room_height();
  // wx_ and wy_ are kept so press, release and tap_key fire at this position.
  backend_.push({InputEvent::mouse_move, wx_, wy_, 0});
}

void HeadlessGame::mouse_gui(double x, double y) {
  Runtime::Area a = rt_->letterbox();
  wx_ = a.x + x * a.w / rt_->gui_width();
  wy_ = a.y + y * a.h / rt_->gui_height();
  backend_.push({InputEvent::mouse_move, wx_, wy_, 0});
}

}  // namespace eng
