// A seeded sweep of the window clipping through its ties, in both directions of rotation:
// outlines with vertices snapped exactly onto the sides and corners, slits narrower than a
// point, edges that cross a side at a shallow angle, curved outlines whose curves end on
// the edge, and circles centred on or ending at sides and corners. Every fill's area is
// checked against the Sutherland-Hodgman clip of the outline (curves as fine chords), and
// every stroke's length against the length of the outline inside the window.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai_writer/ai.h"
#include "clip_page.h"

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
  void draw(bool stroke, bool fill) const {
    ai::DNew_L12_Path(2, start[0].x, start[0].y);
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
    double r = r_lo + u(g) * (r_hi - r_lo);
    Pt p{c.x + r * std::cos(angle), c.y + r * std::sin(angle)};
    double s = u(g);
    if (s < snap) p = onto_side(p);
    else if (s < 1.3 * snap) p = onto_corner(p);
    o.start.push_back(p);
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
    else
      for (std::size_t i = 0; i < o.start.size(); ++i) {
        where << " (" << o.start[i].x << " " << o.start[i].y << ")";
        for (const Pt& q : o.controls[i]) where << " c(" << q.x << " " << q.y << ")";
      }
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

    double area = 0, area_tol = 1e-6, length = 0, length_tol = 1e-6;
    for (const Out_Path& p : out) {
      EXPECT_FALSE(p.segments.empty()) << "a path of one point";
      for (const Pt& q : p.points()) {
        EXPECT_GE(q.x, L - 0.05);
        EXPECT_LE(q.x, R + 0.05);
        EXPECT_GE(q.y, B - 0.05);
        EXPECT_LE(q.y, T + 0.05);
      }
      if (p.filled()) {
        area += std::fabs(clip_test::signed_area(p));
        // every written point is rounded to 0.1, by up to 0.05 in x and y (a slit's not);
        // and a piece of a curve that lies within half a point of its chord is drawn as
        // that chord (which can stand 0.375 point off the curve)
        Pt at{p.x0, p.y0};
        for (const clip_test::Out_Segment& s : p.segments) {
          Pt end = s.curved ? Pt{s.v[4], s.v[5]} : Pt{s.v[0], s.v[1]};
          double hull = s.curved ? std::hypot(s.v[0] - at.x, s.v[1] - at.y) + std::hypot(s.v[2] - s.v[0], s.v[3] - s.v[1]) +
                                       std::hypot(end.x - s.v[2], end.y - s.v[3])
                                 : std::hypot(end.x - at.x, end.y - at.y);
          area_tol += (on_grid ? 1e-9 : 0.08) * hull + (curved && !s.curved ? 0.375 * hull : 0.0);
          at = end;
        }
      } else {
        length += clip_test::written_length(p);
        length_tol += 0.15 * (p.segments.size() + 1);
      }
    }
    double expected_area = std::fabs(clip_test::signed_area(clip_test::clip_polygon(chords, L, R, B, T)));
    double expected_length = 0;
    for (std::size_t i = 0; i < chords.size(); ++i)
      expected_length += clip_test::clipped_length(chords[i], chords[(i + 1) % chords.size()], L, R, B, T);
    EXPECT_NEAR(area, expected_area, area_tol);
    EXPECT_NEAR(length, expected_length, length_tol + 1e-4 * expected_length);
    if (expected_area > 1 && expected_area < (R - L) * (T - B) - 1) ++cut;
  }
  EXPECT_GT(drawn, 3000);
  EXPECT_GT(cut, 1500);
}

}  // namespace
