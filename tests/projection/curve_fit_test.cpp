// Curves drawn where they are: every written point (Beziers evaluated) against PROJ's
// forward points of the true curve, round every cone apex and at large scales; paths of
// many pieces that must not stop; the apex, the seam and the Lambert radius at the pole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "proj_runner.h"

namespace {

using mp::uvec;
using mp_test::at;
using mp_test::d2r;
using mp_test::LonLat;
using mp_test::R;
using Fit = mp_test::Page;

uvec unit_of(const uvec& v) {
  double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / l, v[1] / l, v[2] / l};
}
uvec cross_of(const uvec& a, const uvec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A circle of the sphere about q of angular radius rho (pi/2: a great circle), from the
// angle th0 through the turn (right-handed about q).
struct Curve {
  uvec q;
  double rho, th0, turn;
  uvec e1, e2;
  Curve(const uvec& pole, double radius, double start, double t) : q(unit_of(pole)), rho(radius), th0(start), turn(t) {
    uvec helper = std::fabs(q[2]) < 0.9 ? uvec{0, 0, 1} : uvec{1, 0, 0};
    e1 = unit_of(cross_of(helper, q));
    e2 = cross_of(q, e1);
  }
  uvec point(double th) const {
    double c = std::cos(rho), s = std::sin(rho);
    return {c * q[0] + s * (std::cos(th) * e1[0] + std::sin(th) * e2[0]),
            c * q[1] + s * (std::cos(th) * e1[1] + std::sin(th) * e2[1]),
            c * q[2] + s * (std::cos(th) * e1[2] + std::sin(th) * e2[2])};
  }
  // Drawn as level-5 arcs: small circles as one arc (a whole circle ends where it starts),
  // great circles in steps of less than a half turn; traced, so that only what the rind
  // keeps is drawn.
  void draw() const {
    mp::DNew_L45_Path(5, point(th0));
    if (rho == mp_test::d2r * 90) {
      int steps = std::max(1, static_cast<int>(std::ceil(turn / 2.0)));
      for (int i = 1; i <= steps; ++i) mp::DGreat_To_L45(point(th0 + turn * i / steps));
    } else {
      mp::DSmall_To_L45(q, turn >= 6.283185307179586 ? point(th0) : point(th0 + turn));
    }
    mp::DEnd_L45_Path(false, true, false, true);
  }
};

LonLat lon_lat(const uvec& p) {
  double lon, lat;
  mp::DL45_To_L7(p, lon, lat);
  return {lon, lat};
}

// The true curves' page polylines near the window, in a grid of 1-point cells, and the
// distance of a page point from them (at most what the neighbouring cells hold).
struct Truth {
  std::map<std::pair<int, int>, std::vector<std::array<double, 4>>> cells;
  void add(const std::array<double, 2>& a, const std::array<double, 2>& b) {
    int x0 = static_cast<int>(std::floor(std::min(a[0], b[0]))), x1 = static_cast<int>(std::floor(std::max(a[0], b[0])));
    int y0 = static_cast<int>(std::floor(std::min(a[1], b[1]))), y1 = static_cast<int>(std::floor(std::max(a[1], b[1])));
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y) cells[{x, y}].push_back({a[0], a[1], b[0], b[1]});
  }
  // (Anything farther than a point counts as a point.)
  double distance(double px, double py) const {
    int cx = static_cast<int>(std::floor(px)), cy = static_cast<int>(std::floor(py));
    double best = 1.0;
    for (int x = cx - 1; x <= cx + 1; ++x)
      for (int y = cy - 1; y <= cy + 1; ++y) {
        auto it = cells.find({x, y});
        if (it == cells.end()) continue;
        for (const auto& s : it->second) {
          double dx = s[2] - s[0], dy = s[3] - s[1], l2 = dx * dx + dy * dy;
          double t = l2 > 0 ? std::clamp(((px - s[0]) * dx + (py - s[1]) * dy) / l2, 0.0, 1.0) : 0.0;
          best = std::min(best, std::hypot(s[0] + t * dx - px, s[1] + t * dy - py));
        }
      }
    return best;
  }
};

