// Graticule and degree frame ticks of projected maps.
#include "overlay_fixture.h"

namespace mt_test {
namespace {

TEST_F(Mercator_Map, GraticuleLinesWhereTheFormulaPutsThem) {
  // The window spans 736 x 403.5 points = 6.49e6 x 3.56e6 m: longitudes -29.2 .. 29.2,
  // latitudes -15.6 .. 15.6. Every 10 degrees: meridians -20 .. 20, parallels -10 .. 10.
  mt::DGraticule(600);
  Page_Body b = finish();
  std::vector<double> meridians, parallels;
  for (const Path& p : b.paths) {
    const auto& a = p.points.front();
    const auto& z = p.points.back();
    EXPECT_EQ(p.paint, "S");
    if (std::fabs(a[0] - z[0]) < 0.11)
      meridians.push_back(a[0]);
    else if (std::fabs(a[1] - z[1]) < 0.11)
      parallels.push_back(a[1]);
    else
      ADD_FAILURE() << "a slanted graticule line";
  }
  // A parallel starts at longitude 0, inside the window, so it leaves the window once and
  // comes back: two pieces at one height.
  std::sort(meridians.begin(), meridians.end());
  std::sort(parallels.begin(), parallels.end());
  parallels.erase(std::unique(parallels.begin(), parallels.end(),
                              [](double u, double v) { return std::fabs(u - v) < 0.11; }),
                  parallels.end());
  ASSERT_EQ(meridians.size(), 5u);
  ASSERT_EQ(parallels.size(), 3u);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(meridians[i], page_x(-20.0 + 10 * i), 0.11) << i;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(parallels[i], page_y(-10.0 + 10 * i), 0.11) << i;
  // Groups: the graticule and its two pole crosses (empty here: taken back).
  EXPECT_EQ(b.groups_opened, 1);
  expect_renders();
}

TEST_F(Mercator_Map, FrameTicksLabelledInDegrees) {
  mt::DFrame_Ticks_LonLat(600);
  Page_Body b = finish();
  // Frame, then 5 ticks on the bottom, 3 on the right, 5 on the top, 3 on the left.
  ASSERT_EQ(b.paths.size(), 17u);
  ASSERT_EQ(b.texts.size(), 16u);
  const ai::State& a = ai::state();
  const double bottom[] = {-20, -10, 0, 10, 20};
  const double right[] = {-10, 0, 10};
  for (int i = 0; i < 5; ++i) {
    const Path& t = b.paths[1 + i];
    EXPECT_NEAR(t.points[0][0], page_x(bottom[i]), 0.11);
    EXPECT_NEAR(t.points[0][1], a.ai_window_bottom, 0.06);
    EXPECT_NEAR(t.points[1][1] - t.points[0][1], 7.2, 0.06);  // inward, up the meridian
    EXPECT_NEAR(t.points[1][0], t.points[0][0], 0.06);
    EXPECT_EQ(b.texts[i].text, fio::format("(I0)", static_cast<int>(std::fabs(bottom[i]))) + "\\260");
    EXPECT_NEAR(b.texts[i].x, page_x(bottom[i]), 0.11);
    EXPECT_NEAR(b.texts[i].y, a.ai_window_bottom - 10, 0.06);
    EXPECT_EQ(b.texts[i].justify, 1);
  }
  for (int i = 0; i < 3; ++i) {
    const Path& t = b.paths[6 + i];
    EXPECT_NEAR(t.points[0][1], page_y(right[i]), 0.11);
    EXPECT_NEAR(t.points[0][0] - t.points[1][0], 7.2, 0.06);  // inward, along the parallel
    EXPECT_NEAR(b.texts[5 + i].b, -1.0, 1e-3);               // reads downward
  }
  // Top runs right to left.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(b.paths[9 + i].points[0][0], page_x(-bottom[i]), 0.11);
  EXPECT_EQ(b.groups_opened, 2);
  expect_renders();
}

TEST_F(Mercator_Map, LabelsWithMinutes) {
  // Every 90 minutes: 1 degree 30 minutes is "1\260" "30'"; -22.5 degrees "22\26030'".
  mt::DFrame_Ticks_LonLat(90);
  Page_Body b = finish();
  std::vector<std::string> labels;
  for (const Text& t : b.texts) labels.push_back(t.text);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "1\\26030'"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "22\\26030'"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "3\\260"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "0\\260"), labels.end());
}

