// The window, its GL context, input, the clock and each frame: application surface, letterbox, read-back, pacing.
// Depends on SDL2, SDL2_image (PNG), gl.h and the renderer.
#include "platform/backend/sdl_gl/window_backend.h"

#include <SDL_image.h>

#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <thread>

namespace eng {

namespace {

// Beyond this the atlas starts again at the next frame, keeping only what is
// drawn; at a room change already beyond the smaller one, so the pictures of
// rooms left behind go rather than pile up.
constexpr std::size_t atlas_budget = std::size_t(128) << 20;
constexpr std::size_t room_budget = std::size_t(64) << 20;
// At most this many steps are run back to back to catch up after a stall.
constexpr int max_catch_up = 4;
constexpr auto step = std::chrono::nanoseconds(1000000000LL / 60);

int virtual_key(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    default: break;
  }
  if (k >= SDLK_a && k <= SDLK_z) return int(k - SDLK_a) + 'A';
  if (k >= SDLK_0 && k <= SDLK_9) return int(k);
  return 0;
}

#if defined(__linux__)
// Mesa unloads its driver when the display closes, and what only the
// driver's globals still point to then reads as leaked under the sanitizers.
// Pinned, the driver stays for the life of the process (and a later window
// opens faster).
void pin_gl_driver() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so")) {
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        }
        return 0;
      },
      &drivers);
  for (const auto& d : drivers) dlopen(d.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void pin_gl_driver() {}
#endif

}  // namespace

#if defined(__linux__)
void say_when_the_x_server_is_lost() {
  // Looked up rather than linked: only SDL's x11 driver loads Xlib.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return;
  using Handler = int (*)(void*);
  auto set = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetIOErrorHandler"));
  if (set) {
    set([](void*) -> int {
      const int e = errno;
      std::fprintf(stderr, "%s: lost the connection to the X server%s%s\n", program_invocation_short_name,
                   e && e != EAGAIN ? ": " : "", e && e != EAGAIN ? std::strerror(e) : "");
      // Not exit(): whatever runs at exit would talk to the server that is gone.
      _exit(1);
    });
  }
  dlclose(xlib);
}
#else
void say_when_the_x_server_is_lost() {}
#endif

bool save_png(const Image& img, const std::string& path, std::string& why) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(img.rgba.data()), img.w, img.h, 32,
                                                      img.w * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!s || IMG_SavePNG(s, path.c_str()) != 0) {
    why = SDL_GetError();
    SDL_FreeSurface(s);
    return false;
  }
  SDL_FreeSurface(s);
  return true;
}

WindowBackend::WindowBackend(const WindowOptions& opt) : start_(std::chrono::steady_clock::now()) {
  next_frame_ = start_;
  // Without a display SDL falls back to drivers that show nothing, and the
  // game would run unseen: those count as no display unless asked for by name.
  const bool chosen = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  // A busy X server now and then refuses a connection for a moment, so the
  // display gets a few tries.
  std::string why;
  for (int attempt = 0;; ++attempt) {
#if defined(__linux__)
    // Probing Wayland with nowhere to look prints libwayland's complaint.
    // (SDL_Quit forgets hints, so this is said on every try.)
    if (!chosen && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("XDG_RUNTIME_DIR")) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
    }
#endif
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      why = std::string(" (") + SDL_GetError() + ")";
    } else {
      const std::string driver = SDL_GetCurrentVideoDriver();
      if (chosen || (driver != "offscreen" && driver != "dummy")) break;
      SDL_Quit();
      why.clear();
    }
    if (attempt == 2) throw WindowError("no display to open the window on" + why);
    SDL_Delay(50);
  }
  auto fail = [this](const std::string& what) {
    const std::string message = what + " (" + SDL_GetError() + ")";
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    throw WindowError(message);
  };
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  window_ = SDL_CreateWindow("СУНДРИК", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt.width, opt.height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) fail("cannot open the window");
  SDL_SetWindowMinimumSize(window_, 320, 180);
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) fail("no OpenGL 3.3 on this display");
  SDL_GL_MakeCurrent(window_, context_);
  std::string missing = gl::load();
  if (!missing.empty()) fail("the OpenGL driver lacks " + missing);
  pin_gl_driver();
  say_when_the_x_server_is_lost();
  // Adaptive vsync where the driver has it, then plain vsync, then none.
  if (SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
  renderer_ = std::make_unique<Renderer>();
  atlas_ = std::make_unique<Atlas>(1024);
  update_size();
}