// Every point of the written paths (a Bezier at eighths of its parameter) against the true
// curves as PROJ draws them: the largest distance in points. Each curve is sampled where it
// comes within `reach` of centre, then again between samples more than half a point apart
// on the page (the map stretches without bound at some apexes). The zoom must be in force;
// beta turns PROJ's plane into ours.
double worst_miss(const std::vector<mp_test::Written_Path>& paths, const std::vector<Curve>& curves,
                  const uvec& centre, double reach, const std::string& proj, double beta_deg) {
  const double cb = std::cos(beta_deg * d2r), sb = std::sin(beta_deg * d2r);
  const auto& w = ai::state();
  auto near_window = [&](const std::array<double, 2>& p) {
    return p[0] > w.ai_window_left - 5 && p[0] < w.ai_window_right + 5 && p[1] > w.ai_window_bottom - 5 &&
           p[1] < w.ai_window_top + 5;
  };
  // Page points of the curves' points at the given angles, through PROJ.
  auto pages = [&](const std::vector<std::pair<std::size_t, double>>& at_angles) {
    std::vector<LonLat> samples;
    for (const auto& [k, th] : at_angles) samples.push_back(lon_lat(curves[k].point(th)));
    auto plane = mp_test::run_proj(proj, samples);
    std::vector<std::array<double, 2>> out(samples.size(), {NAN, NAN});
    if (plane.size() != samples.size()) return out;
    for (std::size_t i = 0; i < plane.size(); ++i) {
      if (std::isnan(plane[i][0]) || std::isnan(plane[i][1])) continue;
      double x = cb * plane[i][0] + sb * plane[i][1], y = -sb * plane[i][0] + cb * plane[i][1];
      mp::DL3_To_L2(x, y, out[i][0], out[i][1]);
    }
    return out;
  };
  std::vector<std::pair<std::size_t, double>> angles;
  for (std::size_t k = 0; k < curves.size(); ++k) {
    const Curve& c = curves[k];
    const int coarse = 20000, fine = 1000;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (int i = 0; i <= coarse; ++i) {
      double th = c.th0 + c.turn * i / coarse;
      if (mp::DArc(c.point(th), centre) < reach) lo = std::min(lo, th), hi = std::max(hi, th);
    }
    if (lo > hi) continue;
    lo = std::max(c.th0, lo - c.turn / coarse);
    hi = std::min(c.th0 + c.turn, hi + c.turn / coarse);
    for (int i = 0; i <= fine; ++i) angles.push_back({k, lo + (hi - lo) * i / fine});
  }
  // The spacing is found on our own map (cheap); the places come from PROJ, once.
  auto spacing = [&](const std::vector<std::pair<std::size_t, double>>& at_angles) {
    std::vector<std::array<double, 2>> out;
    for (const auto& [k, th] : at_angles) {
      double x, y;
      std::array<double, 2> p;
      mp::DL45_To_L3(curves[k].point(th), x, y);
      mp::DL3_To_L2(x, y, p[0], p[1]);
      out.push_back(p);
    }
    return out;
  };
  auto page = spacing(angles);
  for (int pass = 0; pass < 4; ++pass) {
    std::vector<std::pair<std::size_t, double>> more;
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
      if (angles[i].first != angles[i + 1].first) continue;
      if (!near_window(page[i]) && !near_window(page[i + 1])) continue;
      double gap = std::hypot(page[i + 1][0] - page[i][0], page[i + 1][1] - page[i][1]);
      if (!(gap > 0.5)) continue;
      int k = std::min(200, static_cast<int>(std::ceil(gap / 0.4)));
      for (int j = 1; j < k; ++j)
        more.push_back({angles[i].first, angles[i].second + (angles[i + 1].second - angles[i].second) * j / k});
    }
    if (more.empty()) break;
    auto more_page = spacing(more);
    angles.insert(angles.end(), more.begin(), more.end());
    page.insert(page.end(), more_page.begin(), more_page.end());
    std::vector<std::size_t> order(angles.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return angles[x] < angles[y]; });
    std::vector<std::pair<std::size_t, double>> a2;
    std::vector<std::array<double, 2>> p2;
    for (std::size_t i : order) a2.push_back(angles[i]), p2.push_back(page[i]);
    angles.swap(a2);
    page.swap(p2);
  }
  page = pages(angles);
  EXPECT_EQ(page.size(), angles.size());
  Truth truth;
  for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
    if (angles[i].first != angles[i + 1].first) continue;
    if (!near_window(page[i]) && !near_window(page[i + 1])) continue;
    // Consecutive samples on two sheets of the map are not joined.
    if (std::hypot(page[i + 1][0] - page[i][0], page[i + 1][1] - page[i][1]) < 20) truth.add(page[i], page[i + 1]);
  }
  double worst = 0;
  for (const auto& p : paths) {
    std::size_t curve = 0;
    for (std::size_t i = 0; i < p.kinds.size(); ++i) {
      const auto& a = p.points[i];
      const auto& b = p.points[i + 1];
      std::array<double, 4> c{a[0], a[1], b[0], b[1]};
      if (p.kinds[i] == 'c') c = p.controls[curve++];
      // A fill closed along the window's edge: the window's, not a curve's.
      auto on_edge = [&](double u, double v, double edge) { return std::fabs(u - edge) < 0.06 && std::fabs(v - edge) < 0.06; };
      if (p.kinds[i] == 'l' && (on_edge(a[0], b[0], w.ai_window_left) || on_edge(a[0], b[0], w.ai_window_right) ||
                                on_edge(a[1], b[1], w.ai_window_bottom) || on_edge(a[1], b[1], w.ai_window_top)))
        continue;
      for (int j = 0; j <= 8; ++j) {
        double t = j / 8.0, s = 1 - t, x, y;
        if (p.kinds[i] == 'c') {
          x = s * s * s * a[0] + 3 * s * s * t * c[0] + 3 * s * t * t * c[2] + t * t * t * b[0];
          y = s * s * s * a[1] + 3 * s * s * t * c[1] + 3 * s * t * t * c[3] + t * t * t * b[1];
        } else {
          x = s * a[0] + t * b[0];
          y = s * a[1] + t * b[1];
        }
        worst = std::max(worst, truth.distance(x, y));
      }
    }
  }
  return worst;
}

