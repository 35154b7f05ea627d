// Speed of the list-directed reader on a covariance file of the size a large network
// gives (4000 velocity components, the upper triangle as "i j value" records), and of
// the format engine that writes such records.
#include <chrono>
#include <cstdio>
#include <string>

#include "fortran_io/fio.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  const int n = 4000;
  std::string text;
  text.reserve(static_cast<std::size_t>(n) * (n + 1) / 2 * 36);
  auto t0 = std::chrono::steady_clock::now();
  long records = 0;
  for (int i = 1; i <= n; ++i) {
    for (int j = i; j <= n; ++j) {
      double v = (i == j) ? 4.0 + i * 1e-3 : 1.0 / (1.0 + (j - i)) * ((i + j) % 7 - 3) * 1.234567e-3;
      fio::render(text, "(2I6,1P,E24.15)", std::array<fio::Arg, 3>{i, j, v});
      text.push_back('\n');
      ++records;
    }
  }
  double t_write = seconds_since(t0);
  double mb = text.size() / 1e6;
  std::printf("rendered %ld records (%.1f MB) with (2I6,1P,E24.15) in %.3f s: %.0f MB/s, %.1f M records/s\n",
              records, mb, t_write, mb / t_write, records / t_write / 1e6);

  double best = 1e30;
  double sum = 0;
  long got = 0;
  for (int pass = 0; pass < 3; ++pass) {
    t0 = std::chrono::steady_clock::now();
    fio::List_Reader reader(text);
    int i = 0, j = 0;
    double v = 0;
    std::array<fio::In_Item, 3> items{fio::In_Item(i), fio::In_Item(j), fio::In_Item(v)};
    got = 0;
    sum = 0;
    while (reader.read(items) == fio::List_Reader::Status::ok) {
      sum += v + i - j;
      ++got;
    }
    double t = seconds_since(t0);
    if (t < best) best = t;
  }
  std::printf("list-read %ld triples (%.1f MB) in %.3f s: %.0f MB/s, %.1f M records/s (checksum %.6g)\n", got, mb,
              best, mb / best, got / best / 1e6, sum);
  return got == records ? 0 : 1;
}
