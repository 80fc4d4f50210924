// The window tests end only once the process is down to its main thread.
// Mesa's and SDL's threads wind down a little after their window closes, and
// LeakSanitizer's check at exit can crash on one that is still going.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

namespace {

std::ptrdiff_t threads() {
  std::error_code ec;
  auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
  return ec ? 1 : std::distance(it, std::filesystem::directory_iterator());
}

class ThreadsSettle : public ::testing::Environment {
  void TearDown() override {
    for (int k = 0; k < 400 && threads() > 1; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

[[maybe_unused]] ::testing::Environment* const settle = ::testing::AddGlobalTestEnvironment(new ThreadsSettle);

}  // namespace
