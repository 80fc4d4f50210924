// The window test process as a whole: it holds one connection to the display
// from before its first test to after its last.
//
// Why: an X server whose last client leaves resets, and the reset closes
// every connection it has, even one it accepted a moment before whose
// handshake has not arrived yet. Every window opens and closes its own
// connections, so on a busy machine the server could take in the next
// window's connection before it saw the last one close; the next window's
// handshake then went to a closed socket and SIGPIPE ended the process
// silently. While this connection is open the server has a client and never
// resets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "x_screen.h"

namespace {

class HoldTheDisplay : public ::testing::Environment {
  void SetUp() override {
    if (std::getenv("DISPLAY")) held_ = std::make_unique<wt::XScreen>();
  }
  void TearDown() override { held_.reset(); }
  std::unique_ptr<wt::XScreen> held_;
};

[[maybe_unused]] ::testing::Environment* const hold = ::testing::AddGlobalTestEnvironment(new HoldTheDisplay);

}  // namespace
