// The Illustrator page writer: page set-up and page state, the model template and the
// framing of each .ai page, the shared path store with the level-1/2 path routines, the
// output of paths, colours, line styles, groups, compound paths, joins, text and RGB
// rasters. Level-2 paths are clipped to the map window by window_clip.cpp; the plane
// geometry it uses is in curves.h.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fortran_io/fio.h"

namespace ai {

// ---- constants ------------------------------------------------------------------------
constexpr int ai_max_paths = 100;    // slots of the path store, numbered 1..100
constexpr int ai_longest = 100000;   // segments of one written piece of a stroke carried on
// Most segments one stored path may hold: a filled outline cannot be carried on in further
// paths without changing what it fills, so it may grow to about where memory runs out.
constexpr int ai_segment_limit_default = 1 << 26;
constexpr int ai_max_line = 200;     // template lines and text buffers
constexpr double ai_font_points = 10.0;
constexpr double ai_rightlegend_width = 72.0;
constexpr double ai_bottomlegend_height = 50.0;
constexpr double ai_toptitles_height = 28.0;

// ---- colours --------------------------------------------------------------------------
// A colour name is exactly 10 characters, padded with underscores ("red_______"); a grey
// pattern name is "Gray" with its band number, blank-padded to 10 ("Gray5     ").
using color_name = std::string;

struct color_record {
  color_name name;
  double c = 0, m = 0, y = 0, k = 0;  // process-colour fractions 0..1
  int r = 0, g = 0, b = 0;            // 0..255, for the raster makers
};

// Rows 0..15: off_white_, magenta___, red_______, brick_____, brown_____, bronze____,
// yellow____, yellowgree, green_____, blue_green, sky_blue__, mid_blue__, dark_blue_,
// gray______, black_____, white_____ (fractions hold the single-precision values).
extern const std::array<color_record, 16> ai_color_table;

// ---- path store -----------------------------------------------------------------------
// Levels 1..7 (1, 2 page points; 3 map plane; 4, 5 unit vectors; 6 colatitude/longitude;
// 7 longitude/latitude). Levels 1-3: a line is (x, y, 0, 0, 0, 0), a cubic Bezier (curved)
// (x1, y1, x2, y2, x3, y3). Levels 4-7: a great-circle arc holds its end point in values
// 0-2 (levels 6, 7: 0-1), a small-circle arc (curved) its pole there and its end in 3-5
// (levels 6, 7: 2-3). Record 0 of every path is its start point.
using segment_record = std::array<double, 6>;

// ---- page state -----------------------------------------------------------------------
// Holds the new .ai file. The last line written is held back until the next one arrives,
// so that an empty group's or compound path's opening line can be taken back.
struct Ai_File {
  std::unique_ptr<fio::Text_Out> out;
  std::string held;
  bool holding = false;
};

struct State {
  int ai_segment_limit = ai_segment_limit_default;  // (a test lowers it)
  // set-up (Select_Paper, Set_Background, DDefine_Margins)
  bool ai_paper_selected = false;
  double ai_paper_width = 792.0, ai_paper_height = 612.0;
  bool ai_background_set = false;
  bool ai_black_background = false;
  color_record ai_foreground, ai_background;  // named "foreground" / "background"
  bool ai_margins_defined = false;
  double ai_page_left = 14.0, ai_page_right = 781.0, ai_page_bottom = 14.0, ai_page_top = 596.0;

  // set when a page is begun
  bool ai_using_color = true;
  bool ai_toptitles_reserved = false, ai_rightlegend_reserved = false,
       ai_bottomlegend_reserved = false;
  double ai_window_left = 14.0, ai_window_right = 781.0, ai_window_bottom = 14.0,
         ai_window_top = 596.0;
  double ai_window_center_x = 397.5, ai_window_center_y = 305.0;
  int ai_template_version = 4;
  bool ai_page_open = false;

  // style in force
  color_name ai_fill_name = "undefined_";
  bool ai_fill_is_pattern = false;
  std::array<double, 4> ai_custom_cmyk{};
  color_name ai_stroke_name = "foreground";
  double ai_line_width = 1.0;
  bool ai_dashed = false;
  double ai_dash_on = 4.0, ai_dash_off = 4.0;

  // written-style record: what the .ai file already holds (reset by DBegin_Page)
  double ai_width_written = 1.0;
  bool ai_dashed_written = false;
  double ai_dash_on_written = 4.0, ai_dash_off_written = 4.0;
  color_name ai_stroke_written = "undefined_";
  color_name ai_fill_written = "undefined_";
  bool ai_fill_written_is_pattern = false;

