// A run ended from outside: an interrupt, a termination, a closed terminal, a quit or the
// file-size limit, while the analysis writes its log or while a map is open; and a screen
// whose reader goes away. Each ends the run at once with a message naming the cause and the
// status 128 + the signal (1 for the screen); the log keeps what it holds with the reason
// as its last line while it is open, and no unfinished map is left.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>

#include "tests/e2e/child_run.h"
#include "tests/e2e/robust_support.h"

namespace {

namespace fs = std::filesystem;

const char* const map1 = "g_unfit_residuals-class1.ai";

std::string tail_of(const std::string& s) { return s.substr(s.size() > 2500 ? s.size() - 2500 : 0); }

std::vector<std::string> first_answers(std::size_t n) {
  const auto& all = robust::example_answers();
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)};
}

struct Where {
  const char* name;
  std::size_t answers;    // given before the wait
  const char* waits_at;   // the question the run waits at
  bool map_open;
};
// The analysis waits with the log open; map 1 waits at its span question, its page open.
const Where analysis = {"analysis", 7, "Can you confirm that this is the RIGHT log file?", false};
const Where map_open = {"map", 19, "For how many Ma should velocity misfits be", true};

struct Signal_Case {
  int signal;
  const char* reason;  // the record on the screen and in the log
};

TEST(RobustInterrupt, EachSignalEndsTheRunAndCleansUp) {
  const Signal_Case cases[] = {
      {SIGINT, "ERROR: Interrupted (SIGINT); the program stops."},
      {SIGTERM, "ERROR: Terminated (SIGTERM); the program stops."},
      {SIGHUP, "ERROR: The terminal was closed (SIGHUP); the program stops."},
      {SIGQUIT, "ERROR: Quit (SIGQUIT); the program stops."},
      {SIGXFSZ, "ERROR: A file outgrew the file-size limit (SIGXFSZ); the program stops."},
  };
  for (const Signal_Case& c : cases) {
    for (const Where& w : {analysis, map_open}) {
      SCOPED_TRACE(std::string(c.reason) + " in the " + w.name);
      const fs::path dir = robust::example_copy(std::string("interrupt_") + w.name);
      child_run::Options o;
      o.input = robust::joined(first_answers(w.answers));
      o.keep_input_open = true;
      o.signal_when = w.waits_at;
      o.signal = c.signal;
      o.deadline_seconds = 60;
      const child_run::Result r = child_run::run(dir, o);
      ASSERT_TRUE(r.signal_sent) << tail_of(r.screen);
      EXPECT_FALSE(r.hung);
      EXPECT_EQ(r.status, 128 + c.signal) << tail_of(r.screen);
      EXPECT_NE(r.errors.find("\n " + std::string(c.reason) + "\n"), std::string::npos) << r.errors;
      const auto log = robust::lines_in(dir / "Velsift_log.txt");
      ASSERT_FALSE(log.empty());
      EXPECT_NE(std::find(log.begin(), log.end(), "PROGRAM Velsift:"), log.end());
      if (w.map_open) {
        // The log was closed complete at the end of the analysis; the map is gone.
        EXPECT_EQ(log.back(), "Linear-algebra section completed.");
        EXPECT_FALSE(fs::exists(dir / map1));
        EXPECT_NE(r.screen.find("\nNOTE: The unfinished map file g_unfit_residuals-class1.ai was deleted.\n"),
                  std::string::npos)
            << tail_of(r.screen);
      } else {
        EXPECT_NE(std::find(log.begin(), log.end(), "Eigenanalysis finished and succeeded."), log.end());
        EXPECT_EQ(log.back(), c.reason);
      }
      EXPECT_TRUE(robust::outputs_sound(dir));
    }
  }
}

