/*
 * Enables traps and signal catching before Velsift, whose result is the exit status.
 */
#include "classifier/sections.h"
#include "console/con.h"

int main() {
  con::enable_fp_traps();
  con::catch_stop_signals();
  return vs::Velsift();
}
