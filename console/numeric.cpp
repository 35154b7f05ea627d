// Arctangent defined at the origin, integer floor and ceiling, and the principal values
// and axes of a symmetric 2 x 2 matrix.

#include <algorithm>
#include <cmath>
#include <climits>

#include "console/con.h"

namespace con {

double DSafe_Atan2(double y, double x) {
  if (x == 0 && y == 0) return 0;
  return std::atan2(y, x);
}

namespace {

// Out-of-range values are held at the 32-bit limits instead of overflowing the
// conversion (which would trap).
int to_int32(double t) {
  if (!(t > INT_MIN)) return INT_MIN;
  if (!(t < INT_MAX)) return INT_MAX;
  return static_cast<int>(t);
}

}  // namespace

int DFloor_Int(double x) {
  if (std::isnan(x)) return 0;
  double t = std::trunc(x);
  if (x < 0 && x != t) t -= 1;
  return to_int32(t);
}

int DCeiling_Int(double x) {
  if (std::isnan(x)) return 0;
  double t = std::trunc(x);
  if (x > 0 && x > t) t += 1;
  return to_int32(t);
}

void DPrincipal_Axes_2x2(double a11, double a12, double a22, double& lambda1, double& lambda2,
                         double& v1x, double& v1y, double& v2x, double& v2y) {
  if (a11 == a22 && a12 == 0) {
    lambda1 = a11;
    lambda2 = a22;
    v1x = 1;
    v1y = 0;
    v2x = 0;
    v2y = 1;
    return;
  }
  // Scaled to the largest entry so that squares neither overflow nor underflow.
  const double s = std::max({std::fabs(a11), std::fabs(a12), std::fabs(a22)});
  constexpr double tiny = 1.6408349608640456E-154;
  auto scaled = [&](double a) {
    double v = a / s;
    return std::fabs(v) < tiny ? 0.0 : v;
  };
  const double c = scaled(a11), h = scaled(a12), d = scaled(a22);
  const double mean = (c + d) / 2;
  const double half_diff = (c - d) / 2;
  const double r = std::sqrt(h * h + half_diff * half_diff);
  const double low = mean - r, high = mean + r;
  const double tol = 0.009999999776482582 * std::max(std::fabs(low), std::fabs(high));
  // The eigenvector comes from whichever row of (A - low I) is not nearly zero.
  double theta;
  if (std::fabs(h) > tol || std::fabs(c - low) > tol) {
    theta = DSafe_Atan2(c - low, -h);
  } else {
    theta = DSafe_Atan2(h, low - d);
  }
  v1x = std::cos(theta);
  v1y = std::sin(theta);
  v2x = v1y;
  v2y = -v1x;
  lambda1 = low * s;
  lambda2 = high * s;
}

}  // namespace con
