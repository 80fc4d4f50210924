// TrueType faces and the text layout both backends draw from (line breaks and word wrap).
// Depends on text.h and SDL2_ttf (no video or window needed).
#include "platform/text.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace eng {

namespace {

// SDL_ttf lives while any face does; counted here so faces may come and go
// from any thread without racing on SDL_ttf's own counter.
std::mutex ttf_mutex;
int ttf_users = 0;

bool ttf_acquire() {
  std::lock_guard<std::mutex> lock(ttf_mutex);
  if (ttf_users == 0 && TTF_Init() != 0) return false;
  ++ttf_users;
  return true;
}

void ttf_release() {
  std::lock_guard<std::mutex> lock(ttf_mutex);
  if (--ttf_users == 0) TTF_Quit();
}

}  // namespace

struct FontFace::Impl {
  TTF_Font* font = nullptr;
  // Shaping a line costs microseconds and the game measures the same few
  // texts every frame; the cache is dropped whole when it grows large.
  std::unordered_map<std::string, int> widths;
};

FontFace::FontFace(const std::string& path, double size)
    : path_(path), size_(size), impl_(std::make_unique<Impl>()) {
  assert(size > 0 && "a font needs a positive pixel size");
  if (!ttf_acquire()) throw std::runtime_error("cannot open font " + path + ": " + TTF_GetError());
  impl_->font = TTF_OpenFont(path.c_str(), std::max(1, int(std::lround(size))));
  if (!impl_->font) {
    std::string why = TTF_GetError();
    ttf_release();
    throw std::runtime_error("cannot open font " + path + ": " + why);
  }
  TTF_SetFontHinting(impl_->font, TTF_HINTING_NORMAL);
}

FontFace::~FontFace() {
  TTF_CloseFont(impl_->font);
  ttf_release();
}

int FontFace::line_height() const { return TTF_FontLineSkip(impl_->font); }

int FontFace::width(std::string_view utf8) const {
  assert(utf8.find('\n') == std::string_view::npos && "FontFace::width measures one line");
  if (utf8.empty()) return 0;
  std::string key(utf8);
  auto it = impl_->widths.find(key);
  if (it != impl_->widths.end()) return it->second;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(impl_->font, key.c_str(), &w, &h) != 0) w = 0;
  if (impl_->widths.size() >= 8192) impl_->widths.clear();
  impl_->widths.emplace(std::move(key), w);
  return w;
}

bool FontFace::has_glyph(char32_t c) const {
  return TTF_GlyphIsProvided32(impl_->font, static_cast<Uint32>(c)) != 0;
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
    l.width = font.width(lines[k]);
    l.y = double(k) * separation;
    l.text = std::move(lines[k]);
    out.width = std::max(out.width, l.width);
    out.lines.push_back(std::move(l));
  }
  out.height = double(out.lines.size()) * separation;
  return out;
}

}  // namespace eng
