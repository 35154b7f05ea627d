// A seeded sweep of the window clipping through its ties, in both directions of rotation:
// outlines with vertices snapped exactly onto the sides and corners, slits narrower than a
// point, edges that cross a side at a shallow angle, curved outlines whose curves end on
// the edge, and circles centred on or ending at sides and corners. Every fill's area is
// checked against the Sutherland-Hodgman clip of the outline (curves as fine chords), and
// every stroke's length against the length of the outline inside the window. Outlines that
// cross themselves are rendered, and checked pixel by pixel against their winding numbers.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai_writer/ai.h"
#include "clip_page.h"
#include "tests/common/render.h"

namespace {

using clip_test::Out_Path;
using clip_test::Pt;

constexpr double L = 100, R = 500, B = 100, T = 400;
constexpr double pi = 3.14159265358979323846;

// An outline: start points of its edges, and for a curved edge its two control points.
struct Outline {
  std::vector<Pt> start;
  std::vector<std::vector<Pt>> controls;  // empty for a line
  std::vector<Pt> chords(int per_curve) const {
    std::vector<Pt> out;
    for (std::size_t i = 0; i < start.size(); ++i) {
      Pt a = start[i], b = start[(i + 1) % start.size()];
      if (controls[i].empty()) {
        out.push_back(a);
        continue;
      }
      for (int j = 0; j < per_curve; ++j)
        out.push_back(clip_test::bezier_point(a, controls[i][0], controls[i][1], b, j / double(per_curve)));
    }
    return out;
  }
  void reverse() {
    std::vector<Pt> s(start.rbegin(), start.rend());
    std::vector<std::vector<Pt>> c;
    // edge i of the reversed outline runs from s[i] to s[i + 1]: the old edge n - 2 - i
    std::size_t n = start.size();
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<Pt> k = controls[(2 * n - 2 - i) % n];
      if (!k.empty()) std::swap(k[0], k[1]);
      c.push_back(k);
    }
    start = s;
    controls = c;
  }
  void describe(testing::Message& m) const {
    for (std::size_t i = 0; i < start.size(); ++i) {
      m << " (" << start[i].x << " " << start[i].y << ")";
      for (const Pt& q : controls[i]) m << " c(" << q.x << " " << q.y << ")";
    }
  }
  void draw(bool stroke, bool fill, int level = 2) const {
    ai::DNew_L12_Path(level, start[0].x, start[0].y);
    for (std::size_t i = 0; i < start.size(); ++i) {
      Pt b = start[(i + 1) % start.size()];
      if (controls[i].empty()) {
        if (i + 1 < start.size()) ai::DLine_To_L12(b.x, b.y);
      } else {
        ai::DCurve_To_L12(controls[i][0].x, controls[i][0].y, controls[i][1].x, controls[i][1].y, b.x, b.y);
      }
    }
    ai::DEnd_L12_Path(true, stroke, fill);
  }
};

// A point moved exactly onto the nearest side's line, or onto the nearest corner.
Pt onto_side(Pt p) {
  double d[4] = {std::fabs(p.y - B), std::fabs(p.x - R), std::fabs(p.y - T), std::fabs(p.x - L)};
  int k = static_cast<int>(std::min_element(d, d + 4) - d);
  if (k == 0) p.y = B;
  if (k == 1) p.x = R;
  if (k == 2) p.y = T;
  if (k == 3) p.x = L;
  return p;
}
Pt onto_corner(Pt p) { return {p.x < (L + R) / 2 ? L : R, p.y < (B + T) / 2 ? B : T}; }

// A vertex in direction `angle` from c at a radius in [r_lo, r_hi], snapped onto the
// nearest side with probability snap and onto the nearest corner with 0.3 snap.
Pt vertex_at(std::mt19937_64& g, Pt c, double angle, double r_lo, double r_hi, double snap) {
  std::uniform_real_distribution<double> u(0, 1);
  double r = r_lo + u(g) * (r_hi - r_lo);
  Pt p{c.x + r * std::cos(angle), c.y + r * std::sin(angle)};
  double s = u(g);
  if (s < snap) p = onto_side(p);
  else if (s < 1.3 * snap) p = onto_corner(p);
  return p;
}

