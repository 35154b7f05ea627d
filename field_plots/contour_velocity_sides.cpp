// The velocity contourer's walk along the sides of an element: where each level crosses a
// side, found exactly from the quartic the speed along a side obeys, the start points of
// the contours that enter there and the pieces of the side between them.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "console/con.h"
#include "field_plots/contour_velocity.h"

namespace fp::velocity {

namespace {

// Derivative of the speed along azimuth az.
double along(double gs, double ge, double az) { return -gs * std::cos(az) + ge * std::sin(az); }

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

// 0, the points where the quartic g turns within (0, 1), and 1: between two of them g is
// monotone.
std::vector<double> turns_of(const std::array<double, 5>& g) {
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
  return turns;
}

// The crossings of `level` on the side, given the signs of speed - level at P and Q (0 at a
// node on the level, which is no crossing of the side).
void crossings_of(const Side_Speed& side, double level, int sign_P, int sign_Q, std::vector<Side_Crossing>& out,
                  Work& w) {
  const std::array<double, 5> g = side.of_level(level);
  const std::vector<double> turns = turns_of(g);
  auto g0 = [&](double u) { return Side_Speed::value(g, u); };
  for (std::size_t i = 0; i + 1 < turns.size(); ++i) {
    const double a = turns[i], b = turns[i + 1];
    const int sa = a == 0.0 ? sign_P : sign_of(g0(a)), sb = b == 1.0 ? sign_Q : sign_of(g0(b));
    if (sa == 0 || sb == 0 || sa == sb) continue;
    DNext_WorkSpace_Point(w.n_cross);
    out.push_back({bisect(g0, a, b, sa), level, sb > 0});
  }
}

// A speed the side never goes below: the least of |q x Mq|^2 (at an end or where it turns)
// over the most of |q|^2 (at an end, as it is convex). No level below it crosses the side.
double lowest_speed_bound(const Side_Speed& side) {
  const std::array<double, 5> f{side.F[0], side.F[1], side.F[2], side.F[3], side.F[4]};
  double least = std::numeric_limits<double>::infinity();
  for (const double u : turns_of(f)) least = std::min(least, Side_Speed::value(f, u));
  const double most_b = std::max(side.B[0], side.B[0] + side.B[1] + side.B[2]);
  return std::sqrt(std::max(least, 0.0)) / most_b;
}

// More levels than this along one side means an interval far too small for the field; the
// drawing would not finish in any useful time.
constexpr double most_levels = 100000;

}  // namespace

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
  // From a level or two below the least speed the side can have (the levels under it cross
  // nothing: a speed far above the interval would otherwise have every level from the first
  // tried) to one above the highest sampled.
  const double first = std::max(1.0, std::floor(lowest_speed_bound(side) / interval) - 2);
  const double last = std::floor(high / interval) + 1;
  if (last - first > most_levels) {
    con::write("(' ERROR: Contour interval is too small: more than ',I6,' levels cross one triangle in ',A,'.')",
               static_cast<long long>(most_levels), "Contour_3Node_Sphere_Velocity");
    con::Traceback();
  }
  for (double j = first; j <= last; ++j) {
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

}  // namespace fp::velocity
