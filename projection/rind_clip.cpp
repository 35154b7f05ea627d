// Level 5 to level 4: sphere paths against the rind and the seam. DProcess_L5_Paths keeps
// whole segments inside the rind and splits paths at the seam; DTrace_Rind cuts segments
// where they meet a wall and closes filled areas along the walls.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "ai_writer/ai.h"
#include "ai_writer/curves.h"
#include "projection/mp_internal.h"

namespace mp {

using namespace detail;

namespace {

constexpr int inout_list_limit = 40;
// Arc angles closer than this are one point: no piece of zero length is made.
constexpr double same_angle = 1e-12;

uvec at(const ai::segment_record& r, int i) { return {r[i], r[i + 1], r[i + 2]}; }

// End point of a level-4/5 record.
uvec end_of(const ai::segment_record& r, bool curved) { return curved ? at(r, 3) : at(r, 0); }

bool inside(char c) { return c == 'I' || c == 'B'; }

// A path with no segments: kept as a point when it is not cut away.
// Where the small-circle arc about pole from P to E (the right-hand sense about the pole;
// E equal to P is the whole circle) passes the seam between its ends: the half great circle
// from the seam point c along the seam's direction t. Its ends alone cannot tell: an arc
// may run the long way round, away from the seam, or cross it and come back.
struct Seam_Passes {
  int count = 0;
  double angle[2];  // from P about the pole, ascending
  uvec q, e1, e2;
  double pq = 0, r = 0;
  uvec point(double th) const {
    return plus(scaled(q, pq), scaled(plus(scaled(e1, std::cos(th)), scaled(e2, std::sin(th))), r));
  }
};

Seam_Passes seam_passes(const uvec& P, const uvec& pole, const uvec& E, const uvec& c, const uvec& t) {
  Seam_Passes sp;
  sp.q = unit(pole);
  uvec n = cross(c, t);
  sp.pq = DDot(P, sp.q);
  uvec perp = minus(P, scaled(sp.q, sp.pq));
  sp.r = DVec_Length(perp);
  if (!(sp.r > 0.0)) return sp;
  sp.e1 = scaled(perp, 1.0 / sp.r);
  sp.e2 = cross(sp.q, sp.e1);
  double turn = two_pi;
  if (!same(P, E)) {
    turn = std::atan2(DDot(E, sp.e2), DDot(E, sp.e1));
    if (turn <= 0.0) turn += two_pi;
  }
  // The arc meets the seam's plane where a + b cos th + s sin th = 0.
  double a = sp.pq * DDot(sp.q, n), b = sp.r * DDot(sp.e1, n), sn = sp.r * DDot(sp.e2, n);
  double rho = std::hypot(b, sn);
  if (!(rho > std::fabs(a))) return sp;  // apart from the plane, or touching it
  double phi = std::atan2(sn, b), w = std::acos(-a / rho);
  for (double th : {phi - w, phi + w}) {
    th = std::fmod(th, two_pi);
    if (th < 0.0) th += two_pi;
    if (!(th > 0.0 && th < turn) || !(DDot(sp.point(th), t) > 0.0)) continue;
    sp.angle[sp.count++] = th;
  }
  if (sp.count == 2 && sp.angle[0] > sp.angle[1]) std::swap(sp.angle[0], sp.angle[1]);
  return sp;
}

bool great_crosses_seam(const uvec& P, const uvec& E, const uvec& c, const uvec& t) {
  uvec n = cross(c, t);
  double p = DDot(P, n), e = DDot(E, n);
  if (!(p * e <= 0.0)) return false;
  if (p == 0.0 && e == 0.0) return false;  // along the seam's plane: not across it
  uvec x = minus(scaled(P, e), scaled(E, p));
  if (e < 0.0 || (e == 0.0 && p > 0.0)) x = neg(x);
  return DDot(x, t) > 0.0;
}

// A small-circle arc cut at the seam ends and begins again this far (radians of the
// sphere) either side of it: far enough that each end's longitude lies on its own side
// beyond rounding, too near to show.
constexpr double seam_gap = 1e-9;

void single_point(int slot) {
  const ai::State& page = ai::state();
  if (inside(DRind_Status(at(page.ai_path_data[slot][0], 0)))) {
    ai::move_slot(slot, 4);
    DProcess_L4_Paths();
  } else {
    ai::free_slot(slot);
  }
}

void append_l45(const ai::segment_record& r, bool curved) {
  if (curved) DSmall_To_L45(at(r, 0), at(r, 3));
  else DGreat_To_L45(at(r, 0));
}

// Work arrays of the refined copy, per vertex (0..n) and per segment (1..n).
struct Refined {
  std::vector<char> vertex_class, middle_class;
  std::vector<double> position;
  std::vector<unsigned char> done;
  void size_for(int n) {
    std::size_t need = static_cast<std::size_t>(n) + 2;
    if (vertex_class.size() < need) {
      vertex_class.resize(need);
      middle_class.resize(need);
      position.resize(need);
      done.resize(need);
    }
  }
};
Refined work_arrays;

class Refiner {
 public:
  Refiner(int work, Refined& w) : work_(work), w_(w) {}
  int count() const { return n_; }

