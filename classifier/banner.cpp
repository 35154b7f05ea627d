// Start-up: the log and its header, the banner on the screen and in the log.
#include <array>
#include <string_view>

#include "classifier/log.h"
#include "classifier/readers.h"
#include "classifier/sections.h"

namespace vs {

namespace {

// The banner's text lines, in pages; an empty entry is the empty record that ends a
// paragraph. The screen adds another after each pause, the log does not.
constexpr std::array<std::string_view, 12> page1 = {
    "Utility program to classify residual geodetic velocity misfits",
    "in a relatively-successful neotectonic model computed with",
    "Straven in which an augmented .GP2 matrix created by",
    "Ellipsar was used.",
    "",
    "It reloads the same .GPS and .GP2 data files used by Straven.",
    "Then, it looks at benchmarks still present in the g_{token}.svo",
    "file output from Straven, and shrinks the .GP2 matrix to",
    "eliminate any benchmarks that were left out of the solution",
    "(either because they fell outside the .FEG area, or because the",
    "user was told to remove them, using Sitepurge).",
    "",
};
// The declared size must follow the number of lines: too small does not compile, too large adds
// empty entries at the end, which print as extra blank records.
constexpr std::array<std::string_view, 15> page2 = {
    "Then, uses MKL to perform an eigenvector/eigenvalue analysis",
    "on this shrunken (reduced-rank) .GP2 matrix.",
    "",
    "Reads the Ellipsar_log.txt file (saved from the original",
    "run of Ellipsar that created the augmented .GP2 file),",
    "and uses this info to assign each eigenvector to one of 3 groups:",
    "(1) Reference-frame loosening (usually 3 eigenvectors);",
    "(2) Local noise sources (volcano swelling, postseismic fault afterslip,",
    "    hydrologic opening of mode-1 cracks, very slow landslides, ...);",
    "(3) Other velocity misfits that are not understood or wanted.",
    "",
    "Divides the geodetic velocity misfits reported in the g_{token}.svo",
    "file (from Straven) into 3 vector components of misfit, at",
    "each benchmark, that sum to the total velocity misfit.",
    "",
};
// Unlike the other pages this one has no closing empty entry; Show_Banner and Log_Banner each
// write two blank records after it themselves.
constexpr std::array<std::string_view, 4> page3 = {
    "Finally, uses methods similar to those of Gridlume to produce",
    "a set of 3 related Adobe Illustrator (.AI) files, showing these",
    "3 components of the unfit residual geodetic velocities,",
    "relative to the relevant uncertainty ellipses.",
};

// N is deduced from the argument, so pages of different lengths share this function. The format
// puts one blank before the text, which the log copy, written with (A), does not have.
template <std::size_t N>
void screen_lines(const std::array<std::string_view, N>& lines) {
  for (std::string_view line : lines) con::write("(' ',A)", line);
}

}  // namespace

// The log must already be open. I2 pads with a blank, not a zero, so 5 March 2031 at 09:04:07
// comes out as "2031. 3. 5 at  9: 4: 7".
void Write_Log_Header(const con::Date_Time& t) {
  log_only("('Velsift_log.txt, produced on ',I4,'.',I2,'.',I2,' at ',I2,':',I2,':',I2)", t.year, t.month,
           t.day, t.hour, t.minute, t.second);
}

// Shows the three pages on the screen, waiting for Enter after each, so scripted input has to
// supply three replies here. In the formats a slash ends a record: the first write gives a blank
// line, the program name and another blank line.
void Show_Banner() {
  con::write("(' '/' PROGRAM Velsift:'/' ')");
  screen_lines(page1);  // ends with the empty record before the first pause
  con::DPause_for_Enter();
  con::write("(' ')");
  screen_lines(page2);
  con::DPause_for_Enter();
  con::write("(' ')");
  screen_lines(page3);
  con::write("(' '/' ')");
  con::DPause_for_Enter();
}

// Writes the same pages to the log without pauses. An empty string under (A) gives an empty
// record, so the blank entries in the pages keep the paragraphs apart here too.
void Log_Banner() {
  log_only("(A)", "");
  log_only("('PROGRAM Velsift:')");
  log_only("(A)", "");
  for (std::string_view line : page1) log_only("(A)", line);
  for (std::string_view line : page2) log_only("(A)", line);
  for (std::string_view line : page3) log_only("(A)", line);
  log_only("(A)", "");
  log_only("(A)", "");
}

// The log is opened before anything else because the header and the banner copy go into it. If
// that fails, the message goes to the screen and con::Stop carries status 1 up to the caller,
// before any of the banner is shown.
void Start_Log_and_Banner() {
  if (!log().open(log_file_name)) {
    con::write("(' ERROR: The log file ',A,' could not be created in the current folder.')", log_file_name);
    throw con::Stop{1};
  }
  // The header comes first so that it heads the log. The banner copy follows the last pause, so
  // while the user is still paging through the screen, these functions have put only the header in
  // the log.
  Write_Log_Header(con::local_date_time());
  Show_Banner();
  Log_Banner();
}

}  // namespace vs
