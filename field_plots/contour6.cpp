// Band fills and contour lines of a quadratic field on one 6-node (curved) plane triangle.
// The field is a quadratic in the parent (area) coordinates, so each level is a conic
// there: a line, a parabola, an ellipse or a hyperbola (or the two asymptotes at a saddle).
// Each level curve is cut by the three parent sides into the pieces inside the element,
// mapped through the element's shape functions and drawn as cubic Bezier pieces; the band
// areas are closed from these and from stretches of the element's parabolic sides.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/contour_core.h"
#include "field_plots/fp.h"
#include "field_plots/fp_contour.h"

namespace fp {

namespace {

constexpr double pi = 3.14159265358979;
constexpr double two_pi = 6.28318530717959;
constexpr int max_points = 210;
constexpr int max_pieces = 312;
constexpr double inside_margin = 1e-12;  // parent coordinates this close to 0 count as on the side
constexpr double corner_snap = 1e-9;     // perimeter positions this close to a corner are the corner

struct P2 {
  double x, y;
};
P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.y + b.y}; }
P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }
P2 operator*(double s, P2 a) { return {s * a.x, s * a.y}; }
double dot(P2 a, P2 b) { return a.x * b.x + a.y * b.y; }
double dist2(P2 a, P2 b) { return dot(a - b, a - b); }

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

// Real roots of a t^2 + b t + c = 0 (a may be 0).
void quadratic_roots(double a, double b, double c, std::vector<double>& out) {
  if (a == 0.0) {
    if (b != 0.0) out.push_back(-c / b);
    return;
  }
  double D = b * b - 4 * a * c;
  if (D < 0.0) return;
  double q = -0.5 * (b + std::copysign(std::sqrt(D), b));
  if (q == 0.0) {
    out.push_back(0.0);
    return;
  }
  out.push_back(q / a);
  out.push_back(c / q);
}

// Parameters where the branch meets the line n . p = h.
void branch_meets(const Branch& br, P2 n, double h, std::vector<double>& ts) {
  double alpha = dot(n, br.u), beta = dot(n, br.v), gamma = h - dot(n, br.p0);
  switch (br.kind) {
    case Branch::line:
      if (alpha != 0.0) ts.push_back(gamma / alpha);
      break;
    case Branch::parabola:
      quadratic_roots(beta * br.c2, alpha + beta * br.c1, beta * br.c0 - gamma, ts);
      break;
    case Branch::ellipse: {
      double p = alpha * br.A, q = beta * br.B, R = std::hypot(p, q);
      if (R == 0.0 || std::fabs(gamma) > R) break;
      double phi = std::atan2(q, p), delta = std::acos(std::clamp(gamma / R, -1.0, 1.0));
      for (double t : {phi - delta, phi + delta}) {
        t = std::fmod(t + 2 * two_pi, two_pi);
        ts.push_back(t);
      }
      break;
    }
    case Branch::hyperbola: {
      double P = alpha * br.sigma * br.A, Q = beta * br.B;
      std::vector<double> us;
      quadratic_roots(P + Q, -2 * gamma, P - Q, us);
      for (double u : us)
        if (u > 0.0 && std::isfinite(u)) ts.push_back(std::log(u));
      break;
    }
  }
}

bool inside(P2 p) { return p.x > inside_margin && p.y > inside_margin && 1 - p.x - p.y > inside_margin; }

// Whether the branch between two consecutive boundary meetings lies inside. Several points
// are tried: a level can touch a side (at one point, not found as a meeting) anywhere.
bool inside_between(const Branch& br, double a, double b) {
  for (double f : {0.5, 1.0 / 3, 2.0 / 3})
    if (inside(br.at(a + f * (b - a)))) return true;
  return false;
}

// The parent corners and sides: side 0 runs corner 1 -> 2 (L1 + L2 = 1), side 1 corner
// 2 -> 3 (L1 = 0), side 2 corner 3 -> 1 (L2 = 0); perimeter position = side + fraction.
constexpr P2 corner_p[3] = {{1, 0}, {0, 1}, {0, 0}};
P2 on_side(int side, double f) {
  P2 a = corner_p[side], b = corner_p[(side + 1) % 3];
  return a + f * (b - a);
}

// The perimeter position of a parent point on the boundary, and the point put exactly there.
double perimeter_position(P2 p, P2& snapped) {
  double r[3] = {std::fabs(p.x + p.y - 1), std::fabs(p.x), std::fabs(p.y)};
  int side = 0;
  if (r[1] < r[side]) side = 1;
  if (r[2] < r[side]) side = 2;
  double f = side == 0 ? p.y : (side == 1 ? 1 - p.y : p.x);
  f = std::clamp(f, 0.0, 1.0);
  double pos = side + f;
  double whole = std::round(pos);
  if (std::fabs(pos - whole) < corner_snap) pos = whole;
  if (pos >= 3.0) pos -= 3.0;
  int s = std::min(2, static_cast<int>(std::floor(pos)));
  snapped = on_side(s, pos - s);
  return pos;
}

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

