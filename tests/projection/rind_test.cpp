// Rind walls: point status, circle crossings and the corners DCheck_Rind derives.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "projection/mp.h"
#include "test_support.h"

namespace {

using mp::uvec;
constexpr double d2r = 0.0174532925199433;
const uvec zero{0, 0, 0};

using mp_test::at;

uvec unit(uvec v) {
  mp::DMake_Uvec(v, v);
  return v;
}

void expect_vec(const uvec& a, const uvec& b, double tol) {
  EXPECT_NEAR(a[0], b[0], tol);
  EXPECT_NEAR(a[1], b[1], tol);
  EXPECT_NEAR(a[2], b[2], tol);
}

TEST(Rind, Status) {
  mp::reset();
  EXPECT_EQ(mp::DRind_Status({0, 0, 1}), 'I');
  auto& s = mp::state();
  s.mp_rind_1 = {true, {0, 0, 1}, {0, 0, 1}, 0.5};
  EXPECT_EQ(mp::DRind_Status({std::sqrt(0.75), 0, 0.5}), 'B');
  EXPECT_EQ(mp::DRind_Status({0, 0, 1}), 'O');
  EXPECT_EQ(mp::DRind_Status({1, 0, 0}), 'I');
  // Behind the reference plane the wall does not apply.
  s.mp_rind_1.reference = {1, 0, 0};
  EXPECT_EQ(mp::DRind_Status({-std::sqrt(0.75), 0, 0.5}), 'I');
  EXPECT_EQ(mp::DRind_Status({-0.6, 0, 0.8}), 'I');
  EXPECT_EQ(mp::DRind_Status({0.6, 0, 0.8}), 'O');
  // A cut by any wall wins over a boundary mark by another.
  s.mp_rind_2 = {true, {1, 0, 0}, {0, 0, 1}, 0.0};
  EXPECT_EQ(mp::DRind_Status({0, 0, 1}), 'B');
  EXPECT_EQ(mp::DRind_Status({0.1, 0, 0.99}), 'O');
}

TEST(Rind, CirclesIntersect) {
  bool overlap;
  int count;
  uvec p1, p2;
  mp::DCircles_Intersect({0, 0, 1}, 0, zero, zero, {1, 0, 0}, 0, zero, zero, overlap, count, p1, p2);
  EXPECT_FALSE(overlap);
  ASSERT_EQ(count, 2);
  expect_vec(p1, {0, 1, 0}, 1e-15);
  expect_vec(p2, {0, -1, 0}, 1e-15);
  // Limited to an arc: only the crossing on it is reported. The arc of the equator from
  // 0 to 180 E runs counterclockwise about the North pole.
  mp::DCircles_Intersect({0, 0, 1}, 0, {1, 0, 0}, {-1, 1e-17, 0}, {1, 0, 0}, 0, zero, zero, overlap, count,
                         p1, p2);
  ASSERT_EQ(count, 1);
  expect_vec(p1, {0, 1, 0}, 1e-15);
  // Degenerate circles and circles that do not meet.
  mp::DCircles_Intersect({0, 0, 1}, 1.0, zero, zero, {1, 0, 0}, 0, zero, zero, overlap, count, p1, p2);
  EXPECT_EQ(count, 0);
  mp::DCircles_Intersect({0, 0, 1}, 0.9, zero, zero, {0, 0, -1}, 0.9, zero, zero, overlap, count, p1, p2);
  EXPECT_EQ(count, 0);
  mp::DCircles_Intersect({0, 0, 1}, 0.9, zero, zero, {1, 0, 0}, 0.9, zero, zero, overlap, count, p1, p2);
  EXPECT_EQ(count, 0);
  // The same circle about opposite poles overlaps.
  mp::DCircles_Intersect({0, 0, 1}, 0.3, zero, zero, {0, 0, -1}, -0.3, zero, zero, overlap, count, p1, p2);
  EXPECT_TRUE(overlap);
  EXPECT_EQ(count, 2);
}

// Random pairs: every crossing lies on both circles.
TEST(Rind, CirclesIntersectPointsLieOnBoth) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1, 1);
  int found = 0;
  for (int i = 0; i < 2000; ++i) {
    uvec a = unit({u(gen), u(gen), u(gen)}), b = unit({u(gen), u(gen), u(gen)});
    double ca = u(gen), cb = u(gen);
    bool overlap;
    int count;
    uvec p1, p2;
    mp::DCircles_Intersect(a, ca, zero, zero, b, cb, zero, zero, overlap, count, p1, p2);
    for (int k = 0; k < count; ++k) {
      const uvec& p = k == 0 ? p1 : p2;
      EXPECT_NEAR(mp::DDot(p, a), ca, 1e-9);
      EXPECT_NEAR(mp::DDot(p, b), cb, 1e-9);
      EXPECT_NEAR(mp::DVec_Length(p), 1.0, 1e-9);
      ++found;
    }
  }
  EXPECT_GT(found, 1000);
}

