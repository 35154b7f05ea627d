// Tensor symbols of any magnitude: strain rates and stresses scaled by a power of ten, with
// their reference scaled alike, draw the same symbol as the unscaled tensor, from 1E-300 to
// 1E300 (the sign tests multiply principal values, which alone would overflow or vanish);
// a reference tiny beside its tensor gives a symbol beyond any size, which is reported.
#include "overlay_fixture.h"

namespace mt_test {
namespace {

struct Tensor {
  double a11, a12, a22;
};
// Uniaxial compression, pure shear, isotropic extension, and two general tensors (one with
// e3 > 0, thrusts across both axes).
constexpr Tensor strains[] = {{-1, 0, 0}, {-1, 0, 1}, {1, 0, 1}, {-3, 1.5, 0.5}, {-1, 0.2, -2}};
constexpr Tensor stresses[] = {{-2, 0, 1}, {1, 0.5, -0.5}, {-1, -1, -3}};
constexpr double scales[] = {1e-300, 1e-200, 1e-155, 1e155, 1e200, 1e300};

class Scaled_Symbols : public Overlay_Test {
 protected:
  const mp::uvec centre{1, 0, 0};
  int pages = 0;

  // Every symbol of the table at one scale, on the page and on the sphere, as the page's
  // body records.
  std::vector<std::string> symbols_at(double f) {
    ai::reset();
    mp::reset();
    open_page({}, "scaled" + std::to_string(pages++) + ".ai");
    mp::DSet_Zoom(1e6, 0, 0, 0);
    mp::DSet_Azimuthal_Equidistant(R, centre);
    const double ref = 2 * f;
    double x = 60;
    for (const Tensor& t : strains) {
      for (int mode = 0; mode <= 2; ++mode) {
        mt::DStrain_in_Plane(1, x, 100 + 60 * mode, t.a11 * f, t.a12 * f, t.a22 * f, ref, 30, mode);
        mt::DStrain_in_Plane(3, (x - 400) * 352.7777, 60 * mode * 352.7777, t.a11 * f, t.a12 * f,
                             t.a22 * f, ref, 30, mode);
        mp::uvec p;
        mp::DL7_To_L45((x - 400) * 0.003, (mode - 1) * 0.6, p);
        mt::DStrain_on_Sphere(p, t.a11 * f, t.a12 * f, t.a22 * f, ref, 30, mode);
      }
      x += 60;
    }
    for (const Tensor& t : stresses) {
      mt::DStress_in_Plane(1, x, 420, t.a11 * f, t.a12 * f, t.a22 * f, t.a12 * f, ref, 20);
      mt::DStress_in_Plane(3, (x - 400) * 352.7777, -120 * 352.7777, t.a11 * f, t.a12 * f, t.a22 * f,
                           -t.a11 * f, ref, 20);
      mp::uvec p;
      mp::DL7_To_L45((x - 400) * 0.003, 1.2, p);
      mt::DStress_on_Sphere(p, t.a12, t.a11 * f, t.a22 * f, -3 * f, ref, 20);
      x += 60;
    }
    return finish().records;
  }
};

TEST_F(Scaled_Symbols, AnyMagnitudeDrawsTheSameSymbol) {
  const std::vector<std::string> unscaled = symbols_at(1.0);
  // The unscaled uniaxial compression of mode 0, by hand: a stroke along y of 0.86 x 15
  // points each way from (60, 100).
  ASSERT_GT(unscaled.size(), 100u);
  EXPECT_NE(std::find(unscaled.begin(), unscaled.end(), "  60.0   87.1 m"), unscaled.end());
  EXPECT_NE(std::find(unscaled.begin(), unscaled.end(), "  60.0  112.9 l"), unscaled.end());
  for (double f : scales) {
    SCOPED_TRACE(f);
    const std::vector<std::string> scaled = symbols_at(f);
    ASSERT_EQ(scaled.size(), unscaled.size());
    for (std::size_t i = 0; i < scaled.size(); ++i) EXPECT_EQ(scaled[i], unscaled[i]) << "record " << i;
  }
}

TEST_F(Scaled_Symbols, ReferenceTinyBesideTheTensorIsReported) {
  open_page();
  mp::DSet_Zoom(1e6, 0, 0, 0);
  mp::DSet_Azimuthal_Equidistant(R, centre);
  expect_fatal([] { mt::DStrain_in_Plane(1, 100, 100, -1e300, 0, 1e300, 1e-300, 30, 1); },
               " ERROR: The DStrain_in_Plane symbol is too large to draw.");
  ai::reset();
  open_page({}, "second.ai");
  expect_fatal([&] { mt::DStrain_on_Sphere(centre, -1e300, 0, 0, 1e-300, 30, 2); },
               " ERROR: The DStrain_on_Sphere symbol is too large to draw.");
  ai::reset();
  open_page({}, "third.ai");
  expect_fatal([] { mt::DStress_in_Plane(1, 100, 100, -1e300, 0, 0, 0, 1e-300, 20); },
               " ERROR: The DStress_in_Plane symbol is too large to draw.");
  ai::reset();
  open_page({}, "fourth.ai");
  expect_fatal([&] { mt::DStress_on_Sphere(centre, 0, -1e300, 0, 0, 1e-300, 20); },
               " ERROR: DStress_on_Sphere symbol size is   Infinity radians.");
}

}  // namespace
}  // namespace mt_test
