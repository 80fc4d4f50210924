// Starting the game in a window: the data folder beside the executable, fatal messages, the loop, an orderly end.
// Depends on SDL2 (base path, message box), the data file and the window backend.
#include "platform/backend/sdl_gl/window.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#if defined(__linux__)
#include <time.h>
#include <unistd.h>

#include <csignal>
#endif

#include "platform/backend/sdl_gl/window_game.h"

namespace eng {

WindowGame::WindowGame(std::shared_ptr<const DataFile> data, const ObjectRegistry& objects,
                       const WindowOptions& window, RuntimeOptions options)
    : WindowGame(std::make_unique<WindowBackend>(window), std::move(data), objects, options) {}

WindowGame::WindowGame(std::unique_ptr<WindowBackend> backend, std::shared_ptr<const DataFile> data,
                       const ObjectRegistry& objects, RuntimeOptions options)
    : backend_(std::move(backend)) {
  rt_ = std::make_unique<Runtime>(std::move(data), objects, *backend_, options);
}

WindowGame::~WindowGame() {
  backend_->close_audio();
  rt_.reset();
  backend_.reset();
}

double ms_since_process_start() {
#if defined(__linux__)
  std::ifstream in("/proc/self/stat");
  std::string stat;
  std::getline(in, stat);
  // Field 22 is the start time in clock ticks since boot; the name in field 2
  // may hold spaces, so counting starts after its closing parenthesis.
  const std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 > stat.size()) return -1;
  std::istringstream fields(stat.substr(paren + 2));
  std::string field;
  for (int k = 3; k <= 22; ++k) {
    if (!(fields >> field)) return -1;
  }
  const double ticks = double(sysconf(_SC_CLK_TCK));
  timespec now{};
  if (field.empty() || ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - std::strtod(field.c_str(), nullptr) / ticks) * 1000.0;
#else
  return -1;
#endif
}

int run_game(const RunOptions& opt, const ObjectRegistry& objects, const std::function<void()>& global_scripts) {
  auto fatal = [&opt](const std::string& what, SDL_Window* parent) {
    std::fprintf(stderr, "sundrik: %s\n", what.c_str());
    // Fails quietly where there is no display.
    if (opt.message_box) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "СУНДРИК", what.c_str(), parent);
    return 1;
  };
  std::unique_ptr<WindowBackend> window;
  std::string no_window;
  auto open_window = [&window, &no_window] {
    try {
      window = std::make_unique<WindowBackend>();
    } catch (const WindowError& e) {
      no_window = e.what();
    }
  };
  std::shared_ptr<const DataFile> data;
  std::unique_ptr<PictureWorker> pictures;
  std::unique_ptr<WindowGame> game;
  try {
    if (std::filesystem::exists(opt.data_dir / "manifest.json")) {
      // The window opens while the data loads and the first room's pictures
      // are drawn for a window of the size it opens at: together they are
      // most of the wait before the first frame.
      auto loading = std::async(std::launch::async, [&opt, &data, &pictures] {
        data = load_data(opt.data_dir);
        const WindowOptions w;
        pictures = std::make_unique<PictureWorker>(data);
        for (const PictureKey& k : room_pictures(*data, Room(data->first_room), w.width, w.height)) {
          pictures->request(k);
        }
      });
      open_window();
      loading.get();
    } else {
      data = load_data(opt.data_dir);  // names what is missing, before any window
      open_window();
    }
    if (!window) {
      std::fprintf(stderr, "sundrik: cannot open the game's window: %s\n", no_window.c_str());
      return 1;
    }
    window->adopt_pictures(std::move(pictures));
    RuntimeOptions ro;
    ro.seed = 0;
    game = std::make_unique<WindowGame>(std::move(window), data, objects, ro);
  } catch (const DataError& e) {
    window.reset();
    return fatal(std::string("the game's data is missing or broken: ") + e.what(), nullptr);
  }
  try {
    game->start(global_scripts);
    Room start_room;
    if (!opt.start_room.empty()) {
      auto it = data->names.find(opt.start_room);
      if (it == data->names.end() || it->second.first != AssetKind::room) {
        throw DataError("SUNDRIK_START_ROOM: there is no room " + opt.start_room);
      }
      start_room = Room(it->second.second);
    }
    int frames = 0, traced_room = -1;
    // The test hooks time every frame after the first: a room entered for the
    // first time shows as one longer than its pace.
    double longest = 0;
    int longest_at = 0;
    auto last = std::chrono::steady_clock::now();
    while (game->frame()) {
      ++frames;
      const auto now = std::chrono::steady_clock::now();
      const double ms = std::chrono::duration<double, std::milli>(now - last).count();
      last = now;
      if (frames > 1 && ms > longest) {
        longest = ms;
        longest_at = frames;
      }
      // From the first room, as a player would go there.
      if (frames == 1 && !start_room.none()) game->runtime().room_goto(start_room);
      if (opt.trace_rooms && game->runtime().room().index != traced_room) {
        traced_room = game->runtime().room().index;
        std::printf("sundrik: room %s\n", game->runtime().room_info().name.c_str());
        std::fflush(stdout);
      }
      if (opt.quit_after_frames <= 0) continue;
      if (frames == 1) {
        std::printf("sundrik: first frame on screen %.0f ms after the process started\n", ms_since_process_start());
        std::fflush(stdout);
      }
      if (frames >= opt.quit_after_frames) game->runtime().game_end();
    }
    if (opt.quit_after_frames > 0 && longest_at > 0) {
      std::printf("sundrik: longest frame after the first %.1f ms, frame %d\n", longest, longest_at);
    }
  } catch (const DataError& e) {
    int status = fatal(std::string("the game's data is missing or broken: ") + e.what(), game->backend().window());
    game.reset();
    return status;
  }
  game.reset();
  return 0;
}

int run_in_window(const ObjectRegistry& objects, const std::function<void()>& global_scripts) {
#if defined(__linux__)
  // A write to an X server that has gone away would kill the game without a
  // word; ignored, it reaches Xlib as an error and is said in one line.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  RunOptions opt;
  // Beside the executable, whatever the working directory.
  if (char* base = SDL_GetBasePath()) {
    opt.data_dir = std::filesystem::path(base) / "data";
    SDL_free(base);
  } else {
    opt.data_dir = "data";
  }
  if (const char* n = std::getenv("SUNDRIK_QUIT_AFTER_FRAMES")) {
    opt.quit_after_frames = std::atoi(n);
    opt.message_box = false;
  }
  if (const char* r = std::getenv("SUNDRIK_START_ROOM")) opt.start_room = r;
  opt.trace_rooms = std::getenv("SUNDRIK_TRACE_ROOMS") != nullptr;
  return run_game(opt, objects, global_scripts);
}

}  // namespace eng
