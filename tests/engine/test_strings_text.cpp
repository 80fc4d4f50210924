// Tests of the UTF-8 string operations, number printing, font metrics and text
// layout on the fixture's PT Sans. Depends on platform/strings.h and platform/text.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.h"
#include "platform/text.h"

namespace eng {
namespace {

// Fixture font path, built from the FIXTURE_DIR macro; MissingFileNamesThePath builds its bad path
// the same way.
const std::string kFontPath = std::string(FIXTURE_DIR) + "/fonts/PTS55F.ttf";

// A function-local static opens the size-24 face on first call and then shares it with every test.
// An open failure is therefore thrown inside the first test that calls this, not at static
// initialisation.
const FontFace& font() {
  static FontFace f(kFontPath, 24);
  return f;
}

// A long sentence with commas and a colon. It gives the wrap, round-trip and glyph-coverage tests
// many break points of different widths.
const std::string kLong =
    "Снег тихо падал на крыши старого города, а в окнах одно за другим зажигались огни: "
    "все ждали, когда часы пробьют двенадцать и наступит новый год.";

// ---------------------------------------------------------------- strings

TEST(Strings, LengthCountsCharacters) {
  // Each case pairs a text with its expected length in characters. A valid sequence counts as one
  // character, and each byte of a malformed sequence counts as one.
  struct Case {
    const char* text;
    int length;
  };
  // Worked count for the third case: "Зима 2026 год." is 14, the newline is 1, and "Канун нового
  // года..." is 20, giving 35. In the cut-sequence case, the two orphan bytes count 1 each and "A"
  // counts 1, giving 3.
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"Зима 2026 год.\nКанун нового года...", 35},
      {"Взглянув на...", 14},
      {"Ёё", 2},
      {"«Ура!» — сказал он…", 19},
      {"\xF0\x9F\x8E\x84", 1},            // a four-byte character
      {"\xFF", 1},                        // a byte that never starts anything
      {"а\xD0", 2},                       // cut after a lead byte
      {"\xE2\x82" "A", 3},                // a cut three-byte sequence, then a letter
      {"\xC0\xAF", 2},                    // overlong '/'
      {"\xED\xA0\x80", 3},                // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", 4},            // past U+10FFFF
      {"\x80\x80", 2},                    // stray continuation bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(string_length(c.text), c.length) << c.text;
    // utf8_decode must agree with string_length. So each malformed byte has to become exactly one
    // code point.
    EXPECT_EQ(utf8_decode(c.text).size(), std::size_t(c.length)) << c.text;
  }
}

TEST(Strings, CopyAndCharAt) {
  // The text is 20 bytes, because each Cyrillic letter takes two. Every position below counts
  // characters, not bytes.
  const std::string s = "Привет, мир";  // 11 characters
  struct Case {
    real pos, count;
    const char* expect;
  };
  // Positions are 1-based. A start below 1 is moved to 1 without shortening the count, as {-5, 3}
  // gives "При". A start past the end, or a count of zero or less, gives "". A count running past
  // the end is clamped. A start just under an integer selects that character, while a count of 2.5
  // yields two.
  const Case copies[] = {
      {1, 6, "Привет"},     {0, 3, "При"},       {-5, 3, "При"},     {9, 100, "мир"},
      {11, 1, "р"},         {12, 1, ""},         {100, 5, ""},       {3, 0, ""},
      {3, -2, ""},          {1, 1e18, "Привет, мир"},                {1, 2.5, "Пр"},
      {2.9999999, 1, "и"},  {1, 11, "Привет, мир"},                  {7, 2, ", "},
  };
  for (const auto& c : copies) {
    EXPECT_EQ(string_copy(s, c.pos, c.count), c.expect) << c.pos << " " << c.count;
  }
  // string_char_at uses the same 1-based positions. Unlike string_copy, it returns "" for any
  // position outside 1..length instead of clamping.
  const std::pair<real, const char*> chars[] = {
      {1, "П"}, {6, "т"}, {11, "р"}, {0, ""}, {-1, ""}, {12, ""}, {1e18, ""}};
  for (const auto& [pos, expect] : chars) EXPECT_EQ(string_char_at(s, pos), expect) << pos;
  EXPECT_EQ(string_copy("", 1, 5), "");
  EXPECT_EQ(string_char_at("", 1), "");
}

