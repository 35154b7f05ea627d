// Graticule of a projected map and the ticked frame round the map window, labelled in
// degrees (projected maps) or kilometres (plain maps).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "map_tools/mt.h"

namespace mt {

namespace {

constexpr double tick_length = 7.2;
// Kilometre ticks: whole numbers a double holds exactly, and more on one side than a page
// (at most 9999.9 points long, drawn to 0.1 point) can show apart.
constexpr double most_exact_km = 9007199254740992.0;
constexpr double most_ticks_on_a_side = 100000;
constexpr double pi = 3.14159265358979;

std::string left_trimmed(std::string s) {
  std::size_t a = s.find_first_not_of(' ');
  std::size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

int label_font() { return static_cast<int>(std::lround(ai::ai_font_points)); }

// The heavy frame round the map window, then the tick style (1 point, foreground fill for
// the labels).
void draw_frame() {
  const ai::State& a = ai::state();
  ai::DSet_Line_Style(2.0, false);
  ai::DSet_Stroke_Color("foreground");
  ai::DNew_L12_Path(1, a.ai_window_left, a.ai_window_bottom);
  ai::DLine_To_L12(a.ai_window_right, a.ai_window_bottom);
  ai::DLine_To_L12(a.ai_window_right, a.ai_window_top);
  ai::DLine_To_L12(a.ai_window_left, a.ai_window_top);
  ai::DLine_To_L12(a.ai_window_left, a.ai_window_bottom);
  ai::DEnd_L12_Path(true, true, false);
  ai::DSet_Line_Style(1.0, false);
  ai::DSet_Fill_or_Pattern(false, "foreground");
}

void tick_line(double x1, double y1, double x2, double y2) {
  ai::DNew_L12_Path(1, x1, y1);
  ai::DLine_To_L12(x2, y2);
  ai::DEnd_L12_Path(false, true, false);
}

struct Side {
  double px, py, qx, qy;  // from P to Q along the window edge
  double label_degrees;
  double y_shift;
};

// Bottom, right, top, left, each walked so that the map lies on its left.
std::array<Side, 4> window_sides() {
  const ai::State& a = ai::state();
  const double l = a.ai_window_left, r = a.ai_window_right, b = a.ai_window_bottom,
               t = a.ai_window_top;
  return {{{l, b, r, b, 0.0, 1.0},
           {r, b, r, t, -90.0, -0.3},
           {r, t, l, t, 0.0, -0.3},
           {l, t, l, b, 90.0, -0.3}}};
}

struct Tick {
  double bx, by;       // base on the border
  bool drawn;          // a tick line goes with it
  double ex, ey;       // its end
  std::string label;
  const Side* side;
};

}  // namespace

void DGraticule(int minutes) {
  const int m = minutes;
  if (m < 1) ai::fatal(" ERROR: Integer parameter minutes sent to DGraticule must be >= 1");
  ai::DBegin_Group();

  // ceil(-5399/m) is -(5399/m) in integer division.
  const int p0 = -m * (5399 / m), p1 = m * (5399 / m);
  for (int p = p0; p <= p1; p += m) {
    const double lat = p / 60.0;
    mp::DNew_L67_Path(7, 0.0, lat);
    for (int i = 1; i <= 72; ++i) mp::DSmall_To_L67(0.0, 90.0, 5.0 * i, lat);
    mp::DEnd_L67_Path(true, true, false);
  }

  const double lat_min = p0 / 60.0, lat_max = p1 / 60.0;
  const int q0 = -m * (10800 / m), q1 = m * (10800 / m);
  for (int q = q0; q <= q1; q += m) {
    const double lon = q / 60.0;
    mp::DNew_L67_Path(7, lon, lat_min);
    for (int i = 1; i <= 36; ++i) {
      const double d = 5.0 * i - 90.0;
      if (d > lat_min) mp::DGreat_To_L67(lon, std::min(d, lat_max));
    }
    mp::DEnd_L67_Path(false, true, false);
  }

  // Pole crosses, solid in the width last written. Their reach is held under 45 degrees so
  // that a very wide spacing cannot put the arms' ends on opposite sides of the globe.
  const ai::State& a = ai::state();
  const double w = a.ai_width_written, on = a.ai_dash_on_written, off = a.ai_dash_off_written;
  const bool dashed = a.ai_dashed_written;
  ai::DSet_Line_Style(w, false);
  const double b = std::min(0.2 * m / 60.0, 45.0);
  for (double lat : {b - 90.0, 90.0 - b}) {
    ai::DBegin_Group();
    mp::DNew_L67_Path(7, 0.0, lat);
    mp::DGreat_To_L67(180.0, lat);
    mp::DEnd_L67_Path(false, true, false);
    mp::DNew_L67_Path(7, 90.0, lat);
    mp::DGreat_To_L67(-90.0, lat);
    mp::DEnd_L67_Path(false, true, false);
    ai::DEnd_Group();
  }
  ai::DEnd_Group();
  ai::DSet_Line_Style(w, dashed, on, off);
}

void DFrame_Ticks_km(int km) {
  draw_frame();
  const double rot = mp::state().mp_rotation;
  const bool x_on_bottom = std::fabs(std::cos(rot)) >= 0.7071;
  const std::array<Side, 4> sides = window_sides();
  const bool use_x[4] = {x_on_bottom, !x_on_bottom, x_on_bottom, !x_on_bottom};
  // Each tick runs along the mesh line it marks (constant x: the map's y direction on the
  // page, constant y: its x direction), turned to point into the window. For turns of
  // less than 45 degrees this is pi/2 + rotation on the bottom, pi + rotation on the right,
  // -pi/2 + rotation on the top and the rotation itself on the left.
  const double inward[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  double tick_dir[4];
  for (int s = 0; s < 4; ++s) {
    double t = use_x[s] ? rot + pi / 2 : rot;
    if (std::cos(t) * inward[s][0] + std::sin(t) * inward[s][1] < 0) t += pi;
    tick_dir[s] = t;
  }

  // The tick values are whole kilometres counted in doubles, exact while below 2^53; a
  // frame farther out than that, or with more ticks on a side than a page can show, gets
  // no ticks, and says so.
  std::vector<Tick> ticks;
  const double step = 1000.0 * km;
  double ends[4][2], lows[4], highs[4];
  bool tickable = true;
  for (int s = 0; s < 4; ++s) {
    const Side& sd = sides[s];
    double x, y;
    mp::DL2_To_L3(sd.px, sd.py, x, y);
    ends[s][0] = use_x[s] ? x : y;
    mp::DL2_To_L3(sd.qx, sd.qy, x, y);
    ends[s][1] = use_x[s] ? x : y;
    lows[s] = std::floor(std::min(ends[s][0], ends[s][1]) / step);
    highs[s] = std::floor(std::max(ends[s][0], ends[s][1]) / step) + 1;
    if (!(highs[s] - lows[s] < most_ticks_on_a_side &&
          std::max(std::fabs(lows[s]), std::fabs(highs[s])) * km <= most_exact_km))
      tickable = false;
  }
  if (!tickable)
    con::write("(' WARNING: No frame ticks every ',I0,' km: this window lies too far from the',/,"
               "'          origin of the map plane, or would hold too many of them.')",
               km);
  for (int s = 0; s < 4 && tickable; ++s) {
    const Side& sd = sides[s];
    const double r = ends[s][0], o = ends[s][1];
    for (double j = highs[s]; j >= lows[s]; --j) {
      const double v = j * km;
      double f;
      if (r == o) {
        if (v != std::nearbyint(r / 1000.0)) continue;
        f = 0.0;
      } else {
        f = (1000.0 * v - r) / (o - r);
      }
      if (!(f >= 0.0 && f <= 1.0)) continue;
      Tick t;
      t.bx = sd.px + f * (sd.qx - sd.px);
      t.by = sd.py + f * (sd.qy - sd.py);
      t.drawn = true;
      t.ex = t.bx + tick_length * std::cos(tick_dir[s]);
      t.ey = t.by + tick_length * std::sin(tick_dir[s]);
      // I6 as long as the value fits it; a wider one is written whole rather than as stars.
      const long long n = static_cast<long long>(v);
      t.label = left_trimmed(fio::format(n >= -99999 && n <= 999999 ? "(I6)" : "(I0)", n));
      t.side = &sides[s];
      ticks.push_back(std::move(t));
    }
  }

  ai::DBegin_Group();
  for (const Tick& t : ticks) tick_line(t.bx, t.by, t.ex, t.ey);
  ai::DEnd_Group();
  ai::DBegin_Group();
  bool first = true;
  for (const Tick& t : ticks) {
    const double n = static_cast<double>(t.label.size());
    if (first) {
      ai::Write_L1_Text(t.bx, t.by, t.side->label_degrees * mp::deg_to_rad, label_font(),
                        0.5 * n / (n + 3.0), t.side->y_shift, t.label + " km");
      first = false;
    } else {
      ai::Write_L1_Text(t.bx, t.by, t.side->label_degrees * mp::deg_to_rad, label_font(), 0.5,
                        t.side->y_shift, t.label);
    }
  }
  ai::DEnd_Group();
}

void DFrame_Ticks_LonLat(int minutes) {
  const int m = minutes;
  draw_frame();
  const std::array<Side, 4> sides = window_sides();
  const bool is_lon[4] = {true, false, true, false};
  const double step_lon[4] = {0.0, -1.0, 0.0, 1.0};
  const double step_lat[4] = {1.0, 0.0, -1.0, 0.0};

  std::vector<Tick> ticks;
  for (int s = 0; s < 4; ++s) {
    const Side& sd = sides[s];
    double prev_x = sd.px, prev_y = sd.py, prev_lon = 0, prev_lat = 0;
    bool prev_ok = false;
    mp::DL2_To_L7(prev_x, prev_y, prev_ok, prev_lon, prev_lat);
    for (int i = 1; i <= 200; ++i) {
      double cx = sd.qx, cy = sd.qy;
      if (i < 200) {
        cx = sd.px + (sd.qx - sd.px) * (i / 200.0);
        cy = sd.py + (sd.qy - sd.py) * (i / 200.0);
      }
      bool ok = false;
      double lon = 0, lat = 0;
      mp::DL2_To_L7(cx, cy, ok, lon, lat);
      if (ok && prev_ok) {
        // The step's longitudes are taken on one sheet: a step across the 180-degree
        // meridian is measured along the border, not the long way round, and only a
        // meridian of the graticule (|s| <= 180 degrees) gets its tick there.
        double lon_cur = lon;
        if (lon_cur - prev_lon > 180.0) lon_cur -= 360.0;
        if (lon_cur - prev_lon < -180.0) lon_cur += 360.0;
        const double c_prev = is_lon[s] ? prev_lon : prev_lat;
        const double c_to = is_lon[s] ? lon_cur : lat;
        const int e = con::DFloor_Int(60.0 * c_prev / m);
        const int d = con::DFloor_Int(60.0 * c_to / m);
        const long long n = std::max(d, e);
        if (std::abs(d - e) == 1 && std::llabs(n * m) <= 10800) {
          const double target = static_cast<double>(n * m) / 60.0;
          const double f = (target - c_prev) / (c_to - c_prev);
          Tick t;
          t.bx = prev_x + f * (cx - prev_x);
          t.by = prev_y + f * (cy - prev_y);
          t.side = &sd;
          t.drawn = false;
          double tl = prev_lon + f * (lon_cur - prev_lon) + step_lon[s];
          double tp = prev_lat + f * (lat - prev_lat) + step_lat[s];
          // A step past a pole goes on over it.
          if (tp > 90.0 || tp < -90.0) {
            tp = (tp > 0 ? 180.0 : -180.0) - tp;
            tl += 180.0;
          }
          mp::uvec u;
          mp::DL7_To_L45(tl, tp, u);
          double x3, y3, x2, y2;
          mp::DL45_To_L3(u, x3, y3);
          mp::DL3_To_L2(x3, y3, x2, y2);
          if (!(x2 == t.bx && y2 == t.by)) {
            const double ang = std::atan2(y2 - t.by, x2 - t.bx);
            for (double a : {ang, ang + pi}) {
              const double ex = t.bx + tick_length * std::cos(a);
              const double ey = t.by + tick_length * std::sin(a);
              if (ai::DWindow_Point_Class(ex, ey) == 'I') {
                t.drawn = true;
                t.ex = ex;
                t.ey = ey;
                break;
              }
            }
          }
          const int abs_s = static_cast<int>(std::llabs(n * m));
          t.label = left_trimmed(fio::format("(I3)", abs_s / 60)) + "\\260";
          if (abs_s % 60 != 0) t.label += left_trimmed(fio::format("(I2)", abs_s % 60)) + "'";
          ticks.push_back(std::move(t));
        }
      }
      prev_x = cx;
      prev_y = cy;
      prev_ok = ok;
      prev_lon = lon;
      prev_lat = lat;
    }
  }

  ai::DBegin_Group();
  for (const Tick& t : ticks)
    if (t.drawn) tick_line(t.bx, t.by, t.ex, t.ey);
  ai::DEnd_Group();
  ai::DBegin_Group();
  for (const Tick& t : ticks)
    ai::Write_L1_Text(t.bx, t.by, t.side->label_degrees * mp::deg_to_rad, label_font(), 0.5,
                      t.side->y_shift, t.label);
  ai::DEnd_Group();
}

}  // namespace mt