struct Work6 {
  std::vector<Piece> pieces;
  std::vector<Perimeter_Point> points;
  int n_pieces = 0, n_points = 0;
};

Work6& work6() {
  static Work6 w;
  if (w.pieces.capacity() == 0) {
    w.pieces.reserve(max_pieces);
    w.points.reserve(max_points);
  }
  return w;
}

// Cubic Hermite pieces of the mapped branch between ta and tb, halved until they pass within
// the point tolerance of the curve.
void fit(const Element6& el, const Branch& br, double ta, double tb, double tol2, int depth,
         std::vector<Segment>& out) {
  P2 pa = br.at(ta), pb = br.at(tb);
  P2 P0 = el.map(pa), P3 = el.map(pb);
  double h = (tb - ta) / 3;
  P2 C1 = P0 + h * el.push(pa, br.deriv(ta)), C2 = P3 - h * el.push(pb, br.deriv(tb));
  double err = 0;
  for (double s : {0.25, 0.5, 0.75}) {
    double r = 1 - s;
    P2 bz = (r * r * r) * P0 + (3 * r * r * s) * C1 + (3 * r * s * s) * C2 + (s * s * s) * P3;
    err = std::max(err, dist2(bz, el.map(br.at(ta + s * (tb - ta)))));
  }
  if (err > tol2 && depth < 10) {
    double tm = 0.5 * (ta + tb);
    fit(el, br, ta, tm, tol2, depth + 1, out);
    fit(el, br, tm, tb, tol2, depth + 1, out);
    return;
  }
  out.push_back({P0.x, P0.y, C1.x, C1.y, C2.x, C2.y, P3.x, P3.y});
}

[[noreturn]] void area_not_closed() {
  con::write("(' ERROR in DContour_6Node_Triangle_in_Plane:')");
  con::write("(' could not find curve(s) needed to close an area.')");
  con::Traceback();
}

void draw_piece(const Piece& p, bool forward) {
  if (forward) {
    for (const Segment& s : p.segs) mp::DCurve_To_L3(s[2], s[3], s[4], s[5], s[6], s[7]);
  } else {
    for (auto it = p.segs.rbegin(); it != p.segs.rend(); ++it) {
      const Segment& s = *it;
      mp::DCurve_To_L3(s[4], s[5], s[2], s[3], s[0], s[1]);
    }
  }
}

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

void level_branches(const Setup& su, double c, double interval, std::vector<Branch>& out) {
  out.clear();
  const Field& F = su.F;
  switch (su.type) {
    case Conic::linear: {
      double g = std::hypot(F.g.x, F.g.y);
      if (g == 0.0) return;
      Branch b;
      b.kind = Branch::line;
      b.p0 = ((c - F.v3) / (g * g)) * F.g;
      b.u = {-F.g.y / g, F.g.x / g};
      out.push_back(b);
      return;
    }
    case Conic::parabolic: {
      double g1 = dot(F.g, su.r), g2 = dot(F.g, su.s);
      if (su.degenerate) {
        std::vector<double> q;
        quadratic_roots(0.5 * su.lambda, g1, F.v3 - c, q);
        if (q.size() == 2 && std::fabs(q[0] - q[1]) < 1e-9) return;  // the level only touches
        for (double q1 : q) {
          Branch b;
          b.kind = Branch::line;
          b.p0 = q1 * su.r;
          b.u = su.s;
          out.push_back(b);
        }
        return;
      }
      Branch b;
      b.kind = Branch::parabola;
      b.u = su.r;
      b.v = su.s;
      b.c0 = (c - F.v3) / g2;
      b.c1 = -g1 / g2;
      b.c2 = -0.5 * su.lambda / g2;
      out.push_back(b);
      return;
    }
    case Conic::elliptic: {
      double D = 2 * (c - su.f0);
      if (!(D / su.lambda1 > 0.0) || !(D / su.lambda2 > 0.0)) return;
      Branch b;
      b.kind = Branch::ellipse;
      b.p0 = su.centre;
      b.u = su.e1;
      b.v = su.e2;
      b.A = std::sqrt(D / su.lambda1);
      b.B = std::sqrt(D / su.lambda2);
      out.push_back(b);
      return;
    }
    case Conic::hyperbolic: {
      // Axis a has the positive eigenvalue, axis b the negative one.
      bool first_positive = su.lambda1 > 0;
      double la = first_positive ? su.lambda1 : su.lambda2, lb = first_positive ? su.lambda2 : su.lambda1;
      P2 va = first_positive ? su.e1 : su.e2, vb = first_positive ? su.e2 : su.e1;
      if (std::fabs(c - su.f0) <= 0.001 * interval) {
        for (double sign : {1.0, -1.0}) {
          P2 d = std::sqrt(-lb) * va + (sign * std::sqrt(la)) * vb;
          double n = std::hypot(d.x, d.y);
          Branch b;
          b.kind = Branch::line;
          b.p0 = su.centre;
          b.u = (1 / n) * d;
          b.split_at_zero = true;
          out.push_back(b);
        }
        return;
      }
      double D = 2 * (c - su.f0);
      for (double sigma : {1.0, -1.0}) {
        Branch b;
        b.kind = Branch::hyperbola;
        b.p0 = su.centre;
        b.sigma = sigma;
        if (D > 0) {
          b.u = va;
          b.v = vb;
          b.A = std::sqrt(D / la);
          b.B = std::sqrt(D / -lb);
        } else {
          b.u = vb;
          b.v = va;
          b.A = std::sqrt(D / lb);
          b.B = std::sqrt(-D / la);
        }
        out.push_back(b);
      }
      return;
    }
  }
}

