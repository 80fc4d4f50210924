// The real game in its window, played from outside the process as a player
// would: the pointer moved and the button clicked through the X server, the
// menu, the intro and the attic, the attic's pixels read back from the
// screen, the window closed. The game names the rooms it enters on stdout
// (SUNDRIK_TRACE_ROOMS), which is how the test knows where it is.
// Depends on x_screen.h (Xlib), a display such as Xvfb, the built game and its data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/data.h"
#include "window_test.h"
#include "x_screen.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game as a child process, its stdout and stderr in a file.
class Game {
 public:
  Game(const std::string& bin, const std::string& out, const char* start_room = nullptr) : out_(out) {
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
      }
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("SUNDRIK_TRACE_ROOMS", "1", 1);
      // A backstop: a test that loses its way still ends, in about two
      // minutes; it also keeps an error from waiting in a message box.
      setenv("SUNDRIK_QUIT_AFTER_FRAMES", "7200", 1);
      if (start_room) setenv("SUNDRIK_START_ROOM", start_room, 1);
      else unsetenv("SUNDRIK_START_ROOM");
      execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Game() {
    if (pid_ > 0 && !reaped_) {
      // A game that ended by itself before the test was done with it gets
      // its line; one still running is stopped quietly.
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        wt::exit_status(st, "the game");
      } else {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
  }
  pid_t pid() const { return pid_; }
  std::string out() const { return slurp(out_); }
  bool said(const std::string& line) const { return out().find(line + "\n") != std::string::npos; }

  // The exit status, or -1 if it has not ended within `limit`.
  int wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        reaped_ = true;
        return wt::exit_status(st, "the game");
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

 private:
  std::string out_;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

template <class F>
bool eventually(F&& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// How yellow a window area is on average (red and green over blue), leaving
// out the pointer's sprite, which hangs right and down from the pointer.
double yellowness(const eng::Image& img, int l, int t, int r, int b, std::pair<int, int> pointer) {
  double sum = 0;
  int n = 0;
  for (int y = std::max(t, 0); y < std::min(b, img.h); ++y) {
    for (int x = std::max(l, 0); x < std::min(r, img.w); ++x) {
      if (x >= pointer.first - 2 && y >= pointer.second - 2 && x < pointer.first + 64 && y < pointer.second + 64) {
        continue;
      }
      const std::uint8_t* p = img.at(x, y);
      sum += (p[0] + p[1]) / 2.0 - p[2];
      ++n;
    }
  }
  return n ? sum / n : 0;
}

// The game in a folder of its own, beside a data folder whose manifest has
// had `object` taken out of `room`; the rest of the data is the built one's.
std::string game_without(const std::string& object, const std::string& room) {
  const fs::path dir = wt::out_path("without_" + object);
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  const fs::path bin = dir / "sundrik";
  std::error_code ec;
  fs::create_hard_link(SUNDRIK_BIN, bin, ec);
  if (ec) fs::copy_file(SUNDRIK_BIN, bin);
  for (const auto& e : fs::directory_iterator(GAME_DATA_DIR)) {
    if (e.path().filename() != "manifest.json") fs::create_symlink(e.path(), dir / "data" / e.path().filename());
  }
  auto manifest = nlohmann::json::parse(slurp(std::string(GAME_DATA_DIR) + "/manifest.json"));
  for (auto& r : manifest["rooms"]) {
    if (r["name"] != room) continue;
    auto& placed = r["instances"];
    for (auto it = placed.begin(); it != placed.end();) {
      it = (*it)["object"] == object ? placed.erase(it) : it + 1;
    }
  }
  std::ofstream(dir / "data" / "manifest.json") << manifest.dump();
  return bin.string();
}

}  // namespace

// A data file that leaves out an object the game needs ends the game with
// one line naming it and status 1, whatever the build type: the attic
// without its manager at once, the game without its achievements at the
// first one won (the horse's).
TEST(WindowBinary, ADataFileWithoutAnObjectTheGameNeedsEndsInOneLineAndStatusOne) {
  if (std::string(SUNDRIK_BIN).empty() || !fs::exists(SUNDRIK_BIN) || !fs::exists(fs::path(GAME_DATA_DIR) / ".built")) {
    GTEST_SKIP() << "the game or its data folder is not built yet";
  }
  struct Case {
    const char* object;
    const char* room;
    bool click_the_horse;
    const char* line;
  };
  const Case cases[] = {
      {"obj_Hub_Manager", "rm_hub", false,
       "/data/manifest.json: rooms[4] \"rm_hub\": the game needs an instance of \"obj_Hub_Manager\" here and "
       "there is none\n"},
      {"obj_achiv_controller", "rm_menu", true,
       "/data/manifest.json: rooms[4] \"rm_hub\": the game needs an instance of \"obj_achiv_controller\" here "
       "and there is none (it is persistent: place it in the first room, \"rm_menu\")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    wt::XScreen screen;
    ASSERT_TRUE(screen.open()) << "no display";
    const std::string bin = game_without(c.object, c.room);
    Game game(bin, wt::out_path(std::string("without_") + c.object + ".out"), "rm_hub");
    if (c.click_the_horse) {
      ASSERT_TRUE(eventually([&] { return screen.find_window(game.pid()); }, 20s)) << game.out();
      ASSERT_TRUE(eventually([&] { return game.said("sundrik: room rm_hub"); }, 20s)) << game.out();
      // The horse hangs under the beam: frame 13 of a 44 x 60 sprite, origin (22, 10), at (262, 70).
      screen.move(screen.place(262, 90, 960, 540));
      std::this_thread::sleep_for(300ms);
      screen.click();
    }
    EXPECT_EQ(game.wait(30s), 1) << game.out();
    const std::string out = game.out();
    const std::string start = "sundrik: the game's data is missing or broken: ";
    const auto at = out.find(start);
    ASSERT_NE(at, std::string::npos) << out;
    // One line: the manifest's path, then what is missing.
    const std::string line = out.substr(at, out.find('\n', at) + 1 - at);
    const std::string tail = c.line;
    EXPECT_TRUE(line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        << line;
  }
}

TEST(WindowBinary, APlayerClicksThroughTheMenuAndTheIntroIntoTheAttic) {
  const std::string bin = SUNDRIK_BIN;
  if (bin.empty() || !fs::exists(bin) || !fs::exists(fs::path(GAME_DATA_DIR) / ".built")) {
    GTEST_SKIP() << "the game or its data folder is not built yet";
  }
  // Where things are, from the data file itself: the attic and its first keepsake.
  auto data = eng::load_data(GAME_DATA_DIR, eng::LoadOptions{false});
  const eng::RoomInfo* attic = nullptr;
  for (const auto& r : data->rooms) {
    if (r.name == "rm_hub") attic = &r;
  }
  ASSERT_NE(attic, nullptr);
  const eng::PlacedInstance* toys = nullptr;
  for (const auto& p : attic->instances) {
    const eng::ObjectInfo* o = data->object(p.object);
    if (!toys && o && o->name == "obj_Memory_Item") toys = &p;
  }
  ASSERT_NE(toys, nullptr);
  const double aw = attic->width, ah = attic->height;

  wt::XScreen screen;
  ASSERT_TRUE(screen.open()) << "no display";
  Game game(bin, wt::out_path("sundrik_played.out"));
  ASSERT_TRUE(eventually([&] { return screen.find_window(game.pid()); }, 20s)) << game.out();
  ASSERT_TRUE(eventually([&] { return game.said("sundrik: room rm_menu"); }, 20s)) << game.out();

  // The menu's first button, "Подняться", centred at an eighth of the GUI's
  // width and three tenths of its height.
  std::this_thread::sleep_for(300ms);
  screen.move(screen.place(960 / 8.0, 540 * 0.3, 960, 540));
  std::this_thread::sleep_for(200ms);
  screen.click();
  ASSERT_TRUE(eventually([&] { return game.said("sundrik: room rm_intro"); }, 10s)) << game.out();

  // The intro moves on only once a caption is typed (about ten seconds for
  // the four) and goes to the attic a second after the last click: bursts of
  // clicks, each followed by a longer and longer still spell, get it there at
  // whatever frame rate the window manages.
  screen.move(screen.place(320, 180, 640, 360));
  auto in_attic = [&] { return game.said("sundrik: room rm_hub"); };
  auto burst = 13s;
  auto still = 3000ms;
  for (int round = 0; round < 6 && !in_attic(); ++round) {
    for (auto end = std::chrono::steady_clock::now() + burst; std::chrono::steady_clock::now() < end && !in_attic();) {
      screen.click();
      std::this_thread::sleep_for(280ms);
    }
    eventually(in_attic, still);
    burst = 6s;
    still = still * 3 / 2;
  }
  ASSERT_TRUE(in_attic()) << game.out();

  // The attic's three opening lines, clicked through from a spot where
  // nothing takes clicks; spare clicks there do nothing.
  const auto rest = screen.place(100, 30, aw, ah);
  screen.move(rest);
  for (int k = 0; k < 18; ++k) {
    std::this_thread::sleep_for(400ms);
    screen.click();
  }
  std::this_thread::sleep_for(500ms);
  const eng::Image before = screen.grab();

  // The keepsake under the pointer lights up yellow while its words type.
  const auto over = screen.place(toys->x, toys->y, aw, ah);
  screen.move(over);
  std::this_thread::sleep_for(2500ms);
  const eng::Image shot = screen.grab();
  ASSERT_EQ(shot.w, screen.width());
  wt::save(shot, "attic.png");
  wt::save(before, "attic_before_hover.png");

  // What the screen shows is a picture, not a blank window.
  int lit = 0, cells = 0;
  for (int y = 0; y < shot.h; y += 8) {
    for (int x = 0; x < shot.w; x += 8, ++cells) {
      const std::uint8_t* p = shot.at(x, y);
      lit += p[0] + p[1] + p[2] > 120;
    }
  }
  EXPECT_GT(lit, cells / 10) << "hardly anything lit";
  // The keepsake's own box, from its sprite's size and origin.
  const eng::Sprite spr = toys->sprite.index >= 0 ? toys->sprite : data->object(toys->object)->sprite;
  const eng::SpriteAsset* art = data->sprite(spr);
  ASSERT_NE(art, nullptr);
  const auto a = screen.place(toys->x - art->xorigin, toys->y - art->yorigin, aw, ah);
  const auto b = screen.place(toys->x - art->xorigin + art->width, toys->y - art->yorigin + art->height, aw, ah);
  const double plain = yellowness(before, a.first, a.second, b.first, b.second, over);
  const double lit_up = yellowness(shot, a.first, a.second, b.first, b.second, over);
  EXPECT_GT(lit_up, plain + 2) << "the keepsake under the pointer did not light up";
  std::printf("the keepsake's yellowness: %.1f plain, %.1f under the pointer\n", plain, lit_up);

  screen.close();
  EXPECT_EQ(game.wait(20s), 0) << game.out();
  // The rooms it went through, in order, and no other.
  std::vector<std::string> rooms;
  std::istringstream out(game.out());
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("sundrik: room ", 0) == 0) rooms.push_back(line.substr(14));
  }
  EXPECT_EQ(rooms, (std::vector<std::string>{"rm_menu", "rm_intro", "rm_hub"})) << game.out();
}
