// The 6-node contourer's boundary: the corners join the perimeter points, the band of every
// stretch between them is carried round the perimeter across each crossing, and each
// stretch of a parabolic side becomes a piece that closes the band areas.
#include <algorithm>
#include <cmath>
#include <vector>

#include "console/con.h"
#include "field_plots/contour6.h"

namespace fp::six_node {

namespace {

// Value of the field at the middle of the perimeter, moved off a level toward the centroid.
double band_value_near(const Field& F, P2 p, double interval) {
  const P2 centroid{1.0 / 3, 1.0 / 3};
  double value = F.at(p);
  for (int i = 0; i < 100000 && DContour_Offset(value, interval) < 0.001; ++i) {
    p = p + 1e-4 * (centroid - p);
    if (p.x < -0.01 || p.y < -0.01 || 1 - p.x - p.y < -0.01) break;
    value = F.at(p);
  }
  return value;
}

}  // namespace

void boundary_pieces(const Element6& el, const Field& F, double interval, double point_tol, Work6& w) {
  // The corners, then the boundary stretches between consecutive perimeter points.
  for (int corner = 0; corner < 3; ++corner) {
    bool present = false;
    for (const auto& q : w.points) present = present || q.pos == corner;
    if (present) continue;
    Perimeter_Point q{static_cast<double>(corner), false};
    q.xy = el.map(corner_p[corner]);
    w.new_point(q);
  }
  std::sort(w.points.begin(), w.points.end(),
            [](const Perimeter_Point& x, const Perimeter_Point& y) { return x.pos < y.pos; });
  const int np = static_cast<int>(w.points.size());
  // The band of one stretch, from the field where it lies farthest from a level (a level
  // may touch the boundary at a point without crossing it), carried round the perimeter
  // across each crossing.
  auto next_pos = [&](int i) { return i + 1 < np ? w.points[i + 1].pos : w.points[0].pos + 3.0; };
  auto parent_at = [](double pos) {
    if (pos >= 3.0) pos -= 3.0;
    int s = std::min(2, static_cast<int>(std::floor(pos)));
    return on_side(s, pos - s);
  };
  int longest_i = 0;
  double best_offset = -1, best_pos = 0;
  for (int i = 0; i < np; ++i) {
    double pa = w.points[i].pos, pb = next_pos(i);
    if (pb - pa < corner_snap) continue;
    for (double f : {0.25, 0.5, 0.75}) {
      double pos = pa + f * (pb - pa);
      double off = DContour_Offset(F.at(parent_at(pos)), interval);
      if (off > best_offset) {
        best_offset = off;
        best_pos = pos;
        longest_i = i;
      }
    }
  }
  long long band_first =
      2 * static_cast<long long>(std::floor(band_value_near(F, parent_at(best_pos), interval) / interval)) + 1;
  std::vector<long long> stretch_band(static_cast<std::size_t>(np), band_first);
  {
    long long band = band_first;
    int i = (longest_i + 1) % np, processed = 0;
    while (processed < np) {
      // Points at one place (a saddle on the side) are taken in the order that fits the
      // band carried so far.
      std::vector<int> members{i};
      while (processed + static_cast<int>(members.size()) < np) {
        int nx = (members.back() + 1) % np;
        if (!(std::fabs(w.points[nx].pos - w.points[i].pos) < corner_snap)) break;
        members.push_back(nx);
      }
      std::vector<char> taken(members.size(), 0);
      for (std::size_t t = 0; t < members.size(); ++t) {
        int pick = -1;
        for (std::size_t m = 0; m < members.size() && pick < 0; ++m) {
          const auto& q = w.points[members[m]];
          if (!taken[m] && (!q.crossing || 2 * q.k - q.dir == band)) pick = static_cast<int>(m);
        }
        if (pick < 0) {
          con::write("(' ERROR: Conflicting %half_steps information.')");
          con::Traceback();
        }
        taken[pick] = 1;
        const auto& q = w.points[members[pick]];
        if (q.crossing) band = 2 * q.k + q.dir;
      }
      for (int j : members) stretch_band[j] = band;
      processed += static_cast<int>(members.size());
      i = (members.back() + 1) % np;
    }
    if (band != band_first) {
      con::write("(' ERROR: Conflicting %half_steps information.')");
      con::Traceback();
    }
  }
  for (int i = 0; i < np; ++i) {
    double pa = w.points[i].pos, pb = next_pos(i);
    if (pb - pa < corner_snap) continue;
    int side = std::min(2, static_cast<int>(std::floor(pa)));
    P2 mid_xy = el.map(on_side(side, 0.5 * (pa + pb) - side));
    P2 A = w.points[i].xy, Bp = w.points[(i + 1) % np].xy;
    Piece& p = w.new_piece();
    p.contour = false;
    // A stretch within the point tolerance would close an area by itself: it may only be
    // joined into one.
    p.tiny = std::max(dist2(A, Bp), dist2(A, mid_xy)) <= point_tol;
    p.half_step = stretch_band[i];
    Segment s;
    DParabola_to_Bezier(A.x, A.y, mid_xy.x, mid_xy.y, Bp.x, Bp.y, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
    p.segs.push_back(s);
  }
}

}  // namespace fp::six_node

namespace fp {

double DContour_Offset(double value, double contour_interval) {
  return std::fabs(value - std::round(value / contour_interval) * contour_interval) / contour_interval;
}

}  // namespace fp
