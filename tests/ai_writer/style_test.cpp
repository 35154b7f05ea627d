// Paint, colour and line-style lines of level-1 paths, and the written-style record.
#include <cstdio>
#include <random>

#include "tests/ai_writer/ai_fixture.h"

namespace ai_test {
namespace {

// Setters write nothing by themselves; a style line appears when a path that uses it is written.
// The tests therefore set a style, draw the same segment and compare what is left once the
// segment's own lines are removed.
class Style : public Writer {
 protected:
  void SetUp() override {
    Writer::SetUp();
    set_up_paper();
    begin();
  }
  // A two-point level-1 path from (10, 20) to (30, 40).
  static void segment(bool closed, bool stroke, bool fill) {
    ai::DNew_L12_Path(1, 10, 20);
    ai::DLine_To_L12(30, 40);
    ai::DEnd_L12_Path(closed, stroke, fill);
  }
  // The body without the path lines of segment().
  std::vector<std::string> style_lines() {
    std::vector<std::string> out;
    // The comparison is with printed text, six characters to a coordinate, so these strings must
    // change along with the points in segment(). Call this last in a test, as it finishes the
    // body.
    for (const std::string& r : finish_body())
      if (r != "  10.0   20.0 m" && r != "  30.0   40.0 l") out.push_back(r);
    return out;
  }
};

TEST_F(Style, StrokeStyleLinesAreWrittenOnceEach) {
  ai::DSet_Line_Style(0.6, false);
  ai::DSet_Stroke_Color("black_____");
  segment(false, true, false);
  segment(false, true, false);
  // Widths are printed in four characters: 0.6 gives 0.60 and 9.89 stays 9.89, but 9.9 gives "
  // 9.9" and 150 is held to 99.9.
  ai::DSet_Line_Style(9.9, false);  // at 9.9 the width has one decimal
  segment(false, true, false);
  ai::DSet_Line_Style(9.89, false);
  segment(false, true, false);
  ai::DSet_Line_Style(150, false);  // capped
  segment(false, true, false);
  // The width returns from 99.9 to 1, so both a width line and a dash line are due. The dash and
  // gap lengths are printed twice over in the array.
  ai::DSet_Line_Style(1, true, 3, 2);
  segment(false, true, false);
  ai::DSet_Line_Style(1, true, 3, 2);  // the same dash: nothing new
  segment(false, true, false);
  ai::DSet_Line_Style(1, true, 3, 1);  // other lengths: written again
  segment(false, true, false);
  // Going back to a solid line needs an explicit empty dash array, or the old dash would stay in
  // force.
  ai::DSet_Line_Style(1, false);
  segment(false, true, false);
  ai::DSet_Stroke_Color("red_______");
  segment(false, true, false);
  ai::DSet_Stroke_Color("white_____");
  segment(false, true, false);
  // Black and white strokes use the short grey operator, but foreground is written as a named
  // custom colour even though its ink values are plain black.
  ai::DSet_Stroke_Color("foreground");
  segment(false, true, false);
  ai::DSet_Stroke_Color("background");
  // These stroke settings must leave no trace, since the path that follows is only filled. Its
  // fill line is the first on the page.
  ai::DSet_Line_Style(5, true, 1, 1);
  segment(false, false, true);  // filled only: no width, dash or stroke line
  const std::vector<std::string> expected = {
      "0.60 w", "0 G", "S", "S",
      " 9.9 w", "S",
      "9.89 w", "S",
      "99.9 w", "S",
      "1.00 w", "[ 3.0  2.0  3.0  2.0]0 d", "S", "S",
      "[ 3.0  1.0  3.0  1.0]0 d", "S",
      "[]0 d", "S",
      "0.00 1.00 0.60 0.00 (red_______) 0 X", "S",
      "1 G", "S",
      "0.00 0.00 0.00 1.00 (foreground) 0 X", "S",
      "0.00 0.00 0.00 1.00 (foreground) 0 x", "F",
  };
  EXPECT_EQ(style_lines(), expected);
}

// A dash whose lengths both print as 0.0 would be the all-zero array that PostScript's
// setdash refuses: it is written, and recorded, as a solid line. Each row follows the one
// before on the same page; "" means no dash line.
TEST_F(Style, DashesThatRoundToNothingAreSolid) {
  struct Case {
    double on, off;
    const char* line;
  } cases[] = {
      {0.0, 0.0, ""},                           // a fresh page is solid already
      {0.04, 0.049, ""},
      {3, 2, "[ 3.0  2.0  3.0  2.0]0 d"},
      {0.0, 0.0, "[]0 d"},
      {0.01, 0.02, ""},                         // still solid: nothing new
      {0.05, 0.0, "[ 0.1  0.0  0.1  0.0]0 d"},  // 0.05 prints 0.1: a dash that shows
      {0.0, 4.0, "[ 0.0  4.0  0.0  4.0]0 d"},   // dots (round caps) every 4 points
      {0.049, 0.0, "[]0 d"},
  };
  ai::DSet_Stroke_Color("black_____");
  segment(false, true, false);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ai::DSet_Line_Style(1, true, cases[i].on, cases[i].off);
    ai::DNew_L12_Path(1, 10, 100 + static_cast<double>(i));  // its start names the row
    ai::DLine_To_L12(30, 40);
    ai::DEnd_L12_Path(false, true, false);
  }
  // The dash line written since the previous path, for each row's path.
  std::vector<std::string> got;
  std::string line;
  for (const std::string& r : finish_body()) {
    if (r.size() > 2 && r.compare(r.size() - 2, 2, " d") == 0) line = r;
    if (r.size() > 2 && r.compare(r.size() - 2, 2, " m") == 0) {
      if (r != "  10.0   20.0 m") got.push_back(line);
      line.clear();
    }
  }
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(got[i], cases[i].line) << cases[i].on << " " << cases[i].off;
  expect_renders("out.ai");
}

// Random dash and gap lengths from 0 to 0.3 points, one path each on one page: the dash
// line is solid exactly when both lengths print as 0.0 (by the C library's own rounding),
// and Ghostscript renders the page.
TEST_F(Style, DashSweepRendersWithoutARangeCheck) {
  std::mt19937_64 rng(25);
  std::uniform_real_distribution<double> length(0.0, 0.3);
  ai::DSet_Stroke_Color("black_____");
  bool solid_written = true;
  std::vector<std::string> want;
  for (int i = 0; i < 300; ++i) {
    const double on = i % 7 == 0 ? 0.0 : length(rng), off = i % 5 == 0 ? 0.0 : length(rng);
    char a[16], b[16];
    std::snprintf(a, sizeof a, "%4.1f", on);
    std::snprintf(b, sizeof b, "%4.1f", off);
    const bool solid = std::string(a) == " 0.0" && std::string(b) == " 0.0";
    ai::DSet_Line_Style(1, true, on, off);
    segment(false, true, false);
    if (solid && !solid_written) want.push_back("[]0 d");
    if (!solid) want.push_back(std::string("[") + a + " " + b + " " + a + " " + b + "]0 d");
    solid_written = solid;
  }
  std::vector<std::string> got;
  for (const std::string& r : finish_body())
    if (r.size() > 2 && r.compare(r.size() - 2, 2, " d") == 0) got.push_back(r);
  // A dash line is written again only when a length changes, and random lengths always do.
  EXPECT_EQ(got, want);
  expect_renders("out.ai");
}

TEST_F(Style, FillLines) {
  struct Case {
    std::function<void()> set;
    std::string line;  // "" = no fill line
  };
  // All cases share one page, so each expected line depends on the fill left by the case before;
  // reordering them changes the results. Gray0 and Gray13 come out as plain colours, while Gray5,
  // Gray7 and Gray12 come out as patterns.
  const std::vector<Case> cases = {
      {[] { ai::DSet_Fill_or_Pattern(false, "foreground"); }, "0.00 0.00 0.00 1.00 (foreground) 0 x"},
      {[] { ai::DSet_Fill_or_Pattern(false, "foreground"); }, ""},
      {[] { ai::DSet_Fill_or_Pattern(false, "background"); }, "0.00 0.00 0.00 0.00 (background) 0 x"},
      {[] { ai::DSet_Fill_or_Pattern(false, "brick_____"); }, "0.20 1.00 0.60 0.05 (brick_____) 0 x"},
      {[] { ai::DSet_Fill_or_Pattern(false, "black_____"); }, "0 g"},
      {[] { ai::DSet_Fill_or_Pattern(false, "white_____"); }, "1 g"},
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "Gray0"); }, "0.00 0.00 0.00 0.10 (off_white_) 0 x"},
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "Gray13"); }, "0.00 0.00 0.00 0.50 (gray______) 0 x"},
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "Gray5"); }, "(Gray5) 0 0 1 1 0 0 0 0 0 [1 0 0 1 0 0] p"},
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "Gray5     "); }, ""},
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "Gray12"); }, "(Gray12) 0 0 1 1 0 0 0 0 0 [1 0 0 1 0 0] p"},
      // a band written with blanks or a leading zero names the template's pattern
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "Gray 7"); }, "(Gray7) 0 0 1 1 0 0 0 0 0 [1 0 0 1 0 0] p"},
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "Gray07"); }, ""},
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "black_____"); }, "0 g"},
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "foreground"); }, "0.00 0.00 0.00 1.00 (foreground) 0 x"},
      {[] { ai::DSet_Fill_CMYK(0.1, 0.2, 0.3, 0); }, "0.100000 0.200000 0.300000 0 k"},
      {[] {}, "0.100000 0.200000 0.300000 0 k"},  // a custom colour is always written again
      {[] { ai::DSet_Fill_CMYK(0.1, 0.2, 0.3, 0.4); }, "0.100000 0.200000 0.300000 0.400000 k"},
      {[] { ai::DSet_Fill_or_Pattern(false, "foreground"); }, "0.00 0.00 0.00 1.00 (foreground) 0 x"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    c.set();
    segment(true, false, true);
    // An empty line means that the fill equals the last one written; the path and its f operator
    // still appear.
    if (!c.line.empty()) expected.push_back(c.line);
    expected.push_back("f");
  }
  EXPECT_EQ(style_lines(), expected);
}

