// A run of the program's sections in-process: a fresh folder of the running test as the
// current folder (a copy of a fixture folder, or empty), a fresh run record, the log open
// there, the console answering from a string and captured.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "classifier/log.h"
#include "classifier/readers.h"
#include "classifier/run_data.h"
#include "console/con.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

namespace vs_test {

namespace fs = std::filesystem;

class Sandbox {
 public:
  // area: the folder of the test build tree that holds the runs; fixture: a folder under
  // tests/data/runs, or "" for an empty folder.
  Sandbox(const std::string& area, const std::string& fixture, const std::string& input)
      : dir_(test_common::fresh_dir(area)) {
    if (!fixture.empty()) test_common::copy_fixture("tests/data/runs/" + fixture, dir_);
    cwd_.emplace(dir_);
    vs::run() = vs::Run{};
    con::prompt_state() = con::Prompt_State{};
    vs::log().open(vs::log_file_name);
    con::redirect(input, &screen);
  }
  ~Sandbox() {
    con::restore();
    if (vs::log().is_open()) vs::log().close();
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  void write(const std::string& file, const std::string& text) { test_common::write_file(dir_ / file, text); }
  std::string log_text() {
    vs::log().flush();
    return test_common::read_file(dir_ / vs::log_file_name);
  }
  std::vector<std::string> log_lines() { return test_common::lines_of(log_text()); }
  std::vector<std::string> screen_lines() const { return test_common::lines_of(screen); }
  const fs::path& dir() const { return dir_; }

  std::string screen;  // as the user sees it

 private:
  fs::path dir_;
  std::optional<test_common::Current_Dir> cwd_;
};

// Runs a section or a step; the status of the stop that ended it, or nothing when it
// returned.
template <class F>
std::optional<int> stop_status(F&& section) {
  try {
    section();
  } catch (const con::Stop& s) {
    return s.status;
  }
  return std::nullopt;
}

}  // namespace vs_test