// A cone set-up with its apex in view, and PROJ's parameters for it.
struct Cone {
  std::string name;
  std::function<void()> set;
  std::string proj;
  double beta_deg;
  uvec apex;  // the point the window is centred on
};

std::vector<Cone> cones() {
  using mp_test::bearing_deg;
  using mp_test::oblique;
  const uvec north{0, 0, 1};
  std::vector<Cone> c;
  c.push_back({"LCC 0E 41N", [=] { mp::DSet_Lambert_Conformal_Conic(R, at(0, 41), north, 0.0); },
               "+proj=lcc +lon_0=0 +lat_0=41 +lat_1=41 +lat_2=41 +R=6371000", 0, north});
  c.push_back({"LCC 10E 60N secant", [=] { mp::DSet_Lambert_Conformal_Conic(R, at(10, 60), north, 10 * d2r); },
               "+proj=lcc +lon_0=10 +lat_0=60 +lat_1=55 +lat_2=65 +R=6371000", 0, north});
  c.push_back({"Albers to the pole", [=] { mp::DSet_Albers_Equal_Area_Conic(R, at(0, 60), north, 60.5 * d2r); },
               "+proj=aea +lon_0=0 +lat_0=60 +lat_1=29.75 +lat_2=90 +R=6371000", 0, north});
  c.push_back({"Albers cut", [=] { mp::DSet_Albers_Equal_Area_Conic(R, at(-96, 37.5), north, 20 * d2r); },
               "+proj=aea +lon_0=-96 +lat_0=37.5 +lat_1=27.5 +lat_2=47.5 +R=6371000", 0, at(-96, 84)});
  c.push_back({"Polyconic", [=] { mp::DSet_Polyconic(R, at(-96, 50), north); },
               "+proj=poly +lon_0=-96 +lat_0=50 +R=6371000", 0, north});
  c.push_back({"Geometric conic", [=] { mp::DSet_Geometric_Conic(R, at(20, 60), north); },
               "+proj=pconic +lat_1=59.999999 +lat_2=60.000001 +lon_0=20 +lat_0=60 +R=6371000", 0, north});
  // Oblique axes.
  c.push_back({"LCC axis 10E 89N", [] { mp::DSet_Lambert_Conformal_Conic(R, at(0, 55), at(10, 89), 0.0); },
               oblique("lcc", 10, 89, 0, 55, 0), bearing_deg(0, 55, 10, 89), at(10, 89)});
  c.push_back({"LCC axis 30E 70N", [] { mp::DSet_Lambert_Conformal_Conic(R, at(10, 40), at(30, 70), 16 * d2r); },
               oblique("lcc", 30, 70, 10, 40, 8), bearing_deg(10, 40, 30, 70), at(30, 70)});
  c.push_back({"Albers axis 20W 75S", [] { mp::DSet_Albers_Equal_Area_Conic(R, at(-60, -30), at(-20, -75), 12 * d2r); },
               oblique("aea", -20, -75, -60, -30, 6), bearing_deg(-60, -30, -20, -75), {}});
  c.push_back({"Geometric conic axis 40E 80N", [] { mp::DSet_Geometric_Conic(R, at(30, 30), at(40, 80)); },
               oblique("pconic", 40, 80, 30, 30, 1e-6), bearing_deg(30, 30, 40, 80), at(40, 80)});
  return c;
}