  // groups and compound paths
  int ai_group_depth = 0;
  bool ai_group_empty = false;     // the last line written is an innermost group's "u"
  int ai_compound_depth = 0;
  bool ai_compound_empty = false;  // the last line written is an innermost "*u"

  // path store; slot and level arrays are indexed from 1 (entry 0 unused)
  int ai_path_count = 0;                            // slots in use, the open one included
  std::array<int, 8> ai_level_count{};              // [level 1..7] slots in use per level
  std::array<int, ai_max_paths + 1> ai_path_level{};  // 0 free, 1..7, -1 a clipper's work slot
  bool ai_path_open = false;
  int ai_open_level = 0;
  int ai_open_slot = 0;
  double ai_last_x = -9999.0, ai_last_y = -9999.0;  // current point of an open level-1/2 path
  std::array<int, ai_max_paths + 1> ai_path_length{};
  // [slot][record 0..length]; storage grows per slot on first use and is kept for reuse.
  // Write records with put_record / append_segment; read them directly.
  std::array<std::vector<segment_record>, ai_max_paths + 1> ai_path_data;
  std::array<std::vector<unsigned char>, ai_max_paths + 1> ai_segment_curved;  // [slot][k]
  std::array<bool, ai_max_paths + 1> ai_path_closed{}, ai_path_stroked{}, ai_path_filled{};

