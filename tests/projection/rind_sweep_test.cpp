// Seeded sweeps of sphere paths over every projection, oblique cones with typed axes
// included: meridians into and through the poles, parallels, latitude bands drawn as one
// keyhole path, caps and boxes, with and without the rind trace. No case may stop the run;
// filled areas must match a mask that PROJ's inverse makes on a pixel grid; small circles
// must be drawn where they are on the sphere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "proj_runner.h"

namespace {

using mp::uvec;
using mp_test::at;
using mp_test::LonLat;
using mp_test::Page;

using mp_test::d2r;
using mp_test::north;
using mp_test::pts_per_m;
using mp_test::R;

// A projection set-up with the PROJ parameters of the same map: PROJ's plane is turned
// by beta from ours. `reach` (degrees from the projection point) bounds where test
// circles are placed, away from where the map squeezes the sphere to nothing.
struct Map_Setup {
  std::string name;
  std::function<void()> set;
  std::string proj;
  double beta_deg;
  double lon, lat;  // projection point
  double reach;
  // Of the rendered pages: the whole map within the window, so that no filled area meets
  // the window's edge (that clipping is not under test here).
  double scale = 250e6;
};

std::string lcc(double lon, double lat, double gap_deg, const char* kind = "lcc") {
  char b[200];
  std::snprintf(b, sizeof b, "+proj=%s +lon_0=%g +lat_0=%g +lat_1=%g +lat_2=%g +R=6371000", kind, lon, lat,
                lat - gap_deg / 2, lat + gap_deg / 2);
  return b;
}

std::vector<Map_Setup> setups() {
  std::vector<Map_Setup> v;
  v.push_back({"Mercator", [] { mp::DSet_Mercator(R, at(20, 0), 1.5707963267949); },
               "+proj=merc +lon_0=20 +R=6371000", 0, 20, 0, 50});
  v.push_back({"Mercator belt typed 90", [] { mp::DSet_Mercator(R, at(0, 0), 90 * d2r); },
               "+proj=merc +lon_0=0 +R=6371000", 0, 0, 0, 50});
  v.push_back({"Mercator transverse", [] { mp::DSet_Mercator(R, at(10, 45), 0.0); },
               "+proj=tmerc +lon_0=10 +lat_0=45 +R=6371000", 0, 10, 45, 45});
  v.push_back({"Mercator oblique", [] { mp::DSet_Mercator(R, at(0, 30), 60 * d2r); },
               // PROJ's oblique Mercator wraps beyond about 2 R: a window within that.
               "+proj=omerc +lat_0=30 +lonc=0 +alpha=60 +R=6371000", 0, 0, 30, 45, 60e6});
  v.push_back({"LCC 40", [] { mp::DSet_Lambert_Conformal_Conic(R, at(-100, 40), north, 20 * d2r); },
               lcc(-100, 40, 20), 0, -100, 40, 50});
  v.push_back({"LCC 30", [] { mp::DSet_Lambert_Conformal_Conic(R, at(0, 30), north, 0.2); },
               lcc(0, 30, 0.2 / d2r), 0, 0, 30, 50});
  v.push_back({"LCC 55", [] { mp::DSet_Lambert_Conformal_Conic(R, at(0, 55), north, 10 * d2r); },
               lcc(0, 55, 10), 0, 0, 55, 50});
  v.push_back({"Albers", [] { mp::DSet_Albers_Equal_Area_Conic(R, at(-96, 37.5), north, 20 * d2r); },
               lcc(-96, 37.5, 20, "aea"), 0, -96, 37.5, 50});
  v.push_back({"Albers 41 pole cut", [] { mp::DSet_Albers_Equal_Area_Conic(R, at(30, 41), north, 4 * d2r); },
               lcc(30, 41, 4, "aea"), 0, 30, 41, 50});
  v.push_back({"Albers clamped", [] { mp::DSet_Albers_Equal_Area_Conic(R, at(0, 60), north, 60.5 * d2r); },
               "+proj=aea +lon_0=0 +lat_0=60 +lat_1=29.75 +lat_2=90 +R=6371000", 0, 0, 60, 50});
  v.push_back({"Polyconic", [] { mp::DSet_Polyconic(R, at(0, 45), north); },
               "+proj=poly +lon_0=0 +lat_0=45 +R=6371000", 0, 0, 45, 40});
  v.push_back({"Geometric conic", [] { mp::DSet_Geometric_Conic(R, at(20, 60), north); },
               "+proj=pconic +lat_1=59.999999 +lat_2=60.000001 +lon_0=20 +lat_0=60 +R=6371000", 0, 20, 60, 40});
  // Oblique cones with the axis typed as a place on the grid.
  struct Axis {
    double lon, lat;
  };
  for (Axis a : {Axis{30, 70}, Axis{-20, 50}, Axis{60, 80}}) {
    double beta = mp_test::bearing_deg(10, 40, a.lon, a.lat);
    uvec axis = at(a.lon, a.lat);
    v.push_back({"LCC axis " + std::to_string(int(a.lon)) + "," + std::to_string(int(a.lat)),
                 [=] { mp::DSet_Lambert_Conformal_Conic(R, at(10, 40), axis, 16 * d2r); },
                 mp_test::oblique("lcc", a.lon, a.lat, 10, 40, 8), beta, 10, 40, 40});
    v.push_back({"Albers axis " + std::to_string(int(a.lon)) + "," + std::to_string(int(a.lat)),
                 [=] { mp::DSet_Albers_Equal_Area_Conic(R, at(10, 40), axis, 16 * d2r); },
                 mp_test::oblique("aea", a.lon, a.lat, 10, 40, 8), beta, 10, 40, 40});
  }
  struct Az {
    const char* name;
    void (*set)(double, const uvec&, mp::opt, mp::opt, mp::opt);
    const char* proj;
    double reach;
  };
  const Az az[] = {{"stereographic", mp::DSet_Stereographic, "+proj=stere +k_0=1", 70},
                   {"equal-area", mp::DSet_Lambert_Azimuthal_Equal_Area, "+proj=laea", 70},
                   {"equidistant", mp::DSet_Azimuthal_Equidistant, "+proj=aeqd", 70},
                   {"orthographic", mp::DSet_Orthographic, "+proj=ortho", 55},
                   {"gnomonic", mp::DSet_Gnomonic, "+proj=gnom", 45}};
  const LonLat centres[] = {{15, 50}, {0, 90}, {-120, -20}};
  for (const Az& a : az) {
    for (const LonLat& c : centres) {
      char b[200];
      std::snprintf(b, sizeof b, "%s +lon_0=%g +lat_0=%g +R=6371000", a.proj, c[0], c[1]);
      auto set = a.set;
      v.push_back({std::string(a.name) + " at " + std::to_string(int(c[0])) + "," + std::to_string(int(c[1])),
                   [=] { set(R, at(c[0], c[1]), {}, {}, {}); }, b, 0, c[0], c[1], a.reach});
    }
  }
  return v;
}

// ---- the shapes ------------------------------------------------------------------------

// A box of two meridians and two parallels, run counterclockwise.
void box(double lon1, double lon2, double lat1, double lat2, bool stroke, bool fill, bool traced) {
  mp::DNew_L67_Path(7, lon1, lat1);
  mp::DSmall_To_L67(0, 90, lon2, lat1);
  mp::DGreat_To_L67(lon2, lat2);
  mp::DSmall_To_L67(0, -90, lon1, lat2);
  mp::DGreat_To_L67(lon1, lat1);
  mp::DEnd_L67_Path(true, stroke, fill, traced);
}

// A latitude band all round as one keyhole path: the box whose two meridians are both
// `cut`, so its parallels go all the way round.
void band(double cut, double south, double north_lat, bool stroke, bool fill, bool traced) {
  box(cut, cut, south, north_lat, stroke, fill, traced);
}

// A whole small circle about `centre`, counterclockwise about it.
void cap(const uvec& centre, double radius_deg, bool stroke, bool fill, bool traced) {
  uvec pole, start;
  mp::DTravel(0.0, centre, radius_deg * d2r, pole, start);
  mp::DNew_L45_Path(5, start);
  mp::DSmall_To_L45(centre, start);
  mp::DEnd_L45_Path(true, stroke, fill, traced);
}

// A meridian from `lat1` to the pole (lat 90 or -90), and on over it down the meridian
// opposite when `through`, in steps of 5 degrees as a graticule draws it.
void meridian_to_pole(double lon, double lat1, double pole_lat, bool through, bool traced) {
  mp::DNew_L67_Path(7, lon, lat1);
  double step = pole_lat > lat1 ? 5 : -5;
  for (double lat = lat1 + step; (step > 0 ? lat <= pole_lat : lat >= pole_lat); lat += step)
    mp::DGreat_To_L67(lon, lat);
  if (through)
    for (double lat = pole_lat - step; step > 0 ? lat >= lat1 : lat <= lat1; lat -= step)
      mp::DGreat_To_L67(lon + 180, lat);
  mp::DEnd_L67_Path(false, true, false, traced);
}

// A parallel as the graticule draws it (72 arcs of 5 degrees), or as one whole circle.
void parallel(double lat, bool whole, bool traced) {
  mp::DNew_L67_Path(7, 0, lat);
  if (whole) mp::DSmall_To_L67(0, 90, 0, lat);
  else
    for (int i = 1; i <= 72; ++i) mp::DSmall_To_L67(0, 90, 5.0 * i, lat);
  mp::DEnd_L67_Path(true, true, false, traced);
}

void red_fill() { ai::DSet_Fill_or_Pattern(false, std::string_view("red_______")); }

class Sweep : public Page {
 public:
  using Rendered = Page::Image;

