// The classifier's one state record: the run's data, the graphics section's record, the
// log, the last argument error LAPACK reported and the spare block of large memory. The
// sections reach their parts through run(), graphics() and log().
#pragma once

#include "classifier/graphics.h"
#include "classifier/lapack.h"
#include "classifier/parallel.h"
#include "classifier/run_data.h"
#include "fortran_io/fio.h"

namespace vs {

struct State {
  Run run;
  Graphics_State graphics;
  fio::Text_Out log;
  Lapack_Argument_Error lapack_error;
  // A large block that one step gave up, kept for the next large vector.
  Large_Vector spare;
};

State& state();

}  // namespace vs
