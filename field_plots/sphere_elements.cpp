// Helpers for fields on spherical elements (nodal interpolation of vectors and its
// derivatives, chord-triangle area), the farthest-first thinning of points, and the
// parabola through three points that describes a curved element side.
#include <algorithm>
#include <cmath>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/contour_core.h"
#include "field_plots/fp.h"
#include "field_plots/fp_contour.h"
#include "field_plots/vec3.h"

namespace fp {

namespace {

using mp::uvec;

using vec3::cross;
using vec3::sub;
using vec3::unit_of;

// The element number alone decides whether the cache is reused. The node vectors are not compared,
// so one number must keep standing for the same three nodes from call to call.
void refresh(Node_Cache& c, int element, const uvec& n1, const uvec& n2, const uvec& n3) {
  if (element == c.key) return;
  c.key = element;
  const uvec* n[3] = {&n1, &n2, &n3};
  for (int j = 0; j < 3; ++j) {
    c.u[j] = unit_of(*n[j]);
    mp::DLocal_Theta(c.u[j], c.south[j]);
    mp::DLocal_Phi(c.u[j], c.east[j]);
  }
}

// G_j = (u_k x u_l) / (u_j . (u_k x u_l)), so that N_j(P) = P . G_j.
std::array<uvec, 3> nodal_gradients(const Node_Cache& c, const char* routine) {
  std::array<uvec, 3> g{};
  for (int j = 0; j < 3; ++j) {
    // The cyclic order (j = 1 takes nodes 2 and 0) gives the three products one orientation. Each
    // product is perpendicular to both nodes it is made from, so N_j is 0 at those and, after the
    // division by den, 1 at node j.
    uvec kl = cross(c.u[(j + 1) % 3], c.u[(j + 2) % 3]);
    double den = mp::DDot(c.u[j], kl);
    // Nodes on one great circle have no nodal functions (the quotient would be infinite).
    if (den == 0.0) {
      con::write("(' ERROR: The nodes of element ',I10,' lie on one great circle in ',A,'.')", c.key,
                 routine);
      con::Traceback();
    }
    g[j] = {kl[0] / den, kl[1] / den, kl[2] / den};
  }
  return g;
}

}  // namespace

// Fills weights[j][a][b]: what component a (0 south, 1 east) at node j adds to component b at the
// point. This routine and DNodal_Functions_Sphere have separate caches, so calls that alternate
// between them with different elements do not force recomputation.
void DNodal_Functions_Sphere_B(int element, const uvec& node1, const uvec& node2, const uvec& node3,
                               const uvec& point, Nodal_Weights& weights) {
  Node_Cache& c = contour_state().nodal_b;
  refresh(c, element, node1, node2, node3);
  // N = P . G_j grows with the length of P, so the point is made a unit vector first.
  uvec P = unit_of(point), f1, f2;
  mp::DLocal_Theta(P, f1);
  mp::DLocal_Phi(P, f2);
  std::array<uvec, 3> G = nodal_gradients(c, "DNodal_Functions_Sphere_B");
  for (int j = 0; j < 3; ++j) {
    double N = mp::DDot(P, G[j]);
    const uvec* e[2] = {&c.south[j], &c.east[j]};
    for (int a = 0; a < 2; ++a) {
      // The node's local vector is taken as a vector in space and resolved along the point's own
      // south and east. At node j itself N is 1 and the two pairs of vectors coincide, so its
      // weights become the 2 x 2 identity.
      weights[j][a][0] = N * mp::DDot(*e[a], f1);
      weights[j][a][1] = N * mp::DDot(*e[a], f2);
    }
  }
}

// Fills derivatives[j][a][b][k], with j, a and b as in the weights of the B routine and k = 0 for
// the derivative by colatitude, 1 by longitude, both per radian.
void DNodal_Functions_Sphere(int element, const uvec& node1, const uvec& node2, const uvec& node3,
                             const uvec& point, Nodal_Derivatives& derivatives) {
  Node_Cache& c = contour_state().nodal;
  refresh(c, element, node1, node2, node3);
  uvec P = unit_of(point), f1, f2;
  mp::DLocal_Theta(P, f1);
  mp::DLocal_Phi(P, f2);
  double lambda = std::atan2(P[1], P[0]);
  // The sine of the colatitude: one radian of longitude moves the point by rho along east, for
  // example 0.5 at colatitude 30 degrees.
  double rho = std::sqrt(P[0] * P[0] + P[1] * P[1]);
  // Derivatives of the local vectors: [b][c], b = 0 south / 1 east, c = 0 colatitude / 1 longitude.
  const uvec df[2][2] = {{{-P[0], -P[1], -P[2]}, {P[2] * f2[0], P[2] * f2[1], P[2] * f2[2]}},
                         {{0.0, 0.0, 0.0}, {-std::cos(lambda), -std::sin(lambda), 0.0}}};
  const uvec* f[2] = {&f1, &f2};
  std::array<uvec, 3> G = nodal_gradients(c, "DNodal_Functions_Sphere");
  for (int j = 0; j < 3; ++j) {
    double N = mp::DDot(P, G[j]);
    // G_j does not depend on P, so the derivative of N is the displacement of P dotted with G_j.
    double dN[2] = {mp::DDot(f1, G[j]), rho * mp::DDot(f2, G[j])};
    const uvec* e[2] = {&c.south[j], &c.east[j]};
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) {
        double ef = mp::DDot(*e[a], *f[b]);
        // Product rule on N * (e . f): the local vectors at the point turn as it moves, so their
        // change counts as well as that of N.
        for (int k = 0; k < 2; ++k) derivatives[j][a][b][k] = dN[k] * ef + N * mp::DDot(*e[a], df[b][k]);
      }
  }
}

