// The runtime: rooms, instances, the frame and its event order, drawing,
// audio and input on top of a backend. Depends on the data file, the mixer,
// the text layout and the masks.
#include "platform/runtime.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "platform/colour.h"

namespace eng {

namespace {

// The runtime current() returns; set by make_current and cleared only by that same runtime's
// destructor.
Runtime* g_current = nullptr;

// Object properties handed to Instance's constructor, so the built-ins from
// the data file are in place before the object's own definitions run.
struct Constructing {
  // Set only around a factory call, in construct and in the constructor's probes, and reset to
  // null right after.
  const ObjectInfo* info = nullptr;
};
// Thread-local so instance_apply_object_defaults, run while the factory builds the instance, reads
// the object being built on this thread.
thread_local Constructing t_constructing;

std::string manifest_of(const DataFile& d) { return (d.dir / "manifest.json").string(); }

// Floors, then takes a non-negative remainder: frame -1.5 with 4 frames floors to -2, -2 % 4 is
// -2, plus 4 gives 2; a count of zero or less gives 0.
int wrap_frame(double frame, int count) {
  if (count <= 0) return 0;
  long long f = (long long)std::floor(frame);
  long long m = f % count;
  if (m < 0) m += count;
  return int(m);
}

}  // namespace

// ---------------------------------------------------------------- lifetime

Runtime::Runtime(std::shared_ptr<const DataFile> data, const ObjectRegistry& objects, Backend& backend,
                 RuntimeOptions options)
    : data_(std::move(data)), backend_(backend), options_(options), mixer_(44100) {
  if (options_.seed != 0) {
    random_.seed(options_.seed);
  } else {
    // This runs before set_deterministic below, so a zero seed always draws from the clock here;
    // the flag only shapes later randomize calls.
    random_.randomize();
  }
  random_.set_deterministic(options_.deterministic);
  // Made current before any probe instance is built, so current() already names this runtime
  // during those constructors.
  make_current();

  const auto& d = *data_;
  // Indexed by the data file's object index; an entry stays null when the game registers no
  // factory for that object.
  factories_.assign(d.objects.size(), nullptr);
  by_object_.assign(d.objects.size(), {});
  // Each object the game registers must be named in the data file as an object, or construction
  // fails with a DataError.
  for (const auto& e : objects.entries()) {
    auto it = d.names.find(e.name);
    if (it == d.names.end() || it->second.first != AssetKind::object) {
      throw DataError(manifest_of(d) + ": objects: the game's object \"" + e.name + "\" is missing");
    }
    factories_[std::size_t(it->second.second)] = e.factory;
    type_to_object_.emplace(e.type, it->second.second);
  }
  // Every placed object must be one the game knows, and take the settings
  // the room gives it; checked once here so a room change never fails.
  for (const auto& r : d.rooms) {
    for (std::size_t k = 0; k < r.instances.size(); ++k) {
      const auto& p = r.instances[k];
      const ObjectInfo* oi = d.object(p.object);
      std::string where = manifest_of(d) + ": rooms[" + std::to_string(r.index) + "] \"" + r.name +
                          "\": instances[" + std::to_string(k) + "] ";
      if (!oi || !factories_[std::size_t(p.object.index)]) {
        throw DataError(where + "places \"" + (oi ? oi->name : std::string("?")) +
                        "\", which the game does not know");
      }
      if (p.settings.empty()) continue;
      // A throwaway instance built only to test the settings; it never gets rt_, an id or a create
      // event, and is freed at the end of this iteration.
      t_constructing.info = oi;
      std::unique_ptr<Instance> probe = factories_[std::size_t(p.object.index)]();
      t_constructing.info = nullptr;
      for (const auto& [name, value] : p.settings) {
        if (!probe->apply_setting(name, value)) {
          throw DataError(where + "sets \"" + name + "\" = " + value.describe() + ", which \"" + oi->name +
                          "\" does not take");
        }
      }
    }
  }
  // The backend is opened only after every room has passed the checks above.
  backend_.open_shared(data_, mixer_);
}

Runtime::~Runtime() {
  // Another runtime made current since is left in place.
  if (g_current == this) g_current = nullptr;
}

Runtime& Runtime::current() {
  assert(g_current && "no runtime is running");
  return *g_current;
}

Runtime* Runtime::current_or_null() { return g_current; }

void Runtime::make_current() { g_current = this; }

void Runtime::start(const std::function<void()>& global_scripts) {
  assert(!started_ && "the runtime starts once");
  make_current();
  started_ = true;
  clock_us_ = backend_.clock_us();
  // Sets the previous tick one 60th of a second back (16666 µs), so delta_time read by the global
  // scripts and the first room's create events is not zero.
  prev_clock_us_ = clock_us_ - 1000000 / 60;
  // Global scripts run before the first room is entered, so its create events see what they set.
  if (global_scripts) global_scripts();
  enter_room(Room(data_->first_room));
}

bool Runtime::frame() {
  assert(started_ && "start() the runtime before stepping it");
  if (ended_) return false;
  make_current();
  // Handles a room change asked for during start() or during the previous change's create and
  // room_start events, before any input of this frame.
  if (pending_ != Pending::none) change_room();  // asked for while a room was being set up
  if (ended_) return false;

  read_input();
  prev_clock_us_ = clock_us_;
  clock_us_ = backend_.clock_us();
  ++frame_no_;

  // Drawing is skipped when update() stopped early; reaping and a pending room change still
  // happen.
  if (update()) draw_frame();
  phase_ = Phase::idle;
  // Runs clean_up and removes destroyed instances before a pending room change looks at the list.
  reap();
  if (pending_ != Pending::none) change_room();
  backend_.end_frame();
  return !ended_;
}

// ---------------------------------------------------------------- the frame

void Runtime::read_input() {
  // Pressed and released flags last one frame; the held states carry over between frames.
  in_.left_pressed = in_.left_released = false;
  std::fill(std::begin(in_.keys_pressed), std::end(in_.keys_pressed), false);
  for (const auto& ev : backend_.poll_input()) {
    switch (ev.kind) {
      case InputEvent::mouse_move:
        in_.wx = ev.x;
        in_.wy = ev.y;
        break;
      case InputEvent::left_down:
        in_.wx = ev.x;
        in_.wy = ev.y;
        // Pressed is set only on a change from up to down, so repeated down events in a row count
        // once.
        if (!in_.left_held) in_.left_pressed = true;
        in_.left_held = true;
        break;
      case InputEvent::left_up:
        in_.wx = ev.x;
        in_.wy = ev.y;
        if (in_.left_held) in_.left_released = true;
        in_.left_held = false;
        break;
      case InputEvent::key_down:
        // Key codes outside 0..255 are ignored, matching the size of the key arrays.
        if (ev.key >= 0 && ev.key < 256) {
          if (!in_.keys_held[ev.key]) in_.keys_pressed[ev.key] = true;
          in_.keys_held[ev.key] = true;
        }
        break;
      case InputEvent::key_up:
        if (ev.key >= 0 && ev.key < 256) in_.keys_held[ev.key] = false;
        break;
      case InputEvent::quit:
        // Only schedules the end; this frame's events still run and change_room() then ends the
        // game.
        game_end();
        break;
    }
  }
}

bool Runtime::update() {
  // Returns false when the frame was cut short, which tells frame() to skip drawing.
  if (cut_short()) return false;
  // Instances created during a phase get its event from the next step on.
  auto each = [this](Phase ph, auto&& fn) {
    phase_ = ph;
    for (std::size_t k = 0, n = order_view_.size(); k < n; ++k) {
      Instance* i = order_view_[k];
      if (i->destroyed_) continue;
      fn(*i);
      if (cut_short()) return false;
    }
    return true;
  };

  bool ok = each(Phase::animation, [this](Instance& i) {
    const SpriteAsset* s = data_->sprite(i.sprite_index);
    if (!s || s->frame_count() == 0 || double(i.image_speed) == 0.0) return;
    int n = s->frame_count();
    // Moves by image_speed times the sprite's speed and wraps once per step: with 4 frames, 9.5
    // becomes 9.5 - 4*2 = 1.5, and -0.5 becomes -0.5 + 4*1 = 3.5; each wrap fires animation_end
    // once.
    i.image_index += i.image_speed * s->speed;
    if (i.image_index >= n) {
      i.image_index -= n * std::floor(double(i.image_index) / n);
      i.animation_end();
    } else if (i.image_index < 0) {
      i.image_index += n * std::ceil(-double(i.image_index) / n);
      i.animation_end();
    }
  });
  if (!ok) return false;

  ok = each(Phase::alarm, [this](Instance& i) {
    // Every alarm is counted down before any fires, then the due ones fire in index order; one
    // that reaches 0 is parked at -1, and an alarm set from inside another alarm event waits for a
    // later step.
    bool due[12] = {};
    bool any = false;
    for (int a = 0; a < 12; ++a) {
      if (i.alarms[a] > 0 && --i.alarms[a] == 0) {
        i.alarms[a] = -1;
        due[a] = any = true;
      }
    }
    if (!any) return;
    for (int a = 0; a < 12; ++a) {
      if (!due[a]) continue;
      i.alarm(a);
      // Stops firing this instance's alarms once it is destroyed or the frame is cut short.
      if (i.destroyed_ || cut_short()) return;
    }
  });
  if (!ok) return false;

  // Key code 32 is the only key with its own event here.
  if (in_.keys_pressed[32]) {
    if (!each(Phase::keyboard, [](Instance& i) { i.key_press_space(); })) return false;
  }

  if (in_.left_pressed) {
    // The mouse is converted to room coordinates once; instances under it get left_pressed in one
    // pass, and every instance gets global_left_pressed in a second pass.
    double mx = mouse_x(), my = mouse_y();
    ok = each(Phase::mouse, [this, mx, my](Instance& i) {
      if (instance_contains(i, mx, my)) i.left_pressed();
    });
    if (!ok) return false;
    if (!each(Phase::mouse, [](Instance& i) { i.global_left_pressed(); })) return false;
  }

  // Step runs last, after animation, alarms and input events.
  return each(Phase::step, [](Instance& i) { i.step(); });
}

void Runtime::draw_frame() {
  const RoomInfo& ri = room_info();
  FrameInfo fi;
  fi.room_width = ri.width;
  fi.room_height = ri.height;
  fi.gui_width = gui_width();
  fi.gui_height = gui_height();
  backend_.begin_draw(fi);

  // Room layers and instances back to front; at one depth a background goes
  // first and an effect last, so the effect covers what shares its depth.
  struct Item {
    double depth;
    int kind;  // 0 background, 1 instance, 2 effect
    std::size_t index;
  };
  std::vector<Item> items;
  items.reserve(order_view_.size() + layers_.size());
  for (std::size_t k = 0; k < layers_.size(); ++k) {
    const auto& l = layers_[k];
    // Effect layers join only when an effect is set on them; layers of other kinds are not drawn
    // here.
    if (l.info.kind == LayerKind::background) items.push_back({double(l.info.depth), 0, k});
    if (l.info.kind == LayerKind::effect && !l.fx.none()) items.push_back({double(l.info.depth), 2, k});
  }
  std::vector<Instance*> visible;
  visible.reserve(order_view_.size());
  for (Instance* i : order_view_) {
    if (!i->destroyed_ && i->visible) visible.push_back(i);
  }
  // Higher depth is drawn first; the stable sort keeps creation order between equal depths.
  std::stable_sort(visible.begin(), visible.end(),
                   [](const Instance* a, const Instance* b) { return double(a->depth) > double(b->depth); });
  // An instance item's index points into visible, not order_view_.
  for (std::size_t k = 0; k < visible.size(); ++k) items.push_back({double(visible[k]->depth), 1, k});
  // Depth descending, then background, instance, effect; at depth 100 a background draws, then the
  // depth-100 instances in their sorted order, then the effect over them.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.kind < b.kind;
  });

  // Visibility and destruction are checked again at every call, since an earlier draw event can
  // hide or destroy an instance.
  auto dispatch = [this, &visible](Phase ph, void (Instance::*ev)()) {
    phase_ = ph;
    for (Instance* i : visible) {
      if (!i->destroyed_ && i->visible) (i->*ev)();
    }
  };

  target_ = DrawTarget::room;
  phase_ = Phase::draw;
  for (const Item& it : items) {
    if (it.kind == 1) {
      Instance* i = visible[it.index];
      if (!i->destroyed_ && i->visible) i->draw();
      continue;
    }
    const Layer& l = layers_[it.index];
    DrawCmd c;
    if (it.kind == 0) {
      c.kind = DrawKind::background;
      c.sprite = l.info.background.index;
      c.colour = l.info.colour;
      c.x = 0;
      c.y = 0;
      c.w = ri.width;
      c.h = ri.height;
    } else {
      // An effect layer is skipped when no effect of this room has its id.
      const Effect* e = effect(l.fx);
      if (!e) continue;
      c.kind = DrawKind::tint;
      std::copy(std::begin(e->tint), std::end(e->tint), std::begin(c.tint));
    }
    c.target = DrawTarget::room;
    backend_.submit(c);
  }
  // Draw-end events run after every room item, and the room image is presented before any GUI
  // event draws.
  dispatch(Phase::draw_end, &Instance::draw_end);
  backend_.present_room();

  target_ = DrawTarget::gui;
  dispatch(Phase::draw_gui, &Instance::draw_gui);
  dispatch(Phase::draw_gui_end, &Instance::draw_gui_end);

  // Only the sprite's existence is checked; the cursor goes to the window target at raw window
  // coordinates.
  if (const SpriteAsset* cs = data_->sprite(cursor_sprite_)) {
    (void)cs;
    Area a = letterbox();
    DrawCmd c;
    c.kind = DrawKind::sprite;
    c.target = DrawTarget::window;
    c.sprite = cursor_sprite_.index;
    c.x = in_.wx;
    c.y = in_.wy;
    // The cursor keeps one size whatever the room: its art is drawn for a 720-line window.
    c.xscale = c.yscale = a.h / 720.0;
    backend_.submit(c);
  }
  // Reset so drawing done outside the draw events goes to the room.
  target_ = DrawTarget::room;
  backend_.finish_draw();
}

