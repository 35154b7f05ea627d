// The new .ai file's line handling, shared by the framing and the group writers.
#pragma once

#include <string>

namespace ai {

// Creates the new .ai file; false when it exists already or cannot be created.
bool open_new_file(const std::string& path);
// Writes the held line and closes the file (kept). False when a write failed (a full
// disk): the file is then incomplete, and ai_new_file_name still names it.
bool close_new_file();
// Closes the new file and deletes it: what it holds is not a page.
void discard_new_file();
// Drops the last line written (it is held back, so this always works once per line).
void take_back_line();

}  // namespace ai
