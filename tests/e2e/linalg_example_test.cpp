// The linear-algebra section of the real program on generated runs: the bundled example,
// a run with known injected amplitudes, and runs broken in the ways that must stop.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/common/files.h"
#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;

// Banner, parameter file, the two file notes.
const std::string to_the_eigen_analysis = "\n\n\npNZex.svi\n\n\n";
// Log name, confirmation, the condensing note, three report pauses, the end.
const std::string example_answers = to_the_eigen_analysis + "\n\n\n\n\n\n\n";

using test_common::find_line;
using test_common::lines_of;

// The path goes two folders up from the executable: a program at B/x/prog gives
// B/examples/make_run. EXPECT only records a missing generator, because ASSERT cannot be used in a
// function that returns a value; the path comes back anyway and the command in generate() then
// fails.
fs::path generator() {
  fs::path p = fs::path(VELSIFT_EXE).parent_path().parent_path() / "examples" / "make_run";
  EXPECT_TRUE(fs::exists(p)) << "the generator is not built: " << p;
  return p;
}

// A failed ASSERT here returns from this helper only, so the calling test runs on; its later
// checks of the log must stop it. The quotes keep paths with spaces in one piece for the shell.
void generate(const fs::path& dir, const std::string& options) {
  const std::string cmd = std::string("'") + generator().string() + "' " + options + " --out '" + dir.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// m2 of the first amplitude table: classes 1 and 2, class 3, total.
std::vector<double> first_table_m2(const std::vector<std::string>& log) {
  std::vector<double> m2;
  long at = find_line(log, "Amplitude measures of various classes of");
  // Without the heading the result is empty, which the callers catch by asserting a size of 3
  // before they index it.
  if (at < 0) return m2;
  // Stopping at three values keeps the rows of later tables out.
  for (std::size_t i = at; i < log.size() && m2.size() < 3; ++i)
    if (log[i].rfind("m1 = ", 0) == 0) m2.push_back(std::stod(log[i].substr(log[i].find("m2 = ") + 5)));
  return m2;
}

// The amplitudes stay text with their leading blanks, so a caller can compare the printed form
// exactly, not just the value.
std::vector<std::string> sigma_lines(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  const std::string key = "Amplitude in units of sigma (dimensionless) = ";
  for (const auto& l : log)
    if (l.rfind(key, 0) == 0) out.push_back(l.substr(key.size()));
  return out;
}

// The data lines of a file with three header lines.
std::vector<std::string> data_lines(const fs::path& p) {
  // The file must have at least three lines, or begin() + 3 lies past the end.
  auto lines = lines_of(e2e::read_file(p));
  return std::vector<std::string>(lines.begin() + 3, lines.end());
}

TEST(LinalgExample, BundledRunCompletesTheSection) {
  const fs::path dir = e2e::fresh_dir("linalg_example");
  e2e::copy_fixture("examples/run", dir);
  const e2e::Result result = e2e::run(dir, example_answers);
  // These answers run out where the section ends and the program would ask for more, so the exit
  // status is not pinned to 0; the last log line decides.
  ASSERT_GE(result.status, 0) << result.screen;
  const auto log = lines_of(e2e::read_file(dir / "Velsift_log.txt"));
  ASSERT_FALSE(log.empty());
  ASSERT_EQ(log.back(), "Linear-algebra section completed.") << result.screen;
  EXPECT_NE(result.screen.find("\nLinear-algebra section completed.\n"), std::string::npos);

  EXPECT_GE(find_line(log, "Eigenanalysis finished and succeeded."), 0);
  EXPECT_GE(find_line(log, "     8 velocity-perturbations vectors are listed in this file."), 0);
  // One null perturbation out of 8 leaves 7, the number of sigma amplitudes expected at the end of
  // this test.
  EXPECT_GE(find_line(log, "Actually, ONE perturbation was null; after condensing this out, perturbations =      7"), 0);
  EXPECT_GE(find_line(log, "Attempting to solve over-determined linear system for amplitudes of    7 perturbations."), 0);

  // Classes 1 and 2 and class 3 split the misfit into orthogonal parts.
  const auto m2 = first_table_m2(log);
  ASSERT_EQ(m2.size(), 3u);
  // For orthogonal parts the squares add up. The tolerance follows from three printed decimals: an
  // m2 of 2.000 may be off by 0.0005, which moves its square by about 2 * 2 * 0.0005 = 0.002, or
  // 0.001 * m2; the three allowances are summed.
  EXPECT_NEAR(m2[2] * m2[2], m2[0] * m2[0] + m2[1] * m2[1], 0.001 * (m2[0] + m2[1] + m2[2]));

  // The misfit's m2 from the misfit file itself (err_E, err_N are its last two columns).
  const auto svo = data_lines(dir / "g_NZex.svo");
  double sum = 0;
  std::vector<std::string> sites;
  for (const auto& l : svo) {
    // Columns are counted from the line's end: the last 18 characters are the two errors and the 4
    // before them the site. A line shorter than 22 characters would make substr throw.
    std::istringstream in(l.substr(l.size() - 18));
    double e, n;
    in >> e >> n;
    sum += e * e + n * n;
    sites.push_back(l.substr(l.size() - 22, 4));
  }
  // m2 is the root mean square length per benchmark, not per component: errors (3,4) and (0,0)
  // give sqrt(25 / 2) = 3.536.
  EXPECT_NEAR(m2[2], std::sqrt(sum / svo.size()), 0.0005);

  // The ellipse table has one row per kept benchmark, in misfit-file order.
  long row = find_line(log, "   Elon   Nlat  vEsig vNsig corre vEsig vNsig corre vEsig vNsig corre SITE");
  ASSERT_GE(row, 0);
  for (std::size_t k = 0; k < sites.size(); ++k) {
    const std::string& l = log[row + 1 + k];
    EXPECT_EQ(l.substr(l.size() - 4), sites[k]) << k;
  }
  // The blank line right after the last expected row shows that the table has no extra rows.
  EXPECT_EQ(log[row + 1 + sites.size()], "");
  EXPECT_EQ(sigma_lines(log).size(), 7u);
}

TEST(LinalgExample, InjectedAmplitudesComeBackInSigmaUnits) {
  const fs::path dir = e2e::fresh_dir("linalg_injected");
  // The usual answers are reused, so the generated run must use the example's parameter file name.
  generate(dir, "--injected --seed 7 --benchmarks 60");
  const e2e::Result result = e2e::run(dir, example_answers);
  const auto log = lines_of(e2e::read_file(dir / "Velsift_log.txt"));
  ASSERT_FALSE(log.empty());
  ASSERT_EQ(log.back(), "Linear-algebra section completed.") << result.screen;

  // The injected amplitudes have three decimals, as F7.3 shows them.
  std::vector<std::string> injected;
  auto truth = lines_of(e2e::read_file(dir / "injected_amplitudes.txt"));
  for (std::size_t i = 1; i < truth.size(); ++i) {
    char text[16];
    // An amplitude of 1.5 becomes "  1.500", the same width and blanks that sigma_lines() keeps.
    // The vectors are compared in order, so the log must also list the perturbations in the file's
    // order.
    std::snprintf(text, sizeof text, "%7.3f", std::stod(truth[i].substr(16)));
    injected.push_back(text);
  }
  ASSERT_EQ(injected.size(), 7u);
  EXPECT_EQ(sigma_lines(log), injected);

  const auto m2 = first_table_m2(log);
  ASSERT_EQ(m2.size(), 3u);
  EXPECT_NEAR(m2[2] * m2[2], m2[0] * m2[0] + m2[1] * m2[1], 0.001 * (m2[0] + m2[1] + m2[2]));
}

// Edits of the bundled example that must each stop the run with a message.
TEST(LinalgExample, BrokenRunsStopWithAMessage) {
  // Each case edits its own fresh copy of the example, and its input reaches just far enough for
  // the program to hit the damage. The edits capture nothing, which lets them convert to plain
  // function pointers.
  struct Case {
    const char* name;
    void (*edit)(const fs::path& dir);
    std::string input;
    std::vector<std::string> log_lines;
  } cases[] = {
      {"misfit_file_without_data",
       [](const fs::path& dir) {
         auto lines = lines_of(e2e::read_file(dir / "g_NZex.svo"));
         e2e::write_file(dir / "g_NZex.svo", lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n");
       },
       to_the_eigen_analysis + "\n",
       {"     0 benchmarks found in file g_NZex.svo",
        "ERROR: The misfit file g_NZex.svo holds no benchmark data lines; there is nothing to classify."}},
      {"more_misfit_benchmarks_than_gps",
       [](const fs::path& dir) {
         std::string text = e2e::read_file(dir / "g_NZex.svo");
         auto lines = lines_of(text);
         for (int k = 3; k < 33; ++k) text += lines[k] + "\r\n";
         e2e::write_file(dir / "g_NZex.svo", text);
       },
       to_the_eigen_analysis + "\n",
       {"ERROR: The misfit file g_NZex.svo lists 159 benchmarks, but the .GPS file NZ_example.gps only 150,",
        "       so some misfit benchmarks cannot be paired with a .GPS benchmark."}},
      {"indefinite_covariance",
       [](const fs::path& dir) {
         // A covariance far beyond what the variances allow makes the matrix indefinite.
         std::string text = e2e::read_file(dir / "NZ_example.gp2");
         // The expected eigenvalue counts, 1 + 0 + 257 = 258, are two for each of the 129
         // benchmarks.
         text += "1 2 1000.0\r\n";
         e2e::write_file(dir / "NZ_example.gp2", text);
       },
       to_the_eigen_analysis + "\n",
       {"ERROR: Eigenanalysis of internal_GP2 returned non-positive eigenvalue(s):",
        "negative:      1, zero:      0, positive:    257", "First (most-negative) eigenvalue has this eigenvector:"}},
      {"more_perturbations_than_eigenvectors",
       [](const fs::path& dir) {
         // Three benchmarks kept (six eigenvectors); eight perturbations reach them.
         auto svo = lines_of(e2e::read_file(dir / "g_NZex.svo"));
         std::string text;
         // Six lines are the three headers and three benchmarks, which give 2 * 3 = 6
         // eigenvectors.
         for (int k = 0; k < 6; ++k) text += svo[k] + "\r\n";
         e2e::write_file(dir / "g_NZex.svo", text);
         // The added perturbations use the position of the first kept benchmark, so that they act
         // on one that is still in the misfit file.
         std::string lon = svo[3].substr(0, 9), lat = svo[3].substr(9, 9);
         auto log = lines_of(e2e::read_file(dir / "Ellipsar_log.txt"));
         std::string out;
         int rules = 0;
         for (const auto& l : log) {
           // The counter rises only on lines that begin with the rule, so the block goes in once,
           // just before the second rule. Its five entries differ in their last value, 2.0 to 6.0;
           // the other three of the expected 8 come from the bundled log.
           if (l.rfind("=====", 0) == 0 && ++rules == 2)
             for (int k = 0; k < 5; ++k)
               out += "EXTRA term " + std::to_string(k) + "\r\nt1\r\nt2\r\ncolumns\r\n" + lon + " " + lat + " 1.0 " +
                      std::to_string(k + 2) + ".0\r\n-----\r\n";
           out += l + "\r\n";
         }
         e2e::write_file(dir / "Ellipsar_log.txt", out);
       },
       to_the_eigen_analysis + "\n\n\n\n\n",
       {"ERROR: The covariance-builder log holds 8 perturbations, but internal_GP2 has only 6 eigenvectors;"}},
  };
  for (const Case& c : cases) {
    const fs::path dir = e2e::fresh_dir(std::string("linalg_") + c.name);
    e2e::copy_fixture("examples/run", dir);
    // The edit must follow the copy, since it rewrites the copied files, and precede the run.
    c.edit(dir);
    const e2e::Result result = e2e::run(dir, c.input);
    EXPECT_EQ(result.status, 1) << c.name << "\n" << result.screen;
    const auto log = lines_of(e2e::read_file(dir / "Velsift_log.txt"));
    for (const auto& line : c.log_lines) {
      EXPECT_GE(find_line(log, line), 0) << c.name << ": " << line;
      // The leading line break requires the message to start a line on the screen, not merely to
      // appear within one.
      EXPECT_NE(result.screen.find("\n" + line), std::string::npos) << c.name << ": " << line << "\n" << result.screen;
    }
    // find_line() gives -1 for a line that is absent, so this shows that the run stopped before
    // the section was finished.
    EXPECT_EQ(find_line(log, "Linear-algebra section completed."), -1) << c.name;
  }
}

}  // namespace
