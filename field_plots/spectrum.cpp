// Spectrum keys of a colour raster: the colours of every value of the range as a small
// raster bar (shaded across its width when the raster was), ticked and labelled.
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

// With 37 steps across, the shading in pixel runs evenly about the middle: brightness is 2 at r =
// 1, 1 at r = 19 and 0 at r = 37. Changing this number means changing the 19 and 18 there.
constexpr int steps_along = 360, steps_across = 37;

// An interval given for mode 4 is returned even when negative, and check_tick_interval then stops
// the run; zero or none falls through to a rounded eighth of the range. For 0 to 100 that is
// DRound(12.5) = 10. An empty range gets 1, because DRound accepts no zero.
double tick_interval(double low, double high, int mode, std::optional<double> ci) {
  if (mode == 3) return 1000;
  if (mode == 4 && ci && *ci != 0) return *ci;
  // Divided first, so that a range wider than the largest double cannot overflow.
  return high > low ? DRound(high / 8 - low / 8) : 1.0;
}

// Grey of modes 101 and 102; with an empty range every pixel shows the low end's grey.
unsigned char grey(double v, double low, double high, bool white_low) {
  const double f = high > low ? (v - low) / (high - low) : 0.0;
  // Rounded and clamped before the cast, since converting a double beyond the range of unsigned
  // char is undefined. A quarter of the way up the range gives 191 with white_low and 64 without.
  const double g = std::round(white_low ? 255 - 255 * f : 255 * f);
  return static_cast<unsigned char>(std::clamp(g, 0.0, 255.0));
}

// Both legend routines fill this by position, so the order of the fields matters. low and high
// bound the values drawn, while blue and red are the ends of the colour scale and may differ from
// them. t is both the tick interval and, in mode 4, the width of the colour bands.
struct Spectrum {
  double low, high;
  int mode;
  double blue, red;
  bool shaded;
  double t, mid;
  bool low_is_blue;
};

// The colour of the pixel j along the bar (value v) and r across it.
rgb_bytes pixel(const Spectrum& s, double v, int r) {
  // Relief shading takes precedence over shingling. Shingled brightness climbs within each whole
  // unit of a positive v and then drops back: 2.75 gives 1.4, 3.0 gives 0.8. The greys of modes
  // 101 and 102 ignore b.
  double b = 1;
  if (s.shaded)
    b = (19.0 - r) / 18.0 + 1;
  else if (state().mt_shingled_brightness)
    b = 0.8 + 0.8 * (v - std::trunc(v));
  switch (s.mode) {
    case 2:
      return DRGB_Kansas(keys::color_fraction(v, s.blue, s.red), b);
    case 3:
      return DRGB_UNAVCO(v, b);
    case 4:
      return DRGB_AI(v, s.t, s.mid, s.low_is_blue, b);
    case 101: {
      const unsigned char g = grey(v, s.low, s.high, true);
      return {g, g, g};
    }
    case 102: {
      const unsigned char g = grey(v, s.low, s.high, false);
      return {g, g, g};
    }
    default:  // 0, 1, and modes without a rule of their own
      return DRGB_Munsell(keys::color_fraction(v, s.blue, s.red), b);
  }
}

