// Colour-bar keys written on a page: boxes, level lines, outline and texts at the positions
// worked out by hand from the page layout (see Layout in legends_page.h).
#include <algorithm>
#include <cmath>
#include <string>

#include "legends_page.h"

namespace {

using namespace fp_test;

constexpr double tol = 0.051;  // coordinates are written with one decimal

int count_paint(const Page_Body& b, const std::string& paint) {
  return static_cast<int>(std::count_if(b.paths.begin(), b.paths.end(),
                                        [&](const Path& p) { return p.paint == paint; }));
}

std::vector<const Path*> with_paint(const Page_Body& b, const std::string& paint) {
  std::vector<const Path*> out;
  for (const Path& p : b.paths)
    if (p.paint == paint) out.push_back(&p);
  return out;
}

void expect_text(const Page_Body& b, const std::string& s, double x, double y, int align) {
  std::vector<const Text*> t = texts_with(b, s);
  ASSERT_EQ(t.size(), 1u) << "text " << s;
  EXPECT_NEAR(t[0]->x, x, tol) << s;
  EXPECT_NEAR(t[0]->y, y, tol) << s;
  EXPECT_EQ(t[0]->align, align) << s;
  EXPECT_EQ(t[0]->fill, "foreground") << s;
}

void expect_style_left_as_foreground() {
  const ai::State& a = ai::state();
  EXPECT_EQ(a.ai_fill_name, "foreground");
  EXPECT_EQ(a.ai_stroke_name, "foreground");
  EXPECT_EQ(a.ai_line_width, 1.0);
  EXPECT_FALSE(a.ai_dashed);
}

class Bar : public Page_Test {};

// Right legend space x 700.5..774, y 69.5..493; the bar's left side x0 = 745.5, right 773.5.
TEST_F(Bar, RightBarOfFiveBands) {
  open_page();
  fp::DBar_in_RightLegend(0, 50, 10, 0, false, "mm/a");
  expect_style_left_as_foreground();
  const Page_Body b = finish();
  EXPECT_EQ(b.groups_opened, 4);
  EXPECT_EQ(b.groups_closed, 4);

  // L = 140 (28 per band), centred: y0 = (69.5 + 493 - 140) / 2 = 211.25.
  const char* fills[] = {"yellowgree", "green_____", "blue_green", "sky_blue__", "mid_blue__"};
  std::vector<const Path*> boxes = with_paint(b, "f");
  ASSERT_EQ(boxes.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const Path& p = *boxes[i];
    EXPECT_EQ(p.fill, fills[i]);
    ASSERT_EQ(p.points.size(), 5u);
    EXPECT_NEAR(p.points[0][0], 745.5, tol);  // starts at the low end, left side
    EXPECT_NEAR(p.points[0][1], 211.25 + 28 * i, tol);
    EXPECT_NEAR(p.points[1][1], 211.25 + 28 * (i + 1), tol);
    EXPECT_NEAR(p.max_x(), 773.5, tol);
  }
  std::vector<const Path*> lines = with_paint(b, "S");
  ASSERT_EQ(lines.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(lines[i]->points[0][1], 239.25 + 28 * i, tol);
    EXPECT_NEAR(lines[i]->points[0][0], 745.5, tol);
    EXPECT_NEAR(lines[i]->points[1][0], 773.5, tol);
    EXPECT_EQ(lines[i]->stroke, "black_____");
  }
  std::vector<const Path*> outline = with_paint(b, "s");
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_EQ(outline[0]->stroke, "foreground");
  EXPECT_NEAR(outline[0]->min_y(), 211.25, tol);
  EXPECT_NEAR(outline[0]->max_y(), 351.25, tol);

  // Texts: the low end hangs 0.7 font sizes below its end, levels are centred (0.35).
  expect_text(b, "0", 743.5, 211.25 - 7, 2);
  expect_text(b, "50", 743.5, 351.25, 2);
  expect_text(b, "mm/a", 745.5, 353.25, 0);
  for (int k = 1; k <= 4; ++k)
    expect_text(b, std::to_string(10 * k), 743.5, 211.25 + 28 * k - 3.5, 2);
  EXPECT_EQ(b.texts.size(), 7u);
  EXPECT_TRUE(texts_with(b, "contour").empty());
}

TEST_F(Bar, CrowdedRightBarLabelsOnlyTheMiddleLevel) {
  open_page();
  fp::DBar_in_RightLegend(0, 500, 10, 0, false, "mm/a");
  const Page_Body b = finish();
  // L = the available height 363.5, so the bar stands 4.5 F above the space's bottom.
  EXPECT_EQ(count_paint(b, "f"), 50);
  std::vector<const Path*> lines = with_paint(b, "S");
  ASSERT_EQ(lines.size(), 51u);  // 50 levels and the middle level's line
  int white = 0;
  for (int i = 0; i < 50; ++i) white += lines[i]->stroke == "white_____";
  EXPECT_EQ(white, 44);  // levels 70 and above lie between two gray______ bands
  const double p = 114.5 + 260 * 363.5 / 500;  // middle level nint(25.5) = 26
  const Path& mid = *lines[50];
  EXPECT_NEAR(mid.points[0][0], 743.5, tol);
  EXPECT_NEAR(mid.points[1][0], 775.5, tol);
  EXPECT_NEAR(mid.points[0][1], p, tol);
  EXPECT_EQ(mid.stroke, "white_____");
  expect_text(b, "0", 743.5, 107.5, 2);
  expect_text(b, "500", 743.5, 478, 2);
  expect_text(b, "260", 743.5, p - 3.5, 2);
  expect_text(b, "contour", 759.5, 94.5, 1);
  expect_text(b, "interval", 759.5, 84.5, 1);
  expect_text(b, "10 mm/a", 759.5, 74.5, 1);
  EXPECT_EQ(b.texts.size(), 7u);  // with the units over the bar
  expect_style_left_as_foreground();
}

TEST_F(Bar, PartialBoxesAtBothEnds) {
  open_page();
  fp::DBar_in_RightLegend(5, 47, 10, 0, false, "m");
  const Page_Body b = finish();
  // L = 42 x 2.8 = 117.6, y0 = (562.5 - 117.6) / 2 = 222.45.
  std::vector<const Path*> boxes = with_paint(b, "f");
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0]->fill, "yellowgree");  // 5..10
  EXPECT_NEAR(boxes[0]->min_y(), 222.45, tol);
  EXPECT_NEAR(boxes[0]->max_y(), 222.45 + 14, tol);
  EXPECT_EQ(boxes[4]->fill, "mid_blue__");  // 40..47
  EXPECT_NEAR(boxes[4]->max_y(), 222.45 + 117.6, tol);
  EXPECT_EQ(count_paint(b, "S"), 4);  // 10, 20, 30, 40
  for (const char* s : {"5", "47", "10", "20", "30", "40"}) EXPECT_EQ(texts_with(b, s).size(), 1u) << s;
  // No warning: every box is filled by a value inside its band.
  EXPECT_EQ(screen.find("WARNING"), std::string::npos);
}

