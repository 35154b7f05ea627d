// Spherical element helpers: nodal interpolation of vectors (checked on a rigid rotation,
// which the interpolation reproduces exactly), its derivatives, the chord-triangle area,
// point thinning and the parabola routines of curved sides.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "console/con.h"
#include "field_plots/fp.h"
#include "field_plots/fp_contour.h"
#include "projection/mp.h"
#include "tests/common/checks.h"
#include "tests/field_plots/sphere_vectors.h"

namespace fp_contour_test {
namespace {

using mp::uvec;

uvec from_theta_phi(double t, double p) { return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)}; }
uvec south_at(double t, double p) { return {std::cos(t) * std::cos(p), std::cos(t) * std::sin(p), -std::sin(t)}; }
uvec east_at(double p) { return {-std::sin(p), std::cos(p), 0}; }

class Elements : public ::testing::Test {
 protected:
  std::string screen;
  void SetUp() override {
    fp::reset_contour_state();
    con::redirect(std::string(50, '\n'), &screen);
  }
  void TearDown() override {
    con::restore();
    fp::reset_contour_state();
  }
  void expect_fatal(const std::function<void()>& f, const std::string& message) {
    test_common::expect_fatal(screen, f, message);
  }
};

// A rigid rotation v = w x P: its nodal (south, east) components, interpolated by the
// weights, give w x P at any point, because the nodal functions reproduce P itself.
TEST_F(Elements, NodalWeightsReproduceARigidRotation) {
  const uvec n[3] = {lonlat(20, 30), lonlat(35, 28), lonlat(27, 41)};
  const uvec w{0.3, -0.8, 0.5};
  double comp[3][2];
  for (int j = 0; j < 3; ++j) {
    double t = std::acos(n[j][2]), p = std::atan2(n[j][1], n[j][0]);
    uvec v = crossp(w, n[j]);
    comp[j][0] = dot(v, south_at(t, p));
    comp[j][1] = dot(v, east_at(p));
  }
  for (auto [lon, lat] : {std::pair{27.0, 33.0}, {21.0, 30.0}, {40.0, 20.0}}) {
    uvec P = lonlat(lon, lat);
    fp::Nodal_Weights W;
    fp::DNodal_Functions_Sphere_B(7, n[0], n[1], n[2], P, W);
    double t = (90 - lat) * M_PI / 180, p = lon * M_PI / 180;
    uvec v = crossp(w, P);
    double want[2] = {dot(v, south_at(t, p)), dot(v, east_at(p))};
    for (int b = 0; b < 2; ++b) {
      double got = 0;
      for (int j = 0; j < 3; ++j)
        for (int a = 0; a < 2; ++a) got += W[j][a][b] * comp[j][a];
      EXPECT_NEAR(got, want[b], 1e-13) << lon << " " << lat << " " << b;
    }
    // Derivatives along colatitude and longitude, against central differences of the exact field.
    fp::Nodal_Derivatives D;
    fp::DNodal_Functions_Sphere(7, n[0], n[1], n[2], P, D);
    const double h = 1e-6;
    auto field = [&](double tt, double pp, int b) {
      uvec q = from_theta_phi(tt, pp), vq = crossp(w, q);
      return b == 0 ? dot(vq, south_at(tt, pp)) : dot(vq, east_at(pp));
    };
    for (int b = 0; b < 2; ++b) {
      double want_t = (field(t + h, p, b) - field(t - h, p, b)) / (2 * h);
      double want_p = (field(t, p + h, b) - field(t, p - h, b)) / (2 * h);
      double got_t = 0, got_p = 0;
      for (int j = 0; j < 3; ++j)
        for (int a = 0; a < 2; ++a) {
          got_t += D[j][a][b][0] * comp[j][a];
          got_p += D[j][a][b][1] * comp[j][a];
        }
      EXPECT_NEAR(got_t, want_t, 1e-8) << b;
      EXPECT_NEAR(got_p, want_p, 1e-8) << b;
    }
  }
}

TEST_F(Elements, AtANodeTheWeightsAreTheIdentity) {
  const uvec n[3] = {lonlat(20, 30), lonlat(35, 28), lonlat(27, 41)};
  for (int j = 0; j < 3; ++j) {
    fp::Nodal_Weights W;
    fp::DNodal_Functions_Sphere_B(100 + j, n[0], n[1], n[2], n[j], W);
    for (int i = 0; i < 3; ++i)
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) EXPECT_NEAR(W[i][a][b], i == j && a == b ? 1.0 : 0.0, 1e-14);
  }
}

