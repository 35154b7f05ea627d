// Elements of a field on the sphere, many to a page, contoured and rendered: every pixel of
// an element must be painted (unless the element was refused with the integration message),
// and every pixel clear of a level must show the band of the field worked out here from the
// nodal values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "tests/field_plots/contour_fixture.h"
#include "tests/field_plots/sphere_vectors.h"

namespace fp_contour_test {

using mp::uvec;

// One element: the speed of nodal velocities (south s, east e), or with `linear` the field
// of nodal values v, linear in the plane of the triangle.
struct Element_Case {
  uvec n[3];
  double s[3], e[3];
  double interval, mid;
  bool low_is_blue;
  bool linear = false;
  double v[3] = {0, 0, 0};
  double speed(const uvec& p) const {
    if (!linear) return speed_at(n, s, e, p);
    if (v[0] == v[1] && v[1] == v[2]) return v[0];  // flat, exactly
    const auto w = plane_weights(n[0], n[1], n[2], p);
    return w[0] * v[0] + w[1] * v[1] + w[2] * v[2];
  }
};

// The band colour of a value as the 12-colour scale gives it, worked out on its own.
inline std::array<int, 3> band_rgb(double value, const Element_Case& c) {
  const double m = std::round(c.mid / c.interval);  // halves away from zero
  const double k = std::floor((value - m * c.interval) / c.interval);
  const double index = std::clamp(c.low_is_blue ? 6 - k : k + 7, 0.0, 13.0);
  return rgb_of(ai::ai_color_table[static_cast<int>(index)]);
}

// Lowest and highest speed over the element, sampled.
inline std::pair<double, double> speed_range(const Element_Case& c) {
  double lo = 1e30, hi = -1e30;
  for (int i = 0; i <= 60; ++i)
    for (int j = 0; i + j <= 60; ++j) {
      const double a = i / 60.0, b = j / 60.0, g = 1 - a - b;
      const double f = c.speed(unit({a * c.n[0][0] + b * c.n[1][0] + g * c.n[2][0],
                                     a * c.n[0][1] + b * c.n[1][1] + g * c.n[2][1],
                                     a * c.n[0][2] + b * c.n[1][2] + g * c.n[2][2]}));
      lo = std::min(lo, f);
      hi = std::max(hi, f);
    }
  return {lo, hi};
}

class Velocity_Sweep : public Contour_Page {
 protected:
  int refusals = 0;  // elements given up with the integration message by the last draw_and_check

