// Fault-kind symbols beside a trace: tick, box, triangles and strike-slip hooks.
#include <cmath>
#include <string_view>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "map_tools/mt.h"
#include "map_tools/symbol_paths.h"

namespace mt {

// Draws one symbol at (x, y) in plane coordinates. The unit vector u points along azimuth, in
// radians counterclockwise from +x, and w is u turned a further quarter turn counterclockwise.
// Each shape is built from these two, starting at b, which lies offset along u from the anchor. A
// level outside 1 to 3 or an unknown style, a blank included, goes to ai::fatal.
void DDipTick_in_Plane(int level, double x, double y, double azimuth, char style, double size,
                       double offset) {
  if (level < 1 || level > 3)
    ai::fatal(fio::format("(' ERROR: Illegal level = ',I2,' for DDipTick_in_Plane.')", level));
  double c = size, o = offset;
  // On level 3 size and offset grow with the map's scale denominator; on levels 1 and 2 they are
  // used as given.
  if (level == 3) {
    const double k = 0.0003527777 * mp::state().mp_scale_denominator;
    c *= k;
    o *= k;
  }
  const double ux = std::cos(azimuth), uy = std::sin(azimuth);
  const double wx = -uy, wy = ux;
  const double bx = x + o * ux, by = y + o * uy;
  const Plane_Path p{level};
  switch (style) {
    case 'D': {
      // A square of side c: the side through b is centred on it, and the rest extends along u.
      const double x1 = bx - 0.5 * c * wx, y1 = by - 0.5 * c * wy;
      const double x2 = x1 + c * ux, y2 = y1 + c * uy;
      const double x3 = x2 + c * wx, y3 = y2 + c * wy;
      const double x4 = x3 - c * ux, y4 = y3 - c * uy;
      p.move(x1, y1);
      p.line(x2, y2);
      p.line(x3, y3);
      p.line(x4, y4);
      p.line(x1, y1);
      p.end(true, false, true);
      break;
    }
    case 'L':
    case 'R': {
      // L hooks with (u - w), R with (u + w); the second hook is the first turned a half turn
      // about the anchor point.
      const double sg = style == 'L' ? -1.0 : 1.0;
      const double dx = ux + sg * wx, dy = uy + sg * wy;
      // With azimuth 0, c = 1 and b at the origin, R runs from (0.5, 0.5) to (0.5, -0.5), and its
      // barb ends at (0.7, -0.3).
      const double x1 = bx + 0.5 * c * dx, y1 = by + 0.5 * c * dy;
      const double x2 = x1 - sg * c * wx, y2 = y1 - sg * c * wy;
      p.move(x1, y1);
      p.line(x2, y2);
      p.line(x2 + 0.2 * c * dx, y2 + 0.2 * c * dy);
      p.end(false, true, false);
      // Measured from the anchor and not from b, so the offset is taken backwards and the two
      // hooks stay on opposite sides of the trace.
      const double q1x = x - o * ux - 0.5 * c * dx, q1y = y - o * uy - 0.5 * c * dy;
      const double q2x = q1x + sg * c * wx, q2y = q1y + sg * c * wy;
      p.move(q1x, q1y);
      p.line(q2x, q2y);
      p.line(q2x - 0.2 * c * dx, q2y - 0.2 * c * dy);
      p.end(false, true, false);
      break;
    }
    case 'N':
      p.move(bx, by);
      p.line(bx + c * ux, by + c * uy);
      p.end(false, true, false);
      break;
    case 'T':
    case 'P':
    case 'S': {
      const bool open_triangle = style == 'T';
      // Half the base is 0.577 c, about c times tan 30 degrees, which with height c makes the
      // triangle equilateral.
      p.move(bx - 0.577 * c * wx, by - 0.577 * c * wy);
      p.line(bx + c * ux, by + c * uy);
      p.line(bx + 0.577 * c * wx, by + 0.577 * c * wy);
      p.line(bx - 0.577 * c * wx, by - 0.577 * c * wy);
      p.end(true, open_triangle, !open_triangle);
      break;
    }
    default:
      ai::fatal(fio::format("(' ERROR: Illegal style_byte (',A,') to DDipTick_in_Plane.')",
                            std::string_view(&style, 1)));
  }
}

// Spherical counterpart of DDipTick_in_Plane, with each corner reached by travel() from an earlier
// one along a bearing given relative to azimuth. A blank style draws nothing, and an unknown one
// is reported on the console and skipped rather than passed to ai::fatal.
void DDipTick_on_Sphere(const mp::uvec& point, double azimuth, char style, double size,
                        double offset) {
  constexpr double pi = 3.14159265358979, quarter = 0.7853981633974475, half = 1.5707963267949;
  if (style == ' ') return;
  if (style != 'D' && style != 'L' && style != 'R' && style != 'N' && style != 'T' &&
      style != 'P' && style != 'S') {
    con::write("(' ERROR: Illegal style_byte (',A,') to DDipTick_on_Sphere.')",
               std::string_view(&style, 1));
    con::write("(' No dip tick or movement sense will be displayed for this fault.')");
    return;
  }
  const mp::State& m = mp::state();
  // Dividing by the radius in metres turns lengths into arcs in radians. The scale factor is taken
  // at this point, so the conversion has to be redone for each symbol.
  const double s =
      m.mp_scale_denominator * mp::DInverse_Scale_Factor(point) * 0.0003527777 / m.mp_radius_meters;
  const double c = size * s, o = offset * s, a = azimuth;
  const mp::uvec b = travel(a, point, o);
  switch (style) {
    case 'D': {
      const mp::uvec q1 = travel(a + half, b, 0.5 * c);
      const mp::uvec q2 = travel(a, q1, c);
      const mp::uvec q3 = travel(a - half, q2, c);
      const mp::uvec q4 = travel(a + pi, q3, c);
      sphere_path({q1, q2, q3, q4, q1}, true, false, true);
      break;
    }
    case 'L':
    case 'R': {
      // The sign is the reverse of sg in the plane version, since here it turns a bearing instead
      // of multiplying w.
      const double sg = style == 'L' ? 1.0 : -1.0;
      // 0.707 c is half the diagonal of a square of side c, which puts the hook's ends c apart;
      // the barb's 0.283 c is the plane version's 0.2 c times the square root of 2.
      const mp::uvec y2 = travel(a - sg * quarter, b, 0.707 * c);
      sphere_path({travel(a + sg * quarter, b, 0.707 * c), y2,
                   travel(a + sg * quarter, y2, 0.283 * c)},
                  false, true, false);
      const mp::uvec bb = travel(a + pi, point, o);
      // Both bearings are those of the first hook plus pi: for L, 5 quarters is pi + quarter and 3
      // quarters is pi - quarter.
      const double back = style == 'L' ? 5.0 * quarter : 3.0 * quarter;
      const double turn = style == 'L' ? 3.0 * quarter : 5.0 * quarter;
      const mp::uvec z2 = travel(a + turn, bb, 0.707 * c);
      sphere_path({travel(a + back, bb, 0.707 * c), z2, travel(a + back, z2, 0.283 * c)}, false,
                  true, false);
      break;
    }
    case 'N':
      sphere_path({b, travel(a, b, c)}, false, true, false);
      break;
    // Only T, P and S get here, because the style check above has returned for anything else.
    default: {
      const bool open_triangle = style == 'T';
      const mp::uvec t1 = travel(a + half, b, 0.577 * c);
      sphere_path({t1, travel(a, b, c), travel(a - half, b, 0.577 * c), t1}, true, open_triangle,
                  !open_triangle);
      break;
    }
  }
}

}  // namespace mt
