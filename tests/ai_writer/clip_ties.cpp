// Ties of the window clipping, each measured against an independent clip of the same
// outline: an exit and an entry less than a point apart, vertices and curve ends exactly on
// the edge, crossings at a shallow angle, strokes that start on the edge and leave; and
// crossings at the very end of a segment, which must be that end bit for bit.
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai_writer/ai.h"
#include "ai_writer/curves.h"
#include "clip_page.h"
#include "tests/common/ai_page.h"
#include "tests/common/files.h"

namespace {

using clip_test::Out_Path;
using clip_test::Pt;

constexpr double L = 100, R = 500, B = 100, T = 400;

// The circle of DCircle_on_L12 as chords: its four Bezier quarters, 256 chords each.
std::vector<Pt> circle_chords(double x, double y, double r) {
  const double a = 0.5523 * r;
  const Pt q[13] = {{x + r, y}, {x + r, y + a}, {x + a, y + r}, {x, y + r}, {x - a, y + r}, {x - r, y + a}, {x - r, y},
                    {x - r, y - a}, {x - a, y - r}, {x, y - r}, {x + a, y - r}, {x + r, y - a}, {x + r, y}};
  std::vector<Pt> out;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 256; ++i) out.push_back(clip_test::bezier_point(q[3 * k], q[3 * k + 1], q[3 * k + 2], q[3 * k + 3], i / 256.0));
  return out;
}

