// Plane curve geometry: cubic roots, Bezier crossings and sub-curves, segment and circle
// crossings, the carry-along sorts. Expected values are hand computations or independent
// evaluations (Bernstein form, substitution into the equation).
#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai_writer/curves.h"
#include "clip_page.h"
#include "tests/common/checks.h"
#include "console/con.h"

namespace {

constexpr double pi = 3.14159265358979323846;

using clip_test::Traps_On;

// Bernstein form, independent of the power form the code evaluates.
void bernstein(const double p[8], double t, double& x, double& y) {
  double u = 1 - t;
  double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
  x = b0 * p[0] + b1 * p[2] + b2 * p[4] + b3 * p[6];
  y = b0 * p[1] + b1 * p[3] + b2 * p[5] + b3 * p[7];
}

TEST(ClipGeometry, SolveCubicTable) {
  struct Case {
    double a, b, c, d;
    int count;
    std::vector<double> roots;  // in the solver's order
    double tol;
  };
  const Case cases[] = {
      {0, 1, 0, -4, 2, {-2, 2}, 0},          // q = -0.5 (0 + 4)
      {1e-7, 1, -3, 2, 2, {2, 1}, 1e-15},    // treated as the quadratic
      {1, -6, 11, -6, 3, {1, 3, 2}, 1e-12},  // trigonometric order, unsorted
      {0, 1, 0, 4, 0, {}, 0},                // no real root
      {0, 0, 2, -4, 1, {2}, 0},              // linear
      {0, 0, 0, 5, 0, {}, 0},                // nothing left of the equation
      {0, 0, 0, 0, 0, {}, 0},                // all zero: no crossing for callers
      {1, -3, 3, -1, 3, {1, 1, 1}, 0},       // triple root (Q = R = 0)
      {2, -6, 6, -2, 3, {1, 1, 1}, 0},
      {0, 3, 0, 0, 2, {0, 0}, 0},            // double root 0 of b x^2 = 0
      {1, 0, 0, -8, 1, {2}, 2e-5},           // one root; the power 0.333333 is not exact
      // coefficients whose powers overflow unless scaled first
      {1e150, -6e150, 11e150, -6e150, 3, {1, 3, 2}, 1e-12},
      {0, 1e160, 0, -4e160, 2, {-2, 2}, 0},
      {1e-300, 1e300, -3e300, 2e300, 2, {2, 1}, 1e-15},
      {-1e200, 0, 0, 8e200, 1, {2}, 2e-5},
  };
  Traps_On traps;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.a << " " << k.b << " " << k.c << " " << k.d);
    ai::Cubic_Roots r = ai::DSolve_Cubic(k.a, k.b, k.c, k.d);
    ASSERT_EQ(r.count, k.count);
    for (int i = 0; i < r.count; ++i) EXPECT_NEAR(r.x[i], k.roots[i], k.tol) << "root " << i;
  }
}

TEST(ClipGeometry, SolveCubicNearDoubleRootsNeverTrap) {
  // (x - r)^2 (x - s): the acos argument sits at +-1 up to rounding.
  Traps_On traps;
  for (int i = -40; i <= 40; ++i)
    for (int j = -40; j <= 40; ++j) {
      double r = i * 0.37, s = j * 0.53;
      double b = -(2 * r + s), c = r * r + 2 * r * s, d = -r * r * s;
      ai::Cubic_Roots roots = ai::DSolve_Cubic(1, b, c, d);
      ASSERT_GE(roots.count, 1);
      double scale = 1 + std::fabs(r) + std::fabs(s);
      for (int k = 0; k < roots.count; ++k) {
        double x = roots.x[k];
        EXPECT_NEAR(((x + b) * x + c) * x + d, 0.0, 1e-3 * scale * scale * scale)
            << r << " " << s;
      }
    }
}

TEST(ClipGeometry, MidBezierMatchesBernsteinForm) {
  const double p[8] = {1, 2, 4, 7, -3, 5, 6, -1};
  for (double t : {0.0, 0.1, 0.5, 0.9, 1.0}) {
    double x, y, ex, ey;
    ai::DMid_Bezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], t, x, y);
    bernstein(p, t, ex, ey);
    EXPECT_NEAR(x, ex, 1e-12);
    EXPECT_NEAR(y, ey, 1e-12);
  }
  std::string screen = test_common::stop_screen([&] {
    double x, y;
    ai::DMid_Bezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 1.5, x, y);
  });
  EXPECT_NE(screen.find("ERROR: Invalid t =  1.500E+00 sent to DMid_Bezier."), std::string::npos)
      << screen;
}

