// Pieces shared by the colour-bar and spectrum keys and the bitmap maker (internal to
// field_plots).
#pragma once

#include <string>
#include <string_view>

#include "ai_writer/ai.h"

namespace fp::keys {

constexpr double F = ai::ai_font_points;
int font_size();  // nint(F)

// Levels (or ticks) k x step, k = first .. last, of the range low..high.
struct Levels {
  long long first = 0, last = 0;
};
// Checks the range against the step (ordered, not too many levels, levels countable
// exactly) and gives the levels; `routine` names the caller in the messages.
Levels levels(double low, double high, double step, std::string_view routine);

// A value's 9-character (3 digits) or, when wide, 10-character (4 digits) label with its
// blanks removed.
std::string label(double v, bool wide);
// Wide when two neighbouring levels read the same at 3 significant digits.
bool wide_labels(const Levels& lv, double step);
// Characters one label of a bottom key takes, a blank included: the wider of the labels of
// its first and last levels, or of its two ends when no level falls inside.
std::size_t label_room(const Levels& lv, double step, double low, double high, bool wide);

// A closed rectangle along a bar from a to b (along-bar coordinates) between the sides s1
// and s2: (a, s1), (b, s1), (b, s2), (a, s2) and back; `vertical` swaps x and y.
void bar_rectangle(bool vertical, double a, double b, double s1, double s2, bool stroke,
                   bool fill);
void line(double x1, double y1, double x2, double y2);  // open, stroked, level 1
void text(double x, double y, double x_justify, double y_shift, std::string_view s);

// The two "too tight" checks of the legend spaces, with the colour-bar keys' messages.
void check_right_space(double xl, double xr, double yb, double yt);
void check_bottom_space(double xl, double xr, double yb, double yt, std::size_t units_length);

// The bar of a bottom key: `length` long, unless the room beside its labels and units
// (units_length characters) or `longest` is shorter, centred in the frame xl..xr (beside
// the units when the room decides). Returns the length; x0, x1 its ends.
double bottom_bar(double xl, double xr, double units_length, double length, double longest, double& x0,
                  double& x1);
// The bottom and top of that bar: one row of labels below it above the page bottom (two
// when not every level is labelled), up to 28 points tall, below the map window.
void bottom_bar_rows(bool all_labelled, double& y0, double& y1);

std::string_view trim_right(std::string_view s);

// (v - blue) / (red - blue) clamped to [0, 1], computed so that it cannot overflow; with
// equal ends the range is a step at that value (0 below, 1 above, 0.5 on it).
double color_fraction(double v, double blue, double red);

}  // namespace fp::keys
