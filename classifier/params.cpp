// The parameter file of the modelling run: its question, its first 20 lines, the word rule.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "classifier/log.h"
#include "classifier/readers.h"
#include "classifier/run_data.h"
#include "classifier/sections.h"

namespace vs {

namespace {

constexpr std::size_t line_field = 132;  // what one line is read into
constexpr std::size_t word_length = 80;

std::string_view trim_right(std::string_view s) {
  std::size_t n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : s.substr(0, n + 1);
}

// A line that an unchecked read needs: at the end of the file the run cannot go on.
std::string_view required_line(fio::Text_In& file, int line_number) {
  std::string_view line;
  if (!file.next(line)) {
    con::write("(' '/' ERROR: The parameter file ends before its line ',I2,'.')", line_number);
    Param_Read_Error();
  }
  return line;
}

void skip_lines(fio::Text_In& file, int first, int last) {
  for (int k = first; k <= last; ++k) required_line(file, k);
}

// Line 8 holds a number that is not used; a blank or wordy line 8 means the lines are
// not where they should be, and reading on would give every later name the wrong line.
void check_line_8(fio::Text_In& file) {
  std::string_view line = required_line(file, 8);
  double value = std::numeric_limits<double>::quiet_NaN();
  fio::In_Item items[] = {value};
  if (!fio::list_read(line, items) || std::isnan(value)) {
    con::write("(' '/' ERROR: Line 8 of the parameter file does not begin with a number:')");
    con::write("('     ',A)", trim_right(line.substr(0, std::min(line.size(), line_field))));
    Param_Read_Error();
  }
}

}  // namespace

std::string Param_Word(std::string_view line) {
  std::string text(line.substr(0, std::min(line.size(), line_field)));
  text.resize(line_field, ' ');
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  text.erase(0, first);
  text.resize(line_field, ' ');
  // The first character is never a separator, even when it is one.
  std::size_t end = text.find_first_of(" ,:=", 1);
  if (end != std::string::npos) text.resize(end);
  if (text.size() == 4) {  // the fifth character is a blank
    bool none = true;
    for (std::size_t k = 0; k < 4; ++k) none = none && (text[k] | 0x20) == "none"[k];
    if (none) text = "none";
  }
  if (text.size() > word_length) text.resize(word_length);
  return text;
}

std::string Read_Param_Word(fio::Text_In& file) {
  std::string_view line;
  if (!file.next(line)) Param_Read_Error();
  return Param_Word(line);
}

void Param_Read_Error() {
  con::write("(' ')");
  con::write("(' ==========================================================================')");
  con::write("(' ERROR DURING READING OF PARAMETER FILE'/' ')");
  con::write("(' Please review the proper format, which is listed in the introductory'/"
             "' comment lines of Straven.'/' ')");
  con::write("(' The number (and ordering) of parameters changed between Straven v1.x'/"
             "' and Straven v2.x~3.x; then changed again with Straven v4.x.'/' ')");
  con::write("(' Errors may occur when input parameter files prepared for Straven v1.x,'/"
             "' 2.x, or 3.x are read by this program, Straven v.4, which has different'/"
             "' parameters and/or parameter ordering.'/' ')");
  con::write("(' After you have read this message, Velsift will stop.'/"
             "' Please correct the input parameter file and re-start it.')");
  con::write("(' ==========================================================================')");
  con::DPause_for_Enter();
  throw con::Stop{1};
}

void Read_Parameter_File() {
  Run& r = run();
  con::write("(' ')");
  con::write("(' Enter the name of a parameter file (p*.svi) used in the Straven run:')");
  r.param_file = std::string(trim_right(con::DPrompt_String("Which parameter file was used?", "")));
  log_only("(A)", "");
  log_only("('Enter the name of a parameter file (p*.svi) used in the Straven run:')");
  log_only("(A)", r.param_file);

  fio::Text_In file;
  if (!file.open(r.param_file)) {
    con::write("(' ERROR: This parameter file was not found (in current folder).')");
    con::DPause_for_Enter();
    throw con::Stop{1};
  }

  r.token_line = Read_Param_Word(file);
  r.token = (!r.token_line.empty() && r.token_line[0] == '_') ? r.token_line.substr(1) : r.token_line;
  con::write("(' Name-token for this Straven run was: ',A)", r.token);
  skip_lines(file, 2, 7);
  check_line_8(file);
  skip_lines(file, 9, 12);
  r.fault_file = Read_Param_Word(file);
  skip_lines(file, 14, 15);
  r.gps_file = Read_Param_Word(file);
  r.gp2_file = Read_Param_Word(file);
  if (r.gp2_file == "none" || r.gp2_file == "NONE" || r.gp2_file == "None") {
    both("('ERROR: It is not appropriate to use Velsift to analyze this Straven model,')");
    both("('       because no velocity covariance (.GP2) file was used in its creation.')");
    con::DPause_for_Enter();
    throw con::Stop{1};
  }
  skip_lines(file, 18, 19);
  r.feg_file = Read_Param_Word(file);
  file.close();
}

}  // namespace vs
