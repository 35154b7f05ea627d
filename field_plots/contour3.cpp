// Band fills and contour lines of a linear field on one 3-node triangle, in the map plane
// (level 3) or on the sphere (level 5, worked in the plane of the triangle, contour_core.cpp).
#include <algorithm>
#include <cmath>
#include <string>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/contour_core.h"
#include "field_plots/fp.h"
#include "field_plots/fp_contour.h"

namespace fp {

namespace {

using mp::uvec;

// More levels than this in one triangle means an interval far too small for the field; the
// drawing would not finish in any useful time.
constexpr long long most_levels = 100000;

struct Pt {
  double x, y;
};

Pt along(const Pt& a, const Pt& b, double f) { return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)}; }

// Where the paths go: map-plane metres on level 3, or back onto the sphere on level 5.
struct Plane_Paths {
  void open(const Pt& p) { mp::DNew_L3_Path(p.x, p.y); }
  void to(const Pt& p) { mp::DLine_To_L3(p.x, p.y); }
  void end(bool closed, bool stroke, bool fill) { mp::DEnd_L3_Path(closed, stroke, fill); }
};

struct Sphere_Paths {
  uvec normal, north, east;
  double distance;
  uvec at(const Pt& p) const {
    uvec u;
    DPlane_2_Sphere(p.x, p.y, normal, distance, north, east, u);
    return u;
  }
  void open(const Pt& p) { mp::DNew_L45_Path(5, at(p)); }
  void to(const Pt& p) { mp::DGreat_To_L45(at(p)); }
  void end(bool closed, bool stroke, bool fill) { mp::DEnd_L45_Path(closed, stroke, fill, false); }
};

template <class Out>
void polygon(Out& out, std::initializer_list<Pt> points, bool closed, bool stroke, bool fill) {
  const Pt* p = points.begin();
  out.open(*p);
  for (++p; p != points.end(); ++p) out.to(*p);
  out.end(closed, stroke, fill);
}

template <class Out>
void fill_polygon(Out& out, const std::vector<Pt>& points) {
  out.open(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) out.to(points[i]);
  out.to(points.front());
  out.end(true, false, true);
}

void check_arguments(const char* routine, double contour_interval, int group) {
  if (contour_interval <= 0.0)
    ai::fatal(std::string(" ERROR: Positive contour interval required for ") + routine + ".");
  contouring::check_group(group, routine);
}

