// Contouring at the edges of its input: fields near the ends of the double range drawn as
// their unit-sized copies, nodes that span no spherical triangle refused for what they are,
// and illegal groups refused alike by the 3-node and 6-node routines.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <set>

#include "tests/field_plots/contour_fixture.h"
#include "tests/field_plots/sphere_vectors.h"

namespace fp_contour_test {
namespace {

using mp::uvec;

// A field of every contouring routine, with its values (or velocity components) given as
// unit-sized numbers times a factor; the interval and the mid value scale with it.
struct Field_Case {
  const char* routine;
  double factor;
};

class Extremes : public Contour_Page {
 protected:
  double rmin = 1e30, rmax = -1e30;

  // Draws the case on a fresh page `name` and reads back its paths.
  std::vector<Written_Path> draw(const std::string& name, const Field_Case& c, double factor) {
    ai::reset();
    mp::reset();
    fs::remove(path(name));
    EXPECT_TRUE(test_common::begin_page(path(name)));
    const double k = factor;
    const std::string r = c.routine;
    rmin = std::numeric_limits<double>::infinity(), rmax = -rmin;
    if (r == "plane") {
      plane_zoom();
      fp::DContour_3Node_Scalar_in_Plane(-200, -150, 220, -120, 10, 200, 0.93 * k, -0.71 * k, 0.12 * k, rmin, rmax,
                                         0.1 * k, 0.05 * k, false, 0);
    } else if (r == "sphere" || r == "velocity") {
      mp::DSet_Zoom(1.2e7);
      mp::DSet_Orthographic(6371000, lonlat(1.3, 1.3));
      if (r == "sphere")
        fp::DContour_3Node_Scalar_on_Sphere(lonlat(0, 0), lonlat(4, 0), lonlat(0, 4), 0.93 * k, -0.71 * k, 0.12 * k,
                                            rmin, rmax, 0.1 * k, 0.05 * k, false, 0);
      else
        fp::Contour_3Node_Sphere_Velocity(lonlat(0, 0), lonlat(4, 0), lonlat(0, 4), 0.5 * k, 0.5 * k, -0.5 * k, 0,
                                          0, -0.5 * k, rmin, rmax, 0.05 * k, 0.25 * k, false, 0);
    } else {
      plane_zoom();
      const std::array<double, 12> xy{-250, -200, 260, -180, -20, 240, 10, -230, 150, 50, -160, 40};
      const std::array<double, 6> v{0.9 * k, -0.2 * k, 0.4 * k, 0.1 * k, -0.6 * k, 0.7 * k};
      fp::DContour_6Node_Scalar_in_Plane(xy, v, rmin, rmax, 0.1 * k, 0.05 * k, false, false, 0);
    }
    ai::DEnd_Page();
    return paths_of(read_records(path(name)));
  }
};

// Squares and differences of large values overflow, and those of small ones underflow to
// zero (the traps flush what falls below the normal doubles): drawn as they stand they
// trapped (6-node fields below 1e-154, velocity fields near 1e100), came out as one band,
// were left mostly white (velocity fields below 1e-153) or stopped with a false "Space
// exhausted" (1e-155). Each is drawn as the same field at unit size is: the same paths in
// the same colours (to the 0.1 point the page is written in), no message, and its range
// the unit range times the factor. Powers of two give the very same page.
TEST_F(Extremes, FieldsNearTheEndsOfTheDoubleRangeDrawAsTheirUnitCopies) {
  const Field_Case cases[] = {
      {"plane", 1e308},       {"plane", 0x1p1000},     {"plane", 1e-300},      {"plane", 0x1p-1000},
      {"sphere", 1e308},      {"sphere", 0x1p1000},    {"sphere", 1e-300},     {"sphere", 0x1p-1000},
      {"six", 1e300},         {"six", 0x1p1000},       {"six", 1e307},         {"six", 1e100},
      {"six", 1e-100},        {"six", 1e-154},         {"six", 1e-155},        {"six", 1e-300},
      {"six", 0x1p-1000},     {"velocity", 1e50},      {"velocity", 1e100},    {"velocity", 1e200},
      {"velocity", 1e300},    {"velocity", 0x1p1000},  {"velocity", 1e-50},    {"velocity", 1e-100},
      {"velocity", 1e-153},   {"velocity", 1e-155},    {"velocity", 1e-300},   {"velocity", 0x1p-1000},
  };
  for (const Field_Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.routine << " x " << c.factor);
    screen.clear();
    const std::vector<Written_Path> unit = draw("unit.ai", c, 1);
    const double unit_min = rmin, unit_max = rmax;
    const std::vector<Written_Path> large = draw("large.ai", c, c.factor);
    EXPECT_FALSE(shows(screen, "ERROR")) << screen;
    EXPECT_NEAR(rmin / c.factor, unit_min, 1e-12);
    EXPECT_NEAR(rmax / c.factor, unit_max, 1e-12);
    std::set<std::string> fills;
    ASSERT_EQ(large.size(), unit.size());
    for (std::size_t i = 0; i < unit.size(); ++i) {
      EXPECT_EQ(large[i].paint, unit[i].paint) << i;
      EXPECT_EQ(large[i].fill, unit[i].fill) << i;
      EXPECT_EQ(large[i].stroke, unit[i].stroke) << i;
      ASSERT_EQ(large[i].points.size(), unit[i].points.size()) << i;
      for (std::size_t j = 0; j < unit[i].points.size(); ++j)
        for (int x = 0; x < 2; ++x) EXPECT_NEAR(large[i].points[j][x], unit[i].points[j][x], 0.11) << i << " " << j;
      if (unit[i].filled()) fills.insert(unit[i].fill);
    }
    EXPECT_GE(fills.size(), 8u);  // about ten bands, not one
  }
}

// Speeds far above the interval: a side is walked only over the levels its speed can reach,
// so a field of 1e7 mm/a in steps of 1 draws at once, where every level from the first was
// tried; a field of 5e80 in steps of 0.1 crosses more levels than any drawing can take and
// is refused, where the walk went on for ever.
TEST_F(Extremes, VelocitiesFarAboveTheirIntervalDrawOrAreRefused) {
  ai::reset();
  mp::reset();
  ASSERT_TRUE(test_common::begin_page(path("far_above.ai")));
  rmin = std::numeric_limits<double>::infinity(), rmax = -rmin;
  // One direction on an element of a few metres (whose nodes' frames turn by a hair):
  // speeds 1e7 + 2, 1e7 + 5 and 1e7 + 7.5 at the nodes.
  mp::DSet_Zoom(1e3);
  mp::DSet_Orthographic(6371000, lonlat(0.00002, 0.00002));
  const uvec a = lonlat(0, 0), b = lonlat(0.00005, 0), c = lonlat(0, 0.00005);
  try {
    fp::Contour_3Node_Sphere_Velocity(a, b, c, -(1e7 + 2), 0, -(1e7 + 5), 0, -(1e7 + 7.5), 0, rmin, rmax, 1, 1e7,
                                      false, 0);
  } catch (...) {
    FAIL() << screen;
  }
  EXPECT_EQ(screen.find("ERROR"), std::string::npos) << screen;
  EXPECT_NEAR(rmin, 1e7 + 2, 1e-3);
  EXPECT_NEAR(rmax, 1e7 + 7.5, 1e-3);
  expect_fatal(
      [&] {
        fp::Contour_3Node_Sphere_Velocity(lonlat(0, 0), lonlat(4, 0), lonlat(0, 4), 5e80, 1e80, 4e80, -2e80, 6e80, 0,
                                          rmin, rmax, 0.1, 0, false, 0);
      },
      " ERROR: Contour interval is too small: more than 100000 levels cross one triangle in "
      "Contour_3Node_Sphere_Velocity.");
  ai::DEnd_Page();
  // the bands between the levels 1e7 + 3 .. 1e7 + 7, and the lines on them
  EXPECT_GE(paths_of(read_records(path("far_above.ai"))).size(), 5u);
}

// Nodes that span no triangle on the sphere (three on one great circle, two at one place)
// are refused as such by every routine that takes the plane of the nodes; nodes running the
// other way are still refused as clockwise.
TEST_F(Extremes, NodesOnOneGreatCircleAreRefusedForWhatTheyAre) {
  mp::DSet_Zoom(1.2e7);
  mp::DSet_Orthographic(6371000, lonlat(1, 1));
  const std::string great = " ERROR: 3 nodes sent to DSet_Sphere_2_Plane lie on one great circle.";
  const std::string clockwise = " ERROR: 3 nodes sent to DSet_Sphere_2_Plane not in counterclockwise order.";
  struct Case {
    uvec a, b, c;
    const std::string& message;
  } cases[] = {
      {lonlat(0, 0), lonlat(4, 0), lonlat(8, 0), great},      // along the equator
      {lonlat(8, 0), lonlat(4, 0), lonlat(0, 0), great},      // the other way
      {lonlat(10, -3), lonlat(10, 1), lonlat(10, 5), great},  // along a meridian
      {lonlat(0, 0), lonlat(30, 40), lonlat(210, -40), great},  // through an antipode
      {lonlat(0, 0), lonlat(4, 0), lonlat(4, 0), great},      // two nodes at one place
      {lonlat(0, 0), lonlat(0, 4), lonlat(4, 0), clockwise},
  };
  int element = 500;
  for (const Case& c : cases) {
    const std::function<void()> calls[] = {
        [&] {
          uvec n, north, east;
          double d;
          fp::DSet_Sphere_2_Plane(c.a, c.b, c.c, n, d, north, east);
        },
        [&] { fp::DContour_3Node_Scalar_on_Sphere(c.a, c.b, c.c, 1, 2, 3, rmin, rmax, 1, 0, false, 0); },
        [&] { fp::Contour_3Node_Sphere_Velocity(c.a, c.b, c.c, 1, 2, 3, 1, 0, 2, rmin, rmax, 0.5, 0, false, 0); },
        [&] {
          char status;
          double s1, s2, s3;
          fp::DSphere_Triangle_s123(++element, c.a, c.b, c.c, lonlat(1, 1), status, s1, s2, s3);
        },
    };
    for (const auto& call : calls) {
      expect_fatal(call, c.message);
      EXPECT_FALSE(shows(screen, "DMake_Uvec")) << screen;
    }
  }
  EXPECT_EQ(rmin, 1e30);
  EXPECT_EQ(rmax, -1e30);
}

// A group other than 0, 1 or 2 is refused by the 6-node routine as by the 3-node ones:
// the same message, after the interval's check, before anything is drawn or widened.
TEST_F(Extremes, IllegalGroupsAreRefusedAlikeByThe3NodeAnd6NodeRoutines) {
  plane_zoom();
  mp::DSet_Orthographic(6371000, lonlat(1, 1));
  const std::array<double, 12> xy{-250, -200, 260, -180, -20, 240, 10, -230, 150, 50, -160, 40};
  const std::array<double, 6> v{0.9, -0.2, 0.4, 0.1, -0.6, 0.7};
  struct Case {
    int group;
    const char* shown;  // the group as I5
  } cases[] = {{-1, "   -1"}, {3, "    3"}, {7, "    7"}, {99999, "99999"}, {INT_MIN, "*****"}};
  for (const Case& c : cases) {
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"DContour_3Node_Scalar_in_Plane",
         [&] { fp::DContour_3Node_Scalar_in_Plane(0, 0, 100, 0, 0, 100, 1, 2, 3, rmin, rmax, 1, 0, false, c.group); }},
        {"DContour_3Node_Scalar_on_Sphere",
         [&] {
           fp::DContour_3Node_Scalar_on_Sphere(lonlat(0, 0), lonlat(2, 0), lonlat(0, 2), 1, 2, 3, rmin, rmax, 1, 0,
                                               false, c.group);
         }},
        {"DContour_6Node_Scalar_in_Plane",
         [&] { fp::DContour_6Node_Scalar_in_Plane(xy, v, rmin, rmax, 0.1, 0, false, false, c.group); }},
    };
    for (const auto& [routine, call] : calls) {
      expect_fatal(call, std::string(" ERROR: Illegal group = ") + c.shown + " to " + routine + ".");
    }
  }
  // The interval is checked first, in both.
  expect_fatal([&] { fp::DContour_3Node_Scalar_in_Plane(0, 0, 100, 0, 0, 100, 1, 2, 3, rmin, rmax, 0, 0, false, 9); },
               " ERROR: Positive contour interval required for DContour_3Node_Scalar_in_Plane.");
  expect_fatal([&] { fp::DContour_6Node_Scalar_in_Plane(xy, v, rmin, rmax, 0, 0, false, false, 9); },
               " ERROR: Input parameter contour_interval must be positive");
  EXPECT_EQ(rmin, 1e30);
  EXPECT_EQ(rmax, -1e30);
  EXPECT_TRUE(finish().empty());
}

}  // namespace
}  // namespace fp_contour_test
