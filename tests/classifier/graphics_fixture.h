// In-process runs of the graphics layers: a fresh folder as the current folder, a page open
// on the project's template with a stereographic projection, the console answering from a
// string, and the written page read back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "ai_writer/ai.h"
#include "classifier/graphics.h"
#include "classifier/run_data.h"
#include "console/con.h"
#include "map_tools/mt.h"
#include "projection/mp.h"
#include "tests/common/ai_page.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

namespace graphics_test {

namespace fs = std::filesystem;

using test_common::read_file;
using test_common::write_file;

struct Outcome {
  std::string screen;
  bool stopped = false;
};

struct Page_Setup {
  bool right = true, bottom = true, titles = true, color = true;
  double scale = 3.5e6;
  double lon = 176.3, lat = -39.5;
  // Paper 792 x 612, margins top 36, the others 18.
};

class Graphics_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_common::fresh_dir("graphics_runs");
    cwd_.emplace(dir_);
    fs::copy_file(test_common::project_template(), "AI7Frame.ai");
    ai::reset();
    mp::reset();
    mt::reset();
    vs::reset_graphics();
    vs::run() = vs::Run{};
    con::prompt_state() = con::Prompt_State{};
  }
  void TearDown() override {
    if (ai::state().ai_page_open) ai::close_files();
    ai::reset();
    mp::reset();
    cwd_.reset();
  }

  // Runs fn with the console answering `input` (one answer per line).
  Outcome run(const std::string& input, const std::function<void()>& fn) {
    Outcome o;
    con::redirect(input, &o.screen);
    try {
      fn();
    } catch (const con::Stop&) {
      o.stopped = true;
    }
    con::restore();
    return o;
  }

  void open_page(const Page_Setup& s = {}) {
    std::string screen;
    con::redirect("", &screen);
    ai::Select_Paper(792, 612);
    ai::Set_Background(false);
    ai::DDefine_Margins(36, 18, 18, 18);
    fs::remove("t.ai");
    const ::testing::AssertionResult begun =
        test_common::begin_page_on("AI7Frame.ai", "t.ai", s.color, s.titles, s.right, s.bottom);
    con::restore();
    ASSERT_TRUE(begun) << screen;
    mp::DSet_Zoom(s.scale);
    mp::uvec p;
    mp::DL7_To_L45(s.lon, s.lat, p);
    mp::DSet_Stereographic(6371000.0, p);
    vs::graphics().open_map = "t.ai";
  }

  // Closes the page and reads it back.
  ai_read::Page finish() {
    test_common::end_page_quietly();
    vs::graphics().open_map.clear();
    return ai_read::read_page("t.ai");
  }

  // The page point of a (lon, lat), by the projection in force and the zoom.
  static std::array<double, 2> page_point(double lon, double lat) {
    mp::uvec u;
    mp::DL7_To_L45(lon, lat, u);
    double x, y, px, py;
    mp::DL45_To_L3(u, x, y);
    mp::DL3_To_L2(x, y, px, py);
    return {px, py};
  }

  fs::path dir_;
  std::optional<test_common::Current_Dir> cwd_;
};

}  // namespace graphics_test
