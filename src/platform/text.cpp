// TrueType faces (FreeType), shaping (HarfBuzz) and the text layout both backends draw from (line breaks and
// word wrap). Depends on text.h, FreeType and HarfBuzz (no video or window needed).
#include "platform/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace eng {

struct FontFace::Impl {
  FT_Library library = nullptr;  // one per face, so faces may live on any thread
  FT_Face face = nullptr;
  hb_blob_t* blob = nullptr;
  hb_face_t* hb_face = nullptr;
  hb_font_t* hb_font = nullptr;  // at the font's own units: positions scale linearly
  hb_buffer_t* buffer = nullptr;
  double upem = 1000;
  int line_height = 0, ascent = 0;
  FT_F26Dot6 set_x = 0, set_y = 0;  // the size FreeType renders at now
  // Shaping a line costs microseconds and the game measures the same few
  // texts every frame; the cache is dropped whole when it grows large.
  mutable std::unordered_map<std::string, std::shared_ptr<const Shaped>> shaped;
  std::unordered_map<std::uint32_t, std::pair<double, double>> ink;  // glyph -> left, right in font units

  ~Impl() {
    if (buffer) hb_buffer_destroy(buffer);
    if (hb_font) hb_font_destroy(hb_font);
    if (hb_face) hb_face_destroy(hb_face);
    if (face) FT_Done_Face(face);  // reads the blob's bytes, so goes first
    if (library) FT_Done_FreeType(library);
    if (blob) hb_blob_destroy(blob);
  }
  void size(FT_F26Dot6 x, FT_F26Dot6 y) {
    if (x == set_x && y == set_y) return;
    FT_Set_Char_Size(face, x, y, 72, 72);
    set_x = x;
    set_y = y;
  }
};

namespace {

// Whole pixels up from 26.6 fixed point, as FreeType's own metrics round.
int ceil_26_6(FT_Pos v) { return int((v + 63) >> 6); }

}  // namespace

FontFace::FontFace(const std::string& path, double size)
    : path_(path), size_(size), impl_(std::make_unique<Impl>()) {
  assert(size > 0 && "a font needs a positive pixel size");
  Impl& m = *impl_;
  // One mapping of the file serves both libraries.
  m.blob = hb_blob_create_from_file(path.c_str());
  unsigned length = 0;
  const char* bytes = hb_blob_get_data(m.blob, &length);
  if (!bytes || length == 0) throw std::runtime_error("cannot open font " + path + ": cannot be read");
  if (FT_Init_FreeType(&m.library) != 0) throw std::runtime_error("cannot open font " + path + ": no font library");
  if (FT_New_Memory_Face(m.library, reinterpret_cast<const FT_Byte*>(bytes), FT_Long(length), 0, &m.face) != 0 ||
      !FT_IS_SCALABLE(m.face)) {
    throw std::runtime_error("cannot open font " + path + ": not a scalable font file");
  }
  m.upem = m.face->units_per_EM > 0 ? m.face->units_per_EM : 1000;
  // Line spacing and ascent in whole pixels at the whole size, as font
  // libraries usually give them.
  const FT_F26Dot6 whole = FT_F26Dot6(std::max(1L, std::lround(size))) * 64;
  m.size(whole, whole);
  const FT_Fixed scale = m.face->size->metrics.y_scale;
  m.line_height = ceil_26_6(FT_MulFix(m.face->height, scale));
  m.ascent = ceil_26_6(FT_MulFix(m.face->ascender, scale));

  m.hb_face = hb_face_create(m.blob, 0);
  m.hb_font = hb_font_create(m.hb_face);
  hb_font_set_scale(m.hb_font, int(m.upem), int(m.upem));
  m.buffer = hb_buffer_create();
  if (!hb_buffer_allocation_successful(m.buffer)) throw std::runtime_error("cannot open font " + path + ": out of memory");
}

FontFace::~FontFace() = default;

int FontFace::line_height() const { return impl_->line_height; }
int FontFace::ascent() const { return impl_->ascent; }

