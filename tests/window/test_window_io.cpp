// The window's edges: input, the close button, the audio device, start-up from a data folder, the real executable.
// Depends on window_test.h (fixture data, a display such as Xvfb) and POSIX for child processes.
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "window_test.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, so a missing
// output file reads as no output.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Blank lines are dropped, so a trailing newline or an empty line between messages does not count
// against the one-line checks below.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty()) out.push_back(l);
  }
  return out;
}

// ASSERT in a void helper marks the test failed but returns only from here, so the caller goes on
// pushing.
void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

SDL_Event key(Uint32 type, SDL_Keycode k, bool repeat = false) {
  // Zero-initialised, so scancode, modifiers and window ID are all zero; only the key code and the
  // repeat flag are set.
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = k;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event button(Uint32 type, Uint8 which, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// A status of -1 stays only if run_command never filled it in.
struct Child {
  int status = -1;
  std::string out, err;
};

// Runs a command line, collecting its exit status and output. The shell
// gives way to the command, so a death by signal shows as one.
Child run_command(const std::string& cmd, const std::string& tag) {
  const std::string out = wt::out_path(tag + ".out"), err = wt::out_path(tag + ".err");
  // "exec" replaces the shell with the command, so a death by signal reaches the status itself;
  // exit_status then turns signal N into 128 + N.
  const int st = std::system(("exec " + cmd + " >'" + out + "' 2>'" + err + "'").c_str());
  Child c;
  c.status = wt::exit_status(st, "the game");
  c.out = slurp(out);
  c.err = slurp(err);
  return c;
}

}  // namespace

TEST(WindowInput, KeysAndTheLeftButtonArriveAsTheRuntimeExpectsThem) {
  auto g = wt::game({});
  WindowBackend& b = g->backend();
  // The first poll drains whatever the window queued at start-up, so the poll further down returns
  // only the events pushed here.
  b.poll_input();
  const struct {
    SDL_Keycode sdl;
    int vk;
  } keys[] = {{SDLK_ESCAPE, 27}, {SDLK_SPACE, 32}, {SDLK_LEFT, 37}, {SDLK_UP, 38}, {SDLK_RIGHT, 39}, {SDLK_DOWN, 40}};
  std::vector<InputEvent> want;
  for (const auto& k : keys) {
    push(key(SDL_KEYDOWN, k.sdl));
    // Each key thus yields exactly one down and one up; F5 and the right button below yield
    // nothing, so `want` ends with the left button's two events and the motion.
    push(key(SDL_KEYDOWN, k.sdl, true));  // auto-repeat is not a new press
    push(key(SDL_KEYUP, k.sdl));
    want.push_back({InputEvent::key_down, 0, 0, k.vk});
    want.push_back({InputEvent::key_up, 0, 0, k.vk});
  }
  push(key(SDL_KEYDOWN, SDLK_F5));  // no code the game knows
  push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 3, 4));
  push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50));
  push(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 101, 52));
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 640;
  motion.motion.y = 360;
  push(motion);
  want.push_back({InputEvent::left_down, 100, 50, 0});
  want.push_back({InputEvent::left_up, 101, 52, 0});
  want.push_back({InputEvent::mouse_move, 640, 360, 0});

  const std::vector<InputEvent> got = b.poll_input();
  // Sizes are asserted first so that indexing `got` by k stays in range.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(got[k].kind, want[k].kind) << k;
    EXPECT_EQ(got[k].key, want[k].key) << k;
    EXPECT_DOUBLE_EQ(got[k].x, want[k].x) << k;
    EXPECT_DOUBLE_EQ(got[k].y, want[k].y) << k;
  }
}

TEST(WindowInput, TheCloseButtonEndsTheGameCleanly) {
  auto g = wt::game({});
  // One frame runs first so the close arrives at a game already running.
  wt::run(*g, 1);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(g->backend().window());
  push(e);
  // The close ends the runtime at once, and a later frame stays false rather than running on.
  EXPECT_FALSE(g->frame());
  EXPECT_TRUE(g->runtime().ended());
  EXPECT_FALSE(g->frame());
}

TEST(WindowInput, FullscreenAndTheSystemCursorFollowTheGame) {
  auto g = wt::game({});
  Runtime& rt = g->runtime();
  rt.window_set_fullscreen(true);
  EXPECT_TRUE(rt.window_get_fullscreen());
  rt.window_set_fullscreen(false);
  EXPECT_FALSE(rt.window_get_fullscreen());
  rt.window_set_cursor(cr_none);
  // SDL_QUERY reads the cursor's state without changing it.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  rt.window_set_cursor(cr_default);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  // Two more frames check the game still runs after the window changes.
  wt::run(*g, 2);
}

TEST(WindowAudio, TheDeviceCarriesTheMixerOutput) {
  const std::string file = wt::out_path("disk_audio.raw");
  std::remove(file.c_str());
  {
    wt::ScopedEnv driver("SDL_AUDIODRIVER", "disk"), out("SDL_DISKAUDIOFILE", file);
    auto g = wt::game({});
    ASSERT_TRUE(g->backend().audio_open());
    g->runtime().audio_play_sound(wt::snd_beep, 1, false);
    wt::run(*g, 20);
  }
  // SDL's disk driver writes the raw device samples: stereo float here.
  const std::string raw = slurp(file);
  // Bytes left over past a whole float are dropped.
  std::vector<float> samples(raw.size() / sizeof(float));
  std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
  // More than 4410 floats.
  ASSERT_GT(samples.size(), 44100u / 10);
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::abs(v));
  // 12000 / 32768 is about 0.37, so 0.3 leaves room for mixing and volume.
  EXPECT_GT(peak, 0.3f);  // the beep peaks at 12000 / 32768
  EXPECT_LE(peak, 1.0f);
}

