// Element search on finite-element grids: what each grid must learn once (neighbours,
// centres, areas), and the walks from element to element toward a point.
#include <algorithm>
#include <cmath>
#include <string>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/fp.h"
#include "field_plots/vec3.h"
#include "field_plots/fp_contour.h"

namespace fp {

namespace {

using mp::uvec;

// Finds the element of a triangular grid that holds a point, and the point's internal coordinates
// in it. The learning routines run once per grid and yield the centres, neighbours and, on the
// sphere, the areas that the searches take as input. A search starts at the nearest centre or at
// an element the caller gives, computes the coordinates there, and crosses the side opposite a
// negative coordinate until none calls for a move. Spherical coordinates come directly from areas,
// while those of 6-node elements need an iteration because their sides may curve. Nothing is
// stored between calls, so the arrays passed must belong to the same grid.
[[noreturn]] void fatal_i(std::string_view format, int value) {
  con::write(format, value);
  con::Traceback();
}

// The arrays a routine reads must hold element_count elements (and the node numbers must
// name nodes that exist), or it would read beyond them.
void check_count(const char* routine, int element_count, std::size_t have) {
  // The sign is tested first because a negative count would turn into a huge size_t in the cast.
  if (element_count < 0 || static_cast<std::size_t>(element_count) > have) {
    con::write("(' ERROR: element_count = ',I10,' does not fit the grid arrays given to ',A,'.')",
               element_count, routine);
    con::Traceback();
  }
}

template <std::size_t K>
void check_nodes(const char* routine, int element_count, std::span<const std::array<int, K>> nodes,
                 std::size_t node_count) {
  // Testing every node number up front lets the corner lookups of the learning routines index the
  // node list directly.
  for (int e = 1; e <= element_count; ++e)
    for (int n : nodes[e - 1])
      if (n < 1 || static_cast<std::size_t>(n) > node_count) {
        con::write("(' ERROR: Element ',I10,' names node ',I10,', which is not in the node list (',I10,"
                   "' nodes), in ',A,'.')",
                   e, n, static_cast<long long>(node_count), routine);
        con::Traceback();
      }
}

uvec add3(const uvec& a, const uvec& b, const uvec& c) {
  return {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
}
using vec3::cross;
using vec3::sub;

// Side k (1..3) of an element runs from corner side_from(k) to corner side_to(k), 0-based.
constexpr int side_from(int k) { return k % 3; }
// Side 1 runs from corner 1 to 2, side 2 from 2 to 0 and side 3 from 0 to 1, so side k always
// faces corner k - 1 in this 0-based count.
constexpr int side_to(int k) { return (k % 3 + 1) % 3; }

// The neighbour across side k of element e: the first element, searched outward from e's
// own number, that has the same side in the opposite direction (by coordinates).
template <class Corner>
int find_neighbor(int e, int k, int element_count, const Corner& corner) {
  const auto& p = corner(e, side_from(k));
  const auto& q = corner(e, side_to(k));
  // Two elements with the same turning sense run along their shared side in opposite directions,
  // so f must go from q to p. Coordinates are compared exactly: nodes with different numbers at
  // the same place match, but ones that differ in the last digit do not.
  auto same_side = [&](int f) {
    for (int a = 0; a < 3; ++a)
      if (corner(f, a) == q && corner(f, (a + 1) % 3) == p) return true;
    return false;
  };
  // Going both ways, half the count reaches every other element: with 5 elements and e = 1 the
  // order is 2, 5, 3, 4. Close numbers come first, so a grid numbered in sequence is searched
  // quickly, but a side on the grid's edge costs a full pass.
  for (int j = 1; j <= (element_count + 1) / 2; ++j) {
    int f = (e + j - 1) % element_count + 1;
    if (f != e && same_side(f)) return f;
    // In C++ the remainder of a negative number is negative, so the count is added before the
    // second remainder: e = 1 and j = 1 of 5 give -1, then 4, and g = 5.
    int g = ((e - j - 1) % element_count + element_count) % element_count + 1;
    if (g != e && same_side(g)) return g;
  }
  return 0;
}

// A point outside a spherical element by no more than this angle (radians, about 6 um on
// the Earth) lies on its side: a point computed on a side lands either side of it.
constexpr double edge_tolerance = 1e-12;

// Index 0..2 of the smallest coordinate, the first of equal ones.
int smallest_index(double s1, double s2, double s3) {
  int i = 0;
  double m = s1;
  // The strict comparison keeps the earlier index on a tie, which makes the choice of side
  // repeatable.
  if (s2 < m) {
    i = 1;
    m = s2;
  }
  if (s3 < m) i = 2;
  return i;
}

// Newton iteration for the internal coordinates of (x, y) in one curved element, from t1,
// t2: false when the map from internal coordinates to the plane is singular there.
bool newton_s123(const double xs[6], const double ys[6], double x, double y, double& t1, double& t2,
                 double& t3) {
  t3 = 1.0 - t1 - t2;
  int steps = 0, allowance = 3;
  while (steps < allowance) {
    double X = t1 * (2 * t1 - 1) * xs[0] + t2 * (2 * t2 - 1) * xs[1] + t3 * (2 * t3 - 1) * xs[2] +
               4 * (t1 * t2 * xs[3] + t2 * t3 * xs[4] + t3 * t1 * xs[5]);
    double Y = t1 * (2 * t1 - 1) * ys[0] + t2 * (2 * t2 - 1) * ys[1] + t3 * (2 * t3 - 1) * ys[2] +
               4 * (t1 * t2 * ys[3] + t2 * t3 * ys[4] + t3 * t1 * ys[5]);
    double X1 = (4 * t1 - 1) * xs[0] + 4 * t2 * xs[3] + 4 * t3 * xs[5];
    double X2 = (4 * t2 - 1) * xs[1] + 4 * t1 * xs[3] + 4 * t3 * xs[4];
    double X3 = (4 * t3 - 1) * xs[2] + 4 * t2 * xs[4] + 4 * t1 * xs[5];
    double Y1 = (4 * t1 - 1) * ys[0] + 4 * t2 * ys[3] + 4 * t3 * ys[5];
    double Y2 = (4 * t2 - 1) * ys[1] + 4 * t1 * ys[3] + 4 * t3 * ys[4];
    double Y3 = (4 * t3 - 1) * ys[2] + 4 * t2 * ys[4] + 4 * t1 * ys[5];
    double E = X1 * (Y2 - Y3) + X2 * (Y3 - Y1) + X3 * (Y1 - Y2);
    double rx = x - X, ry = y - Y;
    double n1 = (Y2 - Y3) * rx + (X3 - X2) * ry;
    double n2 = (Y3 - Y1) * rx + (X1 - X3) * ry;
    double n3 = (Y1 - Y2) * rx + (X2 - X1) * ry;
    double biggest = std::max({std::fabs(n1), std::fabs(n2), std::fabs(n3)});
    // A nearly singular map is taken as singular rather than letting the quotients overflow.
    if (E == 0.0 || std::fabs(E) * 1e300 < biggest) return false;
    double d1 = n1 / E, d2 = n2 / E, d3 = n3 / E;
    double mean = (d1 + d2 + d3) / 3.0;
    d1 -= mean;
    d2 -= mean;
    d3 -= mean;
    double R = std::max({std::fabs(d1), std::fabs(d2), std::fabs(d3)});
    if (R > 0.1) {
      double f = 0.1 / R;
      d1 *= f;
      d2 *= f;
      d3 *= f;
      ++allowance;
    }
    t1 += d1;
    t2 += d2;
    t3 += d3;
    ++steps;
    if (allowance > 40) break;
    if (t1 < -0.1 || t1 > 1.1 || t2 < -0.1 || t2 > 1.1 || t3 < -0.1 || t3 > 1.1) break;
  }
  return true;
}

// The six node coordinates of a planar element.
void element_xy(int g, std::span<const Six_Nodes> element_nodes, std::span<const Point_xy> node_xy,
                double xs[6], double ys[6]) {
  const Six_Nodes& n = element_nodes[g - 1];
  for (int i = 0; i < 6; ++i) {
    if (n[i] < 1 || static_cast<std::size_t>(n[i]) > node_xy.size())
      fatal_i("(' ERROR: Element ',I10,' names a node that is not in the node list in DLocate_in_6Node_Grid')",
              g);
    xs[i] = node_xy[n[i] - 1][0];
    ys[i] = node_xy[n[i] - 1][1];
  }
}

}  // namespace

void DLearn_Spherical_Triangles(int element_count, std::span<const Tri_Nodes> element_nodes,
                                std::span<const uvec> node_uvecs, bool show_progress,
                                std::vector<double>& element_areas, std::vector<uvec>& element_centers,
                                std::vector<Neighbors>& neighbors) {
  const char* routine = "DLearn_Spherical_Triangles";
  // Both checks come before the outputs are resized, since the loop below indexes without tests.
  check_count(routine, element_count, element_nodes.size());
  check_nodes<3>(routine, element_count, element_nodes, node_uvecs.size());
  if (show_progress) con::write("(' Learning the spherical triangles...')");
  element_areas.assign(static_cast<std::size_t>(element_count), 0.0);
  element_centers.assign(static_cast<std::size_t>(element_count), uvec{0, 0, 0});
  neighbors.assign(static_cast<std::size_t>(element_count), Neighbors{0, 0, 0});
  auto corner = [&](int e, int i) -> const uvec& { return node_uvecs[element_nodes[e - 1][i] - 1]; };
  for (int e = 1; e <= element_count; ++e) {
    const uvec &u1 = corner(e, 0), &u2 = corner(e, 1), &u3 = corner(e, 2);
    // Half the length of the cross product of two sides. For the nodes (1,0,0), (0,1,0), (0,0,1)
    // the product is (1,1,1) and the area 0.866. A length has no sign, so a clockwise element is
    // not noticed here.
    element_areas[e - 1] = 0.5 * mp::DVec_Length(cross(sub(u2, u1), sub(u3, u2)));
    uvec mean = add3(u1, u2, u3);
    mean = {mean[0] / 3.0, mean[1] / 3.0, mean[2] / 3.0};
    // The mean of the corners lies inside the sphere; it is scaled to unit length because the
    // searches use its dot products as cosines.
    mp::DMake_Uvec(mean, element_centers[e - 1]);
    for (int k = 1; k <= 3; ++k) {
      neighbors[e - 1][k - 1] = find_neighbor(e, k, element_count, corner);
    }
    if (show_progress) con::write("('+Learning the spherical triangles...',I8)", e);
  }
  if (show_progress) con::write("('+Learning the spherical triangles...DONE      ')");
}

void DLearn_Planar_6Node_Grid(int element_count, std::span<const Six_Nodes> element_nodes,
                              std::span<const Point_xy> node_xy, bool show_progress,
                              std::vector<Point_xy>& element_centers,
                              std::vector<Neighbors>& neighbors) {
  const char* routine = "DLearn_Planar_6Node_Grid";
  check_count(routine, element_count, element_nodes.size());
  check_nodes<6>(routine, element_count, element_nodes, node_xy.size());
  if (show_progress) con::write("(' Learning the planar grid of 6-node triangles...')");
  element_centers.assign(static_cast<std::size_t>(element_count), Point_xy{0, 0});
  neighbors.assign(static_cast<std::size_t>(element_count), Neighbors{0, 0, 0});
  auto node = [&](int e, int i) -> const Point_xy& { return node_xy[element_nodes[e - 1][i] - 1]; };
  // The point of internal coordinates (0.33333333, 0.33333333, 0.33333334).
  constexpr double w[6] = {-0.1111111122222222,  -0.1111111122222222,  -0.11111110888888881,
                           0.44444443555555557, 0.44444444888888873, 0.44444444888888873};
  for (int e = 1; e <= element_count; ++e) {
    double x = 0, y = 0;
    // The weights are about -1/9 for corners and 4/9 for midsides and add up to 1. With straight
    // sides and centred midsides this is the centroid: corner x of 0, 3, 0 and midside x of 1.5,
    // 1.5, 0 give -1/3 + 4/3 = 1.
    for (int i = 0; i < 6; ++i) {
      x += w[i] * node(e, i)[0];
      y += w[i] * node(e, i)[1];
    }
    element_centers[e - 1] = {x, y};
    for (int k = 1; k <= 3; ++k) {
      // The search asks only for indices 0 to 2, so sides are matched by their corners and the
      // midside nodes play no part.
      neighbors[e - 1][k - 1] = find_neighbor(e, k, element_count, node);
    }
    if (show_progress) con::write("('+Learning the planar grid of 6-node triangles...',I6)", e);
  }
  if (show_progress) con::write("('+Learning the planar grid of 6-node triangles...DONE    ')");
}

void DDumb_s123(int element, const uvec& point, std::span<const Tri_Nodes> element_nodes,
                std::span<const uvec> node_uvecs, std::span<const uvec> element_centers,
                std::span<const double> element_areas, double& s1, double& s2, double& s3) {
  if (element == 0) ai::fatal(" ERROR: element = 0 in DDumb_s123");
  const std::size_t e = static_cast<std::size_t>(element);
  if (element < 0 || e > element_nodes.size() || e > element_centers.size() || e > element_areas.size())
    fatal_i("(' ERROR: element = ',I10,' is not in the grid in DDumb_s123')", element);
  const Tri_Nodes& n = element_nodes[e - 1];
  for (int k : n)
    if (k < 1 || static_cast<std::size_t>(k) > node_uvecs.size())
      fatal_i("(' ERROR: Element ',I10,' names a node that is not in the node list in DDumb_s123')",
              element);
  const uvec &u1 = node_uvecs[n[0] - 1], &u2 = node_uvecs[n[1] - 1], &u3 = node_uvecs[n[2] - 1];
  const uvec& c = element_centers[e - 1];
  double d = mp::DDot(point, c);
  // At 90 degrees or more the ray through the point does not meet the element's plane in front of
  // the centre. Callers that must not stop here test this dot product first, as
  // DFind_Element_on_Sphere does.
  if (d <= 0.0) ai::fatal(" ERROR: Internal vector >= 90 deg. from element in DDumb_s123");
  double area = element_areas[e - 1];
  // A zero area would divide by zero: the element's nodes are collinear or repeated.
  if (!(area > 0.0))
    fatal_i("(' ERROR: Element ',I10,' has no area in DDumb_s123 (its nodes are repeated or in line)')",
            element);
  // The factor puts pp at the same height along c as corner 1, that is, in the plane through u1
  // perpendicular to c.
  double f = mp::DDot(u1, c) / d;
  uvec pp{f * point[0], f * point[1], f * point[2]};
  // Each coordinate is the signed area of the triangle that pp forms with the opposite side,
  // divided by the element's area; it turns negative once pp crosses that side. For the three axis
  // nodes and a point at the centre, pp is (1/3, 1/3, 1/3) and s1 comes out as 0.2887 / 0.866 =
  // 1/3.
  s1 = 0.5 * mp::DDot(c, cross(sub(u3, u2), sub(pp, u3))) / area;
  s2 = 0.5 * mp::DDot(c, cross(sub(u1, u3), sub(pp, u1))) / area;
  // Taking the last one by subtraction keeps the sum at 1, which DClamp_s123 relies on.
  s3 = 1.0 - s1 - s2;
}

void DClamp_s123(std::array<double, 3>& s) {
  int lo = 0, hi = 0;
  for (int i = 1; i < 3; ++i) {
    if (s[i] < s[lo]) lo = i;
    if (s[i] > s[hi]) hi = i;
  }
  double smallest = s[lo], largest = s[hi];
  if (smallest >= 0.0) return;
  // As the three add up to 1, this difference is the middle coordinate. If it is positive the
  // point goes to an edge: (-0.2, 0.5, 0.7) becomes (0, 0.417, 0.583), the other two being divided
  // by their sum 1.2. Otherwise it goes to a corner: (-0.2, -0.1, 1.3) becomes (0, 0, 1).
  if (1.0 - smallest - largest > 0.0) {
    int j = (lo + 1) % 3, k = (j + 1) % 3;
    s[lo] = 0.0;
    s[j] = s[j] / (1.0 - smallest);
    s[k] = 1.0 - s[j];
  } else {
    s = {0.0, 0.0, 0.0};
    s[hi] = 1.0;
  }
}

void DFind_Element_on_Sphere(const uvec& point, bool fresh_start, int element_count,
                             std::span<const Tri_Nodes> element_nodes, std::span<const uvec> node_uvecs,
                             std::span<const uvec> element_centers, std::span<const double> element_areas,
                             std::span<const Neighbors> neighbors, bool& found, int& element, double& s1,
                             double& s2, double& s3) {
  const char* routine = "DFind_Element_on_Sphere";
  check_count(routine, element_count,
              std::min({element_nodes.size(), element_centers.size(), element_areas.size(), neighbors.size()}));
  found = false;
  int start = element;
  if (!fresh_start && start > element_count)
    fatal_i("(' ERROR: element = ',I10,' is not in the grid in DFind_Element_on_Sphere')", start);
  // A start 90 degrees or more from the point cannot be walked from (DDumb_s123 would stop
  // the run); the search then starts from the nearest element as a fresh one does.
  bool nearest_start = fresh_start || (start >= 1 && mp::DDot(element_centers[start - 1], point) <= 0.0);
  if (fresh_start) {
    s1 = s2 = s3 = 0.0;
    element = 0;
  }
  if (nearest_start) {
    double best = 4.01;
    int nearest = 0;
    for (int e = 1; e <= element_count; ++e) {
      const uvec& c = element_centers[e - 1];
      double dx = c[0] - point[0], dy = c[1] - point[1], dz = c[2] - point[2];
      double d2 = dx * dx + dy * dy + dz * dz;
      if (d2 < best) {
        best = d2;
        nearest = e;
      }
    }
    if (nearest == 0 || mp::DDot(element_centers[nearest - 1], point) < 0.54) return;
    start = nearest;
  }
  // The point is taken to lie in element e, at its internal coordinates clamped onto it.
  auto settle_clamped = [&](int e) {
    std::array<double, 3> s{};
    DDumb_s123(e, point, element_nodes, node_uvecs, element_centers, element_areas, s[0], s[1], s[2]);
    DClamp_s123(s);
    element = e;
    s1 = s[0];
    s2 = s[1];
    s3 = s[2];
    found = true;
  };
  // Each step depends only on the element, so a walk longer than the grid cycles for ever.
  const long long most_visits = static_cast<long long>(element_count) + 3;
  int g = start, before1 = 0, before2 = 0;
  for (long long visit = 1; visit <= most_visits; ++visit) {
    double a, b, c;
    if (g != 0 && mp::DDot(element_centers[g - 1], point) <= 0.0) break;
    DDumb_s123(g, point, element_nodes, node_uvecs, element_centers, element_areas, a, b, c);
    // The most negative coordinate names the side to cross (on a tie, the first of them).
    int i = smallest_index(a, b, c);
    double chosen = i == 0 ? a : (i == 1 ? b : c);
    if (chosen >= 0.0) {
      element = g;
      s1 = a;
      s2 = b;
      s3 = c;
      found = true;
      return;
    }
    int next = neighbors[g - 1][i];
    if (next <= 0) break;
    if (next > element_count)
      fatal_i("(' ERROR: neighbors names element ',I10,' beyond element_count in DFind_Element_on_Sphere')",
              next);
    if (next == before1 || next == before2) {
      // Overlapping or gapped elements: settle on the edge of the one the walk returns to.
      settle_clamped(next);
      return;
    }
    before2 = before1;
    before1 = g;
    g = next;
  }
  // The walk left the grid (across a hole, or on a concave edge) or ran too long: before the
  // point is called outside, every element is asked. The internal coordinates of
  // DDumb_s123 come from a plane that holds only the first corner, so near a side they may
  // err either way by about 1e-4 and cannot tell which side of it the point lies on; here
  // the point's place is judged by the sides' own great circles, and it lies in the element
  // it is deepest in, if that is no more than the edge tolerance outside it.
  int best = 0;
  double deepest = -edge_tolerance;
  for (int e = 1; e <= element_count; ++e) {
    if (!(element_areas[e - 1] > 0.0) || mp::DDot(element_centers[e - 1], point) <= 0.0) continue;
    const Tri_Nodes& n = element_nodes[e - 1];
    double depth = 1;
    for (int k = 0; k < 3; ++k) {
      const uvec& a = node_uvecs[n[side_from(k + 1)] - 1];
      const uvec& b = node_uvecs[n[side_to(k + 1)] - 1];
      const uvec normal = cross(a, b);
      const double length = mp::DVec_Length(normal);
      depth = std::min(depth, length > 0 ? mp::DDot(normal, point) / length : -1.0);
    }
    if (depth > deepest || (best == 0 && depth == deepest)) {
      best = e;
      deepest = depth;
    }
  }
  if (best == 0) return;
  settle_clamped(best);
}

void DLocate_in_6Node_Grid(bool fresh_start, double x, double y, std::span<const Point_xy> element_centers,
                           std::span<const Neighbors> neighbors, std::span<const Six_Nodes> element_nodes,
                           int element_count, std::span<const Point_xy> node_xy, int& element, double& s1,
                           double& s2, double& s3, bool& found) {
  const char* routine = "DLocate_in_6Node_Grid";
  check_count(routine, element_count,
              std::min({element_centers.size(), neighbors.size(), element_nodes.size()}));
  found = false;
  const int entry_element = element;
  const double entry_s1 = s1, entry_s2 = s2, entry_s3 = s3;
  int g;
  double t1, t2;
  if (fresh_start) {
    double best = 3.3e38;
    g = 0;
    for (int e = 1; e <= element_count; ++e) {
      double dx = element_centers[e - 1][0] - x, dy = element_centers[e - 1][1] - y;
      double d2 = dx * dx + dy * dy;
      if (d2 < best) {
        best = d2;
        g = e;
      }
    }
    if (g == 0) {
      element = 0;
      s1 = s2 = s3 = 0.0;
      return;
    }
    t1 = t2 = 0.3333333333333333;
  } else {
    g = element;
    if (g < 1 || g > element_count)
      fatal_i("(' ERROR: element = ',I10,' is not in the grid in DLocate_in_6Node_Grid')", g);
    t1 = s1;
    t2 = s2;
  }
  auto not_found = [&] {
    found = false;
    if (fresh_start) {
      element = 0;
      s1 = s2 = s3 = 0.0;
    } else {
      element = entry_element;
      s1 = entry_s1;
      s2 = entry_s2;
      s3 = entry_s3;
    }
  };
  // Each step after the first depends only on the element: a longer walk cycles.
  const long long most_visits = static_cast<long long>(element_count) + 8;
  int before1 = 0, before2 = 0;
  for (long long visit = 1; visit <= most_visits; ++visit) {
    if (visit >= 9 && g == before2) break;
    double xs[6], ys[6], t3;
    element_xy(g, element_nodes, node_xy, xs, ys);
    // The side to cross; none where the element holds the point, or where its map is
    // singular (the walk stops there too).
    int side = -1;
    if (newton_s123(xs, ys, x, y, t1, t2, t3)) {
      if (t1 <= -0.0003) side = 0;
      else if (t2 <= -0.0003) side = 1;
      else if (t3 <= -0.0003) side = 2;
    }
    if (side < 0) {
      element = g;
      s1 = t1;
      s2 = t2;
      s3 = t3;
      found = true;
      return;
    }
    int next = neighbors[g - 1][side];
    if (next <= 0) break;
    if (next > element_count)
      fatal_i("(' ERROR: neighbors names element ',I10,' beyond element_count in DLocate_in_6Node_Grid')",
              next);
    before2 = before1;
    before1 = g;
    g = next;
    t1 = t2 = 0.3333333333333333;
  }
  // The walk left the grid (across a hole, or on a concave edge), swung back and forth or
  // ran too long: before the point is called outside, every element whose box holds it is
  // asked (the box of its corners and of the control points of its curved sides, which the
  // element lies within, widened for the edge tolerance), and the point lies in the one where
  // its smallest internal coordinate is largest, if that is above the tolerance.
  int best = 0;
  double best_s[3] = {0, 0, 0}, best_smallest = -0.0003;
  for (int e = 1; e <= element_count; ++e) {
    double xs[6], ys[6];
    element_xy(e, element_nodes, node_xy, xs, ys);
    double lo_x = std::min(xs[0], xs[1]), hi_x = std::max(xs[0], xs[1]);
    double lo_y = std::min(ys[0], ys[1]), hi_y = std::max(ys[0], ys[1]);
    constexpr int ends[3][3] = {{0, 3, 1}, {1, 4, 2}, {2, 5, 0}};  // corner, midside, corner
    for (const auto& side : ends) {
      const double cx = 2 * xs[side[1]] - 0.5 * (xs[side[0]] + xs[side[2]]);
      const double cy = 2 * ys[side[1]] - 0.5 * (ys[side[0]] + ys[side[2]]);
      lo_x = std::min({lo_x, xs[side[2]], cx});
      hi_x = std::max({hi_x, xs[side[2]], cx});
      lo_y = std::min({lo_y, ys[side[2]], cy});
      hi_y = std::max({hi_y, ys[side[2]], cy});
    }
    const double margin = 0.01 * std::max(hi_x - lo_x, hi_y - lo_y);
    if (!(x >= lo_x - margin && x <= hi_x + margin && y >= lo_y - margin && y <= hi_y + margin)) continue;
    double u1 = 0.3333333333333333, u2 = 0.3333333333333333, u3;
    if (!newton_s123(xs, ys, x, y, u1, u2, u3)) continue;
    const double smallest = std::min({u1, u2, u3});
    if (smallest > best_smallest) {
      best = e;
      best_s[0] = u1;
      best_s[1] = u2;
      best_s[2] = u3;
      best_smallest = smallest;
    }
  }
  if (best == 0) return not_found();
  element = best;
  s1 = best_s[0];
  s2 = best_s[1];
  s3 = best_s[2];
  found = true;
}

}  // namespace fp
