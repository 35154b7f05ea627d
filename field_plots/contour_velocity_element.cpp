// The velocity contourer's element helpers: the speed and its gradient at a point, the
// internal coordinates of a point (with the element's plane cached under its count), and
// the arc and small-circle geometry the tracing steps on.
#include <cmath>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/contour_core.h"
#include "field_plots/contour_velocity.h"
#include "field_plots/fp.h"

namespace fp {

using mp::uvec;
using velocity::half_pi;
using velocity::pi;
using vec3::cross;
using vec3::sub;
using vec3::unit_of;

// Interpolates the two velocity components with the nodal weights, then takes the gradient of
// their length as the component derivatives projected on the velocity's own direction. The pole is
// refused because south and east have no direction there and rho, the divisor at the end, is 0.
void DVelocity_Size_in_3Node_Sphere(int element, const uvec& node1, const uvec& node2, const uvec& node3,
                                    double south1, double east1, double south2, double east2, double south3,
                                    double east3, const uvec& point, double& speed, double& grad_south,
                                    double& grad_east) {
  const uvec P = unit_of(point);
  const double rho = std::sqrt(P[0] * P[0] + P[1] * P[1]);
  if (rho == 0.0) ai::fatal(" ERROR: r_ = N or S pole in DVelocity_Size_in_3Node_Sphere.");
  const double comp[3][2] = {{south1, east1}, {south2, east2}, {south3, east3}};
  const uvec* nodes[3] = {&node1, &node2, &node3};
  Nodal_Weights W;
  DNodal_Functions_Sphere_B(element, node1, node2, node3, P, W);
  double v[2] = {0, 0};
  // A point exactly equal to a node takes the given components, so its speed agrees to the last
  // bit with the nodal speeds the contourer computes itself.
  int at_node = -1;
  for (int j = 0; j < 3; ++j)
    if (point == *nodes[j]) at_node = j;
  if (at_node >= 0) {
    v[0] = comp[at_node][0];
    v[1] = comp[at_node][1];
  } else {
    for (int b = 0; b < 2; ++b)
      for (int j = 0; j < 3; ++j)
        for (int a = 0; a < 2; ++a) v[b] += W[j][a][b] * comp[j][a];
  }
  speed = std::hypot(v[0], v[1]);
  // At rest the direction would be 0 / 0, so the gradient outputs are left as the caller set them;
  // Element::speed zeroes them first.
  if (speed == 0.0) {
    speed = 0.0;
    return;
  }
  Nodal_Derivatives D;
  DNodal_Functions_Sphere(element, node1, node2, node3, P, D);
  double dt[2] = {0, 0}, dp[2] = {0, 0};
  for (int b = 0; b < 2; ++b)
    for (int j = 0; j < 3; ++j)
      for (int a = 0; a < 2; ++a) {
        dt[b] += D[j][a][b][0] * comp[j][a];
        dp[b] += D[j][a][b][1] * comp[j][a];
      }
  // The direction of the velocity first: products of two components underflow to zero for
  // speeds below 1e-154 (and overflow above 1e154) when the helper is called on its own.
  const double u[2] = {v[0] / speed, v[1] / speed};
  grad_south = u[0] * dt[0] + u[1] * dt[1];
  // Dividing by rho turns a change per radian of longitude into one per radian of arc: at latitude
  // 60 rho is 0.5, which doubles it.
  grad_east = (u[0] * dp[0] + u[1] * dp[1]) / rho;
}

void DSphere_Triangle_s123(int element, const uvec& node1, const uvec& node2, const uvec& node3, const uvec& point,
                           char& status, double& s1, double& s2, double& s3) {
  Plane_Cache& c = contour_state().s123;
  // Only the number is compared, not the nodes, so a different triangle must come with a different
  // number.
  if (!c.valid || c.key != element) {
    uvec normal, north, east;
    double distance;
    // The plane of the nodes, refusing clockwise ones with the node list.
    DSet_Sphere_2_Plane(node1, node2, node3, normal, distance, north, east);
    const double twice_area = contouring::twice_chord_area(node1, node2, node3);
    c.valid = true;
    c.key = element;
    c.node = {node1, node2, node3};
    c.normal = normal;
    c.distance = distance;
    c.twice_area = twice_area;
  }
  double b = mp::DDot(point, c.normal);
  // No central projection exists from this far side. The markers give s3 = 1 + 444 + 555 = 1000,
  // hence status 'O'.
  if (b <= 0.0) {
    s1 = -444.0;
    s2 = -555.0;
  } else {
    double f = c.distance / b;
    uvec q{f * point[0], f * point[1], f * point[2]};
    uvec x1 = cross(sub(c.node[2], c.node[1]), sub(q, c.node[1]));
    uvec x2 = cross(sub(c.node[0], c.node[2]), sub(q, c.node[2]));
    s1 = mp::DVec_Length(x1) / c.twice_area;
    // The length has lost the sign; a point beyond the side opposite node 1 must get a negative
    // s1.
    if (mp::DDot(x1, c.normal) < 0.0) s1 = -s1;
    s2 = mp::DVec_Length(x2) / c.twice_area;
    if (mp::DDot(x2, c.normal) < 0.0) s2 = -s2;
  }
  s3 = 1.0 - s1 - s2;
  auto out = [](double s) { return s < 0.0 || s > 1.0; };
  auto edge = [](double s) { return s == 0.0 || s == 1.0; };
  // Outside is tested first: (1, 0.5, -0.5) has a coordinate of exactly 1 yet lies outside.
  if (out(s1) || out(s2) || out(s3)) status = 'O';
  else if (edge(s1) || edge(s2) || edge(s3)) status = 'B';
  else status = 'I';
}

void DPoint_on_Arc(const uvec& a, const uvec& b, double t, uvec& point, double& azimuth) {
  // Copies let the caller pass the same variable as an end and as the output point.
  const uvec b_copy = b;
  const uvec a_copy = a;
  double a0 = mp::DRelative_Compass(a_copy, b_copy);
  uvec pole;
  mp::DTravel(a0, a_copy, t * mp::DArc(a_copy, b_copy), pole, point);
  // The heading is taken from the farther end, since at t = 1 the point coincides with b and has
  // no bearing to it.
  if (t >= 0.5) azimuth = pi + mp::DRelative_Compass(point, a_copy);
  else azimuth = mp::DRelative_Compass(point, b_copy);
}

void DCross_Great_Circles(const uvec& p1, double south, double east, const uvec& p2, uvec& pole) {
  double az = con::DSafe_Atan2(east, -south);
  double h1 = az - half_pi;
  // A circle meets the arc p1-p2 at equal and opposite angles at its ends: leaving at 70 where the
  // arc runs at 90, it arrives at 110. The pole lies where the perpendiculars at both ends cross.
  double h2 = pi + mp::DRelative_Compass(p2, p1) - (az - mp::DRelative_Compass(p1, p2)) - half_pi;
  uvec pole1, pole2, to;
  mp::DTravel(h1, p1, half_pi, pole1, to);
  mp::DTravel(h2, p2, half_pi, pole2, to);
  mp::DMake_Uvec(cross(pole1, pole2), pole);
}

}  // namespace fp
