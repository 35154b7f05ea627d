// Seeded mutations of the example run's input files (bytes changed, the file cut short,
// lines deleted, repeated or moved right, numbers replaced by huge, tiny, NaN or empty
// values), each run through the whole example script. Whatever the damage, the run must end
// by itself, by no signal and with no sanitizer report; a non-zero exit must say why (and
// not with a library's own text); every map left must be complete; no input file may
// change; and a rewritten Map_Tools.ini must read back. A failing run keeps its folder and
// prints its seed and mutations, so it can be run again by hand.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <future>
#include <map>
#include <random>
#include <string_view>
#include <utility>

#include "map_tools/mt.h"
#include "tests/e2e/child_run.h"
#include "tests/e2e/robust_support.h"

namespace {

namespace fs = std::filesystem;

#ifdef __SANITIZE_ADDRESS__
constexpr int runs = 300;  // the sanitizers see what a plain run cannot
#else
constexpr int runs = 120;
#endif
constexpr int workers = 4;
constexpr std::uint64_t base_seed = 20261226;

struct Input {
  const char* name;
  int weight;  // how often it is chosen
};
constexpr Input inputs[] = {
    {"pNZex.svi", 2},        {"NZ_example.gps", 3},   {"NZ_example.gp2", 3}, {"g_NZex.svo", 3},
    {"Ellipsar_log.txt", 3}, {"Map_Tools.ini", 2},    {"NZ_example.feg", 2}, {"NZ_faults.dig", 2},
    {"NZ_coastline.dig", 2}, {"Volcanoes.dat", 2},    {"AI7Frame.ai", 1},
};
// What a number of a line may become.
const char* const replacements[] = {"1e308", "-1e308", "1e999", "1e-300", "4.9e-324", "-1e-310", "NaN",
                                    "-nan",  "inf",    "",      "0",     "-0",       "9999999999", "2147483648"};

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size() - 1;
    lines.push_back(text.substr(start, nl + 1 - start));  // with its line end
    start = nl + 1;
  }
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l;
  return text;
}

// Where the numbers of a line are (start, length): a sign, digits with at most one point,
// and an exponent with E or D.
std::vector<std::pair<std::size_t, std::size_t>> numbers_in(const std::string& line) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  auto digit = [&](std::size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t start = i, j = i;
    if (line[j] == '-' || line[j] == '+') ++j;
    const std::size_t mantissa = j;
    while (digit(j)) ++j;
    if (j < line.size() && line[j] == '.') ++j;
    while (digit(j)) ++j;
    const bool has_digits = j > mantissa && (digit(mantissa) || digit(mantissa + 1));
    if (!has_digits) {
      i = start + 1;
      continue;
    }
    if (j < line.size() && std::string_view("EeDd").find(line[j]) != std::string_view::npos) {
      std::size_t k = j + 1;
      if (k < line.size() && (line[k] == '-' || line[k] == '+')) ++k;
      if (digit(k)) {
        while (digit(k)) ++k;
        j = k;
      }
    }
    found.emplace_back(start, j - start);
    i = j;
  }
  return found;
}

// One mutation of one file, described for the report.
std::string mutate(std::mt19937_64& rng, std::string& text) {
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % std::max<std::size_t>(n, 1)); };
  auto lines = split_lines(text);
  switch (rng() % 7) {
    case 6: {  // a line moved right by blanks
      if (lines.empty()) return "nothing (no lines)";
      const std::size_t at = pick(lines.size());
      const std::size_t n = 1 + pick(40);
      lines[at].insert(0, n, ' ');
      text = join_lines(lines);
      return "line " + std::to_string(at + 1) + " moved right by " + std::to_string(n) + " blanks";
    }
    case 0: {  // a byte changed
      if (text.empty()) return "nothing (empty file)";
      const std::size_t at = pick(text.size());
      const char was = text[at];
      text[at] = static_cast<char>(rng() % 256);
      return "byte " + std::to_string(at) + " " + std::to_string(static_cast<unsigned char>(was)) + " -> " +
             std::to_string(static_cast<unsigned char>(text[at]));
    }
    case 1: {  // cut short
      const std::size_t at = pick(text.size());
      text.resize(at);
      return "cut at byte " + std::to_string(at);
    }
    case 2: {  // a line deleted
      if (lines.empty()) return "nothing (no lines)";
      const std::size_t at = pick(lines.size());
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
      text = join_lines(lines);
      return "line " + std::to_string(at + 1) + " deleted";
    }
    case 3: {  // a line repeated
      if (lines.empty()) return "nothing (no lines)";
      const std::size_t at = pick(lines.size());
      const int times = 1 + static_cast<int>(rng() % 3);
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(times), lines[at]);
      text = join_lines(lines);
      return "line " + std::to_string(at + 1) + " repeated " + std::to_string(times) + " times";
    }
    default: {  // a number replaced
      for (int tries = 0; tries < 40 && !lines.empty(); ++tries) {
        const std::size_t at = pick(lines.size());
        const auto found = numbers_in(lines[at]);
        if (found.empty()) continue;
        const auto [from, length] = found[pick(found.size())];
        const std::string by = replacements[pick(std::size(replacements))];
        const std::string was = lines[at].substr(from, length);
        lines[at].replace(from, length, by);
        text = join_lines(lines);
        return "line " + std::to_string(at + 1) + ": " + was + " -> '" + by + "'";
      }
      return "nothing (no number found)";
    }
  }
}

