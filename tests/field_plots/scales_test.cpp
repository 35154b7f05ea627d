// The colour scales against their tables and hand-worked values: brightness, the three
// raster scales, the band rule of the 12-colour scale, fills (colour and grey patterns)
// and contour-line strokes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/fp.h"
#include "tests/common/checks.h"

namespace {

using rgb = std::array<int, 3>;

// Results and expected literals share one comparable type, whose elements a failed check prints as
// numbers.
rgb bytes(const fp::rgb_bytes& c) { return {c[0], c[1], c[2]}; }

// The tests write into the shared ai and fp state (the colour switch, the current fill and
// stroke), so it is reset on both sides of each test and no test depends on the order in which
// they run.
class Scales : public ::testing::Test {
 protected:
  std::string screen;
  void SetUp() override {
    ai::reset();
    fp::reset();
    // The console keeps a pointer to this member, so TearDown has to restore it before the fixture
    // is destroyed.
    con::redirect(std::string(20, '\n'), &screen);
  }
  void TearDown() override {
    con::restore();
    ai::reset();
    fp::reset();
  }
  // On top of the shared check of the message, this requires the traceback notice, which is looked
  // for in the text captured in screen.
  void expect_fatal(const std::function<void()>& f, const std::string& message) {
    test_common::expect_fatal(screen, f, message);
    EXPECT_NE(screen.find("Traceback was called"), std::string::npos) << screen;
  }
};

TEST_F(Scales, BrightnessEndsAndHalvesOnEveryScale) {
  // Each lambda fixes the value and leaves only the brightness free, so one loop can put the same
  // demands on scales with different arguments.
  std::vector<std::function<fp::rgb_bytes(double)>> scales = {
      [](double b) { return fp::DRGB_Munsell(0.37, b); },
      [](double b) { return fp::DRGB_Kansas(0.61, b); },
      [](double b) { return fp::DRGB_UNAVCO(1234, b); },
      [](double b) { return fp::DRGB_AI(17, 10, 0, true, b); },
  };
  for (const auto& s : scales) {
    EXPECT_EQ(bytes(s(0)), (rgb{0, 0, 0}));
    EXPECT_EQ(bytes(s(-3)), (rgb{0, 0, 0}));  // clamped
    EXPECT_EQ(bytes(s(2)), (rgb{255, 255, 255}));
    EXPECT_EQ(bytes(s(7.5)), (rgb{255, 255, 255}));
  }
  // 0.5 halves before rounding: UNAVCO row 1 (255, 75, 255) gives 127.5 and 37.5, rounded up.
  EXPECT_EQ(bytes(fp::DRGB_UNAVCO(-6000, 0.5)), (rgb{128, 38, 128}));
  // 1.5 goes halfway to white: Kansas row 1 (16, 0, 90) -> 8 + 127.5, 127.5, 45 + 127.5.
  EXPECT_EQ(bytes(fp::DRGB_Kansas(0, 1.5)), (rgb{136, 128, 173}));
  // 12-colour scale entry 1 (magenta 249, 167, 210) at 0.25.
  EXPECT_EQ(bytes(fp::DRGB_AI(55, 10, 0, false, 0.25)), (rgb{0, 30, 37}));  // dark_blue_ 1,120,148
  // Value 55 lies in band k = 5, which is index 5 + 7 = 12 in the line above and 6 - 5 = 1 here. A
  // quarter of 249, 167, 210 is 62.25, 41.75, 52.5, and the last rounds up.
  EXPECT_EQ(bytes(fp::DRGB_AI(55, 10, 0, true, 0.25)), (rgb{62, 42, 53}));
}

// A row's upper bound is exclusive: -5000 itself already takes row 2. From 6000 up no row applies
// and the colour is a grey of 0.9, where 255 x 0.9 = 229.5 rounds to 230.
TEST_F(Scales, UnavcoRowsByUpperBound) {
  struct Case {
    double value;
    rgb expected;
  } cases[] = {
      {-1e9, {255, 75, 255}},     {-5000.001, {255, 75, 255}}, {-5000, {220, 0, 200}},
      {-4000.5, {220, 0, 200}},   {-2600, {105, 0, 255}},      {-0.001, {100, 255, 255}},
      {0, {100, 230, 110}},       {249.9, {100, 230, 110}},    {250, {160, 245, 150}},
      {999, {220, 255, 20}},      {2999, {238, 80, 78}},       {4500, {245, 179, 174}},
      {5999.9, {255, 215, 215}},  {6000, {230, 230, 230}},     {1e300, {230, 230, 230}},
      {std::numeric_limits<double>::infinity(), {230, 230, 230}},
  };
  for (const Case& c : cases) EXPECT_EQ(bytes(fp::DRGB_UNAVCO(c.value, 1)), c.expected) << c.value;
}

// The row is trunc(44 f + 1) with f first held to 0..1. At f = 1 that gives 45, so the row must
// also be held to 44; f = 0.99 gives 44.56 and reaches the last row unaided.
TEST_F(Scales, KansasRowsByFraction) {
  struct Case {
    double f;
    rgb expected;
  } cases[] = {
      {0, {16, 0, 90}},     {-3, {16, 0, 90}},      {0.03, {24, 24, 107}},  // row trunc(2.32)
      {0.5, {74, 109, 49}}, {0.99, {74, 44, 16}},   {1, {74, 44, 16}},
      {2, {74, 44, 16}},    {0.75, {255, 227, 156}},  // 44 x 0.75 + 1 = row 34
  };
  for (const Case& c : cases) EXPECT_EQ(bytes(fp::DRGB_Kansas(c.f, 1)), c.expected) << c.f;
}

// Ten anchors bound nine equal steps, so s = 9 f. For f = 0.5, s = 4.5 and the blend of (0, 215,
// 103) and (125, 255, 31) is 62.5, 235, 67, with the first channel rounded up to 63.
TEST_F(Scales, MunsellBlendsNeighbouringAnchors) {
  struct Case {
    double f;
    rgb expected;
  } cases[] = {
      {0, {255, 80, 255}},   {-1, {255, 80, 255}},  {1, {255, 80, 80}},  {5, {255, 80, 80}},
      {0.5, {63, 235, 67}},  // halfway between anchors 5 and 6
      {0.25, {8, 58, 255}},  // s = 2.25: a quarter from anchor 3 (0,0,255) to 4 (31,233,255)
      {8.0 / 9, {255, 0, 0}},  // anchor 9 exactly
  };
  for (const Case& c : cases) EXPECT_EQ(bytes(fp::DRGB_Munsell(c.f, 1)), c.expected) << c.f;
}

// The band table: k is the band above the mid level, both orientations.
TEST_F(Scales, BandIndexFollowsTheTable) {
  // The range runs past both ends of the table: before clamping, either index goes from -2 to 15.
  for (int k = -9; k <= 8; ++k) {
    const double v = (k + 0.5) * 10 + 30;  // mid 30 (m = 3): bands counted from level 30
    // The two orientations mirror each other, so the indices add up to 13, also after clamping.
    // For k = 2 they are 4 and 9.
    const int blue = std::clamp(6 - k, 0, 13), red = std::clamp(k + 7, 0, 13);
    EXPECT_EQ(fp::ai_band_index(v, 10, 30, true), blue) << k;
    EXPECT_EQ(fp::ai_band_index(v, 10, 30, false), red) << k;
  }
  // A value on a level belongs to the band above it: 0 has k = 0 and index 7 with low values red,
  // while -0.1 has k = -1 and index 6. A mid level halfway between two levels rounds away from
  // zero, so 15 becomes 20 and -15 becomes -20.
  struct Case {
    double value, mid;
    const char* low_is_red;
    const char* low_is_blue;
  } cases[] = {
      {0, 0, "yellowgree", "yellow____"},   {59.9, 0, "dark_blue_", "magenta___"},
      {60, 0, "gray______", "off_white_"},  {-0.1, 0, "yellow____", "yellowgree"},
      {-70, 0, "off_white_", "gray______"},
      {20, 15, "yellowgree", "yellow____"},  // mid 15 rounds to level 20
      {19.9, 15, "yellow____", "yellowgree"}, {-20, -15, "yellowgree", "yellow____"},
      {-20.1, -15, "yellow____", "yellowgree"}, {1e300, 0, "gray______", "off_white_"},
      {-1e300, 0, "off_white_", "gray______"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ai::ai_color_table[fp::ai_band_index(c.value, 10, c.mid, false)].name,
              c.low_is_red) << c.value;
    EXPECT_EQ(ai::ai_color_table[fp::ai_band_index(c.value, 10, c.mid, true)].name,
              c.low_is_blue) << c.value;
  }
}

TEST_F(Scales, RasterOfTheTwelveColourScale) {
  // yellowgree (128, 196, 48) and the two ends off_white_ (230) and gray______ (128).
  EXPECT_EQ(bytes(fp::DRGB_AI(5, 10, 0, false, 1)), (rgb{128, 196, 48}));
  EXPECT_EQ(bytes(fp::DRGB_AI(-70, 10, 0, false, 1)), (rgb{230, 230, 230}));
  EXPECT_EQ(bytes(fp::DRGB_AI(65, 10, 0, false, 1)), (rgb{128, 128, 128}));
  // (-25 - 0) / 10 = -2.5 is floored to -3, not cut to -2, which makes the index 4.
  EXPECT_EQ(bytes(fp::DRGB_AI(-25, 10, 0, false, 1)), (rgb{202, 106, 75}));  // k -3: brown
  for (double ci : {0.0, -1.0})
    expect_fatal([&] { fp::DRGB_AI(1, ci, 0, true, 1); },
                 "ERROR: Non-positive contour interval in DRGB_AI.");
}

TEST_F(Scales, FillByValueInColourAndGreyPatterns) {
  ai::State& a = ai::state();
  a.ai_using_color = true;
  // 35 is in band 3, index 3 + 7 = 10.
  fp::DSet_Fill_by_Value(35, 10, 0, false);
  EXPECT_EQ(a.ai_fill_name, "sky_blue__");
  EXPECT_FALSE(a.ai_fill_is_pattern);

  a.ai_using_color = false;
  // These bands reach each of the 14 indices once, from 13 down to 0.
  for (int k = -7; k <= 6; ++k) {
    fp::DSet_Fill_by_Value((k + 0.5) * 10, 10, 0, true);
    const int index = std::clamp(6 - k, 0, 13);
    // The two end entries stay flat fills under their own names even without colour; only indices
    // 1 to 12 turn into patterns.
    if (index == 0 || index == 13) {
      EXPECT_EQ(a.ai_fill_name, index == 0 ? "off_white_" : "gray______") << k;
      EXPECT_FALSE(a.ai_fill_is_pattern);
    } else {
      std::string name = "Gray" + std::to_string(index);
      // Pattern names are padded with blanks to ten characters, so index 3 is "Gray3" and five
      // blanks; the comparison is exact.
      name.resize(10, ' ');
      EXPECT_EQ(a.ai_fill_name, name) << k;
      EXPECT_TRUE(a.ai_fill_is_pattern);
    }
  }
}

TEST_F(Scales, FillOnALevelWarnsAndTakesTheForeground) {
  ai::State& a = ai::state();
  for (double v : {30.0, -30.0, 0.0}) {
    // Another fill is set first, so "foreground" cannot be left over from the previous pass.
    ai::DSet_Fill_or_Pattern(false, "red_______");
    screen.clear();
    fp::DSet_Fill_by_Value(v, 10, 0, false);
    EXPECT_EQ(a.ai_fill_name, "foreground") << v;
    // The second record's first blank is its carriage control.
    EXPECT_NE(screen.find(" is exact multiple of contour interval  1.00000E+01\n"
                          "   Color will be set to contour color \"foreground\" by "
                          "DSet_Fill_by_Value."),
              std::string::npos)
        << screen;
  }
  // The screen still holds the output of the last pass, so 0.0 has to stay last in the list above.
  EXPECT_NE(screen.find("WARNING: Value  0.00000E+00 is exact"), std::string::npos) << screen;
  screen.clear();
  fp::DSet_Fill_by_Value(-30, 10, 0, false);
  EXPECT_NE(screen.find("WARNING: Value -3.00000E+01 is exact"), std::string::npos) << screen;
  expect_fatal([] { fp::DSet_Fill_by_Value(1, 0, 0, true); },
               "ERROR: Non-positive contour interval in DSet_Fill_by_Value.");
}

// With interval 10 and mid 0 the switch lies halfway between levels 60 and 70: 64.9 is still black
// and 65 is white. With low values blue the gray end is at the negative side, so -70 is white and
// 200 stays black.
TEST_F(Scales, StrokeIsWhiteOnlyBeyondTheGrayEnd) {
  struct Case {
    double level;
    bool low_is_blue;
    const char* stroke;
  } cases[] = {
      {60, false, "black_____"},   {70, false, "white_____"},  {65, false, "white_____"},
      {64.9, false, "black_____"}, {-200, false, "black_____"}, {1e12, false, "white_____"},
      {-60, true, "black_____"},   {-70, true, "white_____"},  {200, true, "black_____"},
  };
  ai::State& a = ai::state();
  for (const Case& c : cases) {
    fp::DSet_Stroke_by_Value(c.level, 10, 0, c.low_is_blue);
    EXPECT_EQ(a.ai_stroke_name, c.stroke) << c.level;
  }
  expect_fatal([] { fp::DSet_Stroke_by_Value(1, -2, 0, true); },
               "ERROR: Non-positive contour interval in DSet_Fill_by_Value.");
}

// Extreme inputs (traps are on in this test program) come out as colours, not as traps.
TEST_F(Scales, ExtremeInputsAreClampedQuietly) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN fraction gives the same colour as fraction 0, the first anchor.
  EXPECT_EQ(bytes(fp::DRGB_Munsell(nan, 1)), (rgb{255, 80, 255}));
  EXPECT_EQ(bytes(fp::DRGB_Kansas(inf, 1)), (rgb{74, 44, 16}));
  // A NaN brightness leaves the table colour as it is, like brightness 1.
  EXPECT_EQ(bytes(fp::DRGB_Kansas(-inf, nan)), (rgb{16, 0, 90}));
  // NaN is below no upper bound, so it ends in the grey beyond the last row.
  EXPECT_EQ(bytes(fp::DRGB_UNAVCO(nan, 1)), (rgb{230, 230, 230}));
  // The quotient is about 1e18, too large for a 32-bit int, so the band has to be limited before
  // it becomes an index.
  EXPECT_EQ(fp::ai_band_index(1e15, 1e-3, 0, false), 13);
  EXPECT_EQ(fp::ai_band_index(inf, 1, 0, true), 0);
  fp::DSet_Stroke_by_Value(1e200, 1e-100, 0, false);
  EXPECT_EQ(ai::state().ai_stroke_name, "white_____");
  ai::state().ai_using_color = true;
  // Infinity must take the end colour here, not the "foreground" of a value that lies on a level.
  fp::DSet_Fill_by_Value(inf, 10, 0, false);
  EXPECT_EQ(ai::state().ai_fill_name, "gray______");
}

}  // namespace
