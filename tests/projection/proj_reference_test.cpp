// The ten projections against PROJ's `proj` on a sphere of the same radius, and the
// forward-inverse round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "projection/mp.h"
#include "proj_runner.h"
#include "test_support.h"

namespace {

using mp::uvec;
using mp_test::LonLat;

constexpr double R = 6371000.0;
constexpr double d2r = 0.0174532925199433;

using mp_test::at;
using mp_test::bearing_deg;
using mp_test::oblique;
using mp_test::run_proj;

struct Case {
  std::string name;
  std::function<void()> setup;
  std::string proj;            // PROJ parameters on the same sphere
  std::vector<LonLat> points;  // inside the rind
  double beta_deg = 0;         // turn from the proj plane to ours (oblique cones)
  double round_trip = 1e-12;   // radians
};

std::vector<Case> cases() {
  std::vector<Case> c;
  // Mercator, normal, transverse and oblique.
  c.push_back({"Mercator normal", [] { mp::DSet_Mercator(R, at(20, 0), 1.5707963267949); },
               "+proj=merc +lon_0=20 +R=6371000",
               {{20, 0}, {65, 0}, {20, 60}, {-100, -50}, {170, 69}, {-150, 30}, {199, -69.9}}});
  c.push_back({"Mercator belt -90", [] { mp::DSet_Mercator(R, at(20, 0), -1.5707963267949); },
               "+proj=merc +lon_0=20 +R=6371000", {{20, 0}, {65, 10}, {-100, -50}, {170, 69}}});
  c.push_back({"Mercator transverse", [] { mp::DSet_Mercator(R, at(10, 45), 0.0); },
               "+proj=tmerc +lon_0=10 +lat_0=45 +R=6371000",
               {{10, 45}, {30, 60}, {-20, 10}, {50, -30}, {10, -80}, {170, 60}, {-30, 89}}});
  c.push_back({"Mercator oblique", [] { mp::DSet_Mercator(R, at(0, 30), 60 * d2r); },
               "+proj=omerc +lat_0=30 +lonc=0 +alpha=60 +R=6371000",
               {{0, 30}, {20, 40}, {-30, 10}, {60, 50}, {-10, -20}, {40, 70}}});
  c.push_back({"Mercator oblique belt 120", [] { mp::DSet_Mercator(R, at(-40, -25), 120 * d2r); },
               // The same great circle as alpha=120; PROJ rectifies alpha beyond 90 otherwise.
               "+proj=omerc +lat_0=-25 +lonc=-40 +alpha=-60 +R=6371000",
               {{-40, -25}, {-20, -40}, {-70, 0}, {0, -10}, {-50, -60}}});

  // Lambert conformal conic: secant, tangent, high centre, a gap too small for doubles.
  const uvec north{0, 0, 1};
  c.push_back({"LCC secant", [=] { mp::DSet_Lambert_Conformal_Conic(R, at(-100, 40), north, 20 * d2r); },
               "+proj=lcc +lon_0=-100 +lat_0=40 +lat_1=30 +lat_2=50 +R=6371000",
               {{-100, 40}, {-80, 30}, {-130, 55}, {-100, 0}, {-20, 60}, {-170, 10}, {-100, 84.9}}});
  c.push_back({"LCC tangent", [=] { mp::DSet_Lambert_Conformal_Conic(R, at(15, 30), north, 0.0); },
               "+proj=lcc +lon_0=15 +lat_0=30 +lat_1=30 +lat_2=30 +R=6371000",
               {{15, 30}, {40, 50}, {-10, 10}, {15, 74.9}, {100, 40}}});
  c.push_back({"LCC centre at 60", [=] { mp::DSet_Lambert_Conformal_Conic(R, at(10, 60), north, 10 * d2r); },
               "+proj=lcc +lon_0=10 +lat_0=60 +lat_1=55 +lat_2=65 +R=6371000",
               {{10, 60}, {30, 70}, {-20, 50}, {10, 90}, {150, 40}, {10, 5}}});
  c.push_back({"LCC gap 1e-16", [=] { mp::DSet_Lambert_Conformal_Conic(R, at(10, 40), north, 1e-16); },
               "+proj=lcc +lon_0=10 +lat_0=40 +lat_1=40 +lat_2=40 +R=6371000",
               {{10, 40}, {30, 50}, {-20, 20}}});
  c.push_back({"LCC gap 1e-13", [=] { mp::DSet_Lambert_Conformal_Conic(R, at(10, 40), north, 1e-13); },
               "+proj=lcc +lon_0=10 +lat_0=40 +lat_1=40 +lat_2=40 +R=6371000",
               {{10, 40}, {30, 50}, {-20, 20}}});
  {
    // Oblique cone: axis at (30 E, 70 N), centre (10 E, 40 N).
    double beta = bearing_deg(10, 40, 30, 70);
    c.push_back({"LCC oblique", [] { mp::DSet_Lambert_Conformal_Conic(R, at(10, 40), at(30, 70), 16 * d2r); },
                 oblique("lcc", 30, 70, 10, 40, 8),
                 {{10, 40}, {12, 41}, {-5, 30}, {30, 50}, {0, 60}, {40, 20}}, beta});
  }

  // Albers: secant, tangent, poleward parallel clamped to the pole.
  c.push_back({"Albers secant", [=] { mp::DSet_Albers_Equal_Area_Conic(R, at(-96, 37.5), north, 20 * d2r); },
               "+proj=aea +lon_0=-96 +lat_0=37.5 +lat_1=27.5 +lat_2=47.5 +R=6371000",
               {{-96, 37.5}, {-70, 30}, {-120, 50}, {-96, 5}, {-20, 60}, {-96, 82}}});
  c.push_back({"Albers tangent", [=] { mp::DSet_Albers_Equal_Area_Conic(R, at(40, 50), north, 0.0); },
               "+proj=aea +lon_0=40 +lat_0=50 +lat_1=50 +lat_2=50 +R=6371000",
               {{40, 50}, {60, 60}, {10, 30}, {40, 84}}});
  c.push_back({"Albers clamped", [=] { mp::DSet_Albers_Equal_Area_Conic(R, at(0, 60), north, 60.5 * d2r); },
               "+proj=aea +lon_0=0 +lat_0=60 +lat_1=29.75 +lat_2=90 +R=6371000",
               {{0, 60}, {20, 70}, {-30, 40}, {0, 90}, {100, 80}}});
  {
    double beta = bearing_deg(-60, -30, -20, -75);
    c.push_back({"Albers oblique",
                 [] { mp::DSet_Albers_Equal_Area_Conic(R, at(-60, -30), at(-20, -75), 12 * d2r); },
                 oblique("aea", -20, -75, -60, -30, 6), {{-60, -30}, {-50, -20}, {-70, -45}, {-30, -35}},
                 beta});
  }

  // Polyconic (its inverse converges to 1e-5 rad by design) and the geometric conic.
  c.push_back({"Polyconic", [=] { mp::DSet_Polyconic(R, at(-96, 30), north); },
               "+proj=poly +lon_0=-96 +lat_0=30 +R=6371000",
               {{-96, 30}, {-60, 40}, {-140, 10}, {-96, 80}, {-30, 60}, {-96, 5}},
               0, 1e-5});
  c.push_back({"Geometric conic", [=] { mp::DSet_Geometric_Conic(R, at(20, 45), north); },
               "+proj=pconic +lat_1=44.999999 +lat_2=45.000001 +lon_0=20 +lat_0=45 +R=6371000",
               {{20, 45}, {30, 50}, {0, 30}, {60, 60}, {20, 80}}});

  // Azimuthals: oblique and polar centres.
  struct Az {
    const char* name;
    void (*set)(double, const uvec&, mp::opt, mp::opt, mp::opt);
    const char* proj;
  };
  const Az az[] = {{"stere", mp::DSet_Stereographic, "+proj=stere +k_0=1"},
                   {"laea", mp::DSet_Lambert_Azimuthal_Equal_Area, "+proj=laea"},
                   {"aeqd", mp::DSet_Azimuthal_Equidistant, "+proj=aeqd"},
                   {"ortho", mp::DSet_Orthographic, "+proj=ortho"},
                   {"gnom", mp::DSet_Gnomonic, "+proj=gnom"}};
  struct Centre {
    double lon, lat;
    std::vector<LonLat> points;
  };
  const Centre centres[] = {
      {15, 50, {{15, 50}, {40, 60}, {-20, 30}, {15, 10}, {80, 70}, {-10, 75}}},
      {0, 90, {{0, 90}, {30, 60}, {-120, 40}, {180, 75}, {90, 30}}},
      {0, -90, {{0, -90}, {30, -60}, {-120, -40}, {170, -75}}},
      {0, 89.99, {{0, 89.99}, {30, 60}, {-120, 40}, {180, 75}}},
      {-120, -20, {{-120, -20}, {-100, -10}, {-150, -40}, {-120, 30}}},
  };
  for (const Az& a : az) {
    for (const Centre& ce : centres) {
      std::vector<LonLat> pts;
      for (const auto& p : ce.points) {
        // The gnomonic keeps 70 degrees about its centre, the orthographic its hemisphere.
        double cosd = std::sin(ce.lat * d2r) * std::sin(p[1] * d2r) +
                      std::cos(ce.lat * d2r) * std::cos(p[1] * d2r) * std::cos((p[0] - ce.lon) * d2r);
        if (std::string(a.name) == "gnom" && cosd < std::cos(55 * d2r)) continue;
        pts.push_back(p);
      }
      char buf[200];
      std::snprintf(buf, sizeof buf, "%s +lon_0=%g +lat_0=%g +R=6371000", a.proj, ce.lon, ce.lat);
      auto set = a.set;
      double lon = ce.lon, lat = ce.lat;
      c.push_back({std::string(a.name) + " at " + std::to_string(lon) + "," + std::to_string(lat),
                   [=] { set(R, at(lon, lat), {}, {}, {}); }, buf, pts});
    }
  }
  return c;
}

TEST(ProjReference, ForwardMatchesProjAndInverseRoundTrips) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.proj.empty()) << "could not build the PROJ parameters";
    mp::reset();
    c.setup();
    auto ref = run_proj(c.proj, c.points);
    ASSERT_EQ(ref.size(), c.points.size()) << "`proj " << c.proj << "` did not run";
    double cb = std::cos(c.beta_deg * d2r), sb = std::sin(c.beta_deg * d2r);
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "point " << c.points[i][0] << ", " << c.points[i][1]);
      uvec p = at(c.points[i][0], c.points[i][1]);
      ASSERT_NE(mp::DRind_Status(p), 'O');
      double x, y;
      mp::DL45_To_L3(p, x, y);
      double rx = cb * ref[i][0] + sb * ref[i][1];
      double ry = -sb * ref[i][0] + cb * ref[i][1];
      double tol = std::max(1e-3, 1e-6 * std::hypot(rx, ry));
      EXPECT_NEAR(x, rx, tol);
      EXPECT_NEAR(y, ry, tol);

      bool ok = false;
      uvec q{0, 0, 0};
      mp::DL3_To_L45(x, y, ok, q);
      EXPECT_TRUE(ok);
      if (ok) {
        EXPECT_LT(mp::DArc(p, q), c.round_trip);
      }
    }
  }
}

