// The stages that carry finished sphere paths down the levels: 7 -> 6 -> 5 by point
// conversion, and 4 -> 3 by cutting every arc into pieces of at most 10 degrees, each
// projected and fitted with one cubic Bezier segment. (5 -> 4 is the rind clipping,
// 3 -> 2 the zoom.)
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "ai_writer/ai.h"
#include "ai_writer/curves.h"
#include "projection/mp_internal.h"

namespace mp {

using namespace detail;

namespace {

constexpr double piece = 0.174533;                       // 10 degrees
constexpr double great_radius = 1.5707963267948966;      // angular radius of a great circle

double colatitude_of(double lat) {
  if (lat > 90.0 || lat < -90.0) fatal(" ERROR: Latitude outside legal range.");
  return (90.0 - lat) * deg_to_rad;
}

uvec at(const ai::segment_record& r, int i) { return {r[i], r[i + 1], r[i + 2]}; }

uvec l6_point(double theta, double phi) {
  uvec p;
  DL6_To_L45(theta, phi, p);
  return p;
}

// A piece is fitted as two halves where what is drawn for it (the Bezier, or its chord
// where the page will take it as straight) strays from the true curve by more than
// `fit_miss` on the page, or by more than `fit_tolerance` on the sphere where that shows
// (above `visible_miss`). The page bound is the most that the page's own straightening
// lets a line stray from the Bezier it replaces (3/4 of `straightness`), so that neither
// undoes the other; the sphere bound keeps curves in place where the map squeezes the
// sphere, as across the parallels at an Albers pole. The fit is good to a few
// thousandths of a degree on most maps; where the projection bends strongly across short
// distances, as round a cone's apex, a whole piece may sag by degrees, and at large
// scales a small fraction of a degree is many points. Distances are measured to the
// drawn curve, not to its parametric middle: a meridian on a Mercator is drawn exactly
// although the Bezier's middle is not the arc's. The depth only bounds the work at a true
// singularity; a path that fits without halving is never made too long by it.
constexpr double fit_miss = 0.75 * straightness;  // points
constexpr double fit_tolerance = 0.00349;         // 0.2 degree
constexpr double visible_miss = 0.05;             // points: the resolution of the written page
// Where the window cuts a Bezier, a part that it keeps may be drawn straight: such a piece
// leaves room for that, so that what is drawn, rounded to the written page's resolution,
// stays within `straightness` of the true curve.
constexpr double cut_reach = straightness - 2.0 * visible_miss;
// Step across the arc with which the map's scale across it is measured (radians).
constexpr double scale_probe = 1e-4;
constexpr int max_halvings = 30;

struct Arc {
  uvec pole;
  double radius;  // angular radius of the circle
  bool small;     // a small circle (tangent controls) or a great circle (controls on the arc)
};

uvec on_arc(const Arc& arc, double bearing) {
  uvec scratch, p;
  DTravel(bearing, arc.pole, arc.radius, scratch, p);
  return p;
}

using xy = std::array<double, 2>;

xy map_point(const uvec& p, const uvec& near) {
  xy m;
  DL45_To_L3(p, near, m[0], m[1]);
  return m;
}

bool sane(const xy& p) { return std::fabs(p[0]) < 1e15 && std::fabs(p[1]) < 1e15; }

// Whether p lies at the apex of a cone (or on the axis of the cylinder).
bool on_axis(const uvec& p) {
  const State& s = state();
  if (s.mp_projection_number < 1 || s.mp_projection_number > 5) return false;
  return std::hypot(DDot(p, s.mp_axis_a), DDot(p, s.mp_axis_b)) <= tie_chord;
}

// What the page will draw for a piece: the Bezier p0, c1, c2, p3, or its chord.
struct Drawn {
  xy p0, c1, c2, p3;
  bool straight;
  xy at(double t) const {
    if (straight) return {p0[0] + t * (p3[0] - p0[0]), p0[1] + t * (p3[1] - p0[1])};
    double s = 1.0 - t;
    double a = s * s * s, b = 3.0 * s * s * t, c = 3.0 * s * t * t, d = t * t * t;
    return {a * p0[0] + b * c1[0] + c * c2[0] + d * p3[0], a * p0[1] + b * c1[1] + c * c2[1] + d * p3[1]};
  }
};

// Distance from q to the drawn curve: the nearest of a few samples, polished by Newton
// steps on the squared distance.
double distance_to(const Drawn& d, const xy& q) {
  if (d.straight) {
    double dx = d.p3[0] - d.p0[0], dy = d.p3[1] - d.p0[1];
    double l2 = dx * dx + dy * dy;
    double t = l2 > 0.0 ? std::clamp(((q[0] - d.p0[0]) * dx + (q[1] - d.p0[1]) * dy) / l2, 0.0, 1.0) : 0.0;
    xy p = d.at(t);
    return std::hypot(p[0] - q[0], p[1] - q[1]);
  }
  constexpr int samples = 16;
  double best_t = 0.0, best = HUGE_VAL;
  for (int i = 0; i <= samples; ++i) {
    double t = static_cast<double>(i) / samples;
    xy p = d.at(t);
    double e = std::hypot(p[0] - q[0], p[1] - q[1]);
    if (e < best) best = e, best_t = t;
  }
  // Power form for the derivatives.
  const xy c1{3.0 * (d.c1[0] - d.p0[0]), 3.0 * (d.c1[1] - d.p0[1])};
  const xy c2{3.0 * (d.p0[0] + d.c2[0]) - 6.0 * d.c1[0], 3.0 * (d.p0[1] + d.c2[1]) - 6.0 * d.c1[1]};
  const xy c3{3.0 * (d.c1[0] - d.c2[0]) - d.p0[0] + d.p3[0], 3.0 * (d.c1[1] - d.c2[1]) - d.p0[1] + d.p3[1]};
  double t = best_t;
  for (int i = 0; i < 6; ++i) {
    xy p = d.at(t);
    double ex = p[0] - q[0], ey = p[1] - q[1];
    double dx = c1[0] + t * (2.0 * c2[0] + 3.0 * t * c3[0]), dy = c1[1] + t * (2.0 * c2[1] + 3.0 * t * c3[1]);
    double ddx = 2.0 * c2[0] + 6.0 * t * c3[0], ddy = 2.0 * c2[1] + 6.0 * t * c3[1];
    double g = ex * dx + ey * dy, h = dx * dx + dy * dy + ex * ddx + ey * ddy;
    if (!(h > 0.0)) break;
    t = std::clamp(t - g / h, 0.0, 1.0);
    xy n = d.at(t);
    best = std::min(best, std::hypot(n[0] - q[0], n[1] - q[1]));
  }
  return best;
}

// How far from the drawn Bezier the page may draw a part of it that the window keeps: a
// part whose controls lie within `straightness` of its own chord is drawn as that chord,
// which strays from the part by at most 3/4 of the controls' larger distance.
double sag_where_cut(const Drawn& d) {
  const ai::State& page = ai::state();
  double p[8];
  const xy* c[4] = {&d.p0, &d.c1, &d.c2, &d.p3};
  for (int i = 0; i < 4; ++i) DL3_To_L2((*c[i])[0], (*c[i])[1], p[2 * i], p[2 * i + 1]);
  const double l = page.ai_window_left, r = page.ai_window_right, b = page.ai_window_bottom,
               t = page.ai_window_top;
  double left = std::min({p[0], p[2], p[4], p[6]}), right = std::max({p[0], p[2], p[4], p[6]});
  double bottom = std::min({p[1], p[3], p[5], p[7]}), top = std::max({p[1], p[3], p[5], p[7]});
  if (right < l || left > r || top < b || bottom > t) return 0.0;  // wholly outside
  if (left > l && right < r && bottom > b && top < t) return 0.0;  // wholly inside
  double cuts[14];
  int n = 0;
  cuts[n++] = 0.0;
  const double sides[4][4] = {{l, b, r, b}, {r, b, r, t}, {r, t, l, t}, {l, t, l, b}};
  for (const auto& side : sides) {
    ai::Bezier_Crossings x = ai::DBezier_Cross_Segment(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], side[0],
                                                       side[1], side[2], side[3]);
    for (int i = 0; i < x.count; ++i)
      if (x.t[i] > 0.0 && x.t[i] < 1.0) cuts[n++] = x.t[i];
  }
  cuts[n++] = 1.0;
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && cuts[j - 1] > cuts[j]; --j) std::swap(cuts[j - 1], cuts[j]);
  double sag = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    if (!(cuts[i + 1] > cuts[i])) continue;
    std::array<double, 8> q = ai::DSub_Bezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], cuts[i], cuts[i + 1]);
    double mx, my;
    ai::DMid_Bezier(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], 0.5, mx, my);
    if (ai::DWindow_Point_Class(mx, my) == 'O' || (q[6] == q[0] && q[7] == q[1])) continue;
    double len = std::hypot(q[6] - q[0], q[7] - q[1]);
    double ux = (q[6] - q[0]) / len, uy = (q[7] - q[1]) / len;
    double d1 = std::fabs(ux * (q[3] - q[1]) - uy * (q[2] - q[0]));
    double d2 = std::fabs(ux * (q[7] - q[5]) - uy * (q[6] - q[4]));
    if (d1 <= straightness && d2 <= straightness) sag = std::max(sag, 0.75 * std::max(d1, d2));
  }
  return sag;
}

