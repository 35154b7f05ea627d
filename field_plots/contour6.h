// The 6-node contourer's pieces, internal to field_plots: the element's map from parent
// coordinates, the quadratic field and its level curves (branches), the pieces and
// perimeter points of the work space, and the stages of one element, each in its own file
// beside the entry (contour6.cpp).
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "field_plots/fp_contour.h"

namespace fp::six_node {

constexpr double pi = 3.14159265358979;
constexpr double two_pi = 6.28318530717959;
constexpr int max_points = 210;
constexpr int max_pieces = 312;
constexpr double inside_margin = 1e-12;  // parent coordinates this close to 0 count as on the side
constexpr double corner_snap = 1e-9;     // perimeter positions this close to a corner are the corner

struct P2 {
  double x, y;
};
inline P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.y + b.y}; }
inline P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }
inline P2 operator*(double s, P2 a) { return {s * a.x, s * a.y}; }
inline double dot(P2 a, P2 b) { return a.x * b.x + a.y * b.y; }
inline double dist2(P2 a, P2 b) { return dot(a - b, a - b); }

// The element: nodal points; the map from parent coordinates (L1, L2) to the plane.
struct Element6 {
  double x[6], y[6];
  static void shape(double L1, double L2, double N[6]) {
    double L3 = 1 - L1 - L2;
    N[0] = L1 * (2 * L1 - 1);
    N[1] = L2 * (2 * L2 - 1);
    N[2] = L3 * (2 * L3 - 1);
    N[3] = 4 * L1 * L2;
    N[4] = 4 * L2 * L3;
    N[5] = 4 * L3 * L1;
  }
  P2 map(P2 p) const {
    double N[6];
    shape(p.x, p.y, N);
    P2 r{0, 0};
    for (int i = 0; i < 6; ++i) r = r + N[i] * P2{x[i], y[i]};
    return r;
  }
  // d(map)/d(L1) and d(map)/d(L2) applied to a parent direction.
  P2 push(P2 p, P2 d) const {
    double L1 = p.x, L2 = p.y, L3 = 1 - L1 - L2;
    const double d1[6] = {4 * L1 - 1, 0, -(4 * L3 - 1), 4 * L2, -4 * L2, 4 * (L3 - L1)};
    const double d2[6] = {0, 4 * L2 - 1, -(4 * L3 - 1), 4 * L1, 4 * (L3 - L2), -4 * L1};
    P2 r{0, 0};
    for (int i = 0; i < 6; ++i) r = r + (d1[i] * d.x + d2[i] * d.y) * P2{x[i], y[i]};
    return r;
  }
};

// The field as drawn: v3 + g . p + p' H p / 2 in parent coordinates.
struct Field {
  double v3 = 0;
  P2 g{0, 0};
  double h11 = 0, h12 = 0, h22 = 0;
  double at(P2 p) const {
    return v3 + dot(g, p) + 0.5 * (h11 * p.x * p.x + 2 * h12 * p.x * p.y + h22 * p.y * p.y);
  }
  P2 grad(P2 p) const { return {g.x + h11 * p.x + h12 * p.y, g.y + h12 * p.x + h22 * p.y}; }
};

// A level curve: p(t) = p0 + X(t) u + Y(t) v with
//   line:      X = t,               Y = 0
//   parabola:  X = t,               Y = c0 + c1 t + c2 t^2
//   ellipse:   X = A cos t,         Y = B sin t      (period 2 pi)
//   hyperbola: X = sigma A cosh t,  Y = B sinh t
struct Branch {
  enum Kind { line, parabola, ellipse, hyperbola } kind = line;
  P2 p0{0, 0}, u{1, 0}, v{0, 1};
  double A = 0, B = 0, sigma = 1, c0 = 0, c1 = 0, c2 = 0;
  bool split_at_zero = false;  // an asymptote: pieces end at the saddle (t = 0)
  bool periodic() const { return kind == ellipse; }
  P2 at(double t) const {
    double X, Y;
    switch (kind) {
      case line: X = t; Y = 0; break;
      case parabola: X = t; Y = c0 + c1 * t + c2 * t * t; break;
      case ellipse: X = A * std::cos(t); Y = B * std::sin(t); break;
      default: X = sigma * A * std::cosh(t); Y = B * std::sinh(t); break;
    }
    return p0 + X * u + Y * v;
  }
  P2 deriv(double t) const {
    double X, Y;
    switch (kind) {
      case line: X = 1; Y = 0; break;
      case parabola: X = 1; Y = c1 + 2 * c2 * t; break;
      case ellipse: X = -A * std::sin(t); Y = B * std::cos(t); break;
      default: X = sigma * A * std::sinh(t); Y = B * std::cosh(t); break;
    }
    return X * u + Y * v;
  }
};

