// A floating-point trap ends the process from its signal handler. The run is stopped that
// way while it waits at a question (the signal is the one a trap raises): the log keeps
// what was buffered, with the reason as its last record, and the map being drawn is
// removed.
#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <algorithm>

#include "tests/e2e/robust_support.h"

namespace {

namespace fs = std::filesystem;

struct Stopped {
  int status = -1;
  std::string screen;
};

// The process is blocked in a read of its standard input (x86-64 and arm64 number read
// differently; both show file descriptor 0 as the first argument).
bool waits_for_input(pid_t pid) {
  const std::string call = e2e::read_file("/proc/" + std::to_string(pid) + "/syscall");
  const std::string read_call = std::to_string(SYS_read) + " 0x0 ";
  return call.rfind(read_call, 0) == 0;
}

// Runs the program with `answers` on a pipe kept open, waits until the screen shows
// `waiting_for` and the program waits for input, then raises SIGFPE in it.
Stopped run_and_trap(const fs::path& dir, const std::vector<std::string>& answers, const std::string& waiting_for) {
  int in[2], out[2];
  Stopped s;
  if (pipe(in) != 0 || pipe(out) != 0) return s;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    execl(VELSIFT_EXE, VELSIFT_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  const std::string text = robust::joined(answers);
  if (write(in[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) ADD_FAILURE() << "stdin";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool sent = false;
  for (;;) {
    // Raised in the main thread, as a trap is, once it waits for the next answer.
    if (!sent && s.screen.find(waiting_for) != std::string::npos && waits_for_input(pid)) {
      syscall(SYS_tgkill, pid, pid, SIGFPE);
      sent = true;
    }
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[65536];
      const ssize_t got = read(out[0], buf, sizeof buf);
      if (got <= 0) break;
      s.screen.append(buf, static_cast<std::size_t>(got));
    } else if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "the program never reached: " << waiting_for << "\n" << s.screen;
      kill(pid, SIGKILL);
      break;
    }
  }
  close(in[1]);
  close(out[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  s.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return s;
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
