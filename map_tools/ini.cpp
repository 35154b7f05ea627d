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

Ini_Read read_settings(const std::string& file, Map_Settings& s) {
  fio::Text_In in;
  if (!in.open(file)) return Ini_Read::absent;
  std::array<std::string_view, 31> line;
  std::size_t n = 0;
  while (n < line.size() && in.next(line[n])) ++n;
  bool ok = n == line.size();
  if (ok) {
    ok = read_int(line[0], s.unit_choice) && read_real(line[1], s.paper_width_points) &&
         read_real(line[2], s.paper_height_points) && read_logical(line[3], s.black) &&
         read_real(line[4], s.top_margin_points) && read_real(line[5], s.left_margin_points) &&
         read_real(line[6], s.right_margin_points) && read_real(line[7], s.bottom_margin_points) &&
         read_logical(line[8], s.plan_toptitles) && read_logical(line[9], s.plan_rightlegend) &&
         read_logical(line[10], s.plan_bottomlegend) && read_logical(line[11], s.using_color);
  }
  if (ok) {
    s.model_name = read_name(line[12]);
    s.new_name = read_name(line[13]);
    ok = read_real(line[14], s.scale_denominator) && read_logical(line[15], s.default_xy) &&
         read_int(line[16], s.xy_choice) && read_real(line[17], s.x_center_meters) &&
         read_real(line[18], s.y_center_meters) && read_real(line[19], s.xy_wrt_page_radians) &&
         read_int(line[20], s.projection_choice) && read_real(line[21], s.radius_meters) &&
         read_real(line[22], s.lon) && read_real(line[23], s.lat) &&
         read_real(line[24], s.belt_azimuth_radians) && read_real(line[25], s.cone_lon) &&
         read_real(line[26], s.cone_lat) && read_real(line[27], s.standard_parallel_gap_radians) &&
         read_real(line[28], s.x_projpoint_meters) && read_real(line[29], s.y_projpoint_meters) &&
         read_real(line[30], s.y_azimuth_radians);
  }
  in.close();
  // Values the dialogue never stores: it has no unit or projection name for them, and a
  // scale or radius that small would divide by zero or turn the map inside out.
  if (ok) {
    ok = s.unit_choice >= 1 && s.unit_choice <= 3 && s.xy_choice >= 1 && s.xy_choice <= 6 &&
         s.projection_choice >= 0 && s.projection_choice <= 10 && s.scale_denominator >= 1.0 &&
         s.scale_denominator <= largest_scale_denominator && s.radius_meters >= smallest_radius_meters &&
         s.radius_meters <= largest_radius_meters;
  }
  return ok ? Ini_Read::ok : Ini_Read::bad;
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
