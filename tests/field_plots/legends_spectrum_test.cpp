// Spectrum keys written on a page: the raster's pixels in every colour mode with the two
// brightness rules, the zero line, ticks and labels at hand-worked positions, DRound.
#include <algorithm>
#include <cmath>
#include <string>

#include "legends_page.h"

namespace {

using namespace fp_test;

// Rounding to one decimal moves a coordinate by up to 0.05; the extra 0.001 absorbs floating-point
// error at that limit.
constexpr double tol = 0.051;
using rgb = std::array<int, 3>;

// Keeps the drawing order, so an index tells which tick or which bar a path belongs to. The
// pointers are valid only while b lives.
std::vector<const Path*> with_paint(const Page_Body& b, const std::string& paint) {
  std::vector<const Path*> out;
  for (const Path& p : b.paths)
    if (p.paint == paint) out.push_back(&p);
  return out;
}

class Spectrum : public Page_Test {};

// The cases include a carry into the next decade (9.6 to 10), a half going up (150 to 200) and a
// value just under the half (1.4999 to 1).
TEST_F(Spectrum, RoundToOneSignificantDigit) {
  struct Case {
    double x, expected;
  } cases[] = {{0.125, 0.1}, {9.6, 10}, {150, 200}, {1.4999, 1}, {500, 500},
               {1000, 1000}, {0.00034, 0.0003}, {7.5e-7, 8e-7}, {2.5e12, 3e12}};
  // The tolerance is relative, so 8e-7 is held as strictly as 3e12.
  for (const Case& c : cases) EXPECT_NEAR(fp::DRound(c.x), c.expected, 1e-12 * c.expected) << c.x;
  for (double x : {0.0, -3.0})
    expect_fatal([x] { fp::DRound(x); }, " ERROR: Non-positive x in DRound(x)");
}

// Bottom legend space x 15..700.5, y 18..69.5; n = 1 for the units "m".
TEST_F(Spectrum, BottomBarTicksEveryRoundedEighth) {
  open_page();
  // The first two numbers are the bar's ends and the pair after the mode the ends of the colour
  // scale. The empty braces give no tick interval, so the rounded eighth of the range is used.
  fp::DSpectrum_in_BottomLegend(0, 4000, "m", 1, 0, 4000, false, {}, 0, true);
  const ai::State& a = ai::state();
  EXPECT_EQ(a.ai_fill_name, "foreground");
  EXPECT_EQ(a.ai_stroke_name, "foreground");
  const Page_Body b = finish();
  EXPECT_EQ(b.groups_opened, 2);
  EXPECT_EQ(b.groups_closed, 2);
  // t = DRound(500) = 500; L = 5 F x 8 = 400, centred: x0 = 157.75, x1 = 557.75; y0 28, y1 56.
  ASSERT_EQ(b.rasters.size(), 1u);
  const Raster& r = b.rasters[0];
  EXPECT_EQ(r.rows, 37);
  EXPECT_EQ(r.columns, 360);
  EXPECT_NEAR(r.x_left, 157.75, tol);
  EXPECT_NEAR(r.y_top, 56, tol);
  // 400 / 360 is 1.1111 and 28 / 37 is 0.7568; 0.0006 leaves room for sizes rounded to three
  // decimals.
  EXPECT_NEAR(r.pw, 400.0 / 360, 0.0006);
  EXPECT_NEAR(r.ph, 28.0 / 37, 0.0006);
  // Column 1 is the value 4000 x 0.5 / 360: a 1/80 step from anchor 1 toward anchor 2.
  EXPECT_EQ(r.at(1, 1), (rgb{254, 81, 255}));
  EXPECT_EQ(r.at(37, 1), (rgb{254, 81, 255}));   // unshaded: every row alike
  // Column 360 is the value 4000 x 359.5 / 360 = 3994.4. Nine steps between ten anchors put it at
  // 8.9875.
  EXPECT_EQ(r.at(20, 360), (rgb{255, 79, 79}));  // 0.9875 of the way from anchor 9 to 10

  std::vector<const Path*> ticks = with_paint(b, "S");
  ASSERT_EQ(ticks.size(), 7u);  // 500 .. 3500; 4000 is the high end
  for (int k = 1; k <= 7; ++k) {
    // 400 points for 4000 units is 0.1 point a unit, so the first tick stands at 207.75.
    const double p = 157.75 + 0.1 * 500 * k;
    EXPECT_NEAR(ticks[k - 1]->points[0][0], p, tol);
    EXPECT_NEAR(ticks[k - 1]->points[0][1], 28, tol);
    EXPECT_NEAR(ticks[k - 1]->points[1][1], 26, tol);
    std::vector<const Text*> t = texts_with(b, std::to_string(500 * k));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(t[0]->x, p, tol);
    EXPECT_NEAR(t[0]->y, 18, tol);
    EXPECT_EQ(t[0]->align, 1);
  }
  // The units are joined to the high end's number, which is why 4000 is looked up with them and
  // the ticks' numbers without.
  ASSERT_EQ(texts_with(b, "4000 m").size(), 1u);
  EXPECT_NEAR(texts_with(b, "4000 m")[0]->x, 557.75, tol);
  ASSERT_EQ(texts_with(b, "0").size(), 1u);
  EXPECT_EQ(texts_with(b, "0")[0]->align, 2);
  std::vector<const Path*> outline = with_paint(b, "s");
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_NEAR(outline[0]->min_x(), 157.75, tol);
  EXPECT_NEAR(outline[0]->max_y(), 56, tol);
}

TEST_F(Spectrum, ShadedBarsRunFromWhiteToBlackAcross) {
  open_page();
  fp::DSpectrum_in_BottomLegend(0, 4000, "m", 3, 0, 1, true, {}, 0, true);
  fp::DSpectrum_in_RightLegend(0, 4000, "m", 3, 0, 1, true, {}, 0, true);
  const Page_Body b = finish();
  ASSERT_EQ(b.rasters.size(), 2u);
  const Raster& bottom = b.rasters[0];
  const Raster& right = b.rasters[1];
  // Pixel 1 along the bar: 5.6 m, UNAVCO row 10 (100, 230, 110).
  EXPECT_EQ(bottom.at(1, 1), (rgb{255, 255, 255}));
  EXPECT_EQ(bottom.at(19, 1), (rgb{100, 230, 110}));
  EXPECT_EQ(bottom.at(37, 1), (rgb{0, 0, 0}));
  // Row 10 is halfway from white to the plain colour: 100 + 0.5 x 155 = 177.5, written as 178.
  EXPECT_EQ(bottom.at(10, 1), (rgb{178, 243, 183}));  // brightness 1.5
  EXPECT_EQ(right.rows, 360);
  EXPECT_EQ(right.columns, 37);
  // The right bar's top row is the high end: 3994.4 m, row 18 (255, 124, 124).
  EXPECT_EQ(right.at(1, 19), (rgb{255, 124, 124}));
  EXPECT_EQ(right.at(360, 19), (rgb{100, 230, 110}));
  EXPECT_EQ(right.at(200, 1), (rgb{255, 255, 255}));
  EXPECT_EQ(right.at(200, 37), (rgb{0, 0, 0}));
}

TEST_F(Spectrum, ShinglesWhenTheBitmapMakerSaidSo) {
  open_page();
  // Set by hand here, so no bitmap has to be made first; the fixture's fp::reset keeps it from
  // later tests.
  fp::state().mt_shingled_brightness = true;
  // 360 units over 360 pixels: pixel j shows j - 177.5.
  fp::DSpectrum_in_BottomLegend(-177, 183, "m", 3, 0, 1, false, {}, 0, true);
  fp::DSpectrum_in_BottomLegend(-177, 183, "m", 3, 0, 1, true, {}, 0, true);
  const Page_Body b = finish();
  ASSERT_EQ(b.rasters.size(), 2u);
  // Above 1, brightness moves a channel toward 255 by the excess: 100 + 0.2 x 155 = 131 and 230 +
  // 0.2 x 25 = 235.
  EXPECT_EQ(b.rasters[0].at(5, 180), (rgb{131, 235, 139}));  // 2.5 at brightness 1.2
  EXPECT_EQ(b.rasters[0].at(5, 175), (rgb{40, 102, 102}));   // -2.5 at brightness 0.4
  // Row 19 has shading brightness 1, so the plain colour shows; the shingle rule would have given
  // 131, 235, 139 as above.
  EXPECT_EQ(b.rasters[1].at(19, 180), (rgb{100, 230, 110}));  // shading takes precedence
}

// The first bar asks for shading and both run with the shingle flag set, yet the top, middle and
// bottom rows must agree.
TEST_F(Spectrum, GreyModesIgnoreBrightness) {
  open_page();
  fp::state().mt_shingled_brightness = true;
  fp::DSpectrum_in_BottomLegend(0, 360, "m", 101, 0, 1, true, {}, 0, true);
  fp::DSpectrum_in_BottomLegend(0, 360, "m", 102, 0, 1, false, {}, 0, true);
  const Page_Body b = finish();
  ASSERT_EQ(b.rasters.size(), 2u);
  for (int row : {1, 19, 37}) {
    EXPECT_EQ(b.rasters[0].at(row, 1), (rgb{255, 255, 255}));
    // Pixel 180 shows 179.5 of 360, and 255 x 179.5 / 360 = 127.15. Mode 102 uses that as it is,
    // mode 101 takes it from 255.
    EXPECT_EQ(b.rasters[0].at(row, 180), (rgb{128, 128, 128}));  // 255 - 127.15
    EXPECT_EQ(b.rasters[0].at(row, 360), (rgb{0, 0, 0}));
    EXPECT_EQ(b.rasters[1].at(row, 1), (rgb{0, 0, 0}));
    EXPECT_EQ(b.rasters[1].at(row, 180), (rgb{127, 127, 127}));
    EXPECT_EQ(b.rasters[1].at(row, 360), (rgb{255, 255, 255}));
  }
}

TEST_F(Spectrum, TwelveColourModeBandsByTheTickInterval) {
  open_page();
  // Pixel 113 shows 25.0 (0..80): bands of 10 (the rounded eighth) or of the interval 20.
  fp::DSpectrum_in_BottomLegend(0, 80, "m", 4, 0, 1, false, {}, 0, false);
  // An interval of 0 counts as none given, so this bar must match the first one, in bands and in
  // ticks.
  fp::DSpectrum_in_BottomLegend(0, 80, "m", 4, 0, 1, false, 0.0, 0, false);
  fp::DSpectrum_in_BottomLegend(0, 80, "m", 4, 0, 1, false, 20.0, 0, false);
  const Page_Body b = finish();
  ASSERT_EQ(b.rasters.size(), 3u);
  EXPECT_EQ(b.rasters[0].at(1, 1), (rgb{128, 196, 48}));      // yellowgree
  // 25.0 lies in 20..30, band 2 when the bands are 10 wide; with bands of 20 it lies in 20..40,
  // band 1.
  EXPECT_EQ(b.rasters[0].at(1, 113), (rgb{52, 173, 160}));    // blue_green, band 2
  EXPECT_EQ(b.rasters[0].at(1, 360), (rgb{128, 128, 128}));   // beyond the end
  EXPECT_EQ(b.rasters[1].at(1, 113), (rgb{52, 173, 160}));
  EXPECT_EQ(b.rasters[2].at(1, 113), (rgb{0, 122, 50}));      // green_____, band 1 of 20
  // Ticks of 10 (7 of them) and then of 20 (3).
  EXPECT_EQ(with_paint(b, "S").size(), 7u + 7u + 3u);
}

// The line's place comes from the colour ends, not from the bar's 0..4000: zero is 10 / 20 along
// for -10..10 and 10 / 40 for -10..30. The third bar's colour ends leave zero out and the fourth
// has mode 1, so neither adds a line.
TEST_F(Spectrum, ZeroLineOfModeZero) {
  open_page();
  fp::DSpectrum_in_BottomLegend(0, 4000, "m", 0, -10, 10, false, {}, 0, true);
  fp::DSpectrum_in_RightLegend(0, 4000, "m", 0, -10, 30, false, {}, 0, true);
  fp::DSpectrum_in_BottomLegend(0, 4000, "m", 0, 1, 10, false, {}, 0, true);
  fp::DSpectrum_in_BottomLegend(0, 4000, "m", 1, -10, 10, false, {}, 0, true);
  const Page_Body b = finish();
  // The zero line is told from the ticks and outlines by its stroke, the background colour.
  std::vector<const Path*> zero;
  for (const Path& p : b.paths)
    if (p.stroke == "background") zero.push_back(&p);
  ASSERT_EQ(zero.size(), 2u);
  EXPECT_NEAR(zero[0]->points[0][0], 157.75 + 200, tol);  // the middle of the bottom bar
  EXPECT_NEAR(zero[0]->points[0][1], 28, tol);
  EXPECT_NEAR(zero[0]->points[1][1], 56, tol);
  // Right bar: L = 28 x 8 = 224 centred in 69.5..493, a quarter up from y0 = 169.25.
  EXPECT_NEAR(zero[1]->points[0][1], 169.25 + 56, tol);
  EXPECT_NEAR(zero[1]->points[0][0], 745.5, tol);
  EXPECT_NEAR(zero[1]->points[1][0], 773.5, tol);
}

// The multiples are counted from zero, not from the low end: 0 and 3000 are labelled, and -39000
// is the lowest tick. The two ends keep their own texts although 40 is no multiple of 3.
TEST_F(Spectrum, CrowdedRightBarLabelsEverySthTick) {
  open_page();
  // 80 ticks of 1000 m in L = 423.5 - 3 F = 393.5: 4.92 points apart, so every 3rd.
  fp::DSpectrum_in_RightLegend(-40000, 40000, "m", 3, 0, 1, false, {}, 0, true);
  const Page_Body b = finish();
  for (const char* s : {"-39000", "-3000", "0", "3000", "39000", "-40000", "40000"})
    EXPECT_EQ(texts_with(b, s).size(), 1u) << s;
  for (const char* s : {"-1000", "1000", "38000", "-38000"}) EXPECT_TRUE(texts_with(b, s).empty()) << s;
  // Unlabelled ticks get no line either: 13 on each side of zero and zero itself make 27.
  EXPECT_EQ(with_paint(b, "S").size(), 27u);  // -39 .. 39 by 3
  const Text& zero = *texts_with(b, "0")[0];
  // Zero is the middle of a range symmetric about it, so it sits at the centre of the legend
  // space, with the text 0.35 font sizes lower.
  EXPECT_NEAR(zero.y, (69.5 + 493) / 2 - 3.5, tol);
}

// On paper of 1600 x 1600 points the legend spaces are longer than both bars, so these lengths do
// not come from the room available.
TEST_F(Spectrum, LongestBars) {
  Layout l;
  l.width = l.height = 1600;
  open_page(l);
  fp::DSpectrum_in_BottomLegend(0, 1e5, "m", 3, 0, 1, false, {}, 0, true);
  fp::DSpectrum_in_RightLegend(0, 1e5, "m", 3, 0, 1, false, {}, 0, true);
  const Page_Body b = finish();
  std::vector<const Path*> outlines = with_paint(b, "s");
  ASSERT_EQ(outlines.size(), 2u);
  EXPECT_NEAR(outlines[0]->max_x() - outlines[0]->min_x(), 720, tol);
  EXPECT_NEAR(outlines[1]->max_y() - outlines[1]->min_y(), 1152, tol);
}

TEST_F(Spectrum, EqualColourEndsAndEmptyRangesDrawQuietly) {
  open_page();
  // Colour ends that are equal leave no span to interpolate over; the scale becomes a step at 5
  // instead.
  fp::DSpectrum_in_BottomLegend(0, 10, "m", 1, 5, 5, false, {}, 0, true);
  // With low and high both 3 every pixel has the same value, and the bar takes the low end's grey:
  // white in mode 101, black in mode 102.
  fp::DSpectrum_in_BottomLegend(3, 3, "m", 101, 0, 1, false, {}, 0, true);
  fp::DSpectrum_in_BottomLegend(3, 3, "m", 102, 0, 1, false, {}, 0, true);
  fp::DSpectrum_in_BottomLegend(-5, 5, "m", 0, 0, 0, false, {}, 0, true);
  const Page_Body b = finish();
  ASSERT_EQ(b.rasters.size(), 4u);
  EXPECT_EQ(b.rasters[0].at(1, 1), (rgb{255, 80, 255}));    // below the step: blue end
  EXPECT_EQ(b.rasters[0].at(1, 360), (rgb{255, 80, 80}));   // above it: red end
  EXPECT_EQ(b.rasters[1].at(1, 100), (rgb{255, 255, 255}));  // the low end's grey
  EXPECT_EQ(b.rasters[2].at(1, 100), (rgb{0, 0, 0}));
}

TEST_F(Spectrum, Refusals) {
  Layout none;
  none.right = none.bottom = false;
  open_page(none);
  expect_fatal([] { fp::DSpectrum_in_RightLegend(0, 1, "m", 1, 0, 1, false, {}, 0, true); },
               " ERROR: No space reserved (in DBegin_Page) for right legend.");
  expect_fatal([] { fp::DSpectrum_in_BottomLegend(0, 1, "m", 1, 0, 1, false, {}, 0, true); },
               " ERROR: No space reserved (in DBegin_Page) for bottom legend.");
  // Gives up the page without legend spaces so that another can be opened. The new name makes
  // finish read the second file.
  ai::reset();
  page_name = "second.ai";
  open_page();
  expect_fatal([] { fp::DSpectrum_in_RightLegend(2, 1, "m", 1, 0, 1, false, {}, 0, true); },
               " ERROR: low_value > high_value in DSpectrum_in_RightLegend.");
  expect_fatal([] { fp::DSpectrum_in_BottomLegend(2, 1, "m", 1, 0, 1, false, {}, 0, true); },
               " ERROR: low_value > high_value in DSpectrum_in_BottomLegend.");
  // The room is judged by the same check as for the level bars, so the message names
  // DBar_in_BottomLegend.
  expect_fatal(
      [] { fp::DSpectrum_in_BottomLegend(0, 1, std::string(130, 'u'), 1, 0, 1, false, {}, 0, true); },
      " ERROR:    15. < x <   700. points is too tight for DBar_in_BottomLegend.");
  // A negative interval is refused, whereas 0 stands for none given.
  expect_fatal([] { fp::DSpectrum_in_BottomLegend(0, 1, "m", 4, 0, 1, false, -2.0, 0, true); },
               " ERROR: Non-positive contour interval in DSpectrum_in_BottomLegend.");
  // Mode 3 has ticks 1000 apart, so a range of 1e12 would take 1e9 of them.
  expect_fatal([] { fp::DSpectrum_in_RightLegend(0, 1e12, "m", 3, 0, 1, false, {}, 0, true); },
               " ERROR: More than 100000 levels in DSpectrum_in_RightLegend.");
  // An empty body shows that the checks run before a group is opened or a raster written.
  const Page_Body b = finish();
  EXPECT_TRUE(b.rasters.empty());
  EXPECT_EQ(b.groups_opened, 0);
}

TEST_F(Spectrum, RightLegendTooShortHasTheBarsMessage) {
  Layout l;
  // Without titles and bottom legend the space runs from 41.7 to 117, only 75.3 points; the
  // message prints the lower bound rounded to 42.
  l.height = 160, l.top = 40, l.bottom_margin = 40.2, l.titles = false, l.bottom = false;
  open_page(l);
  expect_fatal([] { fp::DSpectrum_in_RightLegend(0, 1, "m", 1, 0, 1, false, {}, 0, true); },
               " ERROR:    42. < y <   117. points is too tight for DBar_in_RightLegend.");
}

}  // namespace
