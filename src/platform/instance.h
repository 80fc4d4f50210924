// The base of every game object. Handlers are virtual methods named after the
// events; an object overrides the ones it handles. Built-in variables keep
// their usual names.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/assets.h"
#include "platform/real.h"
#include "platform/value.h"

namespace eng {

class Runtime;

class Instance {
 public:
  Instance();  // takes the object's sprite, visibility and persistence
  virtual ~Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Built-ins.
  real x = 0, y = 0, xstart = 0, ystart = 0;
  Sprite sprite_index;
  real image_index = 0, image_speed = 1;
  real image_xscale = 1, image_yscale = 1, image_angle = 0, image_alpha = 1;
  int image_blend = 16777215;
  bool visible = true;
  bool persistent = false;
  real depth = 0;
  std::array<int, 12> alarms{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

  InstId id() const { return id_; }
  Object object_index() const { return object_; }
  const std::string& layer_name() const { return layer_; }
  bool destroyed() const { return destroyed_; }

  int image_number() const;
  real sprite_width() const;    // scale included
  real sprite_height() const;
  real bbox_left() const;
  real bbox_top() const;
  real bbox_right() const;
  real bbox_bottom() const;

  // Events.
  virtual void create() {}
  virtual void step() {}
  virtual void alarm(int /*n*/) {}
  virtual void key_press_space() {}
  virtual void left_pressed() {}
  virtual void global_left_pressed() {}
  virtual void room_start() {}
  virtual void room_end() {}
  virtual void animation_end() {}
  virtual void draw() { draw_self(); }
  virtual void draw_end() {}
  virtual void draw_gui() {}
  virtual void draw_gui_end() {}
  virtual void clean_up() {}

  // A per-instance setting placed by the room; objects with settings override
  // this. The default refuses every name, so a data file naming an unknown
  // setting fails at load of the room with a clear message.
  virtual bool apply_setting(std::string_view name, const Value& v);

  // Operations on this instance.
  void draw_self();
  // The instance is removed once the running handler has finished; it gets
  // no further events.
  void instance_destroy();
  // Would this instance's mask, moved to (px, py), overlap an instance of `obj`?
  bool place_meeting(real px, real py, Object obj) const;
  template <class T>
  bool place_meeting(real px, real py) const;

 private:
  friend class Runtime;
  Runtime* rt_ = nullptr;
  InstId id_;
  Object object_;
  std::string layer_;
  bool destroyed_ = false;
  bool cleaned_ = false;
};

}  // namespace eng
