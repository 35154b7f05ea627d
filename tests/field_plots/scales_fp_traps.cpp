// Every field-plots test runs with the program's floating-point traps on.
#include "tests/common/fp_traps_env.h"
