#include "ai_writer/ai.h"

namespace ai {

void write_record(std::string_view line) {
  State& st = state();
  std::size_t n = line.find_last_not_of(' ');
  line = n == std::string_view::npos ? std::string_view() : line.substr(0, n + 1);
  Ai_File& f = st.ai_file;
  if (f.out) {
    if (f.holding) f.out->record(f.held);
    f.held.assign(line);
    f.holding = true;
  }
  st.ai_group_empty = false;
  st.ai_compound_empty = false;
}

}  // namespace ai

#include <filesystem>

#include "ai_writer/ai_file.h"

namespace ai {

bool open_new_file(const std::string& path) {
  Ai_File& f = state().ai_file;
  f.out.reset();
  f.holding = false;
  std::error_code ec;
  if (path.empty() || std::filesystem::exists(path, ec)) return false;
  auto out = std::make_unique<fio::Text_Out>();
  if (!out->open(path)) return false;
  f.out = std::move(out);
  state().ai_new_file_name = path;
  return true;
}

bool close_new_file() {
  State& st = state();
  Ai_File& f = st.ai_file;
  if (!f.out) return true;
  if (f.holding) f.out->record(f.held);
  f.holding = false;
  f.held.clear();
  const bool ok = f.out->close();
  f.out.reset();
  if (ok) st.ai_new_file_name.clear();
  return ok;
}

void discard_new_file() {
  State& st = state();
  if (st.ai_file.out) st.ai_file.out->close();
  st.ai_file.out.reset();
  st.ai_file.holding = false;
  st.ai_file.held.clear();
  std::error_code ec;
  if (!st.ai_new_file_name.empty()) std::filesystem::remove(st.ai_new_file_name, ec);
  st.ai_new_file_name.clear();
}

void take_back_line() {
  Ai_File& f = state().ai_file;
  f.holding = false;
  f.held.clear();
}

}  // namespace ai
