// Writes a synthetic finished modelling run for Velsift to classify: a benchmark network
// on the Hikurangi margin of New Zealand's North Island, its .GPS file, an augmented .GP2
// covariance, the covariance builder's log of the perturbations added, the misfit file of
// the benchmarks the run kept (a shuffled subset) and the run's parameter file.
//
//   make_run [--seed S] [--benchmarks N] [--kept K] [--out DIR] [--injected]
//
// N .GPS benchmarks (default 150), of which the run kept K (default about nine in ten).
// The misfits are the perturbations times known amplitudes plus benchmark noise; the
// amplitudes (in units of each perturbation's sigma) go to injected_amplitudes.txt.
// --injected makes a run whose amplitudes come back exactly: every benchmark has the
// same isotropic sigma of 1 mm/a, the perturbations are mutually orthogonal over the kept
// benchmarks and the noise is orthogonal to all of them.
//
// The files are written with the C library's formatting on purpose: the example must not
// depend on the format engine that it helps to test.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double deg = 0.0174532925199433;
constexpr double km_per_deg = 111.19;

struct Options {
  std::uint64_t seed = 1;
  int benchmarks = 150;
  int kept = 0;  // 0: about nine in ten
  std::string out = ".";
  bool injected = false;
};

// Deterministic on every platform: mt19937_64 is fully specified, and so are these.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  double normal() {
    double u = uniform();
    while (u <= 0) u = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * uniform());
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(uniform() * static_cast<double>(n)); }

 private:
  std::mt19937_64 engine_;
};

struct Benchmark {
  double lon, lat;           // degrees, rounded to the 4 decimals the files carry
  double sig_e, sig_n, corr;  // mm/a
  double ve, vn;             // observed velocity, mm/a (not used by Velsift)
  std::string site;
  bool kept = true;
};

struct Perturbation {
  std::string header, text1, text2;
  std::vector<double> v;  // 2 per benchmark, East then North, mm/a; 0 where it does not reach
  double amplitude = 0;   // injected, in units of this perturbation
};

// Text output with CR LF records, as the modelling programs write them.
class Out {
 public:
  explicit Out(const std::filesystem::path& p) : f_(std::fopen(p.c_str(), "wb")), name_(p.string()) {
    if (!f_) {
      std::fprintf(stderr, "make_run: cannot create %s\n", name_.c_str());
      std::exit(1);
    }
    buf_.reserve(1 << 20);
  }
  ~Out() {
    flush();
    if (std::fclose(f_) != 0) {
      std::fprintf(stderr, "make_run: error writing %s\n", name_.c_str());
      std::exit(1);
    }
  }
  void line(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char tmp[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    buf_.append(tmp, static_cast<std::size_t>(std::min(n, static_cast<int>(sizeof tmp) - 1)));
    buf_ += "\r\n";
    if (buf_.size() > (1u << 20)) flush();
  }

 private:
  void flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) {
      std::fprintf(stderr, "make_run: error writing %s\n", name_.c_str());
      std::exit(1);
    }
    buf_.clear();
  }
  std::FILE* f_;
  std::string name_;
  std::string buf_;
};

double round4(double x) { return std::round(x * 1e4) / 1e4; }

// Local East and North offsets in km of (lon, lat) from (lon0, lat0).
void offsets(double lon, double lat, double lon0, double lat0, double& x, double& y) {
  x = (lon - lon0) * km_per_deg * std::cos(lat0 * deg);
  y = (lat - lat0) * km_per_deg;
}

// East and North components of the velocity a x r (a rigid rotation with rate vector a,
// in mm/a per radian) at (lon, lat).
void rotation(const double a[3], double lon, double lat, double& ve, double& vn) {
  const double cl = std::cos(lat * deg), sl = std::sin(lat * deg), co = std::cos(lon * deg), so = std::sin(lon * deg);
  const double r[3] = {cl * co, cl * so, sl};
  const double v[3] = {a[1] * r[2] - a[2] * r[1], a[2] * r[0] - a[0] * r[2], a[0] * r[1] - a[1] * r[0]};
  const double east[3] = {-so, co, 0}, north[3] = {-sl * co, -sl * so, cl};
  ve = v[0] * east[0] + v[1] * east[1] + v[2] * east[2];
  vn = v[0] * north[0] + v[1] * north[1] + v[2] * north[2];
}

