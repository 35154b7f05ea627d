// In-process runs of the graphics layers: a fresh folder as the current folder, a page open
// on the project's template with a stereographic projection, the console answering from a
// string, and the written page read back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "../e2e/maps_ai_reader.h"
#include "ai_writer/ai.h"
#include "classifier/graphics.h"
#include "classifier/run_data.h"
#include "console/con.h"
#include "map_tools/mt.h"
#include "projection/mp.h"

namespace graphics_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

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
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(VELSIFT_TEST_BIN_DIR) / "graphics_runs" / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    fs::copy_file(fs::path(VELSIFT_SOURCE_DIR) / "data" / "AI7Frame.ai", "AI7Frame.ai");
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
    fs::current_path(old_);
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
    bool model_ok = false, new_ok = false;
    fs::remove("t.ai");
    ai::DBegin_Page("AI7Frame.ai", model_ok, "t.ai", new_ok, s.color, s.titles, s.right, s.bottom);
    con::restore();
    ASSERT_TRUE(model_ok && new_ok) << screen;
    mp::DSet_Zoom(s.scale);
    mp::uvec p;
    mp::DL7_To_L45(s.lon, s.lat, p);
    mp::DSet_Stereographic(6371000.0, p);
    vs::graphics().open_map = "t.ai";
  }

  // Closes the page and reads it back.
  ai_read::Page finish() {
    std::string screen;
    con::redirect("", &screen);
    ai::DEnd_Page();
    con::restore();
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

  fs::path dir_, old_;
};

}  // namespace graphics_test
