// Fields of every magnitude a double holds, drawn by every routine that colours values: the
// 3-node contourers in the plane and on the sphere, the velocity contourer, the 6-node
// contourer, the bitmap maker and the four keys. A field, its interval and its mid value
// scaled alike by a power of ten from 1e-300 to 1e300 must draw as the field at scale 1
// does, under the program's floating-point traps: no trap, no message, and the rendered
// page the same pixel for pixel but for the labels' texts and a few pixels at the edges of
// bands (the values scaled by a power of ten are rounded, so an edge may move by a hair).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/field_plots/legends_page.h"
#include "tests/field_plots/sphere_vectors.h"

namespace fp_test {
namespace {

using fp_contour_test::lonlat;

using test_common::shows;

class Magnitude_Sweep : public Page_Test {
 public:
  // The window's centre is the projection's centre, (1.3, 1.3), and one point is this many
  // map-plane metres.
  static constexpr double metres_per_point = 1.2e7 * 0.0254 / 72;
  double rmin = 0, rmax = 0;

  void set_map() {
    mp::DSet_Zoom(1.2e7);
    mp::DSet_Orthographic(6371000, lonlat(1.3, 1.3));
  }

  // Page 1: a bitmap in the 12-colour scale under one element of each contourer, with
  // nodes on levels among them, and the colour bars of the range they found.
  void draw_contours(double k) {
    open_page();
    set_map();
    const double ci = 0.25 * k, mid = 0.5 * k;
    bitmap(k, 4, ci, mid, "4\n\n\n\nn\nn\n");
    rmin = 1e308, rmax = -1e308;
    auto m = [](double points) { return points * metres_per_point; };
    // Corner 3 and then corners 1 and 2 on levels.
    fp::DContour_3Node_Scalar_in_Plane(m(-320), m(-180), m(-150), m(-190), m(-250), m(-10), 0.93 * k, -0.71 * k,
                                       0.75 * k, rmin, rmax, ci, mid, false, 0);
    fp::DContour_3Node_Scalar_in_Plane(m(-300), m(0), m(-140), m(-20), m(-170), m(120), 0.5 * k, 0.5 * k, -0.66 * k,
                                       rmin, rmax, ci, mid, false, 0);
    fp::DContour_3Node_Scalar_on_Sphere(lonlat(5, -6), lonlat(11, -6), lonlat(6, -1), -0.82 * k, 0.97 * k, 0.25 * k,
                                        rmin, rmax, ci, mid, false, 0);
    // Speeds 0.71, 0.5 and 0.5 (on levels); and velocities that turn round inside, with a
    // minimum of the speed in the element.
    fp::Contour_3Node_Sphere_Velocity(lonlat(0, 0), lonlat(4, 0), lonlat(0, 4), 0.5 * k, 0.5 * k, -0.5 * k, 0, 0,
                                      -0.5 * k, rmin, rmax, 0.05 * k, mid, false, 0);
    fp::Contour_3Node_Sphere_Velocity(lonlat(6, 1), lonlat(11, 1), lonlat(7, 6), 0.6 * k, 0.2 * k, -0.5 * k, 0.3 * k,
                                      0.1 * k, -0.6 * k, rmin, rmax, 0.1 * k, mid, false, 0);
    // A curved 6-node element with a saddle and corner 2 on a level.
    const std::array<double, 12> xy{m(-60),  m(-200), m(160), m(-170), m(40),  m(-20),
                                    m(60), m(-205), m(110), m(-90),  m(-20), m(-110)};
    const std::array<double, 6> v{0.9 * k, 0.5 * k, 0.4 * k, 0.1 * k, -0.6 * k, 0.7 * k};
    fp::DContour_6Node_Scalar_in_Plane(xy, v, rmin, rmax, 0.1 * k, mid, false, false, 0);
    fp::DBar_in_RightLegend(rmin, rmax, ci, mid, false, "mm/a");
    fp::DBar_in_BottomLegend(rmin, rmax, ci, mid, false, "mm/a");
  }

  // Page 2: a bitmap in the smooth spectrum and the spectrum keys of both kinds.
  void draw_spectra(double k) {
    open_page();
    set_map();
    bitmap(k, 1, 0, 0, "1\n\n\nn\nn\n");
    fp::DSpectrum_in_RightLegend(-0.9 * k, 0.95 * k, "m", 1, -0.8 * k, 0.9 * k, false, {}, 0, false);
    fp::DSpectrum_in_BottomLegend(-0.9 * k, 0.95 * k, "m", 4, -0.8 * k, 0.9 * k, false, 0.25 * k, 0.5 * k, true);
  }

