// The runtime's draw commands as triangles: sprites, shapes, lines, text, the application surface, the layer tint.
// Depends on the window backend's caches and renderer.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "platform/backend/sdl_gl/window_backend.h"
#include "platform/real.h"

namespace eng {

namespace {

bool axis_aligned(double angle) { return std::fmod(angle, 360.0) == 0.0; }

// Whole pixels for an axis-aligned edge pair: the start rounds and the size
// rounds, so a moving picture keeps its size and lands on texel centres.
void snap(double a, double b, float& out_a, float& out_b) {
  const double s = std::round(a);
  out_a = float(s);
  out_b = float(s + std::round(b - a));
}

}  // namespace

const WindowBackend::Xform& WindowBackend::aim(DrawTarget t) {
  switch (t) {
    case DrawTarget::room:
      renderer_->target(surface_fbo_, sw_, sh_);
      return room_;
    case DrawTarget::gui:
      renderer_->target(0, dw_, dh_);
      return gui_;
    case DrawTarget::window:
      break;
  }
  renderer_->target(0, dw_, dh_);
  return window_xf_;
}

void WindowBackend::textured(const Region& r, bool linear) {
  renderer_->texture(atlas_->texture(r.page), linear);
  bound_page_ = r.page;
  drawn_region_ = r;
}

Region WindowBackend::shape_texture() {
  // Shapes sample the white block of the page already bound, so they join its batch.
  const Region w = atlas_->white(bound_page_);
  renderer_->texture(atlas_->texture(w.page), renderer_->bound_linear());
  bound_page_ = w.page;
  return w;
}

void WindowBackend::submit(const DrawCmd& c) {
  assert(drawing_ && "draw commands come between begin_draw and finish_draw");
  const Xform& xf = aim(c.target);
  if (c.kind == DrawKind::tint) {
    draw_tint(c, c.target);
    return;
  }
  const int sh = c.shader.shader;
  const GLuint prog = program(sh);
  if (!prog) {
    draw(c, xf);
    return;
  }
  // Uniforms belong to this one draw, so it is a batch of its own.
  renderer_->program(prog);
  gl::UseProgram(prog);
  for (const auto& [name, v] : c.shader.uniforms) {
    const GLint at = gl::GetUniformLocation(prog, name.c_str());
    switch (v.size()) {
      case 1: gl::Uniform1f(at, v[0]); break;
      case 2: gl::Uniform2f(at, v[0], v[1]); break;
      case 3: gl::Uniform3f(at, v[0], v[1], v[2]); break;
      case 4: gl::Uniform4f(at, v[0], v[1], v[2], v[3]); break;
      default: break;
    }
  }
  drawn_region_ = Region{};
  draw(c, xf);
  // Where the drawn picture lies on its page, so a shader that looks around a
  // texel can keep to the picture and never read a neighbour on the atlas.
  const GLint region = gl::GetUniformLocation(prog, "u_region");
  if (region >= 0) {
    const Region& r = drawn_region_;
    gl::Uniform4f(region, r.u0, r.v0, r.u1, r.v1);
  }
  renderer_->flush();
  renderer_->program(0);
}

void WindowBackend::draw(const DrawCmd& c, const Xform& xf) {
  switch (c.kind) {
    case DrawKind::sprite: draw_sprite(c, xf); break;
    case DrawKind::sprite_stretched:
      draw_stretched(c.sprite, c.frame, c.x, c.y, c.w, c.h, c.colour, c.alpha, c.tex_filter, xf);
      break;
    case DrawKind::background:
      if (data_->sprite(Sprite(c.sprite))) {
        draw_stretched(c.sprite, 0, c.x, c.y, c.w, c.h, 0xFFFFFF, 1, c.tex_filter, xf);
      } else {
        DrawCmd fill = c;
        fill.x2 = c.x + c.w;
        fill.y2 = c.y + c.h;
        fill.alpha = 1;
        fill.outline = false;
        draw_rect(fill, xf);
      }
      break;
    case DrawKind::rect: draw_rect(c, xf); break;
    case DrawKind::roundrect: draw_roundrect(c, xf); break;
    case DrawKind::line: draw_line(c, xf); break;
    case DrawKind::text: draw_text(c, xf); break;
    case DrawKind::surface: draw_surface(c, xf); break;
    case DrawKind::tint: break;  // handled before
  }
}

void WindowBackend::draw_sprite(const DrawCmd& c, const Xform& xf) {
  const SpriteAsset* s = data_->sprite(Sprite(c.sprite));
  if (!s || c.frame < 0 || c.frame >= s->frame_count() || c.alpha <= 0) return;
  const double ax = std::abs(c.xscale), ay = std::abs(c.yscale);
  if (ax == 0 || ay == 0) return;
  const Region r = sprites_->get(*s, c.frame, xf.sx * ax, xf.sy * ay, patient_);
  if (!r.valid()) return;  // on its way
  // Point sampling only where the game asked for it and the picture is as
  // dense as the draw: dropping texels of our own rounding, or a stand-in
  // scaled up, would show.
  const double pw = s->width * xf.sx * ax, ph = s->height * xf.sy * ay;
  textured(r, c.tex_filter || std::abs(r.w - pw) > 0.5 || std::abs(r.h - ph) > 0.5);
  const Paint p = Paint::of(c.colour, c.alpha);
  // The frame's box about its origin, scaled (a negative scale mirrors).
  const double l = -s->xorigin * c.xscale, rr = (s->width - s->xorigin) * c.xscale;
  const double t = -s->yorigin * c.yscale, b = (s->height - s->yorigin) * c.yscale;
  if (axis_aligned(c.angle)) {
    float x0, x1, y0, y1;
    snap(xf.x(c.x + l), xf.x(c.x + rr), x0, x1);
    snap(xf.y(c.y + t), xf.y(c.y + b), y0, y1);
    renderer_->rect(x0, y0, x1, y1, r.u0, r.v0, r.u1, r.v1, p);
    return;
  }
  // Anticlockwise on screen, with y pointing down.
  const double a = c.angle * pi / 180, cs = std::cos(a), sn = std::sin(a);
  const double lx[4] = {l, rr, rr, l}, ly[4] = {t, t, b, b};
  float x[4], y[4];
  for (int k = 0; k < 4; ++k) {
    x[k] = float(xf.x(c.x + lx[k] * cs + ly[k] * sn));
    y[k] = float(xf.y(c.y - lx[k] * sn + ly[k] * cs));
  }
  renderer_->quad(x, y, r.u0, r.v0, r.u1, r.v1, p);
}

void WindowBackend::draw_stretched(int sprite, int frame, double x, double y, double w, double h, int colour,
                                   double alpha, bool linear, const Xform& xf) {
  const SpriteAsset* s = data_->sprite(Sprite(sprite));
  if (!s || frame < 0 || frame >= s->frame_count() || alpha <= 0 || w == 0 || h == 0) return;
  const double pw = std::abs(w) * xf.sx, ph = std::abs(h) * xf.sy;
  const Region r = sprites_->get(*s, frame, pw / s->width, ph / s->height, patient_);
  if (!r.valid()) return;  // on its way
  textured(r, linear || std::abs(r.w - pw) > 0.5 || std::abs(r.h - ph) > 0.5);
  float x0, x1, y0, y1;
  snap(xf.x(x), xf.x(x + w), x0, x1);
  snap(xf.y(y), xf.y(y + h), y0, y1);
  renderer_->rect(x0, y0, x1, y1, r.u0, r.v0, r.u1, r.v1, Paint::of(colour, alpha));
}

void WindowBackend::draw_rect(const DrawCmd& c, const Xform& xf) {
  float x0, x1, y0, y1;
  snap(xf.x(std::min(c.x, c.x2)), xf.x(std::max(c.x, c.x2)), x0, x1);
  snap(xf.y(std::min(c.y, c.y2)), xf.y(std::max(c.y, c.y2)), y0, y1);
  const Region w = shape_texture();
  const Paint p = Paint::of(c.colour, c.alpha);
  auto fill = [&](float a, float b, float cx, float d) { renderer_->rect(a, b, cx, d, w.u0, w.v0, w.u1, w.v1, p); };
  if (!c.outline || x1 - x0 <= 2 || y1 - y0 <= 2) {
    fill(x0, y0, std::max(x1, x0 + 1), std::max(y1, y0 + 1));
    return;
  }
  // One target pixel wide, inside the box, corners drawn once.
  fill(x0, y0, x1, y0 + 1);
  fill(x0, y1 - 1, x1, y1);
  fill(x0, y0 + 1, x0 + 1, y1 - 1);
  fill(x1 - 1, y0 + 1, x1, y1 - 1);
}

void WindowBackend::draw_roundrect(const DrawCmd& c, const Xform& xf) {
  float x0, x1, y0, y1;
  snap(xf.x(std::min(c.x, c.x2)), xf.x(std::max(c.x, c.x2)), x0, x1);
  snap(xf.y(std::min(c.y, c.y2)), xf.y(std::max(c.y, c.y2)), y0, y1);
  if (x1 <= x0 || y1 <= y0) return;
  const double rx = std::min(std::abs(c.rx) * xf.sx, (x1 - x0) / 2.0);
  const double ry = std::min(std::abs(c.ry) * xf.sy, (y1 - y0) / 2.0);
  const int n = std::max(1, c.precision / 4);  // segments per corner
  // The outline of a rounded box, corner arcs clockwise from the top left.
  auto ring = [n](double l, double t, double r, double b, double ax, double ay, std::vector<float>& xs,
                  std::vector<float>& ys) {
    const double cx[4] = {l + ax, r - ax, r - ax, l + ax}, cy[4] = {t + ay, t + ay, b - ay, b - ay};
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i <= n; ++i) {
        const double a = pi * (1.0 + 0.5 * k + 0.5 * i / n);
        xs.push_back(float(cx[k] + ax * std::cos(a)));
        ys.push_back(float(cy[k] + ay * std::sin(a)));
      }
    }
  };
  std::vector<float> ox, oy;
  ring(x0, y0, x1, y1, rx, ry, ox, oy);
  const Region w = shape_texture();
  const Paint p = Paint::of(c.colour, c.alpha);
  const std::size_t m = ox.size();
  if (!c.outline) {
    const float mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    for (std::size_t i = 0; i < m; ++i) {
      const std::size_t j = (i + 1) % m;
      const float tx[3] = {mx, ox[i], ox[j]}, ty[3] = {my, oy[i], oy[j]};
      renderer_->triangle(tx, ty, w.u0, w.v0, p);
    }
    return;
  }
  // A ring one target pixel wide: the same outline one pixel further in.
  std::vector<float> ix, iy;
  ring(x0 + 1, y0 + 1, x1 - 1, y1 - 1, std::max(0.0, rx - 1), std::max(0.0, ry - 1), ix, iy);
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t j = (i + 1) % m;
    const float qx[4] = {ox[i], ox[j], ix[j], ix[i]}, qy[4] = {oy[i], oy[j], iy[j], iy[i]};
    renderer_->quad(qx, qy, w.u0, w.v0, w.u1, w.v1, p);
  }
}

