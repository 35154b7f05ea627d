// Clipping of level-2 paths to the map window. A refined copy of each path, split at every
// crossing with a window side, is built in a work slot; its vertices and the middles of its
// segments are classed inside, on the edge or outside. Stroked paths keep their inside runs
// as open pieces; filled paths are traced into closed polygons joined along the window edge.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ai_writer/ai.h"
#include "ai_writer/curves.h"
#include "console/con.h"

namespace ai {

namespace {

constexpr int inout_list_limit = 400;
constexpr double pi = 3.14159265358979323846;
// Every lap of the polygon tracing emits at least one inside run, and a path has at most
// half as many runs as transitions: this many laps trace every polygon (ten alone would
// drop the polygons of a path cut into more than ten pieces).
int lap_limit(int transitions) { return std::max(10, transitions); }

// Work arrays of the refined copy, kept between calls (index 0 = the start vertex).
struct Work {
  std::vector<char> vertex_class;  // vertex k = end of refined segment k
  std::vector<char> mid_class;     // refined segment k as a whole: inside, on the edge, outside
  std::vector<unsigned char> done;
  void fit(int n) {
    if (vertex_class.size() > static_cast<std::size_t>(n)) return;
    std::size_t size = std::max<std::size_t>(2 * n + 2, 1024);
    vertex_class.resize(size);
    mid_class.resize(size);
    done.resize(size);
  }
};
Work& work() {
  static Work w;
  return w;
}

struct Window {
  double left, right, bottom, top;
};
Window window() {
  const State& s = state();
  return {s.ai_window_left, s.ai_window_right, s.ai_window_bottom, s.ai_window_top};
}

// End points of window side 1 (bottom, left to right), 2 (right, upward), 3 (top, right to
// left), 4 (left, downward): the boundary runs counterclockwise, positions 0 to 4.
void side_ends(const Window& w, int side, double& xa, double& ya, double& xb, double& yb) {
  switch (side) {
    case 1: xa = w.left, ya = w.bottom, xb = w.right, yb = w.bottom; break;
    case 2: xa = w.right, ya = w.bottom, xb = w.right, yb = w.top; break;
    case 3: xa = w.right, ya = w.top, xb = w.left, yb = w.top; break;
    default: xa = w.left, ya = w.top, xb = w.left, yb = w.bottom; break;
  }
}

// A crossing with a side put exactly on it: on the side's line and between its corners, so
// that the window test calls it "B" like every other point on the edge.
void onto_side(const Window& w, int side, double& x, double& y) {
  if (side == 1 || side == 3) {
    y = side == 1 ? w.bottom : w.top;
    x = std::clamp(x, w.left, w.right);
  } else {
    x = side == 2 ? w.right : w.left;
    y = std::clamp(y, w.bottom, w.top);
  }
}

// Boundary position of a point on the edge, from its coordinates alone (every vertex of a
// transition lies exactly on the edge): its side, and its share along that side.
double position_of_point(const Window& w, double x, double y) {
  double d[4] = {std::fabs(y - w.bottom), std::fabs(x - w.right), std::fabs(y - w.top),
                 std::fabs(x - w.left)};
  int side = static_cast<int>(std::min_element(d, d + 4) - d) + 1;
  double width = w.right - w.left, height = w.top - w.bottom;
  auto share = [](double v) { return std::clamp(v, 0.0, 1.0); };
  switch (side) {
    case 1: return share((x - w.left) / width);
    case 2: return 1.0 + share((y - w.bottom) / height);
    case 3: return 2.0 + share((w.right - x) / width);
    default: return 3.0 + share((w.top - y) / height);
  }
}

// Edge position 0..7, clockwise from the bottom-left corner; even values are the corners. A
// point exactly on the edge is placed where it lies (a corner only when it is one); one off
// the edge by the nearest place within a point.
int edge_position(const Window& w, double x, double y) {
  if (DWindow_Point_Class(x, y) == 'B') {
    if (x == w.left) return y == w.bottom ? 0 : y == w.top ? 2 : 1;
    if (x == w.right) return y == w.bottom ? 6 : y == w.top ? 4 : 5;
    return y == w.top ? 3 : 7;
  }
  if (x <= w.left + 1) return y <= w.bottom + 1 ? 0 : y >= w.top - 1 ? 2 : 1;
  if (x >= w.right - 1) return y <= w.bottom + 1 ? 6 : y >= w.top - 1 ? 4 : 5;
  return std::fabs(y - w.top) < std::fabs(y - w.bottom) ? 3 : 7;
}

void corner(const Window& w, int p, double& x, double& y) {
  switch (p) {
    case 0: x = w.left, y = w.bottom; break;
    case 2: x = w.left, y = w.top; break;
    case 4: x = w.right, y = w.top; break;
    default: x = w.right, y = w.bottom; break;
  }
}

// The corners passed on the way between edge positions a and b (a <= b clockwise, a >= b
// counterclockwise, either beyond 7 for a way past the bottom-left corner), and lines to them.
int corners_between(int a, int b) {
  int count = 0;
  for (int p = std::min(a, b) + 1; p <= std::max(a, b) - 1; ++p) count += p % 2 == 0;
  return count;
}
void add_corners(const Window& w, int a, int b, bool clockwise) {
  for (int p = clockwise ? a + 1 : a - 1; clockwise ? p <= b - 1 : p >= b + 1; p += clockwise ? 1 : -1)
    if (p % 8 % 2 == 0) {
      double cx, cy;
      corner(w, p % 8, cx, cy);
      DLine_To_L12(cx, cy);
    }
}

// Once round the whole edge, in the given direction, from the exit (x1, y1) to the entry
// (x2, y2) at the same place.
void window_lap(double x1, double y1, bool clockwise, double x2, double y2) {
  Window w = window();
  int a = edge_position(w, x1, y1);
  add_corners(w, clockwise ? a : a + 8, clockwise ? a + 8 : a, clockwise);
  DLine_To_L12(x2, y2);
}

// The class of a refined segment from the classes of its ends and of its middle. The copy is
// split at every crossing, so a segment with an end outside lies outside, and one with an
// end strictly inside lies inside; only one between two edge points needs its middle (it
// may run along the edge, across the window or around outside).
char segment_class(char start, char end, char middle) {
  if (start == 'O' || end == 'O') return 'O';
  if ((start == 'I' || end == 'I') && middle == 'O') return 'I';
  return middle;
}

// Where a path from point(inside), not outside the window, to point(outside), outside it,
// meets the edge, by bisection of the parameter: the outside end of the last bracket,
// returned with its point moved onto the window's rectangle.
template <class Point>
double edge_point_between(const Point& point, double inside, double outside, double& x, double& y) {
  for (int step = 0; step < 200; ++step) {
    double mid = 0.5 * (inside + outside);
    if (mid == inside || mid == outside) break;
    point(mid, x, y);
    (DWindow_Point_Class(x, y) == 'O' ? outside : inside) = mid;
  }
  point(outside, x, y);
  Window w = window();
  x = std::clamp(x, w.left, w.right);
  y = std::clamp(y, w.bottom, w.top);
  return outside;
}

// The refined copy of one source path, in the work slot. Every vertex is classed by its
// coordinates, so that a vertex is "B" exactly when it lies on the edge.
class Refined {
 public:
  // The copy holds what the store lets one path hold: a stroke's copy may outgrow the
  // piece it was drawn in (a long line that crosses the edge often), as only its inside
  // runs are written, each a path of its own.
  Refined(int work_slot, double x0, double y0) : slot_(work_slot), room_(state().ai_segment_limit) {
    put_record(slot_, 0, {x0, y0, 0, 0, 0, 0}, false);
    Work& w = work();
    w.fit(0);
    w.vertex_class[0] = DWindow_Point_Class(x0, y0);
    cx_ = x0;
    cy_ = y0;
  }
  int size() const { return n_; }
  double x() const { return cx_; }
  double y() const { return cy_; }
  char current_class() const { return work().vertex_class[n_]; }