std::shared_ptr<const FontFace::Shaped> FontFace::shape(std::string_view utf8) const {
  assert(utf8.find('\n') == std::string_view::npos && "FontFace::shape takes one line");
  Impl& m = *impl_;
  std::string key(utf8);
  auto it = m.shaped.find(key);
  if (it != m.shaped.end()) return it->second;

  auto out = std::make_shared<Shaped>();
  if (!utf8.empty()) {
    hb_buffer_clear_contents(m.buffer);
    hb_buffer_add_utf8(m.buffer, utf8.data(), int(utf8.size()), 0, int(utf8.size()));
    hb_buffer_guess_segment_properties(m.buffer);
    hb_shape(m.hb_font, m.buffer, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(m.buffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(m.buffer, &n);
    const double scale = size_ / m.upem;
    long pen = 0;
    double right = 0;
    out->glyphs.reserve(n);
    for (unsigned k = 0; k < n; ++k) {
      const std::uint32_t g = info[k].codepoint;
      const double x = double(pen + pos[k].x_offset);
      auto ink = m.ink.find(g);
      if (ink == m.ink.end()) {
        hb_glyph_extents_t e{};
        std::pair<double, double> lr{0, 0};
        if (hb_font_get_glyph_extents(m.hb_font, g, &e) && e.width != 0) {
          lr = {double(std::min(e.x_bearing, e.x_bearing + e.width)), double(std::max(e.x_bearing, e.x_bearing + e.width))};
        }
        ink = m.ink.emplace(g, lr).first;
      }
      if (ink->second.second > ink->second.first) right = std::max(right, (x + ink->second.second) * scale);
      out->glyphs.push_back(PlacedGlyph{g, x * scale});
      pen += pos[k].x_advance;
    }
    out->width = std::max(right, double(pen) * scale);
  }
  if (m.shaped.size() >= 8192) m.shaped.clear();
  m.shaped.emplace(std::move(key), out);
  return out;
}

int FontFace::width(std::string_view utf8) const {
  assert(utf8.find('\n') == std::string_view::npos && "FontFace::width measures one line");
  return int(std::ceil(shape(utf8)->width - 1e-6));
}

bool FontFace::has_glyph(char32_t c) const { return FT_Get_Char_Index(impl_->face, FT_ULong(c)) != 0; }

int FontFace::ascent_at(double px_y) const {
  return int(std::ceil(double(impl_->face->ascender) * px_y / impl_->upem - 1e-6));
}

FontFace::GlyphImage FontFace::render(std::uint32_t glyph, double px_x, double px_y, double shift) const {
  Impl& m = *impl_;
  GlyphImage out;
  m.size(std::max<FT_F26Dot6>(1, FT_F26Dot6(std::lround(px_x * 64))), std::max<FT_F26Dot6>(1, FT_F26Dot6(std::lround(px_y * 64))));
  // Light hinting snaps only vertically, so a glyph keeps the width the layout gave it.
  if (FT_Load_Glyph(m.face, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return out;
  FT_GlyphSlot slot = m.face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return out;
  FT_Outline_Translate(&slot->outline, FT_Pos(std::lround(std::clamp(shift, 0.0, 1.0) * 64)), 0);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return out;
  const FT_Bitmap& b = slot->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.width == 0 || b.rows == 0) return out;
  out.w = int(b.width);
  out.h = int(b.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.coverage.resize(std::size_t(out.w) * std::size_t(out.h));
  for (int y = 0; y < out.h; ++y) {
    const unsigned char* row = b.buffer + std::ptrdiff_t(y) * b.pitch;
    std::copy_n(row, std::size_t(out.w), out.coverage.data() + std::size_t(y) * std::size_t(out.w));
  }
  return out;
}

namespace {

// Greedy word wrap of one paragraph (no "\n" in it). A word's line depends only
// on the words before it, so the typed prefix of a text never moves a finished
// word to another line than the whole text gives it.
void wrap_paragraph(const FontFace& font, std::string_view p, double wrap_width,
                    std::vector<std::string>& out) {
  std::size_t i = p.find_first_not_of(' ');
  if (i == std::string_view::npos) {  // blanks only (or nothing)
    out.emplace_back(p);
    return;
  }
  std::size_t end = p.find(' ', i);
  if (end == std::string_view::npos) end = p.size();
  std::string line(p.substr(0, end));  // leading blanks stay with the first word
  i = end;
  while (i < p.size()) {
    const std::size_t word = p.find_first_not_of(' ', i);
    if (word == std::string_view::npos) {  // trailing blanks keep their width
      line.append(p.substr(i));
      break;
    }
    end = p.find(' ', word);
    if (end == std::string_view::npos) end = p.size();
    std::string candidate = line;
    candidate.append(p.substr(i, end - i));
    if (font.width(candidate) <= wrap_width) {
      line = std::move(candidate);
    } else {
      out.push_back(std::move(line));
      line.assign(p.substr(word, end - word));  // the blanks at the break are dropped
    }
    i = end;
  }
  out.push_back(std::move(line));
}

}  // namespace

TextLayout layout_text(const FontFace& font, std::string_view text, double separation,
                       double wrap_width) {
  if (separation < 0) separation = font.line_height();
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    std::string_view p = text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
    if (!p.empty() && p.back() == '\r') p.remove_suffix(1);  // files saved with CRLF
    if (wrap_width > 0) {
      wrap_paragraph(font, p, wrap_width, lines);
    } else {
      lines.emplace_back(p);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }

  TextLayout out;
  out.lines.reserve(lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    TextLine l;
    const std::shared_ptr<const FontFace::Shaped> shaped = font.shape(lines[k]);
    l.width = int(std::ceil(shaped->width - 1e-6));
    l.glyphs = shaped->glyphs;
    l.y = double(k) * separation;
    l.text = std::move(lines[k]);
    out.width = std::max(out.width, l.width);
    out.lines.push_back(std::move(l));
  }
  out.height = double(out.lines.size()) * separation;
  return out;
}

}  // namespace eng
