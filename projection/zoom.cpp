// The zoom between the map plane (level 3, metres) and the page (level 2, points), and
// paths, circles and text on the map plane.
#include <cmath>

#include "ai_writer/ai.h"
#include "projection/mp_internal.h"

namespace mp {

using namespace detail;

namespace {

// At 72 points to the inch, one metre holds about 2834.65 points.
constexpr double points_per_meter = 2834.645688;

[[noreturn]] void level_fatal(const char* format, int level) {
  con::write(format, level);
  con::Traceback();
}

[[noreturn]] void longest_fatal() {
  con::write("(' ERROR: Increase ai_longest from current ',I0)", ai::state().ai_segment_limit);
  con::Traceback();
}

bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

// Builds the two affine maps between plane and page: rotate, scale, then shift so that (x_center,
// y_center) lands on the centre of the page window. That centre is read here and worked into the
// shifts, so the window must be set first, and a later change of it needs a new call.
void DSet_Zoom(double scale_denominator, double x_center, double y_center, double rotation) {
  State& s = state();
  const ai::State& page = ai::state();
  s.mp_zoom_set = true;
  s.mp_scale_denominator = scale_denominator;
  s.mp_meters_per_point = scale_denominator / points_per_meter;
  s.mp_x_center = x_center;
  s.mp_y_center = y_center;
  s.mp_rotation = rotation;
  double wx = page.ai_window_center_x, wy = page.ai_window_center_y;
  double c = std::cos(rotation), sn = std::sin(rotation);
  // At a scale denominator of 1,000,000, k is 0.0028346 points per metre, so 10 km cover 28.35
  // points on paper.
  double k = points_per_meter / scale_denominator;
  s.mp_zoom_forward = {k * c, k * sn, -k * sn, k * c, wx - (k * c) * x_center + (k * sn) * y_center,
                       wy - (k * sn) * x_center - (k * c) * y_center};
  double ki = scale_denominator / points_per_meter;
  // The rotation here is the transpose of the forward one, the factor its reciprocal, and the
  // shifts undo the forward shifts, so the two maps must be changed together.
  s.mp_zoom_inverse = {ki * c, -ki * sn, ki * sn, ki * c, x_center - (ki * c) * wx - (ki * sn) * wy,
                       y_center + (ki * sn) * wx - (ki * c) * wy};
}

void DL3_To_L2(double x, double y, double& xp, double& yp) {
  apply(state().mp_zoom_forward, x, y, xp, yp);
}

void DL2_To_L3(double xp, double yp, double& x, double& y) {
  apply(state().mp_zoom_inverse, xp, yp, x, y);
}

void DNew_L3_Path(double x, double y) {
  ai::State& page = ai::state();
  State& s = state();
  if (!page.ai_page_open) fatal(" ERROR: Cannot DNew_L3_Path before DBegin_Page.");
  if (!s.mp_zoom_set) fatal(" ERROR: Must DSet_Zoom before DNew_L3_Path.");
  if (page.ai_path_open) fatal(" ERROR: Cannot DNew_L3_Path with a path open.");
  page.ai_path_open = true;
  int slot = ai::DFind_Free_Path_Slot();
  page.ai_open_slot = slot;
  page.ai_open_level = 3;
  ai::take_slot(slot, 3);
  ai::put_record(slot, 0, {x, y, 0, 0, 0, 0}, false);
  s.mp_l3_x = x;
  s.mp_l3_y = y;
}

void DLine_To_L3(double x, double y) {
  ai::State& page = ai::state();
  State& s = state();
  if (!page.ai_path_open) fatal(" ERROR: Cannot DLine_To_L3 before DNew_L3_Path.");
  if (page.ai_open_level != 3) level_fatal("(' ERROR: Cannot DLine_To_L3 in path on level ',I2)", page.ai_open_level);
  int slot = page.ai_open_slot;
  if (page.ai_path_length[slot] >= page.ai_segment_limit) longest_fatal();
  // Exact comparison drops a line of zero length. DCurve_To_L3 has no such test, since a curve may
  // leave a point and return to it.
  if (x == s.mp_l3_x && y == s.mp_l3_y) return;
  ai::append_segment(slot, {x, y, 0, 0, 0, 0}, false);
  s.mp_l3_x = x;
  s.mp_l3_y = y;
}

void DCurve_To_L3(double x1, double y1, double x2, double y2, double x3, double y3) {
  ai::State& page = ai::state();
  State& s = state();
  if (!page.ai_path_open) fatal(" ERROR: Cannot DCurve_To_L3 before DNew_L3_Path.");
  if (page.ai_open_level != 3) level_fatal("(' ERROR: Cannot DCurve_To_L3 in path on level ',I2)", page.ai_open_level);
  int slot = page.ai_open_slot;
  if (page.ai_path_length[slot] >= page.ai_segment_limit) longest_fatal();
  // The two control points come first and the end last, the field order DProcess_L3_Paths relies
  // on.
  ai::append_segment(slot, {x1, y1, x2, y2, x3, y3}, true);
  s.mp_l3_x = x3;
  s.mp_l3_y = y3;
}

void DEnd_L3_Path(bool closed, bool stroke, bool fill) {
  ai::State& page = ai::state();
  State& s = state();
  if (!page.ai_path_open) fatal(" ERROR: Cannot DEnd_L3_Path when path not open.");
  if (page.ai_open_level != 3) level_fatal("(' ERROR: Cannot DEnd_L3_path when other level open:',I3)", page.ai_open_level);
  if (!stroke && !fill) fatal(" ERROR: DEnd_L3_path with neither fill nor stroke.");
  int slot = page.ai_open_slot;
  const ai::segment_record start = page.ai_path_data[slot][0];
  // A fill needs a closed outline, so a straight side back to the start is added if the last point
  // differs from it.
  if (fill && (s.mp_l3_x != start[0] || s.mp_l3_y != start[1])) {
    if (page.ai_path_length[slot] >= page.ai_segment_limit - 1) longest_fatal();
    ai::append_segment(slot, {start[0], start[1], 0, 0, 0, 0}, false);
  }
  page.ai_path_closed[slot] = closed;
  page.ai_path_stroked[slot] = stroke;
  page.ai_path_filled[slot] = fill;
  page.ai_path_open = false;
  // Moves the current point to a place no map reaches. This has to follow the comparison with the
  // start above.
  s.mp_l3_x = s.mp_l3_y = -9e25;
  DProcess_L3_Paths();
}

void DCircle_on_L3(double x, double y, double radius, bool stroke, bool fill) {
  const ai::State& page = ai::state();
  const State& s = state();
  if (!page.ai_page_open) fatal(" ERROR: Cannot DCircle_on_L3 before DBegin_Page.");
  if (!s.mp_zoom_set) fatal(" ERROR: Cannot DCircle_on_L3 before DSet_Zoom.");
  if (page.ai_path_open) fatal(" ERROR: Cannot DCircle_on_L3 with another path already open.");
  if (radius < 0.0) {
    con::write("(' ERROR: Negative radius to DCircle_on_L3: ',1P,E9.2)", radius);
    con::Traceback();
  }
  double xp, yp;
  // The zoom has the same scale in x and y, so a circle stays a circle: moving the centre and
  // scaling the radius is enough.
  apply(s.mp_zoom_forward, x, y, xp, yp);
  ai::DCircle_on_L12(2, xp, yp, radius / s.mp_scale_denominator * 2834.6, stroke, fill);
}

void DL3_Text(double x, double y, double angle, bool relative, int font_size, double x_justify,
              double y_shift, std::string_view text) {
  if (blank(text)) return;
  // Relative text turns with the map: angle 0 under a map rotation of 0.5 is written at 0.5 on the
  // page.
  double written = relative ? angle + state().mp_rotation : angle;
  DL3_Text_Plain(x, y, written, font_size, x_justify, y_shift, text);
}

void DL3_Text_Plain(double x, double y, double angle, int font_size, double x_justify,
                    double y_shift, std::string_view text) {
  double xp, yp;
  apply(state().mp_zoom_forward, x, y, xp, yp);
  ai::DL12_Text(2, xp, yp, angle, font_size, x_justify, y_shift, text);
}

void DProcess_L3_Paths() {
  ai::State& page = ai::state();
  const affine& m = state().mp_zoom_forward;
  // Each pass takes one path to level 2 and has that level processed before the next is fetched.
  // The loop depends on move_slot lowering the level 3 count.
  while (page.ai_level_count[3] > 0) {
    int slot = ai::DFind_Path_at_Level(3);
    auto& data = page.ai_path_data[slot];
    const auto& curved = page.ai_segment_curved[slot];
    int n = page.ai_path_length[slot];
    ai::segment_record r = data[0];
    // Input and output are the same variables here and below, so apply must have read both
    // coordinates before it writes either.
    apply(m, r[0], r[1], r[0], r[1]);
    ai::put_record(slot, 0, r, false);
    // x0, y0 hold the end of the previous segment, already in page points, because nearly_straight
    // needs the curve's start in the same units as its other points.
    double x0 = r[0], y0 = r[1];
    for (int k = 1; k <= n; ++k) {
      ai::segment_record q = data[k];
      bool is_curve = curved[k] != 0;
      if (is_curve) {
        apply(m, q[0], q[1], q[0], q[1]);
        apply(m, q[2], q[3], q[2], q[3]);
        apply(m, q[4], q[5], q[4], q[5]);
        double x3 = q[4], y3 = q[5];
        // A curve that is almost straight becomes a line, with its end moved to the first two
        // fields, where a line keeps it. The end was saved in x3, y3 beforehand because it is
        // still needed as the next start.
        if (nearly_straight(x0, y0, q[0], q[1], q[2], q[3], x3, y3, straightness)) {
          q = {x3, y3, 0, 0, 0, 0};
          is_curve = false;
        }
        x0 = x3;
        y0 = y3;
      } else {
        apply(m, q[0], q[1], q[0], q[1]);
        q[2] = q[3] = q[4] = q[5] = 0;
        x0 = q[0];
        y0 = q[1];
      }
      ai::put_record(slot, k, q, is_curve);
    }
    // The slot changes level after its last record is converted; until then it holds a mixture of
    // metres and points.
    ai::move_slot(slot, 2);
    ai::DProcess_L2_Paths();
  }
}

}  // namespace mp
