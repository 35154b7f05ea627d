// Furniture placed by the page layout: the kilometre mesh of a plain map, the two legend
// rectangles and the title band.
#include <algorithm>
#include <cmath>

#include "ai_writer/ai.h"
#include "map_tools/mt.h"

namespace mt {

// Works in the map plane: the window corners give a bounding box in metres, and the mesh lines run
// across that whole box, so on a rotated map they reach beyond the window.
void DWire_Mesh(int kilometers) {
  if (kilometers < 1)
    ai::fatal(" ERROR: Integer parameter kilometers sent to DWire_Mesh must be >= 1");
  const ai::State& a = ai::state();
  const double px[4] = {a.ai_window_left, a.ai_window_right, a.ai_window_right, a.ai_window_left};
  const double py[4] = {a.ai_window_bottom, a.ai_window_bottom, a.ai_window_top, a.ai_window_top};
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  // All four corners are needed, since under rotation any of them may hold an extreme x or y; the
  // first one seeds the limits.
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
  ai::DBegin_Group();
  // Metres between lines. With 1 km spacing and y from -2500 to 4200, the loop below runs from -3
  // to 5, drawing lines from -3000 to 5000 m that enclose the box.
  const double r = 1000.0 * kilometers;
  // Counted in doubles: a fine mesh over a wide map must not overflow a 32-bit index.
  for (double i = std::floor(ymin / r), last = std::floor(ymax / r) + 1; i <= last; ++i) {
    mp::DNew_L3_Path(xmin, i * r);
    mp::DLine_To_L3(xmax, i * r);
    mp::DEnd_L3_Path(false, true, false);
  }
  for (double j = std::floor(xmin / r), last = std::floor(xmax / r) + 1; j <= last; ++j) {
    mp::DNew_L3_Path(j * r, ymin);
    mp::DLine_To_L3(j * r, ymax);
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
