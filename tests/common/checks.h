// Checks on what the console showed: pieces in order, a record shown, a run that must stop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/con.h"

namespace test_common {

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

// True when the screen shows the record (given with its carriage-control blank, which
// the screen does not show).
inline bool shows(const std::string& screen, std::string_view record) {
  if (!record.empty() && record[0] == ' ') record.remove_prefix(1);
  return screen.find(record) != std::string::npos;
}

// f must stop the run with `message` on the screen; `screen` is where the console writes
// now, cleared first.
inline void expect_fatal(std::string& screen, const std::function<void()>& f, const std::string& message) {
  screen.clear();
  bool stopped = false;
  try {
    f();
  } catch (const con::Stop&) {
    stopped = true;
  }
  EXPECT_TRUE(stopped) << "no stop for: " << message;
  EXPECT_TRUE(shows(screen, message)) << "expected: " << message << "\nscreen:\n" << screen;
}

// Runs f with one [Enter] to answer, which must stop the run; what the screen showed.
template <class F>
std::string stop_screen(F&& f) {
  std::string screen;
  con::redirect("\n", &screen);
  bool stopped = false;
  try {
    f();
  } catch (const con::Stop&) {
    stopped = true;
  }
  con::restore();
  EXPECT_TRUE(stopped) << "the run was not stopped";
  return screen;
}

}  // namespace test_common
