// Times one class map of the graphics section for a large network: the velocity layer
// (histogram, ellipses, triangles, labels, arrows, key), the graticule with its frame ticks
// and the page close, on a stereographic map of the example's region.
//
//   bench_maps [benchmarks, default 2000] [repeats, default 5]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "ai_writer/ai.h"
#include "classifier/graphics.h"
#include "classifier/run_data.h"
#include "console/con.h"
#include "map_tools/mt.h"
#include "projection/mp.h"

namespace fs = std::filesystem;

// Draws the same synthetic map several times and reports the best and the mean time. Each pass
// resets the drawing state, opens a page, draws the velocity layer and graticule, and closes the
// page. The generated network is built once, outside the timing, and shared by the passes.
int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  // The project's template, found from this file's place in the source tree.
  const fs::path source = fs::path(__FILE__).parent_path().parent_path();
  const fs::path dir = fs::temp_directory_path() / "velsift_bench_maps";
  // The folder is emptied first because copy_file throws if the template is still there from an
  // earlier run.
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(source / "data" / "AI7Frame.ai", dir / "AI7Frame.ai");
  // From here on the template and bench.ai are named without a folder, so both resolve in this
  // directory.
  fs::current_path(dir);

  vs::Run& r = vs::run();
  r.token = "BENCH";
  r.n_bench = n;
  r.N2 = 2 * n;
  // The fixed seed repeats the same sequence of draws in each run, which keeps timings comparable
  // between builds.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> lon(174.0, 178.6), lat(-41.6, -37.4), v(-3.0, 3.0), sig(0.4, 1.4),
      corr(-0.25, 0.25);
  for (int i = 0; i < n; ++i) {
    r.Elon.push_back(lon(rng));
    r.Nlat.push_back(lat(rng));
    char site[8];
    std::snprintf(site, sizeof site, "S%03d", i % 1000);
    r.SITE.push_back(site);
    // Two components are pushed per benchmark, so benchmark i holds entries 2i and 2i+1 and the
    // vector ends with N2 = 2n values.
    r.resid_3.push_back(v(rng));
    r.resid_3.push_back(v(rng));
    r.vEsig.push_back(sig(rng));
    r.vNsig.push_back(sig(rng));
    r.corre.push_back(corr(rng));
  }

  double best = 1e30, total = 0;
  std::uintmax_t bytes = 0;
  for (int k = 0; k < repeats; ++k) {
    // These resets must come before the page is set up: legend room taken and the title count are
    // kept in the graphics state and would otherwise carry over from the previous pass.
    ai::reset();
    mp::reset();
    vs::reset_graphics();
    // The digit has to agree with the class passed to Velocity_Layer below.
    vs::graphics().class_digit = std::string(1, '3');
    fs::remove("bench.ai");
    std::string screen;
    con::redirect("\n\n\n", &screen);
    const auto t0 = std::chrono::steady_clock::now();
    ai::Select_Paper(792, 612);
    ai::Set_Background(false);
    ai::DDefine_Margins(36, 18, 18, 18);
    bool model_ok = false, new_ok = false;
    ai::DBegin_Page("AI7Frame.ai", model_ok, "bench.ai", new_ok, true, true, true, true);
    if (!model_ok || !new_ok) {
      con::restore();
      std::fprintf(stderr, "bench_maps: the page could not be opened\n");
      return 1;
    }
    mp::DSet_Zoom(3.5e6);
    mp::uvec p;
    // The projection is centred on the middle of the sampled region: (174.0 + 178.6) / 2 = 176.3
    // and (-41.6 - 37.4) / 2 = -39.5.
    mp::DL7_To_L45(176.3, -39.5, p);
    mp::DSet_Stereographic(6371000.0, p);
    vs::Velocity_Layer(3);
    ai::DSet_Line_Style(0.25, false);
    ai::DSet_Stroke_Color("foreground");
    mt::DGraticule(60);
    mt::DFrame_Ticks_LonLat(60);
    ai::DEnd_Page();
    // The clock is read after DEnd_Page, so closing the page counts in the time, while the resets
    // and the console redirection do not.
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    con::restore();
    best = std::min(best, s);
    total += s;
    bytes = fs::file_size("bench.ai");
  }
  std::printf("one class map of %d benchmarks: best %.3f s, mean %.3f s over %d runs; .ai file %.1f MB\n", n, best,
              total / repeats, repeats, bytes / 1e6);
  return 0;
}
