// Every field-plots test runs with the program's floating-point traps on, so an invalid
// operation, a division by zero or an overflow ends the test binary.
#include <gtest/gtest.h>

#include "console/con.h"

namespace {

class Fp_Traps_On : public ::testing::Environment {
 public:
  void SetUp() override { con::enable_fp_traps(); }
};

const ::testing::Environment* const traps_on = ::testing::AddGlobalTestEnvironment(new Fp_Traps_On);

}  // namespace
