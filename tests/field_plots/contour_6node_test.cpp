// Contouring of a quadratic field on one 6-node (curved) plane triangle. Each kind of level
// curve (straight, parabolic, elliptic round an extremum, hyperbolic round a saddle) is
// rendered and every sampled point of the element must show the band of the field there,
// the field and the element's shape being evaluated here from the shape functions; band
// areas are checked against a numerical integration over the parent triangle.
#include <gtest/gtest.h>

#include <random>

#include "tests/field_plots/contour_fixture.h"

namespace fp_contour_test {
namespace {

struct Quad_Element {
  std::array<double, 12> xy;
  std::array<double, 6> v;
  static void shape(double L1, double L2, double N[6]) {
    double L3 = 1 - L1 - L2;
    N[0] = L1 * (2 * L1 - 1);
    N[1] = L2 * (2 * L2 - 1);
    N[2] = L3 * (2 * L3 - 1);
    N[3] = 4 * L1 * L2;
    N[4] = 4 * L2 * L3;
    N[5] = 4 * L3 * L1;
  }
  std::array<double, 2> at(double L1, double L2) const {
    double N[6];
    shape(L1, L2, N);
    std::array<double, 2> p{0, 0};
    for (int i = 0; i < 6; ++i) {
      p[0] += N[i] * xy[2 * i];
      p[1] += N[i] * xy[2 * i + 1];
    }
    return p;
  }
  double value(double L1, double L2) const {
    double N[6];
    shape(L1, L2, N);
    double f = 0;
    for (int i = 0; i < 6; ++i) f += N[i] * v[i];
    return f;
  }
  // |dX/dL1 x dX/dL2| by central differences.
  double jacobian(double L1, double L2) const {
    const double h = 1e-6;
    auto a = at(L1 + h, L2), b = at(L1 - h, L2), c = at(L1, L2 + h), d = at(L1, L2 - h);
    double x1 = (a[0] - b[0]) / (2 * h), y1 = (a[1] - b[1]) / (2 * h);
    double x2 = (c[0] - d[0]) / (2 * h), y2 = (c[1] - d[1]) / (2 * h);
    return std::fabs(x1 * y2 - x2 * y1);
  }
};

// Corners (-250, -200), (260, -180), (-20, 240); midsides pushed off the chords to curve the sides.
std::array<double, 12> curved_nodes() {
  return {-250, -200, 260, -180, -20, 240, 10, -230, 150, 50, -160, 40};
}

class Six : public Contour_Page {
 protected:
  double rmin = 1e30, rmax = -1e30;
  void SetUp() override {
    Contour_Page::SetUp();
    plane_zoom();
  }
  void contour(const Quad_Element& q, double interval, int group, bool positive = false, double mid = 0) {
    fp::DContour_6Node_Scalar_in_Plane(q.xy, q.v, rmin, rmax, interval, mid, false, positive, group);
  }
  // Every sampled point of the element (clear of its outline and of the levels by `clear`
  // page points) shows the band of the field there (the colour scale centred on `mid`, a
  // level).
  int check_pixels(const Image& img, const Quad_Element& q, double interval, double clear = 2.5,
                   bool positive = false, double mid = 0) {
    int checked = 0, wrong = 0;
    const int n = 120;
    for (int i = 1; i < n; ++i)
      for (int j = 1; i + j < n; ++j) {
        double L1 = static_cast<double>(i) / n, L2 = static_cast<double>(j) / n;
        if (std::min({L1, L2, 1 - L1 - L2}) < 0.02) continue;
        double f = q.value(L1, L2);
        // Distance to the nearest level, in points, from the local gradient.
        const double h = 1e-4;
        auto p = q.at(L1, L2), pa = q.at(L1 + h, L2), pb = q.at(L1, L2 + h);
        double fa = (q.value(L1 + h, L2) - f) / h, fb = (q.value(L1, L2 + h) - f) / h;
        double xa = (pa[0] - p[0]) / h, ya = (pa[1] - p[1]) / h, xb = (pb[0] - p[0]) / h, yb = (pb[1] - p[1]) / h;
        double det = xa * yb - xb * ya;
        double gx = (fa * yb - fb * ya) / det, gy = (xa * fb - xb * fa) / det;
        double grad = std::hypot(gx, gy);
        double off = std::fabs(f - interval * std::round(f / interval));
        if (off < clear * grad) continue;
        double shown = positive ? std::max(f, interval / 2) : f;
        auto want = rgb_of(*table_color(band_name(shown - mid, interval)));
        auto pg = page_of(p[0], p[1]);
        auto got = img.at(pg[0], pg[1]);
        bool same = same_colour(got, want);
        if (!same && ++wrong <= 5) ADD_FAILURE() << "L = " << L1 << ", " << L2 << " f = " << f;
        ++checked;
      }
    EXPECT_EQ(wrong, 0) << "of " << checked;
    return checked;
  }
  // The field at the sampled point of the element nearest a page point.
  double value_near_page(const Quad_Element& q, double xp, double yp) const {
    double best = 1e30, f = 0;
    const int n = 300;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; i + j <= n; ++j) {
        auto p = q.at(static_cast<double>(i) / n, static_cast<double>(j) / n);
        auto pg = page_of(p[0], p[1]);
        double d = std::hypot(pg[0] - xp, pg[1] - yp);
        if (d < best) {
          best = d;
          f = q.value(static_cast<double>(i) / n, static_cast<double>(j) / n);
        }
      }
    return f;
  }
  // Area of each band by the midpoint rule over the parent triangle.
  static std::map<std::string, double> band_areas(const Quad_Element& q, double interval) {
    std::map<std::string, double> a;
    const int n = 600;
    for (int i = 0; i < n; ++i)
      for (int j = 0; i + j < n; ++j) {
        // The lower-left and (when inside) the upper-right half cells of a grid of squares.
        for (int half = 0; half < 2; ++half) {
          if (half == 1 && i + j + 2 > n) continue;
          double L1 = (i + (half == 0 ? 1.0 / 3 : 2.0 / 3)) / n, L2 = (j + (half == 0 ? 1.0 / 3 : 2.0 / 3)) / n;
          a[band_name(q.value(L1, L2), interval)] += q.jacobian(L1, L2) * 0.5 / (n * n);
        }
      }
    return a;
  }
};

// Values from a field f(L1, L2) at the six nodes.
template <class Fn>
std::array<double, 6> nodal(Fn f) {
  return {f(1, 0), f(0, 1), f(0, 0), f(0.5, 0.5), f(0, 0.5), f(0.5, 0)};
}

struct Field_Case {
  const char* name;
  double (*f)(double, double);
  double interval;
};
const Field_Case field_cases[] = {
    {"linear", [](double a, double b) { return 3 + 7 * a - 4 * b; }, 1.0},
    {"parabolic", [](double a, double b) { return 6 * a * a + 2 * b; }, 0.5},
    {"pairs_of_lines", [](double a, double b) { return 9 * (a - b) * (a - b); }, 1.0},
    {"elliptic_maximum_inside",
     [](double a, double b) { return 10 - 30 * ((a - 0.35) * (a - 0.35) + (b - 0.3) * (b - 0.3)) - 8 * a * b; }, 2.0},
    {"elliptic_rings_round_a_minimum",
     [](double a, double b) { return 3 * ((a - 0.3) * (a - 0.3) + (b - 0.35) * (b - 0.35)) + a * b; }, 0.1},
    {"elliptic_minimum_off_centre", [](double a, double b) { return 4 * (a - 0.6) * (a - 0.6) + 9 * b * b + a * b; }, 0.25},
    {"hyperbolic", [](double a, double b) { return 8 * (a - 0.3) * (b - 0.45) + 2 * a; }, 0.25},
    {"hyperbolic_saddle_outside", [](double a, double b) { return 5 * (a + 0.2) * (b - 1.3) + 1; }, 0.5},
};

class Six_Fields : public Six, public ::testing::WithParamInterface<Field_Case> {};

TEST_P(Six_Fields, EveryKindOfLevelCurveColoursTheElementAsTheFieldIs) {
  const Field_Case& c = GetParam();
  Quad_Element q{curved_nodes(), nodal(c.f)};
  contour(q, c.interval, 0);
  Image img = finish_and_render();
  EXPECT_GT(check_pixels(img, q, c.interval), 1500);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Six_Fields, ::testing::ValuesIn(field_cases),
                         [](const ::testing::TestParamInfo<Field_Case>& info) { return std::string(info.param.name); });

// Fields of every kind of level curve with a variation of a few units, on offsets up to
// 1e6. A tolerance taken from the size of the values (1e-4 of the largest) zeroed the
// quadratic terms of such fields: a bowl of height 4.6 on 100000 was drawn as a plane,
// most of the element in the wrong band. The tolerance follows the variation of the values
// instead, so each draws as it does at offset 0; and so it does with the field, its offset
// and the interval scaled to the ends of the double range.
struct Offset_Case {
  const Field_Case* field;
  double offset;
  double scale = 1;
};

class Six_Offsets : public Six, public ::testing::WithParamInterface<Offset_Case> {};

TEST_P(Six_Offsets, AFieldOnALargeOffsetKeepsItsCurvature) {
  const Offset_Case& c = GetParam();
  const double offset = c.offset * c.scale, interval = c.field->interval * c.scale;
  Quad_Element q{curved_nodes(), nodal(c.field->f)};
  for (double& v : q.v) v = v * c.scale + offset;
  contour(q, interval, 0, false, offset);
  EXPECT_FALSE(shows(screen, "ERROR")) << screen;
  Image img = finish_and_render();
  EXPECT_GT(check_pixels(img, q, interval, 2.5, false, offset), 1000);
}

const Field_Case offset_fields[] = {
    {"bowl", [](double a, double b) { return 4.6 * (1 - (a - 0.35) * (a - 0.35) - (b - 0.3) * (b - 0.3)); }, 0.25},
    {"saddle", [](double a, double b) { return 8 * (a - 0.3) * (b - 0.45) + 2 * a; }, 0.25},
    {"parabola", [](double a, double b) { return 6 * a * a + 2 * b; }, 0.5},
};
const Offset_Case offset_cases[] = {
    {&offset_fields[0], 0},   {&offset_fields[0], 1e4}, {&offset_fields[0], 1e5}, {&offset_fields[0], 1e6},
    {&offset_fields[0], -1e6}, {&offset_fields[1], 1e5}, {&offset_fields[1], 1e6}, {&offset_fields[2], 1e5},
    {&offset_fields[2], 1e6},  {&offset_fields[0], 1e6, 1e-300}, {&offset_fields[1], 1e5, 1e-155},
    {&offset_fields[2], 1e6, 1e300},
};

INSTANTIATE_TEST_SUITE_P(Offsets, Six_Offsets, ::testing::ValuesIn(offset_cases),
                         [](const ::testing::TestParamInfo<Offset_Case>& info) {
                           const double o = info.param.offset;
                           const int e = static_cast<int>(std::lround(std::log10(info.param.scale)));
                           return std::string(info.param.field->name) + (o < 0 ? "_minus_" : "_") +
                                  std::to_string(static_cast<long>(std::fabs(o))) +
                                  (e == 0 ? "" : (e < 0 ? "_scaled_1e_minus_" : "_scaled_1e") +
                                                     std::to_string(std::abs(e)));
                         });

// Random fields of a few units' variation on offsets from 1e3 to 1e6, either sign.
class Six_Random_Offsets : public Six, public ::testing::WithParamInterface<int> {};

TEST_P(Six_Random_Offsets, RenderedRandomFieldsOnOffsetsShowTheirBands) {
  std::mt19937 rng(2000 + GetParam());
  std::uniform_real_distribution<double> u(-1, 1);
  const double offset = (GetParam() % 2 ? -1 : 1) * std::pow(10.0, 3 + GetParam() % 4);
  Quad_Element q{curved_nodes(), {}};
  for (int i = 6; i < 12; ++i) q.xy[i] += 35 * u(rng);
  for (int i = 0; i < 6; ++i) q.v[i] = offset + 2 * u(rng);
  contour(q, 0.5, 0, false, offset);
  EXPECT_FALSE(shows(screen, "ERROR")) << screen;
  Image img = finish_and_render();
  EXPECT_GT(check_pixels(img, q, 0.5, 2.5, false, offset), 1000);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Six_Random_Offsets, ::testing::Range(0, 8));

TEST_F(Six, BandAreasAddUpAndMatchTheField) {
  // A saddle field crossed by many levels, drawn as fills only (the areas are disjoint).
  Quad_Element q{curved_nodes(), nodal([](double a, double b) { return 8 * (a - 0.3) * (b - 0.45) + 2 * a; })};
  contour(q, 0.25, 1);
  auto paths = finish();
  auto got = areas_by_fill(paths);
  auto want = band_areas(q, 0.25);
  double total_got = 0, total_want = 0;
  for (const auto& [name, area] : want) {
    // (The page coordinates are written to 0.1 point; the integration's grid is finite.)
    EXPECT_NEAR(got[name], area, 30 + 0.002 * area) << name;
    total_want += area;
  }
  for (const auto& [name, area] : got) total_got += area;
  EXPECT_NEAR(total_got, total_want, 0.001 * total_want);
  for (const auto& p : paths) EXPECT_TRUE(p.filled());
}

TEST_F(Six, ASaddleOnALevelDrawsItsAsymptotes) {
  // f = 1 + 6 (L1 - 1/3)(L2 - 1/3): the saddle value is 1, a level of interval 0.5.
  Quad_Element q{curved_nodes(), nodal([](double a, double b) { return 1 + 6 * (a - 1.0 / 3) * (b - 1.0 / 3); })};
  contour(q, 0.5, 0);
  Image img = finish_and_render();
  check_pixels(img, q, 0.5);
  auto paths = paths_of(read_records(path("out.ai")));
  // Level 1 is the two lines L1 = 1/3 and L2 = 1/3 through the saddle, each in two halves.
  int halves = 0;
  auto saddle = q.at(1.0 / 3, 1.0 / 3);
  auto sp = page_of(saddle[0], saddle[1]);
  for (const auto& p : paths) {
    if (!p.stroked()) continue;
    for (const auto& end : {p.points.front(), p.points.back()})
      if (std::hypot(end[0] - sp[0], end[1] - sp[1]) < 0.11) ++halves;
  }
  EXPECT_EQ(halves, 4);
}

TEST_F(Six, SixEqualValuesPaintTheCurvedElementWhole) {
  Quad_Element on{curved_nodes(), {2, 2, 2, 2, 2, 2}}, off{curved_nodes(), {2.5, 2.5, 2.5, 2.5, 2.5, 2.5}};
  contour(off, 1.0, 2);  // nothing: a band is painted only with fills
  EXPECT_EQ(rmin, 1e30);
  contour(on, 1.0, 1);  // the band above the level
  EXPECT_EQ(rmin, 2.0);
  contour(on, 1.0, 2);  // lines only: the level's line colour
  contour(on, 1.0, 0);
  contour(off, 1.0, 0);
  EXPECT_EQ(rmax, 2.5);
  auto paths = finish();
  ASSERT_EQ(paths.size(), 4u);
  for (const auto& p : paths) EXPECT_EQ(p.kinds, "ccc");  // the three parabolic sides
  EXPECT_EQ(paths[0].fill, band_name(2.5, 1.0));
  EXPECT_EQ(paths[1].fill, "black_____");
  EXPECT_EQ(paths[2].fill, band_name(2.5, 1.0));
  EXPECT_EQ(paths[3].fill, band_name(2.5, 1.0));
}

TEST_F(Six, APositiveFieldHasNoZeroLineAndNoBandBelowHalfAnInterval) {
  // Zero at corner 3, and side 3-1 dips below zero between its nodes.
  Quad_Element q{curved_nodes(), {2.6, 1.7, 0.0, 3.1, 0.9, -0.15}};
  contour(q, 1.0, 0, true);
  EXPECT_EQ(rmin, 0.0);
  Image img = finish_and_render();
  check_pixels(img, q, 1.0, 2.5, true);
  auto paths = paths_of(read_records(path("out.ai")));
  // The field dips below zero on side 3-1 ...
  double lo = 1e30, hi = -1e30;
  fp::DRange_on_6Node_Sides(q.v, lo, hi);
  EXPECT_LT(lo, -0.4);
  // ... but no band is painted below half an interval, and no line lies on level 0.
  int lines = 0;
  for (const auto& p : paths) {
    if (p.filled()) {
      EXPECT_NE(p.fill, band_name(-0.5, 1.0));
    }
    if (!p.stroked()) continue;
    ++lines;
    const auto& m = p.points[p.points.size() / 2];
    EXPECT_GT(value_near_page(q, m[0], m[1]), 0.5);
  }
  EXPECT_GE(lines, 3);  // levels 1, 2 and 3
}

TEST_F(Six, ASideAlongALevelIsStrokedOnceAsAParabola) {
  // Side 2-3 (nodes 2, 5, 3) all at 2.
  Quad_Element q{curved_nodes(), {4.6, 2, 2, 3.1, 2, 3.4}};
  contour(q, 1.0, 2);
  auto paths = finish();
  int sides = 0;
  auto c2 = page_of(260, -180), c3 = page_of(-20, 240);
  for (const auto& p : paths)
    if (p.kinds == "c" && std::hypot(p.points[0][0] - c2[0], p.points[0][1] - c2[1]) < 0.06 &&
        std::hypot(p.points[1][0] - c3[0], p.points[1][1] - c3[1]) < 0.06)
      ++sides;
  EXPECT_EQ(sides, 1);
}

TEST_F(Six, HelpersOfTheSixNodeContourer) {
  struct Range {
    std::array<double, 6> v;
    double lo, hi;
  } ranges[] = {{{0, 0, 0, 1, 0, 0}, 0, 1},         // side 1-4-2 peaks at its middle node
                {{1, 2, 3, 1.5, 2.5, 2}, 1, 3},     // linear
                {{0, 1, 0, 0.5, 0.5, -0.5}, -0.5, 1}};  // side 3-6-1 dips to -0.5
  for (const Range& r : ranges) {
    double lo, hi;
    fp::DRange_on_6Node_Sides(r.v, lo, hi);
    EXPECT_NEAR(lo, r.lo, 1e-15);
    EXPECT_NEAR(hi, r.hi, 1e-15);
  }
  EXPECT_NEAR(fp::DContour_Offset(2.3, 1.0), 0.3, 1e-15);
  EXPECT_NEAR(fp::DContour_Offset(-2.7, 0.5), 0.4, 1e-15);
  EXPECT_NEAR(fp::DAngle_0_2Pi(-0.5), 2 * M_PI - 0.5, 1e-13);
  EXPECT_NEAR(fp::DAngle_0_2Pi(7.0), 7.0 - 2 * M_PI, 1e-13);
  fp::Conic_Frame frame{0, -1, 1, 0, 2, 3, 2, 0.5};  // a quarter turn about (2, 3), then scaled
  double u, v;
  fp::DLocal_uv(3, 3, u, v, frame);
  EXPECT_NEAR(u, 0.0, 1e-15);
  EXPECT_NEAR(v, 0.5, 1e-15);
  // The parabola through (0, 0), (50, 100), (100, 0) as one Bezier: controls at (33.3, 133.3), (66.7, 133.3).
  mp::DNew_L3_Path(0, 0);
  fp::DQuadratic_To_L3(0, 0, 50, 100, 100, 0);
  mp::DEnd_L3_Path(false, true, false);
  auto paths = finish();
  ASSERT_EQ(paths.size(), 1u);
  ASSERT_EQ(paths[0].controls.size(), 1u);
  auto c1 = page_of(100.0 / 3, 400.0 / 3), c2 = page_of(200.0 / 3, 400.0 / 3);
  EXPECT_NEAR(paths[0].controls[0][0], c1[0], 0.051);
  EXPECT_NEAR(paths[0].controls[0][1], c1[1], 0.051);
  EXPECT_NEAR(paths[0].controls[0][2], c2[0], 0.051);
  EXPECT_NEAR(paths[0].controls[0][3], c2[1], 0.051);
}

TEST_F(Six, RefusalsAndTheStorageLimits) {
  Quad_Element q{curved_nodes(), nodal([](double a, double b) { return 3 + 7 * a - 4 * b; })};
  expect_fatal([&] { contour(q, 0.0, 0); }, " ERROR: Input parameter contour_interval must be positive");
  EXPECT_TRUE(shows(screen, "\n       in DContour_6Node_Scalar_in_Plane")) << screen;
  expect_fatal([&] { contour(q, 1.0, 7); }, " ERROR: Illegal group =     7 to DContour_6Node_Scalar_in_Plane.");
  expect_fatal([&] { contour(q, 0.01, 0); }, " ERROR: Contour interval is too small, causing too many contour");
  EXPECT_TRUE(shows(screen, "exhausting the working storage in DContour_6Node_Scalar_in_Plane.")) << screen;
}

}  // namespace
}  // namespace fp_contour_test

