// Date and time for the log, and the floating-point traps that make invalid operations,
// division by zero and overflow fatal.

#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "console/con.h"

namespace con {

Date_Time local_date_time() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

namespace {

constexpr int trapped = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

void (*volatile fatal_hook)() = nullptr;

extern "C" void on_fp_fault(int) {
  static const char message[] =
      "\n ERROR: Floating-point fault (invalid operation, division by zero or overflow); "
      "the program stops.\n";
  ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
  (void)ignored;
  // Once only: a fault inside the hook must not run it again.
  static volatile sig_atomic_t hook_ran = 0;
  void (*hook)() = fatal_hook;
  if (hook && !hook_ran) {
    hook_ran = 1;
    fedisableexcept(FE_ALL_EXCEPT);
    hook();
  }
  _exit(3);
}

}  // namespace

void on_fatal_signal(void (*hook)()) { fatal_hook = hook; }

void enable_fp_traps() {
  struct sigaction sa {};
  sa.sa_handler = on_fp_fault;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGFPE, &sa, nullptr);
#if defined(__x86_64__) || defined(__i386__)
  // Flush-to-zero (bit 15) and denormals-are-zero (bit 6).
  _mm_setcsr(_mm_getcsr() | 0x8040);
#elif defined(__aarch64__)
  unsigned long fpcr;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
  fpcr |= 1ul << 24;  // flush-to-zero
  __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(trapped);
}

Fp_Traps_Off::Fp_Traps_Off() : saved_(fegetexcept()) { fedisableexcept(FE_ALL_EXCEPT); }

Fp_Traps_Off::~Fp_Traps_Off() {
  // Flags the library raised must not fire the moment the traps come back.
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(saved_);
}

}  // namespace con
