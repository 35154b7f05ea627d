// Seeded sweeps of set-up answers: every answer the dialogue accepts must set up a map that
// then draws (graticule, frame ticks, a path about the centre) without a stop; every answer
// a later step would refuse must be refused in the dialogue and asked again. Which answers
// are which is decided here from the geometry, not by the code under test.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "prompter_fixture.h"

namespace mt_test {
namespace {

using Sweep = Prompter_Test;

constexpr double rad = 0.0174532925199433;
constexpr double deg = 57.2957795130823;

// An answer as typed (the prompts take at most 11 characters), and the value it gives.
std::string num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}
double typed(double v) { return std::strtod(num(v).c_str(), nullptr); }

// What the cone set-ups take, from the angle between the centre and the axis (degrees) and
// the gap (degrees): the conditions of the projections' own definitions. `tie` is set when
// the answer lies so near a limit that rounding may decide it.
struct Cone_Verdict {
  bool axis_ok = true, gap_ok = true, tie = false;
};
Cone_Verdict judge_cone(int code, double angle, double gap) {
  Cone_Verdict v;
  auto near = [&](double a, double b) {
    if (std::fabs(a - b) < 1e-6) v.tie = true;
  };
  const double farthest = 1.396 * deg, nearest_albers = 90.0 - 1.4835 * deg, slack = 0.01 * deg;
  near(angle, farthest);
  // The frame needs an axis apart from the centre: far enough that the cone's latitude of
  // the centre stays below the pole in doubles.
  v.axis_ok = angle <= farthest && angle > 0;
  if (angle < 1e-3) v.tie = true;
  if (code == 3) {
    near(angle, nearest_albers);
    if (angle < nearest_albers) v.axis_ok = false;
  }
  if (!v.axis_ok || code > 3) return v;
  const double phi0 = 90.0 - angle, g = gap / 2;
  if (gap > 90.0) v.gap_ok = false;
  near(gap, 90.0);
  if (code == 2 && gap > 0) {
    near(g + phi0, 90.0);
    if (g + phi0 >= 90.0) v.gap_ok = false;
  }
  if (code == 3 && gap > 0) {
    near(g + phi0, 90.0 + slack);
    near(std::fabs(phi0 - g), slack);
    if (g + phi0 > 90.0 + slack || std::fabs(phi0 - g) < slack) v.gap_ok = false;
    if (g + phi0 >= 90.0 - 1e-9 && g + phi0 <= 90.0 + slack) v.tie = v.tie || angle < nearest_albers + 1e-6;
  }
  return v;
}

double arc_degrees(double lon1, double lat1, double lon2, double lat2) {
  const double c = std::sin(lat1 * rad) * std::sin(lat2 * rad) +
                   std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::cos((lon2 - lon1) * rad);
  return std::acos(std::clamp(c, -1.0, 1.0)) * deg;
}

// The page's map window, from the page layout's own measures.
struct Window_Size {
  double width, height;
};
Window_Size window_of(double w, double h, double t, double l, double r, double b, bool titles, bool right,
                      bool bottom) {
  return {(w - r - 11.5 - (right ? 72.0 : 0.0)) - (l + 11.5),
          (h - t - 13.0 - (titles ? 28.0 : 0.0)) - (b + 11.5 + (bottom ? 50.0 : 0.0))};
}

// Draws what a map of the run draws on any projection, and closes the page.
bool draws(std::string* screen) {
  con::redirect("", screen);
  bool ok = true;
  try {
    ai::DSet_Line_Style(0.25, false);
    ai::DSet_Stroke_Color("foreground");
    mt::DGraticule(600);
    mt::DFrame_Ticks_LonLat(600);
    const mt::Map_Settings& s = mt::state().mt_settings;
    mp::DNew_L67_Path(7, s.lon - 1, std::max(-90.0, s.lat - 0.5));
    mp::DGreat_To_L67(s.lon + 1, std::max(-90.0, s.lat - 0.5));
    mp::DGreat_To_L67(s.lon + 1, std::min(90.0, s.lat + 0.5));
    mp::DEnd_L67_Path(true, true, true);
    ai::DEnd_Page();
  } catch (const con::Stop&) {
    ok = false;
  }
  con::restore();
  return ok;
}

// No coordinate of the page is NaN, infinite or too wide for its field.
::testing::AssertionResult numbers_only(const fs::path& p) {
  std::string text = read_file(p);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* bad : {"nan", "inf", "***"})
    if (text.find(bad) != std::string::npos) return ::testing::AssertionFailure() << p << " holds " << bad;
  return ::testing::AssertionSuccess();
}