  // A line from the current point to (x, y). One from inside to outside with no crossing
  // between (one lost to rounding beside a corner) is split where it meets the edge.
  void line(double x, double y) {
    char cs = current_class(), ce = DWindow_Point_Class(x, y);
    if ((cs == 'O') != (ce == 'O') && (cs == 'I' || ce == 'I')) {
      double x0 = cx_, y0 = cy_, bx, by;
      auto point = [&](double f, double& px, double& py) {
        px = x0 + f * (x - x0);
        py = y0 + f * (y - y0);
      };
      edge_point_between(point, cs == 'O' ? 1.0 : 0.0, cs == 'O' ? 0.0 : 1.0, bx, by);
      line_piece(bx, by);
    }
    line_piece(x, y);
  }
  // The curve p from the current point (p[0], p[1] are taken as the current point) to
  // (p[6], p[7]); split like a line when it runs from inside to outside with no crossing.
  void curve(std::array<double, 8> p) {
    p[0] = cx_;
    p[1] = cy_;
    char cs = current_class(), ce = DWindow_Point_Class(p[6], p[7]);
    if ((cs == 'O') != (ce == 'O') && (cs == 'I' || ce == 'I')) {
      auto point = [&](double t, double& px, double& py) {
        DMid_Bezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], t, px, py);
      };
      double bx, by;
      double t = edge_point_between(point, cs == 'O' ? 1.0 : 0.0, cs == 'O' ? 0.0 : 1.0, bx, by);
      if (t > 0.0 && t < 1.0) {
        std::array<double, 8> a = DSub_Bezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0.0, t);
        std::array<double, 8> b = DSub_Bezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], t, 1.0);
        a[6] = bx, a[7] = by;
        b[0] = bx, b[1] = by;
        curve_piece(a);
        curve_piece(b);
        return;
      }
    }
    curve_piece(p);
  }

 private:
  void check_room() const {
    if (n_ >= room_) fatal(fio::format("(' ERROR: Path length > ai_longest =',I0)", room_));
  }
  void line_piece(double x, double y) {
    check_room();
    Work& w = work();
    char cs = current_class();
    ++n_;
    w.fit(n_);
    put_record(slot_, n_, {x, y, 0, 0, 0, 0}, false);
    w.vertex_class[n_] = DWindow_Point_Class(x, y);
    char middle = DWindow_Point_Class(0.5 * (cx_ + x), 0.5 * (cy_ + y));
    finish(x, y, segment_class(cs, w.vertex_class[n_], middle));
  }
  void curve_piece(const std::array<double, 8>& p) {
    check_room();
    Work& w = work();
    char cs = current_class();
    ++n_;
    w.fit(n_);
    put_record(slot_, n_, {p[2], p[3], p[4], p[5], p[6], p[7]}, true);
    w.vertex_class[n_] = DWindow_Point_Class(p[6], p[7]);
    double mx, my;
    DMid_Bezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0.5, mx, my);
    finish(p[6], p[7], segment_class(cs, w.vertex_class[n_], DWindow_Point_Class(mx, my)));
  }
  void finish(double x, double y, char segment) {
    work().mid_class[n_] = segment;
    cx_ = x;
    cy_ = y;
  }
  int slot_;
  int room_;
  int n_ = 0;
  double cx_, cy_;
};

