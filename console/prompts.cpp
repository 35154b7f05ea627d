// The four questions (real, yes/no, text, integer) with their defaults and the flash-by
// mode that answers a run of questions with their defaults.

#include <cmath>
#include <limits>
#include <string>

#include "console/con.h"

namespace con {

Prompt_State& prompt_state() {
  static Prompt_State s;
  return s;
}

namespace {

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Writes the leading lines of a long question, each cut after its last blank within
// `width` characters, and returns the rest, which shares its line with the default.
std::string_view wrap_question(std::string_view prompt, std::size_t width) {
  std::string_view q = trim_right(prompt);
  std::size_t p = 0;
  while (q.size() - p > width) {
    std::size_t k = q.substr(p, width).rfind(' ');
    std::size_t end = (k != std::string_view::npos && k >= 1) ? p + k + 1 : p + width;
    write("(' ',A)", q.substr(p, end - p));
    p = end;
  }
  return q.substr(p);
}

void check_flashby_limit() {
  Prompt_State& s = prompt_state();
  if (s.mt_flashby_count > mt_flashby_limit) {
    write("(/,' mt_flashby_count > mt_flashby_limit = ',I4,'; returning to manual.')", mt_flashby_limit);
    s.mt_flashby = false;
    s.mt_flashby_count = 0;
  }
}

// Reads the answer into its buffer of `length` characters (the rest of the line is
// lost, a short line is blank-padded), or in flash-by mode reads nothing. Returns true
// when the question takes its default.
bool take_answer(std::string& buffer, std::size_t length, bool end_line_when_flashing) {
  Prompt_State& s = prompt_state();
  if (s.mt_flashby) {
    ++s.mt_flashby_count;
    if (end_line_when_flashing) screen_records("", true);
    return true;
  }
  std::string line = read_line();
  buffer.assign(line, 0, std::min(length, line.size()));
  buffer.resize(length, ' ');
  if (trim_right(buffer) == "'") s.mt_flashby = true;
  return s.mt_flashby || trim_right(buffer).empty();
}

enum class Reading { value, no_value, bad };

// A typed 1E999 overflows inside the conversion: that is a bad answer, not a fault.
bool read_first(std::string_view answer, const fio::In_Item& item) {
  Fp_Traps_Off guard;
  return fio::list_read(answer, std::span<const fio::In_Item>(&item, 1));
}

// First value of a list-directed read of the answer. A lone separator gives no value.
Reading read_real(std::string_view answer, double& v) {
  double a = std::numeric_limits<double>::quiet_NaN();
  if (!read_first(answer, fio::In_Item(a))) return Reading::bad;
  if (std::isnan(a)) {
    double b = 1.0;
    if (!read_first(answer, fio::In_Item(b))) return Reading::bad;
    return b == 1.0 ? Reading::no_value : Reading::bad;  // a typed NaN is no number
  }
  if (!std::isfinite(a)) return Reading::bad;
  v = a;
  return Reading::value;
}

Reading read_integer(std::string_view answer, int& v) {
  int a = 0, b = 1;
  if (!read_first(answer, fio::In_Item(a)) || !read_first(answer, fio::In_Item(b))) return Reading::bad;
  if (a == 0 && b == 1) return Reading::no_value;
  v = a;
  return Reading::value;
}

// Default text of the real question: four significant digits, left-justified, with a
// point when the text would otherwise read as an integer.
std::string real_default_text(double x) {
  std::string t = DNumber_to_10Chars(x);
  t.erase(0, t.find_first_not_of(' '));
  if (t.find_first_of(".EeDd") == std::string::npos) t.push_back('.');
  return t;
}

// The loop the two number questions share: the question with its default shown, asked
// again with `hint` (a format saying what to type) until the answer reads as a number or
// as none.
template <class T>
T ask_number(std::string_view prompt, T dflt, const std::string& shown, Reading (*read)(std::string_view, T&),
             std::string_view hint) {
  std::string answer;
  for (;;) {
    std::string_view last = wrap_question(prompt, 52);
    write("(' ',A,' [',A,']: ',$)", last, shown);
    if (take_answer(answer, 11, true)) return dflt;
    T v = 0;
    Reading r = read(answer, v);
    if (r == Reading::value) return v;
    if (r == Reading::no_value) return dflt;
    write("(' ERROR: Your response (',A,') was not recognized.')", trim_right(answer));
    write(hint);
    write("('        Please try again:')");
  }
}

}  // namespace

double DPrompt_Real(std::string_view prompt, double dflt) {
  check_flashby_limit();
  const std::string shown = real_default_text(dflt);
  return ask_number(prompt, dflt, shown, read_real,
                    "('        Enter an real number using 11 characters (or less).')");
}

int DPrompt_Integer(std::string_view prompt, int dflt) {
  check_flashby_limit();
  std::string shown = fio::format("(I11)", dflt);
  shown.erase(0, shown.find_first_not_of(' '));
  return ask_number(prompt, dflt, shown, read_integer, "('        Enter an integer of 9 digits or less.')");
}

bool DPrompt_Logical(std::string_view prompt, bool dflt) {
  check_flashby_limit();
  Prompt_State& s = prompt_state();
  for (;;) {
    std::string_view last = wrap_question(prompt, 70);
    write("(' ',A,' [',A,']: ',$)", last, dflt ? "Yes" : "No");
    if (s.mt_flashby) {
      ++s.mt_flashby_count;
      screen_records("", true);
      return dflt;
    }
    std::string line = read_line();
    // Only the first character is kept.
    const char c = line.empty() ? ' ' : line[0];
    if (c == '\'') s.mt_flashby = true;
    if (s.mt_flashby || c == ' ') return dflt;
    switch (c) {
      case 'Y': case 'y': case 'T': case 't': case 'R': case 'r': case 'O': case 'o':
        return true;
      case 'N': case 'n': case 'F': case 'f': case 'W': case 'w':
        return false;
      default:
        break;
    }
    write("(' ERROR: Your response (',A,') was not recognized.')", std::string_view(&c, 1));
    write("('       (Only the first letter of your answer is used.)')");
    write("('        To agree, enter Y, y, T, t, O, o, R, or r.')");
    write("('        To disagree, enter N, n, F, f, W, or w.')");
    write("('        Please try again:')");
  }
}

std::string DPrompt_String(std::string_view prompt, std::string_view dflt) {
  check_flashby_limit();
  const std::string_view shown = trim_right(dflt);
  std::string_view last = wrap_question(prompt, 70);
  if (shown.size() + last.size() <= 75) {
    write("(' ',A,' [',A,']')", last, shown);
  } else {
    write("(' ',A)", last);
    write("(' [',A,']')", shown);
  }
  write("(' ?: ',$)");
  std::string answer;
  if (take_answer(answer, 80, false)) return std::string(shown);
  return std::string(trim_right(answer));
}

}  // namespace con
