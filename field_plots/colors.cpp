// The colour scales: three raster scales (Munsell spectrum, Kansas atlas colours, UNAVCO
// elevations) and the page writer's 12-colour scale in bands of a contour interval, for
// rasters and as the fill and stroke of vector output.
#include <algorithm>
#include <cmath>
#include <string>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/fp.h"

namespace fp {

State& state() {
  static State s;
  return s;
}

void reset() {
  state() = State{};
}

namespace {

struct rgb_row {
  double r, g, b;
};

constexpr rgb_row munsell[10] = {{255, 80, 255}, {192, 127, 255}, {0, 0, 255},  {31, 233, 255},
                                 {0, 215, 103},  {125, 255, 31},  {255, 255, 0}, {255, 193, 31},
                                 {255, 0, 0},    {255, 80, 80}};

constexpr rgb_row kansas[44] = {
    {16, 0, 90},     {24, 24, 107},   {0, 8, 123},     {0, 69, 123},    {16, 93, 140},
    {57, 121, 156},  {24, 138, 156},  {82, 166, 173},  {74, 190, 181},  {82, 211, 189},
    {123, 231, 206}, {115, 219, 189}, {99, 199, 165},  {74, 178, 140},  {33, 162, 107},
    {66, 150, 107},  {66, 125, 90},   {57, 109, 74},   {24, 89, 49},    {0, 69, 0},
    {0, 77, 0},      {0, 97, 0},      {74, 109, 49},   {90, 117, 49},   {107, 130, 57},
    {107, 142, 41},  {140, 166, 49},  {148, 178, 24},  {173, 199, 16},  {198, 211, 107},
    {222, 231, 132}, {247, 243, 140}, {255, 243, 173}, {255, 227, 156}, {247, 203, 132},
    {239, 186, 115}, {239, 178, 107}, {222, 158, 82},  {206, 134, 57},  {181, 113, 49},
    {132, 85, 41},   {123, 81, 49},   {99, 65, 41},    {74, 44, 16}};

struct unavco_row {
  double upper;
  rgb_row c;
};
constexpr unavco_row unavco[20] = {
    {-5000, {255, 75, 255}}, {-4000, {220, 0, 200}},   {-3000, {180, 0, 255}},
    {-2500, {105, 0, 255}},  {-2000, {50, 5, 255}},    {-1500, {15, 50, 255}},
    {-1000, {0, 120, 255}},  {-500, {50, 195, 255}},   {0, {100, 255, 255}},
    {250, {100, 230, 110}},  {500, {160, 245, 150}},   {750, {247, 215, 104}},
    {1000, {220, 255, 20}},  {1500, {255, 225, 0}},    {2000, {255, 135, 0}},
    {2500, {255, 75, 0}},    {3000, {238, 80, 78}},    {4000, {255, 124, 124}},
    {5000, {245, 179, 174}}, {6000, {255, 215, 215}}};

// Clamped to [lo, hi]; NaN becomes `nan_value` (no comparison may trap on it).
double clamp_or(double v, double lo, double hi, double nan_value) {
  if (std::isnan(v)) return nan_value;
  return std::max(std::min(v, hi), lo);
}

// The brightness rule on channels c in [0, 1] (a table value / 255): toward black below 1,
// toward white above it, then nint(255 c), halves away from zero. Done on that scale and in
// that order, since a blend on the 0..255 scale rounds some ties the other way.
rgb_bytes shade(double r, double g, double b, double brightness) {
  const double f = clamp_or(brightness, 0.0, 2.0, 1.0);
  auto one = [f](double c) {
    if (f < 1)
      c = c * f;
    else if (f > 1)
      c = c * (2 - f) + (f - 1);
    return static_cast<unsigned char>(std::clamp(std::round(255 * c), 0.0, 255.0));
  };
  return {one(r), one(g), one(b)};
}
rgb_bytes shade(const rgb_row& c, double brightness) {
  return shade(c.r / 255, c.g / 255, c.b / 255, brightness);
}

[[noreturn]] void non_positive(const char* routine) {
  ai::fatal(std::string(" ERROR: Non-positive contour interval in ") + routine + ".");
}

// (value - mid level) / interval, the mid level being the level nearest the mid value.
double steps_from_mid(double value, double interval, double midspectrum_value) {
  const double m = std::round(midspectrum_value / interval);
  return (value - m * interval) / interval;
}

// A contour level's line: rounded, not floored, since the value is a level.
std::string_view level_stroke_name(double value, double contour_interval,
                                   double midspectrum_value, bool low_is_blue) {
  const double j = std::round(steps_from_mid(value, contour_interval, midspectrum_value));
  const double index = low_is_blue ? 6 - j : j + 6;
  return std::isgreaterequal(index, 13.0) ? "white_____" : "black_____";
}

}  // namespace

rgb_bytes DRGB_Munsell(double fraction, double brightness) {
  const double f = clamp_or(fraction, 0.0, 1.0, 0.0);
  const double s = 9 * f;
  const int j = std::clamp(static_cast<int>(s + 1), 1, 9);
  const double t = std::clamp(s - (j - 1), 0.0, 1.0);
  const rgb_row& a = munsell[j - 1];
  const rgb_row& z = munsell[j];
  return shade((a.r + t * (z.r - a.r)) / 255, (a.g + t * (z.g - a.g)) / 255, (a.b + t * (z.b - a.b)) / 255,
               brightness);
}

rgb_bytes DRGB_Kansas(double fraction, double brightness) {
  const double f = clamp_or(fraction, 0.0, 1.0, 0.0);
  const int row = std::clamp(static_cast<int>(44 * f + 1), 1, 44);
  return shade(kansas[row - 1], brightness);
}

rgb_bytes DRGB_UNAVCO(double value, double brightness) {
  for (const unavco_row& r : unavco)
    if (std::isless(value, r.upper)) return shade(r.c, brightness);
  return shade(0.9, 0.9, 0.9, brightness);
}

int ai_band_index(double value, double contour_interval, double midspectrum_value,
                  bool low_is_blue) {
  // Floored and clamped as a double first: a value far off the scale must not overflow an int.
  // A NaN value has no band: it is put beyond the low end.
  const double k = clamp_or(std::floor(steps_from_mid(value, contour_interval, midspectrum_value)),
                            -100.0, 100.0, -100.0);
  const int index = low_is_blue ? 6 - static_cast<int>(k) : static_cast<int>(k) + 7;
  return std::clamp(index, 0, 13);
}

rgb_bytes DRGB_AI(double value, double contour_interval, double midspectrum_value,
                  bool low_is_blue, double brightness) {
  if (!(contour_interval > 0)) non_positive("DRGB_AI");
  const ai::color_record& c =
      ai::ai_color_table[ai_band_index(value, contour_interval, midspectrum_value, low_is_blue)];
  return shade({double(c.r), double(c.g), double(c.b)}, brightness);
}

void DSet_Fill_by_Value(double value, double contour_interval, double midspectrum_value,
                        bool low_is_blue) {
  if (!(contour_interval > 0)) non_positive("DSet_Fill_by_Value");
  if (std::isfinite(value) && std::fmod(value, contour_interval) == 0) {
    con::write("(' WARNING: Value ',1P,E12.5,' is exact multiple of contour interval ',E12.5)",
               value, contour_interval);
    con::write("('    Color will be set to contour color \"foreground\" by DSet_Fill_by_Value.')");
    ai::DSet_Fill_or_Pattern(false, "foreground");
    return;
  }
  const int index = ai_band_index(value, contour_interval, midspectrum_value, low_is_blue);
  if (ai::state().ai_using_color || index == 0 || index == 13) {
    ai::DSet_Fill_or_Pattern(false, ai::ai_color_table[index].name);
  } else {
    ai::DSet_Fill_or_Pattern(true, {}, fio::format("('Gray',I0)", index));
  }
}

void DSet_Stroke_by_Value(double value, double contour_interval, double midspectrum_value,
                          bool low_is_blue) {
  // The fill routine's message, as the two are one rule to the user.
  if (!(contour_interval > 0)) non_positive("DSet_Fill_by_Value");
  ai::DSet_Stroke_Color(level_stroke_name(value, contour_interval, midspectrum_value, low_is_blue));
}

}  // namespace fp
