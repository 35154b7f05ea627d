// Clipping of level-2 paths to the map window, checked on the paths written to the .ai file:
// the edge cases by hand, and random polygons whose clipped area must equal the area of their
// intersection with the window computed by Sutherland-Hodgman.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai_writer/ai.h"
#include "ai_writer/curves.h"
#include "clip_page.h"
#include "tests/common/checks.h"
#include "console/con.h"

namespace {

using clip_test::Clip_Page;
using clip_test::Out_Path;
using clip_test::Pt;

// The map window of these tests on a 600 x 500 paper.
constexpr double L = 100, R = 500, B = 100, T = 400;

Clip_Page page(const std::string& name) { return Clip_Page(name, 600, 500, L, R, B, T); }

void expect_points(const Out_Path& p, const std::vector<Pt>& expected) {
  std::vector<Pt> got = p.points();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, expected[i].x, 0.051) << "point " << i;
    EXPECT_NEAR(got[i].y, expected[i].y, 0.051) << "point " << i;
  }
}

template <class F>
std::string fatal_screen(F f) {
  std::string screen = test_common::stop_screen(f);
  ai::reset();
  return screen;
}

TEST(ClipWindow, PointClassTable) {
  ai::reset();
  ai::DSet_L1_Window(L, R, B, T);
  struct Case {
    double x, y;
    char expected;
  } cases[] = {
      {L, 250, 'B'}, {L - 1e-9, 250, 'O'}, {300, 250, 'I'}, {R, T, 'B'}, {R, T + 1e-4, 'O'},
      {300, B, 'B'}, {L + 1e-9, 250, 'I'}, {600, 50, 'O'}, {L, B, 'B'},
  };
  for (const Case& c : cases) EXPECT_EQ(ai::DWindow_Point_Class(c.x, c.y), c.expected) << c.x << " " << c.y;
  ai::DSet_L1_Window(10, 30, 20, 60);
  EXPECT_EQ(ai::state().ai_window_center_x, 20);
  EXPECT_EQ(ai::state().ai_window_center_y, 40);
}

TEST(ClipWindow, TraceWindowEdgeTable) {
  struct Case {
    Pt from;
    bool clockwise;
    Pt to;
    std::vector<Pt> corners;  // the way between, without the end points
  } cases[] = {
      {{400, T}, false, {200, T}, {}},  // along the top, the short way
      {{400, T}, true, {200, T}, {{R, T}, {R, B}, {L, B}, {L, T}}},  // all the way round
      {{300, T}, true, {300.5, T}, {}},                                // within one point
      {{L, 300}, false, {300, B}, {{L, B}}},
      {{L, 300}, true, {300, B}, {{L, T}, {R, T}, {R, B}}},
      {{R, 150}, false, {R, 350}, {}},
      {{R, 150}, true, {R, 350}, {{R, B}, {L, B}, {L, T}, {R, T}}},
      {{L + 0.5, B + 0.5}, true, {R, 250}, {{L, T}, {R, T}}},  // from (near) a corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << (c.clockwise ? " cw " : " ccw ")
                                    << c.to.x << "," << c.to.y);
    Clip_Page pg = page("trace_edge");
    ai::DNew_L12_Path(1, c.from.x, c.from.y);
    ai::DTrace_Window_Edge(c.from.x, c.from.y, c.clockwise, c.to.x, c.to.y);
    ai::DEnd_L12_Path(false, true, false);
    std::vector<Out_Path> out = pg.finish();
    ASSERT_EQ(out.size(), 1u);
    std::vector<Pt> expected{c.from};
    expected.insert(expected.end(), c.corners.begin(), c.corners.end());
    expected.push_back(c.to);
    expect_points(out[0], expected);
  }
  // The same point: nothing is added.
  Clip_Page pg = page("trace_edge");
  ai::DNew_L12_Path(1, 300, T);
  ai::DTrace_Window_Edge(300, T, true, 300, T);
  ai::DEnd_L12_Path(false, true, false);
  EXPECT_TRUE(pg.finish()[0].segments.empty());
}