TEST_F(Mercator_Map, VeryWideSpacingsStillDraw) {
  // 27000 minutes would put a pole cross's arm ends on the equator at opposite sides of
  // the globe, and more than 54000 beyond the pole: the crosses are held at 45 degrees.
  for (int m : {27000, 60000, 1000000}) mt::DGraticule(m);
  Page_Body b = finish();
  ASSERT_FALSE(b.paths.empty());  // the equator
  expect_renders();
}

TEST_F(Mercator_Map, GraticuleNeedsAPositiveSpacing) {
  expect_fatal([] { mt::DGraticule(0); },
               " ERROR: Integer parameter minutes sent to DGraticule must be >= 1");
}

TEST_F(Dateline_Map, TickOnThe180MeridianWhenTheSpacingDividesIt) {
  mt::DFrame_Ticks_LonLat(600);
  Page_Body b = finish();
  // Bottom (longitudes 150.8 .. 209.2): 160, 170, 180, -170, -160; the 180 one exactly at
  // the centre.
  std::vector<std::string> labels;
  for (int i = 0; i < 5; ++i) labels.push_back(b.texts[i].text);
  EXPECT_EQ(labels, (std::vector<std::string>{"160\\260", "170\\260", "180\\260", "170\\260",
                                              "160\\260"}));
  const double lons[] = {160, 170, 180, -170, -160};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(b.paths[1 + i].points[0][0], x_of(lons[i]), 0.11) << lons[i];
    EXPECT_NEAR(b.texts[i].x, x_of(lons[i]), 0.11) << lons[i];
  }
  EXPECT_NEAR(b.paths[3].points[0][0], cx, 0.051);
}

TEST_F(Dateline_Map, NoTickOnThe180MeridianOtherwise) {
  // Every 7 degrees: 175 and -175 are ticked, 180 is not a multiple.
  mt::DFrame_Ticks_LonLat(420);
  Page_Body b = finish();
  const ai::State& a = ai::state();
  std::vector<double> xs;
  for (const Path& p : b.paths)
    if (p.points.size() == 2 && std::fabs(p.points[0][1] - a.ai_window_bottom) < 0.01)
      xs.push_back(p.points[0][0]);
  const double want[] = {154, 161, 168, 175, -175, -168, -161, -154};  // inside 150.8 .. 209.2
  ASSERT_EQ(xs.size(), std::size(want));
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], x_of(want[i]), 0.11);
}

TEST_F(Dateline_Map, GraticuleOf7MinutesSkipsThe180Meridian) {
  // Meridians at multiples of 7 minutes up to 10794 (179.9 degrees) each way.
  mt::DGraticule(7);
  Page_Body b = finish();
  double nearest = 1e9;
  int at_179_9 = 0;
  for (const Path& p : b.paths) {
    const auto& a = p.points.front();
    const auto& z = p.points.back();
    if (std::fabs(a[0] - z[0]) > 0.11 || std::fabs(a[1] - z[1]) < 1) continue;  // meridians
    nearest = std::min(nearest, std::fabs(a[0] - cx));
    if (std::fabs(std::fabs(a[0] - cx) - R * 0.1 * d2r * k) < 0.11) ++at_179_9;
  }
  EXPECT_NEAR(nearest, R * 0.1 * d2r * k, 0.11);  // 0.1 degree = 2.8 points off the centre
  EXPECT_EQ(at_179_9, 2);
}