TEST_F(Bar, LevelAtTheLowEndIsNotALevel) {
  open_page();
  fp::DBar_in_RightLegend(10, 30, 10, 0, true, "m");
  const Page_Body b = finish();
  EXPECT_EQ(count_paint(b, "f"), 2);
  EXPECT_EQ(count_paint(b, "S"), 2);  // 20 and 30
  EXPECT_EQ(texts_with(b, "10").size(), 1u);  // only as the low end
  EXPECT_EQ(texts_with(b, "30").size(), 1u);  // only as the high end
  EXPECT_EQ(with_paint(b, "f")[0]->fill, "bronze____");  // 15, band k = 1, low is blue
}

// The boxes tile the bar exactly: inside its outline, end to end from the low value to the
// high one, each in the band of its middle, whether or not a level falls inside the range.
TEST_F(Bar, BoxesTileTheBarWithOrWithoutALevelInside) {
  struct Case {
    bool right;
    double low, high, interval;
    std::vector<std::string> fills;  // mid 0, low not blue: band k is entry k + 7
  } cases[] = {
      {true, 0.2, 0.7, 1, {"yellowgree"}},              // the whole range in one band
      {false, 0.2, 0.7, 1, {"yellowgree"}},
      {true, -0.7, -0.2, 1, {"yellow____"}},
      {false, 3.2, 3.9, 1, {"sky_blue__"}},
      {true, 1, 1.5, 1, {"green_____"}},                // the low end on a level
      {false, 0.5, 1, 1, {"yellowgree"}},               // the high end on a level
      {true, 0.5, 1.5, 1, {"yellowgree", "green_____"}},
      {false, -0.5, 2.25, 1, {"yellow____", "yellowgree", "green_____", "blue_green"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.right ? "right " : "bottom ") << c.low << " .. " << c.high);
    fs::remove(path(page_name));  // a page of its own for each case
    open_page();
    if (c.right)
      fp::DBar_in_RightLegend(c.low, c.high, c.interval, 0, false, "m");
    else
      fp::DBar_in_BottomLegend(c.low, c.high, c.interval, 0, false, "m");
    const Page_Body b = finish();
    std::vector<const Path*> boxes = with_paint(b, "f");
    std::vector<const Path*> outline = with_paint(b, "s");
    ASSERT_EQ(outline.size(), 1u);
    ASSERT_EQ(boxes.size(), c.fills.size());
    const int along = c.right ? 1 : 0, across = 1 - along;
    double at = outline[0]->ext(along, true);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i]->fill, c.fills[i]) << i;
      EXPECT_NEAR(boxes[i]->ext(along, true), at, tol) << i;
      at = boxes[i]->ext(along, false);
      EXPECT_NEAR(boxes[i]->ext(across, true), outline[0]->ext(across, true), tol) << i;
      EXPECT_NEAR(boxes[i]->ext(across, false), outline[0]->ext(across, false), tol) << i;
    }
    EXPECT_NEAR(at, outline[0]->ext(along, false), tol);
  }
}

