// Arrows: straight ones on the page or map plane, great-circle ones on the sphere.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "ai_writer/ai.h"
#include "map_tools/mt.h"
#include "map_tools/symbol_paths.h"

namespace mt {

namespace {

constexpr double two_pi = 6.28318530717958;
constexpr double full_turn = 6.283185307179586;

// A stroke of an arrow on the sphere: the great-circle arc that leaves `start` toward
// `toward` (a unit vector at right angles to it) and runs `length` radians, up to four
// turns, to `end`.
struct Stroke {
  mp::uvec start, toward, end;
  double length;
  mp::uvec at(double t) const {
    if (t >= length) return end;
    if (t <= 0.0) return start;
    const double c = std::cos(t), s = std::sin(t);
    return {start[0] * c + toward[0] * s, start[1] * c + toward[1] * s, start[2] * c + toward[2] * s};
  }
};

// The stroke from `start` turning right-handed about `pole` for `length` to `end`; none when
// the pole gives no direction at the start.
std::optional<Stroke> stroke_about(const mp::uvec& start, const mp::uvec& pole, double length,
                                   const mp::uvec& end) {
  mp::uvec d;
  mp::DCross(pole, start, d);
  if (mp::DVec_Length(d) == 0.0) return std::nullopt;
  mp::DMake_Uvec(d, d);
  return Stroke{start, d, end, length};
}

// The short great-circle stroke from a to b.
std::optional<Stroke> stroke_between(const mp::uvec& a, const mp::uvec& b) {
  mp::uvec n;
  mp::DCross(a, b, n);
  if (mp::DVec_Length(n) == 0.0) return std::nullopt;
  mp::DMake_Uvec(n, n);
  return stroke_about(a, n, mp::DArc(a, b), b);
}

// Parameters t in (0, length) where v . s.at(t) = m. A circle that only touches the level
// adds nothing: the point test decides that one point.
void levels_met(const Stroke& s, const mp::uvec& v, double m, std::vector<double>& out) {
  const double c = mp::DDot(v, s.start), sn = mp::DDot(v, s.toward);
  const double r = std::hypot(c, sn);
  if (!(r > std::fabs(m))) return;
  const double phi = std::atan2(sn, c), delta = std::acos(m / r);
  for (double t0 : {phi - delta, phi + delta})
    for (double t = t0 - full_turn; t < s.length; t += full_turn)
      if (t > 0.0) out.push_back(t);
}

bool kept(const mp::uvec& p) { return mp::DRind_Status(p) != 'O'; }

// The stroke cut where it meets a rind wall or a wall's reference plane, so that the pieces
// between lie wholly on one side of the rind: their ends (0, the cuts, length) and whether
// each piece is seen, tested at its middle.
struct Pieces {
  std::vector<double> ends;
  std::vector<unsigned char> seen;
};

void cut_at_rind(const Stroke& s, Pieces& p) {
  p.ends.assign(1, 0.0);
  const mp::State& m = mp::state();
  for (const mp::rind_wall* w : {&m.mp_rind_1, &m.mp_rind_2, &m.mp_rind_3, &m.mp_rind_4}) {
    if (!w->active) continue;
    levels_met(s, w->pole, w->maxdot, p.ends);
    levels_met(s, w->reference, 0.0, p.ends);
  }
  std::sort(p.ends.begin() + 1, p.ends.end());
  p.ends.erase(std::unique(p.ends.begin(), p.ends.end()), p.ends.end());
  p.ends.push_back(s.length);
  p.seen.resize(p.ends.size() - 1);
  for (std::size_t i = 0; i + 1 < p.ends.size(); ++i)
    p.seen[i] = kept(s.at(0.5 * (p.ends[i] + p.ends[i + 1])));
}

// True when the whole stroke lies inside the rind and the line road keeps it as one arc.
bool wholly_seen(const Stroke& s) {
  static Pieces p;  // reused: every arrow asks this of its strokes
  cut_at_rind(s, p);
  return kept(s.start) && kept(s.end) && std::all_of(p.seen.begin(), p.seen.end(), [](unsigned char c) { return c; });
}

// From a cut at t toward `inner` (the middle of the piece beside it that is seen), the
// first parameter whose point the rind keeps: the cut itself lies on a wall, and rounding
// alone would put it on one side or the other.
double settle(const Stroke& s, double t, double inner) {
  if (kept(s.at(t))) return t;
  const double span = inner - t;
  for (double e = 1e-12; e < std::fabs(span); e *= 2) {
    const double u = t + std::copysign(e, span);
    if (kept(s.at(u))) return u;
  }
  return inner;
}

// Longest arc a stroke cut at the rind is drawn in: well within half a turn, where a
// great-circle arc is defined by its ends.
constexpr double longest_piece = 1.5707963267949;

// Draws the strokes end to start as level-5 paths of the parts the rind keeps, each cut
// short of where it leaves the rind, so that the line road drops nothing that is seen.
void draw_seen(std::initializer_list<Stroke> strokes) {
  bool open = false;
  static Pieces p;
  for (const Stroke& s : strokes) {
    cut_at_rind(s, p);
    const std::size_t n = p.seen.size();
    for (std::size_t i = 0; i < n;) {
      if (!p.seen[i]) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j + 1 < n && p.seen[j + 1]) ++j;
      const double first_middle = 0.5 * (p.ends[i] + p.ends[i + 1]);
      const double last_middle = 0.5 * (p.ends[j] + p.ends[j + 1]);
      double a = p.ends[i];
      if (!(open && a == 0.0)) {
        if (open) mp::DEnd_L45_Path(false, true, false);
        open = false;
        a = settle(s, a, first_middle);
      }
      const double b = settle(s, p.ends[j + 1], last_middle);
      if (!open && b > a) {
        mp::DNew_L45_Path(5, s.at(a));
        open = true;
      }
      if (open) {
        const int pieces = std::max(1, static_cast<int>(std::ceil((b - a) / longest_piece)));
        for (int k = 1; k < pieces; ++k) mp::DGreat_To_L45(s.at(a + (b - a) * k / pieces));
        mp::DGreat_To_L45(s.at(b));
        if (b < s.length) {
          mp::DEnd_L45_Path(false, true, false);
          open = false;
        }
      }
      i = j + 1;
    }
  }
  if (open) mp::DEnd_L45_Path(false, true, false);
}

// The arrow with its shaft about `pole` (right-handed, from the tail) for the arc length a.
void draw_arrow(const mp::uvec& from, const mp::uvec& to, int kind, const mp::uvec& pole, double a) {
  ai::DBegin_Group();
  // A short shaft that the rind keeps whole stays the one arc it is; a shaft that wraps
  // round the globe, or leaves the rind, is drawn as the arcs the rind shows.
  const std::optional<Stroke> shaft = stroke_about(from, pole, a, to);
  if (kind == 1 && (!shaft || wholly_seen(*shaft))) {
    mp::DNew_L45_Path(5, from);
    mp::DGreat_To_L45(to);
    mp::DEnd_L45_Path(false, true, false);
  } else {
    draw_seen({*shaft});
  }

  // Head: back from the tip along the shaft as it arrives there (for a wrapped shaft, from
  // its pole: the tip may lie on or beside the tail, which then gives no direction).
  const double h = 0.1795 * std::min(a, 3.14159);
  double b;
  if (kind == 1) {
    b = mp::DRelative_Compass(to, from);
  } else {
    mp::uvec ahead;
    mp::DCross(pole, to, ahead);
    b = mp::DRelative_Compass(to, {-ahead[0], -ahead[1], -ahead[2]});
  }
  const mp::uvec s1 = travel(b + 0.3805, to, h), s2 = travel(b + 0.3805 - 0.761, to, h);
  const std::optional<Stroke> h1 = stroke_between(s1, to), h2 = stroke_between(to, s2);
  if (!h1 || !h2 || (wholly_seen(*h1) && wholly_seen(*h2)))
    sphere_path({s1, to, s2}, false, true, false);
  else
    draw_seen({*h1, *h2});

  if (kind >= 3) {
    const double t = 0.0666667 * std::min(a, 3.14159);
    mp::uvec t1{from[0] + t * pole[0], from[1] + t * pole[1], from[2] + t * pole[2]};
    mp::uvec t2{from[0] - t * pole[0], from[1] - t * pole[1], from[2] - t * pole[2]};
    mp::DMake_Uvec(t1, t1);
    mp::DMake_Uvec(t2, t2);
    const std::optional<Stroke> tick = stroke_between(t1, t2);
    if (!tick || wholly_seen(*tick))
      sphere_path({t1, t2}, false, true, false);
    else
      draw_seen({*tick});
  }
  ai::DEnd_Group();
}

}  // namespace

