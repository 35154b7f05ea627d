// Fault traces: line kinds and colours, symbols along the traces, labels, the file's block
// rules, the layer's file question and the two keys.
#include <set>

#include "graphics_fixture.h"

namespace graphics_test {
namespace {

constexpr double points_per_meter = 2834.645688;

class Faults : public Graphics_Test {
 protected:
  struct Drawn {
    std::vector<ai_read::Path> lines, symbols;
    std::vector<ai_read::Text> labels;
    std::string screen;
  };
  Drawn plot(const std::string& file_text, bool color = true) {
    Page_Setup s;
    s.color = color;
    open_page(s);
    write_file("faults.txt", file_text);
    vs::graphics().fault_name = "faults.txt";
    const Outcome o = run("", [] { vs::Plot_Fault_Traces(); });
    EXPECT_FALSE(o.stopped) << o.screen;
    const ai_read::Page page = finish();
    Drawn d;
    d.screen = o.screen;
    for (const auto& p : page.paths) (p.width == 2.0 && p.paint == "S" ? d.lines : d.symbols).push_back(p);
    d.labels = page.texts;
    return d;
  }
  // (lon, lat) reached from (176.3, -39.5) going East for `points` on the page.
  static std::string east_point(double points) {
    mp::uvec a, pole, b;
    mp::DL7_To_L45(176.3, -39.5, a);
    mp::DTravel(1.5707963267948966, a, points * 3.5e6 / points_per_meter / 6371000.0, pole, b);
    double lon, lat;
    mp::DL45_To_L7(b, lon, lat);
    char s[64];
    std::snprintf(s, sizeof s, " %.9f %.9f\r\n", lon, lat);
    return s;
  }
};

const char* const start = " 176.3 -39.5\r\n";

TEST_F(Faults, KindsColoursAndSymbols) {
  struct Case {
    std::string header, dip;
    std::string line_color;
    std::vector<std::pair<std::string, std::string>> symbols;  // (paint, colour) kinds drawn
  } cases[] = {
      {"F  12T", "dip_degrees 30", "dark_blue_", {{"f", "dark_blue_"}}},
      {"F  12T", "dip_degrees 60", "mid_blue__", {{"s", "mid_blue__"}}},
      {"F   3N", "", "bronze____", {{"S", "bronze____"}}},
      {"F   3N", "  dip_degrees   20  ", "red_______", {{"f", "red_______"}}},
      {"F   3TR", "", "dark_blue_", {{"f", "dark_blue_"}, {"S", "green_____"}}},
      {"F   3 T", "", "foreground", {}},
      {"F   3x", "", "foreground", {}},
      {"F   3l", "", "brown_____", {{"S", "brown_____"}}},
      {"F   3N", "dip_degrees steep", "bronze____", {{"S", "bronze____"}}},  // unreadable dip: unknown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header + " / " + c.dip);
    ai::reset();
    const std::string text =
        c.header + "\r\n" + (c.dip.empty() ? "" : c.dip + "\r\n") + start + east_point(50) + east_point(100) + "***\r\n";
    const Drawn d = plot(text);
    ASSERT_EQ(d.lines.size(), 1u) << d.screen;
    EXPECT_EQ(d.lines[0].stroke, c.line_color);
    EXPECT_EQ(d.lines[0].paint, "S");
    std::set<std::pair<std::string, std::string>> kinds;
    for (const auto& s : d.symbols) kinds.insert({s.paint, s.paint == "f" ? s.fill : s.stroke});
    const std::set<std::pair<std::string, std::string>> expected(c.symbols.begin(), c.symbols.end());
    EXPECT_EQ(kinds, expected);
    // Dip symbols lie to the left of the direction of digitising (East: up the page); the
    // strike-slip hooks lie on both sides.
    const double y = page_point(176.3, -39.5)[1];
    for (const auto& s : d.symbols)
      if (s.stroke != "green_____" && s.stroke != "brown_____") {
        EXPECT_GT(s.centroid_of_vertices()[1], y);
      }
    ASSERT_EQ(d.labels.size(), 1u);
    EXPECT_EQ(d.labels[0].text, c.header.substr(1, 4).find_first_not_of(' ') == 2 ? "12" : "3");
    EXPECT_EQ(d.labels[0].font, 8);
  }
  // Black and white: every line and symbol in the foreground, the symbols still by kind.
  ai::reset();
  const Drawn bw = plot(std::string("F  12T\r\ndip_degrees 60\r\n") + start + east_point(100) + "***\r\n", false);
  ASSERT_EQ(bw.lines.size(), 1u);
  EXPECT_EQ(bw.lines[0].stroke, "foreground");
  ASSERT_FALSE(bw.symbols.empty());
  for (const auto& s : bw.symbols) {
    EXPECT_EQ(s.paint, "s");
    EXPECT_EQ(s.stroke, "foreground");
  }
}

TEST_F(Faults, SymbolCountFollowsTheLengthOnThePage) {
  struct Case {
    double points;
    std::size_t most;  // symbols of the one sub-pass
  } cases[] = {{10, 0}, {100, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    ai::reset();
    std::string text = "F   1N\r\n" + std::string(start);
    for (int i = 1; i <= 20; ++i) text += east_point(c.points * i / 20);
    const Drawn d = plot(text + "***\r\n");
    EXPECT_LE(d.symbols.size(), c.most);
    if (c.most) {
      EXPECT_GE(d.symbols.size(), 2u);
    }
  }
}

TEST_F(Faults, BlocksLabelsAndTheGrowingStore) {
  const std::string east = east_point(80);
  const std::string text =
      " 176.0 -39.0\r\n 176.1 -39.1\r\n***\r\n"    // before any header: not drawn
      "F   7N\r\n" + std::string(start) + "***\r\n"   // one point: nothing
      "F   8N\r\n" + start + east + start + "***\r\n"  // closed: line and symbols, no label
      // A header and a dip line among the coordinates join one block of 6 points, more than
      // the longest run the counting pass sees (3).
      "F   9N\r\n" + start + east_point(20) + east_point(40) + "F  10T\r\n" + east_point(60) +
      "dip_degrees 70\r\n" + east_point(80) + east_point(100) + "***\r\n"
      " 176.5 -40.0\r\n 176.6 -40.1\r\n";  // no terminator at the end: dropped
  const Drawn d = plot(text);
  ASSERT_EQ(d.lines.size(), 2u) << d.screen;
  EXPECT_EQ(d.lines[0].points.front(), d.lines[0].points.back());
  EXPECT_EQ(d.lines[1].stroke, "mid_blue__");  // the header and dip in force at the terminator
  const auto first = page_point(176.3, -39.5);
  EXPECT_NEAR(d.lines[1].points.front()[0], first[0], 0.1);
  const auto last = d.lines[1].points.back();
  EXPECT_NEAR(last[0] - first[0], 100, 0.3);
  ASSERT_EQ(d.labels.size(), 1u);
  EXPECT_EQ(d.labels[0].text, "10");
  EXPECT_NEAR(d.labels[0].x, first[0], 0.1);
  EXPECT_NEAR(d.labels[0].y, first[1] - 8, 0.1);  // one font size below the trace
}

TEST_F(Faults, TheKeysStackTheSixKinds) {
  open_page();
  double x1, x2, y1, y2;
  mt::DRightLegend_Frame(x1, x2, y1, y2);
  vs::graphics().map.dip_tick_size = 6;
  double right_used = 0;
  run("", [&] { vs::Fault_Key_Right(right_used, 6.0); });
  EXPECT_NEAR(right_used, 211.3, 1e-9);
  run("", [] { vs::Fault_Key_Bottom(); });
  EXPECT_EQ(vs::graphics().map.bottom_used, 365);
  double bx1, bx2, by1, by2;
  mt::DBottomLegend_Frame(bx1, bx2, by1, by2);
  const ai_read::Page page = finish();
  // Right key: texts (y_shift 0.4: the written anchor is 4.8 points lower) and samples, from
  // the worked example with y2 = 500, moved to this page's y2.
  const double d = y2 - 500;
  const double text_y[] = {481.2, 469.2, 445.2, 433.2, 409.2, 379.2, 349.2, 337.2, 313.2, 301.2};
  const double sample_y[] = {457.2, 421.2, 397.2, 367.2, 325.2, 289.2};
  const char* names[] = {"Low-angle", "thrust:", "High-angle", "reverse:", "Dextral:", "Sinistral:",
                         "High-angle", "normal:", "Low-angle", "detachment:"};
  std::vector<ai_read::Text> right, bottom;
  for (const auto& t : page.texts) (t.x > x1 ? right : bottom).push_back(t);
  ASSERT_EQ(right.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(right[i].text, names[i]);
    EXPECT_NEAR(right[i].y, text_y[i] + d - 4.8, 0.06) << names[i];
    EXPECT_NEAR(right[i].x, (x1 + x2) / 2, 0.06);
  }
  std::vector<ai_read::Path> samples_right, samples_bottom;
  for (const auto& p : page.paths)
    if (p.width == 2.0 && p.paint == "S" && p.points.size() == 2)
      (p.points[0][0] > x1 ? samples_right : samples_bottom).push_back(p);
  const char* colours[] = {"dark_blue_", "mid_blue__", "green_____", "brown_____", "bronze____", "red_______"};
  ASSERT_EQ(samples_right.size(), 6u);
  ASSERT_EQ(samples_bottom.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(samples_right[i].points[0][1], sample_y[i] + d, 0.06);
    EXPECT_NEAR(samples_right[i].points[0][0], 0.8 * x1 + 0.2 * x2, 0.06);
    EXPECT_EQ(samples_right[i].stroke, colours[i]);
    // Bottom key: entries 62 points apart from x1 + 45, samples 6 points above y1.
    EXPECT_NEAR(samples_bottom[i].points[0][0], bx1 + 45 + 62 * i - 22, 0.06);
    EXPECT_NEAR(samples_bottom[i].points[0][1], by1 + 6, 0.06);
    EXPECT_EQ(samples_bottom[i].stroke, colours[i]);
  }
  // Bottom texts: second lines 12 above the samples, first lines 12 above those.
  ASSERT_EQ(bottom.size(), 10u);
  EXPECT_NEAR(bottom[0].y, by1 + 6 + 24, 0.06);
  EXPECT_NEAR(bottom[1].y, by1 + 6 + 12, 0.06);
  EXPECT_NEAR(bottom[4].y, by1 + 6 + 12, 0.06);  // one-line entry
  EXPECT_NEAR(bottom[4].x, bx1 + 45 + 124, 0.06);
}

TEST_F(Faults, AKeyWithoutItsSpaceStops) {
  Page_Setup s;
  s.right = false;
  open_page(s);
  double used = 0;
  const Outcome o = run("\n", [&] { vs::Fault_Key_Right(used, 6); });
  EXPECT_TRUE(o.stopped);
  EXPECT_NE(o.screen.find("Error: Fault_Key_Right requires ai_rightlegend_reserved = T"), std::string::npos);
}

TEST_F(Faults, AMissingFileIsAskedForWithFlashByOff) {
  open_page();
  write_file("here.txt", std::string("F   1R\r\n") + start + east_point(100) + "***\r\n");
  vs::run().fault_file = "absent.txt";
  vs::Graphics_State& g = vs::graphics();
  g.use_run_names = true;
  con::prompt_state().mt_flashby = true;
  // Any key, then the typed name, then the dip-tick size.
  const Outcome o = run("\nhere.txt\n\n", [] { vs::Fault_Layer(); });
  ASSERT_FALSE(o.stopped) << o.screen;
  EXPECT_NE(o.screen.find("ERROR: File not found.\nPress any key to continue..."), std::string::npos) << o.screen;
  EXPECT_FALSE(g.use_run_names);
  EXPECT_FALSE(con::prompt_state().mt_flashby);
  EXPECT_EQ(g.fault_name, "here.txt");
  EXPECT_EQ(g.title_options[0], "Fault Traces");
  EXPECT_EQ(g.title_options[1], "here.txt");
  EXPECT_EQ(g.map.bottom_used, 365);  // landscape page: the key went to the bottom
  finish();
}

// A fault file that gives no trace is named on the screen, and the layer goes on to its key.
TEST_F(Faults, AFileWithoutATraceIsNamed) {
  const std::string one_trace = std::string("F   1R\r\n") + start + east_point(100) + "***\r\n";
  struct Case {
    const char* what;
    std::string text;
    bool warned;
  } cases[] = {
      {"an empty file", "", true},
      {"coordinates before any header", std::string(start) + east_point(100) + "***\r\n", true},
      {"blocks of one point", std::string("F   1R\r\n") + start + "***\r\n" + east_point(50) + "***\r\n", true},
      {"a block never ended", std::string("F   1R\r\n") + start + east_point(100), true},
      {"one trace", one_trace, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ai::reset();
    vs::reset_graphics();
    open_page();
    write_file("f.txt", c.text);
    const Outcome o = run("f.txt\n\n", [] { vs::Fault_Layer(); });
    ASSERT_FALSE(o.stopped) << o.screen;
    const std::string warning =
        "\nWARNING: Nothing was drawn from f.txt:\n         it holds no fault trace of 2 or more points after a header "
        "line.";
    EXPECT_EQ(o.screen.find(warning) != std::string::npos, c.warned) << o.screen;
    EXPECT_EQ(vs::graphics().map.bottom_used, 365);  // the key follows all the same
    finish();
  }
}

}  // namespace
}  // namespace graphics_test
