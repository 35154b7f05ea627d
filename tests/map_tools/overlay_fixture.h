// A page open on the project's template in a fresh folder, for the map furniture and
// symbol tests: the written .ai file read back as paths, texts and group marks, and
// rendered with Ghostscript.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "map_tools/mt.h"
#include "projection/mp.h"
#include "tests/common/ai_page.h"
#include "tests/common/checks.h"
#include "tests/common/render.h"
#include "tests/common/temp_dir.h"

namespace mt_test {

namespace fs = std::filesystem;

// The written page read back: its body records, paths, texts and group marks.
using Path = ai_read::Path;
using Text = ai_read::Text;
using Page_Body = ai_read::Page;

constexpr double R = 6371000.0;  // the sphere of the maps, metres
constexpr double d2r = 0.0174532925199433;

// Page layout of the default settings: paper 792 x 612, margins 88, 15, 18, 18, so the
// page box is (15, 18) to (774, 524).
struct Layout {
  bool titles = true, right = false, bottom = true, color = true;
};

class Overlay_Test : public ::testing::Test {
 protected:
  std::string screen;
  fs::path dir;
  std::optional<test_common::Current_Dir> cwd_;

  void SetUp() override {
    ai::reset();
    mp::reset();
    mt::reset();
    con::redirect(std::string(50, '\n'), &screen);
    dir = test_common::unique_temp_dir("mt_overlay_");
    ASSERT_FALSE(dir.empty());
    cwd_.emplace(dir);
  }
  void TearDown() override {
    ai::reset();
    mp::reset();
    mt::reset();
    con::restore();
    cwd_.reset();
    // MT_KEEP_PAGES=1 keeps the folders for a look at the pages.
    if (!dir.empty() && !::testing::Test::HasFailure() && !std::getenv("MT_KEEP_PAGES")) fs::remove_all(dir);
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  std::string page_name = "out.ai";

  void open_page(Layout l = {}, const std::string& name = "out.ai") {
    page_name = name;
    ASSERT_TRUE(test_common::begin_page(path(page_name), {.top = 88, .left = 15, .right = 18, .bottom = 18,
                                                          .color = l.color, .titles = l.titles,
                                                          .right_legend = l.right, .bottom_legend = l.bottom}));
  }

  Page_Body finish() {
    ai::DEnd_Page();
    return ai_read::read_page(path(page_name));
  }

  // Ghostscript must render the finished page with exit 0 and nothing on stderr.
  void expect_renders() {
    const test_common::Gs_Result r = test_common::ghostscript(path(page_name), path("out.ppm"),
                                                              {.dpi = 36, .width = 792, .height = 612});
    EXPECT_EQ(r.status, 0) << r.command;
    EXPECT_EQ(r.errors, "");
    EXPECT_GT(fs::file_size(path("out.ppm")), 1000u);
  }

  // f must stop the run with `message` on the screen.
  void expect_fatal(const std::function<void()>& f, const std::string& message) {
    test_common::expect_fatal(screen, f, message);
  }
};

// Mercator about (0, 0) at 1:2.5e7: x = R lon, y = R ln tan(45 + lat/2) metres.
class Mercator_Map : public Overlay_Test {
 protected:
  double cx = 0, cy = 0, k = 2834.645688 / 2.5e7;  // points per metre
  void SetUp() override {
    Overlay_Test::SetUp();
    open_page();
    mp::DSet_Zoom(2.5e7, 0, 0, 0);
    mp::DSet_Mercator(R, {1, 0, 0}, 1.5707963267949);
    cx = ai::state().ai_window_center_x;
    cy = ai::state().ai_window_center_y;
  }
  double page_x(double lon) const { return cx + R * lon * d2r * k; }
  double page_y(double lat) const {
    return cy + R * std::log(std::tan(0.25 * 3.14159265358979 + 0.5 * lat * d2r)) * k;
  }
};

// Mercator about (180, 0): the bottom and top sides cross the 180-degree meridian at the
// window centre.
class Dateline_Map : public Mercator_Map {
 protected:
  void SetUp() override {
    Overlay_Test::SetUp();
    open_page();
    mp::DSet_Zoom(2.5e7, 0, 0, 0);
    mp::DSet_Mercator(R, {-1, 0, 0}, 1.5707963267949);
    cx = ai::state().ai_window_center_x;
    cy = ai::state().ai_window_center_y;
  }
  // Page x of a longitude east of 180 counted from the centre.
  double x_of(double lon) const { return cx + R * (lon < 0 ? lon + 180 : lon - 180) * d2r * k; }
};

inline double dist(const std::array<double, 2>& p, double x, double y) {
  return std::hypot(p[0] - x, p[1] - y);
}

}  // namespace mt_test
