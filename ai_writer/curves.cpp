#include "ai_writer/curves.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"

namespace ai {

namespace {

constexpr double pi = 3.14159265358979323846;

double sign_of(double v) { return v >= 0 ? 1.0 : -1.0; }

// n / d where the quotient would overflow: a huge value of the right sign, so that a
// nearly degenerate equation gives a root that every caller's range test rejects.
double safe_divide(double n, double d) {
  if (std::fabs(d) < 1.0 && std::fabs(n) > std::fabs(d) * 1e300)
    return (sign_of(n) * sign_of(d)) * 1e300;
  return n / d;
}

// Power-form coefficients of one coordinate of a Bezier curve.
struct Power {
  double c0, c1, c2, c3;
};
Power power_form(double p0, double p1, double p2, double p3) {
  return {p0, 3.0 * (p1 - p0), 3.0 * (p0 + p2) - 6.0 * p1, 3.0 * (p1 - p2) - p0 + p3};
}
double eval(const Power& p, double t) { return p.c0 + p.c1 * t + p.c2 * t * t + p.c3 * t * t * t; }

// Direction angle of a segment as the arctangent of its slope (pi/2 when vertical), without
// overflowing the slope of a nearly vertical one.
double slope_angle(double dx, double dy) {
  if (dx == 0.0) return pi / 2;
  if (std::fabs(dx) >= 1.0 || std::fabs(dy) <= std::fabs(dx) * 1e300) return std::atan(dy / dx);
  double t = std::atan2(dy, dx);
  if (t > pi / 2) t -= pi;
  if (t <= -pi / 2) t += pi;
  return t;
}

}  // namespace

Cubic_Roots DSolve_Cubic(double a, double b, double c, double d) {
  Cubic_Roots r;
  double m = std::max({std::fabs(b), std::fabs(c), std::fabs(d)});
  if (1e-6 * m > std::fabs(a)) {
    if (b != 0.0) {
      double disc = c * c - 4.0 * b * d;
      if (disc < 0.0) return r;
      r.count = 2;
      if (c == 0.0 && disc == 0.0) {  // b x^2 = 0: the double root 0
        r.x[0] = r.x[1] = 0.0;
        return r;
      }
      double q = disc > 0.0 ? -0.5 * (c + sign_of(c) * std::sqrt(disc)) : -0.5 * c;
      r.x[0] = safe_divide(q, b);
      r.x[1] = safe_divide(d, q);
      return r;
    }
    if (c != 0.0) {
      r.count = 1;
      r.x[0] = safe_divide(-d, c);
    }
    return r;
  }
  if (a == 0.0) return r;  // all four coefficients 0: no root is of any use to a caller
  double a1 = b / a, a2 = c / a, a3 = d / a;
  double Q = (a1 * a1 - 3.0 * a2) / 9.0;
  double R = (2.0 * a1 * a1 * a1 - 9.0 * a1 * a2 + 27.0 * a3) / 54.0;
  double Q3 = Q * Q * Q;
  if (R * R > Q3) {
    double A = std::pow(std::fabs(R) + std::sqrt(R * R - Q3), 0.333333);
    r.count = 1;
    r.x[0] = (A == 0.0 ? 0.0 : -sign_of(R) * (A + Q / A)) - a1 / 3.0;
    return r;
  }
  r.count = 3;
  if (Q3 <= 0.0) {  // Q = R = 0: the triple root
    r.x[0] = r.x[1] = r.x[2] = -a1 / 3.0;
    return r;
  }
  double theta = std::acos(std::clamp(R / std::sqrt(Q3), -1.0, 1.0));
  double sq = -2.0 * std::sqrt(Q);
  r.x[0] = sq * std::cos(theta / 3.0) - a1 / 3.0;
  r.x[1] = sq * std::cos((theta + 2.0 * pi) / 3.0) - a1 / 3.0;
  r.x[2] = sq * std::cos((theta + 4.0 * pi) / 3.0) - a1 / 3.0;
  return r;
}

void DMid_Bezier(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                 double y3, double t, double& x, double& y) {
  if (!(t >= 0.0 && t <= 1.0)) {
    con::write("(' ERROR: Invalid t = ',1P,E10.3,' sent to DMid_Bezier.')", t);
    con::Traceback();
  }
  x = eval(power_form(x0, x1, x2, x3), t);
  y = eval(power_form(y0, y1, y2, y3), t);
}

Bezier_Crossings DBezier_Cross_Segment(double x0, double y0, double x1, double y1, double x2,
                                       double y2, double x3, double y3, double xa, double ya,
                                       double xb, double yb) {
  if (xa == xb && ya == yb) {
    con::write("(' ERROR: Line segment has zero length.')");
    con::Traceback();
  }
  double theta = std::atan2(yb - ya, xb - xa);
  double s = std::sin(theta), k = std::cos(theta);
  auto across = [&](double x, double y) { return -s * x + k * y; };
  auto along = [&](double x, double y) { return k * x + s * y; };
  Power px = power_form(x0, x1, x2, x3), py = power_form(y0, y1, y2, y3);
  Cubic_Roots roots = DSolve_Cubic(across(px.c3, py.c3), across(px.c2, py.c2),
                                   across(px.c1, py.c1), across(x0, y0) - across(xa, ya));
  double ua = along(xa, ya), span = along(xb, yb) - ua;
  Bezier_Crossings out;
  for (int i = 0; i < roots.count; ++i) {
    double t = roots.x[i];
    if (!(t >= 0.0 && t <= 1.0)) continue;
    double x = eval(px, t), y = eval(py, t);
    double f = span != 0.0 ? (along(x, y) - ua) / span : 0.0;
    if (!(f >= 0.0 && f <= 1.0)) continue;
    out.t[out.count] = t;
    out.fraction[out.count] = f;
    out.x[out.count] = x;
    out.y[out.count] = y;
    ++out.count;
  }
  return out;
}

std::array<double, 8> DSub_Bezier(double x0, double y0, double x1, double y1, double x2,
                                  double y2, double x3, double y3, double t1, double t2) {
  if (t1 == t2 || !(t1 >= 0.0 && t1 <= 1.0) || !(t2 >= 0.0 && t2 <= 1.0)) {
    con::write("(' ERROR: Internal coordinates out of range: ',2F10.5)", t1, t2);
    con::Traceback();
  }
  double sx = x0, sy = y0, ex = x3, ey = y3;
  if (t1 != 0.0) DMid_Bezier(x0, y0, x1, y1, x2, y2, x3, y3, t1, sx, sy);
  if (t2 != 1.0) DMid_Bezier(x0, y0, x1, y1, x2, y2, x3, y3, t2, ex, ey);
  Power px = power_form(x0, x1, x2, x3), py = power_form(y0, y1, y2, y3);
  double d3 = (t2 - t1) / 3.0;
  double ax = sx + d3 * (px.c1 + 2.0 * px.c2 * t1 + 3.0 * px.c3 * t1 * t1);
  double ay = sy + d3 * (py.c1 + 2.0 * py.c2 * t1 + 3.0 * py.c3 * t1 * t1);
  double bx = ax + d3 * (px.c1 + px.c2 * (t1 + t2) + 3.0 * px.c3 * t1 * t2);
  double by = ay + d3 * (py.c1 + py.c2 * (t1 + t2) + 3.0 * py.c3 * t1 * t2);
  return {sx, sy, ax, ay, bx, by, ex, ey};
}

Segments_Cross DSegments_Cross(double xa1, double ya1, double xa2, double ya2, double xb1,
                               double yb1, double xb2, double yb2) {
  Segments_Cross r;
  if ((xa1 == xa2 && ya1 == ya2) || (xb1 == xb2 && yb1 == yb2)) return r;
  double tha = slope_angle(xa2 - xa1, ya2 - ya1);
  double thb = slope_angle(xb2 - xb1, yb2 - yb1);
  bool parallel = std::fabs(tha - thb) <= 1e-4 ||
                  (std::fabs(std::cos(tha)) <= 1e-4 && std::fabs(std::cos(thb)) <= 1e-4);
  if (parallel) {
    // cos(pi/2) is not 0 in doubles: a vertical A would see every vertical B off its line
    double s = 1.0, k = 0.0;
    if (tha != pi / 2) s = std::sin(tha), k = std::cos(tha);
    double ga = -s * xa1 + k * ya1, gb = -s * xb1 + k * yb1;
    if (ga != gb) return r;
    double ka1 = k * xa1 + s * ya1, ka2 = k * xa2 + s * ya2;
    double kb1 = k * xb1 + s * yb1, kb2 = k * xb2 + s * yb2;
    double lo = std::max(std::min(ka1, ka2), std::min(kb1, kb2));
    double hi = std::min(std::max(ka1, ka2), std::max(kb1, kb2));
    if (hi < lo) return r;
    auto frac = [](double v, double from, double to) {
      return to != from ? (v - from) / (to - from) : 0.0;
    };
    r.x1 = k * lo - s * ga;
    r.y1 = s * lo + k * ga;
    // lo is one of the along-coordinates itself, so touching ends get fractions of exactly
    // 0 or 1 on each segment, whichever ends they are.
    r.fa1 = frac(lo, ka1, ka2);
    r.fb1 = frac(lo, kb1, kb2);
    if (hi > lo) {
      r.count = 2;
      r.x2 = k * hi - s * ga;
      r.y2 = s * hi + k * ga;
      r.fa2 = frac(hi, ka1, ka2);
      r.fb2 = frac(hi, kb1, kb2);
    } else {
      r.count = 1;
    }
    return r;
  }
  double det = (xa2 - xa1) * (yb1 - yb2) - (ya2 - ya1) * (xb1 - xb2);
  if (det == 0.0) return r;  // only segments so short that the product underflows
  double fa = ((yb1 - yb2) * (xb1 - xa1) - (xb1 - xb2) * (yb1 - ya1)) / det;
  double fb = ((xa2 - xa1) * (yb1 - ya1) - (ya2 - ya1) * (xb1 - xa1)) / det;
  r.fa1 = fa;
  r.fb1 = fb;
  if (fa >= 0.0 && fa <= 1.0 && fb >= 0.0 && fb <= 1.0) {
    r.count = 1;
    r.x1 = xa1 + fa * (xa2 - xa1);
    r.y1 = ya1 + fa * (ya2 - ya1);
  }
  return r;
}

Circle_Crossings DCircle_Cross_Segment(double xc, double yc, double radius, double x1, double y1,
                                       double x2, double y2) {
  double dx = x2 - x1, dy = y2 - y1;
  double ex = x1 - xc, ey = y1 - yc;
  Cubic_Roots roots = DSolve_Cubic(0.0, dx * dx + dy * dy, 2.0 * (dx * ex + dy * ey),
                                   ex * ex + ey * ey - radius * radius);
  Circle_Crossings out;
  for (int i = 0; i < std::min(roots.count, 2); ++i) {
    double f = roots.x[i];
    if (!(f >= 0.0 && f <= 1.0)) continue;
    double x = x1 + f * dx, y = y1 + f * dy;
    out.x[out.count] = x;
    out.y[out.count] = y;
    out.fraction[out.count] = f;
    out.angle[out.count] = (x == xc && y == yc) ? 0.0 : std::atan2(y - yc, x - xc);
    ++out.count;
  }
  return out;
}

namespace {
void exchange_sort(std::span<double> key, std::initializer_list<std::span<double>> carried) {
  std::size_t n = key.size();
  if (n < 2) return;
  for (auto c : carried) assert(c.empty() || c.size() >= n);
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (key[i] > key[j]) {
        std::swap(key[i], key[j]);
        for (auto c : carried)
          if (!c.empty()) std::swap(c[i], c[j]);
      }
}
}  // namespace

void DSort_Crossings(std::span<double> key, std::span<double> c1, std::span<double> c2,
                     std::span<double> c3) {
  exchange_sort(key, {c1, c2, c3});
}

void DSort_Carry(std::span<double> key, std::span<double> c1, std::span<double> c2,
                 std::span<double> c3, std::span<double> c4) {
  exchange_sort(key, {c1, c2, c3, c4});
}

char DPath_Point_Class(double x, double y, int slot) {
  const State& st = state();
  const std::vector<segment_record>& data = st.ai_path_data[slot];
  const std::vector<unsigned char>& curved = st.ai_segment_curved[slot];
  int n = st.ai_path_length[slot];
  double px = data[0][0], py = data[0][1];
  // Odd far-point coordinates make a ray through a vertex of a drawn path unlikely.
  double fx = x > px ? 90730.09268999999 : -90730.09268999999;
  double fy = y > py ? 105362.64636299999 : -105362.64636299999;
  int count = 0;
  for (int k = 1; k <= n; ++k) {
    const segment_record& r = data[k];
    if (curved[k]) {
      Bezier_Crossings c = DBezier_Cross_Segment(px, py, r[0], r[1], r[2], r[3], r[4], r[5], x, y, fx, fy);
      for (int i = 0; i < c.count; ++i)
        if (c.x[i] == x && c.y[i] == y) return 'B';
      count += c.count;
      px = r[4];
      py = r[5];
    } else {
      Segments_Cross c = DSegments_Cross(x, y, fx, fy, px, py, r[0], r[1]);
      if (c.count >= 1 && c.x1 == x && c.y1 == y) return 'B';
      if (c.count == 2 && c.x2 == x && c.y2 == y) return 'B';
      count += c.count;
      px = r[0];
      py = r[1];
    }
  }
  return count % 2 == 1 ? 'I' : 'O';
}

void DPath_Area(int slot, double& area, bool& clockwise) {
  const State& st = state();
  const std::vector<segment_record>& data = st.ai_path_data[slot];
  const std::vector<unsigned char>& curved = st.ai_segment_curved[slot];
  int n = st.ai_path_length[slot];
  double px = data[0][0], py = data[0][1];
  double sum = 0.0;
  for (int k = 1; k <= n; ++k) {
    const segment_record& r = data[k];
    if (curved[k]) {
      // integral over [0, 1] of x(t) y'(t): sum of a_i j b_j / (i + j)
      Power ax = power_form(px, r[0], r[2], r[4]), by = power_form(py, r[1], r[3], r[5]);
      const double a[4] = {ax.c0, ax.c1, ax.c2, ax.c3};
      const double b[4] = {by.c0, by.c1, by.c2, by.c3};
      for (int i = 0; i < 4; ++i)
        for (int j = 1; j < 4; ++j) sum += a[i] * j * b[j] / (i + j);
      px = r[4];
      py = r[5];
    } else {
      sum += 0.5 * (px + r[0]) * (r[1] - py);
      px = r[0];
      py = r[1];
    }
  }
  clockwise = sum < 0.0;
  area = std::fabs(sum);
}

}  // namespace ai
