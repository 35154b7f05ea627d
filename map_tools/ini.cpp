// Map_Tools.ini: 31 lines of page and projection settings, each a value followed by
// " = key" (the key is for the human reader); lines 13 and 14 are the two file names.
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "console/con.h"
#include "fortran_io/fio.h"
#include "map_tools/mt.h"

namespace mt {

namespace {

constexpr std::size_t name_length = 80;

// Only the first value of a line counts; a line without one (blank, or a null value)
// is as bad as one whose value does not read.
bool read_int(std::string_view line, int& v) {
  int x = INT_MIN;
  const fio::In_Item item(x);
  if (!fio::list_read(line, {&item, 1}) || x == INT_MIN) return false;
  v = x;
  return true;
}

bool read_real(std::string_view line, double& v) {
  double x = NAN;
  const fio::In_Item item(x);
  if (!fio::list_read(line, {&item, 1}) || !std::isfinite(x)) return false;
  v = x;
  return true;
}

// A list-directed logical value: an optional repeat count "r*", an optional period, then
// T or F and anything up to the next separator.
bool read_logical(std::string_view line, bool& v) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos) return false;
  std::size_t end = line.find_first_of(" \t,/", i);
  std::string_view token = line.substr(i, end == std::string_view::npos ? line.npos : end - i);
  std::size_t star = token.find('*');
  if (star != std::string_view::npos) {
    if (star == 0 || token.substr(0, star).find_first_not_of("0123456789") != token.npos) return false;
    token.remove_prefix(star + 1);
  }
  if (!token.empty() && token.front() == '.') token.remove_prefix(1);
  if (token.empty()) return false;
  switch (token.front()) {
    case 'T': case 't': v = true; return true;
    case 'F': case 'f': v = false; return true;
    default: return false;
  }
}

