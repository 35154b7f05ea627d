// Helpers shared by the projection module's own files.
#pragma once

#include <string_view>

#include "console/con.h"
#include "projection/mp.h"

namespace mp::detail {

constexpr double pi = 3.14159265358979;
constexpr double two_pi = 6.28318530717959;
constexpr double half_pi = 1.5707963267949;

// Writes a one-record message and stops through Traceback.
[[noreturn]] inline void fatal(std::string_view message) {
  con::write("(A)", message);
  con::Traceback();
}

inline uvec scaled(const uvec& v, double s) { return {v[0] * s, v[1] * s, v[2] * s}; }
inline uvec plus(const uvec& a, const uvec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline uvec minus(const uvec& a, const uvec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline uvec neg(const uvec& v) { return {-v[0], -v[1], -v[2]}; }
inline bool same(const uvec& a, const uvec& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
inline bool antipodal(const uvec& a, const uvec& b) {
  return a[0] == -b[0] && a[1] == -b[1] && a[2] == -b[2];
}
inline uvec unit(const uvec& v) {
  uvec u;
  DMake_Uvec(v, u);
  return u;
}
inline uvec cross(const uvec& a, const uvec& b) {
  uvec c;
  DCross(a, b, c);
  return c;
}

// x' = m1 x + m3 y + m5, y' = m2 x + m4 y + m6.
inline void apply(const affine& m, double x, double y, double& xo, double& yo) {
  double xn = m[0] * x + m[2] * y + m[4];
  double yn = m[1] * x + m[3] * y + m[5];
  xo = xn;
  yo = yn;
}
// x' = m11 x + m12 y, y' = m21 x + m22 y with m = (m11, m21, m12, m22).
inline void apply(const matrix2& m, double x, double y, double& xo, double& yo) {
  double xn = m[0] * x + m[2] * y;
  double yn = m[1] * x + m[3] * y;
  xo = xn;
  yo = yn;
}

}  // namespace mp::detail
