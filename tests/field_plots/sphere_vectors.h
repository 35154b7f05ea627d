// Unit vectors of the sphere for the element, search and contouring tests, and the speed of
// a velocity field in a spherical element, worked out independently of the library.
#pragma once

#include <array>
#include <cmath>

#include "projection/mp.h"

namespace fp_contour_test {

inline mp::uvec lonlat(double lon, double lat) {
  double t = (90 - lat) * M_PI / 180, p = lon * M_PI / 180;
  return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}
inline double dot(const mp::uvec& a, const mp::uvec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline mp::uvec crossp(const mp::uvec& a, const mp::uvec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline mp::uvec unit(const mp::uvec& v) {
  double l = std::sqrt(dot(v, v));
  return {v[0] / l, v[1] / l, v[2] / l};
}

inline mp::uvec south_of(const mp::uvec& p) {
  double w = std::hypot(p[0], p[1]);
  return {p[0] * p[2] / w, p[1] * p[2] / w, -w};
}
inline mp::uvec east_of(const mp::uvec& p) { return unit({-p[1], p[0], 0}); }

// Barycentric coordinates of p's central projection onto the plane of a, b, c.
inline std::array<double, 3> plane_weights(const mp::uvec& a, const mp::uvec& b, const mp::uvec& c,
                                          const mp::uvec& p) {
  mp::uvec n = crossp({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {c[0] - a[0], c[1] - a[1], c[2] - a[2]});
  double f = dot(n, a) / dot(n, p);
  mp::uvec q{f * p[0], f * p[1], f * p[2]};
  auto area = [&](const mp::uvec& x, const mp::uvec& y, const mp::uvec& z) {
    return dot(n, crossp({y[0] - x[0], y[1] - x[1], y[2] - x[2]}, {z[0] - x[0], z[1] - x[1], z[2] - x[2]}));
  };
  double t = area(a, b, c);
  return {area(q, b, c) / t, area(a, q, c) / t, area(a, b, q) / t};
}

// A velocity field interpolated as the element does: nodal vectors in their local frames,
// weighted by the nodal functions, read in the point's frame.
inline double speed_at(const mp::uvec n[3], const double s[3], const double e[3], const mp::uvec& p) {
  mp::uvec g[3];
  for (int j = 0; j < 3; ++j) {
    mp::uvec kl = crossp(n[(j + 1) % 3], n[(j + 2) % 3]);
    double den = dot(n[j], kl);
    g[j] = {kl[0] / den, kl[1] / den, kl[2] / den};
  }
  mp::uvec v{0, 0, 0};
  for (int j = 0; j < 3; ++j) {
    double N = dot(p, g[j]);
    mp::uvec sj = south_of(n[j]), ej = east_of(n[j]);
    for (int k = 0; k < 3; ++k) v[k] += N * (s[j] * sj[k] + e[j] * ej[k]);
  }
  return std::hypot(dot(v, south_of(p)), dot(v, east_of(p)));
}

}  // namespace fp_contour_test
