// The table of the game's objects and its start-up scripts.
// Depends on every subsystem's objects.
#include "game.h"

#include "services/achievements.h"
#include "services/globals.h"
#include "services/music.h"
#include "services/pause.h"
#include "services/room_transition.h"
#include "story/hub.h"
#include "story/intro.h"
#include "story/keepsakes.h"
#include "story/menu.h"

// Tree game.
#include "minigames/tree/tree_game.h"

// Snowflake lesson.
#include "minigames/snowflake/lesson.h"

// Garland.
#include "minigames/garland/garland.h"

// Kitchen.
#include "minigames/kitchen/handheld.h"
#include "minigames/kitchen/ingredients.h"
#include "minigames/kitchen/kitchen.h"
#include "minigames/kitchen/textbox.h"

// The ending.
#include "services/achievements_sheet.h"
#include "story/horse_epilog.h"
#include "story/outro.h"

namespace game {

// Builds a new name-to-type table on each call, and main and the headless benchmarks each take
// their own copy. The string given to each add is the object name the data file's rooms look up,
// so it must match that name exactly; here every string repeats the type's own name.
eng::ObjectRegistry objects() {
  eng::ObjectRegistry r;
  r.add<obj_achiv_controller>("obj_achiv_controller");
  r.add<obj_Hub_Manager>("obj_Hub_Manager");
  r.add<obj_Hub_TextBox>("obj_Hub_TextBox");
  r.add<obj_intro_controller>("obj_intro_controller");
  r.add<obj_Memory_Item>("obj_Memory_Item");
  r.add<obj_menu_controller>("obj_menu_controller");
  r.add<obj_MusicManager>("obj_MusicManager");
  r.add<obj_Pause>("obj_Pause");
  r.add<obj_room_transition>("obj_room_transition");

  // Tree game.
  r.add<obj_box>("obj_box");
  r.add<obj_cat>("obj_cat");
  r.add<obj_toy_held>("obj_toy_held");
  r.add<obj_toy_placed>("obj_toy_placed");
  r.add<obj_tree_game_controller>("obj_tree_game_controller");
  r.add<obj_tree>("obj_tree");

  // Snowflake lesson.
  r.add<obj_origami_controller>("obj_origami_controller");
  r.add<obj_origami_paper>("obj_origami_paper");

  // Garland.
  r.add<obj_Bulb>("obj_Bulb");
  r.add<obj_controller_garland>("obj_controller_garland");

  // Kitchen.
  r.add<obj_Button>("obj_Button");
  r.add<obj_dekal>("obj_dekal");
  r.add<obj_Fridge>("obj_Fridge");
  r.add<obj_Ingredient>("obj_Ingredient");
  r.add<obj_Kitchen_Manager>("obj_Kitchen_Manager");
  r.add<obj_kitchen_tetris>("obj_kitchen_tetris");
  r.add<obj_tetris>("obj_tetris");
  r.add<obj_TextBox>("obj_TextBox");

  // The ending.
  r.add<obj_epilog>("obj_epilog");
  r.add<obj_horse>("obj_horse");
  r.add<obj_outro_controller>("obj_outro_controller");
  r.add<obj_paper>("obj_paper");

  // Returned by value, so the caller owns the finished registry.
  return r;
}

// Passed as the start callback both to the window run and to each headless start, so scr_global
// runs before the first room's objects step.
void start() { scr_global(); }

}  // namespace game
