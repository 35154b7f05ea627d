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
// Every lap of the polygon tracing emits at least one inside run, and a path has at most
// half as many runs as transitions: this many laps trace every polygon (ten alone would
// drop the polygons of a path cut into more than ten pieces).
int lap_limit(int transitions) { return std::max(10, transitions); }

// Work arrays of the refined copy, kept between calls (index 0 = the start vertex).
struct Work {
  std::vector<char> vertex_class;     // vertex k = end of refined segment k
  std::vector<char> mid_class;        // middle of refined segment k
  std::vector<double> position;       // boundary position of a crossing vertex
  std::vector<unsigned char> has_position;
  std::vector<unsigned char> done;
  void fit(int n) {
    if (vertex_class.size() > static_cast<std::size_t>(n)) return;
    std::size_t size = std::max<std::size_t>(2 * n + 2, 1024);
    vertex_class.resize(size);
    mid_class.resize(size);
    position.resize(size);
    has_position.resize(size);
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

// Boundary position of a point on (or next to) the edge, from its coordinates: the nearest
// side, the point's share along it. A vertex of the source path that touches the edge and
// turns back gets its place in the transition list from this.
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

// Edge position 0..7, clockwise from the bottom-left corner; even values are the corners.
int edge_position(const Window& w, double x, double y) {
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

// The refined copy of one source path, in the work slot.
class Refined {
 public:
  Refined(int work_slot, double x0, double y0) : slot_(work_slot) {
    put_record(slot_, 0, {x0, y0, 0, 0, 0, 0}, false);
    Work& w = work();
    w.fit(0);
    w.vertex_class[0] = DWindow_Point_Class(x0, y0);
    w.position[0] = 0;
    w.has_position[0] = 0;
    cx_ = x0;
    cy_ = y0;
  }
  int size() const { return n_; }
  double x() const { return cx_; }
  double y() const { return cy_; }
  char current_class() const { return work().vertex_class[n_]; }

  void line(double x, double y, char end_class, bool crossing, double position) {
    check_room();
    Work& w = work();
    ++n_;
    w.fit(n_);
    put_record(slot_, n_, {x, y, 0, 0, 0, 0}, false);
    w.mid_class[n_] = DWindow_Point_Class(0.5 * (cx_ + x), 0.5 * (cy_ + y));
    finish(x, y, end_class, crossing, position);
  }
  void curve(const std::array<double, 8>& p, char end_class, bool crossing, double position) {
    check_room();
    Work& w = work();
    ++n_;
    w.fit(n_);
    put_record(slot_, n_, {p[2], p[3], p[4], p[5], p[6], p[7]}, true);
    double mx, my;
    DMid_Bezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0.5, mx, my);
    w.mid_class[n_] = DWindow_Point_Class(mx, my);
    finish(p[6], p[7], end_class, crossing, position);
  }

 private:
  void check_room() const {
    if (n_ >= ai_longest) fatal(fio::format("(' ERROR: Path length > ai_longest =',I6)", ai_longest));
  }
  void finish(double x, double y, char end_class, bool crossing, double position) {
    Work& w = work();
    w.vertex_class[n_] = end_class;
    w.position[n_] = crossing ? position : 0.0;
    w.has_position[n_] = crossing ? 1 : 0;
    cx_ = x;
    cy_ = y;
  }
  int slot_;
  int n_ = 0;
  double cx_, cy_;
};

// Builds the refined copy of slot src; returns the stay-inside flag (no
// vertex outside and no crossing).
bool refine(int src, Refined& out) {
  const State& s = state();
  Window w = window();
  bool stay_inside = work().vertex_class[0] != 'O';
  int n_src = s.ai_path_length[src];
  for (int k = 1; k <= n_src; ++k) {
    const segment_record r = s.ai_path_data[src][k];
    double x0 = out.x(), y0 = out.y();
    if (s.ai_segment_curved[src][k]) {
      char end_class = DWindow_Point_Class(r[4], r[5]);
      if (end_class == 'O') stay_inside = false;
      double t[12], pos[12], cx[12], cy[12];
      int m = 0;
      for (int side = 1; side <= 4; ++side) {
        double xa, ya, xb, yb;
        side_ends(w, side, xa, ya, xb, yb);
        Bezier_Crossings c = DBezier_Cross_Segment(x0, y0, r[0], r[1], r[2], r[3], r[4], r[5], xa, ya, xb, yb);
        for (int i = 0; i < c.count; ++i, ++m) {
          t[m] = c.t[i];
          pos[m] = (side - 1) + c.fraction[i];
          cx[m] = c.x[i];
          cy[m] = c.y[i];
        }
      }
      const std::array<double, 8> whole{x0, y0, r[0], r[1], r[2], r[3], r[4], r[5]};
      if (m == 0) {
        out.curve(whole, end_class, false, 0.0);
        continue;
      }
      stay_inside = false;
      DSort_Crossings(std::span(t, m), std::span(pos, m), std::span(cx, m), std::span(cy, m));
      double previous = 0.0;
      for (int i = 0; i < m; ++i) {
        if (t[i] > 0.0 && previous < 1.0 && t[i] > previous)
          out.curve(DSub_Bezier(x0, y0, r[0], r[1], r[2], r[3], r[4], r[5], previous, t[i]), 'B', true, pos[i]);
        previous = t[i];
      }
      if (previous < 1.0)
        out.curve(DSub_Bezier(x0, y0, r[0], r[1], r[2], r[3], r[4], r[5], previous, 1.0), end_class, false, 0.0);
      continue;
    }
    double ex = r[0], ey = r[1];
    char end_class = DWindow_Point_Class(ex, ey);
    if (out.current_class() != 'O' && end_class != 'O') {
      out.line(ex, ey, end_class, false, 0.0);
      continue;
    }
    stay_inside = false;
    double dist[8], pos[8], px[8], py[8];
    int m = 0;
    for (int side = 1; side <= 4; ++side) {
      double xa, ya, xb, yb;
      side_ends(w, side, xa, ya, xb, yb);
      Segments_Cross c = DSegments_Cross(x0, y0, ex, ey, xa, ya, xb, yb);
      if (c.count >= 1) {
        px[m] = c.x1, py[m] = c.y1, pos[m] = (side - 1) + c.fb1;
        ++m;
      }
      if (c.count == 2) {
        px[m] = c.x2, py[m] = c.y2, pos[m] = (side - 1) + c.fb2;
        ++m;
      }
    }
    for (int i = 0; i < m; ++i)
      dist[i] = (px[i] - x0) * (px[i] - x0) + (py[i] - y0) * (py[i] - y0);
    DSort_Crossings(std::span(dist, m), std::span(pos, m), std::span(px, m), std::span(py, m));
    for (int i = 0; i < m; ++i)
      if (px[i] != out.x() || py[i] != out.y()) out.line(px[i], py[i], 'B', true, pos[i]);
    if (out.x() != ex || out.y() != ey) out.line(ex, ey, end_class, false, 0.0);
  }
  return stay_inside;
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

void clip_stroked(int src, int work_slot, int n, bool stay_inside) {
  const State& s = state();
  Work& w = work();
  bool open = false;
  double x, y;
  if (w.vertex_class[0] != 'O') {
    vertex(work_slot, 0, x, y);
    DNew_L12_Path(1, x, y);
    open = true;
  }
  for (int k = 1; k <= n; ++k) {
    char cs = w.vertex_class[k - 1], ce = w.vertex_class[k];
    bool inside = s.ai_segment_curved[work_slot][k]
                      ? cs == 'I' || ce == 'I' || (cs != 'O' && ce != 'O' && w.mid_class[k] == 'I')
                      : cs != 'O' && ce != 'O';
    if (inside) {
      if (!open) {
        vertex(work_slot, k - 1, x, y);
        DNew_L12_Path(1, x, y);
        open = true;
      }
      emit(work_slot, k);
    } else if (open) {
      DEnd_L12_Path(false, true, false);
      open = false;
    }
  }
  if (open) DEnd_L12_Path(s.ai_path_closed[src] && stay_inside, true, false);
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

void trace_filled(int src, int work_slot, int n) {
  State& s = state();
  Work& w = work();
  Window win = window();
  bool stroked = s.ai_path_stroked[src];
  double area;
  bool clockwise;
  DPath_Area(src, area, clockwise);

  static std::vector<double> tx, ty, tpos;
  tx.clear(), ty.clear(), tpos.clear();
  for (int k = 1; k <= n; ++k) {
    int next = k % n + 1;
    if ((w.mid_class[k] == 'O') == (w.mid_class[next] == 'O')) continue;
    if (static_cast<int>(tx.size()) >= inout_list_limit)
      fatal(" ERROR: Increase parameter inout_list_limit.");
    double x, y;
    vertex(work_slot, k, x, y);
    double p = w.has_position[k] ? w.position[k] : position_of_point(win, x, y);
    tx.push_back(x);
    ty.push_back(y);
    tpos.push_back(clockwise ? 4.0 - p : p);
  }
  int m = static_cast<int>(tx.size());
  if (m > 2) DSort_Crossings(tpos, tx, ty);

  for (int k = 1; k <= n; ++k) w.done[k] = w.mid_class[k] == 'O';
  bool open = false;
  double first_x = 0, first_y = 0;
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
      double sx, sy;
      vertex(work_slot, k - 1, sx, sy);
      if (w.mid_class[k] != 'O') {
        if (open) {
          if (std::fabs(sx - s.ai_last_x) <= 1.0 && std::fabs(sy - s.ai_last_y) <= 1.0) emitting = true;
        } else {
          DNew_L12_Path(1, sx, sy);
          open = true;
          first_x = sx, first_y = sy;
          emitting = true;
        }
        if (emitting) {
          emit(work_slot, k);
          w.done[k] = 1;
        }
      } else if (emitting) {
        int i = 0;
        while (i < m && !(tx[i] == sx && ty[i] == sy)) ++i;
        if (i == m) fatal(" ERROR: Boundary point not found in ordered list.");
        int j = (i + 1) % m;
        DTrace_Window_Edge(sx, sy, clockwise, tx[j], ty[j]);
        if (std::fabs(tx[j] - first_x) <= 1.0 && std::fabs(ty[j] - first_y) <= 1.0) {
          DEnd_L12_Path(true, stroked, true);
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
    DEnd_L12_Path(true, stroked, true);
  }
}

void clip_filled(int src, int work_slot, int n) {
  const Work& w = work();
  int outside = 0;
  for (int k = 1; k <= n; ++k) outside += w.mid_class[k] == 'O';
  if (outside == 0) {
    move_slot(src, 1);
    DWrite_L1_Paths();
  } else if (outside == n) {
    const State& s = state();
    if (DPath_Point_Class(s.ai_window_center_x, s.ai_window_center_y, src) == 'I') fill_window();
  } else {
    trace_filled(src, work_slot, n);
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
  if (std::fabs(x1 - x2) < 1 && std::fabs(y1 - y2) < 1) {
    DLine_To_L12(x2, y2);
    return;
  }
  const State& s = state();
  Window w = window();
  int a = edge_position(w, x1, y1), b = edge_position(w, x2, y2);
  double turn = (y1 - s.ai_window_center_y) * (x2 - x1) - (x1 - s.ai_window_center_x) * (y2 - y1);
  double cx, cy;
  if (clockwise) {
    if (b < a || (a == b && a % 2 == 1 && turn < 0)) b += 8;
    for (int p = a + 1; p <= b - 1; ++p)
      if (p % 8 % 2 == 0) {
        corner(w, p % 8, cx, cy);
        DLine_To_L12(cx, cy);
      }
  } else {
    if (a < b || (a == b && a % 2 == 1 && turn > 0)) a += 8;
    for (int p = a - 1; p >= b + 1; --p)
      if (p % 8 % 2 == 0) {
        corner(w, p % 8, cx, cy);
        DLine_To_L12(cx, cy);
      }
  }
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
    bool stay_inside = refine(src, refined);
    int n = refined.size();
    if (!s.ai_path_filled[src])
      clip_stroked(src, work_slot, n, stay_inside);
    else
      clip_filled(src, work_slot, n);
    if (s.ai_path_level[src] == 2) free_slot(src);
    free_slot(work_slot);
    DWrite_L1_Paths();
  }
}

}  // namespace ai
