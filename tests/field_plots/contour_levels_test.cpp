// Elements exactly on a contour level: a uniform speed on a level, nodes on a level in nearly
// equal directions, 3-node triangles flat on a level, elements at rest. Each must be painted
// in the band its interior lies in (the band above a level that it touches from above), with
// no message; and seeded meshes whose nodes are snapped onto levels, with flat and resting
// patches, are rendered and compared pixel by pixel with the bands of the field worked out
// here (linear on 3-node triangles, the speed of the interpolated velocity otherwise).
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "tests/field_plots/sphere_sweep.h"

namespace fp_contour_test {
namespace {

// South and east components of a velocity in direction `az` (radians from south toward
// east) whose speed, as std::hypot gives it, is exactly `speed`: the larger component is
// moved by units in the last place until it is.
std::array<double, 2> exact_speed(double speed, double az) {
  double c[2] = {speed * std::cos(az), speed * std::sin(az)};
  const int big = std::fabs(c[0]) >= std::fabs(c[1]) ? 0 : 1;
  const double inf = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 100 && std::hypot(c[0], c[1]) != speed; ++i) {
    const bool grow = std::hypot(c[0], c[1]) < speed;
    c[big] = std::nextafter(c[big], grow == (c[big] >= 0) ? inf : -inf);
  }
  if (std::hypot(c[0], c[1]) != speed) return {speed, 0.0};
  return {c[0], c[1]};
}

// A mesh of nodes on a grid of cells `cell` degrees round (lon, lat), two counter-clockwise
// triangles to a cell; `jitter` moves the inner nodes by up to that part of a cell.
struct Mesh {
  int nx = 0, ny = 0;
  std::vector<uvec> nodes;
  std::vector<std::array<int, 3>> triangles;
  int at(int i, int j) const { return j * nx + i; }
};

Mesh sphere_mesh(int cells_x, int cells_y, double lon, double lat, double cell, double jitter, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  Mesh m;
  m.nx = cells_x + 1, m.ny = cells_y + 1;
  for (int j = 0; j < m.ny; ++j)
    for (int i = 0; i < m.nx; ++i) {
      const bool inner = i > 0 && j > 0 && i < cells_x && j < cells_y;
      const double dx = inner ? jitter * u(rng) : 0, dy = inner ? jitter * u(rng) : 0;
      m.nodes.push_back(lonlat(lon + (i - cells_x / 2.0 + dx) * cell, lat + (j - cells_y / 2.0 + dy) * cell));
    }
  for (int j = 0; j < cells_y; ++j)
    for (int i = 0; i < cells_x; ++i) {
      const int a = m.at(i, j), b = m.at(i + 1, j), c = m.at(i, j + 1), d = m.at(i + 1, j + 1);
      if (u(rng) > 0) {
        m.triangles.push_back({a, b, c});
        m.triangles.push_back({b, d, c});
      } else {
        m.triangles.push_back({a, b, d});
        m.triangles.push_back({a, d, c});
      }
    }
  return m;
}

// The elements of a mesh with nodal velocities (south, east) or, with `linear`, values.
std::vector<Element_Case> elements_of(const Mesh& m, const std::vector<std::array<double, 2>>& nodal, bool linear,
                                      double interval, double mid, bool low_is_blue) {
  std::vector<Element_Case> out;
  for (const auto& t : m.triangles) {
    Element_Case c{};
    for (int k = 0; k < 3; ++k) {
      c.n[k] = m.nodes[t[k]];
      c.s[k] = nodal[t[k]][0];
      c.e[k] = nodal[t[k]][1];
      c.v[k] = nodal[t[k]][0];
    }
    c.linear = linear;
    c.interval = interval;
    c.mid = mid;
    c.low_is_blue = low_is_blue;
    out.push_back(c);
  }
  return out;
}

class Levels : public Velocity_Sweep {
 protected:
  double rmin = 1e30, rmax = -1e30;
  // A fresh page for the next case of a table.
  void new_page() {
    ai::reset();
    mp::reset();
    fs::remove(path("out.ai"));
    ASSERT_TRUE(test_common::begin_page(path("out.ai")));
  }
};

// A uniform velocity whose speed is a level, on a mesh: every element painted, in the band
// above the level where the speed rises inside (as it does a little, the nodal frames
// turning across the element), with no message. At interval 5 the element is handed to the
// linear contourer as a triangle flat on the level.
TEST_F(Levels, AUniformSpeedOnALevelPaintsEveryElement) {
  struct Row {
    double interval;
    int group;
    double cell;            // degrees
    std::array<double, 2> v;  // south, east
  } rows[] = {{1, 1, 4, {3, 4}},      {0.5, 1, 4, {3, 4}},   {1.25, 1, 4, {3, 4}},  {2.5, 1, 4, {3, 4}},
              {5, 1, 4, {3, 4}},      {1, 0, 4, {3, 4}},     {2.5, 0, 1, {-4, 3}},  {1, 1, 1, {0, 5}},
              {1.25, 1, 0.25, {3, 4}}, {0.5, 0, 0.25, {4, -3}}, {1, 1, 4, exact_speed(5, 0.7)},
              {2.5, 1, 1, exact_speed(5, 2.9)}};
  std::mt19937 rng(25);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "interval " << r.interval << " group " << r.group << " cell " << r.cell);
    const Mesh m = sphere_mesh(8, 6, 20, 10, r.cell, 0.2, rng);
    const std::vector<std::array<double, 2>> nodal(m.nodes.size(), r.v);
    EXPECT_GT(draw_and_check(elements_of(m, nodal, false, r.interval, 2 * r.interval, false), 20, 10,
                             scale_for(r.cell) * 1.25, 2.0, r.group),
              10000);
    EXPECT_EQ(refusals, 0);
    new_page();
  }
}

