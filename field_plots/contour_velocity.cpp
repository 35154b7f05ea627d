// Band fills and contour lines of the speed of a velocity field on one spherical 3-node
// triangle. The velocity is linear in each node's local frame, so the speed is not: the
// levels are found along the sides, each contour is integrated across the element in short
// steps, closed contours round an interior minimum or maximum are found by a search from
// the edges, and the bands are closed from contour and side pieces.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/contour_core.h"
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
// Steps and pieces allowed to a closed contour round an interior extremum before it is given
// up (a ring of the element's size needs well under a hundred steps and some tens of pieces).
constexpr int ring_steps = 1000;
constexpr int ring_pieces = 300;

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
// integration step, while the contour turns more than 20 degrees over it or the pull back
// leaves the step point off its level by more than a hundredth of the interval: a tight bend
// (the end of a narrow loop, a graze of a side) is followed, not cut across. Past the sharp
// end of a narrow loop the level lies farther off than one pull back reaches, and the point
// stays off it however little the direction there turns. `length` carries the step length
// from step to step and grows back where the contour runs straight; `taken` is the length of
// this step in integration steps.
uvec contour_step(const Element& el, const uvec& current, double d, double step, double& length, double level,
                  double interval, double& s, double& gs, double& ge, double& taken) {
  const Dir u = dir_of(d);
  for (;;) {
    const uvec X = step_on_level(el, current, d, length, level, s, gs, ge);
    const Dir v = dir_of(con::DSafe_Atan2(gs, ge));
    const double turn_cos = std::fabs(u.s * v.s + u.e * v.e);
    if ((turn_cos >= 0.94 && std::fabs(s - level) <= 0.01 * interval) || length <= step / 32) {
      taken = length / step;
      if (turn_cos > 0.996) length = std::min(step, 2 * length);
      return X;
    }
    length *= 0.5;
  }
}

// A piece of a side from S to C in the band `band` (NaN: the band of the speed at its middle);
// the speed at its middle widens J, I.
Edge side_edge(const Element& el, const uvec& S, const uvec& C, const uvec& pole, double interval, double band,
               double& J, double& I) {
  double m, gs, ge;
  uvec mid{S[0] + C[0], S[1] + C[1], S[2] + C[2]};
  el.speed(unit_of(mid), m, gs, ge);
  J = std::min(J, m);
  I = std::max(I, m);
  Edge e{};
  e.contour = false;
  e.level = std::isnan(band) ? (std::floor(m / interval) + 0.5) * interval : band;
  e.use_count = 1;
  e.start = S;
  e.end = C;
  e.pole = pole;
  e.left_is_higher = true;
  return e;
}

// The speed along a side, exactly. With q = P + u (Q - P) on the chord, the interpolated
// velocity is a linear map M of q, and the speed at the point q / |q| is |q x Mq| / |q|^2;
// so |q x Mq|^2 - level^2 |q|^4 is a quartic in u whose roots in (0, 1) are the level's
// crossings. They are found between the turning points of the quartic (those of its cubic
// derivative lie between the roots of its quadratic second derivative), so a level that
// grazes the side is seen however shallow the graze, and each crossing is known to rise or
// fall along the side without asking the gradient.
struct Side_Speed {
  double F[5];  // |q x Mq|^2 by powers of u
  double B[3];  // |q|^2

  Side_Speed(const Element& el, const uvec& P, const uvec& Q) {
    const uvec p = unit_of(P), d = sub(unit_of(Q), p);
    uvec u[3];
    for (int j = 0; j < 3; ++j) u[j] = unit_of(el.n[j]);
    uvec Mp{0, 0, 0}, Md{0, 0, 0};
    for (int j = 0; j < 3; ++j) {
      const uvec kl = cross(u[(j + 1) % 3], u[(j + 2) % 3]);
      const double den = mp::DDot(u[j], kl);
      uvec south, east;
      mp::DLocal_Theta(u[j], south);
      mp::DLocal_Phi(u[j], east);
      const double np = mp::DDot(p, kl) / den, nd = mp::DDot(d, kl) / den;
      for (int k = 0; k < 3; ++k) {
        const double W = el.south[j] * south[k] + el.east[j] * east[k];
        Mp[k] += np * W;
        Md[k] += nd * W;
      }
    }
    const uvec a = cross(p, Mp), b1 = cross(p, Md), b2 = cross(d, Mp), c = cross(d, Md);
    const uvec b{b1[0] + b2[0], b1[1] + b2[1], b1[2] + b2[2]};
    F[0] = mp::DDot(a, a);
    F[1] = 2 * mp::DDot(a, b);
    F[2] = mp::DDot(b, b) + 2 * mp::DDot(a, c);
    F[3] = 2 * mp::DDot(b, c);
    F[4] = mp::DDot(c, c);
    B[0] = mp::DDot(p, p);
    B[1] = 2 * mp::DDot(p, d);
    B[2] = mp::DDot(d, d);
  }

