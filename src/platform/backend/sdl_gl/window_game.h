// A game in a window (backend and runtime in lifetime order) and the start-up run_in_window does, with test hooks.
// Depends on the runtime and the window backend.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend/sdl_gl/window_backend.h"
#include "platform/runtime.h"

namespace eng {

class WindowGame {
 public:
  // Throws WindowError (no display) or DataError (objects the data does not match).
  WindowGame(std::shared_ptr<const DataFile> data, const ObjectRegistry& objects, const WindowOptions& window = {},
             RuntimeOptions options = {});
  // With a window already open.
  WindowGame(std::unique_ptr<WindowBackend> backend, std::shared_ptr<const DataFile> data,
             const ObjectRegistry& objects, RuntimeOptions options = {});
  // The audio device stops before the runtime's mixer goes.
  ~WindowGame();
  WindowGame(const WindowGame&) = delete;
  WindowGame& operator=(const WindowGame&) = delete;

  void start(const std::function<void()>& global_scripts = {}) { rt_->start(global_scripts); }
  bool frame() { return rt_->frame(); }
  Runtime& runtime() { return *rt_; }
  WindowBackend& backend() { return *backend_; }

 private:
  std::unique_ptr<WindowBackend> backend_;
  std::unique_ptr<Runtime> rt_;
};

struct RunOptions {
  std::filesystem::path data_dir;
  // Test hook: end the game after this many frames and report the start-up
  // time on stdout (0: run until the game ends).
  int quit_after_frames = 0;
  // Test hook: go straight from the first room, after its first frame, to the
  // room of this name, so a screenshot or a measurement can be taken there.
  std::string start_room;
  // Test hook: name each room on stdout as the game enters it, so a test
  // driving the real window knows where the player is.
  bool trace_rooms = false;
  // Show fatal messages in a message box too (never in unattended runs, where
  // nobody would close it).
  bool message_box = true;
};

// Loads the data folder, opens the window and runs the game until it ends.
// Returns 0 when the game ends, 1 after one clear message on stderr when the
// data is missing or broken or no window can be opened.
int run_game(const RunOptions& opt, const ObjectRegistry& objects, const std::function<void()>& global_scripts);

// Milliseconds since this process started; -1 where the system does not say.
double ms_since_process_start();

}  // namespace eng