// The head is a second open path through the tip. Its barbs start a sixth of the length back and a
// fifteenth to either side, so it scales with the arrow: from (0,0) to (6,0) they start at (5,0.4)
// and (5,-0.4).
void DVector_in_Plane(int level, double x1, double y1, double x2, double y2) {
  if (level < 1 || level > 3)
    ai::fatal(fio::format("(' ERROR: Illegal level = ',I2,' for DVector_in_Plane.')", level));
  const Plane_Path p{level};
  ai::DBegin_Group();
  p.move(x1, y1);
  p.line(x2, y2);
  p.end(false, true, false);
  const double dx = x2 - x1, dy = y2 - y1;
  p.move(x2 - 0.1666667 * dx - 0.0666667 * dy, y2 - 0.1666667 * dy + 0.0666667 * dx);
  p.line(x2, y2);
  p.line(x2 - 0.1666667 * dx + 0.0666667 * dy, y2 - 0.1666667 * dy - 0.0666667 * dx);
  p.end(false, true, false);
  ai::DEnd_Group();
}

void DVector_on_Sphere(const mp::uvec& from, const mp::uvec& to, int kind) {
  if (kind < 1 || kind > 4)
    ai::fatal(fio::format("(' ERROR: Illegal kind = ',I2,' for DVector_on_Sphere.')", kind));
  if (from == to) {
    if (kind == 1) return;
    ai::fatal(" ERROR: Great circle from point to itself is nonunique.");
  }
  // The pole about which the shaft turns from the tail, and its arc length.
  mp::uvec p{0, 0, 0};
  if (kind == 3 || kind == 1) mp::DCross(from, to, p);
  else mp::DCross(to, from, p);
  if (kind > 1 || mp::DVec_Length(p) > 0.0) mp::DMake_Uvec(p, p);
  const double arc = mp::DArc(from, to);
  const double a = kind == 1 ? arc : kind == 2 ? two_pi - arc : kind == 3 ? arc + two_pi : 12.56637061435916 - arc;
  draw_arrow(from, to, kind, p, a);
}

