// Tensor symbols: principal horizontal strain rates as fault-style marks, principal
// stresses as arrow pairs with a pressure mark, in the plane and on the sphere.
#include <algorithm>
#include <cmath>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "map_tools/mt.h"
#include "map_tools/symbol_paths.h"

namespace mt {

namespace {

constexpr double conjugate_angle = 0.4331511312763395;

// Points per symbol unit turned into map-plane metres (1 on the page).
double metres_per_point(int level) {
  return level == 3 ? mp::state().mp_scale_denominator * 0.0003527777 : 1.0;
}

double radians_per_point(const mp::uvec& point) {
  const mp::State& m = mp::state();
  return m.mp_scale_denominator * 0.0003527777 * mp::DInverse_Scale_Factor(point) /
         m.mp_radius_meters;
}

// The principal strain rates, in units of the tensor's largest component, with what each
// element of the symbol needs.
struct Strain {
  double e1 = 0, e2 = 0, e3 = 0, angle = 0;
  double m = 0;  // the normaliser M, in the same units
  bool cross = false, thrust1 = false, thrust2 = false, normal1 = false, normal2 = false;
  double l_cross = 0, l_thrust1 = 0, l_thrust2 = 0, l_normal1 = 0, l_normal2 = 0;
};

// A symbol whose size is beyond any number (a reference tiny beside the tensor) cannot be
// drawn.
[[noreturn]] void too_large(const char* routine) {
  ai::fatal(fio::format("(' ERROR: The ',A,' symbol is too large to draw.')", routine));
}

// False when the tensor is zero (nothing to draw). The sign tests multiply principal
// values, which would overflow beyond about 1E154 and vanish below 1E-154: they are made
// on the tensor divided by its largest component, which keeps every sign and ratio. The
// scale l (symbol units per unit strain rate, times `unit`, metres or radians per point)
// then carries that component back.
bool analyse_strain(double e11, double e12, double e22, double ref, double size, int mode,
                    double unit, const char* routine, Strain& s, double& l) {
  const double h = std::max({std::fabs(e11), std::fabs(e12), std::fabs(e22)});
  if (h == 0.0) return false;
  e11 /= h;
  e12 /= h;
  e22 /= h;
  principal_axes(e11, e12, e22, s.e1, s.e2, s.angle);
  const double e1 = s.e1, e2 = s.e2, e3 = -(e11 + e22);
  s.e3 = e3;
  if (e1 == 0.0 && e2 == 0.0) return false;
  double m = 0;
  if (e1 * e2 < 0) m = e1 * e3 > 0 ? 2 * std::fabs(e1) : 2 * std::fabs(e2);
  if (e1 * e3 < 0) m = std::max(m, e1 * e2 > 0 ? 2 * std::fabs(e1) : 2 * std::fabs(e3));
  if (e2 * e3 < 0) m = std::max(m, e1 * e2 > 0 ? 2 * std::fabs(e2) : 2 * std::fabs(e3));
  s.m = m;
  {
    con::Fp_Traps_Off guard;
    const double ratio = h / std::fabs(ref);  // unused by mode 0, where ref may be 0
    switch (mode) {
      case 0: l = size / m; break;
      case 1: l = size * ratio; break;
      default: l = size * std::sqrt(ratio / m); break;
    }
    l *= unit;
  }
  if (!std::isfinite(l)) too_large(routine);
  // Half-length across e2 (thrust or normal): e2 itself only when e3 is opposed to neither.
  const double across2 = (e3 != 0 && e1 * e3 <= 0 && e2 * e3 <= 0) ? std::fabs(e2) : std::fabs(e3);
  s.cross = e1 * e2 < 0;
  s.l_cross = e1 * e3 > 0 ? std::fabs(e1) : std::fabs(e2);
  s.thrust1 = e1 < 0 && 0 < e3;
  s.l_thrust1 = e1 * e2 > 0 ? std::fabs(e1) : std::fabs(e3);
  s.thrust2 = e2 < 0 && 0 < e3;
  s.l_thrust2 = across2;
  s.normal1 = e1 > 0 && 0 > e3;
  s.l_normal1 = e1 * e2 > 0 ? std::fabs(e1) : std::fabs(e3);
  s.normal2 = e2 > 0 && 0 > e3;
  s.l_normal2 = across2;
  return true;
}

void check_strain_args(int mode, double ref, const char* routine, const char* zero_text) {
  if (mode < 0 || mode > 2)
    ai::fatal(fio::format("(' ERROR: Illegal mode012 = ',I2,' for ',A,'.')", mode, routine));
  if (mode > 0 && ref == 0.0) ai::fatal(zero_text);
}

// Thrust figure in the plane: the stroke along the strike and two diamonds at its ends.
void plane_thrust(const Plane_Path& p, double x, double y, double l, double strike, double alpha) {
  p.move(x + 0.86 * l * std::cos(strike), y + 0.86 * l * std::sin(strike));
  p.line(x - 0.86 * l * std::cos(strike), y - 0.86 * l * std::sin(strike));
  p.end(false, true, false);
  const double vx = 0.2 * l * std::cos(alpha), vy = 0.2 * l * std::sin(alpha);
  const double wx = -vy, wy = vx;
  for (double sg : {1.0, -1.0}) {
    const double d1x = l * std::cos(strike), d1y = l * std::sin(strike);
    p.move(x + sg * d1x, y + sg * d1y);
    p.line(x + sg * (d1x + vx), y + sg * (d1y + vy));
    p.line(x + sg * (d1x + vx + wx), y + sg * (d1y + vy + wy));
    p.line(x + sg * (d1x + wx), y + sg * (d1y + wy));
    p.line(x + sg * d1x, y + sg * d1y);
    p.end(true, false, true);
  }
}

void plane_bowtie(const Plane_Path& p, double x, double y, double l, double a1, double a2) {
  const double p1x = l * std::cos(a1), p1y = l * std::sin(a1);
  const double p2x = l * std::cos(a2), p2y = l * std::sin(a2);
  p.move(x + p1x, y + p1y);
  p.line(x + p2x, y + p2y);
  p.line(x - p1x, y - p1y);
  p.line(x - p2x, y - p2y);
  p.line(x + p1x, y + p1y);
  p.end(true, true, false);
}

// A sphere figure: vertices given as (azimuth, arc) from the symbol's point.
struct Polar {
  double azimuth, arc;
};
void sphere_figure(const mp::uvec& point, std::initializer_list<Polar> v, bool closed, bool stroke,
                   bool fill) {
  auto it = v.begin();
  const mp::uvec first = travel(it->azimuth, point, it->arc);
  mp::DNew_L45_Path(5, first);
  for (++it; it != v.end(); ++it) mp::DGreat_To_L45(travel(it->azimuth, point, it->arc));
  if (closed) mp::DGreat_To_L45(first);
  mp::DEnd_L45_Path(closed, stroke, fill);
}

}  // namespace

void principal_axes(double a11, double a12, double a22, double& a1, double& a2, double& E) {
  if (a11 == a22 && a12 == 0.0) {
    a1 = a11;
    a2 = a22;
    E = 0.0;
    return;
  }
  const double h = std::max({std::fabs(a11), std::fabs(a12), std::fabs(a22)});
  auto unit = [h](double v) {
    double u = v / h;
    return std::fabs(u) < 1.6408349608640456e-154 ? 0.0 : u;
  };
  const double a = unit(a11), b = unit(a12), c = unit(a22);
  const double m = 0.5 * (a + c);
  const double r = std::sqrt(b * b + 0.25 * (a - c) * (a - c));
  a1 = m - r;
  a2 = m + r;
  const double tol = static_cast<double>(0.01f) * std::max(std::fabs(a1), std::fabs(a2));
  if (std::fabs(b) > tol || std::fabs(a - a1) > tol)
    E = con::DSafe_Atan2(a - a1, -b);
  else
    E = con::DSafe_Atan2(b, a1 - c);
  E = std::atan2(std::sin(E), std::cos(E));
  a1 *= h;
  a2 *= h;
}

void DStrain_in_Plane(int level, double x, double y, double e11, double e12, double e22,
                      double ref_e3_minus_e1_SI, double size, int mode012) {
  check_strain_args(mode012, ref_e3_minus_e1_SI, "DStrain_in_Plane",
                    " ERROR: ref_e3_minus_e1_SI = 0. in DStrain_in_Plane.");
  if (level < 1 || level > 3)
    ai::fatal(fio::format("(' ERROR: Illegal level = ',I2,' for DStrain_in_Plane.')", level));
  Strain s;
  double l = 0;
  if (!analyse_strain(e11, e12, e22, ref_e3_minus_e1_SI, size, mode012, metres_per_point(level),
                      "DStrain_in_Plane", s, l))
    return;
  const double E = s.angle;
  const Plane_Path p{level};
  ai::DBegin_Group();
  if (s.cross) {
    const double L = s.l_cross * l;
    for (double a : {E + conjugate_angle, E - conjugate_angle}) {
      p.move(x + L * std::cos(a), y + L * std::sin(a));
      p.line(x - L * std::cos(a), y - L * std::sin(a));
      p.end(false, true, false);
    }
  }
  if (s.thrust1) plane_thrust(p, x, y, s.l_thrust1 * l, E + 1.5708, E + 3.927);
  if (s.thrust2) plane_thrust(p, x, y, s.l_thrust2 * l, E, E + 2.356);
  if (s.normal1) plane_bowtie(p, x, y, s.l_normal1 * l, E + 1.7682, E + 1.3734);
  if (s.normal2) plane_bowtie(p, x, y, s.l_normal2 * l, E + 0.1974, E - 0.1974);
  ai::DEnd_Group();
}

void DStrain_on_Sphere(const mp::uvec& point, double e11, double e12, double e22,
                       double ref_e3_minus_e1_SI, double size, int mode012) {
  check_strain_args(mode012, ref_e3_minus_e1_SI, "DStrain_on_Sphere",
                    " ERROR: ref_e3_minus_e1_SI = 0.D0 in DStrain_on_Sphere.");
  Strain s;
  double l = 0;
  if (!analyse_strain(e11, e12, e22, ref_e3_minus_e1_SI, size, mode012, radians_per_point(point),
                      "DStrain_on_Sphere", s, l))
    return;
  const double E = s.angle;
  constexpr double h = 1.5707963267949, pi = 3.14159265358979;
  ai::DBegin_Group();
  if (s.cross) {
    const double L = s.l_cross * l;
    sphere_figure(point, {{3.5747437848661296 - E, L}, {conjugate_angle - E, L}}, false, true,
                  false);
    sphere_figure(point, {{2.7084415223134504 - E, L}, {-E - conjugate_angle, L}}, false, true,
                  false);
  }
  if (s.thrust1) {
    const double L = s.l_thrust1 * l;
    sphere_figure(point, {{h - E, 0.86 * L}, {-h - E, 0.86 * L}}, false, true, false);
    sphere_figure(point,
                  {{h - E, L}, {1.4093963267949 - E, 0.86 * L}, {h - E, 0.72 * L},
                   {1.7321963267949 - E, 0.86 * L}},
                  true, false, true);
    sphere_figure(point,
                  {{-h - E, L}, {-1.7321963267949 - E, 0.86 * L}, {-h - E, 0.72 * L},
                   {-1.4093963267949 - E, 0.86 * L}},
                  true, false, true);
  }
  if (s.thrust2) {
    const double L = s.l_thrust2 * l;
    sphere_figure(point, {{pi - E, 0.86 * L}, {-E, 0.86 * L}}, false, true, false);
    sphere_figure(point,
                  {{pi - E, L}, {2.98019265358979 - E, 0.86 * L}, {pi - E, 0.72 * L},
                   {3.30299265358979 - E, 0.86 * L}},
                  true, false, true);
    sphere_figure(point,
                  {{-E, L}, {-E - 0.1614, 0.86 * L}, {-E, 0.72 * L}, {0.1614 - E, 0.86 * L}}, true,
                  false, true);
  }
  if (s.normal1) {
    const double L = s.l_normal1 * l;
    sphere_figure(point,
                  {{1.3733963267949 - E, L}, {-1.3733963267949 - E, L}, {-1.7681963267949 - E, L},
                   {1.7681963267949 - E, L}},
                  true, true, false);
  }
  if (s.normal2) {
    const double L = s.l_normal2 * l;
    sphere_figure(point,
                  {{2.94419265358979 - E, L}, {0.1974 - E, L}, {-E - 0.1974, L},
                   {3.33899265358979 - E, L}},
                  true, true, false);
  }
  ai::DEnd_Group();
}

void DStress_in_Plane(int level, double x, double y, double s11, double s12, double s22,
                      double pressure, double ref, double size) {
  if (level < 1 || level > 3)
    ai::fatal(fio::format("(' ERROR: Illegal level = ',I2,' for DStress_in_Plane.')", level));
  if (ref == 0.0) ai::fatal(" ERROR: Reference stress ref = 0. in DStress_in_Plane.");
  const double k = metres_per_point(level);
  // The principal stresses in units of the largest component, and each length through its
  // ratio to the reference, so that stresses of any size in any unit give the same symbol;
  // only a reference tiny beside them gives one beyond any size.
  const double h = std::max({std::fabs(s11), std::fabs(s12), std::fabs(s22)});
  double s1 = 0, s2 = 0, E = 0;
  if (h > 0) principal_axes(s11 / h, s12 / h, s22 / h, s1, s2, E);
  const double val[2] = {s1, s2};
  double r, L[2];
  {
    con::Fp_Traps_Off guard;
    r = size * 0.5 * (std::fabs(pressure) / std::fabs(ref)) * k;
    for (int i = 0; i < 2; ++i) L[i] = size * 0.5 * std::fabs(val[i]) * (h / std::fabs(ref)) * k;
  }
  if (!std::isfinite(r) || !std::isfinite(L[0]) || !std::isfinite(L[1])) too_large("DStress_in_Plane");
  ai::DBegin_Group();
  if (pressure > 0) {
    const Plane_Path p{level};
    p.move(x, y + r);
    p.line(x - 0.866 * r, y - 0.5 * r);
    p.line(x + 0.866 * r, y - 0.5 * r);
    p.line(x, y + r);
    p.end(true, true, false);
  } else if (pressure < 0) {
    if (level == 3)
      mp::DCircle_on_L3(x, y, r, true, false);
    else
      ai::DCircle_on_L12(level, x, y, r, true, false);
  }
  const double dir[2] = {E, E + 1.5707963267949};
  for (int i = 0; i < 2; ++i) {
    const double dx = L[i] * std::cos(dir[i]), dy = L[i] * std::sin(dir[i]);
    if (val[i] > 0) {
      DVector_in_Plane(level, x, y, x + dx, y + dy);
      DVector_in_Plane(level, x, y, x - dx, y - dy);
    } else if (val[i] < 0) {
      DVector_in_Plane(level, x + dx, y + dy, x, y);
      DVector_in_Plane(level, x - dx, y - dy, x, y);
    }
  }
  ai::DEnd_Group();
}

void DStress_on_Sphere(const mp::uvec& point, double azimuth, double s1, double s2,
                       double pressure, double ref, double size) {
  if (ref == 0.0) ai::fatal(" ERROR: Reference stress ref = 0. in DStress_on_Sphere.");
  const double rho = radians_per_point(point);
  const double az[2] = {azimuth, azimuth + 1.5707963267949};
  const double val[2] = {s1, s2};
  // Ratios to the reference first, as in the plane; one beyond any number is caught by the
  // size check below.
  double rp, e, f[2];
  {
    con::Fp_Traps_Off guard;
    rp = 0.5 * size * (std::fabs(pressure) / std::fabs(ref));
    e = rp * rho;
    for (int i = 0; i < 2; ++i) f[i] = 0.5 * size * rho * (std::fabs(val[i]) / std::fabs(ref));
  }
  // Checked before drawing: arms of more than a radian could reach round to the antipode.
  const double largest = std::max({e, f[0], f[1]});
  if (!(largest <= 1.0))
    ai::fatal(fio::format("(' ERROR: DStress_on_Sphere symbol size is ',1P,E10.2,' radians.')",
                          largest));
  ai::DBegin_Group();
  if (rp > 1.0) {
    if (pressure < 0) {
      const mp::uvec start = travel(0.0, point, e);
      mp::DNew_L45_Path(5, start);
      mp::DSmall_To_L45(point, start);
      mp::DEnd_L45_Path(true, true, false);
    } else if (pressure > 0) {
      const mp::uvec t1 = travel(0.0, point, e);
      sphere_path({t1, travel(4.18879, point, e), travel(2.0944, point, e), t1}, true, true, false);
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (val[i] == 0) continue;
    const mp::uvec t1 = travel(az[i], point, f[i]);
    const mp::uvec t2 = travel(az[i], point, -f[i]);
    if (val[i] > 0) {
      DVector_on_Sphere(point, t1, 1);
      DVector_on_Sphere(point, t2, 1);
    } else {
      DVector_on_Sphere(t1, point, 1);
      DVector_on_Sphere(t2, point, 1);
    }
  }
  ai::DEnd_Group();
}

}  // namespace mt
