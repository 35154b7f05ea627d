// The residual-velocity layer: histogram, span question, symbols and their sizes, the key.
#include "graphics_fixture.h"

namespace graphics_test {
namespace {

// Points per metre of paper, about 72 / 0.0254. A ground length in metres times this, divided by
// the map scale 3.5e6, gives its length on the page: 20000 m becomes about 16.2 points.
constexpr double points_per_meter = 2834.645688;

class Velocity : public Graphics_Test {
 protected:
  struct Bench {
    double lon, lat, ve, vn, sig;  // class-3 residual (mm/a) and an isotropic sigma
    std::string site;
  };
  // Appends to the vectors of the current run, so the run must be empty beforehand or n_bench
  // would disagree with their lengths. resid_3 interleaves East and North, two entries per
  // benchmark, hence N2. Equal sigmas with zero correlation make each error ellipse a circle.
  void set_benchmarks(const std::vector<Bench>& b) {
    vs::Run& r = vs::run();
    r.token = "TEST";
    r.n_bench = static_cast<int>(b.size());
    r.N2 = 2 * r.n_bench;
    for (const Bench& x : b) {
      r.Elon.push_back(x.lon);
      r.Nlat.push_back(x.lat);
      r.SITE.push_back(x.site);
      r.resid_3.push_back(x.ve);
      r.resid_3.push_back(x.vn);
      r.vEsig.push_back(x.sig);
      r.vNsig.push_back(x.sig);
      r.corre.push_back(0.0);
    }
    vs::graphics().class_digit = "3";
  }
  // The screen lines between the histogram heading and the question after it.
  static std::vector<std::string> histogram_lines(const std::string& screen) {
    // An empty result means that the heading was not found, or that nothing stood between it and
    // the question.
    std::vector<std::string> out;
    std::size_t p = screen.find("(in mm/a):\n");
    if (p == std::string::npos) return out;
    // 11 is the length of the heading's tail including its line break, so p lands on the top row
    // of the histogram.
    p += 11;
    while (p < screen.size()) {
      const std::size_t e = screen.find('\n', p);
      std::string line = screen.substr(p, e - p);
      if (line.find("For how many Ma") != std::string::npos || line.empty()) break;
      out.push_back(line);
      p = e + 1;
    }
    return out;
  }
};

TEST_F(Velocity, HistogramsOfVisibleSpeeds) {
  struct Case {
    std::vector<double> speeds;   // East residuals of benchmarks near the map centre
    std::vector<std::string> rows;  // the 15 rows, then the rule and the label line
  };
  const std::string rule(70, '-');
  // Builds the 15 rows from the top down: first the rows where only column 1 is filled, then
  // copies of low_row, with the last row replaced by bottom. With 10 top rows and five_row for
  // both others, this gives ten rows of "*" and five of five_row.
  auto rows_of = [](int top_stars_in_col1, const std::string& low_row, const std::string& bottom) {
    std::vector<std::string> r;
    for (int i = 0; i < 15 - top_stars_in_col1; ++i) r.push_back(low_row);
    r.insert(r.begin(), top_stars_in_col1, "*");
    r.back() = bottom;
    return r;
  };
  // Both patterns are 70 columns wide, one per bin: 2 + 67 + 1 here and 1 + 68 + 1 in dot_row.
  // Bars are scaled so that the fullest bin is 15 rows high. A count of 1 beside 3 gives 15 / 3 =
  // 5 rows; beside 40 it gives 0.375, which rounds to 0 and leaves a dot on the bottom row.
  std::string five_row = "**" + std::string(67, ' ') + "*";
  std::string dot_row = "*" + std::string(68, ' ') + ".";
  std::vector<Case> cases = {
      // All equal: width 1, everything in bin 1, one full column.
      {{2.5, 2.5, 2.5}, rows_of(15, "*", "*")},
      // 0, 0, 0, 1, 69: width 1; bins 1, 2 and 70 hold 3, 1 and 1 (heights 15, 5, 5).
      {{0, 0, 0, 1, 69}, rows_of(10, five_row, five_row)},
      // 40 at 0 and one at 69: the lone benchmark's bar rounds to 0 and shows as a dot.
      {std::vector<double>(40, 0.0), rows_of(14, "*", dot_row)},
  };
  // The vector of 40 zeros is made by count and value, so the lone fast benchmark is added
  // afterwards, before the loop derives the labels from the speeds.
  cases[2].speeds.push_back(69);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    ai::reset();
    // set_benchmarks only appends, so the previous case's benchmarks have to go first.
    vs::run() = vs::Run{};
    open_page();
    std::vector<Bench> b;
    for (std::size_t i = 0; i < cases[k].speeds.size(); ++i)
      b.push_back({176.3 + 0.01 * i, -39.5, cases[k].speeds[i], 0.0, 1.0, "S" + std::to_string(i)});
    // At 1000 mm/a this benchmark would stretch the bins and change the right-hand label if it
    // were counted.
    b.push_back({120.0, 10.0, 1000.0, 0.0, 1.0, "FAR"});  // off the map: left out
    set_benchmarks(b);
    // The histogram is on the screen before the span question, so two empty answers are enough to
    // get through the layer.
    const Outcome o = run("\n\n", [] { vs::Velocity_Layer(3); });
    ASSERT_FALSE(o.stopped) << o.screen;
    std::vector<std::string> h = histogram_lines(o.screen);
    std::vector<std::string> expected = cases[k].rows;
    expected.push_back(rule);
    // The extremes come from the case's own speeds, not from b, which also holds the distant
    // benchmark. North residuals are 0, so each speed equals its East residual.
    const double vmax = *std::max_element(cases[k].speeds.begin(), cases[k].speeds.end());
    const double vmin = *std::min_element(cases[k].speeds.begin(), cases[k].speeds.end());
    // The label line is as wide as the rule: the minimum starts in column 1 and the maximum ends
    // in column 70.
    std::string label(70, ' ');
    const std::string a(vs::trim_blanks(con::DNumber_to_10Chars(vmin))),
        z(vs::trim_blanks(con::DNumber_to_10Chars(vmax)));
    label.replace(0, a.size(), a);
    label.replace(70 - z.size(), z.size(), z);
    expected.push_back(label);
    EXPECT_EQ(h, expected) << o.screen;
    finish();
  }
}

TEST_F(Velocity, ASpanOfZeroOrLessIsRefused) {
  open_page();
  set_benchmarks({{176.3, -39.5, 1.0, 1.0, 1.0, "AAAA"}});
  // Two refused spans, then 5 Ma, then an empty answer to the symbol-size question.
  const Outcome o = run("0\n-5\n5\n\n", [] { vs::Velocity_Layer(3); });
  ASSERT_FALSE(o.stopped) << o.screen;
  std::size_t errors = 0;
  // Stepping p by one after a match keeps the next search from finding the same message again.
  for (std::size_t p = 0; (p = o.screen.find("ERROR: The span must be more than 0 Ma; try again:", p)) != std::string::npos; ++p)
    ++errors;
  EXPECT_EQ(errors, 2u) << o.screen;
  EXPECT_EQ(vs::graphics().projection_ma, 5.0);
  finish();
}

TEST_F(Velocity, SymbolsAtEveryBenchmarkWithTheirSizes) {
  open_page();
  // One benchmark at the projection point, moving 2 mm/a East with sigma 1 mm/a; three more.
  set_benchmarks({{176.3, -39.5, 2.0, 0.0, 1.0, "CENTRE-SITE"},
                  {175.5, -40.5, 0.0, 3.0, 0.8, "BBBB"},
                  {177.2, -38.6, -1.0, -1.0, 0.5, "CC"},
                  {174.6, -38.2, 1.5, 0.5, 1.2, "DDDD"}});
  // The answers are the span, 10 Ma, and the benchmark symbol size, 4 points; the expected lengths
  // below follow from these two.
  const Outcome o = run("10\n4\n", [] { vs::Velocity_Layer(3); });
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_NE(o.screen.find("Class 3 of unfit GPS velocity residuals have been plotted."), std::string::npos);
  const ai_read::Page page = finish();
  const std::vector<int> top = page.top_groups();
  // The groups are indexed by drawing order from here on, so a change in the order of the layer's
  // symbols breaks the checks that follow even if each symbol is right.
  ASSERT_EQ(top.size(), 5u);  // ellipses, triangles, labels, arrows, key
  const auto ellipses = page.paths_in(top[0]), triangles = page.paths_in(top[1]);
  const auto labels = page.texts_in(top[2]);
  ASSERT_EQ(ellipses.size(), 4u);
  ASSERT_EQ(triangles.size(), 4u);
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(page.children(top[3]).size(), 4u);  // one group per arrow

  const auto c = page_point(176.3, -39.5);
  // Triangle: circumradius 0.6667 x 4 points about the benchmark.
  const auto t = triangles[0];
  // The lower-case operator closes the path before stroking it, so a triangle needs only its three
  // vertices.
  EXPECT_EQ(t.paint, "s");
  const auto tc = t.centroid_of_vertices();
  EXPECT_NEAR(tc[0], c[0], 0.1);
  EXPECT_NEAR(tc[1], c[1], 0.1);
  EXPECT_NEAR(t.points[0][1] - c[1], 0.6667 * 4, 0.1);  // apex due north
  // Ellipse: 1.96 sigma x 10 Ma = 19.6 km on the ground.
  const double r = 19600.0 * points_per_meter / 3.5e6;
  // The radius r comes to about 15.9 points. A point of the outline is off the circle if it strays
  // by more than 0.15 in any direction, so this checks centre, size and shape together.
  for (const auto& p : ellipses[0].points) EXPECT_NEAR(std::hypot(p[0] - c[0], p[1] - c[1]), r, 0.15);
  // Label: its first four characters, 6 points, centred one font size below.
  EXPECT_EQ(labels[0].text, "CENT");
  EXPECT_EQ(labels[2].text, "CC");
  EXPECT_EQ(labels[0].font, 6);
  EXPECT_EQ(labels[0].justify, 1);
  EXPECT_NEAR(labels[0].x, c[0], 0.1);
  EXPECT_NEAR(labels[0].y, c[1] - 6, 0.1);
  // Arrow: 2 mm/a x 10 Ma = 20 km East.
  const auto shaft = page.paths_in(page.children(top[3])[0])[0];
  EXPECT_NEAR(shaft.points.front()[0], c[0], 0.1);
  // The expected shaft length is about 16.2 points.
  EXPECT_NEAR(shaft.points.back()[0] - c[0], 20000.0 * points_per_meter / 3.5e6, 0.15);
  EXPECT_NEAR(shaft.points.back()[1], c[1], 0.15);
}

TEST_F(Velocity, KeysOnEachSide) {
  struct Case {
    bool right, bottom, ellipses;
    double benchmark_points;
    double used;  // space taken
  } cases[] = {{true, false, false, 0.0, 74}, {true, false, true, 4.0, 98},
               {false, true, false, 4.0, 72}, {false, true, true, 4.0, 108},
               {false, false, true, 4.0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.right) + std::to_string(k.bottom) + std::to_string(k.ellipses));
    // The used space is compared exactly below, so the page, the graphics state and the run must
    // all start afresh for each case.
    ai::reset();
    vs::reset_graphics();
    vs::run() = vs::Run{};
    Page_Setup s;
    s.right = k.right;
    s.bottom = k.bottom;
    open_page(s);
    // A sigma of 0 is how a case asks for no ellipses; the key must then leave out its ellipse
    // sample and the text for it.
    set_benchmarks({{176.3, -39.5, 1.0, 1.0, k.ellipses ? 1.0 : 0.0, "AAAA"}});
    const Outcome o = run("5\n" + std::to_string(k.benchmark_points) + "\n", [] { vs::Velocity_Layer(3); });
    ASSERT_FALSE(o.stopped) << o.screen;
    const vs::Map_Record& m = vs::graphics().map;
    // With neither side reserved this reads bottom_used, which must still be 0.
    EXPECT_EQ(k.right ? m.right_used : m.bottom_used, k.used);
    const ai_read::Page page = finish();
    const std::vector<int> top = page.top_groups();
    if (!k.right && !k.bottom) {
      // Without a key, the only texts allowed are the 6-point benchmark labels.
      for (int g : top) EXPECT_TRUE(page.texts_in(g).empty() || page.texts_in(g)[0].font == 6);
      continue;
    }
    // The key is drawn after the symbols, so it is the last top-level group.
    const int key = top.back();
    std::vector<std::string> texts;
    for (const auto& t : page.texts_in(key)) texts.push_back(t.text);
    // 1 cm on the paper at 1:3.5E6 is 35 km; over 5 Ma that is 7 mm/a.
    const std::string scale = std::string(vs::trim_blanks(con::DNumber_to_8Chars(7.0))) + " mm/a";
    std::vector<std::string> expected = {"velocity", "(x " + std::string(vs::trim_blanks(con::DNumber_to_8Chars(5.0))) +
                                                         " Ma):"};
    // The bottom key names the ellipse before the scale text; the right-hand key puts it after,
    // split over two lines. The order matters because the texts are compared as a sequence.
    if (k.bottom && k.ellipses) expected.push_back("95%-c.");
    expected.push_back(scale);
    if (k.right && k.ellipses) {
      expected.push_back("(95%-c.");
      expected.push_back("ellipse)");
    }
    EXPECT_EQ(texts, expected);
    const auto paths = page.paths_in(key);
    std::size_t circles = 0, triangles = 0;
    bool shaft = false;
    for (const auto& p : paths) {
      // The key's shapes are told apart by their path operators: a curve segment marks the ellipse
      // sample, and two line segments closed by the stroke mark the triangle.
      if (p.kinds.find('c') != std::string::npos) ++circles;
      if (p.paint == "s" && p.kinds == "ll") ++triangles;
      if (p.paint == "S" && p.points.size() == 2 && std::fabs(p.points[1][0] - p.points[0][0] - 28.34) < 0.11 &&
          p.points[1][1] == p.points[0][1])
        shaft = true;
    }
    EXPECT_EQ(circles, k.ellipses ? 1u : 0u);
    EXPECT_EQ(triangles, k.benchmark_points > 0 ? 1u : 0u);
    EXPECT_TRUE(shaft);
  }
}

}  // namespace
}  // namespace graphics_test
