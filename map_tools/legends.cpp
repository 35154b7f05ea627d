// Furniture placed by the page layout: the kilometre mesh of a plain map, the two legend
// rectangles and the title band.
#include <algorithm>
#include <cmath>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "map_tools/mt.h"

namespace mt {

namespace {

// Mesh lines in one direction beyond which a page (at most 9999.9 points across, drawn to
// 0.1 point) would show a solid tone rather than a mesh.
constexpr double most_mesh_lines = 100000;

}  // namespace

void DWire_Mesh(int kilometers) {
  if (kilometers < 1)
    ai::fatal(" ERROR: Integer parameter kilometers sent to DWire_Mesh must be >= 1");
  const ai::State& a = ai::state();
  const double px[4] = {a.ai_window_left, a.ai_window_right, a.ai_window_right, a.ai_window_left};
  const double py[4] = {a.ai_window_bottom, a.ai_window_bottom, a.ai_window_top, a.ai_window_top};
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (int i = 0; i < 4; ++i) {
    double x, y;
    mp::DL2_To_L3(px[i], py[i], x, y);
    if (i == 0) {
      xmin = xmax = x;
      ymin = ymax = y;
    } else {
      xmin = std::min(xmin, x);
      xmax = std::max(xmax, x);
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
    }
  }
  const double r = 1000.0 * kilometers;
  // The lines are counted, not stepped to in doubles: far from the map plane's origin an
  // index past 2^53 no longer advances by one. A count beyond what a page can show draws
  // no mesh.
  const double y0 = std::floor(ymin / r), x0 = std::floor(xmin / r);
  const double ny = std::floor(ymax / r) + 1 - y0 + 1, nx = std::floor(xmax / r) + 1 - x0 + 1;
  if (!(ny <= most_mesh_lines && nx <= most_mesh_lines)) {
    con::write("(' WARNING: A wire mesh every ',I0,' km would need ',1P,E8.2,' lines across this map;',/,"
               "'          no mesh is drawn.')",
               kilometers, std::max(nx, ny));
    return;
  }
  ai::DBegin_Group();
  for (long long i = 0; i < static_cast<long long>(ny); ++i) {
    const double y = (y0 + static_cast<double>(i)) * r;
    mp::DNew_L3_Path(xmin, y);
    mp::DLine_To_L3(xmax, y);
    mp::DEnd_L3_Path(false, true, false);
  }
  for (long long j = 0; j < static_cast<long long>(nx); ++j) {
    const double x = (x0 + static_cast<double>(j)) * r;
    mp::DNew_L3_Path(x, ymin);
    mp::DLine_To_L3(x, ymax);
    mp::DEnd_L3_Path(false, true, false);
  }
  ai::DEnd_Group();
}

// Leaves a gap of one font size below the window. The upper right corner is also the lower left
// corner of the right legend's rectangle, so the two meet there without overlapping; change both
// together.
void DBottomLegend_Frame(double& x1, double& x2, double& y1, double& y2) {
  const ai::State& a = ai::state();
  x1 = a.ai_page_left;
  x2 = a.ai_window_right + ai::ai_font_points;
  y1 = a.ai_page_bottom;
  y2 = a.ai_window_bottom - ai::ai_font_points;
}

void DRightLegend_Frame(double& x1, double& x2, double& y1, double& y2) {
  const ai::State& a = ai::state();
  x1 = a.ai_window_right + ai::ai_font_points;
  x2 = a.ai_page_right;
  y1 = a.ai_window_bottom - ai::ai_font_points;
  y2 = a.ai_window_top + ai::ai_font_points;
}

void DTop_Titles(std::string_view line1, std::string_view line2) {
  const ai::State& a = ai::state();
  if (!a.ai_toptitles_reserved)
    ai::fatal(" ERROR: No space reserved (in DBegin_Page) for top titles.");
  const int f = static_cast<int>(std::lround(0.5 * ai::ai_toptitles_height));
  // True for an empty string as well as for one of spaces only.
  auto blank = [](std::string_view t) { return t.find_first_not_of(' ') == std::string_view::npos; };
  if (!blank(line1))
    ai::DL12_Text(1, a.ai_window_center_x, a.ai_page_top - 0.5 * ai::ai_toptitles_height, 0.0, f,
                  0.5, -0.4, line1);
  // The position does not depend on line1, so a second title given alone stays in the lower place.
  if (!blank(line2))
    ai::DL12_Text(1, a.ai_window_center_x, a.ai_page_top - 2.0 - ai::ai_toptitles_height, 0.0, f,
                  0.5, -0.4, line2);
}

}  // namespace mt
