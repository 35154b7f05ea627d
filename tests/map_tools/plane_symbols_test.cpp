// Arrows, dip ticks and tensor symbols drawn on the page and on the map plane.
#include "overlay_fixture.h"

namespace mt_test {
namespace {

using Plane_Symbols = Overlay_Test;

using Pts = std::vector<std::array<double, 2>>;

void expect_points(const Path& p, const Pts& want, double tol, const char* what) {
  ASSERT_EQ(p.points.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_LT(dist(p.points[i], want[i][0], want[i][1]), tol)
        << what << " point " << i << ": " << p.points[i][0] << " " << p.points[i][1];
}

TEST_F(Plane_Symbols, ArrowOnThePage) {
  open_page();
  mt::DVector_in_Plane(1, 100, 100, 160, 100);
  mt::DVector_in_Plane(2, 300, 200, 300, 260);  // straight up, inside the window
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 4u);
  expect_points(b.paths[0], {{100, 100}, {160, 100}}, 1e-9, "shaft");
  // Head one sixth of the length back, two fifteenths of it wide.
  expect_points(b.paths[1], {{150, 104}, {160, 100}, {150, 96}}, 0.051, "head");
  EXPECT_EQ(b.paths[1].paint, "S");
  expect_points(b.paths[3], {{296, 250}, {300, 260}, {304, 250}}, 0.051, "upward head");
  EXPECT_EQ(b.groups_opened, 2);
  EXPECT_EQ(b.groups_closed, 2);
  expect_renders();
}

TEST_F(Plane_Symbols, ArrowOnTheMapPlaneHasItsScaledLength) {
  // 1:1e6, a 100 km arrow toward map +y, on a map turned 30 degrees: on the page it is
  // 100e3 m x 2834.645688 / 1e6 = 283.46 points long and points at 120 degrees.
  open_page();
  mp::DSet_Zoom(1e6, 0, 0, 30 * mp::deg_to_rad);
  mt::DVector_in_Plane(3, 0, -50e3, 0, 50e3);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 2u);
  const Path& s = b.paths[0];
  const double dx = s.points[1][0] - s.points[0][0], dy = s.points[1][1] - s.points[0][1];
  EXPECT_NEAR(std::hypot(dx, dy), 283.4645688, 0.08);
  EXPECT_NEAR(std::atan2(dy, dx) * mp::rad_to_deg, 120.0, 0.05);
  // The tip is the middle point of the head, 283.46 / 6 = 47.24 points from its ends'
  // midpoint.
  const Path& h = b.paths[1];
  EXPECT_LT(dist(h.points[1], s.points[1][0], s.points[1][1]), 0.01);
  const double mx = 0.5 * (h.points[0][0] + h.points[2][0]),
               my = 0.5 * (h.points[0][1] + h.points[2][1]);
  EXPECT_NEAR(std::hypot(mx - s.points[1][0], my - s.points[1][1]), 283.4645688 / 6, 0.08);
  EXPECT_NEAR(dist(h.points[0], h.points[2][0], h.points[2][1]), 283.4645688 * 2 / 15, 0.08);
}

TEST_F(Plane_Symbols, ArrowLevelMustBeAPlaneLevel) {
  open_page();
  expect_fatal([] { mt::DVector_in_Plane(4, 0, 0, 1, 1); },
               " ERROR: Illegal level =  4 for DVector_in_Plane.");
}

TEST_F(Plane_Symbols, DipTickStyles) {
  open_page();
  struct Case {
    char style;
    Pts first, second;
    const char* paint;
  };
  // Anchor (100, 100) facing up the page, size 6, offset 1 (the base at (100, 101)); the
  // hooks facing +x with size 10 and offset 2 (base at (102, 100)).
  const Case cases[] = {
      {'N', {{100, 101}, {100, 107}}, {}, "S"},
      {'D', {{103, 101}, {103, 107}, {97, 107}, {97, 101}, {103, 101}}, {}, "f"},
      {'T', {{103.462, 101}, {100, 107}, {96.538, 101}, {103.462, 101}}, {}, "s"},
      {'P', {{103.462, 101}, {100, 107}, {96.538, 101}, {103.462, 101}}, {}, "f"},
      {'S', {{103.462, 101}, {100, 107}, {96.538, 101}, {103.462, 101}}, {}, "f"},
      {'L', {{107, 95}, {107, 105}, {109, 103}}, {{93, 105}, {93, 95}, {91, 97}}, "S"},
      {'R', {{107, 105}, {107, 95}, {109, 97}}, {{93, 95}, {93, 105}, {91, 103}}, "S"},
  };
  for (const Case& c : cases) {
    if (c.style == 'L' || c.style == 'R')
      mt::DDipTick_in_Plane(1, 100, 100, 0.0, c.style, 10, 2);
    else
      mt::DDipTick_in_Plane(1, 100, 100, 1.5707963267949, c.style, 6, 1);
  }
  Page_Body b = finish();
  std::size_t k = 0;
  for (const Case& c : cases) {
    ASSERT_LT(k, b.paths.size());
    std::string what(1, c.style);
    // Closed paths may drop the repeated first point when written.
    Pts first = c.first;
    if (b.paths[k].points.size() + 1 == first.size()) first.pop_back();
    expect_points(b.paths[k], first, 0.051, what.c_str());
    EXPECT_EQ(b.paths[k].paint, c.paint) << what;
    ++k;
    if (!c.second.empty()) {
      expect_points(b.paths[k], c.second, 0.051, what.c_str());
      EXPECT_EQ(b.paths[k].paint, c.paint) << what;
      ++k;
    }
  }
  EXPECT_EQ(k, b.paths.size());
  EXPECT_EQ(b.groups_opened, 0);  // the caller groups
  expect_renders();
}

TEST_F(Plane_Symbols, DipTickOnTheMapPlaneScalesPointsToMetres) {
  // 6 points at 1:1e6 are 6 x 352.7777 = 2116.6662 m, which the zoom puts back at
  // 6 x 0.3527777 x 2.834645688 = 5.99999 points.
  open_page();
  mp::DSet_Zoom(1e6, 0, 0, 0);
  const ai::State& a = ai::state();
  mt::DDipTick_in_Plane(3, 0, 0, 0.0, 'N', 6, 2);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 1u);
  const double k = 0.3527777 * 2.834645688;
  expect_points(b.paths[0], {{a.ai_window_center_x + 2 * k, a.ai_window_center_y},
                             {a.ai_window_center_x + 8 * k, a.ai_window_center_y}},
                0.051, "N on level 3");
}