// Nodal speeds of exactly 10 in directions a few degrees apart: the speed dips a little
// inside, the sides lie on the level or nearly so, and every element is painted.
TEST_F(Levels, NodesAtSpeedTenInNearlyEqualDirectionsPaintEveryElement) {
  struct Row {
    double interval;
    double spread;  // degrees between the directions of neighbouring nodes, at most
    int group;
  } rows[] = {{1, 0.5, 1}, {2, 1, 1}, {2.5, 2, 1}, {5, 4, 1}, {10, 2, 1}, {1, 2, 0}, {2.5, 0.5, 0}, {0.5, 3, 1}};
  std::mt19937 rng(10);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "interval " << r.interval << " spread " << r.spread << " group " << r.group);
    const Mesh m = sphere_mesh(8, 6, 20, 10, 2, 0.2, rng);
    std::uniform_real_distribution<double> turn(-0.5, 0.5);
    std::vector<std::array<double, 2>> nodal;
    for (std::size_t k = 0; k < m.nodes.size(); ++k) nodal.push_back(exact_speed(10, 0.6 + r.spread * M_PI / 180 * turn(rng)));
    EXPECT_GT(draw_and_check(elements_of(m, nodal, false, r.interval, 2 * r.interval, true), 20, 10,
                             scale_for(2) * 1.25, 2.0, r.group),
              10000);
    EXPECT_EQ(refusals, 0);
    new_page();
  }
}