 protected:
  // Runs f; a stop of the run is a failure that names the case and shows the screen.
  void no_stop(const std::string& what, const std::function<void()>& f) {
    std::size_t before = screen.size();
    try {
      f();
    } catch (const con::Stop&) {
      ADD_FAILURE() << what << "\n" << screen.substr(before);
      ai::reset();
      mp::reset();
      next_page();
      mp::DSet_Zoom(100e6);
      red_fill();
    }
  }
};

// ---- no case stops the run ---------------------------------------------------------------

// Every shape on every projection, and on the four cones with the axis typed on a grid of
// 10 degrees, with and without the trace; ties are drawn on purpose (meridians on the
// seam and through the axis, bands cut along the seam, caps centred on the axis).
TEST_F(Sweep, NoCaseStopsTheRun) {
  std::mt19937 gen(16);
  std::uniform_real_distribution<double> u(0, 1);
  auto grid = [&](double lo, double hi, double step) {
    return lo + step * std::floor(u(gen) * ((hi - lo) / step + 1));
  };
  auto shapes = [&](const std::string& name, double lon0, double lat0, const uvec* axis) {
    for (bool traced : {false, true}) {
      std::string tag = name + (traced ? " traced" : "");
      double lon = grid(-180, 170, 10);
      no_stop(tag + " meridians", [&] {
        for (double l : {lon, lon0, lon0 + 180.0}) {
          meridian_to_pole(l, 40, 90, false, traced);
          meridian_to_pole(l, -40, -90, false, traced);
          meridian_to_pole(l, 60, 90, true, traced);
        }
      });
      no_stop(tag + " parallels", [&] {
        parallel(grid(-85, 85, 5), false, traced);
        parallel(grid(-85, 85, 5), true, traced);
      });
      double south = grid(-80, 70, 5), north_lat = std::min(90.0, south + grid(5, 40, 5));
      double cut = u(gen) < 0.5 ? lon0 + 180 : grid(-180, 170, 10);
      no_stop(tag + " band " + std::to_string(south) + ".." + std::to_string(north_lat) + " cut " +
                  std::to_string(cut),
              [&] {
                band(cut, south, north_lat, !traced, traced, traced);
                if (north_lat < 90) band(cut, south, north_lat, true, false, traced);
              });
      double lon1 = grid(-180, 170, 10), lat1 = grid(-80, 60, 10);
      double lon2 = lon1 + grid(10, 60, 10), lat2 = lat1 + grid(10, 30, 10);
      no_stop(tag + " box " + std::to_string(lon1) + ".." + std::to_string(lon2) + " x " + std::to_string(lat1) +
                  ".." + std::to_string(lat2),
              [&] { box(lon1, lon2, lat1, lat2, true, true, traced); });
      no_stop(tag + " caps", [&] {
        uvec centre = at(u(gen) * 360 - 180, std::asin(2 * u(gen) - 1) / d2r);
        cap(centre, 5 + 40 * u(gen), true, true, traced);
        cap(at(lon0, lat0), 5 + 30 * u(gen), true, true, traced);
        if (axis) cap(*axis, 3 + 20 * u(gen), true, true, traced);
      });
    }
  };
  mp::DSet_Zoom(100e6);
  for (const Map_Setup& s : setups()) {
    no_stop(s.name + " set-up", s.set);
    red_fill();
    for (int round = 0; round < 30; ++round) shapes(s.name, s.lon, s.lat, nullptr);
  }
  ai::DEnd_Page();
  // The typed axes: every place of the grid up to 80 degrees from the centre.
  const char* cones[] = {"LCC", "Albers", "polyconic", "geometric"};
  int pages = 0;
  for (int alat = -80; alat <= 90; alat += 10) {
    next_page();
    ++pages;
    mp::DSet_Zoom(100e6);
    red_fill();
    for (int alon = -180; alon < 180; alon += 10) {
      uvec axis = at(alon, alat);
      double angle = mp::DArc(axis, at(10, 40));
      if (angle > 1.39 || angle < 0.05) continue;
      for (int kind = 0; kind < 4; ++kind) {
        std::string name = std::string(cones[kind]) + " axis " + std::to_string(alon) + "," + std::to_string(alat);
        no_stop(name, [&] {
          if (kind == 0) mp::DSet_Lambert_Conformal_Conic(R, at(10, 40), axis, 10 * d2r);
          if (kind == 1) mp::DSet_Albers_Equal_Area_Conic(R, at(10, 40), axis, 10 * d2r);
          if (kind == 2) mp::DSet_Polyconic(R, at(10, 40), axis);
          if (kind == 3) mp::DSet_Geometric_Conic(R, at(10, 40), axis);
          // The meridian through the axis, drawn from the grid as a user types it.
          mp::DNew_L67_Path(7, alon, alat - 20);
          for (int lat = alat - 10; lat <= std::min(90, alat + 10); lat += 10) mp::DGreat_To_L67(alon, lat);
          mp::DEnd_L67_Path(false, true, false);
          mp::DNew_L67_Path(7, alon, alat - 20);
          for (int lat = alat - 10; lat <= std::min(90, alat + 10); lat += 10) mp::DGreat_To_L67(alon, lat);
          mp::DEnd_L67_Path(false, true, false, true);
        });
        shapes(name, 10, 40, &axis);
      }
    }
    ai::DEnd_Page();
  }
  EXPECT_EQ(pages, 18);
  next_page();
}

// ---- filled areas against PROJ's inverse on a pixel grid -----------------------------

// A shape's area on the sphere, tested at a place given in degrees.
using Region = std::function<bool(double lon, double lat)>;

// Whether the rind leaves p on the map: no active wall cuts it away.
bool visible(const uvec& p) {
  const auto& s = mp::state();
  for (const mp::rind_wall* w : {&s.mp_rind_1, &s.mp_rind_2, &s.mp_rind_3, &s.mp_rind_4})
    if (w->active && mp::DDot(w->reference, p) > 0 && mp::DDot(w->pole, p) > w->maxdot) return false;
  return true;
}

// Every third pixel of the window (one pixel a point), the place PROJ's inverse gives for
// it when PROJ's forward brings that place back to the pixel (so off the map's one sheet
// nothing is expected), and whether the page shows it red. A pixel that differs from the
// mask counts only where the mask is the same for 3 pixels all round: the boundary itself
// may fall either way.
int mask_mismatches(const Sweep::Rendered& img, const Map_Setup& setup, const std::vector<Region>& regions,
                    double scale, int& expected_in) {
  constexpr int step = 3;
  const auto& w = ai::state();
  const double mpp = scale / pts_per_m, cx = w.ai_window_center_x, cy = w.ai_window_center_y;
  const double cb = std::cos(setup.beta_deg * d2r), sb = std::sin(setup.beta_deg * d2r);
  std::vector<std::array<int, 2>> pixels;
  std::vector<LonLat> plane;
  int nx = 0, ny = 0;
  for (int y = static_cast<int>(w.ai_window_bottom) + 3; y < w.ai_window_top - 3; y += step, ++ny) {
    nx = 0;
    for (int x = static_cast<int>(w.ai_window_left) + 3; x < w.ai_window_right - 3; x += step, ++nx) {
      double mx = (x + 0.5 - cx) * mpp, my = (y + 0.5 - cy) * mpp;
      pixels.push_back({x, y});
      plane.push_back({cb * mx - sb * my, sb * mx + cb * my});
    }
  }
  auto places = mp_test::run_proj(setup.proj, plane, "-I");
  auto back = mp_test::run_proj(setup.proj, places);
  if (places.size() != plane.size() || back.size() != plane.size()) {
    ADD_FAILURE() << "`proj " << setup.proj << "` did not run";
    return -1;
  }
  std::vector<signed char> expect(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const LonLat& q = places[i];
    bool in = false;
    if (!std::isnan(q[0]) && !std::isnan(back[i][0]) &&
        std::hypot(back[i][0] - plane[i][0], back[i][1] - plane[i][1]) < 0.02 * mpp && visible(at(q[0], q[1])))
      for (const Region& r : regions) in = in || r(q[0], q[1]);
    expect[i] = in;
  }
  int bad = 0;
  expected_in = 0;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      bool e = expect[j * nx + i];
      expected_in += e;
      const int px = pixels[j * nx + i][0], py = pixels[j * nx + i][1];
      bool shown = img.red(px, py);
      if (shown == e) continue;
      // A sliver thinner than the grid may be missed by the mask: the page must differ
      // over a whole 3 x 3 block.
      bool solid = true;
      for (int dy = -1; dy <= 1 && solid; ++dy)
        for (int dx = -1; dx <= 1 && solid; ++dx) solid = img.red(px + dx, py + dy) == shown;
      if (!solid) continue;
      bool uniform = true;
      for (int dj = -1; dj <= 1 && uniform; ++dj)
        for (int di = -1; di <= 1 && uniform; ++di) {
          int ii = std::clamp(i + di, 0, nx - 1), jj = std::clamp(j + dj, 0, ny - 1);
          uniform = expect[jj * nx + ii] == e;
        }
      if (uniform) {
        if (bad < 5) ADD_FAILURE() << "page point " << px << ", " << py << " is " << (shown ? "filled" : "empty");
        ++bad;
      }
    }
  }
  return bad;
}

