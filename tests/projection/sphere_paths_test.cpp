// Sphere paths on levels 4 to 7 down the pipeline: pieces, rind cuts, the seam, filled
// areas traced along the rind, map text, and the orientation helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "page_fixture.h"

namespace {

using mp::uvec;
using mp_test::Page;
using mp_test::Written_Path;

constexpr double R = 6371000.0;
constexpr double d2r = 0.0174532925199433;
constexpr double pts_per_m = 2834.645688;

using mp_test::at;

// Page point of a place, through the projection and the zoom in force.
std::array<double, 2> page_of(double lon, double lat) {
  double x, y, xp, yp;
  mp::DL45_To_L3(at(lon, lat), x, y);
  mp::DL3_To_L2(x, y, xp, yp);
  return {xp, yp};
}

double polygon_area(const Written_Path& p) {
  double a = 0;
  for (std::size_t i = 0; i + 1 < p.points.size(); ++i)
    a += p.points[i][0] * p.points[i + 1][1] - p.points[i + 1][0] * p.points[i][1];
  const auto& f = p.points.front();
  const auto& l = p.points.back();
  a += l[0] * f[1] - f[0] * l[1];
  return std::fabs(a) / 2;
}

void red_fill() { ai::DSet_Fill_or_Pattern(false, std::string_view("red_______")); }

TEST_F(Page, PieceCounts) {
  mp::DSet_Zoom(60e6);
  mp::DSet_Orthographic(R, at(0, 0));
  struct Row {
    double lon_end;
    std::size_t pieces;
  };
  for (const Row& r : {Row{25, 3}, Row{10, 1}, Row{10.0001, 2}}) {
    mp::DNew_L45_Path(4, at(0, 0));
    mp::DGreat_To_L45(at(r.lon_end, 0));
    mp::DEnd_L45_Path(false, true, false);
  }
  // Small circles: a whole circle of 30 degrees, one of 1 degree.
  mp::DNew_L45_Path(4, at(30, 0));
  mp::DSmall_To_L45(at(0, 0), at(30, 0));
  mp::DEnd_L45_Path(true, true, false);
  mp::DNew_L45_Path(4, at(1, 0));
  mp::DSmall_To_L45(at(0, 0), at(1, 0));
  mp::DEnd_L45_Path(true, true, false);
  // A great-circle record back to its own start is dropped.
  mp::DNew_L45_Path(4, at(5, 5));
  ai::append_segment(ai::state().ai_open_slot, {at(5, 5)[0], at(5, 5)[1], at(5, 5)[2], 0, 0, 0}, false);
  mp::DGreat_To_L45(at(6, 5));
  mp::DEnd_L45_Path(false, true, false);
  auto paths = finish();
  ASSERT_EQ(paths.size(), 6u);
  EXPECT_EQ(paths[0].kinds.size(), 3u);
  EXPECT_EQ(paths[1].kinds.size(), 1u);
  EXPECT_EQ(paths[2].kinds.size(), 2u);
  EXPECT_EQ(paths[3].kinds.size(), 18u);
  EXPECT_EQ(paths[4].kinds.size(), 4u);
  EXPECT_EQ(paths[5].kinds.size(), 1u);
  // The 30-degree circle: every piece end at 30 degrees from the centre on the page.
  double rr = R * std::sin(30 * d2r) / 60e6 * pts_per_m;
  const auto& w = ai::state();
  for (const auto& p : paths[3].points)
    EXPECT_NEAR(std::hypot(p[0] - w.ai_window_center_x, p[1] - w.ai_window_center_y), rr, 0.08);
}

TEST_F(Page, HalfSmallCircleAboutPole) {
  mp::DSet_Zoom(100e6);
  mp::DSet_Azimuthal_Equidistant(R, at(0, 90));
  mp::DNew_L67_Path(7, 0, 10);
  mp::DSmall_To_L67(0, 90, 180, 10);
  mp::DEnd_L67_Path(false, true, false);
  auto paths = finish();
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].kinds.size(), 18u);
  double rr = R * 80 * d2r / 100e6 * pts_per_m;
  const auto& w = ai::state();
  for (const auto& p : paths[0].points)
    EXPECT_NEAR(std::hypot(p[0] - w.ai_window_center_x, p[1] - w.ai_window_center_y), rr, 0.08);
}

// Lines that leave the globe: dropped whole by the ordinary stage, cut at the wall when
// traced.
TEST_F(Page, LinesCutAtHorizonAndCaps) {
  struct Case {
    std::function<void()> setup;
    double scale;
    double lon1, lat1, lon2, lat2;
    double cut_lon, cut_lat;  // where the wall cuts the line
  };
  const double ortho_edge = 90 + std::asin(0.01) / d2r;    // the wall 0.57 degree past the limb
  const double stereo_edge = 90 + std::asin(0.001) / d2r;  // 0.057 degree past
  const double cap_lat = std::asin(0.9395731759868019) / d2r;
  const Case cases[] = {
      {[] { mp::DSet_Orthographic(R, at(0, 0)); }, 60e6, 0, 0, 170, 0, ortho_edge, 0},
      {[] { mp::DSet_Stereographic(R, at(0, 0)); }, 120e6, 0, 0, -170, 0, -stereo_edge, 0},
      {[] { mp::DSet_Mercator(R, at(0, 0), 1.5707963267949); }, 120e6, 10, 0, 10, 85, 10, cap_lat},
  };
  std::vector<std::array<std::array<double, 2>, 2>> expected;
  for (const Case& c : cases) {
    mp::DSet_Zoom(c.scale);
    c.setup();
    // Untraced: both ends must be inside, so the line vanishes.
    mp::DNew_L67_Path(7, c.lon1, c.lat1);
    mp::DGreat_To_L67(c.lon2, c.lat2);
    mp::DEnd_L67_Path(false, true, false);
    // Traced: cut where it meets the wall.
    mp::DNew_L67_Path(7, c.lon1, c.lat1);
    mp::DGreat_To_L67(c.lon2, c.lat2);
    mp::DEnd_L67_Path(false, true, false, true);
    EXPECT_EQ(ai::state().ai_path_count, 0);
    expected.push_back({page_of(c.lon1, c.lat1), page_of(c.cut_lon, c.cut_lat)});
  }
  auto paths = finish();
  ASSERT_EQ(paths.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(paths[i].points.front()[0], expected[i][0][0], 0.051);
    EXPECT_NEAR(paths[i].points.front()[1], expected[i][0][1], 0.051);
    EXPECT_NEAR(paths[i].points.back()[0], expected[i][1][0], 0.051);
    EXPECT_NEAR(paths[i].points.back()[1], expected[i][1][1], 0.051);
    EXPECT_EQ(paths[i].paint, "S");
  }
}

