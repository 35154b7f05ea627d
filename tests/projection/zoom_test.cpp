// The zoom and the level-3 paths, circles and text.
#include <gtest/gtest.h>

#include <cmath>

#include "page_fixture.h"

namespace {

using mp_test::Page;

// Checks how map-plane metres become page points and back, how level-3 paths, circles and text
// reach the page output, and which calls are refused. Drawing needs a page, then DSet_Zoom, and a
// path must be opened before it is extended or ended. Tests on the Page fixture draw first and
// then take the result from finish as parsed paths, or from finish_records as raw records that
// paths_of can parse. has_text searches those records for the text inside parentheses, so "Plain"
// matches only where "(Plain)" occurs.
bool has_text(const std::vector<std::string>& records, const std::string& text) {
  for (const auto& r : records)
    if (r.find("(" + text + ")") != std::string::npos) return true;
  return false;
}

TEST_F(Page, ZoomTransforms) {
  const auto& w = ai::state();
  double cx = w.ai_window_center_x, cy = w.ai_window_center_y;
  mp::DSet_Zoom(1.0);
  // This reference has to follow the live state, because the last check of the test reads the
  // scale of a later zoom through it.
  const auto& s = mp::state();
  EXPECT_TRUE(s.mp_zoom_set);
  // At a scale of 1:1 a metre spans 2834.645688 points, which is 72 / 0.0254, so a map point 1 m
  // to the right lands that many points from the window centre.
  EXPECT_DOUBLE_EQ(s.mp_meters_per_point, 1.0 / 2834.645688);
  double xp, yp;
  mp::DL3_To_L2(1.0, 0.0, xp, yp);
  EXPECT_NEAR(xp - cx, 2834.645688, 1e-9);
  EXPECT_NEAR(yp - cy, 0.0, 1e-9);
  // Rotation pi/2: the map-plane +x axis points up the page.
  mp::DSet_Zoom(1e6, 5000, -3000, 1.5707963267949);
  // At 1:1e6 a page point covers about 352.8 m, so this place is one point along +x from the zoom
  // centre. The quarter turn moves that offset from x to y.
  mp::DL3_To_L2(5000 + 1e6 / 2834.645688, -3000, xp, yp);
  EXPECT_NEAR(xp, cx, 1e-9);
  EXPECT_NEAR(yp, cy + 1.0, 1e-9);
  mp::DL3_To_L2(5000, -3000, xp, yp);
  EXPECT_NEAR(xp, cx, 1e-9);
  EXPECT_NEAR(yp, cy, 1e-9);
  // Round trip through the inverse.
  mp::DSet_Zoom(2.5e7, 1.2e5, 3.4e5, 0.37);
  // One point is about 8819 m here. The centre offset and the rotation are both nonzero, so an
  // inverse that undid them in the wrong order would miss the 1e-6 m tolerance.
  for (double x : {-3e6, 0.0, 7.7e5}) {
    double x3, y3;
    mp::DL3_To_L2(x, 2.2e6, xp, yp);
    mp::DL2_To_L3(xp, yp, x3, y3);
    EXPECT_NEAR(x3, x, 1e-6);
    EXPECT_NEAR(y3, 2.2e6, 1e-6);
  }
  // The rotation and centre have no part in the scale.
  EXPECT_DOUBLE_EQ(s.mp_meters_per_point, 2.5e7 / 2834.645688);
}

TEST_F(Page, Level3PathsAndStraightening) {
  mp::DSet_Zoom(2834.645688);  // 1 m on the map is 1 point on the page
  const auto& w = ai::state();
  double cx = w.ai_window_center_x, cy = w.ai_window_center_y;
  // A filled path ending away from its start gets one closing line.
  mp::DNew_L3_Path(0, 0);
  mp::DLine_To_L3(100, 0);
  mp::DLine_To_L3(100, 0);  // a repeat stores nothing
  mp::DLine_To_L3(100, 100);
  // The flags are close, stroke and fill, in that order.
  mp::DEnd_L3_Path(false, false, true);
  // A stroked path marked closed gets none.
  mp::DNew_L3_Path(0, 0);
  mp::DLine_To_L3(-100, 0);
  mp::DLine_To_L3(-100, -100);
  mp::DEnd_L3_Path(true, true, false);
  // Bezier controls 0.4 point off the chord become a line, 0.6 point off stay a curve; a
  // curve back to its start stays a curve.
  mp::DNew_L3_Path(0, 50);
  // The chord runs along y = 50, and the controls lie 0.4 to either side of it.
  mp::DCurve_To_L3(30, 50.4, 60, 49.6, 90, 50);
  // One control 0.6 off is enough to keep the curve, although the other lies on the chord.
  mp::DCurve_To_L3(120, 50.6, 150, 50, 180, 50);
  mp::DCurve_To_L3(200, 80, 160, 80, 180, 50);
  mp::DEnd_L3_Path(false, true, false);
  // Ending a path must clear the segment count and replace the current x, so nothing carries over
  // into the next path.
  EXPECT_EQ(ai::state().ai_path_count, 0);
  EXPECT_EQ(mp::state().mp_l3_x, -9e25);

  auto paths = finish();
  ASSERT_EQ(paths.size(), 3u);
  // Two distinct lines plus the added closing line; had the repeat been stored there would be
  // four. Point 0 is the start, so point 3 is the end of the closing line.
  EXPECT_EQ(paths[0].kinds, "lll");
  EXPECT_EQ(paths[0].paint, "F");
  EXPECT_NEAR(paths[0].points[3][0], cx, 0.051);
  EXPECT_NEAR(paths[0].points[3][1], cy, 0.051);
  EXPECT_NEAR(paths[0].points[1][0], cx + 100, 0.051);
  // Just the two drawn lines are stored, because the lower-case paint letter s itself closes the
  // path before stroking.
  EXPECT_EQ(paths[1].kinds, "ll");
  EXPECT_EQ(paths[1].paint, "s");
  EXPECT_EQ(paths[2].kinds, "lcc");
}

TEST_F(Page, Level3Refusals) {
  expect_fatal([] { mp::DNew_L3_Path(0, 0); }, " ERROR: Must DSet_Zoom before DNew_L3_Path.");
  expect_fatal([] { mp::DCircle_on_L3(0, 0, 1, true, false); }, " ERROR: Cannot DCircle_on_L3 before DSet_Zoom.");
  mp::DSet_Zoom(1e5);
  expect_fatal([] { mp::DLine_To_L3(0, 0); }, " ERROR: Cannot DLine_To_L3 before DNew_L3_Path.");
  expect_fatal([] { mp::DCurve_To_L3(0, 0, 0, 0, 0, 0); }, " ERROR: Cannot DCurve_To_L3 before DNew_L3_Path.");
  expect_fatal([] { mp::DEnd_L3_Path(false, true, false); }, " ERROR: Cannot DEnd_L3_Path when path not open.");
  expect_fatal([] { mp::DCircle_on_L3(0, 0, -1, true, false); },
               " ERROR: Negative radius to DCircle_on_L3: -1.00E+00");
  mp::DNew_L3_Path(0, 0);
  expect_fatal([] { mp::DNew_L3_Path(0, 0); }, " ERROR: Cannot DNew_L3_Path with a path open.");
  expect_fatal([] { mp::DCircle_on_L3(0, 0, 1, true, false); },
               " ERROR: Cannot DCircle_on_L3 with another path already open.");
  expect_fatal([] { mp::DEnd_L3_Path(false, false, false); }, " ERROR: DEnd_L3_path with neither fill nor stroke.");
  // At the store's limit (lowered to 100000 here) even a repeat of the current point is refused.
  ai::state().ai_segment_limit = ai::ai_longest;
  for (int k = 1; k <= ai::ai_longest; ++k) mp::DLine_To_L3(k, 0);
  expect_fatal([] { mp::DLine_To_L3(ai::ai_longest, 0); }, " ERROR: Increase ai_longest from current 100000");
  expect_fatal([] { mp::DCurve_To_L3(1, 1, 2, 2, 3, 3); }, " ERROR: Increase ai_longest from current 100000");
  ai::state().ai_open_level = 2;
  expect_fatal([] { mp::DLine_To_L3(0, 0); }, " ERROR: Cannot DLine_To_L3 in path on level  2");
  expect_fatal([] { mp::DEnd_L3_Path(false, true, false); }, " ERROR: Cannot DEnd_L3_path when other level open:  2");
}

TEST(Level3, RefusedBeforePage) {
  // No fixture is used here, so both states are reset to drop any page or zoom left by an earlier
  // test. With neither present, the missing page must be reported first.
  ai::reset();
  mp::reset();
  std::string screen = mp_test::expect_stop([] { mp::DNew_L3_Path(0, 0); });
  EXPECT_TRUE(mp_test::shows(screen, " ERROR: Cannot DNew_L3_Path before DBegin_Page."));
  screen = mp_test::expect_stop([] { mp::DCircle_on_L3(0, 0, 1, true, false); });
  EXPECT_TRUE(mp_test::shows(screen, " ERROR: Cannot DCircle_on_L3 before DBegin_Page."));
}

TEST_F(Page, CircleAndText) {
  const auto& w = ai::state();
  mp::DSet_Zoom(1e5);
  // The rounded 2834.6 makes the radius about 50.0008 points instead of 50, well inside the 0.051
  // allowed below.
  double metres_per_point = 1e5 / 2834.6;
  mp::DCircle_on_L3(0, 0, 50 * metres_per_point, true, false);
  mp::DCircle_on_L3(0, 0, 0, true, false);  // radius 0 draws nothing visible
  mp::DL3_Text(0, 0, 0, false, 12, 0, 0, "   ");
  // The left window edge as a map x in metres, measured from the zoom centre at 0.
  double left = (w.ai_window_left - w.ai_window_center_x) * 1e5 / 2834.645688;
  // One point beyond the edge is dropped, while text placed exactly on the edge is kept.
  mp::DL3_Text(left - 1e5 / 2834.645688, 0, 0, false, 12, 0, 0, "Outside");
  mp::DL3_Text(left, 0, 0, false, 12, 0, 0, "OnEdge");
  mp::DL3_Text_Plain(0, 0, 0, 12, 0, 0, "Plain");
  auto records = finish_records();
  auto paths = mp_test::paths_of(records);
  ASSERT_EQ(paths.size(), 1u);
  // A circle is written as four curves, and its first point lies one radius along +x from the
  // centre.
  EXPECT_EQ(paths[0].kinds, "cccc");
  EXPECT_NEAR(paths[0].points[0][0] - w.ai_window_center_x, 50.0, 0.051);
  EXPECT_FALSE(has_text(records, "Outside"));
  EXPECT_TRUE(has_text(records, "OnEdge"));
  EXPECT_TRUE(has_text(records, "Plain"));
}

}  // namespace

