// The covariance-builder log: echo, header count, perturbation vectors, condensing and
// the failures.
#include "linalg_support.h"

namespace {

using linalg_test::find_line;
using linalg_test::has_line;
using linalg_test::Sandbox;
using linalg_test::stop_status;

// Four .GPS benchmarks; the misfit file kept G3, G1 and G4 in this order (G2 was left out).
void small_network() {
  // Neighbours lie at least one degree apart, so a log position that is off by 0.01 to 0.2 degrees
  // still has one clear nearest benchmark. G4 is stored as -179.9 while the log writes 179.9: the
  // two are 0.2 degrees apart around the circle, but 359.8 apart if the longitudes are simply
  // subtracted.
  linalg_test::set_gps({{175.0, -39.0}, {176.0, -39.0}, {177.0, -39.0}, {-179.9, -39.0}});
  linalg_test::set_misfit({{177.0, -39.0}, {175.0, -39.0}, {-179.9, -39.0}});
  vs::Run& r = vs::run();
  // The two index tables are inverses and must change together with the coordinates above.
  // bench_index runs over the .GPS benchmarks and gives the misfit benchmark counted from 1, with
  // 0 for one left out; gps_index goes the other way. For example, G3 has bench_index[2] = 1, and
  // gps_index[0] = 3 leads back to it.
  r.bench_index = {2, 0, 1, 3};
  r.gps_index = {3, 1, 4};
  // Two rows, East then North, for each of the three benchmarks kept, so the dropped G2 takes up
  // no row.
  r.N2 = 6;
}

// Ends every line with CR LF, the last one included, so that pieces built by separate calls can be
// joined without a separator.
std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (auto l : lines) {
    s.append(l);
    s.append("\r\n");
  }
  return s;
}

// The 79-character rule that the run log prints before and after the echoed headers and footers.
// It is unrelated to the shorter "=" rules inside the input file, whose length varies.
const std::string rule_eq(79, '=');

// Blocks of every kind; the footers hold lines that look like headers and are not.
const std::string full_log = crlf({
    "Ellipsar_log.txt, produced on 2024. 3. 3 at  9: 5: 7",
    "Augmented covariance for test.gps",
    "   (three header lines, then a rule)",
    "==========",
    "REFERENCE-FRAME loosening about a vertical axis",
    "frame text one",
    "frame text two   ",
    "    Elon     Nlat   vE   vN",
    "175.0 -39.0 1.0 2.0",             // G1: misfit benchmark 2
    "176.0 -39.0 5.0 5.0",             // G2: not kept, dropped
    "177.01 -39.0 3.0 4.0",            // nearest G3: misfit benchmark 1
    "177.0 -39.0 3.5 4.5",             // G3 again: this one stands
    "179.9 -39.0 -1.0 0.5",            // G4 at -179.9, 0.2 degrees away
    "-----",
    "VOLCANOES near the vent",
    "volcano text one",
    "volcano text two",
    "    Elon     Nlat   vE   vN",
    "176.1, -39.0, 9, 9",              // G2 only: null
    "-----",
    "POST-SEISMIC slip",
    "post text one",
    "post text two",
    "    Elon     Nlat   vE   vN",
    "175.0 -39.0 0 0",                 // zeros only: null
    "-----",
    "OPENING CRACK under the rift",
    "crack text one",
    "crack text two",
    "    Elon     Nlat   vE   vN",
    "177.0 -39.0 0.5 -0.5 and a comment",
    "-----",
    "EXTRA term at G1",
    "extra text one",
    "extra text two",
    "    Elon     Nlat   vE   vN",
    "175.0 -39.0 0.0 2.0",
    "------------",
    "==========",
    "  VOLCANO with two leading blanks is no header",
    "REFERENCE FRAME with a blank is no header either",
    "Footer: EXTRA past column 5 neither",
});