  // The quartic of `level` by powers of u.
  std::array<double, 5> of_level(double level) const {
    const double L2 = level * level;
    return {F[0] - L2 * B[0] * B[0], F[1] - L2 * 2 * B[0] * B[1], F[2] - L2 * (B[1] * B[1] + 2 * B[0] * B[2]),
            F[3] - L2 * 2 * B[1] * B[2], F[4] - L2 * B[2] * B[2]};
  }
  static double value(const std::array<double, 5>& g, double u) {
    return (((g[4] * u + g[3]) * u + g[2]) * u + g[1]) * u + g[0];
  }
  static double slope(const std::array<double, 5>& g, double u) {
    return ((4 * g[4] * u + 3 * g[3]) * u + 2 * g[2]) * u + g[1];
  }
};

int sign_of(double x) { return (x > 0) - (x < 0); }

// The level a node's speed lies on, or NaN. A speed a rounding residue off a level is on it:
// the contour through the node must not be found as a crossing of one side a hair away.
// (A speed of 0 is a minimum, not a line: no contour of level 0 starts there.)
double node_level(double s, double interval) {
  const double level = std::round(s / interval) * interval;
  return level > 0.0 && std::fabs(s - level) <= 1e-12 * interval ? level : std::numeric_limits<double>::quiet_NaN();
}

// The u in [a, b] where f, of sign `sa` at a and the other sign at b, changes sign.
template <class Fn>
double bisect(const Fn& f, double a, double b, int sa) {
  for (int i = 0; i < 200 && a < b; ++i) {
    const double m = 0.5 * (a + b);
    if (m <= a || m >= b) break;
    (sign_of(f(m)) == sa ? a : b) = m;
  }
  return 0.5 * (a + b);
}

struct Side_Crossing {
  double u, level;
  bool rising;  // the speed rises through the level going from P to Q
};