TEST(ClipGeometry, BezierCrossSegment) {
  // y(t) = 3 t (1 - t) meets y = 0.5 at t = (1 -+ sqrt(1/3)) / 2; x(t) = 3 t^2 - 2 t^3.
  {
    ai::Bezier_Crossings c = ai::DBezier_Cross_Segment(0, 0, 0, 1, 1, 1, 1, 0, -1, 0.5, 2, 0.5);
    ASSERT_EQ(c.count, 2);
    std::vector<double> ts{c.t[0], c.t[1]};
    std::sort(ts.begin(), ts.end());
    EXPECT_NEAR(ts[0], (1 - std::sqrt(1.0 / 3)) / 2, 1e-9);
    EXPECT_NEAR(ts[1], (1 + std::sqrt(1.0 / 3)) / 2, 1e-9);
    for (int i = 0; i < 2; ++i) {
      double t = c.t[i];
      EXPECT_NEAR(c.x[i], 3 * t * t - 2 * t * t * t, 1e-12);
      EXPECT_NEAR(c.y[i], 0.5, 1e-9);
      EXPECT_NEAR(c.fraction[i], (c.x[i] + 1) / 3, 1e-12);
    }
  }
  // Crossings at the very ends of both the curve and the segment are kept: both range tests
  // are inclusive. The curve (0,0)..(3,0) has y = 3 t (1 - t), x = 3 t.
  struct Case {
    double xa, ya, xb, yb;
    int count;
  };
  const Case ends[] = {
      {3, 0, 5, 0, 1},   // t = 1, fraction 0
      {1, 0, 3, 0, 1},   // t = 1, fraction 1
      {0, 0, 3, 0, 2},   // t = 1 and t = 0, fractions 1 and 0
      {4, 0, 5, 0, 0},   // beyond the curve's end
      {0, 1, 3, 1, 0},   // above the curve (its top is 0.75)
  };
  for (const Case& k : ends) {
    ai::Bezier_Crossings c = ai::DBezier_Cross_Segment(0, 0, 1, 1, 2, 1, 3, 0, k.xa, k.ya, k.xb, k.yb);
    EXPECT_EQ(c.count, k.count) << k.xa << " " << k.xb << " " << k.ya;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_TRUE(c.t[i] == 0 || c.t[i] == 1);
      EXPECT_TRUE(c.fraction[i] == 0 || c.fraction[i] == 1);
      EXPECT_EQ(c.x[i], 3 * c.t[i]);
    }
  }
  std::string screen = test_common::stop_screen([] { ai::DBezier_Cross_Segment(0, 0, 1, 1, 2, 1, 3, 0, 2, 2, 2, 2); });
  EXPECT_NE(screen.find("ERROR: Line segment has zero length."), std::string::npos) << screen;
}

TEST(ClipGeometry, SubBezierTracesTheCurve) {
  const double p[8] = {0, 0, 10, 30, 40, -20, 50, 10};
  const double spans[][2] = {{0.25, 0.75}, {0, 0.4}, {0.6, 1}, {0.8, 0.3}, {1, 0}};
  for (const auto& sp : spans) {
    std::array<double, 8> q = ai::DSub_Bezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], sp[0], sp[1]);
    for (double s : {0.0, 0.2, 0.5, 0.7, 1.0}) {
      double x, y, ex, ey;
      bernstein(q.data(), s, x, y);
      bernstein(p, sp[0] + s * (sp[1] - sp[0]), ex, ey);
      EXPECT_NEAR(x, ex, 1e-9) << sp[0] << ".." << sp[1] << " at " << s;
      EXPECT_NEAR(y, ey, 1e-9) << sp[0] << ".." << sp[1] << " at " << s;
    }
  }
  // Reversed whole curve: it starts at B(1) and ends at P0 exactly.
  std::array<double, 8> r = ai::DSub_Bezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 1, 0);
  EXPECT_NEAR(r[0], 50, 1e-12);
  EXPECT_NEAR(r[1], 10, 1e-12);
  EXPECT_EQ(r[6], 0.0);
  EXPECT_EQ(r[7], 0.0);
  for (auto t : std::vector<std::array<double, 2>>{{0.5, 0.5}, {-0.1, 0.5}, {0.2, 1.01}}) {
    std::string screen = test_common::stop_screen([&] { ai::DSub_Bezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], t[0], t[1]); });
    EXPECT_NE(screen.find("ERROR: Internal coordinates out of range: "), std::string::npos) << screen;
  }
  std::string screen = test_common::stop_screen([&] { ai::DSub_Bezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0.5, 0.5); });
  EXPECT_NE(screen.find("out of range:    0.50000   0.50000"), std::string::npos) << screen;
}