TEST_F(Style, PaintOperators) {
  struct Case {
    bool closed, stroke, fill;
    const char* op;
  };
  // Lower-case operators close the path and capitals leave it open. The pair with neither stroke
  // nor fill is left out because DEnd_L12_Path treats it as an error.
  const Case cases[] = {{true, true, true, "b"},   {true, true, false, "s"},
                        {true, false, true, "f"},  {false, true, true, "B"},
                        {false, true, false, "S"}, {false, false, true, "F"}};
  ai::DSet_Stroke_Color("black_____");
  ai::DSet_Fill_or_Pattern(false, "black_____");
  for (const Case& c : cases) segment(c.closed, c.stroke, c.fill);
  auto lines = style_lines();
  // Only paint operators are one character long; style lines such as "0 G" are longer and drop out
  // here.
  std::vector<std::string> ops;
  for (const auto& l : lines)
    if (l.size() == 1) ops.push_back(l);
  EXPECT_EQ(ops, (std::vector<std::string>{"b", "s", "f", "B", "S", "F"}));
}

TEST_F(Style, SegmentsThatPrintAlikeAreSkipped) {
  ai::DSet_Stroke_Color("black_____");
  // The start prints as 100.0 50.0, and so does (100.01, 50.02), so the line between them would
  // draw nothing visible. The test for skipping works on printed values, unlike the exact
  // comparison made when a point is added.
  ai::DNew_L12_Path(1, 100.04, 50);
  ai::DLine_To_L12(100.01, 50.02);                     // prints as the current point
  // a tiny loop back to its end point stays a curve, and all six values print alike
  ai::DCurve_To_L12(100.0, 50.01, 100.02, 49.99, 100.01, 50.02);
  // The end point prints like the current point, so only the control points keep this curve from
  // being skipped.
  ai::DCurve_To_L12(100.0, 60.0, 110.0, 60.0, 100.0, 50.0);      // controls differ: written
  // -999.9 fills all six characters of the field, which makes it the lowest value that can be
  // written.
  ai::DLine_To_L12(-999.9, 50);
  ai::DEnd_L12_Path(false, true, false);
  EXPECT_EQ(finish_body(), (std::vector<std::string>{
                               "0 G", " 100.0   50.0 m",
                               " 100.0   60.0  110.0   60.0  100.0   50.0 c",
                               "-999.9   50.0 l", "S"}));
}