// Runs one log with five blocks through the reader and checks the resulting table, then the run
// log line by line, then the screen. Two of the five blocks come out null for different reasons:
// one has velocities only at a benchmark that was not kept, the other has only zeros.
TEST(ReadEllipsarLog, PerturbationTable) {
  // The input answers three prompts in order: the file name, an Enter that accepts Yes at the
  // confirmation, and an Enter for the pause after the condensing note.
  Sandbox box("test_log.txt\n\n\n");
  small_network();
  box.write("test_log.txt", full_log);
  ASSERT_EQ(stop_status(vs::Read_Ellipsar_Log), std::nullopt) << box.screen;
  const vs::Run& r = vs::run();
  EXPECT_EQ(r.ellipsar_log, "test_log.txt");
  ASSERT_EQ(r.n_pert, 3);
  // Names are the first 15 characters of the header line. "REFERENCE-FRAME" fits exactly, while
  // "EXTRA term at G1" has 16 characters and loses its 1.
  EXPECT_EQ(r.pert_name, (std::vector<std::string>{"REFERENCE-FRAME", "OPENING CRACK u", "EXTRA term at G"}));
  // Only a REFERENCE-FRAME block is class 1; the crack and the EXTRA term are class 2. The entries
  // follow file order with the null blocks closed up.
  EXPECT_EQ(r.pert_class, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(r.pert_text1[0], "frame text one");
  // Index 2 is the fifth block of the file. The text lines have to move down together with the
  // names, classes and vectors when null blocks are condensed out.
  EXPECT_EQ(r.pert_text2[2], "extra text two");
  EXPECT_TRUE(r.has_class1);
  EXPECT_TRUE(r.has_class2);
  // Rows: misfit benchmark 1 (G3) East, North; 2 (G1); 3 (G4).
  const std::vector<double> expected = {3.5, 4.5, 1.0, 2.0, -1.0, 0.5,  //
                                        0.5, -0.5, 0, 0, 0, 0,          //
                                        0, 0, 0, 2.0, 0, 0};
  // The vectors lie one after another, so row i of perturbation j is element i + 6 * j. Exact
  // equality is intended, since values are taken over from the text unscaled. G3 must show 3.5 and
  // 4.5: a repeated position replaces the earlier values, and a sum would give 6.5 and 8.5.
  EXPECT_EQ(r.pert_vec, expected);
  // The first norm is the root of 3.5² + 4.5² + 1² + 2² + 1² + 0.5² = 38.75, taken over the rows
  // kept. The velocity 5, 5 at the dropped G2 must not enter it.
  const double norms[] = {std::sqrt(38.75), std::sqrt(0.5), 2.0};
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(r.pert_norm[j], norms[j], 1e-15);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(r.pert_unit[i + 6 * j], expected[i + 6 * j] / norms[j], 1e-15);
  }

  const auto log = box.log_lines();
  const long at = find_line(log, "Attempting to read Ellipsar_log.txt (or re-named equivalent)...");
  // At least 1, because the comparison below starts with the blank line before this heading.
  ASSERT_GE(at, 1) << box.log_text();
  // The echo holds the three header lines with their rule and then the footers. Neither the text
  // of the blocks nor the rule that closes them appears. The count of 5 is printed before
  // condensing and includes the null blocks; the last line gives the 3 that remain.
  const std::vector<std::string> expected_log = {
      "",
      "Attempting to read Ellipsar_log.txt (or re-named equivalent)...",
      "",
      "Below are the headers and footers from this file:",
      rule_eq,
      "Ellipsar_log.txt, produced on 2024. 3. 3 at  9: 5: 7",
      "Augmented covariance for test.gps",
      "   (three header lines, then a rule)",
      "==========",
      "  VOLCANO with two leading blanks is no header",
      "REFERENCE FRAME with a blank is no header either",
      "Footer: EXTRA past column 5 neither",
      rule_eq,
      "     5 velocity-perturbations vectors are listed in this file.",
      "Can you confirm that this is the RIGHT log file?",
      " T",
      "",
      "Actually,      2 perturbations were null; after condensing them out, perturbations =      3",
  };
  // Demands that the log ends with the expected lines, so extra output at the end fails too. It
  // also stops the test before the loop could index past the end of the log.
  ASSERT_EQ(log.size(), at - 1 + expected_log.size()) << box.log_text();
  for (std::size_t k = 0; k < expected_log.size(); ++k) EXPECT_EQ(log[at - 1 + k], expected_log[k]) << k;

  // The screen shows the same text, the condensing note on two lines.
  const auto screen = box.screen_lines();
  EXPECT_TRUE(has_line(screen, "   (three header lines, then a rule)"));
  EXPECT_FALSE(has_line(screen, "frame text one"));
  EXPECT_TRUE(has_line(screen, "     5 velocity-perturbations vectors are listed in this file."));
  const long note = find_line(screen, "Actually,      2 perturbations were null; after condensing them out,");
  ASSERT_GE(note, 0) << box.screen;
  // Compares just the 22 characters of the note, so whatever follows on the same screen line does
  // not matter.
  EXPECT_EQ(screen[note + 1].substr(0, 22), "perturbations =      3");
}