TEST_F(Page, MercatorSeamSplitsPaths) {
  mp::DSet_Zoom(160e6);
  mp::DSet_Mercator(R, at(0, 0), 1.5707963267949);
  // Across longitude 180: the crossing segment goes, the rest becomes two paths.
  mp::DNew_L67_Path(7, 160, 0);
  mp::DGreat_To_L67(170, 0);
  mp::DGreat_To_L67(-170, 0);
  mp::DGreat_To_L67(-160, 0);
  mp::DEnd_L67_Path(false, true, false);
  // Across longitude 0 the path stays whole.
  mp::DNew_L67_Path(7, -10, 20);
  mp::DGreat_To_L67(10, 20);
  mp::DEnd_L67_Path(false, true, false);
  // Traced, a line across the seam is cut at the slit walls.
  mp::DNew_L67_Path(7, 170, 5);
  mp::DGreat_To_L67(-170, 5);
  mp::DEnd_L67_Path(false, true, false, true);
  auto paths = finish();
  ASSERT_EQ(paths.size(), 5u);
  auto e160 = page_of(160, 0), e170 = page_of(170, 0), w170 = page_of(-170, 0), w160 = page_of(-160, 0);
  EXPECT_NEAR(paths[0].points.front()[0], e160[0], 0.051);
  EXPECT_NEAR(paths[0].points.back()[0], e170[0], 0.051);
  EXPECT_NEAR(paths[1].points.front()[0], w170[0], 0.051);
  EXPECT_NEAR(paths[1].points.back()[0], w160[0], 0.051);
  EXPECT_EQ(paths[2].points.size(), 3u);  // whole: two pieces of 10 degrees
  // The slit walls lie 0.1 degree either side of 180 (their great circles pass through
  // the poles), so the traced pieces end at x = +-(180 - 0.1) degrees of the belt.
  double slit = 180 - std::atan(0.00174532925199433) / d2r;
  EXPECT_NEAR(paths[3].points.back()[0], page_of(slit, 5)[0], 0.051);
  EXPECT_NEAR(paths[4].points.front()[0], page_of(-slit, 5)[0], 0.051);
  EXPECT_GT(paths[3].points.back()[0], paths[4].points.front()[0]);  // east end of the map first
}

TEST_F(Page, FilledBoxAcrossSeamGivesTwoPolygons) {
  mp::DSet_Zoom(160e6);
  mp::DSet_Mercator(R, at(0, 0), 1.5707963267949);
  red_fill();
  // Once counterclockwise, once clockwise: the same two pieces either way.
  mp::DNew_L67_Path(7, 170, -10);
  mp::DGreat_To_L67(-170, -10);
  mp::DGreat_To_L67(-170, 10);
  mp::DGreat_To_L67(170, 10);
  mp::DEnd_L67_Path(true, false, true, true);
  mp::DNew_L67_Path(7, 170, -10);
  mp::DGreat_To_L67(170, 10);
  mp::DGreat_To_L67(-170, 10);
  mp::DGreat_To_L67(-170, -10);
  mp::DEnd_L67_Path(true, false, true, true);
  auto records = finish_records();
  auto paths = mp_test::paths_of(records);
  ASSERT_EQ(paths.size(), 4u);
  double k = pts_per_m / 160e6;
  double slit = 180 - std::atan(0.00174532925199433) / d2r;
  // Each piece spans 170 to 179.9 degrees of longitude on its side, and +-10 degrees of
  // latitude (great-circle edges bulge slightly poleward).
  double width = R * (slit - 170) * d2r * k;
  double height = 2 * R * std::log(std::tan((45 + 5) * d2r)) * k;
  for (const auto& p : paths) {
    EXPECT_EQ(p.paint, "f");
    EXPECT_NEAR(polygon_area(p), width * height, 0.03 * width * height);
  }
  double cx = ai::state().ai_window_center_x;
  EXPECT_LT((paths[0].points[0][0] - cx) * (paths[1].points[0][0] - cx), 0.0);  // one each side
  EXPECT_LT((paths[2].points[0][0] - cx) * (paths[3].points[0][0] - cx), 0.0);
}

}  // namespace

namespace {

// Filled caps on an orthographic map centred at (0, 0), traced along the rind.
class Rind_Fill : public Page {
 protected:
  double scale = 60e6;
  void SetUp() override {
    Page::SetUp();
    mp::DSet_Zoom(scale);
    mp::DSet_Orthographic(R, at(0, 0));
    red_fill();
  }
  // A whole small circle about (lon, lat), counterclockwise about it, filled and traced.
  void cap(double lon, double lat, double radius_deg) {
    uvec centre = at(lon, lat), start;
    uvec pole;
    mp::DTravel(0.0, centre, radius_deg * d2r, pole, start);
    mp::DNew_L45_Path(5, start);
    mp::DSmall_To_L45(centre, start);
    mp::DEnd_L45_Path(true, false, true, true);
  }
  double disc_radius() const { return R / scale * pts_per_m; }
  // Nothing is painted beyond the globe's edge (1.5 points of anti-aliasing allowed).
  void expect_nothing_beyond_disc(const Image& img, double margin = 1.5) {
    const auto& w = ai::state();
    double cx = w.ai_window_center_x, cy = w.ai_window_center_y;
    int painted = 0;
    for (double y = w.ai_window_bottom + 1; y < w.ai_window_top - 1; y += 1)
      for (double x = w.ai_window_left + 1; x < w.ai_window_right - 1; x += 1)
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > disc_radius() + margin && !img.white(x, y)) ++painted;
    EXPECT_EQ(painted, 0);
  }
};

TEST_F(Rind_Fill, CapOnTheLimbIsClosedAlongTheRind) {
  cap(90, 0, 30);
  auto p_in = page_of(80, 0), p_in2 = page_of(89, 25), p_out = page_of(50, 0), p_centre = page_of(0, 0);
  Image img = finish_and_render();
  EXPECT_TRUE(img.red(p_in[0], p_in[1]));
  EXPECT_TRUE(img.red(p_in2[0], p_in2[1]));
  EXPECT_TRUE(img.white(p_out[0], p_out[1]));
  EXPECT_TRUE(img.white(p_centre[0], p_centre[1]));
  expect_nothing_beyond_disc(img);
}