// Seeded bands (keyholes), boxes and caps, filled and traced, on every projection.
TEST_F(Sweep, FilledAreasMatchTheInverseProjection) {
  std::mt19937 gen(1616);
  std::uniform_real_distribution<double> u(0, 1);
  auto grid = [&](double lo, double hi, double step) {
    return lo + step * std::floor(u(gen) * ((hi - lo) / step + 1));
  };
  int page_number = 0;
  for (const Map_Setup& s : setups()) {
    // Near the projection point, so that something of each shape is on the page; the
    // band cut along the seam half the time.
    auto near_lat = [&](double step) {
      return std::clamp(step * std::round((s.lat + (2 * u(gen) - 1) * 40) / step), -80.0, 70.0);
    };
    double south = near_lat(5), north_lat = std::min(90.0, south + grid(10, 30, 5));
    double cut = u(gen) < 0.5 ? s.lon + 180 : grid(-180, 170, 10);
    double lon1 = 10 * std::round((s.lon + (2 * u(gen) - 1) * 60) / 10), lat1 = near_lat(10);
    double lon2 = lon1 + grid(10, 50, 10), lat2 = std::min(90.0, lat1 + grid(10, 30, 10));
    double clon[2], clat[2], cr[2];
    for (int k = 0; k < 2; ++k) {
      uvec scratch, c;
      mp::DTravel(u(gen) * 6.28318530717959, at(s.lon, s.lat), u(gen) * 70 * d2r, scratch, c);
      mp::DL45_To_L7(c, clon[k], clat[k]);
      cr[k] = 5 + 30 * u(gen);
    }
    const char* only = std::getenv("VELSIFT_SWEEP_ONLY");
    if (only && s.name != only) continue;
    std::ostringstream what;
    what << s.name << ": band " << south << ".." << north_lat << " cut " << cut << ", box " << lon1 << ".." << lon2
         << " x " << lat1 << ".." << lat2 << ", caps (" << clon[0] << ", " << clat[0] << ") r " << cr[0] << " and ("
         << clon[1] << ", " << clat[1] << ") r " << cr[1];
    SCOPED_TRACE(what.str());
    ASSERT_FALSE(s.proj.empty());
    if (page_number++ > 0) next_page();
    mp::DSet_Zoom(s.scale);
    std::vector<Region> regions;
    regions.push_back([=](double, double lat) { return lat > south && lat < north_lat; });
    regions.push_back([=](double lon, double lat) {
      double d = std::fmod(lon - lon1 + 720.0, 360.0);
      return lat > lat1 && lat < lat2 && d < lon2 - lon1;
    });
    for (int k = 0; k < 2; ++k)
      regions.push_back([=, c = at(clon[k], clat[k]), r = cr[k]](double lon, double lat) {
        return mp::DArc(c, at(lon, lat)) / d2r < r;
      });
    bool drawn = false;
    no_stop(what.str(), [&] {
      s.set();
      red_fill();
      band(cut, south, north_lat, false, true, true);
      box(lon1, lon2, lat1, lat2, false, true, true);
      for (int k = 0; k < 2; ++k) cap(at(clon[k], clat[k]), cr[k], false, true, true);
      drawn = true;
    });
    if (!drawn) continue;
    Image img = finish_and_render();
    int inside = 0;
    EXPECT_EQ(mask_mismatches(img, s, regions, s.scale, inside), 0);
    EXPECT_GT(inside, 0);
  }
  next_page();
}