  void start(const uvec& p) {
    ai::put_record(work_, 0, {p[0], p[1], p[2], 0, 0, 0}, false);
    w_.size_for(1);
    w_.vertex_class[0] = DRind_Status(p);
    w_.position[0] = 0.0;
    last_ = p;
  }

  void add(const uvec& end, const uvec* pole, char end_class, double end_position, char middle) {
    if (n_ >= ai::ai_longest) {
      con::write("(' ERROR: Path length > ai_longest =',I6)", ai::ai_longest);
      con::Traceback();
    }
    if (pole) ai::append_segment(work_, {(*pole)[0], (*pole)[1], (*pole)[2], end[0], end[1], end[2]}, true);
    else ai::append_segment(work_, {end[0], end[1], end[2], 0, 0, 0}, false);
    ++n_;
    w_.size_for(n_);
    w_.vertex_class[n_] = end_class;
    w_.position[n_] = end_position;
    w_.middle_class[n_] = middle;
    w_.done[n_] = 0;
    last_ = end;
  }

  // The crossing falls on the last vertex: that vertex lies on the wall.
  void mark_last(double position) {
    if (w_.position[n_] == 0.0) {
      w_.vertex_class[n_] = 'B';
      w_.position[n_] = position;
    }
  }

  const uvec& last() const { return last_; }

