// The game as the engine sees it: its objects, and the scripts run once at start.
// Depends on the engine layer only.
#pragma once

#include "platform/platform.h"

namespace game {

// Every object of the game, name to factory: the one table the rooms use.
eng::ObjectRegistry objects();

// The start-up scripts, run once before the first room.
void start();

}  // namespace game
