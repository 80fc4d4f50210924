// Text in the window is drawn as it was measured: for the texts of the attic, the intro and the title
// menu, at two window sizes, every line's glyph pictures lie within its measured width times the scale.
// Depends on window_test.h and the game's data folder (its fonts and the keepsakes' words).
#include <cmath>
#include <string>
#include <vector>

#include "window_test.h"

using namespace eng;

namespace {

struct Text {
  std::string text;
  int font;              // the game's font index
  double x, y;           // GUI position
  int halign, valign;
  double sep, wrap;      // as draw_text_ext takes them; -1: none
};

struct Screen {
  const char* name;
  int gui_w, gui_h;
  std::vector<Text> texts;
};

constexpr int fnt_title = 0, fnt_body = 1;

// The attic's texts as its text box draws them: at (20, 410) in a 960 x 540
// GUI, 25 pixels apart, wrapped at 460; the keepsakes' words come from the data.
Screen attic(const DataFile& game) {
  std::vector<std::string> said = {
      "Дрожащими руками с лёгкостью отклеился пожелтевший скотч на картонной сундрикке",
      "Запах старой бумаги и нафталина...",
      "Внутри - отголоски счастливого советского детства.",
      "Рыжий разбойник чуть не устроил катастрофу свалив ёлку. Мама так кричала!",
      "Марь Иванна поставила мне пятёрку за старание",
      "Когда я наконец справлялся, отец гордо кивал -Молодец, сынок ",
      "Кухня пахла майонезом и варёной колбасой... Новый год начинался там.",
  };
  for (const RoomInfo& r : game.rooms) {
    if (r.name != "rm_hub") continue;
    for (const PlacedInstance& p : r.instances) {
      for (const auto& [name, value] : p.settings) {
        if (name == "my_text") said.push_back("Взглянув на... " + value.as_string());
        if (name == "my_transition_text") said.push_back(value.as_string());
      }
    }
  }
  Screen s{"attic", 960, 540, {}};
  for (const std::string& t : said) s.texts.push_back(Text{t, fnt_body, 20, 410, 0, 0, 25, 460});
  return s;
}

// The intro's captions: bottom left of a 640 x 360 GUI, wrapped at 256.
Screen intro() {
  Screen s{"intro", 640, 360, {}};
  for (const char* t : {"Зима 2026 год.\nКанун нового года...", "Дед со скрипом старой лестницы(?)\nподнимается на чердак",
                        "Люк неохотно открывается, \nосвещая пыльную комнату",
                        "Среди забытых вещей\nчто-то знакомое привлекает его взгляд"}) {
    s.texts.push_back(Text{t, fnt_body, 20, 360, 0, 2, -1, 256});
  }
  return s;
}

// The title menu: the name centred, the buttons' words and the volume row.
Screen menu() {
  Screen s{"menu", 960, 540, {}};
  s.texts.push_back(Text{"СУНДРИК", fnt_title, 125, 50, 1, 1, -1, -1});
  s.texts.push_back(Text{"Подняться", fnt_body, 120, 162, 1, 1, -1, -1});
  s.texts.push_back(Text{"Уйти", fnt_body, 120, 486, 1, 1, -1, -1});
  s.texts.push_back(Text{"Звук: 100", fnt_body, 135, 400, 1, 1, -1, -1});
  s.texts.push_back(Text{"-", fnt_body, 50, 400, 1, 1, -1, -1});
  s.texts.push_back(Text{"+", fnt_body, 220, 400, 1, 1, -1, -1});
  return s;
}

}  // namespace

TEST(WindowText, LinesAreNeverWiderOnScreenThanMeasured) {
  const auto game = load_data(GAME_DATA_DIR, LoadOptions{false});
  // The fixture's stage, drawing with the game's fonts.
  auto data = std::make_shared<DataFile>(*fixture::data());
  data->fonts = game->fonts;

  const std::vector<Screen> screens = {attic(*game), intro(), menu()};
  const struct {
    int w, h;
  } windows[] = {{1000, 800}, {1920, 1080}};
  for (const auto& win : windows) {
    for (const Screen& screen : screens) {
      SCOPED_TRACE(std::string(screen.name) + " at " + std::to_string(win.w) + "x" + std::to_string(win.h));
      wt::Script s;
      s.create = [&] { display_set_gui_size(screen.gui_w, screen.gui_h); };
      s.draw_gui = [&] {
        for (const Text& t : screen.texts) {
          draw_set_font(Font(t.font));
          draw_set_halign(t.halign);
          draw_set_valign(t.valign);
          draw_text_ext(t.x, t.y, t.text, t.sep, t.wrap);
        }
        draw_set_halign(fa_left);
        draw_set_valign(fa_top);
      };
      WindowOptions w;
      w.width = win.w;
      w.height = win.h;
      auto g = wt::game(s, w, data);
      g->backend().record_text(true);
      wt::run(*g, 2);
      ASSERT_EQ(g->backend().window_width(), win.w);
      const std::vector<DrawnLine>& lines = g->backend().drawn_text();
      int drawn = 0;
      for (const DrawnLine& l : lines) {
        if (l.text.find_first_not_of(' ') == std::string::npos) continue;
        ++drawn;
        EXPECT_GT(l.glyphs, 0) << l.text;
        EXPECT_GE(l.left, l.start - 1) << l.text;
        EXPECT_LE(l.right, l.start + l.measured + 1) << l.text << ": measured " << l.measured;
      }
      EXPECT_GE(drawn, int(screen.texts.size()));
    }
  }
}