// Crossings of the curve from the current point with the four sides, in the order of the
// curve parameter, each put exactly on its side; the pieces between them are appended.
void refine_curve(const Window& w, const segment_record& r, Refined& out) {
  const std::array<double, 8> whole{out.x(), out.y(), r[0], r[1], r[2], r[3], r[4], r[5]};
  double exact[12], t[12], cx[12], cy[12], side_of[12];
  int m = 0;
  for (int side = 1; side <= 4; ++side) {
    double xa, ya, xb, yb;
    side_ends(w, side, xa, ya, xb, yb);
    Bezier_Crossings c = DBezier_Cross_Segment(whole[0], whole[1], r[0], r[1], r[2], r[3], r[4], r[5], xa, ya, xb, yb);
    for (int i = 0; i < c.count; ++i, ++m) {
      exact[m] = c.t_exact[i];
      t[m] = c.t[i];
      cx[m] = c.x[i];
      cy[m] = c.y[i];
      side_of[m] = side;
      onto_side(w, side, cx[m], cy[m]);
    }
  }
  DSort_Carry(std::span(exact, m), std::span(t, m), std::span(cx, m), std::span(cy, m), std::span(side_of, m));
  // The solver's roots cut the curve where they keep the order of the exact ones (as they
  // do unless two crossings lie within its error of each other, next to a corner);
  // otherwise the exact roots do.
  bool in_order = true;
  for (int i = 1; i < m; ++i)
    if (exact[i] > exact[i - 1] ? !(t[i] > t[i - 1]) : t[i] != t[i - 1]) in_order = false;
  if (!in_order)
    for (int i = 0; i < m; ++i) {
      t[i] = exact[i];
      if (t[i] > 0.0 && t[i] < 1.0) {
        DMid_Bezier(whole[0], whole[1], whole[2], whole[3], whole[4], whole[5], whole[6], whole[7], t[i], cx[i], cy[i]);
        onto_side(w, static_cast<int>(side_of[i]), cx[i], cy[i]);
      }
    }
  // A crossing at an end of the curve is the end vertex itself; the last piece always ends
  // at the curve's own end point. A crossing whose root rounds to an end while the end
  // itself lies off the side (by less than rounding can tell) is joined to that end by a
  // line of that length, so that the curve's class changes at the edge and not beyond it.
  double previous = 0.0;
  int at_end = -1;
  for (int i = 0; i < m; ++i) {
    if (t[i] <= 0.0) {
      if (cx[i] != out.x() || cy[i] != out.y()) out.line(cx[i], cy[i]);
      continue;
    }
    if (t[i] >= 1.0) {
      if (at_end < 0) at_end = i;
      continue;
    }
    if (!(t[i] > previous)) continue;
    if (cx[i] != out.x() || cy[i] != out.y()) {
      std::array<double, 8> piece = DSub_Bezier(whole[0], whole[1], whole[2], whole[3], whole[4], whole[5],
                                                whole[6], whole[7], previous, t[i]);
      piece[6] = cx[i];
      piece[7] = cy[i];
      out.curve(piece);
    }
    previous = t[i];
  }
  std::array<double, 8> tail =
      previous == 0.0 ? whole
                      : DSub_Bezier(whole[0], whole[1], whole[2], whole[3], whole[4], whole[5], whole[6], whole[7], previous, 1.0);
  if (at_end >= 0 && (cx[at_end] != whole[6] || cy[at_end] != whole[7])) {
    tail[6] = cx[at_end];
    tail[7] = cy[at_end];
    out.curve(tail);
    out.line(whole[6], whole[7]);
  } else {
    out.curve(tail);
  }
}

// Crossings of the line from the current point to E with the four sides, nearest first.
void refine_line(const Window& w, double ex, double ey, Refined& out) {
  double x0 = out.x(), y0 = out.y();
  if (out.current_class() != 'O' && DWindow_Point_Class(ex, ey) != 'O') {
    out.line(ex, ey);
    return;
  }
  double dist[8], px[8], py[8];
  int m = 0;
  for (int side = 1; side <= 4; ++side) {
    double xa, ya, xb, yb;
    side_ends(w, side, xa, ya, xb, yb);
    Segments_Cross c = DSegments_Cross(x0, y0, ex, ey, xa, ya, xb, yb);
    if (c.count >= 1) px[m] = c.x1, py[m] = c.y1, ++m;
    if (c.count == 2) px[m] = c.x2, py[m] = c.y2, ++m;
  }
  for (int i = 0; i < m; ++i)
    dist[i] = (px[i] - x0) * (px[i] - x0) + (py[i] - y0) * (py[i] - y0);
  DSort_Crossings(std::span(dist, m), std::span(px, m), std::span(py, m));
  for (int i = 0; i < m; ++i)
    if (px[i] != out.x() || py[i] != out.y()) out.line(px[i], py[i]);
  if (out.x() != ex || out.y() != ey) out.line(ex, ey);
}

// Builds the refined copy of slot src.
void refine(int src, Refined& out) {
  const State& s = state();
  Window w = window();
  int n_src = s.ai_path_length[src];
  for (int k = 1; k <= n_src; ++k) {
    const segment_record r = s.ai_path_data[src][k];
    if (s.ai_segment_curved[src][k])
      refine_curve(w, r, out);
    else
      refine_line(w, r[0], r[1], out);
  }
}

// Refined vertex k of the work slot.
void vertex(int work_slot, int k, double& x, double& y) {
  const State& s = state();
  const segment_record& r = s.ai_path_data[work_slot][k];
  bool curved = k > 0 && s.ai_segment_curved[work_slot][k];
  x = curved ? r[4] : r[0];
  y = curved ? r[5] : r[1];
}