namespace {

using mp_test::Page;

TEST_F(Page, PagePointToLongitudeLatitude) {
  mp::DSet_Zoom(60e6, 0, 0, 0.2);
  mp::uvec p;
  mp::DL7_To_L45(20, 30, p);
  // The projection is centred on 20 E, 30 N and the zoom on map point (0, 0), so the window centre
  // must give that place whatever the rotation.
  mp::DSet_Orthographic(6371000, p);
  const auto& w = ai::state();
  bool ok = false;
  double lon = 1, lat = 2;
  mp::DL2_To_L7(w.ai_window_center_x, w.ai_window_center_y, ok, lon, lat);
  EXPECT_TRUE(ok);
  EXPECT_NEAR(lon, 20, 1e-9);
  EXPECT_NEAR(lat, 30, 1e-9);
  // A page point of a place comes back as the place.
  mp::DL7_To_L45(-10, 50, p);
  double x, y, xp, yp;
  mp::DL45_To_L3(p, x, y);
  mp::DL3_To_L2(x, y, xp, yp);
  mp::DL2_To_L7(xp, yp, ok, lon, lat);
  EXPECT_TRUE(ok);
  EXPECT_NEAR(lon, -10, 1e-9);
  EXPECT_NEAR(lat, 50, 1e-9);
  // Off the globe: not ok, and the answer is left as it was.
  lon = 123;
  lat = 45;
  // The globe's radius on the page is 6371000 / 60e6 * 2834.645688, about 301 points, and the
  // window corner lies farther out than that. The preset 123 and 45 show that a failed call writes
  // neither output.
  mp::DL2_To_L7(w.ai_window_left, w.ai_window_bottom, ok, lon, lat);
  EXPECT_FALSE(ok);
  EXPECT_EQ(lon, 123);
  EXPECT_EQ(lat, 45);
}

}  // namespace
