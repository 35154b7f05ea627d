// The 6-node contourer's drawing: the band areas closed one at a time from contour and
// boundary pieces, the closed rings outermost first, the contour lines and the sides
// lying along a level.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "console/con.h"
#include "field_plots/contour6.h"
#include "field_plots/fp.h"

namespace fp::six_node {

namespace {

// Walks the pieces into closed paths, keeping the area being filled on the left in parent
// coordinates. fill_areas needs the contour and boundary pieces already in the work area, and uses
// up their free ends as it goes. An open contour piece borders two bands and so can be drawn once
// each way, while a boundary piece is drawn forward only. Rings are painted over the finished
// areas, and stroke_lines then needs only the pieces' shapes and levels, not their free ends.
[[noreturn]] void area_not_closed() {
  con::write("(' ERROR in DContour_6Node_Triangle_in_Plane:')");
  con::write("(' could not find curve(s) needed to close an area.')");
  con::Traceback();
}

// The path must already stand at the piece's first point for the chosen direction, since only
// control points and end points are sent.
void draw_piece(const Piece& p, bool forward) {
  if (forward) {
    for (const Segment& s : p.segs) mp::DCurve_To_L3(s[2], s[3], s[4], s[5], s[6], s[7]);
  } else {
    for (auto it = p.segs.rbegin(); it != p.segs.rend(); ++it) {
      const Segment& s = *it;
      // Backwards, the control points swap and the segment ends at its own start.
      mp::DCurve_To_L3(s[4], s[5], s[2], s[3], s[0], s[1]);
    }
  }
}

}  // namespace

void fill_areas(Work6& w, double interval, double mid, bool low_is_blue, bool positive_field, double point_tol) {
  // Levels have even half steps and bands odd ones: with interval 10, n = 3 gives 15, the middle
  // of the band from 10 to 20. A positive field never uses a value below the middle of its first
  // band.
  auto fill_value = [&](long long n) {
    double value = n * interval / 2;
    if (positive_field) value = std::max(value, interval / 2);
    return value;
  };
  std::vector<Piece>& P = w.pieces;
  for (;;) {
    int start = -1;
    long long n = 0;
    bool forward = true;
    for (int i = static_cast<int>(P.size()) - 1; i >= 0 && start < 0; --i) {
      const Piece& q = P[i];
      if (q.closed) continue;
      if (q.contour && q.start_free) {
        start = i;
        // A set flag means the field rises to the left of the piece, so drawn forward it bounds
        // the band above its level, and drawn backward the band below.
        n = q.flag ? q.half_step + 1 : q.half_step - 1;
        forward = true;
      } else if (q.contour && q.finish_free) {
        start = i;
        n = q.flag ? q.half_step - 1 : q.half_step + 1;
        forward = false;
      } else if (!q.contour && !q.tiny && q.start_free && (q.half_step % 2 != 0)) {
        start = i;
        n = q.half_step;
        forward = true;
      }
    }
    if (start < 0) break;
    DSet_Fill_by_Value(fill_value(n), interval, mid, low_is_blue);
    Piece& first = P[start];
    const P2 first_point = forward ? first.start() : first.finish();
    mp::DNew_L3_Path(first_point.x, first_point.y);
    draw_piece(first, forward);
    (forward ? first.start_free : first.finish_free) = false;
    // A piece may join an area once; its other direction stays free for the neighbouring band.
    for (Piece& q : P) q.joinable = !q.closed;
    first.joinable = false;
    int last = start;
    P2 current = forward ? first.finish() : first.start();
    // Every join clears a free end, so the walk cannot go on for ever.
    while (dist2(current, first_point) > point_tol) {
      int best = -1;
      bool best_forward = true;
      double best_d = 3e38;
      // The end `end` of piece i, to be drawn from there (forward from its start), if nearest.
      auto offer = [&](int i, P2 end, bool forward) {
        double dd = dist2(current, end);
        if (dd < best_d) {
          best_d = dd;
          best = i;
          best_forward = forward;
        }
      };
      for (int i = 0; i < static_cast<int>(P.size()); ++i) {
        const Piece& q = P[i];
        if (!q.joinable) continue;
        if (q.contour) {
          long long f = q.flag ? 1 : 0;
          // The same left-side rule as for the starting piece: with half step 4 and the flag set,
          // forward fits n = 5 and backward fits n = 3.
          if (q.start_free && q.half_step + 2 * f == n + 1) offer(i, q.start(), true);
          if (q.finish_free && n + 2 * f == q.half_step + 1) offer(i, q.finish(), false);
        } else if (q.start_free && std::llabs(q.half_step - n) < 2) {
          offer(i, q.start(), true);
        }
      }
      if (best < 0 || best_d > point_tol) {
        // With nothing in reach, the walk goes back along the contour piece just drawn, whose
        // unused direction begins at the current point. The band is not tested here.
        const Piece& q = P[last];
        if (q.contour && q.start_free) {
          best = last;
          best_forward = true;
        } else if (q.contour && q.finish_free) {
          best = last;
          best_forward = false;
        } else {
          area_not_closed();
        }
      }
      Piece& q = P[best];
      draw_piece(q, best_forward);
      (best_forward ? q.start_free : q.finish_free) = false;
      q.joinable = false;
      current = best_forward ? q.finish() : q.start();
      last = best;
    }
    mp::DEnd_L3_Path(true, false, true);
  }
  std::vector<int> rings;
  for (int i = 0; i < static_cast<int>(P.size()); ++i)
    if (P[i].closed) rings.push_back(i);
  // Ring size is the distance of the level from the centre value, so larger rings lie outside and
  // must be painted first, or they would cover the inner ones. With the centre at 25, level 10
  // (size 15) comes before level 20 (size 5).
  std::stable_sort(rings.begin(), rings.end(), [&](int x, int y) { return P[x].ring_size > P[y].ring_size; });
  for (int i : rings) {
    DSet_Fill_by_Value(fill_value(P[i].inner_band), interval, mid, low_is_blue);
    P2 s = P[i].start();
    mp::DNew_L3_Path(s.x, s.y);
    draw_piece(P[i], true);
    mp::DEnd_L3_Path(true, false, true);
  }
}

void stroke_lines(const Work6& w, const Element6& el, const std::array<double, 6>& values, double interval,
                  double mid, bool low_is_blue, bool positive_field) {
  for (const Piece& q : w.pieces) {
    // For a positive field the zero level is skipped along with negative ones.
    if (!q.contour || (positive_field && !(q.level > 0.0))) continue;
    DSet_Stroke_by_Value(q.level, interval, mid, low_is_blue);
    P2 s = q.start();
    mp::DNew_L3_Path(s.x, s.y);
    draw_piece(q, true);
    mp::DEnd_L3_Path(false, true, false);
  }
  // Sides lying along a level.
  for (const auto& sn : side_nodes) {
    double va = values[sn[0]], vm = values[sn[1]], vb = values[sn[2]];
    double spread = std::max({va, vm, vb}) - std::min({va, vm, vb});
    // level_pieces leaves out levels at the ends of the field's range, so a side lying on such a
    // level is found from its nodal values. Both limits are a thousandth of the interval.
    if (!(spread < 0.001 * interval) || !(DContour_Offset(vm, interval) < 0.001)) continue;
    double k = std::round(vm / interval);
    if (positive_field && !(k > 0)) continue;
    // The rounded level sets the colour, not the nodal value: 20.004 with interval 10 is stroked
    // as 20.
    DSet_Stroke_by_Value(k * interval, interval, mid, low_is_blue);
    mp::DNew_L3_Path(el.x[sn[0]], el.y[sn[0]]);
    DQuadratic_To_L3(el.x[sn[0]], el.y[sn[0]], el.x[sn[1]], el.y[sn[1]], el.x[sn[2]], el.y[sn[2]]);
    mp::DEnd_L3_Path(false, true, false);
  }
}

}  // namespace fp::six_node

namespace fp {

void DQuadratic_To_L3(double x0, double y0, double x1, double y1, double x2, double y2) {
  // The quadratic passes through the middle point at t = 0.5, and lx, ly are its slope at t = 0.
  // The cubic reproduces it exactly: heights 0, 1, 0 give both control points height 4/3, and
  // height 1 halfway. The path must already be at the first point.
  double lx = -3 * x0 + 4 * x1 - x2, ly = -3 * y0 + 4 * y1 - y2;
  double c1x = x0 + lx / 3, c1y = y0 + ly / 3;
  double c2x = c1x + (2 * (x0 + x2) - 4 * x1 + lx) / 3, c2y = c1y + (2 * (y0 + y2) - 4 * y1 + ly) / 3;
  mp::DCurve_To_L3(c1x, c1y, c2x, c2y, x2, y2);
}

}  // namespace fp
