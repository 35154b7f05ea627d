// Shared helpers of the projection tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/con.h"

namespace mp_test {

// Runs f, which must stop the run through Traceback; returns what the screen showed.
template <class F>
std::string expect_stop(F f) {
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

// True when the screen shows the record (given with its carriage-control blank, which
// the screen does not show).
inline bool shows(const std::string& screen, std::string_view record) {
  if (!record.empty() && record[0] == ' ') record.remove_prefix(1);
  return screen.find(record) != std::string::npos;
}

}  // namespace mp_test
