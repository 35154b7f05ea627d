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

Edge side_edge(const Element& el, const uvec& S, const uvec& C, const uvec& pole, double interval) {
  double m, gs, ge;
  uvec mid{S[0] + C[0], S[1] + C[1], S[2] + C[2]};
  el.speed(unit_of(mid), m, gs, ge);
  Edge e{};
  e.contour = false;
  e.level = (std::floor(m / interval) + 0.5) * interval;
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
  while (M < 0.999) {
    double f = std::min(0.999, M + 0.1);
    uvec X;
    double az;
    DPoint_on_Arc(P, Q, f, X, az);
    double sX, gs, ge;
    el.speed(X, sX, gs, ge);
    double b = along(gs, ge, az);
    double h = (f - M) * arc;
    double p0 = (sX - L) + (a - b) * h / 2, p1 = (sX - L) - (a - b) * h / 2;
    double low = std::min(L, sX), high = std::max(L, sX);
    if (p0 * p1 < 0.0) {
      double t = p0 / (p0 - p1);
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
    double F = M + (f - M) * w.cross_t[found];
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
    if (distinct(S, C)) w.add_edge(side_edge(el, S, C, side_pole, interval));
    S = C;
    M = F;
    L = level;
    threshold = 0.001;
  }
  if (distinct(S, Q)) w.add_edge(side_edge(el, S, Q, side_pole, interval));
}

// Traces the contours that enter at the side start points. False when one does not end.
bool trace_from_sides(const Element& el, double interval, double step, Work& w) {
  const int n = w.n_starts;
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
    int last_edge = 0;
    uvec S = current;
    Dir uS = u0;
    uvec X = current;
    for (int steps = 1;; ++steps) {
      if (steps > 1000) return false;
      X = step_on_level(el, current, d, step, level, s, gs, ge);
      char status = el.where(X, new_s);
      if (status == 'O') {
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
      double dot = uS.s * ux.s + uS.e * ux.e;
      if ((status == 'O' || dot <= 0.7071) && distinct(X, S)) {
        Edge e{};
        e.contour = true;
        e.level = level;
        e.use_count = 2;
        e.previous = last_edge;
        e.start = S;
        e.end = X;
        DCross_Great_Circles(S, uS.s, uS.e, X, e.pole);
        e.left_is_higher = lih;
        e.start_direction = uS;
        int number = w.add_edge(e);
        if (last_edge != 0) w.edge(last_edge).next = number;
        last_edge = number;
        if (status != 'O') {
          S = X;
          uS = ux;
        }
      }
      if (status == 'O') break;
      current = X;
      d = c;
      std::copy(new_s, new_s + 3, old_s);
    }
    w.starts[j].flag = true;
    // The contour's other end is (nearly) another start point: join the trace to it exactly.
    int nearest = -1;
    double best = 999.0;
    for (int k = 0; k < n; ++k) {
      if (k == j) continue;
      double d2 = chord2(w.starts[k].position, X);
      if (d2 < best) {
        best = d2;
        nearest = k;
      }
    }
    if (nearest >= 0 && last_edge != 0 && !w.starts[nearest].flag &&
        std::fabs(w.starts[nearest].level - level) < 0.1 * interval) {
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

// Descends (or climbs) from the start point by the speed gradient, dropping ring start
// points at each level passed; the centre is the last point reached.
void search_extremum(const Element& el, bool minimum, const uvec& from, double bound, double interval, double step,
                     double& J, double& I, Work& w, uvec& centre) {
  uvec current = from;
  double s, gs, ge;
  el.speed(current, s, gs, ge);
  double length = step;
  const int first_start = w.n_starts;
  const int steps = con::DCeiling_Int(20.0) + 8;
  for (int n = 1; n <= steps; ++n) {
    if (n > 20) length *= 0.6;
    uvec pole, X;
    mp::DTravel(con::DSafe_Atan2(ge, -gs), current, minimum ? -length : length, pole, X);
    double sx[3];
    if (el.where(X, sx) == 'O') {
      w.starts.resize(static_cast<std::size_t>(first_start));
      w.n_starts = first_start;
      centre = X;
      return;
    }
    double sX, gsX, geX;
    el.speed(X, sX, gsX, geX);
    auto add_ring = [&](double level) {
      double frac = sX != s ? (level - s) / (sX - s) : 1.0;
      uvec p;
      double az;
      DPoint_on_Arc(current, X, frac, p, az);
      double sp, gsp, gep;
      el.speed(p, sp, gsp, gep);
      double gaz = con::DSafe_Atan2(gep, -gsp);
      w.add_start({p, level, minimum ? gaz - half_pi : gaz + half_pi, minimum});
    };
    if (minimum) {
      if (sX <= bound - interval) {
        // (Not down to level 0: a speed of 0 is a point, not a ring.)
        for (long k = std::lround(bound / interval) - 1, last = std::max(1, con::DCeiling_Int(sX / interval)); k >= last;
             --k)
          add_ring(k * interval);
        bound = con::DCeiling_Int(sX / interval) * interval;
      }
      J = std::min(J, sX);
    } else {
      if (sX >= bound + interval) {
        for (long k = std::lround(bound / interval) + 1, last = con::DFloor_Int(sX / interval); k <= last; ++k)
          add_ring(k * interval);
        bound = con::DFloor_Int(sX / interval) * interval;
      }
      I = std::max(I, sX);
    }
    current = X;
    s = sX;
    gs = gsX;
    ge = geX;
  }
  centre = current;
}

// Traces the closed contours from the interior start points; a ring that leaves the
// element (or does not close) is dropped.
void trace_rings(const Element& el, double step, const uvec& centre_min, const uvec& centre_max, Work& w) {
  for (int j = 0; j < w.n_starts; ++j) {
    const Start_Point sp = w.starts[j];
    const uvec& centre = sp.flag ? centre_min : centre_max;
    const int before = w.n_edges;
    uvec current = sp.position, S = current;
    double d = sp.direction;
    Dir uS = dir_of(d);
    int last_edge = 0;
    double turned = 0.0;
    bool complete = false, dropped = false;
    for (int steps = 1; steps <= ring_steps && !complete; ++steps) {
      double s, gs, ge, sx[3];
      uvec X = step_on_level(el, current, d, step, sp.level, s, gs, ge);
      if (el.where(X, sx) == 'O') {
        dropped = true;
        break;
      }
      double c = con::DSafe_Atan2(gs, ge);
      Dir ux = dir_of(c);
      if (uS.s * ux.s + uS.e * ux.e < 0.0) {
        c += pi;
        ux = dir_of(c);
      }
      double dot = uS.s * ux.s + uS.e * ux.e;
      double turn = mp::DRelative_Compass(centre, current) - mp::DRelative_Compass(centre, X);
      if (turn > pi) turn -= two_pi;
      if (turn < -pi) turn += two_pi;
      turned += std::fabs(turn);
      complete = turned >= two_pi;
      if ((dot <= 0.939 || complete) && distinct(X, S)) {
        Edge e{};
        e.contour = true;
        e.level = sp.level;
        e.use_count = 1;
        e.previous = last_edge;
        e.start = S;
        e.end = X;
        DCross_Great_Circles(S, uS.s, uS.e, X, e.pole);
        e.left_is_higher = !sp.flag;
        e.start_direction = uS;
        int number = w.add_edge(e);
        if (last_edge != 0) w.edge(last_edge).next = number;
        last_edge = number;
        S = X;
        uS = ux;
      }
      current = X;
      d = c;
    }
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
  search_extremum(el, true, w.edge(low_edge).start, std::min(I, lowest_contour), interval, step, J, I, w, centre_min);
  search_extremum(el, false, w.edge(high_edge).start, std::max(J, highest_contour), interval, step, J, I, w,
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