template <class T>
T pick(std::mt19937_64& rng, const std::vector<T>& v) {
  return v[rng() % v.size()];
}

TEST_F(Sweep, ProjectionAnswersAreAskedAgainOrDrawn) {
  std::mt19937_64 rng(20270104);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  const std::vector<double> lats = {-90, -89.9, -85, -80, -45, -40, -10, -9.9, 0, 5, 10, 10.1, 30, 60, 84.9, 85, 89, 90};
  const std::vector<double> lons = {-180, -120, 0, 45, 175, 180, 359};
  const std::vector<double> axis_lats = {-90, -75, -60, -45, -30, -15, 0, 15, 30, 45, 60, 75, 85, 89.9, 90};
  const std::vector<double> gaps = {0, 1e-7, 5, 30, 59.5, 60.5, 62, 89.9, 90, 90.1, 100, 161, -5};
  int drawn = 0, refused_axes = 0, refused_gaps = 0;
  for (int k = 0; k < 400; ++k) {
    mt::reset();
    ai::reset();
    mp::reset();
    fs::remove("map.ai");
    fs::remove("Map_Tools.ini");
    int code = 1 + static_cast<int>(rng() % 10);
    double lat = typed(uni(rng) < 0.6 ? pick(rng, lats) : -90 + 180 * uni(rng));
    double lon = typed(uni(rng) < 0.6 ? pick(rng, lons) : -180 + 360 * uni(rng));
    double axis_lon = typed(uni(rng) < 0.5 ? pick(rng, lons) : -180 + 360 * uni(rng));
    double axis_lat = typed(uni(rng) < 0.6 ? pick(rng, axis_lats) : -90 + 180 * uni(rng));
    if (k < 24) {  // first each cone centred on a pole with that pole as its axis: a rounding apart
      code = 2 + k % 4;
      lat = axis_lat = k % 8 < 4 ? 90 : -90;
      lon = pick(rng, lons);
      axis_lon = pick(rng, lons);
    }
    if (uni(rng) < 0.1) {  // at the centre, or a hair from it
      axis_lon = lon;
      axis_lat = lat;
      const double hair = pick(rng, std::vector<double>{0.0, 1e-9, 1e-5, 0.5});
      if (axis_lat + hair <= 90) axis_lat += hair;
      if (std::strtod(num(axis_lat).c_str(), nullptr) != axis_lat) axis_lon = typed(lon + hair);
      axis_lat = typed(axis_lat);
    }
    const double gap = typed(uni(rng) < 0.5 ? pick(rng, gaps) : 95 * uni(rng));
    SCOPED_TRACE(testing::Message() << "run " << k << ": code " << code << " centre (" << lon << ", " << lat
                                    << ") axis (" << axis_lon << ", " << axis_lat << ") gap " << gap);
    const double angle = arc_degrees(lon, lat, axis_lon, axis_lat);
    const bool cone = code >= 2 && code <= 5;
    const Cone_Verdict typed = judge_cone(code, angle, 0.0);

    std::string a = "\n\nn\n\n2e7\n" + std::to_string(code) + "\n\n" + num(lon) + "\n" + num(lat) + "\n\n";
    if (code == 1) a += num(360 * uni(rng)) + "\n";
    if (cone) {
      a += num(axis_lon) + "\n" + num(axis_lat) + "\n";
      if (!typed.axis_ok || (typed.tie && !(angle > 0))) a += "\n\n";  // the axis offered instead
      if (code <= 3) a += num(gap) + "\n";
    }
    a += std::string(12, '\n');
    const Outcome o = run(a);
    ASSERT_FALSE(o.stopped) << o.screen.substr(o.screen.size() > 3000 ? o.screen.size() - 3000 : 0);
    EXPECT_EQ(o.screen.find("Traceback"), std::string::npos);
    const mt::Map_Settings& s = mt::state().mt_settings;
    EXPECT_EQ(mp::state().mp_projection_number, code);
    if (cone) {
      const bool axis_refused = o.screen.find("Please choose another axis:") != std::string::npos;
      if (!typed.tie) {
        EXPECT_EQ(axis_refused, !typed.axis_ok) << o.screen;
      }
      if (axis_refused) {
        ++refused_axes;
        // The axis offered lies on the centre's own hemisphere (the equator counts north).
        EXPECT_EQ(s.cone_lat < 0, lat < 0) << s.cone_lat;
      } else {
        EXPECT_EQ(s.cone_lon, axis_lon);
        EXPECT_EQ(s.cone_lat, axis_lat);
      }
      if (code <= 3 && !typed.tie) {
        const Cone_Verdict final = judge_cone(code, arc_degrees(lon, lat, s.cone_lon, s.cone_lat), gap);
        const bool gap_refused = o.screen.find("ERROR: Enter a positive number.") != std::string::npos ||
                                 o.screen.find("ERROR: Enter a gap of 90 degrees or less.") != std::string::npos ||
                                 o.screen.find("Please choose another gap") != std::string::npos;
        if (!final.tie) {
          EXPECT_EQ(gap_refused, !(gap >= 0 && final.gap_ok)) << o.screen;
        }
        if (gap_refused) ++refused_gaps;
        // Refused, the gap offered instead is one the cone takes.
        if (gap_refused) {
          EXPECT_TRUE(judge_cone(code, arc_degrees(lon, lat, s.cone_lon, s.cone_lat),
                                 s.standard_parallel_gap_radians * deg).gap_ok);
        } else {
          EXPECT_NEAR(s.standard_parallel_gap_radians, gap * rad, 1e-12);
        }
      }
    }
    std::string screen;
    EXPECT_TRUE(draws(&screen)) << screen;
    EXPECT_TRUE(page_written("map.ai"));
    EXPECT_TRUE(numbers_only("map.ai"));
    ++drawn;
  }
  // The sweep reaches both sides of every limit.
  EXPECT_GT(drawn, 300);
  EXPECT_GT(refused_axes, 20);
  EXPECT_GT(refused_gaps, 10);
}