TEST(ClipGeometry, SegmentsCrossTable) {
  struct Case {
    double a[4], b[4];
    int count;
    double x1, y1, x2, y2, fa1, fa2, fb1, fb2;
  };
  const Case cases[] = {
      // touching end to end, in all four orientations
      {{0, 0, 1, 0}, {1, 0, 2, 0}, 1, 1, 0, 0, 0, 1, 0, 0, 0},
      {{1, 0, 0, 0}, {1, 0, 2, 0}, 1, 1, 0, 0, 0, 0, 0, 0, 0},
      {{0, 0, 1, 0}, {2, 0, 1, 0}, 1, 1, 0, 0, 0, 1, 0, 1, 0},
      {{1, 0, 2, 0}, {0, 0, 1, 0}, 1, 1, 0, 0, 0, 0, 0, 1, 0},
      // overlap
      {{0, 0, 2, 0}, {1, 0, 3, 0}, 2, 1, 0, 2, 0, 0.5, 1, 0, 0.5},
      // parallel, 1e-9 apart
      {{0, 0, 1, 0}, {0, 1e-9, 1, 1e-9}, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      // collinear and disjoint
      {{0, 0, 1, 0}, {2, 0, 3, 0}, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      // vertical overlap away from the origin
      {{5, 0, 5, 2}, {5, 1, 5, 3}, 2, 5, 1, 5, 2, 0.5, 1, 0, 0.5},
      // a cross
      {{0, 0, 2, 2}, {0, 2, 2, 0}, 1, 1, 1, 0, 0, 0.5, 0, 0.5, 0},
      // the lines cross beyond both segments: fractions still reported
      {{0, 0, 1, 1}, {3, 0, 2, 1}, 0, 0, 0, 0, 0, 1.5, 0, 1.5, 0},
      // zero length
      {{1, 1, 1, 1}, {0, 0, 2, 2}, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.a[0] << "," << k.a[1] << "-" << k.a[2] << "," << k.a[3]
                                    << " x " << k.b[0] << "," << k.b[1] << "-" << k.b[2] << "," << k.b[3]);
    ai::Segments_Cross r = ai::DSegments_Cross(k.a[0], k.a[1], k.a[2], k.a[3], k.b[0], k.b[1], k.b[2], k.b[3]);
    EXPECT_EQ(r.count, k.count);
    EXPECT_NEAR(r.x1, k.x1, 1e-12);
    EXPECT_NEAR(r.y1, k.y1, 1e-12);
    EXPECT_NEAR(r.x2, k.x2, 1e-12);
    EXPECT_NEAR(r.y2, k.y2, 1e-12);
    EXPECT_NEAR(r.fa1, k.fa1, 1e-12);
    EXPECT_NEAR(r.fa2, k.fa2, 1e-12);
    EXPECT_NEAR(r.fb1, k.fb1, 1e-12);
    EXPECT_NEAR(r.fb2, k.fb2, 1e-12);
  }
}

TEST(ClipGeometry, CircleCrossSegment) {
  struct Case {
    double xc, yc, r, x1, y1, x2, y2;
    std::vector<double> f, x, y, angle;  // in the solver's order
  };
  const Case cases[] = {
      {0, 0, 1, -2, 0, 2, 0, {0.75, 0.25}, {1, -1}, {0, 0}, {0, pi}},
      {0, 0, 1, -2, 1, 2, 1, {0.5, 0.5}, {0, 0}, {1, 1}, {pi / 2, pi / 2}},  // tangent: twice
      {0, 0, 1, 0, 0, 2, 0, {0.5}, {1}, {0}, {0}},                           // from the centre
      {3, 4, 5, 0, 0, 0, -1, {0}, {0}, {0}, {std::atan2(-4.0, -3.0)}},       // end on the circle
      {0, 0, 1, 2, 2, 3, 3, {}, {}, {}, {}},
      {0, 0, 0, -1, 0, 1, 0, {0.5, 0.5}, {0, 0}, {0, 0}, {0, 0}},  // radius 0 at the centre
      {1, 1, 1, 5, 5, 5, 5, {}, {}, {}, {}},                       // zero-length segment
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.xc << "," << k.yc << " r " << k.r << " " << k.x1 << ","
                                    << k.y1 << "-" << k.x2 << "," << k.y2);
    ai::Circle_Crossings c = ai::DCircle_Cross_Segment(k.xc, k.yc, k.r, k.x1, k.y1, k.x2, k.y2);
    ASSERT_EQ(c.count, static_cast<int>(k.f.size()));
    for (int i = 0; i < c.count; ++i) {
      EXPECT_NEAR(c.fraction[i], k.f[i], 1e-12);
      EXPECT_NEAR(c.x[i], k.x[i], 1e-12);
      EXPECT_NEAR(c.y[i], k.y[i], 1e-12);
      EXPECT_NEAR(c.angle[i], k.angle[i], 1e-12);
    }
  }
}

TEST(ClipGeometry, SortsCarryCompanions) {
  // Each companion holds its element's original index (or a function of it), so the
  // pairing can be checked after the sort whatever order equal keys take.
  const std::vector<double> keys{2, 1, 1};
  std::vector<double> key = keys, c1{0, 1, 2}, c2{0, -1, -2}, c3{0, 10, 20};
  ai::DSort_Crossings(key, c1, c2, c3);
  EXPECT_EQ(key, (std::vector<double>{1, 1, 2}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(key[i], keys[static_cast<int>(c1[i])]);
    EXPECT_EQ(c2[i], -c1[i]);
    EXPECT_EQ(c3[i], 10 * c1[i]);
  }
  const std::vector<double> keys2{5, 3, 9, 1, 3};
  std::vector<double> k2 = keys2, a{0, 1, 2, 3, 4}, b = a, c = a, d = a;
  ai::DSort_Carry(k2, a, b, c, d);
  EXPECT_EQ(k2, (std::vector<double>{1, 3, 3, 5, 9}));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(k2[i], keys2[static_cast<int>(a[i])]);
    EXPECT_EQ(b[i], a[i]);
    EXPECT_EQ(c[i], a[i]);
    EXPECT_EQ(d[i], a[i]);
  }
  // Only some companions present; a one-element list is left alone.
  std::vector<double> k3{3, 2, 1}, only{30, 20, 10};
  ai::DSort_Carry(k3, {}, only);
  EXPECT_EQ(only, (std::vector<double>{10, 20, 30}));
  std::vector<double> one{7};
  ai::DSort_Crossings(one);
  EXPECT_EQ(one[0], 7);
}

}  // namespace

