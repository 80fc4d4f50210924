// Atlas pages: large RGBA textures that sprite frames and glyphs are packed
// into on shelves, so most of a frame draws from one texture. Depends on gl.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/backend/sdl_gl/gl.h"

namespace eng {

// A picture's place on a page, in texture coordinates.
struct Region {
  int page = -1;
  int w = 0, h = 0;  // pixels
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  bool valid() const { return page >= 0; }
};

class Atlas {
 public:
  // Needs a current GL context. `page_size` is capped by the driver's limit.
  explicit Atlas(int page_size = 1024);
  ~Atlas();
  Atlas(const Atlas&) = delete;
  Atlas& operator=(const Atlas&) = delete;

  // Copies w x h premultiplied RGBA pixels onto a page; rows are `row_pixels`
  // apart (w when 0). A picture larger than a page gets a texture of its own.
  Region add(int w, int h, const std::uint8_t* rgba, int row_pixels = 0);
  // The middle of a white block every page has, so shapes batch with
  // whatever page is bound.
  Region white(int page) const;
  GLuint texture(int page) const { return pages_[std::size_t(page)].tex; }
  int page_count() const { return int(pages_.size()); }
  int page_size() const { return size_; }
  int max_texture() const { return max_texture_; }
  std::size_t bytes() const;
  // Drops every picture and starts again with one empty page; the caches
  // that hold regions must be dropped with it.
  void reset();

 private:
  struct Shelf {
    int y, h, x;
  };
  struct Page {
    GLuint tex = 0;
    int w = 0, h = 0;
    bool own = false;  // one big picture
    std::vector<Shelf> shelves;
    int next_y = 0;
  };
  int new_page(int w, int h, bool own);
  bool place(Page& p, int w, int h, int& x, int& y);
  Region region(int page, int x, int y, int w, int h) const;

  int size_ = 2048;
  int max_texture_ = 2048;
  std::vector<Page> pages_;
};

}  // namespace eng
