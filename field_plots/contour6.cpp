// Band fills and contour lines of a quadratic field on one 6-node (curved) plane triangle.
// The field is a quadratic in the parent (area) coordinates, so each level is a conic
// there: a line, a parabola, an ellipse or a hyperbola (or the two asymptotes at a saddle).
// Each level curve is cut by the three parent sides into the pieces inside the element,
// mapped through the element's shape functions and drawn as cubic Bezier pieces; the band
// areas are closed from these and from stretches of the element's parabolic sides.
// Here the stages run in order; each lies in a file of its own beside this one (contour6_conic,
// _levels, _boundary, _fill).
#include <algorithm>
#include <cmath>
#include <limits>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/contour6.h"
#include "field_plots/contour_core.h"
#include "field_plots/fp.h"

namespace fp {

namespace six_node {

Work6& work6() {
  static Work6 w;
  if (w.pieces.capacity() == 0) {
    w.pieces.reserve(max_pieces);
    w.points.reserve(max_points);
  }
  return w;
}

}  // namespace six_node

using namespace six_node;

void DContour_6Node_Scalar_in_Plane(const std::array<double, 12>& points, const std::array<double, 6>& values,
                                    double& running_min, double& running_max, double contour_interval,
                                    double midspectrum_value, bool low_is_blue, bool positive_field, int group) {
  const double interval = contour_interval;
  if (interval <= 0.0) {
    con::write("(' ERROR: Input parameter contour_interval must be positive')");
    con::write("('        in DContour_6Node_Scalar_in_Plane')");
    con::Traceback();
  }
  contouring::check_group(group, "DContour_6Node_Scalar_in_Plane");
  if (const double s = contour_scale({values[0], values[1], values[2], values[3], values[4], values[5], interval});
      s != 1) {
    std::array<double, 6> scaled;
    for (int i = 0; i < 6; ++i) scaled[i] = values[i] * s;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    DContour_6Node_Scalar_in_Plane(points, scaled, lo, hi, interval * s, midspectrum_value * s, low_is_blue,
                                   positive_field, group);
    if (contouring::widen_unscaled(lo, hi, s, running_min, running_max) && positive_field)
      running_min = std::max(running_min, 0.0);
    return;
  }
  const double mid = midspectrum_value;
  Element6 el;
  for (int i = 0; i < 6; ++i) {
    el.x[i] = points[2 * i];
    el.y[i] = points[2 * i + 1];
  }
  const double vmax = *std::max_element(values.begin(), values.end());
  const double vmin = *std::min_element(values.begin(), values.end());
  // Quadratic terms below a ten-thousandth of the field's variation over the element do not
  // show; taken from the size of the values instead, a tolerance zeroed the curvature of any
  // field on a large offset. Differences of values that size carry rounding residues of a
  // few units in their last place, which are no curvature either.
  double biggest = 0;
  for (double v : values) biggest = std::max(biggest, std::fabs(v));
  const double tol = std::max(1e-4 * (vmax - vmin), 64 * std::numeric_limits<double>::epsilon() * biggest);
  double longest = 0;
  for (int i = 0; i < 3; ++i)
    longest = std::max(longest, std::hypot(el.x[(i + 1) % 3] - el.x[i], el.y[(i + 1) % 3] - el.y[i]));
  const double point_tol = (1e-4 * longest) * (1e-4 * longest);
  const bool fills = group != 2, lines = group != 1;
  auto widen = [&](double lo, double hi) {
    running_min = std::min(running_min, lo);
    running_max = std::max(running_max, hi);
    if (positive_field) running_min = std::max(running_min, 0.0);
  };
  auto outline = [&] {
    mp::DNew_L3_Path(el.x[0], el.y[0]);
    DQuadratic_To_L3(el.x[0], el.y[0], el.x[3], el.y[3], el.x[1], el.y[1]);
    DQuadratic_To_L3(el.x[1], el.y[1], el.x[4], el.y[4], el.x[2], el.y[2]);
    DQuadratic_To_L3(el.x[2], el.y[2], el.x[5], el.y[5], el.x[0], el.y[0]);
    mp::DEnd_L3_Path(true, false, true);
  };

  if (vmax == vmin) {
    const double value = positive_field ? std::max(vmax, 0.01 * interval) : vmax;
    if (!contouring::set_flat_paint(value, interval, mid, low_is_blue, fills)) return;
    outline();
    widen(vmin, vmax);
    return;
  }

  const Setup su = quadratic_setup(values, tol);
  double lo, hi, interior_lo, interior_hi;
  field_range(su, lo, hi, interior_lo, interior_hi);

  Work6& w = work6();
  w.clear();
  level_pieces(el, su, lo, hi, interval, point_tol, w);
  boundary_pieces(el, su.F, interval, point_tol, w);
  if (fills) fill_areas(w, interval, mid, low_is_blue, positive_field, point_tol);
  if (lines) stroke_lines(w, el, values, interval, mid, low_is_blue, positive_field);

  double range_lo, range_hi;
  DRange_on_6Node_Sides(values, range_lo, range_hi);
  widen(std::min(range_lo, interior_lo), std::max(range_hi, interior_hi));
}

void DNext_Contour_Point(int& count) {
  contouring::next_in_store(count, max_points,
                            "(' ERROR: Contour interval is too small, causing too many contour points,')",
                            "(' exhausting the working storage in DContour_6Node_Scalar_in_Plane.')");
}

void DNext_Contour(int& count) {
  contouring::next_in_store(count, max_pieces, "(' ERROR: Contour interval is too small, causing too many contours,')",
                            "(' exhausting the working storage in DContour_6Node_Scalar_in_Plane.')");
}

}  // namespace fp
