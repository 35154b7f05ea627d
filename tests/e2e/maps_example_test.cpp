// The real program on the bundled example run, answered through to the last map: the three
// class maps, their velocity layers placed as PROJ places the benchmarks, the key, the
// graticule labels, every overlay on map 1, Ghostscript renders, and a stop in mid-page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>

#include "tests/common/ai_page.h"
#include "tests/common/render.h"
#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr double points_per_meter = 2834.645688;  // 72 / 0.0254
// The example's Map_Tools.ini: stereographic about (176.3, -39.5) at 1:3.5E6, letter
// landscape, margins 36 (top) and 18, titles and both legends reserved.
constexpr double scale = 3.5e6, lon0 = 176.3, lat0 = -39.5;

// Answers of the start and the linear-algebra section of the example.
std::string analysis_answers() {
  std::string s = "\n\n\npNZex.svi\n";
  for (int i = 0; i < 9; ++i) s += "\n";
  return s;
}

std::string lines(std::initializer_list<const char*> l) {
  std::string s;
  for (const char* x : l) s += std::string(x) + "\n";
  return s;
}

// Map 1 with every overlay (the fault traces twice, so that both fault keys are drawn);
// map 2 plain; map 3 with a typed title.
std::string map_answers(const char* volcano_file = "") {
  std::string s = lines({"", ""});  // the two pauses of the preamble
  s += lines({"", "g_unfit_residuals-class1.ai", "", "", "", "", ""});
  s += lines({"", "1", "NZ_coastline.dig", ""});        // coastline basemap, (lon,lat)
  s += lines({"", "", "2"});                             // grid outline from the parameter file
  s += lines({"", "", "4", ""});                         // fault traces from the parameter file
  s += lines({"", "", "15", volcano_file, ""});          // volcanoes
  s += lines({"", "", "4", ""});                         // fault traces again
  s += lines({"n", "", "", "1", "2"});                   // graticule; title options 1 and 2
  s += lines({"", "g_unfit_residuals-class2.ai", "", "", "", "", "n", "", "n"});
  s += lines({"", "g_unfit_residuals-class3.ai", "", "", "", "", "n", "", "", "0", "My own title", "0", " "});
  return s + "\n";  // the last pause
}

struct Bench {
  double lon, lat;
  std::string site;
};

std::vector<Bench> benchmarks(const fs::path& svo) {
  std::ifstream in(svo);
  std::vector<Bench> out;
  std::string line;
  for (int i = 0; std::getline(in, line); ++i) {
    if (i < 3 || line.size() < 70) continue;
    out.push_back({std::stod(line.substr(0, 9)), std::stod(line.substr(9, 9)), line.substr(64, 4)});
  }
  return out;
}

// PROJ's own stereographic of the same sphere and centre, in metres.
std::vector<std::array<double, 2>> proj_xy(const std::vector<Bench>& b, const fs::path& dir) {
  const fs::path in = dir / "proj_in.txt";
  {
    std::ofstream f(in);
    f.precision(10);
    for (const Bench& x : b) f << x.lon << " " << x.lat << "\n";
  }
  char cmd[512];
  std::snprintf(cmd, sizeof cmd, "proj -f %%.4f +proj=stere +lat_0=%g +lon_0=%g +k_0=1 +R=6371000 '%s'", lat0, lon0,
                in.c_str());
  std::vector<std::array<double, 2>> out;
  std::FILE* p = popen(cmd, "r");
  if (!p) return out;
  double x, y;
  while (std::fscanf(p, "%lf %lf", &x, &y) == 2) out.push_back({x, y});
  pclose(p);
  return out;
}

// The map window's centre by the page rules: the page box of %%BoundingBox, less 11.5
// points at the sides and bottom and 13 at the top, less the reserved title band (28),
// right legend (72) and bottom legend (50).
std::array<double, 2> window_centre(const fs::path& ai) {
  std::ifstream in(ai);
  std::string line;
  double L = 0, B = 0, R = 0, T = 0;
  while (std::getline(in, line))
    if (std::sscanf(line.c_str(), "%%%%BoundingBox: %lf %lf %lf %lf", &L, &B, &R, &T) == 4) break;
  const double left = L + 11.5, right = R - 11.5 - 72, bottom = B + 11.5 + 50, top = T - 13 - 28;
  return {(left + right) / 2, (bottom + top) / 2};
}