void WindowBackend::draw_line(const DrawCmd& c, const Xform& xf) {
  const double ax = xf.x(c.x), ay = xf.y(c.y), bx = xf.x(c.x2), by = xf.y(c.y2);
  const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
  if (len <= 0) return;
  const double half = std::max(1.0, c.w * (xf.sx + xf.sy) / 2) / 2;
  const double nx = -dy / len * half, ny = dx / len * half;
  const Region w = shape_texture();
  const float x[4] = {float(ax + nx), float(bx + nx), float(bx - nx), float(ax - nx)};
  const float y[4] = {float(ay + ny), float(by + ny), float(by - ny), float(ay - ny)};
  renderer_->quad(x, y, w.u0, w.v0, w.u1, w.v1, Paint::of(c.colour, c.alpha));
}

void WindowBackend::draw_text(const DrawCmd& c, const Xform& xf) {
  const FontAsset* fa = data_->font(Font(c.font));
  if (!fa || !fa->face || c.alpha <= 0 || c.layout.lines.empty()) return;
  // Every glyph goes where the layout put it, scaled to the screen, drawn at
  // the size shown at and at the quarter pixel it starts on: a line is never
  // wider on screen than it measured.
  const FontFace& font = *fa->face;
  const double px_x = fa->size * xf.sx, px_y = fa->size * xf.sy;
  const int ascent = font.ascent_at(px_y);
  const Paint p = Paint::of(c.colour, c.alpha);
  for (const TextLine& line : c.layout.lines) {
    const double lx = c.halign == 1 ? c.x - line.width / 2 : c.halign == 2 ? c.x - line.width : c.x;
    const double x0 = xf.x(lx);
    const double baseline = std::round(xf.y(c.text_top + line.y)) + ascent;
    DrawnLine* drawn = nullptr;
    if (record_text_) {
      drawn_text_.push_back(DrawnLine{line.text, x0, line.width * xf.sx, x0, x0, 0});
      drawn = &drawn_text_.back();
    }
    for (const PlacedGlyph& pg : line.glyphs) {
      const double pen = x0 + pg.x * xf.sx;
      const double whole = std::floor(pen);
      const int phase = std::min(GlyphCache::phases - 1, int((pen - whole) * GlyphCache::phases));
      const GlyphCache::Glyph& g = glyphs_->glyph(font, pg.index, px_x, px_y, phase);
      if (!g.region.valid()) continue;
      textured(g.region, c.tex_filter);
      const float gx = float(whole + g.left), gy = float(baseline - g.top);
      if (drawn) {
        drawn->left = drawn->glyphs ? std::min(drawn->left, double(gx)) : gx;
        drawn->right = drawn->glyphs ? std::max(drawn->right, double(gx) + g.region.w) : gx + g.region.w;
        ++drawn->glyphs;
      }
      renderer_->rect(gx, gy, gx + float(g.region.w), gy + float(g.region.h), g.region.u0, g.region.v0, g.region.u1,
                      g.region.v1, p);
    }
  }
}

