// A basemap polyline longer than one path holds (high-resolution coastlines have them): the
// run draws it, carried on in further paths from each one's last point, and map 1 comes out
// byte for byte as when the same line is split by hand into polylines at those points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/robust_support.h"

namespace {

namespace fs = std::filesystem;

// A wandering line over the example's map, in steps far below the 10 degrees that a
// projected piece spans, so that each arc counts as one segment.
std::vector<std::string> coast_points(int n, double wiggle) {
  std::vector<std::string> out;
  out.reserve(n);
  char b[64];
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double lon = 168.0 + 10.0 * t + wiggle * std::sin(0.37 * i);
    const double lat = -47.0 + 12.0 * t + 2.0 * std::sin(40.0 * t) + wiggle * std::cos(0.23 * i);
    std::snprintf(b, sizeof b, " %+.6f,%+.6f", lon, lat);  // signed, as the pre-scan wants
    out.push_back(b);
  }
  return out;
}

// The polylines end to start, each up to `per_path` arcs long (0: one polyline).
std::string dig_text(const std::vector<std::string>& points, std::size_t per_path) {
  std::string text;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (per_path > 0 && i > 0 && i % per_path == 0) text += points[i] + "\r\n*** END OF SEGMENT ***\r\n";
    text += points[i] + "\r\n";
  }
  return text + "*** END OF SEGMENT ***\r\n";
}

struct Case {
  const char* name;
  int points;
  double wiggle;  // degrees
};

TEST(RobustLongBasemap, APolylineBeyondOnePathIsDrawnAsTheSameLineSplitByHand) {
  // A path carries up to 33333 arcs (a third of the 100000 segments a path holds, room for
  // the window's cuts). The rows pass one path by one point, pass it many times over, and
  // send the line in and out of the map window so that the cuts are many.
  constexpr std::size_t per_path = 33333;
  const Case cases[] = {{"one_past_a_path", 100001, 0.001},
                        {"many_paths", 250000, 0.002},
                        {"in_and_out_of_the_window", 120000, 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> points = coast_points(c.points, c.wiggle);
    std::string maps[2];
    for (int split = 0; split < 2; ++split) {
      const fs::path dir = robust::example_copy(std::string("long_basemap_") + c.name + (split ? "_by_hand" : ""));
      e2e::write_file(dir / "NZ_coastline.dig", dig_text(points, split ? per_path : 0));
      const e2e::Result r = robust::run(dir, robust::joined(robust::example_answers()));
      ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 3000 ? r.screen.size() - 3000 : 0);
      EXPECT_NE(r.screen.find("Graphics section completed."), std::string::npos);
      EXPECT_EQ(r.screen.find("ai_longest"), std::string::npos);
      EXPECT_TRUE(robust::outputs_sound(dir));
      maps[split] = e2e::read_file(dir / "g_unfit_residuals-class1.ai");
      if (split == 0) {
        std::string errors;
        EXPECT_EQ(e2e::render_ai(dir / "g_unfit_residuals-class1.ai", dir / "map1.png", &errors), 0) << errors;
        EXPECT_EQ(errors, "");
      }
    }
    // The line is there: steps of 0.1 point or so on the page, which the writer thins to
    // about one segment in four.
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = maps[0].find(" l\r\n", at)) != std::string::npos; ++at) ++lines;
    EXPECT_GT(lines, static_cast<std::size_t>(c.points) / 10);
    EXPECT_TRUE(maps[0] == maps[1]) << "the long polyline is not drawn as the line split by hand";
  }
}

}  // namespace
