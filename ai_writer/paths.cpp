/*
 * Keeps paths in numbered slots and builds new ones on levels 1 and 2. DNew_L12_Path opens a path,
 * DLine_To_L12 and DCurve_To_L12 extend it from the last point held in State, and DEnd_L12_Path
 * hands level 1 to DWrite_L1_Paths and level 2 to DProcess_L2_Paths. One path can be open at a
 * time. Level 0 marks a free slot, and the path and level counts stay right only if levels change
 * through take_slot, move_slot and free_slot.
 */
#include <cmath>

#include "ai_writer/ai.h"

namespace ai {

// Record 0 is the start point and the segments follow from 1. A line uses the first two values, a
// curve all six with its end point last. Storage grows but does not shrink here, so
// ai_path_length, not the vector's size, tells how long a path is.
void put_record(int slot, int k, const segment_record& r, bool curved) {
  State& st = state();
  auto& data = st.ai_path_data[slot];
  auto& flags = st.ai_segment_curved[slot];
  if (data.size() <= static_cast<std::size_t>(k)) {
    data.resize(k + 1);
    flags.resize(k + 1);
  }
  data[k] = r;
  flags[k] = curved ? 1 : 0;
}

void append_segment(int slot, const segment_record& r, bool curved) {
  int k = ++state().ai_path_length[slot];
  put_record(slot, k, r, curved);
}

// The slot must be free: a level it still held would not be taken out of the counts.
void take_slot(int slot, int level) {
  State& st = state();
  st.ai_path_level[slot] = level;
  st.ai_path_length[slot] = 0;
  ++st.ai_path_count;
  if (level >= 1 && level <= 7) ++st.ai_level_count[level];
}

// The total stays as it is because the slot remains in use; giving a slot up goes through
// free_slot, which lowers the total too.
void move_slot(int slot, int level) {
  State& st = state();
  int old = st.ai_path_level[slot];
  if (old >= 1 && old <= 7) --st.ai_level_count[old];
  if (level >= 1 && level <= 7) ++st.ai_level_count[level];
  st.ai_path_level[slot] = level;
}

void free_slot(int slot) {
  State& st = state();
  int old = st.ai_path_level[slot];
  // Freeing a free slot does nothing, so the counts cannot drop twice for one path.
  if (old == 0) return;
  if (old >= 1 && old <= 7) --st.ai_level_count[old];
  --st.ai_path_count;
  st.ai_path_level[slot] = 0;
}

int DFind_Free_Path_Slot() {
  State& st = state();
  if (st.ai_path_count >= ai_max_paths)
    fatal(fio::format("(' ERROR: Increase ai_max_paths over current ',I4)", ai_max_paths));
  for (int s = 1; s <= ai_max_paths; ++s)
    if (st.ai_path_level[s] == 0) return s;
  // Reached only when the count promises room but no slot has level 0, that is, when the two have
  // drifted apart.
  fatal(" ERROR: Inconsistent state variables.");
}

int DFind_Path_at_Level(int level) {
  State& st = state();
  for (int s = 1; s <= ai_max_paths; ++s)
    if (st.ai_path_level[s] == level) return s;
  fatal(fio::format("(' ERROR: No path found at requested level ',I2)", level));
}

void DNew_L12_Path(int level, double x, double y) {
  State& st = state();
  if (level < 1 || level > 2)
    fatal(fio::format("(' ERROR: Level ',I2,' not allowed in DNew_L12_Path.')", level));
  if (!st.ai_page_open) fatal(" ERROR: Cannot DNew_L12_Path before DBegin_Page.");
  if (st.ai_path_open) fatal(" ERROR: Cannot DNew_L12_Path with a path open.");
  st.ai_path_open = true;
  if (st.ai_path_count > ai_max_paths - 1)
    fatal(fio::format("(' ERROR: Increase ai_max_paths over current ',I4)", ai_max_paths));
  int slot = DFind_Free_Path_Slot();
  take_slot(slot, level);
  put_record(slot, 0, {x, y, 0, 0, 0, 0}, false);
  st.ai_open_slot = slot;
  st.ai_open_level = level;
  st.ai_last_x = x;
  st.ai_last_y = y;
}

namespace {
void check_room(const State& st) {
  if (st.ai_path_length[st.ai_open_slot] >= st.ai_segment_limit)
    fatal(fio::format("(' ERROR: Increase ai_longest from current ',I0)", st.ai_segment_limit));
}
}  // namespace

void DLine_To_L12(double x, double y) {
  State& st = state();
  if (!st.ai_path_open) fatal(" ERROR: Cannot DLine_To_L1 before DNew_L1_Path.");
  if (st.ai_open_level < 1 || st.ai_open_level > 2)
    fatal(fio::format("(' ERROR: Cannot DLine_To_L12 in path on level ',I2)", st.ai_open_level));
  check_room(st);
  if (x == st.ai_last_x && y == st.ai_last_y) return;
  append_segment(st.ai_open_slot, {x, y, 0, 0, 0, 0}, false);
  st.ai_last_x = x;
  st.ai_last_y = y;
}

void DCurve_To_L12(double x1, double y1, double x2, double y2, double x3, double y3) {
  State& st = state();
  if (!st.ai_path_open) fatal(" ERROR: Cannot DCurve_To_L12 before DNew_L1_Path.");
  if (st.ai_open_level < 1 || st.ai_open_level > 2)
    fatal(fio::format("(' ERROR: Cannot DCurve_To_L12 in path on level ',I2)", st.ai_open_level));
  check_room(st);
  double x0 = st.ai_last_x, y0 = st.ai_last_y;
  // A curve that ends where it starts has no chord to measure against and would divide by zero, so
  // it is kept as a curve.
  if (!(x3 == x0 && y3 == y0)) {
    // Nearly straight curves are drawn as lines: both control points within half a point
    // of the infinite line through the chord.
    double len = std::hypot(x3 - x0, y3 - y0);
    double ux = (x3 - x0) / len, uy = (y3 - y0) / len;
    // The cross product with the unit chord is the distance from the chord's line. For a chord
    // from (0, 0) to (10, 0), a control point at (5, 0.4) gives 0.4, within the limit.
    double d1 = std::fabs((x1 - x0) * uy - (y1 - y0) * ux);
    double d2 = std::fabs((x3 - x2) * uy - (y3 - y2) * ux);
    if (d1 <= 0.5 && d2 <= 0.5) {
      DLine_To_L12(x3, y3);
      return;
    }
  }
  append_segment(st.ai_open_slot, {x1, y1, x2, y2, x3, y3}, true);
  st.ai_last_x = x3;
  st.ai_last_y = y3;
}

void DEnd_L12_Path(bool closed, bool stroke, bool fill) {
  State& st = state();
  if (!st.ai_path_open) fatal(" ERROR: Cannot DEnd_L12_Path when path not open.");
  if (st.ai_open_level < 1 || st.ai_open_level > 2)
    fatal(" ERROR: Cannot DEnd_L12_path when other level open.");
  if (!stroke && !fill) fatal(" ERROR: DEnd_L12_path with neither fill nor stroke.");
  int slot = st.ai_open_slot;
  int level = st.ai_open_level;
  // The closing line has to be added while the path is still open, or DLine_To_L12 would refuse
  // it. A level 1 path is left as drawn.
  if (level == 2 && (fill || closed)) {
    const segment_record& start = st.ai_path_data[slot][0];
    if (st.ai_last_x != start[0] || st.ai_last_y != start[1]) DLine_To_L12(start[0], start[1]);
  }
  st.ai_path_open = false;
  st.ai_last_x = -9999.0;
  st.ai_last_y = -9999.0;
  st.ai_path_closed[slot] = closed;
  st.ai_path_stroked[slot] = stroke;
  st.ai_path_filled[slot] = fill;
  if (level == 1)
    DWrite_L1_Paths();
  else
    DProcess_L2_Paths();
}

// Draws four quarter curves counterclockwise from the rightmost point, ending on the start point
// exactly. At radius 100 the first quarter has its control points 55.23 from its ends. Below a
// radius of about 1.28 the control points lie within half a point of the chord, so DCurve_To_L12
// turns the quarters into lines and the circle into a diamond. A radius under 0.1 draws nothing.
void DCircle_on_L12(int level, double x, double y, double radius, bool stroke, bool fill) {
  State& st = state();
  if (!st.ai_page_open) fatal(" ERROR: Cannot DCircle_on_L12 before DBegin_Page.");
  if (st.ai_path_open) fatal(" ERROR: Cannot DCircle_on_L12 with another path already open.");
  if (level < 1 || level > 2)
    fatal(fio::format("(' ERROR: Illegal level to DCircle_on_L12: ',I4)", level));
  if (radius < 0) fatal(fio::format("(' ERROR: Negative radius to Circle_on_L12: ',1P,E9.2)", radius));
  if (radius < 0.1) return;
  double r = radius, a = 0.5523 * radius;
  DNew_L12_Path(level, x + r, y);
  DCurve_To_L12(x + r, y + a, x + a, y + r, x, y + r);
  DCurve_To_L12(x - a, y + r, x - r, y + a, x - r, y);
  DCurve_To_L12(x - r, y - a, x - a, y - r, x, y - r);
  DCurve_To_L12(x + a, y - r, x + r, y - a, x + r, y);
  DEnd_L12_Path(true, stroke, fill);
}

}  // namespace ai
