#include "classifier/sections.h"
#include "console/con.h"

int main() {
  con::enable_fp_traps();
  return vs::Velsift();
}