void DVelocity_on_Sphere(const mp::uvec& point, double v_south, double v_east, double scale,
                         bool use_map_factor) {
  double s = scale;
  if (use_map_factor) s *= mp::DInverse_Scale_Factor(point);
  if (s == 0.0 || (v_south == 0.0 && v_east == 0.0)) return;
  const double a = s * std::sqrt(v_south * v_south + v_east * v_east) / mp::state().mp_radius_meters;
  const double abs_a = std::fabs(a);
  int kind;
  if (abs_a < 3.14159265358979)
    kind = 1;
  else if (abs_a < two_pi)
    kind = 2;
  else
    kind = std::fmod(abs_a, two_pi) < 3.14159265358979 ? 3 : 4;
  const double azimuth = std::atan2(v_east, -v_south);
  mp::uvec pole, tip;
  mp::DTravel(azimuth, point, a, pole, tip);
  if (point == tip && kind == 1) return;
  // The shaft leaves the tail in the velocity's direction whatever the arc: its pole is that
  // of the travel, not one found from a tip that whole turns may have brought back next to
  // the tail (so a tip on the tail is no longer ambiguous either).
  if (a < 0) pole = {-pole[0], -pole[1], -pole[2]};
  draw_arrow(point, tip, kind, pole, abs_a);
}

}  // namespace mt