// A log of one block per entry of `blocks` (header, data lines).
std::string log_of(std::initializer_list<std::pair<const char*, const char*>> blocks) {
  std::string s = crlf({"line 1", "line 2", "line 3", "=========="});
  for (const auto& [header, data] : blocks) {
    s += crlf({header, "text one", "text two", "   Elon   Nlat   vE   vN"});
    // Added as it stands, so the caller supplies the CR LF of each data line. A block may have
    // several data lines or none.
    s += data;
    s += crlf({"-----"});
  }
  return s + crlf({"==========", "footer"});
}

TEST(ReadEllipsarLog, OneNullFrameTermKeepsItsClassFlag) {
  Sandbox box("\n\n\n");  // the default name, Yes, the pause
  small_network();
  // The frame term moves only G2, which was not kept, so it becomes null. The volcano moves G1 and
  // remains.
  box.write("Ellipsar_log.txt", log_of({{"REFERENCE-FRAME", "176.0 -39.0 1 1\r\n"},
                                        {"VOLCANO", "175.0 -39.0 1 1\r\n"}}));
  ASSERT_EQ(stop_status(vs::Read_Ellipsar_Log), std::nullopt) << box.screen;
  const vs::Run& r = vs::run();
  EXPECT_EQ(r.n_pert, 1);
  // The surviving volcano moves to index 0 and takes its class along, although class 1 was first
  // in the file.
  EXPECT_EQ(r.pert_class, std::vector<int>{2});
  EXPECT_TRUE(r.has_class1);  // from the headers, not from what is left
  // A single null perturbation has its own wording, different from the plural note in the test
  // above.
  EXPECT_TRUE(has_line(box.log_lines(),
                       "Actually, ONE perturbation was null; after condensing this out, perturbations =      1"));
  const auto screen = box.screen_lines();
  const long note = find_line(screen, "Actually, ONE perturbation was null; after condensing this out,");
  ASSERT_GE(note, 0) << box.screen;
  EXPECT_EQ(screen[note + 1].substr(0, 22), "perturbations =      1");
}