// The crossings of `level` on the side, given the signs of speed - level at P and Q (0 at a
// node on the level, which is no crossing of the side).
void crossings_of(const Side_Speed& side, double level, int sign_P, int sign_Q, std::vector<Side_Crossing>& out,
                  Work& w) {
  const std::array<double, 5> g = side.of_level(level);
  // Where the slope turns: the roots of the second derivative split [0, 1] into pieces on
  // which the slope is monotone, so each holds at most one turning point.
  std::vector<double> cuts{0.0};
  {
    const double A = 12 * g[4], B = 6 * g[3], C = 2 * g[2];
    std::vector<double> r;
    if (A != 0.0) {
      const double D = B * B - 4 * A * C;
      if (D > 0.0) {
        const double q = -0.5 * (B + std::copysign(std::sqrt(D), B));
        r.push_back(q / A);
        if (q != 0.0) r.push_back(C / q);
      }
    } else if (B != 0.0) {
      r.push_back(-C / B);
    }
    std::sort(r.begin(), r.end());
    for (double x : r)
      if (x > 0.0 && x < 1.0) cuts.push_back(x);
    cuts.push_back(1.0);
  }
  std::vector<double> turns{0.0};
  auto g1 = [&](double u) { return Side_Speed::slope(g, u); };
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const int sa = sign_of(g1(cuts[i])), sb = sign_of(g1(cuts[i + 1]));
    if (sa != 0 && sb != 0 && sa != sb) turns.push_back(bisect(g1, cuts[i], cuts[i + 1], sa));
  }
  turns.push_back(1.0);
  auto g0 = [&](double u) { return Side_Speed::value(g, u); };
  for (std::size_t i = 0; i + 1 < turns.size(); ++i) {
    const double a = turns[i], b = turns[i + 1];
    const int sa = a == 0.0 ? sign_P : sign_of(g0(a)), sb = b == 1.0 ? sign_Q : sign_of(g0(b));
    if (sa == 0 || sb == 0 || sa == sb) continue;
    DNext_WorkSpace_Point(w.n_cross);
    out.push_back({bisect(g0, a, b, sa), level, sb > 0});
  }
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

  const Side_Speed side(el, P, Q);
  // Every level up to one above the highest speed sampled along the side: the speed has
  // no sharp peak (it may dip sharply, toward a zero of the velocity, but not rise so).
  // The speeds sampled widen J, I too: an extremum of the side is no interior one.
  double high = std::max(sP, sQ), low = std::min(sP, sQ);
  J = std::min(J, low);
  I = std::max(I, high);
  for (int i = 1; i < 32; ++i) {
    const double u = i / 32.0, b = (side.B[2] * u + side.B[1]) * u + side.B[0];
    const double f = (((side.F[4] * u + side.F[3]) * u + side.F[2]) * u + side.F[1]) * u + side.F[0];
    const double s = std::sqrt(std::max(f, 0.0)) / b;
    high = std::max(high, s);
    low = std::min(low, s);
    J = std::min(J, s);
    I = std::max(I, s);
  }
  // A side lies on a level only where its speed stays there to a rounding residue. One that
  // leaves the level by however little lies in the band on that side, and in an element
  // whose speed barely varies that band may take a good part of it: the side is walked, and
  // the level through its nodes traced.
  if (sP == sQ && std::fmod(sP, interval) == 0.0 && std::max(std::fabs(dP), std::fabs(dQ)) * arc < 0.01 * interval &&
      high - low <= 1e-9 * interval) {
    Edge e{};
    e.contour = true;
    e.level = sP;
    e.use_count = 1;
    e.start = P;
    e.end = Q;
    e.pole = side_pole;
    // Which side of the level the element lies on, from its speed a little way in: the
    // slope across the side at a node is a rounding residue where the speed barely varies
    // (a field nearly uniform), and the three sides of such an element must agree.
    double s_in, gs_in, ge_in;
    el.speed(unit_of({0.375 * (P[0] + Q[0]) + 0.25 * T[0], 0.375 * (P[1] + Q[1]) + 0.25 * T[1],
                      0.375 * (P[2] + Q[2]) + 0.25 * T[2]}),
             s_in, gs_in, ge_in);
    e.left_is_higher = s_in >= sP;
    e.start_direction = dir_of(azP);
    e.one_sided = true;
    w.add_edge(e);
    return;
  }

  if (const double level = node_level(sP, interval); !std::isnan(level)) {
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
    if (inside) w.add_start({P, level, c, false});
  }

  std::vector<Side_Crossing> found;
  w.n_cross = 0;
  const double on_P = node_level(sP, interval), on_Q = node_level(sQ, interval);
  for (int j = 1, last = con::DFloor_Int(high / interval) + 1; j <= last; ++j) {
    const double level = j * interval;
    crossings_of(side, level, level == on_P ? 0 : sign_of(sP - level), level == on_Q ? 0 : sign_of(sQ - level),
                 found, w);
  }
  std::sort(found.begin(), found.end(),
            [](const Side_Crossing& a, const Side_Crossing& b) { return a.u < b.u || (a.u == b.u && a.level < b.level); });

  // Two crossings of one level a thousandth of the side apart bound a sliver that no
  // drawing shows and no trace resolves: the level only touches the side there.
  // So does a crossing that close to a node on its level.
  if (!found.empty() && found.front().level == on_P && found.front().u < 1e-3) found.erase(found.begin());
  if (!found.empty() && found.back().level == on_Q && found.back().u > 1 - 1e-3) found.pop_back();
  for (std::size_t i = 0; i + 1 < found.size();) {
    if (found[i].level == found[i + 1].level && found[i + 1].u - found[i].u < 1e-3) {
      found.erase(found.begin() + static_cast<long>(i), found.begin() + static_cast<long>(i) + 2);
      i = i > 0 ? i - 1 : 0;
    } else {
      ++i;
    }
  }
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  const uvec p = unit_of(P), d = sub(unit_of(Q), p);
  uvec S = P;
  double band = none;
  for (const Side_Crossing& x : found) {
    const uvec C = unit_of({p[0] + x.u * d[0], p[1] + x.u * d[1], p[2] + x.u * d[2]});
    double sC, gsC, geC;
    el.speed(C, sC, gsC, geC);
    // Into the triangle, which lies to the left of the side: where the speed rises along
    // the side the higher speeds lie to the right of the way in.
    const bool lih = !x.rising;
    double c = con::DSafe_Atan2(gsC, geC);
    if (higher_left(dir_of(c), gsC, geC) != lih) c += pi;
    w.add_start({C, x.level, c, false});
    // (As (k + 0.5) x interval for a whole k, like the band of a middle speed: equal bands
    // must compare equal.)
    const double k = std::round(x.level / interval), below = (k - 0.5) * interval, above = (k + 0.5) * interval;
    if (distinct(S, C)) w.add_edge(side_edge(el, S, C, side_pole, interval, x.rising ? below : above, J, I));
    S = C;
    band = x.rising ? above : below;
  }
  if (distinct(S, Q)) w.add_edge(side_edge(el, S, Q, side_pole, interval, band, J, I));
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
// The point halfway along the arc from a to b about `pole`, the way the path writer draws it
// (counter-clockwise about the pole, seen from outside).
uvec arc_middle(const uvec& pole, const uvec& a, const uvec& b) {
  const double ca = mp::DDot(a, pole), cb = mp::DDot(b, pole);
  const uvec a0{a[0] - ca * pole[0], a[1] - ca * pole[1], a[2] - ca * pole[2]};
  const uvec b0{b[0] - cb * pole[0], b[1] - cb * pole[1], b[2] - cb * pole[2]};
  double angle = std::atan2(mp::DDot(cross(a0, b0), pole), mp::DDot(a0, b0));
  if (angle < 0) angle += two_pi;
  const double c = std::cos(0.5 * angle), s = std::sin(0.5 * angle);
  const uvec pa = cross(pole, a);
  return unit_of({a[0] * c + pa[0] * s + pole[0] * ca * (1 - c), a[1] * c + pa[1] * s + pole[1] * ca * (1 - c),
                  a[2] * c + pa[2] * s + pole[2] * ca * (1 - c)});
}

