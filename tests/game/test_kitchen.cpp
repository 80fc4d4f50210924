// The kitchen's manager, salad buttons and recipe text box on the real data
// file: the salad choice, cooking, the finish and the recipe plate.
#include <gtest/gtest.h>

#include <algorithm>

#include "assets.h"
#include "kitchen_fixture.h"
#include "services/room_transition.h"

using namespace eng;
using namespace game;
using namespace kitchen_test;
using scenario::count_of;
using scenario::sounds_played;

// --- the manager's states and the salad choice

TEST(KitchenManager, GreetsThenOffersThreeSaladsInARowAtStep120) {
  // A fresh kitchen starts in "intro" with "full" false; the GUI must be 1280 by 720, since the
  // button row and the plate positions checked later are fixed GUI coordinates.
  auto g = kitchen();
  EXPECT_EQ(display_get_gui_width(), 1280);
  EXPECT_EQ(display_get_gui_height(), 720);
  EXPECT_EQ(manager().state, "intro");
  EXPECT_FALSE(manager().full);
  // Typing at half a character a step: the 48 characters are complete after 96 steps.
  const std::string greeting = "Ну что, помощник... Что первым на стол поставим?";
  EXPECT_EQ(textbox().text_full, greeting);
  // At half a character a step, 95 steps give 47.5, so 47 characters are shown (string_copy counts
  // from 1); the 96th step reaches all 48.
  g->step(94);  // 95 steps in the room
  EXPECT_EQ(textbox().text_current, string_copy(greeting, 1, 47));
  g->step();
  EXPECT_EQ(textbox().text_current, greeting);
  // The buttons are made on the 120th step in the room, so after 119 steps there are none yet and
  // the state is still "intro".
  g->step(23);  // 119
  EXPECT_TRUE(buttons().empty());
  g->step();
  EXPECT_EQ(manager().state, "choice");
  auto b = buttons();
  ASSERT_EQ(b.size(), 3u);
  const char* labels[] = {"Оливье", "Селедка под шубой", "Мимоза"};
  const char* keys[] = {"olivier", "shuba", "mimosa"};
  for (int i = 0; i < 3; ++i) {
    // The row starts at x 240 and each button sits 250 further on, so the three lie at 240, 490
    // and 740, all at y 670, in the recipe order olivier, shuba, mimosa.
    EXPECT_EQ(b[i]->x, 240 + 250 * i);
    EXPECT_EQ(b[i]->y, 670);
    EXPECT_EQ(b[i]->label, labels[i]);
    EXPECT_EQ(b[i]->salad_key, keys[i]);
  }
}

TEST(KitchenManager, AButtonPlaysItsClickAndStartsItsSaladWithTheListShownAtOnce) {
  auto g = kitchen_at_choice();
  std::size_t from = rt().audio_log().size();
  // 490, 670 is the middle button of the row, so this press chooses "shuba".
  g->click_gui(490, 670);
  // The press is handled within this one step: the click sound plays and the manager is already
  // cooking, with the chosen key set.
  g->step();
  EXPECT_EQ(sounds_played(rt(), from), std::vector<int>{snd_button_click.index});
  EXPECT_EQ(manager().state, "cooking");
  EXPECT_EQ(manager().current_salad_key, "shuba");
  // One step later the buttons are gone and the recipe title is shown whole at once, with no
  // typing.
  g->step();
  EXPECT_TRUE(buttons().empty());
  EXPECT_TRUE(textbox().is_recipe_mode);
  EXPECT_EQ(textbox().text_current, "Так, для салата 'Селедка под шубой' мне нужно:");
  // The text box holds the manager's own list, not a copy.
  EXPECT_EQ(textbox().recipe_items.get(), manager().current_items_needed.get());
  std::vector<std::string> ids, names;
  // Every item of the new recipe starts unfound, and the list keeps the recipe's order of ids and
  // names.
  for (const auto& item : *manager().current_items_needed) {
    ids.push_back(item.id);
    names.push_back(item.name);
    EXPECT_FALSE(item.found);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"herring", "beet", "onion", "carrot", "mayo"}));
  EXPECT_EQ(names, (std::vector<std::string>{"Селедка", "Свекла", "Лук", "Морковь", "Майонез"}));
}