// Pixels of a Ghostscript render (PPM) that are clearly coloured, not black, grey or white.
long coloured_pixels(const fs::path& ai, const fs::path& dir, std::string* errors) {
  const fs::path ppm = dir / (ai.stem().string() + ".ppm");
  const test_common::Gs_Result r = test_common::ghostscript(ai, ppm, {.width = 792, .height = 612});
  *errors = r.errors;
  test_common::Image img;
  if (r.status != 0 || !test_common::read_ppm(ppm, img)) return -1;
  long n = 0;
  for (std::size_t k = 0; k + 2 < img.rgb.size(); k += 3) {
    const int red = img.rgb[k], green = img.rgb[k + 1], blue = img.rgb[k + 2];
    if (std::max({red, green, blue}) - std::min({red, green, blue}) > 80) ++n;
  }
  return n;
}

class MapsExample : public ::testing::Test {
 protected:
  // ctest runs each test in a process of its own, several at once: one folder per process.
  static void SetUpTestSuite() {
    dir_ = e2e::fresh_dir("maps_example_" + std::to_string(getpid()));
    e2e::copy_fixture("examples/run", dir_);
    fs::copy_file(test_common::project_template(), dir_ / "AI7Frame.ai");
    result_ = e2e::run(dir_, analysis_answers() + map_answers());
  }
  static void TearDownTestSuite() {
    if (!::testing::UnitTest::GetInstance()->Failed()) fs::remove_all(dir_);
  }
  static fs::path map(int k) { return dir_ / ("g_unfit_residuals-class" + std::to_string(k) + ".ai"); }
  static inline fs::path dir_;
  static inline e2e::Result result_;
};

TEST_F(MapsExample, OneCompleteMapPerClass) {
  ASSERT_EQ(result_.status, 0) << result_.screen.substr(result_.screen.size() > 3000 ? result_.screen.size() - 3000 : 0);
  EXPECT_TRUE(result_.screen.ends_with("\nGraphics section completed.\nPress [Enter]...\n"));
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(fs::exists(map(k)));
    EXPECT_TRUE(ai_read::read_page(map(k)).complete);
    std::string errors;
    EXPECT_EQ(e2e::render_ai(map(k), dir_ / ("class" + std::to_string(k) + ".png"), &errors), 0);
    EXPECT_EQ(errors, "");
  }
}

TEST_F(MapsExample, VelocityLayerSitsWherePROJPutsTheBenchmarks) {
  const std::vector<Bench> b = benchmarks(dir_ / "g_NZex.svo");
  ASSERT_GT(b.size(), 100u);
  const std::vector<std::array<double, 2>> xy = proj_xy(b, dir_);
  ASSERT_EQ(xy.size(), b.size()) << "PROJ's proj did not run";
  for (int k : {1, 3}) {  // every benchmark has a class-1 and a class-3 residual
    SCOPED_TRACE(k);
    const ai_read::Page page = ai_read::read_page(map(k));
    const std::vector<int> top = page.top_groups();
    ASSERT_GE(top.size(), 5u);
    const auto ellipses = page.paths_in(top[0]), triangles = page.paths_in(top[1]);
    const auto labels = page.texts_in(top[2]);
    EXPECT_EQ(ellipses.size(), b.size());
    ASSERT_EQ(triangles.size(), b.size());
    ASSERT_EQ(labels.size(), b.size());
    EXPECT_EQ(page.children(top[3]).size(), b.size());  // one group per arrow
    const auto c = window_centre(map(k));
    double worst = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
      EXPECT_EQ(labels[i].text, b[i].site);
      const auto t = triangles[i].centroid_of_vertices();
      const double px = c[0] + xy[i][0] * points_per_meter / scale, py = c[1] + xy[i][1] * points_per_meter / scale;
      worst = std::max(worst, std::hypot(t[0] - px, t[1] - py));
    }
    EXPECT_LT(worst, 0.5);
    RecordProperty("worst_triangle_offset_points_class" + std::to_string(k), std::to_string(worst));
  }
}