// Every page rendered by Ghostscript, in one run: exit status 0 and nothing on stderr.
void render_all(const std::vector<std::string>& files) {
  ASSERT_FALSE(files.empty());
  test_common::Gs_Options o;
  o.device = "nullpage";
  for (std::size_t i = 0; i + 1 < files.size(); ++i) o.more += "'" + files[i] + "' ";
  test_common::Gs_Result r = test_common::ghostscript(files.back(), files.back() + ".null", o);
  EXPECT_EQ(r.status, 0) << r.command;
  EXPECT_EQ(r.errors, "");
}

// The angle from `from` within which the page lies within `points` of its page point:
// the least over directions, and with `widest` the largest.
double reach_of(const uvec& from, double points, bool widest = false) {
  double fx, fy;
  mp::DL45_To_L3(from, fx, fy);
  const double mpp = mp::state().mp_meters_per_point;
  double reach = HUGE_VAL;
  for (int k = 0; k < 8; ++k) {
    double lo = 0, hi = 3.0;
    for (int i = 0; i < 60; ++i) {
      double mid = 0.5 * (lo + hi);
      uvec scratch, p;
      mp::DTravel(k * 0.785398163397448, from, mid, scratch, p);
      double x, y;
      mp::DL45_To_L3(p, from, x, y);
      (std::hypot(x - fx, y - fy) / mpp > points ? hi : lo) = mid;
    }
    reach = k == 0 ? hi : widest ? std::max(reach, hi) : std::min(reach, hi);
  }
  return reach;
}