std::string site_name(std::size_t k) {
  // Two letters and two digits, unique up to 67600 benchmarks.
  std::string s(4, ' ');
  s[0] = static_cast<char>('A' + (k / 2600) % 26);
  s[1] = static_cast<char>('A' + (k / 100) % 26);
  s[2] = static_cast<char>('0' + (k / 10) % 10);
  s[3] = static_cast<char>('0' + k % 10);
  return s;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "make_run: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--seed")
      o.seed = std::strtoull(value().c_str(), nullptr, 10);
    else if (a == "--benchmarks")
      o.benchmarks = std::atoi(value().c_str());
    else if (a == "--kept")
      o.kept = std::atoi(value().c_str());
    else if (a == "--out")
      o.out = value();
    else if (a == "--injected")
      o.injected = true;
    else {
      std::fprintf(stderr, "usage: make_run [--seed S] [--benchmarks N] [--kept K] [--out DIR] [--injected]\n");
      std::exit(2);
    }
  }
  if (o.benchmarks < 12) {
    std::fprintf(stderr, "make_run: --benchmarks must be at least 12\n");
    std::exit(2);
  }
  if (o.kept < 0 || o.kept > o.benchmarks - 1) {
    std::fprintf(stderr, "make_run: --kept must be between 1 and the number of benchmarks less one\n");
    std::exit(2);
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options opt = parse(argc, argv);
  Random rng(opt.seed);
  const std::size_t nb = static_cast<std::size_t>(opt.benchmarks), n2 = 2 * nb;
  const double lon0 = 174.0, lon1 = 178.6, lat0 = -41.6, lat1 = -37.4;
  const double clon = 0.5 * (lon0 + lon1), clat = 0.5 * (lat0 + lat1);

  // ---- network ----
  std::vector<Benchmark> b(nb);
  std::vector<std::size_t> names(nb);
  std::iota(names.begin(), names.end(), 0);
  std::shuffle(names.begin(), names.end(), std::mt19937_64(opt.seed ^ 0x5bd1e995u));
  for (std::size_t k = 0; k < nb; ++k) {
    Benchmark& m = b[k];
    m.lon = round4(rng.uniform(lon0, lon1));
    m.lat = round4(rng.uniform(lat0, lat1));
    if (opt.injected) {
      m.sig_e = m.sig_n = 1.0;
      m.corr = 0.0;
    } else {
      m.sig_e = std::round(rng.uniform(0.4, 1.4) * 100) / 100;
      m.sig_n = std::round(rng.uniform(0.4, 1.4) * 100) / 100;
      m.corr = std::round(rng.uniform(-0.25, 0.25) * 1000) / 1000;
    }
    // Pacific-Australia motion seen from the Australian plate, roughly.
    m.ve = -20.0 - 8.0 * (m.lon - lon0) / (lon1 - lon0) + rng.normal();
    m.vn = 25.0 + 10.0 * (m.lat - lat0) / (lat1 - lat0) + rng.normal();
    m.site = site_name(names[k]);
  }
  // About one benchmark in ten fell outside the grid or was purged. The last benchmark is
  // always left out (the null EXTRA term below sits on it) and the first always kept.
  for (std::size_t k = 1; k + 1 < nb; ++k) b[k].kept = rng.uniform() >= 0.1;
  if (opt.kept > 0) {
    std::vector<std::size_t> order(nb - 2);
    std::iota(order.begin(), order.end(), 1);
    std::shuffle(order.begin(), order.end(), std::mt19937_64(opt.seed + 5));
    for (std::size_t k = 0; k < order.size(); ++k) b[order[k]].kept = k + 1 < static_cast<std::size_t>(opt.kept);
  }
  b[nb - 1].kept = false;
  std::size_t slide = 0;  // the kept benchmark with the slow landslide
  for (std::size_t k = 0; k < nb; ++k)
    if (b[k].kept && std::fabs(b[k].lon - 176.2) + std::fabs(b[k].lat + 39.9) <
                         std::fabs(b[slide].lon - 176.2) + std::fabs(b[slide].lat + 39.9))
      slide = k;

  // ---- perturbations ----
  std::vector<Perturbation> p;
  auto add = [&](std::string h, std::string t1, std::string t2) {
    p.push_back({std::move(h), std::move(t1), std::move(t2), std::vector<double>(n2, 0.0), 0.0});
    return &p.back();
  };
  {
    // Reference-frame loosening: rotations about a vertical axis at the network centre and
    // about two horizontal axes there (nearly uniform translations North and East).
    const double cl = std::cos(clat * deg), sl = std::sin(clat * deg), co = std::cos(clon * deg),
                 so = std::sin(clon * deg);
    const double up[3] = {cl * co, cl * so, sl}, east[3] = {-so, co, 0}, north[3] = {-sl * co, -sl * so, cl};
    struct Axis {
      const double* a;
      double rate;  // mm/a per radian
      const char* what;
    } axes[3] = {{up, 40.0, "spin about a vertical axis at the network centre"},
                 {east, 1.5, "rotation about a horizontal East axis (a North translation)"},
                 {north, -1.5, "rotation about a horizontal North axis (an East translation)"}};
    for (int k = 0; k < 3; ++k) {
      char h[132];
      std::snprintf(h, sizeof h, "REFERENCE-FRAME loosening #%d: %s", k + 1, axes[k].what);
      char t2[132];
      std::snprintf(t2, sizeof t2, "Euler rotation of 1 sigma about the axis through (%.2fE, %.2fS), all benchmarks", clon,
                    -clat);
      Perturbation* q = add(h, "Uncertainty of the velocity reference frame, added at every benchmark.", t2);
      const double a[3] = {axes[k].a[0] * axes[k].rate, axes[k].a[1] * axes[k].rate, axes[k].a[2] * axes[k].rate};
      for (std::size_t i = 0; i < nb; ++i) rotation(a, b[i].lon, b[i].lat, q->v[2 * i], q->v[2 * i + 1]);
    }
  }
  {
    // Inflation under Mt Ruapehu: the horizontal field of a point source 6 km deep.
    Perturbation* q = add("VOLCANO swelling of Mt Ruapehu (175.57E, 39.28S)",
                          "Local noise source: magma-chamber inflation, point source at 6 km depth.",
                          "Radial velocity, 3 mm/a at its peak, benchmarks within 50 km of the vent");
    const double depth = 6.0, peak = 3.0;
    const double scale = peak / (depth / std::sqrt(2.0) / std::pow(1.5 * depth * depth, 1.5) * depth * depth * depth);
    for (std::size_t i = 0; i < nb; ++i) {
      double x, y;
      offsets(b[i].lon, b[i].lat, 175.57, -39.28, x, y);
      const double r = std::hypot(x, y);
      if (r > 50.0) continue;
      const double u = scale * depth * depth * depth / std::pow(r * r + depth * depth, 1.5);
      q->v[2 * i] = u * x;
      q->v[2 * i + 1] = u * y;
    }
  }
  {
    // Afterslip on the plate interface off Hawke's Bay, trenchward.
    Perturbation* q = add("POST-SEISMIC afterslip on the Hikurangi interface off Hawke's Bay",
                          "Local noise source: afterslip of the 2016 slow-slip event (assumed).",
                          "Velocity toward azimuth 120, 4 mm/a decaying over 40 km, within 120 km of (177.2E, 39.6S)");
    const double az = 120.0 * deg;
    for (std::size_t i = 0; i < nb; ++i) {
      double x, y;
      offsets(b[i].lon, b[i].lat, 177.2, -39.6, x, y);
      const double r = std::hypot(x, y);
      if (r > 120.0) continue;
      const double u = 4.0 * std::exp(-r / 40.0);
      q->v[2 * i] = u * std::sin(az);
      q->v[2 * i + 1] = u * std::cos(az);
    }
  }
  {
    // Opening across the Taupo rift axis.
    Perturbation* q = add("OPENING CRACK under the Taupo Volcanic Zone",
                          "Local noise source: hydrologic or magmatic opening of a mode-1 crack.",
                          "Opening of 2 mm/a on a vertical crack 8 km deep from (175.65E, 39.25S) to (176.90E, 37.95S)");
    const double ax = 175.65, ay = -39.25, bx = 176.90, by = -37.95, h = 8.0;
    double ex, ey;
    offsets(bx, by, ax, ay, ex, ey);
    const double len = std::hypot(ex, ey);
    const double tx = ex / len, ty = ey / len;  // along the crack
    for (std::size_t i = 0; i < nb; ++i) {
      double x, y;
      offsets(b[i].lon, b[i].lat, ax, ay, x, y);
      const double along = x * tx + y * ty, across = -x * ty + y * tx;
      if (along < -10.0 || along > len + 10.0 || std::fabs(across) > 40.0) continue;
      const double u = 2.0 * across * h / (across * across + h * h);  // 1 mm/a each side at its peak
      q->v[2 * i] = u * -ty;
      q->v[2 * i + 1] = u * tx;
    }
  }
  {
    char h[132];
    std::snprintf(h, sizeof h, "EXTRA noise: slow landslide at benchmark %s", b[slide].site.c_str());
    char t1[132];
    std::snprintf(t1, sizeof t1, "Slow landslide moving benchmark %s downslope at about 2.5 mm/a.", b[slide].site.c_str());
    Perturbation* q = add(h, t1, "Added by hand as an extra term of the covariance.");
    q->v[2 * slide] = -2.1;
    q->v[2 * slide + 1] = -1.3;
  }
  {
    const std::size_t k = nb - 1;
    char h[132];
    std::snprintf(h, sizeof h, "EXTRA noise: monument instability at benchmark %s", b[k].site.c_str());
    char t1[132];
    std::snprintf(t1, sizeof t1, "Unstable monument at benchmark %s (this benchmark was later purged).", b[k].site.c_str());
    Perturbation* q = add(h, t1, "Added by hand as an extra term of the covariance.");
    q->v[2 * k] = 1.2;
    q->v[2 * k + 1] = 0.8;
  }

  // ---- amplitudes and misfits ----
  std::vector<double> d(n2, 0.0);  // misfit vector over all benchmarks; err = -d
  if (opt.injected) {
    // Orthonormalise the perturbations over the kept components (in log order), give them
    // distinct lengths, and build orthogonal noise.
    std::vector<std::vector<double>> basis;
    for (std::size_t l = 0; l < p.size(); ++l) {
      std::vector<double>& v = p[l].v;
      const std::vector<double> original = v;
      for (std::size_t i = 0; i < nb; ++i)
        if (!b[i].kept) v[2 * i] = v[2 * i + 1] = 0.0;
      double norm = 0;
      for (double x : v) norm += x * x;
      if (norm == 0) {
        v = original;  // null over the kept benchmarks: it is condensed out as it stands
        continue;
      }
      for (int pass = 0; pass < 2; ++pass)
        for (const auto& q : basis) {
          double dot = 0;
          for (std::size_t c = 0; c < n2; ++c) dot += v[c] * q[c];
          for (std::size_t c = 0; c < n2; ++c) v[c] -= dot * q[c];
        }
      norm = 0;
      for (double x : v) norm += x * x;
      norm = std::sqrt(norm);
      for (double& x : v) x /= norm;
      basis.push_back(v);
      const double length = 3.0 + static_cast<double>(basis.size());  // mm/a
      for (double& x : v) x *= length;
    }
    std::vector<double> noise(n2, 0.0);
    for (std::size_t i = 0; i < nb; ++i)
      if (b[i].kept) noise[2 * i] = 0.5 * rng.normal(), noise[2 * i + 1] = 0.5 * rng.normal();
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& q : basis) {
        double dot = 0;
        for (std::size_t c = 0; c < n2; ++c) dot += noise[c] * q[c];
        for (std::size_t c = 0; c < n2; ++c) noise[c] -= dot * q[c];
      }
    d = noise;
  } else {
    for (std::size_t i = 0; i < nb; ++i) {
      // Benchmark noise with the benchmark's own covariance.
      const double z1 = rng.normal(), z2 = rng.normal();
      d[2 * i] = b[i].sig_e * z1;
      d[2 * i + 1] = b[i].sig_n * (b[i].corr * z1 + std::sqrt(1 - b[i].corr * b[i].corr) * z2);
    }
  }
  for (auto& q : p) {
    // Of either sign, between 0.6 and 2 sigma, so that every class shows on its map.
    const double size = rng.uniform(0.6, 2.0);
    q.amplitude = std::round((rng.uniform() < 0.5 ? -size : size) * 1000) / 1000;
    for (std::size_t c = 0; c < n2; ++c) d[c] += q.amplitude * q.v[c];
  }

  namespace fs = std::filesystem;
  const fs::path dir = opt.out;
  fs::create_directories(dir);
  const char* token = "_NZex";
  const char* gps_name = "NZ_example.gps";
  const char* gp2_name = "NZ_example.gp2";
  // Coordinates and values with enough digits that the injected run reproduces exactly.
  const bool fine = opt.injected;

  // ---- .GPS ----
  {
    Out f(dir / gps_name);
    f.line("North Island (Hikurangi margin) benchmark velocities, synthetic example, seed %llu",
           static_cast<unsigned long long>(opt.seed));
    f.line("(2F9.4,2F8.2,2F6.2,F7.3,1X,A8,1X,A4)   <- format of the data lines");
    f.line("   Elon     Nlat      vE      vN  sigE  sigN   corr reference site");
    for (const Benchmark& m : b)
      f.line("%9.4f%9.4f%8.2f%8.2f%6.2f%6.2f%7.3f %-8s %-4s", m.lon, m.lat, m.ve, m.vn, m.sig_e, m.sig_n, m.corr,
             "SYN2024", m.site.c_str());
  }

  // ---- .GP2: benchmark blocks plus the outer products of the perturbations ----
  {
    Out f(dir / gp2_name);
    std::vector<double> sig(n2);
    std::vector<const double*> cols;
    for (const auto& q : p) cols.push_back(q.v.data());
    for (std::size_t i = 0; i < n2; ++i) {
      for (std::size_t j = i; j < n2; ++j) {
        double v = 0;
        if (i / 2 == j / 2) {
          const Benchmark& m = b[i / 2];
          if (i == j)
            v = (i % 2 == 0 ? m.sig_e * m.sig_e : m.sig_n * m.sig_n);
          else
            v = m.corr * m.sig_e * m.sig_n;
        }
        for (const double* c : cols) v += c[i] * c[j];
        if (v == 0) continue;
        if (fine)
          f.line("%zu %zu %.15e", i + 1, j + 1, v);
        else
          f.line("%zu %zu %.5e", i + 1, j + 1, v);
      }
    }
  }

  // ---- covariance builder's log ----
  {
    Out f(dir / "Ellipsar_log.txt");
    f.line("Ellipsar_log.txt, produced on 2024. 3. 3 at  9: 5: 7");
    f.line("Augmented velocity covariance for the %zu benchmarks of %s", nb, gps_name);
    f.line("written to %s (benchmark covariances plus the perturbations below).", gp2_name);
    f.line("===============================================================================");
    for (const auto& q : p) {
      f.line("%s", q.header.c_str());
      f.line("%s", q.text1.c_str());
      f.line("%s", q.text2.c_str());
      f.line("      Elon       Nlat      vE_mm/a      vN_mm/a");
      for (std::size_t i = 0; i < nb; ++i) {
        if (q.v[2 * i] == 0 && q.v[2 * i + 1] == 0) continue;
        if (fine)
          f.line("%10.4f %10.4f %20.15f %20.15f", b[i].lon, b[i].lat, q.v[2 * i], q.v[2 * i + 1]);
        else
          f.line("%10.4f %10.4f %12.5f %12.5f", b[i].lon, b[i].lat, q.v[2 * i], q.v[2 * i + 1]);
      }
      f.line("-------------------------------------------------------------------------------");
    }
    f.line("===============================================================================");
    f.line("%zu velocity perturbations were added to the covariance of %zu benchmarks.", p.size(), nb);
    f.line("Ellipsar finished normally.");
  }

  // ---- misfit file of the benchmarks kept, in shuffled order ----
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < nb; ++i)
    if (b[i].kept) kept.push_back(i);
  std::shuffle(kept.begin(), kept.end(), std::mt19937_64(opt.seed + 17));
  {
    Out f(dir / (std::string("g") + token + ".svo"));
    f.line("Straven run %s: misfits at the %zu benchmarks inside the grid (synthetic example)", token, kept.size());
    if (fine)
      f.line("(2F9.4,2F8.2,2F6.2,F7.3,1X,A9,1X,A4,2F22.15)");
    else
      f.line("(2F9.4,2F8.2,2F6.2,F7.3,1X,A9,1X,A4,2F9.3)");
    f.line("   Elon     Nlat  vE_mod  vN_mod  sigE  sigN   corr reference site   err_E    err_N");
    for (std::size_t i : kept) {
      const Benchmark& m = b[i];
      const double err_e = -d[2 * i], err_n = -d[2 * i + 1];
      if (fine)
        f.line("%9.4f%9.4f%8.2f%8.2f%6.2f%6.2f%7.3f %-9s %-4s%22.15f%22.15f", m.lon, m.lat, m.ve + err_e, m.vn + err_n,
               m.sig_e, m.sig_n, m.corr, "SYN2024", m.site.c_str(), err_e, err_n);
      else
        f.line("%9.4f%9.4f%8.2f%8.2f%6.2f%6.2f%7.3f %-9s %-4s%9.3f%9.3f", m.lon, m.lat, m.ve + err_e, m.vn + err_n,
               m.sig_e, m.sig_n, m.corr, "SYN2024", m.site.c_str(), err_e, err_n);
    }
  }

  // ---- parameter file: lines 1, 8, 13, 16, 17 and 20 are the ones Velsift reads ----
  {
    Out f(dir / "pNZex.svi");
    f.line("%-14s = name token of this run (output files are named after it)", token);
    f.line("Straven v4 parameters for the synthetic North Island example");
    f.line("NZ_example.feg  = finite-element grid");
    f.line("none            = plate-boundary file");
    f.line("none            = initial stress file");
    f.line("3               = number of iterations");
    f.line("1.0E-4          = convergence tolerance");
    f.line("0.85            = fault friction coefficient");
    f.line("0.60            = continuum friction coefficient");
    f.line("2.0E12          = reference viscosity");
    f.line("0.25            = Biot coefficient");
    f.line("none            = geologic slip-rate file");
    f.line("NZ_faults.dig   = fault traces");
    f.line("none            = stress-direction file");
    f.line("none            = seismicity file");
    f.line("%-15s = geodetic benchmark velocities", gps_name);
    f.line("%-15s = augmented velocity covariance (from Ellipsar)", gp2_name);
    f.line("PA              = reference plate");
    f.line("10.0            = weight of geodetic data");
    f.line("NZ_example.feg  = grid to outline");
    f.line("T               = write benchmark misfits");
  }

  // ---- the amplitudes injected, in log order, null perturbations left out ----
  {
    Out f(dir / "injected_amplitudes.txt");
    f.line("Amplitudes injected into the misfits, in units of each perturbation (sigma), in log order");
    for (const auto& q : p) {
      double kept_norm = 0;
      for (std::size_t i = 0; i < nb; ++i)
        if (b[i].kept) kept_norm += q.v[2 * i] * q.v[2 * i] + q.v[2 * i + 1] * q.v[2 * i + 1];
      if (kept_norm == 0) continue;
      f.line("%-15.15s %10.3f", q.header.c_str(), q.amplitude);
    }
  }
  return 0;
}
