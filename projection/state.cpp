// The module's state, its reset, and the one saved copy.
#include "projection/mp_internal.h"

namespace mp {

using namespace detail;

namespace {
State live;
State saved;
bool saved_once = false;
}  // namespace

State& state() { return live; }

void reset() {
  live = State{};
  saved = State{};
  saved_once = false;
}

// Returns a reference into the live state, so writing through it changes that state. The sides do
// not match the wall numbers, and any side other than 1 to 3 gets mp_rind_3.
rind_wall& side_wall(int side) {
  switch (side) {
    case 1: return live.mp_rind_2;
    case 2: return live.mp_rind_4;
    case 3: return live.mp_rind_1;
    default: return live.mp_rind_3;
  }
}

void DSave_mp_State() {
  if (!live.mp_zoom_set) fatal(" ERROR: Must DSet_Zoom before DSave_mp_State");
  saved = live;
  saved_once = true;
}

void DRestore_mp_State() {
  if (!saved_once) fatal(" ERROR: Must CALL DSave_mp_State() before CALL DRestore_mp_State()");
  // The saved copy stays, so it can be restored repeatedly until another save replaces it.
  live = saved;
}

bool state_saved() { return saved_once; }

}  // namespace mp