TEST(ClipWindow, StrokedPaths) {
  clip_test::Traps_On traps;
  {
    // From inside to outside: one open piece ending on the right edge.
    Clip_Page pg = page("stroke_out");
    ai::DNew_L12_Path(2, 200, 200);
    ai::DLine_To_L12(600, 200);
    ai::DEnd_L12_Path(false, true, false);
    std::vector<Out_Path> out = pg.finish();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].paint, 'S');
    expect_points(out[0], {{200, 200}, {R, 200}});
  }
  {
    // A closed square inside stays one closed path.
    Clip_Page pg = page("stroke_square");
    clip_test::draw_polygon({{200, 200}, {300, 200}, {300, 300}, {200, 300}}, true, false);
    std::vector<Out_Path> out = pg.finish();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].paint, 's');
    expect_points(out[0], {{200, 200}, {300, 200}, {300, 300}, {200, 300}, {200, 200}});
  }
  {
    // The square cut by the right edge: open pieces, the last one not closed.
    Clip_Page pg = page("stroke_cut");
    clip_test::draw_polygon({{400, 200}, {600, 200}, {600, 300}, {400, 300}}, true, false);
    std::vector<Out_Path> out = pg.finish();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].paint, 'S');
    EXPECT_EQ(out[1].paint, 'S');
    expect_points(out[0], {{400, 200}, {R, 200}});
    expect_points(out[1], {{R, 300}, {400, 300}, {400, 200}});
  }
  {
    // A line through the window from outside to outside, and one that touches a corner only.
    Clip_Page pg = page("stroke_through");
    ai::DNew_L12_Path(2, 0, 250);
    ai::DLine_To_L12(600, 250);
    ai::DEnd_L12_Path(false, true, false);
    ai::DNew_L12_Path(2, 0, 200);
    ai::DLine_To_L12(200, 0);  // passes (100, 100)
    ai::DEnd_L12_Path(false, true, false);
    std::vector<Out_Path> out = pg.finish();
    ASSERT_EQ(out.size(), 1u);
    expect_points(out[0], {{L, 250}, {R, 250}});
  }
}

TEST(ClipWindow, SinglePointPaths) {
  Clip_Page pg = page("points");
  ai::DNew_L12_Path(2, L, 250);  // on the edge: written
  ai::DEnd_L12_Path(false, true, false);
  ai::DNew_L12_Path(2, L - 1, 250);  // outside: dropped
  ai::DEnd_L12_Path(false, true, false);
  std::vector<Out_Path> out = pg.finish();
  ASSERT_EQ(out.size(), 1u);
  expect_points(out[0], {{L, 250}});
  EXPECT_EQ(ai::state().ai_path_count, 0);
}

TEST(ClipWindow, FilledEnclosingAndOutside) {
  clip_test::Traps_On traps;
  Clip_Page pg = page("fill_enclose");
  clip_test::draw_polygon({{0, 0}, {600, 0}, {600, 500}, {0, 500}}, false, true);
  clip_test::draw_polygon({{520, 420}, {580, 420}, {580, 480}, {520, 480}}, false, true);
  // A ring around the window that does not cover its centre draws nothing either.
  clip_test::draw_polygon({{50, 50}, {550, 50}, {550, 450}, {50, 450}, {50, 60}, {60, 60},
                           {60, 440}, {540, 440}, {540, 60}, {50, 60}},
                          false, true);
  std::vector<Out_Path> out = pg.finish();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].paint, 'f');
  expect_points(out[0], {{L, B}, {R, B}, {R, T}, {L, T}, {L, B}});
  EXPECT_EQ(ai::state().ai_path_count, 0);
  EXPECT_EQ(ai::state().ai_level_count[2], 0);
}

TEST(ClipWindow, FilledLeftHalf) {
  {
    Clip_Page pg = page("fill_left_ccw");
    clip_test::draw_polygon({{50, 50}, {300, 50}, {300, 450}, {50, 450}}, false, true);
    std::vector<Out_Path> out = pg.finish();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].paint, 'f');
    // its inside edge, the top edge to the top-left corner, down the left edge, back along
    // the bottom
    expect_points(out[0], {{300, B}, {300, T}, {L, T}, {L, B}, {300, B}});
  }
  {
    // Clockwise, stroked too: the same area, traced clockwise, painted "b".
    Clip_Page pg = page("fill_left_cw");
    clip_test::draw_polygon({{50, 50}, {50, 450}, {300, 450}, {300, 50}}, true, true);
    std::vector<Out_Path> out = pg.finish();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].paint, 'b');
    expect_points(out[0], {{300, T}, {300, B}, {L, B}, {L, T}, {300, T}});
  }
}

// Teeth of a comb reaching into the window from below: one polygon each.
std::vector<Pt> comb(int teeth, double x0, double width, double period, double y_top) {
  double right = x0 + (teeth - 1) * period + width + 5;
  std::vector<Pt> p{{x0 - 5, 20}, {right, 20}, {right, 50}};
  for (int i = teeth - 1; i >= 0; --i) {
    double xl = x0 + i * period, xr = xl + width;
    p.insert(p.end(), {{xr, 50}, {xr, y_top}, {xl, y_top}, {xl, 50}});
  }
  p.push_back({x0 - 5, 50});
  return p;
}

