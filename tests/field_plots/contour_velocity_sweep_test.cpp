// The speed bands of velocity fields swept over contour intervals, element sizes and fields
// with an interior minimum, maximum or saddle, many elements to a page. Every pixel of an
// element must be painted (unless the element was refused with the integration message),
// and every pixel clear of a level must show the band of the speed worked out here from the
// nodal velocities.
#include <gtest/gtest.h>

#include <random>

#include "tests/field_plots/contour_fixture.h"
#include "tests/field_plots/sphere_vectors.h"

namespace fp_contour_test {
namespace {

using mp::uvec;

struct Element_Case {
  uvec n[3];
  double s[3], e[3];
  double interval, mid;
  bool low_is_blue;
  double speed(const uvec& p) const { return speed_at(n, s, e, p); }
};

// The band colour of a value as the 12-colour scale gives it, worked out on its own.
std::array<int, 3> band_rgb(double value, const Element_Case& c) {
  const double m = std::round(c.mid / c.interval);  // halves away from zero
  const double k = std::floor((value - m * c.interval) / c.interval);
  const double index = std::clamp(c.low_is_blue ? 6 - k : k + 7, 0.0, 13.0);
  return rgb_of(ai::ai_color_table[static_cast<int>(index)]);
}

// Lowest and highest speed over the element, sampled.
std::pair<double, double> speed_range(const Element_Case& c) {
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
  // Contours the cases on one orthographic page round (lon, lat) and checks the render:
  // no pixel inside an element left white, and every pixel farther than `clear` points
  // from a level in the band of its speed. Returns the number of pixels compared.
  long draw_and_check(const std::vector<Element_Case>& cases, double lon, double lat, double scale,
                      double clear, int group = 1) {
    mp::DSet_Zoom(scale);
    mp::DSet_Orthographic(6371000, lonlat(lon, lat));
    std::vector<bool> refused;
    for (const Element_Case& c : cases) {
      double rmin = 1e30, rmax = -1e30;
      screen.clear();
      fp::Contour_3Node_Sphere_Velocity(c.n[0], c.n[1], c.n[2], c.s[0], c.e[0], c.s[1], c.e[1], c.s[2], c.e[2],
                                        rmin, rmax, c.interval, c.mid, c.low_is_blue, group);
      refused.push_back(shows(screen, "ERROR: Integration of contour failed in element"));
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
      int white = 0, wrong = 0;
      for (double xp = std::floor(x0) + 0.5; xp < x1; xp += 1)
        for (double yp = std::floor(y0) + 0.5; yp < y1; yp += 1) {
          bool ok = false;
          double plon, plat;
          mp::DL2_To_L7(xp, yp, ok, plon, plat);
          if (!ok) continue;
          const uvec p = lonlat(plon, plat);
          const auto w = plane_weights(c.n[0], c.n[1], c.n[2], p);
          // A pixel clear of the sides: its centre at least a point inside.
          const double side_room = 1.0 / (points_per_radian * std::acos(dot(c.n[0], c.n[1])));
          if (std::min({w[0], w[1], w[2]}) < 2 * side_room) continue;
          const auto got = img.at(xp, yp);
          if (got == std::array<int, 3>{255, 255, 255} && ++white <= 3)
            ADD_FAILURE() << "white at " << xp << " " << yp << " in element " << i << " interval " << c.interval;
          if (static_cast<long>(xp + yp) % 2) continue;  // colours on every other pixel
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
          ++compared;
          if (!same_colour(got, band_rgb(f, c)) && ++wrong <= 3)
            ADD_FAILURE() << "at " << xp << " " << yp << " speed " << f << " in element " << i << " interval "
                          << c.interval << ": " << got[0] << " " << got[1] << " " << got[2];
        }
      if (white || wrong) {
        double lon0, lat0;
        mp::DL45_To_L7(c.n[0], lon0, lat0);
        ADD_FAILURE() << "element " << i << " at " << lon0 << " " << lat0 << ": " << white << " white, " << wrong
                      << " in another band; velocities " << c.s[0] << " " << c.e[0] << ", " << c.s[1] << " " << c.e[1]
                      << ", " << c.s[2] << " " << c.e[2] << ", interval " << c.interval << ", mid " << c.mid;
      }
    }
    return compared;
  }
};

// Element corners (x, y), (x + size, y), (x, y + size) in a grid of cells `cell` degrees
// apart round (lon, lat), one case per cell, row by row.
std::vector<Element_Case> in_cells(int columns, int rows, double lon, double lat, double cell, double size,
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

// The velocities of the element that first showed the fault: they reverse across it, so the
// speed has a minimum of 0 inside, at the centroid.
Element_Case reversing(double gain, double interval) {
  Element_Case c{};
  const double s[3] = {5, -5, 0}, e[3] = {5, 0, -5};
  for (int j = 0; j < 3; ++j) c.s[j] = gain * s[j], c.e[j] = gain * e[j];
  c.interval = interval;
  return c;
}

// Scale denominators that put `cell` degrees about 72 points apart.
double scale_for(double cell) { return 6371000 * cell * M_PI / 180 / 0.0254; }

struct Sweep_Page {
  double size;      // degrees
  double gain;      // of the reversing velocities
  int first, last;  // intervals first x 0.05 .. last x 0.05
};

class Reversing_Sweep : public Velocity_Sweep, public ::testing::WithParamInterface<Sweep_Page> {};

TEST_P(Reversing_Sweep, EveryElementIsPaintedInTheBandsOfItsSpeed) {
  const Sweep_Page& sw = GetParam();
  const double cell = sw.size * 1.25;
  const int count = sw.last - sw.first + 1, columns = 10, rows = (count + columns - 1) / columns;
  std::vector<Element_Case> cases = in_cells(columns, rows, 20, 10, cell, sw.size, [&](int i) {
    Element_Case c = reversing(sw.gain, 0.05 * std::min(sw.first + i, sw.last));
    // Bands from the minimum up in distinct colours.
    c.mid = 5 * c.interval;
    c.low_is_blue = i % 2;
    return c;
  });
  EXPECT_GT(draw_and_check(cases, 20, 10, scale_for(cell), 2.0), 1000);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Reversing_Sweep,
                         ::testing::Values(Sweep_Page{4, 0.4, 1, 70}, Sweep_Page{4, 0.4, 71, 100},
                                           Sweep_Page{1, 0.4, 1, 70}, Sweep_Page{1, 0.4, 71, 100},
                                           Sweep_Page{0.25, 0.4, 1, 70}, Sweep_Page{0.25, 0.4, 71, 100},
                                           Sweep_Page{4, 1, 3, 72}, Sweep_Page{1, 1, 3, 72},
                                           Sweep_Page{0.25, 1, 3, 72}));

// The element and the intervals of the first report, with its contour lines (black at every
// level here, the mid value lying above them all): at 0.5 and 2.5 most of it was left white.
TEST_F(Velocity_Sweep, TheReversingElementIsPaintedUnderItsLines) {
  for (double size : {4.0, 1.0, 0.25}) {
    SCOPED_TRACE(size);
    const double cell = size * 1.25;
    std::vector<Element_Case> cases = in_cells(2, 1, 20, 10, cell, size, [&](int i) {
      Element_Case c = reversing(1, i == 0 ? 0.5 : 2.5);
      c.mid = 5;
      return c;
    });
    EXPECT_GT(draw_and_check(cases, 20, 10, scale_for(cell), 2.0, 0), 200);
    ai::reset();
    mp::reset();
    fs::remove(path("out.ai"));
    ASSERT_TRUE(test_common::begin_page(path("out.ai")));
  }
}

// Elements of 45 and 60 degrees, where the nodal frames turn enough that the speed has an
// interior maximum (its nodal speeds 5.05, 4.73, 4.67, its peak 5.25) or a saddle (nodal
// speeds 2.66, 3.66, 1.66, the saddle at 1.82), one element to a page; bands in colours
// round the middle of the range.
struct Large_Page {
  double size;
  double s[3], e[3];
  double interval;
};

class Large_Sweep : public Velocity_Sweep, public ::testing::WithParamInterface<Large_Page> {};

TEST_P(Large_Sweep, EveryElementIsPaintedInTheBandsOfItsSpeed) {
  const Large_Page& lp = GetParam();
  Element_Case c{};
  c.n[0] = lonlat(0, 0), c.n[1] = lonlat(lp.size, 0), c.n[2] = lonlat(0, lp.size);
  std::copy(lp.s, lp.s + 3, c.s);
  std::copy(lp.e, lp.e + 3, c.e);
  c.interval = lp.interval;
  const auto [lo, hi] = speed_range(c);
  c.mid = 0.5 * (lo + hi);
  EXPECT_GT(draw_and_check({c}, lp.size / 3, lp.size / 3, scale_for(lp.size) / 3, 2.0), 2000);
}

std::vector<Large_Page> large_pages() {
  std::vector<Large_Page> out;
  for (double interval : {0.05, 0.1, 0.2, 0.35, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 5.0}) {
    out.push_back({45, {-1.4, -2.14, -1.48}, {4.85, 4.24, 4.41}, interval});  // maximum
    out.push_back({60, {-1.07, 3.53, -0.2}, {2.44, -0.96, 1.65}, interval});  // saddle
  }
  return out;
}
INSTANTIATE_TEST_SUITE_P(Fields, Large_Sweep, ::testing::ValuesIn(large_pages()));

// Random nodal velocities on elements of 4 and 1 degrees, at intervals from a fiftieth of
// the largest nodal speed to one and a half times it, 70 elements to a page.
double random_cell(int seed) { return seed % 2 ? 1.25 : 5; }

std::vector<Element_Case> random_cases(int seed) {
  std::mt19937 rng(7100 + seed);
  std::uniform_real_distribution<double> u(-1, 1), amplitude(0.5, 3), log_ratio(std::log(0.02), std::log(1.5));
  const double cell = random_cell(seed);
  return in_cells(10, 7, 20, 10, cell, cell / 1.25, [&](int i) {
    Element_Case c{};
    const double a = amplitude(rng);
    double top = 0;
    for (int j = 0; j < 3; ++j) {
      c.s[j] = a * u(rng), c.e[j] = a * u(rng);
      top = std::max(top, std::hypot(c.s[j], c.e[j]));
    }
    if (i % 3 == 0) c.s[2] = -(c.s[0] + c.s[1]), c.e[2] = -(c.e[0] + c.e[1]);  // reversing: a minimum inside
    c.interval = top * std::exp(log_ratio(rng));
    c.mid = 5 * c.interval;
    c.low_is_blue = i % 2;
    return c;
  });
}

class Random_Sweep : public Velocity_Sweep, public ::testing::WithParamInterface<int> {};

TEST_P(Random_Sweep, EveryElementIsPaintedInTheBandsOfItsSpeed) {
  EXPECT_GT(draw_and_check(random_cases(GetParam()), 20, 10, scale_for(random_cell(GetParam())), 2.0), 1000);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Random_Sweep, ::testing::Range(0, 19));

// Elements of the random sweep whose bands close in narrow loops with sharp ends, one to a
// page six times larger: a loop of a side level whose end comes within a fiftieth of a degree
// of another side it does not cross (seed 21), and thin rings round a minimum (seeds 13 and
// 29). A trace that cut across such an end painted the band inside the loop in its
// neighbour's colour.
struct Sweep_Element {
  int seed, element;
};
void PrintTo(const Sweep_Element& e, std::ostream* os) { *os << "seed " << e.seed << " element " << e.element; }

class Narrow_Loop : public Velocity_Sweep, public ::testing::WithParamInterface<Sweep_Element> {};

TEST_P(Narrow_Loop, IsPaintedInTheBandsOfItsSpeed) {
  const Element_Case c = random_cases(GetParam().seed)[static_cast<std::size_t>(GetParam().element)];
  double lon, lat;
  mp::DL45_To_L7(unit({c.n[0][0] + c.n[1][0] + c.n[2][0], c.n[0][1] + c.n[1][1] + c.n[2][1],
                       c.n[0][2] + c.n[1][2] + c.n[2][2]}),
                 lon, lat);
  EXPECT_GT(draw_and_check({c}, lon, lat, scale_for(random_cell(GetParam().seed)) / 6, 2.0), 2000);
}

INSTANTIATE_TEST_SUITE_P(Elements, Narrow_Loop,
                         ::testing::Values(Sweep_Element{21, 2}, Sweep_Element{13, 66}, Sweep_Element{29, 66}));

}  // namespace
}  // namespace fp_contour_test
