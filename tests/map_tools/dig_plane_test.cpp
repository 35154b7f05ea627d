// The basemap plotter on a plain map: (x,y) polylines in kilometres.
#include "overlay_fixture.h"

namespace mt_test {
namespace {

constexpr double ppm = 2834.645688 / 1e6;  // points per metre at 1:1e6

void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

class Dig_Plane : public Overlay_Test {
 protected:
  double cx = 0, cy = 0;  // window centre
  void SetUp() override {
    Overlay_Test::SetUp();
    open_page();
    mp::DSet_Zoom(1e6, 0, 0, 0);
    mt::state().mt_meters_per_xy_unit = 1000;  // km
    cx = ai::state().ai_window_center_x;
    cy = ai::state().ai_window_center_y;
  }
  std::array<double, 2> page(double x_km, double y_km) const {
    return {cx + x_km * 1000 * ppm, cy + y_km * 1000 * ppm};
  }
  void expect_path(const Path& p, std::initializer_list<std::array<double, 2>> km) {
    ASSERT_EQ(p.points.size(), km.size());
    std::size_t i = 0;
    for (const auto& q : km) {
      std::array<double, 2> w = page(q[0], q[1]);
      EXPECT_LT(dist(p.points[i], w[0], w[1]), 0.071) << "point " << i;
      ++i;
    }
  }
};

// Two polylines, the second without a closing end-of-segment line; titles, point lines of
// several shapes, and lines that look like points but are titles.
const char* const basemap =
    "Coast of Somewhere\r\n"
    " 0 0\r\n"
    "  100.0,0\r\n"
    " 100 50   9 9\r\n"
    "*** END OF SEGMENT ***\r\n"
    "*** end of line segment ***\r\n"
    "120.5 35.2\r\n"
    " River 12\r\n"
    " 3 T 4\r\n"
    "  -50.25, -20.5\r\n"
    " -60\r\n"
    " -30\r\n"
    "\r\n"
    " -40 -30\r\n";

TEST_F(Dig_Plane, DrawModeStrokesEachPolyline) {
  write_text(path("base.dig"), basemap);
  bool ok = false;
  mt::DPlot_Dig(3, path("base.dig") + std::string(40, ' '), false, 21, ok);
  EXPECT_TRUE(ok);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 2u);
  expect_path(b.paths[0], {{0, 0}, {100, 0}, {100, 50}});
  EXPECT_EQ(b.paths[0].paint, "S");
  // A number read runs on over lines: " -60" and " -30" make one point.
  expect_path(b.paths[1], {{-50.25, -20.5}, {-60, -30}, {-40, -30}});
  EXPECT_EQ(b.paths[1].paint, "S");
  // Round joins inside one group, mitre joins after it.
  ASSERT_GE(b.records.size(), 3u);
  EXPECT_EQ(b.records[0], "1 j");
  EXPECT_EQ(b.records[1], "u");
  EXPECT_EQ(b.records.back(), "0 j");
  EXPECT_EQ(b.groups_opened, 1);
  EXPECT_TRUE(b.texts.empty());
  expect_renders();
}

TEST_F(Dig_Plane, FillClosesAndFillsEachPolyline) {
  write_text(path("base.dig"), basemap);
  bool ok = false;
  mt::DPlot_Dig(3, path("base.dig"), true, 21, ok);
  EXPECT_TRUE(ok);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 2u);
  for (const Path& p : b.paths) {
    EXPECT_EQ(p.paint, "b");
    EXPECT_LT(dist(p.points.back(), p.points.front()[0], p.points.front()[1]), 0.01);
  }
}

TEST_F(Dig_Plane, TitlesUprightAtTheCentre) {
  write_text(path("base.dig"), std::string(basemap) +
                                   "*** END\r\n"
                                   "first\r\nsecond\r\nthird\r\nfourth is dropped\r\n"
                                   " 10 10\r\n 30 30\r\n***\r\n");
  bool ok = false;
  mt::DPlot_Dig(3, path("base.dig"), false, 21, ok, 1);
  EXPECT_TRUE(ok);
  Page_Body b = finish();
  EXPECT_TRUE(b.paths.empty());
  // Polyline 1: one title at the mean of its points (66.67, 16.67) km, centred, shifted
  // 0.4 font sizes down. Polyline 2 ended with "*** END": its three titles are written at
  // shifts -0.6, 0.4 and 1.4; so are the first three of polyline 3.
  ASSERT_EQ(b.texts.size(), 7u);
  std::array<double, 2> c1 = page(200.0 / 3, 50.0 / 3);
  EXPECT_EQ(b.texts[0].text, "Coast of Somewhere");
  EXPECT_EQ(b.texts[0].justify, 1);
  EXPECT_EQ(b.texts[0].font, 10);
  EXPECT_NEAR(b.texts[0].x, c1[0], 0.051);
  EXPECT_NEAR(b.texts[0].y, c1[1] - 4.0, 0.051);
  const char* names[] = {"120.5 35.2", "River 12", "3 T 4", "first", "second", "third"};
  const std::array<double, 2> centres[] = {page((-50.25 - 60 - 40) / 3, (-20.5 - 30 - 30) / 3),
                                           page(20, 20)};
  for (int i = 0; i < 6; ++i) {
    const Text& t = b.texts[1 + i];
    EXPECT_EQ(t.text, names[i]);
    EXPECT_NEAR(t.x, centres[i / 3][0], 0.051);
    EXPECT_NEAR(t.y, centres[i / 3][1] - 10 * (i % 3 + 1 - 1.5 - 0.1), 0.051);
  }
  // Groups: the whole layer, and each polyline with more than one title.
  EXPECT_EQ(b.groups_opened, 3);
  expect_renders();
}