TEST_F(MapsExample, KeyArrowIsOneCentimetreAtTheScaleShown) {
  const ai_read::Page page = ai_read::read_page(map(3));
  const int key = page.top_groups()[4];
  // 1 cm on the paper at 1:3.5E6 is 35 km; over the 10 Ma asked for, 3.5 mm/a.
  std::vector<std::string> texts;
  for (const auto& t : page.texts_in(key)) texts.push_back(t.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "3.5 mm/a"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "(x 10 Ma):"), texts.end());
  const std::vector<int> arrow = page.children(key);
  ASSERT_EQ(arrow.size(), 1u);
  const auto shaft = page.paths_in(arrow[0])[0];
  ASSERT_EQ(shaft.points.size(), 2u);
  EXPECT_NEAR(shaft.points[1][0] - shaft.points[0][0], 0.01 * points_per_meter, 0.11);
  EXPECT_EQ(shaft.points[1][1], shaft.points[0][1]);
}

TEST_F(MapsExample, GraticuleTicksCarryDegreeLabels) {
  const ai_read::Page page = ai_read::read_page(map(2));
  const std::regex degree(R"(\d{1,3}\\260)");
  std::set<std::string> labels;
  for (const auto& t : page.texts)
    if (t.font == 10 && std::regex_match(t.text, degree)) labels.insert(t.text.substr(0, t.text.find('\\')));
  // The window spans about 173.9 to 178.7 E and 41.8 to 37.0 S at its middle.
  for (const char* d : {"174", "175", "176", "177", "178", "38", "39", "40", "41"}) EXPECT_TRUE(labels.count(d)) << d;
}

