// Ties of the rind clipping and the seam: a vertex at the seam point, a crossing exactly
// at a rind corner at the pole, an exit and an entry at one rind place, a segment ending
// at a visible cone pole, and curves round the apex of an Albers map.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "proj_runner.h"

namespace {

using mp::uvec;
using mp_test::at;
using mp_test::Page;

using mp_test::d2r;
using mp_test::north;
using mp_test::pts_per_m;
using mp_test::R;

std::array<double, 2> page_of(const uvec& p) {
  double x, y, xp, yp;
  mp::DL45_To_L3(p, x, y);
  mp::DL3_To_L2(x, y, xp, yp);
  return {xp, yp};
}

double distance(const std::array<double, 2>& a, const std::array<double, 2>& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1]);
}

void red_fill() { ai::DSet_Fill_or_Pattern(false, std::string_view("red_______")); }

class Ties : public Page {
 protected:
  // Runs f; a stop of the run is a failure that shows the screen.
  bool no_stop(const std::function<void()>& f) {
    std::size_t before = screen.size();
    try {
      f();
      return true;
    } catch (const con::Stop&) {
      ADD_FAILURE() << screen.substr(before);
      return false;
    }
  }
};

// A bearing between points parallel to the last bit (no great circle joins them) is 0,
// as between equal points, and never stops the run.
TEST(Tie_Points, BearingBetweenParallelPoints) {
  const uvec p = at(30, 70);
  const uvec twice{2 * p[0], 2 * p[1], 2 * p[2]};
  const uvec half{0.5 * p[0], 0.5 * p[1], 0.5 * p[2]};
  EXPECT_EQ(mp::DRelative_Compass(p, twice), 0.0);
  EXPECT_EQ(mp::DRelative_Compass(half, p), 0.0);
  EXPECT_EQ(mp::DRelative_Compass(north, {0, 0, 3}), 0.0);
}

// A cone's seam point is its axis as typed; a meridian through that place is drawn whole
// on every cone whose pole is shown, traced or not. (The Albers map here cuts a cap of 5
// degrees about its pole: the line stops at the cap, or, untraced, loses the segments
// that end in it.)
TEST_F(Ties, MeridianThroughATypedConeAxis) {
  const uvec axis = at(30, 70);
  struct Row {
    const char* name;
    std::function<void()> set;
    bool pole_shown;
  };
  const Row cones[] = {
      {"LCC", [&] { mp::DSet_Lambert_Conformal_Conic(R, at(10, 40), axis, 16 * d2r); }, true},
      {"Albers", [&] { mp::DSet_Albers_Equal_Area_Conic(R, at(10, 40), axis, 16 * d2r); }, false},
      {"polyconic", [&] { mp::DSet_Polyconic(R, at(10, 40), axis); }, true},
      {"geometric", [&] { mp::DSet_Geometric_Conic(R, at(10, 40), axis); }, true},
  };
  int index = 0;
  for (const Row& row : cones) {
    SCOPED_TRACE(row.name);
    const auto& set = row.set;
    if (index++ > 0) next_page();
    mp::DSet_Zoom(60e6);
    set();
    EXPECT_EQ(mp::state().mp_seam_point, axis);
    std::array<double, 2> apex = page_of(axis), start = page_of(at(30, 50));
    for (bool traced : {false, true}) {
      EXPECT_TRUE(no_stop([&] {
        mp::DNew_L67_Path(7, 30, 50);
        for (double lat : {60.0, 70.0, 80.0}) mp::DGreat_To_L67(30, lat);
        mp::DEnd_L67_Path(false, true, false, traced);
      }));
    }
    auto paths = finish();
    if (!row.pole_shown) {
      EXPECT_EQ(paths.size(), 3u);  // 50 to 60 untraced; traced, up to the cap and on beyond it
      continue;
    }
    ASSERT_EQ(paths.size(), 2u);
    for (const auto& p : paths) {
      EXPECT_LT(distance(p.points.front(), start), 0.11);
      double nearest = 1e9;
      for (const auto& q : p.points) nearest = std::min(nearest, distance(q, apex));
      EXPECT_LT(nearest, 0.11);  // on through the axis, not cut at it
    }
  }
}