TEST(KitchenManager, CheckIngredientDoesNothingOutsideCooking) {
  auto g = kitchen();
  // Each probe tries ids from two recipes, a decoy id and the empty string, and then checks that
  // no sound played, the state held and no found flag changed.
  auto try_all = [&](const char* when) {
    std::size_t from = rt().audio_log().size();
    std::string before = manager().state;
    auto found = [] {
      std::vector<bool> v;
      for (const auto& item : *manager().current_items_needed) v.push_back(item.found);
      return v;
    };
    auto found_before = found();
    // A default InstId is passed because no piece is clicked here; only the id string is tested.
    for (const char* id : {"potato", "mayo", "egg", "herring", "fish", ""}) manager().CheckIngredient(id, InstId());
    EXPECT_TRUE(sounds_played(rt(), from).empty()) << when;
    EXPECT_EQ(manager().state, before) << when;
    EXPECT_EQ(found(), found_before) << when;
  };
  try_all("intro");
  // These steps bring the room to "choice", the step at which the first test saw the buttons.
  g->step(119);
  try_all("choice");
  cook(*g, "olivier");
  finish_salad(*g);
  EXPECT_EQ(manager().state, "next_dish");
  try_all("next_dish");
  // Each "next_dish" waits 60 steps on alarm 0 before the next buttons come, so these steps reach
  // "choice" again.
  g->step(60);
  cook(*g, "shuba");
  finish_salad(*g);
  g->step(60);
  cook(*g, "mimosa");
  finish_salad(*g);
  // After the third salad the same 60-step wait leads to "finish" instead of new buttons.
  g->step(60);
  EXPECT_EQ(manager().state, "finish");
  try_all("finish");
}

TEST(KitchenManager, CheckIngredientTicksOnlyUnfoundItemsOfTheRecipeAndWalksTheWholeList) {
  auto g = kitchen_at_choice();
  // The comment lists olivier's items in recipe order; the found flags checked below follow this
  // same order.
  cook(*g, "olivier");  // potato sausage peas egg pickle mayo
  struct Click {
    const char* id;
    bool sound;  // found something
  };
  // Decoys, another salad's items and second helpings change nothing; the
  // last entry found first does not finish the salad.
  const Click clicks[] = {{"", false},       {"herring", false}, {"mayo", true},   {"mayo", false},
                          {"butter", false}, {"sausage", true},  {"peas", true},   {"egg", true},
                          {"pickle", true},  {"pickle", false}};
  // Every click must leave the state at "cooking"; the success sound plays only when an item of
  // this recipe is ticked for the first time.
  for (const Click& c : clicks) {
    std::size_t from = rt().audio_log().size();
    manager().CheckIngredient(c.id, InstId());
    EXPECT_EQ(count_of(sounds_played(rt(), from), snd_success.index), c.sound ? 1 : 0) << c.id;
    EXPECT_EQ(manager().state, "cooking") << c.id;
  }
  std::vector<bool> found;
  for (const auto& item : *manager().current_items_needed) found.push_back(item.found);
  // Only the first entry, potato, is still unfound: mayo was ticked first and the repeats and
  // decoys changed nothing.
  EXPECT_EQ(found, (std::vector<bool>{false, true, true, true, true, true}));

  // The first entry, found last, finishes the salad at once.
  std::size_t from = rt().audio_log().size();
  // With every other item found, this one call ticks potato, sees the list complete and moves to
  // "next_dish" at once, without a step.
  manager().CheckIngredient("potato", InstId());
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_success.index), 1);
  EXPECT_EQ(manager().state, "next_dish");
  EXPECT_EQ(manager().completed_salads, std::vector<std::string>{"olivier"});
  EXPECT_FALSE(textbox().is_recipe_mode);
  EXPECT_EQ(textbox().text_full, "Отлично! Салат готов! Что дальше?");
  // char_index is reset to 0, so the praise types again from its first character.
  EXPECT_EQ(textbox().char_index, 0);
  // Alarm 0 holds the 60 steps that must pass before the buttons for the salads left come back.
  EXPECT_EQ(manager().alarms[0], 60);
}

