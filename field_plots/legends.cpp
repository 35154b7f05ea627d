// Colour-bar keys of a field coloured in bands of the 12-colour scale: one box per band,
// a line at each contour level, the outline, the labels and the units, in the legend
// space right of or below the map window.
#include <algorithm>
#include <cmath>
#include <string>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/fp.h"
#include "field_plots/keys.h"
#include "map_tools/mt.h"

namespace fp {

namespace {

using keys::F;

struct Bar {
  bool vertical;      // right legend: values rise upward
  double p0, p1;      // low and high end along the bar
  double s0, s1;      // its two sides across
  double low, high;   // the values at p0 and p1
  // As a share of the range: a scale of points per unit of value overflows for a range of
  // small values (and a floor under the range put their levels off the bar).
  double at(double v) const { return high > low ? p0 + (v - low) / (high - low) * (p1 - p0) : p0; }
};

// The boxes, the level lines and the outline: everything of a bar but its texts.
void draw_bar(const Bar& b, const keys::Levels& lv, double high, double ci, double mid,
              bool low_is_blue) {
  const double low = b.low;
  ai::DBegin_Group();
  // A band is coloured by its middle value because its ends are levels, where two colours meet.
  auto box = [&](double v1, double v2, double middle) {
    DSet_Fill_by_Value(middle, ci, mid, low_is_blue);
    keys::bar_rectangle(b.vertical, b.at(v1), b.at(v2), b.s0, b.s1, false, true);
  };
  // For low = 3, high = 17 and ci = 5 the levels are 1 to 3, and the boxes are 3-5, 5-10, 10-15
  // and 15-17, coloured by 4, 7.5, 12.5 and 16.
  const double first_level = static_cast<double>(lv.first) * ci;
  const double last_level = static_cast<double>(lv.last) * ci;
  // Without a level in the range first_level lies above high, so this one box runs from low to
  // high; with low == high no box is drawn.
  if (const double top = std::min(first_level, high); top > low) box(low, top, 0.5 * (low + top));
  for (long long k = lv.first; k < lv.last; ++k) {
    const double kd = static_cast<double>(k);
    box(kd * ci, (kd + 1) * ci, (kd + 0.5) * ci);
  }
  // Only above a level inside the range: with none, the first box already spans it all, and
  // the level below the low end lies off the bar.
  if (lv.last >= lv.first && high > last_level) box(last_level, high, 0.5 * (last_level + high));
  ai::DEnd_Group();

  // The lines come after all the fills, since a box drawn later would cover half of a line on its
  // border. A level equal to high gets its line too.
  ai::DBegin_Group();
  ai::DSet_Line_Style(1.0, false);
  for (long long k = lv.first; k <= lv.last; ++k) {
    const double level = static_cast<double>(k) * ci;
    DSet_Stroke_by_Value(level, ci, mid, low_is_blue);
    const double p = b.at(level);
    if (b.vertical)
      keys::line(b.s0, p, b.s1, p);
    else
      keys::line(p, b.s1, p, b.s0);
  }
  ai::DEnd_Group();

  ai::DSet_Line_Style(1.0, false);
  ai::DSet_Stroke_Color("foreground");
  const double x0 = b.vertical ? b.s0 : b.p0, x1 = b.vertical ? b.s1 : b.p1;
  const double y0 = b.vertical ? b.p0 : b.s0, y1 = b.vertical ? b.p1 : b.s1;
  // The corners are already page x and y here, hence vertical = false even for an upright bar.
  keys::bar_rectangle(false, x0, x1, y0, y1, true, false);
}

// The middle level of a crowded bar (the half in single precision, as the labels were
// always placed), or none when the bar holds no level.
bool middle_level(const keys::Levels& lv, long long& k) {
  // Halves round away from zero: levels 1 to 4 give 2.5 and so 3, and -4 to -1 give -3.
  k = std::llround(static_cast<float>(lv.first + lv.last) * 0.5f);
  // A float holds 24 bits, so k can miss the range for large level numbers: first = last =
  // 16777217 gives k = 16777216, and the answer is false.
  return lv.first <= lv.last && lv.first <= k && k <= lv.last;
}

}  // namespace

void DBar_in_RightLegend(double low_value, double high_value, double contour_interval,
                         double midspectrum_value, bool low_is_blue, std::string_view units) {
  const ai::State& a = ai::state();
  if (!a.ai_rightlegend_reserved)
    ai::fatal(" ERROR: No space reserved (in DBegin_Page) for right legend.");
  if (!(contour_interval > 0))
    ai::fatal(" ERROR: Non-positive contour interval in DBar_in_RightLegend.");
  double xl, xr, yb, yt;
  mt::DRightLegend_Frame(xl, xr, yb, yt);
  keys::check_right_space(xl, xr, yb, yt);
  const double low = low_value, high = high_value, ci = contour_interval;
  const keys::Levels lv = keys::levels(low, high, ci, "DBar_in_RightLegend");

  const double room = yt - 6 * F - yb;
  const double L = std::min({(high - low) * 28 / ci, room, 1152.0});
  const double y0 = L == room ? (yb + yt - L) / 2 + 1.5 * F : (yb + yt - L) / 2;
  const double y1 = y0 + L;
  const double x0 = xl + 4.5 * F;
  const double x1 = x0 + std::min(28.0, xr - 4.5 * F - xl);
  const bool all_labelled = high == low || F <= ci * L / (high - low);
  const bool wide = keys::wide_labels(lv, ci);
  const Bar bar{true, y0, y1, x0, x1, low, high};

  ai::DBegin_Group();
  draw_bar(bar, lv, high, ci, midspectrum_value, low_is_blue);
  ai::DBegin_Group();
  ai::DSet_Fill_or_Pattern(false, "foreground");
  keys::text(x0 - 2, y0, 1, 0.7, keys::label(low, wide));
  keys::text(x0 - 2, y1, 1, 0, keys::label(high, wide));
  keys::text(x0, y1 + 2, 0, 0, units);
  if (all_labelled) {
    for (long long k = lv.first; k <= lv.last; ++k) {
      const double level = static_cast<double>(k) * ci;
      if (level != high) keys::text(x0 - 2, bar.at(level), 1, 0.35, keys::label(level, wide));
    }
  } else {
    long long k;
    if (middle_level(lv, k)) {
      const double level = static_cast<double>(k) * ci, p = bar.at(level);
      keys::text(x0 - 2, p, 1, 0.35, keys::label(level, false));
      DSet_Stroke_by_Value(level, ci, midspectrum_value, low_is_blue);
      keys::line(x0 - 2, p, x1 + 2, p);
    }
    const double xc = 0.5 * (x0 + x1);
    keys::text(xc, y0 - F, 0.5, 1, "contour");
    keys::text(xc, y0 - 2 * F, 0.5, 1, "interval");
    keys::text(xc, y0 - 3 * F, 0.5, 1, keys::label(ci, false) + " " + std::string(units));
  }
  ai::DEnd_Group();
  ai::DEnd_Group();
  ai::DSet_Stroke_Color("foreground");
}

void DBar_in_BottomLegend(double low_value, double high_value, double contour_interval,
                          double midspectrum_value, bool low_is_blue, std::string_view units) {
  const ai::State& a = ai::state();
  if (!a.ai_bottomlegend_reserved)
    ai::fatal(" ERROR: No space reserved (in DBegin_Page) for bottom legend.");
  if (!(contour_interval > 0))
    ai::fatal(" ERROR: Non-positive contour interval in DBar_in_BottomLegend.");
  double xl, xr, yb, yt;
  mt::DBottomLegend_Frame(xl, xr, yb, yt);
  const std::string_view units_trimmed = keys::trim_right(units);
  const double n = static_cast<double>(units_trimmed.size());
  keys::check_bottom_space(xl, xr, yb, yt, units_trimmed.size());
  const double low = low_value, high = high_value, ci = contour_interval;
  const keys::Levels lv = keys::levels(low, high, ci, "DBar_in_BottomLegend");

  double x0, x1;
  const double L = keys::bottom_bar(xl, xr, n, 5 * F * (high - low) / ci, 1152.0, x0, x1);
  const bool wide = keys::wide_labels(lv, ci);
  const std::size_t m = keys::label_room(lv, ci, low, high, wide);
  const bool all_labelled =
      high == low || 0.5 * F * static_cast<double>(m) <= ci * L / (high - low);
  double y0, y1;
  keys::bottom_bar_rows(all_labelled, y0, y1);
  const Bar bar{false, x0, x1, y0, y1, low, high};

  ai::DBegin_Group();
  draw_bar(bar, lv, high, ci, midspectrum_value, low_is_blue);
  ai::DBegin_Group();
  ai::DSet_Fill_or_Pattern(false, "foreground");
  keys::text(x0, y0, 1, 1, keys::label(low, wide));
  keys::text(x1, y0, 0, 1, keys::label(high, wide) + " " + std::string(units_trimmed));
  if (all_labelled) {
    for (long long k = lv.first; k <= lv.last; ++k) {
      const double level = static_cast<double>(k) * ci;
      if (level != high) keys::text(bar.at(level), y0, 0.5, 1, keys::label(level, wide));
    }
  } else {
    long long k;
    if (middle_level(lv, k)) {
      const double level = static_cast<double>(k) * ci, p = bar.at(level);
      keys::text(p, y0, 0.5, 1, keys::label(level, false));
      DSet_Stroke_by_Value(level, ci, midspectrum_value, low_is_blue);
      keys::line(p, y1 + 2, p, y0 - 2);
    }
    keys::text(0.5 * (x0 + x1), y0 - F, 0.5, 1,
               "contour interval " + keys::label(ci, false) + " " + std::string(units));
  }
  ai::DEnd_Group();
  ai::DEnd_Group();
  ai::DSet_Stroke_Color("foreground");
}

}  // namespace fp
