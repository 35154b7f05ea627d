// Broken input files given to the real program: each stops the run with a clear message and
// a non-zero exit, never a hang, a floating-point trap or an unfinished map left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "tests/e2e/robust_support.h"

namespace {

namespace fs = std::filesystem;
using robust::example_answers;

struct Case {
  const char* name;
  std::function<void(const fs::path& dir)> edit;
  std::vector<std::string> answers;  // empty: the whole example script
  int status;
  std::vector<std::string> screen;  // records in this order, each on a line of its own
  bool in_log;                      // the same records are in the log
  std::vector<std::string> absent;  // files that must not be left
};

std::vector<std::string> first_answers(std::size_t n) {
  return {example_answers().begin(), example_answers().begin() + n};
}
std::vector<std::string> answer_replaced(std::size_t index, const std::string& text) {
  auto a = example_answers();
  a[index] = text;
  return a;
}

void make_folder_of(const fs::path& file) {
  fs::remove(file);
  fs::create_directory(file);
}

const char* const map1 = "g_unfit_residuals-class1.ai";

TEST(RobustInputFiles, EachBadFileStopsWithAMessage) {
  const std::string not_on_globe = "       longitudes must lie within -360 to 360 and latitudes within -90 to 90 degrees.";
  const std::string bad_ini = "ERROR: Bad data, bad format, or missing lines in Map_Tools.ini.";
  const Case cases[] = {
      // Files that are not files: a folder used to claim all memory, a device or a pipe to hang.
      {"gps_is_a_folder", [](const fs::path& d) { make_folder_of(d / "NZ_example.gps"); }, {}, 1,
       {"ERROR: This .GPS file was not found (in current folder)."}, true, {}},
      {"parameter_file_is_a_device", nullptr, answer_replaced(3, "/dev/zero"), 1,
       {"ERROR: This parameter file was not found (in current folder)."}, false, {}},
      {"covariance_is_a_pipe",
       [](const fs::path& d) {
         fs::remove(d / "NZ_example.gp2");
         ASSERT_EQ(mkfifo((d / "NZ_example.gp2").c_str(), 0644), 0);
       },
       {}, 1, {"ERROR: This expected .GP2 file was not found (in current folder)."}, true, {}},
      {"log_file_is_a_device", nullptr, answer_replaced(6, "/dev/zero"), 1,
       {"ERROR: /dev/zero not found (in current folder)."}, true, {}},

      // Numbers that read but that the analysis cannot take: they used to trap.
      {"gps_longitude_beyond_range",
       [](const fs::path& d) { robust::set_field(d / "NZ_example.gps", 3, 0, 9, "1.0e300"); }, {}, 1,
       {"ERROR: Benchmark #     1 (AA05) of file NZ_example.gps is out of range:",
        "       (Elon, Nlat) = (  1.000+300, -3.826E+01);", not_on_globe},
       true, {}},
      {"misfit_latitude_off_the_globe",
       [](const fs::path& d) { robust::set_field(d / "g_NZex.svo", 3, 9, 9, "-100.5"); }, {}, 1,
       {"ERROR: Benchmark #     1 (AB35) of file g_NZex.svo is out of range:",
        "       (Elon, Nlat) = (  1.765E+02, -1.005E+02);", not_on_globe},
       true, {}},
      {"misfit_beyond_range",
       [](const fs::path& d) { robust::set_field(d / "g_NZex.svo", 3, 68, 9, "1.0e200"); }, {}, 1,
       {"ERROR: Benchmark #     1 (AB35) of file g_NZex.svo is out of range:",
        "       (vEsig, vNsig, corre, err_E, err_N) = (  5.80E-01,  1.12E+00,  1.59E-01,  1.00+200, -2.75E+00);",
        "       each must be at most 1.0E+10 in size."},
       true, {}},
      {"perturbation_velocity_beyond_range",
       [](const fs::path& d) {
         robust::replace_line(d / "Ellipsar_log.txt", 8, "  176.8183   -38.2622     -0.86486      1.0E300");
       },
       {}, 1,
       {"ERROR: Line 9 of Ellipsar_log.txt (perturbation block #1) is out of range:",
        "         176.8183   -38.2622     -0.86486      1.0E300",
        "       (longitudes within -360 to 360 and latitudes within -90 to 90 degrees,",
        "       velocities at most 1.0E+10 mm/a in size)."},
       true, {}},

      // A data-line format whose nested repeats would keep every read going for ever.
      {"misfit_format_that_never_ends",
       [](const fs::path& d) { robust::replace_line(d / "g_NZex.svo", 1, "(2F9.4,99999999(99999999(1X)),A4)"); }, {}, 1,
       {"ERROR: Line 2 of file g_NZex.svo is not a valid format for its data lines:",
        "    (2F9.4,99999999(99999999(1X)),A4)", "    the format repeats its descriptors more than 100000 times"},
       true, {}},

      // A zero width in a data-line format: every benchmark was read at (0, 0) without a word.
      {"gps_format_of_zero_width",
       [](const fs::path& d) {
         robust::replace_line(d / "NZ_example.gps", 1, "(T10,F0.4,T1,F0.4,T19,2F8.2,2F6.2,F7.3,1X,A8,1X,A4)");
       },
       {}, 1,
       {"ERROR: Line 2 of file NZ_example.gps is not a valid format for its data lines:",
        "    (T10,F0.4,T1,F0.4,T19,2F8.2,2F6.2,F7.3,1X,A8,1X,A4)", "    a width of 0 is allowed in output formats only"},
       true, {}},

      // A grid that claims two billion nodes ends at its last line, without taking the memory first.
      {"grid_claims_two_billion_nodes",
       [](const fs::path& d) {
         auto lines = robust::lines_in(d / "NZ_example.feg");
         lines[1] = "2000000000";
         lines.resize(50);
         robust::write_lines(d / "NZ_example.feg", lines);
       },
       {}, 1,
       {"ERROR: Bad data in the .feg file NZ_example.feg:", "the line of a node could not be read (line 50).",
        "NOTE: The unfinished map file g_unfit_residuals-class1.ai was deleted."},
       false, {map1}},

      // Map_Tools.ini values that would overflow the projections.
      {"map_scale_beyond_range",
       [](const fs::path& d) { robust::replace_line(d / "Map_Tools.ini", 14, " 1.00000E+200 = scale_denominator"); },
       {}, 1, {bad_ini}, false, {map1}},
      {"planet_radius_of_almost_nothing",
       [](const fs::path& d) { robust::replace_line(d / "Map_Tools.ini", 21, " 1.00000E-300 = radius_meters"); },
       {}, 1, {bad_ini}, false, {map1}},

      // A paper beyond the page format used to stop inside the page set-up.
      {"paper_too_wide_for_the_page_format",
       [](const fs::path& d) { robust::replace_line(d / "Map_Tools.ini", 1, "100000.00000 = paper_width_points"); },
       {}, 1, {bad_ini, "Line 2 of Map_Tools.ini holds a paper width outside 144 to 9999.9 points."}, false, {map1}},

      // Stops inside the page set-up, before the driver knows the name of the map: the
      // unfinished map used to stay.
      {"template_version_unreadable",
       [](const fs::path& d) {
         auto lines = robust::lines_in(d / "AI7Frame.ai");
         lines[1] = "%%Creator: Adobe Illustrator(TM) x.y";
         robust::write_lines(d / "AI7Frame.ai", lines);
       },
       {}, 1,
       {"ERROR: Cannot read the Illustrator version at the end of: %%Creator: Adobe Illustrator(TM) x.y",
        "NOTE: The unfinished map file g_unfit_residuals-class1.ai was deleted."},
       false, {map1}},
      // A template cut before its trailer: the half-copied map used to stay on disk.
      {"template_without_trailer",
       [](const fs::path& d) {
         auto lines = robust::lines_in(d / "AI7Frame.ai");
         lines.resize(lines.size() / 2);
         robust::write_lines(d / "AI7Frame.ai", lines);
       },
       first_answers(19), 2,
       {"ERROR: Model .ai file named: AI7Frame.ai", "       was not found (in this directory).",
        "ERROR: End of input while waiting for an answer; the program stops."},
       false, {map1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = robust::example_copy(std::string("input_") + c.name);
    if (c.edit) c.edit(dir);
    const e2e::Result r = robust::run(dir, robust::joined(c.answers.empty() ? example_answers() : c.answers));
    EXPECT_EQ(r.status, c.status) << r.screen;
    robust::expect_records_in_order(r.screen, c.screen);
    const auto log = robust::lines_in(dir / "Velsift_log.txt");
    for (const auto& line : c.screen) {
      if (c.in_log) {
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << "not in the log: " << line;
      }
    }
    EXPECT_TRUE(robust::outputs_sound(dir));
    for (const auto& f : c.absent) EXPECT_FALSE(fs::exists(dir / f)) << f;
    EXPECT_EQ(r.screen.find("Floating-point fault"), std::string::npos);
  }
}

}  // namespace
