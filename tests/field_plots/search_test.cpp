// Element search: learning the grids (neighbours, centres, areas) and finding points in
// small synthetic grids on the sphere and in the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/con.h"
#include "field_plots/fp.h"
#include "field_plots/fp_contour.h"
#include "projection/mp.h"
#include "tests/common/checks.h"
#include "tests/field_plots/sphere_vectors.h"

namespace fp_contour_test {
namespace {

using mp::uvec;

uvec mix(double a, const uvec& p, double b, const uvec& q, double c, const uvec& r) {
  return unit({a * p[0] + b * q[0] + c * r[0], a * p[1] + b * q[1] + c * r[1], a * p[2] + b * q[2] + c * r[2]});
}

class Search : public ::testing::Test {
 protected:
  std::string screen;
  void SetUp() override { con::redirect(std::string(50, '\n'), &screen); }
  void TearDown() override { con::restore(); }
  void expect_fatal(const std::function<void()>& f, const std::string& message) {
    test_common::expect_fatal(screen, f, message);
  }
};

// Four triangles round a centre node at (0 E, 0 N), corners 10 degrees away (N, W, S, E),
// counter-clockwise seen from outside. Node 6 sits where node 3 does.
struct Sphere_Grid {
  std::vector<uvec> nodes{lonlat(0, 0), lonlat(10, 0), lonlat(0, 10), lonlat(-10, 0), lonlat(0, -10), lonlat(0, 10)};
  std::vector<fp::Tri_Nodes> elements{{1, 2, 3}, {1, 6, 4}, {1, 4, 5}, {1, 5, 2}};
  std::vector<double> areas;
  std::vector<uvec> centers;
  std::vector<fp::Neighbors> neighbors;
  int count() const { return static_cast<int>(elements.size()); }
  void learn(bool progress = false) {
    fp::DLearn_Spherical_Triangles(count(), elements, nodes, progress, areas, centers, neighbors);
  }
  bool find(const uvec& p, bool fresh, int& element, double s[3]) {
    bool found = false;
    fp::DFind_Element_on_Sphere(p, fresh, count(), elements, nodes, centers, areas, neighbors, found, element, s[0],
                                s[1], s[2]);
    return found;
  }
};

TEST_F(Search, SphericalGridLearnsNeighboursCentresAndAreas) {
  Sphere_Grid g;
  g.learn(true);
  // Side k lies opposite corner k; elements 1 and 2 share the side through nodes 3 and 6,
  // which are two numbers for one place.
  std::vector<fp::Neighbors> want{{0, 2, 4}, {0, 3, 1}, {0, 4, 2}, {0, 1, 3}};
  EXPECT_EQ(g.neighbors, want);
  for (int e = 0; e < 4; ++e) {
    const auto& n = g.elements[e];
    const uvec &a = g.nodes[n[0] - 1], &b = g.nodes[n[1] - 1], &c = g.nodes[n[2] - 1];
    uvec u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    uvec x{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    EXPECT_NEAR(g.areas[e], 0.5 * std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]), 1e-15);
    uvec m = mix(1, a, 1, b, 1, c);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(g.centers[e][i], m[i], 1e-15);
  }
  EXPECT_NE(screen.find("Learning the spherical triangles...DONE"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\rLearning the spherical triangles...       4"), std::string::npos) << screen;
}

TEST_F(Search, SidesWithoutAnOppositeTwinStayOnTheEdge) {
  // One element alone; then two elements whose common side runs the same way in both.
  Sphere_Grid one;
  one.elements = {{1, 2, 3}};
  one.learn();
  EXPECT_EQ(one.neighbors, (std::vector<fp::Neighbors>{{0, 0, 0}}));
  Sphere_Grid same_way;
  same_way.elements = {{1, 2, 3}, {3, 1, 4}};  // both run their common side from node 3 to node 1
  same_way.learn();
  EXPECT_EQ(same_way.neighbors[0][1], 0);
  EXPECT_EQ(same_way.neighbors[1][2], 0);
}

TEST_F(Search, PointsAreFoundInTheirTrianglesOnEdgesAndNotOutside) {
  Sphere_Grid g;
  g.learn();
  // A point made from weights of an element's corners lies in that element, and its
  // coordinates are close to the weights (the plane of the search is the one through corner 1
  // across the centre, nearly the plane of the nodes).
  const double w[3] = {0.2, 0.3, 0.5};
  for (int e = 1; e <= 4; ++e) {
    const auto& n = g.elements[e - 1];
    uvec p = mix(w[0], g.nodes[n[0] - 1], w[1], g.nodes[n[1] - 1], w[2], g.nodes[n[2] - 1]);
    for (bool fresh : {true, false}) {
      int element = fresh ? 0 : (e % 4) + 1;  // a walk from the next element round
      double s[3];
      ASSERT_TRUE(g.find(p, fresh, element, s)) << e;
      EXPECT_EQ(element, e);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], w[i], 2e-3) << e << " " << i;
      EXPECT_NEAR(s[0] + s[1] + s[2], 1.0, 1e-12);
    }
  }
  // On the side shared by elements 1 and 4 (the equator east of the centre): found in one of
  // them with the coordinate of the opposite corner about 0.
  {
    int element = 0;
    double s[3];
    ASSERT_TRUE(g.find(lonlat(5, 0), true, element, s));
    EXPECT_TRUE(element == 1 || element == 4) << element;
    int opposite = element == 1 ? 2 : 1;  // corner 3 of element 1 (node 3), corner 2 of element 4 (node 5)
    EXPECT_NEAR(s[opposite], 0.0, 1e-3);
  }
  // A node shared by all four elements is found in one of them.
  {
    int element = 0;
    double s[3];
    ASSERT_TRUE(g.find(lonlat(0, 0), true, element, s));
    EXPECT_GE(element, 1);
    EXPECT_NEAR(s[0], 1.0, 2e-3);
  }
  // Outside the grid but near it: the walk reaches the grid's edge. Far away: no element centre
  // lies within the 0.54 limit. Either way the caller's element and coordinates are kept.
  for (uvec p : {lonlat(9, 9), lonlat(120, 0)}) {
    int element = 3;
    double s[3] = {0.7, 0.2, 0.1};
    EXPECT_FALSE(g.find(p, false, element, s));
    EXPECT_EQ(element, 3);
    EXPECT_EQ(s[0], 0.7);
    element = 3;
    EXPECT_FALSE(g.find(p, true, element, s));
    EXPECT_EQ(element, 0);
    EXPECT_EQ(s[0], 0.0);
  }
}

TEST_F(Search, AWalkThatSwingsBetweenGappedElementsSettlesOnAnEdge) {
  // Two elements linked as neighbours across a thin gap: each sends the walk to the other.
  // Element 2 lies beyond element 1's side from (10, 0) to (0, 10), pulled back by 0.1 degree.
  std::vector<uvec> nodes{lonlat(0, 0), lonlat(10, 0), lonlat(0, 10), lonlat(10.1, 0.1), lonlat(10, 10),
                          lonlat(0.1, 10.1)};
  std::vector<fp::Tri_Nodes> elements{{1, 2, 3}, {4, 5, 6}};
  std::vector<double> areas;
  std::vector<uvec> centers;
  std::vector<fp::Neighbors> neighbors;
  fp::DLearn_Spherical_Triangles(2, elements, nodes, false, areas, centers, neighbors);
  EXPECT_EQ(neighbors[0][0], 0);  // no common side by coordinates
  neighbors[0][0] = 2;            // across side 1 (nodes 2-3) of element 1
  neighbors[1][1] = 1;            // across side 2 (nodes 6-4) of element 2
  bool found = false;
  int element = 1;
  double s1, s2, s3;
  uvec gap = lonlat(5.07, 5.07);  // beyond element 1's side, short of element 2's
  fp::DFind_Element_on_Sphere(gap, false, 2, elements, nodes, centers, areas, neighbors, found, element, s1, s2, s3);
  ASSERT_TRUE(found);
  EXPECT_EQ(element, 1);  // the walk went 1, 2 and came back to 1
  EXPECT_EQ(s1, 0.0);
  EXPECT_NEAR(s2 + s3, 1.0, 1e-15);
  EXPECT_GT(s2, 0.0);
  EXPECT_GT(s3, 0.0);
}

TEST_F(Search, ClampMovesCoordinatesOntoTheTriangle) {
  struct Case {
    std::array<double, 3> in, want;
  } cases[] = {{{-0.2, 0.6, 0.6}, {0, 0.5, 0.5}},
               {{0.5, -0.1, 0.6}, {1 - 0.6 / 1.1, 0, 0.6 / 1.1}},
               {{-0.5, -0.5, 2.0}, {0, 0, 1}},
               {{0.2, 0.3, 0.5}, {0.2, 0.3, 0.5}},
               {{1.5, -0.25, -0.25}, {1, 0, 0}}};
  for (const Case& c : cases) {
    std::array<double, 3> s = c.in;
    fp::DClamp_s123(s);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], c.want[i], 1e-15) << c.in[0] << " " << c.in[1] << " " << c.in[2];
  }
}