// Curves near every cone apex, polar and oblique axes, 1:1e5 to 1:1e8: axis parallels and
// meridians, great circles passing the apex, small circles near it, and the geographic
// parallel and meridian there. Every written point lies within 0.5 point of PROJ's curve.
TEST_F(Fit, CurvesNearEveryConeApexLieOnTheirTrueCurves) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  int page = 0;
  std::vector<std::string> written;
  for (const Cone& cone : cones()) {
    SCOPED_TRACE(cone.name);
    ASSERT_FALSE(cone.proj.empty());
    for (double scale : {1e5, 1e6, 1e7, 1e8}) {
      SCOPED_TRACE(testing::Message() << "1:" << scale);
      std::mt19937 gen(static_cast<unsigned>(std::hash<std::string>{}(cone.name) + std::lround(std::log10(scale))));
      if (page++ > 0) next_page();
      mp::DSet_Zoom(scale);
      cone.set();
      uvec apex = cone.apex;
      if (apex == uvec{0, 0, 0}) {  // the cut circle nearest the projection point
        uvec scratch;
        mp::DTravel(mp::DRelative_Compass(mp::state().mp_axis_c, mp::state().mp_projection_point),
                    mp::state().mp_axis_c, 5.5 * d2r, scratch, apex);
      }
      double ax, ay;
      mp::DL45_To_L3(apex, ax, ay);
      mp::DSet_Zoom(scale, ax, ay);
      cone.set();
      const double reach = reach_of(apex, 400);
      const uvec axis = mp::state().mp_axis_c;
      std::vector<Curve> curves;
      auto near_apex = [&](double angle) {
        uvec scratch, p;
        mp::DTravel(u(gen) * 6.28318530717959, apex, angle, scratch, p);
        return p;
      };
      // Parallel about the axis, whole; a meridian through the apex.
      curves.emplace_back(axis, mp::DArc(axis, apex) + (0.2 + u(gen)) * reach, 0.0, 6.283185307179586);
      {
        uvec m = unit_of(cross_of(axis, near_apex(2 * reach)));
        curves.emplace_back(m, 90 * d2r, u(gen) * 6.28, 6.0);
      }
      // Great circles passing the apex at random distances; small circles near it.
      for (int i = 0; i < 2; ++i) {
        uvec p = near_apex(u(gen) * reach);
        uvec dir = near_apex(reach);
        curves.emplace_back(unit_of(cross_of(p, dir)), 90 * d2r, 0.0, 6.0);
      }
      for (int i = 0; i < 2; ++i) {
        double radius = (0.1 + 2 * u(gen)) * reach;
        curves.emplace_back(near_apex(u(gen) * 1.5 * reach), radius, 0.0, 6.283185307179586);
      }
      // The geographic parallel and meridian through the window.
      LonLat ll = lon_lat(near_apex(0.5 * reach));
      if (std::fabs(ll[1]) < 89.9) {
        curves.emplace_back(uvec{0, 0, 1}, (90 - ll[1]) * d2r, 0.0, 6.283185307179586);
        curves.emplace_back(unit_of(cross_of(uvec{0, 0, 1}, at(ll[0], 0))), 90 * d2r, 0.0, 6.0);
      }
      for (std::size_t k = 0; k < curves.size(); ++k) {
        ai::DSet_Line_Style(1.0 + k, false);
        curves[k].draw();
      }
      auto paths = finish();
      written.push_back(path(page_file));
      EXPECT_LE(worst_miss(paths, curves, apex, 2 * reach_of(apex, 600, true), cone.proj, cone.beta_deg), 0.5);
    }
  }
  render_all(written);
}