// The work shared by the plane and the sphere, on plane corners c[0..2].
template <class Out>
void contour_triangle(const char* routine, bool sphere, const Pt c[3], const double v[3], double& running_min,
                      double& running_max, double interval, double mid, bool low_is_blue, int group,
                      bool skip_zero, Out& out) {
  running_min = std::min({running_min, v[0], v[1], v[2]});
  running_max = std::max({running_max, v[0], v[1], v[2]});
  if (const double s = contour_scale({v[0], v[1], v[2], interval}); s != 1) {
    const double w[3] = {v[0] * s, v[1] * s, v[2] * s};
    double lo = w[0], hi = w[0];  // widened above, unscaled
    contour_triangle(routine, sphere, c, w, lo, hi, interval * s, mid * s, low_is_blue, group, skip_zero, out);
    return;
  }
  const Pt& c1 = c[0];
  const Pt& c2 = c[1];
  const Pt& c3 = c[2];

  if (v[0] == v[1] && v[1] == v[2]) {
    if (!contouring::set_flat_paint(v[0], interval, mid, low_is_blue, group != 2)) return;
    polygon(out, {c1, c2, c3, c1}, true, false, true);
    return;
  }

  const double vmin = std::min({v[0], v[1], v[2]}), vmax = std::max({v[0], v[1], v[2]});
  double lowk = std::floor(vmin / interval), highk = std::floor(vmax / interval);
  if (sphere) {
    if ((lowk + 1) * interval - vmin <= 1e-5 * interval) lowk += 1;
    if (vmax - highk * interval <= 1e-5 * interval) highk -= 1;
  } else if (std::fmod(vmax, interval) == 0.0) {
    highk -= 1;
  }
  if (highk <= lowk) {
    if (group == 2) return;
    // The mean of values a rounding residue apart (or, on the sphere, within the tolerance
    // either side of a level) may round onto a level, which has no band of its own: the
    // triangle lies below the level when it is the top value, else above it.
    double mean = (v[0] + v[1] + v[2]) / 3.0;
    if (std::fmod(mean, interval) == 0.0) mean = (mean / interval + (mean >= vmax ? -0.5 : 0.5)) * interval;
    DSet_Fill_by_Value(mean, interval, mid, low_is_blue);
    polygon(out, {c1, c2, c3, c1}, true, false, true);
    return;
  }
  if (highk - lowk > static_cast<double>(most_levels)) {
    con::write("(' ERROR: Contour interval is too small: more than ',I6,' levels cross one triangle in ',A,'.')",
               static_cast<long long>(most_levels), routine);
    con::Traceback();
  }

  // L low, M middle, H high (the first corner of least value is L; of the others the lower
  // value, or on a tie the lower number, is M).
  int l = v[0] == vmin ? 0 : (v[1] == vmin ? 1 : 2);
  int o1 = (l + 1) % 3, o2 = (l + 2) % 3;
  if (o1 > o2) std::swap(o1, o2);
  int m = v[o2] < v[o1] ? o2 : o1;
  int h = 3 - l - m;
  const Pt &L = c[l], &M = c[m], &H = c[h];
  const double vmid = v[m];
  // Fractions are kept on their edges: a level rounded onto an end must not leave it.
  auto fraction = [](double num, double den, double if_flat) {
    if (den == 0.0) return if_flat;
    return std::clamp(num / den, 0.0, 1.0);
  };

  const long long n = static_cast<long long>(highk - lowk);
  Pt A_prev{}, B_prev{};
  double c_prev = 0;
  std::vector<Pt> band;
  for (long long i = 1; i <= n; ++i) {
    const double k = lowk + static_cast<double>(i);
    const double level = k * interval;
    Pt A = along(L, H, fraction(level - vmin, vmax - vmin, 0.0));
    Pt B = level < vmid ? along(L, M, fraction(level - vmin, vmid - vmin, 1.0))
                        : along(M, H, fraction(level - vmid, vmax - vmid, 0.0));
    if (group != 2) {
      band.clear();
      if (i == 1) {
        band = {L, A, B};
        if (level >= vmid) band.push_back(M);
      } else {
        band = {A_prev, A, B};
        if (c_prev < vmid && vmid <= level) band.push_back(M);
        band.push_back(B_prev);
      }
      DSet_Fill_by_Value((k - 0.5) * interval, interval, mid, low_is_blue);
      fill_polygon(out, band);
    }
    if (group != 1 && !(level == 0.0 && skip_zero)) {
      DSet_Stroke_by_Value(level, interval, mid, low_is_blue);
      polygon(out, {A, B}, false, true, false);
    }
    if (i == n && group != 2) {
      band = {A, H};
      if (level < vmid) band.push_back(M);
      band.push_back(B);
      DSet_Fill_by_Value((k + 0.5) * interval, interval, mid, low_is_blue);
      fill_polygon(out, band);
    }
    A_prev = A;
    B_prev = B;
    c_prev = level;
  }
  if (vmin == vmid && std::fmod(vmin, interval) == 0.0 && group != 1 && !(vmin == 0.0 && skip_zero)) {
    DSet_Stroke_by_Value(vmin, interval, mid, low_is_blue);
    polygon(out, {L, M}, false, true, false);
  }
}

}  // namespace

void DContour_3Node_Scalar_in_Plane(double x1, double y1, double x2, double y2, double x3, double y3,
                                    double value1, double value2, double value3, double& running_min,
                                    double& running_max, double contour_interval, double midspectrum_value,
                                    bool low_is_blue, int group, bool skip_zero_contour) {
  const char* routine = "DContour_3Node_Scalar_in_Plane";
  check_arguments(routine, contour_interval, group);
  const Pt c[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  const double v[3] = {value1, value2, value3};
  Plane_Paths out;
  contour_triangle(routine, false, c, v, running_min, running_max, contour_interval, midspectrum_value,
                   low_is_blue, group, skip_zero_contour, out);
}

void DContour_3Node_Scalar_on_Sphere(const uvec& node1, const uvec& node2, const uvec& node3, double value1,
                                     double value2, double value3, double& running_min, double& running_max,
                                     double contour_interval, double midspectrum_value, bool low_is_blue,
                                     int group, bool skip_zero_contour) {
  const char* routine = "DContour_3Node_Scalar_on_Sphere";
  check_arguments(routine, contour_interval, group);
  Sphere_Paths out;
  DSet_Sphere_2_Plane(node1, node2, node3, out.normal, out.distance, out.north, out.east);
  Pt c[3];
  const uvec* n[3] = {&node1, &node2, &node3};
  for (int i = 0; i < 3; ++i) DSphere_2_Plane(*n[i], out.normal, out.distance, out.north, out.east, c[i].x, c[i].y);
  const double v[3] = {value1, value2, value3};
  contour_triangle(routine, true, c, v, running_min, running_max, contour_interval, midspectrum_value,
                   low_is_blue, group, skip_zero_contour, out);
}

}  // namespace fp
