// A run of the program's sections in-process: a fresh copy of a fixture folder as the
// current folder, a fresh run record, the log open there, the console answering from a
// string and captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "classifier/log.h"
#include "classifier/readers.h"
#include "classifier/run_data.h"
#include "classifier/sections.h"
#include "console/con.h"

namespace frame_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

class Sandbox {
 public:
  // fixture: a folder under tests/data/runs, or "" for an empty folder.
  explicit Sandbox(const std::string& fixture, const std::string& input = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::path(VELSIFT_TEST_BIN_DIR) / "classifier_runs" / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (!fixture.empty())
      for (const auto& e : fs::directory_iterator(fs::path(VELSIFT_SOURCE_DIR) / "tests/data/runs" / fixture))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir_ / e.path().filename());
    old_ = fs::current_path();
    fs::current_path(dir_);
    vs::run() = vs::Run{};
    con::prompt_state() = con::Prompt_State{};
    vs::log().open(vs::log_file_name);
    con::redirect(input, &screen);
  }
  ~Sandbox() {
    con::restore();
    if (vs::log().is_open()) vs::log().close();
    fs::current_path(old_);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  void write(const std::string& file, const std::string& text) { write_file(dir_ / file, text); }
  std::string log_text() {
    vs::log().flush();
    return read_file(dir_ / vs::log_file_name);
  }
  const fs::path& dir() const { return dir_; }

  std::string screen;  // as the user sees it

 private:
  fs::path dir_, old_;
};

// Runs a section; the status of the stop that ended it, or nothing when it returned.
template <class F>
std::optional<int> stop_status(F&& section) {
  try {
    section();
  } catch (const con::Stop& s) {
    return s.status;
  }
  return std::nullopt;
}

// The pieces appear in the text in this order. After an answer has been read the screen
// may or may not start the next record on the line the answer ended, so a piece that
// follows an input starts with the newline of its own record.
inline ::testing::AssertionResult in_order(const std::string& text, std::initializer_list<std::string_view> pieces) {
  std::size_t at = 0;
  for (auto p : pieces) {
    std::size_t found = text.find(p, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "missing, or out of order: \"" << p << "\"\nin:\n" << text;
    at = found + p.size();
  }
  return ::testing::AssertionSuccess();
}

// Lines of a text joined as the log writes them.
inline std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (auto l : lines) {
    s.append(l);
    s.append("\r\n");
  }
  return s;
}

}  // namespace frame_test
