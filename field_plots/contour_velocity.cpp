// Band fills and contour lines of the speed of a velocity field on one spherical 3-node
// triangle. The velocity is linear in each node's local frame, so the speed is not: the
// levels are found along the sides, each contour is integrated across the element in short
// steps, closed contours round an interior minimum or maximum are found by a search from
// the edges, and the bands are closed from contour and side pieces.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "ai_writer/curves.h"
#include "console/con.h"
#include "field_plots/fp.h"
#include "field_plots/fp_contour.h"
#include "field_plots/vec3.h"

namespace fp {

namespace {

using mp::uvec;

constexpr double pi = 3.14159265358979;
constexpr double two_pi = 6.28318530717959;
constexpr double half_pi = 1.5707963267949;
constexpr int WorkSpace = 1000;
// Steps allowed to a closed contour round an interior extremum before it is given up (a
// ring of the element's size needs well under a hundred).
constexpr int ring_steps = 1000;

using vec3::cross;
using vec3::sub;
using vec3::unit_of;
double chord2(const uvec& a, const uvec& b) {
  double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// Points closer than this (chord about 1e-12 radian) bound no arc worth drawing: the pole
// of an arc between them would be lost to rounding.
bool distinct(const uvec& a, const uvec& b) { return chord2(a, b) > 1e-24; }

// The (south, east) unit direction of an azimuth.
struct Dir {
  double s, e;
};
Dir dir_of(double azimuth) { return {-std::cos(azimuth), std::sin(azimuth)}; }
// Higher speeds to the left of travel in direction d (seen from outside the sphere).
bool higher_left(const Dir& d, double gs, double ge) { return d.s * ge - d.e * gs > 0; }
// Derivative of the speed along azimuth az.
double along(double gs, double ge, double az) { return -gs * std::cos(az) + ge * std::sin(az); }

struct Start_Point {
  uvec position;
  double level;
  double direction;
  bool flag;  // side tracing: already used; interior tracing: ring round a minimum
};

struct Edge {
  bool contour;
  double level;  // contour level, or band value of a side piece
  int use_count;
  int previous, next;  // 1-based numbers in the edge list, 0 for none
  uvec start, end, pole;
  bool left_is_higher;
  Dir start_direction;  // where a contour piece set out from its start
  bool one_sided;       // a side lying on a level: it bounds only the band inside
};

// The work space: every call overwrites it from its start.
struct Work {
  std::vector<Start_Point> starts;
  std::vector<Edge> edges;
  std::vector<double> cross_t, cross_level;
  int n_starts = 0, n_edges = 0, n_cross = 0;
  void clear() {
    starts.clear();
    edges.clear();
    n_starts = n_edges = n_cross = 0;
  }
  void add_start(const Start_Point& p) {
    DNext_WorkSpace_Point(n_starts);
    starts.push_back(p);
  }
  int add_edge(const Edge& e) {
    DNext_WorkSpace_Point(n_edges);
    edges.push_back(e);
    return n_edges;
  }
  Edge& edge(int number) { return edges[static_cast<std::size_t>(number - 1)]; }
  void drop_edges_after(int count) {
    edges.resize(static_cast<std::size_t>(count));
    n_edges = count;
  }
};

Work& work() {
  static Work w;
  if (w.starts.capacity() == 0) {
    w.starts.reserve(WorkSpace);
    w.edges.reserve(WorkSpace);
    w.cross_t.reserve(WorkSpace);
    w.cross_level.reserve(WorkSpace);
  }
  return w;
}

// The element being contoured: its nodes, nodal velocities and cache key.
struct Element {
  int key;
  uvec n[3];
  double south[3], east[3];
  void speed(const uvec& p, double& s, double& gs, double& ge) const {
    gs = ge = 0;
    DVelocity_Size_in_3Node_Sphere(key, n[0], n[1], n[2], south[0], east[0], south[1], east[1], south[2], east[2], p,
                                   s, gs, ge);
  }
  char where(const uvec& p, double s[3]) const {
    char status;
    DSphere_Triangle_s123(key, n[0], n[1], n[2], p, status, s[0], s[1], s[2]);
    return status;
  }
};

// One integration step along azimuth d, pulled back onto the level by one Newton step.
uvec step_on_level(const Element& el, const uvec& current, double d, double length, double level, double& s,
                   double& gs, double& ge) {
  uvec pole, X;
  mp::DTravel(d, current, length, pole, X);
  el.speed(X, s, gs, ge);
  double g = std::hypot(gs, ge);
  if (s != level && g != 0.0) {
    mp::DTravel(con::DSafe_Atan2(ge, -gs), X, (level - s) / g, pole, X);
    el.speed(X, s, gs, ge);
  }
  return X;
}

// One step along the contour from `current` (direction d there), halved, down to 1/32 of the
// integration step, while the contour turns more than 20 degrees over it: a tight bend (the
// end of a narrow ring, a graze of a side) is followed, not cut across. `length` carries the
// step length from step to step and grows back where the contour runs straight; `taken` is
// the length of this step in integration steps.
uvec contour_step(const Element& el, const uvec& current, double d, double step, double& length, double level,
                  double& s, double& gs, double& ge, double& taken) {
  const Dir u = dir_of(d);
  for (;;) {
    const uvec X = step_on_level(el, current, d, length, level, s, gs, ge);
    const Dir v = dir_of(con::DSafe_Atan2(gs, ge));
    const double turn_cos = std::fabs(u.s * v.s + u.e * v.e);
    if (turn_cos >= 0.94 || length <= step / 32) {
      taken = length / step;
      if (turn_cos > 0.996) length = std::min(step, 2 * length);
      return X;
    }
    length *= 0.5;
  }
}

// A piece of a side from S to C; the speed at its middle widens J, I. Its band is the one
// beside the levels crossed at its ends (ends without a crossing pass NaN), on the side of
// the middle's speed; only a piece that meets no level, or levels two or more apart, takes
// the band of its middle. (A level that grazes the piece between its ends, too shallow for
// the walk to see, must not give it a band that no crossing bounds.)
Edge side_edge(const Element& el, const uvec& S, const uvec& C, const uvec& pole, double interval, double level_S,
               double level_C, double& J, double& I) {
  double m, gs, ge;
  uvec mid{S[0] + C[0], S[1] + C[1], S[2] + C[2]};
  el.speed(unit_of(mid), m, gs, ge);
  J = std::min(J, m);
  I = std::max(I, m);
  Edge e{};
  e.contour = false;
  const bool at_S = !std::isnan(level_S), at_C = !std::isnan(level_C);
  if (at_S && at_C && std::fabs(std::fabs(level_S - level_C) - interval) < 0.5 * interval) {
    e.level = 0.5 * (level_S + level_C);
  } else if ((at_S || at_C) && !(at_S && at_C && level_S != level_C)) {
    const double L = at_S ? level_S : level_C;
    e.level = m < L ? L - 0.5 * interval : L + 0.5 * interval;
  } else {
    e.level = (std::floor(m / interval) + 0.5) * interval;
  }
  e.use_count = 1;
  e.start = S;
  e.end = C;
  e.pole = pole;
  e.left_is_higher = true;
  return e;
}

// Finds the level crossings along side P-Q, adding the start points of the contours that
// enter there and the pieces of the side between them.
void walk_side(const Element& el, const uvec& P, const uvec& Q, const uvec& T, double interval, double& J,
               double& I, Work& w) {
  const double arc = mp::DArc(P, Q);
  double sP, gsP, geP, sQ, gsQ, geQ;
  el.speed(P, sP, gsP, geP);
  el.speed(Q, sQ, gsQ, geQ);
  double azP = mp::DRelative_Compass(P, Q);
  double azQ = pi + mp::DRelative_Compass(Q, P);
  double dP = along(gsP, geP, azP), dQ = along(gsQ, geQ, azQ);
  const uvec side_pole = unit_of(cross(P, Q));

  if (sP == sQ && std::fmod(sP, interval) == 0.0 && std::max(std::fabs(dP), std::fabs(dQ)) * arc < 0.01 * interval) {
    Edge e{};
    e.contour = true;
    e.level = sP;
    e.use_count = 1;
    e.start = P;
    e.end = Q;
    e.pole = side_pole;
    e.left_is_higher = along(gsQ, geQ, azQ - half_pi) >= 0.0;
    e.start_direction = dir_of(azP);
    e.one_sided = true;
    w.add_edge(e);
    return;
  }

  double threshold = 0.0;
  // (A speed of 0 is a minimum, not a line: no contour of level 0 starts there.)
  if (std::fmod(sP, interval) == 0.0 && sP > 0.0) {
    // Does the contour through the node enter the triangle (between the two sides at P)?
    double aT = mp::DRelative_Compass(P, T);
    double az = azP;
    if (aT > az) az += two_pi;
    double c = con::DSafe_Atan2(gsP, geP);
    if (aT > c) c += two_pi;
    bool inside = aT < c && c < az;
    if (!inside) {
      c -= pi;
      if (aT > c) c += two_pi;
      inside = aT < c && c < az;
    }
    if (inside) w.add_start({P, sP, c, false});
    threshold = 0.001;
  }

  uvec S = P;
  double M = 0.0, L = sP, a = dP;
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  // The level crossed at S, or none (a node off the levels).
  double level_S = std::fmod(sP, interval) == 0.0 && sP > 0.0 ? sP : none;
  // A crossing at side fraction F: a start point into the triangle and the side piece up to it.
  auto cross_at = [&](double F) {
    uvec C;
    double azC;
    DPoint_on_Arc(P, Q, F, C, azC);
    double sC, gsC, geC;
    el.speed(C, sC, gsC, geC);
    a = along(gsC, geC, azC);
    double level = std::floor(sC / interval + 0.5) * interval;
    double c = con::DSafe_Atan2(gsC, geC);
    // Into the triangle, which lies to the left of the side.
    if (!(std::cos(c) * std::cos(azC - half_pi) + std::sin(c) * std::sin(azC - half_pi) > 0.0)) c += pi;
    w.add_start({C, level, c, false});
    if (distinct(S, C)) w.add_edge(side_edge(el, S, C, side_pole, interval, level_S, level, J, I));
    S = C;
    level_S = level;
    M = F;
    L = level;
    threshold = 0.001;
  };
  while (M < 0.999) {
    double f = std::min(0.999, M + 0.1);
    uvec X;
    double az, sX, gs, ge, b, p0, p1;
    // The step is halved (down to 1/64 of its length) while the quadratic misses the speed
    // at its middle by more than a twentieth of the interval: near a zero of the velocity
    // the speed dips in a sharp cone, which one quadratic over the step would smooth over,
    // levels and all.
    for (;;) {
      DPoint_on_Arc(P, Q, f, X, az);
      el.speed(X, sX, gs, ge);
      b = along(gs, ge, az);
      const double h = (f - M) * arc;
      p0 = (sX - L) + (a - b) * h / 2;
      p1 = (sX - L) - (a - b) * h / 2;
      if (f - M <= 0.1 / 64) break;
      uvec mid_point;
      double mid_az, s_mid, gs_mid, ge_mid;
      DPoint_on_Arc(P, Q, 0.5 * (M + f), mid_point, mid_az);
      el.speed(mid_point, s_mid, gs_mid, ge_mid);
      if (std::fabs(s_mid - (L + 0.5 * p0 + 0.125 * (p1 - p0))) <= 0.05 * interval) break;
      f = M + 0.5 * (f - M);
    }
    double low = std::min(L, sX), high = std::max(L, sX);
    // (An extremum on a step end, where the speed turns at a node, is that end's: rounding
    // must not put one a hair inside and below a level the node lies on.)
    if (const double t = p0 / (p0 - p1); p0 * p1 < 0.0 && t > 1e-9 && t < 1 - 1e-9) {
      double e = L + p0 * t + (p1 - p0) * t * t / 2;
      low = std::min(low, e);
      high = std::max(high, e);
    }
    // Every speed seen on the side widens the element's range, the step ends included: an
    // extremum that falls on a step end is no interior one of either step, and a band
    // below the nodal minimum would otherwise never be filled.
    J = std::min(J, low);
    I = std::max(I, high);
    w.cross_t.clear();
    w.cross_level.clear();
    w.n_cross = 0;
    for (int j = con::DCeiling_Int(low / interval), last = con::DFloor_Int(high / interval); j <= last; ++j) {
      if (j == 0) continue;  // a speed never crosses 0, it can only touch it
      ai::Cubic_Roots r = ai::DSolve_Cubic(0.0, (p1 - p0) / 2, p0, L - j * interval);
      for (int i = 0; i < r.count; ++i) {
        DNext_WorkSpace_Point(w.n_cross);
        w.cross_t.push_back(r.x[i]);
        w.cross_level.push_back(j * interval);
      }
      if (j == last) break;
    }
    ai::DSort_Carry(w.cross_t, w.cross_level);
    int found = -1;
    for (int i = 0; i < w.n_cross; ++i) {
      double t = w.cross_t[i];
      if (t >= threshold && t <= 1.0 && p0 + (p1 - p0) * t != 0.0) {
        found = i;
        break;
      }
    }
    if (found < 0) {
      M = f;
      L = sX;
      a = b;
      threshold = 0.0;
      continue;
    }
    cross_at(M + (f - M) * w.cross_t[found]);
  }
  // The walk stops a thousandth short of the far node, whose own level (if it lies on one)
  // the next side takes. A level strictly between the speed there and the node's would
  // cross unseen and leave its contour with no end: it is put at its straight-line place.
  if (M < 1.0) {
    const double lo = std::min(L, sQ), hi = std::max(L, sQ), margin = 1e-5 * interval;
    for (int j = con::DCeiling_Int((lo + margin) / interval), last = con::DFloor_Int((hi - margin) / interval);
         j <= last; ++j) {
      const double level = j * interval;
      if (level > lo + margin && level < hi - margin && j != 0) cross_at(M + (1 - M) * (level - L) / (sQ - L));
      if (j == last) break;
    }
  }
  const double level_Q = std::fmod(sQ, interval) == 0.0 && sQ > 0.0 ? sQ : none;
  if (distinct(S, Q)) w.add_edge(side_edge(el, S, Q, side_pole, interval, level_S, level_Q, J, I));
}

// The contour chain being traced: each piece is a small circle that leaves its start S in
// the contour's direction there and ends on a later step point. A piece ends where the
// contour has turned far enough from its start direction, and also before its circle would
// stray from a step point passed on the way (by more than a small part of a step), which
// the turn alone misses where the curvature changes along the piece.
struct Chain {
  Chain(const Edge& piece_kind, Work& work, double fit_tolerance)
      : kind(piece_kind), w(work), tolerance(fit_tolerance) {}
  Edge kind;  // level, use count and side of the higher speeds of every piece
  Work& w;
  double tolerance;
  uvec S{};
  Dir uS{};
  int last_edge = 0;
  std::vector<uvec> passed;  // step points since S
  uvec last{};               // the last step point and the direction there
  Dir u_last{};

  void start(const uvec& p, const Dir& u) {
    S = last = p;
    uS = u_last = u;
    passed.clear();
  }
  bool fits(const uvec& X) const {
    if (passed.empty()) return true;
    uvec pole;
    DCross_Great_Circles(S, uS.s, uS.e, X, pole);
    const double r = mp::DArc(pole, S);
    for (const uvec& q : passed)
      if (std::fabs(mp::DArc(pole, q) - r) > tolerance) return false;
    return true;
  }
  void record(const uvec& X) {
    Edge e = kind;
    e.contour = true;
    e.previous = last_edge;
    e.start = S;
    e.end = X;
    DCross_Great_Circles(S, uS.s, uS.e, X, e.pole);
    e.start_direction = uS;
    const int number = w.add_edge(e);
    if (last_edge != 0) w.edge(last_edge).next = number;
    last_edge = number;
  }
  // Takes the step point X (direction ux there); a piece ends at it when `end_here`.
  // Returns whether a piece was recorded to X.
  bool step(const uvec& X, const Dir& ux, bool end_here) {
    if (!fits(X) && distinct(last, S)) {
      record(last);
      start(last, u_last);
    }
    const bool ended = end_here && distinct(X, S);
    if (ended) {
      record(X);
      start(X, ux);
    } else {
      passed.push_back(X);
      last = X;
      u_last = ux;
    }
    return ended;
  }
};

// Whether the chord from a to b passes p within `tolerance` (radians, about).
bool passes(const uvec& a, const uvec& b, const uvec& p, double tolerance) {
  const uvec ab = sub(b, a), ap = sub(p, a);
  const double L2 = mp::DDot(ab, ab);
  if (!(L2 > 0.0)) return false;
  const double t = mp::DDot(ap, ab) / L2;
  if (t < 0.0 || t > 1.0) return false;
  const uvec off{ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
  return mp::DDot(off, off) <= tolerance * tolerance;
}

// Traces the contours that enter at the side start points. False when one does not end.
bool trace_from_sides(const Element& el, double interval, double step, Work& w) {
  const int n = w.n_starts;
  // Whether the contour leaving each start has the higher speeds on its left: a trace can
  // end only at a start of its level from which its contour would run back the other way.
  std::vector<char> start_lih(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    double sk, gsk, gek;
    el.speed(w.starts[k].position, sk, gsk, gek);
    start_lih[k] = higher_left(dir_of(w.starts[k].direction), gsk, gek);
  }
  for (int j = 0; j < n; ++j) {
    if (w.starts[j].flag) continue;
    const double level = w.starts[j].level;
    uvec current = w.starts[j].position;
    double d = w.starts[j].direction;
    double old_s[3], new_s[3];
    el.where(current, old_s);
    double s, gs, ge;
    el.speed(current, s, gs, ge);
    const Dir u0 = dir_of(d);
    const bool lih = higher_left(u0, gs, ge);
    Edge kind{};
    kind.level = level;
    kind.use_count = 2;
    kind.left_is_higher = lih;
    Chain chain(kind, w, 0.02 * step);
    chain.start(current, u0);
    auto can_end = [&](int k) {
      return k != j && !w.starts[k].flag && std::fabs(w.starts[k].level - level) < 0.1 * interval &&
             static_cast<bool>(start_lih[k]) != lih;
    };
    uvec X = current;
    bool joined = false;
    double length = step, travelled = 0, taken = 0;
    for (;;) {
      if (travelled > 1000) return false;
      X = contour_step(el, current, d, step, length, level, s, gs, ge, taken);
      travelled += taken;
      char status = el.where(X, new_s);
      // Where the level grazes a side, the stretch of it outside may be shorter than a step,
      // and the step lands inside again: a step that passes the crossing where its contour
      // leaves ends there.
      for (int k = 0; k < n && status != 'O'; ++k)
        if (can_end(k) && passes(current, X, w.starts[k].position, 0.1 * step)) {
          X = w.starts[k].position;
          w.starts[k].flag = true;
          joined = true;
          status = 'O';
          el.speed(X, s, gs, ge);
        }
      if (status == 'O' && !joined) {
        double t = 1.0;
        for (int i = 0; i < 3; ++i)
          if (old_s[i] > new_s[i]) t = std::min(t, std::min(1.0, old_s[i] / (old_s[i] - new_s[i])));
        t = std::max(t, 0.0);  // a start a hair outside must not step backwards
        double az;
        DPoint_on_Arc(current, X, t, X, az);
        el.speed(X, s, gs, ge);
      }
      double c = con::DSafe_Atan2(gs, ge);
      Dir ux = dir_of(c);
      if (higher_left(ux, gs, ge) != lih) {
        c += pi;
        ux = dir_of(c);
      }
      const double dot = chain.uS.s * ux.s + chain.uS.e * ux.e;
      chain.step(X, ux, status == 'O' || dot <= 0.7071);
      if (status == 'O') break;
      current = X;
      d = c;
      std::copy(new_s, new_s + 3, old_s);
    }
    w.starts[j].flag = true;
    // The contour's other end is (nearly) another start point: join the trace to it exactly.
    // Only a start of this level from which the contour would run back with the higher
    // speeds on its other side can be that end: where a level grazes a side, the trace may
    // step over the short stretch outside, and the nearest start is then the graze's other
    // crossing, which belongs to another contour.
    int nearest = -1;
    double best = 999.0;
    for (int k = 0; k < n && !joined; ++k) {
      if (!can_end(k)) continue;
      double d2 = chord2(w.starts[k].position, X);
      if (d2 < best) {
        best = d2;
        nearest = k;
      }
    }
    const int last_edge = chain.last_edge;
    if (nearest >= 0 && last_edge != 0) {
      Edge& e = w.edge(last_edge);
      e.end = w.starts[nearest].position;
      w.starts[nearest].flag = true;
      DCross_Great_Circles(e.start, e.start_direction.s, e.start_direction.e, e.end, e.pole);
    }
  }
  return true;
}

// Draws edge e of an open level-5 path (first joining the path to the edge's start when a
// gap of the tracing leaves one).
void draw_edge(const Edge& e, uvec& current) {
  if (current != e.start) mp::DGreat_To_L45(e.start);
  // An arc to a point a rounding residue behind the current one would run the whole circle
  // round instead of none of it.
  if (distinct(e.start, e.end)) mp::DSmall_To_L45(e.pole, e.end);
  current = e.end;
}

void reverse(Edge& e) {
  std::swap(e.start, e.end);
  std::swap(e.previous, e.next);
  e.left_is_higher = !e.left_is_higher;
  e.pole = {-e.pole[0], -e.pole[1], -e.pole[2]};
}

void fill_bands(double J, double I, double interval, double mid, bool low_is_blue, Work& w) {
  std::vector<char> selected(static_cast<std::size_t>(w.n_edges) + 1, 0);
  for (int b = con::DFloor_Int(J / interval), last = con::DCeiling_Int(I / interval) - 1; b <= last; ++b) {
    const double v = (b + 0.5) * interval;
    DSet_Fill_by_Value(v, interval, mid, low_is_blue);
    int count = 0;
    for (int i = 1; i <= w.n_edges; ++i) {
      Edge& e = w.edge(i);
      selected[i] = std::fabs(e.level - v) <= 0.75 * interval && e.use_count > 0;
      // (Taken by the band outside, it would be missing from the band inside.)
      if (e.one_sided && (v > e.level) != e.left_is_higher) selected[i] = 0;
      if (!selected[i]) continue;
      ++count;
      if (e.contour && ((v > e.level && !e.left_is_higher) || (v < e.level && e.left_is_higher))) reverse(e);
    }
    while (count > 0) {
      int first = 1;
      while (!selected[first]) ++first;
      const uvec first_point = w.edge(first).start;
      mp::DNew_L45_Path(5, first_point);
      uvec current = first_point;
      int e = first;
      for (;;) {
        Edge& edge = w.edge(e);
        draw_edge(edge, current);
        --edge.use_count;
        selected[e] = 0;
        --count;
        if (edge.next != 0 && selected[edge.next]) {
          e = edge.next;
          continue;
        }
        int best = 0;
        double best_d = chord2(current, first_point);
        for (int i = 1; i <= w.n_edges; ++i) {
          if (!selected[i] || w.edge(i).previous != 0) continue;
          double d2 = chord2(current, w.edge(i).start);
          if (d2 < best_d) {
            best_d = d2;
            best = i;
          }
        }
        if (best == 0) break;
        e = best;
      }
      mp::DEnd_L45_Path(true, false, true, false);
    }
    if (b == last) break;
  }
}

void stroke_edges(int from, double interval, double mid, bool low_is_blue, Work& w) {
  for (int i = from; i <= w.n_edges; ++i) {
    const Edge& e = w.edge(i);
    if (!e.contour) continue;
    DSet_Stroke_by_Value(e.level, interval, mid, low_is_blue);
    mp::DNew_L45_Path(5, e.start);
    mp::DSmall_To_L45(e.pole, e.end);
    mp::DEnd_L45_Path(false, true, false, false);
  }
}

// Where the search for an interior extremum sets out from an edge: a contour edge's start;
// on a side piece the lowest (highest) of points along it, moved a hair into the element.
// The piece's start is a crossing, where the way down (up) may lead straight out of the
// element, and the search would then give up on a minimum (maximum) that is there.
uvec search_start(const Element& el, const Edge& e, bool minimum) {
  if (e.contour) return e.start;
  uvec best = e.start;
  double best_speed = 0;
  for (int i = 0; i <= 16; ++i) {
    uvec p;
    double az, sp, gs, ge;
    DPoint_on_Arc(e.start, e.end, i / 16.0, p, az);
    el.speed(p, sp, gs, ge);
    if (i == 0 || (minimum ? sp < best_speed : sp > best_speed)) {
      best = p;
      best_speed = sp;
    }
  }
  const uvec centroid = unit_of({el.n[0][0] + el.n[1][0] + el.n[2][0], el.n[0][1] + el.n[1][1] + el.n[2][1],
                                 el.n[0][2] + el.n[1][2] + el.n[2][2]});
  uvec p;
  double az;
  DPoint_on_Arc(best, centroid, 1e-3, p, az);
  return p;
}

// Descends (or climbs) by the speed gradient from `from`, in steps that shrink toward the
// end; `end` is the point reached. False when the way leaves the element (`end` is then
// the point outside). Every speed met widens J (I).
bool descend(const Element& el, bool minimum, const uvec& from, double step, double& J, double& I, uvec& end) {
  uvec current = from;
  double s, gs, ge;
  el.speed(current, s, gs, ge);
  double length = step;
  const int steps = con::DCeiling_Int(20.0) + 8;
  for (int n = 1; n <= steps; ++n) {
    if (n > 20) length *= 0.6;
    uvec pole, X;
    mp::DTravel(con::DSafe_Atan2(ge, -gs), current, minimum ? -length : length, pole, X);
    double sx[3];
    if (el.where(X, sx) == 'O') {
      end = X;
      return false;
    }
    el.speed(X, s, gs, ge);
    J = std::min(J, s);
    I = std::max(I, s);
    current = X;
  }
  end = current;
  return true;
}

// Finds an interior minimum (maximum) and adds a ring start point for every level between
// it and `bound` (exclusive), the lowest (highest) level the sides leave to it. The search
// sets out from `from`, on the lowest (highest) edge; where that way leaves the element it
// sets out again from the lowest (highest) of a grid of points inside, since a way down
// from a side may run out of the element past a minimum that is there all the same. Each
// ring starts where the arc from the centre out to `outer` (an end of that edge, at or
// beyond every ring's level) first meets its level (the speed along it sampled, then the
// crossing halved down), so it does not matter by which way the centre was reached. No
// extremum inside: no ring, the centre the point outside.
void search_extremum(const Element& el, bool minimum, const uvec& from, const uvec& outer, double bound,
                     double interval, double step, double& J, double& I, Work& w, uvec& centre) {
  if (!descend(el, minimum, from, step, J, I, centre)) {
    uvec best = from;
    double best_speed = 0;
    bool any = false;
    for (int i = 1; i < 10; ++i)
      for (int j = 1; i + j < 10; ++j) {
        const double a = i / 10.0, b = j / 10.0, c = 1 - a - b;
        const uvec p = unit_of({a * el.n[0][0] + b * el.n[1][0] + c * el.n[2][0],
                                a * el.n[0][1] + b * el.n[1][1] + c * el.n[2][1],
                                a * el.n[0][2] + b * el.n[1][2] + c * el.n[2][2]});
        double sp, gs, ge;
        el.speed(p, sp, gs, ge);
        if (!any || (minimum ? sp < best_speed : sp > best_speed)) {
          best = p;
          best_speed = sp;
          any = true;
        }
      }
    if (!descend(el, minimum, best, step, J, I, centre)) return;
  }
  double s_centre, gs, ge;
  el.speed(centre, s_centre, gs, ge);
  // (Not down to level 0: a speed of 0 is a point, not a ring.)
  const long first = minimum ? std::lround(bound / interval) - 1 : std::lround(bound / interval) + 1;
  const long last = minimum ? std::max(1, con::DCeiling_Int(s_centre / interval)) : con::DFloor_Int(s_centre / interval);
  if (minimum ? first < last : first > last) return;
  constexpr int samples = 64;
  std::vector<double> along(samples + 1);
  for (int i = 0; i <= samples; ++i) {
    uvec p;
    double az;
    DPoint_on_Arc(centre, outer, static_cast<double>(i) / samples, p, az);
    el.speed(p, along[i], gs, ge);
  }
  for (long k = first; minimum ? k >= last : k <= last; k += minimum ? -1 : 1) {
    const double level = k * interval;
    auto beyond = [&](double sp) { return minimum ? sp >= level : sp <= level; };
    int i = 1;
    while (i <= samples && !beyond(along[i])) ++i;
    if (i > samples) continue;
    double t0 = static_cast<double>(i - 1) / samples, t1 = static_cast<double>(i) / samples;
    uvec p;
    double az, sp;
    for (int halving = 0; halving < 30; ++halving) {
      const double tm = 0.5 * (t0 + t1);
      DPoint_on_Arc(centre, outer, tm, p, az);
      el.speed(p, sp, gs, ge);
      (beyond(sp) ? t1 : t0) = tm;
    }
    DPoint_on_Arc(centre, outer, t1, p, az);
    el.speed(p, sp, gs, ge);
    const double gaz = con::DSafe_Atan2(ge, -gs);
    w.add_start({p, level, minimum ? gaz - half_pi : gaz + half_pi, minimum});
  }
}

// Traces the closed contours from the interior start points; a ring that does not close is
// dropped. A ring level crosses no side (the side walk found none), so a ring that steps
// out of the element is one that grazes a side too closely for the walk to see: it is
// traced on round the graze, a hair outside, unless it stays out for more than a few
// steps, when it is no ring of this element and is dropped.
void trace_rings(const Element& el, double step, const uvec& centre_min, const uvec& centre_max, Work& w) {
  for (int j = 0; j < w.n_starts; ++j) {
    const Start_Point sp = w.starts[j];
    const uvec& centre = sp.flag ? centre_min : centre_max;
    const int before = w.n_edges;
    uvec current = sp.position;
    double d = sp.direction;
    Edge kind{};
    kind.level = sp.level;
    kind.use_count = 1;
    kind.left_is_higher = !sp.flag;
    Chain chain(kind, w, 0.02 * step);
    chain.start(current, dir_of(d));
    double turned = 0.0;
    bool complete = false, dropped = false;
    double length = step, travelled = 0, taken = 0, outside = 0;
    while (travelled <= ring_steps && !complete) {
      double s, gs, ge, sx[3];
      const uvec X = contour_step(el, current, d, step, length, sp.level, s, gs, ge, taken);
      travelled += taken;
      if (el.where(X, sx) == 'O' && (outside += taken) > 3) {
        dropped = true;
        break;
      }
      double c = con::DSafe_Atan2(gs, ge);
      Dir ux = dir_of(c);
      if (chain.uS.s * ux.s + chain.uS.e * ux.e < 0.0) {
        c += pi;
        ux = dir_of(c);
      }
      const double dot = chain.uS.s * ux.s + chain.uS.e * ux.e;
      double turn = mp::DRelative_Compass(centre, current) - mp::DRelative_Compass(centre, X);
      if (turn > pi) turn -= two_pi;
      if (turn < -pi) turn += two_pi;
      turned += std::fabs(turn);
      complete = turned >= two_pi;
      chain.step(X, ux, dot <= 0.939 || complete);
      current = X;
      d = c;
    }
    const int last_edge = chain.last_edge;
    if (dropped || !complete || last_edge == 0) {
      w.drop_edges_after(before);
      continue;
    }
    // Close the ring on its first point.
    Edge& e = w.edge(last_edge);
    if (e.start != sp.position) {
      e.end = sp.position;
      DCross_Great_Circles(e.start, e.start_direction.s, e.start_direction.e, e.end, e.pole);
    }
  }
}

void fill_rings(int from, double interval, double mid, bool low_is_blue, Work& w) {
  for (int i = from; i <= w.n_edges; ++i) {
    if (w.edge(i).previous != 0) continue;
    const Edge& head = w.edge(i);
    double v = head.left_is_higher ? head.level + 0.5 * interval : head.level - 0.5 * interval;
    DSet_Fill_by_Value(v, interval, mid, low_is_blue);
    mp::DNew_L45_Path(5, head.start);
    uvec current = head.start;
    for (int e = i; e != 0; e = w.edge(e).next) draw_edge(w.edge(e), current);
    mp::DEnd_L45_Path(true, false, true, false);
  }
}

// One element, its count already taken.
void contour_element(const uvec& node1, const uvec& node2, const uvec& node3, double south1, double east1,
                     double south2, double east2, double south3, double east3, double& running_min,
                     double& running_max, double contour_interval, double midspectrum_value, bool low_is_blue,
                     int group) {
  const Contour_State& st = contour_state();
  if (south1 == 0 && east1 == 0 && south2 == 0 && east2 == 0 && south3 == 0 && east3 == 0) {
    DContour_3Node_Scalar_on_Sphere(node1, node2, node3, 0.0, 0.0, 0.0, running_min, running_max, contour_interval,
                                    midspectrum_value, low_is_blue, group);
    return;
  }
  const double speeds[3] = {std::hypot(south1, east1), std::hypot(south2, east2), std::hypot(south3, east3)};
  double J = std::min({speeds[0], speeds[1], speeds[2]}), I = std::max({speeds[0], speeds[1], speeds[2]});
  if (contour_interval >= I) {
    DContour_3Node_Scalar_on_Sphere(node1, node2, node3, speeds[0], speeds[1], speeds[2], running_min, running_max,
                                    contour_interval, midspectrum_value, low_is_blue, group);
    return;
  }
  const double interval = contour_interval;
  if (interval <= 0.0) ai::fatal(" ERROR: Positive contour interval required for Contour_3Node_Sphere_Velocity.");
  const Element el{st.mt_element_count, {node1, node2, node3}, {south1, south2, south3}, {east1, east2, east3}};
  {
    double s[3];
    el.where(node1, s);  // refuses clockwise or flat nodes before anything else
  }
  Work& w = work();
  w.clear();
  const double step = 0.05 * mp::DArc(node3, node1);

  for (int r = 0; r < 3; ++r) walk_side(el, el.n[r], el.n[(r + 1) % 3], el.n[(r + 2) % 3], interval, J, I, w);

  if (!trace_from_sides(el, interval, step, w)) {
    con::write("(' ')");
    con::write("(' ERROR: Integration of contour failed in element ',I6)", st.mt_element_count);
    con::write("(' This element will not be colored/shaded/contoured.')");
    con::write("(' This is not a problem unless the element is in the map window.')");
    con::write("(' If it is, and there is a hole in the map, I suggest')");
    con::write("(' that next time you use the bitmap option for this mosaic.')");
    con::DPause_for_Enter();
    return;
  }

  const bool fills = group == 0 || group == 1, lines = group == 0 || group == 2;
  if (fills) fill_bands(J, I, interval, midspectrum_value, low_is_blue, w);
  if (lines) stroke_edges(1, interval, midspectrum_value, low_is_blue, w);

  // Interior extrema, searched from the lowest and the highest of the element's edges.
  w.starts.clear();
  w.n_starts = 0;
  int low_edge = 1, high_edge = 1;
  double lowest_contour = I, highest_contour = J;
  for (int i = 1; i <= w.n_edges; ++i) {
    const Edge& e = w.edge(i);
    if (e.level < w.edge(low_edge).level) low_edge = i;
    if (e.level > w.edge(high_edge).level) high_edge = i;
    if (e.contour) {
      lowest_contour = std::min(lowest_contour, e.level);
      highest_contour = std::max(highest_contour, e.level);
    }
  }
  uvec centre_min{}, centre_max{};
  // The end of an edge farther from the extremum in speed.
  auto outer_end = [&](const Edge& e, bool minimum) {
    double s1, s2, gs, ge;
    el.speed(e.start, s1, gs, ge);
    el.speed(e.end, s2, gs, ge);
    return (minimum ? s2 > s1 : s2 < s1) ? e.end : e.start;
  };
  search_extremum(el, true, search_start(el, w.edge(low_edge), true), outer_end(w.edge(low_edge), true),
                  std::min(I, lowest_contour), interval, step, J, I, w, centre_min);
  search_extremum(el, false, search_start(el, w.edge(high_edge), false), outer_end(w.edge(high_edge), false),
                  std::max(J, highest_contour), interval, step, J, I, w,
                  centre_max);
  const int first_ring_edge = w.n_edges + 1;
  trace_rings(el, step, centre_min, centre_max, w);
  if (fills) fill_rings(first_ring_edge, interval, midspectrum_value, low_is_blue, w);
  if (lines) stroke_edges(first_ring_edge, interval, midspectrum_value, low_is_blue, w);

  running_min = std::min(running_min, J);
  running_max = std::max(running_max, I);
}

}  // namespace

void Contour_3Node_Sphere_Velocity(const uvec& node1, const uvec& node2, const uvec& node3, double south1,
                                   double east1, double south2, double east2, double south3, double east3,
                                   double& running_min, double& running_max, double contour_interval,
                                   double midspectrum_value, bool low_is_blue, int group) {
  ++contour_state().mt_element_count;
  const double s = contour_scale({south1, east1, south2, east2, south3, east3, contour_interval});
  if (s == 1) {
    contour_element(node1, node2, node3, south1, east1, south2, east2, south3, east3, running_min, running_max,
                    contour_interval, midspectrum_value, low_is_blue, group);
    return;
  }
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  contour_element(node1, node2, node3, south1 * s, east1 * s, south2 * s, east2 * s, south3 * s, east3 * s, lo, hi,
                  contour_interval * s, midspectrum_value * s, low_is_blue, group);
  if (lo <= hi) {
    running_min = std::min(running_min, lo / s);
    running_max = std::max(running_max, hi / s);
  }
}

void DVelocity_Size_in_3Node_Sphere(int element, const uvec& node1, const uvec& node2, const uvec& node3,
                                    double south1, double east1, double south2, double east2, double south3,
                                    double east3, const uvec& point, double& speed, double& grad_south,
                                    double& grad_east) {
  const uvec P = unit_of(point);
  const double rho = std::sqrt(P[0] * P[0] + P[1] * P[1]);
  if (rho == 0.0) ai::fatal(" ERROR: r_ = N or S pole in DVelocity_Size_in_3Node_Sphere.");
  const double comp[3][2] = {{south1, east1}, {south2, east2}, {south3, east3}};
  const uvec* nodes[3] = {&node1, &node2, &node3};
  Nodal_Weights W;
  DNodal_Functions_Sphere_B(element, node1, node2, node3, P, W);
  double v[2] = {0, 0};
  int at_node = -1;
  for (int j = 0; j < 3; ++j)
    if (point == *nodes[j]) at_node = j;
  if (at_node >= 0) {
    v[0] = comp[at_node][0];
    v[1] = comp[at_node][1];
  } else {
    for (int b = 0; b < 2; ++b)
      for (int j = 0; j < 3; ++j)
        for (int a = 0; a < 2; ++a) v[b] += W[j][a][b] * comp[j][a];
  }
  speed = std::hypot(v[0], v[1]);
  if (speed == 0.0) {
    speed = 0.0;
    return;
  }
  Nodal_Derivatives D;
  DNodal_Functions_Sphere(element, node1, node2, node3, P, D);
  double dt[2] = {0, 0}, dp[2] = {0, 0};
  for (int b = 0; b < 2; ++b)
    for (int j = 0; j < 3; ++j)
      for (int a = 0; a < 2; ++a) {
        dt[b] += D[j][a][b][0] * comp[j][a];
        dp[b] += D[j][a][b][1] * comp[j][a];
      }
  grad_south = (v[0] * dt[0] + v[1] * dt[1]) / speed;
  grad_east = (v[0] * dp[0] + v[1] * dp[1]) / (speed * rho);
}

void DSphere_Triangle_s123(int element, const uvec& node1, const uvec& node2, const uvec& node3, const uvec& point,
                           char& status, double& s1, double& s2, double& s3) {
  Plane_Cache& c = contour_state().s123;
  if (!c.valid || c.key != element) {
    uvec normal, north, east;
    double distance;
    // The plane of the nodes, refusing clockwise ones with the node list.
    DSet_Sphere_2_Plane(node1, node2, node3, normal, distance, north, east);
    uvec area = cross(sub(node2, node1), sub(node3, node2));
    uvec sum{node1[0] + node2[0] + node3[0], node1[1] + node2[1] + node3[1], node1[2] + node2[2] + node3[2]};
    if (!(mp::DDot(sum, area) > 0.0)) ai::fatal(" ERROR: Spherical triangle has non-positive area.");
    c.valid = true;
    c.key = element;
    c.node = {node1, node2, node3};
    c.normal = normal;
    c.distance = distance;
    c.twice_area = mp::DVec_Length(area);
  }
  double b = mp::DDot(point, c.normal);
  if (b <= 0.0) {
    s1 = -444.0;
    s2 = -555.0;
  } else {
    double f = c.distance / b;
    uvec q{f * point[0], f * point[1], f * point[2]};
    uvec x1 = cross(sub(c.node[2], c.node[1]), sub(q, c.node[1]));
    uvec x2 = cross(sub(c.node[0], c.node[2]), sub(q, c.node[2]));
    s1 = mp::DVec_Length(x1) / c.twice_area;
    if (mp::DDot(x1, c.normal) < 0.0) s1 = -s1;
    s2 = mp::DVec_Length(x2) / c.twice_area;
    if (mp::DDot(x2, c.normal) < 0.0) s2 = -s2;
  }
  s3 = 1.0 - s1 - s2;
  auto out = [](double s) { return s < 0.0 || s > 1.0; };
  auto edge = [](double s) { return s == 0.0 || s == 1.0; };
  if (out(s1) || out(s2) || out(s3)) status = 'O';
  else if (edge(s1) || edge(s2) || edge(s3)) status = 'B';
  else status = 'I';
}

void DPoint_on_Arc(const uvec& a, const uvec& b, double t, uvec& point, double& azimuth) {
  const uvec b_copy = b;
  const uvec a_copy = a;
  double a0 = mp::DRelative_Compass(a_copy, b_copy);
  uvec pole;
  mp::DTravel(a0, a_copy, t * mp::DArc(a_copy, b_copy), pole, point);
  if (t >= 0.5) azimuth = pi + mp::DRelative_Compass(point, a_copy);
  else azimuth = mp::DRelative_Compass(point, b_copy);
}

void DCross_Great_Circles(const uvec& p1, double south, double east, const uvec& p2, uvec& pole) {
  double az = con::DSafe_Atan2(east, -south);
  double h1 = az - half_pi;
  double h2 = pi + mp::DRelative_Compass(p2, p1) - (az - mp::DRelative_Compass(p1, p2)) - half_pi;
  uvec pole1, pole2, to;
  mp::DTravel(h1, p1, half_pi, pole1, to);
  mp::DTravel(h2, p2, half_pi, pole2, to);
  mp::DMake_Uvec(cross(pole1, pole2), pole);
}

void DNext_WorkSpace_Point(int& count) {
  if (count >= WorkSpace) {
    con::write("(' ERROR: Space exhausted in Contour_3Node_Sphere_Velocity;')");
    con::write("('        increase parameter WorkSpace, or increase contour_interval.')");
    con::Traceback();
  }
  ++count;
}

}  // namespace fp