// ---------------------------------------------------------------- rooms

const RoomInfo& Runtime::room_info() const {
  const RoomInfo* r = data_->room(room_);
  assert(r && "the current room exists");
  return *r;
}

int Runtime::room_width() const { return room_info().width; }
int Runtime::room_height() const { return room_info().height; }
int Runtime::room_speed() const { return room_info().speed; }

void Runtime::room_goto(Room r) {
  // The rooms the game goes to are named by index, some by a room's settings.
  if (!data_->room(r)) {
    // A bad room index throws at once, not when the change happens.
    throw DataError(manifest_of(*data_) + ": rooms: the game goes to room " + std::to_string(r.index) +
                    ", which is not in the file");
  }
  // Once the game is ending, later room requests are ignored.
  if (pending_ == Pending::end) return;
  pending_ = Pending::go;
  // Only the last request in a frame is kept.
  pending_room_ = r;
  backend_.room_ahead(r.index);
}

void Runtime::room_restart() {
  if (pending_ == Pending::end) return;
  pending_ = Pending::restart;
}

// Overrides any pending room change or restart.
void Runtime::game_end() { pending_ = Pending::end; }

void Runtime::change_room() {
  phase_ = Phase::room_change;
  Pending what = pending_;
  // Cleared before any event runs, so a request made by room_end, create or room_start events
  // stays pending for the start of the next frame.
  pending_ = Pending::none;
  if (what == Pending::end) {
    // Ending destroys every instance, persistent ones too, and cleans them up without any room_end
    // event.
    for (Instance* i : order_view_) i->destroyed_ = true;
    reap();
    ended_ = true;
    phase_ = Phase::idle;
    return;
  }
  Room target = what == Pending::restart ? room_ : pending_room_;
  // n is fixed first, so instances created by a room_end event do not get room_end themselves.
  for (std::size_t k = 0, n = order_view_.size(); k < n; ++k) {
    Instance* i = order_view_[k];
    if (!i->destroyed_) i->room_end();
  }
  for (Instance* i : order_view_) {
    // Persistent instances survive into the next room, on a restart as well.
    if (!i->persistent) i->destroyed_ = true;
  }
  reap();
  enter_room(target);
  phase_ = Phase::idle;
}

