// Vector and angle toolkit on the unit sphere, and the point conversions between
// levels 4/5, 6 and 7.
#include <cmath>

#include "projection/mp_internal.h"

namespace mp {

using namespace detail;

namespace {

// The square root of this is 8.726e-4 radian, which is 0.05 degree; the squared form lets callers
// compare without taking a root.
constexpr double pole_tolerance = 7.615e-7;  // x*x + y*y within about 0.05 degree of a pole

const char* const zero_uvec = " ERROR: Cannot DMake_Uvec of (0.0D0, 0.0D0, 0.0D0).";

// Local east by the pole rule: the fixed direction of longitude 90 E near a pole.
uvec local_east(const uvec& p) {
  // The vector (-y, x, 0) is the polar axis crossed with p, so (1, 0, 0) gives (0, 1, 0). It
  // shrinks to nothing towards a pole, where its direction would be mostly rounding, hence the
  // tolerance.
  if (p[0] * p[0] + p[1] * p[1] > pole_tolerance) return unit({-p[1], p[0], 0.0});
  return {0.0, 1.0, 0.0};
}

// Exact theta-hat and phi-hat, refusing only an exact pole.
uvec theta_hat_of(const uvec& p) {
  // w is the sine of the colatitude, and the result points south, the way colatitude grows: (1, 0,
  // 0) gives (0, 0, -1).
  double w = std::sqrt(p[0] * p[0] + p[1] * p[1]);
  if (w == 0.0) fatal(" ERROR: DLocal_Theta was requested for N or S pole.");
  return unit({p[0] * p[2] / w, p[1] * p[2] / w, -w});
}

uvec phi_hat_of(const uvec& p) {
  if (p[0] == 0.0 && p[1] == 0.0) fatal(" ERROR: DLocal_Phi was requested for N or S pole.");
  // Same formula as local_east but without its tolerance, so a point very near a pole still gets
  // its true east.
  return unit({-p[1], p[0], 0.0});
}

}  // namespace

double DVec_Length(const uvec& v) {
  double s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (s == 0.0) return 0.0;
  return std::sqrt(s);
}

void DMake_Uvec(const uvec& v, uvec& u) {
  double length = DVec_Length(v);
  // Written as a negated test so that a NaN length is refused along with zero.
  if (!(length > 0.0)) fatal(zero_uvec);
  double f = 1.0 / length;
  u = {v[0] * f, v[1] * f, v[2] * f};
}

void DCross(const uvec& a, const uvec& b, uvec& c) {
  // Built in a local because c may be the same array as a or b, whose old components are still
  // needed.
  uvec r{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  c = r;
}

double DDot(const uvec& a, const uvec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Taking atan2 of the sine-like and cosine-like parts keeps precision near 0 and pi, where an arc
// cosine loses it. The result runs from 0 to pi, and the lengths of a and b cancel out.
double DArc(const uvec& a, const uvec& b) {
  return std::atan2(DVec_Length(cross(a, b)), DDot(a, b));
}

void DLocal_North_East(const uvec& point, uvec& north, uvec& east) {
  uvec e = local_east(point);
  north = cross(point, e);
  east = e;
}

void DLocal_Phi(const uvec& point, uvec& phi_hat) { phi_hat = phi_hat_of(point); }

void DLocal_Theta(const uvec& point, uvec& theta_hat) { theta_hat = theta_hat_of(point); }

// The tangent d at from points along the great circle towards to, and its east and north parts
// give the azimuth in radians clockwise from north. From (1, 0, 0) to (0, 1, 0), n is (0, 0, 1)
// and d is (0, 1, 0), so the answer is pi/2. Because local_east has a pole rule, this also works
// at the poles.
double DRelative_Compass(const uvec& from, const uvec& to) {
  if (same(from, to) || antipodal(from, to)) return 0.0;
  // Points that differ only in their last bits can still be parallel to the last bit: no
  // great circle joins them either, and they get the same answer as equal points.
  uvec n = cross(from, to);
  if (DVec_Length(n) == 0.0) return 0.0;
  n = unit(n);
  uvec d = cross(n, from);
  uvec east = local_east(from);
  uvec north = cross(from, east);
  return std::atan2(DDot(d, east), DDot(d, north));
}

// Strict counterpart of DRelative_Compass: a pole, equal points or antipodes stop the program
// instead of giving an answer by convention.
double DCompass(const uvec& a, const uvec& b) {
  if (a[0] == 0.0 && a[1] == 0.0) fatal(" ERROR: DCompass undefined at N or S pole.  Use DRelative_Compass.");
  if (same(a, b)) fatal(" ERROR: DCompass bearing from point to itself undefined.");
  if (antipodal(a, b)) fatal(" ERROR: DCompass bearing from point to antipode undefined.");
  uvec n = unit(cross(a, b));
  uvec d = cross(n, a);
  uvec theta_hat = theta_hat_of(a);
  uvec phi_hat = phi_hat_of(a);
  // theta_hat points south, so its sign is flipped to measure from north.
  return std::atan2(DDot(d, phi_hat), -DDot(d, theta_hat));
}

// Both unit vectors are perpendicular to point, so any radial part of direction drops out, and
// direction need not have unit length. A purely radial or zero direction gives 0.
double DLocal_Compass(const uvec& point, const uvec& direction) {
  uvec theta_hat = theta_hat_of(point);
  uvec phi_hat = phi_hat_of(point);
  double n = -DDot(direction, theta_hat);
  double e = DDot(direction, phi_hat);
  if (n == 0.0 && e == 0.0) return 0.0;
  return std::atan2(e, n);
}

void DTravel(double azimuth, const uvec& from, double arc, uvec& pole, uvec& to) {
  uvec east = local_east(from);
  uvec north = cross(from, east);
  double sa = std::sin(azimuth), ca = std::cos(azimuth);
  // This is the axis about which a right-handed turn carries from along the azimuth. From (1, 0,
  // 0) with azimuth pi/2 it is (0, 0, 1), and an arc of pi/2 then lands on (0, 1, 0).
  uvec p{north[0] * sa - east[0] * ca, north[1] * sa - east[1] * ca, north[2] * sa - east[2] * ca};
  double c = std::cos(arc), s = std::sin(arc), t = 1.0 - c;
  const uvec f = from;  // from and to may be one array
  uvec r{(p[0] * p[0] * t + c) * f[0] + (p[0] * p[1] * t - p[2] * s) * f[1] + (p[0] * p[2] * t + p[1] * s) * f[2],
         (p[0] * p[1] * t + p[2] * s) * f[0] + (p[1] * p[1] * t + c) * f[1] + (p[1] * p[2] * t - p[0] * s) * f[2],
         (p[2] * p[0] * t - p[1] * s) * f[0] + (p[2] * p[1] * t + p[0] * s) * f[1] + (p[2] * p[2] * t + c) * f[2]};
  pole = p;
  to = r;
}

void DL45_To_L6(const uvec& point, double& theta, double& phi) {
  double r2 = point[0] * point[0] + point[1] * point[1];
  if (r2 != 0.0) {
    theta = std::atan2(std::sqrt(r2), point[2]);
    phi = std::atan2(point[1], point[0]);
  } else {
    // Longitude has no meaning on the axis, so it is fixed at 0.
    phi = 0.0;
    theta = point[2] > 0.0 ? 0.0 : pi;
  }
}

void DL6_To_L7(double theta, double phi, double& lon, double& lat) {
  // The lower clamp absorbs rounding when theta is pi or a little more.
  lat = std::max(90.0 - std::fabs(theta) * rad_to_deg, -90.0);
  lon = phi * rad_to_deg;
  // One turn at most is added or removed, which brings a longitude within one and a half turns of
  // zero into the range above -180 up to 180; -180 itself becomes 180.
  if (lon > 180.0) lon -= 360.0;
  if (lon <= -180.0) lon += 360.0;
}

void DL45_To_L7(const uvec& point, double& lon, double& lat) {
  double theta, phi;
  DL45_To_L6(point, theta, phi);
  DL6_To_L7(theta, phi, lon, lat);
}

void DL6_To_L45(double theta, double phi, uvec& point) {
  double st = std::sin(theta);
  point = {std::cos(phi) * st, st * std::sin(phi), std::cos(theta)};
}

void DL7_To_L6(double lon, double lat, double& theta, double& phi) {
  if (lat > 90.0 || lat < -90.0) fatal(" ERROR: Latitude outside legal range.");
  theta = (90.0 - lat) * deg_to_rad;
  phi = lon * deg_to_rad;
}

void DL7_To_L45(double lon, double lat, uvec& point) {
  double theta, phi;
  DL7_To_L6(lon, lat, theta, phi);
  DL6_To_L45(theta, phi, point);
}

// Adding two turns first keeps the fmod argument from going negative for lon down to -720: -90
// becomes 630 and then 270, while 360 becomes 0.
double DEast_Longitude(double lon) { return std::fmod(720.0 + lon, 360.0); }

}  // namespace mp