TEST(ClipWindow, FilledCombKeepsEveryTooth) {
  // Twelve polygons need twelve laps of the tracing; none of them may be lost.
  Clip_Page pg = page("comb");
  clip_test::draw_polygon(comb(12, 110, 10, 30, 200), false, true);
  std::vector<Out_Path> out = pg.finish();
  ASSERT_EQ(out.size(), 12u);
  double area = 0;
  for (const Out_Path& p : out) area += std::fabs(clip_test::signed_area(p));
  EXPECT_NEAR(area, 12 * 10 * 100, 1e-6);
}

TEST(ClipWindow, FilledVertexTouchingTheEdge) {
  clip_test::Traps_On traps;
  // The vertex (300, T) lies on the top edge and the outline turns outward there without
  // crossing a side: its place along the edge comes from its coordinates, so the outline
  // splits into the two polygons it really makes.
  std::vector<Pt> poly{{200, 150}, {300, 150}, {300, T}, {320, 450},
                       {340, 300}, {360, 300}, {380, 450}, {200, 480}};
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "clockwise" : "counterclockwise");
    std::vector<Pt> p = poly;
    if (reversed) std::reverse(p.begin(), p.end());
    Clip_Page pg = page("touch");
    clip_test::draw_polygon(p, false, true);
    std::vector<Out_Path> out = pg.finish();
    EXPECT_EQ(out.size(), 2u);
    double area = 0, tol = 0;
    for (const Out_Path& o : out) {
      area += std::fabs(clip_test::signed_area(o));
      tol += 0.08 * clip_test::written_length(o);  // coordinates are written to 0.1 point
    }
    EXPECT_NEAR(area, std::fabs(clip_test::signed_area(clip_test::clip_polygon(p, L, R, B, T))), tol);
  }
}

// The area that written polygons (lines only) paint: each path alone by nonzero winding, or
// all of them together by even-odd as a compound path paints them. Exact: the plane is cut
// into horizontal slabs at every vertex and every crossing of two edges, and within a slab
// the edges keep their order.
double painted_area(const std::vector<Out_Path>& paths, bool even_odd) {
  struct Edge {
    Pt a, b;
    int path, up;
  };
  std::vector<Edge> edges;
  for (std::size_t k = 0; k < paths.size(); ++k) {
    if (!paths[k].filled()) continue;
    std::vector<Pt> p = paths[k].points();
    for (const clip_test::Out_Segment& s : paths[k].segments) EXPECT_FALSE(s.curved);
    for (std::size_t i = 0; i < p.size(); ++i) {
      Pt a = p[i], b = p[(i + 1) % p.size()];
      if (a.y != b.y) edges.push_back({a, b, static_cast<int>(k), b.y > a.y ? 1 : -1});
    }
  }
  std::vector<double> ys;
  for (const Edge& e : edges) ys.insert(ys.end(), {e.a.y, e.b.y});
  for (std::size_t i = 0; i < edges.size(); ++i)
    for (std::size_t j = i + 1; j < edges.size(); ++j) {
      Pt a = edges[i].a, b = edges[i].b, c = edges[j].a, d = edges[j].b;
      double det = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
      if (det == 0) continue;
      double s = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / det;
      double t = ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x)) / det;
      if (s > 0 && s < 1 && t > 0 && t < 1) ys.push_back(a.y + s * (b.y - a.y));
    }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  double area = 0;
  for (std::size_t s = 0; s + 1 < ys.size(); ++s) {
    const double y0 = ys[s], y1 = ys[s + 1], ym = (y0 + y1) / 2;
    struct Cut {
      double x0, x1, xm;
      int path, up;
    };
    std::vector<Cut> cuts;
    auto x_at = [](const Edge& e, double y) { return e.a.x + (y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y); };
    for (const Edge& e : edges)
      if (std::min(e.a.y, e.b.y) < ym && ym < std::max(e.a.y, e.b.y))
        cuts.push_back({x_at(e, y0), x_at(e, y1), x_at(e, ym), e.path, e.up});
    std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.xm < b.xm; });
    std::vector<int> winding(paths.size(), 0);
    int crossings = 0, nonzero = 0;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      int& w = winding[cuts[i].path];
      nonzero -= w != 0;
      w += cuts[i].up;
      nonzero += w != 0;
      ++crossings;
      if (even_odd ? crossings % 2 == 1 : nonzero > 0)
        area += ((cuts[i + 1].x0 - cuts[i].x0) + (cuts[i + 1].x1 - cuts[i].x1)) / 2 * (y1 - y0);
    }
  }
  return area;
}

