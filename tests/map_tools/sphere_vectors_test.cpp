// Great-circle arrows and velocity arrows on projected maps.
#include "overlay_fixture.h"

namespace mt_test {
namespace {

class Sphere_Map : public Overlay_Test {
 protected:
  double cx = 0, cy = 0, k = 0;  // window centre, points per metre
  void zoom(double n) {
    open_page();
    mp::DSet_Zoom(n, 0, 0, 0);
    cx = ai::state().ai_window_center_x;
    cy = ai::state().ai_window_center_y;
    k = 2834.645688 / n;
  }
  static mp::uvec at(double lon, double lat) {
    mp::uvec u;
    mp::DL7_To_L45(lon, lat, u);
    return u;
  }
};

TEST_F(Sphere_Map, VelocityArrowLengthMatchesTheScale) {
  // Mercator about (0, 0) at 1:2.5e7. 1 m/s north for 1e6 s is 1e6 m on the ground, an arc
  // of 1e6 / R radians = 8.9932 degrees: the tip lands at y = R ln tan(45 + 4.4966 degrees).
  zoom(2.5e7);
  mp::DSet_Mercator(R, {1, 0, 0}, 1.5707963267949);
  mt::DVelocity_on_Sphere(at(0, 0), -1.0, 0.0, 1e6, false);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 2u);
  const double lat = 1e6 / R / d2r;
  const double tip_y = cy + R * std::log(std::tan((45 + 0.5 * lat) * d2r)) * k;
  const Path& shaft = b.paths[0];
  EXPECT_LT(dist(shaft.points.front(), cx, cy), 0.051);
  EXPECT_LT(dist(shaft.points.back(), cx, tip_y), 0.071);
  for (const auto& q : shaft.points) EXPECT_NEAR(q[0], cx, 0.051);  // due north
  // Head: through the tip, its ends level with each other and symmetric about the shaft,
  // 0.1795 x arc back along directions 0.3805 rad off the shaft.
  const Path& head = b.paths[1];
  ASSERT_EQ(head.points.size(), 3u);
  EXPECT_LT(dist(head.points[1], cx, tip_y), 0.071);
  EXPECT_NEAR(head.points[0][1], head.points[2][1], 0.11);
  EXPECT_NEAR(head.points[0][0] - cx, cx - head.points[2][0], 0.11);
  const double h = 0.1795 * 1e6 / R;  // radians
  const double back_lat = lat - h / d2r * std::cos(0.3805);
  const double head_y = cy + R * std::log(std::tan((45 + 0.5 * back_lat) * d2r)) * k;
  EXPECT_NEAR(head.points[0][1], head_y, 0.3);
  EXPECT_EQ(shaft.paint, "S");
  EXPECT_EQ(b.groups_opened, 1);
  expect_renders();
}

// Destination on the sphere from (lon, lat) along azimuth az for arc d (degrees, radians).
std::array<double, 2> destination(double lon, double lat, double az, double d) {
  const double p1 = lat * d2r;
  const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(az));
  const double l2 = lon * d2r + std::atan2(std::sin(az) * std::sin(d) * std::cos(p1),
                                            std::cos(d) - std::sin(p1) * std::sin(p2));
  return {l2 / d2r, p2 / d2r};
}

