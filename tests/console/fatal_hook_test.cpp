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


void say(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, std::char_traits<char>::length(text));
  (void)ignored;
}

TEST(FatalSignalHook, RunsOnceAfterTheMessageWithTheTrapsOff) {
  const con_test::Child e = con_test::run_child([] {
    con::enable_fp_traps();
    con::on_fatal_signal([](const char*) {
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
  const con_test::Child e = con_test::run_child([] {
    con::enable_fp_traps();
    con::on_fatal_signal([](const char*) { say("[hook]"); });
    con::on_fatal_signal(nullptr);
    sink = one / zero;
  });
  EXPECT_EQ(e.exit_status, 3);
  EXPECT_EQ(e.err.find("[hook]"), std::string::npos) << e.err;
}

}  // namespace
