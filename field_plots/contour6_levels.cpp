// The 6-node contourer's contour pieces: each level's branches met with the three parent
// sides, the spans inside the element fitted as cubic Bezier pieces through the element's
// map, and their ends on the boundary kept as perimeter points.
#include <algorithm>
#include <cmath>
#include <vector>

#include "field_plots/contour6.h"

namespace fp::six_node {

namespace {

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


// Whether the branch between two consecutive boundary meetings lies inside. Several points
// are tried: a level can touch a side (at one point, not found as a meeting) anywhere.
bool inside_between(const Branch& br, double a, double b) {
  for (double f : {0.5, 1.0 / 3, 2.0 / 3})
    if (inside(br.at(a + f * (b - a)))) return true;
  return false;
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

}  // namespace

void level_pieces(const Element6& el, const Setup& su, double lo, double hi, double interval, double point_tol,
                  Work6& w) {
  const Field& F = su.F;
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
        Piece& p = w.new_piece();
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
        if (q0.crossing) w.new_point(q0);
        if (q1.crossing) w.new_point(q1);
        p.segs.front()[0] = q0.xy.x;
        p.segs.front()[1] = q0.xy.y;
        p.segs.back()[6] = q1.xy.x;
        p.segs.back()[7] = q1.xy.y;
      }
    }
  }
}

}  // namespace fp::six_node
