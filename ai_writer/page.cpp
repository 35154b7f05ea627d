/*
 * Sets up the paper, the two base colours and the page edges that DBegin_Page later relies on. The
 * calls must come in the order Select_Paper, Set_Background, DDefine_Margins; flags in State
 * enforce this and stop the run otherwise.
 */
#include <algorithm>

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
  // Foreground and background are always opposites, so whatever is drawn in the foreground colour
  // shows up on either choice.
  st.ai_foreground = black ? light : dark;
  st.ai_background = black ? dark : light;
  st.ai_foreground.name = "foreground";
  st.ai_background.name = "background";
}

void DDefine_Margins(double top, double left, double right, double bottom) {
  State& st = state();
  if (!st.ai_paper_selected) fatal(" ERROR: must Select_Paper before DDefine_Margins.");
  if (!st.ai_background_set) fatal(" ERROR: Must Set_Background before DDefine_Margins.");
  if (top < 0 || left < 0 || right < 0 || bottom < 0) fatal(" ERROR: Negative margins not allowed.");
  // Margins that just meet are refused too, since they would leave a page of no height.
  if (st.ai_paper_height <= top + bottom) fatal(" ERROR: Top and bottom margins overlap.");
  if (st.ai_paper_width <= left + right) fatal(" ERROR: Left and right margins overlap.");
  st.ai_margins_defined = true;
  st.ai_page_left = left;
  st.ai_page_bottom = bottom;
  // Margins become edges measured from the lower left corner: width 612 with a right margin of 36
  // gives 564 + 12 = 576.
  st.ai_page_right = st.ai_paper_width - right;
  st.ai_page_top = st.ai_paper_height - top;
}

}  // namespace ai