// An 89.9-degree cap about (120 E, 0): its visible part, east of about 30 E, is bounded by
// the cap's circle and by a little more than half of the rind (the circle meets the rind
// at (159.5 W, +-89.4)). Taking the shorter way round would fill the west instead.
TEST_F(Rind_Fill, OutlineFollowingMoreThanHalfTheRind) {
  cap(120, 0, 89.9);
  auto in1 = page_of(60, 0), in2 = page_of(85, 40), in3 = page_of(60, -60);
  auto out1 = page_of(0, 0), out2 = page_of(-60, 0), out3 = page_of(20, 30);
  Image img = finish_and_render();
  EXPECT_TRUE(img.red(in1[0], in1[1]));
  EXPECT_TRUE(img.red(in2[0], in2[1]));
  EXPECT_TRUE(img.red(in3[0], in3[1]));
  EXPECT_TRUE(img.white(out1[0], out1[1]));
  EXPECT_TRUE(img.white(out2[0], out2[1]));
  EXPECT_TRUE(img.white(out3[0], out3[1]));
  expect_nothing_beyond_disc(img);
}

}  // namespace

namespace {

// A cap of 100 degrees about (80 E, 0), run counterclockwise about its centre, is the
// same curve as a cap of 80 degrees about (100 W, 0) run clockwise: DClockways reads
// every outline as enclosing its smaller side (so that basemap polygons of either
// orientation fill what they outline), and the tracer closes that side along the rind:
// the lens west of about 20 W.
TEST_F(Rind_Fill, CapLargerThanAHemisphereFillsItsSmallerSide) {
  cap(80, 0, 100);
  auto lens = page_of(-60, 0), lens2 = page_of(-80, 50), east = page_of(60, 0), centre = page_of(0, 0);
  Image img = finish_and_render();
  EXPECT_TRUE(img.red(lens[0], lens[1]));
  EXPECT_TRUE(img.red(lens2[0], lens2[1]));
  EXPECT_TRUE(img.white(east[0], east[1]));
  EXPECT_TRUE(img.white(centre[0], centre[1]));
  expect_nothing_beyond_disc(img);
}

}  // namespace

namespace {

// Cones whose pole cap is not cut (centre at or beyond 45 degrees) meet the two slit
// walls at the cone's pole: that is the corner between sides 2 and 4.
TEST_F(Page, ConeApexIsTheCornerOfTheSlitWalls) {
  struct Case {
    const char* name;
    std::function<void()> setup;
  };
  const uvec north{0, 0, 1};
  const Case cases[] = {
      {"Lambert 50", [&] { mp::DSet_Lambert_Conformal_Conic(R, at(0, 50), north, 10 * d2r); }},
      {"geometric 60", [&] { mp::DSet_Geometric_Conic(R, at(20, 60), north); }},
      {"polyconic 40", [&] { mp::DSet_Polyconic(R, at(-100, 40), north); }},
      {"Albers clamped", [&] { mp::DSet_Albers_Equal_Area_Conic(R, at(0, 60), north, 60.5 * d2r); }},
      {"oblique Lambert", [&] { mp::DSet_Lambert_Conformal_Conic(R, at(-100, 20), at(-120, 55), 0.2); }},
  };
  mp::DSet_Zoom(50e6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.setup();
    } catch (const con::Stop&) {
      ADD_FAILURE() << screen;
      continue;
    }
    const auto& s = mp::state();
    ASSERT_FALSE(s.mp_rind_1.active);
    const uvec& corner = s.mp_rind_corner[mp::corner_index(4, false)];
    EXPECT_NEAR(mp::DArc(corner, s.mp_axis_c), 0.0, 1e-12);
    EXPECT_EQ(s.mp_rind_corner[mp::corner_index(2, true)], corner);
    EXPECT_EQ(s.mp_rind_corner_link[mp::corner_index(4, false)], 2);
    EXPECT_EQ(s.mp_rind_corner_link[mp::corner_index(2, true)], 4);
  }
}

// A filled cap about the pole of a Lambert conformal map centred at 50 N crosses the slit
// behind the pole; closed along the slit walls through the apex it fills the polar area.
TEST_F(Page, FilledPolarCapOnConeWithoutPoleCap) {
  mp::DSet_Zoom(40e6);
  mp::DSet_Lambert_Conformal_Conic(R, at(0, 50), {0, 0, 1}, 10 * d2r);
  double xa, ya;
  mp::DL45_To_L3({0, 0, 1}, xa, ya);
  mp::DSet_Zoom(40e6, xa, ya);  // the apex at the centre of the window
  red_fill();
  mp::DNew_L67_Path(7, 0, 70);
  mp::DSmall_To_L67(0, 90, 0, 70);
  mp::DEnd_L67_Path(true, false, true, true);
  // South of the cap nothing is painted (the walk must not run to the far pole), nor in
  // the cone's open wedge above the apex.
  const char* where[] = {"in", "in", "in", "in", "in", "out", "out", "out", "out", "out"};
  const double places[][2] = {{0, 80}, {90, 75}, {-179, 75}, {179, 72}, {0, 89},
                              {0, 62}, {120, 65}, {-178, 65}, {0, 30}, {0, 66}};
  std::vector<std::array<double, 2>> points;
  for (const auto& p : places) points.push_back(page_of(p[0], p[1]));
  points[8] = page_of(0, 90);
  points[8][1] += 40;
  Image img = finish_and_render();
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(testing::Message() << places[i][0] << ", " << places[i][1]);
    if (where[i][0] == 'i') EXPECT_TRUE(img.red(points[i][0], points[i][1]));
    else EXPECT_TRUE(img.white(points[i][0], points[i][1]));
  }
}

}  // namespace

