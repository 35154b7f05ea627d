// Test support for the window clipping: a page on the bundled template with a chosen map
// window, the level-1 paths read back from the written .ai file, and independent plane
// geometry (polygon area, Sutherland-Hodgman clipping, clipped segment length).
#pragma once

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "tests/common/ai_page.h"

namespace clip_test {

// Floating-point traps as the program runs with them; a trap kills the test binary.
struct Traps_On {
  Traps_On() {
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  }
  ~Traps_On() { fedisableexcept(FE_ALL_EXCEPT); }
  Traps_On(const Traps_On&) = delete;
  Traps_On& operator=(const Traps_On&) = delete;
};

struct Pt {
  double x, y;
};

// A path as the .ai file holds it.
struct Out_Segment {
  bool curved;
  double v[6];  // a line holds its end in v[0], v[1]
};
struct Out_Path {
  double x0 = 0, y0 = 0;
  std::vector<Out_Segment> segments;
  char paint = '?';  // b s f B S F
  bool filled() const { return paint == 'b' || paint == 'f' || paint == 'B' || paint == 'F'; }
  bool stroked() const { return paint == 'b' || paint == 's' || paint == 'B' || paint == 'S'; }
  bool closed() const { return paint == 'b' || paint == 's' || paint == 'f'; }
  std::vector<Pt> points() const {  // start and every segment end
    std::vector<Pt> p{{x0, y0}};
    for (const Out_Segment& s : segments)
      p.push_back(s.curved ? Pt{s.v[4], s.v[5]} : Pt{s.v[0], s.v[1]});
    return p;
  }
};

// Paths of the page body after the locked background ("0 A") up to the trailer.
inline std::vector<Out_Path> read_paths(const std::string& file) {
  std::vector<Out_Path> paths;
  for (const ai_read::Path& p : ai_read::read_page(file).paths) {
    Out_Path out;
    out.x0 = p.points[0][0], out.y0 = p.points[0][1];
    std::size_t curve = 0;
    for (std::size_t k = 0; k < p.kinds.size(); ++k) {
      const auto& end = p.points[k + 1];
      if (p.kinds[k] == 'c') {
        const auto& c = p.controls[curve++];
        out.segments.push_back({true, {c[0], c[1], c[2], c[3], end[0], end[1]}});
      } else {
        out.segments.push_back({false, {end[0], end[1], 0, 0, 0, 0}});
      }
    }
    out.paint = p.paint[0];
    paths.push_back(out);
  }
  return paths;
}

// A page of the given paper on the bundled template, its map window set directly.
class Clip_Page {
 public:
  Clip_Page(const std::string& name, double width, double height, double left, double right,
            double bottom, double top)
      : file_(std::string(VELSIFT_TEST_BIN_DIR) + "/clip_" + name + ".ai") {
    std::filesystem::remove(file_);
    ai::reset();
    con::redirect("", &screen_);
    EXPECT_TRUE(test_common::begin_page(
        file_, {.width = width, .height = height, .top = 0, .left = 0, .right = 0, .bottom = 0}))
        << file_;
    ai::DSet_L1_Window(left, right, bottom, top);
  }
  ~Clip_Page() {
    con::restore();
    if (ai::state().ai_page_open) ai::reset();
  }
  Clip_Page(const Clip_Page&) = delete;
  Clip_Page& operator=(const Clip_Page&) = delete;
  // Ends the page and reads back what was drawn. Until then the screen is captured: a page
  // drawn from sound outlines writes no warning.
  std::vector<Out_Path> finish() {
    ai::DEnd_Page();
    con::restore();
    EXPECT_EQ(screen_.find("WARNING"), std::string::npos) << screen_;
    return read_paths(file_);
  }
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  std::string screen_;
};

// Draws a polygon (closed) as one level-2 path.
inline void draw_polygon(const std::vector<Pt>& p, bool stroke, bool fill) {
  ai::DNew_L12_Path(2, p[0].x, p[0].y);
  for (std::size_t i = 1; i < p.size(); ++i) ai::DLine_To_L12(p[i].x, p[i].y);
  ai::DEnd_L12_Path(true, stroke, fill);
}

// Signed area (counterclockwise positive) of a closed polygon; the closing edge implied.
inline double signed_area(const std::vector<Pt>& p) {
  double s = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Pt& a = p[i];
    const Pt& b = p[(i + 1) % p.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return s / 2;
}

// Signed area of a written path (lines and cubic Beziers, closed back to its start), with
// the Bezier term from Green's theorem on the Bernstein form.
inline double signed_area(const Out_Path& path) {
  double s = 0, px = path.x0, py = path.y0;
  for (const Out_Segment& g : path.segments) {
    if (!g.curved) {
      s += px * g.v[1] - g.v[0] * py;
      px = g.v[0], py = g.v[1];
      continue;
    }
    // Integrate x dy - y dx numerically (Simpson, 64 panels): exact enough for a test.
    const int n = 64;
    auto at = [&](double t, double& x, double& y, double& dx, double& dy) {
      double u = 1 - t;
      x = u * u * u * px + 3 * t * u * u * g.v[0] + 3 * t * t * u * g.v[2] + t * t * t * g.v[4];
      y = u * u * u * py + 3 * t * u * u * g.v[1] + 3 * t * t * u * g.v[3] + t * t * t * g.v[5];
      dx = 3 * u * u * (g.v[0] - px) + 6 * u * t * (g.v[2] - g.v[0]) + 3 * t * t * (g.v[4] - g.v[2]);
      dy = 3 * u * u * (g.v[1] - py) + 6 * u * t * (g.v[3] - g.v[1]) + 3 * t * t * (g.v[5] - g.v[3]);
    };
    double sum = 0;
    for (int i = 0; i <= n; ++i) {
      double x, y, dx, dy;
      at(double(i) / n, x, y, dx, dy);
      double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
      sum += w * (x * dy - y * dx);
    }
    s += sum / (3.0 * n);
    px = g.v[4], py = g.v[5];
  }
  s += px * path.y0 - path.x0 * py;
  return s / 2;
}

inline double perimeter(const std::vector<Pt>& p) {
  double s = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Pt& a = p[i];
    const Pt& b = p[(i + 1) % p.size()];
    s += std::hypot(b.x - a.x, b.y - a.y);
  }
  return s;
}

// Sutherland-Hodgman clipping of a polygon to an axis-aligned rectangle. The result may hold
// zero-width bridges between pieces, which add no area.
inline std::vector<Pt> clip_polygon(std::vector<Pt> poly, double left, double right, double bottom,
                                    double top) {
  auto clip_edge = [&](auto inside, auto cross) {
    std::vector<Pt> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      Pt a = poly[i], b = poly[(i + 1) % poly.size()];
      bool ia = inside(a), ib = inside(b);
      if (ia && ib) {
        out.push_back(b);
      } else if (ia) {
        out.push_back(cross(a, b));
      } else if (ib) {
        out.push_back(cross(a, b));
        out.push_back(b);
      }
    }
    poly = out;
  };
  auto at_x = [](double x) {
    return [x](Pt a, Pt b) { return Pt{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
  };
  auto at_y = [](double y) {
    return [y](Pt a, Pt b) { return Pt{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
  };
  clip_edge([&](Pt p) { return p.x >= left; }, at_x(left));
  if (!poly.empty()) clip_edge([&](Pt p) { return p.x <= right; }, at_x(right));
  if (!poly.empty()) clip_edge([&](Pt p) { return p.y >= bottom; }, at_y(bottom));
  if (!poly.empty()) clip_edge([&](Pt p) { return p.y <= top; }, at_y(top));
  return poly;
}

// Length of the part of segment a-b inside the rectangle (Liang-Barsky).
inline double clipped_length(Pt a, Pt b, double left, double right, double bottom, double top) {
  double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - left, right - a.x, a.y - bottom, top - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return 0;
      continue;
    }
    double r = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
  }
  return t1 > t0 ? (t1 - t0) * std::hypot(dx, dy) : 0;
}

// Length of the part of a polyline inside the rectangle; a closed one with its closing chord.
inline double inside_length(const std::vector<Pt>& p, bool closed, double left, double right, double bottom,
                            double top) {
  double s = 0;
  for (std::size_t i = 0; i + 1 < p.size() + (closed ? 1 : 0); ++i)
    s += clipped_length(p[i], p[(i + 1) % p.size()], left, right, bottom, top);
  return s;
}

// The point at t of the cubic Bezier curve p0..p3, in Bernstein form.
inline Pt bezier_point(Pt p0, Pt p1, Pt p2, Pt p3, double t) {
  double u = 1 - t;
  return {u * u * u * p0.x + 3 * t * u * u * p1.x + 3 * t * t * u * p2.x + t * t * t * p3.x,
          u * u * u * p0.y + 3 * t * u * u * p1.y + 3 * t * t * u * p2.y + t * t * t * p3.y};
}

// Length of a written path, its curves followed in 64 chords each, the closing line included.
inline double written_length(const Out_Path& path) {
  double s = 0;
  Pt at{path.x0, path.y0};
  for (const Out_Segment& g : path.segments) {
    Pt end = g.curved ? Pt{g.v[4], g.v[5]} : Pt{g.v[0], g.v[1]};
    if (!g.curved) {
      s += std::hypot(end.x - at.x, end.y - at.y);
    } else {
      Pt prev = at;
      for (int i = 1; i <= 64; ++i) {
        Pt q = bezier_point(at, {g.v[0], g.v[1]}, {g.v[2], g.v[3]}, end, i / 64.0);
        s += std::hypot(q.x - prev.x, q.y - prev.y);
        prev = q;
      }
    }
    at = end;
  }
  if (path.closed()) s += std::hypot(path.x0 - at.x, path.y0 - at.y);
  return s;
}

inline double orient(Pt a, Pt b, Pt c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Whether segments a-b and c-d have a point in common (touching and overlapping count).
inline bool segments_meet(Pt a, Pt b, Pt c, Pt d) {
  auto on = [](Pt a, Pt b, Pt c) {
    return orient(a, b, c) == 0 && std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= c.y && c.y <= std::max(a.y, b.y);
  };
  if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0) return true;
  return on(a, b, c) || on(a, b, d) || on(c, d, a) || on(c, d, b);
}

// No two edges meet except neighbours at their shared vertex (touching and overlapping
// count as meeting, a neighbour folding back over its predecessor too).
inline bool simple(const std::vector<Pt>& p) {
  std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      Pt a = p[i], b = p[(i + 1) % n], c = p[j], d = p[(j + 1) % n];
      if (j == i + 1 || (i == 0 && j == n - 1)) {
        Pt shared = j == i + 1 ? b : a, e1 = j == i + 1 ? a : b, e2 = j == i + 1 ? d : c;
        if (orient(shared, e1, e2) == 0 &&
            (e1.x - shared.x) * (e2.x - shared.x) + (e1.y - shared.y) * (e2.y - shared.y) > 0)
          return false;
        continue;
      }
      if (segments_meet(a, b, c, d)) return false;
    }
  return true;
}

// Whether an edge of the open polyline `line` meets an edge of the closed polygon `p`.
inline bool meets(const std::vector<Pt>& line, const std::vector<Pt>& p) {
  for (std::size_t i = 0; i + 1 < line.size(); ++i)
    for (std::size_t j = 0; j < p.size(); ++j)
      if (segments_meet(line[i], line[i + 1], p[j], p[(j + 1) % p.size()])) return true;
  return false;
}

// Whether the closed polygon `inner` lies strictly inside the closed polygon `outer`: no
// edges meet, and a vertex of inner is inside outer (crossing count of a ray to the right).
inline bool nested(const std::vector<Pt>& outer, const std::vector<Pt>& inner) {
  std::vector<Pt> ring = inner;
  ring.push_back(inner[0]);
  if (meets(ring, outer)) return false;
  Pt q = inner[0];
  bool in = false;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    Pt a = outer[i], b = outer[(i + 1) % outer.size()];
    if ((a.y > q.y) != (b.y > q.y) && q.x < a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
  }
  return in;
}

}  // namespace clip_test