double DChord_Triangle_Area(const uvec& u1, const uvec& u2, const uvec& u3) {
  return 0.5 * contouring::twice_chord_area(u1, u2, u3);
}

// Keeps about N / thinner points, starting from point 0 and adding each time the point farthest
// from those kept. With N below 2, keep is left as the caller passed it.
void DThin_Points(std::span<const uvec> points, int N, int thinner, std::vector<bool>& keep) {
  if (N < 2) return;
  if (static_cast<std::size_t>(N) > points.size()) {
    con::write("(' ERROR: DThin_Points was given N = ',I10,' but only ',I10,' points.')", N,
               static_cast<long long>(points.size()));
    con::Traceback();
  }
  if (thinner < 1) ai::fatal(" Error: thinner must be a positive integer.");
  keep.assign(static_cast<std::size_t>(N), thinner == 1);
  if (thinner == 1) return;
  keep[0] = true;
  auto d2 = [&](int i, int j) {
    double dx = points[i][0] - points[j][0], dy = points[i][1] - points[j][1],
           dz = points[i][2] - points[j][2];
    return dx * dx + dy * dy + dz * dz;
  };
  std::vector<double> d(static_cast<std::size_t>(N));
  // d[i] holds the squared distance from point i to its nearest kept point; squares order the
  // points as the distances would.
  for (int i = 0; i < N; ++i) d[i] = d2(i, 0);
  // Point 0 counts towards m: N = 10 with thinner = 4 gives 2.5, rounded to 3, so two more are
  // picked. If m comes out as 0 or 1, point 0 stays alone.
  long m = std::lround(static_cast<double>(N) / static_cast<double>(thinner));
  for (long pick = 1; pick < m; ++pick) {
    int far = 0;
    // The >= gives ties to the highest index.
    for (int i = 1; i < N; ++i)
      if (d[i] >= d[far]) far = i;
    keep[far] = true;
    // The point just picked drops to 0 here, so it is not chosen again while another point still
    // has a positive distance.
    for (int i = 0; i < N; ++i)
      if (d[i] > 0.0) d[i] = std::min(d[i], d2(i, far));
  }
}