TEST(Strings, CharactersReassembleTheText) {
  // Copying one character at a time must give back every byte, never split a
  // valid character, and keep each invalid byte as its own character.
  const std::string texts[] = {
      "Зима 2026 год.\nКанун нового года...", "ёЁ\xF0\x9F\x8E\x84«»—", "аб\xD0", "\xE2\x82" "Aб",
      "\xC0\xAF\xED\xA0\x80я", "\xFF\xFE", kLong};
  for (const auto& t : texts) {
    std::string joined;
    // n is a character count, so k walks characters. Each slice must itself measure as exactly one
    // character.
    const int n = string_length(t);
    for (int k = 1; k <= n; ++k) {
      const std::string c = string_char_at(t, k);
      EXPECT_EQ(string_length(c), 1) << t << " @" << k;
      joined += c;
    }
    EXPECT_EQ(joined, t);
    // The text is split at every character boundary k from 0 to n. The tail copy asks for n
    // characters, overshoots the end, and relies on clamping.
    for (int k = 0; k <= n; ++k) EXPECT_EQ(string_copy(t, 1, k) + string_copy(t, k + 1, n), t) << k;
  }
  // The dangling lead byte is the third character and comes back alone.
  EXPECT_EQ(string_copy("аб\xD0", 3, 5), "\xD0");
  // A view that ends inside a character must not be read past its end.
  const std::string_view cut("аб", 3);
  // The view holds "а" plus only the lead byte of "б". Both counting and decoding must stop at the
  // view's end.
  EXPECT_EQ(string_length(cut), 2);
  EXPECT_EQ(utf8_decode(cut), U"а\uFFFD");
  EXPECT_EQ(string_copy(cut, 2, 5), "\xD0");
}