TEST_F(Style, CoordinatesMustFitTheirField) {
  ai::DSet_Stroke_Color("black_____");
  expect_fatal([] {
    ai::DNew_L12_Path(1, 10, 10);
    // 10000.0 needs seven characters. DLine_To_L12 accepts the point; the error comes from the
    // writing step, so the path has to be ended inside the lambda.
    ai::DLine_To_L12(10000, 10);
    ai::DEnd_L12_Path(false, true, false);
  }, " ERROR: x or y too large for format in DWrite_L1_Paths.");
  // The failed write interrupted the first path, so the second check starts again from reset state
  // with a new page.
  ai::reset();
  set_up_paper();
  begin(default_template(), "low.ai");
  expect_fatal([] {
    // -999.96 is above -1000 but rounds to -1000.0, seven characters, so the limit applies to the
    // rounded value. The path has no segments, which shows that the start point is checked too.
    ai::DNew_L12_Path(1, 10, -999.96);
    ai::DEnd_L12_Path(false, true, false);
  }, " ERROR: x or y too large for format in DWrite_L1_Paths.");
}

TEST_F(Style, SetterErrors) {
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  // The pattern messages show that the band number is read from the fifth character before the
  // name is checked: Grey5 gives 5 and is then refused as a name, while Grayish has no number to
  // read.
  const std::vector<Case> cases = {
      {[] { ai::DSet_Fill_or_Pattern(false); }, " ERROR: Missing color_name argument to DSet_Fill_or_Pattern."},
      {[] { ai::DSet_Fill_or_Pattern(true, "red_______"); }, " ERROR: Missing pattern argument to DSet_Fill_or_Pattern."},
      {[] { ai::DSet_Fill_or_Pattern(false, "purple____"); }, " ERROR: Invalid 10-byte color name: purple____"},
      {[] { ai::DSet_Fill_or_Pattern(false, "Gray5"); }, " ERROR: Invalid 10-byte color name: Gray5"},
      {[] { ai::DSet_Stroke_Color("customCMYK"); }, " ERROR: Invalid 10-byte color name: customCMYK"},
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "Gray14"); }, " ERROR: Invalid 10-byte pattern name: Gray14"},
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "Grey5"); }, " ERROR: Invalid 10-byte pattern name: Grey5"},
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "Gray-1"); }, " ERROR: Invalid 10-byte pattern name: Gray-1"},
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "Grayish"); },
       " ERROR: Cannot read the band number of pattern name: Grayish"},
      {[] { ai::DSet_Fill_or_Pattern(true, {}, "red_______"); },
       " ERROR: Cannot read the band number of pattern name: red_______"},
      {[] { ai::DSet_Line_Style(1, true, 3); }, " ERROR: CALL DSet_Line_Style w/ dashed = T but no spec.s."},
  };
  // No reset is needed between these cases: a refused setter call does not stop the next one from
  // reporting its own error.
  for (const Case& c : cases) expect_fatal(c.call, c.message);
  EXPECT_TRUE(ai::DColor_Name_Valid("yellowgree"));
  EXPECT_TRUE(ai::DColor_Name_Valid("white_____"));
  // Names are compared with case, and all ten characters count.
  EXPECT_FALSE(ai::DColor_Name_Valid("Red_______"));
  EXPECT_FALSE(ai::DColor_Name_Valid("undefined_"));
}

TEST_F(Style, ColourTable) {
  EXPECT_EQ(ai::ai_color_table[0].name, "off_white_");
  EXPECT_EQ(ai::ai_color_table[7].name, "yellowgree");
  EXPECT_EQ(ai::ai_color_table[15].name, "white_____");
  // This is 0.1 in single precision widened to double, so an exact comparison with 0.1 would fail.
  // 0.25 below is exact in both precisions.
  EXPECT_EQ(ai::ai_color_table[0].k, 0.10000000149011612);
  EXPECT_EQ(ai::ai_color_table[8].g, 122);
  EXPECT_EQ(ai::ai_color_table[12].k, 0.25);
}

}  // namespace
}  // namespace ai_test
