/*
 * Records the paper, colours and margins of a page and refuses sizes that cannot work. The calls
 * build on each other in the order Select_Paper, Set_Background, DDefine_Margins, and each stops
 * the run if its forerunner is missing. page_refusal makes the size checks on plain arguments,
 * without touching State, and returns the message instead of stopping.
 */
#include <algorithm>
#include <cmath>

#include "ai_writer/ai.h"

namespace ai {

void Select_Paper(double paper_width, double paper_height) {
  if (std::min(paper_width, paper_height) < 72.0) fatal(" ERROR: Minimum paper size is 72.0 points.");
  State& st = state();
  st.ai_paper_width = paper_width;
  st.ai_paper_height = paper_height;
  st.ai_paper_selected = true;
}

void Set_Background(bool black) {
  State& st = state();
  if (!st.ai_paper_selected) fatal(" ERROR: must Select_Paper before Black_Background.");
  st.ai_black_background = black;
  st.ai_background_set = true;
  color_record dark{"", 0, 0, 0, 1, 0, 0, 0};
  color_record light{"", 0, 0, 0, 0, 255, 255, 255};
  st.ai_foreground = black ? light : dark;
  st.ai_background = black ? dark : light;
  // The names go on after the choice, because they belong to the role and not to the dark or light
  // record that fills it.
  st.ai_foreground.name = "foreground";
  st.ai_background.name = "background";
}

void DDefine_Margins(double top, double left, double right, double bottom) {
  State& st = state();
  if (!st.ai_paper_selected) fatal(" ERROR: must Select_Paper before DDefine_Margins.");
  if (!st.ai_background_set) fatal(" ERROR: Must Set_Background before DDefine_Margins.");
  const std::string_view refusal = margins_refusal(st.ai_paper_width, st.ai_paper_height, top, left, right, bottom);
  if (!refusal.empty()) fatal(refusal);
  st.ai_margins_defined = true;
  st.ai_page_left = left;
  st.ai_page_bottom = bottom;
  // Margins become edges measured from the paper's lower left corner: a width of 612 with a right
  // margin of 36 puts the right edge at 576.
  st.ai_page_right = st.ai_paper_width - right;
  st.ai_page_top = st.ai_paper_height - top;
}

// An empty result means accepted. Zero margins pass, but margins that add up to the whole paper do
// not, since the page box would have no extent. NaN passes every comparison here, so page_refusal
// tests for finite values first.
std::string_view margins_refusal(double paper_width, double paper_height, double top, double left,
                                 double right, double bottom) {
  if (top < 0 || left < 0 || right < 0 || bottom < 0) return " ERROR: Negative margins not allowed.";
  if (paper_height <= top + bottom) return " ERROR: Top and bottom margins overlap.";
  if (paper_width <= left + right) return " ERROR: Left and right margins overlap.";
  return {};
}

std::string page_refusal(double paper_width, double paper_height, double top, double left, double right,
                         double bottom, bool plan_toptitles, bool plan_rightlegend, bool plan_bottomlegend) {
  for (double v : {paper_width, paper_height, top, left, right, bottom})
    if (!std::isfinite(v)) return " ERROR: The paper size and margins must be finite numbers.";
  if (std::min(paper_width, paper_height) < 72.0) return " ERROR: Minimum paper size is 72.0 points.";
  const std::string_view margins = margins_refusal(paper_width, paper_height, top, left, right, bottom);
  if (!margins.empty()) return std::string(margins);
  // map_window takes edges, so the right and top margins are converted just as DDefine_Margins
  // does it.
  const std::array<double, 4> w = map_window(left, paper_width - right, bottom, paper_height - top, plan_toptitles,
                                             plan_rightlegend, plan_bottomlegend);
  // The test the clipping makes of the window before the first path.
  if (w[0] < w[1] && w[2] < w[3]) return {};
  return fio::format("(' ERROR: These margins and reserved spaces leave no room for the map:',/,"
                     "' its window would be ',F0.2,' points wide and ',F0.2,' points high.')",
                     w[1] - w[0], w[3] - w[2]);
}

}  // namespace ai