// A star-shaped outline around c (simple while its angular gaps stay below pi), some
// vertices snapped onto the edge; curved edges bulge by at least 5 % of their chord, so
// that none is drawn as a line.
Outline star(std::mt19937_64& g, Pt c, double r_lo, double r_hi, double snap, bool curved) {
  std::uniform_real_distribution<double> u(0, 1);
  int n = 3 + static_cast<int>(u(g) * 9);
  Outline o;
  double angle = u(g) * 2 * pi;
  for (int i = 0; i < n; ++i) {
    angle += (0.5 + 0.5 * u(g)) * 2 * pi / n;
    o.start.push_back(vertex_at(g, c, angle, r_lo, r_hi, snap));
  }
  for (int i = 0; i < n; ++i) {
    Pt a = o.start[i], b = o.start[(i + 1) % n];
    double dx = b.x - a.x, dy = b.y - a.y;
    if (!curved || std::hypot(dx, dy) < 20) {
      o.controls.push_back({});
      continue;
    }
    auto bulge = [&] { return (u(g) < 0.5 ? -1 : 1) * (0.05 + 0.2 * u(g)); };
    double s1 = bulge(), s2 = bulge();
    o.controls.push_back({{a.x + dx / 3 - dy * s1, a.y + dy / 3 + dx * s1}, {a.x + 2 * dx / 3 - dy * s2, a.y + 2 * dy / 3 + dx * s2}});
  }
  return o;
}

// A rectangle around the window with a slit narrower than a point cut in across one side,
// its mouth anywhere along the side or within a point of a corner. Its clip has every
// vertex on the 0.1-point grid that the file is written in, so its area is written exactly.
Outline slit(std::mt19937_64& g) {
  std::uniform_real_distribution<double> u(0, 1);
  auto tenths = [&](int lo, int hi) { return (lo + static_cast<int>(u(g) * (hi - lo + 1))) / 10.0; };
  double w = tenths(1, 9);
  double depth = std::floor(100 + 150 * u(g));
  bool by_corner = u(g) < 0.3;
  int side = static_cast<int>(u(g) * 4);
  double len = side % 2 == 0 ? R - L : T - B;
  double at = by_corner ? (u(g) < 0.5 ? tenths(1, 9) : len - w - tenths(1, 9)) : tenths(200, 10 * len - 200);
  // the slit in the frame of the bottom side, then turned onto its side
  std::vector<Pt> p{{0, 0}, {at, 0}, {at, depth}, {at + w, depth}, {at + w, 0}, {len, 0}};
  Outline o;
  auto place = [&](Pt q) -> Pt {
    switch (side) {
      case 0: return {L + q.x, B + q.y};
      case 1: return {R - q.y, B + q.x};
      case 2: return {R - q.x, T - q.y};
      default: return {L + q.y, T - q.x};
    }
  };
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    Pt q = p[i];
    if (q.y == 0) q.y = -60;  // the mouth lies outside, so the slit crosses the side
    o.start.push_back(place(q));
  }
  for (Pt q : {Pt{len + 60, -60}, Pt{len + 60, 460}, Pt{-60, 460}, Pt{-60, -60}}) o.start.push_back(place(q));
  o.controls.assign(o.start.size(), {});
  return o;
}

// A quadrilateral with an edge that crosses a side at an angle below 1e-4 rad.
Outline shallow(std::mt19937_64& g) {
  std::uniform_real_distribution<double> u(0, 1);
  double rise = (u(g) - 0.5) * 0.08;  // over 600 points: at most 7e-5 rad
  double x0 = 120 + u(g) * 100, y = T - rise * u(g);
  Pt a{x0 - 300, y - rise / 2}, b{x0 + 300, y + rise / 2};
  Pt c{b.x, 150 + u(g) * 100}, d{a.x, 150 + u(g) * 100};
  Outline o;
  o.start = {a, b, c, d};
  o.controls.assign(4, {});
  if (u(g) < 0.5) {  // the same along a vertical side
    for (Pt& p : o.start) p = {R + (T - p.y), L + (p.x - L) * 0.5};
  }
  return o;
}

// A circle as DCircle_on_L12 draws it.
Outline circle(double x, double y, double r) {
  const double a = 0.5523 * r;
  Outline o;
  o.start = {{x + r, y}, {x, y + r}, {x - r, y}, {x, y - r}};
  o.controls = {{{x + r, y + a}, {x + a, y + r}}, {{x - a, y + r}, {x - r, y + a}},
                {{x - r, y - a}, {x - a, y - r}}, {{x + a, y - r}, {x + r, y - a}}};
  return o;
}

