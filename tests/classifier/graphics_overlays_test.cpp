// The basemap pre-scan and layer, the grid outline with its .dig copy, the volcanoes.
#include "graphics_fixture.h"

namespace graphics_test {
namespace {

using Overlays = Graphics_Test;

// Counts matches that don't overlap: p jumps past each hit, so "aa" is found once in "aaa". The
// searched text must not be empty, or p would never advance and the loop never end.
std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = 0; (p = s.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

// The form is judged by the size of the second number: 90.5 still counts as a latitude, 91.0 does
// not. A coordinate line is known by its explicit sign, which is why an unsigned pair counts as a
// title. A file without coordinate lines falls back to (lon,lat).
TEST_F(Overlays, DigTypeGuessesTheFormAndFindsTitles) {
  struct Case {
    const char* text;
    bool lonlat, titles;
  } cases[] = {
      {" +176.1 -39.5\r\n -175.0, +38.2\r\n*** END OF SEGMENT ***\r\n", true, false},
      {" +1000.0 +90.5\r\n*** end of line segment ***\r\n", true, false},   // 90.5 < 91
      {" +1000.0 +91.0\r\n -5.0 -120.0\r\n***\r\n", false, false},
      {"", true, false},                                                   // no coordinate line
      {"Alpine Fault\r\n +170.1 -43.5\r\n***\r\n", true, true},
      {" 120.5 35.2\r\n***\r\n", true, true},       // no explicit sign: a title for the scan
      {" +12 oops\r\n***\r\n", true, false},         // signed but not two numbers: ignored
      {"\r\n +1 +200\r\n", false, true},             // a blank line is a title line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_file("b.dig", c.text);
    // Both flags start false, so an expected true can only come from the call.
    bool lonlat = false, titles = false;
    const Outcome o = run("", [&] { vs::Dig_Type("b.dig", 21, lonlat, titles); });
    ASSERT_FALSE(o.stopped);
    EXPECT_EQ(lonlat, c.lonlat);
    EXPECT_EQ(titles, c.titles);
  }
}

// The single blank line answers the wait at [Enter]. The stop arrives as con::Stop, which run()
// turns into o.stopped, and ends_with makes sure that nothing is printed after the prompt.
TEST_F(Overlays, MissingFileStopNamesTheFileAndWaits) {
  bool lonlat = false, titles = false;
  const Outcome o = run("\n", [&] { vs::Dig_Type("gone.dig", 21, lonlat, titles); });
  EXPECT_TRUE(o.stopped);
  EXPECT_TRUE(o.screen.ends_with("\nERROR: Could not find a necessary input file:\ngone.dig\nPress [Enter]...\n"))
      << o.screen;
  // Called without a name, the stop drops both the colon and the line with the file name.
  const Outcome plain = run("\n", [] { vs::Missing_File_Stop(); });
  EXPECT_TRUE(plain.stopped);
  EXPECT_TRUE(plain.screen.ends_with("\nERROR: Could not find a necessary input file\nPress [Enter]...\n"))
      << plain.screen;
}

TEST_F(Overlays, ABasemapThatDoesNotOpenIsAskedAgain) {
  open_page();
  write_file("coast.dig", "Coast\r\n +176.0 -39.0\r\n +176.5 -39.5\r\n*** END OF SEGMENT ***\r\n"
                          " +175.0 -40.0\r\n +175.5 -40.5\r\n +175.7 -40.1\r\n***\r\n");
  con::prompt_state().mt_flashby = true;
  // Flash-by takes the blank first default; then a missing name, then the file; (lon,lat);
  // no titles.
  const Outcome o = run("\nmissing.dig\n\ncoast.dig\n\nn\n", [] { vs::Basemap_Layer(); });
  ASSERT_FALSE(o.stopped) << o.screen;
  // Two errors, one for the blank default and one for missing.dig. The first failure has to switch
  // flash-by off, otherwise the typed names would not be read.
  EXPECT_EQ(count(o.screen, "ERROR: File not found."), 2u) << o.screen;
  EXPECT_FALSE(con::prompt_state().mt_flashby);
  const auto& g = vs::graphics();
  // The file offers two titles for the map: its own name, then the first title line found in it.
  ASSERT_EQ(g.map.title_count, 2);
  EXPECT_EQ(g.title_options[0], "coast.dig");
  EXPECT_EQ(g.title_options[1], "Coast");
  const ai_read::Page page = finish();
  // One path per segment, each stroked as an open line (S). The first segment has two points and
  // the second three, so the count below also shows that the segments are not joined.
  ASSERT_EQ(page.paths.size(), 2u);
  for (const auto& p : page.paths) {
    EXPECT_EQ(p.paint, "S");
    EXPECT_EQ(p.width, 2.0);
  }
  EXPECT_EQ(page.paths[1].points.size(), 3u);
}

// 5000 is far above the limit of 91 for a latitude, so the file is taken as (x,y), and the blank
// answer accepts that. The page is still open after the stop; TearDown closes it.
TEST_F(Overlays, AnXYBasemapNeedsXYDataDeclared) {
  open_page();
  write_file("xy.dig", " +1000.0 +5000.0\r\n +2000.0 +6000.0\r\n***\r\n");
  const Outcome o = run("xy.dig\n\n", [] { vs::Basemap_Layer(); });
  EXPECT_TRUE(o.stopped);
  EXPECT_NE(o.screen.find("ERROR: Start Velsift over again and define the (x,y) coordinates."), std::string::npos)
      << o.screen;
}

// The outline of a grid worked out here without the program:
// boundary sides in element order, chained from side 1.
std::string expected_outline(const std::string& name, const std::vector<std::array<double, 2>>& nodes,
                             const std::vector<std::array<int, 3>>& elements, int* first = nullptr) {
  // Directed sides that belong to one element only. This needs at least one boundary side, since
  // sides[0] is read without a check, and all elements wound the same way round.
  std::vector<std::array<int, 2>> sides;
  for (const auto& e : elements)
    for (int s = 0; s < 3; ++s) {
      const int a = e[s], b = e[(s + 1) % 3];
      // A side is interior when some element runs along it in the opposite direction. In two.feg,
      // element {1,4,3} has 3→1 and element {1,3,2} has 1→3, so both drop out and 1→4, 4→3, 3→2
      // and 2→1 remain.
      bool interior = false;
      for (const auto& f : elements)
        for (int t = 0; t < 3; ++t)
          if (f[t] == b && f[(t + 1) % 3] == a) interior = true;
      if (!interior) sides.push_back({a, b});
    }
  // Node numbers count from 1, the vector from 0. The signs are always written, so that 176.5
  // gives +1.76500E+02, because an unsigned pair would be scanned as a title line.
  auto point = [&](int n) {
    char s[64];
    std::snprintf(s, sizeof s, " %+.5E,%+.5E\r\n", nodes[n - 1][0], nodes[n - 1][1]);
    return std::string(s);
  };
  if (first) *first = sides[0][0];
  std::string out = "outline of " + name + "\r\n" + point(sides[0][0]);
  std::size_t i = 0;
  // Writes one point per boundary side, even when the chain closes earlier. The search starts at j
  // = 1 and so never returns to side 1; with no successor, i stays and the last point repeats. For
  // two.feg this gives nodes 1,4,3,2,1. For ring.feg it gives 2,1,4,3,2 and then node 2 four more
  // times, as the four sides of the hole are counted but never reached.
  for (std::size_t k = 0; k < sides.size(); ++k) {
    const int p = sides[i][1];
    out += point(p);
    for (std::size_t j = 1; j < sides.size(); ++j)
      if (sides[j][0] == p) {
        i = j;
        break;
      }
  }
  return out + "*** end of line segment ***\r\n";
}

// Builds a grid file: title, node count, numbered nodes, element count, numbered elements, count
// of fault elements. Node numbers are not checked, which lets the tests for bad grids pass 0 or 4.
// A fault element count above zero is written without any lines for those elements.
std::string feg_text(const std::vector<std::array<double, 2>>& nodes, const std::vector<std::array<int, 3>>& elements,
                     int fault_elements = 0) {
  std::string t = "Test grid title\r\n" + std::to_string(nodes.size()) + "\r\n";
  char line[128];
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    std::snprintf(line, sizeof line, "%zu %.4f %.4f\r\n", k + 1, nodes[k][0], nodes[k][1]);
    t += line;
  }
  t += std::to_string(elements.size()) + "\r\n";
  for (std::size_t k = 0; k < elements.size(); ++k) {
    std::snprintf(line, sizeof line, "%zu %d %d %d\r\n", k + 1, elements[k][0], elements[k][1], elements[k][2]);
    t += line;
  }
  return t + std::to_string(fault_elements) + "\r\n";
}

TEST_F(Overlays, GridOutlinesAndTheirDigCopies) {
  const std::vector<std::array<double, 2>> square = {{176.0, -39.0}, {176.5, -39.0}, {176.5, -39.5}, {176.0, -39.5}};
  // A ring of 8 triangles round a square hole: two boundary loops.
  std::vector<std::array<double, 2>> ring;
  // Nodes 1 to 4 are the outer corners, clockwise from the upper left, and 5 to 8 the inner ones
  // in the same order: node 1 is (175.7, -38.9), node 5 is (176.1, -39.3).
  for (double d : {0.6, 0.2})
    for (auto [x, y] : {std::pair{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}) ring.push_back({176.3 + d * x, -39.5 + d * y});
  // Every triangle is wound counter-clockwise, so a side shared by two of them appears once in
  // each direction. The first side left over is 2→1, which makes the outer loop the one that is
  // drawn.
  const std::vector<std::array<int, 3>> ring_elements = {{1, 5, 2}, {5, 6, 2}, {2, 6, 3}, {6, 7, 3},
                                                         {3, 7, 4}, {7, 8, 4}, {4, 8, 1}, {8, 5, 1}};
  struct Case {
    const char* name;
    std::vector<std::array<double, 2>> nodes;
    std::vector<std::array<int, 3>> elements;
    std::size_t path_points;  // of the drawn outline
  } cases[] = {
      {"two.feg", square, {{1, 4, 3}, {1, 3, 2}}, 5},  // four sides, five points written
      {"ring.feg", ring, ring_elements, 5},              // only the loop of side 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ai::reset();
    vs::reset_graphics();
    open_page();
    write_file(c.name, feg_text(c.nodes, c.elements));
    const Outcome o = run(std::string(c.name) + "\n", [] { vs::Grid_Outline_Layer(); });
    ASSERT_FALSE(o.stopped) << o.screen;
    // Compared byte for byte, so the number format, the line ends and the repeated points must all
    // agree with expected_outline.
    const std::string dig = read_file(std::string("outline_of_") + c.name + ".dig");
    int first = 0;
    EXPECT_EQ(dig, expected_outline(c.name, c.nodes, c.elements, &first));
    const auto& g = vs::graphics();
    EXPECT_EQ(g.title_options[0], "Outline of Finite Element Grid");
    EXPECT_EQ(g.title_options[1], "Test grid title");
    const ai_read::Page page = finish();
    ASSERT_EQ(page.paths.size(), 1u);
    // The outline is closed and stroked (s), unlike the open lines of a basemap (S).
    EXPECT_EQ(page.paths[0].paint, "s");
    EXPECT_EQ(page.paths[0].stroke, "gray______");
    EXPECT_EQ(page.paths[0].width, 4.0);
    // The arcs may be fitted with several Bezier pieces each; the path starts at side 1.
    EXPECT_GE(page.paths[0].points.size(), c.path_points);
    const auto start = page_point(c.nodes[first - 1][0], c.nodes[first - 1][1]);
    EXPECT_NEAR(page.paths[0].points[0][0], start[0], 0.1);
    EXPECT_NEAR(page.paths[0].points[0][1], start[1], 0.1);
  }
  // The outline copy reads back as one (lon,lat) polyline with a title line.
  bool lonlat = false, titles = false;
  run("", [&] { vs::Dig_Type("outline_of_two.feg.dig", 21, lonlat, titles); });
  EXPECT_TRUE(lonlat);
  EXPECT_TRUE(titles);
}

// Only the last part of the path gets the prefix, so the copy lands in the folder of the grid. The
// title line inside the copy still holds the name as it was typed, folder included.
TEST_F(Overlays, AGridNamedWithAFolderGetsItsOutlineBesideIt) {
  open_page();
  fs::create_directory("grids");
  const std::vector<std::array<double, 2>> nodes = {{176.0, -39.0}, {176.5, -39.0}, {176.5, -39.5}};
  write_file("grids/a.feg", feg_text(nodes, {{1, 3, 2}}));
  const Outcome o = run("grids/a.feg\n", [] { vs::Grid_Outline_Layer(); });
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_EQ(read_file("grids/outline_of_a.feg.dig"), expected_outline("grids/a.feg", nodes, {{1, 3, 2}}));
  EXPECT_NE(o.screen.find("The outline was written to grids/outline_of_a.feg.dig"), std::string::npos) << o.screen;
  EXPECT_EQ(vs::Outline_File_Name("grid.feg"), "outline_of_grid.feg.dig");
  finish();
}

// The outline copy of a grid is never written over a map of the run, finished or open: the
// outline is drawn and the map kept.
TEST_F(Overlays, AnOutlineNamedAsAMapOfTheRunIsNotWritten) {
  const std::vector<std::array<double, 2>> nodes = {{176.0, -39.0}, {176.5, -39.0}, {176.5, -39.5}};
  for (bool finished : {true, false}) {
    SCOPED_TRACE(finished ? "a finished map" : "the open map");
    ai::reset();
    vs::reset_graphics();
    open_page();
    write_file("a.feg", feg_text(nodes, {{1, 3, 2}}));
    // Recognisable contents standing for a map, so that any write to the file shows up in the
    // comparison below.
    write_file("outline_of_a.feg.dig", "%!PS-Adobe map\r\n");
    // The leading "./" makes the finished map's name differ in spelling from the outline's, so
    // comparing the two as plain strings would not protect the map.
    if (finished) vs::graphics().maps_done = {"./outline_of_a.feg.dig"};
    else vs::graphics().open_map = "outline_of_a.feg.dig";
    const Outcome o = run("a.feg\n", [] { vs::Grid_Outline_Layer(); });
    ASSERT_FALSE(o.stopped) << o.screen;
    EXPECT_EQ(read_file("outline_of_a.feg.dig"), "%!PS-Adobe map\r\n");
    EXPECT_NE(o.screen.find("\nWARNING: The outline file outline_of_a.feg.dig would be written over a map of "
                            "this run;\nthe outline is drawn only."),
              std::string::npos)
        << o.screen;
    // The warning concerns the copy only: the outline itself still reaches the page. finish()
    // reads t.ai by its fixed name, so the changed open_map does not matter to it.
    EXPECT_EQ(finish().paths.size(), 1u);
  }
}

TEST_F(Overlays, BadGridsGiveAMessageNeverAnOutOfRangeNode) {
  const std::vector<std::array<double, 2>> nodes = {{176.0, -39.0}, {176.5, -39.0}, {176.5, -39.5}};
  struct Case {
    std::string text;
    const char* message;
    bool stops;
  } cases[] = {
      {feg_text(nodes, {{1, 3, 4}}), "element 1 names node 4, but the nodes are numbered 1 to 3.", true},
      {feg_text(nodes, {{0, 3, 2}}), "element 1 names node 0, but the nodes are numbered 1 to 3.", true},
      {feg_text(nodes, {}), "has no elements, so it has no outline to draw.", false},
      {"title\r\n3\r\n1 176 -39\r\n2 177\r\n", "could not be read", true},
      // Counts one off: the reads used to fall out of step and end in the notice on fault
      // elements, or in a node number out of range.
      {"title\r\n2\r\n1 176 -39\r\n2 176.5 -39\r\n3 176.5 -39.5\r\n1\r\n1 1 3 2\r\n0\r\n",
       "line 6, the line of element 1, does not read as one (an index and three node numbers).", true},
      {"title\r\n4\r\n1 176 -39\r\n2 176.5 -39\r\n3 176.5 -39.5\r\n1\r\n1 1 3 2\r\n0\r\n",
       "line 6, the line of node 4, does not read as one (an index, a longitude and a latitude).", true},
      {"title\r\n3\r\n1 176 -39\r\n2 176.5 -39\r\n3 176.5 -39.5\r\n2\r\n1 1 3 2\r\n0\r\n",
       "the line of an element could not be read (line 8).", true},
      {"title\r\n3\r\n1 176 -39\r\n2 176.5 -39\r\n3 176.5 -39.5\r\n0\r\n1 1 3 2\r\n0\r\n",
       "line 7, the line of the number of fault elements, reads as the line of an element.", true},
      // A blank line before a node's values is no harm.
      {"title\r\n3\r\n\r\n1 176 -39\r\n2 176.5 -39\r\n3 176.5 -39.5\r\n0\r\n0\r\n",
       "has no elements, so it has no outline to draw.", false},
      {feg_text(nodes, {{1, 3, 2}}, 2), "This .feg (finite element grid) file contains fault elements!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ai::reset();
    vs::reset_graphics();
    open_page();
    write_file("bad.feg", c.text);
    // The blank lines after the name serve the waits that follow a message.
    const Outcome o = run("bad.feg\n\n\n\n", [] { vs::Grid_Outline_Layer(); });
    EXPECT_EQ(o.stopped, c.stops) << o.screen;
    EXPECT_NE(o.screen.find(c.message), std::string::npos) << o.screen;
    const std::string m = c.message;
    // The hint about the counts is required only for messages that blame a line, recognised here
    // by how they begin. Node numbers out of range and fault elements have messages of their own.
    if (m.rfind("line ", 0) == 0 || m.rfind("the line of", 0) == 0) {
      EXPECT_NE(o.screen.find("(Do the counts of nodes and of elements match the lines that follow them?)"),
                std::string::npos);
    }
    // All cases share one folder and one grid name, so an outline written by any case would also
    // fail those after it.
    EXPECT_FALSE(fs::exists("outline_of_bad.feg.dig"));
  }
}

TEST_F(Overlays, AMissingGridIsAskedForAndRunNamesStop) {
  open_page();
  vs::run().feg_file = "absent.feg";
  vs::graphics().use_run_names = true;
  write_file("here.feg", feg_text({{176.0, -39.0}, {176.5, -39.0}, {176.5, -39.5}}, {{1, 3, 2}}));
  // The run's own grid name fails first, the blank line answers the error, and the typed name is
  // then read. Hence one error, and use_run_names is off afterwards.
  const Outcome o = run("\nhere.feg\n", [] { vs::Grid_Outline_Layer(); });
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_EQ(count(o.screen, "ERROR: File not found."), 1u);
  EXPECT_FALSE(vs::graphics().use_run_names);
  EXPECT_EQ(vs::graphics().feg_name, "here.feg");
  finish();
}

// The line has fixed columns: 61 filler characters, latitude in columns 62 to 67, N or S in 69,
// longitude in 71 to 77, E or W in 79. Nothing is padded, so a latitude must be given with 6
// characters and a longitude with 7.
std::string volcano_line(const std::string& lat, char ns, const std::string& lon, char ew) {
  std::string s = std::string(61, 'v') + lat + " " + ns + " " + lon + " " + ew;
  return s + "\r\n";
}

TEST_F(Overlays, OneVolcanoSymbolPerLineCentredOnIt) {
  open_page();
  // 184 W is the same meridian as 176 E, so the third volcano falls on the map although its
  // longitude is beyond 180.
  write_file("Volcanoes.dat", volcano_line("39.280", 'S', "175.570", 'E') + volcano_line("38.820", 's', "176.000", 'E') +
                                  volcano_line("39.000", 'S', "184.000", 'W') + std::string(61, 'x') + "\r\n");
  // The blank answer accepts the default file name, Volcanoes.dat, and 10 is the symbol height in
  // points.
  const Outcome o = run("\n10\n", [] { vs::Volcano_Layer(); });
  ASSERT_FALSE(o.stopped) << o.screen;
  const auto& g = vs::graphics();
  EXPECT_EQ(g.title_options[1], "Smithsonian Institution, Global Volcanism Project");
  EXPECT_EQ(g.map.bottom_used, 60);  // landscape page: the key went to the bottom
  const ai_read::Page page = finish();
  // The layer makes two top-level groups, first the symbols on the map and then the key.
  const std::vector<int> top = page.top_groups();
  ASSERT_EQ(top.size(), 2u);
  const auto symbols = page.paths_in(top[0]);
  // A lower-case s leaves the second one north, and the fourth line, blank in the fixed
  // columns, puts one at (0, 0): both far off this map.
  ASSERT_EQ(symbols.size(), 2u);
  const std::array<double, 2> where[2] = {page_point(175.57, -39.28), page_point(-184.0, -39.0)};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(symbols[i].paint, "b");
    EXPECT_EQ(symbols[i].fill, "background");
    EXPECT_EQ(symbols[i].width, 0.6);
    const auto c = symbols[i].centroid_of_vertices();
    EXPECT_NEAR(c[0], where[i][0], 0.15);
    EXPECT_NEAR(c[1], where[i][1], 0.15);
    // The first vertex lies above the second by the full height of the symbol.
    EXPECT_NEAR(symbols[i].points[0][1] - symbols[i].points[1][1], 10.0, 0.15);  // 10 points high
  }
  const auto key_texts = page.texts_in(top[1]);
  ASSERT_EQ(key_texts.size(), 2u);
  EXPECT_EQ(key_texts[0].text, "Recent");
  EXPECT_EQ(key_texts[1].text, "volcano");
}

TEST_F(Overlays, VolcanoFilesMissingOrBad) {
  open_page();
  write_file("volcanoes.dat", volcano_line("39.280", 'S', "175.570", 'E'));
  con::prompt_state().mt_flashby = true;
  // The default name has a capital V, so it misses this file where the file system tells case
  // apart; that gives the one error counted below.
  Outcome o = run("\nvolcanoes.dat\n\n", [] { vs::Volcano_Layer(); });
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_EQ(count(o.screen, "ERROR: File not found."), 1u);
  const auto& g = vs::graphics();
  EXPECT_EQ(g.map.title_count, 1);  // lower case: no data credit
  // The bad latitude keeps its 6 characters, so the other columns stay in place and only the
  // number itself is unreadable.
  write_file("bad.dat", volcano_line("39.2x0", 'S', "175.570", 'E'));
  o = run("bad.dat\n\n", [] { vs::Volcano_Layer(); });
  EXPECT_TRUE(o.stopped);
  EXPECT_NE(o.screen.find("\nERROR: Bad line of data in file bad.dat:\n" + std::string(61, 'v') + "39.2x0 S 175.570 E"),
            std::string::npos)
      << o.screen;
}

// Overlay files that give nothing to draw are named on the screen; the layer goes on.
TEST_F(Overlays, FilesWithNothingToDrawAreNamed) {
  // The answers are the file name and then one blank per question. The basemap of titles needs one
  // blank more, for the question on its titles.
  struct Case {
    const char* what;
    std::function<void()> layer;
    const char* file;
    std::string text, answers, why;
  } cases[] = {
      {"an empty basemap", vs::Basemap_Layer, "b.dig", "", "b.dig\n\n", "it holds no coordinate lines."},
      {"a basemap of end-of-segment lines", vs::Basemap_Layer, "b.dig", "***\r\n*** END OF SEGMENT ***\r\n",
       "b.dig\n\n", "it holds no coordinate lines."},
      {"a basemap of titles only", vs::Basemap_Layer, "b.dig", "Alpine Fault\r\nof the South\r\n***\r\n",
       "b.dig\n\n\n", "it holds no coordinate lines."},
      {"an empty volcano list", vs::Volcano_Layer, "v.dat", "", "v.dat\n\n", "it holds no volcano lines."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ai::reset();
    vs::reset_graphics();
    open_page();
    write_file(c.file, c.text);
    const Outcome o = run(c.answers, c.layer);
    ASSERT_FALSE(o.stopped) << o.screen;
    const std::string warning = std::string("\nWARNING: Nothing was drawn from ") + c.file + ":\n         " + c.why;
    EXPECT_NE(o.screen.find(warning), std::string::npos) << o.screen;
    finish();
  }
  // A basemap with one point, and a volcano list with one line, draw without a word.
  ai::reset();
  vs::reset_graphics();
  open_page();
  // The warning depends on whether coordinate lines were read, not on whether a line can be seen.
  // Fault traces differ: there a block of one point counts as nothing drawn.
  write_file("b.dig", " +176.0 -39.0\r\n***\r\n");
  write_file("v.dat", volcano_line("39.280", 'S', "175.570", 'E'));
  Outcome o = run("b.dig\n\n", [] { vs::Basemap_Layer(); });
  EXPECT_EQ(o.screen.find("WARNING"), std::string::npos) << o.screen;
  o = run("v.dat\n\n", [] { vs::Volcano_Layer(); });
  EXPECT_EQ(o.screen.find("WARNING"), std::string::npos) << o.screen;
  finish();
}

}  // namespace
}  // namespace graphics_test