  // A 9 x 14 grid of values over the map window, coloured in `mode`. (None is within 1e-8 of
  // zero: scaled by 1e-300 it would fall below the normal doubles, which the traps flush to
  // zero, and its band could change.)
  void bitmap(double k, int mode_wanted, double ci, double mid, const std::string& lines) {
    constexpr int rows = 9, columns = 14;
    std::vector<double> values;
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i) values.push_back(k * (0.9 * std::sin(0.7 * i - 1.1 * j + 0.3) + 0.04));
    std::vector<unsigned char> defined(values.size(), 1);
    defined[17] = 0;
    answers(lines);
    int mode = 1;
    double blue = 0, red = 0, intensity = 1;
    bool low_is_blue = false, shaded = false;
    std::string grd = "topo.grd";
    fp::DBumpy_Bitmap(rows, columns, defined, values, -0.95 * k, 0.95 * k, mode, ci, mid, low_is_blue, blue, red,
                      shaded, "", grd, intensity);
    EXPECT_EQ(mode, mode_wanted);
  }
};

// The page's texts, each as a box it may cover (anchor, alignment, one line of 10 points).
std::vector<std::array<double, 4>> text_boxes(const Page_Body& b) {
  std::vector<std::array<double, 4>> boxes;
  for (const Text& t : b.texts) {
    const double w = 6.0 * static_cast<double>(t.text.size()) + 4;
    const double x0 = t.align == 0 ? t.x - 2 : t.align == 1 ? t.x - w / 2 : t.x - w;
    boxes.push_back({x0, x0 + w, t.y - 4, t.y + 11});
  }
  return boxes;
}

TEST_F(Magnitude_Sweep, EveryRoutineDrawsAFieldAtAnyScaleAsAtScaleOne) {
  const double factors[] = {1e-300, 1e-250, 1e-200, 1e-155, 1e-154, 1e-100, 1e-50,
                            1e-10,  1e10,   1e50,   1e100,  1e155,  1e200,  1e300};
  using Draw = void (Magnitude_Sweep::*)(double);
  const std::pair<const char*, Draw> pages[] = {{"contours", &Magnitude_Sweep::draw_contours},
                                                {"spectra", &Magnitude_Sweep::draw_spectra}};
  for (const auto& [name, draw] : pages) {
    SCOPED_TRACE(name);
    page_name = std::string(name) + "_1.ai";
    (this->*draw)(1.0);
    const double unit_min = rmin, unit_max = rmax;
    const Page_Body unit_body = finish();
    const Image unit = render(72);
    ASSERT_EQ(unit.width, 792);
    EXPECT_FALSE(shows(screen, "ERROR")) << screen;
    const std::vector<std::array<double, 4>> unit_texts = text_boxes(unit_body);
    for (double k : factors) {
      SCOPED_TRACE(testing::Message() << "scale " << k);
      ai::reset();
      mp::reset();
      fp::reset();
      fp::reset_contour_state();
      page_name = std::string(name) + "_k.ai";
      fs::remove(path(page_name));
      (this->*draw)(k);
      EXPECT_FALSE(shows(screen, "ERROR")) << screen;
      if (std::string(name) == "contours") {
        EXPECT_NEAR(rmin / k, unit_min, 1e-9);
        EXPECT_NEAR(rmax / k, unit_max, 1e-9);
      }
      std::vector<std::array<double, 4>> masks = text_boxes(finish());
      masks.insert(masks.end(), unit_texts.begin(), unit_texts.end());
      const Image im = render(72);
      ASSERT_EQ(im.width, unit.width);
      ASSERT_EQ(im.height, unit.height);
      int differ = 0, compared = 0;
      for (int row = 0; row < im.height; ++row)
        for (int col = 0; col < im.width; ++col) {
          const double x = col + 0.5, y = 612 - (row + 0.5);
          bool text = false;
          for (const auto& b : masks) text = text || (b[0] <= x && x <= b[1] && b[2] <= y && y <= b[3]);
          if (text) continue;
          ++compared;
          const auto a = im.at(col, row), u = unit.at(col, row);
          for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - u[c]) > 2) {
              if (++differ <= 3) ADD_FAILURE() << "pixel " << col << ", " << row << " differs";
              break;
            }
        }
      EXPECT_LE(differ, 6) << "of " << compared;
      EXPECT_GT(compared, 400000);
    }
  }
}

}  // namespace
}  // namespace fp_test