// Lines 13 and 14 are read with (A) into 80 characters; trailing blanks do not count.
std::string read_name(std::string_view line) {
  line = line.substr(0, name_length);
  std::size_t last = line.find_last_not_of(' ');
  return std::string(line.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

// The value as the line's format renders it, read back by the same rule as read_real.
bool reads_back(const std::string& line, double v) {
  double r;
  if (!read_real(line, r)) return false;
  return std::fabs(r - v) <= 1e-5 * std::fmax(1.0, std::fabs(v));
}

// A value that does not fit its field would be written as asterisks, which no later run
// could read. An angle is then brought into range by whole turns; any other value (or an
// angle still too large) is written in a wider exponent form.
std::string real_line(std::string_view format, double v, std::string_view key, double turn = 0) {
  std::string line = fio::format(format, v, key);
  if (!std::isfinite(v) || reads_back(line, v)) return line;
  if (turn > 0) {
    const double reduced = std::fmod(v, turn);
    line = fio::format(format, reduced, key);
    if (reads_back(line, reduced)) return line;
  }
  return fio::format("(1P,E24.16E3,' = ',A)", v, key);
}

std::string int_line(int v, std::string_view key) { return fio::format("(I12,' = ',A)", v, key); }
std::string logical_line(bool v, std::string_view key) { return fio::format("(L12,' = ',A)", v, key); }

constexpr std::string_view f12_5 = "(F12.5,' = ',A)";
constexpr std::string_view f12_9 = "(F12.9,' = ',A)";
constexpr std::string_view e12_5 = "(1P,E12.5,' = ',A)";
constexpr double degrees_per_turn = 360.0;
constexpr double radians_per_turn = 6.28318530717959;

}  // namespace

Ini_Read read_settings(const std::string& file, Map_Settings& s, std::string* why) {
  fio::Text_In in;
  if (!in.open(file)) return Ini_Read::absent;
  std::array<std::string_view, 31> line;
  std::size_t n = 0;
  while (n < line.size() && in.next(line[n])) ++n;
  // The first fault in the order of the lines; reading stops there.
  std::string fault;
  auto refuse = [&](int k, std::string_view what) {
    fault = fio::format("(' Line ',I0,' of ',A,' ',A)", k, file, what);
  };
  auto present = [&](int k) {
    if (!fault.empty()) return false;
    if (static_cast<std::size_t>(k) > n) {
      refuse(k, "is missing: the file ends before it.");
      return false;
    }
    return true;
  };
  auto integer = [&](int k, int& v) {
    if (present(k) && !read_int(line[k - 1], v)) refuse(k, "does not begin with a whole number.");
  };
  auto real = [&](int k, double& v) {
    if (present(k) && !read_real(line[k - 1], v)) refuse(k, "does not begin with a number.");
  };
  auto logical = [&](int k, bool& v) {
    if (present(k) && !read_logical(line[k - 1], v)) refuse(k, "does not begin with T or F.");
  };
  auto name = [&](int k, std::string& v) {
    if (present(k)) v = read_name(line[k - 1]);
  };
  // A value the dialogue never stores: it has no unit or projection name for it, or a
  // later step would stop the run on it (a scale or radius that small would divide by
  // zero or turn the map inside out).
  auto within = [&](int k, bool ok, std::string_view what) {
    if (fault.empty() && !ok) refuse(k, what);
  };
  constexpr double largest_gap_radians = largest_gap_degrees * 0.0174532925199433 + 1e-9;  // as F12.9 rounds it

  integer(1, s.unit_choice);
  within(1, s.unit_choice >= 1 && s.unit_choice <= 3, "holds a page-unit code other than 1, 2 or 3.");
  real(2, s.paper_width_points);
  within(2, s.paper_width_points >= smallest_paper_points && s.paper_width_points <= largest_paper_points,
         "holds a paper width outside 144 to 9999.9 points.");
  real(3, s.paper_height_points);
  within(3, s.paper_height_points >= smallest_paper_points && s.paper_height_points <= largest_paper_points,
         "holds a paper height outside 144 to 9999.9 points.");
  logical(4, s.black);
  double* margins[] = {&s.top_margin_points, &s.left_margin_points, &s.right_margin_points, &s.bottom_margin_points};
  for (int k = 5; k <= 8; ++k) {
    real(k, *margins[k - 5]);
    within(k, *margins[k - 5] >= 0.0, "holds a negative margin.");
  }
  within(8, s.top_margin_points + s.bottom_margin_points < s.paper_height_points,
         "holds a bottom margin that overlaps the top margin of line 5 on the paper of line 3.");
  within(7, s.left_margin_points + s.right_margin_points < s.paper_width_points,
         "holds a right margin that overlaps the left margin of line 6 on the paper of line 2.");
  logical(9, s.plan_toptitles);
  logical(10, s.plan_rightlegend);
  logical(11, s.plan_bottomlegend);
  logical(12, s.using_color);
  name(13, s.model_name);
  name(14, s.new_name);
  real(15, s.scale_denominator);
  within(15, s.scale_denominator >= 1.0 && s.scale_denominator <= largest_scale_denominator,
         "holds a scale denominator outside 1 to 1.0E12.");
  logical(16, s.default_xy);
  integer(17, s.xy_choice);
  within(17, s.xy_choice >= 1 && s.xy_choice <= 6, "holds an (x,y)-unit code other than 1 to 6.");
  real(18, s.x_center_meters);
  real(19, s.y_center_meters);
  real(20, s.xy_wrt_page_radians);
  integer(21, s.projection_choice);
  within(21, s.projection_choice >= 0 && s.projection_choice <= 10, "holds a projection code other than 0 to 10.");
  real(22, s.radius_meters);
  within(22, s.radius_meters >= smallest_radius_meters && s.radius_meters <= largest_radius_meters,
         "holds a planet radius outside 1 to 1.0E12 meters.");
  real(23, s.lon);
  real(24, s.lat);
  within(24, s.lat >= -90.0 && s.lat <= 90.0, "holds a latitude beyond -90 to +90 degrees.");
  real(25, s.belt_azimuth_radians);
  real(26, s.cone_lon);
  real(27, s.cone_lat);
  within(27, s.cone_lat >= -90.0 && s.cone_lat <= 90.0, "holds a latitude beyond -90 to +90 degrees.");
  real(28, s.standard_parallel_gap_radians);
  within(28, s.standard_parallel_gap_radians >= 0.0 && s.standard_parallel_gap_radians <= largest_gap_radians,
         "holds a gap between the standard parallels below 0 or over 90 degrees.");
  real(29, s.x_projpoint_meters);
  real(30, s.y_projpoint_meters);
  real(31, s.y_azimuth_radians);
  in.close();
  if (fault.empty()) return Ini_Read::ok;
  if (why) *why = fault;
  return Ini_Read::bad;
}

bool write_settings(const std::string& file, const Map_Settings& s) {
  fio::Text_Out out;
  if (!out.open(file)) {
    // A read-only file or folder, or a folder of that name: the run goes on without it.
    con::write("(' WARNING: ',A,' could not be written (',A,');',/,"
               "' this run carries on with the settings in memory, but they are not saved.')",
               file, std::strerror(errno));
    return false;
  }
  out.record(int_line(s.unit_choice, "unit_choice"));
  out.record(real_line(f12_5, s.paper_width_points, "paper_width_points"));
  out.record(real_line(f12_5, s.paper_height_points, "paper_height_points"));
  out.record(logical_line(s.black, "black"));
  out.record(real_line(f12_5, s.top_margin_points, "top_margin_points"));
  out.record(real_line(f12_5, s.left_margin_points, "left_margin_points"));
  out.record(real_line(f12_5, s.right_margin_points, "right_margin_points"));
  out.record(real_line(f12_5, s.bottom_margin_points, "bottom_margin_points"));
  out.record(logical_line(s.plan_toptitles, "plan_toptitles"));
  out.record(logical_line(s.plan_rightlegend, "plan_rightlegend"));
  out.record(logical_line(s.plan_bottomlegend, "plan_bottomlegend"));
  out.record(logical_line(s.using_color, "using_color"));
  out.record(read_name(s.model_name));
  out.record(read_name(s.new_name));
  out.record(real_line(e12_5, s.scale_denominator, "scale_denominator"));
  out.record(logical_line(s.default_xy, "default_xy"));
  out.record(int_line(s.xy_choice, "xy_choice"));
  out.record(real_line(e12_5, s.x_center_meters, "x_center_meters"));
  out.record(real_line(e12_5, s.y_center_meters, "y_center_meters"));
  out.record(real_line(f12_5, s.xy_wrt_page_radians, "xy_wrt_page_radians", radians_per_turn));
  out.record(int_line(s.projection_choice, "projection_choice"));
  out.record(real_line(e12_5, s.radius_meters, "radius_meters"));
  out.record(real_line(f12_5, s.lon, "lon", degrees_per_turn));
  out.record(real_line(f12_5, s.lat, "lat"));
  out.record(real_line(f12_9, s.belt_azimuth_radians, "belt_azimuth_radians", radians_per_turn));
  out.record(real_line(f12_5, s.cone_lon, "cone_lon", degrees_per_turn));
  out.record(real_line(f12_5, s.cone_lat, "cone_lat"));
  out.record(real_line(f12_9, s.standard_parallel_gap_radians, "standard_parallel_gap_radians"));
  out.record(real_line(e12_5, s.x_projpoint_meters, "x_projpoint_meters"));
  out.record(real_line(e12_5, s.y_projpoint_meters, "y_projpoint_meters"));
  out.record(real_line(f12_5, s.y_azimuth_radians, "y_azimuth_radians", radians_per_turn));
  if (out.close()) return true;
  // A half-written file would stop every later dialogue. Only a plain file is removed: a
  // link or a device is not this program's to delete.
  std::error_code ec;
  if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::regular &&
      std::filesystem::remove(file, ec))
    con::write("(' WARNING: ',A,' could not be written completely (is the disk full?),',/,"
               "' so it was deleted; this run carries on with the settings in memory.')",
               file);
  else
    con::write("(' WARNING: ',A,' could not be written completely (is the disk full?).')", file);
  return false;
}

}  // namespace mt
