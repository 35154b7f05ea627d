// Overlays 1, 2 and 15 of the menu: the digitised basemap with its pre-scan, the outline of
// a finite-element grid (drawn, and copied to a .dig file) and the recent volcanoes; and the
// two stops of the section's input files.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "ai_writer/ai.h"
#include "classifier/graphics.h"
#include "classifier/linalg.h"
#include "classifier/run_data.h"
#include "console/con.h"
#include "fortran_io/fio.h"
#include "map_tools/mt.h"
#include "projection/mp.h"

namespace vs {

namespace {

// The text goes in as an item of a plain format, so quotes, commas and slashes in it are printed
// as they stand.
void say(std::string_view text) { con::write("(A)", text); }

// Tests a name by opening the file and closing it again; an empty name fails without an attempt to
// open. The callers later open the file afresh.
bool file_opens(const std::string& name) {
  fio::Text_In f;
  const bool ok = !name.empty() && f.open(name);
  f.close();
  return ok;
}

// The file-not-found loop of the layers: message, pause, and the next answer is typed.
void not_found() {
  say(" ERROR: File not found.");
  con::DPause_for_Enter();
  con::prompt_state().mt_flashby = false;
}

// Does not return. It shows the reason, adds the optional second line when there is one, waits for
// Enter and throws con::Stop. Graphics_Section catches that on its way up, so the unfinished map
// is abandoned before the program ends.
[[noreturn]] void bad_grid(const std::string& file, std::string_view why, std::string_view more = {}) {
  con::write("(/,' ERROR: Bad data in the .feg file ',A,':',/,' ',A)", file, why);
  if (!more.empty()) con::write("(' ',A)", more);
  con::DPause_for_Enter();
  throw con::Stop{1};
}

}  // namespace

// Only a warning: the caller carries on, and the map keeps what the other layers drew.
void nothing_drawn(std::string_view file, std::string_view why) {
  con::write("(' WARNING: Nothing was drawn from ',A,':',/,'          ',A)", trimmed(file), why);
}

// ---- stops ------------------------------------------------------------------------------------

void Missing_File_Stop() {
  con::write("(' ERROR: Could not find a necessary input file')");
  con::write("(' Press [Enter]...',$)");
  con::read_line();
  throw con::Stop{1};
}

// The basemap layer has already opened the file once when it asks for the name, so from there this
// is reached only when the file no longer opens a moment later.
void Missing_File_Stop(std::string_view file) {
  con::write("(' ERROR: Could not find a necessary input file:',/,' ',A)", trimmed(file));
  con::write("(' Press [Enter]...',$)");
  con::read_line();
  throw con::Stop{1};
}

// Shows the explanation in three screens, each held until Enter is pressed, and then throws, so
// Read_Grid never hands back a grid with fault elements.
void Fault_Elements_Stop() {
  con::write(
      "(/,' This .feg (finite element grid) file contains fault elements!',/,"
      "' Fault elements are not allowed in Straven grids, because:',/,"
      "' I. Straven does not require fault elements.',/,"
      "'    1. Straven has logic to add the compliance of any number of',/,"
      "'          faults to the continuum (triangle) elements that contain them.',/,"
      "'    2. Straven has logic to infer the heave-rate and slip-rate of',/,"
      "'          such implied fault(s) from the computed strain-rate of the',/,"
      "'          triangular continuum element(s).',/,"
      "'    3. Graphics program Gridlume has logic to plot the heave-rates',/,"
      "'          of these faults, and also velocity fields with fault ',/,"
      "'          disontinuities, without the use of fault elements.')");
  con::write("(' Press [Enter]...',$)");
  con::read_line();
  con::write(
      "(/,' II. Fault elements cause bad grid topology.',/,"
      "'    1. Fault elements are not read or stored by Gridlume.',/,"
      "'    2. With fault elements deleted, the grids on the two sides of',/,"
      "'          each fault are not connected in any way.',/,"
      "'    3. The solution process may fail due to a singular stiffness',/,"
      "'          matrix during solution of the linear system.',/,"
      "'    4. Even if the solution does not fail, its physical interpretation',/,"
      "'          will be problematical.')");
  con::write("(' Press [Enter]...',$)");
  con::read_line();
  con::write(
      "(/,' III. Fault elements should be eliminated from the .feg file.',/,"
      "'    1. Re-load this .feg file into Meshloom, select command Faults,',/,"
      "'          and use the right mouse button to heal the fault cuts.',/,"
      "'    2. Use command Adjust to move all nodes off of fault traces.',/,"
      "'    3. Save the edited grid and re-number it with Meshcount.',/,"
      "'    4. Alternatively, use command Tile in Meshloom to create a',/,"
      "'          new .feg grid with no fault elements.')");
  con::write("(' Press [Enter]...',$)");
  con::read_line();
  throw con::Stop{1};
}

// ---- basemap ----------------------------------------------------------------------------------

void Dig_Type(std::string_view file, int /*unit*/, bool& lonlat, bool& has_titles) {
  // Reads the whole file once and sorts its lines into three kinds: a blank followed by a sign is
  // a coordinate line, a line beginning with *** ends a segment, and anything else, an empty line
  // included, counts as a title.
  fio::Text_In f;
  const std::string name(trimmed(file));
  if (name.empty() || !f.open(name)) Missing_File_Stop(file);
  has_titles = false;
  con::write("(/,' Scanning through .dig file...')");
  bool any = false;
  double ymin = 0, ymax = 0;
  std::string_view line;
  while (f.next(line)) {
    // The length is tested first because the next two tests index the first two characters.
    const bool signed_number = line.size() >= 2 && line[0] == ' ' && (line[1] == '+' || line[1] == '-');
    if (signed_number) {
      double x, y;
      // A line that starts like a number but does not yield two values is passed over; it counts
      // neither as a coordinate nor as a title.
      if (read_two_numbers(line, x, y)) {
        // The first point sets both limits; starting from 0 would pull the range towards zero for
        // a file whose y values all lie far from it.
        if (!any) ymin = ymax = y;
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
        any = true;
      }
    } else if (line.substr(0, 3) != "***") {
      has_titles = true;
    }
  }
  f.close();
  con::write("('+Scanning through .dig file...DONE')");
  // A guess from the second coordinate alone: values from -35 to 62 fit latitudes, while a y of
  // 4100000 does not. Without a coordinate line both limits stay 0 and the guess is (lon,lat). The
  // user confirms or changes it in Basemap_Layer.
  lonlat = ymin > -91.0 && ymax < 91.0;
}

// Asks for the file, scans it with Dig_Type to get sensible default answers, then draws it. When
// drawing fails, the loop starts again at the file name; otherwise it is left by the break at its
// end.
void Basemap_Layer() {
  Graphics_State& g = graphics();
  for (;;) {
    // A name that does not open is asked again rather than ending the run with the map.
    g.dig_name = con::DPrompt_String("Which file should be plotted?", g.dig_name);
    while (!file_opens(g.dig_name)) {
      not_found();
      g.dig_name = con::DPrompt_String("Which file should be plotted?", g.dig_name);
    }
    ai::DSet_Line_Style(2.0, false);
    ai::DSet_Stroke_Color("foreground");
    bool guess = true, has_titles = false;
    Dig_Type(g.dig_name, 21, guess, has_titles);
    const bool lonlat = con::DPrompt_Logical("Is this basemap written in (lon,lat) coordinates?", guess);
    // Plain (x,y) points can be placed only if the page set-up declared such data, and that cannot
    // be added once the page is open, so the run stops here.
    if (!lonlat && !g.some_xy) {
      say(" ERROR: Start Velsift over again and define the (x,y) coordinates.");
      con::DPause_for_Enter();
      throw con::Stop{1};
    }
    // Kept apart from the remembered answer in the graphics state: a file without titles must not
    // inherit a yes given for an earlier basemap.
    bool titles = false;
    if (has_titles) {
      con::write("(/,' Title lines were detected in this .dig file;')");
      g.include_dig_titles =
          con::DPrompt_Logical("do you want to include these titles in the plot?", g.include_dig_titles);
      titles = g.include_dig_titles;
      if (titles) {
        con::write("(' ',49('-'))");
        say("     Choose Alignment Method for Titles:");
        say("     1: upright, at geometric center of polyline");
        say("     2: parallel to first segment of polyline");
        con::write("(' ',49('-'))");
        g.title_method = con::DPrompt_Integer("Which alignment method?", g.title_method);
        // The answer is stored in the state before it is checked, so this loop must not end until
        // it is 1 or 2; the value is also the default for the next map.
        while (g.title_method != 1 && g.title_method != 2) {
          say(" ERROR: Illegal choice of method.");
          con::prompt_state().mt_flashby = false;
          g.title_method = con::DPrompt_Integer("Which alignment method?", g.title_method);
        }
      }
    }
    con::write("(/,' Working on basemap....')");
    const int level = lonlat ? 7 : 3;
    bool success = false;
    int points = 0;
    // The first pass draws the lines, with 0 in place of a title method, and counts the points for
    // the warning further down.
    mt::DPlot_Dig(level, g.dig_name, false, 21, success, 0, false, &points);
    if (!success) {
      con::prompt_state().mt_flashby = false;
      continue;
    }
    if (titles) {
      // Titles need a second pass over the same file, now with method 1 or 2. The fill colour is
      // set first because the lines above needed only a stroke.
      ai::DSet_Fill_or_Pattern(false, "foreground");
      mt::DPlot_Dig(level, g.dig_name, false, 21, success, g.title_method);
    }
    con::write("('+Working on basemap....DONE.')");
    if (points == 0) nothing_drawn(g.dig_name, "it holds no coordinate lines.");
    Add_Title_Option(g.dig_name);
    break;
  }

  // The file's first lines that are not coordinates make good titles.
  fio::Text_In f;
  if (!f.open(g.dig_name)) Missing_File_Stop(g.dig_name);
  std::string_view line;
  // Looks at no more than the first three lines and offers those that do not read as two numbers,
  // cut to 132 characters. A file with one heading followed by coordinates therefore gives one
  // option, besides its own name added above.
  for (int i = 0; i < 3 && f.next(line); ++i) {
    double x, y;
    if (!read_two_numbers(line, x, y)) Add_Title_Option(line.substr(0, 132));
  }
  f.close();
  layer_beep();
}

// ---- grid outline -----------------------------------------------------------------------------

std::string Outline_File_Name(std::string_view feg_file) {
  // The whole name is kept, extension included: grids/asia.feg gives
  // grids/outline_of_asia.feg.dig, and asia.feg gives outline_of_asia.feg.dig. Run_Files in the
  // driver uses the same function to keep a new map from taking this name, so both must go on
  // agreeing.
  const std::string name(trimmed(feg_file));
  const std::size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return "outline_of_" + name + ".dig";
  return name.substr(0, slash + 1) + "outline_of_" + name.substr(slash + 1) + ".dig";
}

namespace {

// Node number k of the file is node[k - 1], a position on the sphere. Numbering follows the order
// of the lines, not the index written on them.
struct Grid {
  std::string title;
  std::vector<mp::uvec> node;
  std::vector<std::array<int, 3>> element;  // node numbers, 1-based as in the file
};

// Reads the grid; a malformed or inconsistent file stops the run with a clear message.
void Read_Grid(const std::string& file, fio::Text_In& f, Grid& grid) {
  // The title is free text and is taken as a line; everything after it is read as free-form
  // numbers by a second reader. That reader starts after the title, which is why 1 is added to its
  // record number in the messages.
  std::string_view first;
  if (!f.next(first)) bad_grid(file, "the file is empty.");
  grid.title = std::string(first.substr(0, 132));
  const std::string_view text = f.text();
  std::size_t rest = text.find('\n');
  fio::List_Reader in(rest == std::string_view::npos ? std::string_view() : text.substr(rest + 1));
  auto read = [&](std::span<const fio::In_Item> items, const char* what) {
    if (in.read(items) != fio::List_Reader::Status::ok)
      bad_grid(file, fio::format("('the ',A,' could not be read (line ',I0,').')", what, in.record_number() + 1));
  };
  // Every node and element has a line of its own. One whose values run on to the next
  // line is not what it should be: most often a count above does not match the lines
  // that follow it, and the reads would fall out of step from there on.
  const char* const counts_hint = "(Do the counts of nodes and of elements match the lines that follow them?)";
  auto read_line_of = [&](std::span<const fio::In_Item> items, const char* line_of, const char* what, int k,
                          const char* holds) {
    // A copy of the reader takes just the first value, which shows on which line the record begins
    // without moving the real reader. Its status can be ignored, since the full read that follows
    // meets the same trouble and reports it.
    fio::List_Reader first_value = in;
    first_value.read(items.first(1));
    const long line = first_value.record_number() + 1;
    if (in.read(items) != fio::List_Reader::Status::ok)
      bad_grid(file, fio::format("('the ',A,' could not be read (line ',I0,').')", line_of, in.record_number() + 1),
               counts_hint);
    if (in.record_number() + 1 != line)
      bad_grid(file, fio::format("('line ',I0,', the line of ',A,' ',I0,', does not read as one (',A,').')", line,
                                 what, k, holds), counts_hint);
  };
  int nodes = 0;
  {
    const fio::In_Item item(nodes);
    read({&item, 1}, "number of nodes");
  }
  if (nodes < 0) bad_grid(file, "the number of nodes is negative.");
  // The counts are the file's own claims: room grows with what is read, so a count far
  // beyond what the file holds ends at its last line instead of taking all memory first.
  // Every value needs at least two characters (a digit and a separator).
  const std::size_t most_values = text.size() / 2;
  // A file of 600 characters can hold at most 300 values, so room is made for at most 100 nodes
  // whatever the count claims.
  grid.node.reserve(std::min<std::size_t>(nodes, most_values / 3));
  for (int k = 0; k < nodes; ++k) {
    // The index must be present to keep the columns in step, but its value is not used.
    double index = 0, lon = 0, lat = 0;
    const fio::In_Item items[3] = {fio::In_Item(index), fio::In_Item(lon), fio::In_Item(lat)};
    read_line_of(items, "line of a node", "node", k + 1, "an index, a longitude and a latitude");
    // Written as a negated range so that a NaN latitude is refused too. The longitude only has to
    // be finite; it may lie beyond 180 degrees.
    if (!(lat >= -90.0 && lat <= 90.0) || !std::isfinite(lon))
      bad_grid(file, fio::format("('node ',I0,' lies outside the globe (latitude ',1P,E12.5,').')", k + 1, lat));
    mp::DL7_To_L45(lon, lat, grid.node.emplace_back());
  }
  int elements = 0;
  {
    const fio::In_Item item(elements);
    read({&item, 1}, "number of elements");
  }
  if (elements < 0) bad_grid(file, "the number of elements is negative.");
  grid.element.reserve(std::min<std::size_t>(elements, most_values / 4));
  for (int e = 0; e < elements; ++e) {
    int index = 0;
    auto& n = grid.element.emplace_back();
    const fio::In_Item items[4] = {fio::In_Item(index), fio::In_Item(n[0]), fio::In_Item(n[1]),
                                   fio::In_Item(n[2])};
    read_line_of(items, "line of an element", "element", e + 1, "an index and three node numbers");
    // Boundary_Sides indexes the nodes with these numbers unchecked, so each must lie in 1 to
    // nodes. In a grid with no nodes, any element is refused here.
    for (int s = 0; s < 3; ++s)
      if (n[s] < 1 || n[s] > nodes)
        bad_grid(file, fio::format("('element ',I0,' names node ',I0,', but the nodes are numbered 1 to ',I0,'.')",
                                   e + 1, n[s], nodes));
  }
  int fault_elements = 0;
  // With one element line more than its count says, that line is read as this count: a
  // line that reads as an element is no count of fault elements.
  fio::List_Reader as_element = in;
  int values[4] = {};
  const fio::In_Item element_items[4] = {fio::In_Item(values[0]), fio::In_Item(values[1]), fio::In_Item(values[2]),
                                         fio::In_Item(values[3])};
  // The trial read works on a copy, so the real count is still read from the same place
  // afterwards.
  const bool element_like = as_element.read(element_items) == fio::List_Reader::Status::ok;
  {
    const fio::In_Item item(fault_elements);
    read({&item, 1}, "number of fault elements");
  }
  if (fault_elements > 0 && element_like && as_element.record_number() == in.record_number())
    bad_grid(file,
             fio::format("('line ',I0,', the line of the number of fault elements, reads as the line of an element.')",
                         in.record_number() + 1),
             counts_hint);
  if (fault_elements > 0) Fault_Elements_Stop();
}

// One boundary side in the direction its element runs. The ends are copies of node positions, so
// two sides meeting at a node hold exactly equal values there.
struct Side {
  mp::uvec from, to;
};

// The element sides that no other element has running the other way.
std::vector<Side> Boundary_Sides(const Grid& grid) {
  // Packs a directed side into one number, the first node in the upper 32 bits and the second in
  // the lower, so that key(a, b) and key(b, a) differ.
  auto key = [](int a, int b) { return (static_cast<long long>(a) << 32) | static_cast<unsigned>(b); };
  std::unordered_map<long long, int> directed;
  directed.reserve(grid.element.size() * 3);
  // Neighbours that list their nodes in the same sense of rotation run their common side in
  // opposite directions. For elements 1 2 3 and 1 3 4, the sides 3-1 and 1-3 cancel, leaving 1-2,
  // 2-3, 3-4 and 4-1.
  for (const auto& n : grid.element)
    for (int s = 0; s < 3; ++s) ++directed[key(n[s], n[(s + 1) % 3])];
  std::vector<Side> sides;
  const std::size_t most = grid.node.size();
  for (const auto& n : grid.element)
    for (int s = 0; s < 3; ++s) {
      const int a = n[s], b = n[(s + 1) % 3];
      if (directed.count(key(b, a))) continue;
      Side side{grid.node[a - 1], grid.node[b - 1]};
      // The list holds at most as many sides as there are nodes; a further one replaces the last.
      // The list cannot be empty at that point, because elements exist only where there are nodes.
      if (sides.size() < most)
        sides.push_back(side);
      else
        sides.back() = side;
    }
  return sides;
}

}  // namespace

// Finds and reads the grid, reduces it to its boundary sides, then walks them from end to start,
// drawing each point and writing it to the .dig copy in the same step.
void Grid_Outline_Layer() {
  Graphics_State& g = graphics();
  Add_Title_Option("Outline of Finite Element Grid");
  fio::Text_In f;
  for (;;) {
    // Draw_Map sets this flag for each map, so the grid of the run is tried first without a
    // question. One failure clears it, and from then on the name is asked for.
    if (g.use_run_names)
      g.feg_name = std::string(trimmed(run().feg_file));
    else
      g.feg_name = con::DPrompt_String("Which .FEG file should be outlined?", g.feg_name);
    if (!g.feg_name.empty() && f.open(g.feg_name)) break;
    f.close();
    not_found();
    g.use_run_names = false;
  }
  Grid grid;
  Read_Grid(g.feg_name, f, grid);
  f.close();
  Add_Title_Option(grid.title);
  // A grid without elements, or one closed on itself, has no outline to draw.
  const std::vector<Side> sides = Boundary_Sides(grid);
  // Returns before the group is opened and before the outline file is created, so nothing is left
  // half done. The code below relies on at least one side.
  if (sides.empty()) {
    if (grid.element.empty())
      con::write("(/,' ERROR: The grid in ',A,' has no elements, so it has no outline to draw.')", g.feg_name);
    else
      con::write("(/,' ERROR: The grid in ',A,' has no boundary, so it has no outline to draw.')", g.feg_name);
    con::DPause_for_Enter();
    con::prompt_state().mt_flashby = false;
    return;
  }

  con::write("(/,' Working on outline of grid....')");
  ai::DBegin_Group();
  const std::string outline = Outline_File_Name(g.feg_name);
  // Never over a map of this run, the open one included: that map would be lost.
  bool over_a_map = mt::same_file(outline, g.open_map);
  for (const std::string& map : g.maps_done) over_a_map = over_a_map || mt::same_file(outline, map);
  fio::Text_Out dig;
  // The order of the test matters: opening for writing is tried only once the name is known not to
  // be a map of this run.
  const bool saving = !over_a_map && dig.open(outline);
  auto write_point = [&](const mp::uvec& p) {
    double lon, lat;
    mp::DL45_To_L7(p, lon, lat);
    // The blank and the forced sign are what Dig_Type looks for in a coordinate line. Longitude
    // 120.5 and latitude 35 give a blank followed by +1.20500E+02,+3.50000E+01.
    if (saving) dig.write("(1X,SP,ES12.5,',',ES12.5)", lon, lat);
  };
  ai::DSet_Line_Style(4.0, false);
  ai::DSet_Stroke_Color("gray______");
  mp::DNew_L45_Path(5, sides[0].from);
  if (saving) dig.write("('outline of ',A)", g.feg_name);
  write_point(sides[0].from);

  // The first side (from the second on) that starts where each one ends.
  std::map<mp::uvec, std::size_t> starting;
  // Runs from the last side down to side 1, so where several start at one node the lowest number
  // is stored last and wins. Side 0 is left out because the path begins with it.
  for (std::size_t j = sides.size(); j-- > 1;) starting[sides[j].from] = j;
  std::size_t i = 0;
  // One step per side, so the walk ends whatever the grid looks like. With 1-2, 2-3, 3-4 and 4-1
  // the points are 2, 3, 4 and 1, after the start at 1. Node 1 has no entry in the map, so the
  // index then stays where it is.
  for (std::size_t step = 0; step < sides.size(); ++step) {
    const mp::uvec p = sides[i].to;
    mp::DGreat_To_L45(p);
    write_point(p);
    const auto next = starting.find(p);
    if (next != starting.end()) i = next->second;
  }
  mp::DEnd_L45_Path(true, true, false);
  if (saving) {
    // Begins with ***, so a later scan by Dig_Type does not take it for a title.
    dig.record("*** end of line segment ***");
    // A failed write costs only the copy; the outline is already drawn on the map.
    if (!dig.close()) con::write("(/,' WARNING: Writing the outline file ',A,' failed.')", outline);
  }
  ai::DEnd_Group();
  con::write("('+Working on outline of grid....DONE.')");
  if (over_a_map)
    con::write("(' WARNING: The outline file ',A,' would be written over a map of this run;',/,"
               "' the outline is drawn only.')",
               outline);
  else if (!saving)
    con::write("(' WARNING: The outline file ',A,' could not be created; the outline is drawn only.')", outline);
  else if (outline.find('/') != std::string::npos)
    con::write("(' The outline was written to ',A)", outline);
  layer_beep();
}

// ---- volcanoes --------------------------------------------------------------------------------

void Volcano_Layer() {
  Graphics_State& g = graphics();
  con::write("(' ')");
  fio::Text_In f;
  g.volcano_name = con::DPrompt_String("Which file has the volcano locations?", g.volcano_name);
  while (g.volcano_name.empty() || !f.open(g.volcano_name)) {
    f.close();
    not_found();
    g.volcano_name = con::DPrompt_String("Which file has the volcano locations?", g.volcano_name);
  }
  Add_Title_Option("Volcanoes");
  if (g.volcano_name == "Volcanoes.dat") Add_Title_Option("Smithsonian Institution, Global Volcanism Project");
  con::write("(' ')");
  g.volcano_points = con::DPrompt_Real("How many points high shall symbols be?", g.volcano_points);
  const double h = g.volcano_points;

  const char* symbol_fill = ai::state().ai_using_color ? "background" : "gray______";
  ai::DSet_Fill_or_Pattern(false, symbol_fill);
  ai::DSet_Stroke_Color("foreground");
  ai::DSet_Line_Style(0.6, false);
  con::write("(/,' Working on volcanoes....')");
  ai::DBegin_Group();
  // Parsed on the first call and kept for later maps. Latitude stands in columns 62 to 67 with its
  // hemisphere letter in 69, longitude in 71 to 77 with its letter in 79.
  static fio::Format decode;
  if (!decode.valid()) decode.parse("(61X,F6.3,1X,A1,1X,F7.3,1X,A1)");
  const double R = mp::state().mp_radius_meters, n = mp::state().mp_scale_denominator;
  std::string_view line;
  std::string ns(1, ' '), ew(1, ' ');
  int volcanoes = 0;
  while (f.next(line)) {
    ++volcanoes;
    double lat = 0, lon = 0;
    const fio::In_Item items[4] = {fio::In_Item(lat), fio::In_Item(ns, 1), fio::In_Item(lon), fio::In_Item(ew, 1)};
    // The latitude is still without its hemisphere here, hence the absolute value; the negated
    // comparison also refuses NaN. One bad line stops the run rather than leaving a volcano out
    // unnoticed.
    if (!fio::read_record(line.substr(0, 132), decode, items) || !(std::fabs(lat) <= 90.0)) {
      con::write("(/,' ERROR: Bad line of data in file ',A,':')", g.volcano_name);
      con::write("(' ',A)", trimmed(line.substr(0, 132)));
      throw con::Stop{1};
    }
    if (ns == "S") lat = -lat;
    if (ew == "W") lon = -lon;
    mp::uvec P, A, B, C, pole;
    mp::DL7_To_L45(lon, lat, P);
    // Angle on the sphere, in radians, for one point on the page at P. At a scale of 1:10000000, a
    // radius of 6371000 m and a scale factor of 1 it is about 0.000554, so a 7-point symbol spans
    // about 24.7 km.
    const double c = 0.0003527777 * n * mp::DInverse_Scale_Factor(P) / R;
    // Builds an equilateral triangle of height h centred on P: the apex lies two thirds of h away,
    // and each side is 1.1547 h. The angles 3.665 and 2.618 are 210 and 150 degrees, 30 degrees
    // either side of the way back through P. For h = 7 the side is 8.08 points.
    mp::DTravel(0.0, P, 0.6666 * h * c, pole, A);
    mp::DTravel(3.665, A, 1.1547 * h * c, pole, B);
    mp::DTravel(2.618, A, 1.1547 * h * c, pole, C);
    mp::DNew_L45_Path(5, A);
    mp::DGreat_To_L45(B);
    mp::DGreat_To_L45(C);
    mp::DGreat_To_L45(A);
    mp::DEnd_L45_Path(true, true, true);
  }
  ai::DEnd_Group();
  ai::DSet_Fill_or_Pattern(false, "foreground");
  f.close();

  bool use_bottom, use_right;
  Choose_Legend_Side(use_bottom, use_right);
  if (use_right || use_bottom) {
    double x1, x2, y1, y2, x, ya;
    if (use_right) {
      mt::DRightLegend_Frame(x1, x2, y1, y2);
      x = (x1 + x2) / 2;
      // Keys are stacked downwards from the top of the frame. Each takes h for the symbol, 24 for
      // the two lines of text and 14 as a gap; with h = 7 the next key starts 45 points lower.
      ya = y2 - 14 - g.map.right_used;
      g.map.right_used += 38 + h;
    } else {
      mt::DBottomLegend_Frame(x1, x2, y1, y2);
      // Keys stand side by side, 60 points apart: the first is centred 37 points from the left
      // edge, the second 97. The height puts the two text baselines at mid-frame and 12 points
      // below it.
      x = x1 + 14 + 23 + g.map.bottom_used;
      ya = (y1 + y2) / 2 + 12 + h;
      g.map.bottom_used += 60;
    }
    ai::DBegin_Group();
    ai::DSet_Fill_or_Pattern(false, symbol_fill);
    ai::DSet_Stroke_Color("foreground");
    ai::DSet_Line_Style(0.6, false);
    // The same shape as on the map, drawn in page points: 0.57735 h is half of the side 1.1547 h,
    // so the key matches the symbols in size.
    ai::DNew_L12_Path(1, x, ya);
    ai::DLine_To_L12(x - 0.57735 * h, ya - h);
    ai::DLine_To_L12(x + 0.57735 * h, ya - h);
    ai::DEnd_L12_Path(true, true, true);
    // Back to the foreground colour before the text, which would otherwise take the fill of the
    // symbol.
    ai::DSet_Fill_or_Pattern(false, "foreground");
    ai::DL12_Text(1, x, ya - h - 12, 0, 12, 0.5, 0.0, "Recent");
    ai::DL12_Text(1, x, ya - h - 24, 0, 12, 0.5, 0.0, "volcano");
    ai::DEnd_Group();
  }
  con::write("('+Working on volcanoes....DONE.')");
  if (volcanoes == 0) nothing_drawn(g.volcano_name, "it holds no volcano lines.");
  layer_beep();
}

}  // namespace vs