inline bool inside(P2 p) { return p.x > inside_margin && p.y > inside_margin && 1 - p.x - p.y > inside_margin; }

// The parent corners and sides: side 0 runs corner 1 -> 2 (L1 + L2 = 1), side 1 corner
// 2 -> 3 (L1 = 0), side 2 corner 3 -> 1 (L2 = 0); perimeter position = side + fraction.
constexpr P2 corner_p[3] = {{1, 0}, {0, 1}, {0, 0}};
inline P2 on_side(int side, double f) {
  P2 a = corner_p[side], b = corner_p[(side + 1) % 3];
  return a + f * (b - a);
}
// The nodes of each side: corner, mid-side, corner.
constexpr int side_nodes[3][3] = {{0, 3, 1}, {1, 4, 2}, {2, 5, 0}};

using Segment = std::array<double, 8>;  // start, first control, second control, end (x, y each)

struct Piece {
  bool contour = false;
  long long half_step = 0;
  bool flag = false;  // contour piece: higher values on its left from start to finish
  bool closed = false;
  bool start_free = true, finish_free = true, joinable = false;
  bool tiny = false;
  double level = 0, ring_size = 0;  // closed pieces: |level - value at the centre|
  long long inner_band = 0;         // closed pieces: the band inside
  std::vector<Segment> segs;
  P2 start() const { return {segs.front()[0], segs.front()[1]}; }
  P2 finish() const { return {segs.back()[6], segs.back()[7]}; }
};

struct Perimeter_Point {
  double pos;
  bool crossing;
  long long k = 0;
  int dir = 0;
  P2 xy{0, 0};
};

// The work space: every call overwrites it from its start.
struct Work6 {
  std::vector<Piece> pieces;
  std::vector<Perimeter_Point> points;
  int n_pieces = 0, n_points = 0;
  void clear() {
    pieces.clear();
    points.clear();
    n_pieces = n_points = 0;
  }
  Piece& new_piece() {
    DNext_Contour(n_pieces);
    pieces.emplace_back();
    return pieces.back();
  }
  void new_point(const Perimeter_Point& p) {
    DNext_Contour_Point(n_points);
    points.push_back(p);
  }
};
Work6& work6();

// The quadratic's conic type.
enum class Conic { linear, parabolic, elliptic, hyperbolic };

struct Setup {
  Conic type;
  Field F;
  double lambda1 = 0, lambda2 = 0;
  P2 e1{1, 0}, e2{0, 1};  // unit eigenvectors of H
  bool degenerate = false;  // parabolic with no linear term along its axis: pairs of lines
  P2 r{1, 0}, s{0, 1};      // parabolic: the curved axis and the straight one
  double lambda = 0;        // parabolic: the curvature along r
  P2 centre{0, 0};          // elliptic, hyperbolic: the stationary point
  double f0 = 0;
};

// Real roots of a t^2 + b t + c = 0 (a may be 0).
void quadratic_roots(double a, double b, double c, std::vector<double>& out);

// ---- the quadratic and its level curves (contour6_conic.cpp) ------------------------------------
// The quadratic of the six values in parent coordinates (corner 3 at the origin), its terms
// below `tol` zeroed, and its conic type.
Setup quadratic_setup(const std::array<double, 6>& values, double tol);
// The range of the field as drawn (lo, hi: its sides and a stationary point inside), and
// that stationary point's value alone (interior_lo = interior_hi, or 1e300 and -1e300).
void field_range(const Setup& su, double& lo, double& hi, double& interior_lo, double& interior_hi);
// The curves of level c (two lines for a level through a saddle).
void level_branches(const Setup& su, double c, double interval, std::vector<Branch>& out);

// ---- contour pieces of the levels (contour6_levels.cpp) -----------------------------------------
// Every level strictly inside lo..hi cut to the element and fitted as Bezier pieces in the
// map plane; the ends on the boundary become perimeter points.
void level_pieces(const Element6& el, const Setup& su, double lo, double hi, double interval, double point_tol,
                  Work6& w);

// ---- boundary pieces (contour6_boundary.cpp) ----------------------------------------------------
// The corners as perimeter points, and the stretches of the sides between perimeter points
// as pieces, each with the band it bounds.
void boundary_pieces(const Element6& el, const Field& F, double interval, double point_tol, Work6& w);

// ---- fills and lines (contour6_fill.cpp) --------------------------------------------------------
// The band areas closed from the pieces, then the closed rings, outermost first.
void fill_areas(Work6& w, double interval, double mid, bool low_is_blue, bool positive_field, double point_tol);
// The contour lines, and the sides lying along a level.
void stroke_lines(const Work6& w, const Element6& el, const std::array<double, 6>& values, double interval,
                  double mid, bool low_is_blue, bool positive_field);

}  // namespace fp::six_node