// The cases of the fault reports, each against PROJ's curve: the 86N parallel of a
// Lambert conformal conic at 0E 41N where it crosses 45E; a traced polar cap up to the
// cut at 86N (its wall the same parallel); a fill round the visible cone pole of a Lambert
// conformal conic whose axis is not a coordinate pole (the slit walls meet the apex).
TEST_F(Fit, ReportedCurvesLieOnTheirTrueCurves) {
  const uvec north{0, 0, 1};
  struct Row {
    const char* name;
    int cone;  // index in cones()
    double scale;
    uvec centre;
    bool filled_cap;  // a traced filled cap about the axis (else the parallel stroked)
    double radius_deg;
  };
  const Row rows[] = {
      {"86N at 45E, 1:1e7", 0, 1e7, at(45, 86), false, 4},
      {"86N at 45E, 1:1e6", 0, 1e6, at(45, 86), false, 4},
      {"polar cap wall, 1:1e7", 0, 1e7, at(45, 86), true, 10},
      {"polar cap wall, 1:1e6", 0, 1e6, at(45, 86), true, 10},
      {"fill round the pole, 1:8e7", 6, 8e7, {}, true, 10},
      {"fill round the pole, 1:5e6", 6, 5e6, {}, true, 10},
      {"fill round the pole, 1:1e5", 6, 1e5, {}, true, 10},
  };
  const auto all = cones();
  int index = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (index++ > 0) next_page();
    const Cone& cone = all[r.cone];
    mp::DSet_Zoom(r.scale);
    cone.set();
    uvec centre = r.centre == uvec{0, 0, 0} ? mp::state().mp_axis_c : r.centre;
    double cx, cy;
    mp::DL45_To_L3(centre, cx, cy);
    mp::DSet_Zoom(r.scale, cx, cy);
    cone.set();
    const auto& s = mp::state();
    const uvec axis = s.mp_axis_c;
    std::vector<Curve> truth{Curve(r.filled_cap ? axis : north, r.radius_deg * d2r, 0.0, 6.283185307179586)};
    if (r.filled_cap) {
      ai::DSet_Fill_or_Pattern(false, std::string_view("red_______"));
      const Curve& c = truth[0];
      mp::DNew_L45_Path(5, c.point(0.0));
      mp::DSmall_To_L45(c.q, c.point(0.0));
      mp::DEnd_L45_Path(true, false, true, true);
      // What the rind puts in its outline: the walls of the slit, and the polar cut.
      truth.emplace_back(s.mp_rind_3.pole, 90 * d2r, 0.0, 6.283185307179586);
      truth.emplace_back(s.mp_rind_4.pole, 90 * d2r, 0.0, 6.283185307179586);
      if (s.mp_rind_1.active) truth.emplace_back(s.mp_rind_1.pole, std::acos(s.mp_rind_1.maxdot), 0.0, 6.283185307179586);
    } else {
      truth[0].draw();
    }
    finish_and_render();
    auto paths = mp_test::paths_of(mp_test::read_records(path(page_file)));
    ASSERT_FALSE(paths.empty());
    EXPECT_LE(worst_miss(paths, truth, centre, 2 * reach_of(centre, 600, true), cone.proj, cone.beta_deg), 0.5);
  }
}

// Filled outlines of 150,000 points (a detailed coastline drawn filled), one wholly inside
// what a Mercator shows and one cut by its polar wall: each is one filled path, drawn.
TEST_F(Fit, FilledOutlinesBeyondOnePieceDraw) {
  constexpr int n = 150000;
  const struct {
    double lat;  // of the cap's centre, on the central meridian
  } rows[] = {{0}, {65}};
  int index = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.lat);
    if (index++ > 0) next_page();
    // The window centred on a point the cap covers (62N for the one the polar wall at
    // 69.98N cuts).
    const uvec covered = at(0, r.lat == 0 ? 0 : 62);
    mp::DSet_Zoom(1e8);
    mp::DSet_Mercator(R, at(0, 0), 1.5707963267949);
    double cx, cy;
    mp::DL45_To_L3(covered, cx, cy);
    mp::DSet_Zoom(1e8, cx, cy);
    ai::DSet_Fill_or_Pattern(false, std::string_view("red_______"));
    const uvec centre = at(0, r.lat);
    bool drawn = false;
    try {
      for (int k = 0; k <= n; ++k) {
        // 10 degrees from the centre, at bearing 2 pi k / n
        uvec pole, p;
        mp::DTravel(6.283185307179586 * (k % n) / n, centre, 10 * d2r, pole, p);
        if (k == 0) mp::DNew_L45_Path(5, p);
        else mp::DGreat_To_L45(p);
      }
      mp::DEnd_L45_Path(true, false, true, true);
      drawn = true;
    } catch (const con::Stop&) {
    }
    ASSERT_TRUE(drawn) << "the path stopped the run:" << screen.substr(screen.size() > 2000 ? screen.size() - 2000 : 0);
    double x0, y0;
    mp::DL3_To_L2(cx, cy, x0, y0);
    const Image img = finish_and_render();
    EXPECT_TRUE(img.red(x0, y0)) << x0 << "," << y0;
    // (the page keeps fewer: points closer than its 0.1 pt fall together)
    EXPECT_EQ(mp_test::paths_of(mp_test::read_records(path(page_file))).size(), 1u);
  }
}