namespace {

// A filled star about the antipode of the map centre whose six spikes reach over the
// horizon: six separate pieces are visible, and all six are drawn.
TEST_F(Rind_Fill, EveryVisiblePieceOfAnAreaIsDrawn) {
  const uvec centre = at(180, 0);
  auto point = [&](double bearing_deg, double distance_deg) {
    uvec pole, p;
    mp::DTravel(bearing_deg * d2r, centre, distance_deg * d2r, pole, p);
    return p;
  };
  mp::DNew_L45_Path(5, point(0, 30));
  for (int i = 0; i < 6; ++i) {
    mp::DGreat_To_L45(point(60 * i + 30, 100));
    mp::DGreat_To_L45(point(60 * i + 60, 30));
  }
  mp::DEnd_L45_Path(true, false, true, true);
  std::vector<std::array<double, 2>> tips;
  for (int i = 0; i < 6; ++i) {
    double lon, lat;
    mp::DL45_To_L7(point(60 * i + 30, 99), lon, lat);
    tips.push_back(page_of(lon, lat));
  }
  Image img = finish_and_render();
  auto paths = mp_test::paths_of(mp_test::read_records(path("out.ai")));
  EXPECT_EQ(paths.size(), 6u);
  for (const auto& p : paths) EXPECT_EQ(p.paint, "f");
  for (const auto& t : tips) EXPECT_TRUE(img.red(t[0], t[1]));
  expect_nothing_beyond_disc(img);
}

// A filled outline through the pole twice (two level-7 points that are one unit vector)
// on a Mercator map: the zero-length arc between them neither stops the run nor divides
// by zero, and the area is cut at the polar cap.
TEST_F(Page, ZeroLengthArcInAFilledPath) {
  mp::DSet_Zoom(120e6);
  mp::DSet_Mercator(R, at(0, 0), 1.5707963267949);
  red_fill();
  mp::DNew_L67_Path(7, 0, 60);
  mp::DGreat_To_L67(0, 90);
  mp::DGreat_To_L67(90, 90);
  mp::DGreat_To_L67(90, 60);
  mp::DEnd_L67_Path(true, false, true, true);
  auto in = page_of(45, 69.5), below = page_of(45, 62), west = page_of(-45, 69.5);
  double cap_y = page_of(45, std::asin(0.9395731759868019) / d2r)[1];
  Image img = finish_and_render();
  EXPECT_TRUE(img.red(in[0], in[1]));
  EXPECT_TRUE(img.white(below[0], below[1]));
  EXPECT_TRUE(img.white(west[0], west[1]));
  const auto& w = ai::state();
  int painted = 0;
  for (double y = cap_y + 1.5; y < w.ai_window_top - 1; y += 1)
    for (double x = w.ai_window_left + 1; x < w.ai_window_right - 1; x += 1)
      if (!img.white(x, y)) ++painted;
  EXPECT_EQ(painted, 0);
}

// A filled path of one great-circle arc that leaves the globe: it encloses nothing, and
// it must not stop the run.
TEST_F(Rind_Fill, UnclosedFilledSingleArc) {
  mp::DNew_L45_Path(5, at(0, 0));
  mp::DGreat_To_L45(at(120, 0));
  mp::DEnd_L45_Path(false, true, true, true);
  mp::DNew_L67_Path(7, 10, 10);
  mp::DGreat_To_L67(170, 10);
  mp::DEnd_L67_Path(false, false, true, true);
  EXPECT_EQ(ai::state().ai_path_count, 0);
  Image img = finish_and_render();
  expect_nothing_beyond_disc(img);
}

}  // namespace

