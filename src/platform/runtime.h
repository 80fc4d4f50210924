// The runtime: rooms and instances, the frame loop and its event order, the
// draw state and draw operations, audio, input, clock and randomness. Game
// code reaches it through the free functions of platform/api.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/backend/backend.h"
#include "platform/data.h"
#include "platform/globals.h"
#include "platform/instance.h"
#include "platform/random.h"

namespace eng {

// The game's objects: name to factory, one table.
class ObjectRegistry {
 public:
  using Factory = std::unique_ptr<Instance> (*)();
  template <class T>
  void add(std::string name) {
    entries_.push_back({std::move(name), [] { return std::unique_ptr<Instance>(new T()); },
                        std::type_index(typeid(T))});
  }
  struct Entry {
    std::string name;
    Factory factory;
    std::type_index type;
  };
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

struct RuntimeOptions {
  std::uint64_t seed = 0;        // 0: seed from the clock
  bool deterministic = false;    // randomize() reseeds from the seeded sequence
  bool record_audio = false;     // keep an AudioEvent log
};

struct AudioEvent {
  enum Kind { play, stop, stop_asset, gain, pitch, master } kind = play;
  std::int64_t frame = 0;
  int sound = -1;
  SoundInst inst;
  int priority = 0;
  bool loop = false;
  double value = 0;  // gain, pitch or master gain
  double ms = 0;     // fade time
};

struct DrawState {
  int colour = 0;
  double alpha = 1;
  int font = -1;
  int halign = 0, valign = 0;
  bool tex_filter = false;
  int circle_precision = 24;
  int shader = -1;
};

enum class Phase { idle, animation, alarm, keyboard, mouse, step, draw, draw_end, draw_gui, draw_gui_end, room_change };

class Runtime {
 public:
  Runtime(std::shared_ptr<const DataFile> data, const ObjectRegistry& objects, Backend& backend,
          RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime the free functions act on: the one most recently started or stepped.
  static Runtime& current();
  static Runtime* current_or_null();
  void make_current();

  // Runs the game's start-up scripts, then enters the first room.
  void start(const std::function<void()>& global_scripts = {});
  // One frame: input, update, drawing, then any room change. False once the game has ended.
  bool frame();
  bool ended() const { return ended_; }
  std::int64_t frame_number() const { return frame_no_; }
  Phase phase() const { return phase_; }

  const DataFile& data() const { return *data_; }
  Backend& backend() { return backend_; }
  Mixer& mixer() { return mixer_; }
  Random& random() { return random_; }
  GlobalScope& globals() { return globals_; }
  const std::vector<AudioEvent>& audio_log() const { return audio_log_; }
  void clear_audio_log() { audio_log_.clear(); }

  // Game-side state kept per run (the game's typed globals, for instance).
  template <class T>
  T& user_state() {
    auto& p = user_[std::type_index(typeid(T))];
    if (!p) p = std::make_shared<T>();
    return *static_cast<T*>(p.get());
  }

  // --- objects and instances
  template <class T>
  Object object_of() const {
    auto it = type_to_object_.find(std::type_index(typeid(T)));
    return it == type_to_object_.end() ? Object() : Object(it->second);
  }
  Instance* create(real x, real y, Object obj, const std::string& layer, real depth);
  Instance* get(InstId id) const;
  // The game needs an instance of `obj` here and the data file placed none:
  // throws DataError naming the room and the object.
  [[noreturn]] void missing_instance(Object obj) const;
  void destroy(Instance* inst);
  // Instances of an object in instance order (destroyed ones skipped by callers).
  const std::vector<Instance*>& instances_of(Object obj) const;
  const std::vector<Instance*>& instance_order() const { return order_view_; }
  template <class F>
  void with(Object obj, F&& f) {
    if (obj.index < 0 || obj.index >= int(by_object_.size())) return;
    const auto& v = by_object_[std::size_t(obj.index)];
    for (std::size_t k = 0, n = v.size(); k < n; ++k) {
      Instance* i = v[k];
      if (!i->destroyed()) f(*i);
    }
  }
  int count(Object obj) const;
  Instance* find(Object obj, int n) const;
  InstId instance_position(real px, real py, Object obj) const;
  bool position_meeting(real px, real py, const Instance& inst) const;
  bool place_meeting(const Instance& self, real px, real py, Object obj) const;
  bool instance_bounds(const Instance& inst, double& l, double& t, double& r, double& b) const;
  bool instance_contains(const Instance& inst, double px, double py) const;

  // --- rooms
  Room room() const { return room_; }
  const RoomInfo& room_info() const;
  int room_width() const;
  int room_height() const;
  int room_speed() const;
  void room_goto(Room r);
  void room_restart();
  void game_end();

  // --- input
  real mouse_x() const;
  real mouse_y() const;
  real mouse_gui_x() const;
  real mouse_gui_y() const;
  bool mouse_held() const { return in_.left_held; }
  bool mouse_pressed() const { return in_.left_pressed; }
  bool mouse_released() const { return in_.left_released; }
  bool key_pressed(int key) const;
  void io_clear();

  // --- clock
  real current_time() const;  // whole ms since start
  real delta_time() const;    // µs of the last step

  // --- window and GUI
  void set_gui_size(int w, int h);
  int gui_width() const;
  int gui_height() const;
  void set_cursor_sprite(Sprite s) { cursor_sprite_ = s; }
  Sprite cursor_sprite() const { return cursor_sprite_; }
  void window_set_cursor(int cursor);
  void window_set_fullscreen(bool on) { backend_.set_fullscreen(on); }
  bool window_get_fullscreen() const { return backend_.fullscreen(); }
  // The letterboxed area of the window, in window pixels.
  struct Area {
    double x, y, w, h;
  };
  Area letterbox() const;

  // --- draw state and drawing
  DrawState& draw_state() { return ds_; }
  void set_alpha(double a);
  void submit(DrawCmd c);  // fills target, shader and filtering from the state
  void draw_sprite_ext(Sprite s, real frame, real x, real y, real xs, real ys, real rot, int col, real alpha);
  void draw_sprite_stretched_ext(Sprite s, real frame, real x, real y, real w, real h, int col, real alpha);
  void draw_text_ext(real x, real y, const std::string& text, real sep, real w);
  int font_index() const;             // the current font, or the data file's first
  const FontFace* font_face() const;  // that font's face

  // --- shaders and effects
  Uniform shader_get_uniform(Shader sh, std::string_view name) const;
  void shader_set_uniform_f(Uniform u, std::vector<float> values);
  Fx fx_create(std::string_view name);
  void layer_set_fx(std::string_view layer, Fx fx);
  void fx_set_parameter(Fx fx, std::string_view param, std::vector<float> values);
  // Effects alive now; they belong to the room they were made in.
  int fx_count() const { return int(effects_.size()); }

  // --- audio
  SoundInst audio_play_sound(Sound s, int priority, bool loop);
  void audio_sound_pitch(SoundInst s, real pitch);
  void audio_sound_gain(SoundInst s, real gain, real ms);
  real audio_sound_get_gain(SoundInst s) const;
  void audio_stop_sound(SoundInst s);
  void audio_stop_sound(Sound s);
  bool audio_is_playing(Sound s) const;
  bool audio_is_playing(SoundInst s) const;
  void audio_master_gain(real g);

 private:
  struct Layer {
    LayerInfo info;
    Fx fx;
  };
  struct InputState {
    double wx = 0, wy = 0;
    bool left_held = false, left_pressed = false, left_released = false;
    bool keys_held[256] = {};
    bool keys_pressed[256] = {};
  };
  struct Effect {
    Fx id;
    float tint[4] = {1, 1, 1, 1};
  };

  void read_input();
  bool update();     // false when a room change or game end cut the step short
  void draw_frame();
  void change_room();
  void enter_room(Room r);
  void reap();
  bool cut_short() const { return pending_ != Pending::none && phase_ != Phase::draw && phase_ != Phase::draw_end && phase_ != Phase::draw_gui && phase_ != Phase::draw_gui_end; }
  Instance* construct(Object obj, real x, real y, const std::string& layer, real depth);
  const Layer* layer(std::string_view name) const;
  Layer* layer(std::string_view name);
  Effect* effect(Fx fx);
  // Says once per room, layer and operation that the room has no such layer.
  void no_layer(const char* operation, std::string_view name);
  double now_ms() const;
  void log_audio(AudioEvent e);
  bool sprite_cmd(DrawKind kind, Sprite s, real frame, real px, real py, int col, real alpha, DrawCmd& c) const;

  std::shared_ptr<const DataFile> data_;
  Backend& backend_;
  RuntimeOptions options_;
  Mixer mixer_;
  Random random_;
  GlobalScope globals_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> user_;

  std::vector<ObjectRegistry::Factory> factories_;  // by object index
  std::unordered_map<std::type_index, int> type_to_object_;

  std::vector<std::unique_ptr<Instance>> order_;  // instance order
  std::vector<Instance*> order_view_;
  std::vector<std::vector<Instance*>> by_object_;
  std::unordered_map<std::int64_t, Instance*> by_id_;
  std::int64_t next_id_ = 100000;
  bool need_reap_ = false;

  Room room_;
  std::vector<Layer> layers_;
  std::vector<Effect> effects_;  // the current room's
  int next_fx_ = 0;              // handles are never reused, so a stale one finds nothing
  std::set<std::string> missing_layers_told_;

  enum class Pending { none, go, restart, end } pending_ = Pending::none;
  Room pending_room_;
  bool ended_ = false;
  bool started_ = false;
  Phase phase_ = Phase::idle;
  std::int64_t frame_no_ = 0;

  InputState in_;
  std::int64_t clock_us_ = 0, prev_clock_us_ = 0;

  int gui_w_ = -1, gui_h_ = -1;
  Sprite cursor_sprite_;
  DrawState ds_;
  std::map<int, std::map<int, std::vector<float>>> uniform_values_;  // shader -> slot -> values
  DrawTarget target_ = DrawTarget::room;

  std::vector<AudioEvent> audio_log_;
};

}  // namespace eng
