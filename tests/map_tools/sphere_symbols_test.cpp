// Dip ticks and tensor symbols on the sphere, seen on an azimuthal equidistant map about
// the symbol's own point: there a point at arc d and azimuth a from the centre lies
// R d k points from it in that direction, and small figures keep their plane shape.
#include "overlay_fixture.h"

namespace mt_test {
namespace {

constexpr double pi = 3.14159265358979;

class Sphere_Symbols : public Overlay_Test {
 protected:
  double cx = 0, cy = 0;
  const double k = 2834.645688 / 1e6;  // points per metre
  const mp::uvec centre{1, 0, 0};      // (0, 0)
  void SetUp() override {
    Overlay_Test::SetUp();
    open_page();
    mp::DSet_Zoom(1e6, 0, 0, 0);
    mp::DSet_Azimuthal_Equidistant(R, centre);
    cx = ai::state().ai_window_center_x;
    cy = ai::state().ai_window_center_y;
  }
  // Page point at azimuth a, arc in points of symbol size (1 point = 352.7777 m here).
  std::array<double, 2> polar(double a, double points) const {
    const double arc = points * 1e6 * 0.0003527777 / R;
    return {cx + R * arc * k * std::sin(a), cy + R * arc * k * std::cos(a)};
  }
};

bool passes_near(const Path& p, const std::array<double, 2>& q, double tol) {
  for (const auto& r : p.points)
    if (dist(r, q[0], q[1]) < tol) return true;
  return false;
}

TEST_F(Sphere_Symbols, DipTicksMatchTheirPlaneShapes) {
  // Each style on the sphere at the centre, azimuth 30 degrees east of north, and the same
  // symbol in the plane at the window centre facing 60 degrees counter-clockwise from +x.
  const char styles[] = {'N', 'D', 'T', 'P', 'S', 'L', 'R'};
  for (char st : styles) {
    mt::DDipTick_on_Sphere(centre, 30 * mp::deg_to_rad, st, 8, 2);
    mt::DDipTick_in_Plane(1, cx, cy, 60 * mp::deg_to_rad, st, 8, 2);
  }
  Page_Body b = finish();
  std::size_t i = 0;
  for (char st : styles) {
    const int n = (st == 'L' || st == 'R') ? 2 : 1;
    for (int j = 0; j < n; ++j) {
      ASSERT_LT(i + n, b.paths.size() + 0);
      const Path& sphere = b.paths[i + j];
      const Path& plane = b.paths[i + n + j];
      EXPECT_EQ(sphere.paint, plane.paint) << st;
      for (const auto& q : plane.points)
        EXPECT_TRUE(passes_near(sphere, q, 0.12)) << st << " misses " << q[0] << " " << q[1];
    }
    i += 2 * n;
  }
  EXPECT_EQ(i, b.paths.size());
  expect_renders();
}

TEST_F(Sphere_Symbols, DipTickBlankAndUnknownStyles) {
  screen.clear();
  mt::DDipTick_on_Sphere(centre, 0, ' ', 6, 1);
  EXPECT_EQ(screen, "");
  mt::DDipTick_on_Sphere(centre, 0, 'd', 6, 1);
  EXPECT_NE(screen.find("ERROR: Illegal style_byte (d) to DDipTick_on_Sphere."), std::string::npos);
  EXPECT_NE(screen.find("No dip tick or movement sense will be displayed for this fault."),
            std::string::npos);
  Page_Body b = finish();
  EXPECT_TRUE(b.records.empty());
}

TEST_F(Sphere_Symbols, UniaxialStrainFromTheTable) {
  // e22 = -1 (east-west compression), axis 1 south: E = pi/2. With mode 0, size 40: L = 20
  // points. The thrust stroke runs north-south over 0.86 L; the diamonds' vertices lie at
  // the table's azimuths and arcs.
  mt::DStrain_on_Sphere(centre, 0, 0, -1, 1.0, 40, 0);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 3u);
  const double E = pi / 2, h = 1.5707963267949, L = 20;
  EXPECT_TRUE(passes_near(b.paths[0], polar(h - E, 0.86 * L), 0.08));
  EXPECT_TRUE(passes_near(b.paths[0], polar(-h - E, 0.86 * L), 0.08));
  EXPECT_EQ(b.paths[0].paint, "S");
  const std::array<double, 2> d1[] = {polar(h - E, L), polar(1.4093963267949 - E, 0.86 * L),
                                      polar(h - E, 0.72 * L), polar(1.7321963267949 - E, 0.86 * L)};
  const std::array<double, 2> d2[] = {polar(-h - E, L), polar(-1.7321963267949 - E, 0.86 * L),
                                      polar(-h - E, 0.72 * L), polar(-1.4093963267949 - E, 0.86 * L)};
  for (const auto& q : d1) EXPECT_TRUE(passes_near(b.paths[1], q, 0.08));
  for (const auto& q : d2) EXPECT_TRUE(passes_near(b.paths[2], q, 0.08));
  EXPECT_EQ(b.paths[1].paint, "f");
  EXPECT_EQ(b.paths[2].paint, "f");
  // North is up: the stroke is vertical on the page.
  EXPECT_NEAR(b.paths[0].points.front()[0], cx, 0.06);
  EXPECT_NEAR(b.paths[0].points.back()[0], cx, 0.06);
  expect_renders();
}

TEST_F(Sphere_Symbols, ShearAndExtensionOnTheSphere) {
  // Pure shear (e11 = -1 south-south, e22 = 1): the conjugate cross; isotropic extension:
  // the two bow-ties. Vertices as the table gives them, L = 20 points.
  mt::DStrain_on_Sphere(centre, -1, 0, 1, 1.0, 40, 0);
  mt::DStrain_on_Sphere(centre, 1, 0, 1, 1.0, 40, 0);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 4u);
  double e1, e2, E;
  mt::principal_axes(-1, 0, 1, e1, e2, E);
  const double c = 0.4331511312763395, L = 20;
  EXPECT_TRUE(passes_near(b.paths[0], polar(3.5747437848661296 - E, L), 0.08));
  EXPECT_TRUE(passes_near(b.paths[0], polar(c - E, L), 0.08));
  EXPECT_TRUE(passes_near(b.paths[1], polar(2.7084415223134504 - E, L), 0.08));
  EXPECT_TRUE(passes_near(b.paths[1], polar(-E - c, L), 0.08));
  // Isotropic: E = 0.
  for (double a : {1.3733963267949, -1.3733963267949, -1.7681963267949, 1.7681963267949})
    EXPECT_TRUE(passes_near(b.paths[2], polar(a, L), 0.08)) << a;
  for (double a : {2.94419265358979, 0.1974, -0.1974, 3.33899265358979})
    EXPECT_TRUE(passes_near(b.paths[3], polar(a, L), 0.08)) << a;
  EXPECT_EQ(b.paths[2].paint, "s");
  EXPECT_EQ(b.groups_opened, 2);
}