// Paths of many long arcs. 50,001 meridian arcs on a Mercator, each exact as one segment,
// stay 50,001 segments; 60,000 arcs of a great circle that must each be halved at 1:6e6
// go on in further paths when stroked, and stay one path (halved less) when filled.
TEST_F(Fit, LongPathsDrawWithoutStopping) {
  struct Row {
    const char* name;
    int arcs;
    double lon1, lat1, lon2, lat2, scale;
    bool filled;
  };
  const Row rows[] = {
      {"meridian arcs", 50001, 10, 60, 10, 69.9, 1e8, false},
      {"halved arcs, stroked", 60000, 0, 50, 9.9, 52, 6e6, false},
      {"halved arcs, filled", 60000, 0, 50, 9.9, 52, 6e6, true},
  };
  int index = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (index++ > 0) next_page();
    mp::DSet_Zoom(r.scale);
    mp::DSet_Mercator(R, at(0, 0), 1.5707963267949);
    uvec middle = unit_of({at(r.lon1, r.lat1)[0] + at(r.lon2, r.lat2)[0], at(r.lon1, r.lat1)[1] + at(r.lon2, r.lat2)[1],
                           at(r.lon1, r.lat1)[2] + at(r.lon2, r.lat2)[2]});
    double cx, cy;
    mp::DL45_To_L3(middle, cx, cy);
    mp::DSet_Zoom(r.scale, cx, cy);
    if (r.filled) ai::DSet_Fill_or_Pattern(false, std::string_view("red_______"));
    bool drawn = false;
    try {
      mp::DNew_L67_Path(7, r.lon1, r.lat1);
      for (int k = 1; k <= r.arcs; ++k) {
        if (k % 2) mp::DGreat_To_L67(r.lon2, r.lat2);
        else mp::DGreat_To_L67(r.lon1, r.lat1);
      }
      mp::DEnd_L67_Path(false, !r.filled, r.filled);
      drawn = true;
    } catch (const con::Stop&) {
    }
    ASSERT_TRUE(drawn) << "the path stopped the run:" << screen;
    auto paths = finish();
    render_all({path(page_file)});
    std::size_t segments = 0;
    for (const auto& p : paths) segments += p.kinds.size();
    if (index == 1) {
      ASSERT_EQ(paths.size(), 1u);
      EXPECT_EQ(segments, 50001u);
    } else if (!r.filled) {
      EXPECT_GE(paths.size(), 2u);
      EXPECT_GT(segments, 100000u);
    } else {
      // One outline, halved as the stroke is: a fill may grow past the written piece's size.
      EXPECT_EQ(paths.size(), 1u);
      EXPECT_GT(segments, 100000u);
    }
  }
}

// Points near the visible pole of Lambert conformal conics (polar and oblique axes) and of
// a polyconic, against PROJ: no snapping to the apex within 0.057 degree of it.
TEST(FitFormulas, PointsNearTheApexKeepTheirPlace) {
  const auto all = cones();
  for (int which : {1, 4, 6}) {
    const Cone& cone = all[which];
    SCOPED_TRACE(cone.name);
    mp::reset();
    cone.set();
    const uvec axis = mp::state().mp_axis_c;
    std::vector<uvec> points;
    std::vector<LonLat> places;
    for (double away_deg : {0.0, 1e-7, 1e-5, 1e-3, 0.01, 0.03, 0.05, 0.056, 0.1}) {
      for (double azimuth : {0.3, 2.0, 4.0}) {
        uvec scratch, p;
        mp::DTravel(azimuth, axis, away_deg * d2r, scratch, p);
        points.push_back(p);
        places.push_back(lon_lat(p));
      }
    }
    auto ref = mp_test::run_proj(cone.proj, places);
    ASSERT_EQ(ref.size(), places.size());
    const double cb = std::cos(cone.beta_deg * d2r), sb = std::sin(cone.beta_deg * d2r);
    for (std::size_t i = 0; i < points.size(); ++i) {
      SCOPED_TRACE(testing::Message() << places[i][0] << ", " << places[i][1]);
      double x, y;
      mp::DL45_To_L3(points[i], x, y);
      EXPECT_NEAR(x, cb * ref[i][0] + sb * ref[i][1], 1.0);  // metres: 0.03 point at 1:1e5
      EXPECT_NEAR(y, -sb * ref[i][0] + cb * ref[i][1], 1.0);
    }
  }
}

