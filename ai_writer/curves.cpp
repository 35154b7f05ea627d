#include "ai_writer/curves.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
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

}  // namespace

Cubic_Roots DSolve_Cubic(double a, double b, double c, double d) {
  Cubic_Roots r;
  // Scaled by a power of two first, which moves no root and changes no rounding: the powers
  // of the quotients below then stay far from overflow whatever size the coefficients have.
  double largest = std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)});
  if (largest == 0.0) return r;  // nothing left of the equation
  int exponent = 0;
  std::frexp(largest, &exponent);
  a = std::ldexp(a, -exponent);
  b = std::ldexp(b, -exponent);
  c = std::ldexp(c, -exponent);
  d = std::ldexp(d, -exponent);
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
  Bezier_Crossings out;
  // The control points' sides of the line, as cross products with the segment: exact in
  // sign when the segment is parallel to an axis, as the window's sides are, so that an end
  // on the line is known for certain and a hull wholly on one side meets nothing.
  const double dx = xb - xa, dy = yb - ya;
  auto side = [&](double x, double y) { return dx * (y - ya) - dy * (x - xa); };
  const double b[4] = {side(x0, y0), side(x1, y1), side(x2, y2), side(x3, y3)};
  if ((b[0] > 0 && b[1] > 0 && b[2] > 0 && b[3] > 0) || (b[0] < 0 && b[1] < 0 && b[2] < 0 && b[3] < 0))
    return out;

  double theta = std::atan2(dy, dx);
  double s = std::sin(theta), k = std::cos(theta);
  auto across = [&](double x, double y) { return -s * x + k * y; };
  auto along = [&](double x, double y) { return k * x + s * y; };
  Power px = power_form(x0, x1, x2, x3), py = power_form(y0, y1, y2, y3);
  Cubic_Roots solved = DSolve_Cubic(across(px.c3, py.c3), across(px.c2, py.c2),
                                    across(px.c1, py.c1), across(x0, y0) - across(xa, ya));
  // Fraction along the segment; along an axis the plain quotient, which is 0 and 1 exactly
  // at the segment's ends.
  double ua = along(xa, ya), span = along(xb, yb) - ua;
  auto fraction = [&](double x, double y) {
    if (dy == 0.0) return (x - xa) / dx;
    if (dx == 0.0) return (y - ya) / dy;
    return span != 0.0 ? (along(x, y) - ua) / span : 0.0;
  };
  auto add = [&](double t, double t_exact, double x, double y, double f) {
    if (out.count == 3) return;
    out.t[out.count] = t;
    out.t_exact[out.count] = t_exact;
    out.fraction[out.count] = f;
    out.x[out.count] = x;
    out.y[out.count] = y;
    ++out.count;
  };
  // A crossing at an end of the curve is that end itself.
  if (b[0] == 0.0) {
    double f = fraction(x0, y0);
    if (f >= 0.0 && f <= 1.0) add(0.0, 0.0, x0, y0, f);
  }

  // The solver's roots are good to about 1e-5 in t (its cube root is a power of 0.333333)
  // and it may lose a root next to another. So the roots are found again between the turning
  // points of f(t) = side(B(t)), one for each stretch where f changes sign, by bisection; the
  // solver's root in the same stretch is kept as the crossing when it makes the same
  // decision on the segment's range, else the bisected one. A root of the solver in no such
  // stretch (a touch, or none at all) is no crossing.
  const double n3 = dx * py.c3 - dy * px.c3, n2 = dx * py.c2 - dy * px.c2,
               n1 = dx * py.c1 - dy * px.c1, n0 = b[0];
  auto f_at = [&](double t) { return ((n3 * t + n2) * t + n1) * t + n0; };
  auto sign = [](double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
  // Just after t = 0 (before t = 1) f has the sign of the first control point off the line.
  auto end_sign = [&](int from, int step) {
    for (int i = from; i >= 0 && i <= 3; i += step)
      if (b[i] != 0.0) return sign(b[i]);
    return 0;
  };
  double knot[4];
  int knots = 0;
  knot[knots++] = 0.0;
  Cubic_Roots turning = DSolve_Cubic(0.0, 3.0 * n3, 2.0 * n2, n1);
  if (turning.count == 2 && turning.x[1] < turning.x[0]) std::swap(turning.x[0], turning.x[1]);
  for (int i = 0; i < turning.count; ++i)
    if (turning.x[i] > knot[knots - 1] && turning.x[i] < 1.0) knot[knots++] = turning.x[i];
  knot[knots++] = 1.0;
  bool used[3] = {false, false, false};
  for (int i = 0; i + 1 < knots; ++i) {
    double lo = knot[i], hi = knot[i + 1];
    int s_lo = i == 0 ? end_sign(0, 1) : sign(f_at(lo));
    int s_hi = i + 2 == knots ? end_sign(3, -1) : sign(f_at(hi));
    if (s_lo * s_hi >= 0) continue;
    int from_solver = -1;
    for (int j = 0; j < solved.count && from_solver < 0; ++j)
      if (!used[j] && solved.x[j] >= lo && solved.x[j] <= hi) from_solver = j;
    if (from_solver >= 0) used[from_solver] = true;
    for (int step = 0; step < 200; ++step) {
      double mid = 0.5 * (lo + hi);
      if (mid <= lo || mid >= hi) break;
      int s_mid = sign(f_at(mid));
      if (s_mid == 0) {
        lo = hi = mid;
        break;
      }
      (s_mid == s_lo ? lo : hi) = mid;
    }
    double t_exact = 0.5 * (lo + hi);
    double x = eval(px, t_exact), y = eval(py, t_exact);
    double f = fraction(x, y);
    if (!(f >= 0.0 && f <= 1.0)) continue;
    if (from_solver >= 0) {
      double t = solved.x[from_solver];
      double xs = eval(px, t), ys = eval(py, t), fs = fraction(xs, ys);
      if (t > 0.0 && t < 1.0 && fs >= 0.0 && fs <= 1.0) {  // t 0 and 1 are the ends' alone
        add(t, t_exact, xs, ys, fs);
        continue;
      }
    }
    add(t_exact, t_exact, x, y, f);
  }
  if (b[3] == 0.0) {
    double f = fraction(x3, y3);
    if (f >= 0.0 && f <= 1.0) add(1.0, 1.0, x3, y3, f);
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
  // Segments on one line are told by where their ends lie, not by their direction angles
  // (whose sines and cosines put the ends of a slanted segment off its own line): each end
  // on the other's line to within the last bits of the coordinates. Only truly parallel
  // segments are parallel: ones that cross at a shallow angle have a common point like any
  // others.
  const double dxa = xa2 - xa1, dya = ya2 - ya1;
  const double m = std::max({std::fabs(xa1), std::fabs(ya1), std::fabs(xa2), std::fabs(ya2), std::fabs(xb1),
                             std::fabs(yb1), std::fabs(xb2), std::fabs(yb2)});
  const double reach = 4.0 * std::numeric_limits<double>::epsilon() * m;
  auto off = [](double px, double py, double qx, double qy, double dx, double dy) {
    return std::fabs(dx * (py - qy) - dy * (px - qx)) / std::hypot(dx, dy);
  };
  const bool collinear = off(xb1, yb1, xa1, ya1, dxa, dya) <= reach && off(xb2, yb2, xa1, ya1, dxa, dya) <= reach &&
                         off(xa1, ya1, xb1, yb1, xb2 - xb1, yb2 - yb1) <= reach &&
                         off(xa2, ya2, xb1, yb1, xb2 - xb1, yb2 - yb1) <= reach;
  double det = (xa2 - xa1) * (yb1 - yb2) - (ya2 - ya1) * (xb1 - xb2);
  if (det == 0.0 && !collinear) return r;
  if (collinear) {
    // Fractions along each segment; an end gives exactly 0 or 1 on its own segment.
    auto along = [](double px, double py, double x1, double y1, double x2, double y2) {
      double dx = x2 - x1, dy = y2 - y1;
      return ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy);
    };
    double tb1 = along(xb1, yb1, xa1, ya1, xa2, ya2), tb2 = along(xb2, yb2, xa1, ya1, xa2, ya2);
    // The common stretch runs between two of the four ends, which are its points bit for
    // bit.
    struct End {
      double x, y, fa, fb;
    };
    auto a_end = [&](double x, double y, double fa) { return End{x, y, fa, along(x, y, xb1, yb1, xb2, yb2)}; };
    End b_lo = tb1 <= tb2 ? End{xb1, yb1, tb1, 0.0} : End{xb2, yb2, tb2, 1.0};
    End b_hi = tb1 <= tb2 ? End{xb2, yb2, tb2, 1.0} : End{xb1, yb1, tb1, 0.0};
    End lo = b_lo.fa >= 0.0 ? b_lo : a_end(xa1, ya1, 0.0);
    End hi = b_hi.fa <= 1.0 ? b_hi : a_end(xa2, ya2, 1.0);
    if (hi.fa < lo.fa) return r;
    r.x1 = lo.x;
    r.y1 = lo.y;
    r.fa1 = lo.fa;
    r.fb1 = lo.fb;
    if (hi.fa > lo.fa) {
      r.count = 2;
      r.x2 = hi.x;
      r.y2 = hi.y;
      r.fa2 = hi.fa;
      r.fb2 = hi.fb;
    } else {
      r.count = 1;
    }
    return r;
  }
  double fa = safe_divide((yb1 - yb2) * (xb1 - xa1) - (xb1 - xb2) * (yb1 - ya1), det);
  double fb = safe_divide((xa2 - xa1) * (yb1 - ya1) - (ya2 - ya1) * (xb1 - xa1), det);
  r.fa1 = fa;
  r.fb1 = fb;
  // The sides of B's line that A's ends lie on decide whether A reaches it; exact when B is
  // parallel to an axis (one product is then exactly zero), as the window's sides are.
  const double dxb = xb2 - xb1, dyb = yb2 - yb1;
  const double side1 = dxb * (ya1 - yb1) - dyb * (xa1 - xb1);
  const double side2 = dxb * (ya2 - yb1) - dyb * (xa2 - xb1);
  if ((side1 > 0 && side2 > 0) || (side1 < 0 && side2 < 0)) return r;
  double x, y;
  if (side1 == 0.0) {
    x = xa1, y = ya1, fa = 0.0;
  } else if (side2 == 0.0) {
    x = xa2, y = ya2, fa = 1.0;
  } else {
    fa = std::clamp(fa, 0.0, 1.0);
    x = std::clamp(xa1 + fa * (xa2 - xa1), std::min(xa1, xa2), std::max(xa1, xa2));
    y = std::clamp(ya1 + fa * (ya2 - ya1), std::min(ya1, ya2), std::max(ya1, ya2));
    if (dyb == 0.0) y = yb1;
    if (dxb == 0.0) x = xb1;
  }
  if (dyb == 0.0) {
    if (x < std::min(xb1, xb2) || x > std::max(xb1, xb2)) return r;
    fb = (x - xb1) / dxb;
  } else if (dxb == 0.0) {
    if (y < std::min(yb1, yb2) || y > std::max(yb1, yb2)) return r;
    fb = (y - yb1) / dyb;
  } else if (!(fb >= 0.0 && fb <= 1.0)) {
    return r;
  }
  r.count = 1;
  r.x1 = x;
  r.y1 = y;
  r.fa1 = fa;
  r.fb1 = fb;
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
