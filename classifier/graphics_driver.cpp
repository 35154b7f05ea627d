#include "classifier/sections.h"

namespace vs {

// The maps come later; the run ends after the analysis.
void Graphics_Section() {}

}  // namespace vs