// Adds refined segment k to the open level-1 path.
void emit(int work_slot, int k) {
  const State& s = state();
  const segment_record r = s.ai_path_data[work_slot][k];
  if (s.ai_segment_curved[work_slot][k])
    DCurve_To_L12(r[0], r[1], r[2], r[3], r[4], r[5]);
  else
    DLine_To_L12(r[0], r[1]);
}

// Ends the open level-1 piece; one that would be written as a single point is dropped, since
// a path of one point draws nothing (and would keep an otherwise empty group in the file).
void end_piece(bool closed, bool stroke, bool fill) {
  State& s = state();
  if (!DPrints_As_Point(s.ai_open_slot)) {
    DEnd_L12_Path(closed, stroke, fill);
    return;
  }
  free_slot(s.ai_open_slot);
  s.ai_path_open = false;
  s.ai_last_x = -9999.0;
  s.ai_last_y = -9999.0;
}

// An outside run that never leaves the window by more than a hair is taken as running along
// the edge. It comes from a path that touches the edge from inside (a vertex or a curve's
// lowest point on it) and strays past it by rounding: its exit and its entry lie too close
// together to be ordered along the edge, and they would pair with the wrong neighbours.
void absorb_grazes(int work_slot, int n, bool closed) {
  const State& s = state();
  Work& w = work();
  Window win = window();
  const double size = (win.right - win.left) + (win.top - win.bottom);
  const double hair = 1e-6 * size, close = 1e-4 * size;
  auto near = [&](double x, double y) {
    return std::max({win.left - x, x - win.right, win.bottom - y, y - win.top}) <= hair;
  };
  auto grazes = [&](int k) {
    const segment_record& r = s.ai_path_data[work_slot][k];
    for (int i = 0; i < (s.ai_segment_curved[work_slot][k] ? 6 : 2); i += 2)
      if (!near(r[i], r[i + 1])) return false;
    return true;
  };
  // Runs are taken from the end of an inside segment on; on a closed path they may wrap.
  int start = 1;
  if (closed)
    for (int k = 1; k <= n; ++k)
      if (w.mid_class[k] != 'O') {
        start = k % n + 1;
        break;
      }
  for (int i = 0; i < n;) {
    int k = (start - 1 + i) % n + 1;
    if (w.mid_class[k] != 'O') {
      ++i;
      continue;
    }
    int length = 0;
    bool hugging = true;
    while (i + length < n && w.mid_class[(start - 1 + i + length) % n + 1] == 'O') {
      hugging = hugging && grazes((start - 1 + i + length) % n + 1);
      ++length;
    }
    double xs, ys, xe, ye;  // where the run leaves the window and where it comes back
    vertex(work_slot, (start - 1 + i) % n, xs, ys);
    vertex(work_slot, (start - 1 + i + length - 1) % n + 1, xe, ye);
    // (a run that is the whole path has no exit to pair)
    if (hugging && length < n && std::fabs(xs - xe) <= close && std::fabs(ys - ye) <= close)
      for (int j = 0; j < length; ++j) w.mid_class[(start - 1 + i + j) % n + 1] = 'B';
    i += length;
  }
}

// The path's inside runs as open pieces; a closed path that never leaves the window stays
// one closed path.
void clip_stroked(int src, int work_slot, int n) {
  const State& s = state();
  Work& w = work();
  bool open = false, stay_inside = true;
  for (int k = 1; k <= n; ++k) {
    if (w.mid_class[k] != 'O') {
      if (!open) {
        double x, y;
        vertex(work_slot, k - 1, x, y);
        DNew_L12_Path(1, x, y);
        open = true;
      }
      emit(work_slot, k);
    } else {
      stay_inside = false;
      if (open) end_piece(false, true, false);
      open = false;
    }
  }
  if (open) end_piece(s.ai_path_closed[src] && stay_inside, true, false);
}

void fill_window() {
  Window w = window();
  DNew_L12_Path(1, w.left, w.bottom);
  DLine_To_L12(w.right, w.bottom);
  DLine_To_L12(w.right, w.top);
  DLine_To_L12(w.left, w.top);
  DLine_To_L12(w.left, w.bottom);
  DEnd_L12_Path(true, false, true);
}

// Boundary positions of transitions that differ by no more than this are one place on the
// edge: the two crossings of one edge point, found from a segment run both ways (the cut of
// a keyhole path), differ by rounding alone.
constexpr double same_place = 1e-9;

// A vertex of the refined copy where the path leaves the window (an exit: an inside run ends
// there) or comes back into it, with its boundary position (reversed for a clockwise path).
struct Transition {
  double x, y, position;
  int vertex;
  bool exit;
};

bool one_place(double p, double q) {
  double d = std::fabs(p - q);
  return std::min(d, 4.0 - d) <= same_place;  // positions 0 and 4 are one corner
}

