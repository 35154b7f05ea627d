// The stages that carry finished sphere paths down the levels: 7 -> 6 -> 5 by point
// conversion, and 4 -> 3 by cutting every arc into pieces of at most 10 degrees, each
// projected and fitted with one cubic Bezier segment. (5 -> 4 is the rind clipping,
// 3 -> 2 the zoom.)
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
      double b_prev = u;
      uvec S = P, scratch;
      for (int j = 1; j <= pieces; ++j) {
        double b = j == pieces ? v : u - j * D / pieces;
        uvec Rj;
        if (j == pieces) Rj = E;
        else DTravel(b, pole, radius, scratch, Rj);
        double x1, y1, x2, y2, x3, y3;
        DL45_To_L3(Rj, x3, y3);
        uvec c1, c2;
        if (!small) {
          DTravel(b_prev + 0.3516 * (b - b_prev), pole, radius, scratch, c1);
          DTravel(b_prev + 0.6484 * (b - b_prev), pole, radius, scratch, c2);
        } else {
          DTravel(DRelative_Compass(S, pole) + half_pi, S, h, scratch, c1);
          DTravel(DRelative_Compass(Rj, pole) - half_pi, Rj, h, scratch, c2);
        }
        DL45_To_L3(c1, Rj, x1, y1);
        DL45_To_L3(c2, Rj, x2, y2);
        DCurve_To_L3(x1, y1, x2, y2, x3, y3);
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