TEST_F(Sphere_Map, MapFactorMakesEqualVelocitiesEqualOnThePage) {
  // Mercator at 1:1e8 reaches 53 degrees of latitude. Equal east velocities at 0 and 50
  // degrees with the map factor (cos lat on Mercator): the ground arcs are 0.1 and
  // 0.1 cos 50 radians, and both arrows come out R x 0.1 x k = 18.06 points long.
  zoom(1e8);
  mp::DSet_Mercator(R, {1, 0, 0}, 1.5707963267949);
  const double v = 0.1 * R / 1e6;
  mt::DVelocity_on_Sphere(at(0, 0), 0.0, v, 1e6, true);
  mt::DVelocity_on_Sphere(at(-20, 50), 0.0, v, 1e6, true);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 4u);
  auto page = [&](const std::array<double, 2>& ll) {
    return std::array<double, 2>{
        cx + R * ll[0] * d2r * k, cy + R * std::log(std::tan((45 + 0.5 * ll[1]) * d2r)) * k};
  };
  const std::array<double, 2> t0 = page(destination(0, 0, 1.5707963267949, 0.1));
  const std::array<double, 2> t1 =
      page(destination(-20, 50, 1.5707963267949, 0.1 * std::cos(50 * d2r)));
  EXPECT_LT(dist(b.paths[0].points.back(), t0[0], t0[1]), 0.071);
  EXPECT_LT(dist(b.paths[2].points.back(), t1[0], t1[1]), 0.071);
  const double len0 = dist(b.paths[0].points.front(), t0[0], t0[1]);
  const double len1 = dist(b.paths[2].points.front(), t1[0], t1[1]);
  EXPECT_NEAR(len0, R * 0.1 * k, 0.06);
  EXPECT_NEAR(len1 / len0, 1.0, 0.01);
  // Without the factor the arrow at 50 degrees is 1 / cos 50 = 1.56 times longer.
  ai::reset();
  open_page({}, "plain.ai");
  mt::DVelocity_on_Sphere(at(-20, 50), 0.0, v, 1e6, false);
  Page_Body c = finish();
  const std::array<double, 2> t2 = page(destination(-20, 50, 1.5707963267949, 0.1));
  EXPECT_LT(dist(c.paths[0].points.back(), t2[0], t2[1]), 0.071);
  EXPECT_NEAR(dist(c.paths[0].points.front(), t2[0], t2[1]) / len0, 1 / std::cos(50 * d2r), 0.02);
}

TEST_F(Sphere_Map, ZeroVelocityOrScaleDrawsNothing) {
  zoom(2.5e7);
  mp::DSet_Mercator(R, {1, 0, 0}, 1.5707963267949);
  mt::DVelocity_on_Sphere(at(0, 0), 0.0, 0.0, 1e6, true);
  mt::DVelocity_on_Sphere(at(0, 0), 1.0, 1.0, 0.0, false);
  mt::DVector_on_Sphere(at(5, 5), at(5, 5), 1);
  Page_Body b = finish();
  EXPECT_TRUE(b.records.empty());
}

TEST_F(Sphere_Map, ArrowChecks) {
  zoom(2.5e7);
  mp::DSet_Mercator(R, {1, 0, 0}, 1.5707963267949);
  expect_fatal([] { mt::DVector_on_Sphere(at(0, 0), at(1, 1), 5); },
               " ERROR: Illegal kind =  5 for DVector_on_Sphere.");
  expect_fatal([] { mt::DVector_on_Sphere(at(1, 1), at(1, 1), 3); },
               " ERROR: Great circle from point to itself is nonunique.");
}

// Azimuthal equidistant about (0, 0) at 1:3e8: a point at arc d along azimuth a lies
// R d k points from the centre in that direction (the hemisphere it shows: 94.6 points).
class Equidistant_Map : public Sphere_Map {
 protected:
  void SetUp() override {
    Sphere_Map::SetUp();
    zoom(3e8);
    mp::DSet_Azimuthal_Equidistant(R, {1, 0, 0});
  }
  // Page point at arc d (radians) and azimuth a from the centre.
  std::array<double, 2> polar(double d, double a) const {
    return {cx + R * d * k * std::sin(a), cy + R * d * k * std::cos(a)};
  }
};

// A world Mercator about (0, 0) at 1:1.6e8 shows the whole globe between the caps, so
// arrows that wrap round it can be followed: x = R lon k, y = R ln tan(45 + lat/2) k.
class World_Map : public Sphere_Map {
 protected:
  void SetUp() override {
    Sphere_Map::SetUp();
    zoom(1.6e8);
    mp::DSet_Mercator(R, {1, 0, 0}, 1.5707963267949);
  }
  std::array<double, 2> page(const std::array<double, 2>& ll) const {
    return {cx + R * ll[0] * d2r * k, cy + R * std::log(std::tan((45 + 0.5 * ll[1]) * d2r)) * k};
  }
};