TEST_F(Search, DumbCoordinatesRefuseElementZeroAndFarPoints) {
  Sphere_Grid g;
  g.learn();
  double s1, s2, s3;
  expect_fatal([&] { fp::DDumb_s123(0, lonlat(1, 1), g.elements, g.nodes, g.centers, g.areas, s1, s2, s3); },
               " ERROR: element = 0 in DDumb_s123");
  expect_fatal([&] { fp::DDumb_s123(1, lonlat(180, 0), g.elements, g.nodes, g.centers, g.areas, s1, s2, s3); },
               " ERROR: Internal vector >= 90 deg. from element in DDumb_s123");
  expect_fatal([&] { fp::DDumb_s123(5, lonlat(1, 1), g.elements, g.nodes, g.centers, g.areas, s1, s2, s3); },
               "is not in the grid in DDumb_s123");
  // A node number beyond the node list is refused before anything is read.
  Sphere_Grid bad;
  bad.elements[2][1] = 99;
  expect_fatal([&] { bad.learn(); }, "names node         99, which is not in the node list");
}

// A planar 6-node grid; as it stands, two curved triangles covering the square (0..2, 0..2),
// sharing a bowed diagonal.
struct Planar_Grid {
  std::vector<fp::Point_xy> nodes{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1.2, 0.8}, {1, 2}, {0, 1}};
  std::vector<fp::Six_Nodes> elements{{1, 2, 3, 5, 6, 7}, {1, 3, 4, 7, 8, 9}};
  std::vector<fp::Point_xy> centers;
  std::vector<fp::Neighbors> neighbors;
  int count() const { return static_cast<int>(elements.size()); }
  void learn() { fp::DLearn_Planar_6Node_Grid(count(), elements, nodes, false, centers, neighbors); }
  fp::Point_xy at(int e, double s1, double s2) const {
    double s3 = 1 - s1 - s2;
    const double N[6] = {s1 * (2 * s1 - 1), s2 * (2 * s2 - 1), s3 * (2 * s3 - 1), 4 * s1 * s2, 4 * s2 * s3, 4 * s3 * s1};
    fp::Point_xy p{0, 0};
    for (int i = 0; i < 6; ++i) {
      p[0] += N[i] * nodes[elements[e - 1][i] - 1][0];
      p[1] += N[i] * nodes[elements[e - 1][i] - 1][1];
    }
    return p;
  }
  bool locate(const fp::Point_xy& p, bool fresh, int& element, double s[3]) const {
    bool found = false;
    fp::DLocate_in_6Node_Grid(fresh, p[0], p[1], centers, neighbors, elements, count(), nodes, element, s[0], s[1],
                              s[2], found);
    return found;
  }
};

