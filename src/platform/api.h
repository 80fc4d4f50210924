// The operations game code calls, as free functions on the current runtime,
// under the names the game's design uses.
#pragma once

#include <cassert>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"

namespace eng {

// Each free function goes through Runtime::current() at call time, so it acts on whichever runtime
// is current then.
inline Runtime& rt() { return Runtime::current(); }

// Key codes and cursors.
inline constexpr int vk_escape = 27, vk_space = 32, vk_left = 37, vk_up = 38, vk_right = 39, vk_down = 40;
inline constexpr int cr_none = -1, cr_default = 0;
inline constexpr int fa_left = 0, fa_center = 1, fa_right = 2;
inline constexpr int fa_top = 0, fa_middle = 1, fa_bottom = 2;
// The only surface that draw_surface_ext accepts.
inline constexpr Surface application_surface{0};

// --- instances
template <class T>
Object object() { return rt().object_of<T>(); }

Instance* instance_create_layer(real x, real y, const std::string& layer, Object obj);
Instance* instance_create_depth(real x, real y, real depth, Object obj);
template <class T>
T* instance_create_layer(real x, real y, const std::string& layer) {
  // The cast trusts that the runtime built an instance of T's object; nothing here checks the
  // type.
  return static_cast<T*>(instance_create_layer(x, y, layer, object<T>()));
}
template <class T>
T* instance_create_depth(real x, real y, real depth) {
  return static_cast<T*>(instance_create_depth(x, y, depth, object<T>()));
}
void instance_destroy(InstId id);
void instance_destroy(Object obj);  // every instance of it
template <class T>
void instance_destroy() { instance_destroy(object<T>()); }
bool instance_exists(InstId id);
bool instance_exists(Object obj);
template <class T>
bool instance_exists() { return instance_exists(object<T>()); }
int instance_number(Object obj);
template <class T>
int instance_number() { return instance_number(object<T>()); }
Instance* instance_find(Object obj, int n);
// n counts instances of the object from 0 in instance order; find<T>() asks for n = 0.
template <class T>
T* instance_find(int n) { return static_cast<T*>(instance_find(object<T>(), n)); }
// The first instance of T, or nullptr.
template <class T>
T* find() { return instance_find<T>(0); }
// The first instance of T, which the game needs here; a data file that did
// not place one ends the game with DataError.
template <class T>
T& the() {
  T* t = find<T>();
  // When no instance exists, missing_instance is called with T's object before anything is
  // dereferenced.
  if (!t) rt().missing_instance(object<T>());
  return *t;
}
// The instance behind an id, if it still exists and is a T.
template <class T>
T* instance_get(InstId id) {
  Instance* i = rt().get(id);
  // The object must match exactly, so an id of another object gives nullptr, as does a destroyed
  // one.
  return i && i->object_index() == object<T>() ? static_cast<T*>(i) : nullptr;
}
// Untyped lookup: gives any live instance, or nullptr.
inline Instance* instance_get(InstId id) { return rt().get(id); }
// Runs f(T&) for every instance of T, in instance order.
template <class T, class F>
void with(F&& f) {
  // Each instance is cast to T& before f sees it, so f can reach T's fields directly.
  rt().with(object<T>(), [&](Instance& i) { f(static_cast<T&>(i)); });
}
InstId instance_position(real x, real y, Object obj);
template <class T>
InstId instance_position(real x, real y) { return instance_position(x, y, object<T>()); }
bool position_meeting(real x, real y, InstId inst);

template <class T>
bool Instance::place_meeting(real px, real py) const { return place_meeting(px, py, object<T>()); }

// --- rooms and the game
Room room();
int room_width();
int room_height();
int room_speed();
void room_goto(Room r);
void room_restart();
void game_end();
void randomize();

// --- globals by name
Value variable_global_get(std::string_view name);
bool variable_global_exists(std::string_view name);
void variable_global_set(std::string_view name, const Value& v);

// --- assets
struct AssetIndex {
  AssetKind kind;
  // -1, with kind none, when asset_get_index finds no such name.
  int index;
};
AssetIndex asset_get_index(std::string_view name);
bool sprite_exists(Sprite s);
int sprite_get_width(Sprite s);
int sprite_get_height(Sprite s);
int sprite_get_number(Sprite s);

// --- random
int irandom(int n);
int irandom_range(int a, int b);
real random_range(real a, real b);
template <class T>
T choose(std::initializer_list<T> options) {
  // The runtime's pick chooses an index from the list's size, and that element is returned by
  // value; choose({0, 1}) gives 0 or 1.
  return options.begin()[rt().random().pick(options.size())];
}

// --- drawing
void draw_set_colour(int c);
// The American spellings forward to the same functions.
inline void draw_set_color(int c) { draw_set_colour(c); }
int draw_get_colour();
inline int draw_get_color() { return draw_get_colour(); }
void draw_set_alpha(real a);
real draw_get_alpha();
void draw_set_font(Font f);
void draw_set_halign(int a);
void draw_set_valign(int a);
void draw_set_circle_precision(int n);
void gpu_set_tex_filter(bool on);
bool gpu_get_tex_filter();

void draw_sprite(Sprite s, real frame, real x, real y);
void draw_sprite_ext(Sprite s, real frame, real x, real y, real xs, real ys, real rot, int col, real alpha);
void draw_sprite_stretched(Sprite s, real frame, real x, real y, real w, real h);
void draw_sprite_stretched_ext(Sprite s, real frame, real x, real y, real w, real h, int col, real alpha);
void draw_text(real x, real y, const std::string& text);
void draw_text_ext(real x, real y, const std::string& text, real sep, real w);
void draw_rectangle(real x1, real y1, real x2, real y2, bool outline);
void draw_roundrect_ext(real x1, real y1, real x2, real y2, real rx, real ry, bool outline);
void draw_line_width(real x1, real y1, real x2, real y2, real w);
void draw_surface_ext(Surface s, real x, real y, real xs, real ys, real rot, int col, real alpha);
int surface_get_width(Surface s);
int surface_get_height(Surface s);

real string_width(const std::string& text);
real string_height(const std::string& text);
real string_width_ext(const std::string& text, real sep, real w);
real string_height_ext(const std::string& text, real sep, real w);

void shader_set(Shader sh);
void shader_reset();
Uniform shader_get_uniform(Shader sh, std::string_view name);
void shader_set_uniform_f(Uniform u, std::initializer_list<float> values);

Fx fx_create(std::string_view name);
void layer_set_fx(std::string_view layer, Fx fx);
void fx_set_parameter(Fx fx, std::string_view param, std::initializer_list<float> values);

// --- window and GUI
void display_set_gui_size(int w, int h);
int display_get_gui_width();
int display_get_gui_height();
void window_set_cursor(int cursor);
void cursor_sprite(Sprite s);
void window_set_fullscreen(bool on);
bool window_get_fullscreen();

// --- input (left button only, as the game uses)
real mouse_x();
real mouse_y();
real device_mouse_x_to_gui(int device);
real device_mouse_y_to_gui(int device);
// The default 1 is written as a literal because mb_left is declared only below; it has the same
// value.
bool mouse_check_button(int button = 1);
bool mouse_check_button_pressed(int button = 1);
bool mouse_check_button_released(int button = 1);
inline constexpr int mb_left = 1;
bool keyboard_check_pressed(int key);
// What io_clear resets is decided by the runtime.
void io_clear();

// --- audio
SoundInst audio_play_sound(Sound s, int priority, bool loop);
void audio_sound_pitch(SoundInst s, real pitch);
void audio_sound_gain(SoundInst s, real gain, real ms);
real audio_sound_get_gain(SoundInst s);
void audio_stop_sound(SoundInst s);
void audio_stop_sound(Sound s);
bool audio_is_playing(Sound s);
bool audio_is_playing(SoundInst s);
void audio_master_gain(real g);

// --- clock
real current_time();
real delta_time();

}  // namespace eng
