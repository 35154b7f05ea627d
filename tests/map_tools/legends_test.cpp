// Legend frames, top titles and the kilometre wire mesh.
#include "overlay_fixture.h"

namespace mt_test {
namespace {

using Legends = Overlay_Test;

TEST_F(Legends, FramesSitBesideTheWindow) {
  // Page box (15, 18)-(774, 524). Bottom legend and titles: window 26.5..762.5 x 79.5..483.
  open_page({.titles = true, .right = false, .bottom = true});
  double x1, x2, y1, y2;
  mt::DBottomLegend_Frame(x1, x2, y1, y2);
  EXPECT_DOUBLE_EQ(x1, 15.0);
  EXPECT_DOUBLE_EQ(x2, 772.5);
  EXPECT_DOUBLE_EQ(y1, 18.0);
  EXPECT_DOUBLE_EQ(y2, 69.5);
  finish();

  // Right legend as well: the window loses 72 points on the right (774 - 11.5 - 72 = 690.5).
  open_page({.titles = true, .right = true, .bottom = true}, "second.ai");
  mt::DRightLegend_Frame(x1, x2, y1, y2);
  EXPECT_DOUBLE_EQ(x1, 700.5);
  EXPECT_DOUBLE_EQ(x2, 774.0);
  EXPECT_DOUBLE_EQ(y1, 69.5);
  EXPECT_DOUBLE_EQ(y2, 493.0);
  double bx1, bx2, by1, by2;
  mt::DBottomLegend_Frame(bx1, bx2, by1, by2);
  // The two frames meet only at their shared corner.
  EXPECT_DOUBLE_EQ(bx2, x1);
  EXPECT_DOUBLE_EQ(by2, y1);
  finish();
}

TEST_F(Legends, TopTitlesCentredInTheBand) {
  open_page();
  mt::DTop_Titles("Upper title" + std::string(121, ' '), "Lower title" + std::string(121, ' '));
  Page_Body b = finish();
  ASSERT_EQ(b.texts.size(), 2u);
  // Centre x 394.5; baselines 14 and 30 points below the box top (524), shifted up by
  // 0.4 x 14 points.
  EXPECT_EQ(b.texts[0].text, "Upper title");
  EXPECT_NEAR(b.texts[0].x, 394.5, 0.05);
  EXPECT_NEAR(b.texts[0].y, 510.0 + 5.6, 0.05);
  EXPECT_EQ(b.texts[0].font, 14);
  EXPECT_EQ(b.texts[0].justify, 1);
  EXPECT_EQ(b.texts[1].text, "Lower title");
  EXPECT_NEAR(b.texts[1].y, 494.0 + 5.6, 0.05);
  expect_renders();
}

TEST_F(Legends, BlankTitleLineIsSkippedAndTheOtherStays) {
  open_page();
  mt::DTop_Titles(std::string(132, ' '), "Only the second");
  Page_Body b = finish();
  ASSERT_EQ(b.texts.size(), 1u);
  EXPECT_EQ(b.texts[0].text, "Only the second");
  EXPECT_NEAR(b.texts[0].y, 499.6, 0.05);
}

TEST_F(Legends, TitlesNeedTheirBand) {
  open_page({.titles = false});
  expect_fatal([] { mt::DTop_Titles("a", "b"); },
               " ERROR: No space reserved (in DBegin_Page) for top titles.");
}

// Positions (page points) of the vertical and horizontal mesh lines.
void mesh_lines(const Page_Body& b, std::vector<double>& xs, std::vector<double>& ys) {
  for (const Path& p : b.paths) {
    ASSERT_EQ(p.points.size(), 2u);
    EXPECT_EQ(p.paint, "S");
    if (p.points[0][0] == p.points[1][0])
      xs.push_back(p.points[0][0]);
    else if (p.points[0][1] == p.points[1][1])
      ys.push_back(p.points[0][1]);
    else
      ADD_FAILURE() << "slanted mesh line";
  }
}

TEST_F(Legends, WireMeshEvery100km) {
  open_page();
  const ai::State& a = ai::state();
  // 1:1e6 puts 2.834645688 points to the km; centre the window on x = 350 km so that it
  // spans x from 350 -/+ 368/2.8346 km, about 220 to 480 km.
  const double k = 2834.645688 / 1e6;  // points per metre
  mp::DSet_Zoom(1e6, 350e3, -100e3, 0.0);
  mt::DWire_Mesh(100);
  Page_Body b = finish();
  EXPECT_EQ(b.groups_opened, 1);
  std::vector<double> xs, ys;
  mesh_lines(b, xs, ys);
  // Constant-x lines inside the window: 300 and 400 km (200 and 500 are clipped away).
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_NEAR(xs[0], a.ai_window_center_x + (300e3 - 350e3) * k, 0.051);
  EXPECT_NEAR(xs[1], a.ai_window_center_x + (400e3 - 350e3) * k, 0.051);
  // y spans -100 -/+ 201.75/2.8346 km = -171 .. -29 km: only the -100 km line is inside.
  ASSERT_EQ(ys.size(), 1u);
  EXPECT_NEAR(ys[0], a.ai_window_center_y, 0.051);
  for (double x : xs) EXPECT_TRUE(x > a.ai_window_left && x < a.ai_window_right);
}

TEST_F(Legends, WireMeshRangeRoundsDownAndCoversTheWindow) {
  // At 1:1e6 the 736-point window is 259.6 km wide and 142.3 km high; centred at
  // (0, -180 km) its y range is -251.2 .. -108.8 km, so the mesh starts at -300 km.
  open_page();
  mp::DSet_Zoom(1e6, 0.0, -180e3, 0.0);
  const ai::State& a = ai::state();
  const double k = 2834.645688 / 1e6;
  mt::DWire_Mesh(10);
  Page_Body b = finish();
  std::vector<double> xs, ys;
  mesh_lines(b, xs, ys);
  // Constant y every 10 km: -250 .. -110 inside the window, 15 lines.
  ASSERT_EQ(ys.size(), 15u);
  EXPECT_NEAR(ys.front(), a.ai_window_center_y + (-250e3 + 180e3) * k, 0.051);
  EXPECT_NEAR(ys.back(), a.ai_window_center_y + (-110e3 + 180e3) * k, 0.051);
  // Constant x: -120 .. 120 km, 25 lines.
  EXPECT_EQ(xs.size(), 25u);
}

TEST_F(Legends, WireMeshOnATurnedMapStaysInTheWindow) {
  open_page();
  mp::DSet_Zoom(1e6, 0.0, 0.0, 0.5);
  mt::DWire_Mesh(50);
  Page_Body b = finish();
  const ai::State& a = ai::state();
  ASSERT_FALSE(b.paths.empty());
  for (const Path& p : b.paths)
    for (const auto& q : p.points) {
      EXPECT_GE(q[0], a.ai_window_left - 0.05);
      EXPECT_LE(q[0], a.ai_window_right + 0.05);
      EXPECT_GE(q[1], a.ai_window_bottom - 0.05);
      EXPECT_LE(q[1], a.ai_window_top + 0.05);
    }
  // Lines of constant map-plane y run at 0.5 radian up the page.
  const Path& p = b.paths.front();
  EXPECT_NEAR(std::atan2(p.points[1][1] - p.points[0][1], p.points[1][0] - p.points[0][0]), 0.5,
              0.01);
  expect_renders();
}

// Far from the map plane's origin a mesh index past 2^53 stopped advancing and the loop
// never ended; the lines are counted now. Windows at 1:1e6 (142 x 260 km) centred ever
// farther out draw their lines, or when the spacing is below what the plane's coordinates
// resolve, coinciding ones; a window too wide for the spacing says so and draws none. The
// line count is checked against the window's own span, worked out here.
TEST_F(Legends, WireMeshFarFromTheOriginEndsAndIsBounded) {
  struct Case {
    double scale, centre;  // both coordinates of the centre, metres
    int km;
    bool drawn;
  } cases[] = {
      {1e6, 350e3, 10, true},        {1e6, 9.1e18, 1, true},  {1e6, 1e19, 1, true},
      {1e6, 9.3e21, 1, true},        {1e6, 1e22, 100, true},  {1e6, -1e25, 1, true},
      {1e6, 1e300, 1000, true},      {1e20, 0.0, 1, false},   {1e300, 1e300, 1, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.centre << " " << c.km);
    ai::reset();
    mp::reset();
    screen.clear();
    open_page({}, "mesh" + std::to_string(++n) + ".ai");
    mp::DSet_Zoom(c.scale, c.centre, c.centre, 0.0);
    mt::DWire_Mesh(c.km);
    Page_Body b = finish();
    const bool warned = screen.find("WARNING: A wire mesh every " + std::to_string(c.km) + " km would need ") !=
                        std::string::npos;
    EXPECT_EQ(warned, !c.drawn) << screen;
    if (!c.drawn) {
      EXPECT_TRUE(b.paths.empty());
      EXPECT_NE(screen.find(" lines across this map;\n         no mesh is drawn.\n"), std::string::npos) << screen;
      continue;
    }
    // At most one line per spacing across the window's span, plus the two beyond its ends
    // (clipping drops those), and one more where the floors of the ends round.
    const ai::State& a = ai::state();
    const double metres_per_point = c.scale / 2834.645688;
    const double across = (a.ai_window_right - a.ai_window_left) * metres_per_point / (1000.0 * c.km);
    EXPECT_LE(static_cast<double>(b.paths.size()), 2 * (across + 4)) << b.paths.size();
    expect_renders();
  }
}

TEST_F(Legends, WireMeshNeedsAPositiveSpacing) {
  open_page();
  mp::DSet_Zoom(1e6);
  expect_fatal([] { mt::DWire_Mesh(0); },
               " ERROR: Integer parameter kilometers sent to DWire_Mesh must be >= 1");
}

}  // namespace
}  // namespace mt_test
