// The whole game played once, on the real data file: from the title menu
// through the intro and the attic, all four memories won with every
// achievement, the sheet, the epilog and the outro, to the end of the game.
#include <gtest/gtest.h>

#include <map>

#include "players.h"
#include "services/achievements.h"

using namespace eng;
using namespace game;

namespace {

struct Memory {
  Room room;
  const char* flag;
  const char* words;   // the keepsake's, typed after "Взглянув на... "
  const char* memory;  // typed once the keepsake is chosen
  const char* remark;  // the attic's, once the memory is won
};

const Memory memories[] = {
    {rm_game_1, "done_tree", "груду старых ёлочных игрушек",
     "Эти игрушки пережили не одно поколение... Хрупкие как и в те новогодние вечера когда мы наряжали ель",
     "Рыжий разбойник чуть не устроил катастрофу свалив ёлку. Мама так кричала!"},
    {rm_game_2, "done_snowflake", "выцветшую и пожелтевшую бумажную снежинку",
     "Моя первая снежинка в школе, получилась кривовато... но какже я старался",
     "Марь Иванна поставила мне пятёрку за старание"},
    {rm_game_3, "done_garland", "запутанный клубок гирлянды",
     "Каждый год она запутывалась всё сильнее... Отец доверял только мне распутывать её",
     "Когда я наконец справлялся, отец гордо кивал -Молодец, сынок "},
    {rm_game_4, "done_salad", "старый сервиз",
     "Эмалированные тарелки с синими цветочками. Из прошлого века. В таких мама подавала оливье на стол",
     "Кухня пахла майонезом и варёной колбасой... Новый год начинался там."},
};

std::vector<std::string> toast_titles() {
  std::vector<std::string> v;
  for (const auto& t : the<obj_achiv_controller>().ach_queue) v.push_back(t.text);
  return v;
}

bool queued(const std::string& title) {
  for (const auto& t : toast_titles()) {
    if (t == title) return true;
  }
  return false;
}

// The run's flags as the story knows them, by name.
std::map<std::string, bool> flags() {
  const Globals& f = global();
  return {{"done_tree", f.done_tree},         {"done_snowflake", f.done_snowflake}, {"done_garland", f.done_garland},
          {"done_salad", f.done_salad},       {"toys_achiv", f.toys_achiv},         {"origami_achiv", f.origami_achiv},
          {"horse_found", f.horse_found},     {"kitchen_secret_found", f.kitchen_secret_found},
          {"pause", f.pause}};
}

void expect_flags(const std::map<std::string, bool>& want) {
  auto have = flags();
  for (const auto& [name, value] : have) {
    auto it = want.find(name);
    EXPECT_EQ(value, it != want.end() && it->second) << name;
  }
}

}  // namespace

