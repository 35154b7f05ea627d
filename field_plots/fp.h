// Field plots: colour scales for values, the colour-bar and spectrum keys, the shaded-relief
// bitmap maker with its topography grid, and (further down) contouring of finite-element
// fields and the element search they use.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Element search and contouring: their declarations and state type.
#include "field_plots/fp_contour.h"


namespace fp {

// ---- module state ----------------------------------------------------------------------
// Every field of the field-plots module, grouped by the topic that writes it.
struct State {
  // shaded-relief bitmaps: the answer to "Do you want shingled brightness?", kept from call
  // to call; the bitmap maker and the spectrum keys read it.
  bool mt_shingled_brightness = false;

  // contouring and element search (fp_contour.h); fp::contour_state() is this member.
  Contour_State contour;
};

State& state();
// Back to the state at program start (for tests).
void reset();

// ---- colour scales (colors.cpp) ----------------------------------------------------------
// A raster colour: R, G, B, each 0..255.
using rgb_bytes = std::array<unsigned char, 3>;

// brightness: 0 black, 1 the scale colour, 2 white (clamped to [0, 2]).
// fraction: 0 the low (blue) end, 1 the high (red) end (clamped to [0, 1]).
rgb_bytes DRGB_Munsell(double fraction, double brightness);  // smooth spectrum, 10 anchors
rgb_bytes DRGB_Kansas(double fraction, double brightness);   // 44 atlas colours
rgb_bytes DRGB_UNAVCO(double value, double brightness);      // 20 colours fixed to metres
// The page writer's 12-colour scale in bands of contour_interval (> 0, else fatal).
rgb_bytes DRGB_AI(double value, double contour_interval, double midspectrum_value,
                  bool low_is_blue, double brightness);

// Entry 0..13 of ai::ai_color_table for the band holding `value` (a value on a level belongs
// to the band above it); 0 and 13 lie beyond the two ends of the scale. Interval > 0.
int ai_band_index(double value, double contour_interval, double midspectrum_value,
                  bool low_is_blue);

// The band colour of `value` as the current fill (grey patterns Gray1..Gray12 in black and
// white); a value on a level warns and fills "foreground".
void DSet_Fill_by_Value(double value, double contour_interval, double midspectrum_value,
                        bool low_is_blue);
// The stroke for a contour line at level `value`: "white_____" when both bands beside it
// lie beyond the scale's gray______ end, else "black_____".
void DSet_Stroke_by_Value(double value, double contour_interval, double midspectrum_value,
                          bool low_is_blue);

// ---- colour-bar keys (legends.cpp) -----------------------------------------------------------
// A bar of one box per contour band from low_value to high_value, with level lines, an
// outline, labels and the units, in the legend space reserved right of / below the map
// window. Leaves the fill and stroke "foreground" and the line style solid, 1 point.
void DBar_in_RightLegend(double low_value, double high_value, double contour_interval,
                         double midspectrum_value, bool low_is_blue, std::string_view units);
void DBar_in_BottomLegend(double low_value, double high_value, double contour_interval,
                          double midspectrum_value, bool low_is_blue, std::string_view units);

// ---- spectrum keys (spectrum.cpp) ------------------------------------------------------------
// x (> 0, else fatal) rounded to one significant digit.
double DRound(double x);
// A raster bar of the colours from low_value to high_value, ticked and labelled.
// mode: 0 Munsell with a "background" line at value 0, 1 (and any other mode) Munsell,
// 2 Kansas, 3 UNAVCO (metres), 4 the 12-colour scale (contour_interval, or the rounded
// eighth of the range when absent or 0), 101 white to black, 102 black to white.
// blue_value and red_value are the values at the two ends of the colour range.
void DSpectrum_in_BottomLegend(double low_value, double high_value, std::string_view units,
                               int mode, double blue_value, double red_value,
                               bool shaded_relief, std::optional<double> contour_interval,
                               double midspectrum_value, bool low_is_blue);
void DSpectrum_in_RightLegend(double low_value, double high_value, std::string_view units,
                              int mode, double blue_value, double red_value,
                              bool shaded_relief, std::optional<double> contour_interval,
                              double midspectrum_value, bool low_is_blue);

// ---- shaded-relief bitmaps (bitmap.cpp) ------------------------------------------------------
// Asks whether a mosaic is drawn as polygons (method 1) or as a bitmap (method 2, with its
// size in pixels); polygons without asking when `layered` or in black and white.
void DAsk_Mosaic_Method(bool layered, int& method, int& rows, int& columns);

// Colours a rows x columns grid of values (row 1 at the top, stored row by row; a pixel
// whose `defined` entry is 0 has no value) as asked in dialogue, optionally shaded by a
// topography grid, and places the raster over the map window. The arguments passed by
// reference are the questions' defaults and carry the answers back; blue_value and
// red_value are set to the ends of the colour range.
void DBumpy_Bitmap(int rows, int columns, std::span<const unsigned char> defined,
                   std::span<const double> values, double value_min, double value_max,
                   int& mode, double& contour_interval, double& midspectrum_value,
                   bool& low_is_blue, double& blue_value, double& red_value,
                   bool& shaded_relief, std::string_view grd_folder, std::string& grd_file,
                   double& intensity);

// A topography grid as read from its file: the header's first and last coordinate and step
// along x (longitude, or map-plane metres) and y (latitude, or metres), and ny x nx heights
// stored row by row from the northern (top) row, each row from west to east.
struct Topography_Grid {
  bool lonlat = true;
  double west = 0, x_step = 1, east = 0;    // x of the first column, step, x of the last
  double south = 0, y_step = 1, north = 0;  // y of the bottom row, step, y of the top
  double lon_span = 0;                      // longitude grids: 360 when global
  int nx = 0, ny = 0;
  std::vector<double> t;
  double at(int row, int column) const {  // 1-based
    return t[static_cast<std::size_t>(row - 1) * nx + (column - 1)];
  }
};
// Reads a topography file (free-format numbers: x header, y header, then the heights); a
// map-plane grid's coordinates are scaled by mt_meters_per_xy_unit. False when the file
// cannot be read, a header step is not positive, fewer than 2 x 2 values are declared or
// the values run out ("defective in structure or truncated."), or when the grid declares
// more heights than `most_heights` (0: as many as this machine's memory could hold) or
// memory runs out ("too large: " with the counts); `trouble`, when given, gets that text.
bool read_topography_grid(const std::string& file, bool lonlat, Topography_Grid& grid,
                          std::string* trouble = nullptr, double most_heights = 0);

}  // namespace fp
