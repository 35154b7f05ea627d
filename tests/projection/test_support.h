// Shared helpers of the projection tests.
#pragma once

#include <string>

#include "projection/mp.h"
#include "tests/common/checks.h"

namespace mp_test {

// Runs f, which must stop the run through Traceback; returns what the screen showed.
template <class F>
std::string expect_stop(F f) {
  return test_common::stop_screen(f);
}

using test_common::shows;

// The unit vector of a place given in degrees.
inline mp::uvec at(double lon, double lat) {
  mp::uvec p;
  mp::DL7_To_L45(lon, lat, p);
  return p;
}

}  // namespace mp_test
