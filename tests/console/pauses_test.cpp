// The pause, the fatal stop, the TAB check and upper-casing.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console_fixture.h"

using con_test::Console;
using con_test::stop_status;

namespace {

// Feeds scripted input to the pause, the intentional stop and the TAB check, then compares the
// captured screen and the status of the thrown stop. A Console must be alive during those calls,
// since it redirects input and screen and resets the prompt state, and its destructor undoes this.
// The TAB tests also write a short file to the temporary folder and read it through the file
// reader. Upper-casing works on plain strings and needs no Console.
TEST(Pause, WaitsForOneLine) {
  Console console("anything\nnext\n");
  con::DPause_for_Enter();
  EXPECT_EQ(console.screen, "\nPress [Enter]...\n");
  EXPECT_EQ(con::read_line(), "next");
}

// Ends without a line break. An answered notice is followed by one on the screen, whereas at end
// of input the error text comes directly after it.
const std::string notice =
    "\n-----------------------------------------------------"
    "\nTraceback was called to execute an intentional error:"
    "\nAn array subscript will be intentionally out-of-range."
    "\n"
    "\nAfter you read this notice, press [Enter]"
    "\nto stop the program (no other option): ";

TEST(Traceback, NoticeAfterTheCallersLinesThenStop) {
  Console console("\nnot read\n");
  EXPECT_EQ(stop_status([] {
              con::write("(' ERROR: Cannot DNew_L12_Path before DBegin_Page.')");
              con::Traceback();
            }),
            1);
  EXPECT_EQ(console.screen, "\nERROR: Cannot DNew_L12_Path before DBegin_Page." + notice + "\n");
  EXPECT_EQ(con::read_line(), "not read");  // exactly one line was taken
}

TEST(Traceback, EndOfInputStillStops) {
  Console console("");
  // Status 2 marks the end of input, as opposed to the 1 of a notice that was answered.
  EXPECT_EQ(stop_status([] { con::Traceback(); }), 2);
  EXPECT_EQ(console.screen, notice + con_test::end_of_input);
}

// Opens a file holding text; the file is read whole, so it is removed at once.
bool open_text(fio::Text_In& file, const std::string& name, const std::string& text) {
  // The process number keeps test programs running at the same time from sharing a file.
  std::filesystem::path p =
      std::filesystem::temp_directory_path() / ("con_test_" + std::to_string(getpid()) + "_" + name);
  // The unnamed stream closes at the end of this statement, so the text is on disk before open
  // reads it. Binary mode keeps the "\r\n" rows as written.
  std::ofstream(p, std::ios::binary) << text;
  bool ok = file.open(p.string());
  std::filesystem::remove(p);
  return ok;
}

TEST(CheckForTabs, ReportsLineAndByteOfTheFirstTab) {
  const std::string tab_17 = std::string(16, 'x') + "\t" + "rest";
  struct Case {
    std::string text;
    int lines_read_before;  // the check starts where the caller left the file
    int line, byte;         // 0: no TAB seen
  } cases[] = {
      {"one\ntwo\n" + tab_17 + "\n\tfour\n", 0, 3, 17},
      {"one\ntwo\n" + tab_17 + "\n", 2, 1, 17},
      {"a\r\n" + std::string(511, 'y') + "\t\r\n", 0, 2, 512},
      {"a\n" + std::string(512, 'y') + "\tbeyond the first 512\n", 0, 0, 0},
      {"clean\nlines\n", 0, 0, 0},
      {"clean\nlines\nthree\n", 1, 0, 0},
      {"", 0, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    fio::Text_In file;
    ASSERT_TRUE(open_text(file, "tabs" + std::to_string(n++), c.text));
    std::string_view skipped;
    for (int i = 0; i < c.lines_read_before; ++i) file.next(skipped);
    // The single blank line answers the pause that follows a TAB report; rows without a TAB leave
    // it unread.
    Console console("\n");
    int status = stop_status([&] { con::DCheck_for_TABs(file); });
    if (c.line == 0) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(console.screen, "");
      // Rewound: the next read is the first line again.
      std::string_view first;
      // An empty file has no first line to compare. The row with one line already read shows the
      // rewind best: it must give "clean" again, not "lines".
      if (!c.text.empty()) {
        ASSERT_TRUE(file.next(first));
        EXPECT_EQ(first, c.text.substr(0, c.text.find_first_of("\r\n")));
      }
    } else {
      EXPECT_EQ(status, 1);
      // Right-justifies a number as the message does: 3 in width 7 becomes six blanks and the
      // digit.
      auto field = [](int v, std::size_t w) {
        std::string t = std::to_string(v);
        return std::string(w - t.size(), ' ') + t;
      };
      EXPECT_NE(console.screen.find("line #" + field(c.line, 7) + ", byte #" + field(c.byte, 4)),
                std::string::npos)
          << console.screen;
      EXPECT_TRUE(console.screen.ends_with("\nPress [Enter]...\n"));
    }
  }
}

TEST(CheckForTabs, MessageText) {
  fio::Text_In file;
  ASSERT_TRUE(open_text(file, "tabs_msg", "ok\nok\n" + std::string(16, ' ') + "\tx\n"));
  Console console("\n");
  EXPECT_EQ(stop_status([&] { con::DCheck_for_TABs(file); }), 1);
  EXPECT_EQ(console.screen,
            "\nERROR: The TAB character (ht; ASCII decimal 009 = hexadecimal 0x09)"
            "\nwas found in this input file at line #      3, byte #  17"
            "\nTABs cause fatal errors in FORMATted READ operations, and must be"
            "\nreplaced by spaces.  The program will now STOP."
            "\nPress [Enter]...\n");
}

TEST(UpperCase, LettersUpToTheLastNonBlank) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"dip_degrees", "DIP_DEGREES"},
      {"Mixed 123 -+.,;  ", "MIXED 123 -+.,;  "},
      {"caf\xc3\xa9 z\x7f", "CAF\xc3\xa9 Z\x7f"},
      {"   ", "   "},
      {"", ""},
      {"az{`@", "AZ{`@"},
  };
  for (Case& c : cases) {
    // The conversion works in place, so a copy keeps the input for the failure message.
    std::string t = c.in;
    con::DUpper_Case(t);
    EXPECT_EQ(t, c.out) << c.in;
  }
}

}  // namespace
