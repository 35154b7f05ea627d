// The one way the end-to-end tests start the real program as a child: answers on its
// standard input, its screen (standard output and standard error in the order written, or
// standard error also apart), a change made in the child before the program starts (a
// capability dropped, a limit set, the linear-algebra threads limited), standard input
// kept open while a signal is sent once the screen shows a text (or once the program then
// waits for its next answer, to its main thread, as a trap is raised), a screen whose
// reader goes away, and a deadline after which a hung run is killed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace child_run {

struct Options {
  std::string input;                // standard input
  bool keep_input_open = false;     // true: input stays open after `input` (the run waits)
  std::function<void()> in_child;   // run in the child before the program starts
  std::string signal_when;          // once the screen shows this text ...
  int signal = 0;                   // ... this signal is sent to the program
  bool signal_at_read = false;      // true: only once it then waits in a read of its standard
                                    // input, and to its main thread
  std::string close_screen_when;    // the screen's reader goes away once it shows this text,
  std::string input_after_close;    // and then this input follows
  int deadline_seconds = 120;       // a run still going then has hung: it is killed
  bool merge_errors = false;        // true: standard error goes where standard output goes,
                                    // so the screen keeps their exact order (`errors` stays
                                    // empty)
};

struct Result {
  int status = -1;      // exit status; -1 when the program did not exit normally
  int end_signal = 0;   // the signal that ended it, when one did
  bool hung = false;    // killed at the deadline
  bool signal_sent = false;
  std::string screen;   // standard output and standard error, as they arrived
  std::string errors;   // standard error alone
};

// The process is blocked in a read of its standard input (x86-64 and arm64 number read
// differently; both show file descriptor 0 as the first argument).
inline bool waits_for_input(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::stringstream call;
  call << in.rdbuf();
  return call.str().rfind(std::to_string(SYS_read) + " 0x0 ", 0) == 0;
}

inline Result run(const std::string& dir, const Options& o) {
  Result r;
  int in[2], out[2], err[2], go[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0 || pipe(go) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(o.merge_errors ? out[1] : err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], go[0], go[1]}) close(fd);
    // The program starts with the signals as a shell would give them.
    signal(SIGPIPE, SIG_DFL);
    if (o.in_child) o.in_child();
    execl(VELSIFT_EXE, VELSIFT_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (o.merge_errors) close(err[0]);
  // The answers go in from a helper child, so that a program that stops reading (or that
  // reads slowly) never blocks this one.
  const pid_t feeder = fork();
  if (feeder == 0) {
    close(out[0]);
    close(err[0]);
    close(go[1]);
    signal(SIGPIPE, SIG_IGN);
    auto feed = [&](const std::string& text) {
      std::size_t done = 0;
      while (done < text.size()) {
        const ssize_t n = write(in[1], text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
    };
    feed(o.input);
    if (!o.input_after_close.empty()) {
      char c;
      while (read(go[0], &c, 1) > 0) {
      }
      feed(o.input_after_close);
    }
    if (o.keep_input_open) pause();  // until the test ends it
    _exit(0);
  }
  close(in[1]);
  close(go[0]);
  bool go_open = true;
  bool out_open = true, err_open = !o.merge_errors;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(o.deadline_seconds);
  while (out_open || err_open) {
    if (o.signal != 0 && !r.signal_sent && r.screen.find(o.signal_when) != std::string::npos) {
      if (!o.signal_at_read) {
        kill(pid, o.signal);
        r.signal_sent = true;
      } else if (waits_for_input(pid)) {
        syscall(SYS_tgkill, pid, pid, o.signal);
        r.signal_sent = true;
      }
    }
    pollfd p[2] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}};
    if (poll(p, 2, 100) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[65536];
        const ssize_t got = read(p[i].fd, buf, sizeof buf);
        if (got <= 0) {
          close(p[i].fd);
          (i == 0 ? out_open : err_open) = false;
          continue;
        }
        r.screen.append(buf, static_cast<std::size_t>(got));
        if (i == 1) r.errors.append(buf, static_cast<std::size_t>(got));
      }
      if (!o.close_screen_when.empty() && out_open && r.screen.find(o.close_screen_when) != std::string::npos) {
        close(out[0]);
        out_open = false;
        close(go[1]);
        go_open = false;
      }
    } else if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      r.hung = true;
      break;
    }
  }
  if (go_open) close(go[1]);
  if (out_open) close(out[0]);
  if (err_open) close(err[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  kill(feeder, SIGKILL);
  waitpid(feeder, nullptr, 0);
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.end_signal = WTERMSIG(wstatus);
  return r;
}

}  // namespace child_run