namespace {

// A stored level-5 path in a slot of its own, for the orientation test.
int stored_path(const std::vector<uvec>& points, const std::vector<const uvec*>& poles) {
  int slot = ai::DFind_Free_Path_Slot();
  ai::take_slot(slot, 5);
  ai::put_record(slot, 0, {points[0][0], points[0][1], points[0][2], 0, 0, 0}, false);
  for (std::size_t i = 1; i < points.size(); ++i) {
    const uvec& e = points[i];
    if (poles[i - 1]) {
      const uvec& q = *poles[i - 1];
      ai::append_segment(slot, {q[0], q[1], q[2], e[0], e[1], e[2]}, true);
    } else {
      ai::append_segment(slot, {e[0], e[1], e[2], 0, 0, 0}, false);
    }
  }
  return slot;
}

TEST(Orientation, Clockways) {
  ai::reset();
  const uvec z{0, 0, 1}, x{1, 0, 0}, y{0, 1, 0};
  int s1 = stored_path({z, x, y, z}, {nullptr, nullptr, nullptr});
  EXPECT_FALSE(mp::DClockways(s1));
  int s2 = stored_path({z, y, x, z}, {nullptr, nullptr, nullptr});
  EXPECT_TRUE(mp::DClockways(s2));
  // A repeated point does not change the answer.
  int s3 = stored_path({z, y, y, x, z}, {nullptr, nullptr, nullptr, nullptr});
  EXPECT_TRUE(mp::DClockways(s3));
  // A whole small circle runs counterclockwise about its pole: clockwise only when its
  // radius is above 90 degrees.
  for (double r : {30.0, 89.0, 91.0, 150.0}) {
    uvec start = at(0, 90 - r);
    int s = stored_path({start, start}, {&z});
    EXPECT_EQ(mp::DClockways(s), r > 90) << r;
  }
  // A box of small-circle pieces (parallels) and meridians, both ways round.
  uvec a = at(0, 10), b = at(20, 10), c = at(20, 30), d = at(0, 30);
  uvec south{0, 0, -1};
  int ccw = stored_path({a, b, c, d, a}, {&z, nullptr, &south, nullptr});
  EXPECT_FALSE(mp::DClockways(ccw));
  int cw = stored_path({a, d, c, b, a}, {nullptr, &z, nullptr, &south});
  EXPECT_TRUE(mp::DClockways(cw));

  std::string screen = mp_test::expect_stop([] { mp::DClockways(1 + ai::DFind_Free_Path_Slot()); });
  EXPECT_TRUE(mp_test::shows(screen, " ERROR: Wrong path level for argument of DClockways:  0"));
  int empty = stored_path({z}, {});
  screen = mp_test::expect_stop([&] { mp::DClockways(empty); });
  EXPECT_TRUE(mp_test::shows(screen, " ERROR: Single-point paths cannot have the DClockways property."));
  ai::reset();
}

TEST_F(Page, RindSideWalk) {
  mp::DSet_Zoom(100e6);
  mp::DSet_Mercator(R, at(0, 0), 1.5707963267949);
  const auto& s = mp::state();
  // Side 1 is the southern cap's wall; a point of it at a given share of the side.
  auto on_side1 = [&](double f) {
    const uvec& pole = s.mp_rind_2.pole;
    double ws = mp::DRelative_Compass(pole, s.mp_rind_corner[mp::corner_index(1, false)]);
    double we = mp::DRelative_Compass(pole, s.mp_rind_corner[mp::corner_index(1, true)]);
    if (ws >= we) we += 6.28318530717959;
    uvec p, to;
    mp::DTravel(ws + f * (we - ws), pole, std::acos(s.mp_rind_2.maxdot), p, to);
    return to;
  };
  uvec from = on_side1(0.2), to = on_side1(0.7);
  int slot = 0;
  // Increasing from 1.2 to 1.7: one arc along the side.
  mp::DNew_L45_Path(4, from);
  slot = ai::state().ai_open_slot;
  mp::DTrace_Rind_Side(1.2, false, to, 1.7);
  EXPECT_EQ(ai::state().ai_path_length[slot], 1);
  mp::DEnd_L45_Path(false, true, false);
  // Decreasing: the other way round, through the start corner of side 1 and every other
  // side: four corners, then the final arc.
  mp::DNew_L45_Path(4, from);
  slot = ai::state().ai_open_slot;
  mp::DTrace_Rind_Side(1.2, true, to, 1.7);
  EXPECT_EQ(ai::state().ai_path_length[slot], 5);
  EXPECT_EQ(mp::state().mp_l45_point, to);
  mp::DEnd_L45_Path(false, true, false);
  // A rind that does not go on from a corner (its link is 0): the walk closes the gap
  // instead of taking a side that does not exist.
  mp::state().mp_rind_corner_link[mp::corner_index(1, false)] = 0;
  mp::state().mp_rind_corner_link[mp::corner_index(2, true)] = 0;
  mp::DNew_L45_Path(4, from);
  mp::DTrace_Rind_Side(1.2, true, to, 2.5);
  EXPECT_EQ(mp::state().mp_l45_point, to);
  mp::DEnd_L45_Path(false, true, false);
  EXPECT_EQ(ai::state().ai_path_count, 0);
}

TEST_F(Page, SpherePathRefusals) {
  const uvec z{0, 0, 1};
  expect_fatal([&] { mp::DNew_L45_Path(3, z); }, " ERROR: Level  3 not allowed in DNew_L45_Path.");
  expect_fatal([&] { mp::DNew_L45_Path(4, z); }, " ERROR: Must DSet_Zoom before DNew_L45_Path.");
  expect_fatal([&] { mp::DNew_L67_Path(8, 0, 0); }, " ERROR: Level  8 not allowed in DNew_L67_Path.");
  expect_fatal([&] { mp::DNew_L67_Path(7, 0, 0); }, " ERROR: Must DSet_Zoom before DNew_L67_Path.");
  mp::DSet_Zoom(50e6);
  expect_fatal([&] { mp::DNew_L45_Path(5, z); }, " ERROR: Must set map projection before DNew_L45_Path.");
  expect_fatal([&] { mp::DNew_L67_Path(6, 0, 0); }, " ERROR: Must set map projection before DNew_L67_Path.");
  mp::DSet_Orthographic(R, at(0, 0));
  expect_fatal([&] { mp::DGreat_To_L45(z); }, " ERROR: Cannot DGreat_To_L45 before DNew_L45_Path.");
  expect_fatal([&] { mp::DSmall_To_L45(z, z); }, " ERROR: Cannot DSmall_To_L45 before DNew_L45_Path.");
  expect_fatal([&] { mp::DSmall_Through_L45(z, z); }, " ERROR: Cannot DSmall_Through_L45 before DNew_L45_Path.");
  expect_fatal([&] { mp::DGreat_To_L67(0, 0); }, " ERROR: Cannot DGreat_To_L67 before DNew_L67_Path.");
  expect_fatal([&] { mp::DSmall_To_L67(0, 0, 0, 0); }, " ERROR: Cannot DSmall_To_L67 before DNew_L67_Path.");
  expect_fatal([&] { mp::DEnd_L45_Path(false, true, false); }, " ERROR: Cannot DEnd_L45_Path when path not open.");
  expect_fatal([&] { mp::DEnd_L67_Path(false, true, false); }, " ERROR: Cannot DEnd_L67_Path when path not open.");
  expect_fatal([&] { mp::DNew_L67_Path(7, 10, 91); }, " ERROR: Illegal latitude theta for DNew_L67_Path.");
  ai::reset();
  ai::Select_Paper(792, 612);
  ai::Set_Background(false);
  ai::DDefine_Margins(14, 14, 14, 14);
  bool ok1, ok2;
  ai::DBegin_Page(std::string(VELSIFT_SOURCE_DIR) + "/data/AI7Frame.ai", ok1, path("out2.ai"), ok2, true, false, false, false);
  expect_fatal([&] { mp::DNew_L67_Path(6, 3.2, 0); }, " ERROR: Illegal colatitude theta for DNew_L67_Path.");
  ai::reset();
  ai::Select_Paper(792, 612);
  ai::Set_Background(false);
  ai::DDefine_Margins(14, 14, 14, 14);
  ai::DBegin_Page(std::string(VELSIFT_SOURCE_DIR) + "/data/AI7Frame.ai", ok1, path("out3.ai"), ok2, true, false, false, false);

  mp::DNew_L45_Path(5, z);
  expect_fatal([&] { mp::DNew_L45_Path(5, z); }, " ERROR: Cannot DNew_L45_Path with a path open.");
  mp::DGreat_To_L45(z);  // a repeat stores nothing
  EXPECT_EQ(ai::state().ai_path_length[ai::state().ai_open_slot], 0);
  expect_fatal([&] { mp::DGreat_To_L45({0, 0, -1}); }, " ERROR: Cannot DGreat_To_L45 to antipode.");
  mp::DGreat_To_L45({0, 0, -0.9999999});
  EXPECT_EQ(ai::state().ai_path_length[ai::state().ai_open_slot], 1);
  expect_fatal([&] { mp::DGreat_To_L67(0, 0); }, " ERROR: Cannot DGreat_To_L67 in path on level  5");
  expect_fatal([&] { mp::DEnd_L67_Path(false, true, false); }, " ERROR: Cannot DEnd_L67_path when other level open.");
  expect_fatal([&] { mp::DEnd_L45_Path(false, false, false); }, " ERROR: DEnd_L45_path with neither fill nor stroke.");
  mp::DEnd_L45_Path(false, true, false);

  // Small-circle radii: 10 and 12 degrees from the pole's latitude agree within 0.04 rad,
  // 13 does not.
  mp::DNew_L45_Path(4, at(0, 10));
  mp::DSmall_To_L45(z, at(30, 12));
  expect_fatal([&] { mp::DSmall_To_L45(z, at(60, 15)); },
               " ERROR: Initial and final radii of small circle in DSmall_To_L45");
  EXPECT_TRUE(mp_test::shows(screen, " are 1.3614 and 1.3090, which disagree by more than"));
  EXPECT_TRUE(mp_test::shows(screen, " the permitted tolerance of 0.0400 radians."));
  expect_fatal([&] { mp::DSmall_Through_L45(at(40, 12), at(30, 12)); },
               " ERROR: Cannot DSmall_Through_L45 back to present location; nonunique.");
  mp::DEnd_L45_Path(false, true, false);

  mp::DNew_L45_Path(4, at(0, 10));
  expect_fatal([&] { mp::DSmall_To_L45(z, at(30, 13)); },
               " are 1.3963 and 1.3439, which disagree by more than");
  mp::DEnd_L45_Path(false, true, false);

  mp::DNew_L67_Path(7, 0, 10);
  expect_fatal([&] { mp::DGreat_To_L67(0, 90.5); }, " ERROR: Illegal latitude to DGreat_To_L67.");
  expect_fatal([&] { mp::DSmall_To_L67(0, 91, 0, 0); }, " ERROR: Illegal pole latitude to DSmall_To_L67.");
  expect_fatal([&] { mp::DSmall_To_L67(0, 90, 0, -91); }, " ERROR: Illegal latitude to DSmall_To_L67.");
  expect_fatal([&] { mp::DGreat_To_L45(z); }, " ERROR: Cannot DGreat_To_L45 in path on level  7");
  expect_fatal([&] { mp::DEnd_L45_Path(false, true, false); }, " ERROR: Cannot DEnd_L45_path when other level open.");
  mp::DGreat_To_L67(10, 90);
  mp::DGreat_To_L67(0, 90);  // the same pole, other coordinates: stored
  EXPECT_EQ(ai::state().ai_path_length[ai::state().ai_open_slot], 2);
  mp::DEnd_L67_Path(false, true, false);

  mp::DNew_L67_Path(6, 1.0, 0.0);
  expect_fatal([&] { mp::DGreat_To_L67(-0.1, 0); }, " ERROR: Illegal colatitude to DGreat_To_L67.");
  expect_fatal([&] { mp::DSmall_To_L67(3.2, 0, 1, 0); }, " ERROR: Illegal pole colatitude to DSmall_To_L67.");
  expect_fatal([&] { mp::DSmall_To_L67(0, 0, 3.2, 0); }, " ERROR: Illegal colatitude to DSmall_To_L67.");
  mp::DEnd_L67_Path(false, true, false);
}

// Small circles through three points, and the great-circle fallbacks.
TEST_F(Page, SmallThrough) {
  mp::DSet_Zoom(60e6);
  mp::DSet_Orthographic(R, at(0, 0));
  mp::DNew_L45_Path(4, at(0, 20));
  mp::DSmall_Through_L45(at(20, 20), at(40, 20));  // about a pole near the North pole
  int slot = ai::state().ai_open_slot;
  const auto& r = ai::state().ai_path_data[slot][1];
  EXPECT_TRUE(ai::state().ai_segment_curved[slot][1]);
  uvec pole{r[0], r[1], r[2]};
  EXPECT_NEAR(mp::DArc(pole, at(0, 20)), mp::DArc(pole, at(20, 20)), 1e-12);
  EXPECT_NEAR(mp::DArc(pole, at(0, 20)), mp::DArc(pole, at(40, 20)), 1e-12);
  EXPECT_GT(pole[2], 0.99);
  mp::DSmall_Through_L45(at(40, 20), at(50, 20));  // through = current point: a great circle
  EXPECT_FALSE(ai::state().ai_segment_curved[slot][2]);
  mp::DSmall_Through_L45(at(50.01, 20), at(50.02, 20));  // chord under 0.001: a great circle
  EXPECT_FALSE(ai::state().ai_segment_curved[slot][3]);
  mp::DEnd_L45_Path(false, true, false);
  auto paths = finish();
  ASSERT_EQ(paths.size(), 1u);
}

}  // namespace

