// The graphics section: one map per class of residual, each an .ai page with the
// residual-velocity layer, the optional overlays (basemap, grid outline, volcanoes,
// fault traces), the furniture and the titles. vs::Graphics_Section (sections.h) runs it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "projection/mp.h"

namespace vs {

// ---- graphics-section state --------------------------------------------------------------
// Shared by the driver and its layers; the answers kept here are the defaults of the next map.
struct Map_Record {
  double dip_tick_size = 6.0;  // points; kept from map to map
  double right_used = 0.0;     // right-legend height already taken by keys (per map)
  double bottom_used = 0.0;    // bottom-legend width already taken (per map)
  int title_count = 0;         // entries of title_options in use (per map)
};

struct Graphics_State {
  Map_Record map;
  std::array<std::string, 20> title_options;  // entries 0 .. title_count-1, trimmed

  double projection_ma = 10.0;   // span over which residual velocities are drawn, Ma
  double benchmark_points = 4.0;
  double volcano_points = 7.0;
  int graticule_minutes = 60;
  int mesh_km = 100;
  std::string dig_name, feg_name, fault_name;  // last file names (trimmed)
  std::string volcano_name = "Volcanoes.dat";
  bool include_dig_titles = false;
  int title_method = 1;
  std::string user_title_1, user_title_2;
  bool use_run_names = false;  // take grid and fault files from the parameter file
  bool some_xy = false;        // the page set-up declared (x,y) data

  std::string class_digit;  // "1", "2" or "3"
  std::string ai_name;      // suggested output name of the map
  std::string open_map;     // the .ai file of the page now open ("" when none)
  std::vector<std::string> maps_done;  // the maps completed so far
};

Graphics_State& graphics();
void reset_graphics();  // back to the start values (tests)

// ---- driver (graphics_driver.cpp) ----------------------------------------------------------
// The page set-up of one map, repeated until it sets a map projection (code 0 is refused:
// the velocity layer draws on the sphere). Leaves the page open and open_map set.
void Set_Up_Map_Page();
// After a stop inside the section: an open page's .ai file is unfinished; it is closed and
// deleted, and the screen says so. Does nothing when no page is open.
void Abandon_Open_Page();
// The same from a signal handler, with nothing that allocates or takes a lock: the .ai file
// of a page not yet closed complete is unlinked (still open) and the screen told.
void Remove_Open_Map_Now();

// ---- titles and legend side (graphics_titles.cpp) -----------------------------------------
void Add_Title_Option(std::string_view text);
void Choose_Legend_Side(bool& use_bottom, bool& use_right);
void Title_Step();

// ---- residual-velocity layer (graphics_velocity.cpp) --------------------------------------
void Velocity_Layer(int k);

// ---- basemap, grid outline, volcanoes (graphics_overlays.cpp) -----------------------------
void Dig_Type(std::string_view file, int unit, bool& lonlat, bool& has_titles);
[[noreturn]] void Missing_File_Stop();
[[noreturn]] void Missing_File_Stop(std::string_view file);
[[noreturn]] void Fault_Elements_Stop();
void Basemap_Layer();
void Grid_Outline_Layer();
void Volcano_Layer();
// Where the outline copy of a grid goes: outline_of_<name>.dig, next to the grid file when
// its name has a folder part.
std::string Outline_File_Name(std::string_view feg_file);

// ---- fault traces (graphics_faults.cpp) -----------------------------------------------------
void Fault_Layer();
int Plot_Fault_Traces();  // returns the number of traces drawn
void Fault_Key_Right(double& right_used, double size);
void Fault_Key_Bottom();

// ---- small helpers shared by the layers ----------------------------------------------------
std::string_view trim_blanks(std::string_view s);  // leading and trailing blanks cut
// Two numbers read in free form from one line (blanks or a comma between them).
bool read_two_numbers(std::string_view line, double& a, double& b);
void layer_beep();  // the tone that ends a layer
// A symbol size in points, asked again while it is beyond any page (1000 points): larger
// sizes cannot be drawn and overflow on their way to the sphere. `what` names the symbols.
double Ask_Symbol_Points(const char* question, double dflt, double fallback, std::string_view what);
// The screen's word on an overlay file that gave nothing to draw; the map goes on without it.
void nothing_drawn(std::string_view file, std::string_view why);

}  // namespace vs
