// The stages that carry finished sphere paths down the levels: 7 -> 6 -> 5 by point
// conversion, and 4 -> 3 by cutting every arc into pieces of at most 10 degrees, each
// projected and fitted with one cubic Bezier segment. (5 -> 4 is the rind clipping,
// 3 -> 2 the zoom.)
#include <array>
#include <cmath>

#include "ai_writer/ai.h"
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

// A piece is fitted as two halves (at most `max_halvings` times over) where what is drawn
// for it strays from its arc by more than `fit_tolerance` on the sphere and by more than
// `visible_miss` on the page. The tangent-control construction is good to a few
// thousandths of a degree on most maps; the exception is where the projection bends
// strongly across short distances, as round the apex of an Albers map, where a whole
// piece may sag by degrees. The page test keeps pieces whole where the map squeezes the
// sphere (a globe's limb): there a degree is less than the page can show.
constexpr double fit_tolerance = 0.00349;  // 0.2 degree
constexpr double visible_miss = 0.05;       // points: the resolution of the written page
constexpr int max_halvings = 8;
// Step across the arc with which the map's scale across it is measured (radians).
constexpr double scale_probe = 1e-4;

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

// Whether what will be drawn for the piece from bearing b0 to b1 (the Bezier p0, c1, c2,
// p3, or its chord where the page will take it as straight) misses the arc's middle by
// more than the tolerances. The map's distance is turned into an angle by the smaller of
// the map's scales along and across the arc there.
bool misses(const Arc& arc, double b0, double b1, const uvec& E, const xy& p0, const xy& c1, const xy& c2,
            const xy& p3) {
  double length = std::sin(arc.radius) * std::fabs(b0 - b1);
  if (!(length > 0.0)) return false;
  const double meters_per_point = state().mp_meters_per_point;
  // Where a kept segment runs through what the rind cuts away the map may be near its
  // infinities: nothing is measured there.
  auto sane = [](const xy& p) { return std::fabs(p[0]) < 1e15 && std::fabs(p[1]) < 1e15; };
  if (!sane(p0) || !sane(c1) || !sane(c2) || !sane(p3)) return false;
  uvec mid = on_arc(arc, 0.5 * (b0 + b1));
  xy m = map_point(mid, E);
  if (!sane(m)) return false;
  xy drawn{0.5 * (p0[0] + p3[0]), 0.5 * (p0[1] + p3[1])};
  if (!nearly_straight(p0[0], p0[1], c1[0], c1[1], c2[0], c2[1], p3[0], p3[1],
                       straightness * meters_per_point)) {
    drawn = {(p0[0] + 3.0 * (c1[0] + c2[0]) + p3[0]) / 8.0, (p0[1] + 3.0 * (c1[1] + c2[1]) + p3[1]) / 8.0};
  }
  double miss = std::hypot(drawn[0] - m[0], drawn[1] - m[1]);
  if (!(miss > visible_miss * meters_per_point)) return false;
  uvec scratch, across;
  DTravel(DRelative_Compass(mid, arc.pole), mid, scale_probe, scratch, across);
  xy a = map_point(across, E);
  if (!sane(a)) return false;
  double scale = std::hypot(p3[0] - p0[0], p3[1] - p0[1]) / length;
  double scale_across = std::hypot(a[0] - m[0], a[1] - m[1]) / scale_probe;
  if (scale_across > 0.0 && (scale_across < scale || !(scale > 0.0))) scale = scale_across;
  return scale > 0.0 && miss > fit_tolerance * scale;
}

// Whether S, projected on the sheet of E, is where the path's current point p0 (S on its
// own sheet) lies.
bool same_sheet(const uvec& S, const uvec& E, const xy& p0) {
  xy q = map_point(S, E);
  if (!(std::fabs(q[0]) < 1e15 && std::fabs(q[1]) < 1e15)) return false;
  return std::hypot(q[0] - p0[0], q[1] - p0[1]) <= visible_miss * state().mp_meters_per_point;
}