TEST(Strings, DecodeAndEncode) {
  // A four-byte sequence decodes to a single code point above U+FFFF.
  EXPECT_EQ(utf8_decode("Ёa\xF0\x9F\x8E\x84"), (std::u32string{0x401, 'a', 0x1F384}));
  EXPECT_EQ(utf8_decode("a\xFF\xD0"), (std::u32string{'a', 0xFFFD, 0xFFFD}));
  // An overlong three-byte form yields one U+FFFD per byte, which matches how
  // LengthCountsCharacters counts it.
  EXPECT_EQ(utf8_decode("\xE0\x80\x80"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD}));
  EXPECT_EQ(utf8_encode(U"Ёa\U0001F384"), "Ёa\xF0\x9F\x8E\x84");
  // A lone surrogate and a value above U+10FFFF each encode as the same three-byte replacement
  // sequence.
  EXPECT_EQ(utf8_encode(std::u32string{0xD800, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(utf8_encode(utf8_decode(kLong)), kLong);
}

TEST(Strings, NumbersPrintAsTheGameShowsThem) {
  // Whole values print with no decimals, and any other value prints with exactly two. A value that
  // rounds to an integer at two decimals prints as that integer, e.g. 2.999999 gives "3" and
  // -0.004 gives "0" with no sign. Adding 0.1 and 0.2 hides its binary error as "0.30".
  const std::pair<double, const char*> cases[] = {
      {7, "7"},           {-3, "-3"},        {0, "0"},         {-0.0, "0"},
      {0.5, "0.50"},      {1.25, "1.25"},    {-0.1, "-0.10"},  {-2.5, "-2.50"},
      {2.999999, "3"},    {0.001, "0"},      {-0.001, "0"},    {-0.004, "0"},
      {0.333333, "0.33"}, {0.666666, "0.67"}, {1e9, "1000000000"}, {2026, "2026"},
      {0.1 + 0.2, "0.30"}, {-1.999, "-2"},
  };
  // Casting to real selects the real overload; the lines after it use the int and string
  // overloads.
  for (const auto& [v, expect] : cases) EXPECT_EQ(string(real(v)), expect) << v;
  EXPECT_EQ(string(-5), "-5");
  // The most negative int must print in full, with no overflow from negating it.
  EXPECT_EQ(string(INT_MIN), "-2147483648");
  EXPECT_EQ(string(std::string("как есть")), "как есть");
}

// ---------------------------------------------------------------- fonts

TEST(Font, OpensAndMeasures) {
  const FontFace& f = font();
  EXPECT_EQ(f.path(), kFontPath);
  EXPECT_DOUBLE_EQ(f.size(), 24);
  // These are loose bounds on the line height of a size-24 face.
  EXPECT_GT(f.line_height(), 20);
  EXPECT_LT(f.line_height(), 48);
  EXPECT_EQ(f.width(""), 0);
  EXPECT_GT(f.width(" "), 0);

  // Every letter has a width, and a word is about the sum of its parts (kerning
  // and rounding may move it by a pixel or two).
  for (const char* w : {"Зима", "Канун", "нового", "года", "Ёлка", "СПАСИБО"}) {
    // Each character is measured on its own. The tolerance below grants one pixel of kerning or
    // rounding per character.
    int sum = 0;
    const int n = string_length(w);
    for (int k = 1; k <= n; ++k) {
      const int cw = f.width(string_char_at(w, k));
      EXPECT_GT(cw, 0) << w << " @" << k;
      sum += cw;
    }
    EXPECT_NEAR(f.width(w), sum, n) << w;
  }
  // The space between words adds its own width, within 3 pixels.
  EXPECT_NEAR(f.width("Зима год"), f.width("Зима") + f.width(" ") + f.width("год"), 3);
  EXPECT_LT(f.width("Ш"), f.width("ШШ"));

  // This is a separate size-48 face, not the cached one. Doubling the size must grow a word's
  // width by more than half.
  FontFace big(kFontPath, 48);
  EXPECT_GT(big.width("Зима"), f.width("Зима") * 3 / 2);
  EXPECT_GT(big.line_height(), f.line_height());
}

TEST(Font, MissingFileNamesThePath) {
  const std::string path = std::string(FIXTURE_DIR) + "/fonts/none.ttf";
  try {
    FontFace f(path, 24);
    FAIL() << "opened a missing font";
  } catch (const std::runtime_error& e) {
    // The message must carry the full path followed by ": ", which leaves room for a reason after
    // it.
    EXPECT_NE(std::string(e.what()).find("cannot open font " + path + ": "), std::string::npos) << e.what();
  }
}

TEST(Font, CoversTheGamesCharacters) {
  // Ё and ё lie outside the Unicode range А..я, so they are listed explicitly.
  std::u32string need = U"Ёё0123456789«»—–…№ ";
  for (char32_t c = U'А'; c <= U'я'; ++c) need += c;
  // These are the printable ASCII characters 0x21..0x7E.
  for (char32_t c = 0x21; c <= 0x7E; ++c) need += c;
  for (char32_t c : need) EXPECT_TRUE(font().has_glyph(c)) << std::hex << unsigned(c);
  for (const char* t : {"СПАСИБО ЗА ИГРУ <3", "Зима 2026 год.\nКанун нового года...", kLong.c_str()}) {
    for (char32_t c : utf8_decode(t)) {
      // A newline is a line break in layout and is never drawn, so it needs no glyph.
      EXPECT_TRUE(c == '\n' || font().has_glyph(c)) << t << " " << std::hex << unsigned(c);
    }
  }
  EXPECT_FALSE(font().has_glyph(0x1F384));  // no emoji in PT Sans
}

// ---------------------------------------------------------------- layout

std::vector<std::string> texts_of(const TextLayout& l) {
  // The text of each line in order, so a whole layout can be compared with one expectation.
  std::vector<std::string> out;
  for (const auto& line : l.lines) out.push_back(line.text);
  return out;
}

// Checks the numbers every layout must agree on with its own lines.
void expect_consistent(const TextLayout& l, double sep) {
  // With sep 40 and three lines, y must be 0, 40 and 80 and the height 120. The layout width must
  // equal the widest line's measured width.
  double widest = 0;
  for (std::size_t k = 0; k < l.lines.size(); ++k) {
    EXPECT_DOUBLE_EQ(l.lines[k].width, font().width(l.lines[k].text)) << k;
    EXPECT_DOUBLE_EQ(l.lines[k].y, double(k) * sep) << k;
    widest = std::max(widest, l.lines[k].width);
  }
  EXPECT_DOUBLE_EQ(l.width, widest);
  EXPECT_DOUBLE_EQ(l.height, double(l.lines.size()) * sep);
}

TEST(Layout, EmptyTextIsOneEmptyLine) {
  const double lh = font().line_height();
  // With any wrap width, including none, empty text is one empty line one step tall.
  for (double wrap : {-1.0, 0.0, 100.0}) {
    TextLayout l = layout_text(font(), "", -1, wrap);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].text, "");
    EXPECT_DOUBLE_EQ(l.width, 0);
    EXPECT_DOUBLE_EQ(l.height, lh);
  }
  // An explicit separation of 30 sets the height even with no text.
  EXPECT_DOUBLE_EQ(layout_text(font(), "", 30).height, 30);
}

