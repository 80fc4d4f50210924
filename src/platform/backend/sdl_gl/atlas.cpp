// Shelf packing of pictures onto atlas pages.
// Depends on gl.h and a current GL context.
#include "platform/backend/sdl_gl/atlas.h"

#include <algorithm>
#include <cassert>

namespace eng {

namespace {

// Transparent margin around every picture, so filtering at its edge never
// reaches a neighbour or the page's unwritten texels.
constexpr int pad = 2;
// The white block at each page's top left; its middle texel is what shapes sample.
constexpr int white_side = 4;

}  // namespace

Atlas::Atlas(int page_size) {
  GLint max = 0;
  gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  max_texture_ = std::max(64, int(max));
  size_ = std::min(page_size, max_texture_);
  new_page(size_, size_, false);
}

Atlas::~Atlas() {
  for (auto& p : pages_) gl::DeleteTextures(1, &p.tex);
}

void Atlas::reset() {
  for (auto& p : pages_) gl::DeleteTextures(1, &p.tex);
  pages_.clear();
  new_page(size_, size_, false);
}

std::size_t Atlas::bytes() const {
  std::size_t n = 0;
  for (const auto& p : pages_) n += std::size_t(p.w) * std::size_t(p.h) * 4;
  return n;
}

int Atlas::new_page(int w, int h, bool own) {
  Page p;
  p.w = w;
  p.h = h;
  p.own = own;
  // Left undefined: every picture is uploaded with its own empty margin.
  p.tex = gl::make_texture(0, w, h, GL_LINEAR);
  if (!own) {
    const std::vector<std::uint8_t> white(white_side * white_side * 4, 255);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, white_side, white_side, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    p.shelves.push_back(Shelf{0, white_side, white_side});
    p.next_y = white_side;
  }
  pages_.push_back(std::move(p));
  return int(pages_.size()) - 1;
}

bool Atlas::place(Page& p, int w, int h, int& x, int& y) {
  // The lowest shelf that fits wastes least; a new shelf otherwise.
  Shelf* best = nullptr;
  for (auto& s : p.shelves) {
    if (s.h >= h && s.x + w <= p.w && (!best || s.h < best->h)) best = &s;
  }
  if (best && best->h <= h * 2) {
    x = best->x;
    y = best->y;
    best->x += w;
    return true;
  }
  if (p.next_y + h <= p.h && w <= p.w) {
    p.shelves.push_back(Shelf{p.next_y, h, w});
    x = 0;
    y = p.next_y;
    p.next_y += h;
    return true;
  }
  if (best) {  // a tall shelf is still better than a new page
    x = best->x;
    y = best->y;
    best->x += w;
    return true;
  }
  return false;
}

Region Atlas::region(int page, int x, int y, int w, int h) const {
  const Page& p = pages_[std::size_t(page)];
  Region r;
  r.page = page;
  r.w = w;
  r.h = h;
  r.u0 = float(x) / float(p.w);
  r.v0 = float(y) / float(p.h);
  r.u1 = float(x + w) / float(p.w);
  r.v1 = float(y + h) / float(p.h);
  return r;
}

Region Atlas::add(int w, int h, const std::uint8_t* rgba, int row_pixels) {
  assert(w > 0 && h > 0 && w <= max_texture_ && h <= max_texture_ && "a picture fits a texture");
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The picture's row length is set only around its own upload: a new page's
  // white block is uploaded with rows of its own width.
  const int row = row_pixels > 0 ? row_pixels : w;
  if (w + 2 * pad > size_ || h + 2 * pad > size_) {
    const int page = new_page(w, h, true);
    gl::PixelStorei(GL_UNPACK_ROW_LENGTH, row);
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return region(page, 0, 0, w, h);
  }
  const int bw = w + 2 * pad, bh = h + 2 * pad;
  int page = -1, x = 0, y = 0;
  for (int k = int(pages_.size()) - 1; k >= 0 && page < 0; --k) {
    if (!pages_[std::size_t(k)].own && place(pages_[std::size_t(k)], bw, bh, x, y)) page = k;
  }
  if (page < 0) {
    page = new_page(size_, size_, false);
    place(pages_[std::size_t(page)], bw, bh, x, y);
  }
  gl::BindTexture(GL_TEXTURE_2D, pages_[std::size_t(page)].tex);
  gl::PixelStorei(GL_UNPACK_ROW_LENGTH, row);
  gl::TexSubImage2D(GL_TEXTURE_2D, 0, x + pad, y + pad, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // The empty margin around the picture is all that guards it (the rest of a
  // page is never written): rows above and below, columns left and right.
  const std::vector<std::uint8_t> zero(std::size_t(std::max(bw, bh)) * pad * 4, 0);
  gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl::TexSubImage2D(GL_TEXTURE_2D, 0, x, y, bw, pad, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
  gl::TexSubImage2D(GL_TEXTURE_2D, 0, x, y + pad + h, bw, pad, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
  gl::TexSubImage2D(GL_TEXTURE_2D, 0, x, y + pad, pad, h, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
  gl::TexSubImage2D(GL_TEXTURE_2D, 0, x + pad + w, y + pad, pad, h, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
  return region(page, x + pad, y + pad, w, h);
}

Region Atlas::white(int page) const {
  if (page < 0 || page >= int(pages_.size()) || pages_[std::size_t(page)].own) page = 0;
  // Every shape samples the block's middle, well inside it whatever the filter.
  const Page& p = pages_[std::size_t(page)];
  Region r;
  r.page = page;
  r.w = r.h = 1;
  r.u0 = r.u1 = float(white_side / 2) / float(p.w);
  r.v0 = r.v1 = float(white_side / 2) / float(p.h);
  return r;
}

}  // namespace eng
