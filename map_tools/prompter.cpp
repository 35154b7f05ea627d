// The page and projection set-up dialogue: settings from Map_Tools.ini, two summaries
// with their questions, the page and projection set-up calls, and the settings saved.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "fortran_io/fio.h"
#include "map_tools/mt.h"
#include "projection/mp.h"

namespace mt {

namespace {

namespace fs = std::filesystem;
using Settings = Map_Settings;

// The name has no folder, so the file is read, compared and written in the working directory. The
// `path` given to DPrompter goes in front of the map's name only and does not move this file.
constexpr const char* settings_file = "Map_Tools.ini";
// Multiplies stored radians for the screen; `rad` below carries typed degrees back. Rotations,
// azimuths and the parallel gap are stored in radians, but lon, lat, cone_lon and cone_lat are
// stored in degrees and must not be converted.
constexpr double deg = mp::rad_to_deg;
constexpr double rad = mp::deg_to_rad;

// Lengths are stored in points or metres whatever unit is chosen. Dividing by `factor` gives the
// number shown and multiplying by it stores an answer, so a change of unit alters the display and
// not the stored length.
struct Unit {
  std::string_view name;  // blank-padded where the summary shows it padded
  double factor;          // points per unit, or metres per unit
};
// 2.83465, not 72/25.4: the dialogue has always shown millimetres with this factor.
constexpr std::array<Unit, 3> page_units{{{"millimeters", 2.83465}, {"inches     ", 72.0}, {"points     ", 1.0}}};
// Indexed by xy_choice - 1, so the order must stay that of the codes 1 to 6 printed by
// ask_xy_description and kept in the settings file.
constexpr std::array<Unit, 6> xy_units{{{"meters", 1.0},
                                        {"centimeters", 0.01},
                                        {"kilometers", 1000.0},
                                        {"statute miles", 1609.344},
                                        {"nautical miles", 1852.0},
                                        {"feet", 0.3048}}};

// Drops blanks at the end only; leading ones stay. For an all-blank text find_last_not_of gives
// npos, and the result is empty.
std::string trim(std::string_view s) {
  std::size_t last = s.find_last_not_of(' ');
  return std::string(s.substr(0, last == s.npos ? 0 : last + 1));
}
// Keeps the first n characters without any message. The callers use it for the 80-character file
// names of Map_Settings and for the 160-character full name.
std::string cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}
// One fixed line to the screen (its first character is the carriage control).
void say(std::string_view text) { con::write("(A)", text); }
void rule() { say(" ----------------------------------------------------------------------"); }
// DProjection_Name leaves its argument alone for a code outside 0 to 10, so such a code gives an
// empty name here.
std::string projection_name(int code) {
  std::string name;
  DProjection_Name(code, name);
  return trim(name);
}

// ---- page definition ----------------------------------------------------------------------

void page_summary(const Settings& s) {
  // There is no range check here: unit_choice must already be 1 to 3, which page_questions ensures
  // for typed answers.
  const Unit& u = page_units[s.unit_choice - 1];
  const std::string unit = trim(u.name);
  say(" ");
  rule();
  say("                        PAGE-DEFINITION SETTINGS");
  con::write("(' Page-definition entries are in units of: ',A)", unit);
  // With the default 792 points and unit 2 this shows 792 / 72 = 11.00 inches. The two paper lines
  // print the padded name, the margin lines the trimmed one.
  con::write("(' Paper width is:  ',F8.2,' ',A)", s.paper_width_points / u.factor, u.name);
  con::write("(' Paper height is: ',F8.2,' ',A)", s.paper_height_points / u.factor, u.name);
  say(s.black ? " Basic format is: white marks on black background"
              : " Basic format is: black marks on white background");
  say(" Unprintable margins are:");
  con::write("('               top    margin: ',F8.2,' ',A)", s.top_margin_points / u.factor, unit);
  con::write("(' left margin: ',F8.2,' ',A,'    right margin: ',F8.2,' ',A)",
             s.left_margin_points / u.factor, unit, s.right_margin_points / u.factor, unit);
  con::write("('               bottom margin: ',F8.2,' ',A)", s.bottom_margin_points / u.factor, unit);
  say(s.plan_toptitles ? " Reserve space for title lines at top?: Yes"
                       : " Reserve space for title lines at top?: No");
  say(s.plan_rightlegend ? " Reserve space for legend at right?: Yes"
                         : " Reserve space for legend lines at right?: No");
  say(s.plan_bottomlegend ? " Reserve space for legend at bottom?: Yes"
                          : " Reserve space for legend at bottom?: No");
  say(s.using_color ? " Use COLOR in this figure?: Yes" : " Use COLOR in this figure?: No");
  con::write("(' Model .ai (input)  filename: ',A)", trim(s.model_name));
  con::write("(' New   .ai (output) filename: ',A)", trim(s.new_name));
  rule();
}

// A stored angle in degrees, and a stored (x,y) length in its unit, for the summary and
// as the default of a question. A hand-edited Map_Tools.ini may hold one beyond the
// largest number in that unit: it is shown as the largest number instead.
double degrees(double radians) {
  constexpr double largest = std::numeric_limits<double>::max();
  // The limit is divided by `deg` instead of multiplying the angle first, so the test itself
  // cannot overflow. An ordinary value passes on: 1.5707963267949 becomes 90 degrees.
  if (std::fabs(radians) > largest / deg) return std::copysign(largest, radians);
  return radians * deg;
}
double in_xy_unit(double meters, double meters_per_unit) {
  constexpr double largest = std::numeric_limits<double>::max();
  // Dividing can only enlarge a number when the unit is shorter than a metre (centimetres, feet),
  // so only then is there a limit to test. For 5 metres in centimetres, 5 / 0.01 gives 500; in
  // kilometres the quotient only shrinks.
  if (meters_per_unit < 1.0 && std::fabs(meters) > largest * meters_per_unit) return std::copysign(largest, meters);
  return meters / meters_per_unit;
}

// An answer given in a unit, carried into points or metres. One that the unit would carry
// beyond the largest number (1E307 inches) is asked again, as any answer out of range.
double ask_in_unit(std::string_view prompt, double dflt, double factor) {
  for (;;) {
    const double v = con::DPrompt_Real(prompt, dflt);
    // A factor of 1 or less cannot carry a number past the largest one. For larger factors the
    // limit is divided first, so v * factor is computed only when it fits: 8.5 inches gives 8.5 *
    // 72 = 612 points.
    if (factor <= 1.0 || std::fabs(v) <= std::numeric_limits<double>::max() / factor) return v * factor;
    say(" ERROR: That number is too large for its unit; try again:");
  }
}

// A paper side in points, at least 144 (the page writer would take 72, but a page that
// small leaves no map) and at most 9999.9, the largest the page writer's six-character
// coordinates can hold; a larger paper would stop the run when its page is begun.
double ask_paper_side(std::string_view prompt, double points, double factor, double reset, std::string_view side) {
  // `points` and `reset` are both in points and are divided by the factor for the prompt; what
  // comes back is in points again, so the limits below hold for every unit.
  double side_points = ask_in_unit(prompt, points / factor, factor);
  for (;;) {
    // An answer of 1.5 inches is 108 points and is refused here; 139 inches is 10008 points and is
    // refused by the next test, while 138 inches (9936 points) is accepted.
    if (side_points < smallest_paper_points) {
      say(std::string(" ERROR: Unreasonably small paper ").append(side).append("."));
      say("    (Compose slides as normal-sized pages.)");
    } else if (side_points > largest_paper_points) {
      say(std::string(" ERROR: Unreasonably large paper ").append(side).append("."));
      say("    (The page can be at most 9999.9 points, or 138 inches, on a side.)");
    } else {
      return side_points;
    }
    // After a refusal the caller's standard side is offered, not the refused one. Both standard
    // sides, 792 and 612 points, lie within the limits, so accepting the offer ends the loop.
    side_points = ask_in_unit(prompt, reset / factor, factor);
  }
}

// Zero is a valid margin and there is no upper limit here. Margins that together leave no room for
// a map are found later by page_refusal, once the summary has been accepted.
double ask_margin(std::string_view prompt, double points, double factor) {
  double margin = ask_in_unit(prompt, points / factor, factor);
  while (margin < 0.0) {
    say(" ERROR: Negative margins not allowed.");
    margin = ask_in_unit(prompt, 0.0, factor);
  }
  return margin;
}

// Why the page could not hold a map (the message the page set-up or the first path would
// stop the run with), or an empty text when it leaves a map window.
std::string page_refusal(const Settings& s) {
  return ai::page_refusal(s.paper_width_points, s.paper_height_points, s.top_margin_points, s.left_margin_points,
                          s.right_margin_points, s.bottom_margin_points, s.plan_toptitles, s.plan_rightlegend,
                          s.plan_bottomlegend);
}

// Answers go straight into `s`, so when DPrompter shows the summary again and it is rejected once
// more, the latest answers are the ones offered. The unit is settled first because every length
// after it is shown and read in that unit.
void page_questions(Settings& s) {
  for (;;) {
    say(" Available unit selections are:");
    say("    1 :: millimeters");
    say("    2 :: inches");
    say("    3 :: points");
    const int c = con::DPrompt_Integer("Which code do you wish?", s.unit_choice);
    if (c >= 1 && c <= 3) {
      s.unit_choice = c;
      break;
    }
    say(" ERROR: Choose an integer from the list above.");
    // The refused code is not kept; the next round offers inches, so unit_choice stays a valid
    // index into page_units.
    s.unit_choice = 2;
  }
  // Taken only after the loop has settled the unit. Changing from points to inches leaves
  // paper_width_points at 792 and merely offers 11 instead of 792.
  const double f = page_units[s.unit_choice - 1].factor;
  s.paper_width_points = ask_paper_side("Width of paper?", s.paper_width_points, f, 792.0, "width");
  s.paper_height_points = ask_paper_side("Height of paper?", s.paper_height_points, f, 612.0, "height");
  for (;;) {
    say(" Available basic formats are:");
    say("    1 :: black marks on white background (for paper)");
    say("    2 :: white marks on black background (for slides?)");
    const int c = con::DPrompt_Integer("Which format do you wish?", s.black ? 2 : 1);
    if (c == 1 || c == 2) {
      s.black = c == 2;
      break;
    }
    say(" ERROR: Choose an integer from the list above.");
    s.black = false;
  }
  s.top_margin_points = ask_margin("Top margin?", s.top_margin_points, f);
  s.left_margin_points = ask_margin("Left margin?", s.left_margin_points, f);
  s.right_margin_points = ask_margin("Right margin?", s.right_margin_points, f);
  s.bottom_margin_points = ask_margin("Bottom margin?", s.bottom_margin_points, f);
  s.plan_toptitles = con::DPrompt_Logical("Reserve space for title lines at top?", s.plan_toptitles);
  s.plan_rightlegend = con::DPrompt_Logical("Reserve space for legend at right?", s.plan_rightlegend);
  s.plan_bottomlegend = con::DPrompt_Logical("Reserve space for legend at bottom?", s.plan_bottomlegend);
  s.using_color = con::DPrompt_Logical("Use COLOR in this figure?", s.using_color);
  // The cut holds both names to the 80 characters that Map_Settings sets for them.
  s.model_name = cut(con::DPrompt_String("Model .ai  (input) filename?", s.model_name), 80);
  s.new_name = cut(con::DPrompt_String("New   .ai (output) filename?", s.new_name), 80);
}

// ---- map projection -----------------------------------------------------------------------

const Unit& set_xy_unit(int xy_choice) {
  const Unit& u = xy_units[xy_choice - 1];
  // This module-wide factor is written as soon as the unit is shown or chosen, before the settings
  // are accepted. A map with (lon,lat) data does not come here, so the factor of an earlier (x,y)
  // map stays in force.
  state().mt_meters_per_xy_unit = u.factor;
  return u;
}

// Besides printing, this sets *some_xy and, for (x,y) data, the module's metres per unit.
// DPrompter calls it on every round, so after the loop both reflect the settings accepted last.
void projection_summary(const Settings& s, bool xy_allowed, bool lonlat_allowed, bool* some_xy) {
  say(" ");
  rule();
  say("                             MAP PROJECTION");
  const std::string scale = [&] {
    std::string t = trim(fio::format("(1P,D11.3)", s.scale_denominator));
    // The number is set to the right of an 11-character field: 1.534E8 comes out with two leading
    // blanks, which are removed here. The min turns the npos of an all-blank text into its length,
    // because substr would throw on npos.
    return t.substr(std::min(t.size(), t.find_first_not_of(' ')));
  }();
  const std::string name = projection_name(s.projection_choice);
  // Stays empty for (lon,lat) data; the lines that print it are all reached only when default_xy
  // is false.
  std::string unit;
  if (s.default_xy) {
    if (some_xy) *some_xy = false;
    say(" YOUR INPUT FILES ARE ALL IN ROUND-EARTH (lon,lat) FORMAT.");
    say(xy_allowed ? " (The alternative would be some or all in flat-Earth (x,y) format.)"
                   : " (If you have (x,y) data files, use REFRAMER to convert them.)");
    con::write("(' Map scale for new .ai plot (at center) is 1: ',A)", scale);
    // xy_wrt_page_radians serves both forms of data: here it turns North away from straight up, in
    // the other branch it turns the +x axis away from the right.
    con::write("(' In new .ai plot, North will be rotated: ',F6.1,' degrees')", degrees(s.xy_wrt_page_radians));
    say("    counterclockwise with respect to the usual straight-up direction.");
    con::write("(' Map projection for new .ai plot: ',A)", name);
  } else {
    if (some_xy) *some_xy = true;
    say(" SOME OR ALL OF YOUR INPUT FILES ARE IN FLAT-EARTH (x,y) FORMAT.");
    say(lonlat_allowed ? " (The alternative would be all in round-Earth (lon,lat) format.)"
                       : " (If you have (lon,lat) data files, use REFRAMER to convert them.)");
    unit = set_xy_unit(s.xy_choice).name;
    // Read after set_xy_unit above has stored the factor for this xy_choice; taken earlier, it
    // could still be the unit of a previous map.
    const double m = state().mt_meters_per_xy_unit;
    con::write("(' Your digitised (x,y) data are in units of: ',A)", unit);
    con::write("(' The x value you want at the center of new .ai plot is: ',1P,E10.3,' ',A)",
               in_xy_unit(s.x_center_meters, m), unit);
    con::write("(' The y value you want at the center of new .ai plot is: ',1P,E10.3,' ',A)",
               in_xy_unit(s.y_center_meters, m), unit);
    con::write("(' In new .ai plot, the +x axis will be rotated: ',F6.1,' degrees')",
               degrees(s.xy_wrt_page_radians));
    say("    counterclockwise with respect to the horizontal/right direction.");
    con::write("(' Map projection used to create (x,y) data: ',A)", name);
    con::write("(' Map scale for new .ai plot (at projection point) is 1: ',A)", scale);
  }
  // Code 0 plots (x,y) data without conversion, so neither a planet nor a projection point is
  // shown for it.
  if (s.projection_choice >= 1) {
    con::write("(' Radius of planet, in meters: ',1P,D10.3)", s.radius_meters);
    if (s.default_xy) {
      con::write("(' Longitude at center of new .ai plot (degrees, East  = +): ',F8.3)", s.lon);
      con::write("(' Latitude  at center of new .ai plot (degrees, North = +): ',F8.3)", s.lat);
    } else {
      con::write("(' Longitude of projection point (degrees, East  = +): ',F8.3)", s.lon);
      con::write("(' Latitude  of projection point (degrees, North = +): ',F8.3)", s.lat);
    }
    if (s.projection_choice == 1) {
      say(" Azimuth (in degrees, clockwise from North) of the circle");
      con::write("('    of tangency, at the projection point: ',F8.3)", degrees(s.belt_azimuth_radians));
    }
    // Codes 2 to 5 are the cones and share an axis; the gap between standard parallels belongs to
    // 2 and 3 alone. ask_projection_details and ask_cone divide the codes in the same way, and a
    // change must be made in all of them.
    if (s.projection_choice >= 2 && s.projection_choice <= 5) {
      con::write("(' Longitude of axis of cone (East  = +): ',F8.3)", s.cone_lon);
      con::write("(' Latitude  of axis of cone (North = +): ',F8.3)", s.cone_lat);
      if (s.projection_choice <= 3)
        con::write("(' Gap between 2 standard parallels: ',F8.3,' degrees')",
                   degrees(s.standard_parallel_gap_radians));
    }
    if (!s.default_xy) {
      const double m = state().mt_meters_per_xy_unit;
      con::write("(' At the projection point, your (x,y) system has x = ',1P,E10.3,' ',A)",
                 in_xy_unit(s.x_projpoint_meters, m), unit);
      con::write("(' At the projection point, your (x,y) system has y = ',1P,E10.3,' ',A)",
                 in_xy_unit(s.y_projpoint_meters, m), unit);
      con::write("(' At the projection point, the azimuth of your +y axis is: ',F6.1,' degrees')",
                 degrees(s.y_azimuth_radians));
    }
  }
  rule();
}

// Settles the form of the data; true when some are (x,y).
bool ask_data_form(Settings& s, bool xy_allowed, bool lonlat_allowed) {
  // With one form allowed there is nothing to ask. DPrompter has already forced default_xy to the
  // allowed form, so with only (x,y) allowed it is false and this returns true.
  if (!(xy_allowed && lonlat_allowed)) return !s.default_xy;
  // The two statements are offered in turn until one is confirmed. Answering no to (lon,lat)
  // clears default_xy and falls through to the (x,y) statement; answering no there sets it again
  // and the loop returns to the first.
  for (;;) {
    if (s.default_xy) {
      say(" ");
      say(" YOUR INPUT FILES ARE ALL IN ROUND-EARTH (lon,lat) FORMAT.");
      say(" (The alternative would be some or all in flat-Earth (x,y) format.)");
      s.default_xy = con::DPrompt_Logical("IS THIS CORRECT?", s.default_xy);
      if (s.default_xy) return false;
    }
    say(" ");
    say(" SOME INPUT FILES ARE IN FLAT-EARTH (x,y) FORMAT.");
    say(" (The alternative would be all in round-Earth (lon,lat) format.)");
    const bool yes = con::DPrompt_Logical("IS THIS CORRECT?", true);
    s.default_xy = !yes;
    if (yes) return true;
  }
}

// Returns a denominator from 1 to largest_scale_denominator, both ends included. After a refusal
// 2E7 is offered, which lies within that range.
double ask_scale(std::string_view prompt, double scale) {
  double n = con::DPrompt_Real(prompt, scale);
  while (n < 1.0 || n > largest_scale_denominator) {
    if (n < 1.0)
      say(" ERROR: Enter a scale denominator of 1. or more; usually 24000. to 4.D7!");
    else
      say(" ERROR: Enter a scale denominator of 1.D12 or less; usually 24000. to 4.D7!");
    n = con::DPrompt_Real(prompt, 2E7);
  }
  return n;
}

double ask_latitude(std::string_view prompt, double lat) {
  double v = con::DPrompt_Real(prompt, lat);
  while (v < -90.0 || v > 90.0) {
    say(" ERROR: -90.0 <= latitude <= +90.0; try again:");
    // The nearest limit is offered after a refusal: 95 brings up 90, and -100 brings up -90. Both
    // poles are valid answers.
    v = con::DPrompt_Real(prompt, std::clamp(v, -90.0, 90.0));
  }
  return v;
}

// Asked only when some data are (x,y). It includes the map scale, which DPrompter asks for itself
// in the (lon,lat) case.
void ask_xy_description(Settings& s) {
  for (;;) {
    say(" ");
    say(" Are your digitised (x,y) data in:");
    say("    1 :: meters");
    say("    2 :: centimeters");
    say("    3 :: kilometers");
    say("    4 :: statute miles");
    say("    5 :: nautical miles");
    say("    6 :: feet");
    const int c = con::DPrompt_Integer("Which integer code describes your data?", s.xy_choice);
    if (c >= 1 && c <= 6) {
      s.xy_choice = c;
      break;
    }
    say(" ERROR: Enter an integer from the table; try again:");
    s.xy_choice = 1;
  }
  // The unit must be settled before the centre questions, which use its factor in both directions.
  // It also updates the module's factor, so the summary that follows and these questions agree.
  const Unit& u = set_xy_unit(s.xy_choice);
  const double m = u.factor;
  say(" ");
  con::write("(' Your answers to the next two questions should be in units of ',A,':')", u.name);
  // The stored centre is in metres, so its default follows a new unit: 5000 metres is offered as 5
  // once kilometres are chosen, and an answer of 7 is stored as 7000.
  s.x_center_meters =
      ask_in_unit("What x value do you want at the center of new .ai plot?", in_xy_unit(s.x_center_meters, m), m);
  s.y_center_meters =
      ask_in_unit("What y value do you want at the center of new .ai plot?", in_xy_unit(s.y_center_meters, m), m);
  say(" ");
  say(" You can cause your (x,y) axes to appear at any angle in new .ai plot.");
  // Asked in degrees and stored in radians, so an answer of 90 is kept as about 1.5708. No range
  // is imposed on the angle.
  s.xy_wrt_page_radians = con::DPrompt_Real("How many degrees should +x be rotated counterclockwise from right?",
                                            degrees(s.xy_wrt_page_radians)) * rad;
  say(" ");
  s.scale_denominator = ask_scale("Map scale for new .ai plot (at projection point) is 1:", s.scale_denominator);
}

// The projection menu; returns the code chosen.
int ask_projection(Settings& s) {
  // Code 0 means no conversion, which makes sense only for (x,y) data; with (lon,lat) data the
  // menu starts at 1 and an answer of 0 is refused.
  const int first = s.default_xy ? 1 : 0;
  for (;;) {
    say(" ");
    say(" Available map projections are:");
    for (int c = first; c <= 10; ++c) con::write("('   ',I2,' :: ',A)", c, projection_name(c));
    // A code 0 kept from an (x,y) map is not on a (lon,lat) menu: offer its first entry.
    const int c = con::DPrompt_Integer("Which projection type do you want?", std::max(first, s.projection_choice));
    // Stores the code and returns it. DPrompter tests the result for 0 to skip the planet and
    // projection-point questions.
    if (c >= first && c <= 10) return s.projection_choice = c;
    say(" ERROR: Please select an integer from list; try again:");
  }
}

void projection_help() {
  say(" ");
  say("         *** About Choosing the Projection Point: ***");
  say(" If your data is all in (lon,lat) form, you only need to choose");
  say("     where you want the center of the plot to be.  The projection");
  say("     point will be placed there, for minimum distortion.");
  say(" If (any of) your data is in Cartesian (x,y) form, then you need");
  say("     to correctly describe the map that it came from.  For azimuthal");
  say("     projections (6,7,8,9,10) the projection point is the point of");
  say("     tangency of the projection plane with the planet.  For ");
  say("     Mercator(1) or Geometric Conic(5) maps, it is any point on the");
  say("     circle of tangency.  For Polyconic(4) maps, it is any point");
  say("     on the principal meridian.  For Lambert Conic(2) or Albers");
  say("     Conic(3) maps, it is any point on the small circle midway");
  say("     between the principal parallels.");
}

// Why the set-up of cone `code` would refuse this axis (degrees) and gap (radians) about
// the plot's centre; empty when it takes them.
std::string_view cone_refusal(const Settings& s, int code, double cone_lon, double cone_lat, double gap) {
  // s.lon and s.lat are the plot's centre for (lon,lat) data and the projection point for (x,y)
  // data. They must be up to date before this is called, since the axis is judged by its position
  // relative to them.
  mp::uvec point, axis;
  mp::DL7_To_L45(s.lon, s.lat, point);
  mp::DL7_To_L45(cone_lon, cone_lat, axis);
  return mp::cone_refusal(code, point, axis, gap);
}

// The axis of the cone, then (codes 2 and 3) the gap between the standard parallels, each
// asked again until the cone's set-up takes it. An axis is tested as the axis of a tangent
// cone, which every cone set-up takes wherever it takes the axis at all. An axis that
// would be refused is not offered: the default is then the pole of the centre's own
// hemisphere or, when that is refused too (a centre near the equator or at a pole), the
// point at latitude 45 on the centre's meridian in that hemisphere.
void ask_cone(Settings& s, int code) {
  // The equator counts as north, so a centre at latitude 0 is offered northern axes.
  const double hemisphere = s.lat < 0.0 ? -1.0 : 1.0;
  for (;;) {
    // Tested at the top of each round, so this covers both an axis from the settings file and one
    // just refused below. For a centre at latitude -40 the north pole is 130 degrees away, beyond
    // the 80 allowed, and the south pole, 50 degrees away, is offered.
    if (!cone_refusal(s, code, s.cone_lon, s.cone_lat, 0.0).empty()) {
      if (cone_refusal(s, code, 0.0, 90.0 * hemisphere, 0.0).empty()) {
        s.cone_lon = 0.0;
        s.cone_lat = 90.0 * hemisphere;
      } else {
        // For a centre at latitude 5 the pole is 85 degrees away and refused as well; latitude 45
        // on the same meridian is only 40 degrees away. A centre at the pole itself also ends
        // here, 45 degrees from the offered axis.
        s.cone_lon = s.lon;
        s.cone_lat = 45.0 * hemisphere;
      }
    }
    say(" ");
    const double lon = con::DPrompt_Real("Longitude of axis of cone (East  = +)?", s.cone_lon);
    const double lat = ask_latitude("Latitude  of axis of cone (North = +)?", s.cone_lat);
    const std::string_view refusal = cone_refusal(s, code, lon, lat, 0.0);
    // Stored even when refused: the next round then finds the refused axis in `s` and replaces it
    // before asking again. On leaving the loop `s` holds the accepted axis, which the gap tests
    // below rely on.
    s.cone_lon = lon;
    s.cone_lat = lat;
    if (refusal.empty()) break;
    say(refusal);
    say(" The axis of the cone must lie within 80 degrees of the projection point, and not at it;");
    if (code == 3) say(" for this projection at least 5 degrees from it.");
    say(" Please choose another axis:");
  }
  // Codes 4 and 5 have no gap, so the stored one is left as it was for a later map of type 2 or 3.
  if (code > 3) return;
  constexpr std::string_view prompt = "Gap between 2 standard parallels (degrees)?";
  // The stored gap is offered in degrees, at most 90; the default .5235987755982989 radians
  // appears as 30.
  double offered = std::min(degrees(s.standard_parallel_gap_radians), largest_gap_degrees);
  // Written as a negated comparison so that a gap that is not a number also becomes 0, as do a
  // negative one and one the cone would refuse with the axis just chosen.
  if (!(offered >= 0.0) || !cone_refusal(s, code, s.cone_lon, s.cone_lat, offered * rad).empty()) offered = 0.0;
  say(" ");
  double gap = con::DPrompt_Real(prompt, offered);
  for (;;) {
    if (gap < 0.0) {
      say(" ERROR: Enter a positive number.");
    } else if (gap > largest_gap_degrees) {
      say(" ERROR: Enter a gap of 90 degrees or less.");
    } else {
      // A gap within 0 to 90 degrees can still be refused for this particular axis and centre, so
      // the range tests alone are not enough.
      const std::string_view refusal = cone_refusal(s, code, s.cone_lon, s.cone_lat, gap * rad);
      if (refusal.empty()) break;
      say(refusal);
      say(" Please choose another gap (0 makes a tangent cone):");
      // The axis was accepted with a gap of 0, so offering 0 from now on gives a default that
      // passes and lets the user out of the loop.
      offered = 0.0;
    }
    gap = con::DPrompt_Real(prompt, offered);
  }
  // Stored only after the loop, so a refused gap never reaches the settings.
  s.standard_parallel_gap_radians = gap * rad;
}

// Called for codes 1 to 10 once the form of the data and the code are settled. The projection
// point is asked before the cone because ask_cone tests its axis and gap against s.lon and s.lat.
void ask_projection_details(Settings& s) {
  say(" ");
  // A radius of 0 or less would divide by zero in every projection formula, and one of
  // almost nothing overflow them.
  s.radius_meters = con::DPrompt_Real("Radius of planet, in meters?", s.radius_meters);
  while (s.radius_meters < smallest_radius_meters || s.radius_meters > largest_radius_meters) {
    // The wording depends on the value: 0 or -5 is told that the radius must be positive, while
    // 0.5 or 1E13 is told the accepted range.
    if (s.radius_meters <= 0.0)
      say(" ERROR: The radius of the planet must be positive; try again:");
    else
      say(" ERROR: The radius of the planet must lie within 1. to 1.D12 meters; try again:");
    s.radius_meters = con::DPrompt_Real("Radius of planet, in meters?", 6371000.0);
  }
  projection_help();
  if (s.default_xy) {
    s.lon = con::DPrompt_Real("Longitude at center of new .ai plot (degrees, East  = +)?", s.lon);
    s.lat = ask_latitude("Latitude  at center of new .ai plot (degrees, North = +)?", s.lat);
    say(" ");
    say(" You can cause the North direction to appear at any angle in new .ai plot.");
    // Only (lon,lat) maps are asked for the rotation here; for (x,y) data ask_xy_description has
    // already asked for it as the turn of the +x axis, in the same field.
    s.xy_wrt_page_radians =
        con::DPrompt_Real("How many degrees should North be rotated counterclockwise from the normal "
                          "straight-up direction?",
                          degrees(s.xy_wrt_page_radians)) * rad;
  } else {
    s.lon = con::DPrompt_Real("Longitude of projection point (degrees, East  = +)?", s.lon);
    s.lat = ask_latitude("Latitude  of projection point (degrees, North = +)?", s.lat);
  }
  const int code = s.projection_choice;
  if (code == 1) {
    say(" ");
    s.belt_azimuth_radians =
        con::DPrompt_Real("Azimuth (in degrees, clockwise from North) of the circle of tangency, at the "
                          "projection point?",
                          degrees(s.belt_azimuth_radians)) * rad;
  } else if (code >= 2 && code <= 5) {
    ask_cone(s, code);
  }
  if (!s.default_xy) {
    // xy_choice was checked by ask_xy_description earlier in the same round, so the index is valid
    // and the unit is the one just chosen.
    const Unit& u = xy_units[s.xy_choice - 1];
    say(" ");
    con::write("(' Your answers to the next two questions are in units of ',A,':')", u.name);
    s.x_projpoint_meters = ask_in_unit("At the projection point, your (x,y) system has x = ?",
                                       in_xy_unit(s.x_projpoint_meters, u.factor), u.factor);
    s.y_projpoint_meters = ask_in_unit("At the projection point, your (x,y) system has y = ?",
                                       in_xy_unit(s.y_projpoint_meters, u.factor), u.factor);
    say(" ");
    say(" Your azimuth in the next question is in degrees clockwise from North:");
    s.y_azimuth_radians =
        con::DPrompt_Real("At the projection point, the azimuth of your +y axis is?", degrees(s.y_azimuth_radians)) * rad;
  }
}

// ---- files ---------------------------------------------------------------------------------

std::string ask_new_name() {
  for (;;) {
    // The name refused before is not offered again: the default is empty, and an answer of blanks
    // only is asked again. The result is therefore never empty.
    std::string name = trim(con::DPrompt_String("New .ai (output) file name?", ""));
    if (!name.empty()) return cut(name, 80);
    say(" ERROR: You must supply a non-blank name.");
  }
}

// What the new map's name also names, as the screen calls it, or an empty text when it
// names no file that the run itself reads or writes: writing a map there would lose that
// file or, for Map_Tools.ini, the map.
std::string_view protected_file(const std::string& full, const Settings& s) {
  // The tests run in order and the first match gives the text for the screen. The model's name is
  // compared without `path` in front, just as begin_page hands it to DBegin_Page.
  if (same_file(full, trim(s.model_name))) return "the model .ai (input) file";
  if (same_file(full, settings_file)) return "the settings file of this dialogue";
  for (const std::string& f : state().mt_run_files)
    if (same_file(full, f)) return "a file this run reads or writes";
  return {};
}

// A folder is usable when a probe file can be made in it. An existing file of the
// probe's name proves as much and is left alone; a probe made here is made new
// (never over anything) and removed at once.
bool folder_usable(const std::string& path) {
  // Folder and name are simply joined, so `path` must end with its own separator. An empty path
  // tests the working directory.
  const std::string probe = path + "t9375";
  std::error_code ec;
  // symlink_status looks at the name itself and does not follow it, so a link that points nowhere
  // also counts as existing.
  if (fs::exists(fs::symlink_status(probe, ec))) return true;
  std::FILE* f = std::fopen(probe.c_str(), "wx");
  if (!f) return false;
  std::fclose(f);
  std::remove(probe.c_str());
  return true;
}

// Begins the page, asking for other names until both files open.
void begin_page(Settings& s, std::string path) {
  for (;;) {
    path = trim(path);
    // Built afresh on each round, since the name or the folder may have been replaced. No
    // separator is added between them, and the result is held to 160 characters.
    const std::string full = cut(path + trim(s.new_name), 160);
    std::error_code ec;
    // Checked before DBegin_Page is given the name, and on every round, because a new model name
    // typed below can turn out to be the name of the map itself.
    const std::string_view taken = protected_file(full, s);
    if (!taken.empty()) {
      say(" ");
      // A protected name need not exist yet: Map_Tools.ini is refused as a map name even before
      // its first writing, and the other message is then used.
      if (fs::exists(fs::symlink_status(full, ec))) {
        con::write("(' WARNING: An .ai file named: ',A,' already exists.')", trim(s.new_name));
        con::write("(' ERROR: That is ',A,'; it cannot be overwritten.')", taken);
      } else {
        con::write("(' ERROR: ',A,' is the name of ',A,';')", trim(s.new_name), taken);
        say(" a map cannot be written under that name.");
      }
      s.new_name = ask_new_name();
      continue;
    }
    bool model_ok = false, new_ok = false;
    ai::DBegin_Page(s.model_name, model_ok, full, new_ok, s.using_color, s.plan_toptitles,
                    s.plan_rightlegend, s.plan_bottomlegend);
    if (model_ok && new_ok) return;
    if (!model_ok) {
      say(" ");
      con::write("(' ERROR: Model .ai file named: ',A)", trim(s.model_name));
      say("        was not found (in this directory).");
      s.model_name = cut(con::DPrompt_String("Model .ai (input) file [path\\]name?", "AI4Frame.ai"), 80);
      // With the model as the only trouble, a new name for it is enough and the page is tried
      // again. When the output failed too, the code goes on to settle that in the same round.
      if (new_ok) continue;
    }
    // From here on the output file is known to have failed. The causes are tried in turn: a file
    // already there, then a name that cannot be used in a usable folder, then the folder itself.
    if (fs::is_regular_file(full, ec)) {
      say(" ");
      con::write("(' WARNING: An .ai file named: ',A,' already exists.')", trim(s.new_name));
      if (con::DPrompt_Logical("Do you want to overwrite it?", true)) {
        // Only the name itself goes (a link, not what it points to).
        if (fs::remove(full, ec)) continue;
        say(" ERROR: It could not be deleted.");
      }
      s.new_name = ask_new_name();
      continue;
    }
    // If a probe file can be made in the folder, the fault must lie in the name, so only the name
    // is asked for again.
    if (folder_usable(path)) {
      say(" ");
      con::write("(' Apparently, the file name you requested: ',A,' is illegal.')", trim(s.new_name));
      s.new_name = ask_new_name();
    } else if (!path.empty()) {
      con::write("(/,' Apparently, the [Drive:][\\path\\] you requested, ',/,' ',A,/,"
                 "' is illegal.  Please look for typos.')",
                 path);
      // A blank answer leaves the folder out, and the next round tries the map in the working
      // directory.
      path = con::DPrompt_String("Revised [Drive:][\\path\\]?", "");
    } else {
      // No folder was given and the working directory takes no files, so neither another name nor
      // a corrected path would help.
      say(" ");
      con::write("(' ERROR: Prompter failed in attempt to create a new .ai file: ',A)", trim(s.new_name));
      con::Traceback();
    }
  }
}

// Works on the caller's settings, not on a copy: the zeros set below for (lon,lat) data are also
// what DPrompter saves afterwards.
void set_projection(Settings& s) {
  if (s.projection_choice < 1) return;
  mp::uvec point, axis;
  mp::DL7_To_L45(s.lon, s.lat, point);
  // With (lon,lat) data the projection point is the origin of the map plane with no turn of the
  // axes, so values left from an earlier (x,y) map are cleared. This must come before x, y and az
  // are read on the next line.
  if (s.default_xy) s.x_projpoint_meters = s.y_projpoint_meters = s.y_azimuth_radians = 0;
  const double r = s.radius_meters, x = s.x_projpoint_meters, y = s.y_projpoint_meters, az = s.y_azimuth_radians;
  const int code = s.projection_choice;
  if (code >= 2 && code <= 5) mp::DL7_To_L45(s.cone_lon, s.cone_lat, axis);
  // The cases must follow the order of the table in DProjection_Name, or a map would be drawn with
  // another projection than the menu named. Cases 2 to 5 take `axis`, which is filled just above
  // for these codes only.
  switch (code) {
    case 1: mp::DSet_Mercator(r, point, s.belt_azimuth_radians, x, y, az); break;
    case 2: mp::DSet_Lambert_Conformal_Conic(r, point, axis, s.standard_parallel_gap_radians, x, y, az); break;
    case 3: mp::DSet_Albers_Equal_Area_Conic(r, point, axis, s.standard_parallel_gap_radians, x, y, az); break;
    case 4: mp::DSet_Polyconic(r, point, axis, x, y, az); break;
    case 5: mp::DSet_Geometric_Conic(r, point, axis, x, y, az); break;
    case 6: mp::DSet_Stereographic(r, point, x, y, az); break;
    case 7: mp::DSet_Lambert_Azimuthal_Equal_Area(r, point, x, y, az); break;
    case 8: mp::DSet_Azimuthal_Equidistant(r, point, x, y, az); break;
    case 9: mp::DSet_Orthographic(r, point, x, y, az); break;
    case 10: mp::DSet_Gnomonic(r, point, x, y, az); break;
    default: break;
  }
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  // An empty name matches nothing, not even another empty one, so a blank entry among the
  // protected files refuses no map.
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  // Succeeds for existing files and sees through links and hard links. When a file does not exist
  // yet it yields false or an error, and the comparison of resolved paths below decides.
  if (fs::equivalent(a, b, ec)) return true;
  auto resolved = [](const std::string& name) {
    std::error_code e;
    fs::path p = fs::weakly_canonical(fs::absolute(name, e), e);
    // When resolving fails the path is only made absolute and tidied as text. Either way
    // "./map.ai" and "map.ai" compare equal.
    return e ? fs::absolute(name, e).lexically_normal() : p;
  };
  return resolved(a) == resolved(b);
}

void DProjection_Name(int code, std::string& name) {
  // The position in the table is the projection code, the same one that the menu prints and
  // set_projection switches on.
  static constexpr std::array<std::string_view, 11> names{
      "None; to plot (x,y) data without conversion", "Mercator", "Lambert Conformal Conic",
      "Albers Equal-Area Conic", "Polyconic", "Geometric Conic", "Stereographic",
      "Lambert Azimuthal Equal-Area", "Azimuthal Equidistant", "Orthographic", "Gnomonic"};
  if (code < 0 || code > 10) return;
  name.assign(names[code]);
  // 43 is the length of entry 0, the longest, so padding never cuts a name; "Mercator" gains 35
  // blanks.
  name.resize(43, ' ');
}

// Page and projection are each settled in a loop of summary, consent and questions. The calls that
// set up the page and the projection come only after both are accepted, so a change made during
// the dialogue has nothing to undo there.
void DPrompter(bool xy_allowed, bool lonlat_allowed, std::string_view path, bool* some_xy) {
  if (!xy_allowed && !lonlat_allowed) {
    say(" ERROR: CALL DPrompter(.FALSE.,FALSE.) is illegal.");
    con::Traceback();
  }
  // Starts with the defaults of Map_Settings, which stay in place when read_settings finds no
  // file.
  Settings s;
  std::string why;
  // Map_Tools.ini could not take the last map's settings: what it holds is older.
  if (state().mt_settings_unsaved) {
    s = state().mt_settings;
  } else if (read_settings(settings_file, s, &why) == Ini_Read::bad) {
    say(" ");
    say(" ERROR: Bad data, bad format, or missing lines in Map_Tools.ini.");
    say(why);
    say(" The easiest way to recover from this is to:");
    say(" (1) Print out Map_Tools.ini");
    say(" (2) Delete Map_Tools.ini");
    say(" (3) Restart this program, and enter your choices manually.");
    con::DPause_for_Enter();
    // A bad file may have overwritten part of `s`, so the dialogue cannot go on with it and the
    // run ends with code 1.
    throw con::Stop{1};
  }
  // Overrides the form of data kept from an earlier map when this caller does not take it. It must
  // come before the summaries, and ask_data_form relies on it. With both forms allowed the stored
  // choice stands.
  if (!xy_allowed) s.default_xy = true;
  if (!lonlat_allowed) s.default_xy = false;

  say(" ");
  // Asked for every map, even when all other settings are then accepted unchanged.
  s.new_name = cut(con::DPrompt_String("New __.ai (output map) filename?", s.new_name), 80);

  for (;;) {
    page_summary(s);
    if (con::DPrompt_Logical("ARE THESE SETTINGS ACCEPTABLE?", true)) {
      // Accepted, the page must also hold a map: a page without one would stop the run at
      // its first path, with this map lost and the later ones never drawn.
      const std::string refusal = page_refusal(s);
      if (refusal.empty()) break;
      say(" ");
      say(refusal);
      say(" Please change the page settings:");
    }
    page_questions(s);
  }

  for (;;) {
    projection_summary(s, xy_allowed, lonlat_allowed, some_xy);
    if (con::DPrompt_Logical("ARE THESE SETTINGS ACCEPTABLE?", true)) {
      // A cone from Map_Tools.ini meets its centre only here.
      const int code = s.projection_choice;
      const std::string_view refusal =
          code >= 2 && code <= 5 ? cone_refusal(s, code, s.cone_lon, s.cone_lat, s.standard_parallel_gap_radians)
                                 : std::string_view();
      if (refusal.empty()) break;
      say(" ");
      say(refusal);
      say(" Please change the map projection settings:");
    }
    // The form of the data comes first because it decides which questions follow, whether code 0
    // is on the projection menu, and what the stored rotation and position mean.
    if (ask_data_form(s, xy_allowed, lonlat_allowed)) {
      ask_xy_description(s);
    } else {
      say(" ");
      s.scale_denominator = ask_scale("Map scale for new .ai plot (at center) is 1:", s.scale_denominator);
    }
    // Without a projection there are no details to ask; the loop goes back to the summary for
    // consent, and the stored planet and cone values stay as they were.
    if (ask_projection(s) == 0) continue;
    ask_projection_details(s);
  }

  // Paper, background and margins are handed over before begin_page because its DBegin_Page call
  // does not carry them.
  ai::Select_Paper(s.paper_width_points, s.paper_height_points);
  ai::Set_Background(s.black);
  ai::DDefine_Margins(s.top_margin_points, s.left_margin_points, s.right_margin_points,
                      s.bottom_margin_points);
  // May replace the model and output names in `s`, so the settings saved below hold the names that
  // really opened. A corrected folder is not kept, since the path is passed as a copy.
  begin_page(s, std::string(path));

  // With (lon,lat) data the projection point is the centre of the plot and set_projection places
  // it at x = y = 0, so the window must be centred there too. The zeros replace a centre kept from
  // an earlier (x,y) map.
  if (s.default_xy) s.x_center_meters = s.y_center_meters = 0;
  mp::DSet_Zoom(s.scale_denominator, s.x_center_meters, s.y_center_meters, s.xy_wrt_page_radians);
  set_projection(s);

  // Copied last, after the corrected names and the cleared coordinates, so the driver sees what
  // was really carried out.
  state().mt_settings = s;
  // If the file does not take the settings, the flag makes the next DPrompter of this run start
  // from mt_settings and not from the older file. A later successful write clears it.
  state().mt_settings_unsaved = !write_settings(settings_file, s);
}

}  // namespace mt
