// The ten projection set-ups: frame, constants, rind walls, seam and user plane.
#include <cmath>
#include <string>

#include "projection/mp_internal.h"

namespace mp {

using namespace detail;

namespace {

constexpr double quarter_pi = 0.78539816339745;
constexpr double e_slit = 0.00174532925199433;    // sine of 0.1 degree
constexpr double e_reach = 0.000872664625997165;  // sine of 0.05 degree

void begin(int number, const char* name, double radius, const uvec& projection_point) {
  State& s = state();
  s.mp_projection_name = name;
  s.mp_projection_name.resize(30, ' ');
  s.mp_projection_set = true;
  s.mp_projection_number = number;
  s.mp_radius_meters = radius;
  s.mp_projection_point = unit(projection_point);
}

// A wall cuts away the points whose dot product with its pole exceeds maxdot, so maxdot 0 is a
// great circle. Both vectors are the pole here; they differ only in the slit walls.
rind_wall cap(const uvec& v, double maxdot) { return {true, v, v, maxdot}; }

void deactivate_all() {
  State& s = state();
  s.mp_rind_1.active = s.mp_rind_2.active = s.mp_rind_3.active = s.mp_rind_4.active = false;
}

// The slit behind the projection point along which a cylinder or cone is cut open.
void slit_walls(const uvec& a, const uvec& b) {
  State& s = state();
  // With v = cos t a + sin t b, the first great circle is met at t = 180.1 degrees but also in
  // front, at 0.1. The second vector tells the halves apart: its dot product with v is positive at
  // 180.1 and negative at 0.1. Wall 4 mirrors this at 179.9 degrees, so the slit is 0.2 degrees
  // wide.
  s.mp_rind_3 = {true, unit(minus(b, scaled(a, e_slit))), unit(minus(neg(b), scaled(a, e_reach))), 0.0};
  s.mp_rind_4 = {true, unit(minus(neg(b), scaled(a, e_slit))), unit(minus(b, scaled(a, e_reach))), 0.0};
}

// The seam point of a cone is its axis as the caller gave it, not a normalised copy: a
// path vertex typed at the axis then meets it bit for bit.
void set_seam(const uvec& seam_point) {
  State& s = state();
  s.mp_has_seam = true;
  s.mp_seam_point = seam_point;
  // The seam leaves its point directly away from the projection point. The sum may pass a full
  // turn; DProcess_L5_Paths takes only sines and cosines of differences from it.
  s.mp_seam_bearing = pi + DRelative_Compass(seam_point, s.mp_projection_point);
}

void finish(opt x_projpoint, opt y_projpoint, opt y_azimuth) {
  State& s = state();
  DCheck_Rind(s.mp_projection_point);
  s.mp_x_projpoint = x_projpoint.value_or(0.0);
  s.mp_y_projpoint = y_projpoint.value_or(0.0);
  s.mp_y_azimuth = y_azimuth.value_or(0.0);
  // One given value turns the user plane on, the others then counting as 0. With none, the two
  // matrices keep what an earlier call left, so mp_user_xy must be tested before they are used.
  s.mp_user_xy = x_projpoint.has_value() || y_projpoint.has_value() || y_azimuth.has_value();
  if (s.mp_user_xy) {
    double t = s.mp_y_azimuth, x0 = s.mp_x_projpoint, y0 = s.mp_y_projpoint;
    double c = std::cos(t), sn = std::sin(t);
    s.mp_user_forward = {c, sn, -sn, c, x0, y0};
    // Transposed rotation, with the shift turned back and negated. For t = 90 degrees, x0 = 100,
    // y0 = 50 the shift is (-50, 100), which takes (100, 50) back to (0, 0).
    s.mp_user_inverse = {c, -sn, sn, c, -c * x0 - sn * y0, sn * x0 - c * y0};
  }
}

// Cone frame and plane rotation; returns the angle from the projection point to the axis.
double cone_frame(const uvec& cone_axis) {
  State& s = state();
  uvec c = unit(cone_axis);
  const uvec& p = s.mp_projection_point;
  double angle = std::atan2(DVec_Length(cross(p, c)), DDot(p, c));
  // 1.396 radian keeps phi0, 90 degrees minus this angle, above 10 degrees, so the cone constant n
  // that two of the conics divide by stays clear of zero.
  if (angle > 1.396) fatal(" ERROR: Distance from projection point to pole of cone exceeds 80 degrees.");
  uvec b = unit(cross(c, p));
  // This product is the part of the projection point at right angles to the axis, so the slit,
  // which lies opposite a, falls behind the projection point.
  s.mp_axis_a = cross(b, c);
  s.mp_axis_b = b;
  s.mp_axis_c = c;
  double beta = DRelative_Compass(p, c);
  double cb = std::cos(beta), sb = std::sin(beta);
  s.mp_plane_rotation = {cb, -sb, sb, cb};
  s.mp_plane_unrotation = {cb, sb, -sb, cb};
  return angle;
}

// Lambert conformal and geometric conics share their walls.
void conformal_cone_walls(double phi0) {
  State& s = state();
  const uvec& c = s.mp_axis_c;
  s.mp_rind_1.active = false;
  // The caps start 45 degrees of cone latitude either side of phi0, the lower one no higher than
  // the equator. For phi0 = 30 they cut above 75 and below -15 degrees; for phi0 = 60 the upper
  // cap is dropped and the lower maxdot is raised from -0.259 to 0.
  if (phi0 < quarter_pi) s.mp_rind_1 = cap(c, std::sin(quarter_pi + phi0));
  s.mp_rind_2 = cap(neg(c), std::max(0.0, -std::sin(phi0 - quarter_pi)));
  slit_walls(s.mp_axis_a, s.mp_axis_b);
  s.mp_rind_count = s.mp_rind_1.active ? 4 : 3;
}

void azimuthal_frame() {
  State& s = state();
  uvec north, east;
  DLocal_North_East(s.mp_projection_point, north, east);
  s.mp_axis_a = s.mp_projection_point;
  s.mp_axis_b = east;
  s.mp_axis_c = cross(s.mp_axis_a, east);
  s.mp_has_seam = false;
  // The state is shared by the set-ups, so walls left by an earlier one are switched off. Callers
  // must set their own walls after this call, not before.
  deactivate_all();
}

void azimuthal(int number, const char* name, double radius, const uvec& projection_point,
               double antipode_maxdot, opt x_projpoint, opt y_projpoint, opt y_azimuth) {
  begin(number, name, radius, projection_point);
  azimuthal_frame();
  State& s = state();
  // The pole is the antipode, so a small positive maxdot puts the wall just past 90 degrees from
  // the projection point: 0.001 gives 90.06 degrees, 0.01 gives 90.57.
  s.mp_rind_2 = cap(neg(s.mp_axis_a), antipode_maxdot);
  s.mp_rind_count = 1;
  finish(x_projpoint, y_projpoint, y_azimuth);
}

}  // namespace

void DSet_Mercator(double radius, const uvec& projection_point, double belt_azimuth,
                   opt x_projpoint, opt y_projpoint, opt y_azimuth) {
  begin(1, "Mercator", radius, projection_point);
  State& s = state();
  double l = 0.0;
  // A belt runs both ways, so a westward azimuth gets half a turn more: 300 degrees becomes 480,
  // the same direction as 120. This keeps the belt's pole, a cross b, off the south side of the
  // projection point.
  if (std::sin(belt_azimuth) > 0.0) l = belt_azimuth;
  else if (std::sin(belt_azimuth) < 0.0) l = pi + belt_azimuth;
  uvec pole, b;
  DTravel(l, s.mp_projection_point, half_pi, pole, b);
  s.mp_axis_a = s.mp_projection_point;
  s.mp_axis_b = unit(b);
  s.mp_axis_c = unit(cross(s.mp_axis_a, s.mp_axis_b));
  double sl = std::sin(l), cl = std::cos(l);
  s.mp_plane_rotation = {sl, cl, -cl, sl};
  s.mp_plane_unrotation = {sl, -cl, cl, sl};
  const double polar = 0.9395731759868019;  // cosine of 20.02 degrees
  s.mp_rind_1 = cap(s.mp_axis_c, polar);
  s.mp_rind_2 = cap(neg(s.mp_axis_c), polar);
  slit_walls(s.mp_axis_a, s.mp_axis_b);
  s.mp_rind_count = 4;
  set_seam(s.mp_axis_c);
  finish(x_projpoint, y_projpoint, y_azimuth);
}

void DSet_Lambert_Conformal_Conic(double radius, const uvec& projection_point, const uvec& cone_axis,
                                  double parallel_gap, opt x_projpoint, opt y_projpoint,
                                  opt y_azimuth) {
  begin(2, "Lambert Conformal Conic", radius, projection_point);
  State& s = state();
  double phi0 = half_pi - cone_frame(cone_axis);
  double g = parallel_gap * 0.5;
  double n, F;
  // A gap below about 1e-6 radian leaves the secant formula with nothing but rounding
  // (0/0 when the two parallels round to one); the tangent cone is its limit there.
  bool secant = parallel_gap > 0.0 && g > 1e-6;
  if (parallel_gap > 0.0 && g + phi0 >= half_pi) fatal(" ERROR: Excessive gap between standard parallels.");
  if (secant) {
    double phi1 = phi0 - g, phi2 = phi0 + g;
    n = std::log(std::cos(phi1) / std::cos(phi2)) /
        std::log(std::tan(0.5 * phi2 + quarter_pi) / std::tan(0.5 * phi1 + quarter_pi));
    F = std::cos(phi1) * std::pow(std::tan(0.5 * phi1 + quarter_pi), n) / n;
  } else {
    n = std::sin(phi0);
    F = std::cos(phi0) * std::pow(std::tan(0.5 * phi0 + quarter_pi), n) / n;
  }
  // Map distance from the cone's apex to the projection point. A tangent cone at phi0 = 30 degrees
  // gives n = 0.5, F = 2.28 and rho0 = 1.732 radii, the cotangent of phi0.
  double rho0 = radius * F / std::pow(std::tan(0.5 * phi0 + quarter_pi), n);
  s.mp_projection_constants = {n, F, rho0, 0.0, 0.0, 0.0};
  conformal_cone_walls(phi0);
  set_seam(cone_axis);
  finish(x_projpoint, y_projpoint, y_azimuth);
}

void DSet_Albers_Equal_Area_Conic(double radius, const uvec& projection_point, const uvec& cone_axis,
                                  double parallel_gap, opt x_projpoint, opt y_projpoint,
                                  opt y_azimuth) {
  begin(3, "Albers Equal-Area Conic", radius, projection_point);
  State& s = state();
  double phi0 = half_pi - cone_frame(cone_axis);
  double g = parallel_gap * 0.5;
  double n, C, phi2;
  if (parallel_gap > 0.0) {
    phi2 = g + phi0;
    if (phi2 > half_pi) {
      // An upper parallel up to 0.01 radian past the pole is taken as the pole, and set to half_pi
      // exactly because the wall test below compares for equality. phi1 still uses the full half
      // gap.
      if (phi2 - half_pi <= 0.01) phi2 = half_pi;
      else fatal(" ERROR: More poleward standard parallel has latitude over 90.");
    }
    if (std::fabs(phi0 - g) < 0.01) fatal(" ERROR: Neither standard parallel may be on equator.");
    double phi1 = phi0 - g;
    n = (std::sin(phi2) + std::sin(phi1)) * 0.5;
    C = std::cos(phi1) * std::cos(phi1) + 2.0 * n * std::sin(phi1);
  } else {
    // With one parallel there is no upper one; 0 keeps the wall test below from taking it for the
    // pole.
    phi2 = 0.0;
    n = std::sin(phi0);
    C = std::cos(phi0) * std::cos(phi0) + 2.0 * n * std::sin(phi0);
  }
  double rho0 = std::sqrt(C - 2.0 * n * std::sin(phi0)) * radius / n;
  s.mp_projection_constants = {n, C, rho0, 0.0, 0.0, 0.0};
  const uvec& c = s.mp_axis_c;
  s.mp_rind_1.active = true;
  if ((phi2 == half_pi || phi0 == half_pi) && phi0 >= quarter_pi) s.mp_rind_1.active = false;
  // The cap starts 45 degrees above phi0, but no higher than 1.4835 radian, about 85 degrees: phi0
  // = 30 gives 75, and phi0 = 60 gives 85 rather than 105.
  if (s.mp_rind_1.active) s.mp_rind_1 = cap(c, std::sin(std::min(1.4835, quarter_pi + phi0)));
  s.mp_rind_2 = cap(neg(c), std::max(0.0, -std::sin(phi0 - quarter_pi)));
  slit_walls(s.mp_axis_a, s.mp_axis_b);
  s.mp_rind_count = s.mp_rind_1.active ? 4 : 3;
  set_seam(cone_axis);
  finish(x_projpoint, y_projpoint, y_azimuth);
}

void DSet_Polyconic(double radius, const uvec& projection_point, const uvec& cone_axis,
                    opt x_projpoint, opt y_projpoint, opt y_azimuth) {
  begin(4, "Polyconic", radius, projection_point);
  State& s = state();
  double phi0 = half_pi - cone_frame(cone_axis);
  s.mp_projection_constants = {phi0, 0.0, 0.0, 0.0, 0.0, 0.0};
  const uvec &a = s.mp_axis_a, &b = s.mp_axis_b, &c = s.mp_axis_c;
  const double k = 0.98483804533697816, sn = 0.17347629364509734;  // cos, sin of 9.99 degrees
  s.mp_rind_1.active = false;
  // A tilted great circle: it cuts about 2.06 degrees above the equator on the projection point's
  // meridian and meets the equator 90 degrees away in longitude.
  s.mp_rind_2 = cap(unit(minus(scaled(a, 0.036), c)), 0.0);
  // Two great circles through the axis keep the longitudes within 80.01 degrees of the projection
  // point's meridian. They remove the back of the sphere as well, so no slit is cut.
  s.mp_rind_3 = cap(unit(minus(scaled(a, -k), scaled(b, sn))), 0.0);
  s.mp_rind_4 = cap(unit(minus(scaled(b, sn), scaled(a, k))), 0.0);
  s.mp_rind_count = 3;
  set_seam(cone_axis);
  finish(x_projpoint, y_projpoint, y_azimuth);
}

void DSet_Geometric_Conic(double radius, const uvec& projection_point, const uvec& cone_axis,
                          opt x_projpoint, opt y_projpoint, opt y_azimuth) {
  begin(5, "Geometric Conic", radius, projection_point);
  State& s = state();
  double angle = cone_frame(cone_axis);
  double phi0 = half_pi - angle;
  double rho0 = radius * std::tan(angle);
  // The slots have no common layout: rho0 is third in the Lambert and Albers constants but fourth
  // and fifth here, so they can be read only with the projection known.
  s.mp_projection_constants = {0.0, phi0, std::sin(phi0), rho0, rho0, 0.0};
  conformal_cone_walls(phi0);
  set_seam(cone_axis);
  finish(x_projpoint, y_projpoint, y_azimuth);
}

void DSet_Stereographic(double radius, const uvec& projection_point, opt x_projpoint,
                        opt y_projpoint, opt y_azimuth) {
  azimuthal(6, "Stereographic", radius, projection_point, 0.001, x_projpoint, y_projpoint, y_azimuth);
}

void DSet_Lambert_Azimuthal_Equal_Area(double radius, const uvec& projection_point,
                                       opt x_projpoint, opt y_projpoint, opt y_azimuth) {
  azimuthal(7, "Lambert Azimuthal Equal-Area", radius, projection_point, 0.001, x_projpoint,
            y_projpoint, y_azimuth);
}

void DSet_Azimuthal_Equidistant(double radius, const uvec& projection_point, opt x_projpoint,
                                opt y_projpoint, opt y_azimuth) {
  azimuthal(8, "Azimuthal Equidistant", radius, projection_point, 0.001, x_projpoint, y_projpoint,
            y_azimuth);
}

void DSet_Orthographic(double radius, const uvec& projection_point, opt x_projpoint,
                       opt y_projpoint, opt y_azimuth) {
  azimuthal(9, "Orthographic", radius, projection_point, 0.01, x_projpoint, y_projpoint, y_azimuth);
}

void DSet_Gnomonic(double radius, const uvec& projection_point, opt x_projpoint, opt y_projpoint,
                   opt y_azimuth) {
  begin(10, "Gnomonic", radius, projection_point);
  azimuthal_frame();
  State& s = state();
  const uvec &a = s.mp_axis_a, &b = s.mp_axis_b, &c = s.mp_axis_c;
  const double sn = 0.3420201433256686, k = 0.93969262078590843;  // sine, cosine of 20 degrees
  // Four great circles, each passing 70 degrees from the projection point. A gnomonic map draws
  // great circles as straight lines, so they frame a square of half-side tan 70 degrees = 2.747
  // radii, with corners about 75.6 degrees out.
  s.mp_rind_1 = cap(unit(minus(scaled(c, sn), scaled(a, k))), 0.0);
  s.mp_rind_3 = cap(unit(minus(scaled(a, -k), scaled(b, sn))), 0.0);
  s.mp_rind_4 = cap(unit(minus(scaled(b, sn), scaled(a, k))), 0.0);
  s.mp_rind_2 = cap(unit(minus(scaled(a, -k), scaled(c, sn))), 0.0);
  s.mp_rind_count = 4;
  finish(x_projpoint, y_projpoint, y_azimuth);
}

}  // namespace mp