// A 3-node triangle flat on a level, in the plane and on the sphere, and a velocity element
// at rest (handed over as a triangle on level 0): the band above the level with fills, the
// level's line colour with lines only; a triangle flat inside a band has no line. Values a
// rounding residue apart whose mean rounds onto a level take the band the triangle lies in.
TEST_F(Levels, ATriangleFlatOnALevelIsFilledWithTheBandAboveIt) {
  enum Routine { plane, sphere, at_rest };
  struct Row {
    Routine routine;
    double v[3];
    double interval;
    int group;
    std::string fill;  // "" nothing drawn
  };
  const double e = 0x1p-52;
  const Row rows[] = {
      {plane, {2, 2, 2}, 1, 0, band_name(2.5, 1)},
      {plane, {2, 2, 2}, 1, 1, band_name(2.5, 1)},
      {plane, {2, 2, 2}, 1, 2, "black_____"},
      {plane, {-3, -3, -3}, 1.5, 1, band_name(-2.25, 1.5)},
      {plane, {5, 5, 5}, 1.25, 1, band_name(5.625, 1.25)},
      {plane, {70, 70, 70}, 10, 2, "white_____"},  // the gray end on both sides of the line
      {plane, {0, 0, 0}, 0.5, 1, band_name(0.25, 0.5)},
      {plane, {2.5, 2.5, 2.5}, 1, 2, ""},
      {plane, {1, 1, 1 + e}, 1, 1, band_name(1.5, 1)},
      {plane, {1 - e / 2, 1 - e / 2, 1}, 1, 1, band_name(0.5, 1)},
      {plane, {5, 5, 5 + 4 * e}, 1.25, 0, band_name(5.625, 1.25)},
      {sphere, {2, 2, 2}, 1, 0, band_name(2.5, 1)},
      {sphere, {2, 2, 2}, 1, 1, band_name(2.5, 1)},
      {sphere, {2, 2, 2}, 1, 2, "black_____"},
      {sphere, {-5, -5, -5}, 2.5, 1, band_name(-3.75, 2.5)},
      {sphere, {1.999999, 2.000001, 2}, 1, 1, band_name(2.5, 1)},  // within the sphere's tolerance
      {sphere, {1, 1, 1 + e}, 1, 0, band_name(1.5, 1)},
      {at_rest, {0, 0, 0}, 1, 0, band_name(0.5, 1)},
      {at_rest, {0, 0, 0}, 1, 1, band_name(0.5, 1)},
      {at_rest, {0, 0, 0}, 2.5, 1, band_name(1.25, 2.5)},
      {at_rest, {0, 0, 0}, 1, 2, "black_____"},
  };
  mp::DSet_Zoom(2e7);
  mp::DSet_Orthographic(6371000, lonlat(15, 25));
  const uvec a = lonlat(10, 20), b = lonlat(18, 21), c = lonlat(13, 28);
  std::vector<const Row*> drawn;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&r - rows));
    screen.clear();
    switch (r.routine) {
      case plane:
        fp::DContour_3Node_Scalar_in_Plane(0, 0, 2e5, 0, 0, 2e5, r.v[0], r.v[1], r.v[2], rmin, rmax, r.interval, 0,
                                           false, r.group);
        break;
      case sphere:
        fp::DContour_3Node_Scalar_on_Sphere(a, b, c, r.v[0], r.v[1], r.v[2], rmin, rmax, r.interval, 0, false,
                                            r.group);
        break;
      case at_rest:
        fp::Contour_3Node_Sphere_Velocity(a, b, c, 0, 0, 0, 0, 0, 0, rmin, rmax, r.interval, 0, false, r.group);
        break;
    }
    EXPECT_EQ(screen, "");
    if (!r.fill.empty()) drawn.push_back(&r);
  }
  const auto paths = finish();
  ASSERT_EQ(paths.size(), drawn.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << (drawn[i] - rows));
    EXPECT_EQ(paths[i].paint, "f");
    EXPECT_EQ(paths[i].points.size(), 4u);  // the whole triangle, corner 1 again at the end
    EXPECT_EQ(paths[i].fill, drawn[i]->fill);
  }
}

// Seeded meshes on the sphere with nodes snapped exactly onto levels and patches of nodes
// alike: a linear field on 3-node triangles, with patches flat on a level or inside a band;
// a velocity field, with patches of one velocity whose speed is a level, of speeds on a level
// in nearly equal directions, and at rest. No white pixel inside the mesh, the band of the
// field at every pixel clear of a level, no element given up and no warning.
struct Mesh_Seed {
  bool linear;
  int seed;
};
void PrintTo(const Mesh_Seed& s, std::ostream* os) { *os << (s.linear ? "linear" : "velocity") << " seed " << s.seed; }

class Snapped_Mesh : public Velocity_Sweep, public ::testing::WithParamInterface<Mesh_Seed> {};