// Whether the drawn piece from bearing b0 to b1 strays from the arc by more than the
// tolerances at a quarter, half and three quarters of the way. The map's distance is
// turned into an angle by the smaller of the map's scales along and across the arc.
bool misses(const Arc& arc, double b0, double b1, const uvec& near_start, const uvec& near_end, const Drawn& d) {
  double length = std::sin(arc.radius) * std::fabs(b0 - b1);
  if (!(length > 0.0)) return false;
  // Where a kept segment runs through what the rind cuts away the map may be near its
  // infinities: nothing is measured there.
  if (!sane(d.p0) || !sane(d.c1) || !sane(d.c2) || !sane(d.p3)) return false;
  const double meters_per_point = state().mp_meters_per_point;
  double worst = 0.0;
  uvec mid{0, 0, 0};
  xy m{0, 0};
  // A piece that passes a cone's apex closer than its own length may bend there sharply
  // (or kink, through the apex itself): it is measured at the eighths too.
  const State& s = state();
  const bool cone = s.mp_projection_number >= 2 && s.mp_projection_number <= 5;
  bool near_apex = false;
  for (int i : {4, 2, 6, 1, 3, 5, 7}) {
    if (i % 2 == 1 && !near_apex) break;
    double f = i / 8.0;
    uvec p = on_arc(arc, b0 + f * (b1 - b0));
    xy q = map_point(p, f < 0.5 ? near_start : near_end);
    if (!sane(q)) return false;
    if (i == 4) mid = p, m = q;
    worst = std::max(worst, distance_to(d, q));
    if (cone && DArc(p, s.mp_axis_c) < length) near_apex = true;
  }
  double allowed = fit_miss;
  if (!d.straight && worst > (cut_reach - fit_miss) * meters_per_point)
    allowed = std::min(fit_miss, cut_reach - sag_where_cut(d));
  if (worst > allowed * meters_per_point) return true;
  if (!(worst > visible_miss * meters_per_point)) return false;
  uvec scratch, across;
  DTravel(DRelative_Compass(mid, arc.pole), mid, scale_probe, scratch, across);
  xy a = map_point(across, near_end);
  if (!sane(a)) return false;
  double scale = std::hypot(d.p3[0] - d.p0[0], d.p3[1] - d.p0[1]) / length;
  double scale_across = std::hypot(a[0] - m[0], a[1] - m[1]) / scale_probe;
  if (scale_across > 0.0 && (scale_across < scale || !(scale > 0.0))) scale = scale_across;
  return scale > 0.0 && worst > fit_tolerance * scale;
}