TEST_F(Plane_Symbols, DipTickRefusesBadLevelAndStyle) {
  open_page();
  expect_fatal([] { mt::DDipTick_in_Plane(0, 1, 1, 0, 'N', 6, 1); },
               " ERROR: Illegal level =  0 for DDipTick_in_Plane.");
  ai::reset();
  open_page({}, "second.ai");
  expect_fatal([] { mt::DDipTick_in_Plane(1, 1, 1, 0, 'n', 6, 1); },
               " ERROR: Illegal style_byte (n) to DDipTick_in_Plane.");
  ai::reset();
  open_page({}, "third.ai");
  expect_fatal([] { mt::DDipTick_in_Plane(1, 1, 1, 0, ' ', 6, 1); },
               " ERROR: Illegal style_byte ( ) to DDipTick_in_Plane.");
}

// ---- tensor symbols ---------------------------------------------------------------------

TEST_F(Plane_Symbols, PrincipalAxes) {
  struct Case {
    double a11, a12, a22, a1, a2, angle;
  };
  const Case cases[] = {
      {-1, 0, 0, -1, 0, 3.14159265358979},  // the a1 axis along x (either sense)
      {0, 0, -1, -1, 0, 1.5707963267949},   // along y
      {2, 0, 2, 2, 2, 0},                   // isotropic: angle 0
      // (0, 1; 1, 0): values -1 and 1, the a1 axis along (1, -1).
      {0, 1, 0, -1, 1, -0.785398163397448},
      // (3, 1; 1, 3) times 1e-200: values 2e-200 and 4e-200, a1 along (1, -1).
      {3e-200, 1e-200, 3e-200, 2e-200, 4e-200, -0.785398163397448},
  };
  for (const Case& c : cases) {
    double a1, a2, e;
    mt::principal_axes(c.a11, c.a12, c.a22, a1, a2, e);
    const double scale = std::max(std::fabs(c.a1), std::fabs(c.a2));
    EXPECT_NEAR(a1 / scale, c.a1 / scale, 1e-12) << c.a11 << " " << c.a12 << " " << c.a22;
    EXPECT_NEAR(a2 / scale, c.a2 / scale, 1e-12);
    // An axis, not a direction: compare modulo a half turn.
    const double d = std::remainder(e - c.angle, 3.14159265358979);
    EXPECT_NEAR(d, 0.0, 1e-9) << c.a11 << " " << c.a12 << " " << c.a22;
    EXPECT_GT(e, -3.14159265358979 - 1e-12);
    EXPECT_LE(e, 3.14159265358979 + 1e-12);
    // The a1 axis is an eigenvector: (A - a1) u = 0.
    const double ux = std::cos(e), uy = std::sin(e);
    EXPECT_NEAR(((c.a11 - a1) * ux + c.a12 * uy) / scale, 0.0, 1e-9);
    EXPECT_NEAR((c.a12 * ux + (c.a22 - a1) * uy) / scale, 0.0, 1e-9);
  }
}