TEST_F(Overlay_Test, WorldGraticuleDrawsBoth180Meridians) {
  // World Mercator about (90, 0) at 1:1.6e8: the seam is at -90, and the meridians -180
  // and 180 are one line 90 degrees right of the centre, drawn twice. The projection's polar
  // caps leave latitudes below 69.98 degrees: parallels -60 .. 60.
  open_page();
  mp::DSet_Zoom(1.6e8, 0, 0, 0);
  mp::DSet_Mercator(R, {0, 1, 0}, 1.5707963267949);
  const double cx = ai::state().ai_window_center_x, k = 2834.645688 / 1.6e8;
  mt::DGraticule(600);
  Page_Body b = finish();
  std::vector<double> parallels;
  int at_180 = 0, at_170 = 0;
  for (const Path& p : b.paths) {
    const auto& a = p.points.front();
    const auto& z = p.points.back();
    if (std::fabs(a[0] - z[0]) < 0.11 && std::fabs(a[1] - z[1]) > 1) {
      if (std::fabs(a[0] - (cx + R * 90 * d2r * k)) < 0.11) ++at_180;
      if (std::fabs(a[0] - (cx + R * 80 * d2r * k)) < 0.11) ++at_170;
    } else if (std::fabs(a[1] - z[1]) < 0.11) {
      parallels.push_back(a[1]);
    }
  }
  EXPECT_EQ(at_180, 2);
  EXPECT_EQ(at_170, 1);
  std::sort(parallels.begin(), parallels.end());
  parallels.erase(std::unique(parallels.begin(), parallels.end(),
                              [](double u, double w) { return std::fabs(u - w) < 0.5; }),
                  parallels.end());
  EXPECT_EQ(parallels.size(), 13u);
  expect_renders();
}

TEST_F(Overlay_Test, ParallelsOf7MinutesStartAt5397MinutesSouth) {
  // Polar stereographic about the South pole at 1:1e6: the innermost parallel is
  // -5397 minutes (-89.95 degrees), a circle of radius 2 R tan(0.025 degree) = 15.76
  // points about the pole; the meridians stop there too.
  open_page();
  mp::DSet_Zoom(1e6, 0, 0, 0);
  mp::DSet_Stereographic(R, {0, 0, -1});
  const double cx = ai::state().ai_window_center_x, cy = ai::state().ai_window_center_y;
  mt::DGraticule(7);
  Page_Body b = finish();
  double inner = 1e9;
  for (const Path& p : b.paths)
    for (const auto& q : p.points) {
      const double r = dist(q, cx, cy);
      if (r > 8.0) inner = std::min(inner, r);  // the pole cross reaches 7.35 points
    }
  EXPECT_NEAR(inner, 2 * R * std::tan(0.025 * d2r) * 2834.645688 / 1e6, 0.08);
}

// Polar stereographic about the North pole at 1:1e6: the pole cross.
TEST_F(Overlay_Test, PoleCrossIsSolidAndReachesAFifthOfTheSpacing) {
  open_page();
  mp::DSet_Zoom(1e6, 0, 0, 0);
  mp::DSet_Stereographic(R, {0, 0, 1});
  const double cx = ai::state().ai_window_center_x, cy = ai::state().ai_window_center_y;
  // Something dashed is on the page first, so the graticule's own lines are dashed.
  ai::DSet_Line_Style(0.5, true, 3.0, 2.0);
  ai::DNew_L12_Path(1, 20, 20);
  ai::DLine_To_L12(30, 20);
  ai::DEnd_L12_Path(false, true, false);
  mt::DGraticule(60);
  ai::DNew_L12_Path(1, 20, 30);  // after: dashed again
  ai::DLine_To_L12(30, 30);
  ai::DEnd_L12_Path(false, true, false);
  Page_Body b = finish();
  // Arms through the pole, 0.2 degree of arc each way: 2 R tan(0.1 degree) at the pole's
  // stereographic scale (tangent at the pole) = 22.24 km = 63.03 points.
  const double reach = 2 * R * std::tan(0.5 * 0.2 * d2r) * 2834.645688 / 1e6;
  int through_pole = 0;
  std::size_t dash_before = 0, solid_at = 0, dash_after = 0;
  for (std::size_t i = 0; i < b.records.size(); ++i) {
    if (b.records[i] == "[]0 d" && solid_at == 0) solid_at = i;
    if (b.records[i].find("]0 d") != std::string::npos && b.records[i] != "[]0 d") {
      if (solid_at == 0)
        dash_before = i + 1;
      else
        dash_after = i + 1;
    }
  }
  for (const Path& p : b.paths) {
    if (p.points.size() < 2) continue;
    const auto& a = p.points.front();
    const auto& z = p.points.back();
    const double mx = 0.5 * (a[0] + z[0]), my = 0.5 * (a[1] + z[1]);
    if (std::hypot(mx - cx, my - cy) < 0.11 && std::fabs(dist(a, z[0], z[1]) - 2 * reach) < 0.2)
      ++through_pole;
  }
  EXPECT_EQ(through_pole, 2);
  EXPECT_GT(dash_before, 0u);
  EXPECT_GT(solid_at, dash_before);
  EXPECT_GT(dash_after, solid_at);
  expect_renders();
}

