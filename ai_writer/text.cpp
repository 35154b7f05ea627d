/*
 * Writes one line of text into an Illustrator-style PostScript file as a rotated, justified text
 * object. DL12_Text drops blank text and level-2 text anchored outside the map window, then hands
 * the rest to Write_L1_Text. That trims, checks and escapes the string, works out the anchor, and
 * starts writing only once every check has passed.
 */
#include <cmath>
#include <string>

#include "ai_writer/ai.h"

namespace ai {

void DL12_Text(int level, double x, double y, double angle, int font_size, double x_justify,
               double y_shift, std::string_view text) {
  if (text.find_first_not_of(' ') == std::string_view::npos) return;
  if (level == 2) {
    // Only the anchor is tested, edges included: text that starts inside may run past the window,
    // as nothing here cuts it.
    const State& st = state();
    if (!(st.ai_window_left <= x && x <= st.ai_window_right && st.ai_window_bottom <= y &&
          y <= st.ai_window_top))
      return;
    level = 1;
  }
  if (level != 1) fatal(fio::format("(' ERROR: DL12_Text cannot handle level ',I2)", level));
  Write_L1_Text(x, y, angle, font_size, x_justify, y_shift, text);
}

void Write_L1_Text(double x, double y, double angle, int font_size, double x_justify,
                   double y_shift, std::string_view text) {
  std::size_t last = text.find_last_not_of(' ');
  if (last == std::string_view::npos) return;
  std::string_view t = text.substr(0, last + 1);
  if (t.size() > static_cast<std::size_t>(ai_max_line)) fatal(" ERROR: Increase limit in Write_L1_Text.");
  // A size of 0 (or less) leaves a reader nothing to scale the font by.
  if (font_size < 1)
    fatal(fio::format("(' ERROR: Font size ',I0,' points in Write_L1_Text: it must be at least 1.')",
                      font_size));

  // PostScript string escapes; "\260" is the degree sign of the map labels and stays.
  std::string esc;
  esc.reserve(t.size() + 8);
  // An unescaped parenthesis or backslash would be read as string syntax.
  for (std::size_t i = 0; i < t.size(); ++i) {
    char ch = t[i];
    if (ch == '(' || ch == ')' || (ch == '\\' && t.substr(i + 1, 3) != "260")) esc += '\\';
    esc += ch;
  }
  // Checked again because each escape lengthens the string.
  if (esc.size() > static_cast<std::size_t>(ai_max_line)) fatal(" ERROR: Increase limit in Write_L1_Text.");

  double c = std::cos(angle), s = std::sin(angle);
  double m = static_cast<double>(esc.size());
  double tj = x_justify;
  int code;
  double residual;
  // The nearest of 0, 0.5 and 1 becomes the alignment code; the rest is made up by moving the
  // anchor. A tie such as 0.25 falls through to code 2.
  if (std::fabs(tj - 0.5) > std::fabs(tj) && std::fabs(tj - 1) > std::fabs(tj)) {
    code = 0;
    residual = tj;
  } else if (std::fabs(tj) > std::fabs(tj - 0.5) && std::fabs(tj - 1) > std::fabs(tj - 0.5)) {
    code = 1;
    residual = tj - 0.5;
  } else {
    code = 2;
    residual = tj - 1;
  }
  double X = x, Y = y;
  if (std::fabs(residual) > static_cast<double>(0.01f)) {
    // Width is estimated at 0.6 of the font size per character. With x_justify 0.3, code 1 leaves
    // -0.2; ten characters at 10 points give w = 60, so the anchor moves 12 points forward along
    // the baseline.
    double w = 0.6 * m * font_size;
    X -= c * residual * w;
    Y -= s * residual * w;
  }
  if (std::fabs(y_shift) > 0.01) {
    // The shift is perpendicular to the baseline, in font sizes; at angle 0 a positive one lowers
    // the text.
    X += y_shift * s * font_size;
    Y -= y_shift * c * font_size;
  }
  // An anchor that the F8.1 fields cannot hold would break the file.
  if (!std::isfinite(X) || !std::isfinite(Y) ||
      fio::format("(2F8.1)", X, Y).find('*') != std::string::npos)
    fatal(" ERROR: x or y too large for format in Write_L1_Text.");
  DWrite_Fill_Color();
  write("('0 To',/,4F7.3,2F8.1,' 0 Tp',/,'TP')", c, s, -s, c, X, Y);
  write("(I1,' Ta',/,'0 Tr',/,'0 O')", code);
  write("('/_Helvetica ',I4,' Tf',/,'(',A,') Tx',/,'(\\r) TX',/,'TO')", font_size, esc);
}

}  // namespace ai
