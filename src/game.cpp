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

// Snowflake lesson.

// Garland.

// Kitchen.
#include "minigames/kitchen/handheld.h"
#include "minigames/kitchen/ingredients.h"
#include "minigames/kitchen/kitchen.h"
#include "minigames/kitchen/textbox.h"

// The ending.

namespace game {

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

  // Snowflake lesson.

  // Garland.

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

  return r;
}

void start() { scr_global(); }

}  // namespace game
