// The digitised basemap plotter: polylines of a .dig file drawn as paths, or the short
// title lines attached to them written as map text.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "map_tools/mt.h"

namespace mt {

namespace {

constexpr std::size_t dig_columns = 26;
constexpr int title_font = 10;

// Segments one drawn path of a polyline may make on its way to the page: a third of what a
// path holds, leaving room for the window clipping, which cuts a segment where it crosses
// the window's edge. A stroked polyline that would make more is carried on in a further
// path from its last point (an area cannot be, and keeps the path's own limit); a
// great-circle arc counts as the 10-degree pieces it is projected in.
constexpr int path_pieces = ai::ai_longest / 3;
constexpr double projected_piece = 0.174533;

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r") == std::string_view::npos; }

// lon - from brought within -180 to 180 degrees (each reduced first, so that no
// difference of two finite longitudes can overflow).
double longitude_offset(double lon, double from) {
  return std::remainder(std::remainder(lon, 360.0) - std::remainder(from, 360.0), 360.0);
}

// A polyline being read: its titles, and in title mode its points.
struct Polyline {
  std::array<std::string, 3> titles;
  int j = 0;                  // titles held
  int k = 0;                  // points
  double sum_a = 0, sum_b = 0;  // on level 7, longitudes are summed as offsets from first_a
  double first_a = 0, first_b = 0, second_a = 0, second_b = 0;
  bool open = false;
  void clear() { *this = Polyline{}; }
};

void write_titles(int level, const Polyline& p, int method) {
  if (p.j == 0) return;
  double a, b, angle;
  bool relative;
  double xj;
  if (method == 1) {
    a = level == 7 ? p.first_a + p.sum_a / p.k : p.sum_a / p.k;
    b = p.sum_b / p.k;
    angle = 0.0;
    relative = false;
    xj = 0.5;
  } else {
    a = p.first_a;
    b = p.first_b;
    angle = 0.0;
    if (p.k > 1) {
      if (level == 3) {
        angle = con::DSafe_Atan2(p.second_b - p.first_b, p.second_a - p.first_a);
      } else {
        mp::uvec u1, u2;
        mp::DL7_To_L45(p.first_a, p.first_b, u1);
        mp::DL7_To_L45(p.second_a, p.second_b, u2);
        angle = 1.5707963267949 - mp::DRelative_Compass(u1, u2);
      }
    }
    relative = true;
    xj = 0.0;
  }
  if (p.j > 1) ai::DBegin_Group();
  for (int i = 1; i <= p.j; ++i) {
    const double shift = method == 1 ? i - 0.5 * p.j - 0.1 : i - p.j - 0.2;
    if (level == 3)
      mp::DL3_Text(a, b, angle, relative, title_font, xj, shift, p.titles[i - 1]);
    else
      mp::DL67_Text(7, a, b, angle, relative, title_font, xj, shift, p.titles[i - 1]);
  }
  if (p.j > 1) ai::DEnd_Group();
}

}  // namespace

void DPlot_Dig(int level, std::string_view file, bool fill, int unit, bool& success,
               int title_method, bool trace_rind, int* points) {
  (void)unit;  // files are opened by name; the channel number has no meaning here
  if (level != 3 && level != 7)
    ai::fatal(fio::format("(' ERROR: Incorrect level ',I2,' in CALL DPlot_Dig.')", level));
  success = false;
  if (points) *points = 0;
  std::size_t end = file.find_last_not_of(' ');
  const std::string name(file.substr(0, end == std::string_view::npos ? 0 : end + 1));
  fio::Text_In in;
  if (name.empty() || !in.open(name)) return;

  // Lines with the offset of each in the file text, for number reads that run on.
  const std::string_view text = in.text();
  std::vector<std::string_view> lines;
  std::vector<std::size_t> starts;
  for (std::string_view line; in.next(line);) {
    starts.push_back(static_cast<std::size_t>(line.data() - text.data()));
    lines.push_back(line);
  }

  const bool draw = title_method == 0;
  const double per_unit = level == 3 ? state().mt_meters_per_xy_unit : 1.0;
  Polyline p;
  int pieces = 0;           // of the path drawn
  mp::uvec last_point{};    // level 7: the path's current point
  double last_a = 0, last_b = 0;
  auto end_path = [&] {
    if (level == 3)
      mp::DEnd_L3_Path(fill, true, fill);
    else
      mp::DEnd_L67_Path(fill, true, fill, trace_rind);
  };
  auto end_polyline = [&](bool at_end_of_file) {
    if (draw) {
      end_path();
    } else if (p.k > 0 && !at_end_of_file) {
      write_titles(level, p, title_method);
    }
    p.clear();
  };

  ai::Set_Join_to_Round();
  ai::DBegin_Group();
  std::size_t i = 0;
  while (i < lines.size()) {
    std::string buf(lines[i].substr(0, dig_columns));
    buf.resize(dig_columns, ' ');
    if (buf.compare(0, 3, "***") == 0) {
      if (p.open) end_polyline(false);
      ++i;
      continue;
    }
    // A line with nothing on it carries neither a point nor a title.
    if (blank(lines[i])) {
      ++i;
      continue;
    }
    bool title = buf.substr(0, 24).find_first_of("TtFf") != std::string::npos || buf[0] != ' ';
    double a = std::numeric_limits<double>::quiet_NaN(), b = a;
    std::size_t used = 1;
    if (!title) {
      fio::List_Reader reader(text.substr(starts[i]));
      const std::array<fio::In_Item, 2> items{fio::In_Item(a), fio::In_Item(b)};
      const fio::List_Reader::Status st = reader.read(items);
      if (st == fio::List_Reader::Status::end_of_file) break;  // a point cut short by the end
      // Both numbers must have been read (a slash or a null value leaves them unset).
      if (st == fio::List_Reader::Status::ok && std::isfinite(a) && std::isfinite(b))
        used = static_cast<std::size_t>(reader.record_number());
      else
        title = true;
    }
    if (title) {
      if (p.open) ai::fatal(" ERROR in input .dig file: *** END OF SEGMENT *** is missing.");
      if (p.j < 3) {
        std::size_t first = buf.find_first_not_of(' ');
        std::size_t last = buf.find_last_not_of(' ');
        // A line blank in its first 26 columns is a title line with a blank title.
        p.titles[p.j++] = first == std::string::npos ? std::string() : buf.substr(first, last - first + 1);
      }
      ++i;
      continue;
    }
    a *= per_unit;
    b *= per_unit;
    if (points) ++*points;
    if (draw) {
      auto new_path = [&](double pa, double pb) {
        if (level == 3)
          mp::DNew_L3_Path(pa, pb);
        else
          mp::DNew_L67_Path(7, pa, pb);
        pieces = 0;
      };
      // (Converted without the range test, which the path routines make with their own
      // messages.)
      mp::uvec u{};
      if (level == 7) mp::DL6_To_L45((90.0 - b) * mp::deg_to_rad, a * mp::deg_to_rad, u);
      if (!p.open) {
        new_path(a, b);
      } else {
        const int more = level == 3 ? 1
                                    : std::max(1, static_cast<int>(std::ceil(mp::DArc(last_point, u) / projected_piece)));
        if (!fill && pieces + more > path_pieces) {
          end_path();
          new_path(last_a, last_b);
        }
        pieces += more;
        if (level == 3)
          mp::DLine_To_L3(a, b);
        else
          mp::DGreat_To_L67(a, b);
      }
      last_point = u;
      last_a = a;
      last_b = b;
    } else {
      ++p.k;
      if (p.k == 1) {
        p.first_a = a;
        p.first_b = b;
      }
      // The centre of a polyline that crosses the date line (178, 179, -179) lies on the
      // circle near its points, not at the plain mean of the longitudes.
      p.sum_a += level == 7 ? longitude_offset(a, p.first_a) : a;
      p.sum_b += b;
      if (p.k == 2) {
        p.second_a = a;
        p.second_b = b;
      }
    }
    p.open = true;
    i += used;
  }
  if (p.open) end_polyline(true);
  in.close();
  ai::DEnd_Group();
  ai::Set_Join_to_Mitre();
  success = true;
}

}  // namespace mt