// Slanted segments on one line: the common stretch (or touching point) against an exact
// integer reference, in a table and a seeded sweep of lattice segments (integers scaled by
// a power of two, so that the inputs are exact), with random segments off the line mixed
// in.
TEST(ClipGeometry, CollinearSlantedSegmentsAgainstExactReference) {
  struct Seg {
    long long x1, y1, x2, y2;
  };
  // Exact: count of common points and, for each, its coordinates (as integers).
  auto reference = [](const Seg& a, const Seg& b, std::vector<std::array<long long, 2>>& pts) {
    pts.clear();
    auto orient = [](long long ax, long long ay, long long bx, long long by, long long px, long long py) {
      return (__int128)(bx - ax) * (py - ay) - (__int128)(by - ay) * (px - ax);
    };
    if (orient(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1) != 0 || orient(a.x1, a.y1, a.x2, a.y2, b.x2, b.y2) != 0)
      return -1;  // not collinear: not this test's business
    long long dx = a.x2 - a.x1, dy = a.y2 - a.y1;
    auto t = [&](long long x, long long y) { return (__int128)(x - a.x1) * dx + (__int128)(y - a.y1) * dy; };
    __int128 ta1 = 0, ta2 = t(a.x2, a.y2), tb1 = t(b.x1, b.y1), tb2 = t(b.x2, b.y2);
    __int128 lo = std::max(std::min(ta1, ta2), std::min(tb1, tb2)), hi = std::min(std::max(ta1, ta2), std::max(tb1, tb2));
    if (hi < lo) return 0;
    auto point_at = [&](__int128 v) -> std::array<long long, 2> {
      if (v == ta1) return {a.x1, a.y1};
      if (v == ta2) return {a.x2, a.y2};
      if (v == tb1) return {b.x1, b.y1};
      return {b.x2, b.y2};
    };
    pts.push_back(point_at(lo));
    if (hi > lo) pts.push_back(point_at(hi));
    return static_cast<int>(pts.size());
  };
  std::vector<std::pair<Seg, Seg>> cases = {
      {{0, 0, 3, 1}, {3, 1, 9, 3}},     // touching end to end
      {{0, 0, 6, 2}, {3, 1, 9, 3}},     // overlapping
      {{0, 0, 6, 2}, {9, 3, 3, 1}},     // overlapping, B reversed
      {{0, 0, 9, 3}, {3, 1, 6, 2}},     // B inside A
      {{3, 1, 6, 2}, {0, 0, 9, 3}},     // A inside B
      {{0, 0, 3, 1}, {6, 2, 9, 3}},     // apart on one line
      {{-5, 7, 5, -3}, {5, -3, 12, -10}},  // touching, falling
      {{1, 1, 4, 5}, {4, 5, 1, 1}},     // the same segment reversed
  };
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> small(-20, 20);
  for (int i = 0; i < 3000; ++i) {
    long long x0 = small(gen), y0 = small(gen), dx = small(gen), dy = small(gen);
    if (dx == 0 || dy == 0) continue;  // slanted only
    int k1 = small(gen), k2 = small(gen), k3 = small(gen), k4 = small(gen);
    if (k1 == k2 || k3 == k4) continue;
    cases.push_back({{x0 + k1 * dx, y0 + k1 * dy, x0 + k2 * dx, y0 + k2 * dy},
                     {x0 + k3 * dx, y0 + k3 * dy, x0 + k4 * dx, y0 + k4 * dy}});
  }
  const double scale = 0.0078125;  // 2^-7: exact
  std::vector<std::array<long long, 2>> pts;
  int checked = 0;
  for (const auto& [a, b] : cases) {
    int expected = reference(a, b, pts);
    if (expected < 0) continue;
    ++checked;
    SCOPED_TRACE(testing::Message() << a.x1 << "," << a.y1 << "-" << a.x2 << "," << a.y2 << " x " << b.x1 << ","
                                    << b.y1 << "-" << b.x2 << "," << b.y2);
    ai::Segments_Cross r = ai::DSegments_Cross(a.x1 * scale, a.y1 * scale, a.x2 * scale, a.y2 * scale, b.x1 * scale,
                                               b.y1 * scale, b.x2 * scale, b.y2 * scale);
    ASSERT_EQ(r.count, expected);
    if (expected >= 1) {
      // Either order along the segments is one stretch.
      std::array<double, 2> p1{r.x1, r.y1}, p2{r.x2, r.y2};
      std::array<double, 2> e1{pts[0][0] * scale, pts[0][1] * scale};
      if (expected == 1) {
        EXPECT_EQ(p1, e1);
      } else {
        std::array<double, 2> e2{pts[1][0] * scale, pts[1][1] * scale};
        EXPECT_TRUE((p1 == e1 && p2 == e2) || (p1 == e2 && p2 == e1));
      }
      // The fractions give the points on both segments.
      EXPECT_NEAR(a.x1 * scale + r.fa1 * (a.x2 - a.x1) * scale, r.x1, 1e-12);
      EXPECT_NEAR(b.y1 * scale + r.fb1 * (b.y2 - b.y1) * scale, r.y1, 1e-12);
    }
  }
  EXPECT_GT(checked, 1000);
}
