// Paths on the sphere (levels 4 to 7) and point text at places on the sphere.
#include <cmath>

#include "ai_writer/ai.h"
#include "projection/mp_internal.h"

namespace mp {

using namespace detail;

namespace {

// Takes a Fortran-style format with one integer field. Callers carry on after the guarding if as
// though the value were valid, so Traceback must never return.
[[noreturn]] void fatal_i(const char* format, int value) {
  con::write(format, value);
  con::Traceback();
}

[[noreturn]] void longest_fatal() {
  fatal_i("(' ERROR: Increase ai_longest from current ',I0)", ai::state().ai_segment_limit);
}

bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Level 7 gives degrees with longitude first, while DL6_To_L45 wants radians with colatitude
// first, so order and unit both change. Longitude 10, latitude 30 becomes colatitude 60 degrees =
// 1.0472 and longitude 0.1745.
uvec l7_uvec(double lon, double lat) {
  uvec p;
  DL6_To_L45((90.0 - lat) * deg_to_rad, lon * deg_to_rad, p);
  return p;
}

// The meaning of a and b depends on the level: colatitude and longitude in radians on 6, longitude
// and latitude in degrees on 7. A level other than 6 is read as 7, so callers check it first.
uvec l67_uvec(int level, double a, double b) {
  if (level == 6) {
    uvec p;
    DL6_To_L45(a, b, p);
    return p;
  }
  return l7_uvec(a, b);
}

// Opens a slot at `level` as every path opener does, after the common order checks.
int open_slot(int level, const ai::segment_record& start) {
  ai::State& page = ai::state();
  page.ai_path_open = true;
  int slot = ai::DFind_Free_Path_Slot();
  page.ai_open_slot = slot;
  page.ai_open_level = level;
  ai::take_slot(slot, level);
  // Record 0 is the start point, not a segment; arcs follow from record 1. DEnd_L67_Path reads it
  // back to close a filled path.
  ai::put_record(slot, 0, start, false);
  return slot;
}

// Tests the steps in the order a page is set up: page, zoom, projection, then no path still open.
// The last matters because the state holds a single open slot and level, which a second opener
// would overwrite.
void check_order(const char* routine) {
  const ai::State& page = ai::state();
  const State& s = state();
  auto message = [routine](const char* before, const char* after) {
    return std::string(before) + routine + after;
  };
  if (!page.ai_page_open) fatal(message(" ERROR: Cannot ", " before DBegin_Page."));
  if (!s.mp_zoom_set) fatal(message(" ERROR: Must DSet_Zoom before ", "."));
  if (!s.mp_projection_set) fatal(message(" ERROR: Must set map projection before ", "."));
  if (page.ai_path_open) fatal(message(" ERROR: Cannot ", " with a path open."));
}

// The open path's slot, after the checks every arc routine of a level group makes.
int open_slot_of(const char* routine, const char* opener, int level_a, int level_b) {
  // The level test keeps an arc out of a path whose records have another layout: levels 4 and 5
  // store unit vectors, 6 and 7 pairs of angles.
  const ai::State& page = ai::state();
  if (!page.ai_path_open) fatal(std::string(" ERROR: Cannot ") + routine + " before " + opener + ".");
  if (page.ai_open_level != level_a && page.ai_open_level != level_b)
    fatal_i(("(' ERROR: Cannot " + std::string(routine) + " in path on level ',I2)").c_str(), page.ai_open_level);
  return page.ai_open_slot;
}

int open_l45(const char* routine) { return open_slot_of(routine, "DNew_L45_Path", 4, 5); }
int open_l67(const char* routine) { return open_slot_of(routine, "DNew_L67_Path", 6, 7); }

// Steps shared by the text routines once the point is known to be shown.
void text_at(const uvec& point, double angle, bool relative, int font_size, double x_justify,
             double y_shift, std::string_view text) {
  const State& s = state();
  double x, y, xp, yp;
  DL45_To_L3(point, x, y);
  apply(s.mp_zoom_forward, x, y, xp, yp);
  double written = angle;
  // A relative angle is measured from local east. The point is moved one degree east along its
  // parallel, both places go to the page, and the direction between them is added to the angle.
  // For (1, 0, 0) the second place is (cos 1, sin 1, 0) in degrees. At a pole r is 0 and east has
  // no direction, so the angle is used as given.
  if (relative && std::fabs(point[2]) < 1.0) {
    double r = std::sqrt(point[0] * point[0] + point[1] * point[1]);
    double l = std::atan2(point[1], point[0]) + deg_to_rad;
    uvec q{r * std::cos(l), r * std::sin(l), point[2]};
    double qx, qy, qxp, qyp;
    DL45_To_L3(q, point, qx, qy);
    apply(s.mp_zoom_forward, qx, qy, qxp, qyp);
    written = std::atan2(qyp - yp, qxp - xp) + angle;
  }
  ai::DL12_Text(2, xp, yp, written, font_size, x_justify, y_shift, text);
}

// Two of the status codes allow text; with another one the callers drop the text without a
// message.
bool shown(const uvec& point) {
  char c = DRind_Status(point);
  return c == 'I' || c == 'B';
}

}  // namespace

void DNew_L45_Path(int level, const uvec& point) {
  if (level != 4 && level != 5) fatal_i("(' ERROR: Level ',I2,' not allowed in DNew_L45_Path.')", level);
  check_order("DNew_L45_Path");
  open_slot(level, {point[0], point[1], point[2], 0, 0, 0});
  state().mp_l45_point = point;
}

void DGreat_To_L45(const uvec& point) {
  int slot = open_l45("DGreat_To_L45");
  if (ai::state().ai_path_length[slot] >= ai::state().ai_segment_limit) longest_fatal();
  State& s = state();
  // A repeated point adds no segment. An antipode is refused because endless great circles join
  // two opposite points, so the arc would have no definite course.
  if (same(point, s.mp_l45_point)) return;
  if (antipodal(point, s.mp_l45_point)) fatal(" ERROR: Cannot DGreat_To_L45 to antipode.");
  ai::append_segment(slot, {point[0], point[1], point[2], 0, 0, 0}, false);
  s.mp_l45_point = point;
}

void DSmall_To_L45(const uvec& pole, const uvec& end) {
  int slot = open_l45("DSmall_To_L45");
  if (ai::state().ai_path_length[slot] >= ai::state().ai_segment_limit) longest_fatal();
  State& s = state();
  // Both ends must lie at about the same angular distance from the pole. Radii of 1.00 and 1.03
  // pass; 1.00 and 1.05 stop the run. The tolerance stands in the test and again in the message's
  // arguments, so change both together.
  double r1 = DArc(s.mp_l45_point, pole), r2 = DArc(pole, end);
  if (std::fabs(r1 - r2) > 0.04) {
    con::write("(' ERROR: Initial and final radii of small circle in DSmall_To_L45',/,' are ',F6.4,"
               "' and ',F6.4,', which disagree by more than',/,' the permitted tolerance of ',F6.4,"
               "' radians.')",
               r1, r2, 0.04);
    con::Traceback();
  }
  // The pole fills the first three fields and the end the last three; the true flag marks the
  // segment as curved, which tells it from a great circle.
  ai::append_segment(slot, {pole[0], pole[1], pole[2], end[0], end[1], end[2]}, true);
  s.mp_l45_point = end;
}

void DSmall_Through_L45(const uvec& through, const uvec& end) {
  int slot = open_l45("DSmall_Through_L45");
  State& s = state();
  const uvec current = s.mp_l45_point;
  if (same(end, current)) fatal(" ERROR: Cannot DSmall_Through_L45 back to present location; nonunique.");
  // With two of the three points together, the cross product below would vanish or be badly
  // determined, so the arc becomes a great circle. DGreat_To_L45 makes its own limit test and
  // moves the current point, hence the early return.
  if (DVec_Length(minus(end, current)) < 0.001 || same(through, current) || same(through, end)) {
    DGreat_To_L45(end);
    return;
  }
  if (ai::state().ai_path_length[slot] >= ai::state().ai_segment_limit) longest_fatal();
  // Both chords lie in the plane of the circle, so their cross product is its axis, and the arc
  // runs counterclockwise about that pole. From (1, 0, 0) through (0, 1, 0) to (-1, 0, 0) the pole
  // comes out as (0, 0, 1).
  uvec u1 = unit(minus(through, current)), u2 = unit(minus(end, through));
  uvec pole = unit(cross(u1, u2));
  ai::append_segment(slot, {pole[0], pole[1], pole[2], end[0], end[1], end[2]}, true);
  s.mp_l45_point = end;
}

void DEnd_L45_Path(bool closed, bool stroke, bool fill, bool trace_rind) {
  ai::State& page = ai::state();
  if (!page.ai_path_open) fatal(" ERROR: Cannot DEnd_L45_Path when path not open.");
  if (page.ai_open_level != 4 && page.ai_open_level != 5) fatal(" ERROR: Cannot DEnd_L45_path when other level open.");
  if (!stroke && !fill) fatal(" ERROR: DEnd_L45_path with neither fill nor stroke.");
  int slot = page.ai_open_slot;
  int level = page.ai_open_level;
  page.ai_path_open = false;
  // These flags must be stored before the processing calls below, which get no arguments to carry
  // them.
  page.ai_path_closed[slot] = closed;
  page.ai_path_stroked[slot] = stroke;
  page.ai_path_filled[slot] = fill;
  state().mp_l45_point = {0, 0, 0};
  // trace_rind has an effect on level 5 alone; a level 4 path ignores it.
  if (level == 5) {
    if (trace_rind) DTrace_Rind();
    else DProcess_L5_Paths();
  } else {
    DProcess_L4_Paths();
  }
}

void DNew_L67_Path(int level, double a, double b) {
  if (level != 6 && level != 7) fatal_i("(' ERROR: Level ',I2,' not allowed in DNew_L67_Path.')", level);
  check_order("DNew_L67_Path");
  open_slot(level, {a, b, 0, 0, 0, 0});
  State& s = state();
  if (level == 6) {
    if (a < 0.0 || a > pi) fatal(" ERROR: Illegal colatitude theta for DNew_L67_Path.");
    s.mp_l6_point = {a, b};
  } else {
    if (b > 90.0 || b < -90.0) fatal(" ERROR: Illegal latitude theta for DNew_L67_Path.");
    s.mp_l7_point = {a, b};
  }
  // A unit vector is kept beside the pair of angles because the antipode test in DGreat_To_L67
  // works on vectors.
  s.mp_l45_point = l67_uvec(level, a, b);
}

void DGreat_To_L67(double a, double b) {
  int slot = open_l67("DGreat_To_L67");
  if (ai::state().ai_path_length[slot] >= ai::state().ai_segment_limit) longest_fatal();
  int level = ai::state().ai_open_level;
  State& s = state();
  if (level == 6) {
    if (a < 0.0 || a > pi) fatal(" ERROR: Illegal colatitude to DGreat_To_L67.");
    // Repeats are judged by exact equality of the given numbers, not by place: longitude 2 pi
    // after 0 still adds a segment.
    if (a == s.mp_l6_point[0] && b == s.mp_l6_point[1]) return;
  } else {
    if (b > 90.0 || b < -90.0) fatal(" ERROR: Illegal latitude to DGreat_To_L67.");
    if (a == s.mp_l7_point[0] && b == s.mp_l7_point[1]) return;
  }
  uvec u = l67_uvec(level, a, b);
  if (antipodal(u, s.mp_l45_point)) fatal(" ERROR: Cannot DGreat_To_L67 to antipode.");
  ai::append_segment(slot, {a, b, 0, 0, 0, 0}, false);
  s.mp_l45_point = u;
  if (level == 6) s.mp_l6_point = {a, b};
  else s.mp_l7_point = {a, b};
}

void DSmall_To_L67(double pole_a, double pole_b, double end_a, double end_b) {
  int slot = open_l67("DSmall_To_L67");
  if (ai::state().ai_path_length[slot] >= ai::state().ai_segment_limit) longest_fatal();
  int level = ai::state().ai_open_level;
  State& s = state();
  if (level == 6) {
    if (pole_a < 0.0 || pole_a > pi) fatal(" ERROR: Illegal pole colatitude to DSmall_To_L67.");
    if (end_a < 0.0 || end_a > pi) fatal(" ERROR: Illegal colatitude to DSmall_To_L67.");
    s.mp_l6_point = {end_a, end_b};
  } else {
    if (pole_b > 90.0 || pole_b < -90.0) fatal(" ERROR: Illegal pole latitude to DSmall_To_L67.");
    if (end_b > 90.0 || end_b < -90.0) fatal(" ERROR: Illegal latitude to DSmall_To_L67.");
    s.mp_l7_point = {end_a, end_b};
  }
  // Pole first, then end, as on levels 4 and 5, but with two numbers each, so the last two fields
  // stay zero.
  ai::append_segment(slot, {pole_a, pole_b, end_a, end_b, 0, 0}, true);
  s.mp_l45_point = l67_uvec(level, end_a, end_b);
}

void DEnd_L67_Path(bool closed, bool stroke, bool fill, bool trace_rind) {
  ai::State& page = ai::state();
  if (!page.ai_path_open) fatal(" ERROR: Cannot DEnd_L67_Path when path not open.");
  if (page.ai_open_level != 6 && page.ai_open_level != 7) fatal(" ERROR: Cannot DEnd_L67_path when other level open.");
  if (!stroke && !fill) fatal(" ERROR: DEnd_L67_path with neither fill nor stroke.");
  int slot = page.ai_open_slot;
  int level = page.ai_open_level;
  // A fill needs a closed outline, so a missing last side is added as a great circle back to the
  // start. This must come before ai_path_open is cleared, because DGreat_To_L67 stops the run
  // without an open path. It also stops if the segment limit is reached or the start is opposite
  // the current point.
  if (fill) {
    const ai::segment_record start = page.ai_path_data[slot][0];
    const auto& current = level == 6 ? state().mp_l6_point : state().mp_l7_point;
    if (current[0] != start[0] || current[1] != start[1]) DGreat_To_L67(start[0], start[1]);
  }
  page.ai_path_open = false;
  page.ai_path_closed[slot] = closed;
  page.ai_path_stroked[slot] = stroke;
  page.ai_path_filled[slot] = fill;
  if (level == 6) DProcess_L6_Paths(trace_rind);
  else DProcess_L7_Paths(trace_rind);
}

void DL45_Text(const uvec& point, double angle, bool relative, int font_size, double x_justify,
               double y_shift, std::string_view text) {
  if (blank(text)) return;
  if (!shown(point)) return;
  text_at(point, angle, relative, font_size, x_justify, y_shift, text);
}

void DL67_Text(int level, double a, double b, double angle, bool relative, int font_size,
               double x_justify, double y_shift, std::string_view text) {
  // Blank text returns first, so the level and the angles are checked just for text that could be
  // written.
  if (blank(text)) return;
  if (level == 6) {
    if (a < 0.0 || a > pi) fatal(" ERROR: Illegal colatitude theta for DL67_Text.");
  } else if (level == 7) {
    if (b < -90.0 || b > 90.0) fatal(" ERROR: Illegal latitude for DL67_Text.");
  } else {
    fatal_i("(' ERROR: DL67_Text cannot accept level ',I2,'.')", level);
  }
  uvec p = l67_uvec(level, a, b);
  if (!shown(p)) return;
  text_at(p, angle, relative, font_size, x_justify, y_shift, text);
}

// Writes without asking DRind_Status, so the caller decides whether the point belongs on the map;
// blank text is passed on too.
void DL4_Text(const uvec& point, double angle, bool relative, int font_size, double x_justify,
              double y_shift, std::string_view text) {
  text_at(point, angle, relative, font_size, x_justify, y_shift, text);
}

void DL5_Text(const uvec& point, double angle, bool relative, int font_size, double x_justify,
              double y_shift, std::string_view text) {
  if (!shown(point)) return;
  text_at(point, angle, relative, font_size, x_justify, y_shift, text);
}

void DL6_Text(double colatitude, double longitude, double angle, bool relative, int font_size,
              double x_justify, double y_shift, std::string_view text) {
  uvec p;
  DL6_To_L45(colatitude, longitude, p);
  if (!shown(p)) return;
  text_at(p, angle, relative, font_size, x_justify, y_shift, text);
}

// Takes degrees with longitude first, the reverse order of DL6_Text. An illegal latitude would
// turn into an impossible colatitude: 100 would give -10 degrees.
void DL7_Text(double longitude, double latitude, double angle, bool relative, int font_size,
              double x_justify, double y_shift, std::string_view text) {
  if (latitude > 90.0 || latitude < -90.0) fatal(" ERROR: Latitude outside legal range.");
  uvec p = l7_uvec(longitude, latitude);
  if (!shown(p)) return;
  text_at(p, angle, relative, font_size, x_justify, y_shift, text);
}

}  // namespace mp
