// The classifier's one state record.
#include "classifier/state.h"

namespace vs {

State& state() {
  static State s;
  return s;
}

Run& run() { return state().run; }

Graphics_State& graphics() { return state().graphics; }

fio::Text_Out& log() { return state().log; }

}  // namespace vs
