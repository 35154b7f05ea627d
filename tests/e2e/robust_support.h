// Hostile-user runs of the real program on copies of the bundled example: the scripted
// answers of a whole run, runs that are killed if they hang or that write under a file-size
// limit, and the checks that nothing left behind is corrupt.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/common/ai_page.h"
#include "tests/e2e/harness.h"

namespace robust {

namespace fs = std::filesystem;

// One answer per question of a whole run of the example, as scripts/run_example.sh gives
// them: the analysis, map 1 with every overlay, maps 2 and 3 plain.
inline const std::vector<std::string>& example_answers() {
  static const std::vector<std::string> a = {
      "", "", "", "pNZex.svi", "", "",  // banner, parameter file, the two file notes
      "", "", "", "", "", "", "",       // log name, confirmation, condensing note, reports, end
      "", "",                           // graphics preamble
      "", "g_unfit_residuals-class1.ai", "", "",  // map 1: note, name, page and projection
      "", "",                           // 19 span, 20 benchmark symbols
      "", "", "1", "NZ_coastline.dig", "",        // basemap
      "", "", "2",                      // grid outline
      "", "", "4", "",                  // 31 fault traces, 32 dip ticks
      "", "", "15", "", "",             // 36 volcano file, 37 volcano symbols
      "n", "", "", "1", "2",            // 39 graticule, titles
      "", "g_unfit_residuals-class2.ai", "", "", "", "", "n", "", "", "1", "2",
      "", "g_unfit_residuals-class3.ai", "", "", "", "", "n", "", "", "1", "2",
      "",                               // graphics section completed
  };
  return a;
}
// Positions of some answers in example_answers().
constexpr int span_answer = 19, benchmark_size_answer = 20, dip_tick_answer = 32, volcano_size_answer = 37;

inline std::string joined(const std::vector<std::string>& answers) {
  std::string s;
  for (const auto& a : answers) s += a + "\n";
  return s;
}

// A fresh copy of the example with the project's template, as run_example.sh makes it.
inline fs::path example_copy(const std::string& name) {
  const fs::path dir = e2e::fresh_dir("robust_" + name);
  e2e::copy_fixture("examples/run", dir);
  fs::copy_file(test_common::project_template(), dir / "AI7Frame.ai");
  return dir;
}

struct Limits {
  long file_size = 0;  // bytes one file may hold (0: no limit); past it a write fails
  int deadline_seconds = 120;  // a run still going then has hung: it is killed
};

// e2e::run with a shorter deadline, and a file-size limit that makes writes fail as on a
// full disk (the screen goes through a pipe, which the limit does not touch).
inline e2e::Result run(const fs::path& dir, const std::string& input, const Limits& limits = {}) {
  const long file_size = limits.file_size;
  return e2e::run(
      dir, input,
      [file_size] {
        if (file_size <= 0) return;
        signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        const rlimit r{static_cast<rlim_t>(file_size), static_cast<rlim_t>(file_size)};
        setrlimit(RLIMIT_FSIZE, &r);
      },
      limits.deadline_seconds);
}

// The files in a folder by name, with what they hold, to tell what a run changed.
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = e2e::read_file(e.path());
  return files;
}

// Nothing the run left behind is corrupt: every map is complete (ends with the template's
// trailer), and the log holds whole records.
inline ::testing::AssertionResult outputs_sound(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const fs::path& p = e.path();
    const std::string name = p.filename().string();
    if (!e.is_regular_file() || p.extension() != ".ai" || name == "AI7Frame.ai") continue;
    const std::string text = e2e::read_file(p);
    if (!text.ends_with("%%EOF\r\n")) return ::testing::AssertionFailure() << "unfinished map left: " << name;
  }
  const fs::path log = dir / "Velsift_log.txt";
  if (fs::is_regular_file(log)) {
    const std::string text = e2e::read_file(log);
    if (!text.empty() && !text.ends_with("\r\n"))
      return ::testing::AssertionFailure() << "the log ends inside a record: ..." << text.substr(text.size() - 80);
  }
  return ::testing::AssertionSuccess();
}

// Lines of a file, without their line ends.
// Each of `records` is a whole line of the screen, and they come in this order.
inline void expect_records_in_order(const std::string& screen, const std::vector<std::string>& records) {
  std::size_t at = 0;
  for (const auto& line : records) {
    const std::size_t found = screen.find("\n" + line + "\n", at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << screen;
    if (found != std::string::npos) at = found + line.size();
  }
}

inline std::vector<std::string> lines_in(const fs::path& p) {
  std::vector<std::string> out;
  std::string text = e2e::read_file(p), line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

inline void write_lines(const fs::path& p, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  e2e::write_file(p, text);
}

// Replaces columns [from, from + width) of line `index` (0-based) with text, right-justified.
inline void set_field(const fs::path& p, std::size_t index, std::size_t from, std::size_t width, std::string text) {
  auto lines = lines_in(p);
  ASSERT_LT(index, lines.size());
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  lines[index].replace(from, width, text.substr(0, width));
  write_lines(p, lines);
}

inline void replace_line(const fs::path& p, std::size_t index, const std::string& text) {
  auto lines = lines_in(p);
  ASSERT_LT(index, lines.size());
  lines[index] = text;
  write_lines(p, lines);
}

}  // namespace robust
