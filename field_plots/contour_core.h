// Pieces the three contourers (3-node, velocity, 6-node) and the spherical element helpers
// share, internal to field_plots: what does not depend on the element's kind (the checks,
// the paint of a flat element, the range of a scaled call, the counters of fixed work
// spaces) and the area of a chord triangle. Defined in contour_core.cpp beside the scaling
// and the triangle plane.
#pragma once

#include <string_view>

#include "projection/mp.h"

namespace fp::contouring {

// Twice the area of the flat triangle through three unit vectors; fatal unless they run
// counter-clockwise seen from outside.
double twice_chord_area(const mp::uvec& u1, const mp::uvec& u2, const mp::uvec& u3);

// A `group` other than 0 (fills and lines), 1 (fills) or 2 (lines) is refused, with the
// routine's name in the message.
void check_group(int group, std::string_view routine);

// Sets the paint of an element that lies wholly on `value`: off a level its band; on a
// level the band above it with fills, else (lines only) the line colour of the level as
// the fill. False when nothing is to be drawn (off a level with lines only).
bool set_flat_paint(double value, double interval, double mid, bool low_is_blue, bool fills);

// Widens running_min/max by lo..hi, the range a call at scale s found (none when lo > hi),
// taken back to scale 1. False when that call found no range.
bool widen_unscaled(double lo, double hi, double s, double& running_min, double& running_max);

// count + 1, or the two lines and a traceback when `count` has reached `limit`.
void next_in_store(int& count, int limit, std::string_view line1, std::string_view line2);

}  // namespace fp::contouring