WindowBackend::~WindowBackend() {
  audio_.reset();
  for (GLuint p : programs_) {
    if (p) gl::DeleteProgram(p);
  }
  glyphs_.reset();
  sprites_.reset();
  pictures_.reset();
  atlas_.reset();
  renderer_.reset();
  if (surface_fbo_) gl::DeleteFramebuffers(1, &surface_fbo_);
  if (surface_tex_) gl::DeleteTextures(1, &surface_tex_);
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void WindowBackend::open_shared(std::shared_ptr<const DataFile> data, Mixer& mixer) {
  data_owner_ = data;
  open(*data, mixer);
}

void WindowBackend::open(const DataFile& data, Mixer& mixer) {
  data_ = &data;
  if (pictures_ && &pictures_->data() != &data) pictures_.reset();
  if (!pictures_) {
    // Without shared ownership the caller keeps the data alive for the backend's life.
    std::shared_ptr<const DataFile> keep =
        data_owner_ ? data_owner_ : std::shared_ptr<const DataFile>(std::shared_ptr<const DataFile>(), &data);
    pictures_ = std::make_unique<PictureWorker>(keep, std::min(4096, atlas_->max_texture()));
  }
  sprites_ = std::make_unique<SpriteCache>(data, *atlas_, pictures_.get());
  glyphs_ = std::make_unique<GlyphCache>(*atlas_);
  // Shaders are built when first used: most rooms use none.
  programs_.assign(data.shaders.size(), 0);
  built_.assign(data.shaders.size(), false);
  audio_ = std::make_unique<AudioDevice>(mixer, [this] { return double(clock_us()) / 1000.0; });
}

GLuint WindowBackend::program(int shader) {
  if (shader < 0 || shader >= int(programs_.size()) || !data_->shaders[std::size_t(shader)]) return 0;
  const std::size_t k = std::size_t(shader);
  if (built_[k]) return programs_[k];
  built_[k] = true;
  const ShaderAsset& sh = *data_->shaders[k];
  std::string log;
  renderer_->flush();
  programs_[k] = renderer_->build(sh.fragment_source, log);
  if (!programs_[k]) {
    std::fprintf(stderr, "sundrik: warning: shader %s does not build, drawn without it: %s\n", sh.name.c_str(),
                 log.c_str());
  }
  return programs_[k];
}

void WindowBackend::room_ahead(int room) {
  entering_ = room;
  request_room(room);
}

void WindowBackend::request_room(int room) {
  if (!pictures_ || !sprites_) return;
  for (const PictureKey& k : room_pictures(*data_, Room(room), dw_, dh_)) {
    const SpriteAsset* s = data_->sprite(Sprite(k.sprite));
    if (!sprites_->has(*s, k.frame, k.bx, k.by)) pictures_->request(k);
  }
  if (const RoomInfo* r = data_->room(Room(room))) {
    for (const PlacedInstance& p : r->instances) {
      Sprite sprite = p.sprite;
      if (const ObjectInfo* o = data_->object(p.object); sprite.none() && o) sprite = o->sprite;
      if (!sprite.none()) pictures_->request_masks(sprite.index);
    }
  }
}

void WindowBackend::wait_for_pictures() {
  if (!pictures_) return;
  pictures_->wait_idle();
  sprites_->take_finished();
}

int WindowBackend::rasterised_pictures() const {
  return (sprites_ ? sprites_->rasterised() : 0) + (glyphs_ ? glyphs_->rasterised() : 0);
}

void WindowBackend::update_size() {
  int pw = 1, ph = 1, ww = 1, wh = 1;
  SDL_GL_GetDrawableSize(window_, &pw, &ph);
  SDL_GetWindowSize(window_, &ww, &wh);
  dw_ = std::max(1, pw);
  dh_ = std::max(1, ph);
  point_scale_x_ = double(dw_) / std::max(1, ww);
  point_scale_y_ = double(dh_) / std::max(1, wh);
}

std::vector<InputEvent> WindowBackend::poll_input() {
  std::vector<InputEvent> out;
  SDL_Event e;
  auto at = [this](int x, int y, InputEvent::Kind k) {
    InputEvent ev;
    ev.kind = k;
    ev.x = x * point_scale_x_;
    ev.y = y * point_scale_y_;
    return ev;
  };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        out.push_back(InputEvent{InputEvent::quit});
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) out.push_back(InputEvent{InputEvent::quit});
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) update_size();
        break;
      case SDL_MOUSEMOTION:
        out.push_back(at(e.motion.x, e.motion.y, InputEvent::mouse_move));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
          out.push_back(at(e.button.x, e.button.y,
                           e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::left_down : InputEvent::left_up));
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (!e.key.repeat) {
          if (int k = virtual_key(e.key.keysym.sym)) {
            InputEvent ev;
            ev.kind = e.type == SDL_KEYDOWN ? InputEvent::key_down : InputEvent::key_up;
            ev.key = k;
            out.push_back(ev);
          }
        }
        break;
      default:
        break;
    }
  }
  update_size();  // fullscreen toggles may resize without an event yet
  return out;
}

std::int64_t WindowBackend::clock_us() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
}

