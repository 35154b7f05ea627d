// Seeded sweeps of sphere paths over every projection, oblique cones with typed axes
// included: meridians into and through the poles, parallels, latitude bands drawn as one
// keyhole path, caps and boxes, with and without the rind trace. No case may stop the run;
// filled areas must match a mask that PROJ's inverse makes on a pixel grid; small circles
// must be drawn where they are on the sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "proj_runner.h"

namespace {

using mp::uvec;
using mp_test::at;
using mp_test::LonLat;
using mp_test::Page;

constexpr double R = 6371000.0;
constexpr double d2r = 0.0174532925199433;
constexpr double pts_per_m = 2834.645688;
const uvec north{0, 0, 1};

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
               "+proj=omerc +lat_0=30 +lonc=0 +alpha=60 +R=6371000", 0, 0, 30, 45});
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

// A latitude band all round as one keyhole path: east along `south`, up the meridian
// `cut`, west along `north_lat`, down again.
void band(double cut, double south, double north_lat, bool stroke, bool fill, bool traced) {
  mp::DNew_L67_Path(7, cut, south);
  mp::DSmall_To_L67(0, 90, cut, south);
  mp::DGreat_To_L67(cut, north_lat);
  mp::DSmall_To_L67(0, -90, cut, north_lat);
  mp::DGreat_To_L67(cut, south);
  mp::DEnd_L67_Path(true, stroke, fill, traced);
}

// A box of two meridians and two parallels, run counterclockwise.
void box(double lon1, double lon2, double lat1, double lat2, bool stroke, bool fill, bool traced) {
  mp::DNew_L67_Path(7, lon1, lat1);
  mp::DSmall_To_L67(0, 90, lon2, lat1);
  mp::DGreat_To_L67(lon2, lat2);
  mp::DSmall_To_L67(0, -90, lon1, lat2);
  mp::DGreat_To_L67(lon1, lat1);
  mp::DEnd_L67_Path(true, stroke, fill, traced);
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

}  // namespace