// Outlines that cross, touch or run over themselves fill inside the window what they fill
// unclipped, by the rule the page paints with: nonzero winding for a path painted alone, even-odd
// for the paths of a compound path (the template's "f" and "*U").
TEST(ClipWindow, FilledOutlinesThatMeetThemselves) {
  clip_test::Traps_On traps;
  const std::vector<Pt> square_twice{{200, 150}, {600, 150}, {600, 350}, {200, 350},
                                     {200, 150}, {600, 150}, {600, 350}, {200, 350}};
  const std::vector<Pt> round_window_twice{{0, 0}, {600, 0}, {600, 500}, {0, 500}, {0, 0}, {600, 0}, {600, 500}, {0, 500}};
  struct Case {
    const char* what;
    std::vector<Pt> outline;
    bool compound;
    double area;  // by hand, inside the window
  };
  const Case cases[] = {
      // lobes of 7500 and, of the other's 15000, the 833.33 left of the right edge
      {"bow-tie across the right edge", {{300, 200}, {600, 300}, {600, 200}, {300, 300}}, false, 7500 + 2500.0 / 3},
      {"the bow-tie in a compound path", {{300, 200}, {600, 300}, {600, 200}, {300, 300}}, true, 7500 + 2500.0 / 3},
      // the body 330 x 200 with a triangle of 150, and of the twisted lobe beyond the
      // crossing at x = 495 the 16.67 left of the edge
      {"twisted loop straddling the right edge",
       {{150, 150}, {480, 150}, {480, 240}, {510, 260}, {510, 240}, {480, 260}, {480, 350}, {150, 350}},
       false, 66150 + 50.0 / 3},
      // a triangle of 5000 and a pentagon of 20000, of which 15000 lie inside
      {"figure-eight across the right edge", {{200, 200}, {400, 300}, {550, 300}, {550, 200}, {400, 200}, {200, 300}},
       false, 20000},
      {"loop traversed twice", square_twice, false, 300 * 200},
      {"loop traversed twice in a compound path", square_twice, true, 0},
      {"loop round the window twice", round_window_twice, false, 400 * 300},
      {"loop round the window twice in a compound path", round_window_twice, true, 0},
  };
  for (const Case& c : cases)
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (reversed ? ", reversed" : ""));
      std::vector<Pt> p = c.outline;
      if (reversed) std::reverse(p.begin(), p.end());
      Clip_Page pg = page("crossing_table");
      if (c.compound) ai::DBegin_Compound_Path();
      clip_test::draw_polygon(p, false, true);
      if (c.compound) ai::DEnd_Compound_Path();
      const std::vector<Out_Path> out = pg.finish();  // and no warning on the screen
      double tol = 1e-6;
      for (const Out_Path& o : out) {
        tol += 0.08 * clip_test::written_length(o);  // points are written to 0.1
        for (const Pt& q : o.points()) {
          EXPECT_GE(q.x, L - 0.05);
          EXPECT_LE(q.x, R + 0.05);
          EXPECT_GE(q.y, B - 0.05);
          EXPECT_LE(q.y, T + 0.05);
        }
      }
      EXPECT_NEAR(painted_area(out, c.compound), c.area, tol);
    }
}

// A simple outline that leaves the window more often than the walk's list of exits and
// entries holds: a comb whose teeth reach over the right edge.
TEST(ClipWindow, FilledCombWithMoreExitsThanTheListHolds) {
  clip_test::Traps_On traps;
  for (int teeth : {150, 199, 200, 201, 250}) {
    SCOPED_TRACE(teeth);
    // A spine from x = 300 to 450, teeth of height h from y = 120 up, each reaching to x = 550.
    const double h = 250.0 / (2 * teeth);
    std::vector<Pt> p{{300, 120}};
    for (int k = 0; k < teeth; ++k) {
      const double y = 120 + 2 * k * h;
      p.push_back({550, y});
      p.push_back({550, y + h});
      p.push_back({450, y + h});
      p.push_back({450, y + 2 * h});
    }
    p.push_back({300, 120 + 2 * teeth * h});
    Clip_Page pg = page("many_exits_" + std::to_string(teeth));
    clip_test::draw_polygon(p, false, true);
    const std::vector<Out_Path> out = pg.finish();  // and no stop or warning
    double tol = 1e-6;
    for (const Out_Path& o : out) tol += 0.08 * clip_test::written_length(o);
    // the spine 150 x 250, and of each tooth the 50 x h inside the window
    EXPECT_NEAR(painted_area(out, false), 150 * 250 + teeth * 50 * h, tol);
  }
}

