// A floating-point trap ends the process from its signal handler. The run is stopped that
// way while it waits at a question (the signal is the one a trap raises): the log keeps
// what was buffered, with the reason as its last record, and the map being drawn is
// removed.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/child_run.h"
#include "tests/e2e/robust_support.h"

namespace {

namespace fs = std::filesystem;

struct Stopped {
  int status = -1;
  std::string screen;
};

// Runs the program with `answers` on a pipe kept open, waits until the screen shows
// `waiting_for` and the program waits for input, then raises SIGFPE in its main thread,
// as a trap is raised.
Stopped run_and_trap(const fs::path& dir, const std::vector<std::string>& answers, const std::string& waiting_for) {
  child_run::Options o;
  o.input = robust::joined(answers);
  o.keep_input_open = true;
  o.signal_when = waiting_for;
  o.signal = SIGFPE;
  o.signal_at_read = true;
  const child_run::Result r = child_run::run(dir.string(), o);
  if (!r.signal_sent) ADD_FAILURE() << "the program never reached: " << waiting_for << "\n" << r.screen;
  return {r.status, r.screen};
}

const std::string fault = "ERROR: Floating-point fault (invalid operation, division by zero or overflow); the program stops.";

TEST(RobustFatalSignal, TheLogKeepsWhatWasBuffered) {
  const fs::path dir = robust::example_copy("signal_analysis");
  const auto& all = robust::example_answers();
  const Stopped s = run_and_trap(dir, {all.begin(), all.begin() + 7}, "Can you confirm that this is the RIGHT log file?");
  EXPECT_EQ(s.status, 3) << s.screen;
  EXPECT_NE(s.screen.find("\n " + fault + "\n"), std::string::npos) << s.screen;
  const auto log = robust::lines_in(dir / "Velsift_log.txt");
  ASSERT_FALSE(log.empty());
  // The whole of the log so far, up to the question, and the reason after it.
  EXPECT_NE(std::find(log.begin(), log.end(), "PROGRAM Velsift:"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Eigenanalysis finished and succeeded."), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "     8 velocity-perturbations vectors are listed in this file."), log.end());
  EXPECT_EQ(log.back(), fault);
  EXPECT_TRUE(robust::outputs_sound(dir));
}

TEST(RobustFatalSignal, TheMapBeingDrawnIsRemoved) {
  const fs::path dir = robust::example_copy("signal_map");
  const auto& all = robust::example_answers();
  // Maps 1 and 2 are drawn; map 3 waits after its velocity layer.
  const Stopped s = run_and_trap(dir, {all.begin(), all.begin() + 60}, "Class 3 of unfit GPS velocity residuals have been plotted.");
  EXPECT_EQ(s.status, 3) << s.screen;
  EXPECT_NE(s.screen.find(fault), std::string::npos) << s.screen;
  EXPECT_NE(s.screen.find("\nNOTE: The unfinished map file g_unfit_residuals-class3.ai was deleted."), std::string::npos)
      << s.screen.substr(s.screen.size() > 2000 ? s.screen.size() - 2000 : 0);
  EXPECT_FALSE(fs::exists(dir / "g_unfit_residuals-class3.ai"));
  EXPECT_TRUE(fs::exists(dir / "g_unfit_residuals-class1.ai"));
  EXPECT_TRUE(fs::exists(dir / "g_unfit_residuals-class2.ai"));
  EXPECT_TRUE(robust::outputs_sound(dir));
  const auto log = robust::lines_in(dir / "Velsift_log.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Linear-algebra section completed.");  // closed before the maps
}

}  // namespace