// Whether the contour pieces from edge `first` on keep to their level at their middles,
// within a quarter of the interval.
bool pieces_on_level(const Element& el, Work& w, int first, double interval) {
  for (int i = first; i <= w.n_edges; ++i) {
    const Edge& e = w.edge(i);
    if (!distinct(e.start, e.end)) continue;
    double s, gs, ge;
    el.speed(arc_middle(e.pole, e.start, e.end), s, gs, ge);
    if (std::fabs(s - e.level) > 0.25 * interval) return false;
  }
  return true;
}

bool trace_from_sides(const Element& el, double interval, double base_step, Work& w) {
  const int n = w.n_starts;
  // Whether the contour leaving each start has the higher speeds on its left: a trace can
  // end only at a start of its level from which its contour would run back the other way.
  std::vector<char> start_lih(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    double sk, gsk, gek;
    el.speed(w.starts[k].position, sk, gsk, gek);
    start_lih[k] = higher_left(dir_of(w.starts[k].direction), gsk, gek);
  }
  // Traces the contour from start j in steps of `step`; false when it does not end.
  auto trace = [&](int j, double step) {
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
      if (travelled > 1000 * (base_step / step)) return false;
      X = contour_step(el, current, d, step, length, level, interval, s, gs, ge, taken);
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
    return true;
  };
  for (int j = 0; j < n; ++j) {
    if (w.starts[j].flag) continue;
    // A trace whose pieces stray from their level at their middles has cut a bend or been
    // joined to a crossing it did not reach: it is traced again in shorter steps.
    const int before = w.n_edges;
    std::vector<char> used(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) used[k] = w.starts[k].flag;
    for (int attempt = 0;; ++attempt) {
      if (!trace(j, base_step / (1 << (2 * attempt)))) return false;
      if (attempt == 3 || pieces_on_level(el, w, before + 1, interval)) break;
      w.drop_edges_after(before);
      for (int k = 0; k < n; ++k) w.starts[k].flag = used[k];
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

// The bands b (from (b + 0.5) x interval) that the edges bound: those of the range [J, I] and
// the band inside of each side lying on a level. A side on a level whose element rises
// inside by a rounding residue only, or not at all, leaves the range at the level itself.
void fill_bands(double J, double I, double interval, double mid, bool low_is_blue, Work& w) {
  std::vector<char> selected(static_cast<std::size_t>(w.n_edges) + 1, 0);
  int first = con::DFloor_Int(J / interval), last = con::DCeiling_Int(I / interval) - 1;
  for (int i = 1; i <= w.n_edges; ++i) {
    const Edge& e = w.edge(i);
    if (!e.one_sided) continue;
    const int k = static_cast<int>(std::lround(e.level / interval)), inside = e.left_is_higher ? k : k - 1;
    first = std::min(first, inside);
    last = std::max(last, inside);
  }
  for (int b = first; b <= last; ++b) {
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
void trace_rings(const Element& el, double interval, double base_step, const uvec& centre_min, const uvec& centre_max,
                 Work& w) {
  for (int j = 0; j < w.n_starts; ++j) {
    const Start_Point sp = w.starts[j];
    const uvec& centre = sp.flag ? centre_min : centre_max;
    const int before = w.n_edges;
    // Traces the ring in steps of `step`; false when it is dropped.
    auto ring = [&](double step) {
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
      // (A ring that never turns round its centre must not take the work space.)
      while (travelled <= ring_steps * (base_step / step) && w.n_edges - before < ring_pieces && !complete) {
        double s, gs, ge, sx[3];
        const uvec X = contour_step(el, current, d, step, length, sp.level, interval, s, gs, ge, taken);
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
        // (Signed: where the trace wavers at a sharp end of a narrow ring, the turns back
        // and forth must not add up to a whole turn before the ring is round.)
        turned += turn;
        complete = std::fabs(turned) >= two_pi;
        chain.step(X, ux, dot <= 0.939 || complete);
        current = X;
        d = c;
      }
      const int last_edge = chain.last_edge;
      if (dropped || !complete || last_edge == 0) {
        w.drop_edges_after(before);
        return false;
      }
      // Close the ring on its first point.
      Edge& e = w.edge(last_edge);
      if (e.start != sp.position) {
        e.end = sp.position;
        DCross_Great_Circles(e.start, e.start_direction.s, e.start_direction.e, e.end, e.pole);
      }
      return true;
    };
    // A ring whose pieces stray from their level has cut a sharp end: traced again in
    // shorter steps.
    for (int attempt = 0; ring(base_step / (1 << (2 * attempt))); ++attempt) {
      if (attempt == 3 || pieces_on_level(el, w, before + 1, interval)) break;
      w.drop_edges_after(before);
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
  // (An interval equal to the top speed leaves that node on a level, which the speed may
  // cross inside: only a larger one lets the speed be taken as linear.)
  if (contour_interval > I) {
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
    // (Ends on one level are a tie, which rounding must not decide: the start then.)
    const double tie = 1e-9 * interval;
    return (minimum ? s2 > s1 + tie : s2 < s1 - tie) ? e.end : e.start;
  };
  search_extremum(el, true, search_start(el, w.edge(low_edge), true), outer_end(w.edge(low_edge), true),
                  std::min(I, lowest_contour), interval, step, J, I, w, centre_min);
  search_extremum(el, false, search_start(el, w.edge(high_edge), false), outer_end(w.edge(high_edge), false),
                  std::max(J, highest_contour), interval, step, J, I, w,
                  centre_max);
  const int first_ring_edge = w.n_edges + 1;
  trace_rings(el, interval, step, centre_min, centre_max, w);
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
  // The direction of the velocity first: products of two components underflow to zero for
  // speeds below 1e-154 (and overflow above 1e154) when the helper is called on its own.
  const double u[2] = {v[0] / speed, v[1] / speed};
  grad_south = u[0] * dt[0] + u[1] * dt[1];
  grad_east = (u[0] * dp[0] + u[1] * dp[1]) / rho;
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
  contouring::next_in_store(count, WorkSpace, "(' ERROR: Space exhausted in Contour_3Node_Sphere_Velocity;')",
                            "('        increase parameter WorkSpace, or increase contour_interval.')");
}

}  // namespace fp