void WindowBackend::draw_surface(const DrawCmd& c, const Xform& xf) {
  // The surface cannot be drawn into itself.
  if (c.target == DrawTarget::room || c.alpha <= 0) return;
  const double w = c.w * c.xscale, h = c.h * c.yscale;
  float x[4], y[4];
  if (axis_aligned(c.angle)) {
    snap(xf.x(c.x), xf.x(c.x + w), x[0], x[1]);
    snap(xf.y(c.y), xf.y(c.y + h), y[0], y[2]);
    x[2] = x[1];
    x[3] = x[0];
    y[1] = y[0];
    y[3] = y[2];
  } else {
    const double a = c.angle * pi / 180, cs = std::cos(a), sn = std::sin(a);
    const double lx[4] = {0, w, w, 0}, ly[4] = {0, 0, h, h};
    for (int k = 0; k < 4; ++k) {
      x[k] = float(xf.x(c.x + lx[k] * cs + ly[k] * sn));
      y[k] = float(xf.y(c.y - lx[k] * sn + ly[k] * cs));
    }
  }
  const bool one_to_one = std::abs(std::abs(x[1] - x[0]) - sw_) < 0.5 && std::abs(std::abs(y[2] - y[1]) - sh_) < 0.5;
  renderer_->texture(surface_tex_, c.tex_filter || !one_to_one);
  bound_page_ = -1;
  // The surface's first row is the room's bottom.
  renderer_->quad(x, y, 0, 1, 1, 0, Paint::of(c.colour, c.alpha));
}

void WindowBackend::draw_tint(const DrawCmd& c, DrawTarget t) {
  float x0 = 0, y0 = 0, x1 = float(dw_), y1 = float(dh_);
  if (t == DrawTarget::room) {
    x1 = float(sw_);
    y1 = float(sh_);
  } else if (t == DrawTarget::gui) {
    x0 = float(lx_);
    y0 = float(ly_);
    x1 = float(lx_ + sw_);
    y1 = float(ly_ + sh_);
  }
  renderer_->blend(Blend::multiply);
  const Region w = shape_texture();
  Paint p;
  p.r = std::clamp(c.tint[0], 0.0f, 1.0f);
  p.g = std::clamp(c.tint[1], 0.0f, 1.0f);
  p.b = std::clamp(c.tint[2], 0.0f, 1.0f);
  p.a = 1;
  renderer_->rect(x0, y0, x1, y1, w.u0, w.v0, w.u1, w.v1, p);
  renderer_->blend(Blend::normal);
}

}  // namespace eng