// On a polyconic map the two side walls meet at the cone's pole: a meridian from beyond
// them up to the pole crosses the rind exactly at that corner.
TEST_F(Ties, PolyconicMeridiansIntoThePole) {
  mp::DSet_Zoom(60e6);
  mp::DSet_Polyconic(R, at(0, 45), north);
  const std::array<double, 2> apex = page_of(north);
  struct Row {
    double lon;
    bool shown;  // within 80.01 degrees of the central meridian
  };
  const Row rows[] = {{-170, false}, {-100, false}, {-85, false}, {-80, true}, {0, true},
                      {45, true},    {80, true},    {100, false}, {175, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lon);
    int before = ai::state().ai_path_count;
    EXPECT_TRUE(no_stop([&] {
      mp::DNew_L67_Path(7, r.lon, 70);
      mp::DGreat_To_L67(r.lon, 90);
      mp::DEnd_L67_Path(false, true, false, true);
    }));
    EXPECT_EQ(ai::state().ai_path_count, before);
  }
  // A filled triangle with a corner at the pole, the rest beyond the side walls: nothing
  // of its inside is on the map.
  EXPECT_TRUE(no_stop([&] {
    mp::DNew_L67_Path(7, -100, 60);
    mp::DGreat_To_L67(0, 90);
    mp::DGreat_To_L67(100, 60);
    mp::DEnd_L67_Path(true, false, true, true);
  }));
  auto paths = finish();
  std::size_t shown = 0;
  for (const Row& r : rows) shown += r.shown;
  ASSERT_EQ(paths.size(), shown);
  for (const auto& p : paths) EXPECT_LT(distance(p.points.back(), apex), 0.11);
}

// The crossing of an arc and a wall exactly at the arc's end is that end, bit for bit.
TEST(Tie_Points, CrossingAtAnArcsEndIsThatEnd) {
  mp::reset();
  mp::DSet_Polyconic(R, at(0, 45), north);
  const auto& s = mp::state();
  const uvec start = at(-170, 70);
  uvec pole;
  mp::DMake_Uvec({start[1] * north[2] - start[2] * north[1], start[2] * north[0] - start[0] * north[2],
                  start[0] * north[1] - start[1] * north[0]},
                 pole);
  for (int side : {2, 4}) {
    SCOPED_TRACE(side);
    const mp::rind_wall& wall = mp::side_wall(side);
    bool overlap;
    int count;
    uvec p1, p2;
    mp::DCircles_Intersect(pole, std::cos(1.5707963267948966), start, north, wall.pole, wall.maxdot,
                           s.mp_rind_corner[mp::corner_index(side, true)],
                           s.mp_rind_corner[mp::corner_index(side, false)], overlap, count, p1, p2);
    EXPECT_FALSE(overlap);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(p1, north);
  }
}