struct Outcome {
  int index = 0;
  int status = -1;
  std::string mutations;
  std::vector<std::string> faults;
  std::string tail;
};

// A stop's reason is an error record, or the grid's notice of fault elements; a refused
// answer (asked again) is not one. Some stops list what they found after their message, so
// it need not be the last record.
bool says_why(const std::string& screen) {
  if (screen.find("\nThis .feg (finite element grid) file contains fault elements!\n") != std::string::npos) return true;
  for (std::size_t at = screen.find("ERROR"); at != std::string::npos; at = screen.find("ERROR", at + 1))
    if (screen.compare(at, 22, "ERROR: Your response (") != 0) return true;
  return false;
}

// An error record that is a library's own text (a C++ name such as basic_string::substr),
// not a message written for the user.
bool internal_error(const std::string& screen) {
  for (std::size_t at = screen.find("ERROR: "); at != std::string::npos; at = screen.find("ERROR: ", at + 1)) {
    const std::size_t end = screen.find('\n', at);
    const std::string line = screen.substr(at, end == std::string::npos ? std::string::npos : end - at);
    for (std::size_t c = line.find("::"); c != std::string::npos; c = line.find("::", c + 2))
      if (c > 0 && line[c - 1] != ' ' && c + 2 < line.size() && line[c + 2] != ' ') return true;
    if (line.find("Unexpected failure") != std::string::npos) return true;
  }
  return false;
}

// The lines of a page's trailer: from its first "%%PageTrailer" line to the end, without
// line ends, trailing blanks and empty lines (as the writer copies them from the template).
std::vector<std::string> trailer_lines(const std::string& text) {
  std::vector<std::string> out;
  bool in_trailer = false;
  for (std::string line : split_lines(text)) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.rfind("%%PageTrailer", 0) == 0) in_trailer = true;
    if (in_trailer && !line.empty()) out.push_back(line);
  }
  return out;
}

// Every map left ends with the whole trailer of the template it was built on (a damaged
// template may have lost its last lines: the map then ends as the template does), and the
// log holds whole records.
std::vector<std::string> unsound_outputs(const fs::path& dir) {
  std::vector<std::string> faults;
  const std::vector<std::string> trailer = trailer_lines(e2e::read_file(dir / "AI7Frame.ai"));
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || e.path().extension() != ".ai" || name == "AI7Frame.ai") continue;
    const std::string text = e2e::read_file(e.path());
    if (trailer.empty() || !text.ends_with("\r\n") || trailer_lines(text) != trailer)
      faults.push_back("unfinished map left: " + name);
  }
  const std::string log = fs::is_regular_file(dir / "Velsift_log.txt") ? e2e::read_file(dir / "Velsift_log.txt") : "";
  if (!log.empty() && !log.ends_with("\r\n")) faults.push_back("the log ends inside a record");
  return faults;
}

