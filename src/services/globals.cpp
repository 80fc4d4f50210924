// The start-up script of the shared services.
// Depends on the engine's global scope.
#include "services/globals.h"

namespace game {

// Binds each named global to its typed field in Globals, writes its start value and then defines
// the name. volume is only bound here, so it reads as missing until set_volume defines it.
void scr_global() {
  Globals& g = global();
  auto& scope = eng::rt().globals();
  auto flag = [&](const char* name, auto* field, auto start) {
    scope.bind(name, field);
    *field = start;
    scope.define(name);
  };
  flag("kitchen_secret_found", &g.kitchen_secret_found, false);
  flag("origami_achiv", &g.origami_achiv, false);
  flag("toys_achiv", &g.toys_achiv, false);
  flag("horse_found", &g.horse_found, false);
  flag("story_stage", &g.story_stage, eng::real(0));
  flag("done_salad", &g.done_salad, false);
  flag("done_tree", &g.done_tree, false);
  flag("done_snowflake", &g.done_snowflake, false);
  flag("done_garland", &g.done_garland, false);
  flag("pause", &g.pause, false);
  scope.bind("volume", &g.volume);
}

void set_volume(eng::real v) {
  global().volume = v;
  // Because this defines the name, obj_Pause's Create skips its own default once the music manager
  // has set the volume.
  eng::rt().globals().define("volume");
}

}  // namespace game
