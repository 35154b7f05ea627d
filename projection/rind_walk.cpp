// The sense in which a sphere path runs, and the walk along the rind from one rind
// position to another.
#include <cmath>
#include <vector>

#include "ai_writer/ai.h"
#include "projection/mp_internal.h"

namespace mp {

using namespace detail;

namespace {

uvec at(const ai::segment_record& r, int i) { return {r[i], r[i + 1], r[i + 2]}; }

// One arc of the walk along a wall. A walk that starts or ends at a corner meets arcs of
// no length; as small-circle records those would read as whole circles, so an arc to the
// point the path is at is left out, and one to a point only a rounding residue away is
// bridged by a great-circle arc.
void wall_arc(const uvec& pole, const uvec& to) {
  const uvec& here = state().mp_l45_point;
  if (same(here, to)) return;
  if (coincide(here, to)) DGreat_To_L45(to);
  else DSmall_To_L45(pole, to);
}

double wrap_turn(double t) {
  if (t > pi) t -= two_pi;
  if (t < -pi) t += two_pi;
  return t;
}

}  // namespace

bool DClockways(int slot) {
  const ai::State& page = ai::state();
  int level = page.ai_path_level[slot];
  if (level != 4 && level != 5) {
    con::write("(' ERROR: Wrong path level for argument of DClockways: ',I2)", level);
    con::Traceback();
  }
  int n = page.ai_path_length[slot];
  if (n == 0) fatal(" ERROR: Single-point paths cannot have the DClockways property.");
  const auto& data = page.ai_path_data[slot];
  const auto& curved = page.ai_segment_curved[slot];

  // Headings in and out of every segment, and each segment's own turning. A great-circle
  // segment of zero length (a point repeated on the way down from levels 6 and 7) has no
  // heading and is passed over, as is a small circle about the point it is at.
  struct Turn {
    double in, out, own;
  };
  static std::vector<Turn> turns;
  turns.clear();
  uvec P = at(data[0], 0);
  for (int k = 1; k <= n; ++k) {
    const ai::segment_record& r = data[k];
    if (curved[k]) {
      uvec Q = at(r, 0), E = at(r, 3);
      double radius = std::atan2(DVec_Length(cross(Q, E)), DDot(Q, E));
      if (coincide(P, Q) || coincide(P, neg(Q))) {
        // A circle of no size (a parallel at the pole, as a box up to 90 degrees has it)
        // goes nowhere and turns by nothing, though its record reads as a whole turn.
        P = E;
        continue;
      }
      if (!same(E, P)) {
        double X = DRelative_Compass(Q, P), Z = DRelative_Compass(Q, E);
        double Y = X <= Z ? Z - two_pi : Z;
        turns.push_back({half_pi + DRelative_Compass(P, Q), half_pi + DRelative_Compass(E, Q),
                         std::cos(radius) * (Y - X)});
      } else {
        double h = half_pi + DRelative_Compass(P, Q);
        turns.push_back({h, h, std::cos(radius) * (0.0 - two_pi)});
      }
      P = E;
    } else {
      uvec E = at(r, 0);
      if (same(E, P)) continue;
      uvec m = unit(cross(P, E));
      turns.push_back({half_pi + DRelative_Compass(P, m), half_pi + DRelative_Compass(E, m), 0.0});
      P = E;
    }
  }
  if (turns.empty()) fatal(" ERROR: Single-point paths cannot have the DClockways property.");
  double sum = 0.0;
  std::size_t count = turns.size();
  for (std::size_t i = 0; i < count; ++i) {
    sum += turns[i].own;
    sum += wrap_turn(turns[(i + 1) % count].in - turns[i].out);
  }
  return sum > 0.0;
}

namespace {

// The walk of DTrace_Rind_Side; with `lap` it goes once round the whole rind, from and
// to one place.
void walk(double from_position, bool decreasing, const uvec& to_point, double to_position, bool lap) {
  const State& s = state();
  auto side_of = [](double position) {
    int side = static_cast<int>(position);
    return std::min(4, std::max(1, side));
  };
  int s1 = side_of(from_position), s2 = side_of(to_position);
  double f1 = from_position - s1, f2 = to_position - s2;
  auto link = [&](int side, bool end) { return s.mp_rind_corner_link[corner_index(side, end)]; };
  auto pole_of = [&](int side) {
    const uvec& p = side_wall(side).pole;
    return decreasing ? p : neg(p);
  };
  const bool whole_side = link(s1, false) == 0 || link(s1, true) == 0;
  if (lap && whole_side) {
    // Round a side that is a whole circle: one record back to the point it starts from.
    const uvec& here = s.mp_l45_point;
    if (!same(here, to_point) && !antipodal(here, to_point)) DGreat_To_L45(to_point);
    DSmall_To_L45(pole_of(s1), to_point);
    return;
  }
  if (!lap && s1 == s2 && (whole_side || (decreasing && f2 < f1) || (!decreasing && f1 < f2))) {
    wall_arc(pole_of(s1), to_point);
    return;
  }
  int e = s1;
  for (int step = 1; step <= 5; ++step) {
    if (step > 1 && e == s2) {
      wall_arc(pole_of(e), to_point);
      return;
    }
    bool end = !decreasing;
    const uvec& corner = s.mp_rind_corner[corner_index(e, end)];
    wall_arc(pole_of(e), corner);
    int next = link(e, end);
    if (next == 0) {
      // The rind does not go on from this corner: close the gap along a great circle
      // rather than stop the run.
      const uvec& here = s.mp_l45_point;
      if (!same(here, to_point) && !antipodal(here, to_point)) DGreat_To_L45(to_point);
      return;
    }
    e = next;
  }
}

}  // namespace

void DTrace_Rind_Side(double from_position, bool decreasing, const uvec& to_point,
                      double to_position) {
  if (from_position == to_position) return;
  walk(from_position, decreasing, to_point, to_position, false);
}

namespace detail {

void rind_lap(double position, bool decreasing, const uvec& to_point) {
  walk(position, decreasing, to_point, position, true);
}

}  // namespace detail

}  // namespace mp
