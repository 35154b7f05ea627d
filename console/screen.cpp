// The screen as a Fortran console sees it: the first character of each record is
// carriage control, applied before the record's text.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/con.h"

namespace con {

namespace {

struct Screen {
  std::string* capture = nullptr;  // redirected screen, nullptr for stdout
  std::string input;               // redirected keyboard
  std::size_t input_pos = 0;
  bool redirected = false;
  // The cursor sits at the start of a line with nothing written on it yet.
  bool fresh = true;
  // The last record advanced: a read that follows starts on a new line.
  bool advance_pending = false;
  int stdin_tty = -1;  // unknown until the first read
  bool exit_hook = false;
  // A write to the real screen failed (its reader has gone): the run is stopping, and
  // nothing more is written there.
  bool broken = false;
  // Saved cursor of the real screen while a test has it redirected.
  bool saved_fresh = true;
  bool saved_advance = false;
  std::string out;  // reused output buffer
  char* line = nullptr;
  std::size_t line_cap = 0;
};

Screen& screen() {
  static Screen s;
  return s;
}

void end_last_line() {
  Screen& s = screen();
  if (s.redirected || s.broken) return;
  if (!s.fresh) std::fputc('\n', stdout);
  s.fresh = true;
  std::fflush(stdout);
}

void emit(Screen& s, std::string_view text) {
  if (s.capture) {
    s.capture->append(text);
    return;
  }
  if (s.broken) return;
  if (!s.exit_hook) {
    s.exit_hook = true;
    std::atexit(end_last_line);
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // Progress lines must show while the work they announce runs.
  if (std::fflush(stdout) == 0 && written) return;
  // No answer typed from now on could follow what the user sees: the run stops, once.
  s.broken = true;
  std::fputs("\n ERROR: Writing to the screen failed; the program stops.\n", stderr);
  throw Stop{1};
}

bool stdin_is_terminal(Screen& s) {
  if (s.redirected) return false;
  if (s.stdin_tty < 0) s.stdin_tty = isatty(STDIN_FILENO) ? 1 : 0;
  return s.stdin_tty == 1;
}

// The next line of the keyboard without its line end; false at end of input.
bool next_input_line(Screen& s, std::string& line) {
  if (s.redirected) {
    if (s.input_pos >= s.input.size()) return false;
    std::size_t nl = s.input.find('\n', s.input_pos);
    std::size_t end = nl == std::string::npos ? s.input.size() : nl;
    line.assign(s.input, s.input_pos, end - s.input_pos);
    s.input_pos = nl == std::string::npos ? s.input.size() : nl + 1;
  } else {
    ssize_t n = getline(&s.line, &s.line_cap, stdin);
    if (n < 0) return false;
    line.assign(s.line, static_cast<std::size_t>(n));
    if (!line.empty() && line.back() == '\n') line.pop_back();
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

void screen_records(std::string_view records, bool advance) {
  Screen& s = screen();
  s.out.clear();
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = records.find('\n', start);
    std::string_view rec =
        records.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!rec.empty() && rec[0] == '+') {
      s.out.push_back('\r');
    } else {
      s.out.push_back('\n');
    }
    if (!rec.empty()) s.out.append(rec.substr(1));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  s.fresh = false;
  s.advance_pending = advance;
  emit(s, s.out);
}

std::string read_line() {
  Screen& s = screen();
  if (s.advance_pending) {
    emit(s, "\n");
    s.advance_pending = false;
  }
  if (!s.capture) std::fflush(stdout);
  std::string line;
  if (!next_input_line(s, line)) {
    screen_records(" ERROR: End of input while waiting for an answer; the program stops.", true);
    throw Stop{2};
  }
  // A terminal has echoed the Enter; a file or pipe has not, so the transcript gets it here.
  if (!stdin_is_terminal(s)) emit(s, "\n");
  s.fresh = true;
  s.advance_pending = false;
  return line;
}

void beep(int /*hz*/, int /*ms*/) {
  // A console has no tone control: the bell is the whole of it.
  emit(screen(), "\a");
}

void redirect(std::string_view input, std::string* screen_text) {
  Screen& s = screen();
  if (!s.redirected) {
    s.saved_fresh = s.fresh;
    s.saved_advance = s.advance_pending;
  }
  s.redirected = true;
  s.capture = screen_text;
  s.input.assign(input);
  s.input_pos = 0;
  s.fresh = true;
  s.advance_pending = false;
}

void restore() {
  Screen& s = screen();
  if (!s.redirected) return;
  s.redirected = false;
  s.capture = nullptr;
  s.input.clear();
  s.input_pos = 0;
  s.fresh = s.saved_fresh;
  s.advance_pending = s.saved_advance;
}

}  // namespace con
