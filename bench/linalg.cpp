// Times the linear-algebra section on a large generated run, step by step, against one
// bare dsyevd call of the same order, and reports the peak memory.
//
//   bench_linalg [--benchmarks N] [--dir DIR]
//
// The run (N benchmarks kept, default 2000, so N2 = 2N, of N + N/10 in the .GPS file) is
// made by examples/make_run in DIR (default linalg_run_N next to this program) unless it
// is there already.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "classifier/lapack.h"
#include "classifier/linalg.h"
#include "classifier/log.h"
#include "classifier/readers.h"
#include "classifier/run_data.h"
#include "classifier/sections.h"
#include "console/con.h"

extern "C" int openblas_get_num_threads(void);

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double peak_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

struct Step {
  const char* name;
  double seconds;
  double peak;
};

template <class F>
Step timed(const char* name, F&& f) {
  const auto t0 = Clock::now();
  f();
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  return {name, s, peak_mb()};
}

}  // namespace

int main(int argc, char** argv) {
  int benchmarks = 2000;
  fs::path dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--benchmarks" && i + 1 < argc)
      benchmarks = std::atoi(argv[++i]);
    else if (a == "--dir" && i + 1 < argc)
      dir = argv[++i];
    else {
      std::fprintf(stderr, "usage: bench_linalg [--benchmarks N] [--dir DIR]\n");
      return 2;
    }
  }
  const fs::path self = fs::canonical("/proc/self/exe");
  if (dir.empty()) dir = self.parent_path() / ("linalg_run_" + std::to_string(benchmarks));
  if (!fs::exists(dir / "pNZex.svi")) {
    const fs::path make_run = self.parent_path().parent_path() / "examples" / "make_run";
    const std::string cmd = "'" + make_run.string() + "' --seed 11 --benchmarks " +
                            std::to_string(benchmarks + benchmarks / 10) + " --kept " + std::to_string(benchmarks) +
                            " --out '" + dir.string() + "'";
    std::printf("Generating the run: %s\n", cmd.c_str());
    if (std::system(cmd.c_str()) != 0) return 1;
  }
  fs::current_path(dir);
  std::printf("Run in %s: .GP2 of %.0f MB; OpenBLAS threads: %d\n", dir.c_str(),
              static_cast<double>(fs::file_size("NZ_example.gp2")) / 1e6, openblas_get_num_threads());

  con::enable_fp_traps();
  std::string screen;
  // The log name and confirmation, the condensing note, the three report pauses, the end.
  con::redirect("\n\n\n\n\n\n\n", &screen);
  vs::log().open("Velsift_log.txt");
  vs::Run& r = vs::run();
  r.token_line = "_NZex";
  r.token = "NZex";
  r.gps_file = "NZ_example.gps";
  r.gp2_file = "NZ_example.gp2";
  r.svo_file = "g_NZex.svo";

  std::vector<Step> steps;
  int status = 0;
  try {
    steps.push_back(timed("read .GPS file", [] { vs::Read_GPS_File(); }));
    steps.push_back(timed("read .GP2 file", [] { vs::Read_GP2_File(); }));
    steps.push_back(timed("read misfit file", [] { vs::Read_Misfit_File(); }));
    steps.push_back(timed("match and shrink", [] {
      vs::Match_Benchmarks();
      vs::Shrink_Covariance();
    }));
    steps.push_back(timed("eigen-analysis (dsyevd)", [] { vs::Eigen_Analysis(); }));
    steps.push_back(timed("d_on_EV, EV_scaled", [] { vs::Project_Misfit(); }));
    steps.push_back(timed("read covariance-builder log", [] { vs::Read_Ellipsar_Log(); }));
    steps.push_back(timed("pairing and splitting", [] { vs::Group_Eigenvectors(); }));
    steps.push_back(timed("fit and reports", [] { vs::Fit_Amplitudes(); }));
    steps.push_back(timed("ellipse table", [] { vs::Ellipse_Table(); }));
  } catch (const con::Stop& s) {
    status = s.status;
  }
  con::restore();
  if (status != 0) {
    std::fputs(screen.c_str(), stdout);
    return status;
  }

  double total = 0;
  std::printf("\nn_bench = %d, N2 = %d, perturbations = %d\n\n", r.n_bench, r.N2, r.n_pert);
  std::printf("  %-30s %9s %12s\n", "step", "seconds", "peak MB");
  for (const Step& s : steps) {
    std::printf("  %-30s %9.3f %12.0f\n", s.name, s.seconds, s.peak);
    total += s.seconds;
  }
  std::printf("  %-30s %9.3f\n", "whole section", total);

  // The same eigen-problem once more, alone, for comparison.
  std::vector<double> a = r.internal_GP2, w(r.N2);
  const auto t0 = Clock::now();
  const int info = vs::Call_dsyevd(r.N2, a.data(), w.data());
  const double bare = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("\n  bare dsyevd of order %d: %.3f s (info %d)\n", r.N2, bare, info);
  std::printf("  whole section / bare dsyevd: %.2f\n", total / bare);
  std::printf("  one %d x %d matrix: %.0f MB\n", r.N2, r.N2, 8.0 * r.N2 * r.N2 / (1024.0 * 1024.0));
  return 0;
}