TEST(ClipTies, CasesAgainstAnIndependentClip) {
  clip_test::Traps_On traps;
  struct Case {
    const char* what;
    std::function<void()> draw;
    std::vector<Pt> outline;  // for the area of the fills (none: nothing filled)
    std::vector<Pt> stroke;   // for the inside length of the strokes
    bool stroke_closed;
  };
  // The whole window but for a slit 0.5 point wide cut in from the bottom edge.
  const std::vector<Pt> slit{{0, 0}, {300, 0}, {300, 350}, {300.5, 350}, {300.5, 0}, {600, 0}, {600, 500}, {0, 500}};
  const std::vector<Pt> slit_cw(slit.rbegin(), slit.rend());
  // The same, the slit next to the bottom-left corner and 0.3 point wide.
  const std::vector<Pt> corner_slit{{0, 0}, {100.4, 0}, {100.4, 200}, {100.7, 200}, {100.7, 0}, {600, 0}, {600, 500}, {0, 500}};
  // A clockwise pentagon with a vertex on the bottom edge, where it enters the window.
  const std::vector<Pt> pentagon{{419.709, 100}, {50, 120}, {130, 450}, {480, 430}, {560, 30}};
  const std::vector<Pt> touching{{300, 100}, {200, 40}, {420, 40}};  // touches from outside
  const std::vector<Pt> corner_circle = circle_chords(100, 400, 29.08);
  const std::vector<Pt> side_circle = circle_chords(300, 100, 40);
  auto polygon = [](std::vector<Pt> p) { return [p] { clip_test::draw_polygon(p, false, true); }; };
  auto stroke = [](std::vector<Pt> p) {
    return [p] {
      ai::DNew_L12_Path(2, p[0].x, p[0].y);
      for (std::size_t i = 1; i < p.size(); ++i) ai::DLine_To_L12(p[i].x, p[i].y);
      ai::DEnd_L12_Path(false, true, false);
    };
  };
  const Case cases[] = {
      {"slit 0.5 wide, counterclockwise", polygon(slit), slit, {}, false},
      {"slit 0.5 wide, clockwise", polygon(slit_cw), slit_cw, {}, false},
      {"slit 0.3 wide by a corner", polygon(corner_slit), corner_slit, {}, false},
      {"pentagon, a vertex on the bottom edge", polygon(pentagon), pentagon, {}, false},
      {"pentagon, reversed", polygon({pentagon.rbegin(), pentagon.rend()}), {pentagon.rbegin(), pentagon.rend()}, {}, false},
      {"triangle touching the edge from outside", polygon(touching), touching, {}, false},
      {"filled circle centred on the top-left corner", [] { ai::DCircle_on_L12(2, 100, 400, 29.08, false, true); },
       corner_circle, {}, false},
      {"stroked circle centred on the top-left corner", [] { ai::DCircle_on_L12(2, 100, 400, 29.08, true, false); },
       {}, corner_circle, true},
      {"circle centred on the bottom edge",
       [] {
         ai::DCircle_on_L12(2, 300, 100, 40, false, true);
         ai::DCircle_on_L12(2, 300, 100, 40, true, false);
       },
       side_circle, side_circle, true},
      {"stroke crossing the top at 2e-5 rad", stroke({{120, 399.99}, {700, 400.01}}), {}, {{120, 399.99}, {700, 400.01}}, false},
      {"stroke in through the left, out through the top", stroke({{50, 399.995}, {450, 400.005}}), {},
       {{50, 399.995}, {450, 400.005}}, false},
      {"shallow crossing of a fill's edge",
       polygon({{120, 399.99}, {700, 400.01}, {700, 200}, {120, 200}}), {{120, 399.99}, {700, 400.01}, {700, 200}, {120, 200}},
       {}, false},
      {"stroke from the edge outward", stroke({{100, 250}, {50, 300}}), {}, {{100, 250}, {50, 300}}, false},
      {"stroke from a corner outward, then back in", stroke({{500, 400}, {600, 450}, {400, 300}}), {},
       {{500, 400}, {600, 450}, {400, 300}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clip_test::Clip_Page pg = clip_test::Clip_Page("ties", 600, 500, L, R, B, T);
    c.draw();
    std::vector<Out_Path> out = pg.finish();  // also: no warning on the screen
    double area = 0, area_tol = 1e-6, length = 0, length_tol = 1e-6;
    for (const Out_Path& o : out) {
      EXPECT_FALSE(o.segments.empty()) << "a path of one point";
      if (o.filled()) {
        area += std::fabs(clip_test::signed_area(o));
        area_tol += 0.08 * clip_test::written_length(o);
      }
      if (o.stroked()) {
        length += clip_test::written_length(o);
        length_tol += 0.15 * (o.segments.size() + 1);
      }
    }
    double expected_area = c.outline.empty() ? 0 : std::fabs(clip_test::signed_area(clip_test::clip_polygon(c.outline, L, R, B, T)));
    double expected_length = c.stroke.empty() ? 0 : clip_test::inside_length(c.stroke, c.stroke_closed, L, R, B, T);
    EXPECT_NEAR(area, expected_area, area_tol);
    EXPECT_NEAR(length, expected_length, length_tol);
  }
}

TEST(ClipTies, OnePointPieceKeepsNoGroupAlive) {
  // A stroke that only starts on the edge draws nothing, so its group is taken back out.
  clip_test::Clip_Page pg = clip_test::Clip_Page("ties_group", 600, 500, L, R, B, T);
  ai::DBegin_Group();
  ai::DNew_L12_Path(2, L, 250);
  ai::DLine_To_L12(50, 250);
  ai::DEnd_L12_Path(false, true, false);
  ai::DNew_L12_Path(2, 300, T);
  ai::DCurve_To_L12(300, 450, 350, 450, 350, 420);
  ai::DEnd_L12_Path(false, true, false);
  ai::DEnd_Group();
  EXPECT_TRUE(pg.finish().empty());
  std::vector<std::string> body = test_common::body_records(test_common::read_records(pg.file(), true));
  for (const std::string& r : body) {
    EXPECT_NE(r, "u");
    EXPECT_NE(r, "U");
  }
}

TEST(ClipTies, CrossingsAtSegmentEndsAreTheEnds) {
  // Lines and curves that end exactly on a side's line, in every direction and on all four
  // sides: the crossing found is the end itself, bit for bit, at fraction or t of 0 or 1.
  clip_test::Traps_On traps;
  std::mt19937_64 g(1515);
  std::uniform_real_distribution<double> u(0, 1);
  const Pt side[4][2] = {{{L, B}, {R, B}}, {{R, B}, {R, T}}, {{R, T}, {L, T}}, {{L, T}, {L, B}}};
  for (int trial = 0; trial < 4000; ++trial) {
    int k = trial % 4;
    Pt a = side[k][0], b = side[k][1];
    double f = u(g);
    Pt on{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
    if (k % 2 == 0) on.y = a.y; else on.x = a.x;  // exactly on the line
    Pt far{on.x + (u(g) - 0.5) * 400, on.y + (u(g) - 0.5) * 400};
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    ai::Segments_Cross s = ai::DSegments_Cross(far.x, far.y, on.x, on.y, a.x, a.y, b.x, b.y);
    if (far.x != on.x || far.y != on.y) {
      ASSERT_GE(s.count, 1);
      bool found = (s.x1 == on.x && s.y1 == on.y) || (s.count == 2 && s.x2 == on.x && s.y2 == on.y);
      EXPECT_TRUE(found) << s.x1 << " " << s.y1;
    }
    Pt c1{far.x + (u(g) - 0.5) * 200, far.y + (u(g) - 0.5) * 200}, c2{on.x + (u(g) - 0.5) * 200, on.y + (u(g) - 0.5) * 200};
    ai::Bezier_Crossings c = ai::DBezier_Cross_Segment(far.x, far.y, c1.x, c1.y, c2.x, c2.y, on.x, on.y, a.x, a.y, b.x, b.y);
    int at_end = 0;
    for (int i = 0; i < c.count; ++i)
      if (c.t[i] == 1) {
        ++at_end;
        EXPECT_EQ(c.x[i], on.x);
        EXPECT_EQ(c.y[i], on.y);
      } else {
        EXPECT_LT(c.t_exact[i], 1.0);
      }
    EXPECT_EQ(at_end, 1);
    // and the reversed curve starts there
    c = ai::DBezier_Cross_Segment(on.x, on.y, c2.x, c2.y, c1.x, c1.y, far.x, far.y, a.x, a.y, b.x, b.y);
    ASSERT_GE(c.count, 1);
    EXPECT_EQ(c.t[0], 0.0);
    EXPECT_EQ(c.x[0], on.x);
    EXPECT_EQ(c.y[0], on.y);
  }
  // A crossing at 2e-5 rad is found, on the side's line exactly.
  ai::Segments_Cross s = ai::DSegments_Cross(120, 399.99, 700, 400.01, R, T, L, T);
  ASSERT_EQ(s.count, 1);
  EXPECT_EQ(s.y1, T);
  EXPECT_NEAR(s.x1, 410, 1e-9);
}

}  // namespace