TEST(Layout, NewlinesBreakAndSeparationSetsTheStep) {
  const double lh = font().line_height();
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // A trailing newline adds an empty last line, and "\r\n" acts as one break with the CR dropped.
  // Blanks at line ends survive when no wrap happens.
  const Case cases[] = {
      {"Зима 2026 год.\nКанун нового года...", {"Зима 2026 год.", "Канун нового года..."}},
      {"а\n\nб", {"а", "", "б"}},
      {"а\n", {"а", ""}},
      {"\n", {"", ""}},
      {"  отступ\nконец ", {"  отступ", "конец "}},
      {"строка\r\nещё", {"строка", "ещё"}},
  };
  for (const auto& c : cases) {
    for (double wrap : {-1.0, 1000.0}) {
      // A separation of -1 means the font's line height. A separation of 0 is allowed and stacks
      // every line at y 0.
      for (double sep : {-1.0, 40.0, 0.0}) {
        TextLayout l = layout_text(font(), c.text, sep, wrap);
        EXPECT_EQ(texts_of(l), c.lines) << c.text;
        expect_consistent(l, sep < 0 ? lh : sep);
      }
    }
  }
  // Two lines at separation 40 give a height of 80.
  EXPECT_DOUBLE_EQ(layout_text(font(), "а\nб", 40).height, 80);
  EXPECT_DOUBLE_EQ(layout_text(font(), "а\nб").height, 2 * lh);
}

TEST(Layout, NoWrapWithoutAWidth) {
  // A wrap width of zero or below disables wrapping, even for a line far wider than the screen.
  for (double wrap : {-1.0, 0.0}) {
    TextLayout l = layout_text(font(), kLong, -1, wrap);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].text, kLong);
    EXPECT_DOUBLE_EQ(l.width, font().width(kLong));
  }
}

// Splits only on ' ' and skips runs of blanks. It returns the non-blank pieces, so tabs or other
// whitespace stay inside words.
std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while ((i = s.find_first_not_of(' ', i)) != std::string::npos) {
    std::size_t e = s.find(' ', i);
    if (e == std::string::npos) e = s.size();
    out.push_back(s.substr(i, e - i));
    i = e;
  }
  return out;
}

TEST(Layout, WrapsGreedilyAtBlanks) {
  const std::string texts[] = {kLong, "Взглянув на часы, он понял: до полуночи осталось пять минут!",
                               "СПАСИБО ЗА ИГРУ <3"};
  for (const auto& text : texts) {
    // The widths run from narrow enough to force one word per line up to wide enough for long
    // lines.
    for (double wrap : {60.0, 150.0, 240.0, 333.0, 500.0}) {
      TextLayout l = layout_text(font(), text, -1, wrap);
      expect_consistent(l, font().line_height());
      std::string joined;
      for (std::size_t k = 0; k < l.lines.size(); ++k) {
        const std::string& t = l.lines[k].text;
        ASSERT_FALSE(t.empty());
        EXPECT_NE(t.front(), ' ') << t;  // blanks at a break go away
        EXPECT_NE(t.back(), ' ') << t;
        // A line may overflow the wrap width only when it is a single word.
        EXPECT_TRUE(l.lines[k].width <= wrap || words_of(t).size() == 1) << t << " / " << wrap;
        // Greedy: the next line's first word would not have fit here.
        if (k + 1 < l.lines.size()) {
          // Appending one blank and the next line's first word must overflow. Otherwise the layout
          // broke too early.
          EXPECT_GT(font().width(t + " " + words_of(l.lines[k + 1].text).front()), wrap) << t;
        }
        // Rejoining with single blanks must rebuild the text. This holds because these texts have
        // single blanks and none at their ends, and each break removes exactly one blank.
        joined += (k ? " " : "") + t;
      }
      EXPECT_EQ(joined, text) << wrap;
    }
  }
}