  // Contours the cases on one orthographic page round (lon, lat) and checks the render:
  // no pixel inside an element left white, and every pixel farther than `clear` points
  // from a level in the band of its speed. Returns the number of pixels compared.
  long draw_and_check(const std::vector<Element_Case>& cases, double lon, double lat, double scale,
                      double clear, int group = 1) {
    mp::DSet_Zoom(scale);
    mp::DSet_Orthographic(6371000, lonlat(lon, lat));
    std::vector<bool> refused;
    refusals = 0;
    for (const Element_Case& c : cases) {
      double rmin = 1e30, rmax = -1e30;
      screen.clear();
      if (c.linear)
        fp::DContour_3Node_Scalar_on_Sphere(c.n[0], c.n[1], c.n[2], c.v[0], c.v[1], c.v[2], rmin, rmax, c.interval,
                                            c.mid, c.low_is_blue, group);
      else
        fp::Contour_3Node_Sphere_Velocity(c.n[0], c.n[1], c.n[2], c.s[0], c.e[0], c.s[1], c.e[1], c.s[2], c.e[2],
                                          rmin, rmax, c.interval, c.mid, c.low_is_blue, group);
      refused.push_back(shows(screen, "ERROR: Integration of contour failed in element"));
      refusals += refused.back();
      EXPECT_FALSE(shows(screen, "WARNING")) << screen;
    }
    const Image img = finish_and_render();
    const double points_per_radian = 6371000 / (scale * 0.0254 / 72);
    const ai::State& page = ai::state();
    long compared = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Element_Case& c = cases[i];
      if (refused[i]) continue;
      // The element's box on the page, from its sides sampled.
      double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
      for (int k = 0; k < 3; ++k)
        for (int t = 0; t <= 8; ++t) {
          const uvec& a = c.n[k];
          const uvec& b = c.n[(k + 1) % 3];
          const uvec p = unit({a[0] + (b[0] - a[0]) * t / 8, a[1] + (b[1] - a[1]) * t / 8,
                               a[2] + (b[2] - a[2]) * t / 8});
          double x, y, xp, yp;
          mp::DL45_To_L3(p, x, y);
          mp::DL3_To_L2(x, y, xp, yp);
          x0 = std::min(x0, xp), x1 = std::max(x1, xp), y0 = std::min(y0, yp), y1 = std::max(y1, yp);
        }
      x0 = std::max(x0, page.ai_window_left + 1), x1 = std::min(x1, page.ai_window_right - 1);
      y0 = std::max(y0, page.ai_window_bottom + 1), y1 = std::min(y1, page.ai_window_top - 1);
      // The heights of the element over its sides (opposite nodes 1, 2, 3), in points.
      double height[3];
      {
        const uvec& a = c.n[0];
        const uvec& b = c.n[1];
        const uvec& d = c.n[2];
        const uvec cr = crossp({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {d[0] - a[0], d[1] - a[1], d[2] - a[2]});
        const double twice_area = std::sqrt(dot(cr, cr));
        for (int k = 0; k < 3; ++k) {
          const uvec& u = c.n[(k + 1) % 3];
          const uvec& v = c.n[(k + 2) % 3];
          const uvec side{v[0] - u[0], v[1] - u[1], v[2] - u[2]};
          height[k] = points_per_radian * twice_area / std::sqrt(dot(side, side));
        }
      }
      int white = 0, wrong = 0;
      for (double xp = std::floor(x0) + 0.5; xp < x1; xp += 1)
        for (double yp = std::floor(y0) + 0.5; yp < y1; yp += 1) {
          bool ok = false;
          double plon, plat;
          mp::DL2_To_L7(xp, yp, ok, plon, plat);
          if (!ok) continue;
          const uvec p = lonlat(plon, plat);
          const auto w = plane_weights(c.n[0], c.n[1], c.n[2], p);
          // A pixel clear of the sides: its centre two points inside each.
          if (std::min({w[0] * height[0], w[1] * height[1], w[2] * height[2]}) < 2) continue;
          const auto got = img.at(xp, yp);
          const bool blank = got == std::array<int, 3>{255, 255, 255};
          auto report_blank = [&] {
            if (++white <= 3)
              ADD_FAILURE() << "white at " << xp << " " << yp << " in element " << i << " interval " << c.interval;
          };
          // (Where lines are drawn, a line at a level with the scale's gray end on both sides
          // is white: only a white pixel clear of the levels is a blank.)
          if (blank && group == 1) report_blank();
          if (!blank && static_cast<long>(xp + yp) % 2) continue;  // colours on every other pixel
          // Clear of the levels: the speed has the same band all round the pixel at `clear`
          // points (a first-order distance would fail near an extremum).
          const double f = c.speed(p), band = std::floor(f / c.interval);
          const uvec pe = east_of(p), ps = south_of(p);
          const double r = clear / points_per_radian;
          bool near_level = false;
          for (int k = 0; k < 12 && !near_level; ++k) {
            const double a = k * M_PI / 6, x = r * std::cos(a), y = r * std::sin(a);
            const uvec q = unit({p[0] + x * pe[0] + y * ps[0], p[1] + x * pe[1] + y * ps[1], p[2] + x * pe[2] + y * ps[2]});
            near_level = std::floor(c.speed(q) / c.interval) != band;
          }
          if (near_level) continue;
          if (blank && group != 1) report_blank();
          ++compared;
          if (!same_colour(got, band_rgb(f, c)) && ++wrong <= 3)
            ADD_FAILURE() << "at " << xp << " " << yp << " speed " << f << " in element " << i << " interval "
                          << c.interval << ": " << got[0] << " " << got[1] << " " << got[2];
        }
      if (white || wrong) {
        std::ostringstream at;
        at.precision(17);
        for (int k = 0; k < 3; ++k) {
          double lon, lat;
          mp::DL45_To_L7(c.n[k], lon, lat);
          at << (k ? ", " : "") << lon << " " << lat;
          if (c.linear) at << " value " << c.v[k];
          else at << " velocity " << c.s[k] << " " << c.e[k];
        }
        ADD_FAILURE() << "element " << i << ": " << white << " white, " << wrong << " in another band; nodes " << at.str()
                      << "; interval " << c.interval << ", mid " << c.mid << ", low is blue " << c.low_is_blue;
      }
    }
    return compared;
  }
};

// Element corners (x, y), (x + size, y), (x, y + size) in a grid of cells `cell` degrees
// apart round (lon, lat), one case per cell, row by row.
inline std::vector<Element_Case> in_cells(int columns, int rows, double lon, double lat, double cell, double size,
                                          const std::function<Element_Case(int)>& make) {
  std::vector<Element_Case> out;
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < columns; ++k) {
      const double x = lon + (k - columns / 2.0) * cell + 0.1 * cell, y = lat + (r - rows / 2.0) * cell + 0.1 * cell;
      Element_Case c = make(r * columns + k);
      c.n[0] = lonlat(x, y);
      c.n[1] = lonlat(x + size, y);
      c.n[2] = lonlat(x, y + size);
      out.push_back(c);
    }
  return out;
}

// Scale denominators that put `cell` degrees about 72 points apart.
inline double scale_for(double cell) { return 6371000 * cell * M_PI / 180 / 0.0254; }

}  // namespace fp_contour_test