TEST_P(Snapped_Mesh, IsPaintedInTheBandsOfItsField) {
  const Mesh_Seed& p = GetParam();
  std::mt19937 rng(2500 + p.seed + (p.linear ? 1000 : 0));
  std::uniform_real_distribution<double> u(-1, 1), u01(0, 1);
  const double cells[] = {4, 1, 0.25}, intervals[] = {0.5, 1, 1.25, 2.5, 0.375};
  const double cell = cells[p.seed % 3], interval = intervals[p.seed % 5];
  const int group = p.seed % 4 == 3 ? 0 : 1;
  const Mesh m = sphere_mesh(9, 7, 20, 10, cell, 0.25, rng);
  // A smooth field over the mesh, some nodes snapped onto their nearest level.
  const double a[6] = {u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
  const double reach = 3 + 3 * u01(rng);  // levels across the mesh
  std::vector<std::array<double, 2>> nodal(m.nodes.size());
  for (int j = 0; j < m.ny; ++j)
    for (int i = 0; i < m.nx; ++i) {
      const double x = static_cast<double>(i) / (m.nx - 1), y = static_cast<double>(j) / (m.ny - 1);
      auto& n = nodal[m.at(i, j)];
      if (p.linear) {
        n[0] = interval * reach * (a[0] * x + a[1] * y + a[2] * std::sin(3 * x + 2 * y));
        if (u01(rng) < 0.4) n[0] = std::round(n[0] / interval) * interval;
        n[1] = 0;
      } else {
        n[0] = interval * reach * (0.6 + a[0] * x + a[1] * y + 0.3 * a[2] * std::sin(3 * x));
        n[1] = interval * reach * (0.3 + a[3] * x + a[4] * y + 0.3 * a[5] * std::cos(2 * y));
        if (u01(rng) < 0.4) {
          const double level = std::max(1.0, std::round(std::hypot(n[0], n[1]) / interval)) * interval;
          n = exact_speed(level, std::atan2(n[1], n[0]));
        }
      }
    }
  // Patches: a rectangle of nodes made alike.
  for (int patch = 0; patch < 3; ++patch) {
    const int i0 = static_cast<int>(u01(rng) * (m.nx - 2)), j0 = static_cast<int>(u01(rng) * (m.ny - 2));
    const int i1 = std::min(m.nx - 1, i0 + 1 + static_cast<int>(u01(rng) * 3));
    const int j1 = std::min(m.ny - 1, j0 + 1 + static_cast<int>(u01(rng) * 3));
    const int kind = static_cast<int>(u01(rng) * 4);
    const double level = (1 + static_cast<int>(u01(rng) * reach)) * interval, az = M_PI * u(rng);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        auto& n = nodal[m.at(i, j)];
        if (p.linear) n = {kind == 3 ? level + 0.3 * interval : (kind == 2 ? -level : level), 0};
        else if (kind == 0) n = exact_speed(level, az);
        else if (kind == 1) n = exact_speed(level, az + 0.05 * u(rng));
        else if (kind == 2) n = {0, 0};
        else n = exact_speed(level + (u01(rng) < 0.5 ? 0 : interval), az + 0.03 * u(rng));
      }
  }
  const double mid = p.linear ? 0 : 5 * interval;
  EXPECT_GT(draw_and_check(elements_of(m, nodal, p.linear, interval, mid, p.seed % 2), 20, 10, scale_for(cell) * 1.2,
                           2.0, group),
            20000);
  EXPECT_EQ(refusals, 0);
}

std::vector<Mesh_Seed> mesh_seeds() {
  std::vector<Mesh_Seed> out;
  for (int seed = 0; seed < 12; ++seed) out.push_back({false, seed});
  for (int seed = 0; seed < 6; ++seed) out.push_back({true, seed});
  return out;
}
INSTANTIATE_TEST_SUITE_P(Seeds, Snapped_Mesh, ::testing::ValuesIn(mesh_seeds()));

// The same for 3-node triangles in the map plane: a mesh of cells 60 points wide, its values
// snapped onto levels and made alike in patches on a level, below zero on a level and
// inside a band, rendered, every pixel checked against the linear field of its triangle.
class Snapped_Plane_Mesh : public Contour_Page, public ::testing::WithParamInterface<int> {};