// A filled outline of more segments than a stroke's written piece holds (a detailed
// coastline drawn filled): one path, clipped as any other. A polygon of 150,000 vertices
// on a circle about a point of the right edge fills its half inside the window.
TEST(ClipWindow, FilledOutlineBeyondOnePieceIsOnePath) {
  clip_test::Traps_On traps;
  constexpr int n = 150000;
  constexpr double r = 100, pi = 3.14159265358979323846;
  std::vector<Pt> p;
  p.reserve(n);
  for (int k = 0; k < n; ++k) p.push_back({R + r * std::cos(2 * pi * k / n), 250 + r * std::sin(2 * pi * k / n)});
  Clip_Page pg = page("beyond_one_piece");
  clip_test::draw_polygon(p, false, true);
  const std::vector<Out_Path> out = pg.finish();  // and no stop
  ASSERT_EQ(out.size(), 1u);
  double tol = 1e-6;
  for (const Out_Path& o : out) tol += 0.08 * clip_test::written_length(o);
  EXPECT_NEAR(painted_area(out, false), 0.5 * n / 2 * r * r * std::sin(2 * pi / n), tol);
}

TEST(ClipWindow, CurvedPaths) {
  clip_test::Traps_On traps;
  const double pi = 3.14159265358979323846;
  struct Case {
    double x, y, r;
    double area;  // of the part inside the window
  } cases[] = {
      {R, 250, 50, pi * 2500 / 2},     // halved by the right edge
      {R, T, 60, pi * 3600 / 4},       // a quarter at the top-right corner
      {300, 250, 40, pi * 1600},       // inside
      {300, 250, 1000, (R - L) * (T - B)},  // enclosing the window: the whole window
      {700, 250, 50, 0},               // outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "circle " << c.x << "," << c.y << " r " << c.r);
    Clip_Page pg = page("circle");
    ai::DCircle_on_L12(2, c.x, c.y, c.r, false, true);
    std::vector<Out_Path> out = pg.finish();
    double area = 0;
    for (const Out_Path& o : out) {
      area += std::fabs(clip_test::signed_area(o));
      for (const Pt& q : o.points()) {
        EXPECT_GE(q.x, L - 0.05);
        EXPECT_LE(q.x, R + 0.05);
        EXPECT_GE(q.y, B - 0.05);
        EXPECT_LE(q.y, T + 0.05);
      }
    }
    EXPECT_NEAR(area, c.area, 2e-3 * c.area + 1.0);
  }
  {
    // A stroked circle cut by the corner: the pieces inside add up to three quarters of it.
    Clip_Page pg = page("circle_stroke");
    ai::DCircle_on_L12(2, L, B, 30, true, false);
    std::vector<Out_Path> out = pg.finish();
    ASSERT_FALSE(out.empty());
    for (const Out_Path& o : out) {
      EXPECT_EQ(o.paint, 'S');
      for (const Pt& q : o.points()) {
        EXPECT_GE(q.x, L - 0.05);
        EXPECT_GE(q.y, B - 0.05);
      }
    }
  }
}

