// The velocity contourer's tracing: each contour is integrated across the element in short
// steps pulled back onto its level, and recorded as a chain of small-circle pieces; the
// contours that enter at the sides are traced here, the rings round interior extrema by
// the same steps and chain (contour_velocity_extrema.cpp).
#include <algorithm>
#include <cmath>
#include <vector>

#include "console/con.h"
#include "field_plots/contour_velocity.h"

namespace fp::velocity {

namespace {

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

}  // namespace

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

bool Chain::fits(const uvec& X) const {
  if (passed.empty()) return true;
  uvec pole;
  DCross_Great_Circles(S, uS.s, uS.e, X, pole);
  const double r = mp::DArc(pole, S);
  for (const uvec& q : passed)
    if (std::fabs(mp::DArc(pole, q) - r) > tolerance) return false;
  return true;
}

void Chain::record(const uvec& X) {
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

bool Chain::step(const uvec& X, const Dir& ux, bool end_here) {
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

void Chain::end_last_at(const uvec& p) {
  Edge& e = w.edge(last_edge);
  e.end = p;
  DCross_Great_Circles(e.start, e.start_direction.s, e.start_direction.e, e.end, e.pole);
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

// Traces the contours that enter at the side start points. False when one does not end.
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
    if (nearest >= 0 && chain.last_edge != 0) {
      chain.end_last_at(w.starts[nearest].position);
      w.starts[nearest].flag = true;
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

}  // namespace fp::velocity
