// PROJ's `proj` as the reference of the projection tests: one process per batch of
// points, and the parameters of an oblique cone through its pole rotation.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace mp_test {

using LonLat = std::array<double, 2>;

// Runs `proj` on the points and returns its two numbers per point (x, y forward; lon,
// lat with `extra` "-I"); NaN where it refused one. An empty result means that `proj`
// could not be run.
inline std::vector<LonLat> run_proj(const std::string& args, const std::vector<LonLat>& points,
                                    const char* extra = "") {
  char path[] = "/tmp/mp_proj_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  FILE* f = fdopen(fd, "w");
  for (const auto& p : points) std::fprintf(f, "%.15g %.15g\n", p[0], p[1]);
  std::fclose(f);
  // Into a file rather than a pipe: proj writes line by line, which a pipe turns into a
  // system call per point.
  std::string out_path = std::string(path) + ".out";
  std::string command = "proj " + args + " " + extra + " -f %.12f " + path + " >" + out_path + " 2>/dev/null";
  std::vector<LonLat> out;
  if (std::system(command.c_str()) == 0) {
    if (FILE* result = std::fopen(out_path.c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, result)) {
        char* end = nullptr;
        double x = std::strtod(line, &end);
        if (end == line) x = NAN;
        char* end2 = nullptr;
        double y = std::strtod(end, &end2);
        if (end2 == end) y = NAN;
        out.push_back({x, y});
      }
      std::fclose(result);
    }
  }
  unlink(out_path.c_str());
  unlink(path);
  return out;
}

// Initial great-circle bearing from (lon1, lat1) to (lon2, lat2), degrees.
inline double bearing_deg(double lon1, double lat1, double lon2, double lat2) {
  constexpr double d2r = 0.0174532925199433;
  double f1 = lat1 * d2r, f2 = lat2 * d2r, dl = (lon2 - lon1) * d2r;
  return std::atan2(std::sin(dl) * std::cos(f2),
                    std::cos(f1) * std::sin(f2) - std::sin(f1) * std::cos(f2) * std::cos(dl)) / d2r;
}

// Parameters for an oblique cone through ob_tran: the axis becomes the rotated pole and
// the projection point the rotated origin meridian. PROJ's plane is turned from ours by
// the bearing from the projection point to the axis.
inline std::string oblique(const std::string& inner, double axis_lon, double axis_lat, double lon, double lat,
                           double half_gap, double radius = 6371000.0) {
  constexpr double d2r = 0.0174532925199433;
  std::string rot = "+proj=ob_tran +o_lat_p=" + std::to_string(axis_lat) +
                    " +lon_0=" + std::to_string(axis_lon + 180.0) + " +R=1";
  // Rotated longitude and latitude of the projection point (radians out of latlon).
  auto r = run_proj(rot + " +o_proj=latlon +o_lon_p=0", {{lon, lat}});
  if (r.size() != 1 || std::isnan(r[0][0])) return "";
  r[0][0] /= d2r;
  r[0][1] /= d2r;
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "+proj=ob_tran +o_proj=%s +o_lat_p=%.12f +lon_0=%.12f +o_lon_p=%.12f +lat_0=%.12f "
                "+lat_1=%.12f +lat_2=%.12f +R=%.1f",
                inner.c_str(), axis_lat, axis_lon + 180.0, -r[0][0], r[0][1], r[0][1] - half_gap,
                r[0][1] + half_gap, radius);
  return buf;
}

}  // namespace mp_test
