// The pause for [Enter], the fatal stop, the TAB check of input files and upper-casing.

#include <string>

#include "console/con.h"

namespace con {

void DPause_for_Enter() {
  write("(' Press [Enter]...',$)");
  // The typed text is dropped. At end of input read_line throws Stop, so a pause can itself end
  // the run.
  read_line();
}

void Traceback() {
  write("(' -----------------------------------------------------')");
  write("(' Traceback was called to execute an intentional error:')");
  write("(' An array subscript will be intentionally out-of-range.')");
  write("(/,' After you read this notice, press [Enter]',/,' to stop the program (no other option): ',$)");
  read_line();
  // Throwing unwinds to the catch in Velsift, which takes status 1 and still closes the log.
  throw Stop{1};
}

void DCheck_for_TABs(fio::Text_In& file) {
  long line_count = 0;
  std::string_view line;
  while (file.next(line)) {
    ++line_count;
    // Only the first 512 characters of a line are looked at.
    std::size_t tab = line.substr(0, 512).find('\t');
    if (tab == std::string_view::npos) continue;
    // The find result is 0-based, so a TAB in the first column is reported as byte 1.
    write("(' ERROR: The TAB character (ht; ASCII decimal 009 = hexadecimal 0x09)',/,"
          "' was found in this input file at line #',I7,', byte #',I4,/,"
          "' TABs cause fatal errors in FORMATted READ operations, and must be',/,"
          "' replaced by spaces.  The program will now STOP.')",
          line_count, static_cast<int>(tab + 1));
    DPause_for_Enter();
    throw Stop{1};
  }
  file.rewind();
}

void DUpper_Case(std::string& text) {
  std::size_t end = text.find_last_not_of(' ');
  // Empty or all-blank text leaves here, since npos as the loop's bound would run past the end.
  if (end == std::string::npos) return;
  for (std::size_t i = 0; i <= end; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
}

}  // namespace con