// The same while the program is busy, all its answers given: the signal lands in the middle
// of the work (the eigen-analysis, the fit, a map being drawn), wherever that is when it
// arrives. Whatever the work was, the run ends at once, the log holds whole records and
// no unfinished map is left.
TEST(RobustInterrupt, WhileTheProgramIsBusy) {
  const char* const busy[] = {"Attempting eigenvector/eigenvalue analysis of the covariance matrix.",
                              "Attempting to solve over-determined linear system for amplitudes",
                              "Working on benchmark velocity vectors....", "Scanning through .dig file...",
                              "In next question, CHANGE the output .AI filename to g_unfit_residuals-class3.ai"};
  int n = 0;
  for (const char* when : busy) {
    for (int sig : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(when) + " " + std::to_string(sig));
      const fs::path dir = robust::example_copy("interrupt_busy_" + std::to_string(n++));
      child_run::Options o;
      o.input = robust::joined(robust::example_answers());
      o.signal_when = when;
      o.signal = sig;
      o.deadline_seconds = 60;
      const child_run::Result r = child_run::run(dir, o);
      EXPECT_FALSE(r.hung);
      EXPECT_EQ(r.end_signal, 0);
      // A run that finished before the signal came is no failure.
      if (r.status != 0) {
        EXPECT_EQ(r.status, 128 + sig) << tail_of(r.screen);
        EXPECT_NE(r.errors.find("; the program stops.\n"), std::string::npos) << r.errors;
      }
      EXPECT_TRUE(robust::outputs_sound(dir));
    }
  }
}

// A map that outgrows a real file-size limit raises the signal inside a write.
TEST(RobustInterrupt, FileSizeLimitWhileTheMapIsWritten) {
  const fs::path dir = robust::example_copy("interrupt_file_size");
  child_run::Options o;
  o.input = robust::joined(robust::example_answers());
  o.in_child = [] {
    const rlimit r{60000, 60000};  // the log (18 kB) fits, map 1 (120 kB) does not
    setrlimit(RLIMIT_FSIZE, &r);
  };
  const child_run::Result r = child_run::run(dir, o);
  EXPECT_FALSE(r.hung);
  EXPECT_EQ(r.status, 128 + SIGXFSZ) << tail_of(r.screen);
  EXPECT_NE(r.errors.find("ERROR: A file outgrew the file-size limit (SIGXFSZ); the program stops."),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir / map1));
  EXPECT_EQ(robust::lines_in(dir / "Velsift_log.txt").back(), "Linear-algebra section completed.");
  EXPECT_TRUE(robust::outputs_sound(dir));
}

// A screen piped into a reader that stops early: the next write fails, and the run stops
// at once (no broken-pipe signal, no run going on blind), in the analysis and with a map
// open.
TEST(RobustInterrupt, ScreenReaderGoneStopsTheRun) {
  for (const Where& w : {analysis, map_open}) {
    SCOPED_TRACE(w.name);
    const fs::path dir = robust::example_copy(std::string("screen_gone_") + w.name);
    child_run::Options o;
    const auto& all = robust::example_answers();
    o.input = robust::joined(first_answers(w.answers));
    o.close_screen_when = w.waits_at;
    o.input_after_close = robust::joined({all.begin() + static_cast<std::ptrdiff_t>(w.answers), all.end()});
    o.deadline_seconds = 60;
    const child_run::Result r = child_run::run(dir, o);
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.end_signal, 0);
    EXPECT_EQ(r.status, 1) << r.errors;
    EXPECT_NE(r.errors.find("\n ERROR: Writing to the screen failed; the program stops.\n"), std::string::npos)
        << r.errors;
    for (int k = 1; k <= 3; ++k)
      EXPECT_FALSE(fs::exists(dir / ("g_unfit_residuals-class" + std::to_string(k) + ".ai"))) << k;
    const auto log = robust::lines_in(dir / "Velsift_log.txt");
    ASSERT_FALSE(log.empty());
    if (w.map_open) {
      EXPECT_EQ(log.back(), "Linear-algebra section completed.");
    }
    EXPECT_TRUE(robust::outputs_sound(dir));
  }
}

}  // namespace
