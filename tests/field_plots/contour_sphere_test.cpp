// Contouring on spherical triangles: the plane of a triangle, the linear field drawn on
// level 5 (checked pixel by pixel against the value at each point), the level tolerance of
// the sphere, and the speed of a velocity field: the hand-over to the linear case, the
// traced bands (each pixel against the speed computed independently), closed rings round an
// interior minimum, and the failure of an integration that does not end.
#include <gtest/gtest.h>

#include <random>

#include "tests/field_plots/contour_fixture.h"
#include "tests/field_plots/sphere_vectors.h"

namespace fp_contour_test {
namespace {

using mp::uvec;

class Sphere : public Contour_Page {
 protected:
  double rmin = 1e30, rmax = -1e30;
  // An orthographic map round (lon, lat), about 4.3 km per point.
  void map_round(double lon, double lat, double scale = 1.2e7) {
    mp::DSet_Zoom(scale);
    mp::DSet_Orthographic(6371000, lonlat(lon, lat));
  }
  // The unit vector under a page point.
  uvec under(double xp, double yp) {
    bool ok = false;
    double lon, lat;
    mp::DL2_To_L7(xp, yp, ok, lon, lat);
    EXPECT_TRUE(ok);
    return lonlat(lon, lat);
  }
  // Every 5th pixel inside the triangle (clear of its sides and of the levels) must show
  // the band of field(p); returns the number checked.
  int check_pixels(const Image& img, const uvec n[3], const std::function<double(const uvec&)>& field,
                   double interval, double clear) {
    int checked = 0, wrong = 0;
    for (double xp = 20; xp < 770; xp += 5)
      for (double yp = 20; yp < 590; yp += 5) {
        const ai::State& page = ai::state();
        if (xp < page.ai_window_left + 2 || xp > page.ai_window_right - 2 || yp < page.ai_window_bottom + 2 ||
            yp > page.ai_window_top - 2)
          continue;  // clipped by the map window
        uvec p = under(xp + 0.5, yp + 0.5);
        auto w = plane_weights(n[0], n[1], n[2], p);
        if (std::min({w[0], w[1], w[2]}) < 0.01) continue;
        double f = field(p);
        if (std::fabs(f / interval - std::round(f / interval)) < clear) continue;
        auto want = rgb_of(*table_color(band_name(f, interval)));
        auto got = img.at(xp + 0.5, yp + 0.5);
        bool same = same_colour(got, want);
        if (!same && ++wrong <= 5) ADD_FAILURE() << "at " << xp << " " << yp << " f=" << f;
        ++checked;
      }
    EXPECT_EQ(wrong, 0) << "of " << checked;
    return checked;
  }
};

TEST_F(Sphere, ThePlaneOfATriangleAndBack) {
  const uvec a = lonlat(10, 20), b = lonlat(18, 21), c = lonlat(13, 28);
  uvec normal, north, east;
  double d;
  fp::DSet_Sphere_2_Plane(a, b, c, normal, d, north, east);
  // The normal is perpendicular to the triangle and the plane lies at distance d from the centre.
  for (const uvec* p : {&a, &b, &c}) EXPECT_NEAR(dot(normal, *p), d, 1e-15);
  EXPECT_NEAR(dot(normal, {b[0] - a[0], b[1] - a[1], b[2] - a[2]}), 0.0, 1e-15);
  EXPECT_NEAR(dot(north, east), 0.0, 1e-15);
  // A point goes to plane metres and comes back; the corners keep their mutual distances.
  double x[3], y[3];
  int i = 0;
  for (const uvec* p : {&a, &b, &c}) {
    fp::DSphere_2_Plane(*p, normal, d, north, east, x[i], y[i]);
    uvec q;
    fp::DPlane_2_Sphere(x[i], y[i], normal, d, north, east, q);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], (*p)[k], 1e-15);
    ++i;
  }
  double ab = std::sqrt(dot({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {b[0] - a[0], b[1] - a[1], b[2] - a[2]}));
  EXPECT_NEAR(std::hypot(x[1] - x[0], y[1] - y[0]), 6371000 * ab, 1e-6);
  // Clockwise nodes and a point off the triangle stop the run.
  expect_fatal([&] { fp::DSet_Sphere_2_Plane(a, c, b, normal, d, north, east); },
               " ERROR: 3 nodes sent to DSet_Sphere_2_Plane not in counterclockwise order.");
  EXPECT_TRUE(shows(screen, "\n1:    10.0000E,   20.0000N\n2:    13.0000E,   28.0000N\n3:    18.0000E,   21.0000N"))
      << screen;
  fp::DSet_Sphere_2_Plane(a, b, c, normal, d, north, east);
  double xx, yy;
  expect_fatal([&] { fp::DSphere_2_Plane(lonlat(100, 0), normal, d, north, east, xx, yy); },
               " ERROR: Uvec sent to DSphere_2_Plane is not in triangle.");
}

TEST_F(Sphere, LinearFieldBandsMatchTheValueUnderEachPixel) {
  map_round(15, 25);
  const uvec a = lonlat(5, 18), b = lonlat(26, 20), c = lonlat(14, 34);
  const double v[3] = {-1.3, 6.2, 3.1};
  fp::DContour_3Node_Scalar_on_Sphere(a, b, c, v[0], v[1], v[2], rmin, rmax, 1.0, 0.0, false, 0);
  EXPECT_EQ(rmin, -1.3);
  EXPECT_EQ(rmax, 6.2);
  Image img = finish_and_render();
  int checked = 0;
  for (double xp = 20; xp < 770; xp += 6)
    for (double yp = 20; yp < 590; yp += 6) {
      uvec p = under(xp + 0.5, yp + 0.5);
      auto w = plane_weights(a, b, c, p);
      if (std::min({w[0], w[1], w[2]}) < 0.01) continue;
      double f = w[0] * v[0] + w[1] * v[1] + w[2] * v[2];
      if (std::fabs(f - std::round(f)) < 0.08) continue;  // clear of the lines
      auto want = rgb_of(*table_color(band_name(f, 1.0)));
      auto got = img.at(xp + 0.5, yp + 0.5);
      for (int k = 0; k < 3; ++k) ASSERT_NEAR(got[k], want[k], 2) << xp << " " << yp << " f=" << f;
      ++checked;
    }
  EXPECT_GT(checked, 500);
}

TEST_F(Sphere, LevelsWithinAToleranceOfTheEndsAreNotTraced) {
  map_round(15, 25);
  const uvec a = lonlat(10, 20), b = lonlat(18, 21), c = lonlat(13, 28);
  // vmin -2 or -2.000001: first level -1; vmax 0 or 0.000005: last level -1.
  struct Case {
    double v1, v2, v3;
    int lines;
  } cases[] = {{-2.0, -1.5, 0.0, 1}, {-2.000001, -1.5, 0.000005, 1}, {-2.0, -1.5, 0.5, 2}, {-2.5, -1.5, 0.0, 2}};
  for (const Case& k : cases) {
    fp::DContour_3Node_Scalar_on_Sphere(a, b, c, k.v1, k.v2, k.v3, rmin, rmax, 1.0, 0.0, false, 2);
  }
  auto paths = finish();
  ASSERT_EQ(paths.size(), 6u);
  for (const auto& p : paths) EXPECT_EQ(p.paint, "S");
}

TEST_F(Sphere, VelocityHandsZeroAndSlowFieldsToTheLinearContourer) {
  map_round(15, 25);
  const uvec a = lonlat(10, 20), b = lonlat(18, 21), c = lonlat(13, 28);
  fp::Contour_3Node_Sphere_Velocity(a, b, c, 0, 0, 0, 0, 0, 0, rmin, rmax, 1.0, 0.0, false, 0);
  fp::Contour_3Node_Sphere_Velocity(a, b, c, 0, 0, 0, 0, 0, 0, rmin, rmax, 1.0, 0.0, false, 1);
  // Speeds 3, 4 and 5 with interval 10: one band of the mean speed 4.
  fp::Contour_3Node_Sphere_Velocity(a, b, c, 3, 0, 0, 4, -3, 4, rmin, rmax, 10.0, 0.0, false, 0);
  EXPECT_EQ(rmin, 0.0);
  EXPECT_EQ(rmax, 5.0);
  EXPECT_EQ(fp::contour_state().mt_element_count, 10003);
  auto paths = finish();
  ASSERT_EQ(paths.size(), 3u);
  // A triangle at rest lies on level 0: the band above it, with fills and lines or fills only.
  EXPECT_EQ(paths[0].fill, band_name(0.5, 1.0));
  EXPECT_EQ(paths[1].fill, band_name(0.5, 1.0));
  EXPECT_EQ(paths[2].fill, band_name(4.0, 10.0));
}

TEST_F(Sphere, TracedSpeedBandsMatchTheSpeedUnderEachPixel) {
  map_round(15, 25);
  const uvec n[3] = {lonlat(5, 17), lonlat(27, 19), lonlat(14, 35)};
  const double s[3] = {2.0, -5.5, 8.0}, e[3] = {1.0, 7.0, -3.0};
  fp::Contour_3Node_Sphere_Velocity(n[0], n[1], n[2], s[0], e[0], s[1], e[1], s[2], e[2], rmin, rmax, 1.0, 0.0,
                                    false, 0);
  // The range found is the speed's range over the element (sampled here), not just the nodes'.
  double lo = 1e30, hi = -1e30;
  for (int i = 0; i <= 200; ++i)
    for (int j = 0; i + j <= 200; ++j) {
      double a = i / 200.0, b = j / 200.0, c = 1 - a - b;
      uvec p = unit({a * n[0][0] + b * n[1][0] + c * n[2][0], a * n[0][1] + b * n[1][1] + c * n[2][1],
                     a * n[0][2] + b * n[1][2] + c * n[2][2]});
      double f = speed_at(n, s, e, p);
      lo = std::min(lo, f);
      hi = std::max(hi, f);
    }
  EXPECT_NEAR(rmin, lo, 0.02);
  EXPECT_NEAR(rmax, hi, 0.02);
  Image img = finish_and_render();
  int checked = check_pixels(img, n, [&](const uvec& p) { return speed_at(n, s, e, p); }, 1.0, 0.12);
  EXPECT_GT(checked, 500);
}

// Velocities pointing away from the middle of the element: the speed has a minimum inside,
// ringed by closed contours, which are filled from the outside in.
TEST_F(Sphere, ASpeedMinimumInsideIsRingedByClosedContours) {
  map_round(15, 11, 8e6);
  const uvec n[3] = {lonlat(9, 6.5), lonlat(21, 6.5), lonlat(15, 17)};
  const double s[3] = {3.5, 3.5, -7.0}, e[3] = {-6.0, 6.0, 0.0};
  fp::Contour_3Node_Sphere_Velocity(n[0], n[1], n[2], s[0], e[0], s[1], e[1], s[2], e[2], rmin, rmax, 1.0, 0.0,
                                    false, 0);
  EXPECT_LT(rmin, 0.2);  // the minimum found inside, near zero
  Image img = finish_and_render();
  // The rings' bands (below level 3) are filled, innermost last.
  auto paths = paths_of(read_records(path("out.ai")));
  std::vector<std::string> fills;
  for (const auto& p : paths)
    if (p.filled()) fills.push_back(p.fill);
  ASSERT_GE(fills.size(), 3u);
  EXPECT_EQ(fills[fills.size() - 1], band_name(0.5, 1.0));
  EXPECT_EQ(fills[fills.size() - 2], band_name(1.5, 1.0));
  EXPECT_EQ(fills[fills.size() - 3], band_name(2.5, 1.0));
  int checked = check_pixels(img, n, [&](const uvec& p) { return speed_at(n, s, e, p); }, 1.0, 0.15);
  EXPECT_GT(checked, 500);
}

// A sliver along the equator whose contours run its length: with the step tied to its short
// third side, the integration runs out of steps and the element is left undrawn.
TEST_F(Sphere, AnIntegrationThatDoesNotEndLeavesTheElementUndrawn) {
  map_round(10, 0, 3e7);
  const uvec n[3] = {lonlat(0, 0), lonlat(20, 0.0), lonlat(0, 0.1)};
  fp::Contour_3Node_Sphere_Velocity(n[0], n[1], n[2], 1, 0, 1, 0, 3, 0, rmin, rmax, 1.0, 0.0, false, 0);
  EXPECT_TRUE(shows(screen, "\nERROR: Integration of contour failed in element  10001\n"
                            "This element will not be colored/shaded/contoured.\n"
                            "This is not a problem unless the element is in the map window.\n"
                            "If it is, and there is a hole in the map, I suggest\n"
                            "that next time you use the bitmap option for this mosaic."))
      << screen;
  EXPECT_EQ(rmin, 1e30);
  EXPECT_EQ(rmax, -1e30);
  auto paths = finish();
  EXPECT_TRUE(paths.empty());
}

TEST_F(Sphere, VelocityContouringRefusesANonPositiveInterval) {
  map_round(15, 25);
  const uvec a = lonlat(10, 20), b = lonlat(18, 21), c = lonlat(13, 28);
  expect_fatal([&] { fp::Contour_3Node_Sphere_Velocity(a, b, c, 1, 2, 3, 1, 0, 2, rmin, rmax, -1.0, 0.0, false, 0); },
               " ERROR: Positive contour interval required for Contour_3Node_Sphere_Velocity.");
  expect_fatal([&] { fp::Contour_3Node_Sphere_Velocity(a, b, c, 0, 0, 0, 0, 0, 0, rmin, rmax, 0.0, 0.0, false, 0); },
               " ERROR: Positive contour interval required for DContour_3Node_Scalar_on_Sphere.");
  expect_fatal([&] { fp::Contour_3Node_Sphere_Velocity(a, c, b, 1, 2, 3, 1, 0, 2, rmin, rmax, 1.0, 0.0, false, 0); },
               " ERROR: 3 nodes sent to DSet_Sphere_2_Plane not in counterclockwise order.");
}

// Nodes 1 and 2 on the equator, both moving east at speed 2: the speed along the side
// between them is 2 throughout, so that side is one contour piece of level 2, bounding only
// the band inside.
TEST_F(Sphere, ASideOnALevelBoundsOnlyTheBandInside) {
  map_round(12, 2);
  const uvec n[3] = {lonlat(10, 0), lonlat(15, 0), lonlat(12, 6)};
  const double s[3] = {0.0, 0.0, -4.0}, e[3] = {2.0, 2.0, 2.0};
  fp::Contour_3Node_Sphere_Velocity(n[0], n[1], n[2], s[0], e[0], s[1], e[1], s[2], e[2], rmin, rmax, 1.0, 0.0,
                                    false, 0);
  EXPECT_EQ(rmin, 2.0);
  Image img = finish_and_render();
  auto paths = paths_of(read_records(path("out.ai")));
  int lines = 0;
  for (const auto& p : paths) {
    if (p.filled()) {
      EXPECT_NE(p.fill, band_name(1.5, 1.0));  // nothing below the side's level
    }
    if (p.stroked()) ++lines;
  }
  EXPECT_EQ(lines, 3);  // levels 2 (the side), 3 and 4
  int checked = check_pixels(img, n, [&](const uvec& p) { return speed_at(n, s, e, p); }, 1.0, 0.12);
  EXPECT_GT(checked, 150);
}

}  // namespace
}  // namespace fp_contour_test

