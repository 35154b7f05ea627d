// Unit vectors of the sphere for the element and search tests, worked out independently of
// the projection library.
#pragma once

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

}  // namespace fp_contour_test