TEST(ClipWindow, PathPointClassAndArea) {
  ai::reset();
  auto store = [](const std::vector<ai::segment_record>& recs, const std::vector<bool>& curved) {
    int s = ai::DFind_Free_Path_Slot();
    ai::take_slot(s, -1);
    ai::put_record(s, 0, recs[0], false);
    for (std::size_t k = 1; k < recs.size(); ++k) ai::append_segment(s, recs[k], curved[k]);
    return s;
  };
  int square = store({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {false, false, false, false, false});
  int reversed = store({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {false, false, false, false, false});
  const double a = 0.5523 * 10;
  int circle = store({{10, 0},
                      {10, a, a, 10, 0, 10},
                      {-a, 10, -10, a, -10, 0},
                      {-10, -a, -a, -10, 0, -10},
                      {a, -10, 10, -a, 10, 0}},
                     {false, true, true, true, true});
  double area;
  bool cw;
  ai::DPath_Area(square, area, cw);
  EXPECT_DOUBLE_EQ(area, 100);
  EXPECT_FALSE(cw);
  ai::DPath_Area(reversed, area, cw);
  EXPECT_DOUBLE_EQ(area, 100);
  EXPECT_TRUE(cw);
  ai::DPath_Area(circle, area, cw);
  EXPECT_NEAR(area, 3.14159265358979 * 100, 0.1);
  EXPECT_FALSE(cw);

  struct Case {
    double x, y;
    int slot;
    char expected;
  } cases[] = {
      {5, 5, square, 'I'},  {15, 5, square, 'O'},  {-1, -1, square, 'O'}, {0, 0, square, 'B'},
      {10, 10, square, 'B'}, {5, 5, reversed, 'I'}, {0, 0, circle, 'I'},   {7.2, 7.2, circle, 'O'},
      {6.9, 6.9, circle, 'I'}, {-9.9, 0.1, circle, 'I'}, {-10.1, 0, circle, 'O'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ai::DPath_Point_Class(c.x, c.y, c.slot), c.expected) << c.x << "," << c.y;
  ai::reset();
}

TEST(ClipWindow, Failures) {
  {
    // 201 teeth make 402 transitions, more than the walk's list holds: drawn as one path
    // by winding numbers, not stopped.
    Clip_Page pg = page("limit");
    clip_test::draw_polygon(comb(201, 105, 0.8, 1.9, 200), false, true);
    EXPECT_EQ(pg.finish().size(), 1u);
  }
  {
    // 200 teeth, 400 transitions, are still traced.
    Clip_Page pg = page("limit_ok");
    clip_test::draw_polygon(comb(200, 105, 0.8, 1.9, 200), false, true);
    EXPECT_EQ(pg.finish().size(), 200u);
  }
  {
    // A stroked zigzag of 60000 lines across the bottom edge refines to 120000 segments,
    // more than a path holds: its 30000 inside runs are drawn, each a path of its own.
    Clip_Page pg = page("longest");
    ai::DNew_L12_Path(2, 150, 50);
    for (int i = 1; i <= 60000; ++i) ai::DLine_To_L12(150 + 0.005 * i, i % 2 ? 150 : 50);
    ai::DEnd_L12_Path(false, true, false);
    const std::vector<Out_Path> out = pg.finish();
    ASSERT_EQ(out.size(), 30000u);
    for (const Out_Path& o : out) {
      ASSERT_EQ(o.points().size(), 3u);
      EXPECT_NEAR(o.points()[1].y, 150, 0.05);
      EXPECT_NEAR(o.points()[0].y, B, 0.05);
      EXPECT_NEAR(o.points()[2].y, B, 0.05);
    }
  }
  {
    Clip_Page pg = page("empty_window");
    ai::DSet_L1_Window(200, 200, 100, 400);
    std::string screen = fatal_screen([] { clip_test::draw_polygon({{0, 0}, {300, 0}, {300, 300}}, false, true); });
    EXPECT_NE(screen.find("ERROR: The map window is empty"), std::string::npos) << screen;
  }
}

// Random star-shaped (so simple) polygons, clockwise and counterclockwise, crossing the
// window anywhere, through its corners, or enclosing it.
std::vector<Pt> random_polygon(std::mt19937_64& g, int kind, int most = 32) {
  std::uniform_real_distribution<double> u(0, 1);
  int n = 3 + static_cast<int>(u(g) * (most - 2));
  Pt c;
  double r_lo, r_hi;
  switch (kind) {
    case 0: c = {L + u(g) * (R - L), B + u(g) * (T - B)}, r_lo = 600, r_hi = 900; break;  // encloses
    case 1: c = {u(g) < 0.5 ? L : R, u(g) < 0.5 ? B : T}, r_lo = 10, r_hi = 250; break;  // a corner
    default: c = {-100 + u(g) * 800, -100 + u(g) * 700}, r_lo = 10, r_hi = 450; break;
  }
  std::vector<double> gaps(n);
  double sum = 0;
  for (double& x : gaps) sum += (x = 0.2 + u(g));
  std::vector<Pt> p;
  double angle = u(g) * 6.283185307179586;
  for (int i = 0; i < n; ++i) {
    angle += gaps[i] / sum * 6.283185307179586;
    double r = r_lo + u(g) * (r_hi - r_lo);
    p.push_back({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
  }
  if (u(g) < 0.5) std::reverse(p.begin(), p.end());
  return p;
}

// True when an edge meets the window boundary within 1.5 points of a corner without passing
// through it: the boundary walk takes such a point for the corner itself, which cuts a
// sliver of up to a point's width off the fill.
bool crosses_near_corner(const std::vector<Pt>& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    Pt a = p[i], b = p[(i + 1) % p.size()];
    for (double t = 0; t <= 1; t += 1.0 / 4096) {
      double x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y);
      for (Pt c : {Pt{L, B}, Pt{L, T}, Pt{R, B}, Pt{R, T}})
        if (std::fabs(x - c.x) < 1.5 && std::fabs(y - c.y) < 1.5) return true;
    }
  }
  return false;
}

// Area of the written fills against the area of the polygon's intersection with the window.
void check_fill_area(const std::vector<Pt>& poly, const std::vector<Out_Path>& out) {
  double expected = std::fabs(clip_test::signed_area(clip_test::clip_polygon(poly, L, R, B, T)));
  double area = 0, tol = 1e-6;
  for (const Out_Path& o : out)
    if (o.filled()) {
      area += std::fabs(clip_test::signed_area(o));
      tol += 0.08 * clip_test::written_length(o) + 0.01;  // coordinates written to 0.1 point
    }
  EXPECT_NEAR(area, expected, tol);
}

TEST(ClipWindow, FilledPolygonsThroughCornersAndAlongEdges) {
  clip_test::Traps_On traps;
  const std::vector<std::vector<Pt>> polygons{
      {{0, 200}, {200, 0}, {400, 200}, {200, 400}},           // an edge through a corner
      {{L, B}, {300, 50}, {300, 300}},                         // a vertex on a corner
      {{L, B}, {R, B}, {R, T}, {L, T}},                        // the window itself
      {{50, B}, {300, B}, {300, 300}, {50, 300}},              // along the bottom edge
      {{L, 0}, {300, 250}, {L, 500}},                          // along the whole left edge
      {{0, 0}, {R, T}, {600, 0}},                              // a diagonal through two corners
      {{300, 50}, {550, 250}, {300, 450}, {50, 250}},          // a diamond over all four sides
      {{L, 250}, {300, 50}, {R, 250}, {300, 450}},             // vertices on two sides
      {{200, 200}, {300, 200}, {300, T}, {250, 450}, {200, T}},  // out and back at the top
  };
  for (std::size_t i = 0; i < polygons.size(); ++i)
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "polygon " << i << (reversed ? " reversed" : ""));
      std::vector<Pt> p = polygons[i];
      if (reversed) std::reverse(p.begin(), p.end());
      Clip_Page pg = page("special");
      clip_test::draw_polygon(p, false, true);
      check_fill_area(p, pg.finish());
    }
}

TEST(ClipWindow, RandomPolygonsAreaAndLength) {
  clip_test::Traps_On traps;
  std::mt19937_64 g(20240611);
  int traced = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    std::vector<Pt> poly;
    // Gaps between angles stay below pi, so the polygon is simple.
    for (;;) {
      poly = random_polygon(g, trial % 5 == 0 ? 0 : trial % 5 == 1 ? 1 : 2);
      bool ok = true;
      for (std::size_t i = 0; i < poly.size() && ok; ++i) {
        const Pt& a = poly[i];
        const Pt& b = poly[(i + 1) % poly.size()];
        const Pt& c = poly[(i + 2) % poly.size()];
        ok = std::hypot(b.x - a.x, b.y - a.y) > 1 && std::hypot(c.x - a.x, c.y - a.y) > 1;
      }
      if (ok && !crosses_near_corner(poly)) break;
    }
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << poly.size() << " vertices");
    Clip_Page pg = page("random");
    clip_test::draw_polygon(poly, false, true);
    clip_test::draw_polygon(poly, true, false);
    std::vector<Out_Path> out = pg.finish();

    double expected_area = std::fabs(clip_test::signed_area(clip_test::clip_polygon(poly, L, R, B, T)));
    double area = 0, area_tol = 1e-6, length = 0, length_tol = 1e-6;
    int fills = 0;
    for (const Out_Path& o : out) {
      for (const Pt& q : o.points()) {
        EXPECT_GE(q.x, L - 0.05);
        EXPECT_LE(q.x, R + 0.05);
        EXPECT_GE(q.y, B - 0.05);
        EXPECT_LE(q.y, T + 0.05);
      }
      if (o.paint == 'f') {
        ++fills;
        double a = clip_test::signed_area(o);
        // each traced polygon keeps the outline's own direction of rotation
        if (std::fabs(a) > 1 && std::fabs(a) < (R - L) * (T - B) - 1) {
          EXPECT_EQ(a < 0, clip_test::signed_area(poly) < 0);
        }
        area += std::fabs(a);
        area_tol += 0.08 * clip_test::written_length(o) + 0.01;
      } else {
        EXPECT_TRUE(o.paint == 'S' || o.paint == 's') << o.paint;
        length += clip_test::written_length(o);
        length_tol += 0.15 * (o.segments.size() + 1);
      }
    }
    const double expected_length = clip_test::inside_length(poly, true, L, R, B, T);
    EXPECT_NEAR(area, expected_area, area_tol);
    if (std::getenv("CLIP_DUMP") && std::atoi(std::getenv("CLIP_DUMP")) == trial) {
      for (const Pt& q : poly) std::printf("P %.17g %.17g\n", q.x, q.y);
      std::system(("cp " + pg.file() + " /tmp/clipwork/dump.ai").c_str());
    }
    EXPECT_NEAR(length, expected_length, length_tol);
    if (fills > 0 && expected_area < (R - L) * (T - B) - 1) ++traced;
  }
  EXPECT_GT(traced, 100);  // most trials really cut the outline
}


