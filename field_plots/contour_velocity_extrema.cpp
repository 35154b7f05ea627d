// The velocity contourer's interior extrema: a minimum or maximum of the speed inside the
// element is found by a search down (up) the gradient from its lowest (highest) edge, and
// the closed contours round it are traced from start points on the way out to that edge.
#include <algorithm>
#include <cmath>
#include <vector>

#include "console/con.h"
#include "field_plots/contour_velocity.h"

namespace fp::velocity {

namespace {

// Steps and pieces allowed to a closed contour round an interior extremum before it is given
// up (a ring of the element's size needs well under a hundred steps and some tens of pieces).
constexpr int ring_steps = 1000;
constexpr int ring_pieces = 300;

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

}  // namespace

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
      if (w.edge(last_edge).start != sp.position) chain.end_last_at(sp.position);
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

}  // namespace fp::velocity
