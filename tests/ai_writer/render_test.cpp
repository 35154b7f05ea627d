// A page of every kind of object, ended and rendered by Ghostscript: the file must render
// without a complaint, and the render must show each object's colours where the file puts
// them.
#include <cmath>
#include <cstdlib>

#include "tests/ai_writer/ai_fixture.h"
#include "tests/common/render.h"

namespace ai_test {
namespace {

struct Image : test_common::Image {
  // The pixel whose centre is nearest page point (x, y); row 0 of the image is the top.
  std::array<int, 3> at(double x, double y) const {
    const unsigned char* p = pixel(static_cast<int>(std::floor(x)), height - 1 - static_cast<int>(std::floor(y)));
    if (!p) return {-1, -1, -1};
    return {p[0], p[1], p[2]};
  }
  bool dark(double x, double y) const {
    auto p = at(x, y);
    return p[0] + p[1] + p[2] < 200;
  }
};

class Render : public Writer {
 protected:
  // Renders the file: PNG as a viewer would (must succeed silently on stderr), then a PPM
  // with plain CMYK-to-RGB conversion for the pixel checks.
  Image render(const std::string& ai_file, int width, int height) {
    const test_common::Gs_Result png = test_common::ghostscript(
        ai_file, path("page.png"), {.device = "png16m", .width = double(width), .height = double(height), .quiet = false});
    EXPECT_EQ(png.status, 0) << png.errors;
    EXPECT_EQ(png.errors, "");
    EXPECT_TRUE(fs::exists(path("page.png")));
    const test_common::Gs_Result ppm = test_common::ghostscript(
        ai_file, path("page.ppm"), {.width = double(width), .height = double(height), .more = "-dUseFastColor"});
    EXPECT_EQ(ppm.status, 0) << ppm.errors;
    Image im;
    test_common::read_ppm(path("page.ppm"), im);
    return im;
  }
};

// Plain conversion of a process colour: 255 (1 - min(1, c + k)) for each channel.
std::array<int, 3> cmyk_rgb(const ai::color_record& c) {
  auto ch = [&](double v) { return static_cast<int>(std::lround(255 * (1 - std::min(1.0, v + c.k)))); };
  return {ch(c.c), ch(c.m), ch(c.y)};
}

void expect_near(std::array<int, 3> got, std::array<int, 3> want, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 3) << what << " channel " << i;
}

TEST_F(Render, EveryKindOfObject) {
  if (!test_common::has_ghostscript()) GTEST_SKIP() << "Ghostscript not found";
  set_up_paper(792, 612);
  begin();
  const auto& table = ai::ai_color_table;

  ai::DBegin_Group();  // a filled rectangle
  ai::DSet_Fill_or_Pattern(false, "red_______");
  ai::DNew_L12_Path(1, 50, 400);
  ai::DLine_To_L12(150, 400);
  ai::DLine_To_L12(150, 500);
  ai::DLine_To_L12(50, 500);
  ai::DEnd_L12_Path(true, false, true);
  ai::DEnd_Group();

  ai::DBegin_Group();  // a thick stroked line and a filled, stroked circle
  ai::DSet_Line_Style(6, false);
  ai::DSet_Stroke_Color("dark_blue_");
  ai::DNew_L12_Path(1, 200, 450);
  ai::DLine_To_L12(350, 450);
  ai::DEnd_L12_Path(false, true, false);
  ai::DSet_Fill_or_Pattern(false, "green_____");
  ai::DSet_Line_Style(2, true, 4, 2);
  ai::DSet_Stroke_Color("black_____");
  ai::DCircle_on_L12(1, 450, 450, 40, true, true);
  ai::DEnd_Group();

  ai::DBegin_Group();  // an empty group, taken back
  ai::DEnd_Group();

  ai::DBegin_Compound_Path();  // a square ring: the inner square is a hole
  ai::DSet_Fill_or_Pattern(false, "mid_blue__");
  ai::DNew_L12_Path(1, 50, 50);
  ai::DLine_To_L12(250, 50);
  ai::DLine_To_L12(250, 250);
  ai::DLine_To_L12(50, 250);
  ai::DEnd_L12_Path(true, false, true);
  ai::DNew_L12_Path(1, 100, 100);
  ai::DLine_To_L12(100, 200);
  ai::DLine_To_L12(200, 200);
  ai::DLine_To_L12(200, 100);
  ai::DEnd_L12_Path(true, false, true);
  ai::DEnd_Compound_Path();

  ai::DSet_Fill_or_Pattern(true, {}, "Gray5");  // a grey-pattern fill
  ai::DNew_L12_Path(1, 300, 50);
  ai::DLine_To_L12(400, 50);
  ai::DLine_To_L12(400, 150);
  ai::DLine_To_L12(300, 150);
  ai::DEnd_L12_Path(true, false, true);

  ai::DSet_Fill_or_Pattern(false, "black_____");  // text in the three alignments
  ai::Set_Join_to_Round();
  ai::DL12_Text(2, 600, 300, 0, 20, 0.0, 0, "Left");
  ai::DL12_Text(2, 600, 250, 0, 20, 0.5, 0, "Mid");
  ai::DL12_Text(2, 600, 200, 0, 20, 1.0, 0, "Right");
  ai::Set_Join_to_Mitre();

  ai::Bitmap bits(3, 2);  // rows red, green, blue from the top; column 2 yellow, cyan, white
  bits.set(1, 1, 255, 0, 0);
  bits.set(2, 1, 0, 255, 0);
  bits.set(3, 1, 0, 0, 255);
  bits.set(1, 2, 255, 255, 0);
  bits.set(2, 2, 0, 255, 255);
  bits.set(3, 2, 255, 255, 255);
  ai::DBitmap_on_L1(bits, 450, 550, 50, 200);

  ai::DSet_Fill_or_Pattern(false, "black_____");  // a level-2 area cut at the window's right edge
  ai::DNew_L12_Path(2, 700, 500);
  ai::DLine_To_L12(800, 500);
  ai::DLine_To_L12(800, 560);
  ai::DLine_To_L12(700, 560);
  ai::DEnd_L12_Path(true, false, true);
  auto records = finish();
  for (const auto& r : records) EXPECT_TRUE(r.empty() || r.back() != ' ') << r;

  Image im = render(path("out.ai"), 792, 612);
  ASSERT_EQ(im.width, 792);
  ASSERT_EQ(im.height, 612);
  expect_near(im.at(5, 5), {255, 255, 255}, "background");
  expect_near(im.at(100, 450), cmyk_rgb(table[2]), "red rectangle");
  expect_near(im.at(275, 451), cmyk_rgb(table[12]), "thick line");
  expect_near(im.at(275, 458), {255, 255, 255}, "beside the line");
  expect_near(im.at(450, 450), cmyk_rgb(table[8]), "circle fill");
  expect_near(im.at(75, 150), cmyk_rgb(table[11]), "compound ring");
  expect_near(im.at(150, 150), {255, 255, 255}, "compound hole");
  int grey = static_cast<int>(std::lround(0.64 * 255));
  expect_near(im.at(350, 100), {grey, grey, grey}, "pattern fill");
  expect_near(im.at(475, 175), {255, 0, 0}, "raster row 1");
  expect_near(im.at(475, 125), {0, 255, 0}, "raster row 2");
  expect_near(im.at(475, 75), {0, 0, 255}, "raster row 3");
  expect_near(im.at(525, 175), {255, 255, 0}, "raster row 1 column 2");
  expect_near(im.at(525, 75), {255, 255, 255}, "raster row 3 column 2");
  expect_near(im.at(740, 530), {0, 0, 0}, "clipped area inside");
  expect_near(im.at(780, 530), {255, 255, 255}, "clipped area beyond the window");

  // Text: ink on the side of the anchor that the alignment puts it, none on the other.
  auto ink = [&](double x0, double x1, double y) {
    int n = 0;
    for (double x = x0; x < x1; x += 1)
      for (double yy = y + 1; yy < y + 13; yy += 1) n += im.dark(x, yy);
    return n;
  };
  EXPECT_GT(ink(601, 640, 300), 20);
  EXPECT_EQ(ink(560, 599, 300), 0);
  EXPECT_GT(ink(585, 599, 250), 10);
  EXPECT_GT(ink(601, 615, 250), 10);
  EXPECT_GT(ink(550, 599, 200), 20);
  EXPECT_EQ(ink(601, 640, 200), 0);
}

TEST_F(Render, BlackBackgroundSecondPage) {
  if (!test_common::has_ghostscript()) GTEST_SKIP() << "Ghostscript not found";
  set_up_paper(612, 792, false);
  begin(default_template(), "white.ai");
  finish("white.ai");
  set_up_paper(612, 792, true);  // the dialogue repeats the set-up for the next map
  begin(default_template(), "black.ai");
  ai::DSet_Line_Style(4, false);
  ai::DSet_Stroke_Color("foreground");
  ai::DNew_L12_Path(2, 100, 400);
  ai::DLine_To_L12(500, 400);
  ai::DEnd_L12_Path(false, true, false);
  ai::Write_L1_Text(300, 100, 0, 12, 0.5, 0, "45\\260 N");
  finish("black.ai");
  Image im = render(path("black.ai"), 612, 792);
  ASSERT_EQ(im.width, 612);
  expect_near(im.at(5, 5), {0, 0, 0}, "black background");
  expect_near(im.at(300, 400), {255, 255, 255}, "foreground line");
  expect_near(im.at(300, 410), {0, 0, 0}, "beside the line");
  Image white = render(path("white.ai"), 612, 792);
  ASSERT_EQ(white.width, 612);
  expect_near(white.at(5, 5), {255, 255, 255}, "white background");
}

TEST_F(Render, TemplatesRenderOnTheirOwn) {
  if (!test_common::has_ghostscript()) GTEST_SKIP() << "Ghostscript not found";
  for (const std::string& t : {default_template(), version4_template()}) {
    Image im = render(t, 792, 612);
    ASSERT_EQ(im.width, 792) << t;
    expect_near(im.at(14, 300), {0, 0, 0}, "the model's page-box frame");
    expect_near(im.at(100, 300), {255, 255, 255}, "the model's paper");
  }
}

}  // namespace
}  // namespace ai_test