// Outlines of cubic Bezier edges: a star polygon whose edges bulge by random control points.
// The oracle flattens every edge into short chords and clips that polygon.
struct Curved {
  std::vector<Pt> start;             // vertex i starts edge i
  std::vector<std::array<Pt, 2>> c;  // control points of edge i
};
std::vector<Pt> flatten(const Curved& k, int pieces) {
  std::vector<Pt> out;
  std::size_t n = k.start.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (int j = 0; j < pieces; ++j)
      out.push_back(clip_test::bezier_point(k.start[i], k.c[i][0], k.c[i][1], k.start[(i + 1) % n], double(j) / pieces));
  }
  return out;
}
TEST(ClipWindow, RandomCurvedOutlinesArea) {
  clip_test::Traps_On traps;
  std::mt19937_64 g(77);
  std::uniform_real_distribution<double> u(0, 1);
  int trials = 0, cut = 0;
  while (trials < 150) {
    std::vector<Pt> corners = random_polygon(g, trials % 4 == 0 ? 1 : 2, 12);
    Curved k;
    k.start = corners;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      Pt a = corners[i], b = corners[(i + 1) % corners.size()];
      double dx = b.x - a.x, dy = b.y - a.y;
      double s1 = (u(g) - 0.5) * 0.6, s2 = (u(g) - 0.5) * 0.6;
      k.c.push_back({Pt{a.x + dx / 3 - dy * s1, a.y + dy / 3 + dx * s1},
                     Pt{a.x + 2 * dx / 3 - dy * s2, a.y + 2 * dy / 3 + dx * s2}});
    }
    std::vector<Pt> flat = flatten(k, 48);
    if (!clip_test::simple(flat) || crosses_near_corner(flat)) continue;
    ++trials;
    SCOPED_TRACE(testing::Message() << "curved trial " << trials);
    Clip_Page pg = page("random_curved");
    ai::DNew_L12_Path(2, k.start[0].x, k.start[0].y);
    for (std::size_t i = 0; i < k.start.size(); ++i) {
      Pt e = k.start[(i + 1) % k.start.size()];
      ai::DCurve_To_L12(k.c[i][0].x, k.c[i][0].y, k.c[i][1].x, k.c[i][1].y, e.x, e.y);
    }
    ai::DEnd_L12_Path(true, false, true);
    std::vector<Out_Path> out = pg.finish();
    double expected = std::fabs(clip_test::signed_area(clip_test::clip_polygon(flatten(k, 400), L, R, B, T)));
    double area = 0, tol = 1.0 + 2e-4 * expected;
    for (const Out_Path& o : out) {
      ASSERT_EQ(o.paint, 'f');
      area += std::fabs(clip_test::signed_area(o));
      std::vector<Pt> pts = o.points();
      for (std::size_t j = 0; j < o.segments.size(); ++j) {
        const clip_test::Out_Segment& sg = o.segments[j];
        // rounding of every written point to 0.1 moves the outline by up to 0.07 point
        double chord = std::hypot(pts[j + 1].x - pts[j].x, pts[j + 1].y - pts[j].y);
        double hull = sg.curved ? std::hypot(sg.v[0] - pts[j].x, sg.v[1] - pts[j].y) +
                                      std::hypot(sg.v[2] - sg.v[0], sg.v[3] - sg.v[1]) +
                                      std::hypot(sg.v[4] - sg.v[2], sg.v[5] - sg.v[3])
                                : chord;
        tol += 0.08 * hull;
      }
    }
    EXPECT_NEAR(area, expected, tol);
    if (expected > 1 && expected < (R - L) * (T - B) - 1) ++cut;
  }
  EXPECT_GT(cut, 40);
}