namespace {

// The texts of a page; a text object's angle has its cosine in the matrix's a, its sine in b.
std::vector<ai_read::Text> texts_of(const std::vector<std::string>& records) { return ai_read::page_of(records).texts; }

TEST_F(Page, TextOnTheSphere) {
  mp::DSet_Zoom(100e6, 0, 0, 0.3);
  mp::DSet_Mercator(R, at(0, 0), 1.5707963267949);
  mp::DL45_Text(at(10, 20), 0, false, 10, 0, 0, "   ");           // blank
  mp::DL45_Text(at(10, 69), 0, false, 10, 0, 0, "OffWindow");     // inside the rind, off the window
  mp::DL45_Text(at(10, 20), 0.2, true, 10, 0, 0, "Relative");     // along the parallel + 0.2
  mp::DL7_Text(-20, 30, 0.5, false, 10, 0, 0, "Plain");
  mp::DL6_Text(60 * d2r, -30 * d2r, 0, true, 10, 0, 0, "Level6");
  mp::DL67_Text(7, 15, -10, 0, false, 10, 0, 0, "Level7");
  mp::DSet_Zoom(200e6, 0, 0, 0.3);  // the polar cap on the page
  mp::DL45_Text(at(10, 75), 0, false, 10, 0, 0, "CutAway");        // in the polar cap
  mp::DL4_Text(at(10, 75), 0, false, 10, 0, 0, "Level4");          // no rind test on level 4
  mp::DL5_Text(at(10, 75), 0, false, 10, 0, 0, "Level5");          // the rind test
  expect_fatal([] { mp::DL7_Text(0, 91, 0, false, 10, 0, 0, "x"); }, " ERROR: Latitude outside legal range.");
  expect_fatal([] { mp::DL67_Text(7, 0, -91, 0, false, 10, 0, 0, "x"); }, " ERROR: Illegal latitude for DL67_Text.");
  expect_fatal([] { mp::DL67_Text(6, 3.5, 0, 0, false, 10, 0, 0, "x"); },
               " ERROR: Illegal colatitude theta for DL67_Text.");
  expect_fatal([] { mp::DL67_Text(5, 0, 0, 0, false, 10, 0, 0, "x"); }, " ERROR: DL67_Text cannot accept level  5.");
  mp::DL67_Text(5, 0, 0, 0, false, 10, 0, 0, "  ");  // blank first: no level check
  auto texts = texts_of(finish_records());
  std::vector<std::string> names;
  for (const auto& t : texts) names.push_back(t.text);
  EXPECT_EQ(names, (std::vector<std::string>{"Relative", "Plain", "Level6", "Level7", "Level4"}));
  ASSERT_EQ(texts.size(), 5u);
  // Parallels of a normal Mercator are straight: a relative angle is the map's rotation
  // plus the angle given.
  EXPECT_NEAR(std::atan2(texts[0].b, texts[0].a), 0.5, 2e-3);
  EXPECT_NEAR(std::atan2(texts[1].b, texts[1].a), 0.5, 2e-3);
  EXPECT_NEAR(std::atan2(texts[2].b, texts[2].a), 0.3, 2e-3);
}

TEST_F(Page, RelativeTextFollowsTheParallel) {
  mp::DSet_Zoom(80e6);
  mp::DSet_Lambert_Conformal_Conic(R, at(0, 50), {0, 0, 1}, 0.3);
  mp::DL7_Text(20, 50, 0, true, 10, 0, 0, "East");
  mp::DL45_Text({0, 0, 1}, 0.25, true, 10, 0, 0, "Pole");  // at the pole: the angle as given
  auto texts = texts_of(finish_records());
  ASSERT_EQ(texts.size(), 2u);
  // The parallel through (20 E, 50 N), an arc about the apex, rises by n * 20 degrees.
  double n = mp::state().mp_projection_constants[0];
  EXPECT_NEAR(std::atan2(texts[0].b, texts[0].a), n * 20.5 * d2r, 2e-3);  // chord to 21 E
  EXPECT_NEAR(std::atan2(texts[1].b, texts[1].a), 0.25, 2e-3);
}

TEST_F(Page, Visible) {
  mp::DSet_Zoom(60e6);
  mp::DSet_Orthographic(R, at(0, 0));
  EXPECT_TRUE(mp::DVisible(at(0, 0)));
  EXPECT_TRUE(mp::DVisible(at(30, 30)));
  EXPECT_FALSE(mp::DVisible(at(120, 0)));  // behind the globe
  EXPECT_FALSE(mp::DVisible(at(0, 80)));   // on the globe, above the window
  mp::DSet_Zoom(30e6);
  EXPECT_FALSE(mp::DVisible(at(60, 0)));   // beyond the window's side
}

}  // namespace