TEST_F(Bar, LabelsGoWideWhenThreeDigitsRepeat) {
  open_page();
  fp::DBar_in_RightLegend(1000, 1010, 1, 0, false, "m");
  fp::DBar_in_RightLegend(0, 1, 0.1, 0, false, "m");
  const Page_Body b = finish();
  for (int v = 1000; v <= 1010; ++v) EXPECT_EQ(texts_with(b, std::to_string(v)).size(), 1u) << v;
  for (const char* s : {"0", "0.1", "0.2", "0.3", "0.5", "0.9", "1"})
    EXPECT_EQ(texts_with(b, s).size(), 1u) << s;
}

// Bottom legend space x 15..700.5, y 18..69.5.
TEST_F(Bar, BottomBarWithUnitsAfterTheHighEnd) {
  open_page();
  fp::DBar_in_BottomLegend(0, 12, 2, 0, false, "mm/a  ");
  expect_style_left_as_foreground();
  const Page_Body b = finish();
  // L = 5 F x 6 bands = 300, centred: x0 = (15 + 700.5 - 300) / 2 = 207.75; y0 28, y1 56.
  std::vector<const Path*> boxes = with_paint(b, "f");
  ASSERT_EQ(boxes.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(boxes[i]->points[0][0], 207.75 + 50 * i, tol);
    EXPECT_NEAR(boxes[i]->points[0][1], 28, tol);
    EXPECT_NEAR(boxes[i]->max_y(), 56, tol);
  }
  std::vector<const Path*> lines = with_paint(b, "S");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NEAR(lines[0]->points[0][0], 257.75, tol);
  EXPECT_NEAR(lines[0]->points[0][1], 56, tol);  // from the top side down
  EXPECT_NEAR(lines[0]->points[1][1], 28, tol);
  expect_text(b, "0", 207.75, 18, 2);
  expect_text(b, "12 mm/a", 507.75, 18, 0);
  for (int v = 2; v <= 10; v += 2) expect_text(b, std::to_string(v), 207.75 + 25 * v, 18, 1);
  EXPECT_EQ(b.texts.size(), 7u);
}

TEST_F(Bar, CrowdedBottomBarHasTheIntervalCaption) {
  open_page();
  fp::DBar_in_BottomLegend(0, 400, 2, 0, false, "mm/a");
  const Page_Body b = finish();
  // L = the room 570.5, so x0 = 15 + 4.5 F = 60; crowded: y0 = 38, y1 = 66.
  const double p = 60 + 202 * 570.5 / 400;  // middle level 101 x 2
  expect_text(b, "0", 60, 28, 2);
  expect_text(b, "400 mm/a", 630.5, 28, 0);
  expect_text(b, "202", p, 28, 1);
  expect_text(b, "contour interval 2 mm/a", 345.25, 18, 1);
  EXPECT_EQ(b.texts.size(), 4u);
  const Path& mid = *with_paint(b, "S").back();
  EXPECT_NEAR(mid.points[0][0], p, tol);
  EXPECT_NEAR(mid.points[0][1], 68, tol);
  EXPECT_NEAR(mid.points[1][1], 36, tol);
  std::vector<const Path*> outline = with_paint(b, "s");
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_NEAR(outline[0]->min_y(), 38, tol);
  EXPECT_NEAR(outline[0]->max_y(), 66, tol);
}