TEST(KitchenManager, ButtonsComeBackRecentredForTheSaladsLeftThenTheKitchenEnds) {
  auto g = kitchen_at_choice();
  cook(*g, "shuba");
  finish_salad(*g);
  // After 59 steps there are still no buttons; the 60th step makes them.
  g->step(59);
  EXPECT_TRUE(buttons().empty());
  // The 33 characters of the praise are still typing when the buttons come.
  g->step();
  // At half a character a step, 60 steps type only 30 of the praise's 33 characters.
  EXPECT_LT(string_length(textbox().text_current), 33);
  auto b = buttons();
  ASSERT_EQ(b.size(), 2u);
  // The buttons keep the 250 spacing and are centred on 490, the middle of the full row: two lie
  // at 365 and 615, and one alone at 490.
  EXPECT_EQ(b[0]->x, 365);
  EXPECT_EQ(b[1]->x, 615);
  // Buttons come only for salads not yet completed, in recipe order: shuba is done, so olivier and
  // mimosa remain.
  EXPECT_EQ(b[0]->salad_key, "olivier");
  EXPECT_EQ(b[1]->salad_key, "mimosa");

  cook(*g, "mimosa");
  finish_salad(*g);
  g->step(60);
  b = buttons();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0]->x, 490);
  EXPECT_EQ(b[0]->label, "Оливье");

  cook(*g, "olivier");
  finish_salad(*g);
  g->step(60);
  EXPECT_TRUE(buttons().empty());
  EXPECT_EQ(manager().state, "finish");
  EXPECT_EQ(textbox().text_full, "Всё готово! Садись за стол!");
  // completed_salads keeps the order in which the salads were finished, not the order of the
  // recipes.
  EXPECT_EQ(manager().completed_salads, (std::vector<std::string>{"shuba", "mimosa", "olivier"}));
  // The 27 characters of the closing line are complete after 54 steps at half a character a step.
  g->step(54);
  EXPECT_EQ(textbox().text_current, "Всё готово! Садись за стол!");
  // With the earlier 54 steps this makes 119 steps after the finish; the 120th sets done_salad and
  // story_stage 4 and creates the room transition.
  g->step(65);  // 119 steps after the finish
  EXPECT_FALSE(global().done_salad);
  EXPECT_FALSE(instance_exists<obj_room_transition>());
  g->step();
  EXPECT_TRUE(global().done_salad);
  EXPECT_EQ(global().story_stage, 4);
  EXPECT_EQ(manager().state, "finish");
  EXPECT_TRUE(instance_exists<obj_room_transition>());
  // The room is still rm_game_4 after 28 more steps; the next step is the fade's thirtieth frame
  // and moves the game to rm_hub.
  g->step(28);  // the fade's thirtieth frame changes the room
  EXPECT_EQ(room(), rm_game_4);
  g->step();
  EXPECT_EQ(room(), rm_hub);
}

TEST(KitchenManager, AlarmsRunOnWhilePausedButButtonsAndTypingWait) {
  auto g = kitchen();
  g->step(10);
  std::string typed = textbox().text_current;
  global().pause = true;
  // The alarm keeps counting while paused, so the buttons come on time while the typed text stays
  // exactly as it was.
  g->step(109);  // the buttons come during the pause
  EXPECT_EQ(buttons().size(), 3u);
  EXPECT_EQ(textbox().text_current, typed);
  // A press on a button is ignored, and its highlight stays as it was.
  g->click_gui(240, 670);
  g->step(2);
  EXPECT_EQ(manager().state, "choice");
  // Hover is not updated while paused even with the cursor on the button; the first step after the
  // pause sets it.
  EXPECT_FALSE(buttons()[0]->is_hover);
  global().pause = false;
  g->step();
  EXPECT_TRUE(buttons()[0]->is_hover);

  cook(*g, "mimosa");
  finish_salad(*g);
  global().pause = true;
  // The 60-step alarm after a finished salad also runs out while paused, bringing the two
  // remaining buttons.
  g->step(60);
  EXPECT_EQ(buttons().size(), 2u);
  cook_while_paused_is_refused(*g);
  global().pause = false;
  cook(*g, "olivier");
  finish_salad(*g);
  g->step(60);
  cook(*g, "shuba");
  finish_salad(*g);
  global().pause = true;
  // After the last salad, 60 steps lead to "finish" and 120 more set done_salad, so 180 paused
  // steps cover both alarms.
  g->step(180);  // alarms 60 and 120 both run out while paused
  EXPECT_TRUE(global().done_salad);
}

