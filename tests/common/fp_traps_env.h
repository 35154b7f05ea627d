// Included by one source of a test program: its tests run with the program's floating-point
// traps on, so an invalid operation, a division by zero or an overflow ends the test binary.
#pragma once

#include <gtest/gtest.h>

#include "console/con.h"

namespace test_common {

class Fp_Traps_On : public ::testing::Environment {
 public:
  void SetUp() override { con::enable_fp_traps(); }
};

inline const ::testing::Environment* const fp_traps_on = ::testing::AddGlobalTestEnvironment(new Fp_Traps_On);

}  // namespace test_common
