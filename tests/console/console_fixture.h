// The console redirected for one test: input lines to answer with, the screen captured,
// the prompt state back at its start.
#pragma once

#include <gtest/gtest.h>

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

inline const char* end_of_input = "\nERROR: End of input while waiting for an answer; the program stops.";

}  // namespace con_test
