// Built-in operations of an instance, answered by its runtime.
// Depends on runtime.h.
#include "platform/instance.h"

#include <cassert>
#include <cmath>

#include "platform/runtime.h"

namespace eng {

void instance_apply_object_defaults(Instance& i);  // runtime.cpp

// This runs during base construction, before the body of any derived object's constructor.
Instance::Instance() { instance_apply_object_defaults(*this); }

bool Instance::apply_setting(std::string_view, const Value&) { return false; }

int Instance::image_number() const {
  // rt_ is set by the runtime, a friend; this and the other built-ins below dereference it without
  // a null check.
  assert(rt_ && "a live instance");
  // A sprite_index that names no sprite gives zero frames rather than failing.
  const SpriteAsset* s = rt_->data().sprite(sprite_index);
  return s ? s->frame_count() : 0;
}

real Instance::sprite_width() const {
  const SpriteAsset* s = rt_->data().sprite(sprite_index);
  // The absolute scale keeps a mirrored sprite's width positive: width 32 at image_xscale -2 gives
  // 64.
  return s ? real(s->width * std::fabs(double(image_xscale))) : real(0);
}

real Instance::sprite_height() const {
  const SpriteAsset* s = rt_->data().sprite(sprite_index);
  return s ? real(s->height * std::fabs(double(image_yscale))) : real(0);
}

// The box is given in whole pixels, right and bottom included.
real Instance::bbox_left() const {
  double l, t, r, b;
  rt_->instance_bounds(*this, l, t, r, b);
  // Floor puts a fractional left edge on the pixel it starts in: 10.7 gives 10.
  return std::floor(l);
}
real Instance::bbox_top() const {
  double l, t, r, b;
  rt_->instance_bounds(*this, l, t, r, b);
  return std::floor(t);
}
real Instance::bbox_right() const {
  double l, t, r, b;
  rt_->instance_bounds(*this, l, t, r, b);
  // An edge r of 32.0 gives 31 and 32.4 gives 32, the last pixel column the box reaches.
  return std::ceil(r) - 1;
}
real Instance::bbox_bottom() const {
  double l, t, r, b;
  rt_->instance_bounds(*this, l, t, r, b);
  return std::ceil(b) - 1;
}

void Instance::draw_self() {
  rt_->draw_sprite_ext(sprite_index, image_index, x, y, image_xscale, image_yscale, image_angle, image_blend,
                       image_alpha);
}

void Instance::instance_destroy() { rt_->destroy(this); }

bool Instance::place_meeting(real px, real py, Object obj) const { return rt_->place_meeting(*this, px, py, obj); }

}  // namespace eng
