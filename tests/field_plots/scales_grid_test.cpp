// The four raster colour scales over a fine grid of values and brightnesses against a
// reference written here from the tables and the arithmetic of the scales: channels as
// fractions c = table value / 255, blended toward black or white, then nint(255 c). The
// brightness grid steps by 1/256, so it holds every tie (255 c b a whole number and a half
// for an odd table value at b = 0.5, 1.5, 0.25, ...).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "ai_writer/ai.h"
#include "field_plots/fp.h"

namespace {

using rgb = std::array<int, 3>;
using row = std::array<double, 3>;

constexpr row munsell[10] = {{255, 80, 255}, {192, 127, 255}, {0, 0, 255},    {31, 233, 255}, {0, 215, 103},
                             {125, 255, 31}, {255, 255, 0},   {255, 193, 31}, {255, 0, 0},    {255, 80, 80}};

constexpr row kansas[44] = {
    {16, 0, 90},     {24, 24, 107},   {0, 8, 123},     {0, 69, 123},    {16, 93, 140},   {57, 121, 156},
    {24, 138, 156},  {82, 166, 173},  {74, 190, 181},  {82, 211, 189},  {123, 231, 206}, {115, 219, 189},
    {99, 199, 165},  {74, 178, 140},  {33, 162, 107},  {66, 150, 107},  {66, 125, 90},   {57, 109, 74},
    {24, 89, 49},    {0, 69, 0},      {0, 77, 0},      {0, 97, 0},      {74, 109, 49},   {90, 117, 49},
    {107, 130, 57},  {107, 142, 41},  {140, 166, 49},  {148, 178, 24},  {173, 199, 16},  {198, 211, 107},
    {222, 231, 132}, {247, 243, 140}, {255, 243, 173}, {255, 227, 156}, {247, 203, 132}, {239, 186, 115},
    {239, 178, 107}, {222, 158, 82},  {206, 134, 57},  {181, 113, 49},  {132, 85, 41},   {123, 81, 49},
    {99, 65, 41},    {74, 44, 16}};

constexpr double unavco_upper[20] = {-5000, -4000, -3000, -2500, -2000, -1500, -1000, -500, 0,    250,
                                     500,   750,   1000,  1500,  2000,  2500,  3000,  4000, 5000, 6000};
constexpr row unavco[20] = {{255, 75, 255},  {220, 0, 200},   {180, 0, 255},   {105, 0, 255},   {50, 5, 255},
                            {15, 50, 255},   {0, 120, 255},   {50, 195, 255},  {100, 255, 255}, {100, 230, 110},
                            {160, 245, 150}, {247, 215, 104}, {220, 255, 20},  {255, 225, 0},   {255, 135, 0},
                            {255, 75, 0},    {238, 80, 78},   {255, 124, 124}, {245, 179, 174}, {255, 215, 215}};

// The brightness rule on channels c in [0, 1].
rgb lit(const row& c, double brightness) {
  const double b = std::max(std::min(brightness, 2.0), 0.0);
  rgb out;
  for (int k = 0; k < 3; ++k) {
    double v = c[k];
    if (b < 1) v = v * b;
    if (b > 1) v = v * (2 - b) + (b - 1);
    const double n = v >= 0 ? std::floor(255 * v + 0.5) : -std::floor(-255 * v + 0.5);
    out[k] = static_cast<int>(std::min(std::max(n, 0.0), 255.0));
  }
  return out;
}
row fractions(const row& t) { return {t[0] / 255, t[1] / 255, t[2] / 255}; }

rgb munsell_ref(double fraction, double brightness) {
  const double f = std::max(std::min(fraction, 1.0), 0.0), s = 9 * f;
  const int j = std::clamp(static_cast<int>(s + 1), 1, 9);
  const double t = std::clamp(s - (j - 1), 0.0, 1.0);
  row c;
  for (int k = 0; k < 3; ++k) c[k] = (munsell[j - 1][k] + t * (munsell[j][k] - munsell[j - 1][k])) / 255;
  return lit(c, brightness);
}
rgb kansas_ref(double fraction, double brightness) {
  const double f = std::max(std::min(fraction, 1.0), 0.0);
  return lit(fractions(kansas[std::clamp(static_cast<int>(44 * f + 1), 1, 44) - 1]), brightness);
}
rgb unavco_ref(double value, double brightness) {
  for (int r = 0; r < 20; ++r)
    if (unavco_upper[r] > value) return lit(fractions(unavco[r]), brightness);
  return lit({0.9, 0.9, 0.9}, brightness);
}
rgb ai_ref(double value, double interval, double mid, bool low_is_blue, double brightness) {
  const double m = std::round(mid / interval);
  const double k = std::floor((value - m * interval) / interval);
  const int index = static_cast<int>(std::clamp(low_is_blue ? 6 - k : k + 7, 0.0, 13.0));
  const ai::color_record& e = ai::ai_color_table[index];
  return lit(fractions({double(e.r), double(e.g), double(e.b)}), brightness);
}

rgb bytes(const fp::rgb_bytes& c) { return {c[0], c[1], c[2]}; }

// Every scale, every brightness of the grid (and a little beyond both ends).
TEST(Scale_Grid, EveryScaleFollowsTheArithmeticOfItsTable) {
  int wrong = 0, compared = 0;
  auto check = [&](const char* scale, double x, double b, const rgb& got, const rgb& want) {
    ++compared;
    if (got != want && ++wrong <= 10)
      ADD_FAILURE() << scale << " at " << x << ", brightness " << b << ": " << got[0] << " " << got[1] << " "
                    << got[2] << " instead of " << want[0] << " " << want[1] << " " << want[2];
  };
  for (int i = -8; i <= 520; ++i) {
    const double b = i / 256.0;
    for (int j = -9; j <= 909; ++j) {  // anchors at every 100th step, Kansas rows at every 44th
      const double f = j / 900.0;
      check("Munsell", f, b, bytes(fp::DRGB_Munsell(f, b)), munsell_ref(f, b));
      if (j % 2 == 0) check("Kansas", f, b, bytes(fp::DRGB_Kansas(f, b)), kansas_ref(f, b));
    }
    for (int j = -60; j <= 66; ++j) {  // every row bound and the values between them
      const double v = j * 100.0 - 0.5 * (j % 2);
      check("UNAVCO", v, b, bytes(fp::DRGB_UNAVCO(v, b)), unavco_ref(v, b));
    }
    for (int j = -80; j <= 80; ++j) {
      const double v = j * 1.25 + 0.3;
      check("12-colour", v, b, bytes(fp::DRGB_AI(v, 10, 15, j % 2 == 0, b)), ai_ref(v, 10, 15, j % 2 == 0, b));
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << compared;
}

}  // namespace