  // files
  std::string ai_template_name;  // the model template held open between pages
  fio::Text_In ai_template;
  Ai_File ai_file;               // the new .ai file, open while a page is open
  // Its name from creation until it is closed complete; after a stop it names the
  // unfinished file, so that the caller can remove it.
  std::string ai_new_file_name;
};

State& state();
// Back to the state before any call (closes the files). For tests and a fresh run.
void reset();
// Closes the .ai file (keeping what was written) and the template; for a stop of the run.
// ai_new_file_name keeps naming an unfinished file.
void close_files();

// Writes the message (one screen record, carriage control included) and calls
// con::Traceback, which throws con::Stop.
[[noreturn]] void fatal(std::string_view message);

// ---- page set-up (page.cpp) ------------------------------------------------------------
void Select_Paper(double paper_width, double paper_height);
void Set_Background(bool black);
void DDefine_Margins(double top, double left, double right, double bottom);
// The message DDefine_Margins stops with for these margins on this paper, or an empty
// text when it takes them.
std::string_view margins_refusal(double paper_width, double paper_height, double top, double left,
                                 double right, double bottom);
// Why a page of this paper, these margins and these reserved spaces could not hold a map:
// the message a page set-up (Select_Paper, DDefine_Margins, DBegin_Page) or the first path
// clipped to its map window would stop with. Empty when the page leaves a map window.
std::string page_refusal(double paper_width, double paper_height, double top, double left,
                         double right, double bottom, bool plan_toptitles, bool plan_rightlegend,
                         bool plan_bottomlegend);

// ---- template and framing (frame.cpp) -----------------------------------------------------
void DBegin_Page(std::string_view model_file, bool& model_ok, std::string_view new_file,
                 bool& new_ok, bool using_color, bool plan_toptitles, bool plan_rightlegend,
                 bool plan_bottomlegend);
void DEnd_Page();
// The map window (left, right, bottom, top) that DBegin_Page derives from a page box and the
// spaces reserved round it.
std::array<double, 4> map_window(double page_left, double page_right, double page_bottom, double page_top,
                                 bool plan_toptitles, bool plan_rightlegend, bool plan_bottomlegend);
void DAI_Pack_Ints_Left(std::string_view prefix, int prefix_length, double a,
                        std::optional<double> b = {}, std::optional<double> c = {},
                        std::optional<double> d = {});

// ---- low-level .ai output (output.cpp) ------------------------------------------------------
// One line of the page body: trailing blanks dropped, CR LF added; clears ai_group_empty
// and ai_compound_empty. Every writer of the .ai file goes through these.
void write_record(std::string_view line);
// Formatted lines of the page body. A number too wide for its field would be written as
// asterisks, which readers of the file reject: that stops the run instead, with nothing of
// the line written.
void write_args(std::string_view fmt, std::span<const fio::Arg> args);
template <class... A>
void write(std::string_view fmt, const A&... a) {
  std::array<fio::Arg, sizeof...(A)> args{fio::Arg(a)...};
  write_args(fmt, args);
}

// ---- path store and level-1/2 paths (paths.cpp) ---------------------------------------------
int DFind_Free_Path_Slot();
int DFind_Path_at_Level(int level);
void DNew_L12_Path(int level, double x, double y);
void DLine_To_L12(double x, double y);
void DCurve_To_L12(double x1, double y1, double x2, double y2, double x3, double y3);
void DEnd_L12_Path(bool closed, bool stroke, bool fill);
void DCircle_on_L12(int level, double x, double y, double radius, bool stroke, bool fill);

// Slot bookkeeping for the path routines of every level and the pipeline stages.
// take_slot: a free slot goes into use at `level` (1..7, or -1 for a clipper's work slot,
// which counts in ai_path_count only), length 0. move_slot: a slot changes level, its count
// moving with it. free_slot: the slot is free again, its counts taken back.
void take_slot(int slot, int level);
void move_slot(int slot, int level);
void free_slot(int slot);
// Stores record k (0 = start point) of a slot with its curved flag, growing the slot's
// storage as needed (k <= ai_segment_limit). Does not change ai_path_length.
void put_record(int slot, int k, const segment_record& r, bool curved);
// ai_path_length[slot] + 1 and the record stored there (the caller checks ai_segment_limit).
void append_segment(int slot, const segment_record& r, bool curved);

// ---- path, colour and line-style output (style.cpp) -----------------------------------------
void DSet_Fill_or_Pattern(bool use_pattern, std::optional<std::string_view> color_name = {},
                          std::optional<std::string_view> pattern = {});
void DSet_Stroke_Color(std::string_view color_name);
void DSet_Line_Style(double width, bool dashed, std::optional<double> dash_on = {},
                     std::optional<double> dash_off = {});
void DSet_Fill_CMYK(double c, double m, double y, double k);
bool DColor_Name_Valid(std::string_view color_name);
// Writes every level-1 path of the store, in slot order, and frees their slots.
void DWrite_L1_Paths();
// True when the path in the slot would be written as its start point alone: every point of
// it prints as the start point does.
bool DPrints_As_Point(int slot);
void DWrite_Fill_Color();

// ---- groups, compound paths, joins (groups.cpp) ---------------------------------------------
void DBegin_Group();
void DEnd_Group();
void DBegin_Compound_Path();
void DEnd_Compound_Path();
void Set_Join_to_Mitre();
void Set_Join_to_Round();
void Set_Join_to_Bevel();

// ---- point text (text.cpp) -------------------------------------------------------------------
// angle in radians counter-clockwise from +x; x_justify 0 left, 0.5 centre, 1 right;
// y_shift moves the baseline down by that many font sizes.
void DL12_Text(int level, double x, double y, double angle, int font_size, double x_justify,
               double y_shift, std::string_view text);
void Write_L1_Text(double x, double y, double angle, int font_size, double x_justify,
                   double y_shift, std::string_view text);

// ---- RGB raster (raster.cpp) -----------------------------------------------------------------
// rows x columns pixels of three bytes R, G, B; row 1 is the top row, column 1 the left.
struct Bitmap {
  int rows = 0, columns = 0;
  std::vector<unsigned char> rgb;  // row by row from row 1, 3 bytes per pixel
  Bitmap() = default;
  Bitmap(int rows_, int columns_)
      : rows(rows_), columns(columns_),
        rgb(static_cast<std::size_t>(rows_ > 0 ? rows_ : 0) * (columns_ > 0 ? columns_ : 0) * 3) {}
  unsigned char* pixel(int row, int column) {  // 1-based
    return &rgb[(static_cast<std::size_t>(row - 1) * columns + (column - 1)) * 3];
  }
  void set(int row, int column, int r, int g, int b) {
    unsigned char* p = pixel(row, column);
    p[0] = static_cast<unsigned char>(r);
    p[1] = static_cast<unsigned char>(g);
    p[2] = static_cast<unsigned char>(b);
  }
};
void DBitmap_on_L1(const Bitmap& bitmap, double x_left, double x_right, double y_bottom,
                   double y_top);

// ---- level-2 window clipping (window_clip.cpp) -----------------------------------------------
// Clips every waiting level-2 path to the map window, writes the pieces as level-1 paths and
// frees the slots.
void DProcess_L2_Paths();
// 'O' outside the map window, 'B' exactly on an edge, 'I' strictly inside.
char DWindow_Point_Class(double x, double y);
// Adds to the open level-1/2 path the way along the window edge from (x1, y1) to (x2, y2).
void DTrace_Window_Edge(double x1, double y1, bool clockwise, double x2, double y2);
// Sets the map window and its centre directly (no page check).
void DSet_L1_Window(double left, double right, double bottom, double top);

}  // namespace ai