// Transitions at one place (the two sides of a keyhole's cut, an outline that leaves the
// window and comes back at one point) have no order of their own: the sort leaves them as
// rounding has it. Each exit is joined to the entry that follows it in the list, so the list
// must run exit, entry, exit, ... all the way round; within a tie the kinds are set to
// continue that alternation from the transition before it, each kind kept in its sorted
// order.
void alternate_at_ties(std::vector<Transition>& t) {
  const int m = static_cast<int>(t.size());
  if (m < 3) return;
  auto tied = [&](int i) { return one_place(t[i].position, t[(i + m - 1) % m].position); };
  // Begin after a transition alone at its place, so that the kind before every tie is
  // settled when the tie is reached; with none, at the start of a tie, which then begins
  // with an exit.
  int start = -1;
  for (int i = 0; i < m && start < 0; ++i)
    if (!tied(i) && !tied((i + 1) % m)) start = (i + 1) % m;
  bool last_exit = start >= 0 && t[(start + m - 1) % m].exit;
  for (int i = 0; i < m && start < 0; ++i)
    if (!tied(i)) start = i;
  std::rotate(t.begin(), t.begin() + std::max(start, 0), t.end());
  for (int i = 0; i < m;) {
    int j = i + 1;
    while (j < m && one_place(t[j].position, t[j - 1].position)) ++j;
    std::vector<Transition> kinds[2];
    for (int k = i; k < j; ++k) kinds[t[k].exit].push_back(t[k]);
    std::size_t used[2] = {0, 0};
    for (int k = i; k < j; ++k) {
      int kind = last_exit ? 0 : 1;
      if (used[kind] == kinds[kind].size()) kind = 1 - kind;
      t[k] = kinds[kind][used[kind]++];
      last_exit = kind == 1;
    }
    i = j;
  }
}

// Whether the outside run that begins with refined segment k goes round the window: the
// direction from the window's centre, followed along the run, turns by a whole turn. (A run
// outside the window never passes through its centre.)
bool winds_round_window(int work_slot, int k, int n) {
  const State& s = state();
  const double cx = s.ai_window_center_x, cy = s.ai_window_center_y;
  double x, y;
  vertex(work_slot, k - 1, x, y);
  double last = std::atan2(y - cy, x - cx), turned = 0.0;
  for (int step = 0; step < n && work().mid_class[k] == 'O'; ++step, k = k % n + 1) {
    const segment_record& r = s.ai_path_data[work_slot][k];
    const bool curved = s.ai_segment_curved[work_slot][k];
    const int samples = curved ? 16 : 1;
    for (int i = 1; i <= samples; ++i) {
      double px = r[0], py = r[1];
      if (curved) DMid_Bezier(x, y, r[0], r[1], r[2], r[3], r[4], r[5], double(i) / samples, px, py);
      double a = std::atan2(py - cy, px - cx), d = a - last;
      if (d > pi) d -= 2 * pi;
      if (d < -pi) d += 2 * pi;
      turned += d;
      last = a;
    }
    vertex(work_slot, k, x, y);
  }
  return std::fabs(turned) > pi;
}

// The walk joins runs at the transitions the list pairs, known by their vertices: two
// transitions at one point (the sides of a keyhole's cut) are told apart by where they lie
// on the path, not by their coordinates.
void trace_filled(int src, int work_slot, int n) {
  State& s = state();
  Work& w = work();
  Window win = window();
  bool stroked = s.ai_path_stroked[src];
  double area;
  bool clockwise;
  DPath_Area(src, area, clockwise);

  static std::vector<Transition> list;
  list.clear();
  for (int k = 1; k <= n; ++k) {
    int next = k % n + 1;
    bool out_before = w.mid_class[k] == 'O', out_after = w.mid_class[next] == 'O';
    if (out_before == out_after) continue;
    if (static_cast<int>(list.size()) >= inout_list_limit)
      fatal(" ERROR: Increase parameter inout_list_limit.");
    double x, y;
    vertex(work_slot, k, x, y);
    double p = position_of_point(win, x, y);
    list.push_back({x, y, clockwise ? 4.0 - p : p, k, out_after});
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const Transition& a, const Transition& b) { return a.position < b.position; });
  alternate_at_ties(list);
  const int m = static_cast<int>(list.size());

  for (int k = 1; k <= n; ++k) w.done[k] = w.mid_class[k] == 'O';
  bool open = false;
  int first = -1, resume = -1;  // vertices of the polygon's first point and of the entry reached
  int laps = 0, limit = lap_limit(m);
  while (laps < limit) {
    int k0 = 0;
    for (int k = 1; k <= n && k0 == 0; ++k) {
      int pred = k == 1 ? n : k - 1;
      if (!w.done[k] && w.mid_class[k] != 'O' && w.mid_class[pred] == 'O') k0 = k;
    }
    if (k0 == 0) break;
    bool emitting = false, closed_one = false;
    for (int step = 0; step < n && !closed_one; ++step) {
      int k = (k0 - 1 + step) % n + 1;
      int start = k == 1 ? n : k - 1;  // vertex 0 is vertex n
      double sx, sy;
      vertex(work_slot, k - 1, sx, sy);
      if (w.mid_class[k] != 'O') {
        if (open) {
          if (start == resume) emitting = true;
        } else {
          DNew_L12_Path(1, sx, sy);
          open = true;
          first = start;
          emitting = true;
        }
        if (emitting) {
          emit(work_slot, k);
          w.done[k] = 1;
        }
      } else if (emitting) {
        int i = 0;
        while (i < m && list[i].vertex != start) ++i;
        if (i == m) fatal(" ERROR: Boundary point not found in ordered list.");
        int j = (i + 1) % m;
        for (int skipped = 1; skipped < m && list[j].exit; ++skipped) j = (j + 1) % m;
        const Transition& entry = list[j];
        // An exit and an entry at one place are joined on the spot, unless the outside run
        // between them goes round the window (a keyhole whose outer edge encloses it): then
        // the area is bounded by the whole edge.
        if (!one_place(list[i].position, entry.position))
          DTrace_Window_Edge(sx, sy, clockwise, entry.x, entry.y);
        else if (winds_round_window(work_slot, k, n))
          window_lap(sx, sy, clockwise, entry.x, entry.y);
        else
          DLine_To_L12(entry.x, entry.y);
        resume = entry.vertex;
        if (entry.vertex == first) {
          end_piece(true, stroked, true);
          open = false;
          closed_one = true;
        }
        emitting = false;
      }
    }
    ++laps;
  }
  if (open) {
    con::write("(' WARNING: A filled path did not close as expected, in DProcess_L2_Paths.'/)");
    end_piece(true, stroked, true);
  }
}

