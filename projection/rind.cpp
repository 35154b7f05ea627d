// The clipping rind: point tests, validation of the walls and their corners, and the
// crossing of two small-circle arcs.
#include <cmath>
#include <string>

#include "projection/mp_internal.h"

namespace mp {

using namespace detail;

namespace {

bool applies(const rind_wall& w, const uvec& p) { return w.active && DDot(w.reference, p) > 0.0; }

// Angles counterclockwise about a pole (decreasing compass bearing).
double ccw_angle(const uvec& pole, const uvec& x) { return -DRelative_Compass(pole, x); }

struct Arc_Range {
  bool limited = false;
  double a = 0, b = 0;
};

Arc_Range arc_range(const uvec& pole, const uvec& start, const uvec& end) {
  Arc_Range r;
  r.limited = !same(start, end);
  if (r.limited) {
    r.a = ccw_angle(pole, start);
    r.b = ccw_angle(pole, end);
    if (r.a > r.b) r.b += two_pi;
  }
  return r;
}

bool on_arc(const Arc_Range& r, const uvec& pole, const uvec& x) {
  if (!r.limited) return true;
  double c = ccw_angle(pole, x);
  if (r.a > c) c += two_pi;
  return r.a <= c && c <= r.b;
}

void finish_coincident(const uvec& p1, const uvec& p2, bool& overlap, int& count, uvec& point1,
                       uvec& point2) {
  point1 = p1;
  point2 = p2;
  if (!same(p1, p2)) {
    overlap = true;
    count = 2;
  } else {
    overlap = false;
    count = 1;
  }
}

[[noreturn]] void side_fatal(const char* format, int side) {
  con::write(format, side);
  con::Traceback();
}

}  // namespace

char DRind_Status(const uvec& p) {
  const State& s = state();
  bool boundary = false;
  for (const rind_wall* w : {&s.mp_rind_1, &s.mp_rind_3, &s.mp_rind_4, &s.mp_rind_2}) {
    if (!applies(*w, p)) continue;
    double d = DDot(w->pole, p);
    if (d > w->maxdot) return 'O';
    if (d == w->maxdot) boundary = true;
  }
  return boundary ? 'B' : 'I';
}

void DCircles_Intersect(const uvec& pole1, double cos1, const uvec& start1, const uvec& end1,
                        const uvec& pole2, double cos2, const uvec& start2, const uvec& end2,
                        bool& overlap, int& count, uvec& point1, uvec& point2) {
  count = 0;
  overlap = false;
  if (cos1 >= 1.0 || cos1 <= -1.0 || cos2 >= 1.0 || cos2 <= -1.0) return;
  Arc_Range r1 = arc_range(pole1, start1, end1);
  Arc_Range r2 = arc_range(pole2, start2, end2);

  uvec diff = minus(pole1, pole2);
  uvec sum = plus(pole1, pole2);
  double diff2 = DDot(diff, diff);
  double sum2 = DDot(sum, sum);
  if (std::sqrt(diff2) <= 1.4e-9) {
    if (cos1 != cos2) return;
    if (r1.limited && r2.limited) {
      if (r1.a <= r2.a && r2.a <= r1.b) {
        finish_coincident(start2, r1.b >= r2.b ? end2 : end1, overlap, count, point1, point2);
      } else if (r2.a <= r1.a && r1.a <= r2.b) {
        finish_coincident(start1, r1.b <= r2.b ? end1 : end2, overlap, count, point1, point2);
      }
      return;
    }
    overlap = true;
    count = 2;
    point1 = r1.limited ? start1 : start2;
    point2 = r1.limited ? end1 : end2;
    return;
  }
  if (std::sqrt(sum2) <= 1.4e-9) {
    if (cos1 != -cos2) return;
    if (r1.limited && r2.limited) {
      // About pole1, arc 2 runs from its end to its start.
      double a2 = ccw_angle(pole1, end2), b2 = ccw_angle(pole1, start2);
      if (a2 > b2) b2 += two_pi;
      if (r1.a <= a2 && a2 <= r1.b) {
        finish_coincident(end2, r1.b >= b2 ? start2 : end1, overlap, count, point1, point2);
      } else if (a2 <= r1.a && r1.a <= b2) {
        finish_coincident(start1, r1.b <= b2 ? end1 : start2, overlap, count, point1, point2);
      }
      return;
    }
    overlap = true;
    count = 2;
    point1 = r1.limited ? start1 : start2;
    point2 = r1.limited ? end1 : end2;
    return;
  }

  // The two planes meet in the line x0 + t n. For nearly parallel poles 1 - d*d and
  // 1 - d lose everything to rounding, so both are taken from the pole differences.
  uvec n = cross(pole1, pole2);
  double det = DDot(n, n);  // 1 - d*d for unit poles
  if (det == 0.0) fatal(" ERROR: Determinant = 0.0D0 in DCircles_Intersect");
  double d = DDot(pole1, pole2);
  double a_num, b_num;
  if (d >= 0.0) {
    double one_minus_d = 0.5 * diff2;  // exact form of 1 - d for unit poles
    a_num = (cos1 - cos2) + one_minus_d * cos2;
    b_num = (cos2 - cos1) + one_minus_d * cos1;
  } else {
    double one_plus_d = 0.5 * sum2;  // 1 + d
    a_num = (cos1 + cos2) - one_plus_d * cos2;
    b_num = (cos2 + cos1) - one_plus_d * cos1;
  }
  double A = a_num / det, B = b_num / det;
  uvec x0 = plus(scaled(pole1, A), scaled(pole2, B));
  double r = DVec_Length(x0);
  uvec candidates[2];
  int n_candidates = 0;
  if (r > 1.0) return;
  if (r == 1.0) {
    candidates[n_candidates++] = x0;
  } else {
    uvec nu = scaled(n, 1.0 / std::sqrt(det));
    double h = std::sqrt(1.0 - r * r);
    candidates[n_candidates++] = plus(x0, scaled(nu, h));
    candidates[n_candidates++] = minus(x0, scaled(nu, h));
  }
  // A candidate at the end of a limited arc is that end, bit for bit, and lies on the arc:
  // the angle test alone would let a residue far below any drawn size put it just beyond.
  for (int i = 0; i < n_candidates; ++i) {
    const uvec& x = candidates[i];
    const uvec* end_point = nullptr;
    bool on1 = false, on2 = false;
    for (const uvec* e : {&start1, &end1}) {
      if (on1 || !r1.limited || !coincide(x, *e)) continue;
      on1 = true;
      end_point = e;
    }
    for (const uvec* e : {&start2, &end2}) {
      if (on2 || !r2.limited || !coincide(x, *e)) continue;
      on2 = true;
      if (!end_point) end_point = e;
    }
    if (!on1) on1 = on_arc(r1, pole1, x);
    if (!on2) on2 = on_arc(r2, pole2, x);
    if (!on1 || !on2) continue;
    const uvec& p = end_point ? *end_point : x;
    if (count == 1 && same(p, point1)) continue;  // both candidates at one end
    if (count == 0) point1 = p;
    else point2 = p;
    ++count;
  }
}

void DCheck_Rind(const uvec& q) {
  State& s = state();
  uvec north, east;
  DLocal_North_East(q, north, east);
  s.mp_rind_corner_link.fill(0);

  for (int side = 1; side <= 4; ++side) {
    const rind_wall& w = side_wall(side);
    uvec corner{0, 0, 0};
    if (w.active) {
      if (w.maxdot < 0.0 || w.maxdot >= 1.0)
        side_fatal("(' ERROR: Violation of limits 0.0D0 <= maxdot < 1.0D0 on rind side ',I1)", side);
      if (DDot(w.reference, q) > 0.0 && DDot(q, w.pole) > w.maxdot)
        side_fatal("(' ERROR: Projection point excluded by rind wall ',I1)", side);
      uvec v = cross(q, w.pole);
      if (DVec_Length(v) == 0.0) v = cross({1, 0, 0}, w.pole);
      if (DVec_Length(v) == 0.0) v = cross(east, w.pole);
      uvec u = scaled(v, 1.0 / DVec_Length(v));
      uvec wv = cross(u, w.pole);
      corner = plus(scaled(w.pole, w.maxdot), scaled(wv, std::sqrt(1.0 - w.maxdot * w.maxdot)));
    }
    s.mp_rind_corner[corner_index(side, false)] = corner;
    s.mp_rind_corner[corner_index(side, true)] = corner;
  }

  auto set_corner = [&](int side, bool end, const uvec& x, int link) {
    s.mp_rind_corner[corner_index(side, end)] = x;
    s.mp_rind_corner_link[corner_index(side, end)] = link;
  };
  auto link = [&](int side, bool end) { return s.mp_rind_corner_link[corner_index(side, end)]; };

  struct Pair {
    rind_wall* first;
    rind_wall* second;
  };
  const Pair pairs[6] = {{&s.mp_rind_1, &s.mp_rind_3}, {&s.mp_rind_1, &s.mp_rind_4},
                         {&s.mp_rind_1, &s.mp_rind_2}, {&s.mp_rind_2, &s.mp_rind_3},
                         {&s.mp_rind_2, &s.mp_rind_4}, {&s.mp_rind_3, &s.mp_rind_4}};
  const uvec whole{0, 0, 0};
  for (int k = 0; k < 6; ++k) {
    const rind_wall& wa = *pairs[k].first;
    const rind_wall& wb = *pairs[k].second;
    if (!wa.active || !wb.active) continue;
    bool overlap;
    int count;
    uvec p1{0, 0, 0}, p2{0, 0, 0};
    DCircles_Intersect(wa.pole, wa.maxdot, whole, whole, wb.pole, wb.maxdot, whole, whole, overlap,
                       count, p1, p2);
    if (overlap) fatal(" ERROR: Walls of rind may not overlap.");
    if (count == 0) continue;

    if (k == 2 || k == 5) {
      if (count != 2) continue;
      if (k == 2) {  // walls 1 and 2: west and east points
        const uvec& W = DDot(p1, east) <= DDot(p2, east) ? p1 : p2;
        const uvec& E = DDot(p1, east) <= DDot(p2, east) ? p2 : p1;
        if (link(3, true) == 0) {
          set_corner(3, true, W, 1);
          set_corner(1, false, W, 3);
        }
        if (link(3, false) == 0) {
          set_corner(3, false, E, 1);
          set_corner(1, true, E, 3);
        }
      } else {  // walls 3 and 4
        bool end_open = link(4, true) == 0, start_open = link(4, false) == 0;
        if (end_open && start_open) {
          const uvec& S = p1[0] <= p2[0] ? p1 : p2;
          const uvec& L = p1[0] <= p2[0] ? p2 : p1;
          set_corner(4, true, S, 2);
          set_corner(2, false, S, 4);
          set_corner(4, false, L, 2);
          set_corner(2, true, L, 4);
        } else if (end_open || start_open) {
          // One corner left to find (no pole cap: the slit walls meet at the cone's
          // pole and at its antipode). The corner is the meeting point on the projection
          // point's side; the other lies in the far cap that is cut away.
          const uvec& near = DDot(p1, q) >= DDot(p2, q) ? p1 : p2;
          set_corner(4, end_open, near, 2);
          set_corner(2, !end_open, near, 4);
        }
      }
      continue;
    }

    // One corner: the common point that lies best inside both reference half-spaces.
    auto score = [&](const uvec& x) {
      return std::min(DDot(x, wa.reference), DDot(x, wb.reference));
    };
    uvec taken = p1;
    double best = score(p1);
    if (count == 2) {
      double s2 = score(p2);
      if (std::fabs(best - s2) <= 1e-5) {
        if (DDot(p2, q) > DDot(p1, q)) {
          taken = p2;
          best = s2;
        }
      } else if (s2 > best) {
        taken = p2;
        best = s2;
      }
    }
    if (best < -1e-5) continue;
    switch (k) {
      case 0:  // walls 1, 3
        set_corner(3, true, taken, 4);
        set_corner(4, false, taken, 3);
        break;
      case 1:  // walls 1, 4
        set_corner(3, false, taken, 2);
        set_corner(2, true, taken, 3);
        break;
      case 3:  // walls 2, 3
        set_corner(1, false, taken, 4);
        set_corner(4, true, taken, 1);
        break;
      case 4:  // walls 2, 4
        set_corner(1, true, taken, 2);
        set_corner(2, false, taken, 1);
        break;
    }
  }
}

}  // namespace mp
