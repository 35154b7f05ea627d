// The set-up dialogue on scripted answers: what it shows, what it sets up in the page
// writer and the projections, and what it leaves in Map_Tools.ini.
#include <cmath>

#include "prompter_fixture.h"

namespace mt_test {
namespace {

using Dialogue = Prompter_Test;

constexpr double rad = 0.0174532925199433;

// The newlines in the expected texts are part of the match. With one at both ends, the text must
// fill a whole screen line, so extra words before or after it fail the check.
bool shows(const Outcome& o, std::string_view text) { return o.screen.find(text) != std::string::npos; }

// Lines count from 1 and come back without their ending. The loop steps past n - 1 line ends, each
// two characters long, so n = 1 starts at offset 0. The file must use CR LF and have at least n
// lines. Tests that use fixed numbers here depend on the order of the settings in the file.
std::string ini_line(int n) {
  const std::string text = read_file("Map_Tools.ini");
  std::size_t pos = 0;
  for (int i = 1; i < n; ++i) pos = text.find("\r\n", pos) + 2;
  return text.substr(pos, text.find("\r\n", pos) - pos);
}

// The three empty answers accept the file name, the page settings and the projection settings. The
// second run needs a fourth, because the overwrite question comes in between. A script must hold
// one line for each question, in the order asked, so a new question in the dialogue shifts the
// answers after it.
TEST_F(Dialogue, AllDefaultsGiveTheDefaultFileTwice) {
  Outcome o = run("\n\n\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(shows(o, "\nPaper width is:     11.00 inches     \n")) << o.screen;
  EXPECT_TRUE(shows(o, "\nPaper height is:     8.50 inches     \n"));
  EXPECT_TRUE(shows(o, "\n              top    margin:     1.22 inches\n"));
  EXPECT_TRUE(shows(o, "\nReserve space for legend lines at right?: No\n"));
  EXPECT_TRUE(shows(o, "\nMap scale for new .ai plot (at center) is 1: 1.534D+08\n"));
  EXPECT_TRUE(shows(o, "\nMap projection for new .ai plot: Mercator\n"));
  EXPECT_TRUE(shows(o, "\nLongitude at center of new .ai plot (degrees, East  = +):  180.000\n"));
  EXPECT_TRUE(shows(o, "\nRadius of planet, in meters:  6.371D+06\n"));
  EXPECT_EQ(read_file("Map_Tools.ini"), default_ini);
  EXPECT_TRUE(fs::is_regular_file("map.ai"));
  EXPECT_TRUE(ai::state().ai_page_open);
  // In points, at 72 to the inch: the 11 inch paper is 792 wide and the right margin takes 18,
  // which leaves 774.
  EXPECT_EQ(ai::state().ai_page_right, 792.0 - 18.0);
  EXPECT_EQ(mp::state().mp_scale_denominator, 1.534E8);
  EXPECT_EQ(mp::state().mp_projection_number, 1);
  EXPECT_NEAR(mp::state().mp_projection_point[0], -1.0, 1e-15);  // (180, 0)

  // The next map reads the file back and, accepted as it stands, writes it again
  // unchanged (map.ai now exists: the overwrite question takes its default).
  end_page();
  // Drops the projection of the first run, so that the checks after the second run test what that
  // run set up.
  mp::reset();
  o = run("\n\n\n\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(shows(o, "WARNING: An .ai file named: map.ai already exists."));
  EXPECT_EQ(read_file("Map_Tools.ini"), default_ini);
  EXPECT_EQ(mp::state().mp_projection_number, 1);
}

// Lengths are typed in millimetres but held and stored in points, at 72 / 25.4 = 2.834646 points
// per millimetre. The margins 10, 5 and 20 mm thus become 28.3465, 14.17325 and 56.693 points.
TEST_F(Dialogue, ChangedPageIsSetUpAndStored) {
  const Outcome o = run(
      "\n"         // new file name
      "n\n"        // page settings not acceptable
      "1\n"        // millimeters
      "\n\n"       // paper as it is
      "2\n"        // white on black
      "10\n5\n5\n20\n"  // margins, mm
      "n\ny\nn\nn\n"    // titles, right legend, bottom legend, colour
      "\npage.ai\n"     // model, new name
      "\n"              // page acceptable
      "\n");            // projection acceptable
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(shows(o, "Width of paper? [279.4]: ")) << o.screen;
  EXPECT_TRUE(shows(o, "\nPage-definition entries are in units of: millimeters\n"));
  EXPECT_TRUE(shows(o, "\nPaper width is:    279.40 millimeters\n"));
  EXPECT_TRUE(shows(o, "\nleft margin:     5.00 millimeters    right margin:     5.00 millimeters\n"));
  EXPECT_TRUE(shows(o, "\nBasic format is: white marks on black background\n"));
  EXPECT_TRUE(shows(o, "\nReserve space for legend at right?: Yes\n"));
  EXPECT_TRUE(shows(o, "\nUse COLOR in this figure?: No\n"));

  const ai::State& a = ai::state();
  EXPECT_TRUE(a.ai_black_background);
  EXPECT_FALSE(a.ai_using_color);
  EXPECT_TRUE(a.ai_rightlegend_reserved);
  EXPECT_FALSE(a.ai_toptitles_reserved);
  // The page top is measured from the bottom edge of the paper: 612 - 28.3465 = 583.6535.
  EXPECT_NEAR(a.ai_page_top, 612.0 - 28.3465, 1e-9);
  EXPECT_NEAR(a.ai_page_left, 14.17325, 1e-9);
  EXPECT_NEAR(a.ai_page_bottom, 56.693, 1e-9);
  EXPECT_TRUE(fs::is_regular_file("page.ai"));

  // Values are set right-justified in 12 columns before the equals sign, so the leading blanks are
  // part of what is checked.
  EXPECT_EQ(ini_line(1), "           1 = unit_choice");
  EXPECT_EQ(ini_line(4), "           T = black");
  EXPECT_EQ(ini_line(5), "    28.34650 = top_margin_points");
  EXPECT_EQ(ini_line(8), "    56.69300 = bottom_margin_points");
  EXPECT_EQ(ini_line(14), "page.ai");
  const mt::Map_Settings s = saved();
  EXPECT_EQ(s.unit_choice, 1);
  // The tolerances on settings read back are wider than those on the page state above, because the
  // file keeps only five decimals of these lengths.
  EXPECT_NEAR(s.paper_width_points, 792.0, 1e-5);
  EXPECT_TRUE(s.black);
  EXPECT_NEAR(s.left_margin_points, 14.17325, 1e-5);
  EXPECT_FALSE(s.plan_toptitles);
  EXPECT_TRUE(s.plan_rightlegend);
  EXPECT_FALSE(s.plan_bottomlegend);
  EXPECT_FALSE(s.using_color);
  EXPECT_EQ(s.new_name, "page.ai");
}

// A refused answer brings the same question again with a reset default in the brackets, and the
// empty line that follows takes it. Dropping one of those empty lines would hand the next answer
// to the wrong question. Unit 3 makes the typed sizes points, so 100 and 20000 fall on either side
// of the allowed widths.
TEST_F(Dialogue, PageAnswersOutsideTheRulesAreAskedAgain) {
  const Outcome o = run(
      "\nn\n"
      "5\n3\n"     // no unit 5; points
      "100\n20000\n\n"   // too narrow, too wide for the page format, then the reset width
      "143\n1e308\n\n"   // too low, beyond any page, then the reset height
      "3\n1\n"     // no format 3
      "-1\n\n"     // negative top margin, then 0
      "\n\n\n"     // other margins
      "\n\n\n\n\n\n"
      "\n\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(shows(o, "\nERROR: Choose an integer from the list above.\nAvailable unit selections are:\n")) << o.screen;
  EXPECT_TRUE(shows(o, "\nERROR: Unreasonably small paper width.\n   (Compose slides as normal-sized pages.)\n"
                       "Width of paper? [792.]: "));
  EXPECT_TRUE(shows(o, "\nERROR: Unreasonably small paper height.\n   (Compose slides as normal-sized pages.)\n"
                       "Height of paper? [612.]: "));
  EXPECT_TRUE(shows(o, "\nERROR: Unreasonably large paper width.\n   (The page can be at most 9999.9 points, or 138 "
                       "inches, on a side.)\nWidth of paper? [792.]: "));
  EXPECT_TRUE(shows(o, "\nERROR: Unreasonably large paper height.\n   (The page can be at most 9999.9 points, or 138 "
                       "inches, on a side.)\nHeight of paper? [612.]: "));
  // After a refused margin the offer is 0, not the margin held before. The empty answer therefore
  // stores 0, and the page top below equals the full paper height of 612.
  EXPECT_TRUE(shows(o, "\nERROR: Negative margins not allowed.\nTop margin? [0.]: "));
  const mt::Map_Settings s = saved();
  EXPECT_EQ(s.unit_choice, 3);
  EXPECT_EQ(s.paper_width_points, 792.0);
  EXPECT_EQ(s.paper_height_points, 612.0);
  EXPECT_FALSE(s.black);
  EXPECT_EQ(s.top_margin_points, 0.0);
  EXPECT_EQ(ai::state().ai_page_top, 612.0);
}

// Every projection code on (lon,lat) data: the set-up runs with the answers given, and the
// file keeps them.
TEST_F(Dialogue, EachProjectionIsSetAndStored) {
  for (int code = 1; code <= 10; ++code) {
    SCOPED_TRACE(code);
    // Without the file, each code starts from the default settings instead of those stored by the
    // code before it. The checks on settings that a code does not ask for rely on this.
    fs::remove("Map_Tools.ini");
    ai::reset();
    mp::reset();
    const std::string number = std::to_string(code);
    // A separate name for each code, p1.ai to p10.ai, keeps the overwrite question away. That
    // question would use up one of the answers.
    std::string file = "p";
    file += number;
    file += ".ai";
    std::string answers = file;
    // The answers accept the page, refuse the projection settings, keep the default data form and
    // give the scale. After the code come radius, longitude, latitude and rotation. Code 1 then
    // asks for a belt azimuth, codes 2 to 5 for two cone values, and codes 2 and 3 also for the
    // gap between the standard parallels.
    answers += "\n\nn\n\n2e7\n";
    answers += number;
    answers += "\n6378000\n10\n45\n15\n";
    if (code == 1) answers += "30\n";
    if (code >= 2 && code <= 5) answers += "5\n88\n";
    if (code == 2 || code == 3) answers += "20\n";
    answers += "\n";
    const Outcome o = run(answers);
    ASSERT_FALSE(o.stopped) << o.screen;
    std::string name;
    mt::DProjection_Name(code, name);
    // The name can come padded with blanks, while the screen line ends right after its last
    // letter.
    name.erase(name.find_last_not_of(' ') + 1);
    EXPECT_TRUE(shows(o, "\nMap projection for new .ai plot: " + name + "\n"));

    const mp::State& m = mp::state();
    EXPECT_EQ(m.mp_projection_number, code);
    EXPECT_EQ(m.mp_radius_meters, 6378000.0);
    EXPECT_EQ(m.mp_scale_denominator, 2e7);
    EXPECT_NEAR(m.mp_rotation, 15 * rad, 1e-15);
    // The projection point is kept as a unit vector: (cos lat cos lon, cos lat sin lon, sin lat).
    // For longitude 10 and latitude 45 that is about (0.6964, 0.1228, 0.7071).
    const double c = std::cos(45 * rad);
    EXPECT_NEAR(m.mp_projection_point[0], c * std::cos(10 * rad), 1e-12);
    EXPECT_NEAR(m.mp_projection_point[1], c * std::sin(10 * rad), 1e-12);
    EXPECT_NEAR(m.mp_projection_point[2], std::sin(45 * rad), 1e-12);

    const mt::Map_Settings s = saved();
    EXPECT_EQ(s.projection_choice, code);
    EXPECT_EQ(s.new_name, file);
    EXPECT_EQ(s.lon, 10.0);
    EXPECT_EQ(s.lat, 45.0);
    EXPECT_EQ(s.radius_meters, 6378000.0);
    // The file gives this angle five decimals, so 15 degrees returns as 0.26180 instead of
    // 0.261799. The belt azimuth below is stored with more digits and can be held to 1e-9.
    EXPECT_NEAR(s.xy_wrt_page_radians, 15 * rad, 1e-5);
    // Settings that a code does not ask for must keep their defaults: belt azimuth 90 degrees,
    // cone latitude 90 and gap 30 degrees.
    EXPECT_NEAR(s.belt_azimuth_radians, code == 1 ? 30 * rad : 1.5707963267949, 1e-9);
    EXPECT_EQ(s.cone_lat, code >= 2 && code <= 5 ? 88.0 : 90.0);
    EXPECT_NEAR(s.standard_parallel_gap_radians, code == 2 || code == 3 ? 20 * rad : 30 * rad, 1e-9);
    // True goes with (lon,lat) data alone. The tests with (x,y) data find it stored as false.
    EXPECT_TRUE(s.default_xy);
    EXPECT_EQ(s.x_projpoint_meters, 0.0);
  }
}

// With (x,y) data the centre and rotation are asked before the scale, and the position of the
// projection point in the user's plane comes last. Typed coordinates are in the chosen unit and
// stored in metres: 100 km becomes 1e5, -50 km becomes -5e4.
TEST_F(Dialogue, XyDataWithUnitsAreSetUpAndStored) {
  bool some_xy = false;
  Outcome o = run(
      "\n\nn\n"
      "n\ny\n"         // not all (lon,lat); some (x,y)
      "3\n"            // kilometers
      "100\n-50\n30\n"  // centre and rotation
      "1e6\n"          // scale
      "8\n\n-120\n35\n"  // azimuthal equidistant about (-120, 35)
      "500\n200\n10\n"   // the projection point in the user's plane
      "\n",
      true, true, {}, &some_xy);
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(some_xy);
  EXPECT_EQ(mt::state().mt_meters_per_xy_unit, 1000.0);
  EXPECT_TRUE(shows(o, "\nYour digitised (x,y) data are in units of: kilometers\n"));
  EXPECT_TRUE(shows(o, "\nThe x value you want at the center of new .ai plot is:  1.000E+02 kilometers\n"));
  EXPECT_TRUE(shows(o, "\nAt the projection point, your (x,y) system has y =  2.000E+02 kilometers\n"));
  EXPECT_TRUE(shows(o, "\nAt the projection point, the azimuth of your +y axis is:   10.0 degrees\n"));

  const mp::State& m = mp::state();
  EXPECT_EQ(m.mp_x_center, 1e5);
  EXPECT_EQ(m.mp_y_center, -5e4);
  EXPECT_NEAR(m.mp_rotation, 30 * rad, 1e-15);
  EXPECT_EQ(m.mp_projection_number, 8);
  EXPECT_TRUE(m.mp_user_xy);
  EXPECT_EQ(m.mp_x_projpoint, 5e5);
  EXPECT_EQ(m.mp_y_projpoint, 2e5);
  EXPECT_NEAR(m.mp_y_azimuth, 10 * rad, 1e-15);

  // Kept for comparison with the file after the second run, which writes it again.
  const std::string text = read_file("Map_Tools.ini");
  EXPECT_EQ(ini_line(16), "           F = default_xy");
  EXPECT_EQ(ini_line(17), "           3 = xy_choice");
  EXPECT_EQ(ini_line(18), " 1.00000E+05 = x_center_meters");
  EXPECT_EQ(ini_line(19), "-5.00000E+04 = y_center_meters");
  // Angles are typed in degrees and stored in radians: 30 degrees is 0.52360 here, and the 10
  // degrees of the y azimuth is 0.17453.
  EXPECT_EQ(ini_line(20), "     0.52360 = xy_wrt_page_radians");
  EXPECT_EQ(ini_line(23), "  -120.00000 = lon");
  EXPECT_EQ(ini_line(29), " 5.00000E+05 = x_projpoint_meters");
  EXPECT_EQ(ini_line(31), "     0.17453 = y_azimuth_radians");

  // The next map starts from these settings and, accepted, keeps them.
  end_page();
  // The resets and the cleared flag make the second run restore the unit, the centre and the flag
  // from the file alone.
  mp::reset();
  mt::reset();
  some_xy = false;
  o = run("\n\n\n\n", true, true, {}, &some_xy);
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(some_xy);
  EXPECT_EQ(mt::state().mt_meters_per_xy_unit, 1000.0);
  EXPECT_TRUE(shows(o, "\nSOME OR ALL OF YOUR INPUT FILES ARE IN FLAT-EARTH (x,y) FORMAT.\n"));
  EXPECT_EQ(read_file("Map_Tools.ini"), text);
  EXPECT_NEAR(mp::state().mp_x_center, 1e5, 1e-9);
}

// (x,y) data only: no data-form question, code 0 offered, and code 0 sets the zoom alone.
TEST_F(Dialogue, PlainXyMapSetsNoProjection) {
  // Unit 6 is 0.3048 m, so the centre x of 10 is stored as 3.048 m. After code 0 the script goes
  // straight to the final acceptance, with no answers for a radius or a projection point.
  const Outcome o = run("\n\nn\n6\n10\n20\n0\n1000\n0\n\n", true, false);
  ASSERT_FALSE(o.stopped) << o.screen;
  // A check for absent text also passes once the question is reworded, so this wording must follow
  // the dialogue's.
  EXPECT_EQ(o.screen.find("IS THIS CORRECT?"), std::string::npos);
  EXPECT_TRUE(shows(o, "(If you have (lon,lat) data files, use REFRAMER to convert them.)"));
  EXPECT_TRUE(shows(o, "\n   0 :: None; to plot (x,y) data without conversion\n   1 :: Mercator\n")) << o.screen;
  EXPECT_FALSE(mp::state().mp_projection_set);
  EXPECT_TRUE(mp::state().mp_zoom_set);
  EXPECT_EQ(mp::state().mp_scale_denominator, 1000.0);
  EXPECT_NEAR(mp::state().mp_x_center, 3.048, 1e-12);
  EXPECT_EQ(mt::state().mt_meters_per_xy_unit, 0.3048);
  const mt::Map_Settings s = saved();
  EXPECT_EQ(s.projection_choice, 0);
  EXPECT_FALSE(s.default_xy);
  EXPECT_EQ(s.xy_choice, 6);
}

// (lon,lat) data only: the menu starts at 1; code 0 is refused, also when it is the
// default kept from an (x,y) map.
TEST_F(Dialogue, LonLatOnlyMenuStartsAtOne) {
  // Puts the settings of a plain (x,y) map in the file before the run, so the dialogue starts from
  // a projection code that its menu does not offer.
  mt::Map_Settings start;
  start.default_xy = false;
  start.projection_choice = 0;
  mt::write_settings("Map_Tools.ini", start);
  const Outcome o = run("\n\nn\n\n0\n\n\n\n\n\n\n\n", false, true);
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_EQ(o.screen.find("IS THIS CORRECT?"), std::string::npos);
  EXPECT_EQ(o.screen.find(" 0 :: None"), std::string::npos);
  EXPECT_TRUE(shows(o, "\nERROR: Please select an integer from list; try again:\n\nAvailable map projections are:\n"));
  // The offer is 1 although the file holds 0, so the empty answer after the refused 0 selects
  // Mercator.
  EXPECT_TRUE(shows(o, "Which projection type do you want? [1]: "));
  EXPECT_EQ(mp::state().mp_projection_number, 1);
  EXPECT_TRUE(saved().default_xy);
}

TEST_F(Dialogue, ProjectionAnswersOutsideTheRulesAreAskedAgain) {
  const Outcome o = run(
      "\n\nn\n\n"
      "0.5\n1e200\n\n"    // scale below 1, then one beyond 1e12, then the reset scale
      "3\n"              // Albers
      "0\n-5\n1e-300\n\n" // radius 0, -5 and almost nothing refused, then the reset radius
      "\n100\n45\n\n"    // longitude; latitude 100 refused; rotation
      "\n\n"             // cone axis
      "-10\n\n"          // negative gap refused, then the gap as it was
      "\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(shows(o, "\nERROR: Enter a scale denominator of 1. or more; usually 24000. to 4.D7!\n"
                       "Map scale for new .ai plot (at center) is 1: [20000000.]: "))
      << o.screen;
  // Beyond these the projections' arithmetic would overflow.
  EXPECT_TRUE(shows(o, "\nERROR: Enter a scale denominator of 1.D12 or less; usually 24000. to 4.D7!\n"
                       "Map scale for new .ai plot (at center) is 1: [20000000.]: "))
      << o.screen;
  // The answers 0 and -5 must both draw this message, so it is searched for a second time from
  // just past the first match. The 1e-300 is positive and meets the range check instead.
  const std::string radius_error =
      "\nERROR: The radius of the planet must be positive; try again:\nRadius of planet, in meters? [6371000.]: ";
  const std::size_t first = o.screen.find(radius_error);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(o.screen.find(radius_error, first + 1), std::string::npos);
  EXPECT_TRUE(shows(o, "\nERROR: The radius of the planet must lie within 1. to 1.D12 meters; try again:\n"
                       "Radius of planet, in meters? [6371000.]: "));
  // After the refused 100 the offer is 90. The script types 45, so the stored latitude shows that
  // the new answer was taken and not the offer.
  EXPECT_TRUE(shows(o, "\nERROR: -90.0 <= latitude <= +90.0; try again:\n"
                       "Latitude  at center of new .ai plot (degrees, North \n= +)? [90.]: "));
  EXPECT_TRUE(shows(o, "\nERROR: Enter a positive number.\nGap between 2 standard parallels (degrees)? [30.]: "));
  const mp::State& m = mp::state();
  EXPECT_EQ(m.mp_projection_number, 3);
  EXPECT_EQ(m.mp_radius_meters, 6371000.0);
  // A refused scale resets the offer to 2e7, not to the 1.534E8 of the default settings, and the
  // empty answer takes it.
  EXPECT_EQ(m.mp_scale_denominator, 2e7);
  const mt::Map_Settings s = saved();
  EXPECT_EQ(s.lat, 45.0);
  EXPECT_NEAR(s.standard_parallel_gap_radians, 30 * rad, 1e-9);
}

// Angles far beyond a turn, typed in the dialogue, leave a file the next run reads.
TEST_F(Dialogue, HugeAnglesLeaveAReadableFile) {
  Outcome o = run("\n\nn\n\n\n1\n\n1e7\n\n1e9\n-600\n\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  // Whole turns are taken off before storing: 1e7 - 27777 x 360 = 280.
  EXPECT_EQ(ini_line(23), "   280.00000 = lon");
  // One turn is added to -600 degrees, giving -240, or -4.188790205 radians. The sign is kept, and
  // the number just fills the 12 columns.
  EXPECT_EQ(ini_line(25), "-4.188790205 = belt_azimuth_radians");
  const std::string text = read_file("Map_Tools.ini");
  // Fortran-style output fills a field with asterisks when a number is too wide for it, and such a
  // line could not be read back as a number.
  EXPECT_EQ(text.find('*'), std::string::npos) << text;
  end_page();
  mp::reset();
  o = run("\n\n\n\n");
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_TRUE(shows(o, "\nLongitude at center of new .ai plot (degrees, East  = +):  280.000\n"));
}

}  // namespace
}  // namespace mt_test
