// Map tools: the page and projection set-up dialogue with its settings file
// Map_Tools.ini, and the map furniture and overlays drawn on a page set up by it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "projection/mp.h"

namespace mt {

// ---- settings of the set-up dialogue -------------------------------------------------------
// The 31 settings of the dialogue, in the order of the file's lines, with the values a
// missing file gives.
struct Map_Settings {
  int unit_choice = 2;  // page unit: 1 millimeters, 2 inches, 3 points
  double paper_width_points = 792;
  double paper_height_points = 612;
  bool black = false;  // white marks on a black background
  double top_margin_points = 88;
  double left_margin_points = 15;
  double right_margin_points = 18;
  double bottom_margin_points = 18;
  bool plan_toptitles = true;
  bool plan_rightlegend = false;
  bool plan_bottomlegend = true;
  bool using_color = true;
  std::string model_name = "AI7Frame.ai";  // template, at most 80 characters
  std::string new_name = "map.ai";         // output, at most 80 characters
  double scale_denominator = 1.534E8;
  bool default_xy = true;  // all data (lon,lat); false: some or all flat-Earth (x,y)
  int xy_choice = 1;       // 1 m, 2 cm, 3 km, 4 statute miles, 5 nautical miles, 6 feet
  double x_center_meters = 0;
  double y_center_meters = 0;
  double xy_wrt_page_radians = 0;
  int projection_choice = 1;  // 0 none, 1..10 as DProjection_Name
  double radius_meters = 6371000;
  double lon = 180;
  double lat = 0;
  double belt_azimuth_radians = 1.5707963267949;
  double cone_lon = 0;
  double cone_lat = 90;
  double standard_parallel_gap_radians = .5235987755982989;
  double x_projpoint_meters = 0;
  double y_projpoint_meters = 0;
  double y_azimuth_radians = 0;
};

// ---- module state ----------------------------------------------------------------------
// Every field of the map-tools module, grouped by the topic that writes it.
struct State {
  // set-up dialogue: metres per unit of digitised (x,y) data, set when (x,y) data are
  // declared and kept from map to map; the basemap plotter reads it.
  double mt_meters_per_xy_unit = 1.0;
  // set-up dialogue: the settings the last completed dialogue carried out (the driver
  // reads what it set up here, not from the file), and whether Map_Tools.ini could not
  // take them, in which case the next dialogue of the run starts from them.
  Map_Settings mt_settings;
  bool mt_settings_unsaved = false;
  // set-up dialogue: files a new map may not be written over, besides Map_Tools.ini and
  // the model template: the caller lists those its run reads or writes (its maps too).
  std::vector<std::string> mt_run_files;
};

State& state();
// Back to the state at program start (for tests).
void reset();

// ---- page and projection set-up dialogue ----------------------------------------------
// Sets up one map: settings from Map_Tools.ini (or defaults), the page and projection
// summaries with their questions, then Select_Paper, Set_Background, DDefine_Margins,
// DBegin_Page, DSet_Zoom and, for codes 1 to 10, the projection; last it rewrites
// Map_Tools.ini. `path` is a folder put in front of the new file's name (blank: none);
// *some_xy, when given, is true when the accepted settings declare some (x,y) data.
void DPrompter(bool xy_allowed, bool lonlat_allowed, std::string_view path = {},
               bool* some_xy = nullptr);

// True when the two names name one file: the same file on disk (through links, or hard
// links) or, for a file not made yet, the same path once its folders and links are resolved.
bool same_file(const std::string& a, const std::string& b);

// The name of projection code 0 to 10, blank-padded to 43 characters; any other code
// leaves `name` as it was.
void DProjection_Name(int code, std::string& name);

// ---- Map_Tools.ini -----------------------------------------------------------------------
// Largest scale denominator and the range of planet radii (metres) the dialogue accepts:
// beyond them the map-plane arithmetic of the projections would overflow.
inline constexpr double largest_scale_denominator = 1.0E12;
inline constexpr double smallest_radius_meters = 1.0, largest_radius_meters = 1.0E12;
// Range of paper sides (points) the dialogue takes: a smaller page leaves no map, and the
// page writer's six-character coordinates hold at most 9999.9.
inline constexpr double smallest_paper_points = 144.0, largest_paper_points = 9999.9;

// Largest gap between the standard parallels the dialogue takes, in degrees.
inline constexpr double largest_gap_degrees = 90.0;

enum class Ini_Read { ok, absent, bad };
// Reads the settings file. absent: no such file, `s` untouched. bad: a line missing or
// unreadable, or a value the dialogue would not take (it would stop the run later); `s` is
// then partly overwritten and *why, when given, names the line and what is wrong with it.
Ini_Read read_settings(const std::string& file, Map_Settings& s, std::string* why = nullptr);
// Writes the 31 lines (CR LF), replacing the file whole. A value that its field cannot
// hold is written so that read_settings still reads it. A file that cannot be created is
// reported on the screen; one that cannot be written completely (a full disk) is removed
// with a warning rather than left half written (a link or a device is only warned about).
// False when the file does not hold the settings.
bool write_settings(const std::string& file, const Map_Settings& s);

// ---- graticule and map-frame ticks (graticule.cpp) ----------------------------------------
// Parallels and meridians every `minutes` of arc (>= 1) with a cross over each pole, on a
// projected map, in one group.
void DGraticule(int minutes);
// Frame round the map window, ticked and labelled (degrees and minutes) where the border
// crosses whole multiples of `minutes` in longitude (bottom, top) or latitude (left, right).
void DFrame_Ticks_LonLat(int minutes);
// The same for a plain (x,y) map, every `km` kilometres of the map plane.
void DFrame_Ticks_km(int km);

// ---- wire mesh, legend frames, top titles (legends.cpp) -----------------------------------
// Lines of constant x and y every `kilometers` km over a plain map (level 3, style in force).
void DWire_Mesh(int kilometers);
// Page rectangles (points) of the bottom and right legend spaces; no reservation check.
void DBottomLegend_Frame(double& x1, double& x2, double& y1, double& y2);
void DRightLegend_Frame(double& x1, double& x2, double& y1, double& y2);
// Two title lines centred over the map window in the reserved top band; blank lines are
// skipped. Trailing blanks are dropped.
void DTop_Titles(std::string_view line1, std::string_view line2);

// ---- digitised basemap (dig.cpp) ------------------------------------------------------------
// Draws the .dig file `file` (trailing blanks dropped) on level 3 (x,y in the set-up's length
// unit, scaled by mt_meters_per_xy_unit) or 7 (lon, lat). title_method 0 draws the polylines
// (closed and filled when `fill`); 1 writes their titles upright at each polyline's centre,
// 2 along its first segment. success is false only when the file cannot be opened. `unit`
// is the caller's channel number, kept for the call's shape. *points, when given, gets the
// number of coordinate lines read as points. A stroked polyline too long for one path is
// drawn in several, each from the last point of the one before.
void DPlot_Dig(int level, std::string_view file, bool fill, int unit, bool& success,
               int title_method = 0, bool trace_rind = false, int* points = nullptr);

// ---- fault dip ticks (dipticks.cpp) --------------------------------------------------------
// style: D box, N tick, T open triangle, P/S filled triangle, L/R strike-slip hooks.
// Plane: level 1..3, azimuth counter-clockwise from +x; size and offset in points.
void DDipTick_in_Plane(int level, double x, double y, double azimuth, char style, double size,
                       double offset);
// Sphere (level-5 paths): azimuth clockwise from north. A blank style draws nothing; an
// unknown one is reported and skipped.
void DDipTick_on_Sphere(const mp::uvec& point, double azimuth, char style, double size,
                        double offset);

// ---- vector arrows (vectors.cpp) -----------------------------------------------------------
// Straight arrow from tail (x1,y1) to tip (x2,y2) on level 1, 2 or 3, in its own group.
void DVector_in_Plane(int level, double x1, double y1, double x2, double y2);
// Great-circle arrow; kind 1 short arc, 2 long arc, 3/4 a full turn first (tail tick).
void DVector_on_Sphere(const mp::uvec& from, const mp::uvec& to, int kind);
// Arrow at `point` for the velocity (v_south, v_east) times `scale` (to metres on the
// ground), times DInverse_Scale_Factor(point) when use_map_factor. Zero draws nothing.
void DVelocity_on_Sphere(const mp::uvec& point, double v_south, double v_east, double scale,
                         bool use_map_factor);

// ---- strain and stress symbols (symbols.cpp) -----------------------------------------------
// mode012: 0 all one size, 1 linear (M = ref gives `size` points), 2 square-root scaling.
// Plane tensors: axis 1 = x, 2 = y; sphere tensors: axis 1 = south, 2 = east.
void DStrain_in_Plane(int level, double x, double y, double e11, double e12, double e22,
                      double ref_e3_minus_e1_SI, double size, int mode012);
void DStrain_on_Sphere(const mp::uvec& point, double e11, double e12, double e22,
                       double ref_e3_minus_e1_SI, double size, int mode012);
void DStress_in_Plane(int level, double x, double y, double s11, double s12, double s22,
                      double pressure, double ref, double size);
// azimuth: of the s1 axis, radians clockwise from north; s2 acts a right angle clockwise.
void DStress_on_Sphere(const mp::uvec& point, double azimuth, double s1, double s2,
                       double pressure, double ref, double size);
// Principal values a1 <= a2 of the symmetric tensor (a11, a12; a12, a22) and the angle E
// (-pi, pi] of the a1 axis, counter-clockwise from axis 1 toward axis 2.
void principal_axes(double a11, double a12, double a22, double& a1, double& a2, double& E);

}  // namespace mt