// Raster, zero line, outline, end labels and ticks of either bar; `vertical` for the right
// bar (values rising upward, ticks and labels on the left).
void draw_spectrum(const Spectrum& s, bool vertical, double x0, double x1, double y0,
                   double y1, const keys::Levels& lv, bool all_labelled, long long every,
                   bool wide, std::string_view units) {
  const double low = s.low, high = s.high, t = s.t;
  const double L = vertical ? y1 - y0 : x1 - x0;
  const double p0 = vertical ? y0 : x0;
  // As a share of the range, as on the colour bars.
  auto at = [&](double v) { return high > low ? p0 + (v - low) / (high - low) * L : p0; };

  ai::DBegin_Group();
  // The index along the bar comes first for the vertical bar and second for the horizontal one, so
  // the dimensions here must match the order used in raster.set below.
  ai::Bitmap raster(vertical ? steps_along : steps_across, vertical ? steps_across : steps_along);
  for (int j = 1; j <= steps_along; ++j) {
    // Values are taken at pixel centres, hence the 0.5. The vertical bar counts from its high end:
    // over 0 to 360, j = 1 is 359.5 there but 0.5 on the horizontal bar.
    const double share = (j - 0.5) / steps_along;
    const double v = low + (high - low) * (vertical ? 1 - share : share);
    for (int r = 1; r <= steps_across; ++r) {
      const rgb_bytes c = pixel(s, v, r);
      if (vertical)
        raster.set(j, r, c[0], c[1], c[2]);
      else
        raster.set(r, j, c[0], c[1], c[2]);
    }
  }
  ai::DBitmap_on_L1(raster, x0, x1, y0, y1);
  raster = ai::Bitmap();

  if (s.mode == 0 && s.blue <= 0 && 0 <= s.red) {
    // Equal ends pass the test above only when both are 0, which would make the quotient 0/0; the
    // line then goes in the middle.
    const double f = s.red == s.blue ? 0.5 : (0 - s.blue) / (s.red - s.blue);
    ai::DSet_Line_Style(1.0, false);
    ai::DSet_Stroke_Color("background");
    if (vertical)
      keys::line(x0, y0 + f * L, x1, y0 + f * L);
    else
      keys::line(x0 + f * L, y0, x0 + f * L, y1);
  }
  ai::DSet_Line_Style(1.0, false);
  ai::DSet_Stroke_Color("foreground");
  // Drawn after the raster, which would otherwise cover the inner half of the outline.
  keys::bar_rectangle(false, x0, x1, y0, y1, true, false);

  ai::DBegin_Group();
  ai::DSet_Fill_or_Pattern(false, "foreground");
  if (vertical) {
    keys::text(x0 - 2, y0, 1, 0.7, keys::label(low, wide));
    keys::text(x0 - 2, y1, 1, 0, keys::label(high, wide));
    keys::text(x0, y1 + 2, 0, 0, units);
  } else {
    keys::text(x0, y0, 1, 1, keys::label(low, wide));
    keys::text(x1, y0, 0, 1, keys::label(high, wide) + " " + std::string(keys::trim_right(units)));
  }
  // Each tick is k * t rather than a running sum, so rounding errors do not build up. Testing k
  // itself keeps zero among the labelled ticks whatever lv.first is: with every = 3 they are -3t,
  // 0, 3t. A tick equal to high is left out because the end label already shows that value.
  for (long long k = lv.first; k <= lv.last; ++k) {
    const double tick = static_cast<double>(k) * t;
    if (!(all_labelled || k % every == 0) || tick == high) continue;
    ai::DSet_Line_Style(1.0, false);
    ai::DSet_Stroke_Color("foreground");
    const double p = at(tick);
    if (vertical) {
      keys::line(x0 - 2, p, x0, p);
      keys::text(x0 - 2, p, 1, 0.35, keys::label(tick, wide));
    } else {
      keys::line(p, y0, p, y0 - 2);
      keys::text(p, y0, 0.5, 1, keys::label(tick, wide));
    }
  }
  ai::DEnd_Group();
  ai::DEnd_Group();
}

// Mode 4 colours bands of the tick interval, which must then be positive.
void check_tick_interval(int mode, double t, std::string_view routine) {
  // Written as !(t > 0) so that a NaN interval is refused too.
  if (mode == 4 && !(t > 0))
    ai::fatal(fio::format("(' ERROR: Non-positive contour interval in ',A,'.')", routine));
}

}  // namespace

// Rounds to one leading digit: 0.034 gives 0.03, and 96 gives 100, since 9.6 rounds up to 10 tens.
double DRound(double x) {
  if (!(x > 0)) ai::fatal(" ERROR: Non-positive x in DRound(x)");
  const double p = std::pow(10.0, std::floor(std::log10(x)));
  return std::trunc(x / p + 0.5) * p;
}