TEST_P(Snapped_Plane_Mesh, IsPaintedInTheBandsOfItsField) {
  const int seed = GetParam();
  std::mt19937 rng(2600 + seed);
  std::uniform_real_distribution<double> u(-1, 1), u01(0, 1);
  const double intervals[] = {0.5, 1, 1.25, 2.5, 0.375}, interval = intervals[seed % 5];
  const int group = seed % 3 == 2 ? 0 : 1, nx = 11, ny = 9;
  const double cell = 60, mid = interval * std::round(4 * u(rng)), reach = 3 + 3 * u01(rng);
  const bool low_is_blue = seed % 2;
  plane_zoom();
  std::vector<std::array<double, 3>> node;  // x, y (map metres, a point each), value
  const double a[3] = {u(rng), u(rng), u(rng)};
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const bool inner = i > 0 && j > 0 && i < nx - 1 && j < ny - 1;
      const double x = (i - (nx - 1) / 2.0 + (inner ? 0.25 * u(rng) : 0)) * cell;
      const double y = (j - (ny - 1) / 2.0 + (inner ? 0.25 * u(rng) : 0)) * cell;
      const double fx = static_cast<double>(i) / (nx - 1), fy = static_cast<double>(j) / (ny - 1);
      double v = interval * reach * (a[0] * fx + a[1] * fy + a[2] * std::sin(3 * fx + 2 * fy));
      if (u01(rng) < 0.4) v = std::round(v / interval) * interval;
      node.push_back({x, y, v});
    }
  for (int patch = 0; patch < 3; ++patch) {
    const int i0 = static_cast<int>(u01(rng) * (nx - 2)), j0 = static_cast<int>(u01(rng) * (ny - 2));
    const int i1 = std::min(nx - 1, i0 + 1 + static_cast<int>(u01(rng) * 3));
    const int j1 = std::min(ny - 1, j0 + 1 + static_cast<int>(u01(rng) * 3));
    const int kind = static_cast<int>(u01(rng) * 3);
    const double level = static_cast<int>(u01(rng) * reach) * interval;
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) node[j * nx + i][2] = kind == 2 ? level + 0.3 * interval : (kind ? -level : level);
  }
  std::vector<std::array<int, 3>> triangles;
  for (int j = 0; j + 1 < ny; ++j)
    for (int i = 0; i + 1 < nx; ++i) {
      const int p = j * nx + i, q = p + 1, r = p + nx, t = r + 1;
      if (u(rng) > 0) {
        triangles.push_back({p, q, r});
        triangles.push_back({q, t, r});
      } else {
        triangles.push_back({p, q, t});
        triangles.push_back({p, t, r});
      }
    }
  double rmin = 1e30, rmax = -1e30;
  for (const auto& t : triangles) {
    const auto &A = node[t[0]], &B = node[t[1]], &C = node[t[2]];
    fp::DContour_3Node_Scalar_in_Plane(A[0], A[1], B[0], B[1], C[0], C[1], A[2], B[2], C[2], rmin, rmax, interval, mid,
                                       low_is_blue, group);
  }
  EXPECT_EQ(screen.find("WARNING"), std::string::npos) << screen;
  const Image img = finish_and_render();
  Element_Case colours{};
  colours.interval = interval, colours.mid = mid, colours.low_is_blue = low_is_blue;
  long compared = 0;
  int white = 0, wrong = 0;
  for (const auto& t : triangles) {
    const auto &A = node[t[0]], &B = node[t[1]], &C = node[t[2]];
    const double det = (B[0] - A[0]) * (C[1] - A[1]) - (C[0] - A[0]) * (B[1] - A[1]);
    const bool flat = A[2] == B[2] && B[2] == C[2];
    auto value = [&](double x, double y) {
      if (flat) return A[2];
      const double wb = ((x - A[0]) * (C[1] - A[1]) - (C[0] - A[0]) * (y - A[1])) / det;
      const double wc = ((B[0] - A[0]) * (y - A[1]) - (x - A[0]) * (B[1] - A[1])) / det;
      return (1 - wb - wc) * A[2] + wb * B[2] + wc * C[2];
    };
    // Distance (points) from the side from P to Q, positive inside.
    auto inside = [&](const std::array<double, 3>& P, const std::array<double, 3>& Q, double x, double y) {
      return ((Q[0] - P[0]) * (y - P[1]) - (Q[1] - P[1]) * (x - P[0])) / std::hypot(Q[0] - P[0], Q[1] - P[1]);
    };
    const double x0 = std::min({A[0], B[0], C[0]}), x1 = std::max({A[0], B[0], C[0]});
    const double y0 = std::min({A[1], B[1], C[1]}), y1 = std::max({A[1], B[1], C[1]});
    for (double x = std::floor(x0) + 0.5; x < x1; x += 1)
      for (double y = std::floor(y0) + 0.5; y < y1; y += 1) {
        if (std::min({inside(A, B, x, y), inside(B, C, x, y), inside(C, A, x, y)}) < 2) continue;
        const auto p = page_of(x, y);
        const auto got = img.at(p[0], p[1]);
        const double f = value(x, y), band = std::floor(f / interval);
        bool near_level = false;
        for (int k = 0; k < 12 && !near_level; ++k)
          near_level = std::floor(value(x + 2 * std::cos(k * M_PI / 6), y + 2 * std::sin(k * M_PI / 6)) / interval) != band;
        const bool blank = got == std::array<int, 3>{255, 255, 255};
        if (blank && (group == 1 || !near_level) && ++white <= 3) ADD_FAILURE() << "white at " << x << " " << y;
        if (near_level) continue;
        ++compared;
        if (!same_colour(got, band_rgb(f, colours)) && ++wrong <= 3)
          ADD_FAILURE() << "at " << x << " " << y << " value " << f << ": " << got[0] << " " << got[1] << " " << got[2]
                        << "; nodes " << A[2] << " " << B[2] << " " << C[2];
      }
  }
  EXPECT_EQ(white, 0);
  EXPECT_EQ(wrong, 0) << "of " << compared;
  EXPECT_GT(compared, 100000);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Snapped_Plane_Mesh, ::testing::Range(0, 8));

}  // namespace
}  // namespace fp_contour_test