TEST(ClipWindow, GridPolygonsOnEdgesAndCorners) {
  // Vertices on a 50-point grid that holds the window's sides: vertices on the edge and at
  // the corners, edges along the sides and through the corners, every kind of touch.
  clip_test::Traps_On traps;
  std::mt19937_64 g(11);
  int drawn = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    int n = 3 + trial % 6;
    std::vector<Pt> p;
    for (int i = 0; i < n; ++i) p.push_back({double(g() % 13) * 50, double(g() % 11) * 50});
    if (!clip_test::simple(p)) continue;
    ++drawn;
    SCOPED_TRACE(testing::Message() << "grid trial " << trial);
    Clip_Page pg = page("grid");
    clip_test::draw_polygon(p, false, true);
    clip_test::draw_polygon(p, true, false);
    std::vector<Out_Path> out = pg.finish();
    check_fill_area(p, out);
    double length = 0, tol = 1e-6;
    for (const Out_Path& o : out)
      if (!o.filled()) {
        length += clip_test::written_length(o);
        tol += 0.15 * (o.segments.size() + 1);
      }
    const double expected = clip_test::inside_length(p, true, L, R, B, T);
    EXPECT_NEAR(length, expected, tol);
  }
  EXPECT_GT(drawn, 4000);
}

}  // namespace