// Latitude bands drawn as one keyhole path on an oblique Albers map at scales where the
// band runs off the window: the window cuts the outer parallel and the cut meridian, and
// the two sides of the cut cross the window's edge at one point. The area north of the
// band stays empty.
TEST_F(Sweep, KeyholesCutByTheWindowEdge) {
  std::vector<Map_Setup> all = setups();
  const Map_Setup& s = *std::find_if(all.begin(), all.end(), [](const Map_Setup& m) { return m.name == "Albers axis -20,50"; });
  struct Row {
    double scale, south, north_lat, cut;
  };
  const Row rows[] = {{100e6, 45, 65, 190}, {80e6, 50, 70, 190}, {250e6, 45, 65, 190}};
  int page_number = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "1:" << r.scale << ", band " << r.south << ".." << r.north_lat << " cut "
                                    << r.cut);
    if (page_number++ > 0) next_page();
    mp::DSet_Zoom(r.scale);
    s.set();
    red_fill();
    band(r.cut, r.south, r.north_lat, false, true, true);
    Image img = finish_and_render();
    std::vector<Region> regions{[=](double, double lat) { return lat > r.south && lat < r.north_lat; }};
    int inside = 0;
    EXPECT_EQ(mask_mismatches(img, s, regions, r.scale, inside), 0);
    EXPECT_GT(inside, 0);
  }
  next_page();
}

// ---- small circles where they are on the sphere ---------------------------------------