namespace {

// Every set-up's rind: the corners of each active side lie on its wall, and the links
// lead around one closed cycle of the active sides.
TEST(RindCycle, CornersLieOnWallsAndLinksCloseTheCycle) {
  const uvec north{0, 0, 1};
  const std::function<void()> setups[] = {
      [] { mp::DSet_Mercator(R, at(10, 20), 1.2); },
      [] { mp::DSet_Mercator(R, at(0, 0), 0.0); },
      [=] { mp::DSet_Lambert_Conformal_Conic(R, at(0, 30), north, 0.3); },
      [=] { mp::DSet_Lambert_Conformal_Conic(R, at(0, 60), north, 0.3); },
      [=] { mp::DSet_Albers_Equal_Area_Conic(R, at(0, 30), north, 0.3); },
      [=] { mp::DSet_Albers_Equal_Area_Conic(R, at(0, 60), north, 60.5 * d2r); },
      [=] { mp::DSet_Polyconic(R, at(-100, 40), north); },
      [=] { mp::DSet_Polyconic(R, at(30, -20), at(50, -80)); },
      [=] { mp::DSet_Geometric_Conic(R, at(0, 30), north); },
      [=] { mp::DSet_Geometric_Conic(R, at(0, 60), at(40, 80)); },
      [] { mp::DSet_Gnomonic(R, at(20, 50)); },
  };
  int index = 0;
  for (const auto& setup : setups) {
    SCOPED_TRACE(index++);
    mp::reset();
    setup();
    const auto& s = mp::state();
    int active = 0, first = 0;
    for (int side = 1; side <= 4; ++side) {
      const mp::rind_wall& w = mp::side_wall(side);
      if (!w.active) continue;
      ++active;
      if (!first) first = side;
      for (bool end : {false, true}) {
        const uvec& c = s.mp_rind_corner[mp::corner_index(side, end)];
        EXPECT_NEAR(mp::DDot(c, w.pole), w.maxdot, 1e-12);
        EXPECT_NEAR(mp::DVec_Length(c), 1.0, 1e-12);
      }
    }
    int side = first, steps = 0;
    do {
      int next = s.mp_rind_corner_link[mp::corner_index(side, true)];
      ASSERT_NE(next, 0);
      EXPECT_EQ(s.mp_rind_corner_link[mp::corner_index(next, false)], side);
      EXPECT_EQ(s.mp_rind_corner[mp::corner_index(next, false)], s.mp_rind_corner[mp::corner_index(side, true)]);
      side = next;
      ++steps;
    } while (side != first && steps < 5);
    EXPECT_EQ(steps, active);
  }
}

}  // namespace

namespace {

// Renders of graticules, lines and filled caps: nothing is drawn beyond the edge of what
// each projection shows.
TEST_F(Page, NothingBeyondTheProjectionsEdge) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    double scale;
    std::function<bool(double, double)> beyond;  // map-plane point (metres) beyond the edge
  };
  const double psi = std::acos(-0.001);  // azimuthal walls
  const double cap_y = R * std::log(std::tan(0.785398163397448 + 0.5 * std::asin(0.9395731759868019)));
  const Case cases[] = {
      {"orthographic", [] { mp::DSet_Orthographic(R, at(30, 40)); }, 60e6,
       [](double x, double y) { return std::hypot(x, y) > R; }},
      {"stereographic", [] { mp::DSet_Stereographic(R, at(-60, -30)); }, 130e6,
       [=](double x, double y) { return std::hypot(x, y) > 2 * R * std::tan(psi / 2); }},
      {"equal-area", [] { mp::DSet_Lambert_Azimuthal_Equal_Area(R, at(100, 10)); }, 90e6,
       [=](double x, double y) { return std::hypot(x, y) > 2 * R * std::sin(psi / 2); }},
      {"equidistant", [] { mp::DSet_Azimuthal_Equidistant(R, at(0, 90)); }, 110e6,
       [=](double x, double y) { return std::hypot(x, y) > R * psi; }},
      {"Mercator", [] { mp::DSet_Mercator(R, at(0, 0), 1.5707963267949); }, 160e6,
       [=](double x, double y) { return std::fabs(y) > cap_y || std::fabs(x) > R * 3.14159265358979; }},
  };
  int page_number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (page_number++ > 0) next_page();
    mp::DSet_Zoom(c.scale);
    c.setup();
    red_fill();
    try {
    for (int lon = -180; lon < 180; lon += 30) {
      for (bool traced : {false, true}) {
        mp::DNew_L67_Path(7, lon, -90);
        for (int lat = -85; lat <= 90; lat += 5) mp::DGreat_To_L67(lon + (traced ? 10 : 0), lat);
        mp::DEnd_L67_Path(false, true, false, traced);
      }
    }
    for (int lat = -60; lat <= 60; lat += 30) {
      mp::DNew_L67_Path(7, -180, lat);
      mp::DSmall_To_L67(0, 90, -180, lat);
      mp::DEnd_L67_Path(true, true, false, true);
    }
    // Filled caps all over the sphere.
    for (int i = 0; i < 12; ++i) {
      uvec centre = at(-165 + 30 * i, (i % 5) * 35 - 70), start, pole;
      mp::DTravel(0.0, centre, (15 + 5 * (i % 4)) * d2r, pole, start);
      mp::DNew_L45_Path(5, start);
      mp::DSmall_To_L45(centre, start);
      mp::DEnd_L45_Path(true, true, true, true);
    }
    } catch (const con::Stop&) {
      ADD_FAILURE() << screen;
      return;
    }
    Image img = finish_and_render();
    const auto& w = ai::state();
    int painted = 0;
    for (double y = w.ai_window_bottom + 1; y < w.ai_window_top - 1; y += 1) {
      for (double x = w.ai_window_left + 1; x < w.ai_window_right - 1; x += 1) {
        double mx, my;
        mp::DL2_To_L3(x + 0.5, y + 0.5, mx, my);
        double slack = 2.0 * c.scale / pts_per_m;  // two points of stroke and anti-aliasing
        bool far = true;
        for (double dx : {-slack, 0.0, slack})
          for (double dy : {-slack, 0.0, slack}) far = far && c.beyond(mx + dx, my + dy);
        if (far && !img.white(x, y)) ++painted;
      }
    }
    EXPECT_EQ(painted, 0);
  }
}

}  // namespace

