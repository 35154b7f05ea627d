// The routine the floating-point trap handler runs before the process ends (in child
// processes, so the test program keeps its own floating-point environment and handler).

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "console_fixture.h"

namespace {

volatile double zero = 0.0;
volatile double one = 1.0;
volatile double sink;

// What the child wrote to standard error, and how it ended.
struct Ended {
  int exit_status = -1;
  std::string err;
};

Ended run_child(void (*body)()) {
  int p[2];
  if (pipe(p) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], STDERR_FILENO);
    close(p[0]);
    body();
    _exit(0);
  }
  close(p[1]);
  Ended e;
  char buf[256];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) e.err.append(buf, static_cast<std::size_t>(n));
  close(p[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) e.exit_status = WEXITSTATUS(status);
  return e;
}

void say(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, std::char_traits<char>::length(text));
  (void)ignored;
}

TEST(FatalSignalHook, RunsOnceAfterTheMessageWithTheTrapsOff) {
  const Ended e = run_child([] {
    con::enable_fp_traps();
    con::on_fatal_signal([] {
      say("[hook]");
      sink = one / zero;  // would trap again if the traps were still on
      say("[hook done]");
    });
    sink = one / zero;
    say("[not reached]");
  });
  EXPECT_EQ(e.exit_status, 3);
  EXPECT_EQ(e.err,
            "\n ERROR: Floating-point fault (invalid operation, division by zero or overflow); the program "
            "stops.\n[hook][hook done]");
}

TEST(FatalSignalHook, RemovedHookIsNotRun) {
  const Ended e = run_child([] {
    con::enable_fp_traps();
    con::on_fatal_signal([] { say("[hook]"); });
    con::on_fatal_signal(nullptr);
    sink = one / zero;
  });
  EXPECT_EQ(e.exit_status, 3);
  EXPECT_EQ(e.err.find("[hook]"), std::string::npos) << e.err;
}

}  // namespace
