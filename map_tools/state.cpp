// The map-tools module's one state record.
#include "map_tools/mt.h"

namespace mt {

State& state() {
  static State s;
  return s;
}

void reset() { state() = State{}; }

}  // namespace mt