TEST(WindowAudio, WithoutADeviceTheGameRunsSilentlyAfterOneWarning) {
  wt::ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
  testing::internal::CaptureStderr();
  auto g = wt::game({});
  g->runtime().audio_play_sound(wt::snd_beep, 1, false);
  wt::run(*g, 3);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(g->backend().audio_open());
  int ours = 0;
  // rfind(prefix, 0) == 0 is a prefix test; only lines from the game count, not SDL's own.
  for (const auto& l : lines_of(err)) ours += l.rfind("sundrik:", 0) == 0;
  EXPECT_EQ(ours, 1) << err;
  EXPECT_NE(err.find("sundrik: warning: no sound"), std::string::npos) << err;
}

TEST(WindowRun, TheGameRunsFromItsDataFolderAndEndsWithStatusZero) {
  // The script is a single static shared by all tests; clearing it stops an earlier test's
  // callbacks running here.
  wt::script() = {};
  RunOptions o;
  o.data_dir = FIXTURE_DIR;
  o.quit_after_frames = 5;
  o.message_box = false;
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_game(o, wt::registry(), {}), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("first frame on screen"), std::string::npos) << out;
  std::printf("fixture, in process: %s", out.c_str());
}

TEST(WindowRun, AMissingOrBrokenDataFolderIsOneMessageAndStatusOne) {
  const fs::path broken = wt::out_path("broken_data");
  fs::create_directories(broken);
  // An unterminated array, so the manifest fails to parse rather than being merely empty.
  std::ofstream(broken / "manifest.json") << "{\"sprites\": [";
  // Two cases with one expected outcome: a folder that does not exist and one whose manifest is
  // broken.
  for (const fs::path& dir : {fs::path(wt::out_path("no_such_data")), broken}) {
    RunOptions o;
    o.data_dir = dir;
    o.message_box = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_game(o, wt::registry(), {}), 1);
    const auto lines = lines_of(testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 1u) << dir;
    EXPECT_EQ(lines[0].rfind("sundrik: the game's data is missing or broken: ", 0), 0u) << lines[0];
  }
}

TEST(WindowRun, WithoutADisplayTheGameSaysSoOnceAndExitsWithOne) {
  // All three are unset for this test only and restored when the ScopedEnv objects go out of
  // scope.
  wt::ScopedEnv display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt),
      runtime_dir("XDG_RUNTIME_DIR", std::nullopt);
  RunOptions o;
  o.data_dir = FIXTURE_DIR;
  o.message_box = false;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_game(o, wt::registry(), {}), 1);
  const auto lines = lines_of(testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("sundrik: cannot open the game's window: no display", 0), 0u) << lines[0];
}

TEST(WindowBinary, TheGameStartsAndEndsWithStatusZero) {
  const std::string bin = SUNDRIK_BIN;
  if (bin.empty() || !fs::exists(bin) || !fs::exists(fs::path(GAME_DATA_DIR) / ".built")) {
    GTEST_SKIP() << "the game or its data folder is not built yet";
  }
  // The game quits by itself after 30 frames; audio goes to the dummy driver, so no device is
  // needed.
  const Child c = run_command("env SDL_AUDIODRIVER=dummy SUNDRIK_QUIT_AFTER_FRAMES=30 '" + bin + "'", "sundrik_run");
  EXPECT_EQ(c.status, 0) << c.err;
  std::printf("the game: %s", c.out.c_str());
}

TEST(WindowBinary, WithoutItsDataFolderTheGameSaysSoOnceAndExitsWithOne) {
  const std::string bin = SUNDRIK_BIN;
  if (bin.empty() || !fs::exists(bin)) GTEST_SKIP() << "the game is not built yet";
  const fs::path lonely = wt::out_path("lonely");
  // Removed first so a data folder left by an earlier run cannot be found beside the copy.
  fs::remove_all(lonely);
  fs::create_directories(lonely);
  // A copy alone in an empty folder, so the data it looks for beside itself, lonely/data, is
  // absent.
  fs::copy_file(bin, lonely / "sundrik");
  // No display: nothing may wait for a message box to be closed.
  const Child c =
      run_command("env -u DISPLAY -u WAYLAND_DISPLAY '" + (lonely / "sundrik").string() + "'", "sundrik_lonely");
  EXPECT_EQ(c.status, 1);
  const auto lines = lines_of(c.err);
  ASSERT_EQ(lines.size(), 1u) << c.err;
  EXPECT_EQ(lines[0].rfind("sundrik: the game's data is missing or broken: ", 0), 0u) << lines[0];
  // The message names the data path it looked for, here the folder beside the copied binary.
  EXPECT_NE(lines[0].find((lonely / "data").string()), std::string::npos) << lines[0];
}
