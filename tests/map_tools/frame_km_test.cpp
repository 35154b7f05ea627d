// The kilometre frame of a plain (x,y) map.
#include "overlay_fixture.h"

namespace mt_test {
namespace {

using Frame_km = Overlay_Test;

constexpr double ppm = 2834.645688 / 1e6;  // points per metre at 1:1e6

struct Expected_Tick {
  double bx, by, ex, ey;
  const char* label;
};

TEST_F(Frame_km, TicksAndLabelsOnAllFourSides) {
  // Window 26.5..762.5 x 79.5..483, centre (394.5, 281.25), on the map plane centred at
  // (350 km, -100 km): x spans 220.2..479.8 km, y -171.2..-28.8 km.
  open_page();
  mp::DSet_Zoom(1e6, 350e3, -100e3, 0.0);
  mt::DFrame_Ticks_km(100);
  Page_Body b = finish();

  // The frame: the window outline, closed and stroked.
  ASSERT_GE(b.paths.size(), 1u);
  const Path& f = b.paths[0];
  EXPECT_EQ(f.paint, "s");
  ASSERT_GE(f.points.size(), 4u);
  EXPECT_LT(dist(f.points[0], 26.5, 79.5), 0.01);
  EXPECT_LT(dist(f.points[1], 762.5, 79.5), 0.01);
  EXPECT_LT(dist(f.points[2], 762.5, 483.0), 0.01);
  EXPECT_LT(dist(f.points[3], 26.5, 483.0), 0.01);
  EXPECT_NE(std::find(b.records.begin(), b.records.end(), "2.00 w"), b.records.end());

  const double x400 = 394.5 + 50e3 * ppm, x300 = 394.5 - 50e3 * ppm;
  // Sides in order bottom, right, top, left; on each, values from the highest down.
  const Expected_Tick want[] = {
      {x400, 79.5, x400, 86.7, "400 km"}, {x300, 79.5, x300, 86.7, "300"},
      {762.5, 281.25, 755.3, 281.25, "-100"},
      {x400, 483.0, x400, 475.8, "400"},  {x300, 483.0, x300, 475.8, "300"},
      {26.5, 281.25, 33.7, 281.25, "-100"},
  };
  ASSERT_EQ(b.paths.size(), 1u + std::size(want));
  ASSERT_EQ(b.texts.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const Path& t = b.paths[i + 1];
    EXPECT_EQ(t.paint, "S");
    EXPECT_LT(dist(t.points[0], want[i].bx, want[i].by), 0.06) << i;
    EXPECT_LT(dist(t.points[1], want[i].ex, want[i].ey), 0.06) << i;
    EXPECT_EQ(b.texts[i].text, want[i].label) << i;
    EXPECT_EQ(b.texts[i].font, 10);
  }
  // The first label centres its number, not the unit, on the tick: 6 characters right-
  // aligned 0.75 x 0.6 x 6 x 10 = 27 points right of it; one font size below the side.
  EXPECT_EQ(b.texts[0].justify, 2);
  EXPECT_NEAR(b.texts[0].x, x400 + 27.0, 0.06);
  EXPECT_NEAR(b.texts[0].y, 69.5, 0.06);
  EXPECT_EQ(b.texts[1].justify, 1);
  // The right side's label reads downward (matrix of -90 degrees), 3 points outside.
  EXPECT_NEAR(b.texts[2].b, -1.0, 1e-3);
  EXPECT_NEAR(b.texts[2].x, 765.5, 0.06);
  // The left side's reads upward, 3 points outside.
  EXPECT_NEAR(b.texts[5].b, 1.0, 1e-3);
  EXPECT_NEAR(b.texts[5].x, 23.5, 0.06);
  EXPECT_EQ(b.groups_opened, 2);  // ticks, then labels
  expect_renders();
}

TEST_F(Frame_km, ValueOnACornerIsTickedOnBothSides) {
  // One point to the metre, centred so that the window's lower left corner is exactly
  // (0, 0): the 0 km tick falls on the corner of the bottom and the left side.
  open_page();
  mp::DSet_Zoom(2834.645688, 394.5 - 26.5, 281.25 - 79.5, 0.0);
  mt::DFrame_Ticks_km(1);
  Page_Body b = finish();
  int at_corner = 0;
  for (const Path& p : b.paths)
    if (p.points.size() == 2 && dist(p.points[0], 26.5, 79.5) < 0.06) ++at_corner;
  EXPECT_EQ(at_corner, 2);
  // x = 0 is also the top side's left end and y = 0 the right side's lower end.
  ASSERT_EQ(b.paths.size(), 5u);
  EXPECT_LT(dist(b.paths[2].points[0], 762.5, 79.5), 0.01);
  EXPECT_LT(dist(b.paths[3].points[0], 26.5, 483.0), 0.01);
}

TEST_F(Frame_km, QuarterTurnSwapsTheAxes) {
  // Turned a quarter: map +x points up the page, so the left and right sides carry x and
  // the bottom and top carry y, and every tick still stands square to its side.
  open_page();
  mp::DSet_Zoom(1e6, 0.0, 0.0, 1.5707963267949);
  mt::DFrame_Ticks_km(100);
  Page_Body b = finish();
  ASSERT_GT(b.paths.size(), 1u);
  std::vector<std::string> bottom, left;
  std::size_t ti = 0;
  for (std::size_t i = 1; i < b.paths.size(); ++i, ++ti) {
    const Path& p = b.paths[i];
    const double dx = p.points[1][0] - p.points[0][0], dy = p.points[1][1] - p.points[0][1];
    EXPECT_NEAR(std::hypot(dx, dy), 7.2, 0.1);
    if (std::fabs(p.points[0][1] - 79.5) < 0.01) {
      EXPECT_NEAR(dx, 0.0, 0.06);
      EXPECT_GT(dy, 7.0);
      bottom.push_back(b.texts[ti].text);
      // Page x grows toward map -y: x = 394.5 - y ppm.
      const double y_km = -(p.points[0][0] - 394.5) / ppm / 1000;
      EXPECT_NEAR(std::stod(b.texts[ti].text), y_km, 0.05);
      EXPECT_NEAR(b.texts[ti].y, 69.5, 0.06);  // still below the side
    } else if (std::fabs(p.points[0][0] - 26.5) < 0.01) {
      EXPECT_NEAR(dy, 0.0, 0.06);
      EXPECT_GT(dx, 7.0);
      left.push_back(b.texts[ti].text);
      const double x_km = (p.points[0][1] - 281.25) / ppm / 1000;
      EXPECT_NEAR(std::stod(b.texts[ti].text), x_km, 0.05);
    }
  }
  // Bottom: map y from +129.8 to -129.8 km; left: map x from +71.2 down to -71.2 km.
  EXPECT_EQ(bottom, (std::vector<std::string>{"100 km", "0", "-100"}));
  EXPECT_EQ(left.size(), 1u);
  expect_renders();
}

// A frame far from the map plane's origin: the tick index no longer goes through a 64-bit
// integer (beyond 9.2e21 m that was a trap). Whole kilometres are exact up to 2^53; a frame
// farther out, or with more ticks on a side than a page shows, gets no ticks and a warning.
// Labels wider than I6 are written whole. Each drawn tick's label is checked against the
// kilometre the page point of its base maps to.
TEST_F(Frame_km, FarFromTheOriginTicksOrSaysWhy) {
  struct Case {
    double scale, x, y;  // centre, metres
    int km;
    bool ticked;
    const char* first;  // first label, "" any
  } cases[] = {
      {1e6, 350e3, -100e3, 100, true, "400 km"},
      {1e6, 9.9e8, 0, 100, true, "990100 km"},             // still I6
      {1e6, 1.2e9, 0, 100, true, "1200100 km"},            // written whole, not as stars
      {1e6, 1e15, 1e15, 100, true, "1000000000100 km"},
      {1e6, 9.3e21, 9.3e21, 1, false, ""},
      {1e6, -1e300, 0, 1, false, ""},
      {1e6, 9e18, 0, 1000000, true, "9000000000000000 km"},  // just below 2^53 km
      {1e6, 9.1e18, 0, 1000000, false, ""},                  // just above
      {1e20, 0, 0, 1, false, ""},                           // 2.6e16 ticks a side
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.x << " " << c.km);
    ai::reset();
    mp::reset();
    screen.clear();
    open_page({}, "far" + std::to_string(++n) + ".ai");
    mp::DSet_Zoom(c.scale, c.x, c.y, 0.0);
    mt::DFrame_Ticks_km(c.km);
    Page_Body b = finish();
    EXPECT_EQ(screen.find("WARNING: No frame ticks every") == std::string::npos, c.ticked) << screen;
    ASSERT_GE(b.paths.size(), 1u);  // the frame itself, always
    if (!c.ticked) {
      EXPECT_EQ(b.paths.size(), 1u);
      EXPECT_TRUE(b.texts.empty());
      continue;
    }
    ASSERT_FALSE(b.texts.empty());
    if (*c.first) {
      EXPECT_EQ(b.texts[0].text, c.first);
    }
    for (std::size_t i = 0; i < b.texts.size(); ++i) {
      std::string label = b.texts[i].text;
      if (i == 0) label = label.substr(0, label.size() - 3);
      // Bottom and top ticks read x, the sides y; at 1:1e6 a point is 352.8 m.
      const std::array<double, 2>& base = b.paths[i + 1].points[0];
      const bool on_x = std::fabs(base[1] - 79.5) < 0.01 || std::fabs(base[1] - 483.0) < 0.01;
      const double km = on_x ? (c.x + (base[0] - 394.5) * c.scale / 2834.645688) / 1000
                             : (c.y + (base[1] - 281.25) * c.scale / 2834.645688) / 1000;
      EXPECT_NEAR(std::stod(label), km, std::max(0.06 * c.scale / 2834.645688 / 1000, 1e-15 * std::fabs(km)))
          << label;
    }
    expect_renders();
  }
}

}  // namespace
}  // namespace mt_test
