// The console redirected for one test: input lines to answer with, the screen captured,
// the prompt state back at its start.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "console/con.h"

namespace con_test {

struct Console {
  std::string screen;
  explicit Console(std::string_view input) {
    con::prompt_state() = con::Prompt_State{};
    con::redirect(input, &screen);
  }
  ~Console() {
    con::restore();
    con::prompt_state() = con::Prompt_State{};
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
};

// The status of the Stop that f throws, or -1 when it returns.
inline int stop_status(const std::function<void()>& f) {
  try {
    f();
  } catch (const con::Stop& s) {
    return s.status;
  }
  return -1;
}

// What a child process wrote to standard error, and how it ended: the floating-point tests
// run their body there, so the test program keeps its own environment and handler.
struct Child {
  int exit_status = -1;  // -1: did not exit normally
  std::string err;
};

inline Child run_child(void (*body)()) {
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
  Child c;
  char buf[256];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) c.err.append(buf, static_cast<std::size_t>(n));
  close(p[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) c.exit_status = WEXITSTATUS(status);
  return c;
}

inline const char* end_of_input = "\nERROR: End of input while waiting for an answer; the program stops.";

}  // namespace con_test