void Runtime::enter_room(Room r) {
  const RoomInfo* ri = data_->room(r);
  assert(ri && "entering an existing room");
  room_ = r;
  backend_.room_ahead(r.index);
  layers_.clear();
  effects_.clear();  // a room's effects go with it
  // Layers are copied from the room data with no effect set.
  for (const auto& l : ri->layers) layers_.push_back(Layer{l, Fx()});

  for (const auto& p : ri->instances) {
    const Layer* l = layer(p.layer);
    // A placed instance takes its layer's depth, or 0 when the room has no layer of that name.
    Instance* i = construct(p.object, p.x, p.y, p.layer, l ? real(l->info.depth) : real(0));
    i->image_xscale = p.xscale;
    i->image_yscale = p.yscale;
    i->image_angle = p.angle;
    i->image_index = p.frame;
    if (!p.sprite.none()) i->sprite_index = p.sprite;
    for (const auto& [name, value] : p.settings) {
      bool taken = i->apply_setting(name, value);
      assert(taken && "settings were checked at start");
      (void)taken;
    }
    // Each placed instance gets its create event before the next one is built, so create sees only
    // the instances placed before it.
    i->create();
  }
  // Sent to every live instance, persistent ones carried over included; instances created by these
  // events are not sent room_start.
  for (std::size_t k = 0, n = order_view_.size(); k < n; ++k) {
    Instance* i = order_view_[k];
    if (!i->destroyed_) i->room_start();
  }
}