// Appends the piece of the arc from bearing b0 at S to bearing b1 at E (decreasing
// bearings), whose start is the level-3 path's current point; h is the length of the
// tangents of a small-circle piece.
void fit_piece(const Arc& arc, double b0, const uvec& S, double b1, const uvec& E, double h, int halvings) {
  const State& s = state();
  const xy p0{s.mp_l3_x, s.mp_l3_y};
  xy p3;
  DL45_To_L3(E, p3[0], p3[1]);
  uvec c1, c2, scratch;
  if (!arc.small) {
    c1 = on_arc(arc, b0 + 0.3516 * (b1 - b0));
    c2 = on_arc(arc, b0 + 0.6484 * (b1 - b0));
  } else {
    DTravel(DRelative_Compass(S, arc.pole) + half_pi, S, h, scratch, c1);
    DTravel(DRelative_Compass(E, arc.pole) - half_pi, E, h, scratch, c2);
  }
  xy m1 = map_point(c1, E), m2 = map_point(c2, E);
  // A piece that runs across the seam (a whole segment the ordinary stage keeps) jumps
  // between the two sheets of the map; halving cannot mend that and is not tried.
  if (halvings < max_halvings && misses(arc, b0, b1, E, p0, m1, m2, p3) && same_sheet(S, E, p0)) {
    double bm = 0.5 * (b0 + b1);
    uvec mid = on_arc(arc, bm);
    fit_piece(arc, b0, S, bm, mid, 0.5 * h, halvings + 1);
    fit_piece(arc, bm, mid, b1, E, 0.5 * h, halvings + 1);
    return;
  }
  DCurve_To_L3(m1[0], m1[1], m2[0], m2[1], p3[0], p3[1]);
}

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
  while (page.ai_level_count[4] > 0) {
    int source = ai::DFind_Path_at_Level(4);
    const auto& data = page.ai_path_data[source];
    const auto& curved = page.ai_segment_curved[source];
    int n = page.ai_path_length[source];
    uvec P = at(data[0], 0);
    double x, y;
    DL45_To_L3(P, x, y);
    DNew_L3_Path(x, y);
    for (int k = 1; k <= n; ++k) {
      const ai::segment_record& r = data[k];
      uvec pole, E;
      double radius, u, v, D;
      int pieces;
      bool small = curved[k] != 0;
      if (!small) {
        E = at(r, 0);
        uvec nv = cross(P, E);
        double length = DVec_Length(nv);
        if (length == 0.0) {  // a repeated point: nothing to draw
          P = E;
          continue;
        }
        pole = scaled(nv, 1.0 / length);
        double t = std::atan2(length, DDot(P, E));
        radius = great_radius;
        u = DRelative_Compass(pole, P);
        v = u - t;
        D = t;
        pieces = con::DCeiling_Int(t / piece);
      } else {
        pole = at(r, 0);
        E = at(r, 3);
        radius = DArc(pole, E);
        int m;
        if (!same(E, P)) {
          u = DRelative_Compass(pole, P);
          v = DRelative_Compass(pole, E);
          if (u < v) v -= two_pi;
          D = u - v;
          m = std::max(1, con::DCeiling_Int(std::fabs(std::cos(radius)) * D / half_pi));
        } else {
          u = DRelative_Compass(pole, P);
          D = two_pi;
          m = 4;
          v = u - two_pi;
        }
        pieces = std::max(m, con::DCeiling_Int(std::sin(radius) * D / piece));
      }
      double h = 0.3516 * std::sin(radius) * D / pieces;
      const Arc arc{pole, radius, small};
      double b_prev = u;
      uvec S = P, scratch;
      for (int j = 1; j <= pieces; ++j) {
        double b = j == pieces ? v : u - j * D / pieces;
        uvec Rj;
        if (j == pieces) Rj = E;
        else DTravel(b, pole, radius, scratch, Rj);
        fit_piece(arc, b_prev, S, b, Rj, h, 0);
        b_prev = b;
        S = Rj;
      }
      P = E;
    }
    DEnd_L3_Path(page.ai_path_closed[source], page.ai_path_stroked[source], page.ai_path_filled[source]);
    ai::free_slot(source);
    DProcess_L3_Paths();
  }
}

}  // namespace mp