TEST_F(Dig_Plane, TitlesOfAnUnendedLastPolylineAreLeftOut) {
  write_text(path("base.dig"), basemap);
  bool ok = false;
  mt::DPlot_Dig(3, path("base.dig"), false, 21, ok, 1);
  Page_Body b = finish();
  ASSERT_EQ(b.texts.size(), 1u);
  EXPECT_EQ(b.texts[0].text, "Coast of Somewhere");
}

TEST_F(Dig_Plane, LinesThatDoNotGiveTwoNumbersAreTitles) {
  // " 5 /" ends its read after one number, " 7,,8" has a null value: both are titles, not
  // points with a stale coordinate. "12" in column 1 is a title that leaves the next line
  // to be read as the point it is.
  write_text(path("odd.dig"), " 5 /\r\n 1 1\r\n 2 2\r\n***\r\n 7,,8\r\n12\r\n 5 6\r\n***\r\n");
  bool ok = false;
  mt::DPlot_Dig(3, path("odd.dig"), false, 21, ok);
  mt::DPlot_Dig(3, path("odd.dig"), false, 21, ok, 1);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 2u);
  expect_path(b.paths[0], {{1, 1}, {2, 2}});
  ASSERT_EQ(b.paths[1].points.size(), 1u);
  EXPECT_LT(dist(b.paths[1].points[0], page(5, 6)[0], page(5, 6)[1]), 0.071);
  ASSERT_EQ(b.texts.size(), 3u);
  EXPECT_EQ(b.texts[0].text, "5 /");
  EXPECT_EQ(b.texts[1].text, "7,,8");
  EXPECT_EQ(b.texts[2].text, "12");
}

TEST_F(Dig_Plane, TitlesAlongTheFirstSegment) {
  write_text(path("line.dig"),
             "Ridge\r\nAxis\r\n 0 0\r\n 30 30\r\n 60 0\r\n***\r\nLone\r\n 5 5\r\n***\r\n");
  bool ok = false;
  mt::DPlot_Dig(3, path("line.dig"), false, 21, ok, 2);
  Page_Body b = finish();
  ASSERT_EQ(b.texts.size(), 3u);
  // Left-aligned at the first point, along 45 degrees, stacked upward: shifts -1.2, -0.2.
  const std::array<double, 2> p0 = page(0, 0);
  const double s = std::sqrt(0.5);
  for (int i = 0; i < 2; ++i) {
    const Text& t = b.texts[i];
    EXPECT_EQ(t.justify, 0);
    EXPECT_NEAR(t.a, s, 1e-3);
    EXPECT_NEAR(t.b, s, 1e-3);
    const double shift = i + 1 - 2 - 0.2;
    EXPECT_NEAR(t.x, p0[0] + shift * s * 10, 0.051);
    EXPECT_NEAR(t.y, p0[1] - shift * s * 10, 0.051);
  }
  // One point: angle 0.
  EXPECT_NEAR(b.texts[2].a, 1.0, 1e-3);
  EXPECT_NEAR(b.texts[2].y, page(5, 5)[1] + 2.0, 0.051);
}

TEST_F(Dig_Plane, MissingFileReportsFailureQuietly) {
  bool ok = true;
  screen.clear();
  mt::DPlot_Dig(3, path("nothing.dig"), false, 21, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(screen, "");
  Page_Body b = finish();
  EXPECT_TRUE(b.records.empty());
}

TEST_F(Dig_Plane, TitleInsideAPolylineIsFatal) {
  write_text(path("bad.dig"), " 0 0\r\n 1 1\r\nNext fault\r\n 2 2\r\n");
  bool ok = false;
  expect_fatal([&] { mt::DPlot_Dig(3, path("bad.dig"), false, 21, ok); },
               " ERROR in input .dig file: *** END OF SEGMENT *** is missing.");
}

TEST_F(Dig_Plane, BadLevelIsFatal) {
  bool ok = false;
  expect_fatal([&] { mt::DPlot_Dig(5, path("x.dig"), false, 21, ok); },
               " ERROR: Incorrect level  5 in CALL DPlot_Dig.");
}

TEST_F(Dig_Plane, BlankLinesAndTrailingBlanksAreHarmless) {
  // A blank line before an end-of-segment line, and blank lines at the end of the file.
  write_text(path("blank.dig"), " 0 0\r\n 10 0\r\n\r\n*** END OF SEGMENT ***\r\n 0 5\r\n 10 5\r\n\r\n\r\n");
  bool ok = false;
  mt::DPlot_Dig(3, path("blank.dig"), false, 21, ok);
  EXPECT_TRUE(ok);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 2u);
  expect_path(b.paths[1], {{0, 5}, {10, 5}});
}

