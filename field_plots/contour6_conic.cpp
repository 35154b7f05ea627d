// The 6-node contourer's quadratic: its terms in parent coordinates, its conic type (line,
// parabola, ellipse, hyperbola), the range it takes over the element, and its level curves
// as branches the later stages cut to the element.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "console/con.h"
#include "field_plots/contour6.h"

namespace fp::six_node {

// Turns six nodal values into a quadratic over the parent triangle and solves it for level curves.
// quadratic_setup comes first: field_range and level_branches only read the Setup it returns.
// Terms under the tolerance are dropped from the field held there, so both work from that field
// and not from the nodal values. level_branches gives whole curves, not yet limited to the
// element, and quadratic_roots appends its roots unsorted to the caller's list.
void quadratic_roots(double a, double b, double c, std::vector<double>& out) {
  if (a == 0.0) {
    if (b != 0.0) out.push_back(-c / b);
    return;
  }
  double D = b * b - 4 * a * c;
  if (D < 0.0) return;
  // Giving the square root the sign of b avoids cancellation; the other root follows from the
  // product of the roots, c / a. For 1, -3, 2: D = 1, q = 2, and the roots are 2 and 1.
  double q = -0.5 * (b + std::copysign(std::sqrt(D), b));
  // With b and c both zero, c / q would be 0/0; the double root at zero is added once.
  if (q == 0.0) {
    out.push_back(0.0);
    return;
  }
  out.push_back(q / a);
  out.push_back(c / q);
}

Setup quadratic_setup(const std::array<double, 6>& values, double tol) {
  const double v1 = values[0], v2 = values[1], v3 = values[2], v4 = values[3], v5 = values[4], v6 = values[5];
  // Coefficients of v3 + a x + b y + c x^2 + d x y + e y^2, which takes the nodal values at the
  // corners and side middles.
  double a = -v1 - 3 * v3 + 4 * v6, b = -v2 - 3 * v3 + 4 * v5;
  double c = 2 * (v1 + v3) - 4 * v6, d = 4 * (v3 + v4 - v5 - v6), e = 2 * (v2 + v3) - 4 * v5;
  if (std::fabs(c) < tol) c = 0;
  if (std::fabs(d) < tol) d = 0;
  if (std::fabs(e) < tol) e = 0;
  Setup su;
  double l1, l2, e1x, e1y, e2x, e2y;
  // The matrix holds second derivatives, hence the doubled c and e but single d.
  con::DPrincipal_Axes_2x2(2 * c, d, 2 * e, l1, l2, e1x, e1y, e2x, e2y);
  su.lambda1 = l1;
  su.lambda2 = l2;
  su.e1 = {e1x, e1y};
  su.e2 = {e2x, e2y};
  su.F.v3 = v3;
  su.F.g = {a, b};
  const bool small1 = std::fabs(l1) <= tol, small2 = std::fabs(l2) <= tol;
  if (small1 && small2) {
    su.type = Conic::linear;
  } else if (small1 != small2) {
    su.type = Conic::parabolic;
    su.lambda = small1 ? l2 : l1;
    su.r = small1 ? su.e2 : su.e1;
    su.s = small1 ? su.e1 : su.e2;
    // Rebuilt from one eigenvalue, the second derivatives vanish exactly along s; the small
    // eigenvalue is gone from the field.
    su.F.h11 = su.lambda * su.r.x * su.r.x;
    su.F.h12 = su.lambda * su.r.x * su.r.y;
    su.F.h22 = su.lambda * su.r.y * su.r.y;
    // With no slope along the straight axis the level curves are pairs of straight lines.
    if (std::fabs(dot(su.F.g, su.s)) <= tol) {
      // The flag keeps level_branches from dividing by this near-zero slope, and projecting g onto
      // r makes the field depend on r alone.
      su.degenerate = true;
      su.F.g = dot(su.F.g, su.r) * su.r;
    }
  } else if ((l1 > 0) == (l2 > 0)) {
    su.type = Conic::elliptic;
  } else if ((l1 > 0) != (l2 > 0)) {
    su.type = Conic::hyperbolic;
  } else {
    con::write("(' Logic error in DContour_6Node_Scalar_in_Plane: unknown quadratic type')");
    con::Traceback();
  }
  if (su.type == Conic::elliptic || su.type == Conic::hyperbolic) {
    su.F.h11 = 2 * c;
    su.F.h12 = d;
    su.F.h22 = 2 * e;
    double det = su.F.h11 * su.F.h22 - su.F.h12 * su.F.h12;
    // The centre is where the gradient vanishes. det is the product of two eigenvalues that both
    // exceed the tolerance, so it is not zero.
    su.centre = {-(su.F.h22 * a - su.F.h12 * b) / det, -(-su.F.h12 * a + su.F.h11 * b) / det};
    su.f0 = su.F.at(su.centre);
  }
  return su;
}

void field_range(const Setup& su, double& lo, double& hi, double& interior_lo, double& interior_hi) {
  const Field& F = su.F;
  std::array<double, 6> side_values;
  const P2 parent_nodes[6] = {{1, 0}, {0, 1}, {0, 0}, {0.5, 0.5}, {0, 0.5}, {0.5, 0}};
  for (int i = 0; i < 6; ++i) side_values[i] = F.at(parent_nodes[i]);
  DRange_on_6Node_Sides(side_values, lo, hi);
  // These values remain when there is no interior extreme, and leave lo and hi unchanged below. A
  // saddle is no extreme, so the sides alone give its range.
  interior_lo = 1e300;
  interior_hi = -1e300;
  if (su.type == Conic::elliptic && inside(su.centre)) {
    interior_lo = interior_hi = su.f0;
  } else if (su.type == Conic::parabolic && su.degenerate) {
    double g1 = dot(F.g, su.r), q_star = -g1 / su.lambda;
    // The corners projected on r. The turning line crosses the interior only if q_star lies
    // strictly between their extremes; with lambda = 2, g1 = -1 and r = (1, 0), q_star = 0.5 lies
    // between 0 and 1, and the value there is v3 - 0.25.
    double q[3] = {su.r.x, su.r.y, 0.0};
    if (q_star > *std::min_element(q, q + 3) && q_star < *std::max_element(q, q + 3))
      interior_lo = interior_hi = F.v3 - g1 * g1 / (2 * su.lambda);
  }
  lo = std::min(lo, interior_lo);
  hi = std::max(hi, interior_hi);
}

void level_branches(const Setup& su, double c, double interval, std::vector<Branch>& out) {
  out.clear();
  const Field& F = su.F;
  switch (su.type) {
    case Conic::linear: {
      double g = std::hypot(F.g.x, F.g.y);
      if (g == 0.0) return;
      Branch b;
      b.kind = Branch::line;
      // The point of the line nearest the parent origin; u is a unit vector at right angles to the
      // gradient.
      b.p0 = ((c - F.v3) / (g * g)) * F.g;
      b.u = {-F.g.y / g, F.g.x / g};
      out.push_back(b);
      return;
    }
    case Conic::parabolic: {
      double g1 = dot(F.g, su.r), g2 = dot(F.g, su.s);
      if (su.degenerate) {
        std::vector<double> q;
        quadratic_roots(0.5 * su.lambda, g1, F.v3 - c, q);
        if (q.size() == 2 && std::fabs(q[0] - q[1]) < 1e-9) return;  // the level only touches
        for (double q1 : q) {
          Branch b;
          b.kind = Branch::line;
          b.p0 = q1 * su.r;
          b.u = su.s;
          out.push_back(b);
        }
        return;
      }
      Branch b;
      b.kind = Branch::parabola;
      b.u = su.r;
      b.v = su.s;
      // Solves v3 + g1 q + g2 s + lambda q^2 / 2 = c for s, with q as the parameter.
      b.c0 = (c - F.v3) / g2;
      b.c1 = -g1 / g2;
      b.c2 = -0.5 * su.lambda / g2;
      out.push_back(b);
      return;
    }
    case Conic::elliptic: {
      double D = 2 * (c - su.f0);
      // D must share the sign of both eigenvalues. A level at the centre value gives D = 0 and no
      // curve, as it is a single point.
      if (!(D / su.lambda1 > 0.0) || !(D / su.lambda2 > 0.0)) return;
      Branch b;
      b.kind = Branch::ellipse;
      b.p0 = su.centre;
      b.u = su.e1;
      b.v = su.e2;
      b.A = std::sqrt(D / su.lambda1);
      b.B = std::sqrt(D / su.lambda2);
      out.push_back(b);
      return;
    }
    case Conic::hyperbolic: {
      // Axis a has the positive eigenvalue, axis b the negative one.
      bool first_positive = su.lambda1 > 0;
      double la = first_positive ? su.lambda1 : su.lambda2, lb = first_positive ? su.lambda2 : su.lambda1;
      P2 va = first_positive ? su.e1 : su.e2, vb = first_positive ? su.e2 : su.e1;
      if (std::fabs(c - su.f0) <= 0.001 * interval) {
        for (double sign : {1.0, -1.0}) {
          // Along d the two curvature terms cancel, so the field keeps its centre value.
          P2 d = std::sqrt(-lb) * va + (sign * std::sqrt(la)) * vb;
          double n = std::hypot(d.x, d.y);
          Branch b;
          b.kind = Branch::line;
          b.p0 = su.centre;
          b.u = (1 / n) * d;
          // The uphill side changes at the saddle, while a piece carries one flag for its whole
          // length, so inside_spans must cut the line there.
          b.split_at_zero = true;
          out.push_back(b);
        }
        return;
      }
      double D = 2 * (c - su.f0);
      for (double sigma : {1.0, -1.0}) {
        Branch b;
        b.kind = Branch::hyperbola;
        b.p0 = su.centre;
        b.sigma = sigma;
        // The sign of D decides which axis the two branches open along. With la = 2 and lb = -8, D
        // = 2 gives A = 1, B = 0.5 along va; D = -2 gives A = 0.5, B = 1 along vb.
        if (D > 0) {
          b.u = va;
          b.v = vb;
          b.A = std::sqrt(D / la);
          b.B = std::sqrt(D / -lb);
        } else {
          b.u = vb;
          b.v = va;
          b.A = std::sqrt(D / lb);
          b.B = std::sqrt(-D / la);
        }
        out.push_back(b);
      }
      return;
    }
  }
}

}  // namespace fp::six_node