TEST(KitchenManager, SpaceTogglesFullscreenFromFalseWithEveryNewManagerEvenWhilePaused) {
  auto g = kitchen();
  window_set_fullscreen(true);
  // The restart makes a new manager, and "full" starts false whatever the window's state, so the
  // first Space press sets full screen on.
  room_restart();
  g->step();
  EXPECT_FALSE(manager().full);
  g->tap_key(vk_space);
  g->step();
  // Space flips "full" to true and applies it, so a window that was already full screen stays so.
  EXPECT_TRUE(window_get_fullscreen());  // "full" was false, so it stays full screen
  global().pause = true;
  g->step();
  // Space is still read while paused: "full" flips back to false and the window leaves full
  // screen.
  g->tap_key(vk_space);
  g->step();
  EXPECT_FALSE(manager().full);
  EXPECT_FALSE(window_get_fullscreen());
}

// --- the recipe text box

TEST(RecipeTextBox, PlateGrowsWithTheTypedTextAndIsCentredLeftOfTheMiddle) {
  auto g = kitchen();
  g->step(1);
  // After a single step there is little text, yet the plate is already drawn.
  const DrawCmd* plate = recipe_plate(g->draws());
  ASSERT_NE(plate, nullptr);
  // The font is set so the measurements below use the same font as the text box.
  draw_set_font(fnt_body);
  real narrow = plate->w;
  g->step(60);
  plate = recipe_plate(g->draws());
  ASSERT_NE(plate, nullptr);
  EXPECT_GT(plate->w, narrow);
  const std::string& text = textbox().text_current;
  draw_set_font(fnt_body);
  // The plate is the typed text's size, wrapped at 300 with line separation 18, plus 10 of padding
  // on each side; it grows as typing goes on.
  EXPECT_NEAR(plate->w, string_width_ext(text, 18, 300) + 20, 1e-9);
  EXPECT_NEAR(plate->h, string_height_ext(text, 18, 300) + 20, 1e-9);
  // The plate is centred on x 390 with its top at y 250; the text is drawn centred on 390 at y
  // 260, 10 below the plate's top.
  EXPECT_NEAR(plate->x + plate->w / 2, 390, 1e-9);
  EXPECT_EQ(plate->y, 250);
  const DrawCmd* t = scenario::text_drawn(g->draws(), text);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->x, 390);
  EXPECT_EQ(t->y, 260);
  EXPECT_EQ(t->separation, 18);
  EXPECT_EQ(t->wrap_width, 300);
  EXPECT_EQ(t->halign, fa_center);
  EXPECT_EQ(t->colour, c_black);
}

