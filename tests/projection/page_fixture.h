// A page open on the project's own template, with the projection module reset, and the
// paths of the written .ai file read back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "projection/mp.h"
#include "tests/common/ai_page.h"
#include "tests/common/checks.h"
#include "tests/common/files.h"
#include "tests/common/render.h"
#include "tests/common/temp_dir.h"
#include "tests/projection/test_support.h"

namespace mp_test {

namespace fs = std::filesystem;

// The planet and page of the projected-map tests: an Earth-sized sphere, points per metre of
// the zoom, and the degree conversion that the projections themselves use.
constexpr double R = 6371000.0;
constexpr double d2r = 0.0174532925199433;
constexpr double pts_per_m = 2834.645688;
inline const mp::uvec north{0, 0, 1};

// One path as written: its points (start, then every segment's end; a curve's controls in
// `controls`), its segment kinds ('l' or 'c') and its paint operator.
using Written_Path = ai_read::Path;

using test_common::read_records;

inline std::vector<Written_Path> paths_of(const std::vector<std::string>& records) {
  return ai_read::page_of(records).paths;
}

// The page points of a written path to check against the curve it draws: its start, and
// for every segment the segment's middle (t = 1/2 of a Bezier) and its end.
inline std::vector<std::array<double, 2>> points_along(const Written_Path& p) {
  std::vector<std::array<double, 2>> out{p.points[0]};
  std::size_t curve = 0;
  for (std::size_t i = 0; i < p.kinds.size(); ++i) {
    const auto& a = p.points[i];
    const auto& b = p.points[i + 1];
    if (p.kinds[i] == 'c') {
      const auto& c = p.controls[curve++];
      out.push_back({(a[0] + 3 * (c[0] + c[2]) + b[0]) / 8, (a[1] + 3 * (c[1] + c[3]) + b[1]) / 8});
    } else {
      out.push_back({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2});
    }
    out.push_back(b);
  }
  return out;
}

class Page : public ::testing::Test {
 protected:
  std::string screen;
  fs::path dir;
  std::string page_file = "out.ai";  // the .ai file of the page open now

  void SetUp() override {
    ai::reset();
    mp::reset();
    con::redirect(std::string(200, '\n'), &screen);
    dir = test_common::fresh_dir("projection_tmp");
    ASSERT_TRUE(test_common::begin_page(path("out.ai")));
  }
  void TearDown() override {
    ai::reset();
    mp::reset();
    con::restore();
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  std::vector<std::string> finish_records() {
    ai::DEnd_Page();
    return read_records(path(page_file));
  }
  std::vector<Written_Path> finish() { return paths_of(finish_records()); }

  // The page rendered by Ghostscript at 72 dpi: one pixel per point, row 0 at the top.
  struct Image : test_common::Image {
    const unsigned char* at(double x, double y) const {  // page point
      return pixel(static_cast<int>(x), height - 1 - static_cast<int>(y));
    }
    bool white(double x, double y) const {
      const unsigned char* p = at(x, y);
      return p && p[0] > 240 && p[1] > 240 && p[2] > 240;
    }
    bool red(double x, double y) const {  // the test fill red_______
      const unsigned char* p = at(x, y);
      return p && p[0] > 200 && p[1] < 90;
    }
  };
  // Begins another page after the last one ended, on a file of its own.
  void next_page() {
    static int count = 0;
    page_file = "out_" + std::to_string(++count) + ".ai";
    ASSERT_TRUE(test_common::begin_page(path(page_file))) << screen;
  }

  // Ends the page and renders it; exit status and stderr of Ghostscript checked.
  Image finish_and_render() {
    ai::DEnd_Page();
    test_common::Gs_Options page_size;
    page_size.width = 792;
    page_size.height = 612;
    const test_common::Gs_Result r = test_common::ghostscript(path(page_file), path("page.ppm"), page_size);
    EXPECT_EQ(r.status, 0) << r.command;
    EXPECT_EQ(r.errors, "");
    Image img;
    EXPECT_TRUE(test_common::read_ppm(path("page.ppm"), img)) << "not a binary PPM";
    return img;
  }

  // f must stop the run with `message` on the screen.
  void expect_fatal(const std::function<void()>& f, const std::string& message) {
    test_common::expect_fatal(screen, f, message);
  }
};

}  // namespace mp_test
