// What the runtime needs of a backend: draw commands for a frame, input
// events, a clock, an audio sink and a few window operations. The headless
// backend records everything; the window backend draws with OpenGL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace eng {

class Mixer;
struct DataFile;

// room: room pixels through the view; gui: GUI pixels; window: window pixels (the cursor).
enum class DrawTarget { room, gui, window };

enum class DrawKind {
  sprite,            // draw_sprite_ext and friends; x, y the origin's position
  sprite_stretched,  // x, y top left, w x h
  rect,              // x, y to x2, y2
  roundrect,         // x, y to x2, y2, radii rx, ry
  line,              // x, y to x2, y2, width w
  text,              // x, y with alignment; lines laid out
  surface,           // the application surface, x, y, xscale, yscale
  tint,              // a layer's tint filter over everything below it: colour rgba in `tint`
  background,        // a room background layer (sprite stretched over the room, or a colour)
};

struct ShaderUse {
  int shader = -1;
  std::vector<std::pair<std::string, std::vector<float>>> uniforms;
};

struct DrawCmd {
  DrawKind kind = DrawKind::sprite;
  DrawTarget target = DrawTarget::room;
  int sprite = -1;
  int frame = 0;           // already wrapped by the frame count
  double x = 0, y = 0, x2 = 0, y2 = 0;
  double w = 0, h = 0;
  double xscale = 1, yscale = 1, angle = 0;
  double rx = 0, ry = 0;
  int precision = 24;
  bool outline = false;
  int colour = 16777215;
  double alpha = 1;
  bool tex_filter = false;
  // text
  std::string text;
  int font = -1;  // the font the layout was made with
  int halign = 0;  // 0 left, 1 centre, 2 right
  int valign = 0;  // 0 top, 1 middle, 2 bottom
  double separation = -1, wrap_width = -1;
  TextLayout layout;  // lines relative to the block's top left
  double text_left = 0, text_top = 0;  // where the block's top left lands
  // tint
  float tint[4] = {1, 1, 1, 1};
  ShaderUse shader;
};

struct FrameInfo {
  int room_width = 0, room_height = 0;  // the view, in room pixels
  int gui_width = 0, gui_height = 0;
  int background_colour = 0;
};

// One input change, in window pixels.
struct InputEvent {
  enum Kind { mouse_move, left_down, left_up, key_down, key_up, quit } kind = mouse_move;
  double x = 0, y = 0;
  int key = 0;  // virtual key codes: 27 Esc, 32 Space, 37-40 arrows
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Called once with the loaded data, before the first frame.
  virtual void open(const DataFile& data, Mixer& mixer) = 0;
  // What the runtime calls: the same, for a backend that keeps the data
  // beyond the call (on a worker thread, say).
  virtual void open_shared(std::shared_ptr<const DataFile> data, Mixer& mixer) { open(*data, mixer); }
  // A room is about to be entered (asked for, or being set up): a backend may
  // get ready what the room shows first.
  virtual void room_ahead(int room) { (void)room; }

  // Input since the previous call, in order.
  virtual std::vector<InputEvent> poll_input() = 0;
  // Window size in pixels (the letterbox is computed from it).
  virtual int window_width() const = 0;
  virtual int window_height() const = 0;

  // Microseconds since start; advanced by the backend between frames.
  virtual std::int64_t clock_us() const = 0;
  // Called after each frame: waits for the next one (or simply advances the
  // simulated clock) and lets the audio path take the mixer's output.
  virtual void end_frame() = 0;

  virtual void begin_draw(const FrameInfo& f) = 0;
  virtual void submit(const DrawCmd& c) = 0;
  // The room has been drawn into the application surface; show it and
  // continue with the GUI layer.
  virtual void present_room() = 0;
  virtual void finish_draw() = 0;

  virtual void set_fullscreen(bool on) = 0;
  virtual bool fullscreen() const = 0;
  virtual void show_system_cursor(bool on) = 0;
};

}  // namespace eng