// The parameter intervals of a branch that lie inside the element.
struct Span {
  double ta, tb;
  bool closed;
  bool saddle_a = false, saddle_b = false;  // an end at the saddle, inside the element
};
void inside_spans(const Branch& br, std::vector<Span>& out) {
  out.clear();
  std::vector<double> ts;
  branch_meets(br, {1, 1}, 1, ts);
  branch_meets(br, {1, 0}, 0, ts);
  branch_meets(br, {0, 1}, 0, ts);
  std::sort(ts.begin(), ts.end());
  std::vector<double> t;
  for (double x : ts)
    if (t.empty() || x - t.back() > 1e-12 * (1 + std::fabs(x))) t.push_back(x);
  if (br.periodic()) {
    if (t.size() >= 2 && t.front() + two_pi - t.back() <= 1e-12 * (1 + two_pi)) t.pop_back();
    if (t.empty()) {
      if (inside(br.at(0))) out.push_back({0, two_pi, true});
      return;
    }
    const std::size_t n = t.size();
    std::vector<char> in(n);
    for (std::size_t i = 0; i < n; ++i) {
      double a = t[i], b = i + 1 < n ? t[i + 1] : t[0] + two_pi;
      in[i] = inside_between(br, a, b);
    }
    if (std::all_of(in.begin(), in.end(), [](char c) { return c != 0; })) {
      out.push_back({t[0], t[0] + two_pi, true});  // touches the boundary at most
      return;
    }
    // Runs of inside intervals, starting after an outside one.
    std::size_t start = 0;
    while (in[start]) ++start;
    for (std::size_t j = 1; j <= n; ++j) {
      std::size_t i = (start + j) % n;
      if (!in[i]) continue;
      double a = t[i];
      std::size_t last = i;
      while (in[(last + 1) % n]) last = (last + 1) % n;
      double b = last + 1 < n ? t[last + 1] : t[0] + two_pi;
      if (b < a) b += two_pi;
      out.push_back({a, b, false});
      std::size_t advance = (last + n - i) % n;
      j += advance;
    }
    return;
  }
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (!inside_between(br, t[i], t[i + 1])) continue;
    std::size_t last = i;
    while (last + 2 < t.size() && inside_between(br, t[last + 1], t[last + 2])) ++last;
    double a = t[i], b = t[last + 1];
    if (br.split_at_zero && a < 0.0 && b > 0.0) {
      out.push_back({a, 0.0, false, false, true});
      out.push_back({0.0, b, false, true, false});
    } else {
      out.push_back({a, b, false});
    }
    i = last;
  }
}

// Value of the field at the middle of the perimeter, moved off a level toward the centroid.
double band_value_near(const Field& F, P2 p, double interval) {
  const P2 centroid{1.0 / 3, 1.0 / 3};
  double value = F.at(p);
  for (int i = 0; i < 100000 && DContour_Offset(value, interval) < 0.001; ++i) {
    p = p + 1e-4 * (centroid - p);
    if (p.x < -0.01 || p.y < -0.01 || 1 - p.x - p.y < -0.01) break;
    value = F.at(p);
  }
  return value;
}

}  // namespace

