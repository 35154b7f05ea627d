// The ten projection set-ups: frame, constants, rind walls, seam and user plane.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "projection/mp_internal.h"

namespace mp {

using namespace detail;

namespace {

constexpr double quarter_pi = 0.78539816339745;
constexpr double e_slit = 0.00174532925199433;    // sine of 0.1 degree
constexpr double e_reach = 0.000872664625997165;  // sine of 0.05 degree

// Albers: maxdot of the cap about the cone axis, which reaches at most 85 degrees from it.
double albers_cap_maxdot(double phi0) { return std::sin(std::min(1.4835, quarter_pi + phi0)); }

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

// What a cone set-up derives from its arguments before it sets anything, and the message
// it stops with when it cannot take them (empty when it can). The set-ups and
// cone_refusal share it, so that an answer tested first is never refused later.
struct Cone_Plan {
  std::string_view refusal;
  uvec c{0, 0, 0};          // cone axis, normalised
  double angle = 0;         // from the projection point to the axis
  double phi0 = 0;          // latitude of the projection point about the axis
  double g = 0;             // half the gap between the standard parallels
  double phi2 = 0;          // Albers: the poleward parallel (0 for a tangent cone)
  bool albers_cap = false;  // Albers: the cap about the axis (wall 1) is in force
};

constexpr std::string_view zero_vector = " ERROR: Cannot DMake_Uvec of (0.0D0, 0.0D0, 0.0D0).";

Cone_Plan plan_cone(int number, const uvec& projection_point, const uvec& cone_axis, double parallel_gap) {
  Cone_Plan k;
  if (!(DVec_Length(projection_point) > 0.0) || !(DVec_Length(cone_axis) > 0.0)) {
    k.refusal = zero_vector;
    return k;
  }
  const uvec p = unit(projection_point);
  k.c = unit(cone_axis);
  k.angle = std::atan2(DVec_Length(cross(p, k.c)), DDot(p, k.c));
  if (k.angle > 1.396) {
    k.refusal = " ERROR: Distance from projection point to pole of cone exceeds 80 degrees.";
    return k;
  }
  // The frame's east is the axis crossed with the point: there is none where they meet,
  // and an axis within rounding of the point leaves the cone's latitude of it at or past
  // the pole (the constants' tangents then change sign). Closer than a microradian (0.2
  // seconds of arc) the frame counts as degenerate.
  if (!(k.angle >= 1e-6)) {
    k.refusal = zero_vector;
    return k;
  }
  k.phi0 = half_pi - k.angle;
  k.g = parallel_gap * 0.5;
  // The poleward parallel must stay short of the pole also where the decimal pi/2 above
  // the true one lets a sum of rounding through: its tangent in the constants must stay
  // positive.
  if (number == 2 && parallel_gap > 0.0 &&
      (k.g + k.phi0 >= half_pi || !(std::tan(0.5 * (k.phi0 + k.g) + quarter_pi) > 0.0))) {
    k.refusal = " ERROR: Excessive gap between standard parallels.";
  } else if (number == 3) {
    if (parallel_gap > 0.0) {
      k.phi2 = k.g + k.phi0;
      if (k.phi2 > half_pi) {
        if (k.phi2 - half_pi > 0.01) {
          k.refusal = " ERROR: More poleward standard parallel has latitude over 90.";
          return k;
        }
        k.phi2 = half_pi;
      }
      if (std::fabs(k.phi0 - k.g) < 0.01) {
        k.refusal = " ERROR: Neither standard parallel may be on equator.";
        return k;
      }
    }
    k.albers_cap = !((k.phi2 == half_pi || k.phi0 == half_pi) && k.phi0 >= quarter_pi);
    // The rind's own test of the projection point against that cap: a point inside it
    // would be cut away from its own map.
    if (k.albers_cap && DDot(k.c, p) > 0.0 && DDot(p, k.c) > albers_cap_maxdot(k.phi0))
      k.refusal = " ERROR: Projection point within 5 degrees of pole of cone.";
  }
  return k;
}

// The plan of a cone set-up, which stops when its arguments cannot be taken.
Cone_Plan accepted_cone(int number, const uvec& projection_point, const uvec& cone_axis, double parallel_gap) {
  Cone_Plan k = plan_cone(number, projection_point, cone_axis, parallel_gap);
  if (!k.refusal.empty()) fatal(k.refusal);
  return k;
}

// Cone frame and plane rotation.
void cone_frame(const Cone_Plan& k) {
  State& s = state();
  const uvec& p = s.mp_projection_point;
  uvec b = unit(cross(k.c, p));
  s.mp_axis_a = cross(b, k.c);
  s.mp_axis_b = b;
  s.mp_axis_c = k.c;
  double beta = DRelative_Compass(p, k.c);
  double cb = std::cos(beta), sb = std::sin(beta);
  s.mp_plane_rotation = {cb, -sb, sb, cb};
  s.mp_plane_unrotation = {cb, sb, -sb, cb};
}

// The start the four cone set-ups share: the projection's name and point, its arguments
// accepted, and the frame about its axis.
Cone_Plan begin_cone(int number, const char* name, double radius, const uvec& projection_point,
                     const uvec& cone_axis, double parallel_gap) {
  begin(number, name, radius, projection_point);
  const Cone_Plan k = accepted_cone(number, projection_point, cone_axis, parallel_gap);
  cone_frame(k);
  return k;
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

std::string_view cone_refusal(int number, const uvec& projection_point, const uvec& cone_axis,
                              double parallel_gap) {
  return plan_cone(number, projection_point, cone_axis, parallel_gap).refusal;
}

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
  const Cone_Plan k = begin_cone(2, "Lambert Conformal Conic", radius, projection_point, cone_axis, parallel_gap);
  State& s = state();
  const double phi0 = k.phi0, g = k.g;
  double n, F;
  // A gap below about 1e-6 radian leaves the secant formula with nothing but rounding
  // (0/0 when the two parallels round to one); the tangent cone is its limit there.
  bool secant = parallel_gap > 0.0 && g > 1e-6;
  if (secant) {
    double phi1 = phi0 - g, phi2 = phi0 + g;
    n = std::log(std::cos(phi1) / std::cos(phi2)) /
        std::log(std::tan(0.5 * phi2 + quarter_pi) / std::tan(0.5 * phi1 + quarter_pi));
    F = std::cos(phi1) * std::pow(std::tan(0.5 * phi1 + quarter_pi), n) / n;
  } else {
    n = std::sin(phi0);
    F = std::cos(phi0) * std::pow(std::tan(0.5 * phi0 + quarter_pi), n) / n;
  }
  double rho0 = radius * F / std::pow(std::tan(0.5 * phi0 + quarter_pi), n);
  s.mp_projection_constants = {n, F, rho0, 0.0, 0.0, 0.0};
  conformal_cone_walls(phi0);
  set_seam(cone_axis);
  finish(x_projpoint, y_projpoint, y_azimuth);
}

void DSet_Albers_Equal_Area_Conic(double radius, const uvec& projection_point, const uvec& cone_axis,
                                  double parallel_gap, opt x_projpoint, opt y_projpoint,
                                  opt y_azimuth) {
  const Cone_Plan k = begin_cone(3, "Albers Equal-Area Conic", radius, projection_point, cone_axis, parallel_gap);
  State& s = state();
  const double phi0 = k.phi0, g = k.g, phi2 = k.phi2;
  double n, C;
  if (parallel_gap > 0.0) {
    double phi1 = phi0 - g;
    n = (std::sin(phi2) + std::sin(phi1)) * 0.5;
    C = std::cos(phi1) * std::cos(phi1) + 2.0 * n * std::sin(phi1);
  } else {
    n = std::sin(phi0);
    C = std::cos(phi0) * std::cos(phi0) + 2.0 * n * std::sin(phi0);
  }
  double rho0 = std::sqrt(C - 2.0 * n * std::sin(phi0)) * radius / n;
  s.mp_projection_constants = {n, C, rho0, 0.0, 0.0, 0.0};
  const uvec& c = s.mp_axis_c;
  s.mp_rind_1.active = k.albers_cap;
  if (s.mp_rind_1.active) s.mp_rind_1 = cap(c, albers_cap_maxdot(phi0));
  s.mp_rind_2 = cap(neg(c), std::max(0.0, -std::sin(phi0 - quarter_pi)));
  slit_walls(s.mp_axis_a, s.mp_axis_b);
  s.mp_rind_count = s.mp_rind_1.active ? 4 : 3;
  set_seam(cone_axis);
  finish(x_projpoint, y_projpoint, y_azimuth);
}

void DSet_Polyconic(double radius, const uvec& projection_point, const uvec& cone_axis,
                    opt x_projpoint, opt y_projpoint, opt y_azimuth) {
  const Cone_Plan plan = begin_cone(4, "Polyconic", radius, projection_point, cone_axis, 0.0);
  State& s = state();
  const double phi0 = plan.phi0;
  s.mp_projection_constants = {phi0, 0.0, 0.0, 0.0, 0.0, 0.0};
  const uvec &a = s.mp_axis_a, &b = s.mp_axis_b, &c = s.mp_axis_c;
  const double k = 0.98483804533697816, sn = 0.17347629364509734;  // cos, sin of 9.99 degrees
  s.mp_rind_1.active = false;
  s.mp_rind_2 = cap(unit(minus(scaled(a, 0.036), c)), 0.0);
  s.mp_rind_3 = cap(unit(minus(scaled(a, -k), scaled(b, sn))), 0.0);
  s.mp_rind_4 = cap(unit(minus(scaled(b, sn), scaled(a, k))), 0.0);
  s.mp_rind_count = 3;
  set_seam(cone_axis);
  finish(x_projpoint, y_projpoint, y_azimuth);
}

void DSet_Geometric_Conic(double radius, const uvec& projection_point, const uvec& cone_axis,
                          opt x_projpoint, opt y_projpoint, opt y_azimuth) {
  const Cone_Plan k = begin_cone(5, "Geometric Conic", radius, projection_point, cone_axis, 0.0);
  State& s = state();
  const double angle = k.angle, phi0 = k.phi0;
  double rho0 = radius * std::tan(angle);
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