// Circles centred on a side or a corner, or placed so that a quarter ends on one.
Outline tie_circle(std::mt19937_64& g, bool& drawn_as_circle, double& x, double& y, double& r) {
  std::uniform_real_distribution<double> u(0, 1);
  r = 5 + u(g) * 200;
  Pt c = onto_side({L + u(g) * (R - L), B + u(g) * (T - B)});
  double s = u(g);
  if (s < 0.3) c = onto_corner(c);
  else if (s < 0.6) {  // a cardinal point on a side or a corner
    Pt on = u(g) < 0.5 ? onto_corner(c) : c;
    int k = static_cast<int>(u(g) * 4);
    c = {on.x - (k == 0 ? r : k == 2 ? -r : 0), on.y - (k == 1 ? r : k == 3 ? -r : 0)};
  }
  x = c.x, y = c.y;
  drawn_as_circle = true;
  return circle(x, y, r);
}

// What the written paths draw: the fills' area and the strokes' length, each with the
// tolerance of the written coordinates.
struct Measured {
  double area = 0, area_tol = 1e-6, length = 0, length_tol = 1e-6;
};
Measured measure(const std::vector<Out_Path>& out, bool on_grid, bool curved) {
  Measured m;
  for (const Out_Path& p : out) {
    EXPECT_FALSE(p.segments.empty()) << "a path of one point";
    for (const Pt& q : p.points()) {
      EXPECT_GE(q.x, L - 0.05);
      EXPECT_LE(q.x, R + 0.05);
      EXPECT_GE(q.y, B - 0.05);
      EXPECT_LE(q.y, T + 0.05);
    }
    if (p.filled()) {
      m.area += std::fabs(clip_test::signed_area(p));
      // every written point is rounded to 0.1, by up to 0.05 in x and y (a slit's not);
      // and a piece of a curve that lies within half a point of its chord is drawn as
      // that chord (which can stand 0.375 point off the curve)
      Pt at{p.x0, p.y0};
      for (const clip_test::Out_Segment& s : p.segments) {
        Pt end = s.curved ? Pt{s.v[4], s.v[5]} : Pt{s.v[0], s.v[1]};
        double hull = s.curved ? std::hypot(s.v[0] - at.x, s.v[1] - at.y) + std::hypot(s.v[2] - s.v[0], s.v[3] - s.v[1]) +
                                     std::hypot(end.x - s.v[2], end.y - s.v[3])
                               : std::hypot(end.x - at.x, end.y - at.y);
        m.area_tol += (on_grid ? 1e-9 : 0.08) * hull + (curved && !s.curved ? 0.375 * hull : 0.0);
        at = end;
      }
    } else {
      m.length += clip_test::written_length(p);
      m.length_tol += 0.15 * (p.segments.size() + 1);
    }
  }
  return m;
}

TEST(ClipSweep, TiesAgainstAnIndependentClip) {
  clip_test::Traps_On traps;
  std::mt19937_64 g(151515);
  std::uniform_real_distribution<double> u(0, 1);
  int drawn = 0, cut = 0;
  for (int trial = 0; trial < 5000; ++trial) {
    Outline o;
    bool as_circle = false;
    double cx = 0, cy = 0, cr = 0;
    const bool on_grid = trial % 5 == 1, curved = trial % 5 >= 3;
    switch (trial % 5) {
      case 0: o = star(g, {-50 + u(g) * 700, -50 + u(g) * 600}, 20, 300, 0.35, false); break;
      case 1: o = slit(g); break;
      case 2: o = shallow(g); break;
      case 3: o = star(g, {-50 + u(g) * 700, -50 + u(g) * 600}, 30, 300, 0.35, true); break;
      default: o = tie_circle(g, as_circle, cx, cy, cr); break;
    }
    if (u(g) < 0.5) {
      o.reverse();
      as_circle = false;
    }
    if (!clip_test::simple(o.chords(24))) continue;
    const std::vector<Pt> chords = o.chords(256);
    ++drawn;
    testing::Message where;
    where << "trial " << trial << std::setprecision(17);
    if (as_circle) where << ", circle at " << cx << " " << cy << " radius " << cr;
    else o.describe(where);
    SCOPED_TRACE(where);
    clip_test::Clip_Page pg("sweep", 600, 500, L, R, B, T);
    if (as_circle) {
      ai::DCircle_on_L12(2, cx, cy, cr, false, true);
      ai::DCircle_on_L12(2, cx, cy, cr, true, false);
    } else {
      o.draw(false, true);
      o.draw(true, false);
    }
    std::vector<Out_Path> out = pg.finish();  // no warning on the screen either

    const Measured m = measure(out, on_grid, curved);
    double expected_area = std::fabs(clip_test::signed_area(clip_test::clip_polygon(chords, L, R, B, T)));
    double expected_length = clip_test::inside_length(chords, true, L, R, B, T);
    EXPECT_NEAR(m.area, expected_area, m.area_tol);
    EXPECT_NEAR(m.length, expected_length, m.length_tol + 1e-4 * expected_length);
    if (expected_area > 1 && expected_area < (R - L) * (T - B) - 1) ++cut;
  }
  EXPECT_GT(drawn, 3000);
  EXPECT_GT(cut, 1500);
}