namespace fp {

void DRange_on_6Node_Sides(const std::array<double, 6>& values, double& low, double& high) {
  low = high = values[0];
  for (const auto& s : six_node::side_nodes) {
    double vi = values[s[0]], vm = values[s[1]], vj = values[s[2]];
    low = std::min({low, vi, vj});
    high = std::max({high, vi, vj});
    double B = 2 * (vi + vj) - 4 * vm, A = -3 * vi + 4 * vm - vj;
    if (B != 0.0) {
      // Turning point of vi + A t + B t^2. Values 0, 5, 6 give A = 14, B = -8, t = 0.875 and a
      // high of 6.125, above every node.
      double t = -A / (2 * B);
      if (t > 0.0 && t < 1.0) {
        double q = vi + A * t + B * t * t;
        low = std::min(low, q);
        high = std::max(high, q);
      }
    }
  }
}

void DLocal_uv(double x, double y, double& u, double& v, const Conic_Frame& frame) {
  double dx = x - frame.x0, dy = y - frame.y0;
  u = (frame.m11 * dx + frame.m12 * dy) * frame.su;
  v = (frame.m21 * dx + frame.m22 * dy) * frame.sv;
}

// fmod keeps the sign of its argument, so two turns are added first; a must not be below -4 pi.
double DAngle_0_2Pi(double a) { return std::fmod(a + 4 * six_node::pi, 2 * six_node::pi); }

}  // namespace fp
