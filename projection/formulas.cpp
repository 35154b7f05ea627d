// Forward and inverse formulas of the ten projections, the scale factor and the
// visibility test.
#include <cmath>
#include <string>

#include "ai_writer/ai.h"
#include "projection/mp_internal.h"

namespace mp {

using namespace detail;

namespace {

// The largest finite double. It stands in for an infinite tangent in the Mercator case, where its
// logarithm is only about 709.8, so Y stays finite there.
constexpr double huge = 1.7976931348623157e308;
// Stands for an infinite cone radius; small enough that the plane rotation and the
// zoom that follow cannot overflow.
constexpr double far_radius = 1e300;

// Must not return: after calling it, forward has no x and y to hand on and DL3_To_L45 has neither
// ok nor point.
[[noreturn]] void unsupported(const std::string& name) {
  con::write("(' ERROR: Map projection [',A,'] is not supported.')", name);
  con::Traceback();
}

// Drops the blanks that pad the projection name to its fixed width; a text of blanks alone gives
// an empty string.
std::string trimmed(const std::string& s) {
  std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Longitude runs from axis a toward axis b and latitude toward axis c, so phi = 0, lambda = pi/2
// gives axis b. The result has unit length only while the three axes are orthonormal.
uvec sphere_point(const State& s, double phi, double lambda) {
  double cp = std::cos(phi);
  return {cp * std::cos(lambda) * s.mp_axis_a[0] + cp * std::sin(lambda) * s.mp_axis_b[0] + std::sin(phi) * s.mp_axis_c[0],
          cp * std::cos(lambda) * s.mp_axis_a[1] + cp * std::sin(lambda) * s.mp_axis_b[1] + std::sin(phi) * s.mp_axis_c[1],
          cp * std::cos(lambda) * s.mp_axis_a[2] + cp * std::sin(lambda) * s.mp_axis_b[2] + std::sin(phi) * s.mp_axis_c[2]};
}

// Tests the cap alone, not the wall's reference vector. A point exactly on the bound is kept, and
// an inactive wall cuts nothing.
bool cut_by(const rind_wall& w, const uvec& p) { return w.active && DDot(w.pole, p) > w.maxdot; }

bool caps_pass(const State& s, const uvec& p) { return !cut_by(s.mp_rind_1, p) && !cut_by(s.mp_rind_2, p); }

// Without near, the longitude stays in atan2's range of -pi to pi. With near, it may leave that
// range by up to a turn, so that the two points are drawn side by side.
void forward(const uvec& p, const uvec* near, double& x, double& y) {
  const State& s = state();
  const double R = s.mp_radius_meters;
  const auto& k = s.mp_projection_constants;
  double xa = DDot(p, s.mp_axis_a), xb = DDot(p, s.mp_axis_b), xc = DDot(p, s.mp_axis_c);
  int number = s.mp_projection_number;
  if (number >= 1 && number <= 5) {
    double h = std::sqrt(xa * xa + xb * xb);
    double phi = std::atan2(xc, h);
    double lambda = std::atan2(xb, xa);
    // A point at the apex of a cone is the apex, whatever longitude rounding gives it.
    const bool apex = h <= tie_chord;
    if (near) {
      double na = DDot(*near, s.mp_axis_a), nb = DDot(*near, s.mp_axis_b);
      // Close to a cone's axis the earlier point has no meaningful longitude, so it must not steer
      // this one. Mercator takes the reference in any case.
      if (number == 1 || std::hypot(na, nb) > tie_chord) {
        double lambda_ref = std::atan2(nb, na);
        // With lambda_ref = 3.1 and lambda = -3.1, 3.1 - pi is greater than -3.1, so lambda
        // becomes about 3.18: a step of 0.08 instead of 6.2 across the sheet.
        if (lambda_ref - pi > lambda) lambda += two_pi;
        if (lambda > lambda_ref + pi) lambda -= two_pi;
      }
    }
    double X = 0, Y = 0;
    switch (number) {
      case 1: {
        X = lambda * R;
        double w = 0.5 * phi + 0.785398163397448;
        double t = std::fabs(std::cos(w)) > 1e-10 ? std::tan(w) : (w > 0.0 ? huge : -huge);
        Y = t > 0.0 ? R * std::log(t) : -huge;
        break;
      }
      case 2: {
        double n = k[0], F = k[1], rho0 = k[2];
        // Makes theta zero, so X is exactly 0. This matters most at the far end of the axis, where
        // h is tiny as well but rho is far_radius and would magnify any stray angle.
        if (apex) lambda = k[3];
        double theta = (lambda - k[3]) * n;
        double rho;
        if (std::fabs(phi - half_pi) > 0.001) {
          double t = std::pow(std::tan(0.5 * (half_pi + phi)), n);
          rho = t > 0.0 ? R * F / t : far_radius;  // the far end of the axis
        } else {
          // Near the apex the latitude has lost the digits that the tangent needs (tan of
          // the double nearest pi/2 is 1.6e16, not infinite): the same radius from the
          // angle to the axis, which goes to 0 with it.
          rho = R * F * std::pow(std::tan(0.5 * std::atan2(h, xc)), n);
        }
        X = rho * std::sin(theta);
        Y = rho0 - rho * std::cos(theta);
        break;
      }
      case 3: {
        double n = k[0], C = k[1], rho0 = k[2];
        if (apex) lambda = k[3];
        double theta = (lambda - k[3]) * n;
        // Rounding can push the root's argument just below zero, which would give NaN. Dividing by
        // n makes rho negative for a negative n; the inverse allows for that by turning both atan2
        // arguments round.
        double rho = std::sqrt(std::max(0.0, C - 2.0 * n * std::sin(phi))) * R / n;
        X = rho * std::sin(theta);
        Y = rho0 - rho * std::cos(theta);
        break;
      }
      case 4: {
        double phi0 = k[0];
        if (apex) lambda = k[1];
        // E is the angle along the parallel's own circle, whose radius is R / tan phi. For phi =
        // 30 degrees and 1 radian from lambda0, E = 0.5 and X = 0.479 R / 0.577 = 0.83 R.
        double E = std::sin(phi) * (lambda - k[1]);
        double tp = std::tan(phi);
        if (tp == 0.0) {  // the cone's equator, as the limit phi -> 0
          X = R * (lambda - k[1]);
          Y = -R * phi0;
        } else {
          // Near the pole 1/tan phi is h/x_c, which goes to 0 with h; the latitude has lost
          // the digits the tangent needs there.
          X = std::fabs(phi - half_pi) > 1e-4 ? R * std::sin(E) / tp : R * std::sin(E) * (h / xc);
          Y = R * (phi - phi0 + (1.0 - std::cos(E)) / tp);
        }
        break;
      }
      case 5: {
        double phi0 = k[1], n = k[2], rho0 = k[3], rho0b = k[4];
        if (apex) lambda = 0.0;
        double theta = (lambda - k[0]) * n;
        // At phi = phi0 the tangent is 0 and rho equals rho0. The tangent changes sign abruptly a
        // quarter turn from phi0, so the formula holds only within that distance.
        double rho = rho0 - R * std::tan(phi - phi0);
        X = rho * std::sin(theta);
        Y = rho0b - rho * std::cos(theta);
        break;
      }
    }
    // Only projections 1 to 5 are turned in the plane; DL3_To_L45 undoes the turn for the same
    // numbers, and the two must stay in step.
    apply(s.mp_plane_rotation, X, Y, x, y);
  } else if (number >= 6 && number <= 10) {
    // The component along axis a is dropped, so a point and its mirror image on the far hemisphere
    // land on the same spot. The inverse picks the near one.
    if (number == 9) {
      x = R * xb;
      y = R * xc;
    } else if (xb * xb + xc * xc > 0.0) {
      double psi = std::atan2(DVec_Length(cross(s.mp_axis_a, p)), DDot(s.mp_axis_a, p));
      // Measured clockwise from axis c, which points along +y: a point toward axis b has theta =
      // pi/2 and lands on the +x axis.
      double theta = std::atan2(xb, xc);
      double r = 0;
      switch (number) {
        case 6: r = 2.0 * R * std::tan(psi / 2.0); break;
        case 7: r = 2.0 * R * std::sin(psi / 2.0); break;
        case 8: r = R * psi; break;
        // Beyond psi = pi/2 the tangent is negative and the point would land on the opposite side
        // of the centre, so callers have to keep to the near hemisphere.
        case 10: r = R * std::tan(psi); break;
      }
      x = r * std::sin(theta);
      y = r * std::cos(theta);
    } else {
      x = 0.0;
      y = 0.0;
    }
  } else {
    unsupported(s.mp_projection_name);
  }
  if (s.mp_user_xy) apply(s.mp_user_forward, x, y, x, y);
}

// Newton iteration on the polyconic equations; false for a point off the projected globe.
bool polyconic_inverse(const State& s, double X, double Y, uvec& p) {
  const double R = s.mp_radius_meters;
  const double phi0 = s.mp_projection_constants[0], lambda0 = s.mp_projection_constants[1];
  // These limits are the rows of the cone's equator and of its pole. Each has its own closed form
  // below, because the iteration divides by tan g.
  if (Y < -R * phi0 || Y > R * (half_pi - phi0)) return false;
  double phi, lambda;
  if (Y == -R * phi0) {
    phi = 0.0;
    lambda = X / R + lambda0;
  } else if (Y == R * (half_pi - phi0)) {
    phi = half_pi;
    lambda = lambda0;
  } else {
    double A = Y / R + phi0;
    double B = (X / R) * (X / R) + A * A;
    // Starting from A is exact on the central meridian: with X = 0, B equals A * A, the first step
    // is 0 and the loop ends at once.
    double g = A, d_prev = 1.0, d = 1.0;
    bool decreasing = false;
    for (int i = 0; i < 10; ++i) {
      double t = std::tan(g);
      if (t == 0.0) return false;  // the step is undefined on the cone's equator
      double denominator = (g - A) / t - 1.0;
      if (denominator == 0.0) return false;
      double g_next = g - (A * (g * t + 1.0) - g - 0.5 * t * (g * g + B)) / denominator;
      d = std::fabs(g_next - g);
      // Written as a negation so that NaN also stops the loop; the convergence test after it then
      // rejects the point.
      if (!(d <= 1.0)) break;
      decreasing = d < d_prev;
      if (decreasing && d < 1e-5) break;
      g = g_next;
      d_prev = d;
    }
    // Also covers a loop that ran out of turns: the last step must be shorter than the one before
    // and below 1e-4 radians.
    if (!(decreasing && d < 1e-4)) return false;
    phi = g;
    if (phi < 0.0 || phi > half_pi) return false;
    if (phi == 0.0) {
      lambda = X / R + lambda0;
    } else if (phi == half_pi) {
      lambda = lambda0;
    } else {
      // This is sin E of the forward formula, so asin recovers E only within a quarter turn either
      // side of lambda0.
      double arg = X * std::tan(phi) / R;
      // Points beyond the edge of the sheet (window scans reach them) have no longitude.
      if (!(std::fabs(arg) <= 1.0)) return false;
      lambda = std::asin(arg) / std::sin(phi) + lambda0;
    }
  }
  // p is written before the walls are tested, so after a false return it may hold a point outside
  // the map.
  p = sphere_point(s, phi, lambda);
  if (cut_by(s.mp_rind_3, p) || cut_by(s.mp_rind_4, p) || cut_by(s.mp_rind_2, p)) return false;
  return true;
}

}  // namespace

void DL45_To_L3(const uvec& point, double& x, double& y) { forward(point, nullptr, x, y); }

// The sheet is chosen from near's own longitude between -pi and pi, not from where near was
// actually drawn.
void DL45_To_L3(const uvec& point, const uvec& near, double& x, double& y) {
  forward(point, &near, x, y);
}

// Undoes forward in reverse order: user plane, plane rotation, then the formula. When ok is false,
// point may be untouched or may hold a rejected position, so test ok first.
void DL3_To_L45(double x, double y, bool& ok, uvec& point) {
  const State& s = state();
  const double R = s.mp_radius_meters;
  const auto& k = s.mp_projection_constants;
  double X = x, Y = y;
  if (s.mp_user_xy) apply(s.mp_user_inverse, x, y, X, Y);
  int number = s.mp_projection_number;
  if (number >= 1 && number <= 5) {
    double Xp, Yp;
    apply(s.mp_plane_unrotation, X, Y, Xp, Yp);
    switch (number) {
      case 1: {
        double lambda = Xp / R;
        ok = false;
        if (std::fabs(lambda) > pi) return;
        double q = Yp / -R;
        if (std::fabs(q) > 700.0) return;  // beyond any latitude the caps leave
        // Yp = 0 gives atan(1) = pi/4 and phi = 0; Yp = R gives atan(0.368) = 0.3525 and phi =
        // 0.866.
        double phi = half_pi - 2.0 * std::atan(std::exp(q));
        // The inverse refuses latitudes beyond about 70 degrees either side of the belt, although
        // forward still gives them a position.
        if (std::fabs(phi) > 1.221381) return;
        ok = true;
        point = sphere_point(s, phi, lambda);
        return;
      }
      case 2: {
        double n = k[0], F = k[1], rho0 = k[2];
        double sg = n < 0.0 ? -1.0 : 1.0;
        double rho = sg * std::sqrt(Xp * Xp + (rho0 - Yp) * (rho0 - Yp));
        double theta = n > 0.0 ? std::atan2(Xp, rho0 - Yp) : std::atan2(-Xp, Yp - rho0);
        double lambda = theta / n + k[3];
        double phi;
        // Zero radius is the apex, the north end of the axis for positive n and the south end for
        // negative n; testing it first avoids dividing by rho.
        if (rho == 0.0) {
          phi = n < 0.0 ? -half_pi : half_pi;
        } else {
          double q = R * F / rho;
          // (R F / rho)^(1/n) overflows only next to the apex, where phi is the pole.
          if (q > 0.0 && std::log(q) / n > 700.0) phi = half_pi;
          else phi = 2.0 * std::atan(std::pow(q, 1.0 / n)) - half_pi;
        }
        point = sphere_point(s, phi, lambda);
        ok = caps_pass(s, point);
        return;
      }
      case 3: {
        double n = k[0], C = k[1], rho0 = k[2];
        double rho = std::sqrt(Xp * Xp + (rho0 - Yp) * (rho0 - Yp));
        double theta = n > 0.0 ? std::atan2(Xp, rho0 - Yp) : std::atan2(-Xp, Yp - rho0);
        double lambda = theta / n + k[3];
        // The sine of the latitude, from solving the forward radius for it. With n = 0.5, C = 1.25
        // and rho = 1.732 R it is (1.25 - 0.75) / 1 = 0.5, or 30 degrees. Beyond 1 in size, no
        // latitude has that radius.
        double sv = (C - (rho * n / R) * (rho * n / R)) / (2.0 * n);
        ok = false;
        if (std::fabs(sv) > 1.0) return;
        point = sphere_point(s, std::asin(sv), lambda);
        ok = caps_pass(s, point);
        return;
      }
      case 4:
        ok = polyconic_inverse(s, Xp, Yp, point);
        return;
      case 5: {
        double phi0 = k[1], n = k[2], rho0 = k[3], rho0b = k[4];
        double rho = std::sqrt(Xp * Xp + (rho0b - Yp) * (rho0b - Yp));
        double theta = std::atan2(Xp, rho0b - Yp);
        double lambda = theta / n + k[0];
        double phi = rho == 0.0 ? (n < 0.0 ? -half_pi : half_pi) : std::atan2(rho0 - rho, R) + phi0;
        point = sphere_point(s, phi, lambda);
        ok = caps_pass(s, point);
        return;
      }
    }
  }
  if (number >= 6 && number <= 10) {
    double r = std::sqrt(X * X + Y * Y);
    double alpha = r > 0.0 ? std::atan2(X, Y) : 0.0;
    uvec pole;
    switch (number) {
      case 6:
      case 7:
      case 8: {
        // The 0.99 keeps asin in its domain. It does not alter accepted points: psi = pi/2 needs
        // only 0.707, while 0.99 gives about 2.86, which the test below rejects.
        double psi = number == 6   ? 2.0 * std::atan(0.5 * r / R)
                     : number == 7 ? 2.0 * std::asin(std::min(0.5 * r / R, 0.99))
                                   : r / R;
        if (r == 0.0) point = s.mp_axis_a;
        else DTravel(alpha, s.mp_axis_a, psi, pole, point);
        ok = !(psi > half_pi);
        return;
      }
      case 9: {
        ok = false;
        if (r > R) return;
        double u = X / R, v = Y / R;
        // The non-negative root selects the hemisphere around axis a; the clamp absorbs rounding
        // when r is almost R.
        double w = std::sqrt(std::max(0.0, 1.0 - u * u - v * v));
        point = plus(plus(scaled(s.mp_axis_a, w), scaled(s.mp_axis_b, u)), scaled(s.mp_axis_c, v));
        ok = true;
        return;
      }
      case 10:
        // atan stays below pi/2, so any finite plane point has a place on the near hemisphere and
        // needs no range test.
        if (r == 0.0) point = s.mp_axis_a;
        else DTravel(alpha, s.mp_axis_a, std::atan(r / R), pole, point);
        ok = true;
        return;
    }
  }
  // Reached only for a number outside 1 to 10, since each case above returns.
  unsupported(trimmed(s.mp_projection_name));
}

// lon and lat are left as they were when ok comes back false.
void DL2_To_L7(double xp, double yp, bool& ok, double& lon, double& lat) {
  double x, y;
  apply(state().mp_zoom_inverse, xp, yp, x, y);
  uvec p;
  DL3_To_L45(x, y, ok, p);
  if (ok) DL45_To_L7(p, lon, lat);
}

// True length over map length. Mercator gives 0.5 at 60 degrees from the belt, where the map is
// stretched twofold. The default 1.0 is returned without any calculation, so it does not mean the
// scale is true there.
double DInverse_Scale_Factor(const uvec& point) {
  const State& s = state();
  switch (s.mp_projection_number) {
    case 1:
      return std::sin(DArc(point, s.mp_axis_c));
    case 2: {
      double n = s.mp_projection_constants[0], F = s.mp_projection_constants[1];
      double phi = half_pi - DArc(point, s.mp_axis_c);
      return std::cos(phi) * std::pow(std::tan((half_pi + phi) * 0.5), n) / (F * n);
    }
    case 6:
      return (std::cos(DArc(point, s.mp_projection_point)) + 1.0) * 0.5;
    default:
      return 1.0;
  }
}

bool DVisible(const uvec& point) {
  // Comes before the projection so that the formulas see no point outside the rind; a point on its
  // border ('B') goes on to the window test.
  if (DRind_Status(point) == 'O') return false;
  double x, y, xp, yp;
  DL45_To_L3(point, x, y);
  apply(state().mp_zoom_forward, x, y, xp, yp);
  return ai::DWindow_Point_Class(xp, yp) != 'O';
}

}  // namespace mp
