// Band fills and contour lines of the speed of a velocity field on one spherical 3-node
// triangle. The velocity is linear in each node's local frame, so the speed is not: the
// levels are found along the sides, each contour is integrated across the element in short
// steps, closed contours round an interior minimum or maximum are found by a search from
// the edges, and the bands are closed from contour and side pieces.
// Here the stages run in order; each lies in a file of its own beside this one
// (contour_velocity_sides, _trace, _fill, _extrema), the element helpers in _element.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/contour_core.h"
#include "field_plots/contour_velocity.h"
#include "field_plots/fp.h"

namespace fp {

namespace velocity {

Work& work() {
  static Work w;
  if (w.starts.capacity() == 0) {
    w.starts.reserve(WorkSpace);
    w.edges.reserve(WorkSpace);
  }
  return w;
}

}  // namespace velocity

namespace {

using namespace velocity;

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
  contouring::widen_unscaled(lo, hi, s, running_min, running_max);
}

void DNext_WorkSpace_Point(int& count) {
  contouring::next_in_store(count, WorkSpace, "(' ERROR: Space exhausted in Contour_3Node_Sphere_Velocity;')",
                            "('        increase parameter WorkSpace, or increase contour_interval.')");
}

}  // namespace fp
