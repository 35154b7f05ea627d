// A fresh folder per test with the project's model template, and the dialogue run on
// scripted answers in-process; every map the test leaves complete must render.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "map_tools/mt.h"
#include "projection/mp.h"
#include "tests/common/ai_page.h"
#include "tests/common/files.h"
#include "tests/common/render.h"
#include "tests/common/temp_dir.h"

namespace mt_test {

namespace fs = std::filesystem;

using test_common::read_file;
using test_common::write_file;

inline const std::string model_template = read_file(test_common::project_template());

// Map_Tools.ini as a run with every default accepted leaves it.
constexpr std::string_view default_ini =
    "           2 = unit_choice\r\n"
    "   792.00000 = paper_width_points\r\n"
    "   612.00000 = paper_height_points\r\n"
    "           F = black\r\n"
    "    88.00000 = top_margin_points\r\n"
    "    15.00000 = left_margin_points\r\n"
    "    18.00000 = right_margin_points\r\n"
    "    18.00000 = bottom_margin_points\r\n"
    "           T = plan_toptitles\r\n"
    "           F = plan_rightlegend\r\n"
    "           T = plan_bottomlegend\r\n"
    "           T = using_color\r\n"
    "AI7Frame.ai\r\n"
    "map.ai\r\n"
    " 1.53400E+08 = scale_denominator\r\n"
    "           T = default_xy\r\n"
    "           1 = xy_choice\r\n"
    " 0.00000E+00 = x_center_meters\r\n"
    " 0.00000E+00 = y_center_meters\r\n"
    "     0.00000 = xy_wrt_page_radians\r\n"
    "           1 = projection_choice\r\n"
    " 6.37100E+06 = radius_meters\r\n"
    "   180.00000 = lon\r\n"
    "     0.00000 = lat\r\n"
    " 1.570796327 = belt_azimuth_radians\r\n"
    "     0.00000 = cone_lon\r\n"
    "    90.00000 = cone_lat\r\n"
    " 0.523598776 = standard_parallel_gap_radians\r\n"
    " 0.00000E+00 = x_projpoint_meters\r\n"
    " 0.00000E+00 = y_projpoint_meters\r\n"
    "     0.00000 = y_azimuth_radians\r\n";

struct Outcome {
  std::string screen;
  bool stopped = false;
};

class Prompter_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_common::unique_temp_dir("mt_prompter_");
    ASSERT_FALSE(dir_.empty());
    cwd_.emplace(dir_);
    ai::reset();
    mp::reset();
    mt::reset();
    con::prompt_state() = {};
    write_file("AI7Frame.ai", model_template);
  }
  void TearDown() override {
    con::restore();
    if (ai::state().ai_page_open) end_page();
    // Every map the test left complete (from its first line to the template's end, in the
    // page's CR LF records) renders.
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      if (e.path().extension() != ".ai" || e.path().filename() == "AI7Frame.ai") continue;
      const std::string text = read_file(e.path());
      if (text.rfind("%!PS-Adobe", 0) != 0 || !text.ends_with("%%Trailer\r\nend\r\n%%EOF\r\n")) continue;
      const test_common::Gs_Result gs = test_common::ghostscript(e.path(), dir_ / "render.ppm");
      EXPECT_TRUE(gs.status == 0 && gs.errors.empty()) << e.path() << ": " << gs.command << "\n" << gs.errors;
    }
    ai::reset();
    cwd_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The dialogue on these answers (one per line); a stop is caught and reported.
  Outcome run(std::string_view answers, bool xy_allowed = true, bool lonlat_allowed = true,
              std::string_view path = {}, bool* some_xy = nullptr) {
    Outcome o;
    con::redirect(answers, &o.screen);
    try {
      mt::DPrompter(xy_allowed, lonlat_allowed, path, some_xy);
    } catch (const con::Stop&) {
      o.stopped = true;
    }
    con::restore();
    return o;
  }

  // Closes the page the dialogue opened, so that another map can be set up.
  void end_page() { test_common::end_page_quietly(); }

  // The .ai file is complete only once its page is closed.
  bool page_written(const fs::path& p) {
    if (ai::state().ai_page_open) end_page();
    return read_file(p).rfind("%!PS-Adobe", 0) == 0;
  }

  mt::Map_Settings saved() {
    mt::Map_Settings s;
    EXPECT_EQ(mt::read_settings("Map_Tools.ini", s), mt::Ini_Read::ok);
    return s;
  }

  fs::path dir_;
  std::optional<test_common::Current_Dir> cwd_;
};

}  // namespace mt_test