 private:
  int work_;
  Refined& w_;
  int n_ = 0;
  uvec last_{0, 0, 0};
};

// Position of point x on a side: side + share of the side's bearing range. A corner has
// one position whichever of its two sides found it: the start of the side that begins
// there (a rounding residue would otherwise give a start corner 0.99999).
double rind_position(int side, const rind_wall& wall, const uvec& x) {
  const State& s = state();
  const uvec& start = s.mp_rind_corner[corner_index(side, false)];
  const uvec& end = s.mp_rind_corner[corner_index(side, true)];
  if (coincide(x, start)) return side;
  int next = s.mp_rind_corner_link[corner_index(side, true)];
  if (coincide(x, end)) return next != 0 ? next : side;
  double ws = DRelative_Compass(wall.pole, start);
  double we = DRelative_Compass(wall.pole, end);
  if (ws >= we) we += two_pi;
  double wx = DRelative_Compass(wall.pole, x);
  if (ws > wx) wx += two_pi;
  return side + std::min(0.99999, std::max(0.0, (wx - ws) / (we - ws)));
}

// The wall nearest to v: its side (0 with no active wall) and how far v is from lying on
// it, as a difference of cosines.
int nearest_side(const uvec& v, double& gap) {
  int best = 0;
  gap = 0.0;
  for (int side = 1; side <= 4; ++side) {
    const rind_wall& wall = side_wall(side);
    if (!wall.active) continue;
    double g = std::fabs(DDot(wall.pole, v) - wall.maxdot);
    if (best == 0 || g < gap) {
      best = side;
      gap = g;
    }
  }
  return best;
}

// Rind position of a vertex that lies on the rind although no crossing put it there (a
// path run along a wall meets it nowhere in particular): its place on the nearest wall.
double position_on_rind(const uvec& v) {
  double gap;
  int side = nearest_side(v, gap);
  return side == 0 ? 0.0 : rind_position(side, side_wall(side), v);
}

// A vertex that the point test puts just outside a wall it lies on, by a residue.
constexpr double on_wall_gap = 1e-9;
bool on_a_wall(const uvec& v) {
  double gap;
  return nearest_side(v, gap) != 0 && gap <= on_wall_gap;
}

[[noreturn]] void no_crossing(const uvec& a, char ca, const uvec& b, char cb) {
  double lon1, lat1, lon2, lat2;
  DL45_To_L7(a, lon1, lat1);
  DL45_To_L7(b, lon2, lat2);
  con::write("(' ERROR!  Segment start point (',F10.5,', ',F9.5,') is ',A1,/,"
             "' and end point (',F10.5,', ',F9.5,') is ',A1,/,"
             "' but no intersections with any rind walls were detected.')",
             lon1, lat1, std::string_view(&ca, 1), lon2, lat2, std::string_view(&cb, 1));
  con::Traceback();
}

// Builds the refined copy of the source in the work slot; returns the stay-inside flag.
bool refine(int source, Refiner& out) {
  const ai::State& page = ai::state();
  const auto& data = page.ai_path_data[source];
  const auto& curved = page.ai_segment_curved[source];
  int n = page.ai_path_length[source];
  uvec C = at(data[0], 0);
  out.start(C);
  char cC = work_arrays.vertex_class[0];
  bool stay_inside = inside(cC);

  double frac[8], pos[8], px[8], py[8], pz[8];
  for (int k = 1; k <= n; ++k) {
    const ai::segment_record& r = data[k];
    bool small = curved[k] != 0;
    uvec pole, E;
    double radius;
    bool whole = false;
    if (small) {
      pole = at(r, 0);
      E = at(r, 3);
      radius = DArc(pole, E);
      whole = same(E, C);
    } else {
      E = at(r, 0);
      if (same(E, C)) continue;  // a repeated point: no arc to cut
      uvec nv = cross(C, E);
      if (DVec_Length(nv) == 0.0) {
        uvec v = std::fabs(E[2]) > 0.999 ? uvec{1, 0, 0} : uvec{0, 0, 1};
        nv = cross(v, E);
      }
      pole = unit(nv);
      radius = 1.5707963267948966;
    }
    char cE = DRind_Status(E);
    if (cE == 'O' || cC == 'O') stay_inside = false;
    double a = -DRelative_Compass(pole, C), b = -DRelative_Compass(pole, E);
    if (a > b) b += two_pi;
    if (a == b && whole) b += two_pi;

    int found = 0;
    if (b > a) {
      for (int side = 1; side <= 4; ++side) {
        const rind_wall& wall = side_wall(side);
        if (!wall.active) continue;
        const State& s = state();
        bool overlap;
        int count;
        uvec x1, x2;
        DCircles_Intersect(pole, std::cos(radius), C, E, wall.pole, wall.maxdot,
                           s.mp_rind_corner[corner_index(side, true)],
                           s.mp_rind_corner[corner_index(side, false)], overlap, count, x1, x2);
        for (int i = 0; i < count; ++i) {
          const uvec& x = i == 0 ? x1 : x2;
          double c = -DRelative_Compass(pole, x);
          if (a > c) c += two_pi;
          frac[found] = (c - a) / (b - a);
          pos[found] = rind_position(side, wall, x);
          px[found] = x[0];
          py[found] = x[1];
          pz[found] = x[2];
          ++found;
        }
      }
    }
    const uvec* piece_pole = small ? &pole : nullptr;
    if (found == 0) {
      // An arc too short to have angles of its own counts as not crossing anything. An arc
      // run along a wall has its ends on it, put inside or outside by a residue; the end
      // called outside is on the rind.
      double end_position = 0.0;
      if (b > a && ((cC == 'I' && cE == 'O') || (cC == 'O' && cE == 'I'))) {
        const uvec& outer = cC == 'O' ? C : E;
        if (!on_a_wall(outer)) no_crossing(C, cC, E, cE);
        if (cC == 'O') {
          out.mark_last(position_on_rind(C));
        } else {
          cE = 'B';
          end_position = position_on_rind(E);
        }
      }
      out.add(E, piece_pole, cE, end_position, cE);
    } else {
      stay_inside = false;
      if (found > 1) {
        std::span<double> key(frac, found);
        ai::DSort_Carry(key, std::span<double>(pos, found), std::span<double>(px, found),
                        std::span<double>(py, found), std::span<double>(pz, found));
      }
      double c_prev = a;
      bool at_end = false;
      auto middle = [&](double c1, double c2) {
        uvec scratch, mid;
        DTravel(-(c1 + c2) / 2, pole, radius, scratch, mid);
        return DRind_Status(mid);
      };
      for (int i = 0; i < found; ++i) {
        double c = a + frac[i] * (b - a);
        if (c - c_prev <= same_angle) {
          out.mark_last(pos[i]);
          continue;
        }
        if (b - c <= same_angle) {  // the crossing is the segment's end
          out.add(E, piece_pole, 'B', pos[i], middle(c_prev, b));
          at_end = true;
          c_prev = b;
          continue;
        }
        out.add({px[i], py[i], pz[i]}, piece_pole, 'B', pos[i], middle(c_prev, c));
        c_prev = c;
      }
      if (!at_end) out.add(E, piece_pole, cE, 0.0, middle(c_prev, b));
    }
    C = E;
    cC = cE;
  }
  // A closed outline ends where it starts: a crossing found at the start is the end's too.
  int n_refined = out.count();
  if (n_refined > 0 && same(out.last(), at(data[0], 0)) && work_arrays.position[n_refined] == 0.0 &&
      work_arrays.position[0] != 0.0) {
    work_arrays.vertex_class[n_refined] = 'B';
    work_arrays.position[n_refined] = work_arrays.position[0];
  }
  return stay_inside;
}

void stroke_only(int source, int work, int n, bool stay_inside) {
  const ai::State& page = ai::state();
  const auto& data = page.ai_path_data[work];
  const auto& curved = page.ai_segment_curved[work];
  const Refined& w = work_arrays;
  bool open = false;
  if (inside(w.vertex_class[0])) {
    DNew_L45_Path(4, at(data[0], 0));
    open = true;
  }
  for (int k = 1; k <= n; ++k) {
    char sc = w.vertex_class[k - 1], ec = w.vertex_class[k], mc = w.middle_class[k];
    bool in = sc == 'I' || ec == 'I' || (sc != 'O' && ec != 'O' && inside(mc));
    if (in) {
      if (!open) {
        DNew_L45_Path(4, end_of(data[k - 1], k > 1 && curved[k - 1]));
        open = true;
      }
      append_l45(data[k], curved[k] != 0);
    } else if (open) {
      DEnd_L45_Path(false, true, false);
      open = false;
    }
  }
  if (open) DEnd_L45_Path(page.ai_path_closed[source] && stay_inside, true, false);
}

// Rind positions of an exit and an entry that differ by no more than this are one place
// on the rind (the two crossings of one wall point, found from arcs run both ways).
constexpr double same_position = 1e-9;

// A vertex of the refined copy where the path leaves the rind (an exit: an inside run
// ends there) or comes back into it.
struct Transition {
  uvec point;
  double position;
  bool exit;
};

// Transitions at one place on the rind (a keyhole, an outline touching the rind, the two
// sides of a corner) have no order of their own: the sort leaves them as rounding has
// it. Each exit is joined to the entry that follows it in the list, so the list must run
// exit, entry, exit, ... all the way round; within a tie the kinds are set to continue
// that alternation from the transition before it, each kind kept in its sorted order.
void alternate_at_ties(std::span<Transition> t) {
  const int nt = static_cast<int>(t.size());
  if (nt < 3) return;
  auto tied = [&](int i) { return std::fabs(t[i].position - t[(i + nt - 1) % nt].position) <= same_position; };
  // Start after a transition alone at its place, so that the kind before every tie is
  // settled when the tie is reached; with none, the first tie begins with an exit.
  int alone = 0;
  while (alone < nt && (tied(alone) || tied((alone + 1) % nt))) ++alone;
  bool last_exit = alone < nt && t[alone].exit;
  for (int done = 0, i = alone < nt ? (alone + 1) % nt : 0; done < nt;) {
    int j = i + 1;
    while (j < nt && tied(j)) ++j;
    Transition kinds[2][inout_list_limit];
    int count[2] = {0, 0}, used[2] = {0, 0};
    for (int m = i; m < j; ++m) kinds[t[m].exit][count[t[m].exit]++] = t[m];
    for (int m = i; m < j; ++m) {
      int kind = last_exit ? 0 : 1;
      if (used[kind] == count[kind]) kind = 1 - kind;
      t[m] = kinds[kind][used[kind]++];
      last_exit = kind == 1;
    }
    done += j - i;
    i = j % nt;
  }
}

// Whether the outside run of the refined copy that begins with segment k winds round the
// projection point: the bearing from the projection point, followed along the run, turns
// by a whole turn.
bool winds_round_centre(int work, int k, int n) {
  const ai::State& page = ai::state();
  const auto& data = page.ai_path_data[work];
  const auto& curved = page.ai_segment_curved[work];
  const uvec& q = state().mp_projection_point;
  double turned = 0.0, last = 0.0;
  bool started = false;
  for (int step = 0; step < n && work_arrays.middle_class[k] == 'O'; ++step, k = k % n + 1) {
    uvec P = end_of(data[k - 1], k > 1 && curved[k - 1]);
    uvec pole, E;
    double radius = 1.5707963267948966;
    if (curved[k]) {
      pole = at(data[k], 0);
      E = at(data[k], 3);
      radius = DArc(pole, E);
    } else {
      E = at(data[k], 0);
      uvec nv = cross(P, E);
      if (DVec_Length(nv) == 0.0) continue;
      pole = unit(nv);
    }
    double a = -DRelative_Compass(pole, P), b = -DRelative_Compass(pole, E);
    if (a > b || (a == b && curved[k] && same(E, P))) b += two_pi;
    constexpr int samples = 16;
    for (int i = 0; i <= samples; ++i) {
      uvec scratch, x;
      DTravel(-(a + (b - a) * i / samples), pole, radius, scratch, x);
      double bearing = DRelative_Compass(q, x);
      if (started) {
        double d = bearing - last;
        if (d > pi) d -= two_pi;
        if (d < -pi) d += two_pi;
        turned += d;
      }
      last = bearing;
      started = true;
    }
  }
  return std::fabs(turned) > pi;
}

void filled(int source, int work, int n) {
  ai::State& page = ai::state();
  State& s = state();
  Refined& w = work_arrays;
  const auto& data = page.ai_path_data[work];
  const auto& curved = page.ai_segment_curved[work];
  auto vertex = [&](int k) { return end_of(data[k], k > 0 && curved[k]); };

  bool clockwise = DClockways(source);

  // Vertices where the middle class changes between outside and not outside, in the order
  // of their rind positions (reversed for a clockwise path).
  static Transition list[inout_list_limit];
  int nt = 0;
  for (int k = 1; k <= n; ++k) {
    bool o1 = w.middle_class[k] == 'O', o2 = w.middle_class[k % n + 1] == 'O';
    if (o1 == o2) continue;
    if (nt >= inout_list_limit) fatal(" ERROR: Increase parameter inout_list_limit.");
    const uvec v = vertex(k);
    list[nt++] = {v, w.position[k] != 0.0 ? w.position[k] : position_on_rind(v), o2};
  }
  std::span<Transition> transitions(list, nt);
  std::stable_sort(transitions.begin(), transitions.end(), [clockwise](const Transition& p, const Transition& q) {
    return clockwise ? p.position > q.position : p.position < q.position;
  });
  alternate_at_ties(transitions);
  for (int k = 1; k <= n; ++k) w.done[k] = w.middle_class[k] == 'O';

  const bool stroked = page.ai_path_stroked[source];
  bool polygon_open = false;
  uvec first{0, 0, 0};
  // Every walk marks at least the segment it starts from, so the walks end by themselves;
  // the lap count only bounds them.
  int laps = 0;
  const int lap_limit = n + 4;
  while (laps <= lap_limit) {
    int k0 = 0;
    for (int k = 1; k <= n && k0 == 0; ++k) {
      int before = k == 1 ? n : k - 1;
      if (!w.done[k] && w.middle_class[k] != 'O' && w.middle_class[before] == 'O') k0 = k;
    }
    if (k0 == 0) break;
    bool emitting = false;
    bool closed_one = false;
    for (int i = 0; i < n; ++i) {
      int k = (k0 - 1 + i) % n + 1;
      uvec start = vertex(k - 1);
      if (w.middle_class[k] != 'O') {
        if (polygon_open) {
          if (same(start, s.mp_l45_point)) emitting = true;
        } else {
          DNew_L45_Path(4, start);
          polygon_open = true;
          first = start;
          emitting = true;
        }
        if (emitting) {
          append_l45(data[k], curved[k] != 0);
          w.done[k] = 1;
        }
      } else if (emitting) {
        int j = -1;
        for (int t = 0; t < nt && j < 0; ++t)
          if (list[t].exit && same(list[t].point, start)) j = t;
        if (j < 0) fatal(" ERROR: Boundary point not found in ordered list.");
        int next = (j + 1) % nt;
        for (int step = 1; step < nt && list[next].exit; ++step) next = (next + 1) % nt;
        double exit_position = list[j].position, entry_position = list[next].position;
        const uvec entry = list[next].point;
        if (exit_position == 0.0 || entry_position == 0.0)
          fatal(" ERROR!  Undefined start/end point in CALL DTrace_Rind.");
        // Along the rind in the sense of the path itself, which is the sense the list is
        // ordered in: the visible region lies to the left of increasing positions, so a
        // path that keeps its area on the left goes on increasing. An exit and an entry at
        // one place are joined on the spot, unless the outside run between them goes round
        // the visible region (a keyhole whose outer edge lies beyond the rind): then the
        // area is bounded by the rind all round.
        if (std::fabs(exit_position - entry_position) > same_position)
          DTrace_Rind_Side(exit_position, clockwise, entry, entry_position);
        else if (winds_round_centre(work, k, n))
          rind_lap(exit_position, clockwise, entry);
        else if (!same(s.mp_l45_point, entry) && !antipodal(s.mp_l45_point, entry))
          DGreat_To_L45(entry);  // one rind point in effect: bridge the rounding gap
        if (same(entry, first)) {
          DEnd_L45_Path(true, stroked, true);
          polygon_open = false;
          closed_one = true;
          ++laps;
          break;
        }
        emitting = false;
      }
    }
    if (!closed_one) ++laps;
  }
  if (polygon_open) fatal(" ERROR: Filled path did not close as expected.");
}

}  // namespace

void DProcess_L5_Paths() {
  ai::State& page = ai::state();
  const State& s = state();
  static std::vector<unsigned char> keep, in, on_point;
  static std::vector<double> bearing;
  while (page.ai_level_count[5] > 0) {
    int slot = ai::DFind_Path_at_Level(5);
    int n = page.ai_path_length[slot];
    if (n == 0) {
      single_point(slot);
      continue;
    }
    const auto& data = page.ai_path_data[slot];
    const auto& curved = page.ai_segment_curved[slot];
    in.resize(n + 1);
    keep.resize(n + 1);
    bearing.resize(n + 1);
    on_point.resize(n + 1);
    const uvec seam_unit = s.mp_has_seam ? unit(s.mp_seam_point) : uvec{0, 0, 1};
    for (int k = 0; k <= n; ++k) {
      uvec v = end_of(data[k], k > 0 && curved[k]);
      in[k] = inside(DRind_Status(v));
      if (s.mp_has_seam) {
        bearing[k] = DRelative_Compass(s.mp_seam_point, v);
        on_point[k] = coincide(seam_unit, v);
      }
    }
    int kept = 0;
    for (int k = 1; k <= n; ++k) {
      keep[k] = in[k - 1] && in[k];
      kept += keep[k];
    }
    // keep: 0 dropped, 1 kept, 2 a small-circle arc kept in pieces cut at the seam.
    bool cut = false;
    uvec seam_way{0, 0, 0};
    if (s.mp_has_seam && kept > 0) {
      double sb = s.mp_seam_bearing;
      uvec scratch;
      DTravel(sb, seam_unit, half_pi, scratch, seam_way);
      for (int k = 1; k <= n; ++k) {
        // A vertex at the seam point has no bearing of its own: it lies on both sides of
        // the seam, and a segment from it lies on the side of its other end.
        if (!keep[k] || on_point[k - 1] || on_point[k]) continue;
        if (curved[k]) {
          uvec P = end_of(data[k - 1], k > 1 && curved[k - 1]);
          if (seam_passes(P, at(data[k], 0), at(data[k], 3), seam_unit, seam_way).count > 0) {
            keep[k] = 2;
            cut = true;
          }
          continue;
        }
        // A great-circle arc (shorter than a half turn) crosses the seam where its ends lie
        // either side of the seam's plane and the point between them where it meets the
        // plane lies on the seam's half.
        if (great_crosses_seam(end_of(data[k - 1], k > 1 && curved[k - 1]), at(data[k], 0), seam_unit, seam_way)) {
          keep[k] = 0;
          --kept;
        }
      }
    }
    if (kept == n && !cut) {
      ai::move_slot(slot, 4);
    } else if (kept == 0) {
      ai::free_slot(slot);
    } else {
      const bool stroked = page.ai_path_stroked[slot], fill = page.ai_path_filled[slot];
      bool open = false;
      for (int k = 1; k <= n; ++k) {
        if (keep[k]) {
          uvec P = end_of(data[k - 1], k > 1 && curved[k - 1]);
          if (!open) {
            DNew_L45_Path(4, P);
            open = true;
          }
          if (keep[k] == 2) {
            const uvec pole = at(data[k], 0);
            Seam_Passes sp = seam_passes(P, pole, at(data[k], 3), seam_unit, seam_way);
            for (int i = 0; i < sp.count; ++i) {
              double gap = seam_gap / sp.r;
              DSmall_To_L45(pole, sp.point(sp.angle[i] - gap));
              DEnd_L45_Path(false, stroked, fill);
              DNew_L45_Path(4, sp.point(sp.angle[i] + gap));
            }
          }
          append_l45(data[k], curved[k] != 0);
        } else if (open) {
          DEnd_L45_Path(false, stroked, fill);
          open = false;
        }
      }
      if (open) DEnd_L45_Path(false, stroked, fill);
      ai::free_slot(slot);
    }
    DProcess_L4_Paths();
  }
}

void DTrace_Rind() {
  ai::State& page = ai::state();
  while (page.ai_level_count[5] > 0) {
    int source = ai::DFind_Path_at_Level(5);
    int n_source = page.ai_path_length[source];
    if (n_source == 0) {
      single_point(source);
      continue;
    }
    // A filled area is an outline: one that ends away from its start is closed by a
    // great-circle arc here, as the map plane would close it with a line.
    bool closure = false;
    if (page.ai_path_filled[source]) {
      const auto& d = page.ai_path_data[source];
      uvec start = at(d[0], 0);
      uvec last = end_of(d[n_source], page.ai_segment_curved[source][n_source] != 0);
      if (!same(start, last) && !antipodal(start, last) && n_source < ai::ai_longest) {
        ai::append_segment(source, {start[0], start[1], start[2], 0, 0, 0}, false);
        closure = true;
      }
    }
    int work = ai::DFind_Free_Path_Slot();
    ai::take_slot(work, -1);
    page.ai_path_closed[work] = page.ai_path_closed[source];
    page.ai_path_stroked[work] = page.ai_path_stroked[source];
    page.ai_path_filled[work] = page.ai_path_filled[source];
    Refiner refiner(work, work_arrays);
    bool stay_inside = refine(source, refiner);
    int n = refiner.count();
    const Refined& w = work_arrays;

    if (!page.ai_path_filled[source]) {
      stroke_only(source, work, n, stay_inside);
    } else {
      bool any_out = false, all_out = n > 0;
      for (int k = 1; k <= n; ++k) {
        if (w.middle_class[k] == 'O') any_out = true;
        else all_out = false;
      }
      if (n == 0) any_out = !inside(w.vertex_class[0]);
      if (!any_out) {
        if (closure) --page.ai_path_length[source];
        ai::move_slot(source, 4);
      } else if (!all_out && n > 0) {
        filled(source, work, n);
      }
    }
    ai::free_slot(work);
    if (page.ai_path_level[source] == 5) ai::free_slot(source);
    DProcess_L4_Paths();
  }
}

}  // namespace mp