TEST(RecipeTextBox, RecipeListStrikesFoundItemsInWhiteUnderTheirText) {
  auto g = kitchen_at_choice();
  cook(*g, "mimosa");
  // Cheese is the second item of mimosa, so the second line of the list is struck.
  manager().CheckIngredient("cheese", InstId());
  g->step();
  const auto& draws = g->draws();
  draw_set_font(fnt_body);
  const std::string title = textbox().text_current;
  // The title is measured with the same separation and wrap as the box; the item lines are
  // measured unwrapped, and the widest of all sets the plate's width.
  real th = string_height_ext(title, 18, 300);
  real widest = string_width_ext(title, 18, 300);
  const char* lines[] = {"- Рыбные консервы", "- Сыр", "- Лук", "- Яйца", "- Сливочное масло"};
  for (const char* l : lines) widest = std::max(double(widest), double(string_width(l)));
  const DrawCmd* plate = recipe_plate(draws);
  ASSERT_NE(plate, nullptr);
  EXPECT_NEAR(plate->w, widest + 20, 1e-9);
  // Height is the title, five item rows of 18, a gap of 10 and 20 of padding; the rows start at
  // 265 plus the title's height and step down 18 each.
  EXPECT_NEAR(plate->h, th + 5 * 18 + 10 + 20, 1e-9);
  for (int i = 0; i < 5; ++i) {
    const DrawCmd* t = scenario::text_drawn(draws, lines[i]);
    ASSERT_NE(t, nullptr) << lines[i];
    EXPECT_NEAR(t->y, 265 + th + 18 * i, 1e-9);
    EXPECT_EQ(t->x, 390);
    // Found items are drawn in white, the rest in black.
    EXPECT_EQ(t->colour, i == 1 ? c_white : c_black) << lines[i];
  }
  // One strike line, under "- Сыр" and drawn before it.
  std::size_t line_at = draws.size(), text_at = draws.size();
  int lines_drawn = 0;
  for (std::size_t k = 0; k < draws.size(); ++k) {
    const auto& c = draws[k];
    if (c.kind == DrawKind::line && c.target == DrawTarget::gui) {
      ++lines_drawn;
      line_at = k;
      real sw = string_width("- Сыр");
      EXPECT_NEAR(c.x, 390 - sw / 2, 1e-9);
      EXPECT_NEAR(c.x2, 390 + sw / 2, 1e-9);
      // The strike sits at the middle of its row: the second row's top plus half of the 18 row
      // height.
      EXPECT_NEAR(c.y, 265 + th + 18 + 9, 1e-9);
      EXPECT_EQ(c.y2, c.y);
      EXPECT_EQ(c.w, 2);
      EXPECT_EQ(c.colour, c_white);
    }
    if (c.kind == DrawKind::text && c.text == "- Сыр") text_at = k;
  }
  EXPECT_EQ(lines_drawn, 1);
  // The line is drawn before its text, so the text lies over the strike.
  EXPECT_LT(line_at, text_at);
}

TEST(RecipeTextBox, FinishingASaladDropsTheListAndTypesTheNewTextFromItsStart) {
  auto g = kitchen_at_choice();
  cook(*g, "shuba");
  finish_salad(*g);
  g->step();
  // On the first step after the finish the typed text is empty and no item line is drawn: the list
  // is gone.
  EXPECT_EQ(textbox().text_current, "");
  for (const auto& c : g->draws()) EXPECT_NE(c.text, "- Лук");
  g->step();
  // Half a character a step: nothing after the first step, the first letter of the praise after
  // the second.
  EXPECT_EQ(textbox().text_current, "О");
}

// --- data

TEST(KitchenData, TheFontsCoverEveryTextOfTheKitchen) {
  auto g = kitchen();
  // The title is checked without a salad name, since every salad name is added from the recipes
  // below, and "- " covers the prefix of each item line.
  std::vector<std::string> texts = {"Ну что, помощник... Что первым на стол поставим?",
                                    "Так, для салата '' мне нужно:", "Отлично! Салат готов! Что дальше?",
                                    "Всё готово! Садись за стол!", "- "};
  for (const auto& [key, r] : kitchen_recipes().fields) {
    texts.push_back(r.name);
    for (const auto& item : r.items.fields) texts.push_back(item.second);
  }
  for (obj_Ingredient* p : pieces()) texts.push_back(p->my_name);
  const FontFace& body = *rt().data().font(fnt_body)->face;
  for (const std::string& t : texts) {
    // Every character of every kitchen text must have a glyph in fnt_body; fnt_small is checked
    // only for the digits.
    for (char32_t c : utf8_decode(t)) EXPECT_TRUE(body.has_glyph(c)) << t;
  }
  const FontFace& small = *rt().data().font(fnt_small)->face;
  for (char32_t c : utf8_decode("0123456789")) EXPECT_TRUE(small.has_glyph(c));
}