TEST_F(Search, PlanarGridLearnsItsCurvedSharedSide) {
  Planar_Grid g;
  g.learn();
  EXPECT_EQ(g.neighbors, (std::vector<fp::Neighbors>{{0, 2, 0}, {0, 0, 1}}));
  // The centre is the element's point at internal coordinates (1/3, 1/3, 1/3) to about 1e-8.
  for (int e = 1; e <= 2; ++e) {
    fp::Point_xy c = g.at(e, 1.0 / 3, 1.0 / 3);
    EXPECT_NEAR(g.centers[e - 1][0], c[0], 1e-7);
    EXPECT_NEAR(g.centers[e - 1][1], c[1], 1e-7);
  }
}

TEST_F(Search, PlanarSearchFindsPointsByNewtonAndHonoursTheEdgeTolerance) {
  Planar_Grid g;
  g.learn();
  struct Case {
    int element;
    double s1, s2;
  } cases[] = {{1, 0.4, 0.2}, {1, 0.1, 0.8}, {2, 0.3, 0.3}, {2, 0.05, 0.15}, {1, 0.5, 0.02}};
  for (const Case& c : cases) {
    fp::Point_xy p = g.at(c.element, c.s1, c.s2);
    for (bool fresh : {true, false}) {
      int element = fresh ? 0 : 3 - c.element;  // start in the other element
      double s[3] = {0.3, 0.3, 0.4};
      ASSERT_TRUE(g.locate(p, fresh, element, s)) << c.s1 << " " << c.s2;
      EXPECT_EQ(element, c.element);
      EXPECT_NEAR(s[0], c.s1, 1e-5);
      EXPECT_NEAR(s[1], c.s2, 1e-5);
      EXPECT_NEAR(s[2], 1 - c.s1 - c.s2, 1e-5);
    }
  }
  // Beyond the straight grid edge x = 2 of element 1 (side 1, opposite corner 1).
  {
    int element = 0;
    double s[3];
    EXPECT_TRUE(g.locate(g.at(1, -0.0002, 0.5), true, element, s));
    EXPECT_EQ(element, 1);
    EXPECT_NEAR(s[0], -0.0002, 1e-6);
    element = 1;
    s[0] = 0.25;
    s[1] = 0.5;
    EXPECT_FALSE(g.locate(g.at(1, -0.0004, 0.5), false, element, s));
    EXPECT_EQ(element, 1);
    EXPECT_EQ(s[0], 0.25);
  }
  // A corner shared by both elements.
  {
    int element = 0;
    double s[3];
    EXPECT_TRUE(g.locate({0, 0}, true, element, s));
    EXPECT_NEAR(s[0], 1.0, 1e-6);
  }
}

