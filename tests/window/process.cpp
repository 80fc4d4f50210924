// The window test process as a whole: it holds one connection to the display
// from before its first test to after its last, and it never dies without a
// word, whether by a signal or by losing the X server.
//
// Why the connection: an X server whose last client leaves resets, and the
// reset closes every connection it has, even one it accepted a moment before
// whose handshake has not arrived yet. Every window opens and closes its own
// connections, so on a busy machine the server could take in the next
// window's connection before it saw the last one close; the next window's
// handshake then went to a closed socket and SIGPIPE ended the process
// silently. While this connection is open the server has a client and never
// resets.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "x_screen.h"

namespace {

const char* signal_name(int sig) {
  switch (sig) {
    case SIGPIPE: return "SIGPIPE, a write to a closed pipe or socket";
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTERM: return "SIGTERM";
    default: return "?";
  }
}

constexpr int watched[] = {SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM};
struct sigaction before[NSIG];

// Says which signal in one line (with write(2): nothing else is safe here),
// then lets whatever handled the signal before (the sanitizers' report, or
// the default death) take it, so the exit status stays the signal's.
void dying(int sig, siginfo_t* info, void*) {
  const int saved = errno;
  char line[160] = {};
  std::size_t n = 0;
  auto put = [&](const char* s) {
    while (*s && n + 1 < sizeof line) line[n++] = *s++;
  };
  char number[4] = {char('0' + sig / 10 % 10), char('0' + sig % 10), 0};
  put(program_invocation_short_name);
  put(": killed by signal ");
  put(sig >= 10 ? number : number + 1);
  put(" (");
  put(signal_name(sig));
  put(")\n");
  (void)!write(STDERR_FILENO, line, n);
  sigaction(sig, &before[sig], nullptr);
  // A fault comes back as the instruction runs again; a signal that was sent
  // has to be sent again.
  if (info->si_code <= 0) raise(sig);
  errno = saved;
}

[[maybe_unused]] const bool watching = [] {
  for (int sig : watched) {
    struct sigaction now {};
    now.sa_sigaction = dying;
    now.sa_flags = SA_SIGINFO;
    sigemptyset(&now.sa_mask);
    // A signal the process was started to ignore stays ignored.
    if (sigaction(sig, nullptr, &before[sig]) == 0 && before[sig].sa_handler != SIG_IGN) {
      sigaction(sig, &now, nullptr);
    }
  }
  return true;
}();

class HoldTheDisplay : public ::testing::Environment {
  void SetUp() override {
    eng::say_when_the_x_server_is_lost();
    if (std::getenv("DISPLAY")) held_ = std::make_unique<wt::XScreen>();
  }
  void TearDown() override { held_.reset(); }
  std::unique_ptr<wt::XScreen> held_;
};

[[maybe_unused]] ::testing::Environment* const hold = ::testing::AddGlobalTestEnvironment(new HoldTheDisplay);

}  // namespace