void DSpectrum_in_RightLegend(double low_value, double high_value, std::string_view units,
                              int mode, double blue_value, double red_value,
                              bool shaded_relief, std::optional<double> contour_interval,
                              double midspectrum_value, bool low_is_blue) {
  const double low = low_value, high = high_value;
  const double t = tick_interval(low, high, mode, contour_interval);
  const ai::State& a = ai::state();
  if (!a.ai_rightlegend_reserved)
    ai::fatal(" ERROR: No space reserved (in DBegin_Page) for right legend.");
  if (low > high) ai::fatal(" ERROR: low_value > high_value in DSpectrum_in_RightLegend.");
  double xl, xr, yb, yt;
  mt::DRightLegend_Frame(xl, xr, yb, yt);
  keys::check_right_space(xl, xr, yb, yt);
  check_tick_interval(mode, t, "DSpectrum_in_RightLegend");
  const keys::Levels lv = keys::levels(low, high, t, "DSpectrum_in_RightLegend");

  // The bar gets 28 units of length per tick interval, so 0 to 100 with t = 10 asks for 280,
  // unless the frame or the limit of 1152 is shorter.
  const double L = std::min({(high - low) * 28 / t, yt - 3 * F - yb, 1152.0});
  const double y0 = (yb + yt - L) / 2, y1 = y0 + L;
  const double x0 = xl + 4.5 * F, x1 = x0 + std::min(28.0, xr - 4.5 * F - xl);
  const double band = high > low ? t * L / (high - low) : 0;
  const bool all_labelled = high == low || F <= band;
  // Ticks closer together than F are thinned: a band of 0.4 * F gives ceil(2.5) = 3, every third
  // one. An empty range has band 0 but counts as all labelled, so it is never divided by.
  const long long every = all_labelled ? 1 : static_cast<long long>(std::ceil(F / band));
  const bool wide = keys::wide_labels(lv, t);
  draw_spectrum({low, high, mode, blue_value, red_value, shaded_relief, t, midspectrum_value,
                 low_is_blue},
                true, x0, x1, y0, y1, lv, all_labelled, every, wide, units);
}

void DSpectrum_in_BottomLegend(double low_value, double high_value, std::string_view units,
                               int mode, double blue_value, double red_value,
                               bool shaded_relief, std::optional<double> contour_interval,
                               double midspectrum_value, bool low_is_blue) {
  const double low = low_value, high = high_value;
  const ai::State& a = ai::state();
  if (!a.ai_bottomlegend_reserved)
    ai::fatal(" ERROR: No space reserved (in DBegin_Page) for bottom legend.");
  if (low > high) ai::fatal(" ERROR: low_value > high_value in DSpectrum_in_BottomLegend.");
  double xl, xr, yb, yt;
  mt::DBottomLegend_Frame(xl, xr, yb, yt);
  // Trimmed first, because the length of the units enters both the space check and the placing of
  // the bar.
  const std::string_view units_trimmed = keys::trim_right(units);
  const double n = static_cast<double>(units_trimmed.size());
  keys::check_bottom_space(xl, xr, yb, yt, units_trimmed.size());
  const double t = tick_interval(low, high, mode, contour_interval);
  check_tick_interval(mode, t, "DSpectrum_in_BottomLegend");
  const keys::Levels lv = keys::levels(low, high, t, "DSpectrum_in_BottomLegend");

  double x0, x1;
  const double L = keys::bottom_bar(xl, xr, n, 5 * F * (high - low) / t, 720.0, x0, x1);
  const bool wide = keys::wide_labels(lv, t);
  const std::size_t m = keys::label_room(lv, t, low, high, wide);
  // Labels lie side by side here, so their width decides the thinning, not their height as on the
  // right bar. With m = 6 the need is 3 * F; a band of 2 * F then labels every second tick.
  const double need = 0.5 * F * static_cast<double>(m);
  const double band = high > low ? t * L / (high - low) : 0;
  const bool all_labelled = high == low || need <= band;
  const long long every = all_labelled ? 1 : static_cast<long long>(std::ceil(need / band));
  double y0, y1;
  // The rows depend on all_labelled, so the thinning must be settled before this call.
  keys::bottom_bar_rows(all_labelled, y0, y1);
  draw_spectrum({low, high, mode, blue_value, red_value, shaded_relief, t, midspectrum_value,
                 low_is_blue},
                false, x0, x1, y0, y1, lv, all_labelled, every, wide, units);
}

}  // namespace fp
