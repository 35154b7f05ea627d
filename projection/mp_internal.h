// Helpers shared by the projection module's own files.
#pragma once

#include <cmath>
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
// Two points of the unit sphere closer than this (as a chord) are one point wherever the
// clipping meets a tie: a crossing at an arc's end, a crossing at a rind corner, a vertex
// at the seam point. Rounding residues lie many orders below it, drawn geometry far above.
constexpr double tie_chord = 1e-12;
inline bool coincide(const uvec& a, const uvec& b) {
  double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz <= tie_chord * tie_chord;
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

// Walks once round the whole rind from the rind position of the current point back to
// to_point at the same place (toward decreasing positions when `decreasing`).
void rind_lap(double position, bool decreasing, const uvec& to_point);

// A Bezier segment on the page whose controls lie within this many points of its chord
// is written as a line.
constexpr double straightness = 0.5;
// True when both controls of the Bezier (x0, y0) .. (x3, y3) lie within `tolerance` of the
// line through its ends; a Bezier that ends where it starts is never straight.
inline bool nearly_straight(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                            double y3, double tolerance) {
  if (x3 == x0 && y3 == y0) return false;
  double dx = x3 - x0, dy = y3 - y0;
  double length = std::hypot(dx, dy);
  double ux = dx / length, uy = dy / length;
  double d1 = std::fabs(ux * (y1 - y0) - uy * (x1 - x0));
  double d2 = std::fabs(ux * (y3 - y2) - uy * (x3 - x2));
  return d1 <= tolerance && d2 <= tolerance;
}

}  // namespace mp::detail