// Small-circle arcs and the seam of a Mercator (and a cone's slit): an arc the long way
// round is kept whole, one across the seam between its ends is cut there, and a
// great-circle arc from the far half of the sphere that passes the seam is dropped.
TEST_F(Fit, ArcsAndTheSeam) {
  struct Row {
    const char* name;
    bool cone;
    double lon1, lat1, lon2, lat2;  // small circle about the north pole from 1 to 2 (great when !small)
    bool small;
    int paths;
  };
  const Row rows[] = {
      {"340 degrees from 170W to 170E", false, -170, 30, 170, 30, true, 1},
      {"350 degrees from 170E to 160E", false, 170, 30, 160, 30, true, 2},
      {"a whole parallel", false, 0, 30, 0, 30, true, 2},
      {"great circle past a cone's apex across the slit", true, 85, 80, -100, 80, false, 0},
      {"great circle past a cone's apex on the near side", true, 10, 80, -30, 80, false, 1},
  };
  int index = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (index++ > 0) next_page();
    mp::DSet_Zoom(r.cone ? 20e6 : 160e6);
    if (r.cone) mp::DSet_Lambert_Conformal_Conic(R, at(0, 60), {0, 0, 1}, 0.0);
    else mp::DSet_Mercator(R, at(0, 0), 1.5707963267949);
    if (r.cone) {
      double cx, cy;
      mp::DL45_To_L3(uvec{0, 0, 1}, cx, cy);
      mp::DSet_Zoom(20e6, cx, cy);
      mp::DSet_Lambert_Conformal_Conic(R, at(0, 60), {0, 0, 1}, 0.0);
    }
    mp::DNew_L67_Path(7, r.lon1, r.lat1);
    if (r.small) mp::DSmall_To_L67(0, 90, r.lon2, r.lat2);
    else mp::DGreat_To_L67(r.lon2, r.lat2);
    mp::DEnd_L67_Path(false, true, false);
    finish_and_render();
    auto paths = mp_test::paths_of(mp_test::read_records(path(page_file)));
    ASSERT_EQ(static_cast<int>(paths.size()), r.paths);
    // Nothing runs across the map: every segment is short beside the map's width.
    for (const auto& p : paths)
      for (std::size_t i = 0; i + 1 < p.points.size(); ++i)
        EXPECT_LT(std::hypot(p.points[i + 1][0] - p.points[i][0], p.points[i + 1][1] - p.points[i][1]), 100.0);
    if (index == 1) {  // the long way round reaches both ends of the map
      double lo = HUGE_VAL, hi = -HUGE_VAL;
      for (const auto& q : paths[0].points) lo = std::min(lo, q[0]), hi = std::max(hi, q[0]);
      double x1, y1, x2, y2, px1, py1, px2, py2;
      mp::DL45_To_L3(at(-170, 30), x1, y1);
      mp::DL45_To_L3(at(170, 30), x2, y2);
      mp::DL3_To_L2(x1, y1, px1, py1);
      mp::DL3_To_L2(x2, y2, px2, py2);
      EXPECT_NEAR(lo, std::min(px1, px2), 0.1);
      EXPECT_NEAR(hi, std::max(px1, px2), 0.1);
    }
  }
}

}  // namespace