// ---- holed grids against every element ------------------------------------------------------

// Squares of one degree (or one unit) from 0 to n split into two triangles each, counter-
// clockwise, numbered in spatial order; triangle 2 (j n + i) + (0 or 1) of square (i, j) is
// left out where `cut` says so.
std::vector<std::array<int, 3>> grid_triangles(int n, const std::vector<bool>& cut,
                                               std::vector<std::array<int, 2>>& corners) {
  corners.clear();
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) corners.push_back({i, j});
  auto id = [&](int i, int j) { return j * (n + 1) + i + 1; };
  std::vector<std::array<int, 3>> out;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (!cut[2 * (j * n + i)]) out.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
      if (!cut[2 * (j * n + i) + 1]) out.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
    }
  return out;
}

// The same with holes cut out: three blocks of squares and some single triangles, seeded.
std::vector<std::array<int, 3>> holed_triangles(std::mt19937_64& rng, int n, std::vector<std::array<int, 2>>& corners) {
  std::vector<bool> cut(2 * n * n, false);
  for (int h = 0; h < 3; ++h) {
    const int i0 = 2 + static_cast<int>(rng() % (n - 6)), j0 = 2 + static_cast<int>(rng() % (n - 6));
    const int w = 1 + static_cast<int>(rng() % 3), d = 1 + static_cast<int>(rng() % 3);
    for (int j = j0; j < j0 + d; ++j)
      for (int i = i0; i < i0 + w; ++i) cut[2 * (j * n + i)] = cut[2 * (j * n + i) + 1] = true;
  }
  for (std::size_t t = 0; t < cut.size(); ++t)
    if (rng() % 20 == 0) cut[t] = true;
  return grid_triangles(n, cut, corners);
}

// 3 x 3 squares without the middle one: a ring round a hole.
std::vector<std::array<int, 3>> ring_triangles(std::vector<std::array<int, 2>>& corners) {
  std::vector<bool> cut(18, false);
  cut[8] = cut[9] = true;
  return grid_triangles(3, cut, corners);
}