namespace fp_contour_test {
namespace {

TEST_F(Sphere, VelocityHelpersAgainstIndependentValues) {
  const uvec n[3] = {lonlat(5, 17), lonlat(27, 19), lonlat(14, 35)};
  const double s[3] = {2.0, -5.5, 8.0}, e[3] = {1.0, 7.0, -3.0};
  auto speed = [&](const uvec& p, double& gs, double& ge, double k = 1) {
    double v;
    fp::DVelocity_Size_in_3Node_Sphere(77, n[0], n[1], n[2], k * s[0], k * e[0], k * s[1], k * e[1], k * s[2],
                                       k * e[2], p, v, gs, ge);
    gs /= k;
    ge /= k;
    return v / k;
  };
  // Speed and its gradient (per radian toward south and east) at a few points; with the
  // velocities scaled to either end of the double range, they scale alike (products of two
  // components, taken first, underflowed below 1e-154 and gave no gradient).
  for (double k : {1.0, 1e-300, 1e-160, 1e160, 1e300}) {
    for (auto [lon, lat] : {std::pair{15.0, 24.0}, {9.0, 19.0}, {22.0, 22.0}}) {
      SCOPED_TRACE(testing::Message() << "scale " << k);
      double gs, ge;
      double v = speed(lonlat(lon, lat), gs, ge, k);
      EXPECT_NEAR(v, speed_at(n, s, e, lonlat(lon, lat)), 1e-12);
      const double h = 1e-5;  // radians
      double t = (90 - lat) * M_PI / 180, ph = lon * M_PI / 180;
      auto at = [](double tt, double pp) {
        return uvec{std::sin(tt) * std::cos(pp), std::sin(tt) * std::sin(pp), std::cos(tt)};
      };
      double ds = (speed_at(n, s, e, at(t + h, ph)) - speed_at(n, s, e, at(t - h, ph))) / (2 * h);
      double de = (speed_at(n, s, e, at(t, ph + h)) - speed_at(n, s, e, at(t, ph - h))) / (2 * h * std::sin(t));
      EXPECT_NEAR(gs, ds, 1e-6);
      EXPECT_NEAR(ge, de, 1e-6);
    }
  }
  // At a node the node's own components.
  double gs = 99, ge = 99;
  EXPECT_EQ(speed(n[1], gs, ge), std::hypot(-5.5, 7.0));
  // Zero speed leaves the gradient as it was.
  gs = ge = 42;
  double v;
  fp::DVelocity_Size_in_3Node_Sphere(78, n[0], n[1], n[2], 0, 0, 0, 0, 0, 0, lonlat(15, 24), v, gs, ge);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(gs, 42.0);
  expect_fatal([&] { speed({0, 0, 1}, gs, ge); }, " ERROR: r_ = N or S pole in DVelocity_Size_in_3Node_Sphere.");

  // Internal coordinates and status against the plane of the nodes.
  struct Case {
    uvec p;
    char status;
  } cases[] = {{lonlat(15, 24), 'I'}, {n[0], 'B'}, {lonlat(40, 20), 'O'}};
  for (const Case& c : cases) {
    char status;
    double s1, s2, s3;
    fp::DSphere_Triangle_s123(77, n[0], n[1], n[2], c.p, status, s1, s2, s3);
    EXPECT_EQ(status, c.status);
    auto w = plane_weights(n[0], n[1], n[2], c.p);
    EXPECT_NEAR(s1, w[0], 1e-12);
    EXPECT_NEAR(s2, w[1], 1e-12);
    EXPECT_NEAR(s3, w[2], 1e-12);
  }
  char status;
  double s1, s2, s3;
  fp::DSphere_Triangle_s123(77, n[0], n[1], n[2], lonlat(195, -25), status, s1, s2, s3);  // far side
  EXPECT_EQ(status, 'O');
  EXPECT_EQ(s1, -444.0);
  EXPECT_EQ(s2, -555.0);
  expect_fatal([&] { fp::DSphere_Triangle_s123(79, n[0], n[2], n[1], n[0], status, s1, s2, s3); },
               " ERROR: 3 nodes sent to DSet_Sphere_2_Plane not in counterclockwise order.");

  // A point along an arc, and the small circle through two points with a given heading.
  uvec a = lonlat(0, 0), b = lonlat(40, 0), p;
  double az;
  fp::DPoint_on_Arc(a, b, 0.25, p, az);
  EXPECT_NEAR(p[0], std::cos(10 * M_PI / 180), 1e-15);
  EXPECT_NEAR(p[1], std::sin(10 * M_PI / 180), 1e-15);
  EXPECT_NEAR(az, M_PI / 2, 1e-14);
  fp::DPoint_on_Arc(a, b, 0.75, p, az);
  EXPECT_NEAR(az, M_PI / 2, 1e-14);
  const uvec p1 = lonlat(10, 20), p2 = lonlat(14, 23);
  for (double heading : {0.3, 1.2, -0.4}) {
    uvec pole;
    fp::DCross_Great_Circles(p1, -std::cos(heading), std::sin(heading), p2, pole);
    double r1 = std::acos(dot(pole, p1)), r2 = std::acos(dot(pole, p2));
    EXPECT_NEAR(r1, r2, 1e-12);
    // Turning p1 a little about the pole (right-handed) moves it along the heading.
    uvec m = crossp(pole, p1);
    uvec north = unit({-p1[0] * p1[2], -p1[1] * p1[2], 1 - p1[2] * p1[2]}), east = east_of(p1);
    EXPECT_NEAR(std::atan2(dot(m, east), dot(m, north)), heading, 1e-12);
  }
  int count = 999;
  fp::DNext_WorkSpace_Point(count);
  EXPECT_EQ(count, 1000);
  expect_fatal([&] { fp::DNext_WorkSpace_Point(count); }, " ERROR: Space exhausted in Contour_3Node_Sphere_Velocity;");
  EXPECT_TRUE(shows(screen, "\n       increase parameter WorkSpace, or increase contour_interval.")) << screen;
}

}  // namespace
}  // namespace fp_contour_test