TEST_F(Elements, TheCacheIsKeptByElementNumber) {
  const uvec n[3] = {lonlat(20, 30), lonlat(35, 28), lonlat(27, 41)};
  const uvec m[3] = {lonlat(0, 0), lonlat(10, 0), lonlat(0, 10)};
  fp::Nodal_Weights first, again;
  fp::DNodal_Functions_Sphere_B(5, n[0], n[1], n[2], n[1], first);
  // The same number with other nodes reuses the cached nodes: the answer is unchanged.
  fp::DNodal_Functions_Sphere_B(5, m[0], m[1], m[2], n[1], again);
  EXPECT_EQ(first, again);
  fp::DNodal_Functions_Sphere_B(6, m[0], m[1], m[2], n[1], again);
  EXPECT_NE(first, again);
}

TEST_F(Elements, ChordTriangleArea) {
  uvec x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  EXPECT_NEAR(fp::DChord_Triangle_Area(x, y, z), std::sqrt(3.0) / 2, 1e-15);
  expect_fatal([&] { fp::DChord_Triangle_Area(x, z, y); }, " ERROR: Spherical triangle has non-positive area.");
}

TEST_F(Elements, ThinPointsKeepsAWellSpreadShare) {
  std::vector<uvec> line;
  for (int i = 0; i < 10; ++i) line.push_back({static_cast<double>(i), 0, 0});
  struct Case {
    int N, thinner;
    std::vector<int> kept;
  } cases[] = {{10, 3, {0, 5, 9}},  // point 1, the farthest (9), then 5 (4 and 5 tie: the last wins)
               {10, 4, {0, 5, 9}},  // nint(2.5) = 3
               {10, 20, {0}},       // nint(0.5) = 1
               {10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
               {10, 5, {0, 9}}};
  for (const Case& c : cases) {
    std::vector<bool> keep;
    fp::DThin_Points(line, c.N, c.thinner, keep);
    std::vector<int> kept;
    for (int i = 0; i < c.N; ++i)
      if (keep[i]) kept.push_back(i);
    EXPECT_EQ(kept, c.kept) << c.thinner;
  }
  std::vector<bool> keep{false, true};
  fp::DThin_Points(line, 1, 3, keep);  // N = 1: untouched
  EXPECT_EQ(keep, (std::vector<bool>{false, true}));
  expect_fatal([&] { fp::DThin_Points(line, 10, 0, keep); }, " Error: thinner must be a positive integer.");
}

TEST_F(Elements, ParabolaCrossingsPointAndBezier) {
  struct Case {
    double f0, fm, f1, target;
    int count;
    double first, second;
  } cases[] = {{0, 0.5, 1, 0.25, 1, 0.25, 0},  // straight: the line through the end values
               {1, 0, 1, 0, 2, 0.5, 0.5},      // touching: counted twice
               {1, 0, 1, -1, 0, 0, 0},         // no crossing
               {0, 0, 0, 0, 0, 0, 0},          // flat
               {0, 1, 0, 0.75, 2, 0.75, 0.25}, // 4 s (1 - s) = 0.75: the root (-a - sqrt D) / 2b first
               {0, 1, 0, 0.0, 2, 1.0, 0.0},
               // f = 7 s - 6 s^2 = 0.5 at (7 - sqrt 37) / 12 in range, and (7 + sqrt 37) / 12 > 1 after it
               {0, 2, 1, 0.5, 1, (7 - std::sqrt(37.0)) / 12, (7 + std::sqrt(37.0)) / 12}};
  for (const Case& c : cases) {
    int count = -1;
    double a = -1, b = -1;
    fp::DParabola_Crossings(c.f0, c.fm, c.f1, c.target, count, a, b);
    EXPECT_EQ(count, c.count) << c.f0 << " " << c.fm << " " << c.f1 << " " << c.target;
    EXPECT_NEAR(a, c.first, 1e-14);
    EXPECT_NEAR(b, c.second, 1e-14);
  }
  double b[8];
  fp::DParabola_to_Bezier(0, 0, 1, 1, 2, 2, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  const double want[8] = {0, 0, 2.0 / 3, 2.0 / 3, 4.0 / 3, 4.0 / 3, 2, 2};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(b[i], want[i], 1e-15);
  // y = x^2 through (0, 0), (0.5, 0.25), (1, 1): at s = 0.5 the point (0.5, 0.25) heading atan(1).
  double x, y, angle;
  fp::DParabola_Point(0, 0, 0.5, 0.25, 1, 1, 0.5, x, y, angle);
  EXPECT_NEAR(x, 0.5, 1e-15);
  EXPECT_NEAR(y, 0.25, 1e-15);
  EXPECT_NEAR(angle, M_PI / 4, 1e-15);
  fp::DParabola_Point(1, 1, 1, 1, 1, 1, 0.3, x, y, angle);
  EXPECT_EQ(angle, 0.0);
}

}  // namespace
}  // namespace fp_contour_test
