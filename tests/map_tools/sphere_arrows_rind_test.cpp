// Arrows that leave the rind, against PROJ's forward projection: the arrow's shaft, head and
// tail tick are laid out on the sphere here (with the test's own vector algebra), sampled
// densely and projected by `proj`; what the page shows must lie on the images of the
// samples the map can show (no drawn point on the hidden side), and every sample well
// inside what the map shows must be drawn (an arrow that leaves the rind keeps its visible
// part).
#include <algorithm>
#include <functional>
#include <unordered_map>
#include <random>

#include "overlay_fixture.h"
#include "tests/projection/proj_runner.h"

namespace mt_test {
namespace {

using mp::uvec;
using mp_test::LonLat;

constexpr double pi = 3.14159265358979;

uvec unit3(const uvec& v) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / l, v[1] / l, v[2] / l};
}
uvec cross3(const uvec& a, const uvec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot3(const uvec& a, const uvec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
uvec comb(const uvec& a, double s, const uvec& b, double t) {
  return {a[0] * s + b[0] * t, a[1] * s + b[1] * t, a[2] * s + b[2] * t};
}
uvec from_lonlat(double lon, double lat) {
  return {std::cos(lat * d2r) * std::cos(lon * d2r), std::cos(lat * d2r) * std::sin(lon * d2r), std::sin(lat * d2r)};
}
LonLat to_lonlat(const uvec& p) {
  return {std::atan2(p[1], p[0]) / d2r, std::atan2(p[2], std::hypot(p[0], p[1])) / d2r};
}
// Unit vector of azimuth az (clockwise from north) at p.
uvec heading(const uvec& p, double az) {
  const uvec east = std::hypot(p[0], p[1]) > 1e-9 ? unit3({-p[1], p[0], 0}) : uvec{0, 1, 0};
  const uvec north = cross3(p, east);
  return comb(north, std::cos(az), east, std::sin(az));
}
// The tangent w at p turned clockwise (seen from outside the sphere) by b.
uvec turned(const uvec& p, const uvec& w, double b) { return comb(w, std::cos(b), cross3(p, w), -std::sin(b)); }

// ---- the arrow as it should be -------------------------------------------------------------

// Samples of one stroke, in order along it.
using Stroke = std::vector<uvec>;

void great_arc(const uvec& a, const uvec& b, std::vector<Stroke>& out) {
  const double t = std::atan2(std::sqrt(dot3(cross3(a, b), cross3(a, b))), dot3(a, b));
  const uvec d = unit3(comb(b, 1.0, a, -dot3(a, b)));
  Stroke s;
  const int n = std::max(2, static_cast<int>(t / 0.002) + 1);
  for (int i = 0; i <= n; ++i) s.push_back(comb(a, std::cos(t * i / n), d, std::sin(t * i / n)));
  out.push_back(s);
}

// The velocity arrow from `tail` along azimuth az for arc A (radians, > 0): the shaft the
// long way round for A beyond pi, whole turns first beyond 2 pi, a head of two strokes
// 0.1795 min(A, pi) long at 0.3805 rad either side of the shaft as it arrives, and from two
// turns on a tick across the tail.
std::vector<Stroke> arrow_strokes(const uvec& tail, double az, double A) {
  std::vector<Stroke> out;
  const uvec d = heading(tail, az);
  Stroke shaft;
  const int n = static_cast<int>(A / 0.002) + 1;
  for (int i = 0; i <= n; ++i) shaft.push_back(comb(tail, std::cos(A * i / n), d, std::sin(A * i / n)));
  out.push_back(shaft);
  const uvec tip = shaft.back();
  const uvec back = comb(tail, std::sin(A), d, -std::cos(A));  // against the arrival direction
  const double h = 0.1795 * std::min(A, 3.14159);
  const uvec s1 = comb(tip, std::cos(h), turned(tip, back, 0.3805), std::sin(h));
  const uvec s2 = comb(tip, std::cos(h), turned(tip, back, -0.3805), std::sin(h));
  great_arc(s1, tip, out);
  great_arc(tip, s2, out);
  if (A >= 2 * pi) {
    const uvec pole = cross3(tail, d);
    const double t = 0.0666667 * std::min(A, 3.14159);
    great_arc(unit3(comb(tail, 1, pole, t)), unit3(comb(tail, 1, pole, -t)), out);
  }
  return out;
}

// ---- the maps --------------------------------------------------------------------------------

// A projection set-up with PROJ's parameters for the same map, and where the map shows the
// sphere: `shown` (the map may draw there: the rind's own allowance included) and `well_in`
// (at least a degree inside what it shows), each of the point and its PROJ plane point.
struct Map {
  std::string name;
  std::function<void()> set;
  std::string proj;
  std::function<bool(const uvec&, const LonLat&)> shown, well_in;
  std::function<bool(const uvec&)> tail_ok;  // where the sweep puts tails
  double scale = 2e8;
  // Orthographic: the rind keeps a band just beyond the limb, which PROJ does not project;
  // its image lies on the globe's rim, R from the centre (metres). 0: none.
  double rim = 0;
};

// An azimuthal map about c, showing to `reach` degrees from it.
Map azimuthal(const char* name, void (*set)(double, const uvec&, mp::opt, mp::opt, mp::opt), const char* proj,
              double lon, double lat, double reach) {
  const uvec c = from_lonlat(lon, lat);
  char b[200];
  std::snprintf(b, sizeof b, "+proj=%s +lon_0=%g +lat_0=%g +R=6371000", proj, lon, lat);
  auto angle = [c](const uvec& p) { return std::acos(std::clamp(dot3(c, p), -1.0, 1.0)) / d2r; };
  return {std::string(name) + " at " + std::to_string(int(lon)) + "," + std::to_string(int(lat)),
          [=] { set(R, c, {}, {}, {}); }, b,
          [=](const uvec& p, const LonLat&) { return angle(p) <= reach + 0.01; },
          [=](const uvec& p, const LonLat&) { return angle(p) < reach - 1.0; },
          [=](const uvec& p) { return angle(p) < 85.0; }};
}

std::vector<Map> maps() {
  std::vector<Map> v;
  struct Centre {
    double lon, lat;
  };
  for (Centre c : {Centre{0, 0}, Centre{15, 50}, Centre{-120, -20}, Centre{0, 90}}) {
    // The rind cuts away what lies more than 90.057 degrees from the centre (90.573 on the
    // orthographic map, whose image of that band lies at the globe's rim).
    v.push_back(azimuthal("stereographic", mp::DSet_Stereographic, "stere +k_0=1", c.lon, c.lat, 90.057));
    v.push_back(azimuthal("equal-area", mp::DSet_Lambert_Azimuthal_Equal_Area, "laea", c.lon, c.lat, 90.057));
    v.push_back(azimuthal("equidistant", mp::DSet_Azimuthal_Equidistant, "aeqd", c.lon, c.lat, 90.057));
    v.push_back(azimuthal("orthographic", mp::DSet_Orthographic, "ortho", c.lon, c.lat, 90.0));
    v.back().rim = R;
    // Gnomonic: the plane box within 70 degrees of the centre along its axes.
    char b[200];
    std::snprintf(b, sizeof b, "+proj=gnom +lon_0=%g +lat_0=%g +R=6371000", c.lon, c.lat);
    const double box = R * std::tan(70 * d2r), inner = R * std::tan(69 * d2r);
    const uvec centre = from_lonlat(c.lon, c.lat);
    v.push_back({"gnomonic at " + std::to_string(int(c.lon)) + "," + std::to_string(int(c.lat)),
                 [=] { mp::DSet_Gnomonic(R, centre, {}, {}, {}); }, b,
                 [=](const uvec& p, const LonLat& xy) {
                   return dot3(p, centre) > 0 && std::fabs(xy[0]) <= box * 1.0001 && std::fabs(xy[1]) <= box * 1.0001;
                 },
                 [=](const uvec& p, const LonLat& xy) {
                   return dot3(p, centre) > 0 && std::fabs(xy[0]) < inner && std::fabs(xy[1]) < inner;
                 },
                 [=](const uvec& p) { return dot3(p, centre) > std::cos(60 * d2r); }, 4e8});
  }
  // Cylinder and cone: caps round the poles and the slit along the meridian opposite the
  // centre, 0.1 degree either side.
  auto off_back = [](double lon, double lon0) { return std::fabs(std::remainder(lon - lon0 - 180.0, 360.0)); };
  v.push_back({"Mercator", [] { mp::DSet_Mercator(R, from_lonlat(20, 0), 1.5707963267949); },
               "+proj=merc +lon_0=20 +R=6371000",
               [](const uvec& p, const LonLat&) { return std::fabs(to_lonlat(p)[1]) <= 70.03; },
               [=](const uvec& p, const LonLat&) {
                 const LonLat ll = to_lonlat(p);
                 return std::fabs(ll[1]) < 69 && off_back(ll[0], 20) > 1.0;
               },
               [](const uvec& p) { return std::fabs(to_lonlat(p)[1]) < 65; },
               // (Small enough that the fit of 10-degree pieces near the caps, where the
               // scale triples, stays within the tolerance.)
               4e8});
  v.push_back({"Lambert conformal conic", [] {
                 mp::DSet_Lambert_Conformal_Conic(R, from_lonlat(-100, 40), {0, 0, 1}, 20 * d2r);
               },
               "+proj=lcc +lon_0=-100 +lat_0=40 +lat_1=30 +lat_2=50 +R=6371000",
               [](const uvec& p, const LonLat&) {
                 const double lat = to_lonlat(p)[1];
                 return lat >= -5.01 && lat <= 85.01;
               },
               [=](const uvec& p, const LonLat&) {
                 const LonLat ll = to_lonlat(p);
                 return ll[1] > -4 && ll[1] < 84 && off_back(ll[0], -100) > 1.0;
               },
               [](const uvec& p) {
                 const double lat = to_lonlat(p)[1];
                 return lat > 0 && lat < 80;
               },
               4e8});
  return v;
}

// ---- page geometry -------------------------------------------------------------------------

using Pt = std::array<double, 2>;

double to_segment(const Pt& p, const Pt& a, const Pt& b) {
  const double dx = b[0] - a[0], dy = b[1] - a[1], l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

// Segments binned on a grid of cells, for the distance from a point to the nearest.
class Segments {
 public:
  explicit Segments(double reach) : reach_(reach) {}
  void add(const Pt& a, const Pt& b) {
    const int i = static_cast<int>(segs_.size());
    segs_.push_back({a, b});
    for (long x = cell(std::min(a[0], b[0]) - reach_); x <= cell(std::max(a[0], b[0]) + reach_); ++x)
      for (long y = cell(std::min(a[1], b[1]) - reach_); y <= cell(std::max(a[1], b[1]) + reach_); ++y)
        bins_[key(x, y)].push_back(i);
  }
  // Distance to the nearest segment, when it is within `reach`; a larger number otherwise.
  double distance(const Pt& p) const {
    auto it = bins_.find(key(cell(p[0]), cell(p[1])));
    double best = 1e9;
    if (it == bins_.end()) return best;
    for (int i : it->second) best = std::min(best, to_segment(p, segs_[i][0], segs_[i][1]));
    return best;
  }

 private:
  static long cell(double v) { return static_cast<long>(std::floor(v / 2.0)); }
  static long long key(long x, long y) { return (static_cast<long long>(x) << 32) ^ (y & 0xffffffffLL); }
  double reach_;
  std::vector<std::array<Pt, 2>> segs_;
  std::unordered_map<long long, std::vector<int>> bins_;
};

Pt bezier(const Pt& p0, const Pt& p1, const Pt& p2, const Pt& p3, double t) {
  const double u = 1 - t;
  return {u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
          u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]};
}

// A drawn path as a polyline: its curves flattened.
std::vector<Pt> flattened(const Path& p) {
  std::vector<Pt> out{p.points.front()};
  std::size_t c = 0;
  for (std::size_t k = 0; k < p.kinds.size(); ++k) {
    const Pt a = p.points[k], b = p.points[k + 1];
    for (int i = 1; i <= 16; ++i) {
      if (p.kinds[k] == 'c') {
        const auto& q = p.controls[c];
        out.push_back(bezier(a, {q[0], q[1]}, {q[2], q[3]}, b, i / 16.0));
      } else {
        out.push_back({a[0] + (b[0] - a[0]) * i / 16.0, a[1] + (b[1] - a[1]) * i / 16.0});
      }
    }
    if (p.kinds[k] == 'c') ++c;
  }
  return out;
}

struct Arrow {
  double lon, lat, azimuth_deg, arc;
  bool by_tip = false;  // drawn by DVector_on_Sphere from tail to tip, not as a velocity
};

class Arrows_Against_Proj : public Overlay_Test {
 protected:
  // Points: the map's Bezier fit of 10-degree pieces, where the stereographic map doubles
  // its scale near the rim, and the sampling.
  static constexpr double tol = 0.6;

  // Draws the arrows on one map and checks each against its strokes as PROJ places them.
  // Returns the number of drawn paths per arrow.
  std::vector<int> check(const Map& m, const std::vector<Arrow>& arrows, const std::string& page) {
    SCOPED_TRACE(m.name);
    ai::reset();
    mp::reset();
    open_page({}, page);
    mp::DSet_Zoom(m.scale, 0, 0, 0);
    m.set();
    const ai::State& a = ai::state();
    const double cx = a.ai_window_center_x, cy = a.ai_window_center_y, k = 2834.645688 / m.scale;
    const double left = a.ai_window_left, right = a.ai_window_right, bottom = a.ai_window_bottom, top = a.ai_window_top;
    std::vector<std::vector<Stroke>> strokes;
    std::vector<LonLat> lonlat;
    for (const Arrow& w : arrows) {
      const double v = w.arc * R / 1e6;
      strokes.push_back(arrow_strokes(from_lonlat(w.lon, w.lat), w.azimuth_deg * d2r, w.arc));
      if (w.by_tip) {
        const int kind = w.arc < pi ? 1 : w.arc < 2 * pi ? 2 : w.arc < 3 * pi ? 3 : 4;
        mt::DVector_on_Sphere(from_lonlat(w.lon, w.lat), strokes.back()[0].back(), kind);
      } else {
        mt::DVelocity_on_Sphere(from_lonlat(w.lon, w.lat), -v * std::cos(w.azimuth_deg * d2r),
                                v * std::sin(w.azimuth_deg * d2r), 1e6, false);
      }
      for (const Stroke& s : strokes.back())
        for (const uvec& p : s) lonlat.push_back(to_lonlat(p));
    }
    Page_Body b = finish();
    const std::vector<LonLat> xy = mp_test::run_proj(m.proj, lonlat);
    if (xy.size() != lonlat.size()) {
      ADD_FAILURE() << "`proj " << m.proj << "` did not run";
      return {};
    }
    const std::vector<int> groups = b.top_groups();
    EXPECT_EQ(groups.size(), arrows.size());
    std::vector<int> drawn;
    std::size_t next = 0;
    for (std::size_t i = 0; i < arrows.size() && i < groups.size(); ++i) {
      SCOPED_TRACE("arrow " + std::to_string(i) + " from " + std::to_string(arrows[i].lon) + "," +
                   std::to_string(arrows[i].lat) + " azimuth " + std::to_string(arrows[i].azimuth_deg) + " arc " +
                   std::to_string(arrows[i].arc));
      // The images of what the map shows, and the samples it must draw.
      Segments shown(tol);
      std::vector<Pt> must;
      for (const Stroke& s : strokes[i]) {
        bool last_ok = false, last_finite = false;
        Pt last{};
        for (const uvec& p : s) {
          const LonLat& q = xy[next++];
          const bool finite = std::isfinite(q[0]) && std::isfinite(q[1]);
          const Pt pt{cx + q[0] * k, cy + q[1] * k};
          const bool ok = finite && m.shown(p, q);
          // Neighbouring samples, the last step to where the map stops showing the arrow
          // included (the rind lies somewhere along it); samples farther apart than a few
          // points lie across a seam.
          if ((ok || last_ok) && finite && last_finite && std::hypot(pt[0] - last[0], pt[1] - last[1]) < 5.0)
            shown.add(last, pt);
          else if (ok)
            shown.add(pt, pt);
          last_ok = ok;
          last_finite = finite;
          last = pt;
          if (finite && m.well_in(p, q) && pt[0] > left + 1 && pt[0] < right - 1 && pt[1] > bottom + 1 &&
              pt[1] < top - 1)
            must.push_back(pt);
        }
      }
      Segments on_page(tol);
      const std::vector<Path> paths = b.paths_in(groups[i]);
      drawn.push_back(static_cast<int>(paths.size()));
      int hidden = 0, lost = 0;
      Pt first_hidden{}, first_lost{};
      for (const Path& p : paths) {
        const std::vector<Pt> line = flattened(p);
        for (std::size_t j = 0; j < line.size(); ++j) {
          const bool on_rim = m.rim > 0 && std::hypot(line[j][0] - cx, line[j][1] - cy) > m.rim * k - tol;
          if (!on_rim && shown.distance(line[j]) > tol && hidden++ == 0) first_hidden = line[j];
          if (j > 0) on_page.add(line[j - 1], line[j]);
        }
      }
      for (const Pt& pt : must)
        if (on_page.distance(pt) > tol && lost++ == 0) first_lost = pt;
      EXPECT_EQ(hidden, 0) << "drawn points off what the map shows of the arrow, the first at page ("
                           << first_hidden[0] << ", " << first_hidden[1] << ")";
      EXPECT_EQ(lost, 0) << "of " << must.size() << " points that the map shows of the arrow, not drawn; the first at ("
                         << first_lost[0] << ", " << first_lost[1] << ")";
    }
    expect_renders();
    return drawn;
  }
};

TEST_F(Arrows_Against_Proj, ArrowsThatLeaveTheRind) {
  // kind 2 on an orthographic map, once drawn as a whole ellipse across the globe; kind 3
  // along the equator on a stereographic map, once with a stroke across the window through
  // the antipode; kind 1 whose tip leaves the rind, once dropped with its head; kind 4 round
  // the pole of a polar stereographic map; a short arrow across the orthographic limb.
  struct Case {
    const char* name;
    std::size_t map;  // index in maps()
    Arrow arrow;
    int paths;        // drawn paths in its group
  };
  const std::vector<Map> all = maps();
  auto find = [&](const std::string& name) {
    return static_cast<std::size_t>(
        std::find_if(all.begin(), all.end(), [&](const Map& m) { return m.name == name; }) - all.begin());
  };
  const Case cases[] = {
      // shaft cut at both crossings of the limb (its two ends shown), the head whole.
      {"kind 2 across the hidden half", find("orthographic at 0,0"), {0, 30, 90, 2 * pi - 0.5}, 3},
      // equator seen from (0, 0): the shaft shows from the tail at 30 W to 90 E, then again
      // from 90 W after the turn, on to the tip at 11.1 E; head and tick whole.
      {"kind 3 through the antipode", find("stereographic at 0,0"), {-30, 0, 90, 7.0}, 4},
      // the shaft up to the rind at 90 E; the head lies beyond it.
      {"kind 1 tip beyond the rind", find("stereographic at 0,0"), {-30, 10, 90, 3.139}, 1},
      // two turns' worth of the shaft's visible half, the tick; the head lies beyond.
      {"kind 4 round the pole", find("stereographic at 0,90"), {0, 30, 45, 11.0}, 3},
      // the shaft up to the limb, and each head stroke from its far end up to the limb.
      {"kind 1 across the limb", find("orthographic at 15,50"), {15, 0, 180, 0.8}, 3},
      // Ties. The equator of a polar map lies on the rind wall's reference plane, every
      // point of it exactly: shaft whole; the tick and the head's southern stroke up to
      // the rind.
      {"kind 3 along a polar map's equator", find("stereographic at 0,90"), {0, 0, 90, 7.0}, 3},
      // a tail behind the globe: the shaft from where it comes into view; the head whole.
      {"kind 1 from the hidden half", find("orthographic at 0,0"), {150, 0, 270, 2.0}, 2},
      // from the pole of a polar map down the meridian, through the hidden pole and up the
      // far meridian: the shaft as far as the rind; the tip and head beyond it.
      {"kind 2 from the pole", find("equidistant at 0,90"), {0, 90, 0, 4.0}, 1},
      // The same arrows given by tail and tip (as the stress symbols draw theirs).
      {"kind 1 across the limb, by its tip", find("orthographic at 15,50"), {15, 0, 180, 0.8, true}, 3},
      {"kind 2 across the hidden half, by its tip", find("orthographic at 0,0"), {0, 30, 90, 2 * pi - 0.5, true}, 3},
      {"kind 4 round the pole, by its tip", find("stereographic at 0,90"), {0, 30, 45, 11.0, true}, 3},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.map, all.size());
    const std::vector<int> drawn = check(all[c.map], {c.arrow}, "case" + std::to_string(n++) + ".ai");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], c.paths);
  }
}

