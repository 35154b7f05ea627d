/*
 * Brackets path output in groups (u, U) and compound paths (*u, *U), and leaves out a pair that
 * would enclose nothing. This rests on write_record holding back the latest line: if no record
 * followed the opening one, the end call takes that line back instead of writing a closing one.
 * Depth counters in State catch unmatched ends.
 */
#include "ai_writer/ai.h"
#include "ai_writer/ai_file.h"

namespace ai {

void DBegin_Group() {
  State& st = state();
  if (!st.ai_page_open) fatal(" ERROR: Must DBegin_Page before DBegin_Group.");
  ++st.ai_group_depth;
  write_record("u");
  // Must follow write_record, which clears both empty flags for each record, the opening one
  // included.
  st.ai_group_empty = true;
  st.ai_compound_empty = false;
}

void DEnd_Group() {
  State& st = state();
  if (st.ai_path_open) fatal(" ERROR: Cannot DEnd_Group with a path still open.");
  if (st.ai_group_depth <= 0) fatal(" ERROR: More calls to DEnd_Group than DBegin_Group.");
  --st.ai_group_depth;
  if (st.ai_group_empty)
    take_back_line();
  else
    write_record("U");
  // An enclosing group is not marked empty again: its own u left the holding place when the inner
  // one was written and can no longer be taken back, so it needs its U.
  st.ai_group_empty = false;
  st.ai_compound_empty = false;
}

void DBegin_Compound_Path() {
  State& st = state();
  if (!st.ai_page_open) fatal(" ERROR: Must DBegin_Page before DBegin_Compound_Paath.");
  ++st.ai_compound_depth;
  write_record("*u");
  st.ai_compound_empty = true;
  st.ai_group_empty = false;
}

void DEnd_Compound_Path() {
  State& st = state();
  if (st.ai_path_open) fatal(" ERROR: Cannot DEnd_Compound_Path with a path still open.");
  if (st.ai_compound_depth <= 0)
    fatal(" ERROR: More calls to DEnd_Compund_Path than DBegin_Compound_Path.");
  --st.ai_compound_depth;
  if (st.ai_compound_empty)
    take_back_line();
  else
    write_record("*U");
  st.ai_group_empty = false;
  st.ai_compound_empty = false;
}

namespace {
void join(const char* line, const char* message) {
  if (!state().ai_page_open) fatal(message);
  write_record(line);
}
}  // namespace

void Set_Join_to_Mitre() { join("0 j", " ERROR: Must Begin_Page before Set_Join_to_Mitre."); }
void Set_Join_to_Round() { join("1 j", " ERROR: Must Begin_Page before Set_Join_to_Round."); }
void Set_Join_to_Bevel() { join("2 j", " ERROR: Must Begin_Page before Set_Join_to_Bevel."); }

}  // namespace ai
