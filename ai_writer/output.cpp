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
  return true;
}

void close_new_file() {
  Ai_File& f = state().ai_file;
  if (!f.out) return;
  if (f.holding) f.out->record(f.held);
  f.holding = false;
  f.held.clear();
  f.out->close();
  f.out.reset();
}

void take_back_line() {
  Ai_File& f = state().ai_file;
  f.holding = false;
  f.held.clear();
}

}  // namespace ai
