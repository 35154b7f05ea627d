// A page open on the project's template for the contouring tests: the written paths read
// back with the fill or stroke colour each one was painted in, their areas, a Ghostscript
// render, and the check of a fatal stop.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/fp.h"
#include "field_plots/fp_contour.h"
#include "projection/mp.h"
#include "tests/common/ai_page.h"
#include "tests/common/checks.h"
#include "tests/common/files.h"
#include "tests/common/render.h"
#include "tests/common/temp_dir.h"

namespace fp_contour_test {

namespace fs = std::filesystem;

// One path as written (page points): its start and every segment's end, the controls of
// curves, 'l' or 'c' per segment, the paint operator and the colour it was painted in.
struct Written_Path {
  std::vector<std::array<double, 2>> points;
  std::vector<std::array<double, 4>> controls;
  std::string kinds;
  std::string paint;
  std::string fill, stroke;
  bool filled() const { return paint == "f" || paint == "F" || paint == "b" || paint == "B"; }
  bool stroked() const { return paint == "S" || paint == "s" || paint == "b" || paint == "B"; }
  // Signed area of the outline with each curve replaced by 16 chords.
  double area() const {
    std::vector<std::array<double, 2>> p{points[0]};
    std::size_t c = 0;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const auto& a = points[k];
      const auto& b = points[k + 1];
      if (kinds[k] == 'c') {
        const auto& q = controls[c++];
        for (int i = 1; i <= 16; ++i) {
          double t = i / 16.0, u = 1 - t;
          p.push_back({u * u * u * a[0] + 3 * u * u * t * q[0] + 3 * u * t * t * q[2] + t * t * t * b[0],
                       u * u * u * a[1] + 3 * u * u * t * q[1] + 3 * u * t * t * q[3] + t * t * t * b[1]});
        }
      } else {
        p.push_back(b);
      }
    }
    double s = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) s += p[i][0] * p[i + 1][1] - p[i + 1][0] * p[i][1];
    s += p.back()[0] * p[0][1] - p[0][0] * p.back()[1];
    return 0.5 * s;
  }
};

using test_common::read_records;
using test_common::shows;
using ai_read::colour_name;

// The paths of the page body (after the template's "0 A" line) with their colours.
inline std::vector<Written_Path> paths_of(const std::vector<std::string>& records) {
  std::vector<Written_Path> out;
  std::size_t i = 0;
  while (i < records.size() && records[i] != "0 A") ++i;
  Written_Path cur;
  std::string fill = "undefined_", stroke = "undefined_";
  bool open = false;
  auto ends = [](const std::string& r, const std::string& tail) {
    return r.size() >= tail.size() && r.compare(r.size() - tail.size(), tail.size(), tail) == 0;
  };
  for (++i; i < records.size() && records[i] != "%%PageTrailer"; ++i) {
    const std::string& r = records[i];
    if (ends(r, " 0 x")) fill = colour_name(r);
    else if (ends(r, " p")) fill = colour_name(r);
    else if (r == "0 g") fill = "black_____";
    else if (r == "1 g") fill = "white_____";
    else if (ends(r, " 0 X")) stroke = colour_name(r);
    else if (r == "0 G") stroke = "black_____";
    else if (r == "1 G") stroke = "white_____";
    const std::vector<std::string> w = ai_read::words_of(r);
    if (w.empty()) continue;
    const std::string& op = w.back();
    if (op == "m" && w.size() == 3) {
      cur = Written_Path{};
      cur.points.push_back({std::stod(w[0]), std::stod(w[1])});
      open = true;
    } else if (open && op == "l" && w.size() == 3) {
      cur.points.push_back({std::stod(w[0]), std::stod(w[1])});
      cur.kinds += 'l';
    } else if (open && op == "c" && w.size() == 7) {
      cur.controls.push_back({std::stod(w[0]), std::stod(w[1]), std::stod(w[2]), std::stod(w[3])});
      cur.points.push_back({std::stod(w[4]), std::stod(w[5])});
      cur.kinds += 'c';
    } else if (open && w.size() == 1 && (op == "S" || op == "s" || op == "F" || op == "f" || op == "B" || op == "b")) {
      cur.paint = op;
      if (cur.filled()) cur.fill = fill;
      if (cur.stroked()) cur.stroke = stroke;
      out.push_back(cur);
      open = false;
    }
  }
  return out;
}