// ---- keyholes ----------------------------------------------------------------------------

// An outer ring and an inner ring drawn as one path: round the outer ring from the cut
// point, along the cut (a line, or a curve with the given controls) to the inner ring,
// round it the other way, and back along the cut.
Outline keyhole(const Outline& outer, const Outline& inner, std::vector<Pt> cut) {
  Outline o;
  const std::size_t m = inner.start.size();
  o.start = outer.start;
  o.controls = outer.controls;
  o.start.push_back(outer.start[0]);
  o.controls.push_back(cut);
  for (std::size_t i = 0; i < m; ++i) {  // inner edge m - 1 - i, backwards
    o.start.push_back(inner.start[(m - i) % m]);
    std::vector<Pt> k = inner.controls[m - 1 - i];
    if (!k.empty()) std::swap(k[0], k[1]);
    o.controls.push_back(k);
  }
  o.start.push_back(inner.start[0]);
  if (!cut.empty()) std::swap(cut[0], cut[1]);
  o.controls.push_back(cut);
  return o;
}

// A polygon ring about c that begins at `first`, the angle of which about c is `angle`;
// its other vertices at radii in [lo, hi], no angular gap above 2 pi / 3 (so that its
// edges keep at least lo / 2 from c), some snapped onto the edge.
Outline ring(std::mt19937_64& g, Pt c, Pt first, double angle, double lo, double hi, double snap) {
  std::uniform_real_distribution<double> u(0, 1);
  const int n = 5 + static_cast<int>(u(g) * 6);
  std::vector<double> gap(n);
  double sum = 0;
  for (double& w : gap) sum += (w = 0.5 + 0.5 * u(g));
  Outline o;
  o.start.push_back(first);
  for (int i = 0; i + 1 < n; ++i) {
    angle += gap[i] / sum * 2 * pi;
    o.start.push_back(vertex_at(g, c, angle, lo, hi, snap));
  }
  o.controls.assign(n, {});
  return o;
}

// A circle as four Bezier quarters, counterclockwise, beginning at the quarter point in
// direction q (0 east, 1 north, 2 west, 3 south), at `first` exactly.
Outline circle_from(Pt c, double r, int q, Pt first) {
  Outline whole = circle(c.x, c.y, r), o;
  for (int i = 0; i < 4; ++i) {
    o.start.push_back(whole.start[(q + i) % 4]);
    o.controls.push_back(whole.controls[(q + i) % 4]);
  }
  o.start[0] = first;
  return o;
}