// Linear search; the first layer with the name wins.
const Runtime::Layer* Runtime::layer(std::string_view name) const {
  for (const auto& l : layers_) {
    if (l.info.name == name) return &l;
  }
  return nullptr;
}

Runtime::Layer* Runtime::layer(std::string_view name) {
  return const_cast<Layer*>(static_cast<const Runtime*>(this)->layer(name));
}

void Runtime::no_layer(const char* operation, std::string_view name) {
  const std::string& room_name = room_info().name;
  // The key joins operation, room and layer, so each combination is reported once for the
  // runtime's life.
  std::string key = std::string(operation) + '\n' + room_name + '\n' + std::string(name);
  if (!missing_layers_told_.insert(std::move(key)).second) return;
  std::fprintf(stderr, "sundrik: error: %s: room %s has no layer \"%.*s\"\n", operation, room_name.c_str(),
               int(name.size()), name.data());
}

// ---------------------------------------------------------------- instances

void Runtime::missing_instance(Object obj) const {
  // Always throws; for a persistent object the message names the first room, where such an
  // instance has to be placed.
  const ObjectInfo* oi = data_->object(obj);
  assert(oi && "every object the game knows is in the data file");
  std::string what = manifest_of(*data_) + ": rooms[" + std::to_string(room_.index) + "] \"" + room_info().name +
                     "\": the game needs an instance of \"" + oi->name + "\" here and there is none";
  if (oi->persistent) {
    what += " (it is persistent: place it in the first room, \"" + data_->room(Room(data_->first_room))->name + "\")";
  }
  throw DataError(what);
}

