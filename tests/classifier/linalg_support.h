// In-process runs of the linear-algebra steps: a fresh folder as the current folder, a
// fresh run record filled by the test, the log open there, the console answering from a
// string and captured.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "classifier/linalg.h"
#include "classifier/log.h"
#include "classifier/run_data.h"
#include "classifier/sections.h"
#include "console/con.h"

namespace linalg_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Lines of a text, without their line ends (CR LF or LF).
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    start = nl + 1;
  }
  return out;
}

inline bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

// Index of the first line equal to `line` at or after `from`, or -1.
inline long find_line(const std::vector<std::string>& lines, const std::string& line, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i] == line) return static_cast<long>(i);
  return -1;
}

class Sandbox {
 public:
  explicit Sandbox(const std::string& input = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::path(VELSIFT_TEST_BIN_DIR) / "linalg_runs" / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    vs::run() = vs::Run{};
    con::prompt_state() = con::Prompt_State{};
    if (vs::log().is_open()) vs::log().close();
    vs::log().open("Velsift_log.txt");
    con::redirect(input, &screen);
  }
  ~Sandbox() {
    con::restore();
    if (vs::log().is_open()) vs::log().close();
    fs::current_path(old_);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  void write(const std::string& file, const std::string& text) { write_file(dir_ / file, text); }
  std::string log_text() {
    if (vs::log().is_open()) vs::log().flush();
    return read_file(dir_ / "Velsift_log.txt");
  }
  std::vector<std::string> log_lines() { return lines_of(log_text()); }
  std::vector<std::string> screen_lines() const { return lines_of(screen); }

  std::string screen;  // as the user sees it

 private:
  fs::path dir_, old_;
};

// Runs a step; the status of the stop that ended it, or nothing when it returned.
template <class F>
std::optional<int> stop_status(F&& step) {
  try {
    step();
  } catch (const con::Stop& s) {
    return s.status;
  }
  return std::nullopt;
}

struct Point {
  double lon, lat;
};

// .GPS benchmarks at the given positions, named G1, G2, ..., with a unit covariance.
inline void set_gps(const std::vector<Point>& at) {
  vs::Run& r = vs::run();
  r.N_gps = static_cast<int>(at.size());
  r.gps_Elon.clear();
  r.gps_Nlat.clear();
  r.gps_SITE.clear();
  for (std::size_t k = 0; k < at.size(); ++k) {
    r.gps_Elon.push_back(at[k].lon);
    r.gps_Nlat.push_back(at[k].lat);
    r.gps_SITE.push_back("G" + std::to_string(k + 1));
  }
  const std::size_t n = 2 * at.size();
  r.full_GP2.assign(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) r.full_GP2[i + i * n] = 1.0;
}

// Misfit benchmarks at the given positions, named M1, M2, ..., with zero misfits and
// unit ellipses.
inline void set_misfit(const std::vector<Point>& at) {
  vs::Run& r = vs::run();
  const std::size_t n = at.size();
  r.n_bench = static_cast<int>(n);
  r.Elon.assign(n, 0.0);
  r.Nlat.assign(n, 0.0);
  r.SITE.assign(n, "");
  for (auto* v : {&r.err_E, &r.err_N, &r.corre}) v->assign(n, 0.0);
  r.vEsig.assign(n, 1.0);
  r.vNsig.assign(n, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    r.Elon[i] = at[i].lon;
    r.Nlat[i] = at[i].lat;
    r.SITE[i] = "M" + std::to_string(i + 1);
  }
  r.svo_file = "g_test.svo";
  r.gps_file = "test.gps";
}

// A network of n benchmarks listed alike in both files, with the covariance given.
inline void set_network(int n, const std::vector<double>& covariance) {
  std::vector<Point> at;
  for (int i = 0; i < n; ++i) at.push_back({170.0 + i, -40.0});
  set_gps(at);
  set_misfit(at);
  vs::run().full_GP2 = covariance;
}

}  // namespace linalg_test
