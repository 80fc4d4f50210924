// The headless backend: no window, a simulated clock of 60 frames a second
// (or any rate a test sets), scripted input, a log of every draw call and
// audio mixed to memory.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/runtime.h"

namespace eng {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(int window_w = 1280, int window_h = 720) : ww_(window_w), wh_(window_h) {}

  // Scripted input, delivered at the next frame.
  void push(const InputEvent& e) { queued_.push_back(e); }
  // Delivered one frame later (a key held for one frame, a click released next frame).
  void push_later(const InputEvent& e) { later_.push_back(e); }
  void resize(int w, int h) { ww_ = w; wh_ = h; }
  // The simulated frames per second from the next frame on (60 at start),
  // so what counts real time can be run at other rates.
  void set_frame_rate(int per_second);
  // Keep the mixed audio (interleaved stereo) instead of dropping it.
  void capture_audio(bool on) { capture_ = on; }
  const std::vector<float>& audio() const { return audio_; }

  // The draw calls of the last frame that was drawn.
  const std::vector<DrawCmd>& draws() const { return log_; }
  const FrameInfo& frame_info() const { return info_; }
  // Whether the last frame went as far as drawing.
  bool drew_last_frame() const { return drawn_frame_ == frames_ - 1; }
  std::int64_t frames() const { return frames_; }
  bool system_cursor_shown() const { return cursor_shown_; }

  void open(const DataFile& data, Mixer& mixer) override { mixer_ = &mixer; }
  std::vector<InputEvent> poll_input() override;
  int window_width() const override { return ww_; }
  int window_height() const override { return wh_; }
  std::int64_t clock_us() const override { return base_us_ + (frames_ - base_frame_) * 1000000 / rate_; }
  void end_frame() override;
  void begin_draw(const FrameInfo& f) override;
  void submit(const DrawCmd& c) override { log_.push_back(c); }
  void present_room() override {}
  void finish_draw() override {}
  void set_fullscreen(bool on) override { fullscreen_ = on; }
  bool fullscreen() const override { return fullscreen_; }
  void show_system_cursor(bool on) override { cursor_shown_ = on; }

 private:
  int ww_, wh_;
  Mixer* mixer_ = nullptr;
  std::vector<InputEvent> queued_, later_;
  std::vector<DrawCmd> log_;
  FrameInfo info_;
  std::int64_t frames_ = 0, drawn_frame_ = -1;
  std::int64_t base_us_ = 0, base_frame_ = 0, rate_ = 60;  // the clock since the last rate change
  bool fullscreen_ = false, cursor_shown_ = true, capture_ = false;
  std::vector<float> audio_, scratch_;
};

struct HeadlessOptions {
  std::uint64_t seed = 12345;
  int window_w = 1280, window_h = 720;
  bool record_audio = true;
};

// A runtime on the headless backend, with input helpers in room and GUI
// coordinates; what the tests and the benchmark drive.
class HeadlessGame {
 public:
  HeadlessGame(std::shared_ptr<const DataFile> data, const ObjectRegistry& objects, HeadlessOptions opt = {});

  void start(const std::function<void()>& global_scripts = {}) { rt_->start(global_scripts); }
  // Runs n frames; stops early once the game has ended. Returns frames run.
  int step(int n = 1);
  bool ended() const { return rt_->ended(); }

  Runtime& runtime() { return *rt_; }
  HeadlessBackend& backend() { return backend_; }
  const std::vector<DrawCmd>& draws() const { return backend_.draws(); }

  // Input for the next frame. Room and GUI coordinates are mapped to the
  // window through the current room's letterbox.
  void mouse_room(double x, double y);
  void mouse_gui(double x, double y);
  void press() { backend_.push({InputEvent::left_down, wx_, wy_, 0}); }
  void release() { backend_.push({InputEvent::left_up, wx_, wy_, 0}); }
  // Press in the next frame, release in the one after.
  void click() {
    press();
    backend_.push_later({InputEvent::left_up, wx_, wy_, 0});
  }
  void click_room(double x, double y) { mouse_room(x, y); click(); }
  void click_gui(double x, double y) { mouse_gui(x, y); click(); }
  // Key down in the next frame, up in the one after.
  void tap_key(int key) {
    backend_.push({InputEvent::key_down, wx_, wy_, key});
    backend_.push_later({InputEvent::key_up, wx_, wy_, key});
  }

 private:
  HeadlessBackend backend_;
  std::unique_ptr<Runtime> rt_;
  double wx_ = 0, wy_ = 0;
};

}  // namespace eng
