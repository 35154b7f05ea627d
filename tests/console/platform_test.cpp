// Floating-point traps (in child processes, so the test program keeps its own
// floating-point environment), and the local date and time.

#include <fenv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "console_fixture.h"

namespace {


// Runs floating-point faults in child processes and checks that enabled traps end the run with
// status 3 and a message, that a guard can mask them for a scope, and that the same division
// passes quietly without them. The operands are volatile so that the arithmetic happens at run
// time instead of being folded or dropped by the compiler. A child reports a failed check through
// its own _exit code, because only its exit status and standard error come back.
volatile double zero = 0.0;
volatile double one = 1.0;
volatile double huge = 1.0e300;
volatile double minus_one = -1.0;
volatile double sink;

const char* fault_message =
    " ERROR: Floating-point fault (invalid operation, division by zero or overflow); the program stops.";

TEST(FpTraps, FaultEndsTheRunWithAMessage) {
  // Lambdas without captures convert to the function pointer run_child takes. In order they divide
  // by zero, overflow (1e300 squared is beyond the range of a double), and make two invalid
  // operations.
  void (*faults[])() = {
      [] { con::enable_fp_traps(); sink = one / zero; },
      [] { con::enable_fp_traps(); sink = huge * huge; },
      [] { con::enable_fp_traps(); sink = std::sqrt(static_cast<double>(minus_one)); },
      [] { con::enable_fp_traps(); sink = zero / zero; },
  };
  for (auto fault : faults) {
    con_test::Child c = con_test::run_child(fault);
    EXPECT_EQ(c.exit_status, 3);
    EXPECT_NE(c.err.find(fault_message), std::string::npos) << c.err;
  }
}

TEST(FpTraps, WithoutTrapsNothingHappens) {
  con_test::Child c = con_test::run_child([] { sink = one / zero; });
  EXPECT_EQ(c.exit_status, 0);
  EXPECT_EQ(c.err, "");
}

TEST(FpTraps, GuardMasksThenRestoresWithFlagsCleared) {
  con_test::Child c = con_test::run_child([] {
    con::enable_fp_traps();
    {
      con::Fp_Traps_Off guard;
      sink = one / zero;  // a library may do this internally
      if (!std::isinf(sink)) _exit(10);
    }
    // The division under the guard raised this flag, so it must be gone once the guard's scope
    // ends.
    if (fetestexcept(FE_ALL_EXCEPT) & FE_DIVBYZERO) _exit(11);
    if ((fegetexcept() & (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)) != (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW))
      _exit(12);
    sink = one / zero;  // traps are back
    _exit(13);
  });
  EXPECT_EQ(c.exit_status, 3);
  EXPECT_NE(c.err.find(fault_message), std::string::npos);
}

TEST(FpTraps, OverflowingAnswerIsRejectedNotFatal) {
  con_test::Child c = con_test::run_child([] {
    con::enable_fp_traps();
    std::string screen;
    con::redirect("1e999\n2\n", &screen);
    double v = con::DPrompt_Real("Q", 1);
    // Status 30 covers both a wrong value and a missing error text. The 2 answers the repeated
    // question.
    _exit(v == 2 && screen.find("not recognized") != std::string::npos ? 0 : 30);
  });
  EXPECT_EQ(c.exit_status, 0) << c.err;
}

TEST(FpTraps, DenormalsAreZero) {
#if defined(__x86_64__) || defined(__i386__)
  con_test::Child c = con_test::run_child([] {
    // Normal doubles end near 2.2e-308, so 1.0e-310 is denormal, as is the product 1.0e-300 *
    // 1.0e-10 below.
    volatile double denormal = 1.0e-310;
    volatile double tiny = 1.0e-300;
    con::enable_fp_traps();
    if (denormal * one != 0.0) _exit(20);    // a denormal input reads as zero
    if (tiny * 1.0e-10 != 0.0) _exit(21);    // a denormal result is flushed
    _exit(0);
  });
  EXPECT_EQ(c.exit_status, 0);
#else
  GTEST_SKIP() << "denormal control tested on x86 only";
#endif
}

TEST(Platform, LocalDateTimeIsAPlausibleClock) {
  con::Date_Time t = con::local_date_time();
  EXPECT_GE(t.year, 2024);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.day >= 1 && t.day <= 31);
  // Second 60 is allowed for a leap second.
  EXPECT_TRUE(t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 60);
}

}  // namespace