TEST_F(Sphere_Symbols, StrainChecks) {
  expect_fatal([&] { mt::DStrain_on_Sphere(centre, 1, 0, 0, 0, 10, 7); },
               " ERROR: Illegal mode012 =  7 for DStrain_on_Sphere.");
  expect_fatal([&] { mt::DStrain_on_Sphere(centre, 1, 0, 0, 0, 10, 2); },
               " ERROR: ref_e3_minus_e1_SI = 0.D0 in DStrain_on_Sphere.");
}

TEST_F(Sphere_Symbols, StressArrowsAndPressureCircle) {
  // s1 = -2 at azimuth 30 degrees (arrows pointing in), s2 = 1 at 120 degrees (pointing
  // out), pressure -3: ref 2, size 20: arm arcs of 10 and 5 points, a circle of 15.
  mt::DStress_on_Sphere(centre, 30 * mp::deg_to_rad, -2, 1, -3, 2, 20);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 9u);
  double rmin = 1e9, rmax = 0;
  for (const auto& q : b.paths[0].points) {
    rmin = std::min(rmin, dist(q, cx, cy));
    rmax = std::max(rmax, dist(q, cx, cy));
  }
  const double r15 = dist(polar(0, 15), cx, cy);
  EXPECT_NEAR(rmin, r15, 0.08);
  EXPECT_NEAR(rmax, r15, 0.08);
  EXPECT_EQ(b.paths[0].paint, "s");
  // Shafts: inward from 30 and 210 degrees, outward to 120 and 300.
  const double a30 = 30 * mp::deg_to_rad;
  const std::array<double, 2> tails[] = {polar(a30, 10), polar(a30 + pi, 10)};
  for (int i = 0; i < 2; ++i) {
    const Path& s = b.paths[1 + 2 * i];
    EXPECT_LT(dist(s.points.front(), tails[i][0], tails[i][1]), 0.08);
    EXPECT_LT(dist(s.points.back(), cx, cy), 0.08);
  }
  const std::array<double, 2> tips[] = {polar(a30 + pi / 2, 5), polar(a30 + pi / 2 + pi, 5)};
  for (int i = 0; i < 2; ++i) {
    const Path& s = b.paths[5 + 2 * i];
    EXPECT_LT(dist(s.points.front(), cx, cy), 0.08);
    EXPECT_LT(dist(s.points.back(), tips[i][0], tips[i][1]), 0.08);
  }
  EXPECT_EQ(b.groups_opened, 5);
  expect_renders();
}

TEST_F(Sphere_Symbols, SmallPressureMarkIsLeftOutAndHugeSymbolIsFatal) {
  // rp = 0.5 x 20 x 0.1 / 1 = 1 point: not drawn; the triangle for rp = 2 is.
  mt::DStress_on_Sphere(centre, 0, 0, 0, 0.1, 1, 20);
  mt::DStress_on_Sphere(centre, 0, 0, 0, 0.2, 1, 20);
  Page_Body b = finish();
  ASSERT_EQ(b.paths.size(), 1u);
  const std::array<double, 2> apex = polar(0, 2);
  EXPECT_LT(dist(b.paths[0].points.front(), apex[0], apex[1]), 0.08);
  EXPECT_EQ(b.groups_opened, 1);

  // At 1:1e6 a radian is 6371 km = 18060 points: an arm of 20000 points is fatal.
  ai::reset();
  open_page({}, "second.ai");
  expect_fatal([&] { mt::DStress_on_Sphere(centre, 0, -1, 0, 0, 1, 40000); },
               " ERROR: DStress_on_Sphere symbol size is   1.11E+00 radians.");
}

}  // namespace
}  // namespace mt_test
