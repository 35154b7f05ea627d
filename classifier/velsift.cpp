// The main program: the sections in order, and the one place where a run ends.
#include <exception>
#include <new>

#include "classifier/graphics.h"
#include "classifier/log.h"
#include "classifier/sections.h"

namespace vs {

namespace {

// A last message on the way out, and the pause that lets it be read; neither may throw
// again.
void fatal_message(std::string_view text) {
  try {
    both("('ERROR: ',A)", text);
    con::DPause_for_Enter();
  } catch (...) {
  }
}

// A floating-point trap or a signal from outside (an interrupt, a termination) ends the
// process from its signal handler, without unwinding: what the log holds is written out
// with the reason, and a map being drawn is removed. Best effort only, as the process is
// going down, and nothing that allocates: the signal may have come inside the allocator.
void Fatal_Signal_Cleanup(const char* last_line) {
  log_last_record(last_line);
  Remove_Open_Map_Now();
}

}  // namespace

int Velsift() {
  con::on_fatal_signal(Fatal_Signal_Cleanup);
  int status = 0;
  try {
    Start_Log_and_Banner();
    Read_Parameter_File();
    Read_Input_Files();
    Match_and_Eigen();
    Read_Ellipsar_Log();
    Group_Eigenvectors();
    Fit_Amplitudes();
    Ellipse_Table();
    Graphics_Section();
  } catch (const con::Stop& stop) {
    status = stop.status;
  } catch (const std::bad_alloc&) {
    fatal_message("Not enough memory for the arrays of this run; Velsift will stop.");
    status = 1;
  } catch (const std::exception& e) {
    fatal_message(e.what());
    status = 1;
  } catch (...) {
    fatal_message("Unexpected failure; Velsift will stop.");
    status = 1;
  }
  // Whatever ended the run, what the log holds so far is kept.
  if (!close_log() && status == 0) status = 1;
  return status;
}

}  // namespace vs
