// Reading a topography grid the size of a global 1-arc-minute elevation model: 21601 x
// 10801 heights (1.9 GB as doubles) in a text file of whole metres, read by
// read_topography_grid as the shaded-relief bitmap maker reads it.
//
//   bench_topography_read [arc_minutes]   the grid step (default 1; 2 gives a quarter)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "field_plots/fp.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int minutes = argc > 1 ? std::atoi(argv[1]) : 1;
  const int nx = 21600 / minutes + 1, ny = 10800 / minutes + 1;
  const fs::path file = fs::temp_directory_path() / ("velsift_bench_topo_" + std::to_string(minutes) + ".grd");
  using clock = std::chrono::steady_clock;
  auto t0 = clock::now();
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return 1;
    const double step = minutes / 60.0;
    std::fprintf(f, "-180 %.17g 180\n-90 %.17g 90\n", step, step);
    std::string line;
    for (int i = 0; i < ny; ++i) {
      line.clear();
      for (int j = 0; j < nx; ++j) {
        line += std::to_string((i * 7 + j * 13) % 9000 - 4000);
        line += ' ';
      }
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
  }
  auto t1 = clock::now();
  fp::Topography_Grid g;
  std::string trouble;
  const bool ok = fp::read_topography_grid(file.string(), true, g, &trouble);
  auto t2 = clock::now();
  std::printf("%d x %d heights, file of %.2f GB written in %.1f s, %s in %.1f s%s%s\n", nx, ny,
              static_cast<double>(fs::file_size(file)) / 1e9, std::chrono::duration<double>(t1 - t0).count(),
              ok ? "read" : "refused", std::chrono::duration<double>(t2 - t1).count(), ok ? "" : ": ",
              trouble.c_str());
  fs::remove(file);
  return ok ? 0 : 2;
}
