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

// Appends a segment of the source (or a piece of one) to the open level-4 path. A
// small-circle arc was accepted on its own level with the radii it has (levels 6 and 7
// test none); cutting another segment of its path must not refuse it, so the radius test
// is not made again here.
void append_l45(const ai::segment_record& r, bool curved) {
  if (!curved) {
    DGreat_To_L45(at(r, 0));
    return;
  }
  ai::State& page = ai::state();
  int slot = page.ai_open_slot;
  if (page.ai_path_length[slot] >= page.ai_segment_limit) {
    con::write("(' ERROR: Increase ai_longest from current ',I0)", page.ai_segment_limit);
    con::Traceback();
  }
  ai::append_segment(slot, {r[0], r[1], r[2], r[3], r[4], r[5]}, true);
  state().mp_l45_point = at(r, 3);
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
    ai::state().ai_path_length[work_] = 0;
    ai::put_record(work_, 0, {p[0], p[1], p[2], 0, 0, 0}, false);
    w_.size_for(1);
    w_.vertex_class[0] = DRind_Status(p);
    w_.position[0] = 0.0;
    last_ = p;
  }

  // The work slot grows with the copy: the pieces a long path is cut into are carried on
  // in as many level-4 paths as they need.
  void add(const uvec& end, const uvec* pole, char end_class, double end_position, char middle) {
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

// Radii of a small circle's two ends that differ by more than this are two circles.
constexpr double radial_gap = 1e-9;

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
  // Cuts the arc from the current point C to E: about small_pole, or along the great
  // circle when there is none.
  auto cut = [&](const uvec& E, const uvec* small_pole) {
    const bool small = small_pole != nullptr;
    uvec pole;
    double radius;
    bool whole = false;
    if (small) {
      pole = *small_pole;
      radius = DArc(pole, E);
      whole = same(E, C);
    } else {
      if (same(E, C)) return;  // a repeated point: no arc to cut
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
      // One end inside and the other outside, yet the arc's circle meets no wall between
      // them: an end lies on a wall, or nearer to it than rounding or the difference of a
      // small circle's two radii can tell (the circle through the end is not quite the
      // circle through the start). That end is the crossing: the one nearer to a wall.
      double end_position = 0.0;
      char middle = cE;
      if ((cC == 'I' && cE == 'O') || (cC == 'O' && cE == 'I')) {
        double gap_start, gap_end;
        int side_start = nearest_side(C, gap_start), side_end = nearest_side(E, gap_end);
        if (side_start == 0 && side_end == 0) no_crossing(C, cC, E, cE);
        if (side_end == 0 || (side_start != 0 && gap_start <= gap_end)) {
          out.mark_last(position_on_rind(C));
        } else {
          middle = cC;
          cE = 'B';
          end_position = position_on_rind(E);
        }
      }
      out.add(E, piece_pole, cE, end_position, middle);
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
  };
  for (int k = 1; k <= n; ++k) {
    const ai::segment_record& r = data[k];
    if (curved[k] == 0) {
      cut(at(r, 0), nullptr);
      continue;
    }
    // A small circle whose start lies off the circle through its end (its radii differ by
    // more than rounding) reaches that circle first, along the great circle through its
    // pole: every piece then lies on the circle its crossings are found on, and a start
    // near a wall or the seam is cut where the drawn line really crosses.
    const uvec pole = at(r, 0), E = at(r, 3);
    const double radius = DArc(pole, E);
    if (!same(E, C) && std::fabs(DArc(pole, C) - radius) > radial_gap) {
      uvec scratch, on_circle;
      DTravel(DRelative_Compass(pole, C), pole, radius, scratch, on_circle);
      cut(on_circle, nullptr);
    }
    cut(E, &pole);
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
      } else if (page.ai_path_length[page.ai_open_slot] >= ai::ai_longest) {
        // A line longer than one path holds goes on in the next.
        const uvec here = state().mp_l45_point;
        DEnd_L45_Path(false, true, false);
        DNew_L45_Path(4, here);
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
    static std::vector<Transition> kinds[2];
    kinds[0].clear();
    kinds[1].clear();
    for (int m = i; m < j; ++m) kinds[t[m].exit].push_back(t[m]);
    int count[2] = {static_cast<int>(kinds[0].size()), static_cast<int>(kinds[1].size())}, used[2] = {0, 0};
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

bool runs_clockwise(int slot);

void filled(int source, int work, int n) {
  ai::State& page = ai::state();
  State& s = state();
  Refined& w = work_arrays;
  const auto& data = page.ai_path_data[work];
  const auto& curved = page.ai_segment_curved[work];
  auto vertex = [&](int k) { return end_of(data[k], k > 0 && curved[k]); };

  bool clockwise = runs_clockwise(source);

  // Vertices where the middle class changes between outside and not outside, in the order
  // of their rind positions (reversed for a clockwise path). The list grows with the path:
  // an outline may leave the rind as often as it likes.
  static std::vector<Transition> list;
  list.clear();
  for (int k = 1; k <= n; ++k) {
    bool o1 = w.middle_class[k] == 'O', o2 = w.middle_class[k % n + 1] == 'O';
    if (o1 == o2) continue;
    const uvec v = vertex(k);
    list.push_back({v, w.position[k] != 0.0 ? w.position[k] : position_on_rind(v), o2});
  }
  const int nt = static_cast<int>(list.size());
  std::span<Transition> transitions(list);
  std::stable_sort(transitions.begin(), transitions.end(), [clockwise](const Transition& p, const Transition& q) {
    return clockwise ? p.position > q.position : p.position < q.position;
  });
  alternate_at_ties(transitions);
  for (int k = 1; k <= n; ++k) w.done[k] = w.middle_class[k] == 'O';
  // The exits by their point, for the look-up of each: the first in the list at a point.
  static std::vector<int> exits;
  exits.clear();
  for (int t = 0; t < nt; ++t)
    if (list[t].exit) exits.push_back(t);
  auto before = [](const uvec& p, int i, const uvec& q, int j) {
    return p[0] != q[0] ? p[0] < q[0] : p[1] != q[1] ? p[1] < q[1] : p[2] != q[2] ? p[2] < q[2] : i < j;
  };
  std::sort(exits.begin(), exits.end(), [&](int i, int j) { return before(list[i].point, i, list[j].point, j); });
  auto exit_at = [&](const uvec& p) {
    auto it = std::lower_bound(exits.begin(), exits.end(), -1,
                               [&](int i, int) { return before(list[i].point, i, p, -1); });
    return it != exits.end() && same(list[*it].point, p) ? *it : -1;
  };

  const bool stroked = page.ai_path_stroked[source];
  bool polygon_open = false;
  uvec first{0, 0, 0};
  // Every walk marks at least the segment it starts from, so the walks end by themselves;
  // the lap count only bounds them.
  int laps = 0;
  const int lap_limit = n + 4;
  // A segment that is done, or is no start, never becomes one: each search goes on from
  // where the last one stopped.
  int search_from = 1;
  while (laps <= lap_limit) {
    int k0 = 0;
    for (int k = search_from; k <= n && k0 == 0; ++k) {
      int before = k == 1 ? n : k - 1;
      if (!w.done[k] && w.middle_class[k] != 'O' && w.middle_class[before] == 'O') k0 = k;
    }
    if (k0 == 0) break;
    search_from = k0;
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
        int j = exit_at(start);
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


// ---- which side of an outline is filled ------------------------------------------------

// The arc of segment k of a slot's path: its pole, angular radius and the angles about the
// pole of its two ends (counterclockwise, b >= a). False for a segment of no length.
struct Arc {
  uvec start, pole, end;
  double radius, a, b;
  bool small;
};
bool arc_of(const ai::segment_record& r, bool small, const uvec& start, Arc& arc) {
  arc.start = start;
  arc.small = small;
  if (small) {
    arc.pole = at(r, 0);
    arc.end = at(r, 3);
    if (coincide(start, arc.pole) || coincide(start, neg(arc.pole))) return false;
    arc.radius = DArc(arc.pole, arc.end);
  } else {
    arc.end = at(r, 0);
    uvec nv = cross(start, arc.end);
    if (DVec_Length(nv) == 0.0) return false;
    arc.pole = unit(nv);
    arc.radius = 1.5707963267948966;
  }
  arc.a = -DRelative_Compass(arc.pole, start);
  arc.b = -DRelative_Compass(arc.pole, arc.end);
  if (arc.a > arc.b) arc.b += two_pi;
  if (arc.a == arc.b && small && same(arc.end, start)) arc.b += two_pi;
  return true;
}

// The point at angle c about an arc's pole.
uvec arc_point(const Arc& arc, double c) {
  uvec scratch, x;
  DTravel(-c, arc.pole, arc.radius, scratch, x);
  return x;
}

// Signed area of the sphere triangle a, b, c (positive when counterclockwise seen from
// outside).
double triangle_area(const uvec& a, const uvec& b, const uvec& c) {
  return 2.0 * std::atan2(DDot(a, cross(b, c)), 1.0 + DDot(a, b) + DDot(b, c) + DDot(c, a));
}

// The sum of the signed areas of the triangles from `apex` to every piece of the closed
// path in `slot` (small circles in pieces of a few degrees, whose chords leave out slivers
// far below the areas compared). It is the area on the path's left, less the whole sphere
// when the antipode of the apex lies there. False in `clear` when the path passes near
// that antipode, where the triangles lose their shape.
double fan_area(int slot, const uvec& apex, bool& clear) {
  const ai::State& page = ai::state();
  const auto& data = page.ai_path_data[slot];
  const auto& curved = page.ai_segment_curved[slot];
  const int n = page.ai_path_length[slot];
  const uvec far = neg(apex);
  double sum = 0.0;
  clear = true;
  uvec P = at(data[0], 0);
  auto piece = [&](const uvec& x, const uvec& y) {
    sum += triangle_area(apex, x, y);
    if (DDot(y, far) > 0.9999995) clear = false;
  };
  for (int k = 1; k <= n; ++k) {
    Arc arc;
    uvec E = end_of(data[k], curved[k] != 0);
    if (arc_of(data[k], curved[k] != 0, P, arc)) {
      int pieces = arc.small ? 1 + static_cast<int>((arc.b - arc.a) / 0.05) : 1;
      uvec x = P;
      for (int i = 1; i <= pieces; ++i) {
        uvec y = i == pieces ? E : arc_point(arc, arc.a + (arc.b - arc.a) * i / pieces);
        piece(x, y);
        x = y;
      }
    }
    P = E;
  }
  return sum;
}

// Whether point t lies to the left of the closed path in `slot`.
bool left_of(int slot, const uvec& t) {
  bool clear;
  return fan_area(slot, neg(t), clear) < 0.0;
}

// The sense of a simple closed path about its area, which is the smaller side. The sides
// of a hemisphere's outline are equal, and DClockways' sum is then a rounding residue: the
// area is the side the path has on its left, as a cap drawn about its centre has it.
bool runs_clockwise(int slot) {
  const uvec start = at(ai::state().ai_path_data[slot][0], 0);
  for (const uvec& apex : {start, uvec{1, 0, 0}, uvec{0, 1, 0}, uvec{0, 0, 1}, uvec{-1, 0, 0}, uvec{0, -1, 0}}) {
    bool clear;
    double area = fan_area(slot, apex, clear);
    if (!clear) continue;
    if (area <= 0.0) area += 4.0 * pi;
    if (std::fabs(area - 2.0 * pi) <= 1e-9) return false;
    break;
  }
  return DClockways(slot);
}

// Whether the area of a simple closed path holds point t: the area lies on the path's
// left when the path runs counterclockwise round it, on its right otherwise.
bool holds(int slot, const uvec& t) { return left_of(slot, t) != runs_clockwise(slot); }

// A point the rind cuts away, to ask whether an outline inside the rind fills the side
// that reaches beyond it; none when no wall has one.
bool point_outside(uvec& t) {
  for (int side = 1; side <= 4; ++side) {
    const rind_wall& wall = side_wall(side);
    if (wall.active && DRind_Status(wall.pole) == 'O') {
      t = wall.pole;
      return true;
    }
  }
  return false;
}

// The first side of the rind, its start corner and that corner's rind position.
int first_side(uvec& corner) {
  for (int side = 1; side <= 4; ++side) {
    if (!side_wall(side).active) continue;
    corner = state().mp_rind_corner[corner_index(side, false)];
    return side;
  }
  return 0;
}

// An outline wholly beyond the rind round the whole visible region: the rind is filled.
void fill_whole_rind(bool stroked) {
  uvec corner;
  int side = first_side(corner);
  if (side == 0) return;
  DNew_L45_Path(4, corner);
  rind_lap(side, false, corner);
  DEnd_L45_Path(true, stroked, true);
}

// An outline inside the rind whose area reaches beyond it (a cap about the antipode in the
// margin of an azimuthal map): the rind all round, a bridge to the outline, the outline,
// and the bridge back, as one path. The outline runs against the rind in the plane, so
// that the area it encloses there is left out.
void fill_rind_round(int source) {
  const ai::State& page = ai::state();
  const auto& data = page.ai_path_data[source];
  const auto& curved = page.ai_segment_curved[source];
  const int n = page.ai_path_length[source];
  const uvec P0 = at(data[0], 0);
  double gap;
  int side = nearest_side(P0, gap);
  if (side == 0) return;
  // The wall point nearest to the outline's start, where the bridge is shortest.
  const rind_wall& wall = side_wall(side);
  uvec along = minus(P0, scaled(wall.pole, DDot(P0, wall.pole)));
  uvec X = state().mp_rind_corner[corner_index(side, false)];
  if (DVec_Length(along) > 0.0) {
    uvec u = unit(along);
    uvec on_wall = plus(scaled(wall.pole, wall.maxdot), scaled(u, std::sqrt(1.0 - wall.maxdot * wall.maxdot)));
    bool cut = false;
    for (int other = 1; other <= 4; ++other) {
      const rind_wall& w = side_wall(other);
      if (other != side && w.active && DDot(w.reference, on_wall) > 0.0 && DDot(w.pole, on_wall) > w.maxdot)
        cut = true;
    }
    if (!cut) X = on_wall;
  }
  const bool clockwise = runs_clockwise(source);
  DNew_L45_Path(4, X);
  rind_lap(rind_position(side, wall, X), clockwise, X);
  if (!antipodal(X, P0)) DGreat_To_L45(P0);
  for (int k = 1; k <= n; ++k) append_l45(data[k], curved[k] != 0);
  if (!antipodal(state().mp_l45_point, X)) DGreat_To_L45(X);
  DEnd_L45_Path(true, false, true);
}

// What a filled outline becomes against the rind, once its refined copy is known.
enum class Area { as_it_is, traced, whole_rind, rind_round, nothing };

Area area_of(int source, int n) {
  const Refined& w = work_arrays;
  bool any_out = false, all_out = n > 0;
  for (int k = 1; k <= n; ++k) {
    if (w.middle_class[k] == 'O') any_out = true;
    else all_out = false;
  }
  if (n == 0) return inside(w.vertex_class[0]) ? Area::as_it_is : Area::nothing;
  if (!any_out) {
    uvec t;
    return point_outside(t) && holds(source, t) ? Area::rind_round : Area::as_it_is;
  }
  if (all_out) return holds(source, state().mp_projection_point) ? Area::whole_rind : Area::nothing;
  return Area::traced;
}

// Clips a simple filled outline whose refined copy (n segments) is in the work slot.
void clip_area(int source, int work, int n, Area kind, bool drop_closure) {
  ai::State& page = ai::state();
  switch (kind) {
    case Area::as_it_is:
      if (drop_closure) --page.ai_path_length[source];
      ai::move_slot(source, 4);
      break;
    case Area::traced:
      filled(source, work, n);
      break;
    case Area::whole_rind:
      fill_whole_rind(page.ai_path_stroked[source]);
      break;
    case Area::rind_round:
      fill_rind_round(source);
      if (page.ai_path_stroked[source]) {
        const int slot = ai::DFind_Free_Path_Slot();
        ai::take_slot(slot, 4);
        const int length = page.ai_path_length[source] - (drop_closure ? 1 : 0);
        for (int k = 0; k <= length; ++k)
          ai::put_record(slot, k, page.ai_path_data[source][k], page.ai_segment_curved[source][k] != 0);
        page.ai_path_length[slot] = length;
        page.ai_path_closed[slot] = page.ai_path_closed[source];
        page.ai_path_stroked[slot] = true;
        page.ai_path_filled[slot] = false;
      }
      break;
    case Area::nothing:
      break;
  }
}

// ---- self-crossing outlines ------------------------------------------------------------

// A crossing of the outline with itself, on segment `segment` at fraction `fraction`.
struct Crossing {
  int segment;
  double fraction;
  uvec point;
  int id;
};

// The fraction of an arc at which point x lies.
double fraction_at(const Arc& arc, const uvec& x) {
  if (same(x, arc.end)) return 1.0;
  double c = -DRelative_Compass(arc.pole, x);
  if (arc.a > c) c += two_pi;
  return arc.b > arc.a ? (c - arc.a) / (arc.b - arc.a) : 0.0;
}

// The crossings of the path in `slot` with itself. Segments are paired only when balls
// round them overlap, found by a sweep along one axis, so that a long outline costs little
// more than its length. A crossing at a segment's start belongs to the segment before (it is
// that segment's end); one at a segment's end is that end, bit for bit.
void self_crossings(int slot, std::vector<Crossing>& found) {
  found.clear();
  const ai::State& page = ai::state();
  const auto& data = page.ai_path_data[slot];
  const auto& curved = page.ai_segment_curved[slot];
  const int n = page.ai_path_length[slot];
  struct Ball {
    int k;
    Arc arc;
    uvec centre;
    double reach;
  };
  static std::vector<Ball> balls;
  balls.clear();
  uvec P = at(data[0], 0);
  for (int k = 1; k <= n; ++k) {
    Ball b;
    b.k = k;
    if (arc_of(data[k], curved[k] != 0, P, b.arc)) {
      b.centre = arc_point(b.arc, 0.5 * (b.arc.a + b.arc.b));
      b.reach = std::max(DVec_Length(minus(P, b.centre)), DVec_Length(minus(b.arc.end, b.centre))) + 1e-9;
      balls.push_back(b);
    }
    P = end_of(data[k], curved[k] != 0);
  }
  // Along the axis the outline spreads most on, so that few balls share a stretch of it.
  double low[3] = {2, 2, 2}, high[3] = {-2, -2, -2};
  for (const Ball& b : balls)
    for (int i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], b.centre[i]);
      high[i] = std::max(high[i], b.centre[i]);
    }
  int axis = 0;
  for (int i = 1; i < 3; ++i)
    if (high[i] - low[i] > high[axis] - low[axis]) axis = i;
  const int other1 = (axis + 1) % 3, other2 = (axis + 2) % 3;
  std::sort(balls.begin(), balls.end(), [axis](const Ball& p, const Ball& q) {
    return p.centre[axis] - p.reach < q.centre[axis] - q.reach;
  });
  int id = 0;
  for (std::size_t i = 0; i < balls.size(); ++i) {
    const Ball& p = balls[i];
    for (std::size_t j = i + 1; j < balls.size(); ++j) {
      const Ball& q = balls[j];
      if (q.centre[axis] - q.reach > p.centre[axis] + p.reach) break;
      if (std::fabs(q.centre[other1] - p.centre[other1]) > p.reach + q.reach ||
          std::fabs(q.centre[other2] - p.centre[other2]) > p.reach + q.reach)
        continue;
      // Neighbours meet at their common vertex, which the arcs of a short segment place
      // only to within the rounding of its pole; two great circles meet nowhere else.
      const bool neighbours = std::abs(p.k - q.k) == 1 || std::abs(p.k - q.k) == n - 1;
      if (neighbours && !p.arc.small && !q.arc.small) continue;
      // Two great-circle arcs meet only where each has its ends on the two sides of the
      // other's plane (or on it).
      if (!p.arc.small && !q.arc.small) {
        constexpr double margin = 1e-12;
        double q1 = DDot(p.arc.pole, q.arc.start), q2 = DDot(p.arc.pole, q.arc.end);
        double p1 = DDot(q.arc.pole, p.arc.start), p2 = DDot(q.arc.pole, p.arc.end);
        if ((q1 > margin && q2 > margin) || (q1 < -margin && q2 < -margin) || (p1 > margin && p2 > margin) ||
            (p1 < -margin && p2 < -margin))
          continue;
      }
      bool overlap;
      int count;
      uvec x1, x2;
      DCircles_Intersect(p.arc.pole, std::cos(p.arc.radius), p.arc.start, p.arc.end, q.arc.pole,
                         std::cos(q.arc.radius), q.arc.start, q.arc.end, overlap, count, x1, x2);
      if (overlap) continue;  // a stretch run twice: no crossing to split at
      for (int m = 0; m < count; ++m) {
        uvec x = m == 0 ? x1 : x2;
        if (coincide(x, p.arc.start) || coincide(x, q.arc.start)) continue;
        if (neighbours) {
          const bool p_first = std::abs(p.k - q.k) == 1 ? p.k < q.k : p.k > q.k;
          const uvec& common = p_first ? p.arc.end : q.arc.end;
          if (DVec_Length(minus(x, common)) <= 1e-9) continue;
        }
        if (coincide(x, p.arc.end)) x = p.arc.end;
        else if (coincide(x, q.arc.end)) x = q.arc.end;
        found.push_back({p.k, coincide(x, p.arc.end) ? 1.0 : fraction_at(p.arc, x), x, id});
        found.push_back({q.k, coincide(x, q.arc.end) ? 1.0 : fraction_at(q.arc, x), x, id});
        ++id;
      }
    }
  }
}

// One simple loop of a self-crossing outline: its start and segments.
struct Loop {
  std::vector<ai::segment_record> records;
  std::vector<unsigned char> curved;
};

// Splits the outline at its crossings into loops that do not cross themselves or each
// other: at every crossing the way in of each visit goes on along the way out of the other
// visit. Every stretch of the outline keeps its sense, so that the windings of the loops
// add up to the outline's winding everywhere.
void split_loops(int slot, std::vector<Crossing>& crossings, std::vector<Loop>& loops) {
  const ai::State& page = ai::state();
  const auto& data = page.ai_path_data[slot];
  const auto& curved = page.ai_segment_curved[slot];
  const int n = page.ai_path_length[slot];
  std::sort(crossings.begin(), crossings.end(), [](const Crossing& p, const Crossing& q) {
    return p.segment != q.segment ? p.segment < q.segment : p.fraction < q.fraction;
  });
  struct Node {
    ai::segment_record record;
    bool curved;
    int first_id, ids;  // its crossings: ids of crossings[first_id .. first_id + ids)
  };
  std::vector<Node> nodes;
  std::vector<int> node_ids;
  const uvec start = at(data[0], 0);
  nodes.push_back({{start[0], start[1], start[2], 0, 0, 0}, false, 0, 0});
  std::size_t c = 0;
  for (int k = 1; k <= n; ++k) {
    const bool small = curved[k] != 0;
    const uvec E = end_of(data[k], small);
    auto record_to = [&](const uvec& x) {
      return small ? ai::segment_record{data[k][0], data[k][1], data[k][2], x[0], x[1], x[2]}
                   : ai::segment_record{x[0], x[1], x[2], 0, 0, 0};
    };
    Node end_node{data[k], small, 0, 0};
    while (c < crossings.size() && crossings[c].segment == k) {
      // Crossings at one point make one node; those at the segment's end join its end.
      const uvec x = crossings[c].point;
      if (same(x, E)) {
        end_node.first_id = static_cast<int>(node_ids.size());
        for (; c < crossings.size() && crossings[c].segment == k; ++c, ++end_node.ids)
          node_ids.push_back(crossings[c].id);
        break;
      }
      Node node{record_to(x), small, static_cast<int>(node_ids.size()), 0};
      for (; c < crossings.size() && crossings[c].segment == k && coincide(crossings[c].point, x); ++c, ++node.ids)
        node_ids.push_back(crossings[c].id);
      nodes.push_back(node);
    }
    nodes.push_back(end_node);
  }
  // Visits 0 .. m-1 (the last node is the start again); the stretch from visit v runs
  // along the segment of node v + 1.
  const int m = static_cast<int>(nodes.size()) - 1;
  if (m < 1) return;
  int id_count = 0;
  for (int i : node_ids) id_count = std::max(id_count, i + 1);
  std::vector<int> first_visit(id_count, -1), partner(m, -1);
  for (int v = 0; v <= m; ++v) {
    const int visit = v == m ? 0 : v;
    for (int q = 0; q < nodes[v].ids; ++q) {
      const int id = node_ids[nodes[v].first_id + q];
      if (first_visit[id] < 0) {
        first_visit[id] = visit;
      } else if (first_visit[id] != visit && partner[visit] < 0 && partner[first_visit[id]] < 0) {
        // (At a point where more than two stretches meet, one pair is swapped.)
        partner[visit] = first_visit[id];
        partner[first_visit[id]] = visit;
      }
    }
  }
  std::vector<unsigned char> used(m, 0);
  for (int w0 = 0; w0 < m; ++w0) {
    if (used[w0]) continue;
    Loop loop;
    const uvec p = end_of(nodes[w0].record, nodes[w0].curved);
    loop.records.push_back({p[0], p[1], p[2], 0, 0, 0});
    loop.curved.push_back(0);
    for (int w = w0; !used[w];) {
      used[w] = 1;
      loop.records.push_back(nodes[w + 1].record);
      loop.curved.push_back(nodes[w + 1].curved);
      const int v = (w + 1) % m;
      w = partner[v] >= 0 ? partner[v] : v;
    }
    if (loop.records.size() > 1) loops.push_back(std::move(loop));
  }
}

// Fills a self-crossing outline as the map plane fills it whole (nonzero winding): it is
// split into simple loops, and a loop is kept when the winding on one of its sides is 0,
// so that the kept loops bound the filled region; each is clipped as a simple outline and
// all go into one compound path, whose even-odd fill then gives that region.
void clip_self_crossing(int source, int work, std::vector<Crossing>& crossings) {
  ai::State& page = ai::state();
  static std::vector<Loop> loops;
  loops.clear();
  split_loops(source, crossings, loops);
  const int count = static_cast<int>(loops.size());
  auto put = [&](int slot, const Loop& loop) {
    const int length = static_cast<int>(loop.records.size()) - 1;
    for (int k = 0; k <= length; ++k) ai::put_record(slot, k, loop.records[k], loop.curved[k] != 0);
    page.ai_path_length[slot] = length;
    page.ai_path_closed[slot] = true;
    page.ai_path_stroked[slot] = false;
    page.ai_path_filled[slot] = true;
  };
  // The sense of each loop about its area, a point on it, and a ball that holds the loop
  // (when it is smaller than a hemisphere, it holds the loop's area too: a point outside
  // it needs no further test).
  std::vector<int> sense(count);
  std::vector<uvec> on_loop(count), centre(count);
  std::vector<double> reach(count);
  const int slot = ai::DFind_Free_Path_Slot();
  ai::take_slot(slot, 5);
  for (int i = 0; i < count; ++i) {
    const Loop& loop = loops[i];
    put(slot, loop);
    sense[i] = runs_clockwise(slot) ? -1 : 1;
    Arc arc;
    const uvec P = at(loop.records[0], 0);
    on_loop[i] = arc_of(loop.records[1], loop.curved[1] != 0, P, arc) ? arc_point(arc, 0.5 * (arc.a + arc.b)) : P;
    uvec sum{0, 0, 0};
    for (std::size_t k = 0; k < loop.records.size(); ++k) sum = plus(sum, end_of(loop.records[k], loop.curved[k] != 0));
    centre[i] = DVec_Length(sum) > 0.0 ? unit(sum) : P;
    reach[i] = 0.0;
    uvec Q = P;
    for (std::size_t k = 1; k < loop.records.size(); ++k) {
      const uvec E = end_of(loop.records[k], loop.curved[k] != 0);
      reach[i] = std::max(reach[i], DVec_Length(minus(E, centre[i])));
      if (loop.curved[k] && arc_of(loop.records[k], true, Q, arc)) reach[i] = 2.0;  // no bound taken
      Q = E;
    }
  }
  std::vector<int> winding(count, 0);
  for (int j = 0; j < count; ++j) {
    const bool bounded = reach[j] < 1.4;  // a chord of less than 81 degrees
    bool loaded = false;
    for (int i = 0; i < count; ++i) {
      if (i == j || (bounded && DVec_Length(minus(on_loop[i], centre[j])) > reach[j])) continue;
      if (!loaded) put(slot, loops[j]);
      loaded = true;
      if (left_of(slot, on_loop[i]) == (sense[j] > 0)) winding[i] += sense[j];
    }
  }
  ai::free_slot(slot);
  DProcess_L4_Paths();
  ai::DBegin_Compound_Path();
  for (int i = 0; i < count; ++i) {
    if (winding[i] != 0 && winding[i] + sense[i] != 0) continue;
    const int loop_slot = ai::DFind_Free_Path_Slot();
    ai::take_slot(loop_slot, 5);
    put(loop_slot, loops[i]);
    Refiner refiner(work, work_arrays);
    refine(loop_slot, refiner);
    const int n = refiner.count();
    clip_area(loop_slot, work, n, area_of(loop_slot, n), false);
    if (page.ai_path_level[loop_slot] == 5) ai::free_slot(loop_slot);
    DProcess_L4_Paths();
  }
  ai::DEnd_Compound_Path();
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
  static std::vector<Crossing> crossings;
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
      if (!same(start, last) && !antipodal(start, last) && n_source < page.ai_segment_limit) {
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

    if (!page.ai_path_filled[source]) {
      stroke_only(source, work, n, stay_inside);
    } else {
      Area kind = area_of(source, n);
      // An outline that crosses itself has no one side; unless it stays as it is, it is
      // split into simple loops first.
      if (kind != Area::as_it_is && (self_crossings(source, crossings), !crossings.empty())) {
        clip_self_crossing(source, work, crossings);
        if (page.ai_path_stroked[source]) {
          Refiner again(work, work_arrays);
          bool inside_all = refine(source, again);
          stroke_only(source, work, again.count(), inside_all);
        }
      } else {
        clip_area(source, work, n, kind, closure);
      }
    }
    ai::free_slot(work);
    if (page.ai_path_level[source] == 5) ai::free_slot(source);
    DProcess_L4_Paths();
  }
}

}  // namespace mp
