// Fonts and text layout. Both backends measure with this code, so the width a
// test measures is the width the player sees.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// A TrueType face at its logical size (room or GUI pixels).
class FontFace {
 public:
  // Throws std::runtime_error naming the file when it cannot be opened.
  FontFace(const std::string& path, double size);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& path() const { return path_; }
  double size() const { return size_; }
  int line_height() const;                   // the font's own line spacing
  int width(std::string_view utf8) const;    // one line, no breaks
  bool has_glyph(char32_t c) const;

 private:
  struct Impl;
  std::string path_;
  double size_;
  std::unique_ptr<Impl> impl_;
};

struct TextLine {
  std::string text;
  double width = 0;
  double y = 0;  // top of the line, relative to the block's top
};

struct TextLayout {
  std::vector<TextLine> lines;
  double width = 0;   // widest line
  double height = 0;  // lines x separation
};

// Breaks at "\n" and, when wrap_width > 0, before a word that would carry a
// line past wrap_width (a word longer than the width stays whole on its line).
// separation < 0 means the font's own line height.
TextLayout layout_text(const FontFace& font, std::string_view text, double separation = -1,
                       double wrap_width = -1);

}  // namespace eng