// Registers the new instance in order_ (which owns it), order_view_ (event order), its object's
// list and by_id_; the caller runs create. Ids come from next_id_ and are never reused.
Instance* Runtime::construct(Object obj, real px, real py, const std::string& layer_name, real depth) {
  const ObjectInfo* oi = data_->object(obj);
  assert(oi && factories_[std::size_t(obj.index)] && "creating an object the game knows");
  t_constructing.info = oi;
  std::unique_ptr<Instance> up = factories_[std::size_t(obj.index)]();
  t_constructing.info = nullptr;
  Instance* i = up.get();
  i->rt_ = this;
  i->id_ = InstId(next_id_++);
  i->object_ = obj;
  i->layer_ = layer_name;
  i->x = px;
  i->y = py;
  i->xstart = px;
  i->ystart = py;
  i->depth = depth;
  order_.push_back(std::move(up));
  order_view_.push_back(i);
  by_object_[std::size_t(obj.index)].push_back(i);
  by_id_.emplace(i->id_.id, i);
  return i;
}

void instance_apply_object_defaults(Instance& i) {
  // Does nothing unless a factory call made by construct or by a constructor probe is in progress.
  if (const ObjectInfo* oi = t_constructing.info) {
    i.sprite_index = oi->sprite;
    i.visible = oi->visible;
    i.persistent = oi->persistent;
  }
}

Instance* Runtime::create(real px, real py, Object obj, const std::string& layer_name, real depth) {
  real d = depth;
  if (!layer_name.empty()) {
    // A named layer that exists supplies the depth; with an empty name the depth argument is used.
    if (const Layer* l = layer(layer_name)) {
      d = l->info.depth;
    } else {
      no_layer("instance_create_layer", layer_name);  // and the instance goes to depth 0
    }
  }
  Instance* i = construct(obj, px, py, layer_name, d);
  // The create event runs right away, with the instance already in every list.
  i->create();
  return i;
}

Instance* Runtime::get(InstId id) const {
  auto it = by_id_.find(id.id);
  // A destroyed instance is not found, even before reap removes it.
  if (it == by_id_.end() || it->second->destroyed_) return nullptr;
  return it->second;
}

void Runtime::destroy(Instance* inst) {
  if (inst && !inst->destroyed_) {
    // Only marks the instance; it stays in every list, skipped by the loops, until reap(). A
    // second call does nothing.
    inst->destroyed_ = true;
    need_reap_ = true;
  }
}

// clean_up runs once per instance, guarded by cleaned_; the raw-pointer lists are pruned first and
// order_, which frees the instances, last.
void Runtime::reap() {
  bool any = false;
  for (Instance* i : order_view_) {
    if (i->destroyed_ && !i->cleaned_) {
      i->cleaned_ = true;
      i->clean_up();
      any = true;
    }
  }
  // need_reap_ comes from destroy(); instances marked directly, as in change_room, are caught by
  // any.
  if (!any && !need_reap_) return;
  need_reap_ = false;
  for (auto& v : by_object_) {
    v.erase(std::remove_if(v.begin(), v.end(), [](Instance* i) { return i->destroyed_; }), v.end());
  }
  for (Instance* i : order_view_) {
    if (i->destroyed_) by_id_.erase(i->id_.id);
  }
  order_view_.erase(
      std::remove_if(order_view_.begin(), order_view_.end(), [](Instance* i) { return i->destroyed_; }),
      order_view_.end());
  order_.erase(std::remove_if(order_.begin(), order_.end(),
                              [](const std::unique_ptr<Instance>& i) { return i->destroyed_; }),
               order_.end());
}

