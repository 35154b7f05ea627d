// The text console with carriage control, the prompts and their flash-by mode, the
// pauses and the fatal stop, number texts and small numeric helpers.
#pragma once

#include <signal.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "fortran_io/fio.h"

namespace con {

// Ends the run: main catches it, closes what is open and exits with `status`
// (non-zero for every stop on an error).
struct Stop {
  int status = 1;
};

// ---- screen ------------------------------------------------------------------------
// Every record's first character is carriage control: ' ' starts a new line, '+' prints
// over the current line. A format ending in '$' leaves the cursor after the last record.
void screen_records(std::string_view records, bool advance);
template <class... A>
void write(std::string_view fmt, const A&... a) {
  std::array<fio::Arg, sizeof...(A)> args{fio::Arg(a)...};
  std::string out;
  bool adv = fio::render(out, fmt, args);
  screen_records(out, adv);
}
// Reads one line from the keyboard (screen flushed first). At end of input it says so
// on the screen and throws Stop.
std::string read_line();
void beep(int hz, int ms);

// Tests drive the console in-process: input lines to answer with, and the screen as
// the user would see it captured into *screen.
void redirect(std::string_view input, std::string* screen);
void restore();

// ---- prompts -----------------------------------------------------------------------
struct Prompt_State {
  bool mt_flashby = false;
  int mt_flashby_count = 0;
};
constexpr int mt_flashby_limit = 100;
Prompt_State& prompt_state();

double DPrompt_Real(std::string_view prompt, double dflt);
bool DPrompt_Logical(std::string_view prompt, bool dflt);
std::string DPrompt_String(std::string_view prompt, std::string_view dflt);
int DPrompt_Integer(std::string_view prompt, int dflt);

// ---- pauses, stop, text checks ------------------------------------------------------
void DPause_for_Enter();
[[noreturn]] void Traceback();
void DCheck_for_TABs(fio::Text_In& file);
void DUpper_Case(std::string& text);

// ---- number texts and numeric helpers -------------------------------------------------
std::string DNumber_to_8Chars(double x);
std::string DNumber_to_9Chars(double x);
std::string DNumber_to_10Chars(double x);
double DSafe_Atan2(double y, double x);
int DFloor_Int(double x);
int DCeiling_Int(double x);
void DPrincipal_Axes_2x2(double a11, double a12, double a22, double& lambda1, double& lambda2,
                         double& v1x, double& v1y, double& v2x, double& v2y);

// ---- platform -------------------------------------------------------------------------
struct Date_Time {
  int year, month, day, hour, minute, second;
};
Date_Time local_date_time();
// Floating-point traps on invalid, divide-by-zero and overflow (a clear message and a
// non-zero exit), denormals flushed to zero.
void enable_fp_traps();
// Interrupt, termination, hangup, quit and the file-size limit end the run as a trap
// does: a message naming the signal, the hook, and exit status 128 + the signal's number
// (a trap exits with 3). SIGPIPE is ignored, so that a screen whose reader has gone is a
// failed write. A signal ignored at the start stays ignored.
void catch_stop_signals();
// A routine the signal handlers call after their message and before the process ends
// (with the traps off), so that the program can flush its files and remove an unfinished
// one. It gets the reason as one record, such as "ERROR: Interrupted (SIGINT); the program
// stops.", runs inside a signal handler and must not throw. nullptr removes it.
void on_fatal_signal(void (*hook)(const char* last_line));
// Holds the stop signals back for the lifetime of the guard, on this thread: one that
// comes meanwhile ends the run when the guard goes, so a record being written to a file
// that the ending also writes to (the log) is whole before the ending's own record.
class Stops_Held {
 public:
  Stops_Held();
  ~Stops_Held();
  Stops_Held(const Stops_Held&) = delete;
  Stops_Held& operator=(const Stops_Held&) = delete;
 private:
  sigset_t saved_;
};
// Masks the traps for the lifetime of the guard (around a library call that may raise
// them internally), restoring them after with the flags cleared.
class Fp_Traps_Off {
 public:
  Fp_Traps_Off();
  ~Fp_Traps_Off();
  Fp_Traps_Off(const Fp_Traps_Off&) = delete;
  Fp_Traps_Off& operator=(const Fp_Traps_Off&) = delete;
 private:
  int saved_;
};

}  // namespace con
