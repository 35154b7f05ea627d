// Runs the real velsift program in a folder with answers on standard input, as a user
// would, and gives back what it wrote to the screen and its exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/common/files.h"
#include "tests/common/render.h"
#include "tests/common/temp_dir.h"

namespace e2e {

namespace fs = std::filesystem;

struct Result {
  int status = -1;     // exit status, or -1 when the program did not exit normally
  std::string screen;  // everything written to standard output and standard error
};

using test_common::copy_fixture;
using test_common::read_file;
using test_common::write_file;

// A fresh empty folder under the test build tree, named after the test.
inline fs::path fresh_dir(const std::string& name) { return test_common::fresh_dir("e2e_runs", name); }

// Runs velsift in dir with `input` as its standard input (closed after it).
inline Result run(const fs::path& dir, const std::string& input) {
  fs::path in_file = dir / ".stdin", out_file = dir / ".stdout";
  write_file(in_file, input);
  Result r;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::FILE* in = std::fopen(in_file.c_str(), "rb");
    std::FILE* out = std::fopen(out_file.c_str(), "wb");
    if (!in || !out) _exit(127);
    dup2(fileno(in), 0);
    dup2(fileno(out), 1);
    dup2(fileno(out), 2);
    execl(VELSIFT_EXE, VELSIFT_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.screen = read_file(out_file);
  fs::remove(in_file);
  fs::remove(out_file);
  return r;
}

// Renders an .ai file with Ghostscript; returns gs's exit status and fills *errors with
// what it wrote to standard error.
inline int render_ai(const fs::path& ai, const fs::path& png, std::string* errors) {
  const test_common::Gs_Result r = test_common::ghostscript(ai, png, {.device = "png16m"});
  if (errors) *errors = r.errors;
  return r.status;
}

}  // namespace e2e