// Latitude bands drawn as one keyhole path (round along one edge, up the cut, back round
// the other edge, down again): exit and entry share a rind place where the cut meets the
// rind. The visible part of the band is filled, nothing else.
TEST_F(Ties, BandsAsOneKeyholePath) {
  struct Row {
    const char* name;
    std::function<void()> set;
    double scale, south, north_lat, cut;
    std::vector<std::array<double, 2>> in, out;  // places (lon, lat)
  };
  const Row rows[] = {
      {"Mercator belt typed 90", [] { mp::DSet_Mercator(R, at(0, 0), 90 * d2r); }, 170e6, 50, 85, 0,
       {{90, 60}, {-90, 60}, {1, 65}, {-1, 65}, {179, 55}, {-179, 55}}, {{90, 45}, {0, 40}, {-120, 30}}},
      {"Mercator belt pi/2", [] { mp::DSet_Mercator(R, at(0, 0), 1.5707963267949); }, 150e6, 50, 85, 0,
       {{90, 60}, {-90, 60}, {1, 65}, {-1, 65}}, {{90, 45}, {0, 40}}},
      {"Mercator cut on the seam", [] { mp::DSet_Mercator(R, at(0, 0), 90 * d2r); }, 150e6, 50, 85, 180,
       {{90, 60}, {-90, 60}, {0, 65}}, {{90, 45}, {0, 40}}},
      {"LCC 30", [] { mp::DSet_Lambert_Conformal_Conic(R, at(0, 30), north, 0.2); }, 150e6, 50, 85, 0,
       {{90, 60}, {-90, 60}, {1, 70}, {-1, 70}, {170, 55}}, {{90, 45}, {0, 30}}},
      {"equidistant at the pole, outer edge beyond the rind",
       [] { mp::DSet_Azimuthal_Equidistant(R, at(0, 90)); }, 100e6, -15, 15, 40,
       {{90, 5}, {-90, 5}, {41, 5}, {180, 10}}, {{90, 30}, {0, 60}, {40, 20}}},
  };
  int index = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (index++ > 0) next_page();
    mp::DSet_Zoom(r.scale);
    r.set();
    red_fill();
    EXPECT_TRUE(no_stop([&] {
      mp::DNew_L67_Path(7, r.cut, r.south);
      mp::DSmall_To_L67(0, 90, r.cut, r.south);
      mp::DGreat_To_L67(r.cut, r.north_lat);
      mp::DSmall_To_L67(0, -90, r.cut, r.north_lat);
      mp::DGreat_To_L67(r.cut, r.south);
      mp::DEnd_L67_Path(true, false, true, true);
    }));
    std::vector<std::array<double, 2>> in, out;
    for (const auto& p : r.in) in.push_back(page_of(at(p[0], p[1])));
    for (const auto& p : r.out) out.push_back(page_of(at(p[0], p[1])));
    Image img = finish_and_render();
    for (std::size_t i = 0; i < in.size(); ++i)
      EXPECT_TRUE(img.red(in[i][0], in[i][1])) << r.in[i][0] << ", " << r.in[i][1];
    for (std::size_t i = 0; i < out.size(); ++i)
      EXPECT_TRUE(img.white(out[i][0], out[i][1])) << r.out[i][0] << ", " << r.out[i][1];
  }
}

// Graticule meridians up to a visible cone pole keep their last segment, west and east
// alike: the vertex at the pole lies on both sides of the seam.
TEST_F(Ties, MeridiansEndingAtAVisibleConePole) {
  struct Row {
    const char* name;
    std::function<void()> set;
  };
  const Row rows[] = {
      {"LCC 55", [] { mp::DSet_Lambert_Conformal_Conic(R, at(0, 55), north, 10 * d2r); }},
      {"geometric 60", [] { mp::DSet_Geometric_Conic(R, at(0, 60), north); }},
      {"Albers clamped", [] { mp::DSet_Albers_Equal_Area_Conic(R, at(0, 60), north, 60.5 * d2r); }},
  };
  const double lons[] = {-170, -135, -100, 100, 135, 170};
  int index = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (index++ > 0) next_page();
    mp::DSet_Zoom(200e6);
    r.set();
    const std::array<double, 2> apex = page_of(north);
    for (double lon : lons) {
      mp::DNew_L67_Path(7, lon, 60);
      for (int lat = 65; lat <= 90; lat += 5) mp::DGreat_To_L67(lon, lat);
      mp::DEnd_L67_Path(false, true, false);
    }
    auto paths = finish();
    ASSERT_EQ(paths.size(), 6u);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      SCOPED_TRACE(lons[i]);
      EXPECT_LT(distance(paths[i].points.back(), apex), 0.11);
      EXPECT_EQ(paths[i].points.size(), paths[5 - i].points.size());  // the mirror meridian
    }
  }
}