TEST(Layout, WrapEdgeCases) {
  // The widths are integers. The pair of checks shows that a line fits when its width is at most
  // the wrap width: equal fits, one pixel less breaks.
  const int both = font().width("Зима год");
  EXPECT_EQ(texts_of(layout_text(font(), "Зима год", -1, both)), (std::vector<std::string>{"Зима год"}));
  EXPECT_EQ(texts_of(layout_text(font(), "Зима год", -1, both - 1)),
            (std::vector<std::string>{"Зима", "год"}));

  // A word wider than the width keeps its own whole line.
  const std::string huge = "Новогоднеееееееееееееееееее";
  // Chosen so that "ёлка и" fits but the long word never does.
  const double w = font().width("ёлка и") + 1;
  ASSERT_GT(font().width(huge), w);
  EXPECT_EQ(texts_of(layout_text(font(), "ёлка " + huge + " и ёлка", -1, w)),
            (std::vector<std::string>{"ёлка", huge, "и ёлка"}));
  EXPECT_EQ(texts_of(layout_text(font(), huge, -1, w)), (std::vector<std::string>{huge}));

  // Leading blanks and blanks inside a line stay; several blanks at a break all go.
  const double wide = 1000;
  EXPECT_EQ(texts_of(layout_text(font(), "   Зима  год", -1, wide)),
            (std::vector<std::string>{"   Зима  год"}));
  // The wrap width equals the width of "Зима", so all four blanks at the break are dropped.
  EXPECT_EQ(texts_of(layout_text(font(), "Зима    год", -1, font().width("Зима"))),
            (std::vector<std::string>{"Зима", "год"}));
  // Text made only of blanks stays one line as given, even when wider than the wrap width.
  EXPECT_EQ(texts_of(layout_text(font(), "   ", -1, 10)), (std::vector<std::string>{"   "}));

  // A trailing blank keeps its width, so typing the blank does not shrink the line.
  TextLayout typed = layout_text(font(), "Зима ", -1, wide);
  EXPECT_EQ(texts_of(typed), (std::vector<std::string>{"Зима "}));
  EXPECT_GT(typed.width, font().width("Зима"));
}

// Line index of every word of a layout, in order.
std::vector<int> word_lines(const TextLayout& l) {
  // Flattens the layout to one line index per word, in text order, using the same word split as
  // words_of.
  std::vector<int> out;
  for (std::size_t k = 0; k < l.lines.size(); ++k) {
    for (std::size_t n = words_of(l.lines[k].text).size(); n > 0; --n) out.push_back(int(k));
  }
  return out;
}

TEST(Layout, TypingNeverMovesAShownWord) {
  // The game types a text one character at a time; a finished word must sit on
  // the line the whole text gives it, and no line may come back up.
  const std::string text = kLong + "\nЗима 2026 год. Канун нового года... Взглянув на часы, все замерли.";
  // Decoded once so the character after each prefix can be inspected.
  const std::u32string chars = utf8_decode(text);
  for (double wrap : {120.0, 250.0, 400.0}) {
    const std::vector<int> full = word_lines(layout_text(font(), text, -1, wrap));
    // Starts at 1 because any layout has at least one line.
    std::size_t last_lines = 1;
    for (int n = 1; n <= int(chars.size()); ++n) {
      // Each prefix is the first n characters, as the game shows them while typing.
      const std::string prefix = string_copy(text, 1, n);
      const TextLayout l = layout_text(font(), prefix, -1, wrap);
      std::vector<int> lines = word_lines(l);
      std::size_t finished = lines.size();
      // The prefix ends inside a word that goes on. Its last word is unfinished and may still jump
      // to the next line, so it is left out of the comparison.
      const bool mid_word = n < int(chars.size()) && chars[n] != U' ' && chars[n] != U'\n' &&
                            chars[n - 1] != U' ' && chars[n - 1] != U'\n';
      if (mid_word) --finished;
      // A prefix can never hold more words than the whole text.
      ASSERT_LE(lines.size(), full.size());
      for (std::size_t k = 0; k < finished; ++k) {
        ASSERT_EQ(lines[k], full[k]) << "word " << k << " at " << n << " chars, wrap " << wrap;
      }
      // The line count must never drop as characters are added.
      EXPECT_GE(l.lines.size(), last_lines) << n;
      last_lines = l.lines.size();
    }
  }
}

}  // namespace
}  // namespace eng