// ---- outlines that meet themselves ----------------------------------------------------------

// Calls put(x, y) for points of the curve p after its start, at equal steps of its parameter,
// its end last: enough of them that no chord between them strays more than tol from the
// curve (a chord over a step of h strays at most h^2 / 8 times the largest second
// derivative, which is at most 6 times the larger second difference of the controls).
template <class Put>
void flatten(const std::array<double, 8>& p, double tol, Put&& put) {
  double d = std::max(std::hypot(p[0] - 2 * p[2] + p[4], p[1] - 2 * p[3] + p[5]),
                      std::hypot(p[2] - 2 * p[4] + p[6], p[3] - 2 * p[5] + p[7]));
  double pieces = std::ceil(std::sqrt(0.75 * d / tol));
  int steps = pieces >= 1 ? static_cast<int>(std::min(pieces, 4096.0)) : 1;
  for (int i = 1; i < steps; ++i) {
    double x, y;
    DMid_Bezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], double(i) / steps, x, y);
    put(x, y);
  }
  put(p[6], p[7]);
}

double orient(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}
bool opposite(double a, double b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }

// Whether segments a-b and c-d have a point in common: a crossing, a touch or an overlap.
bool segments_meet(const double* a, const double* b, const double* c, const double* d) {
  double o1 = orient(a[0], a[1], b[0], b[1], c[0], c[1]), o2 = orient(a[0], a[1], b[0], b[1], d[0], d[1]);
  double o3 = orient(c[0], c[1], d[0], d[1], a[0], a[1]), o4 = orient(c[0], c[1], d[0], d[1], b[0], b[1]);
  if (opposite(o1, o2) && opposite(o3, o4)) return true;
  auto on = [](double o, const double* p, const double* q, const double* r) {
    return o == 0 && std::min(p[0], q[0]) <= r[0] && r[0] <= std::max(p[0], q[0]) && std::min(p[1], q[1]) <= r[1] &&
           r[1] <= std::max(p[1], q[1]);
  };
  return on(o1, a, b, c) || on(o2, a, b, d) || on(o3, c, d, a) || on(o4, c, d, b);
}

// Whether the filled outline of slot src meets itself anywhere but where each segment joins
// the next: it crosses itself, touches itself, runs over itself or folds back (its curves
// followed in chords within 0.01 point). Only such an outline can wind about a point other
// than once in its own direction of rotation. The segments are sorted into a grid of about
// as many cells as there are segments, and only segments that share a cell are compared; an
// outline that would need more comparisons than a few hundred per segment is taken as
// meeting itself, which costs nothing but the shape of the written pieces.
bool meets_itself(int src) {
  const State& s = state();
  static std::vector<std::array<double, 2>> p;
  p.clear();
  auto put = [](double x, double y) {
    if (p.empty() || p.back()[0] != x || p.back()[1] != y) p.push_back({x, y});
  };
  put(s.ai_path_data[src][0][0], s.ai_path_data[src][0][1]);
  for (int k = 1; k <= s.ai_path_length[src]; ++k) {
    const segment_record& r = s.ai_path_data[src][k];
    if (s.ai_segment_curved[src][k])
      flatten({p.back()[0], p.back()[1], r[0], r[1], r[2], r[3], r[4], r[5]}, 0.01, put);
    else
      put(r[0], r[1]);
  }
  if (p.size() > 1 && p.back() == p.front()) p.pop_back();
  const int m = static_cast<int>(p.size());  // segment i runs from p[i] to p[(i + 1) % m]
  if (m < 3) return m == 2;                   // (out and back along one line)

  double x0 = p[0][0], x1 = x0, y0 = p[0][1], y1 = y0;
  for (const auto& q : p) {
    x0 = std::min(x0, q[0]), x1 = std::max(x1, q[0]);
    y0 = std::min(y0, q[1]), y1 = std::max(y1, q[1]);
  }
  const int g = std::clamp(static_cast<int>(std::ceil(std::sqrt(double(m)))), 1, 1024);
  const double cell = std::max(x1 - x0, y1 - y0) / g;
  auto index = [&](double v, double lo) { return std::min(g - 1, static_cast<int>((v - lo) / cell)); };
  static std::vector<int> box, start, members;  // per segment: first and last cell column and row
  box.assign(4 * static_cast<std::size_t>(m), 0);
  start.assign(static_cast<std::size_t>(g) * g + 1, 0);
  const long budget = 256L * m + 4096;
  long entries = 0;  // a long segment lies in many cells
  for (int i = 0; i < m; ++i) {
    const auto &a = p[i], &b = p[(i + 1) % m];
    int* bx = &box[4 * static_cast<std::size_t>(i)];
    bx[0] = index(std::min(a[0], b[0]), x0), bx[1] = index(std::max(a[0], b[0]), x0);
    bx[2] = index(std::min(a[1], b[1]), y0), bx[3] = index(std::max(a[1], b[1]), y0);
    entries += long(bx[1] - bx[0] + 1) * (bx[3] - bx[2] + 1);
    if (entries > budget / 8) return true;
    for (int cx = bx[0]; cx <= bx[1]; ++cx)
      for (int cy = bx[2]; cy <= bx[3]; ++cy) ++start[cx * g + cy + 1];
  }
  for (int c = 0; c < g * g; ++c) start[c + 1] += start[c];
  members.resize(static_cast<std::size_t>(entries));
  {
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < m; ++i) {
      const int* bx = &box[4 * static_cast<std::size_t>(i)];
      for (int cx = bx[0]; cx <= bx[1]; ++cx)
        for (int cy = bx[2]; cy <= bx[3]; ++cy) members[fill[cx * g + cy]++] = i;
    }
  }
  long compared = 0;
  for (int c = 0; c < g * g; ++c)
    for (int a = start[c]; a < start[c + 1]; ++a)
      for (int b = a + 1; b < start[c + 1]; ++b) {
        int i = members[a], j = members[b];  // i < j
        const int *bi = &box[4 * static_cast<std::size_t>(i)], *bj = &box[4 * static_cast<std::size_t>(j)];
        // each pair once, in the first cell the two share
        if (c != std::max(bi[0], bj[0]) * g + std::max(bi[2], bj[2])) continue;
        if (++compared > budget) return true;
        const double *pi = p[i].data(), *pi1 = p[(i + 1) % m].data(), *pj = p[j].data(), *pj1 = p[(j + 1) % m].data();
        if (j == i + 1 || (i == 0 && j == m - 1)) {
          // neighbours meet at their shared vertex; they meet elsewhere only by folding back
          const double *shared = j == i + 1 ? pi1 : pi, *e1 = j == i + 1 ? pi : pi1, *e2 = j == i + 1 ? pj1 : pj;
          if (orient(shared[0], shared[1], e1[0], e1[1], e2[0], e2[1]) == 0 &&
              (e1[0] - shared[0]) * (e2[0] - shared[0]) + (e1[1] - shared[1]) * (e2[1] - shared[1]) > 0)
            return true;
          continue;
        }
        if (segments_meet(pi, pi1, pj, pj1)) return true;
      }
  return false;
}