// The level-3 path being built from one level-4 path. A stroke that halving makes longer
// than a path can hold goes on in a further path; a filled outline halves only while what
// is left of it still fits (`reserve` counts the pieces still to come after this one).
struct Building {
  bool stroke_only;
  bool continued = false;  // a further path was begun
};

void append_curve(Building& b, const xy& c1, const xy& c2, const xy& p3) {
  const ai::State& page = ai::state();
  if (b.stroke_only && page.ai_path_length[page.ai_open_slot] >= ai::ai_longest) {
    const State& s = state();
    double x = s.mp_l3_x, y = s.mp_l3_y;
    DEnd_L3_Path(false, true, false);
    DNew_L3_Path(x, y);
    b.continued = true;
  }
  DCurve_To_L3(c1[0], c1[1], c2[0], c2[1], p3[0], p3[1]);
}

bool room_to_halve(const Building& b, long reserve) {
  if (b.stroke_only) return true;
  const ai::State& page = ai::state();
  // A filled path also needs room for the line that closes it.
  return page.ai_path_length[page.ai_open_slot] + 2 + reserve <= page.ai_segment_limit - 1;
}

// Appends the piece of the arc from bearing b0 at S to bearing b1 at E (decreasing
// bearings), whose start is the level-3 path's current point; h is the length of the
// tangents of a small-circle piece.
void fit_piece(Building& b, const Arc& arc, double b0, const uvec& S, double b1, const uvec& E, double h,
               int halvings, long reserve) {
  const State& s = state();
  Drawn d;
  d.p0 = {s.mp_l3_x, s.mp_l3_y};
  DL45_To_L3(E, d.p3[0], d.p3[1]);
  uvec c1, c2, scratch;
  if (!arc.small) {
    c1 = on_arc(arc, b0 + 0.3516 * (b1 - b0));
    c2 = on_arc(arc, b0 + 0.6484 * (b1 - b0));
  } else {
    DTravel(DRelative_Compass(S, arc.pole) + half_pi, S, h, scratch, c1);
    DTravel(DRelative_Compass(E, arc.pole) - half_pi, E, h, scratch, c2);
  }
  // Each control goes on the sheet of the piece's end next to it: a piece may pass a
  // cone's apex, where the longitude about the axis turns by a half turn. An end at the
  // apex is no guide (its longitude is rounding residue): then the other end.
  const uvec& near_start = on_axis(S) ? E : S;
  const uvec& near_end = on_axis(E) ? S : E;
  d.c1 = map_point(c1, near_start);
  d.c2 = map_point(c2, near_end);
  d.straight = nearly_straight(d.p0[0], d.p0[1], d.c1[0], d.c1[1], d.c2[0], d.c2[1], d.p3[0], d.p3[1],
                               straightness * s.mp_meters_per_point);
  if (halvings < max_halvings && room_to_halve(b, reserve) && misses(arc, b0, b1, near_start, near_end, d)) {
    double bm = 0.5 * (b0 + b1);
    uvec mid = on_arc(arc, bm);
    fit_piece(b, arc, b0, S, bm, mid, 0.5 * h, halvings + 1, reserve + 1);
    fit_piece(b, arc, bm, mid, b1, E, 0.5 * h, halvings + 1, reserve);
    return;
  }
  append_curve(b, d.c1, d.c2, d.p3);
}

