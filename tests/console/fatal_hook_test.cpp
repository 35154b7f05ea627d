// The routine the floating-point trap handler and the stop-signal handlers run before the
// process ends, and the screen that fails (in child processes, so the test program keeps
// its own floating-point environment and handlers).

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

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

namespace {

// The signals that end a run from outside: each gives its message, the hook with the same
// record, and the status 128 + its number, also when it lands on another thread.
TEST(StopSignals, EachEndsTheRunAsATrapDoes) {
  struct Case {
    int signal;
    const char* line;
  };
  static const Case cases[] = {
      {SIGINT, "ERROR: Interrupted (SIGINT); the program stops."},
      {SIGTERM, "ERROR: Terminated (SIGTERM); the program stops."},
      {SIGHUP, "ERROR: The terminal was closed (SIGHUP); the program stops."},
      {SIGQUIT, "ERROR: Quit (SIGQUIT); the program stops."},
      {SIGXFSZ, "ERROR: A file outgrew the file-size limit (SIGXFSZ); the program stops."},
  };
  static int which = 0;
  for (which = 0; which < static_cast<int>(std::size(cases)); ++which) {
    const Case& c = cases[which];
    SCOPED_TRACE(c.line);
    const con_test::Child e = con_test::run_child([] {
      con::enable_fp_traps();
      con::catch_stop_signals();
      con::on_fatal_signal([](const char* line) {
        say("[hook:");
        say(line);
        say("]");
      });
      kill(getpid(), cases[which].signal);
      say("[not reached]");
    });
    EXPECT_EQ(e.exit_status, 128 + c.signal);
    EXPECT_EQ(e.err, "\n " + std::string(c.line) + "\n[hook:" + c.line + "]");
  }
  // Sent to a thread that is not the main one, the signal is passed on to it.
  const con_test::Child t = con_test::run_child([] {
    con::catch_stop_signals();
    con::on_fatal_signal([](const char*) { say(gettid() == getpid() ? "[main]" : "[other]"); });
    std::thread([] {
      pthread_kill(pthread_self(), SIGTERM);
      pause();
    }).join();
  });
  EXPECT_EQ(t.exit_status, 128 + SIGTERM);
  EXPECT_EQ(t.err, "\n ERROR: Terminated (SIGTERM); the program stops.\n[main]");
}

// A file mapped for reading and cut short by another program faults on its missing pages:
// the run ends with its message, from whichever thread met it, never in a loop of faults.
TEST(StopSignals, AMappedFileCutShortEndsTheRun) {
  static std::string name;
  name = (std::filesystem::temp_directory_path() / ("velsift_cut_" + std::to_string(getpid()))).string();
  const con_test::Child e = con_test::run_child([] {
    con::enable_fp_traps();
    con::catch_stop_signals();
    con::on_fatal_signal([](const char*) { say("[hook]"); });
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    const long page = sysconf(_SC_PAGESIZE);
    if (fd < 0 || ftruncate(fd, 4 * page) != 0) _exit(99);
    auto* p = static_cast<volatile char*>(mmap(nullptr, 4 * page, PROT_READ, MAP_SHARED, fd, 0));
    if (p == MAP_FAILED || ftruncate(fd, 0) != 0) _exit(98);
    std::thread([p, page] {
      char c = p[2 * page];
      (void)c;
      say("[not reached]");
    }).join();
  });
  std::filesystem::remove(name);
  EXPECT_EQ(e.exit_status, 128 + SIGBUS);
  EXPECT_EQ(e.err, "\n ERROR: A file was cut short by another program while it was read (SIGBUS); the program stops.\n[hook]");
}

// A signal ignored when the program starts (nohup, a background job) stays ignored, and a
// write to a pipe nobody reads is an error the writer sees, not the end of the process.
TEST(StopSignals, IgnoredStayIgnoredAndBrokenPipeIsAnError) {
  const con_test::Child e = con_test::run_child([] {
    signal(SIGHUP, SIG_IGN);
    con::catch_stop_signals();
    kill(getpid(), SIGHUP);
    int p[2];
    if (pipe(p) != 0) _exit(10);
    close(p[0]);
    const bool failed = write(p[1], "x", 1) < 0 && errno == EPIPE;
    _exit(failed ? 0 : 11);
  });
  EXPECT_EQ(e.exit_status, 0);
  EXPECT_EQ(e.err, "");
}

// A screen write that fails stops the run once, with the reason on standard error; what
// follows is not written and does not throw again (the stop's own messages on the way out).
TEST(StopSignals, FailedScreenWriteStopsTheRunOnce) {
  const con_test::Child e = con_test::run_child([] {
    con::catch_stop_signals();
    int p[2];
    if (pipe(p) != 0) _exit(10);
    close(p[0]);
    dup2(p[1], STDOUT_FILENO);
    int status = con_test::stop_status([] { con::write("(' first')"); });
    if (status != 1) _exit(11);
    status = con_test::stop_status([] { con::write("(' second')"); });
    _exit(status == -1 ? 0 : 12);
  });
  EXPECT_EQ(e.exit_status, 0);
  EXPECT_EQ(e.err, "\n ERROR: Writing to the screen failed; the program stops.\n");
}

}  // namespace
