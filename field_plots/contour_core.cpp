// What the three contourers share: the scaling of a field to unit size, the plane of a
// spherical triangle with the central projection to it and back (the 3-node sphere routine
// works there, the velocity contourer takes internal coordinates there) and its area, the
// check of the group, the paint of an element flat on one value, the range of a scaled
// call taken back, and the counters of fixed work spaces.
#include <algorithm>
#include <cmath>
#include <string>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/contour_core.h"
#include "field_plots/fp.h"
#include "field_plots/fp_contour.h"
#include "field_plots/vec3.h"

namespace fp {

using mp::uvec;

double contour_scale(std::initializer_list<double> magnitudes) {
  double m = 0;
  for (double x : magnitudes)
    if (std::isfinite(x)) m = std::max(m, std::fabs(x));
  // The velocity contourer takes products of four speeds (times small powers of the arc),
  // so a field is brought to unit size well before its fourth power would leave the range
  // of normal doubles, at either end.
  if (!(m > 0) || (m >= 0x1p-64 && m <= 0x1p64)) return 1;
  return std::ldexp(1.0, std::clamp(-std::ilogb(m), -1022, 1023));  // normal doubles only
}

void DSet_Sphere_2_Plane(const uvec& node1, const uvec& node2, const uvec& node3, uvec& normal,
                         double& distance, uvec& north, uvec& east) {
  uvec a{node3[0] - node2[0], node3[1] - node2[1], node3[2] - node2[2]};
  uvec b{node1[0] - node3[0], node1[1] - node3[1], node1[2] - node3[2]};
  uvec c;
  mp::DCross(a, b, c);
  auto refuse = [&](const char* why) {
    con::write("(' ERROR: 3 nodes sent to DSet_Sphere_2_Plane ',A,'.')", why);
    const uvec* n[3] = {&node1, &node2, &node3};
    for (int i = 0; i < 3; ++i) {
      double lon, lat;
      mp::DL45_To_L7(*n[i], lon, lat);
      con::write("(' ',I1,': ',F10.4,'E, ',F9.4,'N')", i + 1, lon, lat);
    }
    con::Traceback();
  };
  // Nodes on one great circle (two of them at one place included) span a plane through the
  // centre, d = 0, whichever way they run: the central projection would be 0 / 0. Rounding
  // leaves d a few units of 1e-16 either side of 0, far below any real element's.
  if (!(mp::DVec_Length(c) > 0.0)) refuse("lie on one great circle");
  mp::DMake_Uvec(c, normal);
  distance = mp::DDot(normal, node1);
  if (std::fabs(distance) <= 1e-12) refuse("lie on one great circle");
  if (distance < 0.0) refuse("not in counterclockwise order");
  mp::DLocal_North_East(normal, north, east);
}

void DSphere_2_Plane(const uvec& p, const uvec& normal, double distance, const uvec& north, const uvec& east,
                     double& x, double& y) {
  double s = mp::DDot(p, normal);
  if (s < 0.99 * distance || !(s > 0.0)) ai::fatal(" ERROR: Uvec sent to DSphere_2_Plane is not in triangle.");
  double f = distance / s;
  uvec q{f * p[0] - distance * normal[0], f * p[1] - distance * normal[1], f * p[2] - distance * normal[2]};
  const double R = mp::state().mp_radius_meters;
  x = R * mp::DDot(q, east);
  y = R * mp::DDot(q, north);
}

void DPlane_2_Sphere(double x, double y, const uvec& normal, double distance, const uvec& north,
                     const uvec& east, uvec& p) {
  const double R = mp::state().mp_radius_meters;
  double a = x / R, b = y / R;
  uvec v{a * east[0] + b * north[0] + distance * normal[0], a * east[1] + b * north[1] + distance * normal[1],
         a * east[2] + b * north[2] + distance * normal[2]};
  mp::DMake_Uvec(v, p);
}

namespace contouring {

double twice_chord_area(const uvec& u1, const uvec& u2, const uvec& u3) {
  uvec c = vec3::cross(vec3::sub(u2, u1), vec3::sub(u3, u2));
  uvec s{u1[0] + u2[0] + u3[0], u1[1] + u2[1] + u3[1], u1[2] + u2[2] + u3[2]};
  if (!(mp::DDot(s, c) > 0.0)) ai::fatal(" ERROR: Spherical triangle has non-positive area.");
  return mp::DVec_Length(c);
}

void check_group(int group, std::string_view routine) {
  if (group < 0 || group > 2) {
    con::write("(' ERROR: Illegal group = ',I5,' to ',A,'.')", group, routine);
    con::Traceback();
  }
}

bool set_flat_paint(double value, double interval, double mid, bool low_is_blue, bool fills) {
  if (std::fmod(value, interval) != 0.0) {
    if (!fills) return false;
    DSet_Fill_by_Value(value, interval, mid, low_is_blue);
  } else if (fills) {
    // On a level: the band above it, as a value on a level belongs to the band above.
    DSet_Fill_by_Value((value / interval + 0.5) * interval, interval, mid, low_is_blue);
  } else {
    // Lines only: the whole element lies on the level, painted in its line colour.
    DSet_Stroke_by_Value(value, interval, mid, low_is_blue);
    const std::string name = ai::state().ai_stroke_name;
    ai::DSet_Fill_or_Pattern(false, name);
  }
  return true;
}

bool widen_unscaled(double lo, double hi, double s, double& running_min, double& running_max) {
  if (!(lo <= hi)) return false;
  running_min = std::min(running_min, lo / s);
  running_max = std::max(running_max, hi / s);
  return true;
}

void next_in_store(int& count, int limit, std::string_view line1, std::string_view line2) {
  if (count >= limit) {
    con::write(line1);
    con::write(line2);
    con::Traceback();
  }
  ++count;
}

}  // namespace contouring

}  // namespace fp
