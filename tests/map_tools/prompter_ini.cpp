// Map_Tools.ini: reading by position, writing with each line's format, values that do not
// fit their field, and files that stop the dialogue.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "prompter_fixture.h"

namespace mt_test {
namespace {

using Ini = Prompter_Test;

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

std::string join(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  std::string text;
  for (const auto& l : lines) text.append(l).append(end);
  return text;
}

TEST_F(Ini, DefaultsWriteTheKnownFile) {
  mt::write_settings("Map_Tools.ini", mt::Map_Settings{});
  EXPECT_EQ(read_file("Map_Tools.ini"), default_ini);
}

TEST_F(Ini, MissingFileLeavesSettingsAlone) {
  mt::Map_Settings s;
  s.unit_choice = 3;
  EXPECT_EQ(mt::read_settings("Map_Tools.ini", s), mt::Ini_Read::absent);
  EXPECT_EQ(s.unit_choice, 3);
}

// Only the first value of a line counts, the key is not checked, and LF-only or
// CR LF lines read alike; the names are the first 80 characters of their lines.
TEST_F(Ini, ReadsFirstValueOfEachLine) {
  auto lines = lines_of(default_ini);
  lines[0] = "1,  7 whatever";
  lines[1] = " 612. = not the key";
  lines[3] = ".TRUE.";
  lines[8] = "f";
  lines[12] = "  My Frame.ai   ";
  lines[13] = std::string(90, 'x');
  lines[14] = "2.5e7";
  lines[20] = "  8 = projection";
  lines[22] = "-75.5";
  for (std::string_view end : {"\r\n", "\n"}) {
    write_file("Map_Tools.ini", join(lines, end));
    mt::Map_Settings s;
    ASSERT_EQ(mt::read_settings("Map_Tools.ini", s), mt::Ini_Read::ok);
    EXPECT_EQ(s.unit_choice, 1);
    EXPECT_EQ(s.paper_width_points, 612.0);
    EXPECT_TRUE(s.black);
    EXPECT_FALSE(s.plan_toptitles);
    EXPECT_EQ(s.model_name, "  My Frame.ai");
    EXPECT_EQ(s.new_name, std::string(80, 'x'));
    EXPECT_EQ(s.scale_denominator, 2.5e7);
    EXPECT_EQ(s.projection_choice, 8);
    EXPECT_EQ(s.lon, -75.5);
    EXPECT_EQ(s.cone_lat, 90.0);
  }
}

TEST_F(Ini, BadFilesAreRefused) {
  const auto good = lines_of(default_ini);
  struct Case {
    const char* what;
    int line;  // 1-based; 0: drop the last line
    const char* text;
  };
  const Case cases[] = {
      {"30 lines", 0, ""},
      {"blank value line", 5, ""},
      {"word for a real", 2, "wide = paper_width_points"},
      {"real for an integer", 1, "2.5 = unit_choice"},
      {"not a logical", 4, "X = black"},
      {"null value", 22, ", = radius_meters"},
      {"unit code 4", 1, "4 = unit_choice"},
      {"(x,y) unit code 7", 17, "7 = xy_choice"},
      {"projection code 11", 21, "11 = projection_choice"},
      {"radius 0", 22, "0.0 = radius_meters"},
      {"scale below 1", 15, "0.5 = scale_denominator"},
      // beyond these the projections' map-plane arithmetic overflows
      {"scale above 1e12", 15, "1.0E13 = scale_denominator"},
      {"radius below 1 m", 22, "1.0E-300 = radius_meters"},
      {"radius above 1e12 m", 22, "2.0E12 = radius_meters"},
  };
  for (const Case& c : cases) {
    auto lines = good;
    if (c.line == 0) lines.pop_back();
    else lines[c.line - 1] = c.text;
    write_file("Map_Tools.ini", join(lines));
    mt::Map_Settings s;
    EXPECT_EQ(mt::read_settings("Map_Tools.ini", s), mt::Ini_Read::bad) << c.what;
  }
}

// The dialogue stops on a bad file before asking anything, and leaves the file and the
// folder as they were.
TEST_F(Ini, BadFileStopsTheDialogue) {
  auto lines = lines_of(default_ini);
  for (int variant = 0; variant < 2; ++variant) {
    auto bad = lines;
    if (variant == 0) bad.pop_back();
    else bad[6] = "eighteen = right_margin_points";
    const std::string text = join(bad);
    write_file("Map_Tools.ini", text);
    const Outcome o = run("\n\n\n\n");
    EXPECT_TRUE(o.stopped);
    const std::string where = variant == 0 ? "Line 31 of Map_Tools.ini is missing: the file ends before it.\n"
                                           : "Line 7 of Map_Tools.ini does not begin with a number.\n";
    EXPECT_NE(o.screen.find("\n\nERROR: Bad data, bad format, or missing lines in Map_Tools.ini.\n" + where +
                            "The easiest way to recover from this is to:\n"
                            "(1) Print out Map_Tools.ini\n"
                            "(2) Delete Map_Tools.ini\n"
                            "(3) Restart this program, and enter your choices manually.\n"),
              std::string::npos)
        << o.screen;
    EXPECT_EQ(o.screen.find("filename?"), std::string::npos);
    EXPECT_EQ(read_file("Map_Tools.ini"), text);
    for (const auto& e : fs::directory_iterator("."))
      if (e.path().filename() != "AI7Frame.ai") {
        EXPECT_NE(e.path().extension(), ".ai") << e.path();
      }
    EXPECT_FALSE(ai::state().ai_page_open);
  }
}

// A write that fails (a full disk) must not leave a half-written file that would stop every
// later dialogue: a plain file is removed, a link or a device only warned about.
TEST_F(Ini, FailedWriteLeavesNoHalfFile) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit r{100, 100};  // the 31 lines take about 950 bytes
    setrlimit(RLIMIT_FSIZE, &r);
    std::string screen;
    con::redirect("", &screen);
    mt::write_settings("Map_Tools.ini", mt::Map_Settings{});
    con::restore();
    const bool warned = screen ==
                        "\nWARNING: Map_Tools.ini could not be written completely (is the disk full?),"
                        "\nso it was deleted; this run carries on with the settings in memory.";
    _exit(!warned ? 1 : fs::exists("Map_Tools.ini") ? 2 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no warning, 2: the file was left";

  fs::create_symlink("/dev/full", "Map_Tools.ini");
  std::string screen;
  con::redirect("", &screen);
  mt::write_settings("Map_Tools.ini", mt::Map_Settings{});
  con::restore();
  EXPECT_EQ(screen, "\nWARNING: Map_Tools.ini could not be written completely (is the disk full?).");
  EXPECT_TRUE(fs::is_symlink("Map_Tools.ini"));
}

// A settings file that cannot be created at all (a folder of that name, a read-only file
// under a user who may not write it) is reported, and the next dialogue of the run starts
// from the answers just given instead of from the file's older settings.
TEST_F(Ini, UnwritableFileIsReportedAndTheRunKeepsItsSettings) {
  fs::create_directory("Map_Tools.ini");
  std::string screen;
  con::redirect("", &screen);
  EXPECT_FALSE(mt::write_settings("Map_Tools.ini", mt::Map_Settings{}));
  con::restore();
  EXPECT_EQ(screen,
            "\nWARNING: Map_Tools.ini could not be written (Is a directory);"
            "\nthis run carries on with the settings in memory, but they are not saved.");

  // Map 1: the scale changed to 1:2E6 and Stereographic chosen.
  Outcome o = run("\n\nn\n\n2e6\n6\n\n\n\n\n\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_NE(o.screen.find("WARNING: Map_Tools.ini could not be written (Is a directory);"), std::string::npos);
  EXPECT_EQ(mt::state().mt_settings.projection_choice, 6);
  EXPECT_TRUE(mt::state().mt_settings_unsaved);
  // Map 2, all accepted: the summary shows map 1's answers, not the built-in ones.
  end_page();
  mp::reset();
  o = run("other.ai\n\n\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_NE(o.screen.find("\nMap scale for new .ai plot (at center) is 1: 2.000D+06\n"), std::string::npos) << o.screen;
  EXPECT_NE(o.screen.find("\nMap projection for new .ai plot: Stereographic\n"), std::string::npos);
  EXPECT_EQ(mp::state().mp_projection_number, 6);
  EXPECT_EQ(mp::state().mp_scale_denominator, 2e6);

  // Once the file can be written again, it holds them and is read as before.
  end_page();
  fs::remove("Map_Tools.ini");
  mp::reset();
  o = run("third.ai\n\n\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_FALSE(mt::state().mt_settings_unsaved);
  EXPECT_EQ(saved().projection_choice, 6);
  EXPECT_EQ(saved().scale_denominator, 2e6);
}

// A hand-edited file may hold angles (radians) and (x,y) lengths (metres) beyond the largest
// number in the unit they are shown and asked in (degrees, centimetres): the summary and
// the questions' defaults show the largest number instead of trapping, and what the
// dialogue saves reads back.
TEST_F(Ini, HandEditedHugeValuesAreShownWithoutAFault) {
  for (int code : {1, 2}) {
    SCOPED_TRACE(code);
    auto lines = lines_of(default_ini);
    lines[15] = "F = default_xy";
    lines[16] = "2 = xy_choice";
    lines[17] = "1e307 = x_center_meters";
    lines[18] = "-1e307 = y_center_meters";
    lines[19] = "-1e308 = xy_wrt_page_radians";
    lines[20] = std::to_string(code) + " = projection_choice";
    lines[23] = "45 = lat";  // within 80 degrees of the cone axis
    lines[24] = "1e308 = belt_azimuth_radians";
    lines[28] = "1e307 = x_projpoint_meters";
    lines[30] = "-1e308 = y_azimuth_radians";
    write_file("Map_Tools.ini", join(lines));
    // Accepted as it is, then every question of the projection taken at its default.
    for (std::string_view answers : {"\n\n\n", "\n\nn\n'\n"}) {
      fs::remove("map.ai");
      const Outcome o = run(answers);
      EXPECT_NE(o.screen.find("\nIn new .ai plot, the +x axis will be rotated: ****** degrees\n"), std::string::npos)
          << o.screen;
      EXPECT_NE(o.screen.find("\nThe x value you want at the center of new .ai plot is:  1.798+308 centimeters\n"),
                std::string::npos);
      ASSERT_FALSE(o.stopped) << o.screen;
      EXPECT_TRUE(ai::state().ai_page_open);
      end_page();
      mt::Map_Settings back;
      EXPECT_EQ(mt::read_settings("Map_Tools.ini", back), mt::Ini_Read::ok) << read_file("Map_Tools.ini");
      ai::reset();
      mp::reset();
      write_file("Map_Tools.ini", join(lines));
    }
  }
}

// Whatever the dialogue accepted must come back from the file, even when the value is far
// outside its usual range: an angle by whole turns, anything else in a wider form.
TEST_F(Ini, ValuesBeyondTheirFieldStillReadBack) {
  mt::Map_Settings s;
  s.lon = 1.0e7;                               // F12.5 holds at most 999999.99999
  s.cone_lon = -12345.75;                      // fits: kept as it is
  s.belt_azimuth_radians = -600 * 0.0174532925199433;  // F12.9 holds -9.999999999 at the least
  s.xy_wrt_page_radians = 1.0e9 * 0.0174532925199433;
  s.y_azimuth_radians = -2.0e6;
  s.x_center_meters = 1.0e200;                 // E12.5 loses its E for three-digit exponents
  s.y_center_meters = -3.5e-150;
  s.scale_denominator = 4.0e11;                // the largest the dialogue takes is 1e12
  mt::write_settings("Map_Tools.ini", s);
  const std::string text = read_file("Map_Tools.ini");
  EXPECT_EQ(text.find('*'), std::string::npos) << text;
  const auto lines = lines_of(text);
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[22], "   280.00000 = lon");  // 1e7 - 27777 turns
  EXPECT_EQ(lines[25], "-12345.75000 = cone_lon");

  mt::Map_Settings r;
  ASSERT_EQ(mt::read_settings("Map_Tools.ini", r), mt::Ini_Read::ok) << text;
  auto same_turn = [](double a, double b, double turn) {
    double d = std::fmod(a - b, turn);
    return std::fabs(d) < 1e-5 || std::fabs(std::fabs(d) - turn) < 1e-5;
  };
  EXPECT_TRUE(same_turn(r.lon, s.lon, 360.0)) << r.lon;
  EXPECT_EQ(r.cone_lon, s.cone_lon);
  EXPECT_TRUE(same_turn(r.belt_azimuth_radians, s.belt_azimuth_radians, 6.28318530717959));
  EXPECT_LE(std::fabs(r.belt_azimuth_radians), 6.2832);
  EXPECT_TRUE(same_turn(r.xy_wrt_page_radians, s.xy_wrt_page_radians, 6.28318530717959));
  EXPECT_TRUE(same_turn(r.y_azimuth_radians, s.y_azimuth_radians, 6.28318530717959));
  EXPECT_NEAR(r.x_center_meters / s.x_center_meters, 1.0, 1e-5);
  EXPECT_NEAR(r.y_center_meters / s.y_center_meters, 1.0, 1e-5);
  EXPECT_NEAR(r.scale_denominator / s.scale_denominator, 1.0, 1e-5);
  // Rewriting what was read gives the same file: no drift from run to run.
  mt::write_settings("Map_Tools.ini", r);
  EXPECT_EQ(read_file("Map_Tools.ini"), text);
}

TEST(Projection_Name, NamesPaddedOtherCodesUntouched) {
  const struct {
    int code;
    const char* name;
  } table[] = {{0, "None; to plot (x,y) data without conversion"}, {1, "Mercator"},
               {2, "Lambert Conformal Conic"}, {3, "Albers Equal-Area Conic"}, {4, "Polyconic"},
               {5, "Geometric Conic"}, {6, "Stereographic"}, {7, "Lambert Azimuthal Equal-Area"},
               {8, "Azimuthal Equidistant"}, {9, "Orthographic"}, {10, "Gnomonic"}};
  for (const auto& t : table) {
    std::string name = "old";
    mt::DProjection_Name(t.code, name);
    std::string expected = t.name;
    expected.resize(43, ' ');
    EXPECT_EQ(name, expected);
  }
  for (int code : {-1, 11}) {
    std::string name = "kept";
    mt::DProjection_Name(code, name);
    EXPECT_EQ(name, "kept");
  }
}

}  // namespace
}  // namespace mt_test
