// The window backend: SDL2 window, OpenGL 3.3 core, input, a clock paced to 60 steps a second, audio, drawing.
// Depends on SDL2, SDL2_ttf, SDL2_image, the renderer, the atlas and the picture caches.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/sdl_gl/atlas.h"
#include "platform/backend/sdl_gl/audio_device.h"
#include "platform/backend/sdl_gl/glyphs.h"
#include "platform/backend/sdl_gl/pictures.h"
#include "platform/backend/sdl_gl/renderer.h"
#include "platform/backend/sdl_gl/sprites.h"
#include "platform/data.h"

namespace eng {

// No display, or no OpenGL 3.3 on it.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowOptions {
  int width = 1280, height = 720;  // window points at start
};

// A frame read back from the window: RGBA, top row first.
struct Image {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* at(int x, int y) const {
    return rgba.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
  }
};
// Writes a PNG; false (with SDL's reason in `why`) when it cannot.
bool save_png(const Image& img, const std::string& path, std::string& why);

// From here on an X server that goes away ends the process with one line on
// stderr and status 1, where Xlib would print two. Does nothing until Xlib is
// loaded (SDL loads it for its x11 driver); every window calls it.
void say_when_the_x_server_is_lost();

struct FrameStats {
  int draw_calls = 0;  // glDrawArrays calls, the whole frame
  long triangles = 0;
};

// A line of text as a frame drew it, in window pixels: where the line starts,
// its measured width times the scale, and the span its glyph pictures cover.
struct DrawnLine {
  std::string text;
  double start = 0, measured = 0;
  double left = 0, right = 0;
  int glyphs = 0;
};

class WindowBackend : public Backend {
 public:
  // Starts SDL video and opens the window; throws WindowError with one line.
  explicit WindowBackend(const WindowOptions& opt = {});
  ~WindowBackend() override;
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;

  // Stops the audio device; due before the mixer given to open() goes away.
  void close_audio() { audio_.reset(); }
  bool audio_open() const { return audio_ && audio_->open(); }

  // Keep a copy of every finished frame (costs a read-back per frame).
  void capture_frames(bool on) { capture_ = on; }
  const Image& last_frame() const { return frame_; }
  const FrameStats& last_stats() const { return stats_; }
  // Keep, for each frame, the text lines it drew (for tests).
  void record_text(bool on) { record_text_ = on; }
  const std::vector<DrawnLine>& drawn_text() const { return drawn_text_; }
  // Milliseconds from the window opening to the first frame on screen; -1 before it.
  double first_frame_ms() const { return first_frame_ms_; }
  SDL_Window* window() const { return window_; }
  int rasterised_pictures() const;
  std::size_t texture_bytes() const { return atlas_ ? atlas_->bytes() : 0; }
  // Pictures that began before the window opened (the first room's); due before open().
  void adopt_pictures(std::unique_ptr<PictureWorker> worker) { pictures_ = std::move(worker); }
  // Waits for every picture on its way and puts it on the atlas.
  void wait_for_pictures();

  void open(const DataFile& data, Mixer& mixer) override;
  void open_shared(std::shared_ptr<const DataFile> data, Mixer& mixer) override;
  void room_ahead(int room) override;
  std::vector<InputEvent> poll_input() override;
  int window_width() const override { return dw_; }
  int window_height() const override { return dh_; }
  std::int64_t clock_us() const override;
  void end_frame() override;
  void begin_draw(const FrameInfo& f) override;
  void submit(const DrawCmd& c) override;
  void present_room() override;
  void finish_draw() override;
  void set_fullscreen(bool on) override;
  bool fullscreen() const override;
  void show_system_cursor(bool on) override;

 private:
  // Logical units to target pixels: pixel = offset + scale * unit.
  struct Xform {
    double sx = 1, sy = 1, ox = 0, oy = 0;
    double x(double u) const { return ox + sx * u; }
    double y(double u) const { return oy + sy * u; }
  };

  void update_size();
  // Asks the worker for the pictures the room shows first that are not here.
  void request_room(int room);
  void ensure_surface(int w, int h);
  // Selects the framebuffer of the command's target; returns its transform.
  const Xform& aim(DrawTarget t);
  void draw(const DrawCmd& c, const Xform& xf);
  void draw_sprite(const DrawCmd& c, const Xform& xf);
  void draw_stretched(int sprite, int frame, double x, double y, double w, double h, int colour, double alpha,
                      bool linear, const Xform& xf);
  void draw_rect(const DrawCmd& c, const Xform& xf);
  void draw_roundrect(const DrawCmd& c, const Xform& xf);
  void draw_line(const DrawCmd& c, const Xform& xf);
  void draw_text(const DrawCmd& c, const Xform& xf);
  void draw_surface(const DrawCmd& c, const Xform& xf);
  void draw_tint(const DrawCmd& c, DrawTarget t);
  Region shape_texture();  // binds the white block for shapes and returns it
  void textured(const Region& r, bool linear);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  int dw_ = 1, dh_ = 1;  // drawable pixels
  double point_scale_x_ = 1, point_scale_y_ = 1;  // drawable pixels per window point
  std::chrono::steady_clock::time_point start_, next_frame_;

  const DataFile* data_ = nullptr;
  std::shared_ptr<const DataFile> data_owner_;  // for the picture worker
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Atlas> atlas_;
  std::unique_ptr<PictureWorker> pictures_;
  std::unique_ptr<SpriteCache> sprites_;
  std::unique_ptr<GlyphCache> glyphs_;
  std::unique_ptr<AudioDevice> audio_;
  GLuint program(int shader);     // built on first use; 0 when it does not build
  std::vector<GLuint> programs_;  // by shader index; 0 where it did not build
  std::vector<bool> built_;

  // The application surface: the letterbox's size in pixels.
  GLuint surface_fbo_ = 0, surface_tex_ = 0;
  int sw_ = 0, sh_ = 0;
  int lx_ = 0, ly_ = 0;  // where it lands in the window
  Xform room_, gui_, window_xf_;
  int bound_page_ = -1;  // the atlas page last drawn from, for shapes to share
  Region drawn_region_;  // the picture last drawn from, for a data shader's u_region
  bool drawing_ = false, presented_ = false, drew_ = false;
  // The first frame waits for every picture; later a big one not made yet is
  // stood in for until the worker has it, so no frame waits on one.
  bool patient_ = true;
  int entering_ = -1;  // a room being entered, until its first frame

  bool capture_ = false;
  bool record_text_ = false;
  std::vector<DrawnLine> drawn_text_;
  Image frame_;
  FrameStats stats_;
  double first_frame_ms_ = -1;
};

}  // namespace eng
