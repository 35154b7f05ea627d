// The velocity contourer's drawing: the bands closed from contour and side edges, the rings
// round interior extrema filled outer first, and the contour lines.
#include <cmath>
#include <vector>

#include "console/con.h"
#include "field_plots/contour_velocity.h"
#include "field_plots/fp.h"

namespace fp::velocity {

namespace {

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

}  // namespace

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

}  // namespace fp::velocity
