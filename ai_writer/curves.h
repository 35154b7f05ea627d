// Plane curve geometry on doubles: real roots of a cubic, cubic Bezier curves against line
// segments, sub-curves, segment and circle crossings, the carry-along exchange sorts, and
// point class and signed area of a stored path. The window clipper, the rind tracer and the
// contourers build on it; nothing here depends on the plane unit.
#pragma once

#include <array>
#include <span>

namespace ai {

// Real roots of a x^3 + b x^2 + c x + d = 0, in the solver's order (unsorted; a double
// root comes twice). Only the first `count` entries of x are set.
struct Cubic_Roots {
  int count = 0;
  std::array<double, 3> x{};
};
Cubic_Roots DSolve_Cubic(double a, double b, double c, double d);

// The point B(t), 0 <= t <= 1, of the Bezier curve P0, P1, P2, P3 (fatal outside).
void DMid_Bezier(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                 double y3, double t, double& x, double& y);

// Common points of the Bezier curve P0..P3 with the segment A-B (which must have length):
// curve parameter t, fraction along the segment (0 at A) and the point, for each, in the
// order of t. A crossing at an end of the curve is that end exactly (t 0 or 1). t may be the
// cubic solver's own, less precise root; t_exact is the same root to full precision, by
// which crossings of one curve with several segments are ordered.
struct Bezier_Crossings {
  int count = 0;
  std::array<double, 3> t{}, t_exact{}, fraction{}, x{}, y{};
};
Bezier_Crossings DBezier_Cross_Segment(double x0, double y0, double x1, double y1, double x2,
                                       double y2, double x3, double y3, double xa, double ya,
                                       double xb, double yb);

// The control points (x0, y0, x1, y1, x2, y2, x3, y3) of the curve that traces the curve
// P0..P3 from t1 to t2 (t1 > t2 runs it backwards; t1 = t2 is fatal).
std::array<double, 8> DSub_Bezier(double x0, double y0, double x1, double y1, double x2,
                                  double y2, double x3, double y3, double t1, double t2);

// Common points of segments A and B: up to two (an overlap gives its two ends), with their
// fractions along A (fa) and along B (fb). Zero-length, or parallel and not collinear,
// segments give count 0. A crossing at an end of A is that end exactly; when B is parallel
// to an axis the crossing lies exactly on B's line, and whether it lies within B is decided
// on its coordinates.
struct Segments_Cross {
  int count = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double fa1 = 0, fa2 = 0, fb1 = 0, fb2 = 0;
};
Segments_Cross DSegments_Cross(double xa1, double ya1, double xa2, double ya2, double xb1,
                               double yb1, double xb2, double yb2);

// Common points of a circle with the segment (x1, y1)-(x2, y2): the angle of the point about
// the centre (radians), its fraction along the segment and the point.
struct Circle_Crossings {
  int count = 0;
  std::array<double, 2> angle{}, fraction{}, x{}, y{};
};
Circle_Crossings DCircle_Cross_Segment(double xc, double yc, double radius, double x1, double y1,
                                       double x2, double y2);

// Exchange sorts, ascending by key, reordering each companion (an empty span is absent)
// with the key. Not stable. Companions must hold at least key.size() values.
void DSort_Crossings(std::span<double> key, std::span<double> c1 = {}, std::span<double> c2 = {},
                     std::span<double> c3 = {});
void DSort_Carry(std::span<double> key, std::span<double> c1 = {}, std::span<double> c2 = {},
                 std::span<double> c3 = {}, std::span<double> c4 = {});

// Point (x, y) against the path in a store slot: 'I' inside, 'O' outside, 'B' on the path.
char DPath_Point_Class(double x, double y, int slot);

// Signed integral of x dy over the path in a store slot: area is its absolute value,
// clockwise is true when it is negative.
void DPath_Area(int slot, double& area, bool& clockwise);

}  // namespace ai
