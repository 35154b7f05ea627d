// Projection set-ups: frames, walls, seams, refusals, the user plane, the scale factor
// and the saved copy.
#include <gtest/gtest.h>

#include <cmath>

#include "projection/mp.h"
#include "test_support.h"

namespace {

using mp::uvec;
constexpr double d2r = 0.0174532925199433;
constexpr double R = 6371000.0;
const uvec north_pole{0, 0, 1};

using mp_test::at;

// Compares component by component, and a tolerance of 0 demands equal values. EXPECT rather than
// ASSERT lets one call report all three components.
void expect_vec(const uvec& a, const uvec& b, double tol = 1e-14) {
  EXPECT_NEAR(a[0], b[0], tol);
  EXPECT_NEAR(a[1], b[1], tol);
  EXPECT_NEAR(a[2], b[2], tol);
}

// The text written before the stop comes back from expect_stop and is searched for the message.
// The verdict is only returned, so each call has to sit inside EXPECT_TRUE or ASSERT_TRUE to
// count.
bool stops_with(std::function<void()> f, const char* message) {
  std::string screen = mp_test::expect_stop(f);
  return mp_test::shows(screen, message);
}

// s refers to the live state, so after each further set-up the same name shows the new frame. The
// axes form a right-handed set: c is the cross product of the projection point and b, for example
// (1,0,0) x (0,1,0) = (0,0,1).
TEST(Setup, MercatorFrames) {
  mp::reset();
  mp::DSet_Mercator(R, {1, 0, 0}, 1.5707963267949);
  const auto& s = mp::state();
  EXPECT_EQ(s.mp_projection_number, 1);
  EXPECT_EQ(s.mp_projection_name, "Mercator                      ");
  EXPECT_TRUE(s.mp_projection_set);
  expect_vec(s.mp_axis_b, {0, 1, 0});
  expect_vec(s.mp_axis_c, {0, 0, 1});
  EXPECT_TRUE(s.mp_has_seam);
  expect_vec(s.mp_seam_point, {0, 0, 1});
  // The seam runs from the North pole toward longitude 180.
  uvec pole, on_seam;
  // One radian from the pole along the seam bearing ends near latitude 32.7, where longitude is
  // well defined, unlike at the pole itself. The absolute value is taken because the same meridian
  // may come back as 180 or -180.
  mp::DTravel(s.mp_seam_bearing, s.mp_seam_point, 1.0, pole, on_seam);
  double lon, lat;
  mp::DL45_To_L7(on_seam, lon, lat);
  EXPECT_NEAR(std::fabs(lon), 180, 1e-9);
  // Polar caps above 69.98 degrees.
  EXPECT_EQ(mp::DRind_Status(at(50, 69.97)), 'I');
  // The two latitudes straddle the cap's edge. The seam's slit reaches about 0.1 degree either
  // side of longitude 180, so 180 is outside while 179.85, 0.15 degree away, is inside.
  EXPECT_EQ(mp::DRind_Status(at(50, 69.99)), 'O');
  EXPECT_EQ(mp::DRind_Status(at(180, 0)), 'O');
  EXPECT_EQ(mp::DRind_Status(at(179.85, 0)), 'I');

  // The opposite azimuth describes the same belt, and the frame must come out the same, not
  // mirrored.
  mp::DSet_Mercator(R, {1, 0, 0}, -1.5707963267949);
  expect_vec(s.mp_axis_b, {0, 1, 0});
  expect_vec(s.mp_axis_c, {0, 0, 1});
  // With azimuth 0 the belt follows the meridian: b points to the North pole and c = (1,0,0) x
  // (0,0,1) = (0,-1,0).
  mp::DSet_Mercator(R, {1, 0, 0}, 0.0);  // transverse
  expect_vec(s.mp_axis_b, {0, 0, 1});
  expect_vec(s.mp_axis_c, {0, -1, 0});
}

TEST(Setup, ConeRefusalsAndWalls) {
  mp::reset();
  const auto& s = mp::state();
  // Axis 79.9 degrees away is accepted, 80 refused (for every cone).
  mp::DSet_Polyconic(R, at(0, 10.1), north_pole);
  mp::DSet_Geometric_Conic(R, at(0, 10.1), north_pole);
  const char* far = " ERROR: Distance from projection point to pole of cone exceeds 80 degrees.";
  EXPECT_TRUE(stops_with([] { mp::DSet_Lambert_Conformal_Conic(R, at(0, 10), north_pole, 0.1); }, far));
  EXPECT_TRUE(stops_with([] { mp::DSet_Albers_Equal_Area_Conic(R, at(0, 10), north_pole, 0.1); }, far));
  EXPECT_TRUE(stops_with([] { mp::DSet_Polyconic(R, at(0, 10), north_pole); }, far));
  EXPECT_TRUE(stops_with([] { mp::DSet_Geometric_Conic(R, at(0, 10), north_pole); }, far));

  // The limit on the gap itself is 100 degrees: exactly 100 stops, 99.9 passes.
  EXPECT_TRUE(stops_with([] { mp::DSet_Lambert_Conformal_Conic(R, at(0, 40), north_pole, 100 * d2r); },
                         " ERROR: Excessive gap between standard parallels."));
  mp::DSet_Lambert_Conformal_Conic(R, at(0, 40), north_pole, 99.9 * d2r);

  // The parallels lie half the gap either side of the centre: 60 + 30.25 = 90.25 is a little over
  // the pole and still accepted, without a cap wall, while a gap of 62 gives 91 and stops.
  mp::DSet_Albers_Equal_Area_Conic(R, at(0, 60), north_pole, 60.5 * d2r);
  EXPECT_FALSE(s.mp_rind_1.active);
  EXPECT_EQ(s.mp_rind_count, 3);
  EXPECT_TRUE(stops_with([] { mp::DSet_Albers_Equal_Area_Conic(R, at(0, 60), north_pole, 62 * d2r); },
                         " ERROR: More poleward standard parallel has latitude over 90."));
  // Here the lower parallel is 30 - 29.75 = 0.25 degree, already too near the equator although not
  // on it.
  EXPECT_TRUE(stops_with([] { mp::DSet_Albers_Equal_Area_Conic(R, at(0, 30), north_pole, 59.5 * d2r); },
                         " ERROR: Neither standard parallel may be on equator."));
  mp::DSet_Albers_Equal_Area_Conic(R, at(0, 30), north_pole, 20 * d2r);
  EXPECT_TRUE(s.mp_rind_1.active);
  EXPECT_EQ(s.mp_rind_count, 4);
  // A wall's maxdot is the cosine of its angular distance from the wall's pole, so sin 75 = cos 15
  // means a cap of 15 degrees.
  EXPECT_NEAR(s.mp_rind_1.maxdot, std::sin(75 * d2r), 1e-13);
  // The Albers pole cap is at least 5 degrees.
  mp::DSet_Albers_Equal_Area_Conic(R, at(0, 50), north_pole, 20 * d2r);
  EXPECT_TRUE(s.mp_rind_1.active);
  // 1.4835 radians is 84.998 degrees, which leaves a cap of just over 5 degrees.
  EXPECT_NEAR(s.mp_rind_1.maxdot, std::sin(1.4835), 1e-15);

  mp::DSet_Lambert_Conformal_Conic(R, at(0, 50), north_pole, 10 * d2r);
  EXPECT_FALSE(s.mp_rind_1.active);
  EXPECT_EQ(s.mp_rind_count, 3);
  // A maxdot of 0 makes this wall a great circle, 90 degrees from its pole; with the centre at 30
  // it becomes a small circle 75 degrees from it.
  EXPECT_EQ(s.mp_rind_2.maxdot, 0.0);
  mp::DSet_Lambert_Conformal_Conic(R, at(0, 30), north_pole, 10 * d2r);
  EXPECT_TRUE(s.mp_rind_1.active);
  EXPECT_EQ(s.mp_rind_count, 4);
  EXPECT_NEAR(s.mp_rind_1.maxdot, std::sin(75 * d2r), 1e-13);  // cap of 15 degrees
  EXPECT_NEAR(s.mp_rind_2.maxdot, std::sin(15 * d2r), 1e-13);
  expect_vec(s.mp_seam_point, north_pole);

  EXPECT_TRUE(stops_with([] { mp::DSet_Orthographic(R, {0, 0, 0}); },
                         " ERROR: Cannot DMake_Uvec of (0.0D0, 0.0D0, 0.0D0)."));
  // This axis is parallel to the projection point but twice as long, so comparing components would
  // not find them equal. The stop speaks of a zero vector, which is what the cross product of
  // parallel vectors is.
  EXPECT_TRUE(stops_with([] { mp::DSet_Polyconic(R, north_pole, {0, 0, 2}); },
                         " ERROR: Cannot DMake_Uvec of (0.0D0, 0.0D0, 0.0D0)."));
}

// The test a caller makes first and the set-up agree on every cone, axis and gap: what
// cone_refusal takes sets up without a stop, what it refuses stops with its message. Axes
// on a grid of latitudes and longitudes about centres from pole to pole, including the
// centre itself, its antipode and a hair from it, and gaps past every limit.
TEST(Setup, ConeRefusalIsTheSetUpsOwnTest) {
  const double lats[] = {-90, -89.99, -85, -80, -45, -10, -9.9, 0, 10.1, 30, 60, 84.99, 85.1, 90};
  const double lons[] = {-180, -30, 0, 175, 180};
  const double gaps[] = {0, 1e-7, 10, 59.5, 60, 60.5, 62, 90, 100, 159, 170};
  int taken = 0, refused = 0;
  // The codes equal the projection numbers of the four cones. The last two take no gap, so they
  // run with gap 0 alone; otherwise the same case would repeat eleven times.
  for (int code = 2; code <= 5; ++code)
    for (double lat : lats)
      for (double axis_lat : lats)
        for (double axis_lon : lons)
          for (double gap : gaps) {
            if (code >= 4 && gap != 0) continue;
            const uvec point = at(175, lat), axis = at(axis_lon, axis_lat);
            // Asked before the reset below, so the answer must not depend on what the previous
            // combination left set. The copy in a string of its own outlives the set-up and
            // supplies the c_str used later.
            const std::string refusal(mp::cone_refusal(code, point, axis, gap * d2r));
            auto set_up = [&] {
              switch (code) {
                case 2: mp::DSet_Lambert_Conformal_Conic(R, point, axis, gap * d2r); break;
                case 3: mp::DSet_Albers_Equal_Area_Conic(R, point, axis, gap * d2r); break;
                case 4: mp::DSet_Polyconic(R, point, axis); break;
                default: mp::DSet_Geometric_Conic(R, point, axis); break;
              }
            };
            SCOPED_TRACE(testing::Message() << "code " << code << " centre (175, " << lat << ") axis (" << axis_lon
                                            << ", " << axis_lat << ") gap " << gap);
            mp::reset();
            if (refusal.empty()) {
              std::string screen;
              con::redirect("", &screen);
              bool stopped = false;
              try {
                set_up();
              } catch (const con::Stop&) {
                stopped = true;
              }
              // The screen is restored before the ASSERT, because a failed ASSERT leaves the test
              // at once and would keep the redirection in force for later tests.
              con::restore();
              ASSERT_FALSE(stopped) << screen;
              // A set-up can finish without a stop and still have divided by zero, so the
              // constants must be finite too.
              for (double c : mp::state().mp_projection_constants) ASSERT_TRUE(std::isfinite(c));
              ++taken;
            } else {
              ASSERT_TRUE(stops_with(set_up, refusal.c_str()));
              ++refused;
            }
          }
  // Both outcomes must occur often; a cone_refusal that gave one answer for everything would leave
  // half of the comparison untried.
  EXPECT_GT(taken, 1000);
  EXPECT_GT(refused, 1000);
}

// A Mercator map or a gnomonic one comes first on purpose: each leaves four walls, and the next
// set-up has to switch off the three it does not use.
TEST(Setup, AzimuthalsClearEarlierWalls) {
  mp::reset();
  const auto& s = mp::state();
  mp::DSet_Mercator(R, at(0, 0), 1.5707963267949);
  // This must be a copy: a reference into the state would later be compared with itself.
  uvec seam = s.mp_seam_point;
  mp::DSet_Orthographic(R, at(10, 10));
  EXPECT_FALSE(s.mp_has_seam);
  expect_vec(s.mp_seam_point, seam, 0);  // left as it was
  EXPECT_FALSE(s.mp_rind_1.active);
  EXPECT_TRUE(s.mp_rind_2.active);
  EXPECT_FALSE(s.mp_rind_3.active);
  EXPECT_FALSE(s.mp_rind_4.active);
  EXPECT_EQ(s.mp_rind_count, 1);
  // The one wall lies asin(0.01) = 0.57 degree beyond the limb, ten times as far as for the three
  // projections below.
  EXPECT_EQ(s.mp_rind_2.maxdot, 0.01);
  for (auto set : {mp::DSet_Stereographic, mp::DSet_Lambert_Azimuthal_Equal_Area, mp::DSet_Azimuthal_Equidistant}) {
    mp::DSet_Gnomonic(R, at(10, 10));
    EXPECT_EQ(s.mp_rind_count, 4);
    set(R, at(10, 10), {}, {}, {});
    EXPECT_FALSE(s.mp_rind_1.active || s.mp_rind_3.active || s.mp_rind_4.active);
    EXPECT_EQ(s.mp_rind_2.maxdot, 0.001);
    // Points more than about 90.06 degrees away are cut.
    EXPECT_EQ(mp::DRind_Status(at(10 + 180, -10 + 0)), 'O');
  }
}

// With user-plane arguments the projection point maps to the given (1000, 2000) instead of the
// origin, and the inverse must lead back to it. The arc limit of 1e-12 radian is about 6
// micrometres on the ground.
TEST(Setup, UserPlane) {
  mp::reset();
  const auto& s = mp::state();
  for (int number = 1; number <= 10; ++number) {
    SCOPED_TRACE(number);
    uvec p = at(12, 47);
    switch (number) {
      case 1: mp::DSet_Mercator(R, p, 1.2, 1000.0, 2000.0, 0.0); break;
      case 2: mp::DSet_Lambert_Conformal_Conic(R, p, north_pole, 0.3, 1000.0, 2000.0, 0.0); break;
      case 3: mp::DSet_Albers_Equal_Area_Conic(R, p, north_pole, 0.3, 1000.0, 2000.0, 0.0); break;
      case 4: mp::DSet_Polyconic(R, p, north_pole, 1000.0, 2000.0, 0.0); break;
      case 5: mp::DSet_Geometric_Conic(R, p, north_pole, 1000.0, 2000.0, 0.0); break;
      case 6: mp::DSet_Stereographic(R, p, 1000.0, 2000.0, 0.0); break;
      case 7: mp::DSet_Lambert_Azimuthal_Equal_Area(R, p, 1000.0, 2000.0, 0.0); break;
      case 8: mp::DSet_Azimuthal_Equidistant(R, p, 1000.0, 2000.0, 0.0); break;
      case 9: mp::DSet_Orthographic(R, p, 1000.0, 2000.0, 0.0); break;
      case 10: mp::DSet_Gnomonic(R, p, 1000.0, 2000.0, 0.0); break;
    }
    EXPECT_TRUE(s.mp_user_xy);
    double x, y;
    mp::DL45_To_L3(p, x, y);
    EXPECT_NEAR(x, 1000.0, 1e-6);
    EXPECT_NEAR(y, 2000.0, 1e-6);
    bool ok = false;
    uvec q;
    mp::DL3_To_L45(1000.0, 2000.0, ok, q);
    EXPECT_TRUE(ok);
    EXPECT_LT(mp::DArc(p, q), 1e-12);
  }
  // A turned user plane: +y at azimuth 90 degrees is east, so a point east of the centre
  // has user y > 0 and x near 0.
  mp::DSet_Azimuthal_Equidistant(R, at(0, 0), {}, {}, 1.5707963267949);
  double x, y;
  mp::DL45_To_L3(at(1, 0), x, y);
  EXPECT_NEAR(x, 0.0, 1e-6);
  EXPECT_NEAR(y, R * 1 * d2r, 1e-6);
  // Without user-plane arguments the plane is off again.
  mp::DSet_Azimuthal_Equidistant(R, at(0, 0));
  EXPECT_FALSE(s.mp_user_xy);
}

TEST(Setup, WorkedValues) {
  mp::reset();
  mp::DSet_Mercator(R, {1, 0, 0}, 1.5707963267949);
  double x, y;
  mp::DL45_To_L3(at(45, 0), x, y);
  EXPECT_NEAR(x, R * M_PI / 4, 1e-6);
  EXPECT_NEAR(y, 0.0, 1e-6);
  mp::DL45_To_L3(at(0, 60), x, y);
  EXPECT_NEAR(y, R * std::log(std::tan(75 * d2r)), 1e-6);
  EXPECT_NEAR(y / R, 1.3170, 5e-5);
  // Consecutive points stay on one sheet across the seam.
  mp::DL45_To_L3(at(-179, 0), at(179, 0), x, y);
  EXPECT_NEAR(x, R * 181 * d2r, 1e-6);
  mp::DL45_To_L3(at(179, 0), at(-179, 0), x, y);
  EXPECT_NEAR(x, -R * 181 * d2r, 1e-6);
  // The projection point goes to the origin in every projection.
  for (int number = 1; number <= 10; ++number) {
    uvec p = at(-70, 35);
    switch (number) {
      // The cones use a tilted axis at (-50, 70), so the origin is checked away from the simple
      // case of a polar axis.
      case 1: mp::DSet_Mercator(R, p, 0.4); break;
      case 2: mp::DSet_Lambert_Conformal_Conic(R, p, at(-50, 70), 0.3); break;
      case 3: mp::DSet_Albers_Equal_Area_Conic(R, p, at(-50, 70), 0.3); break;
      case 4: mp::DSet_Polyconic(R, p, at(-50, 70)); break;
      case 5: mp::DSet_Geometric_Conic(R, p, at(-50, 70)); break;
      case 6: mp::DSet_Stereographic(R, p); break;
      case 7: mp::DSet_Lambert_Azimuthal_Equal_Area(R, p); break;
      case 8: mp::DSet_Azimuthal_Equidistant(R, p); break;
      case 9: mp::DSet_Orthographic(R, p); break;
      case 10: mp::DSet_Gnomonic(R, p); break;
    }
    mp::DL45_To_L3(p, x, y);
    EXPECT_NEAR(x, 0.0, 1e-6) << number;
    EXPECT_NEAR(y, 0.0, 1e-6) << number;
  }
}

TEST(Setup, InverseScaleFactor) {
  mp::reset();
  mp::DSet_Stereographic(R, at(0, 0));
  EXPECT_NEAR(mp::DInverse_Scale_Factor(at(0, 0)), 1.0, 1e-15);
  // The stereographic scale is 2 / (1 + cos c); at c = 90 degrees it is 2, and its inverse 0.5.
  EXPECT_NEAR(mp::DInverse_Scale_Factor(at(90, 0)), 0.5, 1e-15);
  mp::DSet_Albers_Equal_Area_Conic(R, at(0, 40), north_pole, 0.3);
  // The parallels are near 31.4 and 48.6, so 60 N is off both, yet the Albers map reports exactly
  // 1.
  EXPECT_EQ(mp::DInverse_Scale_Factor(at(10, 60)), 1.0);
  mp::DSet_Mercator(R, at(0, 0), 1.5707963267949);
  // On a normal Mercator map the inverse scale is the cosine of latitude, here cos 60.
  EXPECT_NEAR(mp::DInverse_Scale_Factor(at(10, 60)), 0.5, 1e-14);
  // Lambert conformal: 1 on a standard parallel, the ratio of page to ground elsewhere
  // (checked against a finite difference of the projection itself along a meridian).
  mp::DSet_Lambert_Conformal_Conic(R, at(0, 40), north_pole, 20 * d2r);
  EXPECT_NEAR(mp::DInverse_Scale_Factor(at(5, 30)), 1.0, 1e-12);
  EXPECT_NEAR(mp::DInverse_Scale_Factor(at(5, 50)), 1.0, 1e-12);
  double x1, y1, x2, y2;
  mp::DL45_To_L3(at(0, 60 - 1e-4), x1, y1);
  mp::DL45_To_L3(at(0, 60 + 1e-4), x2, y2);
  // Page length over ground length for a step of 0.0002 degree, about 22 m, centred on 60 N. The
  // function returns ground over page, hence 1 / k below.
  double k = std::hypot(x2 - x1, y2 - y1) / (R * 2e-4 * d2r);
  EXPECT_NEAR(mp::DInverse_Scale_Factor(at(0, 60)), 1.0 / k, 1e-7);
}

TEST(Setup, SavedState) {
  mp::reset();
  // Both refusals need the fresh state: no zoom set yet, and nothing saved yet.
  EXPECT_TRUE(stops_with([] { mp::DSave_mp_State(); }, " ERROR: Must DSet_Zoom before DSave_mp_State"));
  EXPECT_TRUE(stops_with([] { mp::DRestore_mp_State(); },
                         " ERROR: Must CALL DSave_mp_State() before CALL DRestore_mp_State()"));
  mp::DSet_Zoom(1e6, 10, 20, 0.1);
  mp::DSet_Mercator(R, at(10, 0), 1.5707963267949, 5.0, 6.0, 0.2);
  mp::DSave_mp_State();
  EXPECT_TRUE(mp::state_saved());
  // A copy by value, the yardstick for both restores, since the live state is overwritten just
  // below.
  const mp::State first = mp::state();
  mp::DSet_Zoom(5e6);
  mp::DSet_Orthographic(R, at(100, 50));
  EXPECT_EQ(mp::state().mp_rind_count, 1);
  // The second pass shows that a restore does not use up the saved copy.
  for (int twice = 0; twice < 2; ++twice) {
    mp::DRestore_mp_State();
    const mp::State& s = mp::state();
    EXPECT_EQ(s.mp_projection_number, 1);
    EXPECT_EQ(s.mp_rind_count, 4);
    EXPECT_TRUE(s.mp_has_seam);
    EXPECT_TRUE(s.mp_rind_3.active);
    EXPECT_EQ(s.mp_scale_denominator, 1e6);
    EXPECT_EQ(s.mp_zoom_forward, first.mp_zoom_forward);
    EXPECT_EQ(s.mp_axis_c, first.mp_axis_c);
    EXPECT_EQ(s.mp_rind_corner, first.mp_rind_corner);
    EXPECT_EQ(s.mp_user_forward, first.mp_user_forward);
    double x, y;
    mp::DL45_To_L3(at(30, 20), x, y);
    double fx, fy;
    // The early copy is put in place of the live state for one projection and then taken out
    // again, so that the second pass still tests what DRestore_mp_State produced. Equal bits are
    // demanded, not closeness.
    mp::State live = mp::state();
    mp::state() = first;
    mp::DL45_To_L3(at(30, 20), fx, fy);
    mp::state() = live;
    EXPECT_EQ(x, fx);
    EXPECT_EQ(y, fy);
  }
}

// With no projection set, both directions stop. The forward message keeps the blanks that pad the
// stored name, the inverse one trims them, and both spellings are held fixed here.
TEST(Setup, UnsupportedProjection) {
  mp::reset();
  double x, y;
  EXPECT_TRUE(stops_with([&] { mp::DL45_To_L3({1, 0, 0}, x, y); },
                         " ERROR: Map projection [undefined                     ] is not supported."));
  bool ok;
  uvec q;
  EXPECT_TRUE(stops_with([&] { mp::DL3_To_L45(0, 0, ok, q); },
                         " ERROR: Map projection [undefined] is not supported."));
}

}  // namespace