// The learnt grid of straight-sided 6-node triangles on corner triangles of the grid: the
// corners are the first nodes, and each element's midside nodes, halfway along its sides,
// follow as nodes of its own.
Planar_Grid straight_6node_grid(const std::vector<std::array<int, 2>>& corners,
                                const std::vector<std::array<int, 3>>& tri) {
  Planar_Grid g;
  g.nodes.clear();
  g.elements.clear();
  for (const auto& c : corners) g.nodes.push_back({double(c[0]), double(c[1])});
  for (const auto& t : tri) {
    fp::Six_Nodes e{t[0], t[1], t[2], 0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const fp::Point_xy a = g.nodes[t[k] - 1], b = g.nodes[t[(k + 1) % 3] - 1];
      g.nodes.push_back({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2});
      e[3 + k] = static_cast<int>(g.nodes.size());
    }
    g.elements.push_back(e);
  }
  g.learn();
  return g;
}

// Points of the ring, searched afresh and from an element across the hole (the walk from
// there meets the hole's edge first): inside the ring they are found, in the hole or
// beyond the ring not. "near" points lie 5e-5 from a side on the hole; the planar search
// takes points up to about 3e-4 outside an element as inside it.
struct Ring_Case {
  double x, y;            // the point
  double from_x, from_y;  // a point of the start element
  bool inside, inside_plane;
};
const Ring_Case ring_cases[] = {
    {1.5, 2.6, 1.5, 0.4, true, true},       // across the hole, straight up
    {1.5, 0.4, 1.6, 2.5, true, true},       // and down
    {0.4, 1.5, 2.6, 1.5, true, true},       // across, left to right
    {1.5, 2.00005, 1.5, 0.5, true, true},   // near the hole's top side, above it
    {0.99995, 1.5, 2.5, 1.5, true, true},   // near its left side, left of it
    {1.5, 1.99995, 1.5, 0.5, false, true},  // near the top side, in the hole
    {1.5, 1.5, 0.5, 0.5, false, false},     // the hole's middle
    {1.5, 1.999, 1.5, 0.5, false, false},   // in the hole, beyond the planar tolerance
    {3.2, 1.5, 0.5, 1.5, false, false},     // beyond the ring
};

TEST_F(Search, SphericalWalksAcrossAHoleFindThePoint) {
  std::vector<std::array<int, 2>> corners;
  Sphere_Grid g;
  g.elements.clear();
  for (const auto& t : ring_triangles(corners)) g.elements.push_back({t[0], t[1], t[2]});
  // The plane's points carried to the sphere gnomonically (about the ring's centre, a unit
  // to a degree), so that straight sides become great circles and every point keeps its
  // side of them.
  const uvec centre = lonlat(1.5, 1.5), east = east_of(centre);
  const uvec north{centre[1] * east[2] - centre[2] * east[1], centre[2] * east[0] - centre[0] * east[2],
                   centre[0] * east[1] - centre[1] * east[0]};
  auto sphere = [&](double x, double y) {
    const double h = 0.0174532925199433;
    uvec p;
    for (int i = 0; i < 3; ++i) p[i] = centre[i] + h * (x - 1.5) * east[i] + h * (y - 1.5) * north[i];
    return unit(p);
  };
  g.nodes.clear();
  for (const auto& c : corners) g.nodes.push_back(sphere(c[0], c[1]));
  g.learn();
  for (const Ring_Case& c : ring_cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    int start = 0;
    double s[3];
    ASSERT_TRUE(g.find(sphere(c.from_x, c.from_y), true, start, s));
    for (bool fresh : {true, false}) {
      int element = start;
      EXPECT_EQ(g.find(sphere(c.x, c.y), fresh, element, s), c.inside) << fresh;
      if (!c.inside) continue;
      // The element found holds the point: its corners round it.
      double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
      for (int k : g.elements[element - 1])
        for (int i = 0; i < 2; ++i) {
          lo[i] = std::min(lo[i], double(corners[k - 1][i]));
          hi[i] = std::max(hi[i], double(corners[k - 1][i]));
        }
      EXPECT_TRUE(c.x >= lo[0] && c.x <= hi[0] && c.y >= lo[1] && c.y <= hi[1]) << element;
      EXPECT_GE(std::min({s[0], s[1], s[2]}), 0.0);
    }
  }
}