// Seeded small circles near the projection point of every projection at 1:1e8, and a
// circle of 7 degrees about the axis of an Albers map cut 5 degrees from its pole: every
// written point and the middle of every written piece, taken back to the sphere by PROJ's
// inverse, lies within 0.3 degree of its circle. Each circle is drawn in a line width of
// its own, so that the pieces the rind and the window cut it into are known by it.
TEST_F(Sweep, SmallCirclesAreDrawnWhereTheyAre) {
  std::mt19937 gen(1617);
  std::uniform_real_distribution<double> u(0, 1);
  const double scale = 100e6;
  int page_number = 0;
  for (const Map_Setup& s : setups()) {
    struct Circle {
      uvec centre;
      double radius;  // degrees
    };
    std::vector<Circle> circles;
    for (int k = 0; k < 6; ++k) {
      double radius = 2 + 10 * u(gen);
      uvec scratch, c;
      mp::DTravel(u(gen) * 6.28318530717959, at(s.lon, s.lat), u(gen) * (s.reach - radius) * d2r, scratch, c);
      circles.push_back({c, radius});
    }
    if (s.name == "Albers 41 pole cut") circles.push_back({north, 7.0});
    const char* only = std::getenv("VELSIFT_SWEEP_ONLY");
    if (only && s.name != only) continue;
    SCOPED_TRACE(s.name);
    if (page_number++ > 0) next_page();
    mp::DSet_Zoom(scale);
    bool drawn = false;
    no_stop(s.name, [&] {
      s.set();
      for (std::size_t k = 0; k < circles.size(); ++k) {
        ai::DSet_Line_Style(1.0 + k, false);
        cap(circles[k].centre, circles[k].radius, true, false, true);
      }
      drawn = true;
    });
    if (!drawn) continue;
    auto paths = finish();
    // Page points of the written paths: every vertex, and each piece's middle.
    std::vector<LonLat> plane;
    std::vector<std::size_t> circle_of;
    const auto& w = ai::state();
    const double mpp = scale / pts_per_m, cb = std::cos(s.beta_deg * d2r), sb = std::sin(s.beta_deg * d2r);
    auto add = [&](double xp, double yp, std::size_t k) {
      double mx = (xp - w.ai_window_center_x) * mpp, my = (yp - w.ai_window_center_y) * mpp;
      plane.push_back({cb * mx - sb * my, sb * mx + cb * my});
      circle_of.push_back(k);
    };
    for (const auto& p : paths) {
      std::size_t k = static_cast<std::size_t>(std::lround(p.width - 1.0));
      ASSERT_LT(k, circles.size());
      for (const auto& q : mp_test::points_along(p)) add(q[0], q[1], k);
    }
    ASSERT_GT(plane.size(), 20u);
    auto places = mp_test::run_proj(s.proj, plane, "-I");
    ASSERT_EQ(places.size(), plane.size());
    double worst = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
      ASSERT_FALSE(std::isnan(places[i][0])) << "a written point off the globe";
      const Circle& c = circles[circle_of[i]];
      double off = std::fabs(mp::DArc(c.centre, at(places[i][0], places[i][1])) / d2r - c.radius);
      worst = std::max(worst, off);
    }
    EXPECT_LE(worst, 0.3);
  }
  next_page();
}


// ---- arcs from and to the rind's walls ------------------------------------------------

// Points on the active walls where the rind has them (on no other wall's far side), and
// the corners.
std::vector<uvec> wall_points(std::mt19937& gen, int per_wall) {
  std::uniform_real_distribution<double> u(0, 1);
  const auto& s = mp::state();
  std::vector<uvec> out;
  for (int side = 1; side <= 4; ++side) {
    const mp::rind_wall& w = mp::side_wall(side);
    if (!w.active) continue;
    out.push_back(s.mp_rind_corner[mp::corner_index(side, false)]);
    uvec e1, e2;
    mp::DLocal_North_East(w.pole, e1, e2);
    if (std::fabs(w.pole[2]) > 0.999) e1 = {1, 0, 0}, e2 = {0, 1, 0};
    int found = 0;
    for (int attempt = 0; attempt < 200 && found < per_wall; ++attempt) {
      double t = 6.28318530717959 * u(gen), h = std::sqrt(1 - w.maxdot * w.maxdot);
      uvec x;
      for (int i = 0; i < 3; ++i) x[i] = w.maxdot * w.pole[i] + h * (std::cos(t) * e1[i] + std::sin(t) * e2[i]);
      bool shown = mp::DDot(w.reference, x) > 0;
      for (const mp::rind_wall* o : {&s.mp_rind_1, &s.mp_rind_2, &s.mp_rind_3, &s.mp_rind_4})
        if (o != &w && o->active && mp::DDot(o->reference, x) > 0 && mp::DDot(o->pole, x) > o->maxdot) shown = false;
      if (!shown) continue;
      out.push_back(x);
      ++found;
    }
  }
  return out;
}