TEST_F(Plane_Symbols, UniaxialCompressionIsAThrustAcrossX) {
  // e1 = -1 along x, e2 = 0, e3 = 1: M = 2, L = size / 2 = 20 points. The stroke runs along
  // y over 0.86 L each way; the diamonds stand on it with far corners at +-L.
  open_page();
  mt::DStrain_in_Plane(1, 200, 300, -1, 0, 0, 1.0, 40, 0);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 3u);
  EXPECT_EQ(b.paths[0].paint, "S");
  ASSERT_EQ(b.paths[0].points.size(), 2u);
  EXPECT_NEAR(b.paths[0].points[0][0], 200, 0.051);
  EXPECT_NEAR(std::fabs(b.paths[0].points[0][1] - 300), 17.2, 0.051);
  EXPECT_NEAR(b.paths[0].points[0][1] + b.paths[0].points[1][1], 600, 0.051);
  for (int i = 1; i <= 2; ++i) {
    const Path& d = b.paths[i];
    EXPECT_EQ(d.paint, "f");
    double far = 0, near = 1e9, cx = 0;
    for (const auto& q : d.points) {
      far = std::max(far, std::fabs(q[1] - 300));
      near = std::min(near, std::fabs(q[1] - 300));
      cx = std::max(cx, std::fabs(q[0] - 200));
    }
    EXPECT_NEAR(far, 20.0, 0.051);                       // corner at L
    EXPECT_NEAR(near, 20.0 - 0.4 * std::sqrt(2.0) * 20 / 2, 0.06);  // opposite corner
    EXPECT_NEAR(cx, 0.2 * 20 / std::sqrt(2.0), 0.06);     // half the other diagonal
  }
  EXPECT_EQ(b.groups_opened, 1);
}

TEST_F(Plane_Symbols, PureShearIsAConjugateCross) {
  // e11 = -1, e22 = 1: e3 = 0; strokes at +-0.4331511312763395 from x, each 20 points
  // long on either side of the point.
  open_page();
  mt::DStrain_in_Plane(1, 200, 300, -1, 0, 1, 1.0, 40, 0);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 2u);
  std::vector<double> angles;
  for (const Path& p : b.paths) {
    ASSERT_EQ(p.points.size(), 2u);
    EXPECT_EQ(p.paint, "S");
    EXPECT_NEAR(dist(p.points[0], 200, 300), 20.0, 0.051);
    EXPECT_NEAR(dist(p.points[1], 200, 300), 20.0, 0.051);
    double a = std::atan2(p.points[1][1] - p.points[0][1], p.points[1][0] - p.points[0][0]);
    angles.push_back(std::fabs(std::remainder(a, 3.14159265358979)));
  }
  EXPECT_NEAR(angles[0], 0.4331511312763395, 0.005);
  EXPECT_NEAR(angles[1], 0.4331511312763395, 0.005);
}