// Keyholes at the ties of the window: the cut across a side (at any angle, or from a
// corner), the cut along a side's line, the outer ring round the whole window with the
// cut coming in across a side, and holes reaching out of the window; polygon rings or
// circles.
struct Keyhole {
  Outline outer, inner, path;
  std::vector<Pt> cut_chords;  // short of the cut's ends
};
Keyhole keyhole_case(std::mt19937_64& g, int kind) {
  std::uniform_real_distribution<double> u(0, 1);
  const int side = static_cast<int>(u(g) * 4);
  const double normal = side * pi / 2 - pi / 2;  // outward normal of side 1 (bottom), 2, 3, 4
  const Pt nrm{std::round(std::cos(normal)), std::round(std::sin(normal))};
  const Pt along{-nrm.y, nrm.x};
  auto point_on_side = [&](double f) {  // f of the side's length, from its start corner
    Pt a = side == 0 ? Pt{L, B} : side == 1 ? Pt{R, B} : side == 2 ? Pt{R, T} : Pt{L, T};
    double len = side % 2 == 0 ? R - L : T - B;
    return Pt{a.x + along.x * f * len, a.y + along.y * f * len};
  };
  bool circles = u(g) < 0.3;
  double lo = 120, hi = 260, r_in = 20 + u(g) * 34, r_out = lo + u(g) * (hi - lo);
  Pt c, outer_first, inner_first;
  double angle;
  switch (kind) {
    case 0: {  // across a side, the hole inside or reaching out of the window
      angle = normal + (circles ? 0.0 : (u(g) - 0.5) * 1.2);
      Pt dir{std::cos(angle), std::sin(angle)};
      if (circles) dir = nrm;
      double d = (r_in + u(g) * (r_out - r_in)) * (dir.x * nrm.x + dir.y * nrm.y);
      Pt on = point_on_side(-0.1 + 1.2 * u(g));
      c = {on.x - nrm.x * d, on.y - nrm.y * d};
      outer_first = {c.x + r_out * dir.x, c.y + r_out * dir.y};
      inner_first = {c.x + r_in * dir.x, c.y + r_in * dir.y};
      if (!circles && u(g) < 0.2) {  // the cut from a corner
        outer_first = onto_corner(outer_first);
        c = {outer_first.x - r_out * dir.x, outer_first.y - r_out * dir.y};
        inner_first = {c.x + r_in * dir.x, c.y + r_in * dir.y};
      }
      break;
    }
    case 1: {  // along a side's line: the cut and the ring centre on it exactly
      c = point_on_side(-0.1 + 1.2 * u(g));
      double way = u(g) < 0.5 ? 1 : -1;
      angle = normal + way * pi / 2;
      Pt dir{way * along.x, way * along.y};
      outer_first = {c.x + r_out * dir.x, c.y + r_out * dir.y};
      inner_first = {c.x + r_in * dir.x, c.y + r_in * dir.y};
      if (side % 2 == 0) outer_first.y = inner_first.y = c.y;
      else outer_first.x = inner_first.x = c.x;
      break;
    }
    default: {  // the outer ring round the window, the hole anywhere near its middle
      lo = 420, hi = 600, r_out = lo + u(g) * (hi - lo), r_in = 60 + u(g) * 129;
      c = {(L + R) / 2 + (u(g) - 0.5) * 160, (B + T) / 2 + (u(g) - 0.5) * 160};
      angle = circles ? normal : u(g) * 2 * pi;
      Pt dir{std::cos(angle), std::sin(angle)};
      if (circles) dir = nrm;
      outer_first = {c.x + r_out * dir.x, c.y + r_out * dir.y};
      inner_first = {c.x + r_in * dir.x, c.y + r_in * dir.y};
      break;
    }
  }
  Keyhole k;
  if (circles) {
    int quarter = (side + 3) % 4;  // the quarter point facing out of the side
    if (kind == 1) quarter = angle > normal ? (quarter + 1) % 4 : (quarter + 3) % 4;
    k.outer = circle_from(c, r_out, quarter, outer_first);
    k.inner = circle_from(c, r_in, quarter, inner_first);
  } else {
    k.outer = ring(g, c, outer_first, angle, lo, hi, 0.3);
    k.inner = ring(g, c, inner_first, angle, 0.15 * lo, 0.45 * lo, 0.2);
  }
  std::vector<Pt> cut;
  if (kind != 1 && u(g) < 0.3) {  // a curved cut, bulging to one side
    Pt a = outer_first, b = inner_first;
    double dx = b.x - a.x, dy = b.y - a.y, s1 = (u(g) - 0.5) * 0.3, s2 = (u(g) - 0.5) * 0.3;
    cut = {{a.x + dx / 3 - dy * s1, a.y + dy / 3 + dx * s1}, {a.x + 2 * dx / 3 - dy * s2, a.y + 2 * dy / 3 + dx * s2}};
  }
  k.path = keyhole(k.outer, k.inner, cut);
  for (int i = 0; i <= 16; ++i) {
    double t = 0.001 + 0.998 * i / 16;
    k.cut_chords.push_back(cut.empty() ? Pt{outer_first.x + t * (inner_first.x - outer_first.x),
                                            outer_first.y + t * (inner_first.y - outer_first.y)}
                                       : clip_test::bezier_point(outer_first, cut[0], cut[1], inner_first, t));
  }
  if (u(g) < 0.5) k.path.reverse();
  return k;
}

