// The graphics section: the preamble, one map per class (set-up dialogue, velocity layer,
// overlay menu, furniture, titles, page close) and the end of the program.
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "ai_writer/ai.h"
#include "classifier/graphics.h"
#include "classifier/readers.h"
#include "classifier/run_data.h"
#include "classifier/sections.h"
#include "console/con.h"
#include "fortran_io/fio.h"
#include "map_tools/mt.h"
#include "projection/mp.h"

namespace vs {

void reset_graphics() { graphics() = Graphics_State{}; }

std::string_view trim_blanks(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool read_two_numbers(std::string_view line, double& a, double& b) {
  // Items that the line does not supply keep their value: NaN marks them.
  double x = std::numeric_limits<double>::quiet_NaN(), y = x;
  const fio::In_Item items[2] = {fio::In_Item(x), fio::In_Item(y)};
  if (!fio::list_read(line, items)) return false;
  if (std::isnan(x) || std::isnan(y)) return false;
  a = x;
  b = y;
  return true;
}

void layer_beep() { con::beep(440, 250); }

double Ask_Symbol_Points(const char* question, double dflt, double fallback, std::string_view what) {
  constexpr double largest_points = 1000.0;
  if (!(dflt <= largest_points)) dflt = fallback;
  double size = con::DPrompt_Real(question, dflt);
  while (!(size <= largest_points)) {
    con::write("(' ERROR: ',A,' must be at most 1000 points in size; try again:')", what);
    con::prompt_state().mt_flashby = false;
    size = con::DPrompt_Real(question, dflt);
  }
  return size;
}

namespace {

namespace fs = std::filesystem;

void say(std::string_view text) { con::write("(A)", text); }

void Preamble() {
  con::write("(' ')");
  say(" ========================== BEGIN GRAPHICS SECTION ==============================");
  say(" The last part of this program uses code from Gridlume to produce 3 maps of");
  say(" the 3 components of the residual GPS velocity misfit in the Straven solution.");
  con::write("(' ')");
  say(" For success, you need to have 2 more files available in the current folder:");
  say("   * AI7frame.ai, the Adobe Illustrator template file;");
  say("   * Map_Tools.ini, copied from your Gridlume folder;");
  say("                    this will give you the same map-projection as in other plots.");
  say(" PLEASE copy these files into the current folder NOW if they are not present.");
  con::DPause_for_Enter();
  con::write("(' ')");
  say(" NOTE that each plot will begin with the unfit velocity residual vectors");
  say(" (and their associated benchmarks, and uncertainty ellipses),");
  say(" but that you will have a chance to add additional overlays,");
  say(" such as lines from a .DIG file, faults, and/or the outline of the .FEG.");
  con::DPause_for_Enter();
}

// The overlay menu of one pass. Returns the overlay chosen, 0 when none is wanted, or -1
// when the answer is not on the menu (the pass starts again).
int Overlay_Menu() {
  con::write("(/,'           LINE AND SYMBOL OVERLAY LAYERS AVAILABLE:')");
  say("    1 :: digitized basemap (lines type)");
  say("    2 :: outline of finite-element grid");
  say("    4 :: fault traces");
  say("   15 :: volcanoes (Recent, subaerial) from file volcanoes.dat");
  con::write("(' ',70('-'))");
  if (!con::DPrompt_Logical("Do you want one (or more) of these overlays?", true)) return 0;
  const int choice = con::DPrompt_Integer("Which overlay type should be added?", 1);
  if (choice == 1 || choice == 2 || choice == 4 || choice == 15) return choice;
  con::write("(/,' ERROR: Please select an integer from the list above!')");
  con::DPause_for_Enter();
  con::prompt_state().mt_flashby = false;
  return -1;
}

void Layer_Loop(int k) {
  bool first = true;
  for (;;) {
    con::write("(/,/,' ',70('-'))");
    if (first) {
      Velocity_Layer(k);
      first = false;
    } else {
      const int choice = Overlay_Menu();
      if (choice == 0) return;
      if (choice < 0) continue;
      switch (choice) {
        case 1: Basemap_Layer(); break;
        case 2: Grid_Outline_Layer(); break;
        case 4: Fault_Layer(); break;
        default: Volcano_Layer(); break;
      }
    }
    con::write("(' ')");
    if (!con::DPrompt_Logical("Do you want additional overlays?", true)) return;
  }
}

// A spacing question: an integer of at least 1.
int Ask_Spacing(const char* question, int dflt) {
  int v = con::DPrompt_Integer(question, dflt);
  while (v < 1) {
    con::write("(' ERROR: This value must be an integer >= 1')");
    con::DPause_for_Enter();
    con::prompt_state().mt_flashby = false;
    v = con::DPrompt_Integer(question, dflt);
  }
  return v;
}

void Furniture() {
  Graphics_State& g = graphics();
  ai::DSet_Line_Style(0.25, false);
  ai::DSet_Stroke_Color("foreground");
  con::write("(' ')");
  const bool plain = mp::state().mp_projection_number == 0;
  if (plain) {
    g.mesh_km = Ask_Spacing("How many kilometers apart should fiducial lines of constant x and constant y be plotted?",
                            g.mesh_km);
    mt::DWire_Mesh(g.mesh_km);
    mt::DFrame_Ticks_km(g.mesh_km);
  } else {
    g.graticule_minutes = Ask_Spacing("How many minutes apart should parallels and meridians be plotted?",
                                      g.graticule_minutes);
    mt::DGraticule(g.graticule_minutes);
    mt::DFrame_Ticks_LonLat(g.graticule_minutes);
  }
}

void Titles() {
  if (!ai::state().ai_toptitles_reserved) return;
  con::write("(' ')");
  con::prompt_state().mt_flashby = false;
  if (con::DPrompt_Logical("Do you want to add a title to this map?", true)) Title_Step();
}

void Draw_Map(int k) {
  Graphics_State& g = graphics();
  g.map.right_used = 0;
  g.map.bottom_used = 0;
  g.map.title_count = 0;
  g.class_digit = fio::format("(I1)", k);
  g.ai_name = "g_unfit_residuals-class" + g.class_digit + ".ai";
  con::write("(' ')");
  con::write("(' ',79('-'))");
  con::write("(' In next question, CHANGE the output .AI filename to ',A)", g.ai_name);
  con::write("(' ',79('-'))");
  con::DPause_for_Enter();
  Set_Up_Map_Page();
  g.use_run_names = true;
  Layer_Loop(k);
  Furniture();
  Titles();
  ai::DEnd_Page();
  g.maps_done.push_back(g.open_map);
  g.open_map.clear();
}

void Run_Section() {
  Preamble();
  // The start values; the class maps then keep their answers from map to map.
  reset_graphics();
  const Run& r = run();
  for (int k = 1; k <= 3; ++k) {
    if ((k == 1 && !r.has_class1) || (k == 2 && !r.has_class2)) continue;
    Draw_Map(k);
  }
  con::write("(' ')");
  say(" Graphics section completed.");
  con::DPause_for_Enter();
}

}  // namespace

namespace {

// The files this run has read or written, or will read or write by the names it knows now
// (the layers' last files, the outline each grid gives): a map may not be written over one.
std::vector<std::string> Run_Files() {
  const Run& r = run();
  const Graphics_State& g = graphics();
  std::vector<std::string> files = {log_file_name, r.param_file,  r.gps_file,      r.gp2_file,
                                    r.svo_file,    r.ellipsar_log, r.fault_file,   r.feg_file,
                                    g.dig_name,    g.feg_name,     g.fault_name,   g.volcano_name};
  for (const std::string& feg : {r.feg_file, g.feg_name})
    if (!trim_blanks(feg).empty()) files.push_back(Outline_File_Name(trim_blanks(feg)));
  files.insert(files.end(), g.maps_done.begin(), g.maps_done.end());
  for (std::string& f : files) f = std::string(trim_blanks(f));
  return files;
}

}  // namespace

void Set_Up_Map_Page() {
  Graphics_State& g = graphics();
  for (;;) {
    mt::state().mt_run_files = Run_Files();
    mt::DPrompter(true, true, std::string(132, ' '), &g.some_xy);
    // What the dialogue set up, not what Map_Tools.ini holds: the file may be stale (it
    // could not be written), and a plain map keeps an earlier map's projection in force.
    const mt::Map_Settings& s = mt::state().mt_settings;
    g.open_map = ai::state().ai_new_file_name;
    if (g.open_map.empty()) g.open_map = std::string(trim_blanks(s.new_name));
    if (s.projection_choice != 0) return;
    // The velocities, ellipses and benchmarks are drawn on the sphere and need a projection.
    ai::reset();
    std::error_code ec;
    if (!g.open_map.empty()) fs::remove(g.open_map, ec);
    con::write("(/,' ERROR: These maps need a map projection (codes 1 to 10), because the',/,"
               "' residual velocities, their ellipses and the benchmarks are drawn on the',/,"
               "' sphere. Projection code 0 (plain (x,y) map) cannot be used here.')");
    if (!g.open_map.empty()) con::write("(' The unfinished file ',A,' was deleted.')", g.open_map);
    say(" Please set up this map again, and choose a map projection.");
    g.open_map.clear();
    con::prompt_state().mt_flashby = false;
    con::DPause_for_Enter();
  }
}

void Abandon_Open_Page() {
  try {
    Graphics_State& g = graphics();
    const bool file_open = ai::state().ai_page_open && ai::state().ai_file.out != nullptr;
    // A stop inside the set-up dialogue comes before the driver has learnt the name; the
    // writer knows it from the moment the file is created.
    if (g.open_map.empty()) g.open_map = ai::state().ai_new_file_name;
    if (!file_open && g.open_map.empty()) return;
    ai::close_files();
    ai::state().ai_new_file_name.clear();
    if (g.open_map.empty()) {
      con::write("(/,' NOTE: The .ai file of the map being drawn is unfinished.')");
      return;
    }
    std::error_code ec;
    if (!file_open && !fs::exists(g.open_map, ec)) {  // the writer has removed it already
      g.open_map.clear();
      return;
    }
    const bool removed = fs::remove(g.open_map, ec);
    if (removed)
      con::write("(/,' NOTE: The unfinished map file ',A,' was deleted.')", g.open_map);
    else
      con::write("(/,' NOTE: The map file ',A,' is unfinished (it could not be deleted).')", g.open_map);
    g.open_map.clear();
  } catch (...) {
    // On the way out of the run: nothing more can be done.
  }
}

void Remove_Open_Map_Now() {
  // The writer names the file from its creation until it is closed complete.
  const std::string& name = ai::state().ai_new_file_name;
  if (name.empty()) return;
  const bool removed = ::unlink(name.c_str()) == 0;
  auto say_raw = [](const char* text, std::size_t n) {
    const ssize_t ignored = ::write(STDOUT_FILENO, text, n);
    (void)ignored;
  };
  // As the screen shows a record: its carriage-control blank consumed.
  constexpr std::string_view deleted = "\nNOTE: The unfinished map file ", kept = "\nNOTE: The map file ";
  const std::string_view lead = removed ? deleted : kept;
  const std::string_view tail = removed ? " was deleted.\n" : " is unfinished (it could not be deleted).\n";
  say_raw(lead.data(), lead.size());
  say_raw(name.data(), name.size());
  say_raw(tail.data(), tail.size());
}

void Graphics_Section() {
  try {
    Run_Section();
  } catch (...) {
    Abandon_Open_Page();
    throw;
  }
}

}  // namespace vs
