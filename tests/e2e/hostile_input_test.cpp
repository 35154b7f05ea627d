// Input files of the example run damaged as a careless editor or a crashed writer leaves
// them, given to the real program: each damage is named on the screen (and in the log for
// the analysis's files), and the run either stops cleanly or goes on with what it could
// use; no crash, no trap, no silent loss, and every map left is complete and renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/common/ai_page.h"
#include "tests/e2e/robust_support.h"

namespace {

namespace fs = std::filesystem;
using robust::lines_in;
using robust::write_lines;

const char* const map1 = "g_unfit_residuals-class1.ai";
const std::vector<std::string> all_maps = {"g_unfit_residuals-class1.ai", "g_unfit_residuals-class2.ai",
                                           "g_unfit_residuals-class3.ai"};

// Positions in the example's answers: the basemap's file name and its (lon,lat) question.
constexpr std::size_t basemap_name_answer = 24, basemap_lonlat_answer = 25;

struct Case {
  const char* name;
  std::function<void(const fs::path& dir)> edit;
  std::function<void(std::vector<std::string>& answers)> answers;  // changes to the example's answers
  int status;
  std::vector<std::string> screen;       // records in this order, each on a line of its own
  std::vector<std::string> log;          // records the log must hold
  std::vector<std::string> not_on_screen;
  std::vector<std::string> maps;         // maps that must be left (complete, and rendering)
  std::vector<std::string> absent;       // files that must not be left
  std::function<void(const fs::path& dir)> check;  // more checks on what the run left
};

void insert_line(const fs::path& p, std::size_t index, const std::string& text) {
  auto lines = lines_in(p);
  ASSERT_LE(index, lines.size());
  lines.insert(lines.begin() + static_cast<long>(index), text);
  write_lines(p, lines);
}

void replace_line(const fs::path& p, std::size_t index, const std::string& text) {
  auto lines = lines_in(p);
  ASSERT_LT(index, lines.size());
  lines[index] = text;
  write_lines(p, lines);
}

// Block 1 of the covariance builder's log (lines 5 to 159) repeated `copies` more times
// right after itself.
void repeat_first_block(const fs::path& dir, int copies) {
  const fs::path log = dir / "Ellipsar_log.txt";
  auto lines = lines_in(log);
  ASSERT_EQ(lines[158].substr(0, 5), "-----");
  const std::vector<std::string> block(lines.begin() + 4, lines.begin() + 159);
  for (int k = 0; k < copies; ++k) lines.insert(lines.begin() + 159, block.begin(), block.end());
  write_lines(log, lines);
}

// A basemap of three titled polylines at latitude -39.5: one across the date line, one
// whose plain mean longitude is 180, and one whose only title line is blank in its first
// 26 columns and has text beyond them.
const char* const titled_dig =
    "Date-line ridge\r\n"
    " 178.0 -39.5\r\n 179.0 -39.5\r\n -179.0 -39.5\r\n -178.0 -39.5\r\n"
    "*** END OF SEGMENT ***\r\n"
    "Reference\r\n"
    " 179.5 -39.5\r\n 180.5 -39.5\r\n"
    "*** END OF SEGMENT ***\r\n"
    "                              Wairarapa, text beyond column 26\r\n"
    " 175.5 -41.0\r\n 176.0 -40.5\r\n"
    "*** END OF SEGMENT ***\r\n";

// Both titles of method 1 stand at the centre of their polylines: the one across the date
// line where the one whose longitudes need no wrapping stands.
void titles_meet_at_180(const fs::path& dir) {
  const ai_read::Page page = ai_read::read_page(dir / map1);
  const ai_read::Text *ridge = nullptr, *reference = nullptr;
  for (const auto& t : page.texts) {
    if (t.text == "Date-line ridge") ridge = &t;
    if (t.text == "Reference") reference = &t;
    EXPECT_EQ(t.text.find("Wairarapa"), std::string::npos);
  }
  ASSERT_NE(reference, nullptr);
  ASSERT_NE(ridge, nullptr) << "the title across the date line was dropped";
  EXPECT_NEAR(ridge->x, reference->x, 0.1);
  EXPECT_NEAR(ridge->y, reference->y, 0.1);
}

TEST(HostileInput, DamagedFilesAreNamedAndNothingIsLost) {
  const std::string dgels = "ERROR: dgels of MKL could not solve overdetermined amplitudes problem by least-squares.";
  const std::string frame = "REFERENCE-FRAME Euler rotation of 1 sigma about the axis through (176.30E, 39.50S), all benchmarks";
  const std::string not_a_header_rule =
      "       (a header begins in column 1 with REFERENCE-FRAME, VOLCANO, POST-SEISMIC, OPENING CRACK or EXTRA).";
  const std::string counts_hint = "(Do the counts of nodes and of elements match the lines that follow them?)";
  std::string copies_of_one;
  for (int k = 2; k <= 21; ++k) copies_of_one += (k > 2 ? ", #" : "   #") + std::to_string(k);
  copies_of_one += " have the direction of #1";

  const Case cases[] = {
      // A title line blank in the columns that make the title used to end the run with a
      // substring error; a title across the date line went to longitude 0, off the map.
      {"basemap_titles",
       [](const fs::path& d) { e2e::write_file(d / "titled.dig", titled_dig); },
       [](std::vector<std::string>& a) {
         a[basemap_name_answer] = "titled.dig";
         a.insert(a.begin() + basemap_lonlat_answer + 1, {"y", "1"});  // include titles, upright
       },
       0, {"Title lines were detected in this .dig file;", "SUCCESS! .AI graphic file completed."}, {},
       {"basic_string"}, all_maps, {}, titles_meet_at_180},

      // A line of garbage in the misfit file used to cut the data silently; a trailer
      // line ends the data as it should, without a word.
      {"misfit_cut_by_a_garbage_line",
       [](const fs::path& d) { insert_line(d / "g_NZex.svo", 9, "this line is garbage"); }, nullptr, 0,
       {"WARNING: Reading of misfit file g_NZex.svo stopped at its line 10, which does not read as a data line;",
        "         6 benchmarks were read, and the 123 data lines after it were ignored.",
        "     6 benchmarks found in file g_NZex.svo"},
       {"WARNING: Reading of misfit file g_NZex.svo stopped at its line 10, which does not read as a data line;",
        "         6 benchmarks were read, and the 123 data lines after it were ignored."},
       {}, all_maps, {}, nullptr},
      {"misfit_with_a_trailer",
       [](const fs::path& d) {
         auto lines = lines_in(d / "g_NZex.svo");
         lines.push_back("   129 benchmarks listed");
         write_lines(d / "g_NZex.svo", lines);
       },
       nullptr, 0, {"   129 benchmarks found in file g_NZex.svo"}, {}, {"WARNING"}, all_maps, {}, nullptr},

      // Perturbations of one direction: the fit used to print amplitudes of 5E15 as
      // asterisks and go on, or to end in an overflow trap.
      {"two_perturbations_of_one_direction", [](const fs::path& d) { repeat_first_block(d, 1); }, nullptr, 1,
       {dgels, "info =            2", "Over the benchmarks kept, these perturbations cannot be told apart",
        "   #2 has the direction of #1", "   #1: " + frame, "   #2: " + frame},
       {dgels, " info =            2", "   #2 has the direction of #1", "   #1: " + frame, "   #2: " + frame},
       {"*******"}, {}, {map1}, nullptr},
      {"twenty_one_perturbations_of_one_direction", [](const fs::path& d) { repeat_first_block(d, 20); }, nullptr, 1,
       {dgels, "info =            2", copies_of_one, "   #21: " + frame}, {dgels, copies_of_one}, {"*******"}, {},
       {map1}, nullptr},

      // A misspelt header: its block used to be read as the next block's, and the last
      // block of the file was dropped. The last block's own header is checked as well.
      {"misspelt_header_of_a_middle_block",
       [](const fs::path& d) {
         replace_line(d / "Ellipsar_log.txt", 159,
                      "REFERENCE_FRAME loosening #2: rotation about a horizontal East axis (a North translation)");
       },
       nullptr, 1,
       {"     7 velocity-perturbations vectors are listed in this file.",
        "ERROR: Line 160 of Ellipsar_log.txt begins perturbation block #2, but it is not a perturbation header:",
        "       REFERENCE_FRAME loosening #2: rotation about a horizontal East axis (a North translation)",
        not_a_header_rule},
       {"ERROR: Line 160 of Ellipsar_log.txt begins perturbation block #2, but it is not a perturbation header:",
        not_a_header_rule},
       {}, {}, {map1}, nullptr},
      {"misspelt_header_of_the_last_block",
       [](const fs::path& d) {
         replace_line(d / "Ellipsar_log.txt", 542, "Extra noise: monument instability at benchmark AA24");
       },
       nullptr, 1,
       {"ERROR: Line 543 of Ellipsar_log.txt begins perturbation block #8, but it is not a perturbation header:",
        "       Extra noise: monument instability at benchmark AA24", not_a_header_rule},
       {"ERROR: Line 543 of Ellipsar_log.txt begins perturbation block #8, but it is not a perturbation header:"},
       {}, {}, {map1}, nullptr},

      // A node count one off: the reads used to fall out of step and end in the notice on
      // fault elements.
      {"grid_node_count_one_short", [](const fs::path& d) { replace_line(d / "NZ_example.feg", 1, "98"); }, nullptr, 1,
       {"ERROR: Bad data in the .feg file NZ_example.feg:",
        "line 102, the line of element 1, does not read as one (an index and three node numbers).", counts_hint,
        "NOTE: The unfinished map file g_unfit_residuals-class1.ai was deleted."},
       {}, {"fault elements"}, {}, {map1}, nullptr},
      {"grid_node_count_one_over", [](const fs::path& d) { replace_line(d / "NZ_example.feg", 1, "100"); }, nullptr, 1,
       {"ERROR: Bad data in the .feg file NZ_example.feg:",
        "line 102, the line of node 100, does not read as one (an index, a longitude and a latitude).", counts_hint,
        "NOTE: The unfinished map file g_unfit_residuals-class1.ai was deleted."},
       {}, {"fault elements"}, {}, {map1}, nullptr},

      // Overlay files with nothing to draw used to draw nothing without a word.
      {"overlays_with_nothing_to_draw",
       [](const fs::path& d) {
         e2e::write_file(d / "empty.dig", "");
         e2e::write_file(d / "NZ_faults.dig", "");
         e2e::write_file(d / "Volcanoes.dat", "");
       },
       [](std::vector<std::string>& a) { a[basemap_name_answer] = "empty.dig"; }, 0,
       {"WARNING: Nothing was drawn from empty.dig:", "         it holds no coordinate lines.",
        "WARNING: Nothing was drawn from NZ_faults.dig:",
        "         it holds no fault trace of 2 or more points after a header line.",
        "WARNING: Nothing was drawn from Volcanoes.dat:", "         it holds no volcano lines.",
        "Graphics section completed."},
       {}, {}, all_maps, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = robust::example_copy(std::string("hostile_") + c.name);
    c.edit(dir);
    std::vector<std::string> answers = robust::example_answers();
    if (c.answers) c.answers(answers);
    e2e::Result r = robust::run(dir, robust::joined(answers));
    std::erase(r.screen, '\a');  // the beep that ends a layer
    EXPECT_EQ(r.status, c.status) << r.screen;
    robust::expect_records_in_order(r.screen, c.screen);
    for (const auto& text : c.not_on_screen) EXPECT_EQ(r.screen.find(text), std::string::npos) << text;
    EXPECT_EQ(r.screen.find("Floating-point fault"), std::string::npos);
    const auto log = lines_in(dir / "Velsift_log.txt");
    for (const auto& line : c.log) EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << "not in the log: " << line;
    EXPECT_TRUE(robust::outputs_sound(dir));
    for (const auto& f : c.absent) EXPECT_FALSE(fs::exists(dir / f)) << f;
    for (const auto& m : c.maps) {
      EXPECT_TRUE(fs::exists(dir / m)) << m;
      if (!fs::exists(dir / m)) continue;
      std::string errors;
      EXPECT_EQ(e2e::render_ai(dir / m, dir / (m + ".png"), &errors), 0) << m;
      EXPECT_EQ(errors, "") << m;
    }
    if (c.check && fs::exists(dir / map1)) c.check(dir);
  }
}

}  // namespace