TEST_F(Plane_Symbols, IsotropicExtensionIsTwoBowTies) {
  // e11 = e22 = 1: E = 0, e3 = -2; bow-ties across x and across y, corners at L = 20.
  open_page();
  mt::DStrain_in_Plane(1, 200, 300, 1, 0, 1, 1.0, 40, 0);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 2u);
  // Across e1 (x): corners near the y axis at angles 90 +- 11.3 degrees.
  const double a1 = 1.7682, a2 = 1.3734;
  Pts first = {{200 + 20 * std::cos(a1), 300 + 20 * std::sin(a1)},
               {200 + 20 * std::cos(a2), 300 + 20 * std::sin(a2)},
               {200 - 20 * std::cos(a1), 300 - 20 * std::sin(a1)},
               {200 - 20 * std::cos(a2), 300 - 20 * std::sin(a2)}};
  Pts second = {{200 + 20 * std::cos(0.1974), 300 + 20 * std::sin(0.1974)},
                {200 + 20 * std::cos(-0.1974), 300 + 20 * std::sin(-0.1974)},
                {200 - 20 * std::cos(0.1974), 300 - 20 * std::sin(0.1974)},
                {200 - 20 * std::cos(-0.1974), 300 - 20 * std::sin(-0.1974)}};
  for (int i = 0; i < 2; ++i) {
    Pts want = i == 0 ? first : second;
    if (b.paths[i].points.size() == 5) want.push_back(want[0]);
    expect_points(b.paths[i], want, 0.051, i == 0 ? "across x" : "across y");
    EXPECT_EQ(b.paths[i].paint, "s");
  }
  expect_renders();
}

TEST_F(Plane_Symbols, StrainScalingModes) {
  // Pure shear with e2 = 3e-15: M = 6e-15. Mode 1 with ref 6e-15 gives L = size / 2 x 1;
  // mode 1 with ref 1.2e-14 half that; mode 2 with ref 2.4e-14 gives
  // sqrt(M / ref) x size / M x e2 = 0.5 x size / 2.
  struct Case {
    int mode;
    double ref, half;
  };
  const Case cases[] = {{0, 0, 20}, {1, 6e-15, 20}, {1, 1.2e-14, 10}, {2, 2.4e-14, 10}};
  open_page();
  for (const Case& c : cases) mt::DStrain_in_Plane(1, 200, 300, -3e-15, 0, 3e-15, c.ref, 40, c.mode);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 2 * std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_NEAR(dist(b.paths[2 * i].points[0], 200, 300), cases[i].half, 0.051) << i;
}

TEST_F(Plane_Symbols, StrainOnTheMapPlaneAndItsChecks) {
  open_page();
  mp::DSet_Zoom(1e6, 0, 0, 0);
  const ai::State& a = ai::state();
  mt::DStrain_in_Plane(3, 0, 0, -1, 0, 1, 1.0, 40, 0);
  mt::DStrain_in_Plane(1, 200, 300, 0, 0, 0, 1.0, 40, 0);  // zero: nothing, no group
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 2u);
  // 20 points -> 20 x 352.7777 m -> back to 20 x 0.3527777 x 2.834645688 points.
  EXPECT_NEAR(dist(b.paths[0].points[0], a.ai_window_center_x, a.ai_window_center_y),
              20 * 0.3527777 * 2.834645688, 0.051);
  EXPECT_EQ(b.groups_opened, 1);

  ai::reset();
  open_page({}, "second.ai");
  expect_fatal([] { mt::DStrain_in_Plane(1, 0, 0, 1, 0, 0, 0.0, 10, 3); },
               " ERROR: Illegal mode012 =  3 for DStrain_in_Plane.");
  expect_fatal([] { mt::DStrain_in_Plane(1, 0, 0, 1, 0, 0, 0.0, 10, -1); },
               " ERROR: Illegal mode012 = -1 for DStrain_in_Plane.");
  expect_fatal([] { mt::DStrain_in_Plane(1, 0, 0, 1, 0, 0, 0.0, 10, 1); },
               " ERROR: ref_e3_minus_e1_SI = 0. in DStrain_in_Plane.");
  expect_fatal([] { mt::DStrain_in_Plane(4, 0, 0, 1, 0, 0, 1.0, 10, 1); },
               " ERROR: Illegal level =  4 for DStrain_in_Plane.");
}