TEST_F(Search, PlanarWalksAcrossAHoleFindThePoint) {
  std::vector<std::array<int, 2>> corners;
  const std::vector<std::array<int, 3>> tri = ring_triangles(corners);
  Planar_Grid g = straight_6node_grid(corners, tri);
  for (const Ring_Case& c : ring_cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    int start = 0;
    double s[3] = {0.3, 0.3, 0.4};
    ASSERT_TRUE(g.locate({c.from_x, c.from_y}, true, start, s));
    for (bool fresh : {true, false}) {
      int element = start;
      s[0] = s[1] = 0.3;
      EXPECT_EQ(g.locate({c.x, c.y}, fresh, element, s), c.inside_plane) << fresh;
      if (!c.inside_plane) continue;
      // Straight sides: the point is the corners weighted by its internal coordinates.
      double px = 0, py = 0;
      for (int k = 0; k < 3; ++k) {
        px += s[k] * g.nodes[g.elements[element - 1][k] - 1][0];
        py += s[k] * g.nodes[g.elements[element - 1][k] - 1][1];
      }
      EXPECT_NEAR(px, c.x, 1e-9);
      EXPECT_NEAR(py, c.y, 1e-9);
    }
  }
}

// Sine of the angle by which p lies left of the great circle from a to b (positive inside a
// counter-clockwise triangle).
double left_of(const uvec& a, const uvec& b, const uvec& p) {
  const uvec n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  return (n[0] * p[0] + n[1] * p[1] + n[2] * p[2]) / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// Random points over the grid and round it, the midpoints of the sides on the grid's edge
// (holes included), and the nodes: each searched afresh and from the element the previous
// search ended in, against a point-in-triangle test over every element by the signs of the
// sides' great circles. The walk judges by the internal coordinates of DDumb_s123, which
// near a side err by up to about 1e-4 of the element (2e-6 radians here), so: a point more
// than 1e-5 radians inside an element must be found, in an element it lies no more than
// that outside of; one more than 1e-5 outside every element must not be found; one on an
// edge side must be found; one in between may go either way.
TEST_F(Search, SphericalSearchAcrossHolesAgreesWithEveryElement) {
  constexpr int n = 20;
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    std::vector<std::array<int, 2>> corners;
    Sphere_Grid g;
    g.elements.clear();
    for (const auto& t : holed_triangles(rng, n, corners)) g.elements.push_back({t[0], t[1], t[2]});
    g.nodes.clear();
    for (const auto& c : corners) g.nodes.push_back(lonlat(c[0], c[1]));
    g.learn();
    auto inside_by = [&](int e, const uvec& p) {
      const auto& t = g.elements[e - 1];
      const uvec &a = g.nodes[t[0] - 1], &b = g.nodes[t[1] - 1], &c = g.nodes[t[2] - 1];
      return std::min({left_of(a, b, p), left_of(b, c, p), left_of(c, a, p)});
    };
    std::vector<std::pair<uvec, bool>> points;  // the point, on the grid's edge
    std::uniform_real_distribution<double> where(-0.5, n + 0.5);
    for (int k = 0; k < 700; ++k) points.push_back({lonlat(where(rng), where(rng)), false});
    for (int e = 1; e <= g.count(); ++e)
      for (int k = 0; k < 3; ++k)
        if (g.neighbors[e - 1][k] == 0) {
          const auto& t = g.elements[e - 1];
          const uvec &a = g.nodes[t[(k + 1) % 3] - 1], &b = g.nodes[t[(k + 2) % 3] - 1];
          points.push_back({unit({a[0] + b[0], a[1] + b[1], a[2] + b[2]}), true});
        }
    for (const uvec& node : g.nodes) points.push_back({node, false});
    std::shuffle(points.begin(), points.end(), rng);
    int wrong = 0, inside = 0, outside = 0, last = 1;
    for (const auto& [p, on_edge] : points) {
      double deepest = -1;
      for (int e = 1; e <= g.count(); ++e) deepest = std::max(deepest, inside_by(e, p));
      const bool must = on_edge || deepest > 1e-5, must_not = !on_edge && deepest < -1e-5;
      inside += deepest > 1e-5;
      outside += must_not;
      for (bool fresh : {true, false}) {
        int element = fresh ? 0 : last;
        double s[3] = {0, 0, 0};
        const bool found = g.find(p, fresh, element, s);
        const bool bad = (must && !found) || (must_not && found) || (found && inside_by(element, p) < -1e-5);
        if (bad && ++wrong <= 5)
          ADD_FAILURE() << (fresh ? "fresh" : "chained") << " search of a point "
                        << (on_edge ? "on the edge" : deepest > 0 ? "inside" : "outside") << " (" << deepest
                        << "): found " << found << " in " << element;
        if (found && !fresh) last = element;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inside, 300);
    EXPECT_GT(outside, 50);
  }
}

// The same in the plane with straight-sided 6-node triangles (midside nodes halfway), where
// the internal coordinates are the barycentric ones: found beyond -0.0003, so points more
// than 1e-3 inside an element, or on the grid's edge, must be found and those more than
// 1e-3 outside every element must not.
TEST_F(Search, PlanarSearchAcrossHolesAgreesWithEveryElement) {
  constexpr int n = 14;
  for (unsigned seed : {4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    std::vector<std::array<int, 2>> corners;
    const std::vector<std::array<int, 3>> tri = holed_triangles(rng, n, corners);
    const Planar_Grid g = straight_6node_grid(corners, tri);
    const int count = g.count();
    auto inside_by = [&](int e, const fp::Point_xy& p) {  // smallest barycentric coordinate
      const fp::Point_xy &a = g.nodes[g.elements[e - 1][0] - 1], &b = g.nodes[g.elements[e - 1][1] - 1],
                         &c = g.nodes[g.elements[e - 1][2] - 1];
      auto cross = [](const fp::Point_xy& u, const fp::Point_xy& v, const fp::Point_xy& w) {
        return (v[0] - u[0]) * (w[1] - u[1]) - (v[1] - u[1]) * (w[0] - u[0]);
      };
      const double area = cross(a, b, c);
      return std::min({cross(b, c, p) / area, cross(c, a, p) / area, cross(a, b, p) / area});
    };
    std::vector<std::pair<fp::Point_xy, bool>> points;
    std::uniform_real_distribution<double> where(-0.5, n + 0.5);
    for (int k = 0; k < 600; ++k) points.push_back({{where(rng), where(rng)}, false});
    for (int e = 1; e <= count; ++e)
      for (int k = 0; k < 3; ++k)
        if (g.neighbors[e - 1][k] == 0) points.push_back({g.nodes[g.elements[e - 1][3 + (k + 1) % 3] - 1], true});
    std::shuffle(points.begin(), points.end(), rng);
    int wrong = 0, inside = 0, outside = 0, last = 1;
    double last_s[2] = {0.3, 0.3};
    for (const auto& [p, on_edge] : points) {
      double deepest = -1;
      for (int e = 1; e <= count; ++e) deepest = std::max(deepest, inside_by(e, p));
      const bool must = on_edge || deepest > 1e-3, must_not = !on_edge && deepest < -1e-3;
      inside += deepest > 1e-3;
      outside += must_not;
      for (bool fresh : {true, false}) {
        int element = fresh ? 0 : last;
        double s[3] = {last_s[0], last_s[1], 0};
        const bool found = g.locate(p, fresh, element, s);
        const bool bad = (must && !found) || (must_not && found) || (found && inside_by(element, p) < -1e-3);
        if (bad && ++wrong <= 5)
          ADD_FAILURE() << (fresh ? "fresh" : "chained") << " search of (" << p[0] << ", " << p[1] << ") "
                        << (on_edge ? "on the edge" : deepest > 0 ? "inside" : "outside") << " (" << deepest
                        << "): found " << found << " in " << element;
        if (found && !fresh) {
          last = element;
          last_s[0] = s[0];
          last_s[1] = s[1];
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inside, 250);
    EXPECT_GT(outside, 40);
  }
}

}  // namespace
}  // namespace fp_contour_test
