// Pieces shared by the colour-bar and spectrum keys.
#include "field_plots/keys.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "console/con.h"

namespace fp::keys {

// Supplies the arithmetic and drawing steps that the two colour-bar legends build on: frame
// checks, contour level numbers, value labels, bar placement and simple paths. Levels travel as
// integer numbers k and become values only as k times the step, so rounding does not build up
// along a bar. A legend first checks its frame, then gets its levels, and passes those to the
// label helpers. Nothing is stored here; the page's edges are read from the page writer's state.
int font_size() { return static_cast<int>(std::lround(F)); }

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Comparing sizes before dividing keeps the quotient below 1 in magnitude. With blue 10 and red 2,
// v = -5 gives -15 against -8, equal signs, so 1; v = 12 gives 2 / -8, which clamps to 0.
double color_fraction(double v, double blue, double red) {
  const double num = v - blue, den = red - blue;
  if (den == 0) return num < 0 ? 0.0 : num > 0 ? 1.0 : 0.5;
  if (std::fabs(num) >= std::fabs(den)) return (num < 0) == (den < 0) ? 1.0 : 0.0;
  return std::clamp(num / den, 0.0, 1.0);
}

Levels levels(double low, double high, double step, std::string_view routine) {
  // Level numbers must stay exact integers, and a bar of at most 1152 points cannot show
  // more levels than this; beyond it the drawing would run for ever.
  constexpr double exact = 9007199254740992.0;  // 2^53
  constexpr double most = 100000;
  // Written as a negated "all is well" test so that a NaN, or a step that is zero or negative, is
  // refused too.
  if (!(std::fabs(low) < 1e300 && std::fabs(high) < 1e300 && std::fabs(low) / exact < step &&
        std::fabs(high) / exact < step))
    ai::fatal(fio::format("(' ERROR: Values too large for the interval in ',A,'.')", routine));
  if (low > high) ai::fatal(fio::format("(' ERROR: low_value > high_value in ',A,'.')", routine));
  // A level equal to low is left out and one equal to high is kept: 0 to 10 by 5 gives 1..2. When
  // no level falls inside, last is first - 1, as for 1 to 4 by 5 (1..0), and loops over the levels
  // do nothing.
  const double first = std::floor(low / step) + 1, last = std::floor(high / step);
  if (last - first + 1 > most)
    ai::fatal(fio::format("(' ERROR: More than ',I6,' levels in ',A,'.')", int(most), routine));
  return {static_cast<long long>(first), static_cast<long long>(last)};
}

std::string label(double v, bool wide) {
  std::string s = wide ? con::DNumber_to_10Chars(v) : con::DNumber_to_9Chars(v);
  std::erase(s, ' ');
  return s;
}

bool wide_labels(const Levels& lv, double step) {
  if (lv.last <= lv.first) return false;
  std::string before = con::DNumber_to_9Chars(static_cast<double>(lv.first) * step);
  for (long long k = lv.first; k < lv.last; ++k) {
    std::string next = con::DNumber_to_9Chars(static_cast<double>(k + 1) * step);
    if (next == before) return true;
    before = std::move(next);
  }
  return false;
}

std::size_t label_room(const Levels& lv, double step, double low, double high, bool wide) {
  if (lv.last >= lv.first)
    return 1 + std::max(label(static_cast<double>(lv.first) * step, wide).size(),
                        label(static_cast<double>(lv.last) * step, wide).size());
  return 1 + std::max(label(low, wide).size(), label(high, wide).size());
}

void bar_rectangle(bool vertical, double a, double b, double s1, double s2, bool stroke,
                   bool fill) {
  auto point = [vertical](double along, double across, bool first) {
    const double x = vertical ? across : along, y = vertical ? along : across;
    if (first)
      ai::DNew_L12_Path(1, x, y);
    else
      ai::DLine_To_L12(x, y);
  };
  point(a, s1, true);
  point(b, s1, false);
  point(b, s2, false);
  point(a, s2, false);
  point(a, s1, false);
  ai::DEnd_L12_Path(true, stroke, fill);
}

void line(double x1, double y1, double x2, double y2) {
  ai::DNew_L12_Path(1, x1, y1);
  ai::DLine_To_L12(x2, y2);
  ai::DEnd_L12_Path(false, true, false);
}

void text(double x, double y, double x_justify, double y_shift, std::string_view s) {
  ai::DL12_Text(1, x, y, 0.0, font_size(), x_justify, y_shift, s);
}

void check_right_space(double xl, double xr, double yb, double yt) {
  // The colour bar starts 4.5 F in from the left, so passing this leaves it at least 9 points of
  // width.
  if (9 + 4.5 * F > xr - xl) {
    con::write("(' ERROR: ',F6.0,' < x < ',F6.0,' points is too tight for DBar_in_RightLegend.')",
               xl, xr);
    con::Traceback();
  }
  if (6 * F + 36 > yt - yb) {
    con::write("(' ERROR: ',F6.0,' < y < ',F6.0,' points is too tight for DBar_in_RightLegend.')",
               yb, yt);
    con::Traceback();
  }
}

void check_bottom_space(double xl, double xr, double yb, double yt, std::size_t units_length) {
  if (2 * F + 7 > yt - yb) {
    con::write("(' ERROR: ',F6.0,' < y < ',F6.0,' points is too tight for DBar_in_BottomLegend.')",
               yb, yt);
    con::Traceback();
  }
  // The same 19 characters beside the units are set aside in bottom_bar, whose room is therefore
  // at least 7 points once this passes.
  if (7 + 0.5 * F * (static_cast<double>(units_length) + 19) > xr - xl) {
    con::write("(' ERROR: ',F6.0,' < x < ',F6.0,' points is too tight for DBar_in_BottomLegend.')",
               xl, xr);
    con::Traceback();
  }
}

double bottom_bar(double xl, double xr, double units_length, double length, double longest, double& x0,
                  double& x1) {
  const double room = xr - 0.5 * F * (units_length + 19) - xl;
  const double L = std::min({length, room, longest});
  // The exact comparison works because min returns one of its arguments unchanged. When the room
  // decides, 9 half-F characters stay free on the left and units_length + 10 on the right.
  x0 = L == room ? (xl + xr - 0.5 * F * (units_length + 1) - L) / 2 : (xl + xr - L) / 2;
  x1 = x0 + L;
  return L;
}

void bottom_bar_rows(bool all_labelled, double& y0, double& y1) {
  const ai::State& a = ai::state();
  y0 = all_labelled ? a.ai_page_bottom + F : a.ai_page_bottom + 2 * F;
  // Below the 28-point cap, the top of the bar ends one F under the map window in both layouts.
  y1 = y0 + std::min(28.0, a.ai_window_bottom - (all_labelled ? 2 : 3) * F - a.ai_page_bottom);
}

}  // namespace fp::keys
