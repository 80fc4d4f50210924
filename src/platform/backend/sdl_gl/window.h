// The real window: SDL2 + OpenGL 3.3 core, the audio device, and the loop
// that runs the game at 60 steps a second.
#pragma once

#include <functional>

#include "platform/runtime.h"

namespace eng {

// Finds the data folder beside the executable, loads it, opens the window and
// runs the game until it ends. Returns the process exit status: 0 when the
// game ends, 1 with one clear message (stderr and a message box) when the data
// folder is missing or broken or no window can be opened.
int run_in_window(const ObjectRegistry& objects, const std::function<void()>& global_scripts);

}  // namespace eng
