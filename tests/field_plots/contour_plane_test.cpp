// Contouring of a linear field on one plane 3-node triangle: crossings against hand-computed
// positions, band areas against the closed form of a linear field, the one-value and
// no-level cases, the groups, the running range and the refusals.
#include <gtest/gtest.h>

#include "tests/field_plots/contour_fixture.h"

namespace fp_contour_test {
namespace {

class Plane : public Contour_Page {
 protected:
  double rmin = 1e30, rmax = -1e30;
  void SetUp() override {
    Contour_Page::SetUp();
    plane_zoom();
  }
  void contour(const double c[6], const double v[3], double interval, int group, bool skip_zero = false) {
    fp::DContour_3Node_Scalar_in_Plane(c[0], c[1], c[2], c[3], c[4], c[5], v[0], v[1], v[2], rmin, rmax, interval,
                                       0.0, false, group, skip_zero);
  }
};

// Area of {f <= c} in a triangle of a linear field with corner values vmin <= vmid <= vmax.
double area_below(double area, double vmin, double vmid, double vmax, double c) {
  if (c <= vmin) return 0;
  if (c >= vmax) return area;
  if (c <= vmid) return area * (c - vmin) * (c - vmin) / ((vmid - vmin) * (vmax - vmin));
  return area * (1 - (vmax - c) * (vmax - c) / ((vmax - vmid) * (vmax - vmin)));
}

TEST_F(Plane, LevelsCrossTheEdgesWhereLinearInterpolationPutsThem) {
  // Values 1, 2.5, 4: levels 2 and 3. Level 2 lies below the middle value, so it runs from
  // edge L-H to edge L-M; level 3 from L-H to M-H.
  const double c[6] = {0, 0, 300, 0, 0, 200};
  const double v[3] = {1, 2.5, 4};
  contour(c, v, 1.0, 0);
  auto paths = finish();
  ASSERT_EQ(paths.size(), 5u);
  // Band, line, band, line, band.
  const char* kinds[5] = {"f", "S", "f", "S", "f"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(paths[i].paint, kinds[i]) << i;
  struct Line {
    double ax, ay, bx, by;
  } want[2] = {{0, 200.0 / 3, 200, 0}, {0, 400.0 / 3, 200, 200.0 / 3}};
  for (int i = 0; i < 2; ++i) {
    const auto& p = paths[1 + 2 * i];
    ASSERT_EQ(p.points.size(), 2u);
    auto a = page_of(want[i].ax, want[i].ay), b = page_of(want[i].bx, want[i].by);
    EXPECT_NEAR(p.points[0][0], a[0], 0.051);
    EXPECT_NEAR(p.points[0][1], a[1], 0.051);
    EXPECT_NEAR(p.points[1][0], b[0], 0.051);
    EXPECT_NEAR(p.points[1][1], b[1], 0.051);
    EXPECT_EQ(p.stroke, "black_____");
  }
  // Band 1 is L, A, B; band 2 takes in corner M; the last band is A, H, B.
  EXPECT_EQ(paths[0].points.size(), 4u);
  EXPECT_EQ(paths[2].points.size(), 6u);
  EXPECT_EQ(paths[4].points.size(), 4u);
  // Each band's area against the closed form, in the band's colour; together the triangle.
  const double area = 30000;
  auto by_fill = areas_by_fill(paths);
  double total = 0;
  for (int k = 1; k <= 3; ++k) {
    double want_area = area_below(area, 1, 2.5, 4, k + 1) - area_below(area, 1, 2.5, 4, k);
    EXPECT_NEAR(by_fill[band_name(k + 0.5, 1.0)], want_area, 25) << k;
    total += by_fill[band_name(k + 0.5, 1.0)];
  }
  EXPECT_NEAR(total, area, 40);
}

TEST_F(Plane, ManyBandsOfAGeneralTriangleAddUpToIt) {
  const double c[6] = {-180, -90, 150, -120, 40, 170};
  const double v[3] = {7.3, -4.1, 22.6};  // corner 2 is L, corner 1 M, corner 3 H
  contour(c, v, 2.5, 1);
  auto paths = finish();
  double area = 0.5 * std::fabs((c[2] - c[0]) * (c[5] - c[1]) - (c[4] - c[0]) * (c[3] - c[1]));
  double total = 0;
  int bands = 0;
  for (const auto& p : paths) {
    ASSERT_TRUE(p.filled());
    total += std::fabs(p.area());
    ++bands;
  }
  // Levels -2.5 .. 22.5: eleven levels, twelve bands; group 1 draws no line.
  EXPECT_EQ(bands, 12);
  EXPECT_NEAR(total, area, 60);
  // Band k (from -5 up) against the closed form.
  for (int i = 0; i < 12; ++i) {
    double lo = -5 + 2.5 * i, hi = lo + 2.5;
    double want = area_below(area, -4.1, 7.3, 22.6, hi) - area_below(area, -4.1, 7.3, 22.6, lo);
    EXPECT_NEAR(std::fabs(paths[i].area()), want, 30) << i;
  }
  EXPECT_EQ(rmin, -4.1);
  EXPECT_EQ(rmax, 22.6);
}

TEST_F(Plane, NoLevelInsideGivesOneFillOfTheMean) {
  // 0, 0, 0.5: no level strictly inside; the bottom edge on level 0 is not drawn here.
  const double c[6] = {0, 0, 100, 0, 0, 100};
  const double v[3] = {0, 0, 0.5};
  contour(c, v, 1.0, 0);
  auto paths = finish();
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].paint, "f");
  EXPECT_EQ(paths[0].fill, band_name(1.0 / 6, 1.0));
  EXPECT_NEAR(std::fabs(paths[0].area()), 5000, 10);
}

TEST_F(Plane, ABottomEdgeOnALevelIsStrokedUnlessZeroIsSkipped) {
  const double c[6] = {0, 0, 100, 0, 0, 100};
  const double v[3] = {0, 0, 1.5};
  for (bool skip : {false, true}) {
    contour(c, v, 1.0, 0, skip);
  }
  auto paths = finish();
  // Without skip: band 0.5, line 1, band 1.5, edge L-M at level 0; with skip the edge goes.
  ASSERT_EQ(paths.size(), 7u);
  std::string ops;
  for (const auto& p : paths) ops += p.paint;
  EXPECT_EQ(ops, "fSfSfSf");
  const auto& edge = paths[3];
  auto a = page_of(0, 0), b = page_of(100, 0);
  EXPECT_NEAR(edge.points[0][0], a[0], 0.051);
  EXPECT_NEAR(edge.points[1][0], b[0], 0.051);
  EXPECT_NEAR(edge.points[1][1], b[1], 0.051);
}

TEST_F(Plane, ATriangleOnALevelIsPaintedInTheBandAboveItAndInTheLineColourByLinesOnly) {
  const double c[6] = {0, 0, 100, 0, 0, 100};
  const double on[3] = {2, 2, 2}, off[3] = {2.5, 2.5, 2.5};
  contour(c, on, 1.0, 0);
  contour(c, on, 1.0, 1);   // fills only: the band above the level, as with lines
  contour(c, on, 1.0, 2);   // lines only: the level's line colour
  contour(c, off, 1.0, 2);  // lines only: nothing for a triangle inside a band
  contour(c, off, 1.0, 0);
  // A line at level 70 (interval 10) has the scale's gray end on both sides: white.
  fp::DContour_3Node_Scalar_in_Plane(c[0], c[1], c[2], c[3], c[4], c[5], 70, 70, 70, rmin, rmax, 10.0, 0.0, false,
                                     2);
  EXPECT_EQ(screen.find("WARNING"), std::string::npos) << screen;
  auto paths = finish();
  ASSERT_EQ(paths.size(), 5u);
  for (const auto& p : paths) {
    EXPECT_EQ(p.paint, "f");
    EXPECT_EQ(p.points.size(), 4u);
  }
  EXPECT_EQ(paths[0].fill, band_name(2.5, 1.0));
  EXPECT_EQ(paths[1].fill, band_name(2.5, 1.0));
  EXPECT_EQ(paths[2].fill, "black_____");
  EXPECT_EQ(paths[3].fill, band_name(2.5, 1.0));
  EXPECT_EQ(paths[4].fill, "white_____");
}

TEST_F(Plane, GroupsSelectWhatIsDrawnAndTheRangeAlwaysWidens) {
  const double c[6] = {0, 0, 300, 0, 0, 200};
  const double v[3] = {1, 2.5, 4};
  const double flat[3] = {0.2, 0.3, 0.4};
  contour(c, v, 1.0, 1);
  contour(c, v, 1.0, 2);
  contour(c, flat, 1.0, 2);  // no level inside, lines only: nothing
  auto paths = finish();
  std::string ops;
  for (const auto& p : paths) ops += p.paint;
  EXPECT_EQ(ops, "fffSS");
  EXPECT_EQ(rmin, 0.2);
  EXPECT_EQ(rmax, 4.0);
}

TEST_F(Plane, BadIntervalAndGroupStopBeforeAnythingIsDrawn) {
  const double c[6] = {0, 0, 300, 0, 0, 200};
  const double v[3] = {1, 2.5, 4};
  expect_fatal([&] { contour(c, v, 0.0, 0); },
               " ERROR: Positive contour interval required for DContour_3Node_Scalar_in_Plane.");
  expect_fatal([&] { contour(c, v, 1.0, 3); }, " ERROR: Illegal group =     3 to DContour_3Node_Scalar_in_Plane.");
  expect_fatal([&] { contour(c, v, 1.0, -1); }, " ERROR: Illegal group =    -1 to DContour_3Node_Scalar_in_Plane.");
  EXPECT_EQ(rmin, 1e30);
  auto paths = finish();
  EXPECT_TRUE(paths.empty());
}

TEST_F(Plane, RenderedBandsShowTheColourOfTheFieldAtEachPixel) {
  // A large triangle, rendered: away from the contour lines every pixel shows the band of the
  // field's value there.
  const double c[6] = {-300, -250, 320, -200, -20, 260};
  const double v[3] = {-3.2, 14.1, 6.4};
  contour(c, v, 2.0, 0);
  Image img = finish_and_render();
  // Barycentric coordinates of page points, the value, the expected band.
  double x1 = c[0], y1 = c[1], x2 = c[2], y2 = c[3], x3 = c[4], y3 = c[5];
  double det = (y2 - y3) * (x1 - x3) + (x3 - x2) * (y1 - y3);
  // |grad f| per point, from the derivatives of the barycentric coordinates.
  double gx = ((y2 - y3) * v[0] + (y3 - y1) * v[1] + (y1 - y2) * v[2]) / det;
  double gy = ((x3 - x2) * v[0] + (x1 - x3) * v[1] + (x2 - x1) * v[2]) / det;
  double grad = std::hypot(gx, gy);
  int checked = 0;
  for (double x = -300; x <= 320; x += 7)
    for (double y = -250; y <= 260; y += 7) {
      double l1 = ((y2 - y3) * (x - x3) + (x3 - x2) * (y - y3)) / det;
      double l2 = ((y3 - y1) * (x - x3) + (x1 - x3) * (y - y3)) / det;
      double l3 = 1 - l1 - l2;
      if (std::min({l1, l2, l3}) < 0.02) continue;
      double f = l1 * v[0] + l2 * v[1] + l3 * v[2];
      // Keep 3 points clear of the lines (and of the pixel's own extent).
      if (std::fabs(f - 2.0 * std::round(f / 2.0)) < 3 * grad) continue;
      auto p = page_of(x, y);
      auto want = rgb_of(*table_color(band_name(f, 2.0)));
      auto got = img.at(p[0], p[1]);
      for (int i = 0; i < 3; ++i) ASSERT_NEAR(got[i], want[i], 2) << x << " " << y << " f=" << f;
      ++checked;
    }
  EXPECT_GT(checked, 1000);
}

}  // namespace
}  // namespace fp_contour_test
