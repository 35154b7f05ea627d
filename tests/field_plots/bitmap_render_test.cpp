// A page with a bitmap over the map window, a colour bar in the right legend and a spectrum
// bar in the bottom legend, rendered by Ghostscript: the rendered pixels carry the scale's
// colours from its table.
#include <cmath>
#include <string>

#include "legends_page.h"

namespace {

using namespace fp_test;
using rgb = std::array<int, 3>;

class Render : public Page_Test {};

void expect_color(const Image& im, double x_pt, double y_pt, const rgb& c, int slack,
                  const std::string& what) {
  // 72 dpi: one pixel per point, rows counted from the top of the 612-point page.
  const int col = static_cast<int>(std::floor(x_pt)), row = static_cast<int>(std::floor(612 - y_pt));
  const std::array<int, 3> got = im.at(col, row);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(got[i], c[i], slack) << what << " channel " << i << " at " << x_pt << ", " << y_pt;
}

TEST_F(Render, BitmapColourBarAndSpectrum) {
  open_page();  // window (26.5, 79.5) to (690.5, 483)
  // UNAVCO heights, one per cell of a 4 x 6 bitmap, with the table's colour of each.
  const double heights[24] = {-4500, -2700, -1200, -200, 100,  600,   //
                              900,   1200,  1800,  2200, 2800, 3500,  //
                              4500,  5500,  7000,  -5500, 0,   300,   //
                              -3500, -2200, -1700, -700, 400,  800};
  const rgb colors[24] = {{220, 0, 200},   {105, 0, 255},   {0, 120, 255},   {100, 255, 255},
                          {100, 230, 110}, {247, 215, 104}, {220, 255, 20},  {255, 225, 0},
                          {255, 135, 0},   {255, 75, 0},    {238, 80, 78},   {255, 124, 124},
                          {245, 179, 174}, {255, 215, 215}, {230, 230, 230}, {255, 75, 255},
                          {100, 230, 110}, {160, 245, 150}, {180, 0, 255},   {50, 5, 255},
                          {15, 50, 255},   {50, 195, 255},  {160, 245, 150}, {220, 255, 20}};
  std::vector<double> values(heights, heights + 24);
  std::vector<unsigned char> defined(24, 1);
  answers("3\nn\nn\n");
  int mode = 1;
  double ci = 0, mid = 0, blue = 0, red = 0, intensity = 1;
  bool low_is_blue = true, shaded = false;
  std::string grd = "topo.grd";
  fp::DBumpy_Bitmap(4, 6, defined, values, -5000, 6000, mode, ci, mid, low_is_blue, blue, red,
                    shaded, "", grd, intensity);
  fp::DBar_in_RightLegend(0, 50, 10, 0, false, "mm/a");
  fp::DSpectrum_in_BottomLegend(-5000, 6000, "m", 3, blue, red, false, {}, 0, true);
  ai::DEnd_Page();
  const Image im = render(72);
  ASSERT_EQ(im.width, 792);
  ASSERT_EQ(im.height, 612);

  const double cell_w = (690.5 - 26.5) / 6, cell_h = (483 - 79.5) / 4;
  for (int j = 1; j <= 4; ++j)
    for (int k = 1; k <= 6; ++k)
      expect_color(im, 26.5 + cell_w * (k - 0.5), 483 - cell_h * (j - 0.5),
                   colors[(j - 1) * 6 + (k - 1)], 2,
                   "cell " + std::to_string(j) + "," + std::to_string(k));

  // Spectrum: x0 = 82.75, 0.05 points per metre, y 28..56.
  expect_color(im, 82.75 + 0.05 * (125 + 5000), 42, {100, 230, 110}, 2, "spectrum at 125 m");
  expect_color(im, 82.75 + 0.05 * (-4500 + 5000), 42, {220, 0, 200}, 2, "spectrum at -4500 m");
  expect_color(im, 82.75 + 0.05 * (5500 + 5000), 42, {255, 215, 215}, 2, "spectrum at 5500 m");

  // Colour bar boxes, filled in process colours: yellowgree (0.5 0 0.9 0) and mid_blue__
  // (0.85 0 0 0) rendered as 1 - (c + k) per channel.
  expect_color(im, 759.5, 211.25 + 14, {128, 255, 26}, 3, "box 0..10");
  expect_color(im, 759.5, 211.25 + 4 * 28 + 14, {38, 255, 255}, 3, "box 40..50");
  // Outside everything: white paper.
  expect_color(im, 5, 5, {255, 255, 255}, 0, "margin");
}

}  // namespace