// Pages on the edge of holding a map, answered in points: a page without a map window is
// refused when accepted, and the page questions come back; a page with one draws.
TEST_F(Sweep, PageAnswersAreAskedAgainOrDrawn) {
  std::mt19937_64 rng(4101);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  const std::string good_page = "3\n792\n612\n1\n88\n15\n18\n18\ny\nn\ny\ny\n\n\n\n";
  int refused = 0, drawn = 0;
  for (int k = 0; k < 300; ++k) {
    mt::reset();
    ai::reset();
    mp::reset();
    fs::remove("map.ai");
    fs::remove("Map_Tools.ini");
    const double w = uni(rng) < 0.3 ? 144.0 : 144 + 900 * uni(rng);
    const double h = uni(rng) < 0.3 ? 144.0 : 144 + 900 * uni(rng);
    const bool titles = rng() % 2, right = rng() % 2, bottom = rng() % 2;
    // Margins that leave little or no window: the room left shared out at random, plus or
    // minus a few points.
    auto share = [&](double side, double reserved) {
      const double room = side - reserved + (uni(rng) - 0.6) * 20;
      const double f = uni(rng);
      return std::array<double, 2>{std::max(0.0, room * f), std::max(0.0, room * (1 - f))};
    };
    const auto [l, r] = share(w, 23 + (right ? 72 : 0));
    const auto [b, t] = share(h, 24.5 + (titles ? 28 : 0) + (bottom ? 50 : 0));
    const Window_Size win = window_of(w, h, t, l, r, b, titles, right, bottom);
    if (std::fabs(win.width) < 1e-6 || std::fabs(win.height) < 1e-6) continue;
    const bool fits = win.width > 0 && win.height > 0;
    SCOPED_TRACE(testing::Message() << "run " << k << ": paper " << w << " x " << h << ", margins " << t << " "
                                    << l << " " << r << " " << b << ", bands " << titles << right << bottom);
    std::string a = "\nn\n3\n" + num(w) + "\n" + num(h) + "\n1\n" + num(t) + "\n" + num(l) + "\n" + num(r) + "\n" +
                    num(b) + "\n" + (titles ? "y" : "n") + "\n" + (right ? "y" : "n") + "\n" + (bottom ? "y" : "n") +
                    "\ny\n\n\n\n";
    if (!fits) a += good_page;
    a += "\n\n\n";
    const Outcome o = run(a);
    ASSERT_FALSE(o.stopped) << o.screen;
    const std::size_t at = o.screen.find("ERROR: These margins and reserved spaces leave no room for the map");
    const std::size_t overlap = std::min(o.screen.find("ERROR: Top and bottom margins overlap."),
                                         o.screen.find("ERROR: Left and right margins overlap."));
    const std::size_t said = std::min(at, overlap);
    EXPECT_EQ(said != std::string::npos, !fits) << o.screen;
    if (said != std::string::npos) {
      ++refused;
      EXPECT_NE(o.screen.find("Please change the page settings:\nAvailable unit selections are:", said),
                std::string::npos);
    }
    const ai::State& p = ai::state();
    EXPECT_LT(p.ai_window_left, p.ai_window_right);
    EXPECT_LT(p.ai_window_bottom, p.ai_window_top);
    std::string screen;
    EXPECT_TRUE(draws(&screen)) << screen;
    EXPECT_TRUE(page_written("map.ai"));
    EXPECT_TRUE(numbers_only("map.ai"));
    ++drawn;
  }
  EXPECT_GT(refused, 50);
  EXPECT_GT(drawn, 200);
}