// Each case must stop with status 1 and leave its message both in the run log and on the screen.
// The cases differ in how far the reader gets: opening the file, the confirmation, the reading of
// blocks, or the count left after condensing.
TEST(ReadEllipsarLog, Failures) {
  const std::string not_a_header_rule =
      "       (a header begins in column 1 with REFERENCE-FRAME, VOLCANO, POST-SEISMIC, OPENING CRACK or EXTRA).";
  struct Case {
    const char* what;
    // `input` needs one line for each prompt the case reaches. "\nNo\n\n", for example, takes the
    // default name, declines the confirmation and then answers the pause. `log` is the content of
    // the file to read.
    std::string input, log;
    std::vector<std::string> log_lines;  // must all be in the log
    // Searched as a substring of the whole screen text. A leading line break in the pattern makes
    // the message start at column 1.
    const char* screen;                  // must be on the screen
  } cases[] = {
      {"missing file", "nosuch.txt\n\n", "",
       {"ERROR: nosuch.txt not found (in current folder)."},
       "\nERROR: nosuch.txt not found (in current folder)."},
      {"no header at all: confirmed, then nothing remains", "\n\n\n\n",
       crlf({"a", "b", "c", "d", "e"}),
       {"     0 velocity-perturbations vectors are listed in this file.",
        "ERROR: NO velocity-perturbation vectors were found.",
        "If this IS the right log-file, then you cannot use Velsift.",
        "ERROR: NO velocity-perturbation vectors remain."},
       "ERROR: NO velocity-perturbation vectors reamin."},
      {"the user does not confirm", "\nNo\n\n", log_of({{"EXTRA", "175 -39 1 1\r\n"}}),
       {"Can you confirm that this is the RIGHT log file?", " F",
        "Please put the CORRECT Ellipsar_log.txt in the current folder, & restart."},
       "\nPlease put the CORRECT Ellipsar_log.txt in the current folder, & restart."},
      {"every perturbation null", "\n\n\n\n", log_of({{"EXTRA a", "176 -39 1 1\r\n"}, {"EXTRA b", ""}}),
       {"Actually,      2 perturbations were null; after condensing them out, perturbations =      0",
        "ERROR: NO velocity-perturbation vectors remain.",
        "If this IS the right log-file, then you cannot use Velsift."},
       "\nIf this IS the right log-file, then you cannot use Velsift."},
      {"a block without its end line", "\n\n\n",
       crlf({"1", "2", "3", "=====", "EXTRA one", "t1", "t2", "cols", "175 -39 1 1"}),
       {"ERROR: Ellipsar_log.txt ends after 9 lines, inside perturbation block #1."},
       "ERROR: Ellipsar_log.txt ends after 9 lines, inside perturbation block #1."},
      {"a data line of three numbers", "\n\n\n", log_of({{"EXTRA one", "175 -39 1\r\n"}}),
       {"ERROR: Line 9 of Ellipsar_log.txt (perturbation block #1) does not read as four numbers:",
        "       175 -39 1"},
       "does not read as four numbers:"},
      {"a data line with a word", "\n\n\n", log_of({{"EXTRA one", "175 -39 1 north\r\n"}}),
       {"ERROR: Line 9 of Ellipsar_log.txt (perturbation block #1) does not read as four numbers:"},
       "does not read as four numbers:"},
      // A misspelt header is not counted in the first pass; read by position, its block
      // took the next one's place and the last block was lost.
      {"a misspelt header in the middle", "\n\n\n",
       log_of({{"EXTRA one", "175 -39 1 1\r\n"}, {"REFERENCE_FRAME two", "176 -39 1 1\r\n"},
               {"VOLCANO three", "177 -39 1 1\r\n"}}),
       {"ERROR: Line 11 of Ellipsar_log.txt begins perturbation block #2, but it is not a perturbation header:",
        "       REFERENCE_FRAME two", not_a_header_rule},
       "ERROR: Line 11 of Ellipsar_log.txt begins perturbation block #2, but it is not a perturbation header:"},
      {"a misspelt first header", "\n\n\n", log_of({{"Volcano one", "175 -39 1 1\r\n"}, {"EXTRA two", "176 -39 1 1\r\n"}}),
       {"ERROR: Line 5 of Ellipsar_log.txt begins perturbation block #1, but it is not a perturbation header:"},
       "       Volcano one"},
      {"a misspelt last header", "\n\n\n",
       log_of({{"EXTRA one", "175 -39 1 1\r\n"}, {"EXTRA two", "176 -39 1 1\r\n"}, {"extra three", "177 -39 1 1\r\n"}}),
       {"ERROR: Line 17 of Ellipsar_log.txt begins perturbation block #3, but it is not a perturbation header:",
        "       extra three"},
       "begins perturbation block #3"},
      {"a misspelt last header of a block without data lines", "\n\n\n",
       log_of({{"EXTRA one", "175 -39 1 1\r\n"}, {"OPENING_CRACK two", ""}}),
       {"ERROR: Line 11 of Ellipsar_log.txt begins perturbation block #2, but it is not a perturbation header:"},
       "       OPENING_CRACK two"},
      {"a misspelt last header in another case, a block without data lines", "\n\n\n",
       log_of({{"EXTRA one", "175 -39 1 1\r\n"}, {"Volcano two", ""}}),
       {"ERROR: Line 11 of Ellipsar_log.txt begins perturbation block #2, but it is not a perturbation header:"},
       "       Volcano two"},
      {"no header spelt right at all", "\n\n\n\n", log_of({{"Extra one", "175 -39 1 1\r\n"}}),
       {"     0 velocity-perturbations vectors are listed in this file.",
        "ERROR: Line 5 of Ellipsar_log.txt begins perturbation block #1, but it is not a perturbation header:"},
       "       Extra one"},
  };
  for (const Case& c : cases) {
    Sandbox box(c.input);
    small_network();
    // A case with an empty log writes no file, which is how the missing-file case is set up.
    if (!c.log.empty()) box.write("Ellipsar_log.txt", c.log);
    // Status 1 means the reader stopped the program; std::nullopt, as in the other tests, means it
    // returned normally.
    EXPECT_EQ(stop_status(vs::Read_Ellipsar_Log), 1) << c.what << "\n" << box.screen;
    const auto log = box.log_lines();
    // The lines may stand anywhere in the log and their order is not checked.
    for (const auto& line : c.log_lines) EXPECT_TRUE(has_line(log, line)) << c.what << ": " << line << "\n" << box.log_text();
    EXPECT_NE(box.screen.find(c.screen), std::string::npos) << c.what << "\n" << box.screen;
    EXPECT_EQ(box.screen.find("remain."), std::string::npos) << c.what;  // the screen keeps its own spelling
  }
}