// Keyhole paths against the independent clip: the fill's area is the outer ring's clip
// less the inner ring's, and the strokes' length that of the whole path (the cut twice)
// inside the window.
TEST(ClipSweep, KeyholesAgainstAnIndependentClip) {
  clip_test::Traps_On traps;
  std::mt19937_64 g(1515151);
  int drawn = 0, clipped = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    const Keyhole k = keyhole_case(g, trial % 3);
    const std::vector<Pt> outer_24 = k.outer.chords(24), inner_24 = k.inner.chords(24);
    // (snapped vertices may turn a ring over, or let the cut cross it)
    if (!clip_test::simple(outer_24) || !clip_test::simple(inner_24) || !clip_test::nested(outer_24, inner_24) ||
        clip_test::meets(k.cut_chords, outer_24) || clip_test::meets(k.cut_chords, inner_24) ||
        clip_test::signed_area(outer_24) < 0 || clip_test::signed_area(inner_24) < 0)
      continue;
    const std::vector<Pt> outer = k.outer.chords(256), inner = k.inner.chords(256);
    ++drawn;
    testing::Message where;
    where << "trial " << trial << std::setprecision(17);
    k.path.describe(where);
    SCOPED_TRACE(where);
    clip_test::Clip_Page pg("keyholes", 600, 500, L, R, B, T);
    k.path.draw(false, true);
    k.path.draw(true, false);
    const bool curved = std::any_of(k.path.controls.begin(), k.path.controls.end(), [](const auto& c) { return !c.empty(); });
    const Measured m = measure(pg.finish(), false, curved);
    double expected_area = std::fabs(clip_test::signed_area(clip_test::clip_polygon(outer, L, R, B, T))) -
                           std::fabs(clip_test::signed_area(clip_test::clip_polygon(inner, L, R, B, T)));
    double expected_length = clip_test::inside_length(k.path.chords(256), true, L, R, B, T);
    EXPECT_NEAR(m.area, expected_area, m.area_tol);
    EXPECT_NEAR(m.length, expected_length, m.length_tol + 1e-4 * expected_length);
    if (expected_area > 1 && expected_area < (R - L) * (T - B) - 1) ++clipped;
  }
  EXPECT_GT(drawn, 1000);
  EXPECT_GT(clipped, 800);
}

// ---- outlines that cross themselves ----------------------------------------------------------

// A tangled outline over the window and around it: vertices in random order, some snapped
// onto the sides and corners (kind 0; kind 2 with most edges curved), or on a grid that holds
// the sides (kind 1); a spiral that winds about a point two or three times (kind 3); or a
// star traversed twice (kind 4).
Outline tangle(std::mt19937_64& g, int kind) {
  std::uniform_real_distribution<double> u(0, 1);
  Outline o;
  auto snap = [&](Pt p) {
    double s = u(g);
    return s < 0.15 ? onto_side(p) : s < 0.2 ? onto_corner(p) : p;
  };
  if (kind == 3) {  // a spiral
    Pt c{L + u(g) * (R - L), B + u(g) * (T - B)};
    const int turns = 2 + static_cast<int>(u(g) * 2), n = 4 * turns + static_cast<int>(u(g) * 6);
    for (int i = 0; i < n; ++i) {
      double angle = 2 * pi * turns * (i + 0.3 * u(g)) / n, r = 40 + 300 * u(g);
      o.start.push_back(snap({c.x + r * std::cos(angle), c.y + r * std::sin(angle)}));
    }
  } else if (kind == 4) {  // a star, twice round
    o = star(g, {L + u(g) * (R - L), B + u(g) * (T - B)}, 50, 300, 0.3, false);
    o.start.insert(o.start.end(), o.start.begin(), o.start.end());
  } else if (kind == 1) {  // on a 50-point grid that holds the sides: every kind of tie
    const int n = 4 + static_cast<int>(u(g) * 6);
    for (int i = 0; i < n; ++i) o.start.push_back({-100 + double(g() % 17) * 50, -50 + double(g() % 13) * 50});
  } else {
    const int n = 4 + static_cast<int>(u(g) * 6);
    for (int i = 0; i < n; ++i) o.start.push_back(snap({-100 + u(g) * 800, -50 + u(g) * 600}));
  }
  for (std::size_t i = 0; i < o.start.size(); ++i) {
    Pt a = o.start[i], b = o.start[(i + 1) % o.start.size()];
    double dx = b.x - a.x, dy = b.y - a.y;
    if (kind != 2 || u(g) < 0.3) {
      o.controls.push_back({});
      continue;
    }
    auto bulge = [&] { return (u(g) - 0.5) * 0.8; };
    double s1 = bulge(), s2 = bulge();
    o.controls.push_back({{a.x + dx / 3 - dy * s1, a.y + dy / 3 + dx * s1}, {a.x + 2 * dx / 3 - dy * s2, a.y + 2 * dy / 3 + dx * s2}});
  }
  o.controls.resize(o.start.size());
  return o;
}