// The angle by which the refined segments first, first + 1, ... (count of them, cyclically)
// turn about the window's centre, counterclockwise positive. The segments lie outside the
// window, so a curve turns about the centre as far as chords of it that keep within a
// quarter of the window's smaller half-side of it.
double turn_about_centre(int work_slot, int first, int count, int n) {
  const State& s = state();
  const Window w = window();
  const double cx = s.ai_window_center_x, cy = s.ai_window_center_y;
  const double tol = 0.125 * std::min(w.right - w.left, w.top - w.bottom);
  double x, y;
  vertex(work_slot, first - 1, x, y);
  double last = std::atan2(y - cy, x - cx), turned = 0.0;
  auto add = [&](double px, double py) {
    double a = std::atan2(py - cy, px - cx), d = a - last;
    if (d > pi) d -= 2 * pi;
    if (d <= -pi) d += 2 * pi;
    turned += d;
    last = a;
  };
  for (int i = 0, k = first; i < count; ++i, k = k % n + 1) {
    const segment_record& r = s.ai_path_data[work_slot][k];
    if (s.ai_segment_curved[work_slot][k])
      flatten({x, y, r[0], r[1], r[2], r[3], r[4], r[5]}, tol, add);
    else
      add(r[0], r[1]);
    vertex(work_slot, k, x, y);
  }
  return turned;
}

// Adds to the open level-1 path the way along the window edge from the edge point (x1, y1)
// to the edge point (x2, y2) that turns about the window's centre by `turned` radians
// (counterclockwise positive): corner by corner, as many times round as it takes.
void edge_way(double x1, double y1, double turned, double x2, double y2) {
  const State& s = state();
  const Window w = window();
  const double cx = s.ai_window_center_x, cy = s.ai_window_center_y;
  // the turn and the boundary positions from (x1, y1) counterclockwise to (x2, y2), within
  // one lap; two points at one place by rounding are taken at one place by both
  double ahead = std::atan2(y2 - cy, x2 - cx) - std::atan2(y1 - cy, x1 - cx);
  if (ahead < 0) ahead += 2 * pi;
  const double p1 = position_of_point(w, x1, y1), p2 = position_of_point(w, x2, y2);
  double along = p2 - p1;
  if (along < 0) along += 4;
  if (along < 0.5 && ahead > 1.5 * pi) along += 4;
  if (along > 3.5 && ahead < 0.5 * pi) along -= 4;
  const double end = p1 + along + 4 * std::round((turned - ahead) / (2 * pi));
  const int step = end > p1 ? 1 : -1;
  for (double q = step > 0 ? std::floor(p1) + 1 : std::ceil(p1) - 1; step > 0 ? q < end : q > end; q += step) {
    switch (((static_cast<long>(q) % 4) + 4) % 4) {
      case 0: DLine_To_L12(w.left, w.bottom); break;
      case 1: DLine_To_L12(w.right, w.bottom); break;
      case 2: DLine_To_L12(w.right, w.top); break;
      default: DLine_To_L12(w.left, w.top); break;
    }
  }
  DLine_To_L12(x2, y2);
}

// A filled outline that meets itself may wind about a point of the window any number of
// times either way, so no one direction of rotation traces it. It becomes one closed path in
// the window: its inside runs as they are, and in place of each outside run the way along
// the edge between the same two points that turns about the window as far as the run does.
// The run and that way together form a loop outside the window that turns about its centre,
// and so about every point inside it, not at all: every point inside keeps its winding
// number, and the path fills what the outline fills under either fill rule (nonzero for a
// path painted alone, even-odd within a compound path).
void trace_winding(int src, int work_slot, int n) {
  const Work& w = work();
  int k0 = 0;
  for (int k = 1; k <= n && k0 == 0; ++k)
    if (w.mid_class[k] != 'O' && w.mid_class[k == 1 ? n : k - 1] == 'O') k0 = k;
  double x, y;
  vertex(work_slot, k0 - 1, x, y);
  DNew_L12_Path(1, x, y);
  for (int step = 0; step < n;) {
    const int k = (k0 - 1 + step) % n + 1;
    if (w.mid_class[k] != 'O') {
      emit(work_slot, k);
      ++step;
      continue;
    }
    int length = 0;
    while (step + length < n && w.mid_class[(k0 - 1 + step + length) % n + 1] == 'O') ++length;
    const double turned = turn_about_centre(work_slot, k, length, n);
    double ex, ey, fx, fy;
    vertex(work_slot, k - 1, ex, ey);
    vertex(work_slot, (k0 - 1 + step + length - 1) % n + 1, fx, fy);
    edge_way(ex, ey, turned, fx, fy);
    step += length;
  }
  end_piece(true, state().ai_path_stroked[src], true);
}