TEST_F(World_Map, KindsFromTheArcLength) {
  // Eastward along the equator from (-60, 0). 1.0 rad: kind 1. 3.5: kind 2, the long way
  // east (200.5 degrees) to 140.5. 7.0: kind 3, a full turn and 41.1 degrees. 10.0: kind
  // 4, a turn and 213.0 degrees to 153.0. Every shaft arrives at its tip heading east, so
  // the head opens toward the west whatever the kind; a short arc to 140.5 would run west
  // across the seam and arrive heading west.
  struct Case {
    double arc;
    bool tail_tick;
  };
  const Case cases[] = {{1.0, false}, {3.5, false}, {7.0, true}, {10.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arc);
    ai::reset();
    open_page({}, "arc" + std::to_string(static_cast<int>(c.arc)) + ".ai");
    mt::DVelocity_on_Sphere(at(-60, 0), 0.0, c.arc * R / 1e6, 1e6, false);
    Page_Body b = finish();
    const double tail_x = page({-60, 0})[0];
    double tip_lon = std::remainder(c.arc / d2r - 60, 360.0);
    const std::array<double, 2> tip = page({tip_lon, 0.0});
    const double h = 0.1795 * std::min(c.arc, 3.14159);
    const std::array<double, 2> end1 = page(destination(tip_lon, 0, 1.5 * 3.14159265358979 + 0.3805, h));
    const std::array<double, 2> end2 = page(destination(tip_lon, 0, 1.5 * 3.14159265358979 - 0.3805, h));
    bool head = false, tick = false, shaft_east = false, shaft_to_tip = false;
    for (const Path& p : b.paths) {
      const auto& f = p.points.front();
      const auto& z = p.points.back();
      if (dist(f, end1[0], end1[1]) < 0.25 && dist(z, end2[0], end2[1]) < 0.25) {
        head = true;
        bool through_tip = false;
        for (const auto& q : p.points) through_tip |= dist(q, tip[0], tip[1]) < 0.11;
        EXPECT_TRUE(through_tip);
      }
      if (p.points.size() >= 2 && dist(f, tail_x, cy) < 0.06 && p.points[1][0] > tail_x + 1 &&
          std::fabs(p.points[1][1] - cy) < 0.06)
        shaft_east = true;
      if (dist(z, tip[0], tip[1]) < 0.11 && z[0] > p.points[p.points.size() - 2][0])
        shaft_to_tip = true;
      // The tail tick runs north-south through the tail, atan(0.0666667 pi) each way.
      const double reach = std::atan(0.0666667 * 3.14159) / d2r;
      if (dist(f, page({-60, reach})[0], page({-60, reach})[1]) < 0.25 &&
          dist(z, page({-60, -reach})[0], page({-60, -reach})[1]) < 0.25)
        tick = true;
    }
    EXPECT_TRUE(head) << "head ends expected at " << end1[0] << " " << end1[1] << " and "
                      << end2[0] << " " << end2[1];
    EXPECT_TRUE(shaft_east);
    EXPECT_TRUE(shaft_to_tip);
    EXPECT_EQ(tick, c.tail_tick);
    expect_renders();
  }
}

TEST_F(Equidistant_Map, ShortArrowsInEveryDirection) {
  // From (0, 0) along azimuths 0, 90, 200 degrees for 0.5 rad: tips at R 0.5 k points.
  for (double az : {0.0, 90.0, 200.0}) {
    mp::uvec pole, tip;
    mp::DTravel(az * d2r, at(0, 0), 0.5, pole, tip);
    mt::DVector_on_Sphere(at(0, 0), tip, 1);
  }
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 6u);
  int i = 0;
  for (double az : {0.0, 90.0, 200.0}) {
    const std::array<double, 2> tip = polar(0.5, az * d2r);
    EXPECT_LT(dist(b.paths[2 * i].points.back(), tip[0], tip[1]), 0.11) << az;
    EXPECT_LT(dist(b.paths[2 * i + 1].points[1], tip[0], tip[1]), 0.11) << az;
    ++i;
  }
  EXPECT_EQ(b.groups_opened, 3);
}

}  // namespace
}  // namespace mt_test