// Seeded arcs that start or end exactly on a wall or at a corner, on every projection:
// great circles to and from places near the projection point and beyond the rind, small
// circles about places near the wall point whose far end's radius differs from the wall
// point's by 0 to 0.01 radian (either way), stroked and filled, traced. None may stop the
// run, and every written point of a stroke, taken back to the sphere by PROJ's inverse,
// lies on its circle (within 0.3 degree and the difference of the radii).
TEST_F(Sweep, ArcsFromAndToTheWalls) {
  std::mt19937 gen(2427);
  std::uniform_real_distribution<double> u(0, 1);
  const double radius_steps[] = {0, 1e-14, -1e-14, 1e-9, -1e-9, 1e-4, -1e-4, 0.01, -0.01};
  int page_number = 0;
  for (const Map_Setup& s : setups()) {
    SCOPED_TRACE(s.name);
    const double scale = std::min(100e6, s.scale);
    if (page_number++ > 0) next_page();
    mp::DSet_Zoom(scale);
    struct Circle {
      uvec pole;
      double radius, slack;  // degrees
      uvec from, to;
    };
    std::vector<Circle> circles;
    no_stop(s.name + " set-up", s.set);
    red_fill();
    for (const uvec& w : wall_points(gen, 2)) {
      uvec scratch, near, far;
      mp::DTravel(6.28318530717959 * u(gen), at(s.lon, s.lat), s.reach * u(gen) * d2r, scratch, near);
      far = {-near[0], -near[1], -near[2]};
      for (const uvec& other : {near, far}) {
        for (bool from_wall : {true, false}) {
          uvec a = from_wall ? w : other, b = from_wall ? other : w;
          uvec pole;
          mp::DCross(a, b, pole);
          if (mp::DVec_Length(pole) < 1e-6) continue;
          mp::DMake_Uvec(pole, pole);
          circles.push_back({pole, 90.0, 0.0, a, b});
          ai::DSet_Line_Style(static_cast<double>(circles.size()), false);
          no_stop(s.name + " great circle", [&] {
            mp::DNew_L45_Path(5, a);
            mp::DGreat_To_L45(b);
            mp::DEnd_L45_Path(false, true, false, true);
            mp::DNew_L45_Path(5, a);
            mp::DGreat_To_L45(b);
            mp::DGreat_To_L45(at(s.lon, s.lat));
            mp::DEnd_L45_Path(true, false, true, true);
          });
        }
      }
      uvec pole;
      mp::DTravel(6.28318530717959 * u(gen), w, (2 + 40 * u(gen)) * d2r, scratch, pole);
      const double r1 = mp::DArc(pole, w);
      const double step = radius_steps[static_cast<int>(u(gen) * 9)];
      uvec end;
      mp::DTravel(6.28318530717959 * u(gen), pole, r1 + step, scratch, end);
      for (bool from_wall : {true, false}) {
        circles.push_back({pole, r1 / d2r, std::fabs(step) / d2r, from_wall ? w : end, from_wall ? end : w});
        ai::DSet_Line_Style(static_cast<double>(circles.size()), false);
        no_stop(s.name + " small circle", [&] {
          mp::DNew_L45_Path(5, from_wall ? w : end);
          mp::DSmall_To_L45(pole, from_wall ? end : w);
          mp::DEnd_L45_Path(false, true, false, true);
          mp::DNew_L45_Path(5, from_wall ? w : end);
          mp::DSmall_To_L45(pole, from_wall ? end : w);
          mp::DEnd_L45_Path(true, false, true, true);
        });
      }
    }
    auto paths = finish();
    if (s.proj.find("+proj=ortho") == 0) continue;  // its margin past 90 degrees folds back onto the disc
    std::vector<LonLat> plane;
    std::vector<std::size_t> circle_of;
    const auto& w = ai::state();
    const double mpp = scale / pts_per_m, cb = std::cos(s.beta_deg * d2r), sb = std::sin(s.beta_deg * d2r);
    for (const auto& p : paths) {
      if (p.filled()) continue;
      std::size_t k = static_cast<std::size_t>(std::lround(p.width)) - 1;
      ASSERT_LT(k, circles.size());
      for (const auto& q : mp_test::points_along(p)) {
        double mx = (q[0] - w.ai_window_center_x) * mpp, my = (q[1] - w.ai_window_center_y) * mpp;
        plane.push_back({cb * mx - sb * my, sb * mx + cb * my});
        circle_of.push_back(k);
      }
    }
    auto places = mp_test::run_proj(s.proj, plane, "-I");
    ASSERT_EQ(places.size(), plane.size());
    // (How closely curves follow their place right at a cone's apex is the pipeline's
    // matter, not the rind's: points within 5 degrees of it are left out.)
    const auto& ms = mp::state();
    const bool cone = ms.mp_has_seam && s.proj.find("merc") == std::string::npos;
    int off = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
      if (std::isnan(places[i][0])) continue;
      const uvec place = at(places[i][0], std::clamp(places[i][1], -90.0, 90.0));
      if (cone && mp::DArc(ms.mp_axis_c, place) < 5 * d2r) continue;
      const Circle& c = circles[circle_of[i]];
      double d = std::fabs(mp::DArc(c.pole, place) / d2r - c.radius);
      if (d > 0.3 + c.slack && off++ < 3) {
        double plon, plat;
        mp::DL45_To_L7(c.pole, plon, plat);
        ADD_FAILURE() << "a point (" << places[i][0] << ", " << places[i][1] << ") " << d << " degrees off circle "
                      << circle_of[i] << " about (" << plon << ", " << plat << ") of radius " << c.radius
                      << std::setprecision(17) << " from " << c.from[0] << " " << c.from[1] << " " << c.from[2] << " to "
                      << c.to[0] << " " << c.to[1] << " " << c.to[2];
      }
    }
    EXPECT_EQ(off, 0);
  }
  next_page();
}

// The arcs that stopped the run: a small circle from the polyconic's pole corner, one
// from just north of a geometric conic's equator wall, one from just inside a Mercator's
// polar cap to a point of slightly larger radius; stroked and filled, traced.
TEST_F(Sweep, SmallCirclesFromAWall) {
  struct Row {
    const char* name;
    std::function<void()> set;
    LonLat start, pole, end;
  };
  const Row rows[] = {
      {"polyconic", [] { mp::DSet_Polyconic(R, at(0, 30), north); }, {0, 90}, {180, 30}, {106.102113752, 38.68218745349}},
      {"geometric conic", [] { mp::DSet_Geometric_Conic(R, at(0, 60), north); }, {30, 1.6e-14}, {40, 0}, {40, -10.001}},
      {"geometric conic, other way", [] { mp::DSet_Geometric_Conic(R, at(0, 60), north); }, {50, 1.6e-14}, {40, 0},
       {40, -9.999}},
      {"Mercator", [] { mp::DSet_Mercator(R, at(0, 0), 90 * d2r); }, {0, 69.97}, {0, 60}, {-0.5, 70.02}},
      {"Mercator, far end", [] { mp::DSet_Mercator(R, at(0, 0), 90 * d2r); }, {0, 69.97}, {0, 60}, {1, 70.02}},
  };
  mp::DSet_Zoom(100e6);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    no_stop(r.name, [&] {
      r.set();
      for (bool fill : {false, true}) {
        mp::DNew_L67_Path(7, r.start[0], r.start[1]);
        mp::DSmall_To_L67(r.pole[0], r.pole[1], r.end[0], r.end[1]);
        mp::DEnd_L67_Path(fill, !fill, fill, true);
      }
    });
  }
  Image img = finish_and_render();
  (void)img;
  next_page();
}