// Exits and entries of the refined outline.
int transitions(int n) {
  const Work& w = work();
  int count = 0;
  for (int k = 1; k <= n; ++k) count += (w.mid_class[k] == 'O') != (w.mid_class[k % n + 1] == 'O');
  return count;
}

void clip_filled(int src, int work_slot, int n) {
  const Work& w = work();
  const State& s = state();
  int outside = 0;
  for (int k = 1; k <= n; ++k) outside += w.mid_class[k] == 'O';
  if (outside == 0) {
    move_slot(src, 1);
    DWrite_L1_Paths();
  } else if (outside < n && transitions(n) > inout_list_limit) {
    // More exits than the walk's list holds (a long coastline along the window's edge): the
    // way by winding numbers fills the same, as one path.
    trace_winding(src, work_slot, n);
  } else if (!meets_itself(src)) {
    if (outside < n)
      trace_filled(src, work_slot, n);
    else if (DPath_Point_Class(s.ai_window_center_x, s.ai_window_center_y, src) == 'I')
      fill_window();
  } else if (outside < n) {
    trace_winding(src, work_slot, n);
  } else {
    // wholly outside: the whole window, when the outline winds about it as the fill rule
    // in force counts it filled
    long winding = std::lround(turn_about_centre(work_slot, 1, n, n) / (2 * pi));
    if (s.ai_compound_depth > 0 ? winding % 2 != 0 : winding != 0) fill_window();
  }
}

}  // namespace

char DWindow_Point_Class(double x, double y) {
  const State& s = state();
  if (y > s.ai_window_top || x < s.ai_window_left || x > s.ai_window_right || y < s.ai_window_bottom)
    return 'O';
  if (y == s.ai_window_top || x == s.ai_window_left || x == s.ai_window_right || y == s.ai_window_bottom)
    return 'B';
  return 'I';
}

void DTrace_Window_Edge(double x1, double y1, bool clockwise, double x2, double y2) {
  if (x1 == x2 && y1 == y2) return;
  const State& s = state();
  Window w = window();
  int a = edge_position(w, x1, y1), b = edge_position(w, x2, y2);
  double turn = (y1 - s.ai_window_center_y) * (x2 - x1) - (x1 - s.ai_window_center_x) * (y2 - y1);
  if (clockwise) {
    if (b < a || (a == b && a % 2 == 1 && turn < 0)) b += 8;
  } else {
    if (a < b || (a == b && a % 2 == 1 && turn > 0)) a += 8;
  }
  // Points within a point of each other are joined straight only when the way between them
  // in this direction is short as well; an exit and an entry that close together but at the
  // two ends of the way round (a narrow gap in the outline) take the way round.
  bool near = std::fabs(x1 - x2) < 1 && std::fabs(y1 - y2) < 1;
  if (!(near && corners_between(a, b) <= 1)) add_corners(w, a, b, clockwise);
  DLine_To_L12(x2, y2);
}

void DSet_L1_Window(double left, double right, double bottom, double top) {
  State& s = state();
  s.ai_window_left = left;
  s.ai_window_right = right;
  s.ai_window_bottom = bottom;
  s.ai_window_top = top;
  s.ai_window_center_x = (left + right) / 2;
  s.ai_window_center_y = (bottom + top) / 2;
}

void DProcess_L2_Paths() {
  State& s = state();
  if (s.ai_level_count[2] < 1) return;
  if (!(s.ai_window_left < s.ai_window_right && s.ai_window_bottom < s.ai_window_top))
    fatal(fio::format("(' ERROR: The map window is empty; cannot clip to left, right, bottom, top =',4F9.2)",
                      s.ai_window_left, s.ai_window_right, s.ai_window_bottom, s.ai_window_top));
  while (s.ai_level_count[2] > 0) {
    int src = DFind_Path_at_Level(2);
    const segment_record start = s.ai_path_data[src][0];
    if (s.ai_path_length[src] == 0) {
      if (DWindow_Point_Class(start[0], start[1]) != 'O') {
        move_slot(src, 1);
        DWrite_L1_Paths();
      } else {
        free_slot(src);
      }
      continue;
    }
    int work_slot = DFind_Free_Path_Slot();
    take_slot(work_slot, -1);
    s.ai_path_closed[work_slot] = s.ai_path_closed[src];
    s.ai_path_stroked[work_slot] = s.ai_path_stroked[src];
    s.ai_path_filled[work_slot] = s.ai_path_filled[src];
    Refined refined(work_slot, start[0], start[1]);
    refine(src, refined);
    int n = refined.size();
    absorb_grazes(work_slot, n, s.ai_path_filled[src] || s.ai_path_closed[src]);
    if (!s.ai_path_filled[src])
      clip_stroked(src, work_slot, n);
    else
      clip_filled(src, work_slot, n);
    if (s.ai_path_level[src] == 2) free_slot(src);
    free_slot(work_slot);
    DWrite_L1_Paths();
  }
}

}  // namespace ai
