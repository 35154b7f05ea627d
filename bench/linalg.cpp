// Times the linear-algebra section on a large generated run, step by step, against one
// bare dsyevd call of the same order, and reports the peak memory.
//
//   bench_linalg                              both sizes, 2000 and 4000 benchmarks, each in a
//                                             process of its own, and a table of the two
//   bench_linalg --benchmarks N [--dir DIR] [--rounds R]
//                                             one size, step by step
//
// The run (N benchmarks kept, so N2 = 2N, of N + N/10 in the .GPS file) is made by
// examples/make_run in DIR (default linalg_run_N next to this program) unless it is there
// already. The bare dsyevd is the library call alone, on a copy of internal_GP2, with its
// work arrays already in memory (written once before the call). The section and the bare
// call are run --rounds times (default 3) and the best of each is taken: other work on the
// machine slows single runs by much more than the difference measured. Each round also
// times the program's own Call_dsyevd on a fresh copy, its workspace faulted in inside.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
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

// The bare call: dsyevd alone on a copy of a, its work arrays written once before (warm
// memory); only the call is timed.
double bare_dsyevd(const vs::Large_Vector& a, int n) {
  std::vector<double> copy(a.begin(), a.end()), w(static_cast<std::size_t>(n));
  const int lwork = 1 + 6 * n + 2 * n * n, liwork = 3 + 5 * n;
  std::vector<double> work(static_cast<std::size_t>(lwork), 0.0);
  std::vector<int> iwork(static_cast<std::size_t>(liwork), 0);
  int info = 0;
  con::Fp_Traps_Off quiet;
  const auto t0 = Clock::now();
  dsyevd_("V", "U", &n, copy.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork, &info, 1, 1);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  if (info != 0) std::printf("  bare dsyevd: info %d\n", info);
  return s;
}

// Both sizes in processes of their own (each its own peak memory), then the table.
int both_sizes(const fs::path& self) {
  struct Row {
    int benchmarks;
    double section = 0, eigen = 0, bare = 0, peak = 0;
    bool ok = false;
  } rows[] = {{2000}, {4000}};
  for (Row& row : rows) {
    std::string cmd = "'";
    cmd.append(self.string()).append("' --benchmarks ").append(std::to_string(row.benchmarks));
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return 1;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
      std::fputs(line, stdout);
      row.ok = row.ok || std::sscanf(line, "  summary %lf %lf %lf %lf", &row.section, &row.eigen, &row.bare, &row.peak) == 4;
    }
    if (::pclose(p) != 0) row.ok = false;
  }
  std::printf("\n  %10s %6s %10s %10s %10s %8s %10s\n", "benchmarks", "N2", "section s", "dsyevd s", "bare s",
              "ratio", "peak MB");
  for (const Row& row : rows) {
    if (!row.ok) {
      std::printf("  %10d %6d   (failed)\n", row.benchmarks, 2 * row.benchmarks);
      continue;
    }
    std::printf("  %10d %6d %10.3f %10.3f %10.3f %8.2f %10.0f\n", row.benchmarks, 2 * row.benchmarks, row.section,
                row.eigen, row.bare, row.section / row.bare, row.peak);
  }
  std::printf("  (ratio: whole section / bare dsyevd; cores: %u)\n", std::thread::hardware_concurrency());
  return 0;
}

int main(int argc, char** argv) {
  const fs::path self = fs::canonical("/proc/self/exe");
  if (argc == 1) return both_sizes(self);
  int benchmarks = 2000, rounds = 3;
  fs::path dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--benchmarks" && i + 1 < argc)
      benchmarks = std::atoi(argv[++i]);
    else if (a == "--dir" && i + 1 < argc)
      dir = argv[++i];
    else if (a == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: bench_linalg [--benchmarks N] [--dir DIR] [--rounds R]\n");
      return 2;
    }
  }
  if (dir.empty()) dir = self.parent_path() / ("linalg_run_" + std::to_string(benchmarks));
  if (!fs::exists(dir / "pNZex.svi")) {
    const fs::path make_run = self.parent_path().parent_path() / "examples" / "make_run";
    const std::string cmd = std::string("'") + make_run.string() + "' --seed 11 --benchmarks " +
                            std::to_string(benchmarks + benchmarks / 10) + " --kept " + std::to_string(benchmarks) +
                            " --out '" + dir.string() + "'";
    std::printf("Generating the run: %s\n", cmd.c_str());
    if (std::system(cmd.c_str()) != 0) return 1;
  }
  fs::current_path(dir);
  std::printf("Run in %s: .GP2 of %.0f MB; OpenBLAS threads: %d\n", dir.c_str(),
              static_cast<double>(fs::file_size("NZ_example.gp2")) / 1e6, openblas_get_num_threads());

  con::enable_fp_traps();
  // Rounds of the section, each followed by a bare call: on a machine that other work
  // shares, the best of each is the figure; the peak memory is the first section's.
  std::vector<Step> best_steps, first_steps;
  double best_total = 0, bare = 0;
  vs::Run& r = vs::run();
  for (int round = 0; round < rounds; ++round) {
    std::string screen;
    // The log name and confirmation, the condensing note, the three report pauses, the end.
    con::redirect("\n\n\n\n\n\n\n", &screen);
    vs::log().open("Velsift_log.txt");
    r = vs::Run{};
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
    vs::close_log();
    if (status != 0) {
      std::fputs(screen.c_str(), stdout);
      return status;
    }
    double total = 0;
    for (const Step& s : steps) total += s.seconds;
    if (round == 0) first_steps = steps;
    if (round == 0 || total < best_total) {
      best_total = total;
      best_steps = steps;
    }
    const double b = bare_dsyevd(r.internal_GP2, r.N2);
    bare = round == 0 ? b : std::min(bare, b);
    // The program's own call on a fresh copy, its workspace made resident inside the call:
    // beside the bare call, it tells whether the memory the program prepares slows the solver.
    double call = 0;
    {
      vs::Large_Vector copy;
      vs::Copy_Large(copy, r.internal_GP2);
      std::vector<double> w(static_cast<std::size_t>(r.N2));
      const auto t0 = Clock::now();
      vs::Call_dsyevd(r.N2, copy.data(), w.data());
      call = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    std::printf("  round %d: section %.3f s, bare dsyevd %.3f s, the program's Call_dsyevd %.3f s\n", round + 1, total,
                b, call);
  }

  std::printf("\nn_bench = %d, N2 = %d, perturbations = %d; best of %d rounds\n\n", r.n_bench, r.N2, r.n_pert,
              rounds);
  std::printf("  %-30s %9s %12s\n", "step", "seconds", "peak MB");  // the peak of the first round
  double eigen = 0;
  for (std::size_t k = 0; k < best_steps.size(); ++k) {
    const Step& s = best_steps[k];
    std::printf("  %-30s %9.3f %12.0f\n", s.name, s.seconds, first_steps[k].peak);
    if (std::string(s.name).starts_with("eigen")) eigen = s.seconds;
  }
  std::printf("  %-30s %9.3f\n", "whole section", best_total);
  std::printf("\n  bare dsyevd of order %d: %.3f s\n", r.N2, bare);
  std::printf("  whole section / bare dsyevd: %.2f\n", best_total / bare);
  std::printf("  one %d x %d matrix: %.0f MB\n", r.N2, r.N2, 8.0 * r.N2 * r.N2 / (1024.0 * 1024.0));
  std::printf("  summary %.3f %.3f %.3f %.0f\n", best_total, eigen, bare, first_steps.back().peak);
  return 0;
}
