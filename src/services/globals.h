// The run's global flags and volume: typed fields, the ones read by name bound
// under their names. Depends on the engine layer.
#pragma once

#include "platform/platform.h"

namespace game {

struct Globals {
  bool kitchen_secret_found = false;
  bool origami_achiv = false;
  bool toys_achiv = false;
  bool horse_found = false;
  eng::real story_stage = 0;
  bool done_salad = false;
  bool done_tree = false;
  bool done_snowflake = false;
  bool done_garland = false;
  bool pause = false;
  eng::real volume = 0;  // exists once the music manager or the pause overlay sets it
};

// This run's globals.
inline Globals& global() { return eng::rt().user_state<Globals>(); }

// The start-up script: the ten flags with their start values, before any Create.
void scr_global();

// Sets the master volume and marks it as existing.
void set_volume(eng::real v);

}  // namespace game