// The curve passes through the three points at s = 0, 0.5 and 1. With x0 = 0, xm = 1, x1 = 4 the
// coefficients are ax = 0 and bx = 4, so x = 4 s * s, which is 1 at s = 0.5.
void DParabola_Point(double x0, double y0, double xm, double ym, double x1, double y1, double s, double& x,
                     double& y, double& angle) {
  double ax = -3 * x0 + 4 * xm - x1, bx = 2 * (x0 + x1) - 4 * xm;
  double ay = -3 * y0 + 4 * ym - y1, by = 2 * (y0 + y1) - 4 * ym;
  x = x0 + ax * s + bx * s * s;
  y = y0 + ay * s + by * s * s;
  // The tangent's direction towards increasing s, from the derivatives of y and x.
  angle = con::DSafe_Atan2(ay + 2 * s * by, ax + 2 * s * bx);
}

// Gives the same curve exactly as a cubic: each inner control point lies a third of the end
// derivative away from its end. For x values 0, 1, 4 the controls are 0, 0, 4/3, 4.
void DParabola_to_Bezier(double x0, double y0, double xm, double ym, double x1, double y1, double& b0x,
                         double& b0y, double& b1x, double& b1y, double& b2x, double& b2y, double& b3x,
                         double& b3y) {
  b0x = x0;
  b0y = y0;
  b1x = (4 * xm - x1) / 3;
  b1y = (4 * ym - y1) / 3;
  b2x = (4 * xm - x0) / 3;
  b2y = (4 * ym - y0) / 3;
  b3x = x1;
  b3y = y1;
}

// Finds where the parabola through f0, fm, f1 (at s = 0, 0.5, 1) equals target. count tells how
// many of the returned s lie in 0..1, ends included; values beyond count are not crossings of the
// side.
void DParabola_Crossings(double f0, double fm, double f1, double target, int& count, double& s_first,
                         double& s_second) {
  double a = -3 * f0 + 4 * fm - f1, b = 2 * (f0 + f1) - 4 * fm;
  auto in01 = [](double s) { return s >= 0.0 && s <= 1.0; };
  // A curvature term this small against the values is dropped, since dividing by it would spoil
  // the roots. Three zero values also go to the linear branch, because 0 > 0 is false.
  if (std::fabs(b) > 1e-4 * std::max({std::fabs(f0), std::fabs(fm), std::fabs(f1)})) {
    double D = a * a - 4 * b * (f0 - target);
    if (D < 0) {
      s_first = s_second = 0;
      count = 0;
    } else if (D == 0) {
      // A curve that just touches the target reports the same s twice. Values 1, 0, 1 with target
      // 0 give a = -4, b = 4, D = 0 and s = 0.5 with count 2.
      s_first = s_second = -a / (2 * b);
      count = in01(s_first) ? 2 : 0;
    } else {
      // The roots come in rising order only for b > 0. Values 0, 1, 0 with target 0.75 give b =
      // -4, r1 = 0.75 and r2 = 0.25, so a caller that needs an order must sort.
      double r1 = (-a - std::sqrt(D)) / (2 * b), r2 = (std::sqrt(D) - a) / (2 * b);
      if (in01(r1)) {
        s_first = r1;
        s_second = r2;
        count = in01(r2) ? 2 : 1;
      } else if (in01(r2)) {
        // The root inside the side goes first, so that s_first is the valid one whenever count is
        // 1.
        s_first = r2;
        s_second = r1;
        count = 1;
      } else {
        s_first = r1;
        s_second = r2;
        count = 0;
      }
    }
    return;
  }
  double rise = f1 - f0;
  // (With denormals flushed, f1 != f0 does not promise a non-zero difference.)
  if (rise == 0.0) {
    // A level side counts as no crossing, even when its value equals the target.
    s_first = s_second = 0;
    count = 0;
    return;
  }
  s_first = (target - f0) / rise;
  s_second = 0;
  count = in01(s_first) ? 1 : 0;
}

}  // namespace fp