// A line blank in the 26 columns that make a title, with text beyond them, is a title line
// whose title is blank: it holds its place among the titles and writes nothing. It used
// to end the run with a substring error.
TEST_F(Dig_Plane, LinesBlankInTheTitleColumnsAreBlankTitles) {
  const std::string beyond = std::string(30, ' ') + "text beyond column 26";
  write_text(path("blank.dig"), "Second\r\n" + beyond + "\r\n 0 0\r\n 30 0\r\n***\r\n" + beyond +
                                    "\r\n 0 10\r\n 10 10\r\n***\r\n" + std::string(28, ' ') + "40 40\r\n 50 50\r\n***\r\n");
  bool ok = false;
  mt::DPlot_Dig(3, path("blank.dig"), false, 21, ok);
  EXPECT_TRUE(ok);
  mt::DPlot_Dig(3, path("blank.dig"), false, 21, ok, 1);
  Page_Body b = finish();
  // Numbers beyond column 26 still make a point.
  ASSERT_EQ(b.paths.size(), 3u);
  expect_path(b.paths[2], {{40, 40}, {50, 50}});
  // "Second" is the first of two titles (shift -0.1 font sizes); the blank one writes nothing.
  ASSERT_EQ(b.texts.size(), 1u);
  EXPECT_EQ(b.texts[0].text, "Second");
  EXPECT_NEAR(b.texts[0].x, page(15, 0)[0], 0.051);
  EXPECT_NEAR(b.texts[0].y, page(15, 0)[1] + 1.0, 0.051);
  expect_renders();
}

TEST_F(Dig_Plane, ABlankTitleInsideAPolylineIsFatal) {
  write_text(path("bad.dig"), " 0 0\r\n 1 1\r\n" + std::string(30, ' ') + "Next fault\r\n 2 2\r\n");
  bool ok = false;
  expect_fatal([&] { mt::DPlot_Dig(3, path("bad.dig"), false, 21, ok); },
               " ERROR in input .dig file: *** END OF SEGMENT *** is missing.");
}

// The points counted are the coordinate lines read as points, in either mode.
TEST_F(Dig_Plane, PointsAreCounted) {
  write_text(path("count.dig"), "Title\r\n 0 0\r\n 1 1\r\n***\r\n 2 2\r\n");
  bool ok = false;
  int points = -1;
  mt::DPlot_Dig(3, path("count.dig"), false, 21, ok, 0, false, &points);
  EXPECT_EQ(points, 3);
  mt::DPlot_Dig(3, path("count.dig"), false, 21, ok, 1, false, &points);
  EXPECT_EQ(points, 3);
  write_text(path("none.dig"), "Title\r\n***\r\n\r\n");
  mt::DPlot_Dig(3, path("none.dig"), false, 21, ok, 0, false, &points);
  EXPECT_TRUE(ok);
  EXPECT_EQ(points, 0);
  finish();
}

}  // namespace
}  // namespace mt_test

namespace mt_test {
namespace {

TEST_F(Dig_Plane, PolylinesBeyondOnePathDrawAsTheLineSplitByHand) {
  // (x,y) lines of straight segments: a path carries 33333 of them (a third of the 100000
  // a path holds), then the line goes on in a further path from its last point. Each
  // row's page must equal, record for record, the page of the same line split by hand
  // into polylines there; a zigzag over the window's edge makes many window cuts.
  struct Case {
    const char* name;
    int points;
    double swing_km;
  };
  const Case cases[] = {{"one past a path", 33335, 0.5}, {"four paths", 100001, 0.5}, {"over the edge", 70000, 400}};
  constexpr int per_path = 33333;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> pts;
    char b[64];
    for (int i = 0; i < c.points; ++i) {
      std::snprintf(b, sizeof b, " %.4f %.4f", -100.0 + 200.0 * i / c.points, c.swing_km * ((i % 7) - 3) / 3.0);
      pts.push_back(b);
    }
    std::vector<std::string> records[2];
    for (int split = 0; split < 2; ++split) {
      std::string text;
      for (int i = 0; i < c.points; ++i) {
        if (split && i > 0 && i % per_path == 0) text += pts[i] + "\r\n*** END OF SEGMENT ***\r\n";
        text += pts[i] + "\r\n";
      }
      write_text(path("long.dig"), text);
      ai::reset();
      open_page({}, std::string(split ? "by_hand" : "long") + std::to_string(c.points) + ".ai");
      bool ok = false;
      mt::DPlot_Dig(3, path("long.dig"), false, 21, ok);
      EXPECT_TRUE(ok);
      records[split] = finish().records;
    }
    EXPECT_GT(records[0].size(), static_cast<std::size_t>(c.points) / 10);
    EXPECT_TRUE(records[0] == records[1]);
  }
  expect_renders();
}

}  // namespace
}  // namespace mt_test