// The outline moved by (x0, y0) after scaling by a power of two, so that points on the
// window's sides and corners stay exactly on the moved window's.
Outline placed(const Outline& o, double scale, double x0, double y0) {
  Outline m = o;
  auto move = [&](Pt& p) { p = {x0 + p.x * scale, y0 + p.y * scale}; };
  for (Pt& p : m.start) move(p);
  for (auto& c : m.controls)
    for (Pt& p : c) move(p);
  return m;
}

// One tile of a rendered page: the outline (as fine chords) and the rectangle it is clipped
// to. Every pixel of the tile's region, the rectangle and a margin of 4 points round it, must
// be painted exactly when its centre lies in the rectangle and the outline winds about it
// (nonzero, or an odd number of times): except within `band` of a chord or of the
// rectangle's edge, where the pixel may go either way (a pixel the fill touches is painted,
// points are written to 0.1, curves are drawn by Ghostscript's own chords). The number of
// pixels that differ.
struct Tile {
  std::vector<Pt> chords;
  double left, right, bottom, top, band;
  bool even_odd;
};
int wrong_pixels(const Tile& t, const test_common::Image& img, double dpi, double page_height, int& checked) {
  const double px = 72.0 / dpi;
  const int c0 = static_cast<int>((t.left - 4) / px), c1 = static_cast<int>((t.right + 4) / px);
  const int r0 = static_cast<int>((page_height - t.top - 4) / px), r1 = static_cast<int>((page_height - t.bottom + 4) / px);
  const int w = c1 - c0 + 1, h = r1 - r0 + 1;
  std::vector<unsigned char> near(static_cast<std::size_t>(w) * h, 0);
  auto mark = [&](Pt a, Pt b) {
    double x_lo = std::min(a.x, b.x) - t.band, x_hi = std::max(a.x, b.x) + t.band;
    double y_lo = std::min(a.y, b.y) - t.band, y_hi = std::max(a.y, b.y) + t.band;
    int ca = std::max(c0, static_cast<int>(x_lo / px)), cb = std::min(c1, static_cast<int>(x_hi / px));
    int ra = std::max(r0, static_cast<int>((page_height - y_hi) / px)), rb = std::min(r1, static_cast<int>((page_height - y_lo) / px));
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    for (int r = ra; r <= rb; ++r)
      for (int c = ca; c <= cb; ++c) {
        double x = (c + 0.5) * px, y = page_height - (r + 0.5) * px;
        double f = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        if (std::hypot(x - a.x - f * dx, y - a.y - f * dy) <= t.band) near[(r - r0) * w + (c - c0)] = 1;
      }
  };
  const std::size_t n = t.chords.size();
  for (std::size_t i = 0; i < n; ++i) mark(t.chords[i], t.chords[(i + 1) % n]);
  const Pt corner[4] = {{t.left, t.bottom}, {t.right, t.bottom}, {t.right, t.top}, {t.left, t.top}};
  for (int i = 0; i < 4; ++i) mark(corner[i], corner[(i + 1) % 4]);
  int wrong = 0;
  std::vector<std::pair<double, int>> cuts;
  for (int r = r0; r <= r1; ++r) {
    const double y = page_height - (r + 0.5) * px;
    cuts.clear();
    for (std::size_t i = 0; i < n; ++i) {
      Pt a = t.chords[i], b = t.chords[(i + 1) % n];
      if ((a.y <= y) != (b.y <= y)) cuts.push_back({a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
    }
    std::sort(cuts.begin(), cuts.end());
    std::size_t next = 0;
    int winding = 0;
    for (int c = c0; c <= c1; ++c) {
      const double x = (c + 0.5) * px;
      while (next < cuts.size() && cuts[next].first < x) winding += cuts[next++].second;
      if (near[(r - r0) * w + (c - c0)]) continue;
      const bool inside = x > t.left && x < t.right && y > t.bottom && y < t.top;
      const bool expected = inside && (t.even_odd ? winding % 2 != 0 : winding != 0);
      const unsigned char* p = img.pixel(c, r);
      const bool painted = p && !(p[0] == 255 && p[1] == 255 && p[2] == 255);
      ++checked;
      wrong += painted != expected;
    }
  }
  return wrong;
}

// Random tangled outlines, each in a window of its own on a page of 10 x 10 tiles (the
// window a quarter of the sweep's, the outline scaled with it), drawn alone or in a compound
// path. The first page draws them unclipped at level 1 (scaled to fit their tiles): the
// render shows the page's fill rules are the reference's. The others clip them at level 2:
// the render must show inside each window what the outline fills there, and nothing beyond.
TEST(ClipSweep, TangledOutlinesRenderAsTheirWindingNumbers) {
  clip_test::Traps_On traps;
  std::mt19937_64 g(24242424);
  std::uniform_real_distribution<double> u(0, 1);
  const double pitch_x = 150, pitch_y = 125, width = 10 * pitch_x, height = 10 * pitch_y, dpi = 144;
  int meeting = 0, differ = 0, checked = 0;
  for (int page = 0; page < 4; ++page) {
    const bool unclipped = page == 0;
    std::string name = "tangles" + std::to_string(page);
    clip_test::Clip_Page pg(name, width, height, 0, width, 0, height);
    ai::DSet_Fill_or_Pattern(false, "black_____");
    std::vector<Tile> tiles;
    std::vector<std::string> what;
    for (int i = 0; i < 100; ++i) {
      const int kind = i % 5;
      const Outline o = tangle(g, kind);
      const bool compound = u(g) < 0.25;
      const double x0 = (i % 10) * pitch_x, y0 = (i / 10) * pitch_y;
      // the sweep's window (100, 500) x (100, 400) becomes (x0 + 25, x0 + 125) x (y0 + 25, y0 + 100);
      // unclipped, the outline is scaled by 1/16, the middle of its box at the tile's
      const Outline m = unclipped ? placed(o, 0.0625, x0 + 56.25, y0 + 46.875) : placed(o, 0.25, x0, y0);
      Tile t{m.chords(256), x0 + 25, x0 + 125, y0 + 25, y0 + 100, kind == 2 ? 1.5 : 0.75, compound};
      if (unclipped) t = {t.chords, x0 + 5, x0 + pitch_x - 5, y0 + 5, y0 + pitch_y - 5, t.band, compound};
      ai::DSet_L1_Window(t.left, t.right, t.bottom, t.top);
      if (compound) ai::DBegin_Compound_Path();
      m.draw(false, true, unclipped ? 1 : 2);
      if (compound) ai::DEnd_Compound_Path();
      meeting += !clip_test::simple(o.chords(24));
      testing::Message where;
      where << "page " << page << ", tile " << i << (compound ? ", in a compound path:" : ":") << std::setprecision(17);
      o.describe(where);
      what.push_back(where.GetString());
      tiles.push_back(t);
    }
    pg.finish();  // and no warning on the screen
    std::string ppm = std::string(VELSIFT_TEST_BIN_DIR) + "/clip_" + name + ".ppm";
    std::filesystem::remove(ppm);
    const test_common::Gs_Result gs = test_common::ghostscript(pg.file(), ppm, {.dpi = static_cast<int>(dpi), .width = width, .height = height});
    ASSERT_EQ(gs.status, 0) << gs.command;
    EXPECT_EQ(gs.errors, "");
    test_common::Image img;
    ASSERT_TRUE(test_common::read_ppm(ppm, img));
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      int wrong = wrong_pixels(tiles[i], img, dpi, height, checked);
      if (wrong > 0) ADD_FAILURE() << what[i] << ": " << wrong << " pixels wrong";
      differ += wrong > 0;
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(meeting, 350);      // nearly every outline crosses or runs over itself
  EXPECT_GT(checked, 4000000);  // pixels away from the edges
}

}  // namespace