// A level-7 small circle whose radii differ by more than DSmall_To_L45 allows is drawn
// when another segment of its path is cut as when none is, traced or not; a traced line
// whose cut copy runs past the segments one path holds goes on in further paths.
TEST_F(Sweep, LevelSevenArcsAndLongLinesAreDrawn) {
  mp::DSet_Zoom(100e6);
  mp::DSet_Mercator(R, at(20, 0), 1.5707963267949);
  for (bool traced : {false, true}) {
    no_stop(traced ? "traced" : "not traced", [&] {
      mp::DNew_L67_Path(7, 0, 10);
      mp::DSmall_To_L67(0, 90, 30, 13);  // radii 80 and 77 degrees
      mp::DGreat_To_L67(30, 80);
      mp::DEnd_L67_Path(false, true, false, traced);
    });
  }
  auto paths = finish();
  ASSERT_EQ(paths.size(), 2u);
  double x, y, xp, yp;
  mp::DL45_To_L3(at(0, 10), x, y);
  mp::DL3_To_L2(x, y, xp, yp);
  for (const auto& p : paths) {
    EXPECT_NEAR(p.points.front()[0], xp, 0.11);
    EXPECT_NEAR(p.points.front()[1], yp, 0.11);
  }

  // 99,998 segments across the polar cap's wall, each cut once.
  next_page();
  mp::DSet_Zoom(100e6);
  mp::DSet_Mercator(R, at(20, 0), 1.5707963267949);
  mp::DL45_To_L3(at(0, 69), x, y);
  mp::DSet_Zoom(100e6, x, y);  // the line in the middle of the window
  const int segments = 99998;
  no_stop("long line", [&] {
    mp::DNew_L67_Path(7, -40, 69);
    for (int k = 1; k <= segments; ++k) mp::DGreat_To_L67(-40 + 80.0 * k / segments, k % 2 ? 71 : 69);
    mp::DEnd_L67_Path(false, true, false, true);
  });
  auto records = finish_records();
  int strokes = 0;
  for (const auto& line : records) strokes += line == "S";
  EXPECT_EQ(strokes, segments / 2 + 1);
  const test_common::Gs_Result r = test_common::ghostscript(path(page_file), path("long.ppm"), {"nullpage"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  next_page();
}

// ---- areas and arcs at the rind's walls -------------------------------------------------

// A map from the sweep's list by name.
Map_Setup setup_named(const std::string& name) {
  for (const Map_Setup& m : setups())
    if (m.name == name) return m;
  ADD_FAILURE() << "no set-up " << name;
  return setups().front();
}

// A closed outline through the places given, along great circles, filled (and stroked
// when asked) and traced.
void outline(const std::vector<LonLat>& corners, bool stroke = false) {
  mp::DNew_L67_Path(7, corners[0][0], corners[0][1]);
  for (std::size_t i = 1; i < corners.size(); ++i) mp::DGreat_To_L67(corners[i][0], corners[i][1]);
  mp::DEnd_L67_Path(true, stroke, true, true);
}

// Nonzero winding of the closed outline through `corners` (great circles between them)
// about a place, counted in the longitude-latitude plane of densely sampled arcs: the
// fill of the unclipped outline as a plane map of that region shows it.
struct Outline_Fill {
  std::vector<LonLat> ring;  // sampled, closed
  explicit Outline_Fill(const std::vector<LonLat>& corners) {
    for (std::size_t i = 0; i < corners.size(); ++i) {
      uvec a = at(corners[i][0], corners[i][1]), b = at(corners[(i + 1) % corners.size()][0],
                                                         corners[(i + 1) % corners.size()][1]);
      double angle = mp::DArc(a, b);
      constexpr int samples = 64;
      for (int k = 0; k < samples; ++k) {
        double t = angle * k / samples;
        double wa = std::sin(angle - t) / std::sin(angle), wb = std::sin(t) / std::sin(angle);
        uvec p{wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2]};
        double lon, lat;
        mp::DL45_To_L7(p, lon, lat);
        ring.push_back({lon, lat});
      }
    }
    ring.push_back(ring.front());
  }
  bool operator()(double lon, double lat) const {
    int winding = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      const LonLat &a = ring[i], &b = ring[i + 1];
      double side = (b[0] - a[0]) * (lat - a[1]) - (lon - a[0]) * (b[1] - a[1]);
      if (a[1] <= lat && b[1] > lat && side > 0) ++winding;
      if (a[1] > lat && b[1] <= lat && side < 0) --winding;
    }
    return winding != 0;
  }
};

// Draws on a fresh page of the set-up, renders it and compares the fill with the regions
// (a place inside any is to be filled where the rind shows it). No stop allowed.
class Areas : public Sweep {
 protected:
  int pages = 0;
  void check_fill(const Map_Setup& s, const std::function<void()>& draw, const std::vector<Region>& regions,
                  bool expect_something) {
    if (pages++ > 0) next_page();
    mp::DSet_Zoom(s.scale);
    bool drawn = false;
    no_stop(s.name, [&] {
      s.set();
      red_fill();
      draw();
      drawn = true;
    });
    if (!drawn) return;
    Image img = finish_and_render();
    int inside = 0;
    EXPECT_EQ(mask_mismatches(img, s, regions, s.scale, inside), 0);
    if (expect_something) {
      EXPECT_GT(inside, 0);
    }
  }
  void TearDown() override {
    next_page();
    Sweep::TearDown();
  }
};

Region in_cap(const uvec& centre, double radius_deg) {
  return [=](double lon, double lat) { return mp::DArc(centre, at(lon, lat)) / d2r < radius_deg; };
}

Map_Setup azimuthal_at(const char* name, void (*set)(double, const uvec&, mp::opt, mp::opt, mp::opt),
                       const char* proj, double lon, double lat) {
  char b[200];
  std::snprintf(b, sizeof b, "%s +lon_0=%g +lat_0=%g +R=6371000", proj, lon, lat);
  return {std::string(name) + " at " + std::to_string(lon) + "," + std::to_string(lat),
          [=] { set(R, at(lon, lat), {}, {}, {}); }, b, 0, lon, lat, 60};
}

Map_Setup polyconic_at(double lon, double lat) {
  char b[200];
  std::snprintf(b, sizeof b, "+proj=poly +lon_0=%g +lat_0=%g +R=6371000", lon, lat);
  return {"Polyconic at " + std::to_string(lat), [=] { mp::DSet_Polyconic(R, at(lon, lat), north); }, b, 0, lon,
          lat, 40};
}