// Map_Tools.ini edited by hand, a few lines at a time: a value the dialogue never writes is
// refused before anything is asked, naming a line that holds a fault; a file of values it
// could have written is either drawn or, where its page or cone cannot be set up, asked
// again; it never stops the run later.
TEST_F(Sweep, SettingsFileValuesAreRefusedByLineOrDrawn) {
  std::mt19937_64 rng(4107);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  struct Field {
    int line;
    std::function<double()> value;
  };
  auto between = [&](double a, double b) { return [&uni, &rng, a, b] { return a + (b - a) * uni(rng); }; };
  auto one_of = [&](std::vector<double> v) { return [&rng, v] { return v[rng() % v.size()]; }; };
  const Field fields[] = {
      {1, one_of({-1, 0, 1, 2, 3, 4})},
      {2, one_of({50, 143.99, 144, 700, 792, 9999.9, 10000, 20000})},
      {3, one_of({50, 143.99, 144, 200, 612, 9999.9, 10000})},
      {5, between(-10, 700)},
      {6, between(-10, 800)},
      {7, between(-10, 800)},
      {8, between(-10, 600)},
      {15, one_of({0.5, 1, 2e7, 1e12, 2e12})},
      {17, one_of({0, 1, 6, 7})},
      {21, one_of({-1, 1, 2, 3, 4, 5, 6, 9, 10, 11})},
      {22, one_of({0, 1, 6371000, 1e12, 2e12})},
      {24, between(-120, 120)},
      {27, between(-120, 120)},
      {28, between(-0.2, 2.2)},
  };
  int refused = 0, drawn = 0, asked_again = 0;
  for (int k = 0; k < 300; ++k) {
    mt::reset();
    ai::reset();
    mp::reset();
    fs::remove("map.ai");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < default_ini.size();) {
      const std::size_t end = default_ini.find("\r\n", at);
      lines.emplace_back(default_ini.substr(at, end - at));
      at = end + 2;
    }
    std::map<int, double> v = {{1, 2}, {2, 792}, {3, 612}, {5, 88}, {6, 15}, {7, 18}, {8, 18}, {15, 1.534e8},
                               {17, 1}, {21, 1}, {22, 6371000}, {24, 0}, {27, 90}, {28, 30 * rad}};
    for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
      const Field& f = fields[rng() % std::size(fields)];
      v[f.line] = typed(f.value());
      lines[static_cast<std::size_t>(f.line - 1)] = num(v[f.line]) + " = edited";
    }
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    write_file("Map_Tools.ini", text);
    SCOPED_TRACE(testing::Message() << "run " << k << ":\n" << text);

    // The lines at fault, by the dialogue's own ranges.
    std::set<int> faults;
    auto fault_unless = [&](int line, bool ok) {
      if (!ok) faults.insert(line);
    };
    auto whole = [&](int line, double lo, double hi) {
      fault_unless(line, v[line] == std::floor(v[line]) && v[line] >= lo && v[line] <= hi);
    };
    whole(1, 1, 3);
    whole(17, 1, 6);
    whole(21, 0, 10);
    for (int line : {2, 3}) fault_unless(line, v[line] >= 144 && v[line] <= 9999.9);
    for (int line : {5, 6, 7, 8}) fault_unless(line, v[line] >= 0);
    if (v[5] + v[8] >= v[3]) faults.insert({3, 5, 8});
    if (v[6] + v[7] >= v[2]) faults.insert({2, 6, 7});
    fault_unless(15, v[15] >= 1 && v[15] <= 1e12);
    fault_unless(22, v[22] >= 1 && v[22] <= 1e12);
    for (int line : {24, 27}) fault_unless(line, std::fabs(v[line]) <= 90);
    fault_unless(28, v[28] >= 0 && v[28] <= 90 * rad + 1e-9);

    mt::Map_Settings s;
    std::string why;
    const mt::Ini_Read read = mt::read_settings("Map_Tools.ini", s, &why);
    ASSERT_EQ(read == mt::Ini_Read::bad, !faults.empty()) << why;
    if (!faults.empty()) {
      ++refused;
      int named = 0;
      ASSERT_EQ(std::sscanf(why.c_str(), " Line %d of Map_Tools.ini", &named), 1) << why;
      EXPECT_EQ(faults.count(named), 1u) << why;
      const Outcome o = run("\n\n\n");
      EXPECT_TRUE(o.stopped);
      EXPECT_NE(o.screen.find("ERROR: Bad data, bad format, or missing lines in Map_Tools.ini.\n" + why.substr(1)),
                std::string::npos)
          << o.screen;
      EXPECT_EQ(o.screen.find("filename?"), std::string::npos);
      continue;
    }
    const Outcome o = run("\n\n\n" + std::string(40, '\n'));
    EXPECT_EQ(o.screen.find("Traceback"), std::string::npos) << o.screen;
    if (o.stopped) {
      // Asked again, with the file's own answers as the defaults, until the answers ran out.
      ++asked_again;
      EXPECT_NE(o.screen.find("ERROR: End of input while waiting for an answer"), std::string::npos);
      EXPECT_NE(o.screen.find("Please change the page settings:"), std::string::npos) << o.screen;
      continue;
    }
    std::string screen;
    if (mp::state().mp_projection_set) {
      EXPECT_TRUE(draws(&screen)) << screen;
    } else {
      test_common::end_page_quietly();
    }
    EXPECT_TRUE(page_written("map.ai"));
    ++drawn;
  }
  EXPECT_GT(refused, 100);
  EXPECT_GT(drawn, 50);
  EXPECT_GT(asked_again, 5);
}

}  // namespace
}  // namespace mt_test