// One record of a level-4 path as the arc to be cut into pieces.
struct Planned {
  Arc arc;
  uvec E;
  double u, v, D;
  int pieces;  // 0: nothing is drawn for the record
};

}  // namespace

void DProcess_L7_Paths(bool trace_rind) {
  ai::State& page = ai::state();
  while (page.ai_level_count[7] > 0) {
    int slot = ai::DFind_Path_at_Level(7);
    const auto& data = page.ai_path_data[slot];
    const auto& curved = page.ai_segment_curved[slot];
    int n = page.ai_path_length[slot];
    for (int k = 0; k <= n; ++k) {
      ai::segment_record r = data[k];
      bool c = k > 0 && curved[k] != 0;
      double t1 = colatitude_of(r[1]), p1 = r[0] * deg_to_rad;
      r[0] = t1;
      r[1] = p1;
      if (c) {
        double t2 = colatitude_of(r[3]), p2 = r[2] * deg_to_rad;
        r[2] = t2;
        r[3] = p2;
      }
      ai::put_record(slot, k, r, c);
    }
    ai::move_slot(slot, 6);
    DProcess_L6_Paths(trace_rind);
  }
}

void DProcess_L6_Paths(bool trace_rind) {
  ai::State& page = ai::state();
  while (page.ai_level_count[6] > 0) {
    int slot = ai::DFind_Path_at_Level(6);
    const auto& data = page.ai_path_data[slot];
    const auto& curved = page.ai_segment_curved[slot];
    int n = page.ai_path_length[slot];
    for (int k = 0; k <= n; ++k) {
      const ai::segment_record r = data[k];
      bool c = k > 0 && curved[k] != 0;
      uvec a = l6_point(r[0], r[1]);
      if (c) {
        uvec e = l6_point(r[2], r[3]);
        ai::put_record(slot, k, {a[0], a[1], a[2], e[0], e[1], e[2]}, true);
      } else {
        ai::put_record(slot, k, {a[0], a[1], a[2], 0, 0, 0}, false);
      }
    }
    ai::move_slot(slot, 5);
    if (trace_rind) DTrace_Rind();
    else DProcess_L5_Paths();
  }
}