// The page rendered by Ghostscript at `dpi` (one pixel per point at 72), row 0 at the top.
struct Image {
  int width = 0, height = 0;
  double scale = 1;  // pixels per point
  std::vector<unsigned char> rgb;
  std::array<int, 3> at(double x, double y) const {  // page point
    int col = static_cast<int>(std::floor(x * scale)), row = height - 1 - static_cast<int>(std::floor(y * scale));
    if (col < 0 || row < 0 || col >= width || row >= height) return {-1, -1, -1};
    const unsigned char* p = &rgb[(static_cast<std::size_t>(row) * width + col) * 3];
    return {p[0], p[1], p[2]};
  }
};

// Plain conversion of a process colour, as Ghostscript's -dUseFastColor does it.
inline std::array<int, 3> rgb_of(const ai::color_record& c) {
  auto ch = [&](double v) { return static_cast<int>(std::lround(255 * (1 - std::min(1.0, v + c.k)))); };
  return {ch(c.c), ch(c.m), ch(c.y)};
}

inline const ai::color_record* table_color(const std::string& name) {
  for (const auto& c : ai::ai_color_table)
    if (c.name == name) return &c;
  return nullptr;
}

// Each channel of a rendered pixel within `slack` of the colour expected.
inline bool same_colour(const std::array<int, 3>& got, const std::array<int, 3>& want, int slack = 2) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(got[k] - want[k]) > slack) return false;
  return true;
}

// The band colour of a value (12-colour scale, mid level 0, high values at the blue end).
inline std::string band_name(double value, double interval) {
  int k = static_cast<int>(std::floor(value / interval));
  int index = std::clamp(k + 7, 0, 13);
  return ai::ai_color_table[index].name;
}

class Contour_Page : public ::testing::Test {
 protected:
  std::string screen;
  fs::path dir;

  void SetUp() override {
    ai::reset();
    mp::reset();
    fp::reset();
    fp::reset_contour_state();
    con::prompt_state() = con::Prompt_State{};
    con::redirect(std::string(200, '\n'), &screen);
    dir = test_common::fresh_dir("field_plots_contour_tmp");
    // Paper 792 x 612, white, margins 14, colour, no titles or legends.
    ASSERT_TRUE(test_common::begin_page(path("out.ai")));
  }
  void TearDown() override {
    ai::reset();
    mp::reset();
    fp::reset();
    fp::reset_contour_state();
    con::restore();
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // One map-plane metre per page point, map point (0, 0) at the window centre.
  void plane_zoom() { mp::DSet_Zoom(2834.645688); }
  std::array<double, 2> page_of(double x, double y) const {
    return {ai::state().ai_window_center_x + x, ai::state().ai_window_center_y + y};
  }

  std::vector<Written_Path> finish() {
    ai::DEnd_Page();
    return paths_of(read_records(path("out.ai")));
  }

  // Ends the page and renders it at `dpi`; Ghostscript must exit 0 with nothing on stderr.
  Image finish_and_render(int dpi = 72) {
    ai::DEnd_Page();
    test_common::Gs_Options o;
    o.dpi = dpi;
    o.width = 792;
    o.height = 612;
    o.more = "-dUseFastColor";
    const test_common::Gs_Result gs = test_common::ghostscript(path("out.ai"), path("page.ppm"), o);
    EXPECT_EQ(gs.status, 0) << gs.command;
    EXPECT_EQ(gs.errors, "");
    test_common::Image ppm;
    EXPECT_TRUE(test_common::read_ppm(path("page.ppm"), ppm)) << "not a P6 picture";
    Image img;
    img.scale = dpi / 72.0;
    img.width = ppm.width;
    img.height = ppm.height;
    img.rgb = std::move(ppm.rgb);
    return img;
  }

  // f must stop the run with `message` on the screen.
  void expect_fatal(const std::function<void()>& f, const std::string& message) {
    test_common::expect_fatal(screen, f, message);
    ai::state().ai_path_open = false;
  }
};

// Sums of filled areas by fill colour.
inline std::map<std::string, double> areas_by_fill(const std::vector<Written_Path>& paths) {
  std::map<std::string, double> a;
  for (const auto& p : paths)
    if (p.filled()) a[p.fill] += std::fabs(p.area());
  return a;
}

}  // namespace fp_contour_test
