// The state kept between calls by the contouring routines and their element helpers.
#include "field_plots/fp.h"

namespace fp {

Contour_State& contour_state() { return state().contour; }

void reset_contour_state() { contour_state() = Contour_State{}; }

}  // namespace fp