// Poles 1.5e-9 to 1e-8 apart: their dot product rounds to 1, which must neither stop the
// run nor lose the crossings of two equal circles.
TEST(Rind, CirclesIntersectNearlyEqualPoles) {
  for (double delta : {1.5e-9, 3e-9, 5e-9, 1e-8}) {
    SCOPED_TRACE(delta);
    uvec p1{0, 0, 1};
    uvec p2 = unit({delta, 0, 1});
    bool overlap = true;
    int count = -1;
    uvec x1, x2;
    mp::DCircles_Intersect(p1, 0.5, zero, zero, p2, 0.5, zero, zero, overlap, count, x1, x2);
    EXPECT_FALSE(overlap);
    ASSERT_EQ(count, 2);
    for (const uvec& x : {x1, x2}) {
      EXPECT_NEAR(mp::DDot(x, p1), 0.5, 1e-12);
      EXPECT_NEAR(mp::DDot(x, p2), 0.5, 1e-12);
      EXPECT_NEAR(std::fabs(x[1]), std::sqrt(0.75), 1e-6);
    }
    // Different radii: concentric in effect, no crossing, no stop.
    mp::DCircles_Intersect(p1, 0.5, zero, zero, p2, 0.6, zero, zero, overlap, count, x1, x2);
    EXPECT_EQ(count, 0);
    // Great circles about nearly opposite poles.
    uvec p3 = unit({delta, 0, -1});
    mp::DCircles_Intersect(p1, 0.0, zero, zero, p3, 0.0, zero, zero, overlap, count, x1, x2);
    ASSERT_EQ(count, 2);
    EXPECT_NEAR(std::fabs(x1[1]), 1.0, 1e-6);
  }
}

double lat_of_cos(double maxdot) { return std::asin(maxdot) / d2r; }

TEST(Rind, MercatorCorners) {
  mp::reset();
  mp::DSet_Mercator(6371000, at(0, 0), 1.5707963267949);
  const auto& s = mp::state();
  double lat = lat_of_cos(0.9395731759868019);  // 69.98
  double dlon = std::atan(0.00174532925199433) / d2r;  // the slit walls' meridians
  struct Row {
    int side;
    bool end;
    double lon, lat;
    int link;
  };
  const Row rows[] = {{3, true, -180 + dlon, lat, 4},  {4, false, -180 + dlon, lat, 3},
                      {3, false, 180 - dlon, lat, 2},  {2, true, 180 - dlon, lat, 3},
                      {1, false, -180 + dlon, -lat, 4}, {4, true, -180 + dlon, -lat, 1},
                      {1, true, 180 - dlon, -lat, 2},  {2, false, 180 - dlon, -lat, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "side " << r.side << (r.end ? " end" : " start"));
    int i = mp::corner_index(r.side, r.end);
    expect_vec(s.mp_rind_corner[i], at(r.lon, r.lat), 1e-12);
    EXPECT_EQ(s.mp_rind_corner_link[i], r.link);
  }
  EXPECT_EQ(s.mp_rind_count, 4);
}

TEST(Rind, SingleWallAndGnomonicCorners) {
  mp::reset();
  mp::DSet_Stereographic(6371000, at(30, 40));
  const auto& s = mp::state();
  // Both corners of side 1 at the wall's point farthest from the centre, no links.
  uvec centre = at(30, 40);
  for (bool end : {false, true}) {
    const uvec& c = s.mp_rind_corner[mp::corner_index(1, end)];
    EXPECT_NEAR(mp::DDot(c, {-centre[0], -centre[1], -centre[2]}), 0.001, 1e-15);
    EXPECT_NEAR(mp::DVec_Length(c), 1.0, 1e-15);
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.mp_rind_corner_link[i], 0);
  for (int side = 2; side <= 4; ++side) expect_vec(s.mp_rind_corner[mp::corner_index(side, false)], zero, 0);

  mp::reset();
  mp::DSet_Gnomonic(6371000, at(0, 0));
  const double sn = std::sin(20 * d2r), k = std::cos(20 * d2r);
  // Corners where the 70-degree walls meet: north-west, north-east, south-west, south-east.
  const uvec nw = unit({sn, -k, k}), ne = unit({sn, k, k}), sw = unit({sn, -k, -k}), se = unit({sn, k, -k});
  struct Row {
    int side;
    bool end;
    uvec corner;
    int link;
  };
  const Row rows[] = {{3, true, nw, 4}, {4, false, nw, 3}, {3, false, ne, 2}, {2, true, ne, 3},
                      {1, false, sw, 4}, {4, true, sw, 1}, {1, true, se, 2}, {2, false, se, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "side " << r.side << (r.end ? " end" : " start"));
    int i = mp::corner_index(r.side, r.end);
    expect_vec(s.mp_rind_corner[i], r.corner, 1e-12);
    EXPECT_EQ(s.mp_rind_corner_link[i], r.link);
  }
}

TEST(Rind, CheckRindRefusals) {
  mp::reset();
  auto& s = mp::state();
  s.mp_rind_1 = {true, {0, 0, 1}, {0, 0, 1}, std::cos(20 * d2r)};
  mp::DCheck_Rind({1, 0, 0});  // a polar cap with the point on the equator passes
  s.mp_rind_1.maxdot = 1.0;
  auto screen = mp_test::expect_stop([] { mp::DCheck_Rind({1, 0, 0}); });
  EXPECT_TRUE(mp_test::shows(screen, " ERROR: Violation of limits 0.0D0 <= maxdot < 1.0D0 on rind side 3"));
  s.mp_rind_1.maxdot = 0.5;
  screen = mp_test::expect_stop([] { mp::DCheck_Rind({0, 0, 1}); });
  EXPECT_TRUE(mp_test::shows(screen, " ERROR: Projection point excluded by rind wall 3"));
  s.mp_rind_2 = {true, {0, 0, -1}, {0, 0, -1}, -0.5};
  screen = mp_test::expect_stop([] { mp::DCheck_Rind({1, 0, 0}); });
  EXPECT_TRUE(mp_test::shows(screen, "on rind side 1"));
  // The same circle about opposite poles.
  s.mp_rind_1 = {true, {0, 0, 1}, {0, 0, 1}, 0.0};
  s.mp_rind_2 = {true, {0, 0, -1}, {0, 0, -1}, 0.0};
  screen = mp_test::expect_stop([] { mp::DCheck_Rind({1, 0, 0}); });
  EXPECT_TRUE(mp_test::shows(screen, " ERROR: Walls of rind may not overlap."));
}

}  // namespace