void DContour_6Node_Scalar_in_Plane(const std::array<double, 12>& points, const std::array<double, 6>& values,
                                    double& running_min, double& running_max, double contour_interval,
                                    double midspectrum_value, bool low_is_blue, bool positive_field, int group) {
  const double interval = contour_interval;
  if (interval <= 0.0) {
    con::write("(' ERROR: Input parameter contour_interval must be positive')");
    con::write("('        in DContour_6Node_Scalar_in_Plane')");
    con::Traceback();
  }
  contouring::check_group(group, "DContour_6Node_Scalar_in_Plane");
  if (const double s = contour_scale({values[0], values[1], values[2], values[3], values[4], values[5], interval});
      s != 1) {
    std::array<double, 6> scaled;
    for (int i = 0; i < 6; ++i) scaled[i] = values[i] * s;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    DContour_6Node_Scalar_in_Plane(points, scaled, lo, hi, interval * s, midspectrum_value * s, low_is_blue,
                                   positive_field, group);
    if (lo <= hi) {
      running_min = std::min(running_min, lo / s);
      running_max = std::max(running_max, hi / s);
      if (positive_field) running_min = std::max(running_min, 0.0);
    }
    return;
  }
  const double mid = midspectrum_value;
  Element6 el;
  for (int i = 0; i < 6; ++i) {
    el.x[i] = points[2 * i];
    el.y[i] = points[2 * i + 1];
  }
  const double vmax = *std::max_element(values.begin(), values.end());
  const double vmin = *std::min_element(values.begin(), values.end());
  // Quadratic terms below a ten-thousandth of the field's variation over the element do not
  // show; taken from the size of the values instead, a tolerance zeroed the curvature of any
  // field on a large offset. Differences of values that size carry rounding residues of a
  // few units in their last place, which are no curvature either.
  double biggest = 0;
  for (double v : values) biggest = std::max(biggest, std::fabs(v));
  const double tol = std::max(1e-4 * (vmax - vmin), 64 * std::numeric_limits<double>::epsilon() * biggest);
  double longest = 0;
  for (int i = 0; i < 3; ++i)
    longest = std::max(longest, std::hypot(el.x[(i + 1) % 3] - el.x[i], el.y[(i + 1) % 3] - el.y[i]));
  const double point_tol = (1e-4 * longest) * (1e-4 * longest);
  const bool fills = group != 2, lines = group != 1;
  auto widen = [&](double lo, double hi) {
    running_min = std::min(running_min, lo);
    running_max = std::max(running_max, hi);
    if (positive_field) running_min = std::max(running_min, 0.0);
  };
  auto outline = [&] {
    mp::DNew_L3_Path(el.x[0], el.y[0]);
    DQuadratic_To_L3(el.x[0], el.y[0], el.x[3], el.y[3], el.x[1], el.y[1]);
    DQuadratic_To_L3(el.x[1], el.y[1], el.x[4], el.y[4], el.x[2], el.y[2]);
    DQuadratic_To_L3(el.x[2], el.y[2], el.x[5], el.y[5], el.x[0], el.y[0]);
    mp::DEnd_L3_Path(true, false, true);
  };

  if (vmax == vmin) {
    const double value = positive_field ? std::max(vmax, 0.01 * interval) : vmax;
    if (!contouring::set_flat_paint(value, interval, mid, low_is_blue, fills)) return;
    outline();
    widen(vmin, vmax);
    return;
  }

  // The quadratic in parent coordinates (corner 3 at the origin).
  const double v1 = values[0], v2 = values[1], v3 = values[2], v4 = values[3], v5 = values[4], v6 = values[5];
  double a = -v1 - 3 * v3 + 4 * v6, b = -v2 - 3 * v3 + 4 * v5;
  double c = 2 * (v1 + v3) - 4 * v6, d = 4 * (v3 + v4 - v5 - v6), e = 2 * (v2 + v3) - 4 * v5;
  if (std::fabs(c) < tol) c = 0;
  if (std::fabs(d) < tol) d = 0;
  if (std::fabs(e) < tol) e = 0;
  Setup su;
  double l1, l2, e1x, e1y, e2x, e2y;
  con::DPrincipal_Axes_2x2(2 * c, d, 2 * e, l1, l2, e1x, e1y, e2x, e2y);
  su.lambda1 = l1;
  su.lambda2 = l2;
  su.e1 = {e1x, e1y};
  su.e2 = {e2x, e2y};
  su.F.v3 = v3;
  su.F.g = {a, b};
  const bool small1 = std::fabs(l1) <= tol, small2 = std::fabs(l2) <= tol;
  if (small1 && small2) {
    su.type = Conic::linear;
  } else if (small1 != small2) {
    su.type = Conic::parabolic;
    su.lambda = small1 ? l2 : l1;
    su.r = small1 ? su.e2 : su.e1;
    su.s = small1 ? su.e1 : su.e2;
    su.F.h11 = su.lambda * su.r.x * su.r.x;
    su.F.h12 = su.lambda * su.r.x * su.r.y;
    su.F.h22 = su.lambda * su.r.y * su.r.y;
    // With no slope along the straight axis the level curves are pairs of straight lines.
    if (std::fabs(dot(su.F.g, su.s)) <= tol) {
      su.degenerate = true;
      su.F.g = dot(su.F.g, su.r) * su.r;
    }
  } else if ((l1 > 0) == (l2 > 0)) {
    su.type = Conic::elliptic;
  } else if ((l1 > 0) != (l2 > 0)) {
    su.type = Conic::hyperbolic;
  } else {
    con::write("(' Logic error in DContour_6Node_Scalar_in_Plane: unknown quadratic type')");
    con::Traceback();
  }
  if (su.type == Conic::elliptic || su.type == Conic::hyperbolic) {
    su.F.h11 = 2 * c;
    su.F.h12 = d;
    su.F.h22 = 2 * e;
    double det = su.F.h11 * su.F.h22 - su.F.h12 * su.F.h12;
    su.centre = {-(su.F.h22 * a - su.F.h12 * b) / det, -(-su.F.h12 * a + su.F.h11 * b) / det};
    su.f0 = su.F.at(su.centre);
  }
  const Field& F = su.F;

  // The range of the field as drawn: its sides, and a stationary point inside.
  std::array<double, 6> side_values;
  const P2 parent_nodes[6] = {{1, 0}, {0, 1}, {0, 0}, {0.5, 0.5}, {0, 0.5}, {0.5, 0}};
  for (int i = 0; i < 6; ++i) side_values[i] = F.at(parent_nodes[i]);
  double lo, hi;
  DRange_on_6Node_Sides(side_values, lo, hi);
  double interior_lo = 1e300, interior_hi = -1e300;
  if (su.type == Conic::elliptic && inside(su.centre)) {
    interior_lo = interior_hi = su.f0;
  } else if (su.type == Conic::parabolic && su.degenerate) {
    double g1 = dot(F.g, su.r), q_star = -g1 / su.lambda;
    double q[3] = {su.r.x, su.r.y, 0.0};
    if (q_star > *std::min_element(q, q + 3) && q_star < *std::max_element(q, q + 3))
      interior_lo = interior_hi = F.v3 - g1 * g1 / (2 * su.lambda);
  }
  lo = std::min(lo, interior_lo);
  hi = std::max(hi, interior_hi);

  Work6& w = work6();
  w.pieces.clear();
  w.points.clear();
  w.n_pieces = w.n_points = 0;
  auto new_piece = [&]() -> Piece& {
    DNext_Contour(w.n_pieces);
    w.pieces.emplace_back();
    return w.pieces.back();
  };
  auto new_point = [&](const Perimeter_Point& p) {
    DNext_Contour_Point(w.n_points);
    w.points.push_back(p);
  };

  // Contour pieces of every level strictly inside the range.
  std::vector<Branch> branches;
  std::vector<Span> spans;
  // A level that only touches the range's ends (to rounding) would give a degenerate curve.
  const double end_tol = 1e-9 * (hi - lo);
  const double first_k = std::floor(lo / interval) + 1, last_k = std::ceil(hi / interval) - 1;
  // Every level inside the range has at least one piece: more levels than pieces fit is
  // known before any is traced (and a count, not k itself, must run the loop).
  if (last_k - first_k + 1 > max_pieces) {
    int full = max_pieces;
    DNext_Contour(full);
  }
  const long long levels = last_k >= first_k ? static_cast<long long>(last_k - first_k) + 1 : 0;
  for (long long i = 0; i < levels; ++i) {
    const double k = first_k + static_cast<double>(i);
    const double level = k * interval;
    if (!(level > lo + end_tol && level < hi - end_tol)) continue;
    level_branches(su, level, interval, branches);
    for (const Branch& br : branches) {
      inside_spans(br, spans);
      for (const Span& sp : spans) {
        double tm = 0.5 * (sp.ta + sp.tb);
        P2 pa = br.at(sp.ta), pm = br.at(tm), pb = br.at(sp.tb);
        double extent = std::max({dist2(pa, pm), dist2(pm, pb), dist2(pa, pb)});
        if (sp.closed) extent = std::max(extent, dist2(pa, br.at(sp.ta + 0.5 * pi)));
        if (extent < 1e-18) continue;  // a touch, or a piece far below the drawing's resolution
        Piece& p = new_piece();
        p.contour = true;
        p.level = level;
        p.half_step = 2 * static_cast<long long>(k);
        P2 dvec = br.deriv(tm), grad = F.grad(pm);
        p.flag = dvec.x * grad.y - dvec.y * grad.x > 0;
        p.closed = sp.closed;
        if (sp.closed) {
          for (int q = 0; q < 4; ++q)
            fit(el, br, sp.ta + q * 0.5 * pi, sp.ta + (q + 1) * 0.5 * pi, point_tol, 0, p.segs);
          p.segs.back()[6] = p.segs.front()[0];
          p.segs.back()[7] = p.segs.front()[1];
          p.ring_size = std::fabs(level - su.f0);
          p.inner_band = 2 * static_cast<long long>(k) + (su.f0 > level ? 1 : -1);
          continue;
        }
        fit(el, br, sp.ta, sp.tb, point_tol, 0, p.segs);
        // Ends on the boundary become perimeter points, both pieces using the same point.
        auto end_point = [&](P2 parent, bool at_start, Perimeter_Point& q) {
          if (at_start ? sp.saddle_a : sp.saddle_b) {
            q.crossing = false;
            q.xy = el.map(parent);
            return;
          }
          P2 snapped;
          q.pos = perimeter_position(parent, snapped);
          q.crossing = true;
          q.k = static_cast<long long>(k);
          q.dir = at_start ? (p.flag ? -1 : 1) : (p.flag ? 1 : -1);
          q.xy = el.map(snapped);
        };
        Perimeter_Point q0{0, false}, q1{0, false};
        end_point(pa, true, q0);
        end_point(pb, false, q1);
        // A piece within the point tolerance of one point is below what the joining of
        // areas can tell apart: it is left out with both its crossings (which cancel).
        P2 m_xy = el.map(pm);
        if (std::max(dist2(q0.xy, q1.xy), dist2(q0.xy, m_xy)) <= point_tol) {
          w.pieces.pop_back();
          --w.n_pieces;
          continue;
        }
        if (q0.crossing) new_point(q0);
        if (q1.crossing) new_point(q1);
        p.segs.front()[0] = q0.xy.x;
        p.segs.front()[1] = q0.xy.y;
        p.segs.back()[6] = q1.xy.x;
        p.segs.back()[7] = q1.xy.y;
      }
    }
  }

  // The corners, then the boundary stretches between consecutive perimeter points.
  for (int corner = 0; corner < 3; ++corner) {
    bool present = false;
    for (const auto& q : w.points) present = present || q.pos == corner;
    if (present) continue;
    Perimeter_Point q{static_cast<double>(corner), false};
    q.xy = el.map(corner_p[corner]);
    new_point(q);
  }
  std::sort(w.points.begin(), w.points.end(),
            [](const Perimeter_Point& x, const Perimeter_Point& y) { return x.pos < y.pos; });
  const int np = static_cast<int>(w.points.size());
  // The band of one stretch, from the field where it lies farthest from a level (a level
  // may touch the boundary at a point without crossing it), carried round the perimeter
  // across each crossing.
  auto next_pos = [&](int i) { return i + 1 < np ? w.points[i + 1].pos : w.points[0].pos + 3.0; };
  auto parent_at = [](double pos) {
    if (pos >= 3.0) pos -= 3.0;
    int s = std::min(2, static_cast<int>(std::floor(pos)));
    return on_side(s, pos - s);
  };
  int longest_i = 0;
  double best_offset = -1, best_pos = 0;
  for (int i = 0; i < np; ++i) {
    double pa = w.points[i].pos, pb = next_pos(i);
    if (pb - pa < corner_snap) continue;
    for (double f : {0.25, 0.5, 0.75}) {
      double pos = pa + f * (pb - pa);
      double off = DContour_Offset(F.at(parent_at(pos)), interval);
      if (off > best_offset) {
        best_offset = off;
        best_pos = pos;
        longest_i = i;
      }
    }
  }
  long long band_first =
      2 * static_cast<long long>(std::floor(band_value_near(F, parent_at(best_pos), interval) / interval)) + 1;
  std::vector<long long> stretch_band(static_cast<std::size_t>(np), band_first);
  {
    long long band = band_first;
    int i = (longest_i + 1) % np, processed = 0;
    while (processed < np) {
      // Points at one place (a saddle on the side) are taken in the order that fits the
      // band carried so far.
      std::vector<int> members{i};
      while (processed + static_cast<int>(members.size()) < np) {
        int nx = (members.back() + 1) % np;
        if (!(std::fabs(w.points[nx].pos - w.points[i].pos) < corner_snap)) break;
        members.push_back(nx);
      }
      std::vector<char> taken(members.size(), 0);
      for (std::size_t t = 0; t < members.size(); ++t) {
        int pick = -1;
        for (std::size_t m = 0; m < members.size() && pick < 0; ++m) {
          const auto& q = w.points[members[m]];
          if (!taken[m] && (!q.crossing || 2 * q.k - q.dir == band)) pick = static_cast<int>(m);
        }
        if (pick < 0) {
          con::write("(' ERROR: Conflicting %half_steps information.')");
          con::Traceback();
        }
        taken[pick] = 1;
        const auto& q = w.points[members[pick]];
        if (q.crossing) band = 2 * q.k + q.dir;
      }
      for (int j : members) stretch_band[j] = band;
      processed += static_cast<int>(members.size());
      i = (members.back() + 1) % np;
    }
    if (band != band_first) {
      con::write("(' ERROR: Conflicting %half_steps information.')");
      con::Traceback();
    }
  }
  for (int i = 0; i < np; ++i) {
    double pa = w.points[i].pos, pb = next_pos(i);
    if (pb - pa < corner_snap) continue;
    int side = std::min(2, static_cast<int>(std::floor(pa)));
    P2 mid_xy = el.map(on_side(side, 0.5 * (pa + pb) - side));
    P2 A = w.points[i].xy, Bp = w.points[(i + 1) % np].xy;
    Piece& p = new_piece();
    p.contour = false;
    // A stretch within the point tolerance would close an area by itself: it may only be
    // joined into one.
    p.tiny = std::max(dist2(A, Bp), dist2(A, mid_xy)) <= point_tol;
    p.half_step = stretch_band[i];
    Segment s;
    DParabola_to_Bezier(A.x, A.y, mid_xy.x, mid_xy.y, Bp.x, Bp.y, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
    p.segs.push_back(s);
  }

  // Fills, one closed area at a time; closed rings last, outermost first, each only inside.
  if (fills) {
    auto fill_value = [&](long long n) {
      double value = n * interval / 2;
      if (positive_field) value = std::max(value, interval / 2);
      return value;
    };
    std::vector<Piece>& P = w.pieces;
    for (;;) {
      int start = -1;
      long long n = 0;
      bool forward = true;
      for (int i = static_cast<int>(P.size()) - 1; i >= 0 && start < 0; --i) {
        const Piece& q = P[i];
        if (q.closed) continue;
        if (q.contour && q.start_free) {
          start = i;
          n = q.flag ? q.half_step + 1 : q.half_step - 1;
          forward = true;
        } else if (q.contour && q.finish_free) {
          start = i;
          n = q.flag ? q.half_step - 1 : q.half_step + 1;
          forward = false;
        } else if (!q.contour && !q.tiny && q.start_free && (q.half_step % 2 != 0)) {
          start = i;
          n = q.half_step;
          forward = true;
        }
      }
      if (start < 0) break;
      DSet_Fill_by_Value(fill_value(n), interval, mid, low_is_blue);
      Piece& first = P[start];
      const P2 first_point = forward ? first.start() : first.finish();
      mp::DNew_L3_Path(first_point.x, first_point.y);
      draw_piece(first, forward);
      (forward ? first.start_free : first.finish_free) = false;
      for (Piece& q : P) q.joinable = !q.closed;
      first.joinable = false;
      int last = start;
      P2 current = forward ? first.finish() : first.start();
      while (dist2(current, first_point) > point_tol) {
        int best = -1;
        bool best_forward = true;
        double best_d = 3e38;
        for (int i = 0; i < static_cast<int>(P.size()); ++i) {
          const Piece& q = P[i];
          if (!q.joinable) continue;
          if (q.contour) {
            long long f = q.flag ? 1 : 0;
            if (q.start_free && q.half_step + 2 * f == n + 1) {
              double dd = dist2(current, q.start());
              if (dd < best_d) {
                best_d = dd;
                best = i;
                best_forward = true;
              }
            }
            if (q.finish_free && n + 2 * f == q.half_step + 1) {
              double dd = dist2(current, q.finish());
              if (dd < best_d) {
                best_d = dd;
                best = i;
                best_forward = false;
              }
            }
          } else if (q.start_free && std::llabs(q.half_step - n) < 2) {
            double dd = dist2(current, q.start());
            if (dd < best_d) {
              best_d = dd;
              best = i;
              best_forward = true;
            }
          }
        }
        if (best < 0 || best_d > point_tol) {
          const Piece& q = P[last];
          if (q.contour && q.start_free) {
            best = last;
            best_forward = true;
          } else if (q.contour && q.finish_free) {
            best = last;
            best_forward = false;
          } else {
            area_not_closed();
          }
        }
        Piece& q = P[best];
        draw_piece(q, best_forward);
        (best_forward ? q.start_free : q.finish_free) = false;
        q.joinable = false;
        current = best_forward ? q.finish() : q.start();
        last = best;
      }
      mp::DEnd_L3_Path(true, false, true);
    }
    std::vector<int> rings;
    for (int i = 0; i < static_cast<int>(P.size()); ++i)
      if (P[i].closed) rings.push_back(i);
    std::stable_sort(rings.begin(), rings.end(), [&](int x, int y) { return P[x].ring_size > P[y].ring_size; });
    for (int i : rings) {
      DSet_Fill_by_Value(fill_value(P[i].inner_band), interval, mid, low_is_blue);
      P2 s = P[i].start();
      mp::DNew_L3_Path(s.x, s.y);
      draw_piece(P[i], true);
      mp::DEnd_L3_Path(true, false, true);
    }
  }

  if (lines) {
    for (const Piece& q : w.pieces) {
      if (!q.contour || (positive_field && !(q.level > 0.0))) continue;
      DSet_Stroke_by_Value(q.level, interval, mid, low_is_blue);
      P2 s = q.start();
      mp::DNew_L3_Path(s.x, s.y);
      draw_piece(q, true);
      mp::DEnd_L3_Path(false, true, false);
    }
    // Sides lying along a level.
    const int side_nodes[3][3] = {{0, 3, 1}, {1, 4, 2}, {2, 5, 0}};
    for (const auto& sn : side_nodes) {
      double va = values[sn[0]], vm = values[sn[1]], vb = values[sn[2]];
      double spread = std::max({va, vm, vb}) - std::min({va, vm, vb});
      if (!(spread < 0.001 * interval) || !(DContour_Offset(vm, interval) < 0.001)) continue;
      double k = std::round(vm / interval);
      if (positive_field && !(k > 0)) continue;
      DSet_Stroke_by_Value(k * interval, interval, mid, low_is_blue);
      mp::DNew_L3_Path(el.x[sn[0]], el.y[sn[0]]);
      DQuadratic_To_L3(el.x[sn[0]], el.y[sn[0]], el.x[sn[1]], el.y[sn[1]], el.x[sn[2]], el.y[sn[2]]);
      mp::DEnd_L3_Path(false, true, false);
    }
  }

  double range_lo, range_hi;
  DRange_on_6Node_Sides(values, range_lo, range_hi);
  widen(std::min(range_lo, interior_lo), std::max(range_hi, interior_hi));
}

void DRange_on_6Node_Sides(const std::array<double, 6>& values, double& low, double& high) {
  const int sides[3][3] = {{0, 3, 1}, {1, 4, 2}, {2, 5, 0}};
  low = high = values[0];
  for (const auto& s : sides) {
    double vi = values[s[0]], vm = values[s[1]], vj = values[s[2]];
    low = std::min({low, vi, vj});
    high = std::max({high, vi, vj});
    double B = 2 * (vi + vj) - 4 * vm, A = -3 * vi + 4 * vm - vj;
    if (B != 0.0) {
      double t = -A / (2 * B);
      if (t > 0.0 && t < 1.0) {
        double q = vi + A * t + B * t * t;
        low = std::min(low, q);
        high = std::max(high, q);
      }
    }
  }
}

void DLocal_uv(double x, double y, double& u, double& v, const Conic_Frame& frame) {
  double dx = x - frame.x0, dy = y - frame.y0;
  u = (frame.m11 * dx + frame.m12 * dy) * frame.su;
  v = (frame.m21 * dx + frame.m22 * dy) * frame.sv;
}

double DAngle_0_2Pi(double a) { return std::fmod(a + 4 * pi, 2 * pi); }

double DContour_Offset(double value, double contour_interval) {
  return std::fabs(value - std::round(value / contour_interval) * contour_interval) / contour_interval;
}

void DQuadratic_To_L3(double x0, double y0, double x1, double y1, double x2, double y2) {
  double lx = -3 * x0 + 4 * x1 - x2, ly = -3 * y0 + 4 * y1 - y2;
  double c1x = x0 + lx / 3, c1y = y0 + ly / 3;
  double c2x = c1x + (2 * (x0 + x2) - 4 * x1 + lx) / 3, c2y = c1y + (2 * (y0 + y2) - 4 * y1 + ly) / 3;
  mp::DCurve_To_L3(c1x, c1y, c2x, c2y, x2, y2);
}

void DNext_Contour_Point(int& count) {
  contouring::next_in_store(count, max_points,
                            "(' ERROR: Contour interval is too small, causing too many contour points,')",
                            "(' exhausting the working storage in DContour_6Node_Scalar_in_Plane.')");
}

void DNext_Contour(int& count) {
  contouring::next_in_store(count, max_pieces, "(' ERROR: Contour interval is too small, causing too many contours,')",
                            "(' exhausting the working storage in DContour_6Node_Scalar_in_Plane.')");
}

}  // namespace fp
