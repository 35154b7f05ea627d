// Sphere geometry, bearings, travel and the level conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "projection/mp.h"
#include "test_support.h"

namespace {

using mp::uvec;
// Checks the conversions between unit vectors and angles, then bearings, travel along great
// circles and the local north and east directions, against values known by hand or computed
// separately. A tolerance of 0 passed to expect_vec asks for an exact match. Calls that must
// refuse their input run inside mp_test::expect_stop, and shows looks for the expected message in
// the screen text it returns. In the bearing test the points a and b are set once and reused
// further down, so the later checks depend on them.
constexpr double d2r = 0.0174532925199433;

void expect_vec(const uvec& a, const uvec& b, double tol = 1e-14) {
  EXPECT_NEAR(a[0], b[0], tol);
  EXPECT_NEAR(a[1], b[1], tol);
  EXPECT_NEAR(a[2], b[2], tol);
}

TEST(Sphere, LevelConversionsAtPolesAndDateLine) {
  struct Row {
    uvec p;
    double lon, lat;
  };
  // The point (-1, 0, 0) on the date line must give +180, not -180. At the poles longitude has no
  // meaning, and 0 is expected.
  const Row rows[] = {{{0, 0, 1}, 0, 90}, {{0, 0, -1}, 0, -90}, {{-1, 0, 0}, 180, 0},
                      {{0, -1, 0}, -90, 0}, {{0.5, 0.5, std::sqrt(0.5)}, 45, 45}};
  for (const Row& r : rows) {
    double lon, lat;
    mp::DL45_To_L7(r.p, lon, lat);
    EXPECT_NEAR(lon, r.lon, 1e-12);
    EXPECT_NEAR(lat, r.lat, 1e-12);
  }
  // Longitude is not wrapped on the way in.
  uvec p;
  // 540 is 360 + 180, so the vector is that of 180 degrees, while the angle form below keeps the
  // full phi of 3 pi.
  mp::DL7_To_L45(540, 0, p);
  expect_vec(p, {-1, 0, 0});
  double theta, phi;
  mp::DL7_To_L6(540, 0, theta, phi);
  EXPECT_DOUBLE_EQ(phi, 540 * d2r);
  // Exactly 90 and -90 are legal: these two calls pass by not stopping.
  mp::DL7_To_L45(10, 90, p);
  mp::DL7_To_L45(10, -90, p);
  // A single wrap on the way out.
  double lon, lat;
  // 7 radians is about 401.07 degrees, and taking off 360 once leaves 41.07.
  mp::DL6_To_L7(1.0, 7.0, lon, lat);
  EXPECT_NEAR(lon, 7.0 * 57.2957795130823 - 360.0, 1e-12);
  mp::DL6_To_L7(1.0, 20.0, lon, lat);
  EXPECT_NEAR(lon, 20.0 * 57.2957795130823 - 360.0, 1e-12);  // still above 180: one wrap only
  mp::DL45_To_L6({0, 0, -1}, theta, phi);
  // An exact comparison with this 15-digit literal; M_PI is a different double and would fail it.
  EXPECT_EQ(theta, 3.14159265358979);
  EXPECT_EQ(phi, 0.0);
}

TEST(Sphere, LatitudeOutOfRangeStops) {
  uvec p;
  double t, f;
  EXPECT_TRUE(mp_test::shows(mp_test::expect_stop([&] { mp::DL7_To_L45(0, 90.0000001, p); }), " ERROR: Latitude outside legal range."));
  mp_test::expect_stop([&] { mp::DL7_To_L6(0, -90.0000001, t, f); });
}

TEST(Sphere, Bearings) {
  // From the North pole the bearing is measured against north = (-1, 0, 0).
  EXPECT_NEAR(mp::DRelative_Compass({0, 0, 1}, {-1, 0, 0}), 0.0, 1e-15);
  EXPECT_NEAR(mp::DRelative_Compass({0, 0, 1}, {0, 1, 0}), M_PI / 2, 1e-15);
  // A point has no direction to itself or to its antipode. The relative bearing answers 0 there,
  // while DCompass stops on both, as checked below.
  EXPECT_EQ(mp::DRelative_Compass({1, 0, 0}, {1, 0, 0}), 0.0);
  EXPECT_EQ(mp::DRelative_Compass({1, 0, 0}, {-1, 0, 0}), 0.0);
  // Independent: initial bearing from (0, 0) to (10 E, 10 N).
  uvec a, b;
  mp::DL7_To_L45(0, 0, a);
  mp::DL7_To_L45(10, 10, b);
  // Since the start is on the equator, the general formula used for near_pole below loses its
  // sin(lat1) term and its cos(lat1) becomes 1. The result is about 44.56 degrees.
  double expected = std::atan2(std::sin(10 * d2r) * std::cos(10 * d2r), std::sin(10 * d2r));
  EXPECT_NEAR(mp::DRelative_Compass(a, b), expected, 1e-14);
  EXPECT_NEAR(mp::DCompass(a, b), expected, 1e-14);

  auto screen = mp_test::expect_stop([] { mp::DCompass({0, 0, 1}, {1, 0, 0}); });
  EXPECT_TRUE(mp_test::shows(screen, " ERROR: DCompass undefined at N or S pole.  Use DRelative_Compass."));
  screen = mp_test::expect_stop([&] { mp::DCompass(a, a); });
  EXPECT_TRUE(mp_test::shows(screen, "point to itself undefined."));
  screen = mp_test::expect_stop([&] { mp::DCompass(a, {-a[0], -a[1], -a[2]}); });
  EXPECT_TRUE(mp_test::shows(screen, "point to antipode undefined."));
  // 0.01 degree off the pole: no tolerance in the strict bearing.
  uvec near_pole;
  mp::DL7_To_L45(0, 89.99, near_pole);
  EXPECT_NEAR(mp::DCompass(near_pole, b), std::atan2(std::sin(10 * d2r) * std::cos(10 * d2r),
                                                     std::cos(89.99 * d2r) * std::sin(10 * d2r) -
                                                         std::sin(89.99 * d2r) * std::cos(10 * d2r) * std::cos(10 * d2r)),
              1e-12);

  // At a = (1, 0, 0) north is (0, 0, 1) and east is (0, 1, 0). A zero vector has no direction and
  // yields 0 instead of a stop.
  EXPECT_EQ(mp::DLocal_Compass(a, {0, 0, 0}), 0.0);
  EXPECT_NEAR(mp::DLocal_Compass(a, {0, 0, 1}), 0.0, 1e-15);
  EXPECT_NEAR(mp::DLocal_Compass(a, {0, 1, 0}), M_PI / 2, 1e-15);
  mp_test::expect_stop([] { mp::DLocal_Compass({0, 0, -1}, {1, 0, 0}); });
  screen = mp_test::expect_stop([] { uvec t; mp::DLocal_Phi({0, 0, 1}, t); });
  EXPECT_TRUE(mp_test::shows(screen, " ERROR: DLocal_Phi was requested for N or S pole."));
  screen = mp_test::expect_stop([] { uvec t; mp::DLocal_Theta({0, 0, 1}, t); });
  EXPECT_TRUE(mp_test::shows(screen, " ERROR: DLocal_Theta was requested for N or S pole."));
}

TEST(Sphere, TravelAndLocalFrame) {
  uvec pole, to;
  // A quarter turn due east from (1, 0, 0) follows the equator to (0, 1, 0), and the pole of that
  // circle is (0, 0, 1).
  mp::DTravel(M_PI / 2, {1, 0, 0}, M_PI / 2, pole, to);
  expect_vec(to, {0, 1, 0});
  expect_vec(pole, {0, 0, 1});
  uvec from{0.6, 0, 0.8};
  // With an arc of 0 the bearing must not matter, and the start has to come back unchanged to the
  // last bit.
  mp::DTravel(1.234, from, 0.0, pole, to);
  expect_vec(to, from, 0);
  // Travel by an arc lands that far away at that bearing.
  mp::DTravel(0.7, from, 0.3, pole, to);
  EXPECT_NEAR(mp::DArc(from, to), 0.3, 1e-14);
  EXPECT_NEAR(mp::DRelative_Compass(from, to), 0.7, 1e-13);

  uvec north, east;
  mp::DLocal_North_East({0, 0, 1}, north, east);
  expect_vec(east, {0, 1, 0}, 0);
  expect_vec(north, {-1, 0, 0}, 0);
  // Within the pole tolerance the fixed east is used.
  double s = std::sqrt(7.6e-7);
  mp::DLocal_North_East({s, 0, std::sqrt(1 - s * s)}, north, east);
  expect_vec(east, {0, 1, 0}, 0);
  // Slightly farther out, with a squared distance from the axis of about 7.615e-7, east follows
  // from the position: (1, 0, 0) instead of the fixed (0, 1, 0).
  mp::DLocal_North_East({0, -s * 1.001, 1}, north, east);
  expect_vec(east, {1, 0, 0}, 0);

  EXPECT_NEAR(mp::DArc({1, 0, 0}, {-1, 1e-20, 0}), M_PI, 1e-15);
  EXPECT_EQ(mp::DVec_Length({0, 0, 0}), 0.0);
  auto screen = mp_test::expect_stop([] { uvec u; mp::DMake_Uvec({0, 0, 0}, u); });
  EXPECT_TRUE(mp_test::shows(screen, " ERROR: Cannot DMake_Uvec of (0.0D0, 0.0D0, 0.0D0)."));
  uvec v{3, 0, 4};
  // Input and output are the same vector, so scaling in place must work: the length is 5 and (3,
  // 0, 4) becomes (0.6, 0, 0.8).
  mp::DMake_Uvec(v, v);
  expect_vec(v, {0.6, 0, 0.8});
}

TEST(Sphere, EastLongitude) {
  // Results lie from 0 up to but not including 360. Unlike the single wrap of DL6_To_L7, -720 is
  // brought back over two full turns.
  EXPECT_EQ(mp::DEast_Longitude(-180), 180);
  EXPECT_EQ(mp::DEast_Longitude(360), 0);
  EXPECT_EQ(mp::DEast_Longitude(-720), 0);
  EXPECT_EQ(mp::DEast_Longitude(-10), 350);
}

}  // namespace
