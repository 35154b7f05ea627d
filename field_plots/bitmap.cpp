// The mosaic method question and the shaded-relief bitmap maker: a grid of values coloured
// by one of the scales, optionally lit by a topography grid read from a file (or striped
// by "shingled" brightness), laid over the map window as an RGB raster.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include <unistd.h>

#include "ai_writer/ai.h"
#include "console/con.h"
#include "field_plots/fp.h"
#include "field_plots/keys.h"
#include "map_tools/mt.h"
#include "projection/mp.h"

namespace fp {

namespace {

void rule(int dashes) { con::write("(' ',A)", std::string(static_cast<std::size_t>(dashes), '-')); }

// The default interval and mid value of the discrete scale, for values of any size: a range
// near the ends of the double range would overflow its difference or sum.
constexpr double huge_value = 1e307;
double twelfth_of_range(double low, double high) {
  if (std::fabs(low) < huge_value && std::fabs(high) < huge_value) return (high - low) / 12;
  return high / 12 - low / 12;
}
double midpoint(double low, double high) {
  if (std::fabs(low) < huge_value && std::fabs(high) < huge_value) return (low + high) / 2;
  return low / 2 + high / 2;
}

// Number of grid lines from `first` to `last` by `step`, as a double: it may be far more
// than any grid holds (infinity when beyond 1e300). 0 when the step is not positive, a
// number is not finite, or there would be fewer than 2 lines.
double line_count(double first, double step, double last) {
  if (!(std::isfinite(first) && std::isfinite(step) && std::isfinite(last) && step > 0)) return 0;
  // Halved first, so that no difference of two finite values can overflow.
  const double span = last / 2 - first / 2, half_step = step / 2;
  if (half_step < 1 && std::fabs(span) > 1e300 * half_step)
    return span > 0 ? std::numeric_limits<double>::infinity() : 0;
  const double lines = std::round(span / half_step) + 1;
  return lines >= 2 ? lines : 0;
}

// A count for a message: whole up to 1e15, then in E form.
std::string count_text(double n) {
  if (n < 1e15) return fio::format("(I0)", static_cast<long long>(n));
  if (n <= 1e300) {
    const std::string e = fio::format("(1P,E10.2)", n);
    return e.substr(e.find_first_not_of(' '));
  }
  return "over 1E+300";
}

// Heights that this machine's memory could hold at all, 8 bytes each.
double memory_heights() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 1e18;
  return static_cast<double>(pages) * static_cast<double>(size) / sizeof(double);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One number of a list-directed read: the usual forms by from_chars, the rest (D exponents,
// a bare exponent sign) by the list reader; infinities, NaNs and overflows do not read.
bool read_number(std::string_view token, double& v) {
  const char* p = token.data();
  const char* const end = p + token.size();
  if (*p == '+' && end - p > 1 && (p[1] == '.' || (p[1] >= '0' && p[1] <= '9'))) ++p;
  const char* q = *p == '-' ? p + 1 : p;
  if (q < end && (*q == '.' || (*q >= '0' && *q <= '9'))) {
    const auto r = std::from_chars(p, end, v);
    if (r.ec == std::errc() && r.ptr == end) return std::isfinite(v);
  }
  const fio::In_Item item[1] = {v};
  return fio::list_read(token, item) && std::isfinite(v);
}

// The heights, list-directed: values separated by blanks, commas and line ends, r*c for r
// copies of c, null values (two commas, or r*) left 0, a slash ending the read with the rest
// 0. The grid grows with the values actually read, so a file that declares more than it
// holds costs no more than it holds. False when a value does not read or the values run out
// before `count`.
bool read_heights(std::string_view text, std::size_t count, std::vector<double>& t) {
  t.clear();
  t.reserve(std::min(count, text.size() / 2 + 1));
  const char* p = text.data();
  const char* const end = p + text.size();
  bool after_value = false;  // a comma now only separates
  while (t.size() < count) {
    while (p < end && is_blank(*p)) ++p;
    if (p == end) return false;
    if (*p == ',') {
      ++p;
      if (!after_value) t.push_back(0.0);
      after_value = false;
      continue;
    }
    if (*p == '/') {
      t.resize(count, 0.0);
      return true;
    }
    const char* q = p;
    while (q < end && !is_blank(*q) && *q != ',' && *q != '/') ++q;
    std::string_view token(p, static_cast<std::size_t>(q - p));
    p = q;
    after_value = true;
    std::size_t repeat = 1;
    if (const std::size_t star = token.find('*'); star != std::string_view::npos) {
      if (star == 0) return false;
      std::size_t r = 0;
      for (char c : token.substr(0, star)) {
        if (c < '0' || c > '9') return false;
        r = std::min<std::size_t>(r * 10 + static_cast<std::size_t>(c - '0'), count);
      }
      if (r == 0) return false;
      repeat = r;
      token.remove_prefix(star + 1);
    }
    repeat = std::min(repeat, count - t.size());
    double v = 0;
    if (!token.empty() && !read_number(token, v)) return false;
    t.insert(t.end(), repeat, v);
  }
  return true;
}

// The roughness u is the root mean square of the slopes along the rows, and a pixel needs
// only the ratio of its slope to u, in which the step cancels: both are taken from height
// differences alone. These are differences of half heights (so none overflows), times the
// power of two that brings the largest near 1 (so no square overflows, and the small ones
// do not all underflow); u is kept in the same unit.
struct Relief_Unit {
  double scale = 1;  // multiplies a half-height difference
  double u = 1;      // root mean square of the scaled differences; 1 on flat ground
};

double half_step(const Topography_Grid& g, int row, int column) {  // column to column + 1
  return g.at(row, column + 1) / 2 - g.at(row, column) / 2;
}

Relief_Unit roughness(const Topography_Grid& g) {
  double largest = 0;
  for (int i = 1; i <= g.ny; ++i)
    for (int j = 1; j < g.nx; ++j) largest = std::max(largest, std::fabs(half_step(g, i, j)));
  Relief_Unit r;
  if (largest == 0) return r;
  // Kept within 2^+-1000 so that the factor itself is a normal number.
  r.scale = std::ldexp(1.0, -std::clamp(std::ilogb(largest), -1000, 1000));
  double sum = 0;
  for (int i = 1; i <= g.ny; ++i)
    for (int j = 1; j < g.nx; ++j) {
      const double d = half_step(g, i, j) * r.scale;
      sum += d * d;
    }
  r.u = std::sqrt(sum / (static_cast<double>(g.ny) * g.nx));
  return r;
}

// Brightness of the lit surface at grid row coordinate p, column coordinate q (1-based,
// inside the grid): the slope along the rows, blended toward the neighbouring cell on the
// pixel's side and between the two grid rows, over the roughness.
double relief_brightness(const Topography_Grid& g, double p, double q, double intensity,
                         const Relief_Unit& unit) {
  const int r = std::clamp(static_cast<int>(p), 1, g.ny - 1);
  const int c = std::clamp(static_cast<int>(q), 1, g.nx - 1);
  const double fr = p - r, fc = q - c;
  const double w = std::fabs(fc - 0.5);
  auto slope = [&](int row) {
    const double S = half_step(g, row, c);
    double D = S;
    if (fc > 0.5) {
      if (c + 1 < g.nx) D = half_step(g, row, c + 1);
    } else if (c > 1) {
      D = half_step(g, row, c - 1);
    }
    return (S * (1 - w) + D * w) * unit.scale;
  };
  // At most 2 sqrt(ny nx) in size; past a lift of 1 either way the brightness is clamped,
  // so a huge intensity is not multiplied out.
  const double lift = 0.5 * ((1 - fr) * slope(r) + fr * slope(r + 1)) / unit.u;
  if (lift != 0 && std::fabs(intensity) > 2 / std::fabs(lift))
    return (intensity > 0) == (lift > 0) ? 2.0 : 0.0;
  const double b = 1 + intensity * lift;
  return std::max(std::min(b, 2.0), 0.0);
}

// The first five lines of the file between two rules; lines that are not there show nothing.
void preview(const std::string& file) {
  con::write("(' ',/,' Here are the first 5 lines of the file with the topography:')");
  rule(62);
  fio::Text_In in;
  if (in.open(file)) {
    std::string_view line;
    for (int i = 0; i < 5 && in.next(line); ++i)
      con::write("(' ',A)", keys::trim_right(line.substr(0, 79)));
    in.close();
  }
  rule(62);
}

}  // namespace

bool read_topography_grid(const std::string& file, bool lonlat, Topography_Grid& grid,
                          std::string* trouble, double most_heights) {
  grid = Topography_Grid{};
  grid.lonlat = lonlat;
  auto refuse = [&](std::string why) {
    if (trouble) *trouble = std::move(why);
    grid.t = std::vector<double>();
    return false;
  };
  const std::string defective = "defective in structure or truncated.";
  fio::Text_In in;
  if (!in.open(file)) return refuse(defective);
  const std::string_view text = in.text();
  fio::List_Reader reader(text);
  double h[6];
  const fio::In_Item x_items[3] = {h[0], h[1], h[2]};
  const fio::In_Item y_items[3] = {h[3], h[4], h[5]};
  if (reader.read(x_items) != fio::List_Reader::Status::ok) return refuse(defective);
  if (reader.read(y_items) != fio::List_Reader::Status::ok) return refuse(defective);
  // The heights start on the record after the second header line.
  std::size_t start = 0;
  for (long r = 0; r < reader.record_number() && start <= text.size(); ++r) {
    const std::size_t nl = text.find('\n', start);
    start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
  }
  const std::string_view heights = start <= text.size() ? text.substr(start) : std::string_view();

  for (double v : h)
    if (!(std::fabs(v) < 1e300)) return refuse(defective);
  const double scale = lonlat ? 1.0 : mt::state().mt_meters_per_xy_unit;
  for (double& v : h) v *= scale;
  grid.west = h[0], grid.x_step = h[1], grid.east = h[2];
  grid.south = h[3], grid.y_step = h[4], grid.north = h[5];
  const double nx = line_count(grid.west, grid.x_step, grid.east);
  const double ny = line_count(grid.south, grid.y_step, grid.north);
  if (nx == 0 || ny == 0) return refuse(defective);
  // A well-formed grid is refused only where memory would run out (the values themselves
  // are counted as they are read, so a file that declares more than it holds costs no more
  // than it holds).
  const double most = most_heights > 0 ? most_heights : memory_heights();
  const std::string size = count_text(nx) + " x " + count_text(ny);
  constexpr double most_lines = std::numeric_limits<int>::max();
  if (nx > most_lines || ny > most_lines)
    return refuse("too large: " + size + " heights, more than " + count_text(most_lines) +
                  " in a row or a column.");
  if (nx * ny > most)
    return refuse("too large: " + size + " = " + count_text(nx * ny) + " heights, more than the " +
                  count_text(most) + " that memory holds.");
  grid.nx = static_cast<int>(nx);
  grid.ny = static_cast<int>(ny);
  if (lonlat)
    grid.lon_span = std::fabs(grid.east - 360 - grid.west) < 0.01
                        ? 360.0
                        : mp::DEast_Longitude(grid.east - grid.west);

  bool read = false;
  try {
    read = read_heights(heights, static_cast<std::size_t>(grid.nx) * grid.ny, grid.t);
  } catch (const std::bad_alloc&) {
    return refuse("too large: " + size + " = " + count_text(nx * ny) +
                  " heights, more than memory could hold.");
  }
  return read ? true : refuse(defective);
}

void DAsk_Mosaic_Method(bool layered, int& method, int& rows, int& columns) {
  if (layered) {
    method = 1;
    con::write(
        "(' ',/,' NOTE: When additional mosaics are layered,',/,"
        "'       you are not allowed to choose the bitmap format,',/,"
        "'       because this would completely hide the first mosaic.',/,' ')");
    return;
  }
  const ai::State& a = ai::state();
  if (!a.ai_using_color) {
    method = 1;
    return;
  }
  con::write("(' ')");
  rule(59);
  con::write("(' Which method should be used to create this mosaic?')");
  con::write("('    1 = group of opaque colored polygons using ',I2,' AI colors')", 12);
  con::write("('    2 = bitmap (choice of 4 spectra, optional shaded relief)')");
  rule(59);
  for (;;) {
    method = con::DPrompt_Integer("Which method should be used", method);
    if (method == 1 || method == 2) break;
    con::write("(' ERROR: Please enter 1 or 2.')");
  }
  if (method != 2) return;
  columns = static_cast<int>(a.ai_window_right - a.ai_window_left);
  rows = static_cast<int>(a.ai_window_top - a.ai_window_bottom);
  // The raster's header holds each extent in five digits, and the value grid with the bitmap
  // takes 12 bytes a pixel: beyond these a size is asked again.
  constexpr int most_extent = 99999;
  constexpr long long most_pixels = 268435456;
  for (;;) {
    columns = con::DPrompt_Integer("How many columns of pixels in bitmap?", columns);
    if (columns < 2)
      con::write("(' ERROR: Bitmap_width must be >= 2')");
    else if (columns > most_extent)
      con::write("(' ERROR: Bitmap_width must be <= ',I0)", most_extent);
    else
      break;
  }
  const int most_rows = static_cast<int>(std::min<long long>(most_extent, most_pixels / columns));
  for (;;) {
    rows = con::DPrompt_Integer("How many rows    of pixels in bitmap?", rows);
    if (rows < 2)
      con::write("(' ERROR: Bitmap_height must be >= 2')");
    else if (rows > most_rows)
      con::write("(' ERROR: Bitmap_height must be <= ',I0,' for ',I0,' columns')", most_rows, columns);
    else
      break;
  }
}

void DBumpy_Bitmap(int rows, int columns, std::span<const unsigned char> defined,
                   std::span<const double> values, double value_min, double value_max,
                   int& mode, double& contour_interval, double& midspectrum_value,
                   bool& low_is_blue, double& blue_value, double& red_value,
                   bool& shaded_relief, std::string_view grd_folder, std::string& grd_file,
                   double& intensity) {
  const ai::State& a = ai::state();
  if (!a.ai_using_color) ai::fatal(" ERROR: Called DBumpy_Bitmap for a black/white graphic.");
  const std::size_t pixels =
      static_cast<std::size_t>(std::max(rows, 0)) * static_cast<std::size_t>(std::max(columns, 0));
  if (values.size() < pixels || defined.size() < pixels)
    ai::fatal(" ERROR: The value grid is smaller than rows x columns in DBumpy_Bitmap.");

  // ---- dialogue ----
  for (;;) {
    con::write("(' How shall the bitmap be colored?')");
    con::write("('     mode 0: Munsell: smooth spectrum (but values of 0 not colored)')");
    con::write("('     mode 1: Munsell: smooth spectrum (with values of 0 colored normally)')");
    con::write("('     mode 2: Kansas: 44-color scale of atlas-type colors')");
    con::write("('     mode 3: UNAVCO: 20-color absolute scale (only for topography in m)')");
    con::write("('     mode 4: AI: ',I2,'-color discrete scale, based on contour interval')", 12);
    rule(72);
    mode = con::DPrompt_Integer("Which coloring mode?", mode);
    if (mode >= 0 && mode <= 4) break;
    con::write("(' ',/,' ERROR: Select mode index from list!')");
  }
  blue_value = value_min;
  red_value = value_max;
  if (mode <= 2) {
    for (;;) {
      blue_value =
          con::DPrompt_Real("What (low?) value anchors the blue end of the spectrum?", blue_value);
      red_value =
          con::DPrompt_Real("What (high?) value anchors the red end of the spectrum?", red_value);
      if (blue_value != red_value) break;
      con::write("(' ',/,' ERROR: Red value must differ from blue value!')");
    }
  } else if (mode == 4) {
    if (contour_interval == 0) {
      contour_interval = twelfth_of_range(value_min, value_max);
      midspectrum_value = midpoint(value_min, value_max);
    }
    for (;;) {
      contour_interval = con::DPrompt_Real("What contour interval do you wish?", contour_interval);
      if (contour_interval > 0) break;
      con::write("(' ',/,' ERROR: Contour interval must be positive!')");
      contour_interval = twelfth_of_range(value_min, value_max);
    }
    midspectrum_value = con::DPrompt_Real("What value should fall at mid-spectrum?", midspectrum_value);
    low_is_blue = con::DPrompt_Logical("Should low values be colored blue (versus red)?", low_is_blue);
  }
  shaded_relief = con::DPrompt_Logical("Do you want shaded relief?", shaded_relief);

  Topography_Grid grid;
  Relief_Unit u;
  State& s = state();
  if (shaded_relief) {
    for (;;) {
      grd_file = con::DPrompt_String("Which .grd file has the topography (DEM)?", grd_file);
      std::string full = std::string(keys::trim_right(grd_folder)) +
                         std::string(keys::trim_right(grd_file));
      if (full.size() > 132) full.resize(132);
      preview(full);
      const bool lonlat = con::DPrompt_Logical("Is this grid defined in (lon,lat) coordinates?", true);
      std::string trouble;
      if (read_topography_grid(full, lonlat, grid, &trouble)) break;
      con::write("(' ERROR: ',A,' ',A)", keys::trim_right(grd_file), trouble);
      con::DPause_for_Enter();
      grid = Topography_Grid{};
      con::prompt_state().mt_flashby = false;
    }
    intensity = con::DPrompt_Real("Relative intensity of oblique lighting?", intensity);
    u = roughness(grid);
  } else {
    s.mt_shingled_brightness =
        con::DPrompt_Logical("Do you want shingled brightness?", s.mt_shingled_brightness);
  }

  // ---- raster ----
  con::write("(' Working on bitmap....')");
  const double left = a.ai_window_left, right = a.ai_window_right;
  const double bottom = a.ai_window_bottom, top = a.ai_window_top;
  ai::Bitmap bitmap(rows, columns);
  const ai::color_record& bg = a.ai_background;
  const unsigned char empty = a.ai_black_background ? 0 : 255;
  for (int j = 1; j <= rows; ++j) {
    for (int k = 1; k <= columns; ++k) {
      const std::size_t at = static_cast<std::size_t>(j - 1) * columns + (k - 1);
      const bool has_value = defined[at] != 0;
      const double v = has_value ? values[at] : 0.0;
      double b = 1;
      bool in_grid = false;
      if (shaded_relief) {
        const double x = left + (right - left) * (k - 0.5) / columns;
        const double y = top + (bottom - top) * (j - 0.5) / rows;
        double X, Y, p = 0, q = 0;
        mp::DL2_To_L3(x, y, X, Y);
        if (grid.lonlat) {
          bool ok = false;
          mp::uvec point;
          mp::DL3_To_L45(X, Y, ok, point);
          if (ok) {
            double lon, lat;
            mp::DL45_To_L7(point, lon, lat);
            const double east_of_west = mp::DEast_Longitude(lon - grid.west);
            if (grid.south <= lat && lat <= grid.north && east_of_west <= grid.lon_span) {
              in_grid = true;
              p = (grid.north - lat) / grid.y_step + 1;
              q = east_of_west / grid.x_step + 1;
            }
          }
        } else if (grid.west <= X && X <= grid.east && grid.south <= Y && Y <= grid.north) {
          in_grid = true;
          p = (grid.north - Y) / grid.y_step + 1;
          q = (X - grid.west) / grid.x_step + 1;
        }
        if (in_grid) b = relief_brightness(grid, p, q, intensity, u);
      } else if (s.mt_shingled_brightness) {
        b = 0.8 + 0.8 * (v - std::trunc(v));
      }

      rgb_bytes c;
      if (has_value) {
        if (mode == 0 && v == 0) {
          c = {static_cast<unsigned char>(bg.r), static_cast<unsigned char>(bg.g),
               static_cast<unsigned char>(bg.b)};
        } else if (mode <= 1) {
          c = DRGB_Munsell(keys::color_fraction(v, blue_value, red_value), b);
        } else if (mode == 2) {
          c = DRGB_Kansas(keys::color_fraction(v, blue_value, red_value), b);
        } else if (mode == 3) {
          c = DRGB_UNAVCO(v, b);
        } else {
          c = DRGB_AI(v, contour_interval, midspectrum_value, low_is_blue, b);
        }
      } else if (in_grid) {
        const auto g = static_cast<unsigned char>(std::clamp(std::trunc(127.5 * b), 0.0, 255.0));
        c = {g, g, g};
      } else {
        c = {empty, empty, empty};
      }
      bitmap.set(j, k, c[0], c[1], c[2]);
    }
    con::write("('+Working on bitmap....',I6,' rows done')", j);
  }
  con::write("('+Working on bitmap....Writing to .ai  ')");
  ai::DBitmap_on_L1(bitmap, left, right, bottom, top);
}

}  // namespace fp
