// Arrows: straight ones on the page or map plane, great-circle ones on the sphere.
#include <algorithm>
#include <cmath>

#include "ai_writer/ai.h"
#include "map_tools/mt.h"
#include "map_tools/symbol_paths.h"

namespace mt {

namespace {

constexpr double two_pi = 6.28318530717958;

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

// kind picks the route along the great circle, and a is the angle swept: 1 the short arc, 2 the
// long way round, 3 a full turn plus the short arc, 4 a full turn plus the long way.
void DVector_on_Sphere(const mp::uvec& from, const mp::uvec& to, int kind) {
  if (kind < 1 || kind > 4)
    ai::fatal(fio::format("(' ERROR: Illegal kind = ',I2,' for DVector_on_Sphere.')", kind));
  if (from == to) {
    if (kind == 1) return;
    ai::fatal(" ERROR: Great circle from point to itself is nonunique.");
  }
  ai::DBegin_Group();
  mp::DNew_L45_Path(5, from);
  mp::uvec p{0, 0, 0};
  double a = 0;
  switch (kind) {
    case 1:
      mp::DGreat_To_L45(to);
      a = mp::DArc(from, to);
      break;
    case 2:
      mp::DCross(to, from, p);
      mp::DMake_Uvec(p, p);
      mp::DSmall_To_L45(p, to);
      a = two_pi - mp::DArc(from, to);
      break;
    case 3:
      mp::DCross(from, to, p);
      mp::DMake_Uvec(p, p);
      // Ending first at the start point makes the full turn; the second call then carries on to
      // the tip.
      mp::DSmall_To_L45(p, from);
      mp::DSmall_To_L45(p, to);
      a = mp::DArc(from, to) + two_pi;
      break;
    default:
      mp::DCross(to, from, p);
      mp::DMake_Uvec(p, p);
      mp::DSmall_To_L45(p, from);
      mp::DSmall_To_L45(p, to);
      a = 12.56637061435916 - mp::DArc(from, to);
      break;
  }
  mp::DEnd_L45_Path(false, true, false);

  // Same head proportions as in the plane: 0.1795 is the barb length for offsets of 1/6 and 1/15,
  // and 0.3805 is the angle whose tangent is 0.4. Sweeps above half a turn no longer enlarge the
  // head.
  const double h = 0.1795 * std::min(a, 3.14159);
  double b = mp::DRelative_Compass(to, from);
  // The compass bearing looks back along the short arc, but these two kinds reach the tip from the
  // opposite side.
  if (kind == 2 || kind == 4) b += 3.14159265358979;
  mp::uvec pole, s1, s2;
  mp::DTravel(b + 0.3805, to, h, pole, s1);
  mp::DTravel(b + 0.3805 - 0.761, to, h, pole, s2);
  mp::DNew_L45_Path(5, s1);
  mp::DGreat_To_L45(to);
  mp::DGreat_To_L45(s2);
  mp::DEnd_L45_Path(false, true, false);

  // A bar across the tail marks arrows that sweep more than a full turn. p is normal to the
  // circle, so the two ends lie on either side of it.
  if (kind >= 3) {
    const double t = 0.0666667 * std::min(a, 3.14159);
    mp::uvec t1{from[0] + t * p[0], from[1] + t * p[1], from[2] + t * p[2]};
    mp::uvec t2{from[0] - t * p[0], from[1] - t * p[1], from[2] - t * p[2]};
    mp::DMake_Uvec(t1, t1);
    mp::DMake_Uvec(t2, t2);
    mp::DNew_L45_Path(5, t1);
    mp::DGreat_To_L45(t2);
    mp::DEnd_L45_Path(false, true, false);
  }
  ai::DEnd_Group();
}

void DVelocity_on_Sphere(const mp::uvec& point, double v_south, double v_east, double scale,
                         bool use_map_factor) {
  double s = scale;
  if (use_map_factor) s *= mp::DInverse_Scale_Factor(point);
  if (s == 0.0 || (v_south == 0.0 && v_east == 0.0)) return;
  const double a = s * std::sqrt(v_south * v_south + v_east * v_east) / mp::state().mp_radius_meters;
  const double abs_a = std::fabs(a);
  int kind;
  // The tip alone cannot tell how far the arrow went, so the sweep selects the kind: 4 radians
  // gives 2, and 7 radians, 0.717 past a full turn, gives 3.
  if (abs_a < 3.14159265358979)
    kind = 1;
  else if (abs_a < two_pi)
    kind = 2;
  else
    kind = std::fmod(abs_a, two_pi) < 3.14159265358979 ? 3 : 4;
  const double azimuth = std::atan2(v_east, -v_south);
  mp::uvec pole, tip;
  mp::DTravel(azimuth, point, a, pole, tip);
  DVector_on_Sphere(point, tip, kind);
}

}  // namespace mt