void DProcess_L4_Paths() {
  ai::State& page = ai::state();
  static std::vector<Planned> plan;
  while (page.ai_level_count[4] > 0) {
    int source = ai::DFind_Path_at_Level(4);
    const auto& data = page.ai_path_data[source];
    const auto& curved = page.ai_segment_curved[source];
    int n = page.ai_path_length[source];
    plan.resize(n + 1);
    long total = 0;
    uvec P = at(data[0], 0);
    const uvec start = P;
    for (int k = 1; k <= n; ++k) {
      const ai::segment_record& r = data[k];
      Planned& a = plan[k];
      a.arc.small = curved[k] != 0;
      if (!a.arc.small) {
        a.E = at(r, 0);
        uvec nv = cross(P, a.E);
        double length = DVec_Length(nv);
        if (length == 0.0) {  // a repeated point: nothing to draw
          a.pieces = 0;
          P = a.E;
          continue;
        }
        a.arc.pole = scaled(nv, 1.0 / length);
        double t = std::atan2(length, DDot(P, a.E));
        a.arc.radius = great_radius;
        a.u = DRelative_Compass(a.arc.pole, P);
        a.v = a.u - t;
        a.D = t;
        a.pieces = con::DCeiling_Int(t / piece);
      } else {
        a.arc.pole = at(r, 0);
        a.E = at(r, 3);
        a.arc.radius = DArc(a.arc.pole, a.E);
        int m;
        if (!same(a.E, P)) {
          a.u = DRelative_Compass(a.arc.pole, P);
          a.v = DRelative_Compass(a.arc.pole, a.E);
          if (a.u < a.v) a.v -= two_pi;
          a.D = a.u - a.v;
          m = std::max(1, con::DCeiling_Int(std::fabs(std::cos(a.arc.radius)) * a.D / half_pi));
        } else {
          a.u = DRelative_Compass(a.arc.pole, P);
          a.D = two_pi;
          m = 4;
          a.v = a.u - two_pi;
        }
        a.pieces = std::max(m, con::DCeiling_Int(std::sin(a.arc.radius) * a.D / piece));
      }
      total += a.pieces;
      P = a.E;
    }
    double x, y;
    DL45_To_L3(start, x, y);
    DNew_L3_Path(x, y);
    Building building{page.ai_path_filled[source] == 0};
    long reserve = total;
    P = start;
    for (int k = 1; k <= n; ++k) {
      const Planned& a = plan[k];
      if (a.pieces == 0) {
        P = a.E;
        continue;
      }
      double h = 0.3516 * std::sin(a.arc.radius) * a.D / a.pieces;
      double b_prev = a.u;
      uvec S = P, scratch;
      for (int j = 1; j <= a.pieces; ++j) {
        double b = j == a.pieces ? a.v : a.u - j * a.D / a.pieces;
        uvec Rj;
        if (j == a.pieces) Rj = a.E;
        else DTravel(b, a.arc.pole, a.arc.radius, scratch, Rj);
        fit_piece(building, a.arc, b_prev, S, b, Rj, h, 0, --reserve);
        b_prev = b;
        S = Rj;
      }
      P = a.E;
    }
    // A stroke carried on in further paths is open at every joint.
    bool closed = page.ai_path_closed[source] && !building.continued;
    DEnd_L3_Path(closed, page.ai_path_stroked[source], page.ai_path_filled[source]);
    ai::free_slot(source);
    DProcess_L3_Paths();
  }
}

}  // namespace mp