TEST_F(Bar, BlackAndWhiteBoxesAreGreyPatterns) {
  Layout l;
  l.color = false;
  open_page(l);
  fp::DBar_in_BottomLegend(-70, 70, 10, 0, false, "m");
  const Page_Body b = finish();
  std::vector<const Path*> boxes = with_paint(b, "f");
  ASSERT_EQ(boxes.size(), 14u);
  EXPECT_EQ(boxes[0]->fill, "off_white_");
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(boxes[n]->fill, "Gray" + std::to_string(n));
  EXPECT_EQ(boxes[13]->fill, "gray______");
  EXPECT_NE(std::find(b.records.begin(), b.records.end(),
                      "(Gray7) 0 0 1 1 0 0 0 0 0 [1 0 0 1 0 0] p"),
            b.records.end());
}

TEST_F(Bar, LongestBarsAre1152Points) {
  Layout l;
  l.width = l.height = 1600;
  open_page(l);
  fp::DBar_in_RightLegend(0, 1000, 10, 0, false, "m");
  fp::DBar_in_BottomLegend(0, 1000, 10, 0, false, "m");
  const Page_Body b = finish();
  std::vector<const Path*> outlines = with_paint(b, "s");
  ASSERT_EQ(outlines.size(), 2u);
  EXPECT_NEAR(outlines[0]->max_y() - outlines[0]->min_y(), 1152, tol);
  EXPECT_NEAR(outlines[1]->max_x() - outlines[1]->min_x(), 1152, tol);
}

TEST_F(Bar, RefusalsComeBeforeAnythingIsDrawn) {
  Layout no_legends;
  no_legends.right = no_legends.bottom = false;
  open_page(no_legends);
  expect_fatal([] { fp::DBar_in_RightLegend(0, 1, 1, 0, true, "m"); },
               " ERROR: No space reserved (in DBegin_Page) for right legend.");
  expect_fatal([] { fp::DBar_in_BottomLegend(0, 1, 1, 0, true, "m"); },
               " ERROR: No space reserved (in DBegin_Page) for bottom legend.");
  ai::reset();
  page_name = "second.ai";
  open_page();
  expect_fatal([] { fp::DBar_in_RightLegend(0, 1, 0, 0, true, "m"); },
               " ERROR: Non-positive contour interval in DBar_in_RightLegend.");
  expect_fatal([] { fp::DBar_in_BottomLegend(0, 1, -1, 0, true, "m"); },
               " ERROR: Non-positive contour interval in DBar_in_BottomLegend.");
  // 7 + 0.5 F (n + 19) > 685.5 for 130 characters of units.
  expect_fatal([] { fp::DBar_in_BottomLegend(0, 1, 1, 0, true, std::string(130, 'u')); },
               " ERROR:    15. < x <   700. points is too tight for DBar_in_BottomLegend.");
  // Reversed ranges and ranges of more levels than a bar can show stop with a message.
  expect_fatal([] { fp::DBar_in_RightLegend(5, 1, 1, 0, true, "m"); },
               " ERROR: low_value > high_value in DBar_in_RightLegend.");
  expect_fatal([] { fp::DBar_in_BottomLegend(0, 1e6, 1, 0, true, "m"); },
               " ERROR: More than 100000 levels in DBar_in_BottomLegend.");
  expect_fatal([] { fp::DBar_in_RightLegend(0, 1e20, 1e-10, 0, true, "m"); },
               " ERROR: Values too large for the interval in DBar_in_RightLegend.");
  const Page_Body b = finish();
  EXPECT_TRUE(b.paths.empty());
  EXPECT_EQ(b.groups_opened, 0);
}

TEST_F(Bar, RightLegendTooShort) {
  Layout l;
  l.height = 160, l.top = 40, l.bottom_margin = 40.2, l.titles = false, l.bottom = false;
  open_page(l);
  // Window 51.7..107, so the legend space runs from 41.7 to 117.
  expect_fatal([] { fp::DBar_in_RightLegend(0, 1, 1, 0, true, "m"); },
               " ERROR:    42. < y <   117. points is too tight for DBar_in_RightLegend.");
}

}  // namespace