// Points beyond what an inverse accepts, and window-scan points beyond the polyconic's
// sheet (its arcsine argument above 1), come back not-ok.
TEST(ProjReference, InverseRefusals) {
  const uvec north{0, 0, 1};
  struct Refusal {
    const char* name;
    std::function<void()> setup;
    double x, y;  // in units of R
  };
  const Refusal table[] = {
      {"orthographic beyond R", [] { mp::DSet_Orthographic(R, at(0, 0)); }, 1.0001, 0},
      {"stereographic beyond 90", [] { mp::DSet_Stereographic(R, at(0, 0)); }, 2.1, 0},
      {"equal-area at 2R", [] { mp::DSet_Lambert_Azimuthal_Equal_Area(R, at(0, 0)); }, 0, 2.0},
      {"equidistant beyond 90", [] { mp::DSet_Azimuthal_Equidistant(R, at(0, 0)); }, 1.6, 0},
      {"Mercator Y 2R", [] { mp::DSet_Mercator(R, at(0, 0), 1.5707963267949); }, 0, 2.0},
      {"Mercator X 3.2R", [] { mp::DSet_Mercator(R, at(0, 0), 1.5707963267949); }, 3.2, 0},
      {"Mercator Y -900R", [] { mp::DSet_Mercator(R, at(0, 0), 1.5707963267949); }, 0, -900},
      {"Albers beyond", [=] { mp::DSet_Albers_Equal_Area_Conic(R, at(0, 40), north, 0.3); }, 0, -3},
      {"polyconic asin > 1", [=] { mp::DSet_Polyconic(R, at(0, 40), north); }, 3.0, 0.3},
      {"polyconic asin > 1 far", [=] { mp::DSet_Polyconic(R, at(0, 40), north); }, 50.0, 0.5},
      {"polyconic below equator", [=] { mp::DSet_Polyconic(R, at(0, 40), north); }, 0, -0.8},
      {"polyconic beyond pole", [=] { mp::DSet_Polyconic(R, at(0, 40), north); }, 0, 0.9},
      {"LCC in the far cap", [=] { mp::DSet_Lambert_Conformal_Conic(R, at(0, 20), north, 0.2); }, 0, -4},
  };
  for (const Refusal& r : table) {
    SCOPED_TRACE(r.name);
    mp::reset();
    r.setup();
    bool ok = true;
    uvec q{0, 0, 0};
    mp::DL3_To_L45(r.x * R, r.y * R, ok, q);
    EXPECT_FALSE(ok);
  }
  // Within metres of the polyconic's apex the iteration stops at once and the arcsine
  // argument X tan(phi) / R comes out far above 1 (100 for the first point).
  mp::reset();
  mp::DSet_Polyconic(R, at(0, 40), north);
  const double top = R * (1.5707963267949 - 40 * d2r);
  const double apex[][2] = {{1.0, top - 0.01}, {0.001, top - 0.001}, {10.0, top - 1.0}, {-100.0, top - 0.01}};
  for (const auto& xy : apex) {
    bool ok = true;
    uvec q{0, 0, 0};
    mp::DL3_To_L45(xy[0], xy[1], ok, q);
    EXPECT_FALSE(ok) << xy[0] << " " << xy[1] - top;
  }
}

