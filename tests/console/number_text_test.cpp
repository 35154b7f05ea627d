// Number texts of 8, 9 and 10 characters, and the small numeric helpers.

#include <cmath>
#include <string>

#include "console_fixture.h"

namespace {

// Runs tables of numbers through the three fixed-width formatters and the small numeric helpers
// and compares the results with expectations written out in the rows. The text tests share one
// loop, which takes the formatter as a plain function pointer together with its width and pads the
// expected text on the left, so the justification is compared as well as the digits. Many rows sit
// on both sides of a point where rounding, a minus sign or one more digit forces another notation.
// The integer, angle and axes tests carry their own case structs and loops.
struct Text_Case {
  double x;
  const char* text;  // right-justified in the routine's width
};

void check(std::string (*f)(double), int width, std::initializer_list<Text_Case> cases) {
  for (const Text_Case& c : cases) {
    // A row's text must be no longer than width, because the subtraction is unsigned and would
    // wrap to a huge count. With width 10, "1235" gets six blanks in front.
    std::string expected = std::string(width - std::string_view(c.text).size(), ' ') + c.text;
    EXPECT_EQ(f(c.x), expected) << "x = " << c.x << " width " << width;
  }
}

TEST(NumberText, TenCharacters) {
  check(con::DNumber_to_10Chars, 10,
        {
            {0, "0"},
            {-0.0, "0"},
            {1234.5678, "1235"},
            {0.5, "0.5"},
            {-2.71828, "-2.718"},
            {12345, "12350"},
            {0.000123456, "0.0001235"},
            {999999999, "1000000000"},  // the carry still fits
            {999999999.4, "1000000000"},
            {999999999.5, "1E9"},
            {-99999999, "-100000000"},
            {-99999999.5, "-1E8"},
            {1.0E10, "1E10"},
            {1.5E-6, "1.5E-6"},
            {-3.0E12, "-3E12"},
            {1.0E-5, "0.00001"},
            {0.9999E-5, "9.999E-6"},
            {-0.0001, "-0.0001"},
            {-0.00009, "-9E-5"},
            {-0.5, "-0.5"},
            {0.0123456, "0.01235"},
            {100, "100"},
            {-7, "-7"},
            {1.0E100, "1E100"},
            {-1.234E-100, "-1.23E-100"},
            {9.9996E99, "1E100"},
            {1.2346E-300, "1.235E-300"},
        });
}

TEST(NumberText, NineCharacters) {
  // Three significant digits remain. 999499999 rounds down to 999000000 and fills the nine places,
  // while 999500000 would need ten and goes to 1E9.
  check(con::DNumber_to_9Chars, 9,
        {
            {0, "0"},
            {12345, "12300"},
            {0.0153, "0.0153"},
            {-0.00012345, "-0.000123"},
            {123456789, "123000000"},
            {999499999, "999000000"},
            {999500000, "1E9"},  // would round to ten digits
            {999999999, "1E9"},
            {-99949999, "-99900000"},
            {-99950000, "-1E8"},  // would lose its sign
            {-99999999, "-1E8"},
            {1.0E-5, "0.00001"},
            {2.5E-7, "2.5E-7"},
            {-1.0E-100, "-1E-100"},
            {-1.234E-100, "-1.2E-100"},
        });
}

TEST(NumberText, EightCharacters) {
  // Two significant digits remain, or one where an exponent needs the room: -1.6E-100 would take
  // nine characters, so -2E-100 is expected.
  check(con::DNumber_to_8Chars, 8,
        {
            {0, "0"},
            {12345, "12000"},
            {0.0153, "0.015"},
            {-0.00012, "-0.00012"},  // all eight characters used
            {2.5E-7, "2.5E-7"},
            {1.0E10, "1E10"},
            {9.96, "10"},
            {99499999, "99000000"},
            {99500000, "1E8"},  // would round to nine digits
            {99999999, "1E8"},
            {99999999.5, "1E8"},
            {-9949999, "-9900000"},
            {-9950000, "-1E7"},  // would lose its sign
            {-9999999, "-1E7"},
            {-9999999.5, "-1E7"},
            {1.5E-5, "0.000015"},
            {-0.00009, "-9E-5"},
            {1.0E100, "1E100"},
            {-1.6E-100, "-2E-100"},
            {-1.4E-100, "-1E-100"},
        });
}

TEST(Numeric, FloorAndCeiling) {
  struct Case {
    double x;
    int floor, ceiling;
  } cases[] = {
      {-2.5, -3, -2}, {-2.0, -2, -2}, {2.7, 2, 3},   {2.1, 2, 3},  {2.0, 2, 2},
      {-2.7, -3, -2}, {0.0, 0, 0},    {-0.3, -1, 0}, {0.3, 0, 1},
      {2147483647.0, 2147483647, 2147483647}, {-2147483648.0, -2147483647 - 1, -2147483647 - 1},
      {1.0E12, 2147483647, 2147483647},  // held at the limits
  };
  // Negative rows tell a true floor from a cast: -2.5 must give -3 and -2, where a cast gives -2
  // for both.
  for (const Case& c : cases) {
    EXPECT_EQ(con::DFloor_Int(c.x), c.floor) << c.x;
    EXPECT_EQ(con::DCeiling_Int(c.x), c.ceiling) << c.x;
  }
}

TEST(Numeric, SafeAtan2) {
  const double pi = 3.14159265358979323846;
  struct Case {
    double y, x, angle;
  } cases[] = {{0, 0, 0}, {0, -1, pi}, {1, 0, pi / 2}, {-1, -1, -3 * pi / 4}, {0, 1, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(con::DSafe_Atan2(c.y, c.x), c.angle) << c.y << "," << c.x;
}

TEST(Numeric, PrincipalAxes) {
  const double r = std::sqrt(0.5);
  struct Case {
    double a11, a12, a22;
    // Eigenvalues come in ascending order. Where they differ, v1 is v2 turned +90 degrees, which
    // fixes the signs; for 3, 1, 3 they are 3 - 1 = 2 and 3 + 1 = 4, the latter along (r, r).
    double l1, l2, v1x, v1y, v2x, v2y;  // by hand
  } cases[] = {
      {2, 0, 1, 1, 2, 0, 1, 1, 0},
      {1, 0, 1, 1, 1, 1, 0, 0, 1},   // isotropic: v2 turned +90 degrees
      {1, 0, 2, 1, 2, -1, 0, 0, 1},
      {3, 1, 3, 2, 4, -r, r, r, r},
      {0, 5, 0, -5, 5, -r, r, r, r},
      {-4, 0, -4, -4, -4, 1, 0, 0, 1},
      {1e-200, 0, 2e-200, 1e-200, 2e-200, -1, 0, 0, 1},
      {5, 0.001, 5, 4.999, 5.001, -r, r, r, r},  // nearly isotropic: second row used
  };
  for (const Case& c : cases) {
    double l1, l2, v1x, v1y, v2x, v2y;
    con::DPrincipal_Axes_2x2(c.a11, c.a12, c.a22, l1, l2, v1x, v1y, v2x, v2y);
    // The eigenvalue tolerance is relative, since a fixed 1e-12 would accept nearly anything in
    // the row of 1e-200. The vectors have unit length, so theirs can be absolute.
    const double scale = std::max(std::fabs(c.l1), std::fabs(c.l2));
    EXPECT_NEAR(l1, c.l1, 1e-12 * scale) << c.a11 << " " << c.a12 << " " << c.a22;
    EXPECT_NEAR(l2, c.l2, 1e-12 * scale);
    EXPECT_NEAR(v1x, c.v1x, 1e-12);
    EXPECT_NEAR(v1y, c.v1y, 1e-12);
    EXPECT_NEAR(v2x, c.v2x, 1e-12);
    EXPECT_NEAR(v2y, c.v2y, 1e-12);
  }
}

}  // namespace
