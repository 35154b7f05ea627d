// The speed bands of velocity fields swept over contour intervals, element sizes and fields
// with an interior minimum, maximum or saddle, many elements to a page. Every pixel of an
// element must be painted (unless the element was refused with the integration message),
// and every pixel clear of a level must show the band of the speed worked out here from the
// nodal velocities.
#include <gtest/gtest.h>

#include <random>

#include "tests/field_plots/sphere_sweep.h"

namespace fp_contour_test {
namespace {

using mp::uvec;

// The velocities of the element that first showed the fault: they reverse across it, so the
// speed has a minimum of 0 inside, at the centroid.
Element_Case reversing(double gain, double interval) {
  Element_Case c{};
  const double s[3] = {5, -5, 0}, e[3] = {5, 0, -5};
  for (int j = 0; j < 3; ++j) c.s[j] = gain * s[j], c.e[j] = gain * e[j];
  c.interval = interval;
  return c;
}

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
