// The mosaic question and the shaded-relief bitmap maker: scripted dialogues, pixel colours
// of every mode, shingles, relief worked out by hand on small synthetic topography grids,
// defective grids, and the grid reader itself.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <fstream>
#include <string>
#include <vector>

#include "legends_page.h"

namespace {

using namespace fp_test;
using rgb = std::array<int, 3>;

// The arguments of one DBumpy_Bitmap call, defaults as a first call would pass them.
struct Bumpy {
  // Pixels are numbered row by row from the top left, so pixel (row j, column k) takes element (j
  // - 1) * columns + (k - 1) of both vectors.
  int rows = 1, columns = 1;
  // A test may leave both vectors empty; run() then fills in "all defined" and zeros.
  std::vector<unsigned char> defined;
  std::vector<double> values;
  double value_min = 0, value_max = 10;
  int mode = 1;
  double contour_interval = 0, midspectrum_value = 0;
  bool low_is_blue = true;
  // The two ends start out equal, which cannot define a spectrum. Blank answers in the Munsell
  // test turn them into value_min and value_max, 0 and 10.
  double blue_value = -1, red_value = -1;
  bool shaded_relief = false;
  std::string grd_folder, grd_file = "topo.grd";
  double intensity = 1;
};

class Bitmap : public Page_Test {
 protected:
  // Binary mode keeps the line ends exactly as the test spells them. A folder in the name must
  // already exist, since the stream does not create it.
  void write_file(const std::string& name, const std::string& text) {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  // A plain (x,y) map whose window is `width` x `height` points centred at (400, 310), one
  // point being one metre of the map plane, with (0, 0) at the window centre.
  void open_plane_page(double width, double height, Layout l = {}) {
    l.titles = l.right = l.bottom = false;
    open_page(l);
    // This replaces the window that open_page set, so it has to come afterwards.
    ai::DSet_L1_Window(400 - width / 2, 400 + width / 2, 310 - height / 2, 310 + height / 2);
    // A metre is 72 / 0.0254 = 2834.6457 points, so a scale of 1 to that number draws one metre as
    // one point.
    mp::DSet_Zoom(2834.645688);
  }

  // Takes the arguments by reference because the dialogue writes its answers back into them: tests
  // read the mode, the anchors and the file name from `b` after the call.
  void run(Bumpy& b) {
    const std::size_t n = static_cast<std::size_t>(b.rows) * b.columns;
    // Just an empty vector is filled. One of the wrong length goes through as it is, which the
    // test of too few values relies on.
    if (b.defined.empty()) b.defined.assign(n, 1);
    if (b.values.empty()) b.values.assign(n, 0.0);
    fp::DBumpy_Bitmap(b.rows, b.columns, b.defined, b.values, b.value_min, b.value_max, b.mode,
                      b.contour_interval, b.midspectrum_value, b.low_is_blue, b.blue_value,
                      b.red_value, b.shaded_relief, b.grd_folder, b.grd_file, b.intensity);
  }

  // The single raster of the finished page, which Ghostscript renders (unless told not to,
  // for a sweep of many pages).
  Raster raster(bool rendered = true) {
    Page_Body body = finish();
    if (rendered) render(18);
    EXPECT_EQ(body.rasters.size(), 1u);
    return body.rasters.empty() ? Raster{} : body.rasters[0];
  }

  std::size_t count(const std::string& s) const {
    std::size_t n = 0;
    // The search resumes one character after the last hit, so overlapping matches would be counted
    // too.
    for (std::size_t p = screen.find(s); p != std::string::npos; p = screen.find(s, p + 1)) ++n;
    return n;
  }
};

// ---- the mosaic question --------------------------------------------------------------

TEST_F(Bitmap, LayeredMosaicsAndBlackAndWhiteArePolygons) {
  open_page();
  // A sentinel: if either call below asked a question, it would consume this answer.
  answers("9");
  int method = 2, rows = 0, columns = 0;
  fp::DAsk_Mosaic_Method(true, method, rows, columns);
  EXPECT_EQ(method, 1);
  // Each record's first character is its carriage control.
  EXPECT_NE(screen.find("\n\nNOTE: When additional mosaics are layered,\n"
                        "      you are not allowed to choose the bitmap format,\n"
                        "      because this would completely hide the first mosaic.\n"),
            std::string::npos)
      << screen;
  // The second reason for polygons is tested alone: the mosaic is now the first one, but the page
  // is black and white.
  ai::state().ai_using_color = false;
  // Set back to 2 so that the 1 expected below must come from the second call.
  method = 2;
  fp::DAsk_Mosaic_Method(false, method, rows, columns);
  EXPECT_EQ(method, 1);
  EXPECT_EQ(con::read_line(), "9");  // nothing was asked
  EXPECT_EQ(rows, 0);
}

TEST_F(Bitmap, MosaicMethodAndBitmapSize) {
  open_page();
  // The window is 781 - 14 = 767 points wide and 596 - 14 = 582 high, which are the sizes offered
  // as defaults.
  ai::DSet_L1_Window(14, 781, 14, 596);
  // 3 is refused as a method and 2 accepted; 1 is refused as a width and 700 accepted; the blank
  // line takes the default height.
  answers("3\n2\n1\n700\n\n");
  int method = 1, rows = 0, columns = 0;
  fp::DAsk_Mosaic_Method(false, method, rows, columns);
  EXPECT_EQ(method, 2);
  EXPECT_EQ(columns, 700);
  // The default height stays at 582 although the width was changed from 767 to 700.
  EXPECT_EQ(rows, 582);
  const std::string rule(59, '-');
  EXPECT_NE(screen.find("\n\n" + rule + "\nWhich method should be used to create this mosaic?\n"
                        "   1 = group of opaque colored polygons using 12 AI colors\n"
                        "   2 = bitmap (choice of 4 spectra, optional shaded relief)\n" + rule),
            std::string::npos)
      << screen;
  EXPECT_EQ(count("ERROR: Please enter 1 or 2."), 1u);
  EXPECT_NE(screen.find("How many columns of pixels in bitmap? [767]"), std::string::npos);
  EXPECT_EQ(count("ERROR: Bitmap_width must be >= 2"), 1u);
  EXPECT_NE(screen.find("How many rows    of pixels in bitmap? [582]"), std::string::npos);
}

// Sizes beyond what the raster's header (five digits an extent) and the value grid with the
// bitmap (at most 2^28 pixels) can hold are asked again; the bound on rows follows the columns.
TEST_F(Bitmap, BitmapSizesAreBoundedAndAskedAgain) {
  // With 2^28 = 268435456 pixels, 99999 columns leave room for 2684 rows (268397316), not 2685
  // (268497315). 16384 x 16384 meets the limit exactly. For 1000 columns the pixel limit would
  // allow 268435 rows, so the five-digit bound of 99999 applies first.
  struct Case {
    const char* answers;
    int columns, rows;
    const char* message;  // "" none
  } cases[] = {
      {"2\n99999\n2684\n", 99999, 2684, ""},
      {"2\n2000000000\n99999\n2\n", 99999, 2, "ERROR: Bitmap_width must be <= 99999"},
      {"2\n100000\n5000\n5000\n", 5000, 5000, "ERROR: Bitmap_width must be <= 99999"},
      {"2\n99999\n2685\n2684\n", 99999, 2684, "ERROR: Bitmap_height must be <= 2684 for 99999 columns"},
      {"2\n1000\n300000\n7\n", 1000, 7, "ERROR: Bitmap_height must be <= 99999 for 1000 columns"},
      {"2\n16384\n16385\n16384\n", 16384, 16384, "ERROR: Bitmap_height must be <= 16384 for 16384 columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    // The rounds share one page name, so the page of the round before is deleted first.
    fs::remove(path(page_name));
    open_page();
    // Cleared so that the counts below cover this case alone.
    screen.clear();
    answers(c.answers);
    int method = 1, rows = 0, columns = 0;
    fp::DAsk_Mosaic_Method(false, method, rows, columns);
    ai::DEnd_Page();
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(rows, c.rows);
    if (*c.message) {
      EXPECT_EQ(count(c.message), 1u) << screen;
    } else {
      EXPECT_EQ(count("ERROR"), 0u) << screen;
    }
  }
}

// ---- colour modes ------------------------------------------------------------------------

TEST_F(Bitmap, MunsellModesAndUndefinedPixels) {
  for (bool black : {false, true}) {
    for (int mode : {1, 0}) {
      SCOPED_TRACE(std::to_string(mode) + (black ? " on black" : " on white"));
      // The round before finished its page, so the graphics state starts afresh, and the new page
      // gets a name of its own.
      ai::reset();
      page_name = "m" + std::to_string(mode) + (black ? "b" : "w") + ".ai";
      Layout l;
      l.black = black;
      open_plane_page(300, 200, l);
      // The answers are the mode, two blanks for the blue and red ends, no relief and no shingles.
      answers(std::to_string(mode) + "\n\n\nn\nn\n");
      Bumpy b;
      b.rows = 2, b.columns = 3;
      b.values = {0, 5, 10, 3, 10, 0};
      b.defined = {1, 1, 1, 0, 1, 1};
      run(b);
      EXPECT_EQ(b.blue_value, 0);
      EXPECT_EQ(b.red_value, 10);
      const Raster r = raster();
      ASSERT_EQ(r.rows, 2);
      ASSERT_EQ(r.columns, 3);
      // The 300 x 200 window centred at (400, 310) has its left edge at 400 - 150 and its top at
      // 310 + 100.
      EXPECT_NEAR(r.x_left, 250, 0.051);
      EXPECT_NEAR(r.y_top, 410, 0.051);
      const int bg = black ? 0 : 255;
      // Mode 0 differs from mode 1 in showing the paper where the value is exactly 0; the other
      // colours agree.
      const rgb zero = mode == 0 ? rgb{bg, bg, bg} : rgb{255, 80, 255};
      EXPECT_EQ(r.at(1, 1), zero);
      EXPECT_EQ(r.at(1, 2), (rgb{63, 235, 67}));
      EXPECT_EQ(r.at(1, 3), (rgb{255, 80, 80}));
      EXPECT_EQ(r.at(2, 1), (rgb{bg, bg, bg}));  // no value, no relief
      EXPECT_EQ(r.at(2, 2), (rgb{255, 80, 80}));
      EXPECT_EQ(r.at(2, 3), zero);
    }
  }
  // The progress text starts with a carriage return, so on a terminal it overwrites its own line
  // instead of scrolling.
  EXPECT_NE(screen.find("\rWorking on bitmap....     2 rows done"), std::string::npos);
  EXPECT_NE(screen.find("\rWorking on bitmap....Writing to .ai"), std::string::npos);
}

TEST_F(Bitmap, KansasWithAnchorsTyped) {
  open_plane_page(300, 200);
  // Blue at -10 and red at 30 put 10 at (10 + 10) / 40 = 0.5. The value 40 comes to 1.25 and -70
  // to -1.5, so both lie beyond the ends and take an end colour instead of reading outside the
  // table.
  answers("2\n-10\n30\nn\nn\n");
  Bumpy b;
  b.columns = 4;
  b.values = {-10, 10, 40, -70};
  run(b);
  EXPECT_EQ(b.blue_value, -10);
  EXPECT_EQ(b.red_value, 30);
  const Raster r = raster();
  EXPECT_EQ(r.at(1, 1), (rgb{16, 0, 90}));
  EXPECT_EQ(r.at(1, 2), (rgb{74, 109, 49}));  // fraction 0.5: row 23
  EXPECT_EQ(r.at(1, 3), (rgb{74, 44, 16}));
  EXPECT_EQ(r.at(1, 4), (rgb{16, 0, 90}));  // below the blue end
}

TEST_F(Bitmap, ShinglesPersistFromCallToCall) {
  open_plane_page(300, 200);
  // Answers for two runs: mode 3, no relief, shingles yes; then mode 3, no relief, and a blank
  // that accepts the offered Yes.
  answers("3\nn\ny\n3\nn\n\n");
  Bumpy b;
  b.columns = 3;
  b.values = {2.5, -2.5, 0};
  run(b);
  // The choice is kept in the module's state, not in the arguments, which is how it reaches the
  // next call.
  EXPECT_TRUE(fp::state().mt_shingled_brightness);
  Bumpy again = b;
  run(again);  // the shingle question now offers Yes
  EXPECT_NE(screen.find("Do you want shingled brightness? [Yes]"), std::string::npos);
  Page_Body body = finish();
  ASSERT_EQ(body.rasters.size(), 2u);
  for (const Raster& r : body.rasters) {
    // Above brightness 1 a channel moves towards 255 by the excess: 100 + 0.2 * 155 = 131. Below 1
    // it is multiplied: 100 * 0.4 = 40 in the next line, and 230 * 0.8 = 184 in the one after.
    EXPECT_EQ(r.at(1, 1), (rgb{131, 235, 139}));  // 2.5 at 1.2: UNAVCO row 10 lightened
    EXPECT_EQ(r.at(1, 2), (rgb{40, 102, 102}));   // -2.5 at 0.4: row 9 darkened
    EXPECT_EQ(r.at(1, 3), (rgb{80, 184, 88}));    // 0 at 0.8
  }
}

TEST_F(Bitmap, TwelveColourModeOffersAnIntervalFromTheRange) {
  open_plane_page(300, 200);
  // Mode 4, then the refused interval -5, three blanks for the interval, the middle value and the
  // blue end, and no to relief and shingles.
  answers("4\n-5\n\n\n\nn\nn\n");
  Bumpy b;
  b.columns = 3;
  b.value_min = 0, b.value_max = 120;
  b.values = {65, 55, 95};
  run(b);
  // The range of 120 shared among 12 colours gives 10, and the middle of 0 to 120 gives 60.
  EXPECT_EQ(b.contour_interval, 10);
  EXPECT_EQ(b.midspectrum_value, 60);
  EXPECT_TRUE(b.low_is_blue);
  EXPECT_NE(screen.find("What contour interval do you wish? [10.]"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\n\nERROR: Contour interval must be positive!"), std::string::npos);
  EXPECT_EQ(count("What contour interval do you wish? [10.]"), 2u);  // the default again
  const Raster r = raster();
  EXPECT_EQ(r.at(1, 1), (rgb{255, 255, 0}));    // yellow____, just above the mid level
  EXPECT_EQ(r.at(1, 2), (rgb{128, 196, 48}));   // yellowgree, just below it
  // (95 - 60) / 10 = 3.5, so the value lies in band 3 when the band just above the middle counts
  // as 0.
  EXPECT_EQ(r.at(1, 3), (rgb{190, 1, 48}));     // brick_____, band 3 above
}

// Values near the ends of the double range: the offered interval and mid value are their
// range's twelfth and middle, not an overflow of its difference or sum.
TEST_F(Bitmap, TwelveColourModeOffersAnIntervalForValuesOfAnySize) {
  const struct {
    double low, high, interval, middle;
  } cases[] = {
      {-1.2e308, 1.2e308, 2e307, 0},
      {0, 1.2e308, 1e307, 6e307},
      {-1.5e308, -3e307, 1e307, -9e307},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.high);
    page_name = "range" + std::to_string(++n) + ".ai";
    ai::reset();
    open_plane_page(300, 200);
    answers("4\n\n\n\nn\n");
    Bumpy b;
    b.columns = 3;
    b.value_min = c.low, b.value_max = c.high;
    b.values = {c.low, c.middle, c.high};
    run(b);
    EXPECT_DOUBLE_EQ(b.contour_interval, c.interval);
    EXPECT_NEAR(b.midspectrum_value, c.middle, 1e-15 * std::fabs(c.low));
    raster();
  }
}

TEST_F(Bitmap, BadModesAndEqualAnchorsAreAskedAgain) {
  open_plane_page(300, 200);
  // Modes 7 and -1 are refused and 1 is taken; the ends 5 and 5 are refused as a pair, so both are
  // asked again and become 2 and 6.
  answers("7\n-1\n1\n5\n5\n2\n6\nn\nn\n");
  Bumpy b;
  b.columns = 2;
  b.values = {2, 6};
  run(b);
  EXPECT_EQ(b.mode, 1);
  EXPECT_EQ(count("How shall the bitmap be colored?"), 3u);
  EXPECT_EQ(count("\n\nERROR: Select mode index from list!"), 2u);
  EXPECT_EQ(count("\n\nERROR: Red value must differ from blue value!"), 1u);
  EXPECT_EQ(b.blue_value, 2);
  EXPECT_EQ(b.red_value, 6);
  const Raster r = raster();
  EXPECT_EQ(r.at(1, 1), (rgb{255, 80, 255}));
  EXPECT_EQ(r.at(1, 2), (rgb{255, 80, 80}));
}

TEST_F(Bitmap, RefusedInBlackAndWhiteOrWithTooFewValues) {
  Layout l;
  l.color = false;
  open_page(l);
  Bumpy b;
  // No answers are queued, as the call is expected to stop before its first question.
  expect_fatal([&] { run(b); }, " ERROR: Called DBumpy_Bitmap for a black/white graphic.");
  ai::state().ai_using_color = true;
  Bumpy small;
  small.rows = 3, small.columns = 3;
  // Eight values for nine pixels. run() still makes `defined` full size, so the value grid is the
  // one that is short.
  small.values.assign(8, 0.0);
  expect_fatal([&] { run(small); },
               " ERROR: The value grid is smaller than rows x columns in DBumpy_Bitmap.");
}

// ---- shaded relief -------------------------------------------------------------------------

// Two rows 100 m apart, four columns 100 m apart from x = -150; the south row is three times
// as steep. Pixels of a 1 x 8 bitmap over x -200..200 sit at x = -175, -125, ... 175, y = 0
// (halfway between the rows). Slopes along the rows: 0, 0.1, 0.2 (north), 0, 0.3, 0.6 (south);
// roughness u = sqrt(0.5 / 8) = 0.25.
const char* const ramp_grid = "-150 100 150\n-50 100 50\n0 0 10 30\n0 0 30 90\n";

TEST_F(Bitmap, ReliefWorkedByHand) {
  open_plane_page(400, 20);
  write_file("topo.grd", ramp_grid);
  // Mode 1, blanks for both ends, relief yes, a blank that keeps topo.grd, no to a longitude grid,
  // and intensity 1.
  answers("1\n\n\ny\n\nn\n1\n");
  Bumpy b;
  b.columns = 8;
  // With no pixel defined, the colours are plain greys that show the relief brightness by itself.
  b.defined.assign(8, 0);
  run(b);
  // b = 1, 1, 1.1, 1.3, 1.5, 1.7, 1.8 inside (grey = trunc(127.5 b)); white outside.
  const int expected[8] = {255, 127, 140, 165, 191, 216, 229, 255};
  // Brightness is 1 + intensity * slope / (2 u). Midway between the rows the slopes average 0, 0.2
  // and 0.4 at x = -100, 0 and 100. At x = -25 interpolation gives 0.15, so b = 1 + 0.15 / 0.5 =
  // 1.3 and the grey is trunc(165.75) = 165. Past x = 100 the last slope holds, giving 1.8. Pixels
  // 1 and 8, at x = -175 and 175, lie off the grid.
  const Raster r = raster();
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(r.at(1, k), (rgb{expected[k - 1], expected[k - 1], expected[k - 1]})) << k;
  // The heading promises five lines, but this file has four; the listing simply ends with the
  // file.
  EXPECT_NE(screen.find("\n\nHere are the first 5 lines of the file with the topography:\n" +
                        std::string(62, '-') + "\n-150 100 150\n-50 100 50\n0 0 10 30\n"
                        "0 0 30 90\n" + std::string(62, '-')),
            std::string::npos)
      << screen;
}

TEST_F(Bitmap, ReliefShadesValuesAndKilometreGrids) {
  open_plane_page(400, 20);
  mt::state().mt_meters_per_xy_unit = 1000;  // the same grid written in km
  // Only x and y are in km here; the heights stay in metres, so the slopes equal those of
  // ramp_grid. Commas mix with blanks and the south row is split between two lines, which the
  // reader must accept.
  write_file("km.grd", "-0.15 0.1 0.15\n-0.05,0.1,0.05\n0 0 10 30, 0 0\n30 90\n");
  answers("1\n\n\ny\nkm.grd\nn\n\n");
  Bumpy b;
  b.columns = 8;
  b.values.assign(8, 10.0);
  run(b);
  EXPECT_EQ(b.grd_file, "km.grd");
  const Raster r = raster();
  // A defined pixel off the grid keeps its own colour, unlike the undefined ones above, which turn
  // white there.
  EXPECT_EQ(r.at(1, 1), (rgb{255, 80, 80}));   // outside: plain
  // 80 + 0.5 * (255 - 80) = 167.5, which is rounded to 168, whereas the greys are truncated.
  EXPECT_EQ(r.at(1, 5), (rgb{255, 168, 168}));  // 1.5: halfway to white
  EXPECT_EQ(r.at(1, 2), (rgb{255, 80, 80}));
}

TEST_F(Bitmap, NoReliefWithoutIntensityOrOnFlatGround) {
  open_plane_page(400, 20);
  write_file("topo.grd", ramp_grid);
  // Equal heights make the roughness 0, so dividing the slope by it would be 0 / 0. The expected
  // grey is that of brightness 1, whatever the intensity.
  write_file("flat.grd", "-150 100 150\n-50 100 50\n7 7 7 7 7 7 7 7\n");
  answers("1\n\n\ny\n\nn\n0\n");
  Bumpy b;
  b.columns = 8;
  b.defined.assign(8, 0);
  run(b);
  answers("1\n\n\ny\nflat.grd\nn\n5\n");
  // The copy carries over the intensity 0 of the first run, so the 5 typed for this one shows that
  // flat ground stays unshaded by itself.
  Bumpy flat = b;
  run(flat);
  Page_Body body = finish();
  ASSERT_EQ(body.rasters.size(), 2u);
  for (const Raster& r : body.rasters) {
    EXPECT_EQ(r.at(1, 1), (rgb{255, 255, 255}));
    for (int k = 2; k <= 7; ++k) EXPECT_EQ(r.at(1, k), (rgb{127, 127, 127})) << k;
  }
}

TEST_F(Bitmap, ModeZeroLeavesZeroUnshaded) {
  open_plane_page(400, 20);
  write_file("topo.grd", ramp_grid);
  answers("0\n\n\ny\n\nn\n1\n");
  Bumpy b;
  b.columns = 8;
  b.values.assign(8, 0.0);
  // Index 4 is column 5, where the brightness is 1.5; its neighbours keep the value 0.
  b.values[4] = 10;
  run(b);
  const Raster r = raster();
  EXPECT_EQ(r.at(1, 4), (rgb{255, 255, 255}));  // the background, though lit at 1.3
  EXPECT_EQ(r.at(1, 5), (rgb{255, 168, 168}));
}

// The roughness and the slopes are taken from height differences alone (the step cancels
// in their ratio), halved and scaled by a power of two: heights of +-1e200 or 1e-300, or
// steps of 1e-300, draw the hand-worked ramp's greys with the run's traps on (the squared
// slope used to overflow). The page's zoom follows the step, so the pixels fall where they
// do on the ramp.
TEST_F(Bitmap, ReliefAtEveryMagnitudeDrawsTheRamp) {
  struct Case {
    double step_scale, height_scale, offset;
  } cases[] = {
      {1, 1, 0},        {1e-300, 1, 0},      {1, 1e200, 0},     {1, -1e200, 0},
      {1e-300, 1e200, 0}, {1e290, 1e-300, 0}, {1, 1e-300, 0},    {1, 1e305, 0},
      {1, 1, 1e12},     {1, 1e290, 1e300},   {1e-300, 1e306, -1e307},
  };
  // Inside the grid b = 1, 1, 1.1, 1.3, 1.5, 1.7, 1.8 (mirrored about 1 when the heights
  // are), grey = trunc(127.5 b); white outside.
  const double bright[8] = {0, 1, 1.1, 1.3, 1.5, 1.7, 1.8, 0};
  const double x[3] = {-150, 100, 150}, y[3] = {-50, 100, 50};
  const double heights[8] = {0, 0, 10, 30, 0, 0, 30, 90};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step_scale << " " << c.height_scale << " " << c.offset);
    ai::reset();
    mp::reset();
    page_name = "ramp" + std::to_string(++n) + ".ai";
    open_plane_page(400, 20);
    mp::DSet_Zoom(2834.645688 * c.step_scale);
    char line[200];
    std::string text;
    for (const double* h : {x, y}) {
      std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", h[0] * c.step_scale, h[1] * c.step_scale,
                    h[2] * c.step_scale);
      text += line;
    }
    for (double h : heights) {
      std::snprintf(line, sizeof line, "%.17g ", c.offset + h * c.height_scale);
      text += line;
    }
    write_file("topo.grd", text + "\n");
    answers("1\n\n\ny\n\nn\n1\n");
    Bumpy b;
    b.columns = 8;
    b.defined.assign(8, 0);
    run(b);
    const Raster r = raster();
    for (int k = 1; k <= 8; ++k) {
      const double lit = c.height_scale > 0 ? bright[k - 1] : 2 - bright[k - 1];
      const int want = k == 1 || k == 8 ? 255 : static_cast<int>(127.5 * lit);
      EXPECT_NEAR(r.at(1, k)[0], want, want == 255 ? 0 : 1) << k;
    }
  }
}

// Seeded sweep: random grids of heights from 1e-300 to 1e306 (some on a large offset), steps
// from 1e-300 to 1e290 and intensities of either sign, against the brightness worked out in
// long double (which holds the squares) straight from the formula: slopes over the step,
// their root mean square over all ny x nx heights.
TEST_F(Bitmap, ReliefSweepAgainstLongDouble) {
  std::mt19937_64 rng(2025);
  std::uniform_real_distribution<double> unit(-1, 1);
  int n = 0;
  for (int round = 0; round < 40; ++round) {
    const int nx = 3 + static_cast<int>(rng() % 7), ny = 2 + static_cast<int>(rng() % 4);
    const double s = std::pow(10.0, static_cast<int>(rng() % 591) - 300);  // metres per point
    const int e = static_cast<int>(rng() % 607) - 300;
    const double amp = std::pow(10.0, e);
    const double offset = rng() % 3 == 0 ? std::pow(10.0, std::min(e + static_cast<int>(rng() % 8), 307)) : 0.0;
    const double intensity = std::round(unit(rng) * 100) / 100;
    SCOPED_TRACE(testing::Message() << "round " << round << " nx " << nx << " ny " << ny << " step " << s
                                    << " heights " << amp << " offset " << offset);
    // x from -250 s to 250 s, y from -30 s to 30 s: the 400 x 20 point window lies inside.
    const double x0 = -250 * s, xs = 500 * s / (nx - 1), x1 = x0 + (nx - 1) * xs;
    const double y0 = -30 * s, ys = 60 * s / (ny - 1), y1 = y0 + (ny - 1) * ys;
    char line[200];
    std::string text;
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n%.17g %.17g %.17g\n", x0, xs, x1, y0, ys, y1);
    text = line;
    std::vector<double> t(static_cast<std::size_t>(nx) * ny);
    for (double& v : t) {
      std::snprintf(line, sizeof line, "%.17g ", offset + amp * unit(rng));
      text += line;
      v = std::strtod(line, nullptr);
    }
    ai::reset();
    mp::reset();
    page_name = "sweep" + std::to_string(++n) + ".ai";
    open_plane_page(400, 20);
    mp::DSet_Zoom(2834.645688 * s);
    write_file("topo.grd", text + "\n");
    char intensity_text[32];
    std::snprintf(intensity_text, sizeof intensity_text, "%.2f", intensity);
    answers(std::string("1\n\n\ny\n\nn\n") + intensity_text + "\n");
    Bumpy b;
    b.rows = 4;
    b.columns = 40;
    b.defined.assign(160, 0);
    run(b);
    const Raster r = raster(false);

    fp::Topography_Grid g;
    ASSERT_TRUE(fp::read_topography_grid(path("topo.grd"), false, g));
    ASSERT_EQ(g.nx, nx);
    ASSERT_EQ(g.ny, ny);
    auto at = [&](int i, int j) { return static_cast<long double>(t[static_cast<std::size_t>(i - 1) * nx + j - 1]); };
    const long double E = g.x_step;
    long double sum = 0;
    for (int i = 1; i <= ny; ++i)
      for (int j = 1; j < nx; ++j) sum += ((at(i, j + 1) - at(i, j)) / E) * ((at(i, j + 1) - at(i, j)) / E);
    long double u = std::sqrt(sum / (static_cast<long double>(ny) * nx));
    if (u == 0) u = 1;
    int off = 0;
    for (int jr = 1; jr <= 4; ++jr)
      for (int k = 1; k <= 40; ++k) {
        const long double X = (-200 + 400 * (k - 0.5L) / 40) * s, Y = (10 - 20 * (jr - 0.5L) / 4) * s;
        const long double p = (static_cast<long double>(g.north) - Y) / g.y_step + 1;
        const long double q = (X - static_cast<long double>(g.west)) / E + 1;
        const int rr = std::clamp(static_cast<int>(p), 1, ny - 1), c = std::clamp(static_cast<int>(q), 1, nx - 1);
        const long double fr = p - rr, fc = q - c, w = std::fabs(fc - 0.5L);
        auto slope = [&](int row) {
          const long double S = (at(row, c + 1) - at(row, c)) / E;
          long double D = S;
          if (fc > 0.5L) {
            if (c + 1 < nx) D = (at(row, c + 2) - at(row, c + 1)) / E;
          } else if (c > 1) {
            D = (at(row, c) - at(row, c - 1)) / E;
          }
          return S * (1 - w) + D * w;
        };
        const long double bright =
            std::clamp(1 + 0.5L * intensity * ((1 - fr) * slope(rr) + fr * slope(rr + 1)) / u, 0.0L, 2.0L);
        const int want = static_cast<int>(std::clamp(std::trunc(127.5L * bright), 0.0L, 255.0L));
        const int got = r.at(jr, k)[0];
        if (std::abs(got - want) > 1 && ++off <= 5)
          ADD_FAILURE() << "pixel " << jr << " " << k << ": " << got << " against " << want;
      }
    EXPECT_EQ(off, 0);
  }
}

// A well-formed global grid of 1 arc minute (21601 x 10801 heights, 1.9 GB) is read; a
// grid is refused only beyond what memory holds, as "too large" with the counts. The
// header is judged before any height is read, so a file that declares the global grid
// and holds a few values is only truncated; the cap lowered below its count refuses it.
TEST_F(Bitmap, LargeGridsAreReadAndOnlyTooLargeOnesRefused) {
  const std::string global = "-180 0.016666666666666667 180\n-90 0.016666666666666667 90\n1 2 3\n";
  struct Case {
    std::string text;
    double most;  // 0: what memory holds
    const char* trouble;
  } cases[] = {
      {global, 0, "defective in structure or truncated."},
      {global, 233312401, "defective in structure or truncated."},
      {global, 233312400,
       "too large: 21601 x 10801 = 233312401 heights, more than the 233312400 that memory holds."},
      {"0 1 2\n0 1 1\n1 2 3 4 5 6\n", 6, ""},
      {"0 1 2\n0 1 1\n1 2 3 4 5 6\n", 5, "too large: 3 x 2 = 6 heights, more than the 5 that memory holds."},
      {"0 1 9999999\n0 1 9999999\n1\n", 0, "too large: 10000000 x 10000000 = 100000000000000 heights, more than the"},
      {"0 1e-290 1e290\n0 1 2\n1\n", 0, "too large: over 1E+300 x 3 heights, more than 2147483647 in a row or a column."},
      {"0 1e-10 1e10\n0 1 2\n1\n", 0, "too large: 1.00E+20 x 3 heights, more than 2147483647 in a row or a column."},
      {"0 1 3e9\n0 1 1\n1\n", 1e18, "too large: 3000000001 x 2 heights, more than 2147483647 in a row or a column."},
      {"0 1 2\n0 1 0\n1\n", 0, "defective in structure or truncated."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_file("g.grd", c.text);
    fp::Topography_Grid g;
    std::string trouble;
    EXPECT_EQ(fp::read_topography_grid(path("g.grd"), true, g, &trouble, c.most), !*c.trouble);
    EXPECT_EQ(trouble.substr(0, std::strlen(c.trouble)), c.trouble);
  }
  // In the dialogue: the reason after the file's name, then the question again.
  open_plane_page(400, 20);
  write_file("topo.grd", ramp_grid);
  write_file("big.grd", "0 1 9999999\n0 1 9999999\n1\n");
  answers("1\n\n\ny\nbig.grd\nn\n\ntopo.grd\nn\n1\n");
  Bumpy b;
  b.columns = 8;
  b.defined.assign(8, 0);
  run(b);
  EXPECT_EQ(count("\nERROR: big.grd too large: 10000000 x 10000000 = 100000000000000 heights, more than the "), 1u)
      << screen;
  EXPECT_EQ(raster().at(1, 5), (rgb{191, 191, 191}));
}

TEST_F(Bitmap, DefectiveGridsAreReportedAndAskedAgain) {
  open_plane_page(400, 20);
  write_file("topo.grd", ramp_grid);
  // The first header line (start, step, end) gives a single x column, too few for a slope.
  write_file("one_column.grd", "0 1 0\n0 1 2\n5\n6\n7\n");
  // Seven heights where 4 x 2 are declared.
  write_file("short.grd", "-150 100 150\n-50 100 50\n0 0 10 30\n0 0 30\n");
  write_file("zero_step.grd", "0 0 10\n0 1 1\n1 2\n");
  // The column count would be 1e300 / 1e-300, which overflows a double, so it has to be rejected
  // before it is turned into an integer.
  write_file("huge.grd", "0 1e-300 1e300\n0 1 1\n1 2\n");
  write_file("word.grd", "-150 100 150\n-50 100 50\n0 0 10 30\n0 0 x 90\n");
  // Flash-by takes the default file, which is missing; then each name is typed.
  con::prompt_state().mt_flashby = true;
  answers(
      "\n"                                          // pause after missing.grd
      "one_column.grd\nn\n\n"                       // name, plane grid, pause
      "short.grd\nn\n\n"
      "zero_step.grd\nn\n\n"
      "huge.grd\nn\n\n"
      "word.grd\nn\n\n"
      "topo.grd\nn\n1\n");
  Bumpy b;
  b.columns = 8;
  b.defined.assign(8, 0);
  // Flash-by accepts the defaults without asking, so relief must already be switched on here for
  // the grid to be read at all.
  b.shaded_relief = true;
  b.grd_file = "missing.grd";
  run(b);
  // The first failure ends flash-by; otherwise the same missing default would be taken again
  // without end.
  EXPECT_FALSE(con::prompt_state().mt_flashby);
  for (const char* name : {"missing", "one_column", "short", "zero_step", "huge", "word"})
    EXPECT_EQ(count(std::string("\nERROR: ") + name + ".grd defective in structure or truncated."), 1u)
        << name << "\n" << screen;
  EXPECT_EQ(count("Press [Enter]"), 6u);
  EXPECT_EQ(b.grd_file, "topo.grd");
  // Pixel 5 has brightness 1.5 as in the hand-worked case: trunc(127.5 * 1.5) = 191.
  EXPECT_EQ(raster().at(1, 5), (rgb{191, 191, 191}));
}

TEST_F(Bitmap, FolderIsPutBeforeTheFileName) {
  open_plane_page(400, 20);
  std::filesystem::create_directory(path("dem"));
  write_file("dem/topo.grd", ramp_grid);
  answers("1\n\n\ny\n\nn\n1\n");
  Bumpy b;
  b.columns = 8;
  b.defined.assign(8, 0);
  // The trailing blanks must be dropped before the file name is added, while the slash is taken
  // from the folder text itself.
  b.grd_folder = "dem/   ";
  run(b);
  EXPECT_EQ(raster().at(1, 5), (rgb{191, 191, 191}));
}

// A (lon,lat) grid under an orthographic view of the whole globe: pixels inside the grid are
// grey (flat ground), the rest white, also off the globe and across the 0/360 meridian.
TEST_F(Bitmap, LongitudeGridsOnAProjectedMap) {
  struct Case {
    const char* grid;
    double west, span, south, north;
  } cases[] = {
      {"350 10 370\n-20 10 30\n", 350, 20, -20, 30},
      {"-180 45 180\n-90 45 90\n", -180, 360, -90, 90},
  };
  // Numbers the pages and also selects the grid step below: 10 degrees for the first case, 45 for
  // the second.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    ai::reset();
    mp::reset();
    page_name = "lonlat" + std::to_string(++n) + ".ai";
    Layout l;
    l.titles = l.right = l.bottom = false;
    open_page(l);
    // A 400-point square around a disc of radius 180 leaves off-globe pixels along the edges as
    // well as in the corners.
    ai::DSet_L1_Window(200, 600, 110, 510);
    // The globe's radius is 180 points: the window's corners lie off it.
    mp::DSet_Zoom(6371000.0 / 180 * 2834.645688);
    mp::DSet_Orthographic(6371000, {1, 0, 0});
    std::string text = c.grid;
    // Counts include both ends: 20 / 10 + 1 = 3 columns and 50 / 10 + 1 = 6 rows in the first
    // case, 9 and 5 in the second.
    const int nx = static_cast<int>(std::lround(c.span / (n == 1 ? 10 : 45))) + 1;
    const int ny = static_cast<int>(std::lround((c.north - c.south) / (n == 1 ? 10 : 45))) + 1;
    for (int i = 0; i < nx * ny; ++i) text += "100 ";
    write_file("ll.grd", text + "\n");
    // Mode 3, relief yes, the file name, a blank that accepts the offered longitude grid, and
    // intensity 1.
    answers("3\ny\nll.grd\n\n1\n");
    Bumpy b;
    b.rows = b.columns = 24;
    b.defined.assign(24 * 24, 0);
    run(b);
    const Raster r = raster();
    int inside = 0, off_globe = 0;
    for (int j = 1; j <= 24; ++j)
      for (int k = 1; k <= 24; ++k) {
        // The pixel's centre on the page; y decreases with j because row 1 is at the top.
        const double x = 200 + 400 * (k - 0.5) / 24, y = 510 - 400 * (j - 0.5) / 24;
        bool ok = false;
        double lon = 0, lat = 0;
        mp::DL2_To_L7(x, y, ok, lon, lat);
        // Degrees east of the grid's west edge, with 720 added so that fmod gets a positive
        // number. For west = 350, longitude -5 gives 365, hence 5, which is within the span of 20;
        // longitude 15 gives 25, which is outside.
        const double east = std::fmod(lon - c.west + 720, 360);
        const bool in = ok && c.south <= lat && lat <= c.north && east <= c.span;
        inside += in;
        off_globe += !ok;
        const int g = in ? 127 : 255;
        EXPECT_EQ(r.at(j, k), (rgb{g, g, g})) << j << " " << k << " lon " << lon << " lat " << lat;
      }
    // These two checks keep the loop from passing on a picture that holds one kind of pixel alone.
    EXPECT_GT(inside, 10);
    EXPECT_GT(off_globe, 10);
  }
}

// ---- the grid reader -----------------------------------------------------------------------

TEST_F(Bitmap, GridReaderCountsAndSpans) {
  struct Case {
    const char* text;
    bool lonlat, ok;
    int nx, ny;
    // Degrees from the first column to the last: 361 columns one degree apart span 360, and 360
    // columns span 359.
    double span;
  } cases[] = {
      {"-180 1 180\n-1 1 1\n", true, true, 361, 3, 360},
      {"0 1 359\n-1 1 1\n", true, true, 360, 3, 359},
      {"0 3 10\n0 5 12.5\n", false, true, 4, 4, 0},  // 10 / 3 rounds to 3, 2.5 rounds to 3
      {"0 1 1\n0 1 0\n", false, false, 0, 0, 0},     // one row
      {"0 -1 -5\n0 1 1\n", false, false, 0, 0, 0},   // negative step
      {"0 1 1e9\n0 1 1\n", false, false, 0, 0, 0},   // more values than the file holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    // Supplies exactly as many heights as expected. The rejected cases have nx = ny = 0 and so
    // consist of their header alone.
    for (int i = 0; i < c.nx * c.ny; ++i) text += "1 ";
    write_file("g.grd", text + "\n");
    fp::Topography_Grid g;
    ASSERT_EQ(fp::read_topography_grid(path("g.grd"), c.lonlat, g), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(g.nx, c.nx);
    EXPECT_EQ(g.ny, c.ny);
    EXPECT_EQ(g.t.size(), static_cast<std::size_t>(c.nx * c.ny));
    if (c.lonlat) {
      EXPECT_DOUBLE_EQ(g.lon_span, c.span);
    }
  }
}

// Repeat counts let a short file hold many heights: the count of values read decides, not
// the length of the file.
TEST_F(Bitmap, GridReaderCountsTheValuesRepeatCountsGive) {
  struct Case {
    // "r*c" stands for r copies of c, so "3*1 3*2" fills a grid of 3 columns and 2 rows with 1 1 1
    // 2 2 2. "2*," gives two nulls, which leave the height at 0.
    const char* text;
    bool ok;
    int nx, ny;
    double first, last;  // the first and the last height
  } cases[] = {
      {"0 1 2\n0 1 1\n3*1 3*2\n", true, 3, 2, 1, 2},
      {"0 1 9\n0 1 9\n100*0\n", true, 10, 10, 0, 0},
      {"0 1 9\n0 1 9\n99*0 4\n", true, 10, 10, 0, 4},
      {"0 1 9\n0 1 9\n99*0\n", false, 0, 0, 0, 0},             // one short
      {"0 1 999\n0 1 999\n999999*7 -3\n", true, 1000, 1000, 7, -3},
      {"0 1 999\n0 1 999\n2000000*7\n", true, 1000, 1000, 7, 7},   // the surplus unread
      {"0 1 9999\n0 1 9999\n5*1\n", false, 0, 0, 0, 0},          // declares 1e8, holds 5
      {"0 1 99999\n0 1 9999\n9*1\n", false, 0, 0, 0, 0},         // beyond any grid's room
      {"0 1 2\n0 1 1\n2*,4*5\n", true, 3, 2, 0, 5},               // two nulls, then four 5s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_file("g.grd", c.text);
    fp::Topography_Grid g;
    ASSERT_EQ(fp::read_topography_grid(path("g.grd"), false, g), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(g.nx, c.nx);
    EXPECT_EQ(g.ny, c.ny);
    // The size must match the header even when a repeat count offers more, as 2000000*7 does for a
    // million cells.
    ASSERT_EQ(g.t.size(), static_cast<std::size_t>(c.nx) * c.ny);
    EXPECT_EQ(g.t.front(), c.first);
    EXPECT_EQ(g.t.back(), c.last);
  }
}

TEST_F(Bitmap, GridReaderTakesEveryListDirectedForm) {
  struct Case {
    const char* text;
    // The six heights expected, row by row. Words after the three header numbers are passed over,
    // values may run across lines, surplus ones are ignored, and 1.5D1 is 15.
    std::vector<double> t;
  } cases[] = {
      {"0 1 2 extra words\n0 1 1 9\n1 2 3\n4 5 6\n", {1, 2, 3, 4, 5, 6}},
      {"0 1 2\n0 1 1\n1,2, 3\n\n +4 -5.5e1 .5 7 8\n", {1, 2, 3, 4, -55, 0.5}},
      {"0 1 2\n0 1 1\n3*5 1.5D1 2*-1\n", {5, 5, 5, 15, -1, -1}},
      {"0 1 2\n0 1 1\n1 2 3 4 5 6 / ignored\n", {1, 2, 3, 4, 5, 6}},
      {"0 1 2\n0 1 1\n1 2 3 4 5 /\n", {1, 2, 3, 4, 5, 0}},  // a slash ends the values
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_file("g.grd", c.text);
    fp::Topography_Grid g;
    ASSERT_TRUE(fp::read_topography_grid(path("g.grd"), false, g));
    EXPECT_EQ(g.t, c.t);
    // at() takes the row and then the column, both from 1: with three columns, (2, 1) is element
    // (2 - 1) * 3 + 0 = 3.
    EXPECT_EQ(g.at(2, 1), c.t[3]);
  }
  // Rejected in turn: too few heights, a number too large for a double, a header cut short, an
  // empty file, a repeat count of zero, a missing one and one that is no number, quoted text, five
  // nulls for six cells, and infinity.
  for (const char* bad : {"0 1 2\n0 1 1\n1 2 3 4 5\n", "0 1 2\n0 1 1\n1 2 3 4 5 1e999\n",
                          "0 1 2\n0 1\n", "", "0 1 2\n0 1 1\n0*5 1 2 3 4 5 6\n",
                          "0 1 2\n0 1 1\n*5 1 2 3 4 5\n", "0 1 2\n0 1 1\nx*5 1 2 3 4 5\n",
                          "0 1 2\n0 1 1\n5*1 'a'\n", "0 1 2\n0 1 1\n5*\n", "0 1 2\n0 1 1\n2*inf 4*1\n"}) {
    write_file("g.grd", bad);
    fp::Topography_Grid g;
    EXPECT_FALSE(fp::read_topography_grid(path("g.grd"), false, g)) << bad;
  }
  fp::Topography_Grid g;
  // A file that does not exist is reported by the return value like a defective one, which lets
  // the dialogue ask for another name.
  EXPECT_FALSE(fp::read_topography_grid(path("none.grd"), false, g));
}

}  // namespace