TEST_F(Overlay_Test, TicksNearThePoleStepOverIt) {
  // North-polar stereographic at 1:1e6: the whole frame lies within 1.2 degrees of the pole,
  // so the one-degree inward step of the longitude ticks passes over it.
  open_page();
  mp::DSet_Zoom(1e6, 0, 0, 0);
  mp::DSet_Stereographic(R, {0, 0, 1});
  const ai::State& a = ai::state();
  mt::DFrame_Ticks_LonLat(600);
  Page_Body b = finish();
  int bottom = 0;
  for (const Path& p : b.paths) {
    if (p.points.size() != 2 || std::fabs(p.points[0][1] - a.ai_window_bottom) > 0.01) continue;
    ++bottom;
    // Toward the pole at the window centre: up the page, along the meridian.
    const double dx = p.points[1][0] - p.points[0][0], dy = p.points[1][1] - p.points[0][1];
    const double mx = a.ai_window_center_x - p.points[0][0], my = a.ai_window_center_y - p.points[0][1];
    EXPECT_GT(dy, 0.0);
    EXPECT_NEAR((dx * mx + dy * my) / (std::hypot(dx, dy) * std::hypot(mx, my)), 1.0, 1e-3);
  }
  EXPECT_GE(bottom, 10);
  expect_renders();
}

// Orthographic view about (0, 30) at 1:5e7: the globe (radius 361 points) overflows the
// window at the top and bottom only, so only those sides are ticked. PROJ's inverse
// orthographic of each tick's base gives the longitude of its label.
std::array<double, 2> invproj_ortho(double x, double y) {
  const std::string cmd = "echo " + std::to_string(x) + " " + std::to_string(y) +
                          " | invproj +proj=ortho +lat_0=30 +lon_0=0 +R=6371000 -f %.6f";
  FILE* f = popen(cmd.c_str(), "r");
  std::array<double, 2> r{1e9, 1e9};
  if (f) {
    if (std::fscanf(f, "%lf %lf", &r[0], &r[1]) != 2) r = {1e9, 1e9};
    pclose(f);
  }
  return r;
}

TEST_F(Overlay_Test, OrthographicGlobeTicksOnlyWhereTheBorderIsOnIt) {
  open_page();
  mp::DSet_Zoom(5e7, 0, 0, 0);
  mp::uvec p;
  mp::DL7_To_L45(0, 30, p);
  mp::DSet_Orthographic(R, p);
  const ai::State& a = ai::state();
  const double cx = a.ai_window_center_x, cy = a.ai_window_center_y, k = 2834.645688 / 5e7;
  ai::DSet_Line_Style(0.25, false);
  mt::DGraticule(900);
  mt::DFrame_Ticks_LonLat(900);
  Page_Body b = finish();
  int ticks = 0;
  for (std::size_t i = 0; i < b.texts.size(); ++i) {
    const Text& t = b.texts[i];
    ASSERT_NE(t.text.find("\\260"), std::string::npos);
    const double lon = std::stod(t.text);
    // The label's anchor is the tick base shifted off the side by y_shift font sizes.
    const bool bottom = t.y < cy;
    const double by = bottom ? a.ai_window_bottom : a.ai_window_top;
    const std::array<double, 2> ll = invproj_ortho((t.x - cx) / k, (by - cy) / k);
    EXPECT_NEAR(std::fabs(ll[0]), lon, 0.05) << t.text;
    ++ticks;
  }
  // Bottom: the border on the globe spans about -59 to 59 degrees of longitude; top (beyond
  // the pole) its own run; both ticked every 15 degrees.
  EXPECT_GE(ticks, 10);
  expect_renders();
}

}  // namespace
}  // namespace mt_test
