// The free functions game code calls, forwarded to the current runtime.
// Depends on runtime.h.
#include "platform/api.h"

#include <algorithm>

namespace eng {

// --- instances
Instance* instance_create_layer(real x, real y, const std::string& layer, Object obj) {
  // An empty layer name marks depth-based creation, as instance_create_depth passes it; the assert
  // does nothing in builds with NDEBUG.
  assert(!layer.empty() && "instance_create_layer needs a layer name");
  return rt().create(x, y, obj, layer, 0);
}
// Creates with no layer, using depth instead.
Instance* instance_create_depth(real x, real y, real depth, Object obj) { return rt().create(x, y, obj, "", depth); }
void instance_destroy(InstId id) { rt().destroy(rt().get(id)); }
void instance_destroy(Object obj) {
  // Each instance destroys itself through its own instance_destroy.
  rt().with(obj, [](Instance& i) { i.instance_destroy(); });
}
bool instance_exists(InstId id) { return rt().get(id) != nullptr; }
bool instance_exists(Object obj) { return rt().count(obj) > 0; }
int instance_number(Object obj) { return rt().count(obj); }
Instance* instance_find(Object obj, int n) { return rt().find(obj, n); }
InstId instance_position(real x, real y, Object obj) { return rt().instance_position(x, y, obj); }
bool position_meeting(real x, real y, InstId inst) {
  Instance* i = rt().get(inst);
  // An id whose instance is gone gives false without testing the position.
  return i && rt().position_meeting(x, y, *i);
}

// --- rooms and the game
Room room() { return rt().room(); }
int room_width() { return rt().room_width(); }
int room_height() { return rt().room_height(); }
int room_speed() { return rt().room_speed(); }
void room_goto(Room r) { rt().room_goto(r); }
void room_restart() { rt().room_restart(); }
void game_end() { rt().game_end(); }
void randomize() { rt().random().randomize(); }

// --- globals by name
Value variable_global_get(std::string_view name) { return rt().globals().get(name); }
// Globals are read and written by name through rt().globals().
bool variable_global_exists(std::string_view name) { return rt().globals().exists(name); }
void variable_global_set(std::string_view name, const Value& v) { rt().globals().set(name, v); }

// --- assets
AssetIndex asset_get_index(std::string_view name) {
  // names maps a name to its kind and index; an unknown name gives kind none and index -1.
  const auto& names = rt().data().names;
  auto it = names.find(name);
  if (it == names.end()) return AssetIndex{AssetKind::none, -1};
  return AssetIndex{it->second.first, it->second.second};
}
bool sprite_exists(Sprite s) { return rt().data().sprite(s) != nullptr; }
int sprite_get_width(Sprite s) {
  const SpriteAsset* a = rt().data().sprite(s);
  // A missing sprite gives width, height and frame count 0 instead of failing.
  return a ? a->width : 0;
}
int sprite_get_height(Sprite s) {
  const SpriteAsset* a = rt().data().sprite(s);
  return a ? a->height : 0;
}
int sprite_get_number(Sprite s) {
  const SpriteAsset* a = rt().data().sprite(s);
  return a ? a->frame_count() : 0;
}

// --- random
int irandom(int n) { return rt().random().irandom(n); }
int irandom_range(int a, int b) { return rt().random().irandom_range(a, b); }
real random_range(real a, real b) { return rt().random().random_range(a, b); }

// --- drawing
void draw_set_colour(int c) { rt().draw_state().colour = c & 0xFFFFFF; }
int draw_get_colour() { return rt().draw_state().colour; }
// Alpha is set through set_alpha, while draw_get_alpha reads it back from draw_state().alpha.
void draw_set_alpha(real a) { rt().set_alpha(a); }
real draw_get_alpha() { return rt().draw_state().alpha; }
// Only the font's index is kept in the draw state.
void draw_set_font(Font f) { rt().draw_state().font = f.index; }
void draw_set_halign(int a) { rt().draw_state().halign = a; }
void draw_set_valign(int a) { rt().draw_state().valign = a; }
// The precision is clamped to 4..64: 100 becomes 64 and 2 becomes 4.
void draw_set_circle_precision(int n) { rt().draw_state().circle_precision = std::clamp(n, 4, 64); }
void gpu_set_tex_filter(bool on) { rt().draw_state().tex_filter = on; }
bool gpu_get_tex_filter() { return rt().draw_state().tex_filter; }

void draw_sprite(Sprite s, real frame, real x, real y) {
  // Draws at scale 1, with no rotation, colour 16777215 and the current draw alpha, so the draw
  // colour does not apply.
  rt().draw_sprite_ext(s, frame, x, y, 1, 1, 0, 16777215, rt().draw_state().alpha);
}
void draw_sprite_ext(Sprite s, real frame, real x, real y, real xs, real ys, real rot, int col, real alpha) {
  rt().draw_sprite_ext(s, frame, x, y, xs, ys, rot, col, alpha);
}
void draw_sprite_stretched(Sprite s, real frame, real x, real y, real w, real h) {
  // Like draw_sprite, this takes only the alpha from the draw state.
  rt().draw_sprite_stretched_ext(s, frame, x, y, w, h, 16777215, rt().draw_state().alpha);
}
void draw_sprite_stretched_ext(Sprite s, real frame, real x, real y, real w, real h, int col, real alpha) {
  rt().draw_sprite_stretched_ext(s, frame, x, y, w, h, col, alpha);
}
// Uses -1 for both separation and width, the same values string_width and string_height measure
// with, so measured and drawn text match.
void draw_text(real x, real y, const std::string& text) { rt().draw_text_ext(x, y, text, -1, -1); }
void draw_text_ext(real x, real y, const std::string& text, real sep, real w) { rt().draw_text_ext(x, y, text, sep, w); }

namespace {
// Fills the fields every shape shares, including the current draw colour and alpha; callers add
// the kind-specific fields and submit.
DrawCmd shape(DrawKind k, real x1, real y1, real x2, real y2) {
  DrawCmd c;
  c.kind = k;
  c.x = x1;
  c.y = y1;
  c.x2 = x2;
  c.y2 = y2;
  c.colour = rt().draw_state().colour;
  c.alpha = rt().draw_state().alpha;
  return c;
}
}  // namespace

void draw_rectangle(real x1, real y1, real x2, real y2, bool outline) {
  DrawCmd c = shape(DrawKind::rect, x1, y1, x2, y2);
  c.outline = outline;
  rt().submit(std::move(c));
}
void draw_roundrect_ext(real x1, real y1, real x2, real y2, real rx, real ry, bool outline) {
  DrawCmd c = shape(DrawKind::roundrect, x1, y1, x2, y2);
  c.rx = rx;
  c.ry = ry;
  c.outline = outline;
  rt().submit(std::move(c));
}
void draw_line_width(real x1, real y1, real x2, real y2, real w) {
  DrawCmd c = shape(DrawKind::line, x1, y1, x2, y2);
  c.w = w;
  rt().submit(std::move(c));
}
void draw_surface_ext(Surface s, real x, real y, real xs, real ys, real rot, int col, real alpha) {
  // The alpha is clamped to 0..1, so 1.5 draws as 1; width and height come from the letterbox.
  assert(s == application_surface && "the application surface is the only surface");
  DrawCmd c;
  c.kind = DrawKind::surface;
  c.x = x;
  c.y = y;
  c.xscale = xs;
  c.yscale = ys;
  c.angle = rot;
  c.colour = col;
  c.alpha = std::clamp(double(alpha), 0.0, 1.0);
  c.w = surface_get_width(s);
  c.h = surface_get_height(s);
  rt().submit(std::move(c));
}
// The surface argument is ignored; the size is the letterbox's, rounded to the nearest integer,
// with halves rounded away from zero, so 1279.5 gives 1280.
int surface_get_width(Surface) { return int(std::lround(rt().letterbox().w)); }
int surface_get_height(Surface) { return int(std::lround(rt().letterbox().h)); }

namespace {
TextLayout measure(const std::string& text, real sep, real w) {
  // Measures with the runtime's current font face; with none, a default TextLayout is returned.
  const FontFace* f = rt().font_face();
  return f ? layout_text(*f, text, sep, w) : TextLayout{};
}
}  // namespace

real string_width(const std::string& text) { return measure(text, -1, -1).width; }
real string_height(const std::string& text) { return measure(text, -1, -1).height; }
real string_width_ext(const std::string& text, real sep, real w) { return measure(text, sep, w).width; }
real string_height_ext(const std::string& text, real sep, real w) { return measure(text, sep, w).height; }

void shader_set(Shader sh) { rt().draw_state().shader = sh.index; }
// -1 is what shader_reset stores in place of a shader index.
void shader_reset() { rt().draw_state().shader = -1; }
Uniform shader_get_uniform(Shader sh, std::string_view name) { return rt().shader_get_uniform(sh, name); }
void shader_set_uniform_f(Uniform u, std::initializer_list<float> values) { rt().shader_set_uniform_f(u, values); }

Fx fx_create(std::string_view name) { return rt().fx_create(name); }
void layer_set_fx(std::string_view layer, Fx fx) { rt().layer_set_fx(layer, fx); }
void fx_set_parameter(Fx fx, std::string_view param, std::initializer_list<float> values) {
  rt().fx_set_parameter(fx, param, values);
}

// --- window and GUI
void display_set_gui_size(int w, int h) { rt().set_gui_size(w, h); }
int display_get_gui_width() { return rt().gui_width(); }
int display_get_gui_height() { return rt().gui_height(); }
void window_set_cursor(int cursor) { rt().window_set_cursor(cursor); }
void cursor_sprite(Sprite s) { rt().set_cursor_sprite(s); }
void window_set_fullscreen(bool on) { rt().window_set_fullscreen(on); }
bool window_get_fullscreen() { return rt().window_get_fullscreen(); }

// --- input
real mouse_x() { return rt().mouse_x(); }
real mouse_y() { return rt().mouse_y(); }
// The device number is ignored; both functions report the one mouse.
real device_mouse_x_to_gui(int) { return rt().mouse_gui_x(); }
real device_mouse_y_to_gui(int) { return rt().mouse_gui_y(); }
// Only the left button is recognised; any other button number gives false.
bool mouse_check_button(int button) { return button == mb_left && rt().mouse_held(); }
bool mouse_check_button_pressed(int button) { return button == mb_left && rt().mouse_pressed(); }
bool mouse_check_button_released(int button) { return button == mb_left && rt().mouse_released(); }
bool keyboard_check_pressed(int key) { return rt().key_pressed(key); }
void io_clear() { rt().io_clear(); }

// --- audio
SoundInst audio_play_sound(Sound s, int priority, bool loop) { return rt().audio_play_sound(s, priority, loop); }
void audio_sound_pitch(SoundInst s, real pitch) { rt().audio_sound_pitch(s, pitch); }
void audio_sound_gain(SoundInst s, real gain, real ms) { rt().audio_sound_gain(s, gain, ms); }
real audio_sound_get_gain(SoundInst s) { return rt().audio_sound_get_gain(s); }
void audio_stop_sound(SoundInst s) { rt().audio_stop_sound(s); }
void audio_stop_sound(Sound s) { rt().audio_stop_sound(s); }
bool audio_is_playing(Sound s) { return rt().audio_is_playing(s); }
bool audio_is_playing(SoundInst s) { return rt().audio_is_playing(s); }
void audio_master_gain(real g) { rt().audio_master_gain(g); }

// --- clock
real current_time() { return rt().current_time(); }
real delta_time() { return rt().delta_time(); }

}  // namespace eng
