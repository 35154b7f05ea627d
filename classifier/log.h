// Velsift_log.txt, and the screen-and-log copies of the analysis's messages.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/con.h"
#include "fortran_io/fio.h"

namespace vs {

fio::Text_Out& log();
// Closes the log if it is open. When a write to it failed (a full disk) the screen says
// so and the result is false.
bool close_log();

// Writes the records of fmt to the log as they are and to the screen with a leading
// blank (its carriage control), screen first, so that both show the same text.
void both_args(std::string_view fmt, std::span<const fio::Arg> args);
template <class... A>
void both(std::string_view fmt, const A&... a) {
  std::array<fio::Arg, sizeof...(A)> args{fio::Arg(a)...};
  both_args(fmt, args);
}
// The same text to the log only.
template <class... A>
void log_only(std::string_view fmt, const A&... a) {
  if (!log().is_open()) return;
  const con::Stops_Held whole_records;
  log().write(fmt, a...);
}
// The reason a signal ends the run, as the log's last record, on a line of its own, and
// what the log holds written out. For the signal handlers: stops are held back while a
// record is written, so none lands inside one.
void log_last_record(const char* line);

}  // namespace vs