TEST_F(Arrows_Against_Proj, SeededSweepOfEveryKind) {
  // On every azimuthal projection about four centres, and on a cylinder and a cone: arrows
  // of each kind from tails all over what the map shows, in every direction.
  std::mt19937 rng(20230);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double ranges[4][2] = {{0.05, 3.1}, {3.2, 6.2}, {6.35, 9.35}, {9.5, 12.5}};
  int page = 0;
  for (const Map& m : maps()) {
    std::vector<Arrow> arrows;
    for (int i = 0; i < 6; ++i) {
      // A tail the map shows: drawn uniformly on the sphere until one is well inside.
      Arrow w{};
      do {
        w.lon = -180 + 360 * unit(rng);
        w.lat = std::asin(2 * unit(rng) - 1) / d2r;
      } while (!m.tail_ok(from_lonlat(w.lon, w.lat)));
      const int kind = i % 4;
      w.azimuth_deg = 360 * unit(rng);
      w.arc = ranges[kind][0] + (ranges[kind][1] - ranges[kind][0]) * unit(rng);
      arrows.push_back(w);
    }
    check(m, arrows, "sweep" + std::to_string(page++) + ".ai");
  }
}

TEST_F(Arrows_Against_Proj, WholeTurnsLeaveTheTailInTheVelocitysDirection) {
  // Eastward from the centre of an orthographic map about (0, 0): the shaft must leave the
  // tail heading east (page +x) whatever the arc, a whole turn and the turns next to it
  // included (the tip then lies on or beside the tail, and gives no direction). A negative
  // scale turns the velocity round: west.
  const double arcs[] = {2 * pi, 6.2831, 2 * pi + 1e-9, 3 * pi, 4 * pi - 1e-9, 4 * pi - 0.01, -2 * pi, -3.5};
  int n = 0;
  for (double signed_arc : arcs) {
    SCOPED_TRACE(signed_arc);
    const double arc = std::fabs(signed_arc), scale = std::copysign(1e6, signed_arc);
    ai::reset();
    mp::reset();
    open_page({}, "turn" + std::to_string(n++) + ".ai");
    mp::DSet_Zoom(2e8, 0, 0, 0);
    mp::DSet_Orthographic(R, {1, 0, 0});
    const double cx = ai::state().ai_window_center_x, cy = ai::state().ai_window_center_y;
    mt::DVelocity_on_Sphere({1, 0, 0}, 0.0, arc * R / 1e6, scale, false);
    Page_Body b = finish();
    bool east = false, west = false;
    for (const Path& p : b.paths) {
      // (The page holds coordinates to a tenth of a point.)
      if (p.points.size() < 2 || dist(p.points.front(), cx, cy) > 0.1) continue;
      const Pt& q = p.points[1];
      if (q[0] > cx + 1 && std::fabs(q[1] - cy) < 0.1) east = true;
      if (q[0] < cx - 1 && std::fabs(q[1] - cy) < 0.1) west = true;
    }
    EXPECT_EQ(east, scale > 0);
    EXPECT_EQ(west, scale < 0);
  }
}

}  // namespace
}  // namespace mt_test
