// Fonts and text layout. Both backends measure with this code, and the window
// draws each glyph where the layout put it, so the width a test measures is
// the width the player sees, at any window size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// A glyph of a laid-out line: the font's glyph number and its pen position
// from the line's left, in the font's logical pixels.
struct PlacedGlyph {
  std::uint32_t index = 0;
  double x = 0;
};

// A TrueType face at its logical size (room or GUI pixels). Text is shaped
// (kerning included) with the font's own unhinted metrics, which scale
// linearly: a line measured here is the same line, scaled, at any size shown.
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
  int ascent() const;                        // baseline below a line's top
  int width(std::string_view utf8) const;    // one line, no breaks, whole pixels up
  bool has_glyph(char32_t c) const;
  // One line's glyphs, and its exact width: its pen's end or its ink's right
  // edge, whichever lies further right.
  struct Shaped {
    std::vector<PlacedGlyph> glyphs;
    double width = 0;
  };
  std::shared_ptr<const Shaped> shape(std::string_view utf8) const;

  // A glyph drawn at px_x by px_y pixels to the em (the size it is shown at),
  // its pen `shift` of a pixel (0 to 1) right of a whole pixel: 8-bit coverage
  // rows of w; `left` is the picture's left edge from the pen, `top` its top
  // row above the baseline.
  struct GlyphImage {
    int w = 0, h = 0, left = 0, top = 0;
    std::vector<std::uint8_t> coverage;
  };
  GlyphImage render(std::uint32_t glyph, double px_x, double px_y, double shift) const;
  // The baseline below a line's top at px_y pixels to the em.
  int ascent_at(double px_y) const;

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
  std::vector<PlacedGlyph> glyphs;  // where the window draws each glyph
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
