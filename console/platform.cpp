// Date and time for the log; the floating-point traps that make invalid operations,
// division by zero and overflow fatal; and the signals that end a run from outside
// (interrupt, termination, hangup, quit, file-size limit), which end it the same way.

#include <fenv.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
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

struct Ending {
  int number;
  const char* line;  // the last line of the log
};
constexpr Ending fp_fault = {
    SIGFPE, "ERROR: Floating-point fault (invalid operation, division by zero or overflow); the program stops."};
// The covariance file is read through a mapping: one cut short by another program meanwhile
// faults on the first missing page, on whichever thread reads it.
constexpr Ending bus_fault = {
    SIGBUS, "ERROR: A file was cut short by another program while it was read (SIGBUS); the program stops."};
constexpr Ending stop_signals[] = {
    {SIGINT, "ERROR: Interrupted (SIGINT); the program stops."},
    {SIGTERM, "ERROR: Terminated (SIGTERM); the program stops."},
    {SIGHUP, "ERROR: The terminal was closed (SIGHUP); the program stops."},
    {SIGQUIT, "ERROR: Quit (SIGQUIT); the program stops."},
    {SIGXFSZ, "ERROR: A file outgrew the file-size limit (SIGXFSZ); the program stops."},
};

void (*volatile fatal_hook)(const char*) = nullptr;

void say(const char* text) {
  ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// The message, then the program's own cleanup, then the end: only async-signal-safe calls
// here; the hook does its best with the files of the run.
[[noreturn]] void end_run(const char* line, int status) {
  say("\n ");
  say(line);
  say("\n");
  // Once only: a fault inside the hook must not run it again.
  static volatile sig_atomic_t hook_ran = 0;
  void (*hook)(const char*) = fatal_hook;
  if (hook && !hook_ran) {
    hook_ran = 1;
    fedisableexcept(FE_ALL_EXCEPT);
    // A signal that came while the run held a lock the cleanup needs would leave it
    // waiting for ever: the alarm ends the process then.
    alarm(10);
    hook(line);
  }
  _exit(status);
}

extern "C" void on_fp_fault(int) { end_run(fp_fault.line, 3); }

// A fault of the thread that met it: returning would only meet it again.
extern "C" void on_bus_fault(int) { end_run(bus_fault.line, 128 + SIGBUS); }

extern "C" void on_stop_signal(int number) {
  // A signal sent to the process may land on a worker thread of the linear-algebra
  // library; the main thread is the one whose files are to be put in order.
  if (syscall(SYS_gettid) != getpid()) {
    syscall(SYS_tgkill, getpid(), getpid(), number);
    return;
  }
  for (const Ending& e : stop_signals)
    if (e.number == number) end_run(e.line, 128 + number);
  _exit(128 + number);
}

// While one ending runs, no other may start on top of it.
sigset_t endings_mask() {
  sigset_t mask;
  sigemptyset(&mask);
  for (const Ending& e : stop_signals) sigaddset(&mask, e.number);
  return mask;
}

}  // namespace

void on_fatal_signal(void (*hook)(const char* last_line)) { fatal_hook = hook; }

void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sa.sa_mask = endings_mask();
  for (const Ending& e : stop_signals) {
    struct sigaction before {};
    // A signal ignored when the program started (a run under nohup, or in the background
    // of a shell without job control) stays ignored, as the user asked.
    if (sigaction(e.number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(e.number, &sa, nullptr);
  }
  struct sigaction bus {};
  bus.sa_handler = on_bus_fault;
  bus.sa_mask = endings_mask();
  sigaction(SIGBUS, &bus, nullptr);
  // A screen whose reader has gone is then a failed write, which the screen reports.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void enable_fp_traps() {
  struct sigaction sa {};
  sa.sa_handler = on_fp_fault;
  sa.sa_mask = endings_mask();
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

Stops_Held::Stops_Held() {
  const sigset_t mask = endings_mask();
  pthread_sigmask(SIG_BLOCK, &mask, &saved_);
}

Stops_Held::~Stops_Held() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

Fp_Traps_Off::Fp_Traps_Off() : saved_(fegetexcept()) { fedisableexcept(FE_ALL_EXCEPT); }

Fp_Traps_Off::~Fp_Traps_Off() {
  // Flags the library raised must not fire the moment the traps come back.
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(saved_);
}

}  // namespace con