const std::vector<Instance*>& Runtime::instances_of(Object obj) const {
  static const std::vector<Instance*> none;
  // An object index out of range gives an empty list.
  if (obj.index < 0 || obj.index >= int(by_object_.size())) return none;
  return by_object_[std::size_t(obj.index)];
}

int Runtime::count(Object obj) const {
  int n = 0;
  // The lists can still hold destroyed instances until reap, so those are not counted.
  for (Instance* i : instances_of(obj)) n += i->destroyed_ ? 0 : 1;
  return n;
}

Instance* Runtime::find(Object obj, int n) const {
  for (Instance* i : instances_of(obj)) {
    if (i->destroyed_) continue;
    // n is 0-based and counts only live instances, in creation order.
    if (n-- == 0) return i;
  }
  return nullptr;
}

namespace {

// Uses the current frame's mask, wrapped like the animation; without a sprite or frames there is
// nothing to collide with.
bool placement_of(const DataFile& d, const Instance& i, Placement& p) {
  const SpriteAsset* s = d.sprite(i.sprite_index);
  if (!s || s->frame_count() == 0) return false;
  p.mask = &s->masks[std::size_t(wrap_frame(i.image_index, s->frame_count()))];
  p.x = i.x;
  p.y = i.y;
  p.xorigin = s->xorigin;
  p.yorigin = s->yorigin;
  p.xscale = i.image_xscale;
  p.yscale = i.image_yscale;
  p.angle = i.image_angle;
  return true;
}

}  // namespace

bool Runtime::instance_contains(const Instance& inst, double px, double py) const {
  Placement p;
  return placement_of(*data_, inst, p) && placement_contains(p, px, py);
}

bool Runtime::instance_bounds(const Instance& inst, double& l, double& t, double& r, double& b) const {
  Placement p;
  Box box;
  // When there is no mask to place, the bounds collapse to the instance's position and false is
  // returned.
  if (!placement_of(*data_, inst, p) || !placement_bounds(p, box)) {
    l = r = inst.x;
    t = b = inst.y;
    return false;
  }
  l = box.left;
  t = box.top;
  r = box.right;
  b = box.bottom;
  return true;
}

InstId Runtime::instance_position(real px, real py, Object obj) const {
  for (Instance* i : instances_of(obj)) {
    // The first live instance in creation order wins; a default InstId means none.
    if (!i->destroyed_ && instance_contains(*i, px, py)) return i->id_;
  }
  return InstId();
}

bool Runtime::position_meeting(real px, real py, const Instance& inst) const {
  return !inst.destroyed_ && instance_contains(inst, px, py);
}

