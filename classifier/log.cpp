/*
 * Renders each message once and sends that text to the screen and, while the log is open, to the
 * log; with the log closed, messages still reach the screen.
 */
#include "classifier/log.h"

#include "classifier/readers.h"
#include "classifier/run_data.h"

namespace vs {

bool close_log() {
  if (!log().is_open()) return true;
  bool closed;
  {
    // An ending must not find the log half closed.
    const con::Stops_Held whole_file;
    closed = log().close();
  }
  if (closed) return true;
  // Goes to the screen alone, since the log is what failed, and after the hold on stops has ended
  // with its block.
  con::write("(' ERROR: Writing the log file ',A,' failed (is the disk full?); what it holds is incomplete.')",
             log_file_name);
  return false;
}

void log_last_record(const char* line) {
  if (!log().is_open()) return;
  if (!log().at_record_start()) log().record("");
  log().record(line);
  log().flush();
}

void both_args(std::string_view fmt, std::span<const fio::Arg> args) {
  std::string text;
  bool advance = fio::render(text, fmt, args);
  // Each record gets its carriage-control blank on the screen.
  std::string screen;
  screen.reserve(text.size() + 8);
  screen.push_back(' ');
  for (char c : text) {
    screen.push_back(c);
    if (c == '\n') screen.push_back(' ');
  }
  con::screen_records(screen, advance);
  if (!log().is_open()) return;
  // Held across the loop, so a signal's last record cannot land between two records of one
  // message.
  const con::Stops_Held whole_records;
  std::size_t start = 0;
  for (;;) {
    // Text "a\nb" gives records "a" and "b"; empty text still gives one empty record.
    std::size_t nl = text.find('\n', start);
    log().record(std::string_view(text).substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

}  // namespace vs