// Lines after the last block that do not make a block of their own (no end line of -----
// after a header-like line, three more and data lines) are footers, with or without a
// rule of "=" before them.
TEST(ReadEllipsarLog, FootersAreNoBlocks) {
  // One valid block that moves G1, ending with its own dashed line but without a closing rule of
  // "=". Each footer below is attached directly after it, so a footer wrongly read as a block
  // would either raise the count or stop the run.
  const std::string block = crlf({"1", "2", "3", "=====", "EXTRA one", "t1", "t2", "cols", "175 -39 1 1", "-----"});
  // Several footers come close to a block: one has a data-like line but no dashed end, and another
  // has the full shape but stands after the closing rule. The velocity-perturbations footer ending
  // in dashes has the same outline as a block without data lines, which the failure cases above
  // expect to be refused when its header is misspelt. The outline alone therefore cannot decide.
  const std::string footers[] = {
      crlf({"Summary of the run", "a", "b", "c", "175 -39 1 1", "Ellipsar finished normally."}),
      crlf({"Ellipsar finished normally.", "-----"}),
      crlf({"=====", "A footer shaped like a block", "a", "b", "c", "175 -39 1 1", "-----"}),
      // No closing rule of "=", and footer lines that end in a dashed rule.
      crlf({"8 velocity perturbations were added to the covariance of 150 benchmarks.", "Ellipsar finished normally.",
            "Run time: 3 s", "Written by the covariance builder", "-------------------------"}),
      // A blank line between the last block and the closing rule.
      crlf({"", "=====", "8 velocity perturbations were added.", "Ellipsar finished normally.", "a", "b",
            "-----"}),
      crlf({"", "", "", "", "-----"}),
      "",
  };
  for (const auto& footer : footers) {
    SCOPED_TRACE(footer);
    Sandbox box("\n\n\n");
    small_network();
    box.write("Ellipsar_log.txt", block + footer);
    EXPECT_EQ(stop_status(vs::Read_Ellipsar_Log), std::nullopt) << box.screen;
    // Exactly the one real block must be left, which also shows that the footer did not disturb
    // the reading of it.
    EXPECT_EQ(vs::run().n_pert, 1);
  }
}

}  // namespace
