// The basemap plotter with (longitude, latitude) polylines on a Mercator map.
#include "overlay_fixture.h"

namespace mt_test {
namespace {

class Dig_Sphere : public Mercator_Map {
 protected:
  void SetUp() override {
    Mercator_Map::SetUp();
    std::ofstream out(path("coast.dig"), std::ios::binary);
    out << "Isle of Test\r\n"
           " -10 0\r\n"
           " 10 0\r\n"
           " 10 10\r\n"
           " -10 10\r\n"
           "*** END OF SEGMENT ***\r\n"
           "Meridian\r\n"
           " 20.0, -12.5\r\n"
           " 20.0, 12.5\r\n"
           "*** END OF SEGMENT ***\r\n";
  }
  std::array<double, 2> page(double lon, double lat) const {
    return {cx + R * lon * d2r * k, cy + R * std::log(std::tan((45 + 0.5 * lat) * d2r)) * k};
  }
};

TEST_F(Dig_Sphere, PolylinesOfGreatCircleArcs) {
  bool ok = false;
  mt::DPlot_Dig(7, path("coast.dig") + "   ", false, 21, ok);
  EXPECT_TRUE(ok);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 2u);
  // The vertices of the first polyline, and the meridian as a straight vertical line.
  const std::array<double, 2> v[] = {page(-10, 0), page(10, 0), page(10, 10), page(-10, 10)};
  for (const auto& q : v) {
    bool found = false;
    for (const auto& r : b.paths[0].points) found |= dist(r, q[0], q[1]) < 0.08;
    EXPECT_TRUE(found) << q[0] << " " << q[1];
  }
  EXPECT_LT(dist(b.paths[0].points.front(), v[0][0], v[0][1]), 0.08);
  EXPECT_LT(dist(b.paths[0].points.back(), v[3][0], v[3][1]), 0.08);
  // A great circle from (10, 10) to (-10, 10) bulges poleward of the parallel.
  double top = 0;
  for (const auto& r : b.paths[0].points) top = std::max(top, r[1]);
  EXPECT_GT(top, v[2][1] + 1.0);
  for (const auto& r : b.paths[1].points) EXPECT_NEAR(r[0], page(20, 0)[0], 0.06);
  EXPECT_LT(dist(b.paths[1].points.back(), page(20, 12.5)[0], page(20, 12.5)[1]), 0.08);
  EXPECT_EQ(b.paths[0].paint, "S");
  expect_renders();
}

TEST_F(Dig_Sphere, FilledAreasAreClosed) {
  bool ok = false;
  mt::DPlot_Dig(7, path("coast.dig"), true, 21, ok, 0, true);
  Page_Body b = finish();
  ASSERT_GE(b.paths.size(), 1u);
  EXPECT_EQ(b.paths[0].paint, "b");
  EXPECT_LT(dist(b.paths[0].points.back(), b.paths[0].points.front()[0],
                 b.paths[0].points.front()[1]),
            0.08);
  expect_renders();
}

TEST_F(Dig_Sphere, TitlesAtTheCentreAndAlongTheFirstSegment) {
  bool ok = false;
  mt::DPlot_Dig(7, path("coast.dig"), false, 21, ok, 1);
  mt::DPlot_Dig(7, path("coast.dig"), false, 21, ok, 2);
  Page_Body b = finish();
  EXPECT_TRUE(b.paths.empty());
  ASSERT_EQ(b.texts.size(), 4u);
  // Method 1: the plain means of longitude and latitude, (0, 5) and (20, 0), upright.
  EXPECT_EQ(b.texts[0].text, "Isle of Test");
  EXPECT_NEAR(b.texts[0].x, page(0, 5)[0], 0.06);
  EXPECT_NEAR(b.texts[0].y, page(0, 5)[1] - 4.0, 0.06);
  EXPECT_NEAR(b.texts[1].x, page(20, 0)[0], 0.06);
  // Method 2: at the first point; the first segment heads east (angle 0), then north
  // (a quarter turn), shifted -0.2 font sizes.
  EXPECT_EQ(b.texts[2].justify, 0);
  EXPECT_NEAR(b.texts[2].a, 1.0, 1e-3);
  EXPECT_NEAR(b.texts[2].x, page(-10, 0)[0], 0.06);
  EXPECT_NEAR(b.texts[2].y, page(-10, 0)[1] + 2.0, 0.06);
  EXPECT_EQ(b.texts[3].text, "Meridian");
  EXPECT_NEAR(b.texts[3].a, 0.0, 1e-3);
  EXPECT_NEAR(b.texts[3].b, 1.0, 1e-3);
  EXPECT_NEAR(b.texts[3].x, page(20, -12.5)[0] - 2.0, 0.06);
}

// Method 1 puts each title at the centre of its points on the circle of longitudes: a
// polyline across the date line used to get the plain mean of its longitudes, 0, the far
// side of the globe, where the title was lost.
TEST_F(Dateline_Map, DigTitlesAtTheCentreOfPolylinesAcrossIt) {
  std::ofstream(path("fiji.dig"), std::ios::binary)
      << "Across\r\n 178 0\r\n 179 0\r\n -179 10\r\n -178 10\r\n***\r\n"  // centre 180 E, 5 N
      << "West of it\r\n 170 0\r\n 175 0\r\n***\r\n"                          // 172.5 E
      << "Past 180\r\n 178 -5\r\n 181 -5\r\n 184 -5\r\n***\r\n"             // 181 E
      << "Mixed forms\r\n -182 0\r\n 182 0\r\n***\r\n";                       // 178 E and 182 E: 180 E
  bool ok = false;
  mt::DPlot_Dig(7, path("fiji.dig"), false, 21, ok, 1);
  EXPECT_TRUE(ok);
  Page_Body b = finish();
  const struct {
    const char* title;
    double lon, lat;
  } expected[] = {{"Across", 180, 5}, {"West of it", 172.5, 0}, {"Past 180", -179, -5}, {"Mixed forms", 180, 0}};
  ASSERT_EQ(b.texts.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(b.texts[i].text, expected[i].title);
    EXPECT_NEAR(b.texts[i].x, x_of(expected[i].lon), 0.06);
    EXPECT_NEAR(b.texts[i].y, page_y(expected[i].lat) - 4.0, 0.06);  // one line: shifted 0.4 font sizes down
  }
  expect_renders();
}

}  // namespace
}  // namespace mt_test
