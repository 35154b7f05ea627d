// Field plots, second half: element search on finite-element grids, spherical element
// helpers and point thinning, and contouring of scalar and velocity fields on 3-node and
// 6-node triangles. Included by field_plots/fp.h; the colour routines are declared there.
//
// Element and node numbers are 1-based as in the grid files: element e is
// element_nodes[e - 1], node n is node_uvecs[n - 1] (or node_xy[n - 1]); a neighbour of 0
// means the side lies on the grid's edge.
#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <vector>

#include "projection/mp.h"

namespace fp {

// ---- element search (search.cpp) -----------------------------------------------------------
using Tri_Nodes = std::array<int, 3>;  // corners, counter-clockwise seen from outside
using Six_Nodes = std::array<int, 6>;  // corners 1..3 counter-clockwise, then midsides 4, 5, 6
using Point_xy = std::array<double, 2>;
// neighbors[e - 1][k - 1]: the element across side k of element e (the side opposite corner k).
using Neighbors = std::array<int, 3>;

// Once per spherical grid: element areas (flat triangle through the nodes), centres (unit
// vectors) and neighbours. Outputs are resized to element_count.
void DLearn_Spherical_Triangles(int element_count, std::span<const Tri_Nodes> element_nodes,
                                std::span<const mp::uvec> node_uvecs, bool show_progress,
                                std::vector<double>& element_areas,
                                std::vector<mp::uvec>& element_centers,
                                std::vector<Neighbors>& neighbors);
// Once per planar grid of 6-node triangles: centres (the point at internal coordinates
// about 1/3 each) and neighbours.
void DLearn_Planar_6Node_Grid(int element_count, std::span<const Six_Nodes> element_nodes,
                              std::span<const Point_xy> node_xy, bool show_progress,
                              std::vector<Point_xy>& element_centers,
                              std::vector<Neighbors>& neighbors);

// The element holding `point` and its internal coordinates. Without fresh_start the walk
// starts at `element`. Not found: element and s1..s3 as on entry (0 after a fresh start).
void DFind_Element_on_Sphere(const mp::uvec& point, bool fresh_start, int element_count,
                             std::span<const Tri_Nodes> element_nodes,
                             std::span<const mp::uvec> node_uvecs,
                             std::span<const mp::uvec> element_centers,
                             std::span<const double> element_areas,
                             std::span<const Neighbors> neighbors, bool& found, int& element,
                             double& s1, double& s2, double& s3);
// The 6-node element holding (x, y); without fresh_start the walk starts at `element` with
// the given s1, s2. Not found: element, s1, s2 as on entry (0 after a fresh start).
void DLocate_in_6Node_Grid(bool fresh_start, double x, double y,
                           std::span<const Point_xy> element_centers,
                           std::span<const Neighbors> neighbors,
                           std::span<const Six_Nodes> element_nodes, int element_count,
                           std::span<const Point_xy> node_xy, int& element, double& s1,
                           double& s2, double& s3, bool& found);
// Internal coordinates of `point` in one spherical element (by central projection onto the
// plane through its first corner).
void DDumb_s123(int element, const mp::uvec& point, std::span<const Tri_Nodes> element_nodes,
                std::span<const mp::uvec> node_uvecs, std::span<const mp::uvec> element_centers,
                std::span<const double> element_areas, double& s1, double& s2, double& s3);
// Moves internal coordinates that lie outside the triangle onto its nearest edge or corner.
void DClamp_s123(std::array<double, 3>& s);

// ---- spherical element helpers and point thinning (sphere_elements.cpp) --------------------
// weights[j][a][b]: node j (0..2), nodal component a (0 south, 1 east), component b at the
// point. derivatives[j][a][b][c]: their derivative along colatitude (c = 0) or longitude (1).
using Nodal_Weights = std::array<std::array<std::array<double, 2>, 2>, 3>;
using Nodal_Derivatives = std::array<std::array<std::array<std::array<double, 2>, 2>, 2>, 3>;

// Both keep the node data of the last `element` number (each its own cache): the same
// number reuses it whatever nodes are passed.
void DNodal_Functions_Sphere_B(int element, const mp::uvec& node1, const mp::uvec& node2,
                               const mp::uvec& node3, const mp::uvec& point,
                               Nodal_Weights& weights);
void DNodal_Functions_Sphere(int element, const mp::uvec& node1, const mp::uvec& node2,
                             const mp::uvec& node3, const mp::uvec& point,
                             Nodal_Derivatives& derivatives);
// Area of the flat triangle through three unit vectors; fatal unless counter-clockwise.
double DChord_Triangle_Area(const mp::uvec& u1, const mp::uvec& u2, const mp::uvec& u3);
// keep[i] true for a well-spread choice of about N / thinner of the first N points, farthest
// first from point 1. N < 2 leaves keep as it is; otherwise keep is resized to N.
void DThin_Points(std::span<const mp::uvec> points, int N, int thinner, std::vector<bool>& keep);
// The parabola through (x0, y0), (xm, ym), (x1, y1) at parameters 0, 0.5, 1.
void DParabola_Point(double x0, double y0, double xm, double ym, double x1, double y1, double s,
                     double& x, double& y, double& angle);
void DParabola_to_Bezier(double x0, double y0, double xm, double ym, double x1, double y1,
                         double& b0x, double& b0y, double& b1x, double& b1y, double& b2x,
                         double& b2y, double& b3x, double& b3y);
// Parameters in [0, 1] where the quadratic through f0, fm, f1 equals target (those in range first).
void DParabola_Crossings(double f0, double fm, double f1, double target, int& count,
                         double& s_first, double& s_second);

// ---- shared by the contourers (contour_core.cpp; its internal pieces in contour_core.h) -----
// The power of two by which contouring brings a field to unit size when its largest value or
// interval lies beyond 2^64 or below 2^-64 in magnitude (products of its values would overflow,
// or underflow to zero), else 1. Scaling every value, the interval and the mid value alike by
// a power of two moves no level and changes no band.
double contour_scale(std::initializer_list<double> magnitudes);
// The plane of three counter-clockwise nodes: unit normal, distance from the centre, and
// local north and east at the normal; nodes on one great circle or clockwise are refused.
void DSet_Sphere_2_Plane(const mp::uvec& node1, const mp::uvec& node2, const mp::uvec& node3,
                         mp::uvec& normal, double& distance, mp::uvec& north, mp::uvec& east);
// A unit vector to plane coordinates (metres, planet radius) and back.
void DSphere_2_Plane(const mp::uvec& p, const mp::uvec& normal, double distance,
                     const mp::uvec& north, const mp::uvec& east, double& x, double& y);
void DPlane_2_Sphere(double x, double y, const mp::uvec& normal, double distance,
                     const mp::uvec& north, const mp::uvec& east, mp::uvec& p);

// ---- contouring on 3-node triangles (contour3.cpp) -------------------------------------------
// One triangle of a linear field: band fills and contour lines by `group` (0 both, 1 fills,
// 2 lines); running_min/max widened by the corner values.
void DContour_3Node_Scalar_in_Plane(double x1, double y1, double x2, double y2, double x3,
                                    double y3, double value1, double value2, double value3,
                                    double& running_min, double& running_max,
                                    double contour_interval, double midspectrum_value,
                                    bool low_is_blue, int group, bool skip_zero_contour = false);
void DContour_3Node_Scalar_on_Sphere(const mp::uvec& node1, const mp::uvec& node2,
                                     const mp::uvec& node3, double value1, double value2,
                                     double value3, double& running_min, double& running_max,
                                     double contour_interval, double midspectrum_value,
                                     bool low_is_blue, int group, bool skip_zero_contour = false);

// ---- velocity-field contouring on spherical triangles (contour_velocity*.cpp) ----------------
// Colours and contours the speed of a velocity field given by (south, east) components at
// the three counter-clockwise nodes of one spherical triangle.
void Contour_3Node_Sphere_Velocity(const mp::uvec& node1, const mp::uvec& node2,
                                   const mp::uvec& node3, double south1, double east1,
                                   double south2, double east2, double south3, double east3,
                                   double& running_min, double& running_max,
                                   double contour_interval, double midspectrum_value,
                                   bool low_is_blue, int group);
// Speed at `point` and its gradient (per radian toward south and east); a zero speed leaves
// the gradient outputs unwritten.
void DVelocity_Size_in_3Node_Sphere(int element, const mp::uvec& node1, const mp::uvec& node2,
                                    const mp::uvec& node3, double south1, double east1,
                                    double south2, double east2, double south3, double east3,
                                    const mp::uvec& point, double& speed, double& grad_south,
                                    double& grad_east);
// Area coordinates of `point` in the element and 'I' inside, 'B' on the boundary, 'O' outside.
void DSphere_Triangle_s123(int element, const mp::uvec& node1, const mp::uvec& node2,
                           const mp::uvec& node3, const mp::uvec& point, char& status, double& s1,
                           double& s2, double& s3);
// The point at fraction t of the great-circle arc a-b, and the arc's azimuth there.
void DPoint_on_Arc(const mp::uvec& a, const mp::uvec& b, double t, mp::uvec& point,
                   double& azimuth);
// The pole of the small circle that leaves p1 in direction (south, east) and passes through p2.
void DCross_Great_Circles(const mp::uvec& p1, double south, double east, const mp::uvec& p2,
                          mp::uvec& pole);
// count + 1; fatal when the velocity contourer's work space (1000 entries) is full.
void DNext_WorkSpace_Point(int& count);

// ---- contouring on 6-node plane triangles (contour6*.cpp) ------------------------------------
// points: x1, y1, ..., x6, y6 (corners 1..3, then midsides 4 (1-2), 5 (2-3), 6 (3-1)), in
// map-plane metres; values in the same order. positive_field: a magnitude (no level-0 line,
// no band below interval / 2, running_min never below 0).
void DContour_6Node_Scalar_in_Plane(const std::array<double, 12>& points,
                                    const std::array<double, 6>& values, double& running_min,
                                    double& running_max, double contour_interval,
                                    double midspectrum_value, bool low_is_blue,
                                    bool positive_field, int group);
// Smallest and largest value on the three parabolic sides.
void DRange_on_6Node_Sides(const std::array<double, 6>& values, double& low, double& high);
// A conic's own axes: rotation m, origin (x0, y0) and scale factors su, sv.
struct Conic_Frame {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
  double x0 = 0, y0 = 0;
  double su = 1, sv = 1;
};
void DLocal_uv(double x, double y, double& u, double& v, const Conic_Frame& frame);
double DAngle_0_2Pi(double a);
// Distance of value to the nearest level, in intervals.
double DContour_Offset(double value, double contour_interval);
// Appends to the open level-3 path the Bezier of the parabola through P0 (0), P1 (1/2), P2 (1).
void DQuadratic_To_L3(double x0, double y0, double x1, double y1, double x2, double y2);
// count + 1; fatal when the 6-node contourer's perimeter points (210) / pieces (312) are full.
void DNext_Contour_Point(int& count);
void DNext_Contour(int& count);

// ---- state of the contouring routines (contour_state.cpp) ------------------------------------
// The node data one element keeps for the nodal functions and the internal coordinates.
struct Node_Cache {
  int key = 0;
  std::array<mp::uvec, 3> u{}, south{}, east{};
};
struct Plane_Cache {
  bool valid = false;
  int key = 0;
  std::array<mp::uvec, 3> node{};
  mp::uvec normal{};
  double distance = 0, twice_area = 0;
};
struct Contour_State {
  // running element count of the velocity contourer: its cache key and failure message
  int mt_element_count = 10000;
  Node_Cache nodal_b{-999, {}, {}, {}};  // DNodal_Functions_Sphere_B
  Node_Cache nodal{0, {}, {}, {}};       // DNodal_Functions_Sphere
  Plane_Cache s123;                      // DSphere_Triangle_s123
};
Contour_State& contour_state();
// Back to the state at program start (for tests).
void reset_contour_state();

}  // namespace fp