// Tests self's current mask as if moved to (px, py) against every other live instance of obj;
// without a sprite of its own it never meets anything.
bool Runtime::place_meeting(const Instance& self, real px, real py, Object obj) const {
  Placement me;
  if (!placement_of(*data_, self, me)) return false;
  me.x = px;
  me.y = py;
  for (Instance* i : instances_of(obj)) {
    if (i == &self || i->destroyed_) continue;
    Placement other;
    if (placement_of(*data_, *i, other) && placements_overlap(me, other)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- input, clock, window

Runtime::Area Runtime::letterbox() const {
  const RoomInfo& ri = room_info();
  double ww = backend_.window_width(), wh = backend_.window_height();
  // One scale that fits the whole room, centred: a 640x360 room in a 1920x1200 window gives s = 3,
  // an area 1920x1080, and bars of 60 pixels above and below.
  double s = std::min(ww / ri.width, wh / ri.height);
  double w = ri.width * s, h = ri.height * s;
  return Area{(ww - w) / 2, (wh - h) / 2, w, h};
}

real Runtime::mouse_x() const {
  Area a = letterbox();
  // Removes the bar offset, then scales window pixels to room pixels; a point on a bar maps
  // outside the room.
  return (in_.wx - a.x) * room_width() / a.w;
}
real Runtime::mouse_y() const {
  Area a = letterbox();
  return (in_.wy - a.y) * room_height() / a.h;
}
real Runtime::mouse_gui_x() const {
  Area a = letterbox();
  return (in_.wx - a.x) * gui_width() / a.w;
}
real Runtime::mouse_gui_y() const {
  Area a = letterbox();
  return (in_.wy - a.y) * gui_height() / a.h;
}

bool Runtime::key_pressed(int key) const { return key >= 0 && key < 256 && in_.keys_pressed[key]; }

// Clears only this frame's pressed and released flags; held states stay.
void Runtime::io_clear() {
  in_.left_pressed = in_.left_released = false;
  std::fill(std::begin(in_.keys_pressed), std::end(in_.keys_pressed), false);
}

// current_time is in whole milliseconds, delta_time in microseconds.
real Runtime::current_time() const { return double(clock_us_ / 1000); }
real Runtime::delta_time() const { return double(clock_us_ - prev_clock_us_); }
double Runtime::now_ms() const { return double(clock_us_) / 1000.0; }

void Runtime::set_gui_size(int w, int h) {
  gui_w_ = w;
  gui_h_ = h;
}
// A GUI size of zero or less follows the letterboxed area, rounded to whole pixels.
int Runtime::gui_width() const { return gui_w_ > 0 ? gui_w_ : int(std::lround(letterbox().w)); }
int Runtime::gui_height() const { return gui_h_ > 0 ? gui_h_ : int(std::lround(letterbox().h)); }

// -1 hides the system cursor; any other value shows it.
void Runtime::window_set_cursor(int cursor) { backend_.show_system_cursor(cursor != -1); }

// ---------------------------------------------------------------- drawing

void Runtime::set_alpha(double a) { ds_.alpha = std::clamp(a, 0.0, 1.0); }

// Stamps the current target, texture filter, circle precision and active shader with its stored
// uniform values onto the command.
void Runtime::submit(DrawCmd c) {
  c.target = target_;
  c.tex_filter = ds_.tex_filter;
  c.precision = ds_.circle_precision;
  if (ds_.shader >= 0) {
    c.shader.shader = ds_.shader;
    if (const ShaderAsset* sh = data_->shader(Shader(ds_.shader))) {
      auto it = uniform_values_.find(ds_.shader);
      if (it != uniform_values_.end()) {
        for (const auto& [slot, values] : it->second) {
          // Slots come from shader_get_uniform and index this shader's uniform names.
          c.shader.uniforms.emplace_back(sh->uniforms[std::size_t(slot)], values);
        }
      }
    }
  }
  backend_.submit(c);
}

// The parts every sprite drawing shares; false when the sprite does not exist.
bool Runtime::sprite_cmd(DrawKind kind, Sprite s, real frame, real px, real py, int col, real alpha, DrawCmd& c) const {
  const SpriteAsset* sa = data_->sprite(s);
  if (!sa || sa->frame_count() == 0) return false;
  c.kind = kind;
  c.sprite = s.index;
  // The frame wraps like the animation, so any real frame number picks a valid frame.
  c.frame = wrap_frame(frame, sa->frame_count());
  c.x = px;
  c.y = py;
  c.colour = col;
  c.alpha = std::clamp(double(alpha), 0.0, 1.0);
  return true;
}

void Runtime::draw_sprite_ext(Sprite s, real frame, real px, real py, real xs, real ys, real rot, int col,
                              real alpha) {
  DrawCmd c;
  if (!sprite_cmd(DrawKind::sprite, s, frame, px, py, col, alpha, c)) return;
  c.xscale = xs;
  c.yscale = ys;
  c.angle = rot;
  submit(std::move(c));
}

void Runtime::draw_sprite_stretched_ext(Sprite s, real frame, real px, real py, real w, real h, int col,
                                        real alpha) {
  DrawCmd c;
  if (!sprite_cmd(DrawKind::sprite_stretched, s, frame, px, py, col, alpha, c)) return;
  c.w = w;
  c.h = h;
  submit(std::move(c));
}

// Falls back to the first font present in the data file, or -1 when there is none.
int Runtime::font_index() const {
  if (data_->font(Font(ds_.font))) return ds_.font;
  for (const auto& f : data_->fonts) {
    if (f) return f->index;
  }
  return -1;
}

const FontFace* Runtime::font_face() const {
  const FontAsset* f = data_->font(Font(font_index()));
  return f ? f->face.get() : nullptr;
}

void Runtime::draw_text_ext(real px, real py, const std::string& text, real sep, real w) {
  const FontFace* face = font_face();
  if (!face) return;
  DrawCmd c;
  c.kind = DrawKind::text;
  c.text = text;
  c.font = font_index();
  c.x = px;
  c.y = py;
  c.halign = ds_.halign;
  c.valign = ds_.valign;
  c.separation = sep;
  c.wrap_width = w;
  // The layout is made here so its size can place the box: halign or valign 1 shifts by half, 2 by
  // the whole; with halign 1, width 120 and px 300, text_left is 240.
  c.layout = layout_text(*face, text, sep, w);
  c.colour = ds_.colour;
  c.alpha = ds_.alpha;
  double top = py;
  if (ds_.valign == 1) top -= c.layout.height / 2;
  if (ds_.valign == 2) top -= c.layout.height;
  c.text_top = top;
  c.text_left = px;
  if (ds_.halign == 1) c.text_left -= c.layout.width / 2;
  if (ds_.halign == 2) c.text_left -= c.layout.width;
  submit(std::move(c));
}

// ---------------------------------------------------------------- shaders and effects

Uniform Runtime::shader_get_uniform(Shader sh, std::string_view name) const {
  const ShaderAsset* s = data_->shader(sh);
  if (!s) return Uniform(-1);
  for (std::size_t k = 0; k < s->uniforms.size(); ++k) {
    // Packs shader index times 1000 plus the slot; shader_set_uniform_f splits it with / and %.
    if (s->uniforms[k] == name) return Uniform(sh.index * 1000 + int(k));
  }
  return Uniform(-1);
}

void Runtime::shader_set_uniform_f(Uniform u, std::vector<float> values) {
  // A failed lookup's -1 is ignored.
  if (u.index < 0) return;
  uniform_values_[u.index / 1000][u.index % 1000] = std::move(values);
}

Fx Runtime::fx_create(std::string_view name) {
  assert(name == "_filter_tintfilter" && "the tint filter is the only effect the engine has");
  (void)name;
  // Ids increase across rooms; the tint starts at 1, 1, 1, 1, and enter_room clears the list.
  effects_.push_back(Effect{Fx(next_fx_++), {1, 1, 1, 1}});
  return effects_.back().id;
}

Runtime::Effect* Runtime::effect(Fx fx) {
  for (auto& e : effects_) {
    if (e.id == fx) return &e;
  }
  return nullptr;
}

void Runtime::layer_set_fx(std::string_view name, Fx fx) {
  if (Layer* l = layer(name)) {
    l->fx = fx;
  } else {
    no_layer("layer_set_fx", name);
  }
}

void Runtime::fx_set_parameter(Fx fx, std::string_view param, std::vector<float> values) {
  Effect* e = effect(fx);
  if (!e) return;
  assert(param == "g_TintCol" && values.size() == 4 && "the tint filter takes g_TintCol as four numbers");
  if (param != "g_TintCol") return;
  // Fewer than four values leave the remaining components as they were.
  for (std::size_t k = 0; k < 4 && k < values.size(); ++k) e->tint[k] = values[k];
}

// ---------------------------------------------------------------- audio

void Runtime::log_audio(AudioEvent e) {
  // Recorded only when the option asks for it, stamped with the frame number.
  if (!options_.record_audio) return;
  e.frame = frame_no_;
  audio_log_.push_back(e);
}

SoundInst Runtime::audio_play_sound(Sound s, int priority, bool loop) {
  const SoundAsset* a = data_->sound(s);
  if (!a) {
    throw DataError(manifest_of(*data_) + ": sounds: the game plays sound " + std::to_string(s.index) +
                    ", which is not in the file");
  }
  SoundInst inst;
  // A sound without PCM data still returns a default SoundInst and is logged.
  if (a->pcm) {
    a->pcm->will_play();
    inst = mixer_.play(s, a->pcm, priority, loop, now_ms());
  }
  AudioEvent e;
  e.kind = AudioEvent::play;
  e.sound = s.index;
  e.inst = inst;
  e.priority = priority;
  e.loop = loop;
  log_audio(e);
  return inst;
}

void Runtime::audio_sound_pitch(SoundInst s, real pitch) {
  mixer_.set_pitch(s, pitch);
  AudioEvent e;
  e.kind = AudioEvent::pitch;
  e.inst = s;
  e.value = pitch;
  log_audio(e);
}

void Runtime::audio_sound_gain(SoundInst s, real gain, real ms) {
  mixer_.set_gain(s, gain, ms, now_ms());
  AudioEvent e;
  e.kind = AudioEvent::gain;
  e.inst = s;
  e.value = gain;
  e.ms = ms;
  log_audio(e);
}

real Runtime::audio_sound_get_gain(SoundInst s) const { return mixer_.gain(s, now_ms()); }

void Runtime::audio_stop_sound(SoundInst s) {
  mixer_.stop(s);
  AudioEvent e;
  e.kind = AudioEvent::stop;
  e.inst = s;
  log_audio(e);
}

void Runtime::audio_stop_sound(Sound s) {
  mixer_.stop_sound(s);
  AudioEvent e;
  e.kind = AudioEvent::stop_asset;
  e.sound = s.index;
  log_audio(e);
}

bool Runtime::audio_is_playing(Sound s) const { return mixer_.is_playing(s); }
bool Runtime::audio_is_playing(SoundInst s) const { return mixer_.is_playing(s); }

void Runtime::audio_master_gain(real g) {
  mixer_.set_master_gain(g);
  AudioEvent e;
  e.kind = AudioEvent::master;
  e.value = g;
  log_audio(e);
}

}  // namespace eng
