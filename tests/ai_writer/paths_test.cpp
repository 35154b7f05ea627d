// The path store and the level-1/2 path routines.
#include <cmath>

#include "tests/ai_writer/ai_fixture.h"

namespace ai_test {
namespace {

// Each test starts with a page already open. Tests that need another state reset the writer and
// begin a page under a new name, as an existing file is refused.
class Paths : public Writer {
 protected:
  void SetUp() override {
    Writer::SetUp();
    set_up_paper();
    begin();
  }
  // Counts the segments after the starting point, so a path that has just been started has length
  // 0.
  static int open_length() { return ai::state().ai_path_length[ai::state().ai_open_slot]; }
};

TEST_F(Paths, CallOrderAndLimitErrors) {
  struct Case {
    std::function<void()> calls;
    std::string message;
  };
  // Sets the slot and the three open-path fields together, because the level checks read them as
  // one state. Finding a slot does not reserve it, so take_slot has to follow.
  auto open_at_level3 = [] {  // a path open on another level, as the map-plane routines leave it
    ai::State& st = ai::state();
    int s = ai::DFind_Free_Path_Slot();
    ai::take_slot(s, 3);
    st.ai_path_open = true;
    st.ai_open_slot = s;
    st.ai_open_level = 3;
  };
  const std::vector<Case> cases = {
      {[] { ai::DNew_L12_Path(3, 0, 0); }, " ERROR: Level  3 not allowed in DNew_L12_Path."},
      {[] { ai::DNew_L12_Path(1, 0, 0); ai::DNew_L12_Path(1, 0, 0); },
       " ERROR: Cannot DNew_L12_Path with a path open."},
      {[] { ai::DLine_To_L12(1, 1); }, " ERROR: Cannot DLine_To_L1 before DNew_L1_Path."},
      {[] { ai::DCurve_To_L12(1, 1, 2, 2, 3, 3); }, " ERROR: Cannot DCurve_To_L12 before DNew_L1_Path."},
      {[&] { open_at_level3(); ai::DLine_To_L12(1, 1); },
       " ERROR: Cannot DLine_To_L12 in path on level  3"},
      {[&] { open_at_level3(); ai::DCurve_To_L12(1, 1, 2, 2, 3, 3); },
       " ERROR: Cannot DCurve_To_L12 in path on level  3"},
      {[] { ai::DEnd_L12_Path(false, true, false); }, " ERROR: Cannot DEnd_L12_Path when path not open."},
      {[&] { open_at_level3(); ai::DEnd_L12_Path(false, true, false); },
       " ERROR: Cannot DEnd_L12_path when other level open."},
      {[] { ai::DNew_L12_Path(1, 0, 0); ai::DEnd_L12_Path(true, false, false); },
       " ERROR: DEnd_L12_path with neither fill nor stroke."},
      {[] { ai::DNew_L12_Path(1, 0, 0); ai::DCircle_on_L12(1, 5, 5, 1, true, false); },
       " ERROR: Cannot DCircle_on_L12 with another path already open."},
      {[] { ai::DCircle_on_L12(3, 5, 5, 1, true, false); }, " ERROR: Illegal level to DCircle_on_L12:    3"},
      {[] { ai::DCircle_on_L12(1, 5, 5, -1, true, false); },
       " ERROR: Negative radius to Circle_on_L12: -1.00E+00"},
      {[] { ai::DFind_Path_at_Level(5); }, " ERROR: No path found at requested level  5"},
      {[] { ai::state().ai_path_count = 50;
            // All the slots are marked as used while the count says 50. The check for a full store
            // passes on the count, then the search finds no free slot, and that contradiction is
            // what the message reports.
            for (int s = 1; s <= ai::ai_max_paths; ++s) ai::state().ai_path_level[s] = 4;
            ai::DFind_Free_Path_Slot(); },
       " ERROR: Inconsistent state variables."},
  };
  for (const Case& c : cases) {
    ai::reset();
    set_up_paper();
    // The case's index, taken from its address in the vector, gives each page a file name of its
    // own.
    begin(default_template(), "case" + std::to_string(&c - cases.data()) + ".ai");
    expect_fatal(c.calls, c.message);
  }
  // before any page
  ai::reset();
  // Without a page, the missing page is reported before the level or an open path is looked at.
  expect_fatal([] { ai::DNew_L12_Path(1, 0, 0); }, " ERROR: Cannot DNew_L12_Path before DBegin_Page.");
  expect_fatal([] { ai::DCircle_on_L12(1, 0, 0, 5, true, false); },
               " ERROR: Cannot DCircle_on_L12 before DBegin_Page.");
}

TEST_F(Paths, HundredSlots) {
  // 99 slots held by waiting paths of another level: the 100th can still be opened
  for (int i = 0; i < 99; ++i) ai::take_slot(ai::DFind_Free_Path_Slot(), 4);
  ai::DNew_L12_Path(1, 10, 10);
  EXPECT_EQ(ai::state().ai_open_slot, 100);
  EXPECT_EQ(ai::state().ai_path_count, 100);
  // The store is full at a count of 100, so the search itself stops and returns no slot.
  expect_fatal([] { ai::DFind_Free_Path_Slot(); }, " ERROR: Increase ai_max_paths over current  100");
  ai::reset();
  set_up_paper();
  begin(default_template(), "full.ai");
  for (int i = 0; i < 100; ++i) ai::take_slot(ai::DFind_Free_Path_Slot(), 4);
  expect_fatal([] { ai::DNew_L12_Path(1, 10, 10); }, " ERROR: Increase ai_max_paths over current  100");
}

TEST_F(Paths, LowestFreeSlotAndBookkeeping) {
  ai::State& st = ai::state();
  ai::take_slot(1, 5);
  ai::take_slot(2, 3);
  // The total count rises to 3, but no level count does. Code that adds up the level counts would
  // therefore miss this slot.
  ai::take_slot(3, -1);  // a clipper's work slot: in use at no level
  EXPECT_EQ(st.ai_path_count, 3);
  EXPECT_EQ(st.ai_level_count[5], 1);
  EXPECT_EQ(st.ai_level_count[3], 1);
  ai::free_slot(2);
  // Slot 2 lies between two used slots and is handed out before slot 4. This call only looks, so
  // the path started below still gets slot 2.
  EXPECT_EQ(ai::DFind_Free_Path_Slot(), 2);
  ai::move_slot(1, 4);
  EXPECT_EQ(st.ai_level_count[5], 0);
  EXPECT_EQ(st.ai_level_count[4], 1);
  EXPECT_EQ(ai::DFind_Path_at_Level(4), 1);
  ai::DNew_L12_Path(1, 5, 5);  // takes slot 2
  EXPECT_EQ(st.ai_open_slot, 2);
  ai::DLine_To_L12(6, 6);
  ai::DEnd_L12_Path(false, true, false);
  // Level 0 marks a free slot. Ending the path gives slot 2 back, and the count of 2 is for slots
  // 1 and 3.
  EXPECT_EQ(st.ai_path_level[2], 0);
  EXPECT_EQ(st.ai_level_count[1], 0);
  EXPECT_EQ(st.ai_path_count, 2);
  EXPECT_EQ(st.ai_last_x, -9999.0);
  EXPECT_FALSE(st.ai_path_open);
}

TEST_F(Paths, RepeatedPointsAndNearlyStraightCurves) {
  ai::DNew_L12_Path(1, 0, 0);
  ai::DLine_To_L12(0, 0);  // the current point: nothing
  EXPECT_EQ(open_length(), 0);
  ai::DLine_To_L12(1e-12, 0);  // exact comparison: a segment
  EXPECT_EQ(open_length(), 1);
  // Brings the path back to the origin, where the first curve below starts.
  ai::DLine_To_L12(0, 0);
  struct Case {
    double x1, y1, x2, y2, x3, y3;
    bool curve;
  };
  // from the current point, which each case moves to its end
  const std::vector<Case> cases = {
      {3, 0.5, 7, -0.5, 10, 0, false},   // both controls 0.5 from the chord: a line
      {13, 0.51, 17, 0, 20, 0, true},    // 0.51: a curve
      {10, 0.2, 40, -0.3, 30, 0, false}, // beyond the ends, on the line: a line
      {40, 10, 20, 10, 30, 0, true},     // back to its own start: stays a curve
  };
  for (const Case& c : cases) {
    int before = open_length();
    ai::DCurve_To_L12(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
    const ai::State& st = ai::state();
    ASSERT_EQ(open_length(), before + 1);
    // Segments are numbered from 1, so the one just added sits at before + 1.
    EXPECT_EQ(static_cast<bool>(st.ai_segment_curved[st.ai_open_slot][before + 1]), c.curve)
        << c.x1 << " " << c.y1;
    EXPECT_EQ(st.ai_last_x, c.x3);
    const ai::segment_record& r = st.ai_path_data[st.ai_open_slot][before + 1];
    if (!c.curve) {
      // A curve turned into a line keeps only its end point, in the first pair, with the other
      // four numbers zero.
      EXPECT_EQ(r, (ai::segment_record{c.x3, c.y3, 0, 0, 0, 0}));
    }
  }
  ai::DEnd_L12_Path(false, true, false);
}

// The store's limit, lowered to the written piece's size so that the test reaches it.
TEST_F(Paths, PathLengthLimit) {
  ai::state().ai_segment_limit = ai::ai_longest;
  ai::DNew_L12_Path(1, 0, 0);
  // x switches between 1 and 0 while y grows by 0.001, so no point repeats the one before it; a
  // repeated point would add no segment. The last step, 100000, ends at (0, 100), the point tried
  // again below.
  for (int k = 1; k <= ai::ai_longest; ++k) ai::DLine_To_L12(k % 2 ? 1 : 0, k * 1e-3);
  EXPECT_EQ(open_length(), ai::ai_longest);
  // a full path refuses even a repeated point
  expect_fatal([] { ai::DLine_To_L12(0, 100.0); }, " ERROR: Increase ai_longest from current 100000");
  expect_fatal([] { ai::DCurve_To_L12(0, 1, 2, 3, 4, 5); },
               " ERROR: Increase ai_longest from current 100000");
}

TEST_F(Paths, LevelOneClosedPathGetsNoClosingLine) {
  ai::DSet_Line_Style(1.0, false);
  ai::DSet_Stroke_Color("black_____");
  ai::DNew_L12_Path(1, 10, 10);
  ai::DLine_To_L12(50, 10);
  ai::DLine_To_L12(50, 50);
  // The operator "s" closes the outline itself, so no line back to (10, 10) is written. A level 2
  // path differs: it gets that line as a real segment.
  ai::DEnd_L12_Path(true, true, false);
  EXPECT_EQ(finish_body(), (std::vector<std::string>{"0 G", "  10.0   10.0 m", "  50.0   10.0 l",
                                                     "  50.0   50.0 l", "s"}));
}

TEST_F(Paths, LevelTwoAreasAreClosedBeforeClipping) {
  ai::DSet_Stroke_Color("black_____");
  ai::DSet_Fill_or_Pattern(false, "black_____");
  struct Case {
    bool closed, stroke, fill;
    std::vector<std::string> lines;  // after the style lines
  };
  const std::vector<std::string> three = {" 100.0  100.0 m", " 200.0  100.0 l", " 200.0  200.0 l"};
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> v = three;
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  // A fill needs a closed outline even when the path is given as open, so the third case gets the
  // line back to (100, 100) but keeps the open operator "F".
  const std::vector<Case> cases = {
      {true, true, false, with({" 100.0  100.0 l", "s"})},   // closed: one closing line
      {false, true, false, with({"S"})},                       // stroked only, open: none
      {false, false, true, with({" 100.0  100.0 l", "F"})},  // filled: one closing line
  };
  for (const Case& c : cases) {
    ai::DNew_L12_Path(2, 100, 100);
    ai::DLine_To_L12(200, 100);
    ai::DLine_To_L12(200, 200);
    ai::DEnd_L12_Path(c.closed, c.stroke, c.fill);
    EXPECT_EQ(ai::state().ai_level_count[2], 0);
    EXPECT_EQ(ai::state().ai_path_count, 0);
  }
  auto b = finish_body();
  std::vector<std::string> expected = {"0 G"};
  for (const Case& c : cases) {
    // The stroke colour is written once, before the first path. The fill colour waits until a path
    // is filled, so it stands in front of the third one only.
    if (c.fill) expected.push_back("0 g");
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  }
  EXPECT_EQ(b, expected);
}

TEST_F(Paths, Circles) {
  ai::DSet_Stroke_Color("black_____");
  // The smallest radius drawn is 0.1; anything less leaves no trace in the file, not even a colour
  // line.
  ai::DCircle_on_L12(1, 100, 100, 0.09, true, false);  // nothing
  ai::DCircle_on_L12(1, 100, 100, 0.1, true, false);   // four pieces, straight at this size
  ai::DCircle_on_L12(1, 100, 200, 50, false, true);    // four quarter arcs
  // Both circles start at their right-hand point and run counterclockwise. At radius 50 the
  // controls lie 27.6 along the tangents, about 19.5 from the chord, so the arcs stay curves. At
  // radius 0.1 that distance is about 0.04, under the 0.5 limit, and each arc becomes a line. The
  // fill line comes just before the second circle, the first one to be filled.
  const std::vector<std::string> expected = {
      "0 G",
      " 100.1  100.0 m",
      " 100.0  100.1 l",
      "  99.9  100.0 l",
      " 100.0   99.9 l",
      " 100.1  100.0 l",
      "s",
      "0.00 0.00 0.00 1.00 (foreground) 0 x",
      " 150.0  200.0 m",
      " 150.0  227.6  127.6  250.0  100.0  250.0 c",
      "  72.4  250.0   50.0  227.6   50.0  200.0 c",
      "  50.0  172.4   72.4  150.0  100.0  150.0 c",
      " 127.6  150.0  150.0  172.4  150.0  200.0 c",
      "f",
  };
  EXPECT_EQ(finish_body(), expected);
}

}  // namespace
}  // namespace ai_test