namespace fp_contour_test {
namespace {

// Random elements and fields, many with nodal values on levels (corners on levels, sides
// along levels, saddles and extrema on levels): every one must be drawn without a stop,
// and a sample of them, rendered, must show the field's bands.
TEST_F(Six, RandomFieldsWithValuesOnLevelsAreDrawnWithoutAStop) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> level(-6, 6);
  int drawn = 0;
  for (int n = 0; n < 400; ++n) {
    Quad_Element q;
    const double corners[6] = {-250, -200, 260, -180, -20, 240};
    for (int i = 0; i < 6; ++i) q.xy[i] = corners[i] + 30 * u(rng);
    for (int m = 0; m < 3; ++m) {
      int i = m, j = (m + 1) % 3;
      q.xy[6 + 2 * m] = 0.5 * (q.xy[2 * i] + q.xy[2 * j]) + 40 * u(rng);
      q.xy[7 + 2 * m] = 0.5 * (q.xy[2 * i + 1] + q.xy[2 * j + 1]) + 40 * u(rng);
    }
    bool on_levels = n % 2 == 0;
    for (int i = 0; i < 6; ++i) q.v[i] = on_levels ? 0.5 * level(rng) : 3 * u(rng);
    if (n % 7 == 0) q.v[3] = q.v[4] = q.v[5] = 0.5 * (q.v[0] + q.v[1]);  // some sides straight in value
    int group = n % 3;
    try {
      contour(q, 0.5, group, n % 5 == 0);
      ++drawn;
    } catch (const con::Stop&) {
      ADD_FAILURE() << "stopped on case " << n << ": " << screen;
      ai::state().ai_path_open = false;
      break;
    }
  }
  EXPECT_EQ(drawn, 400);
}

class Six_Random : public Six, public ::testing::WithParamInterface<int> {};

TEST_P(Six_Random, RenderedRandomFieldsShowTheirBands) {
  std::mt19937 rng(1000 + GetParam());
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> level(-4, 4);
  Quad_Element q{curved_nodes(), {}};
  for (int i = 6; i < 12; ++i) q.xy[i] += 35 * u(rng);
  for (int i = 0; i < 6; ++i) q.v[i] = GetParam() % 2 ? 0.5 * level(rng) : 2 * u(rng);
  contour(q, 0.5, 0);
  Image img = finish_and_render();
  EXPECT_GT(check_pixels(img, q, 0.5), 1000);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Six_Random, ::testing::Range(0, 12));

}  // namespace
}  // namespace fp_contour_test
