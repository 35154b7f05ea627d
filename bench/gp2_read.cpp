// Reading speed of the covariance file: a .GP2 of a 2000-benchmark network (4000 x 4000
// components, upper triangle, about 8 million records) read by Read_GP2_File, which spreads
// the reading over all cores.
//
//   bench_gp2_read [N_gps [pieces]]   pieces: cut the file into this many (default: one a core)
#include <algorithm>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "classifier/log.h"
#include "classifier/parallel.h"
#include "classifier/readers.h"
#include "classifier/run_data.h"
#include "console/con.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int n_gps = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int pieces = argc > 2 ? std::atoi(argv[2]) : 0;
  const int n2 = 2 * n_gps;
  fs::path dir = fs::temp_directory_path() / "velsift_bench_gp2";
  fs::create_directories(dir);
  fs::current_path(dir);

  // Records as a covariance builder writes them: (2I6,ES16.7), one per line.
  {
    std::FILE* f = std::fopen("bench.gp2", "wb");
    std::string buf;
    buf.reserve(1 << 22);
    char num[64];
    for (int i = 1; i <= n2; ++i) {
      for (int j = i; j <= n2; ++j) {
        double v = i == j ? 4.0 + i * 1e-3 : 1.0 / (1.0 + (j - i)) * ((i + j) % 7 == 0 ? -1 : 1);
        auto put_int = [&](int k) {
          auto r = std::to_chars(num, num + sizeof num, k);
          buf.append(6 - (r.ptr - num), ' ');
          buf.append(num, r.ptr);
        };
        put_int(i);
        put_int(j);
        auto r = std::to_chars(num, num + sizeof num, v, std::chars_format::scientific, 7);
        buf.append(16 - (r.ptr - num), ' ');
        buf.append(num, r.ptr);
        buf.push_back('\n');
        if (buf.size() > (1 << 22) - 64) {
          std::fwrite(buf.data(), 1, buf.size(), f);
          buf.clear();
        }
      }
    }
    std::fwrite(buf.data(), 1, buf.size(), f);
    std::fclose(f);
  }
  const double mb = static_cast<double>(fs::file_size("bench.gp2")) / 1e6;

  vs::log().open("bench_log.txt");
  std::string screen;
  con::redirect("", &screen);
  // The best of three reads: the machine may be busy with other work.
  double best = 1e30, last = 0;
  for (int round = 0; round < 3; ++round) {
    vs::run() = vs::Run{};
    vs::run().N_gps = n_gps;
    vs::run().gp2_file = "bench.gp2";
    vs::run().gps_file = "bench.gps";
    auto t0 = std::chrono::steady_clock::now();
    try {
      if (pieces > 0)
        vs::Read_GP2_In_Pieces(pieces, 1);
      else
        vs::Read_GP2_File();
    } catch (const con::Stop&) {
      con::restore();
      std::fputs(screen.c_str(), stdout);
      return 1;
    }
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    // A check that every record went in: the last diagonal element.
    last = vs::run().full_GP2.back();
  }
  con::restore();
  vs::log().close();
  const long long records = 1LL * n2 * (n2 + 1) / 2;
  std::printf("%d x %d components, %lld records, %.1f MB read in %.3f s: %.0f MB/s in %d pieces on %u cores (last diagonal %.4f)\n",
              n2, n2, records, mb, best, mb / best, pieces > 0 ? pieces : vs::Core_Count(),
              std::thread::hardware_concurrency(), last);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