// Outlines wholly beyond the rind round the whole visible region fill all of it; caps in
// the azimuthals' margin past 90 degrees about the antipode leave the disc empty; a comb
// that leaves the rind 21 times; the bow-tie that crosses itself in the Mercator's polar
// cap fills both of its lobes up to the cap's wall.
TEST_F(Areas, OutlinesRoundAndBeyondTheRind) {
  struct Row {
    Map_Setup map;
    std::function<void()> draw;
    std::vector<Region> regions;
    bool something;
  };
  const uvec gnomonic_centre = at(20, 30), poly_cap = at(0, 45);
  const Map_Setup mercator = setup_named("Mercator");
  std::vector<LonLat> comb{{-50, 30}};  // (a base low enough that its closing arc meets no tooth)
  for (int t = 0; t < 21; ++t) {
    double left = -50 + 4.0 * t;
    comb.push_back({left, 62});
    comb.push_back({left, 75});
    comb.push_back({left + 2, 75});
    comb.push_back({left + 2, 62});
  }
  comb.push_back({34, 62});
  comb.push_back({34, 30});
  const std::vector<LonLat> bow_tie{{-10, 60}, {10, 75}, {10, 60}, {-10, 75}};
  const Row rows[] = {
      {azimuthal_at("gnomonic", mp::DSet_Gnomonic, "+proj=gnom", 20, 30),
       [=] { cap(gnomonic_centre, 80, false, true, true); }, {in_cap(gnomonic_centre, 80)}, true},
      {azimuthal_at("gnomonic", mp::DSet_Gnomonic, "+proj=gnom", 0, 90),
       [] { outline({{0, 10}, {90, 10}, {180, 10}, {270, 10}}); },
       {[](double lon, double lat) {  // left of all four great circles
         uvec p = at(lon, lat);
         for (int k = 0; k < 4; ++k) {
           uvec a = at(90 * k, 10), b = at(90 * (k + 1), 10);
           uvec n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
           if (mp::DDot(n, p) <= 0) return false;
         }
         return true;
       }},
       true},
      {polyconic_at(0, 30), [=] { cap(poly_cap, 85, false, true, true); }, {in_cap(poly_cap, 85)}, true},
      {polyconic_at(0, 30), [=] { cap(poly_cap, 89, false, true, true); }, {in_cap(poly_cap, 89)}, true},
      {azimuthal_at("stereographic", mp::DSet_Stereographic, "+proj=stere +k_0=1", 0, 0),
       [] { cap(at(180, 0), 89.95, false, true, true); }, {in_cap(at(180, 0), 89.95)}, false},
      {azimuthal_at("orthographic", mp::DSet_Orthographic, "+proj=ortho", 0, 0),
       [] { cap(at(180, 0), 89.5, false, true, true); }, {in_cap(at(180, 0), 89.5)}, false},
      {azimuthal_at("orthographic, stroked too", mp::DSet_Orthographic, "+proj=ortho", 0, 0),
       [] { cap(at(180, 0), 89.5, true, true, true); }, {in_cap(at(180, 0), 89.5)}, false},
      {mercator, [=] { outline(comb); }, {Outline_Fill(comb)}, true},
      {mercator, [=] { outline(bow_tie); }, {Outline_Fill(bow_tie)}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.map.name);
    check_fill(r.map, r.draw, r.regions, r.something);
  }
}

// Caps of 75 to 90 degrees about the projection point and about its antipode, on every
// azimuthal map and the gnomonic (at one of the sweep's three centres, taken by the seed)
// and the polyconic, against a point-in-cap test.
TEST_F(Areas, CapsAboutTheCentreAndTheAntipode) {
  std::mt19937 gen(2424);
  std::uniform_real_distribution<double> u(0, 1);
  const double radii[] = {75, 80, 85, 88, 89, 89.5, 89.9, 89.95, 89.99, 90};
  std::string last_kind;
  int centre = 0, wanted = 0;
  for (const Map_Setup& s : setups()) {
    const std::string kind = s.proj.substr(0, s.proj.find(' '));
    if (kind != "+proj=stere" && kind != "+proj=laea" && kind != "+proj=aeqd" && kind != "+proj=ortho" &&
        kind != "+proj=gnom" && kind != "+proj=poly")
      continue;
    if (kind != last_kind) {
      last_kind = kind;
      centre = 0;
      wanted = static_cast<int>(u(gen) * 3);
    }
    if (kind != "+proj=poly" && centre++ != wanted) continue;
    for (bool antipode : {false, true}) {
      double r = radii[static_cast<int>(u(gen) * 10)];
      uvec c = at(s.lon, s.lat);
      if (antipode) c = {-c[0], -c[1], -c[2]};
      SCOPED_TRACE(testing::Message() << s.name << (antipode ? " antipode" : " centre") << " radius " << r);
      check_fill(s, [&] { cap(c, r, false, true, true); }, {in_cap(c, r)}, !antipode);
    }
  }
}

// Simple combs of 1 to 100 teeth from a base inside a Mercator map into its polar cap.
TEST_F(Areas, CombsIntoThePolarCap) {
  std::mt19937 gen(2425);
  std::uniform_int_distribution<int> teeth(1, 100);
  const Map_Setup s = setup_named("Mercator");
  for (int round = 0; round < 4; ++round) {
    int k = round == 0 ? 100 : teeth(gen);
    SCOPED_TRACE(k);
    double width = 100.0 / (2 * k + 1);
    std::vector<LonLat> comb{{-30, 30}};
    for (int t = 0; t < k; ++t) {
      double left = -30 + width * (2 * t + 1);
      comb.push_back({left, 62});
      comb.push_back({left, 75});
      comb.push_back({left + width, 75});
      comb.push_back({left + width, 62});
    }
    comb.push_back({70, 62});
    comb.push_back({70, 30});
    check_fill(s, [&] { outline(comb); }, {Outline_Fill(comb)}, true);
  }
}

// Outlines of 4 to 9 corners in random order (most cross themselves) through the polar
// cap of a Mercator map, four to a page (two of them stroked too, in lines too thin for
// the mask to see), against the nonzero fill of the unclipped outline.
TEST_F(Areas, SelfCrossingOutlinesThroughTheRind) {
  std::mt19937 gen(2426);
  std::uniform_real_distribution<double> u(0, 1);
  const Map_Setup s = setup_named("Mercator");
  for (int page = 0; page < 8; ++page) {
    std::vector<std::vector<LonLat>> shapes;
    std::vector<Region> regions;
    for (int k = 0; k < 4; ++k) {
      int corners = 4 + static_cast<int>(u(gen) * 6);
      double lon0 = -130 + 70 * k;
      std::vector<LonLat> shape;
      for (int i = 0; i < corners; ++i) shape.push_back({lon0 + 40 * u(gen), 50 + 35 * u(gen)});
      shapes.push_back(shape);
      regions.push_back(Outline_Fill(shape));
    }
    std::ostringstream what;
    for (const auto& shape : shapes) {
      what << "\n";
      for (const auto& p : shape) what << " (" << p[0] << ", " << p[1] << ")";
    }
    SCOPED_TRACE(what.str());
    check_fill(s, [&] {
      ai::DSet_Line_Style(0.1, false);
      for (std::size_t k = 0; k < shapes.size(); ++k) outline(shapes[k], k % 2 == 1);
    }, regions, true);
  }
}

}  // namespace
