// Rendered check of the window clipping: a page of fills, thick strokes and curves that run
// far outside the map window is rendered by Ghostscript; every pixel outside the window
// (beyond half the widest stroke) must be background, every pixel inside it painted.
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ai_writer/ai.h"
#include "clip_page.h"
#include "tests/common/render.h"

namespace {

using clip_test::Pt;

TEST(ClipRender, NothingOutsideTheWindow) {
  const double L = 40, R = 260, B = 30, T = 200, W = 300, H = 240;
  clip_test::Clip_Page pg("render", W, H, L, R, B, T);

  // An outline enclosing the window fills all of it.
  ai::DSet_Fill_or_Pattern(false, "yellow____");
  clip_test::draw_polygon({{-50, -40}, {350, -20}, {330, 290}, {-30, 270}}, false, true);
  // Fills cut by every side and corner, clockwise and counterclockwise.
  ai::DSet_Fill_or_Pattern(false, "sky_blue__");
  clip_test::draw_polygon({{150, -30}, {320, 115}, {150, 260}, {-20, 115}}, false, true);
  ai::DSet_Fill_or_Pattern(false, "green_____");
  clip_test::draw_polygon({{10, 10}, {10, 120}, {90, 60}, {200, 230}, {290, 5}}, false, true);
  // Thick strokes, a stroked and filled outline, circles across the corners.
  ai::DSet_Stroke_Color("red_______");
  ai::DSet_Line_Style(3.0, false);
  ai::DNew_L12_Path(2, -20, 100);
  ai::DLine_To_L12(320, 140);
  ai::DLine_To_L12(100, 280);
  ai::DLine_To_L12(120, -40);
  ai::DEnd_L12_Path(false, true, false);
  ai::DSet_Fill_or_Pattern(false, "magenta___");
  clip_test::draw_polygon({{200, 150}, {300, 180}, {240, 260}}, true, true);
  ai::DSet_Line_Style(2.0, true, 4.0, 2.0);
  ai::DCircle_on_L12(2, L, B, 35, true, true);
  ai::DCircle_on_L12(2, R, T, 50, true, false);
  ai::DNew_L12_Path(2, 30, 190);
  ai::DCurve_To_L12(100, 300, 200, -100, 280, 210);
  ai::DEnd_L12_Path(false, true, false);
  pg.finish();

  const int dpi = 144;  // two pixels per point
  std::string ppm = std::string(VELSIFT_TEST_BIN_DIR) + "/clip_render.ppm";
  std::filesystem::remove(ppm);
  const test_common::Gs_Result gs = test_common::ghostscript(pg.file(), ppm, {.dpi = dpi, .width = W, .height = H});
  ASSERT_EQ(gs.status, 0) << gs.command;
  EXPECT_EQ(gs.errors, "");
  test_common::Image img;
  ASSERT_TRUE(test_common::read_ppm(ppm, img));
  ASSERT_EQ(img.width, 600);
  ASSERT_EQ(img.height, 480);

  const double margin = 1.5 + 1.0;  // half the widest stroke, and a pixel of fill adjustment
  int outside_painted = 0, inside_blank = 0, outside_checked = 0, inside_checked = 0;
  for (int row = 0; row < img.height; ++row)
    for (int col = 0; col < img.width; ++col) {
      double x = (col + 0.5) * 72.0 / dpi, y = (img.height - row - 0.5) * 72.0 / dpi;
      const unsigned char* p = img.pixel(col, row);
      bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
      if (x < L - margin || x > R + margin || y < B - margin || y > T + margin) {
        ++outside_checked;
        if (!white && ++outside_painted <= 5) ADD_FAILURE() << "painted outside at " << x << "," << y;
      } else if (x > L + 1 && x < R - 1 && y > B + 1 && y < T - 1) {
        ++inside_checked;
        if (white && ++inside_blank <= 5) ADD_FAILURE() << "blank inside at " << x << "," << y;
      }
    }
  EXPECT_EQ(outside_painted, 0);
  EXPECT_EQ(inside_blank, 0);
  EXPECT_GT(outside_checked, 50000);
  EXPECT_GT(inside_checked, 100000);
}

}  // namespace