namespace {

TEST_F(Page, PointsAndWholeAreas) {
  mp::DSet_Zoom(60e6);
  mp::DSet_Orthographic(R, at(0, 0));
  red_fill();
  // A path of one point: dropped beyond the rind, kept inside it and on a wall.
  mp::DNew_L45_Path(5, at(150, 0));
  mp::DEnd_L45_Path(false, true, false);
  mp::DNew_L45_Path(5, at(10, 10));
  mp::DEnd_L45_Path(false, true, false);
  uvec on_wall{-0.01, std::sqrt(1 - 0.0001), 0};
  ASSERT_EQ(mp::DRind_Status(on_wall), 'B');
  mp::DNew_L45_Path(5, on_wall);
  mp::DEnd_L45_Path(false, true, false, true);
  // A filled area wholly beyond the rind gives nothing; one wholly inside goes on whole,
  // with its flags (and its closing arc from level 7).
  for (double lon : {180.0, 20.0}) {
    mp::DNew_L67_Path(7, lon - 5, -5);
    mp::DGreat_To_L67(lon + 5, -5);
    mp::DGreat_To_L67(lon + 5, 5);
    mp::DGreat_To_L67(lon - 5, 5);
    mp::DEnd_L67_Path(true, true, true, true);
  }
  auto paths = finish();
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0].kinds, "");
  EXPECT_EQ(paths[1].kinds, "");
  EXPECT_EQ(paths[2].paint, "b");
  // One segment per side, and one side in two: drawn as one line it would lie half a point
  // off its arc.
  EXPECT_EQ(paths[2].kinds.size(), 5u);
}

TEST_F(Page, RestoredProjectionDrawsAsBefore) {
  auto draw = [] {
    mp::DNew_L67_Path(7, 160, 20);
    mp::DGreat_To_L67(170, 20);
    mp::DGreat_To_L67(-170, 30);
    mp::DGreat_To_L67(-160, 30);
    mp::DEnd_L67_Path(false, true, false);
    mp::DNew_L67_Path(7, 170, -10);
    mp::DGreat_To_L67(-170, -10);
    mp::DGreat_To_L67(-170, 10);
    mp::DGreat_To_L67(170, 10);
    mp::DEnd_L67_Path(true, true, true, true);
  };
  mp::DSet_Zoom(160e6, 1e6, 0, 0.1);
  mp::DSet_Mercator(R, at(0, 0), 1.5707963267949);
  draw();
  auto first = finish();
  next_page();
  mp::DSave_mp_State();
  mp::DSet_Zoom(30e6);
  mp::DSet_Orthographic(R, at(100, 50));
  draw();
  ai::DEnd_Page();
  next_page();
  mp::DRestore_mp_State();
  mp::DRestore_mp_State();  // the copy stays: restoring twice gives the same state
  draw();
  auto again = finish();
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(again[i].points, first[i].points);
    EXPECT_EQ(again[i].kinds, first[i].kinds);
    EXPECT_EQ(again[i].paint, first[i].paint);
  }
}

}  // namespace

namespace {

// On a gnomonic map (four walls), a filled cap over the north-east corner is closed along
// two walls through their corner.
TEST_F(Page, FilledCapOverARindCorner) {
  mp::DSet_Zoom(200e6);
  mp::DSet_Gnomonic(R, at(0, 0));
  red_fill();
  const auto& s = mp::state();
  const uvec corner = s.mp_rind_corner[mp::corner_index(3, false)];  // walls 1 (north) and 4 (east)
  uvec pole, start;
  mp::DTravel(0.0, corner, 10 * d2r, pole, start);
  mp::DNew_L45_Path(5, start);
  mp::DSmall_To_L45(corner, start);
  mp::DEnd_L45_Path(true, false, true, true);
  auto point_from_corner = [&](double bearing_toward_centre_offset, double distance_deg) {
    double b = mp::DRelative_Compass(corner, s.mp_projection_point) + bearing_toward_centre_offset;
    uvec p, q;
    mp::DTravel(b, corner, distance_deg * d2r, p, q);
    double x, y, xp, yp;
    mp::DL45_To_L3(q, x, y);
    mp::DL3_To_L2(x, y, xp, yp);
    return std::array<double, 2>{xp, yp};
  };
  auto inside = point_from_corner(0.0, 5);
  auto corner_page = point_from_corner(0.0, 0.3);
  double cx, cy;
  mp::DL45_To_L3(corner, cx, cy);
  mp::DL3_To_L2(cx, cy, cx, cy);
  Image img = finish_and_render();
  EXPECT_TRUE(img.red(inside[0], inside[1]));
  EXPECT_TRUE(img.red(corner_page[0] - 1, corner_page[1] - 1));
  EXPECT_TRUE(img.white(cx + 3, cy + 3));  // beyond the corner
  EXPECT_TRUE(img.white(cx + 3, cy - 20));  // beyond the east wall
  EXPECT_TRUE(img.white(cx - 20, cy + 3));  // beyond the north wall
  const auto& w = ai::state();
  EXPECT_TRUE(img.white(w.ai_window_center_x, w.ai_window_center_y));
}

}  // namespace