namespace fp_contour_test {
namespace {

// Random nodal velocities, some with speeds on levels and some reversing across the element:
// the rendered bands must follow the speed.
class Sphere_Random : public Sphere, public ::testing::WithParamInterface<int> {};

TEST_P(Sphere_Random, RenderedRandomVelocityFieldsShowTheirSpeedBands) {
  std::mt19937 rng(500 + GetParam());
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> level(-4, 4);
  map_round(15, 25);
  const uvec n[3] = {lonlat(5 + 2 * u(rng), 17 + 2 * u(rng)), lonlat(27 + 2 * u(rng), 19 + 2 * u(rng)),
                     lonlat(14 + 2 * u(rng), 35 + 2 * u(rng))};
  double s[3], e[3];
  for (int j = 0; j < 3; ++j) {
    s[j] = GetParam() % 2 ? level(rng) : 6 * u(rng);
    e[j] = GetParam() % 2 ? level(rng) : 6 * u(rng);
  }
  if (GetParam() % 3 == 0) {  // reversing: a minimum inside
    s[2] = -(s[0] + s[1]);
    e[2] = -(e[0] + e[1]);
  }
  fp::Contour_3Node_Sphere_Velocity(n[0], n[1], n[2], s[0], e[0], s[1], e[1], s[2], e[2], rmin, rmax, 1.0, 0.0,
                                    false, 0);
  Image img = finish_and_render();
  // A contour is drawn as small-circle arcs, a new one after each 45 degrees of turning, so on
  // an element this large a gently bent line may stand off its level by up to about 0.3 here.
  EXPECT_GT(check_pixels(img, n, [&](const uvec& p) { return speed_at(n, s, e, p); }, 1.0, 0.3), 500);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Sphere_Random, ::testing::Range(0, 16));

}  // namespace
}  // namespace fp_contour_test
