// СУНДРИК: starts the game in a window.
#include "game.h"
#include "platform/backend/sdl_gl/window.h"

int main() { return eng::run_in_window(game::objects(), game::start); }