// Round the apex of an Albers map cut 5 degrees from its pole: small circles about the
// axis are drawn within 0.3 degree of their place (PROJ's inverse of every written point
// and piece middle), and a filled area up to the cut leaves the disc beyond it empty.
TEST_F(Ties, CurvesRoundTheApexOfAnAlbersMap) {
  struct Row {
    double lat, gap_deg;
  };
  const Row rows[] = {{41, 4}, {41, 0}, {43, 2}};
  const double scale = 100e6;
  int index = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lat << " " << r.gap_deg);
    if (index++ > 0) next_page();
    mp::DSet_Zoom(scale);
    mp::DSet_Albers_Equal_Area_Conic(R, at(0, r.lat), north, r.gap_deg * d2r);
    ASSERT_NEAR(mp::state().mp_rind_1.maxdot, std::sin(1.4835), 1e-15);
    double ax, ay;
    mp::DL45_To_L3(north, ax, ay);
    mp::DSet_Zoom(scale, ax, 0.5 * ay);  // the pole's arc near the middle of the window
    const double radii[] = {5.5, 7, 8};
    for (double radius : radii) {
      ai::DSet_Line_Style(radius, false);
      mp::DNew_L67_Path(7, 0, 90 - radius);
      mp::DSmall_To_L67(0, 90, 0, 90 - radius);
      mp::DEnd_L67_Path(true, true, false, true);
    }
    // A polar band from 80 degrees up to the cut, filled.
    red_fill();
    mp::DNew_L67_Path(7, 0, 80);
    mp::DSmall_To_L67(0, 90, 0, 80);
    mp::DEnd_L67_Path(true, false, true, true);
    Image img = finish_and_render();
    auto paths = mp_test::paths_of(mp_test::read_records(path(page_file)));
    std::string proj = "+proj=aea +lon_0=0 +lat_0=" + std::to_string(r.lat) +
                       " +lat_1=" + std::to_string(r.lat - r.gap_deg / 2) +
                       " +lat_2=" + std::to_string(r.lat + r.gap_deg / 2) + " +R=6371000";
    const auto& w = ai::state();
    const double mpp = scale / pts_per_m;
    std::vector<mp_test::LonLat> plane;
    std::vector<double> expected_lat;
    auto add = [&](double xp, double yp, double lat) {
      plane.push_back({(xp - w.ai_window_center_x) * mpp + ax, (yp - w.ai_window_center_y) * mpp + 0.5 * ay});
      expected_lat.push_back(lat);
    };
    for (const auto& p : paths) {
      if (p.filled()) continue;
      double lat = 90 - p.width;
      for (const auto& q : mp_test::points_along(p)) add(q[0], q[1], lat);
    }
    ASSERT_GT(plane.size(), 30u);
    auto places = mp_test::run_proj(proj, plane, "-I");
    ASSERT_EQ(places.size(), plane.size());
    double worst = 0;
    for (std::size_t i = 0; i < places.size(); ++i) worst = std::max(worst, std::fabs(places[i][1] - expected_lat[i]));
    EXPECT_LE(worst, 0.3);

    // The fill against the cut: no red pixel lies more than about 1.5 points (1.5 degrees
    // across the squeezed parallels there) inside it.
    std::vector<mp_test::LonLat> pixels;
    std::vector<std::array<int, 2>> where;
    for (int y = static_cast<int>(w.ai_window_bottom) + 2; y < w.ai_window_top - 2; ++y)
      for (int x = static_cast<int>(w.ai_window_left) + 2; x < w.ai_window_right - 2; ++x)
        if (img.red(x, y)) {
          pixels.push_back({(x + 0.5 - w.ai_window_center_x) * mpp + ax, (y + 0.5 - w.ai_window_center_y) * mpp + 0.5 * ay});
          where.push_back({x, y});
        }
    ASSERT_GT(pixels.size(), 100u);
    auto lonlat = mp_test::run_proj(proj, pixels, "-I");
    ASSERT_EQ(lonlat.size(), pixels.size());
    int spilled = 0;
    for (std::size_t i = 0; i < lonlat.size(); ++i)
      if (!(lonlat[i][1] < 86.5)) ++spilled;
    EXPECT_EQ(spilled, 0);
  }
}

}  // namespace