TEST(Playthrough, FromTheTitleMenuToTheEndWithEveryMemoryAndEveryAchievement) {
  auto g = scenario::start();
  std::size_t sounds_from = rt().audio_log().size();

  // The title menu.
  g->step(2);
  for (const char* t : {"СУНДРИК", "Подняться", "Уйти", "Звук: 100"}) EXPECT_TRUE(play::shown(*g, t)) << t;
  expect_flags({});
  EXPECT_EQ(global().story_stage, 0);
  play::menu_start(*g);

  // The intro's four captions, each whole before it is clicked away.
  std::vector<std::string> captions;
  play::intro_through(*g, &captions);
  EXPECT_EQ(captions, (std::vector<std::string>{
                          "Зима 2026 год.\nКанун нового года...",
                          "Дед со скрипом старой лестницы(?)\nподнимается на чердак",
                          "Люк неохотно открывается, \nосвещая пыльную комнату",
                          "Среди забытых вещей\nчто-то знакомое привлекает его взгляд",
                      }));

  // The attic: the three opening lines, then the keepsakes wait.
  std::vector<std::string> said;
  play::hub_listen(*g, &said);
  EXPECT_EQ(said, (std::vector<std::string>{
                      "Дрожащими руками с лёгкостью отклеился пожелтевший скотч на картонной сундрикке",
                      "Запах старой бумаги и нафталина...",
                      "Внутри - отголоски счастливого советского детства.",
                  }));
  EXPECT_EQ(play::hub_text_typed(*g), "Взглянув на...");
  EXPECT_FALSE(the<obj_epilog>().visible);

  // The hidden horse.
  play::click_on(*g, the<obj_horse>());
  g->step(2);
  EXPECT_FALSE(instance_exists<obj_horse>());
  EXPECT_TRUE(queued("Лошадка"));
  g->step(30);
  EXPECT_TRUE(play::shown(*g, "Лошадка"));  // its toast slides in
  expect_flags({{"horse_found", true}});

  std::map<std::string, bool> want = {{"horse_found", true}};
  for (const Memory& m : memories) {
    SCOPED_TRACE(m.flag);
    play::rest(*g);
    g->step();
    play::MemoryOpening o = play::open_memory(*g, m.room);
    EXPECT_EQ(o.hover_text, std::string("Взглянув на... ") + m.words);
    EXPECT_EQ(o.memory_text, m.memory);
    ASSERT_EQ(room(), m.room);

    if (m.room == rm_game_1) {
      play::TreePlayer p(*g);
      while (p.ctrl().game_state == "playing") p.take_and_hang();
      EXPECT_EQ(p.ctrl().toys_broken, 0);
      EXPECT_EQ(instance_number<obj_toy_placed>(), 19);
      EXPECT_TRUE(queued("Тыгыдык"));
      p.finish();
      EXPECT_EQ(p.dropped, 0);
      want["toys_achiv"] = true;
    } else if (m.room == rm_game_2) {
      play::play_lesson(*g);
      EXPECT_TRUE(queued("Оригами"));
      want["origami_achiv"] = true;
    } else if (m.room == rm_game_3) {
      EXPECT_EQ(play::play_garland(*g), 7);
    } else {
      obj_Ingredient* jam = play::jam();
      ASSERT_NE(jam, nullptr);
      play::take(*g, *jam);
      EXPECT_TRUE(queued("GameJam"));
      play::play_kitchen(*g);
      want["kitchen_secret_found"] = true;
    }
    ASSERT_EQ(room(), rm_hub);
    want[m.flag] = true;
    expect_flags(want);
    EXPECT_EQ(global().story_stage, (&m - memories) + 1);

    // Back in the attic: the remark for this memory, then the keepsakes again.
    EXPECT_EQ(play::hub_text_typed(*g), m.remark);
    EXPECT_EQ(play::hub().state, "post_game_intro");
    EXPECT_TRUE(play::shown(*g, m.remark));
    EXPECT_EQ(the<obj_epilog>().visible, m.room == rm_game_4);
    play::hub_listen(*g);
  }
  // The sheet: all four earned, struck through in red, with the mark.
  play::click_on(*g, the<obj_paper>());
  g->step(2);
  ASSERT_TRUE(the<obj_paper>().is_open);
  EXPECT_TRUE(play::shown(*g, "ДОСТИЖЕНИЯ"));
  for (const char* title : {"Новогодний Джем", "Руки ножницы", "Все игрушки целы", "Год лошади"}) {
    const DrawCmd* t = scenario::text_drawn(g->draws(), title);
    ASSERT_NE(t, nullptr) << title;
    EXPECT_EQ(t->colour, c_red) << title;
  }
  play::rest(*g);
  g->click();
  g->step(2);
  EXPECT_FALSE(the<obj_paper>().is_open);

  // Four achievements in all, each announced once.
  EXPECT_EQ(scenario::count_of(scenario::sounds_played(rt(), sounds_from), snd_achievement.index), 4);

  // The epilog, then the outro to its end.
  EXPECT_TRUE(play::shown(*g, "Эпилог"));
  play::click_on(*g, the<obj_epilog>());
  play::settle_in(*g, rm_outro, 100);
  std::vector<std::string> lines;
  play::watch_outro(*g, &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Па! ну ты где там?...", "Стол уже накрыт", "Деда! хочу звезду на ёлку!",
                                             "С наступающим, товарищ!", "СПАСИБО ЗА ИГРУ <3"}));
  EXPECT_TRUE(g->ended());
  expect_flags(want);
  EXPECT_EQ(global().story_stage, 4);
  RecordProperty("frames", int(rt().frame_number()));
}

// The benchmark's run of the game: the same road without the checks along it.
TEST(Playthrough, TheBenchmarksRunReachesTheEndWithEveryFlag) {
  auto g = scenario::start();
  play::whole_game(*g);
  EXPECT_TRUE(g->ended());
  expect_flags({{"done_tree", true},
                {"done_snowflake", true},
                {"done_garland", true},
                {"done_salad", true},
                {"toys_achiv", true},
                {"origami_achiv", true},
                {"horse_found", true},
                {"kitchen_secret_found", true}});
}