Outcome one_run(int index, const std::string& script) {
  Outcome o;
  o.index = index;
  std::mt19937_64 rng(base_seed + static_cast<std::uint64_t>(index));
  const fs::path dir = e2e::fresh_dir("mutation/run_" + std::to_string(index));
  e2e::copy_fixture("examples/run", dir);
  fs::copy_file(test_common::project_template(), dir / "AI7Frame.ai");
  int total = 0;
  for (const Input& in : inputs) total += in.weight;
  const int count = 1 + (rng() % 4 == 0 ? 1 : 0);
  for (int m = 0; m < count; ++m) {
    int w = static_cast<int>(rng() % static_cast<std::uint64_t>(total));
    const Input* chosen = inputs;
    while (w >= chosen->weight) w -= (chosen++)->weight;
    std::string text = e2e::read_file(dir / chosen->name);
    o.mutations += std::string(m ? "; " : "") + chosen->name + ": " + mutate(rng, text);
    e2e::write_file(dir / chosen->name, text);
  }
  // Every input as the run found it; Map_Tools.ini is the dialogue's to rewrite.
  auto before = robust::snapshot(dir);
  const std::string settings_before = before["Map_Tools.ini"];
  before.erase("Map_Tools.ini");

  child_run::Options opt;
  opt.input = script;
  opt.deadline_seconds = 60;
  const child_run::Result r = child_run::run(dir.string(), opt);
  o.status = r.status;
  o.tail = r.screen.substr(r.screen.size() > 1500 ? r.screen.size() - 1500 : 0);
  if (r.hung) o.faults.push_back("hung (killed after 60 s)");
  if (r.end_signal != 0) o.faults.push_back("ended by signal " + std::to_string(r.end_signal));
  if (r.status == 3 || r.screen.find("Floating-point fault") != std::string::npos) o.faults.push_back("floating-point trap");
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"})
    if (r.errors.find(report) != std::string::npos) o.faults.push_back(std::string("sanitizer report: ") + report);
  if (internal_error(r.screen)) o.faults.push_back("stopped on an internal error");
  if (r.status > 0 && !says_why(r.screen)) o.faults.push_back("exit " + std::to_string(r.status) + " without a message");
  for (const std::string& fault : unsound_outputs(dir)) o.faults.push_back(fault);
  const auto after = robust::snapshot(dir);
  // A settings file the run rewrote must be one that the next run can read.
  const auto settings = after.find("Map_Tools.ini");
  mt::Map_Settings read_back;
  if (settings != after.end() && settings->second != settings_before &&
      mt::read_settings((dir / "Map_Tools.ini").string(), read_back) != mt::Ini_Read::ok)
    o.faults.push_back("Map_Tools.ini rewritten unreadable");
  for (const auto& [name, text] : before) {
    // Answers out of step with a damaged run may name an input as the new map and agree to
    // overwrite it, as the set-up dialogue offers: then it is the user's to lose.
    if (r.screen.find("\nWARNING: An .ai file named: " + name + " already exists.\n") != std::string::npos) continue;
    const auto it = after.find(name);
    if (it == after.end()) o.faults.push_back("input removed: " + name);
    else if (it->second != text) o.faults.push_back("input changed: " + name);
  }
  if (o.faults.empty()) fs::remove_all(dir);
  return o;
}

TEST(RobustMutation, DamagedInputFilesNeverCrashHangOrCorrupt) {
  // One linear-algebra thread per run: the runs go side by side.
  const char* threads_before = getenv("OPENBLAS_NUM_THREADS");
  const std::string saved = threads_before ? threads_before : "";
  setenv("OPENBLAS_NUM_THREADS", "1", 1);
  const std::string script = robust::joined(robust::example_answers());
  e2e::fresh_dir("mutation");  // the runs' folders go inside, the last failures' cleared
  std::vector<Outcome> outcomes(runs);
  std::atomic<int> next{0};
  std::vector<std::future<void>> pool;
  for (int w = 0; w < workers; ++w)
    pool.push_back(std::async(std::launch::async, [&] {
      for (int i; (i = next++) < runs;) outcomes[static_cast<std::size_t>(i)] = one_run(i, script);
    }));
  for (auto& f : pool) f.get();
  if (threads_before) setenv("OPENBLAS_NUM_THREADS", saved.c_str(), 1);
  else unsetenv("OPENBLAS_NUM_THREADS");

  // How the runs ended, for the log of the test: a sweep in which nothing stops tests little.
  std::map<int, int> statuses;
  for (const Outcome& o : outcomes) ++statuses[o.status];
  std::string summary;
  for (const auto& [status, n] : statuses) {
    // Appended piece by piece: GCC 12 misreads `" " + std::string` here as an overlapping copy.
    summary.append(" ").append(std::to_string(n)).append(" x exit ").append(std::to_string(status)).append(";");
  }
  std::printf("%d runs:%s\n", runs, summary.c_str());
  EXPECT_GE(statuses[0], runs / 10);
  EXPECT_GE(statuses[1], runs / 10);

  int failed = 0;
  for (const Outcome& o : outcomes) {
    if (o.faults.empty()) continue;
    ++failed;
    std::string all;
    for (const auto& f : o.faults) all += "\n  " + f;
    ADD_FAILURE() << "run " << o.index << " (seed " << base_seed + static_cast<std::uint64_t>(o.index) << ") "
                  << o.mutations << all << "\n--- end of its screen ---\n" << o.tail;
  }
  EXPECT_EQ(failed, 0) << "of " << runs << " runs";
}

}  // namespace