// The polyconic inverse over a dense scan of a page-sized region: no trap, and every
// accepted point maps back to where it came from.
TEST(ProjReference, PolyconicWindowScan) {
  mp::reset();
  mp::DSet_Polyconic(R, at(-100, 45), {0, 0, 1});
  int accepted = 0;
  for (double x = -4.0; x <= 4.0; x += 0.05) {
    for (double y = -1.5; y <= 1.5; y += 0.05) {
      bool ok = false;
      uvec q{0, 0, 0};
      mp::DL3_To_L45(x * R, y * R, ok, q);
      if (!ok) continue;
      ++accepted;
      double fx, fy;
      mp::DL45_To_L3(q, fx, fy);
      EXPECT_NEAR(fx, x * R, 1e-4 * R) << x << " " << y;
      EXPECT_NEAR(fy, y * R, 1e-4 * R) << x << " " << y;
    }
  }
  EXPECT_GT(accepted, 100);
}

}  // namespace

namespace {

// Points on the polyconic's own equator lie in the region its rind removes, but callers
// may still project them (frame ticks, window scans): the forward formula takes its limit
// there instead of dividing 0 by 0, and agrees with `proj`.
TEST(ProjReference, PolyconicEquator) {
  mp::reset();
  mp::DSet_Polyconic(R, at(-96, 30), {0, 0, 1});
  // Exactly on the equator (z = 0), where tan(phi) is 0.
  std::vector<LonLat> points{{-96, 0}, {-60, 0}, {0, 0}, {-90, 0}};
  std::vector<uvec> exact{at(-96, 0), at(-60, 0), {1, 0, 0}, {0, -1, 0}};
  auto ref = run_proj("+proj=poly +lon_0=-96 +lat_0=30 +R=6371000", points);
  ASSERT_EQ(ref.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    double x, y;
    mp::DL45_To_L3(exact[i], x, y);
    EXPECT_NEAR(x, ref[i][0], 1e-3);
    EXPECT_NEAR(y, ref[i][1], 1e-3);
  }
}

}  // namespace
