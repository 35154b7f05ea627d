// In-process runs of the linear-algebra steps in an empty folder, on a run record the
// test fills.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "classifier/linalg.h"
#include "classifier/run_data.h"
#include "classifier/sections.h"
#include "tests/classifier/sandbox.h"
#include "tests/common/files.h"

namespace linalg_test {

namespace fs = std::filesystem;

using test_common::find_line;
using test_common::has_line;
using test_common::lines_of;
using test_common::read_file;
using test_common::write_file;
using vs_test::stop_status;

class Sandbox : public vs_test::Sandbox {
 public:
  explicit Sandbox(const std::string& input = "") : vs_test::Sandbox("linalg_runs", "", input) {}
};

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
    r.gps_SITE.push_back(std::string("G") + std::to_string(k + 1));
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
    r.SITE[i] = std::string("M") + std::to_string(i + 1);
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
  vs::run().full_GP2.assign(covariance.begin(), covariance.end());
}

}  // namespace linalg_test