TEST_F(MapsExample, EveryOverlayOnMapOne) {
  const ai_read::Page page = ai_read::read_page(map(1));
  // Basemap: every polyline of NZ_coastline.dig that lies wholly inside the map window is a
  // stroked open path, 2 points wide, starting where PROJ puts the polyline's first point.
  {
    std::vector<std::vector<Bench>> segments(1);
    std::ifstream in(dir_ / "NZ_coastline.dig");
    for (std::string l; std::getline(in, l);) {
      if (l.compare(0, 3, "***") == 0) {
        segments.emplace_back();
      } else {
        double lon = 0, lat = 0;
        if (std::sscanf(l.c_str(), " %lf,%lf", &lon, &lat) == 2) segments.back().push_back({lon, lat, ""});
      }
    }
    const auto c = window_centre(map(1));
    std::vector<std::array<double, 2>> starts;
    std::size_t inside = 0;
    for (const auto& seg : segments) {
      if (seg.size() < 2) continue;
      const auto xy = proj_xy(seg, dir_);
      bool all_in = xy.size() == seg.size();
      for (const auto& p : xy) {
        const double px = c[0] + p[0] * points_per_meter / scale, py = c[1] + p[1] * points_per_meter / scale;
        all_in = all_in && px > 29.5 && px < 690.5 && py > 79.5 && py < 535;
      }
      if (!all_in) continue;
      ++inside;
      starts.push_back({c[0] + xy[0][0] * points_per_meter / scale, c[1] + xy[0][1] * points_per_meter / scale});
    }
    ASSERT_GE(inside, 3u);
    std::vector<ai_read::Path> coast;
    for (const auto& p : page.paths)
      if (p.paint == "S" && p.width == 2.0 && p.stroke == "foreground") coast.push_back(p);
    EXPECT_GE(coast.size(), inside);
    for (const auto& s : starts) {
      bool found = false;
      for (const auto& p : coast) found = found || std::hypot(p.points[0][0] - s[0], p.points[0][1] - s[1]) < 0.5;
      EXPECT_TRUE(found) << s[0] << " " << s[1];
    }
  }

  // Grid outline: one closed grey path, and its copy exactly as the grid defines it.
  std::size_t outlines = 0;
  for (const auto& p : page.paths)
    if (p.stroke == "gray______" && p.width == 4.0 && p.paint == "s") ++outlines;
  EXPECT_EQ(outlines, 1u);
  {
    std::ifstream in(dir_ / "NZ_example.feg");
    std::string title;
    std::getline(in, title);
    int n = 0, e = 0, idx = 0, f = -1;
    in >> n;
    std::vector<std::array<double, 2>> node(n);
    for (auto& x : node) in >> idx >> x[0] >> x[1];
    in >> e;
    std::vector<std::array<int, 3>> el(e);
    for (auto& x : el) in >> idx >> x[0] >> x[1] >> x[2];
    in >> f;
    ASSERT_EQ(f, 0);
    std::vector<std::array<int, 2>> sides;
    for (const auto& a : el)
      for (int s = 0; s < 3; ++s) {
        bool interior = false;
        for (const auto& o : el)
          for (int t = 0; t < 3; ++t)
            if (o[t] == a[(s + 1) % 3] && o[(t + 1) % 3] == a[s]) interior = true;
        if (!interior) sides.push_back({a[s], a[(s + 1) % 3]});
      }
    auto point = [&](int k) {
      char s[64];
      std::snprintf(s, sizeof s, " %+.5E,%+.5E\r\n", node[k - 1][0], node[k - 1][1]);
      return std::string(s);
    };
    std::string expected = "outline of NZ_example.feg\r\n" + point(sides[0][0]);
    std::size_t i = 0;
    for (std::size_t k = 0; k < sides.size(); ++k) {
      expected += point(sides[i][1]);
      for (std::size_t j = 1; j < sides.size(); ++j)
        if (sides[j][0] == sides[i][1]) {
          i = j;
          break;
        }
    }
    expected += "*** end of line segment ***\r\n";
    EXPECT_EQ(e2e::read_file(dir_ / "outline_of_NZ_example.feg.dig"), expected);
  }

  // Volcanoes: one filled and stroked symbol per line of Volcanoes.dat.
  std::size_t volcano_lines = 0;
  {
    std::ifstream in(dir_ / "Volcanoes.dat");
    for (std::string l; std::getline(in, l);) ++volcano_lines;
  }
  std::size_t volcanoes = 0;
  for (const auto& p : page.paths)
    if (p.paint == "b" && p.fill == "background" && p.width == 0.6 && p.points[0][0] < 700) ++volcanoes;
  EXPECT_EQ(volcanoes, volcano_lines);  // the key's sample lies in the right legend

  // Fault traces, drawn twice: lines by kind, symbols by type, in their colours.
  std::map<std::string, int> line_colours;
  std::set<std::string> symbols;
  for (const auto& p : page.paths) {
    if (p.width == 2.0 && p.paint == "S" && p.stroke != "foreground" && p.points[0][1] > 79.5 &&
        p.points[0][0] < 690.5)
      ++line_colours[p.stroke];
    if (p.width == 0.75 && p.paint == "f") symbols.insert("filled " + p.fill);
    if (p.width == 0.75 && p.paint == "s") symbols.insert("open " + p.stroke);
    if (p.width == 0.75 && p.paint == "S") symbols.insert("stroke " + p.stroke);
  }
  const std::map<std::string, int> expected_lines = {{"dark_blue_", 4}, {"green_____", 2}, {"bronze____", 2},
                                                     {"mid_blue__", 2}, {"red_______", 2}, {"brown_____", 2}};
  EXPECT_EQ(line_colours, expected_lines);
  for (const char* s : {"filled dark_blue_", "open mid_blue__", "filled red_______", "stroke bronze____",
                        "stroke green_____", "stroke brown_____"})
    EXPECT_TRUE(symbols.count(s)) << s;

  // Both fault keys: the bottom one first, then (bottom space used up) the right one.
  std::size_t low_angle_bottom = 0, low_angle_right = 0;
  for (const auto& t : page.texts)
    if (t.text == "Low-angle") ++(t.x > 700 ? low_angle_right : low_angle_bottom);
  EXPECT_EQ(low_angle_bottom, 2u);
  EXPECT_EQ(low_angle_right, 2u);

  // Rendered: the coloured faults show; map 2 has nothing coloured.
  std::string errors;
  EXPECT_GT(coloured_pixels(map(1), dir_, &errors), 500);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(coloured_pixels(map(2), dir_, &errors), 0);
  EXPECT_EQ(errors, "");
}

TEST(MapsStop, ABadVolcanoLineStopsTheRunAndRemovesTheUnfinishedMap) {
  const fs::path dir = e2e::fresh_dir("maps_stop");
  e2e::copy_fixture("examples/run", dir);
  fs::copy_file(test_common::project_template(), dir / "AI7Frame.ai");
  e2e::write_file(dir / "bad.dat", std::string(61, ' ') + "39.2x0 S 175.570 E\r\n");
  const e2e::Result r = e2e::run(dir, analysis_answers() + map_answers("bad.dat"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.screen.find("ERROR: Bad line of data in file bad.dat:"), std::string::npos);
  EXPECT_TRUE(r.screen.ends_with("\nNOTE: The unfinished map file g_unfit_residuals-class1.ai was deleted.\n"))
      << r.screen.substr(r.screen.size() - 500);
  EXPECT_FALSE(fs::exists(dir / "g_unfit_residuals-class1.ai"));
}

}  // namespace