void WindowBackend::end_frame() {
  // A frame cut short by a room change drew nothing; the last one stays up.
  if (drew_) {
    SDL_GL_SwapWindow(window_);
    drew_ = false;
    if (first_frame_ms_ < 0) first_frame_ms_ = double(clock_us()) / 1000.0;
  }
  // Sixty steps a second whatever the display's refresh; after a stall a few
  // steps run back to back, then the debt is dropped.
  next_frame_ += step;
  const auto now = std::chrono::steady_clock::now();
  if (now > next_frame_ + max_catch_up * step) {
    next_frame_ = now;
  } else if (now < next_frame_) {
    std::this_thread::sleep_until(next_frame_);
  }
}

void WindowBackend::ensure_surface(int w, int h) {
  if (surface_fbo_ && w == sw_ && h == sh_) return;
  renderer_->flush();
  surface_tex_ = gl::make_texture(surface_tex_, w, h, GL_NEAREST);
  if (!surface_fbo_) gl::GenFramebuffers(1, &surface_fbo_);
  gl::BindFramebuffer(GL_FRAMEBUFFER, surface_fbo_);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface_tex_, 0);
  const GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
  assert(status == GL_FRAMEBUFFER_COMPLETE && "an RGBA8 colour attachment is always renderable");
  (void)status;
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  sw_ = w;
  sh_ = h;
}

void WindowBackend::begin_draw(const FrameInfo& f) {
  assert(!drawing_ && "begin_draw pairs with finish_draw");
  drawing_ = true;
  presented_ = false;
  drew_ = true;
  renderer_->reset_counts();
  drawn_text_.clear();
  if (entering_ >= 0) {
    // What the room left behind asked for and has not got is not wanted now.
    pictures_->drop_pictures(room_pictures(*data_, Room(entering_), dw_, dh_));
  }
  if (atlas_->bytes() > (entering_ >= 0 ? room_budget : atlas_budget)) {
    renderer_->flush();
    atlas_->reset();
    sprites_->clear();
    glyphs_->clear();
    bound_page_ = -1;
    if (entering_ >= 0) request_room(entering_);
  }
  entering_ = -1;
  sprites_->take_finished();
  // The application surface is the letterbox, pixel for pixel, so presenting
  // it is a plain copy and nothing drawn into it is ever scaled up.
  const int rw = std::max(1, f.room_width), rh = std::max(1, f.room_height);
  const double s = std::min(double(dw_) / rw, double(dh_) / rh);
  const int w = std::max(1, int(std::lround(rw * s))), h = std::max(1, int(std::lround(rh * s)));
  ensure_surface(w, h);
  lx_ = (dw_ - w) / 2;
  ly_ = (dh_ - h) / 2;
  const int gw = f.gui_width > 0 ? f.gui_width : w, gh = f.gui_height > 0 ? f.gui_height : h;
  room_ = Xform{double(w) / rw, double(h) / rh, 0, 0};
  gui_ = Xform{double(w) / gw, double(h) / gh, double(lx_), double(ly_)};
  window_xf_ = Xform{};
  renderer_->blend(Blend::normal);
  renderer_->program(0);
  renderer_->target(surface_fbo_, sw_, sh_);
  const int bg = f.background_colour;
  renderer_->clear(float(bg & 255) / 255.0f, float((bg >> 8) & 255) / 255.0f, float((bg >> 16) & 255) / 255.0f);
}

void WindowBackend::present_room() {
  assert(drawing_ && "present_room comes between begin_draw and finish_draw");
  renderer_->target(0, dw_, dh_);
  renderer_->clear(0, 0, 0);  // the bars around the letterbox
  renderer_->program(0);
  renderer_->blend(Blend::normal);
  renderer_->texture(surface_tex_, false);
  bound_page_ = -1;
  // The surface's first row is the room's bottom.
  renderer_->rect(float(lx_), float(ly_), float(lx_ + sw_), float(ly_ + sh_), 0, 1, 1, 0, Paint{});
  presented_ = true;
}

void WindowBackend::finish_draw() {
  assert(drawing_ && "finish_draw follows begin_draw");
  if (!presented_) present_room();
  renderer_->flush();
  stats_.draw_calls = renderer_->draw_calls();
  stats_.triangles = renderer_->triangles();
  if (capture_) {
    frame_.w = dw_;
    frame_.h = dh_;
    frame_.rgba.assign(std::size_t(dw_) * std::size_t(dh_) * 4, 0);
    std::vector<std::uint8_t> rows(frame_.rgba.size());
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, dw_, dh_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const std::size_t row = std::size_t(dw_) * 4;
    for (int y = 0; y < dh_; ++y) {
      std::copy_n(rows.data() + std::size_t(dh_ - 1 - y) * row, row, frame_.rgba.data() + std::size_t(y) * row);
    }
  }
  drawing_ = false;
  patient_ = false;
}

void WindowBackend::set_fullscreen(bool on) {
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  update_size();
}

bool WindowBackend::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

void WindowBackend::show_system_cursor(bool on) { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

}  // namespace eng