TEST_F(Plane_Symbols, StressArrowsAndPressureMark) {
  // s11 = -2 (compression along x), s22 = 1 (tension along y), pressure 1, ref 2, size 20:
  // arrows of 10 points pointing in along x, of 5 points pointing out along y, and a
  // triangle of radius 5.
  open_page();
  mt::DStress_in_Plane(1, 300, 300, -2, 0, 1, 1, 2, 20);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 9u);
  Pts tri = {{300, 305}, {295.67, 297.5}, {304.33, 297.5}, {300, 305}};
  if (b.paths[0].points.size() == 3) tri.pop_back();
  expect_points(b.paths[0], tri, 0.051, "pressure");
  EXPECT_EQ(b.paths[0].paint, "s");
  // Shafts (paths 1, 3, 5, 7): tails and tips.
  int inward = 0, outward = 0;
  for (int i = 1; i < 9; i += 2) {
    const Path& s = b.paths[i];
    const double len = dist(s.points[0], s.points[1][0], s.points[1][1]);
    if (dist(s.points[1], 300, 300) < 0.01) {
      ++inward;
      EXPECT_NEAR(len, 10, 0.051);
      EXPECT_NEAR(s.points[0][1], 300, 0.051);  // along x
    } else {
      ++outward;
      EXPECT_NEAR(len, 5, 0.051);
      EXPECT_NEAR(s.points[1][0], 300, 0.051);  // along y
    }
  }
  EXPECT_EQ(inward, 2);
  EXPECT_EQ(outward, 2);
  EXPECT_EQ(b.groups_opened, 5);  // the symbol and its four arrows
  expect_renders();
}

TEST_F(Plane_Symbols, StressMarkCircleAndEmptySymbol) {
  open_page();
  mt::DStress_in_Plane(1, 300, 300, 0, 0, 0, -1, 2, 20);  // a circle of radius 5
  mt::DStress_in_Plane(1, 300, 300, 0, 0, 0, 0, 2, 20);   // nothing: the group is taken back
  Page_Body b = finish();
  EXPECT_EQ(b.groups_opened, 1);
  ASSERT_EQ(b.paths.size(), 1u);
  double rmin = 1e9, rmax = 0;
  for (const auto& q : b.paths[0].points) {
    rmin = std::min(rmin, dist(q, 300, 300));
    rmax = std::max(rmax, dist(q, 300, 300));
  }
  EXPECT_NEAR(rmin, 5, 0.06);
  EXPECT_NEAR(rmax, 5, 0.06);
  EXPECT_EQ(b.paths[0].paint, "s");
}

TEST_F(Plane_Symbols, StressChecks) {
  open_page();
  expect_fatal([] { mt::DStress_in_Plane(0, 0, 0, 1, 0, 1, 1, 1, 10); },
               " ERROR: Illegal level =  0 for DStress_in_Plane.");
  ai::reset();
  open_page({}, "second.ai");
  expect_fatal([] { mt::DStress_in_Plane(1, 0, 0, 1, 0, 1, 1, 0, 10); },
               " ERROR: Reference stress ref = 0. in DStress_in_Plane.");
}

}  // namespace
}  // namespace mt_test
