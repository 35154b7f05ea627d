// Runs the real velsift program in a folder with answers on standard input, as a user
// would, and gives back what it wrote to the screen and its exit status.
#pragma once

#include <filesystem>
#include <string>

#include "tests/common/files.h"
#include "tests/common/render.h"
#include "tests/common/temp_dir.h"
#include "tests/e2e/child_run.h"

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

// Runs velsift in dir with `input` as its standard input (closed after it), with `in_child`
// done in the child before the program starts. A run still going after the deadline has
// hung: it is killed, its status is -1 and its screen ends in "<killed>".
inline Result run(const fs::path& dir, const std::string& input, const std::function<void()>& in_child = {},
                  int deadline_seconds = 600) {
  child_run::Options o;
  o.input = input;
  o.merge_errors = true;
  o.in_child = in_child;
  o.deadline_seconds = deadline_seconds;
  const child_run::Result c = child_run::run(dir.string(), o);
  Result r;
  r.status = c.hung ? -1 : c.status;
  r.screen = c.screen;
  if (c.hung) r.screen += "\n<killed>";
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
